#include "commands/command_library.h"

#include "commands/poly_tool.h"

namespace kes {

CommandLibrary::CommandLibrary(Parts p)
    : screen_(p.shell, std::move(p.screen_device)),
      env_{p.shell, p.drawing, p.state, screen_, p.fonts, p.poly_menu, p.digitizer},
      general_(env_, std::move(p.marker_usage)),
      draft_(env_),
      advanced_(env_) {}

CommandInstaller CommandLibrary::installer() {
    return [this](CommandModules& modules) {
        general_.install(modules);
        draft_.install(modules);
        advanced_.install(modules);
    };
}

bool CommandLibrary::has_action(MainAction a) const { return is_poly_action(a); }

void CommandLibrary::run_action(MainAction a) { run_poly_action(env_, a); }

}  // namespace kes
