#pragma once
// The main menu, its hidden hot-key menu and the polyline popup as data: names, captions,
// tags, shortcuts, check marks, what each leaf does, and the enabling and tidying rules.
// The window's menu bar mirrors this tree.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/main_actions.h"

namespace kes {

// What clicking a leaf does.
enum class MenuRole {
    submenu,
    separator,
    start_command,  // the command named by the item's Name
    direct,         // a handler of MainAction
    run_command,    // a hot key that starts a command of another name
    accelerator,    // a hot key that acts as the key `accel`
    nothing,
    poly_option,    // an item of the polyline popup
};

struct MenuItem {
    std::string Name;
    std::string Caption;
    int Tag = 0;
    std::string ShortCut;  // "Ctrl+N", "F4", "Up"; empty for none
    bool checkable = false;
    bool Checked = false;
    int GroupIndex = 0;  // radio group, 0 for none
    bool Visible = true;
    bool Enabled = true;
    bool stored_hidden = false;  // stays hidden when the menus are shown again
    MenuRole role = MenuRole::start_command;
    MainAction action = MainAction::none;
    std::string target;   // run_command: the command it starts
    int poly_notch = -1;  // poly_option: the notch style it sets, or -1
    std::string poly_text;  // poly_option: appended to the prompt line
    std::vector<std::unique_ptr<MenuItem>> items;

    bool is_separator() const { return Caption == "-"; }
    bool is_leaf() const { return items.empty() && role != MenuRole::submenu; }
    MenuItem& add(std::unique_ptr<MenuItem> item);
};

// The main menu: the top-level menus, the last of them the hidden hot-key menu.
class MainMenu {
public:
    MainMenu();
    std::vector<std::unique_ptr<MenuItem>> top;

    MenuItem& hot_keys() { return *top.back(); }
    // Depth first, the hot-key menu included; null when absent.
    MenuItem* find(std::string_view name);
    // The hot-key item whose caption equals the text (the first of equal captions).
    MenuItem* hot_key_by_caption(std::string_view caption);
    void for_each(const std::function<void(MenuItem&)>& fn);

    // Every item of every menu but the hot-key menu becomes visible (except those stored
    // hidden).
    void show_all_items();
    // A separator shows only when an item between it and the next one shows; a submenu
    // only when one of its items shows.
    void tidy();
    // Radio groups: checking one unchecks the others of its group.
    void set_checked(std::string_view name, bool checked);
};

// Enables the children of `item` by the rule of the main window: a leaf when its Tag is
// non-zero, or when `available` says its command may start and no command runs; a submenu
// when any of its children is enabled. A leaf whose handler or command has not landed
// (`landed` false) stays disabled whatever its Tag.
using MenuTest = std::function<bool(const MenuItem&)>;
void enable_menu_items(MenuItem& item, bool command_running, const MenuTest& landed, const MenuTest& available);

// The polyline tool's popup.
std::unique_ptr<MenuItem> make_poly_menu();

}  // namespace kes
