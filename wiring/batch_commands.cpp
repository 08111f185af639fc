#include "wiring/batch_commands.h"

#include "files/legacy_reader.h"
#include "macro/query_builtins.h"
#include "shell/engine.h"

namespace kes {

namespace {

// The legacy reader's view line and grid go to the session's world.
class BatchLegacyView : public LegacyView {
public:
    explicit BatchLegacyView(BatchSession& s) : s_(s) { drawing = &s.drawing; }
    void set_view(double ox, double oy, double scale) override {
        LegacyView::set_view(ox, oy, scale);
        s_.world.set_origin({ox, oy});
    }
    void set_grid(bool on) override { s_.world.set_grid(on); }

private:
    BatchSession& s_;
};

}  // namespace

// Nobody can fill in the pickers, the layer editor or the name dialog without a window:
// each says so and answers Cancel, as the other unscripted dialogs of a batch run do.
bool BatchAttributeDialogs::unanswered(std::string_view caption) {
    reporter_.show_error("No scripted input left for: " + std::string(caption));
    return false;
}
bool BatchAttributeDialogs::run_chooser(ChooserForm& form) { return unanswered(form.caption()); }
bool BatchAttributeDialogs::run_layers(LayerEditSession&) { return unanswered("Set/Edit Layers"); }
bool BatchAttributeDialogs::run_block_dialog(BlockDialogForm& form) { return unanswered(form.caption()); }

void BatchDocument::discard_undo_record() { kes::discard_undo_record(s_.shell); }

BatchCommands::BatchCommands(BatchSession& s)
    : session_(s),
      document_(s),
      dialogs_(s.reporter),
      commands_({.shell = s.shell,
                 .drawing = s.drawing,
                 .state = s.state,
                 .fonts = nullptr,
                 .screen_device = {},  // no screen: dimension lines keep their stored layout
                 .poly_menu = nullptr,
                 .digitizer = nullptr,
                 .marker_usage = {},
                 .attribute_dialogs = &dialogs_}),
      files_(commands_.env(), *this) {
    commands_.installer()(modules_);
    // The file commands replace the general module's stand-ins, so they come after it.
    files_.install(modules_);
    modules_.register_all(s.shell.registry);
    // run_macro runs the function it names; the bare session refuses it.
    s.table = full_builtin_table();
    s.carry_out_macro_calls = true;
    // open_drawing reads the older text format, as in the window.
    s.world.legacy_reader = [&s](const std::filesystem::path& file) {
        BatchLegacyView view(s);
        return read_legacy_drawing(s.drawing, view, file);
    };
}

BatchCommands::~BatchCommands() {
    // Nothing may go on pointing at the commands once they are gone.
    while (TFunction* f = current_command(session_.shell)) end_command(session_.shell, *f);
    session_.shell.registry.clear();
    session_.world.legacy_reader = nullptr;
}

}  // namespace kes
