#include "wiring/batch_commands.h"

#include "shell/engine.h"

namespace kes {

void BatchDocument::discard_undo_record() { kes::discard_undo_record(s_.shell); }

BatchCommands::BatchCommands(BatchSession& s)
    : session_(s),
      document_(s),
      commands_({.shell = s.shell,
                 .drawing = s.drawing,
                 .state = s.state,
                 .fonts = nullptr,
                 .screen_device = {},  // no screen: dimension lines keep their stored layout
                 .poly_menu = nullptr,
                 .digitizer = nullptr,
                 .marker_usage = {}}),
      files_(commands_.env(), *this) {
    commands_.installer()(modules_);
    // The file commands replace the general module's stand-ins, so they come after it.
    files_.install(modules_);
    modules_.register_all(s.shell.registry);
}

BatchCommands::~BatchCommands() {
    // Nothing may go on pointing at the commands once they are gone.
    while (TFunction* f = current_command(session_.shell)) end_command(session_.shell, *f);
    session_.shell.registry.clear();
}

}  // namespace kes
