#pragma once
// The digitizer commands (ToggleDigitizer, DrawAlign, SetDigitizerOrigin,
// ConfigureDigitizer), HPGLSettings, the naming commands and CreateSymbol. The tablet
// mode a command found is restored when it ends, done or not.
#include <functional>
#include <string>
#include <vector>

#include "commands/command_env.h"
#include "commands/config_digitizer.h"

namespace kes {

class CommandModule;
class DigitButtons;
class TWinTab;

// The tablet component as DigitizerControl, for toggle_digitizer_mode and the status boxes.
class WinTabControl : public DigitizerControl {
public:
    explicit WinTabControl(TWinTab& tab) : tab_(tab) {}
    bool present() const override;
    bool relative_mode() const override;
    void set_relative_mode(bool relative) override;
    XY cursor() const override { return cursor_ ? cursor_() : XY{}; }
    void xor_cross(XY at) override {
        if (cross_) cross_(at);
    }
    void repaint_status() override {
        if (status_) status_();
    }
    std::function<XY()> cursor_;
    std::function<void(XY)> cross_;
    std::function<void()> status_;

private:
    TWinTab& tab_;
};

struct DigitizerCommands {
    TWinTab* tablet = nullptr;
    DigitButtons* buttons = nullptr;
    // The lists of the button set-up form, read when it opens.
    std::function<ConfigDigitizerLists()> lists;
    // Shows the set-up form modally; true for OK (OkClick has then taken the values).
    std::function<bool(TConfigDigitizer&)> config_dialog;
    // The symbol dialog: the existing definitions' names and a proposed name; the chosen
    // name, empty for Cancel. Unset, the symbol and group name dialog asks.
    std::function<std::string(const std::vector<std::string>& names, const std::string& proposed)> symbol_dialog;

    void bind(CommandEnv& env, CommandModule& module);
};

}  // namespace kes
