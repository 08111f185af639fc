/*
 * Checks the MainMenu model built by shell/menus without any widgets. A built menu is looked up by
 * item name and its captions, shortcuts, tags, roles and targets are compared with fixed tables.
 * Check marks on arrow items act as one radio group. tidy() hides separators and submenus left
 * with nothing visible, and show_all_items() undoes that except for items stored hidden. Enabling
 * takes an idle or running flag plus landed and available predicates, with tag 1 items staying
 * live while a command runs. The separate poly menu carries notch numbers, notch texts and
 * actions.
 */
#include "shell/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kes {
namespace {

using Strings = std::vector<std::string>;

// Collects the captions of direct children only; separators show as "-".
Strings captions(const MenuItem& m) {
    Strings out;
    for (const auto& c : m.items) out.push_back(c->Caption);
    return out;
}

TEST(MainMenu, TopLevelMenusAndTheHiddenHotKeys) {
    MainMenu m;
    Strings top;
    for (const auto& t : m.top) top.push_back(t->Caption);
    EXPECT_EQ(top, (Strings{"&File", "&Draw", "&Edit", "&Point", "&View", "&Symbol", "&Grade", "&Marker", "Se&ttings",
                            "&Help", "HotKeys"}));
    // The hot-key menu stays hidden, yet each of its 22 items has tag 1, so its shortcuts stay
    // live while commands run.
    EXPECT_FALSE(m.hot_keys().Visible);
    EXPECT_EQ(m.hot_keys().items.size(), 22u);
    for (const auto& h : m.hot_keys().items) EXPECT_EQ(h->Tag, 1) << h->Name;
    EXPECT_EQ(captions(*m.find("Draw")),
              (Strings{"&Dim", "&Text", "&Poly", "-", "&Rectangle", "&Line", "&Circle", "D&ot", "-", "O&ffset",
                       "Seam &Allowance"}));
    EXPECT_EQ(captions(*m.find("Help1")), (Strings{"&Contents", "-", "&About..."}));
    EXPECT_EQ(captions(*m.find("PrintArea1")), (Strings{"Toggle", "Set", "Print", "PrintAll"}));
}

TEST(MainMenu, NamesCaptionsShortcutsAndTags) {
    MainMenu m;
    struct Case {
        const char* name;
        const char* caption;
        const char* shortcut;
        int tag;
    };
    // Shortcut is the empty string where an item has none; tag 1 marks items kept enabled while a
    // command runs.
    const Case cases[] = {
        {"New", "&New", "Ctrl+N", 0},         {"Open", "&Open...", "Ctrl+O", 0},
        {"Save", "&Save", "Ctrl+S", 0},       {"Print", "&Print...", "Ctrl+P", 0},
        {"Macro", "&Macro...", "Ctrl+M", 0},  {"Undo", "&Undo", "Ctrl+Z", 0},
        {"ToggleGrid", "&Grid", "F4", 1},     {"ShowVertex", "Show &Vertex", "F5", 1},
        {"SnapMode", "Snap &Mode...", "F6", 1}, {"ToggleDigitizer", "Toggle Mo&de", "F8", 0},
        {"Quit", "E&xit", "", 0},             {"Ungroup", "&Ungroup", "", 0},
        {"AddPlaid", "&Add Plaid Pt ", "", 0}, {"Dist", "S&et/Measure Dist.", "", 0},
        {"ZoomOut1", "ZoomOut", "F1", 1},     {"Z", "ZoomCenter", "F3", 1},
        {"ToggleDigitzer1", "ToggleDigitzer", "", 1}, {"snapoff1", "SnapOff", "Ctrl+F1", 1},
        {"SnapNearestDist1", "Snap NearestDist", "Ctrl+F9", 1}, {"ToggleMarkerArea1", "Toggle Marker Area", "Ctrl+F10", 1},
        {"Panup1", "Panup", "", 1},           {"ZoomAll1", "ZoomAll", "", 1},
    };
    for (const Case& c : cases) {
        const MenuItem* i = m.find(c.name);
        ASSERT_NE(i, nullptr) << c.name;
        EXPECT_EQ(i->Caption, c.caption) << c.name;
        EXPECT_EQ(i->ShortCut, c.shortcut) << c.name;
        EXPECT_EQ(i->Tag, c.tag) << c.name;
    }
    EXPECT_EQ(m.find("ShowPointName")->role, MenuRole::direct);
    EXPECT_EQ(m.find("ShowPointName")->action, MainAction::toggle_point_names);
    // This hot key has role nothing, so triggering it runs no action.
    EXPECT_EQ(m.find("ToggleDigitzer1")->role, MenuRole::nothing);
    EXPECT_EQ(m.find("ToggleMarkerArea1")->target, "ToggleMarkerArea");
    // Captions the puck table matches, the first of equal captions winning.
    EXPECT_EQ(m.hot_key_by_caption("ZoomCenter")->Name, "Z");
    EXPECT_EQ(m.hot_key_by_caption("Snap EndPoint")->Name, "SnapEndPoint1");
    EXPECT_EQ(m.hot_key_by_caption("Grid"), nullptr) << "only the hot-key menu";
}

TEST(MainMenu, EveryShortcutOnce) {
    MainMenu m;
    std::vector<std::string> keys;
    m.for_each([&](MenuItem& i) {
        if (!i.ShortCut.empty()) keys.push_back(i.ShortCut);
    });
    std::sort(keys.begin(), keys.end());
    // After sorting, equal shortcuts sit side by side, so adjacent_find returns end only when no
    // shortcut repeats.
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a key on two live items fires neither";
}

TEST(MainMenu, ArrowItemsAreOneRadioGroup) {
    MainMenu m;
    // Checking ShowArrowName clears ArrowOn and ArrowOff, since the three share one group.
    m.set_checked("ArrowOn", true);
    m.set_checked("ShowArrowName", true);
    EXPECT_TRUE(m.find("ShowArrowName")->Checked);
    EXPECT_FALSE(m.find("ArrowOn")->Checked);
    EXPECT_FALSE(m.find("ArrowOff")->Checked);
    m.set_checked("ToggleGrid", true);
    EXPECT_TRUE(m.find("ShowArrowName")->Checked) << "other items are no group";
    // An unknown name is tolerated; the test only requires the call to return.
    m.set_checked("NoSuchItem", true);
}

TEST(MainMenu, TidyHidesEmptySubmenusAndLoneSeparators) {
    MainMenu m;
    // Everything is shown first, so the hidden state checked below comes from tidy() alone, apart
    // from items stored hidden.
    m.show_all_items();
    // Hide everything of the Help menu after the separator, and the whole Plaid submenu.
    m.find("About")->Visible = false;
    for (auto& c : m.find("Plaid1")->items) c->Visible = false;
    m.tidy();
    const MenuItem& help = *m.find("Help1");
    EXPECT_TRUE(help.items[0]->Visible);
    EXPECT_FALSE(help.items[1]->Visible) << "nothing visible after the separator";
    EXPECT_FALSE(m.find("Plaid1")->Visible);
    const MenuItem& marker = *m.find("Marker");
    // Indices count separators too: item 4 is the separator before the emptied Plaid submenu, and
    // item 6 is the one before Pack Left.
    EXPECT_FALSE(marker.items[4]->Visible) << "the separator before the hidden submenu";
    EXPECT_TRUE(marker.items[6]->Visible) << "the one before Pack Left";
    EXPECT_FALSE(m.find("Arrange")->Visible) << "stored hidden";
    m.show_all_items();
    EXPECT_TRUE(m.find("Plaid1")->Visible);
    EXPECT_TRUE(m.find("About")->Visible);
    EXPECT_FALSE(m.find("Arrange")->Visible);
    EXPECT_FALSE(m.hot_keys().Visible) << "the hot keys are never shown";
    // A top-level menu with nothing visible goes too.
    for (auto& c : m.find("Help1")->items) c->Visible = false;
    m.tidy();
    EXPECT_FALSE(m.find("Help1")->Visible);
}

TEST(MainMenu, EnablingByTagLandingAndAvailability) {
    MainMenu m;
    // Dim and SnapMode count as not landed and Text as not available; everything else passes both
    // tests.
    auto landed = [](const MenuItem& i) { return i.Name != "SnapMode" && i.Name != "Dim"; };
    auto available = [](const MenuItem& i) { return i.Name != "Text"; };
    // false means idle: no command is running.
    for (auto& t : m.top) enable_menu_items(*t, false, landed, available);
    struct Case {
        const char* name;
        bool idle;
        bool running;
    };
    const Case cases[] = {
        {"Line", true, false},        // an available command
        {"Text", false, false},       // hidden by its options
        {"Dim", false, false},        // not landed
        {"ToggleGrid", true, true},   // Tag 1 stays enabled while a command runs
        {"ShowVertex", true, true},
        {"SnapMode", false, false},   // Tag 1 but not landed
        {"ZoomIn1", true, true},      // hot keys
        {"Points1", true, true},      // a submenu follows its items
        {"ShowPointName", true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(m.find(c.name)->Enabled, c.idle) << c.name << " idle";
    for (auto& t : m.top) enable_menu_items(*t, true, landed, available);
    for (const Case& c : cases) EXPECT_EQ(m.find(c.name)->Enabled, c.running) << c.name << " running";
    // MiscZoom is a submenu, and with none of its items enabled while running it is disabled too.
    EXPECT_FALSE(m.find("MiscZoom")->Enabled) << "a submenu with nothing enabled";
}

TEST(PolyMenu, ItemsOptionsAndTexts) {
    auto p = make_poly_menu();
    Strings names;
    // Separators are recorded as "-" so the positions of the two groups can be checked.
    for (const auto& c : p->items) names.push_back(c->is_separator() ? "-" : c->Name);
    EXPECT_EQ(names, (Strings{"PolyLine", "PolyTan", "PerpLine", "PolyXarc", "PolyAutoArc", "PolyZarc", "-",
                              "PolyNoNotch", "PolyNotch", "PolyDblNotch", "PolyTab", "PolyWideTab", "PolyButtonHole",
                              "-", "PolyDone", "PolyOpen", "PolyCancel", "PolyUndo"}));
    Strings texts;
    // Only the notch items have poly_notch of zero or more; their number and text are joined for
    // comparison.
    for (const auto& c : p->items)
        if (c->poly_notch >= 0) texts.push_back(std::to_string(c->poly_notch) + c->poly_text);
    EXPECT_EQ(texts, (Strings{"0 *No notch* ", "1 *Notch* ", "2 *Dbl. notch* ", "3 *Tab* ", "4 *Wide tab* ",
                              "5 *Buttonhole* "}));
    // Item 17 is PolyUndo and item 14 PolyDone in the names list above, separators counted.
    EXPECT_EQ(p->items[17]->action, MainAction::poly_undo);
    EXPECT_EQ(p->items[14]->Caption, "&Done (Closed)");
}

}  // namespace
}  // namespace kes
