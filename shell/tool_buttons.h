#pragma once
// The tool buttons of the left panel and the nine sets they form. Only one set is shown at
// a time; a set's buttons are laid out in rows, disabled ones hidden and taking no place.
// This is the model the panel's view mirrors: which buttons show, where, and enabled.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/icon_list.h"
#include "shell/main_actions.h"

namespace kes {

inline constexpr int kIconSetCount = 9;

// A set of EIconList values, bit n for value n (bits 0 to 8).
class IconListSet {
public:
    constexpr IconListSet() = default;
    constexpr explicit IconListSet(std::uint16_t bits) : bits_(bits & 0x1FF) {}
    constexpr IconListSet(std::initializer_list<EIconList> sets) {
        for (EIconList s : sets) bits_ = static_cast<std::uint16_t>(bits_ | (1u << s));
    }
    constexpr bool has(int set) const { return set >= 0 && set < kIconSetCount && (bits_ >> set) & 1u; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::uint16_t bits() const { return bits_; }
    constexpr bool operator==(const IconListSet&) const = default;

private:
    std::uint16_t bits_ = 0;
};

// One tool button: the properties of the stored button and its place in the panel.
struct ToolButton {
    std::string Name;
    std::string Hint;
    char AccelKey = 0;        // fed to the running command; 0 for none
    std::string Command;      // the command it starts, or ties its enabling to
    IconListSet List;         // the sets it belongs to
    std::string GlyphFile;    // picture file, in the glyph folder
    MainAction action = MainAction::none;  // a handler called directly
    int width = 25;
    int height = 25;

    bool enabled = true;
    bool visible = false;
    int x = 0;
    int y = 0;

    // What a click does: a direct handler first, then the accelerator, then the command.
    bool starts_command() const { return action == MainAction::none && AccelKey == 0 && !Command.empty(); }
    bool feeds_accelerator() const { return action == MainAction::none && AccelKey != 0; }
};

// The stored buttons in component order.
std::vector<ToolButton> make_tool_buttons();

class ToolButtonSets {
public:
    static constexpr int kBevelWidth = 1;
    static constexpr int kBorderWidth = 0;

    explicit ToolButtonSets(std::vector<ToolButton> buttons = make_tool_buttons());

    std::vector<ToolButton>& buttons() { return buttons_; }
    const std::vector<ToolButton>& buttons() const { return buttons_; }
    ToolButton* find(std::string_view name);

    // Hides every button, sizes the panel two buttons wide and fills the nine lists.
    void build();
    bool built() const { return built_; }
    // The buttons of one set, in component order.
    const std::vector<ToolButton*>& set(int n) const { return sets_.at(static_cast<std::size_t>(n)); }

    // Shows a set (in marker mode the main set gives way to the arrange set) and lays its
    // enabled buttons out in rows; returns the set shown.
    int show(int requested, bool marker_mode);
    // Lays the current set out again after a change of enabling.
    void relayout();
    int current() const { return current_; }

    // The shown set holds a button with this accelerator (enabled or not).
    bool is_accelerator(char upper_key) const;

    int panel_width = 0;
    void set_panel_width(int w) { panel_width = w; }

private:
    std::vector<ToolButton> buttons_;
    std::array<std::vector<ToolButton*>, kIconSetCount> sets_;
    int current_ = fRunIcon;
    bool built_ = false;
};

}  // namespace kes
