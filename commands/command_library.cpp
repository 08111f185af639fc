/*
 * Builds one command environment around a HooksScreen made from the shell and the screen device,
 * and gives that environment to the four command modules. The main window's extra actions and its
 * units box are routed to the shared helpers.
 */
#include "commands/command_library.h"

#include "commands/command_helpers.h"
#include "commands/poly_tool.h"

namespace kes {

// env_ holds a reference to screen_, which is declared first and so built first; the modules take
// env_ and are built after it. marker_report and headless_view stay null.
CommandLibrary::CommandLibrary(Parts p)
    : screen_(p.shell, std::move(p.screen_device)),
      env_{p.shell,       p.drawing,   p.state, screen_, p.fonts, p.poly_menu, p.digitizer, p.attribute_dialogs,
           p.draw_window, p.plotter_form, p.print, p.pending_symbol, std::move(p.show_about), p.seam_dialog},
      general_(env_, std::move(p.marker_usage)),
      draft_(env_),
      advanced_(env_),
      layout_(env_) {}

CommandInstaller CommandLibrary::installer() {
    return [this](CommandModules& modules) {
        general_.install(modules);
        draft_.install(modules);
        advanced_.install(modules);
        layout_.install(modules);
    };
}

bool CommandLibrary::has_action(MainAction a) const { return is_poly_action(a) || a == MainAction::cycle_arrow_mode; }

// Every action but the arrow-mode key goes to run_poly_action, which matches what has_action
// accepts.
void CommandLibrary::run_action(MainAction a) {
    if (a == MainAction::cycle_arrow_mode) cycle_arrow_mode(env_);
    else run_poly_action(env_, a);
}

void CommandLibrary::choose_units() { kes::choose_units(env_); }

}  // namespace kes
