#pragma once
// The command library as app/ wires it: the environment of the handlers, the general
// draft and advanced modules, and the polyline options for the main window's popup.
#include <functional>

#include "commands/advanced_functions.h"
#include "commands/command_env.h"
#include "commands/draft_functions.h"
#include "commands/general_functions.h"
#include "commands/layout_functions.h"
#include "commands/hooks_screen.h"
#include "shell/command_modules.h"
#include "shell/main_actions.h"

namespace kes {

class CommandLibrary {
public:
    struct Parts {
        ShellContext& shell;
        Drawing& drawing;
        ProgramState& state;
        StrokeFontTable* fonts = nullptr;
        std::function<MyFormGraphics*()> screen_device;  // for dimension lines
        PolyMenuHost* poly_menu = nullptr;
        DigitizerControl* digitizer = nullptr;
        std::function<void()> marker_usage;  // after an undo in marker mode
        AttributeDialogs* attribute_dialogs = nullptr;
        MyDrawWindow* draw_window = nullptr;
        TIoLineSettingsForm* plotter_form = nullptr;
        PrintServices* print = nullptr;
        std::string* pending_symbol = nullptr;
        std::function<void()> show_about{};
        SeamDialogHost* seam_dialog = nullptr;
    };
    explicit CommandLibrary(Parts parts);
    CommandLibrary(const CommandLibrary&) = delete;
    CommandLibrary& operator=(const CommandLibrary&) = delete;

    // Fills TGeneralFunctions, TDraftFunctions, TAdvancedFunctions and TLayoutFunctions.
    CommandInstaller installer();
    // The polyline popup's options and the arrow display key (F7).
    bool has_action(MainAction a) const;
    void run_action(MainAction a);
    // The units status box's action.
    void choose_units();

    CommandEnv& env() { return env_; }
    TAdvancedFunctions& advanced() { return advanced_; }

private:
    HooksScreen screen_;
    CommandEnv env_;
    TGeneralFunctions general_;
    TDraftFunctions draft_;
    TAdvancedFunctions advanced_;
    TLayoutFunctions layout_;
};

}  // namespace kes
