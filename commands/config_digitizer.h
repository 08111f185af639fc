#pragma once
// TConfigDigitizer without its widgets: the puck button table edited button by button
// (a name and a group: Poly, Function, Mouse, ShortCut) and the tablet's scale and
// rotation. OK puts the table back, marked edited so that it is saved at close.
#include <array>
#include <string>
#include <vector>

#include "shell/digit_buttons.h"

namespace kes {

class TWinTab;

// What the combo boxes list: the polyline menu's item names, the registry's command
// names and the hot-key menu's captions.
struct ConfigDigitizerLists {
    std::vector<std::string> poly;
    std::vector<std::string> functions;
    std::vector<std::string> shortcuts;
};

class TConfigDigitizer {
public:
    // FormCreate: the table's entries, the lists, button 0 shown.
    TConfigDigitizer(DigitButtons& table, TWinTab* tablet, ConfigDigitizerLists lists);

    static const std::vector<std::string>& group_items();   // "Poly", "Function", "Mouse", "ShortCut"
    static const std::vector<std::string>& button_items();  // "0".."9", "A".."F"
    // The items of a group's combo; Mouse lists "None", "Left Button", "Right Button".
    const std::vector<std::string>& items(int group) const;

    std::array<DigitButtonStruct, kDigitButtonCount> entries;
    int digit_button = 0;
    int active_group = 0;
    std::array<int, 4> selected{};  // the chosen item of each group's combo
    std::string command;            // the Command edit
    std::string scale;
    std::string rotation;

    // Only the active group's combo is enabled.
    bool enabled(int group) const { return group == active_group; }
    void ActiveGroupClick(int group);
    void DigitButtonChange(int button);
    void AddClick();
    // Puts the entries back and takes the scale and rotation; false (the form stays
    // open) when one of them is not a number.
    bool OkClick(Reporter& reporter);

private:
    void show_button(int b);

    DigitButtons& table_;
    TWinTab* tablet_;
    ConfigDigitizerLists lists_;
    std::vector<std::string> mouse_;
};

}  // namespace kes
