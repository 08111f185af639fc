/*
 * Drives the main controller end to end through the fixture. It covers startup and settings, typed
 * command names, clicks and repeat, menu and button availability, keys, the tablet puck, idle
 * macro replay, closing with its save question and settings write, and painting. Each test adds
 * its commands before show, because show builds the registry and the enabled state of items;
 * commands added later need refresh_functions. A final group checks how help pages are chosen and
 * how failures to open them are reported.
 */
#include "shell/main_controller.h"

#include <gtest/gtest.h>

#include "model/object.h"
#include "model/point.h"
#include "platform/profile.h"
#include "platform/text_file.h"
#include "shell/engine.h"
#include "shell/help_browser_view.h"
#include "shell/stop_mouse_event.h"
#include "tests/shell/main_controller_fixture.h"

namespace kes {
namespace {

using testing::MainFixture;
using testing::record_points;
using Strings = std::vector<std::string>;

// Two points, marks the drawing changed when done, repeats on a later click, and asks help topic
// 2050 while it runs.
const CommandDef kLine{.name = "Line", .flow = fMoveMove, .changed_when_done = true, .repeat = true, .help = 2050};

using StartUp = MainFixture;

TEST_F(StartUp, PromptLinesStatusBoxesAndTheMainSet) {
    // The pane already holds its three lines before the first show: a blank one, the banner, then
    // the command prompt.
    EXPECT_EQ(lines(), (Strings{"", std::string(kStartupBanner), "Command:"}));
    EXPECT_EQ(item("Panup1").ShortCut, "") << "the arrow keys come with the first showing";
    show();
    EXPECT_EQ(item("Panup1").ShortCut, "Up");
    EXPECT_EQ(item("ZoomCenter1").ShortCut, "Home");
    EXPECT_EQ(item("ZoomAll1").ShortCut, "End");
    const auto& boxes = c->status_pane().boxes();
    // With no tablet there are seven boxes. Box 5 shows the cursor position, 0,0 in inches under
    // the default units.
    ASSERT_EQ(boxes.size(), 7u) << "no tablet box without a tablet";
    EXPECT_EQ(boxes[0]->text(), "Draw Mode");
    EXPECT_EQ(boxes[5]->text(), " 0.00,0.00in ");
    EXPECT_FALSE(ctx.command_box.active);
    EXPECT_EQ(c->buttons().current(), fMainIcon);
    // show calls open_tablet even though the fake reports no tablet.
    EXPECT_TRUE(hooks.logged("open tablet"));
    EXPECT_EQ(c->caption(), "Kestrune:[NONAME.KES]");
    EXPECT_FALSE(item("ToggleGrid").Checked) << "the grid starts off";
    EXPECT_TRUE(item("ArrowOn").Checked);
}

TEST_F(StartUp, SettingsAreReadAndTheFirstShowingHappensOnce) {
    // On the first show, Units=4 is read into the settings and ArrowsOn=0 leaves the ArrowOn item
    // unchecked.
    ASSERT_TRUE(write_file_atomic(paths().settings_file, "[Kes Trune]\r\nUnits=4\r\nArrowsOn=0\r\n"));
    show();
    EXPECT_EQ(state.settings.units, 4);
    EXPECT_TRUE(item("ShowArrowName").Checked);
    EXPECT_FALSE(item("ArrowOn").Checked);
    ASSERT_TRUE(write_file_atomic(paths().settings_file, "[Kes Trune]\r\nUnits=1\r\n"));
    // The second show rereads nothing, so Units stays 4 and no status box is added twice.
    show();
    EXPECT_EQ(state.settings.units, 4) << "showing again after a restore reads nothing";
    EXPECT_EQ(c->status_pane().boxes().size(), 7u);
}

TEST_F(StartUp, TheTabletBringsItsBoxAndItsButtonTable) {
    std::string cfg;
    // Digit.cfg holds 16 entries, each a name line followed by a kind line; it is read only when
    // the tablet is present.
    for (int i = 0; i < 16; ++i) cfg += "Line\n1\n";
    ASSERT_TRUE(write_file_atomic(paths().config_folder / "Digit.cfg", cfg));
    hooks.tablet = true;
    show();
    EXPECT_EQ(c->status_pane().boxes().size(), 8u);
    EXPECT_EQ(c->digit_buttons().entries[0].name, "Line");
}

TEST_F(StartUp, WithoutATabletTheButtonTableIsLeftAlone) {
    // Without a tablet the file is not read, and close does not overwrite it with the default
    // table.
    ASSERT_TRUE(write_file_atomic(paths().config_folder / "Digit.cfg", "old"));
    show();
    EXPECT_EQ(c->digit_buttons().entries[0].name, "None");
    ASSERT_TRUE(c->close());
    EXPECT_EQ(read_file(paths().config_folder / "Digit.cfg", kSettingsFileBytes), "old") << "never replaced by the defaults";
}

using Registry = MainFixture;

TEST_F(Registry, FirstMatchInModuleOrder) {
    // Draft's Macro is added first, yet the general module comes first in the registry: [general
    // Macro, Merge, draft Macro]. So the typed "macro" starts general's Macro.
    TFunction& draft_macro = add(modules.draft(), {.name = "Macro", .flow = fMove});
    TFunction& general_macro = add(modules.general(), {.name = "Macro", .flow = fMove});
    TFunction& merge = add(modules.general(), {.name = "Merge", .flow = fMove});
    show();
    ASSERT_EQ(ctx.registry.commands().size(), 3u);
    EXPECT_EQ(ctx.registry.commands()[0], &general_macro) << "TGeneralFunctions first";
    EXPECT_EQ(ctx.registry.commands()[2], &draft_macro);
    line("macro");
    EXPECT_EQ(top(), &general_macro);
    EXPECT_NE(top(), &merge);
}

TEST_F(Registry, RefreshPicksUpLateModules) {
    show();
    // A command no module defines leaves its item disabled; the controller does not invent one.
    EXPECT_FALSE(item("Line").Enabled) << "not landed: disabled, never a fake";
    add(kLine);
    c->refresh_functions();
    EXPECT_TRUE(item("Line").Enabled);
}

using Typing = MainFixture;

TEST_F(Typing, TypedNamesStartCommandsWhateverTheCase) {
    TFunction& l = add(kLine);
    show();
    // Any case of the typed name starts Line and empties the typed line; the two Esc presses leave
    // no command on the stack.
    for (const char* typed : {"line", "LINE", "LiNe"}) {
        line(typed);
        EXPECT_EQ(top(), &l) << typed;
        EXPECT_TRUE(ctx.typed_line.empty());
        c->key_press(27);
        c->key_press(27);
        EXPECT_EQ(top(), nullptr);
    }
}

TEST_F(Typing, ExactTranscriptOfATypedName) {
    add(kLine);
    show();
    type("line");
    EXPECT_EQ(pane.lines[0], "Command:line");
    enter();
    // Enter echoes a blank line and the command's stored name, then shows the first point prompt.
    EXPECT_EQ(lines(), (Strings{" ", "Line", "Enter a point, <ESC> to cancel: "}));
}

TEST_F(Typing, AnUnknownNameSaysSoAndClearsTheLine) {
    add(kLine);
    show();
    line("lin");
    EXPECT_EQ(lines(), (Strings{" ", "Unknown Function", "Command:"}));
    EXPECT_TRUE(ctx.typed_line.empty());
    EXPECT_EQ(top(), nullptr);
    line("");
    EXPECT_EQ(pane.lines[0], "Command:") << "an empty line is no command either";
}

TEST_F(Typing, WhileACommandRunsTheLineIsItsInput) {
    TFunction& l = add(kLine);
    add({.name = "Circle", .flow = fMoveMove});
    Strings events;
    record_points(l, events);
    show();
    line("line");
    // While Line runs, "circle" is input to Line, not a command name, and is rejected. "1,2"
    // parses as a point, which gives InputOne and then MovingTwo at 1,2.
    line("circle");
    EXPECT_EQ(top(), &l) << "the name is typed input for Line";
    EXPECT_EQ(pane.lines[0], "Sorry, didn't understand that.");
    line("1,2");
    EXPECT_EQ(events.back(), "MovingTwo 1,2");
    EXPECT_NE(std::find(events.begin(), events.end(), "InputOne 1,2"), events.end());
}

TEST_F(Typing, TheTypedLineKeepsItsCaseAndItsLimit) {
    show();
    type("aB");
    EXPECT_EQ(ctx.typed_line, "aB");
    c->key_press(8);
    EXPECT_EQ(ctx.typed_line, "a");
    EXPECT_EQ(pane.lines[0], "Command:a");
    // Of 300 typed characters only 127 are kept.
    type(std::string(300, 'x'));
    EXPECT_EQ(ctx.typed_line.size(), 127u);
    // Character 1 is a control character and adds nothing.
    c->key_press('\x01');
    EXPECT_EQ(ctx.typed_line.size(), 127u) << "control characters are ignored";
}

using Clicks = MainFixture;

TEST_F(Clicks, WithNothingToRepeatAClickOnlyRecordsThePoint) {
    add(kLine);
    show();
    // No command has finished yet, so the click starts nothing and only sets last_input to 3,4.
    click_at(3, 4);
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(ctx.last_input.x, 3);
    EXPECT_EQ(ctx.last_input.y, 4);
}

TEST_F(Clicks, AfterLineEndedAClickRestartsItWithThatPoint) {
    TFunction& l = add(kLine);
    Strings events;
    record_points(l, events);
    show();
    line("line");
    // These two clicks finish Line. Its upper-cased name is kept in last_repeatable, so the click
    // at 5,6 restarts it with that point as InputOne.
    click_at(1, 1);
    click_at(2, 2);
    ASSERT_EQ(top(), nullptr);
    EXPECT_EQ(ctx.last_repeatable, "LINE");
    events.clear();
    click_at(5, 6);
    EXPECT_EQ(top(), &l);
    EXPECT_NE(std::find(events.begin(), events.end(), "InputOne 5,6"), events.end());
}

TEST_F(Clicks, TheSnapModeMayTakeTheClick) {
    TFunction& l = add(kLine);
    show();
    line("line");
    // The snap mode keeps the click, so Line stays on its first point.
    hooks.accept_click = false;
    click_at(1, 1);
    EXPECT_EQ(l.step_state, step::kPointOne) << "the click went to the snap mode";
}

TEST_F(Clicks, TheRightButtonCancelsAndMoves) {
    TFunction& l = add(kLine);
    Strings events;
    record_points(l, events);
    show();
    line("line");
    // The right button cancels Line and moves the raw cursor to 7,8.
    c->right_button(7, 8);
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(ctx.raw_cursor.x, 7);
    {
        // While the guard lives, mouse events are dropped, so the right button and the click
        // neither cancel nor advance the restarted Line.
        StopMouseEvent guard(ctx);
        line("line");
        c->right_button(1, 1);
        c->click();
        EXPECT_EQ(top(), &l) << "ignored while mouse events are stopped";
    }
}

using MenuAvailability = MainFixture;

TEST_F(MenuAvailability, HiddenCommandsInMenusAndButtons) {
    add(kLine);
    // On an empty drawing, Move's fHideNoObj disables its item and hides its button. ToggleGrid's
    // tag 1 keeps it enabled while a command runs.
    add({.name = "Move", .flow = fMove, .option = {fHideNoObj}});
    add({.name = "ToggleGrid", .tag = 1});
    show();
    EXPECT_TRUE(item("Line").Enabled);
    EXPECT_FALSE(item("Move").Enabled) << "no object to move";
    EXPECT_FALSE(button("MoveButton").enabled);
    EXPECT_FALSE(button("MoveButton").visible);
    EXPECT_TRUE(button("LineButton").visible);
    EXPECT_EQ(button("LineButton").x, 0) << "the unlanded Poly button leaves no gap";
    EXPECT_FALSE(item("Dot").Enabled) << "not landed";
    line("line");
    EXPECT_FALSE(item("Line").Enabled) << "only tagged items while a command runs";
    EXPECT_TRUE(item("ToggleGrid").Enabled);
}

TEST_F(MenuAvailability, TypedNamesBypassIt) {
    TFunction& move = add({.name = "Move", .flow = fMove, .option = {fHideNoObj}});
    show();
    line("move");
    EXPECT_EQ(top(), &move);
}

TEST_F(MenuAvailability, ButtonsAreUpdatedBeforeTheSetChanges) {
    TFunction& l = add(kLine);
    add({.name = "Move", .flow = fMove, .option = {fHideNoObj}});
    // The second point adds an object. When Line ends and the main set returns, the buttons are
    // recomputed first, so Move's button turns visible.
    l.OnInputTwo = [this](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
        add_point(append_new_object(drawing, 'P'), x, y, 'L');
    };
    show();
    EXPECT_FALSE(button("MoveButton").visible);
    line("line");
    click_at(1, 1);
    click_at(2, 2);
    ASSERT_EQ(top(), nullptr);
    EXPECT_EQ(c->buttons().current(), fMainIcon);
    EXPECT_TRUE(button("MoveButton").visible) << "the new object makes Move available";
}

TEST_F(MenuAvailability, DirectHandlersThatHaveNotLandedAreOff) {
    add({.name = "ZoomAll"});
    // Only zoom_in is present. ZoomAll's button hangs on an absent action, so it stays disabled
    // even though a ZoomAll command exists.
    hooks.landed = {MainAction::zoom_in};
    show();
    EXPECT_TRUE(button("ZoomInButton").enabled);
    EXPECT_FALSE(button("ZoomOutButton").enabled);
    EXPECT_FALSE(button("ZoomAllButton").enabled) << "its handler too";
    EXPECT_TRUE(item("ZoomIn1").Enabled);
    EXPECT_FALSE(item("ZoomOut1").Enabled);
    EXPECT_TRUE(button("SelectAllButton").enabled) << "accelerators need nothing";
}

using Keys = MainFixture;

TEST_F(Keys, HelpByStateOfTheCommand) {
    add(kLine);
    add({.name = "Erase", .flow = fSel, .sel_one = fSelectObj, .help = 3090});
    add({.name = "Dot", .flow = fMove});
    show();
    // The help key asks for: the contents when idle, Line's 2050 while it runs, the contents while
    // Erase picks, and the contents for Dot. For Dot the reporter still records topic 0.
    c->key_press('?');
    line("line");
    c->key_press('?');
    c->key_press(27);
    line("erase");
    ASSERT_NE(ctx.active_selection, nullptr);
    c->key_press('?');
    c->key_press(27);
    c->key_press(27);
    line("dot");
    c->key_press('?');
    EXPECT_EQ(help.asked, (Strings{"contents", "2050", "contents", "contents"}))
        << "idle, Line's topic, picking, a command without a topic";
    EXPECT_EQ(modal.texts("help"), (Strings{"contents", "2050", "contents", "0"}));
}

TEST_F(Keys, PageUpAndDownZoom) {
    hooks.landed = {MainAction::zoom_in, MainAction::zoom_out};
    show();
    // Page Up runs zoom_out and Page Down runs zoom_in, as the log order shows.
    c->page_up();
    c->page_down();
    EXPECT_EQ(hooks.log, (Strings{"open tablet", "zoom_out", "zoom_in"}));
}

TEST_F(Keys, AcceleratorsOfTheShownSet) {
    TFunction& zoom = add({.name = "Zoom", .flow = fMove});
    Strings keys;
    // Keys reach the step upper-cased. Only W is marked processed; the unprocessed u falls through
    // to the typed line in its original case.
    zoom.OnAccelOne = [&](TFunction&, char& k, bool& processed, bool&) {
        keys.push_back(std::string(1, k));
        processed = k == 'W';
    };
    show();
    line("zoom");
    ASSERT_EQ(c->buttons().current(), fRunIcon);
    c->key_press('w');
    EXPECT_EQ(keys, (Strings{"W"})) << "upper-cased and offered to the step";
    EXPECT_TRUE(ctx.typed_line.empty());
    c->key_press('u');
    EXPECT_EQ(ctx.typed_line, "u") << "not a key of the run set: typed";
}

TEST_F(Keys, AnUnprocessedAcceleratorActsAsAClick) {
    TFunction& l = add(kLine);
    Strings events;
    record_points(l, events);
    show();
    line("line");
    move(4, 4);
    // Line has no accelerator handlers, so 'a' goes unprocessed and acts as a click at the last
    // mouse position, 4,4.
    c->key_press('a');
    EXPECT_NE(std::find(events.begin(), events.end(), "InputOne 4,4"), events.end());
}

TEST_F(Keys, WInAPickStepEvenWithItsButtonDisabled) {
    add({.name = "Erase", .flow = fSel, .sel_one = fSelectObj});
    show();
    line("erase");
    c->show_icon_set(fSelectObjectIcon);
    button("SelectWindow").enabled = false;
    c->buttons().relayout();
    // The last selection the fake made during Erase's pick step.
    auto* sel = stub.last_made;
    ASSERT_NE(sel, nullptr);
    // W still reaches the picking set as one input, even though its button was disabled and relaid
    // out.
    c->key_press('w');
    EXPECT_EQ(sel->items, 1) << "the key went to the picking set as an input";
    EXPECT_TRUE(ctx.typed_line.empty());
}

TEST_F(Keys, EscKeepsTheTypedLine) {
    add(kLine);
    show();
    line("line");
    type("12");
    // Esc ends Line but leaves "12" in the typed line.
    c->key_press(27);
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(ctx.typed_line, "12");
}

using Puck = MainFixture;

TEST_F(Puck, EachGroupByItsRule) {
    TFunction& l = add(kLine);
    TFunction& poly = add({.name = "Poly", .flow = fMoveMove});
    hooks.landed = {MainAction::snap_end};
    show();
    auto& t = c->digit_buttons().entries;
    // Entry 0 starts a function, 1 sets a Poly option, 2 and 3 act as mouse buttons, and 4 runs a
    // shortcut.
    t[0] = {"Line", kDigitFunction};
    t[1] = {"PolyNotch", kDigitPoly};
    t[2] = {"Left Button", kDigitMouse};
    t[3] = {"Right Button", kDigitMouse};
    t[4] = {"Snap EndPoint", kDigitShortCut};

    // Poly is not running, so the option button leaves the notch at 0.
    c->tablet_button(1);
    EXPECT_EQ(state.poly.notch, 0) << "poly options only while Poly runs";
    c->tablet_button(0);
    EXPECT_EQ(top(), &l);
    c->key_press(27);
    line("poly");
    // While Poly runs, the function button starts nothing.
    c->tablet_button(0);
    EXPECT_EQ(top(), &poly) << "a function button does nothing while a command runs";
    c->tablet_button(1);
    // The notch option sets notch 1 and appends " *Notch* " to the current prompt.
    EXPECT_EQ(state.poly.notch, 1);
    EXPECT_EQ(pane.lines[0], "Enter a point, <ESC> to cancel:  *Notch* ");
    c->tablet_button(4);
    EXPECT_EQ(hooks.log.back(), "set_snap_end");
    c->tablet_move(5, 6);
    // The left puck button clicks at the last puck position, 5,6, which advances Poly to its
    // second point.
    c->tablet_button(2);
    EXPECT_EQ(poly.step_state, step::kPointTwo) << "the left button clicked";
    c->tablet_move(8, 9);
    c->tablet_button(3);
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(ctx.raw_cursor.x, 8) << "the right button moves to the puck, not the corner";
    EXPECT_EQ(ctx.raw_cursor.y, 9);
    // Button numbers 16 and -1 lie outside the 16 entries; the test only requires these calls not
    // to fail.
    c->tablet_button(16);
    c->tablet_button(-1);
}

TEST_F(Puck, TabletMovesDrawTheCrossAndTakeTheMousePath) {
    TFunction& l = add(kLine);
    Strings events;
    record_points(l, events);
    show();
    line("line");
    c->tablet_move(1, 2);
    c->tablet_move(3, 4);
    // Each move draws the cross at the old position again to erase it, then at the new one. The
    // move also takes the mouse path, giving MovingOne 3,4.
    EXPECT_EQ(hooks.log, (Strings{"open tablet", "cross 1,2", "cross 1,2", "cross 3,4"})) << "erased by drawing again";
    EXPECT_EQ(events.back(), "MovingOne 3,4");
    EXPECT_EQ(c->last_pixel().x, 3);
    StopMouseEvent guard(ctx);
    c->tablet_move(9, 9);
    // While mouse events are stopped, a tablet move reaches no handler.
    EXPECT_EQ(events.back(), "MovingOne 3,4");
}

using Clicking = MainFixture;

TEST_F(Clicking, ToolButtonsAndMenuItems) {
    TFunction& l = add(kLine);
    TFunction& ungroup = add({.name = "UnGroup", .flow = fMove});
    TFunction& marker_area = add({.name = "ToggleMarkerArea", .flow = fMove});
    add({.name = "ZoomAll"});
    hooks.landed = {MainAction::zoom_extents, MainAction::toggle_point_names, MainAction::pan_up};
    show();
    // A command button starts its command. Direct buttons run their action from hooks.landed, such
    // as zoom_extents for ZoomAllButton.
    c->tool_button_click(button("LineButton"));
    EXPECT_EQ(top(), &l);
    c->tool_button_click(button("ZoomAllButton"));
    EXPECT_EQ(hooks.log.back(), "zoom_extents") << "its handler, not its key";
    c->tool_button_click(button("PanUpButton"));
    EXPECT_EQ(hooks.log.back(), "pan_up");
    c->key_press(27);
    // A menu item finds its command by its own name upper-cased, so "Ungroup" matches UnGroup. The
    // 1 in ToggleMarkerArea1 does not stop it reaching ToggleMarkerArea.
    c->menu_click(item("Ungroup"));
    EXPECT_EQ(top(), &ungroup) << "the item's name, compared upper-cased";
    c->key_press(27);
    c->menu_click(item("ShowPointName"));
    EXPECT_EQ(hooks.log.back(), "toggle_show_point_names");
    c->menu_click(item("ToggleMarkerArea1"));
    EXPECT_EQ(top(), &marker_area);
    c->key_press(27);
    // No command matches this item, so nothing starts.
    c->menu_click(item("ToggleDigitzer1"));
    EXPECT_EQ(top(), nullptr);
}

TEST_F(Clicking, AcceleratorButtonsActAsTheirKey) {
    TFunction& zoom = add({.name = "Zoom", .flow = fMoveMoveMove});
    Strings keys;
    for (auto& ev : zoom.OnAccel)
        ev = [&](TFunction&, char& k, bool& processed, bool&) {
            keys.push_back(std::string(1, k));
            processed = true;
        };
    show();
    line("zoom");
    c->show_icon_set(fZoomIcon);
    // These two buttons send W and N to the running step's accelerator handlers, as if those keys
    // were pressed.
    c->tool_button_click(button("ZoomWindow"));
    c->tool_button_click(button("PanMouseButton"));
    EXPECT_EQ(keys, (Strings{"W", "N"}));
}

TEST_F(Clicking, PolyMenuOptions) {
    TFunction& poly = add({.name = "Poly", .flow = fMoveMoveMove});
    hooks.landed = {MainAction::poly_line, MainAction::poly_cancel, MainAction::poly_tangent};
    show();
    MenuItem& m = c->poly_menu();
    // With no command running the click does nothing, so the log keeps only "open tablet".
    c->poly_menu_click(*m.items[0]);
    EXPECT_TRUE(hooks.log.size() == 1) << "nothing without a command";
    line("poly");
    poly.OnMoving[0] = [&](TFunction& f, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool&) {
        hooks.log.push_back(strprintf("recovery %d", f.recovery));
    };
    c->poly_menu_click(*m.items[1]);
    EXPECT_EQ(hooks.log.back(), "poly_option_tangent");
    // The click sets recovery to 1, runs the line option, then replays the point so the handler
    // sees recovery 1. Item 16 replays with recovery 0.
    c->poly_menu_click(*m.items[0]);
    EXPECT_EQ(hooks.log, (Strings{"open tablet", "poly_option_tangent", "poly_option_line", "recovery 1"}))
        << "recovery first, then the option, then the point";
    c->poly_menu_click(*m.items[16]);
    EXPECT_EQ(hooks.log.back(), "recovery 0");
    // Item 11 sets the notch to 4.
    c->poly_menu_click(*m.items[11]);
    EXPECT_EQ(state.poly.notch, 4);
    c->poly_menu_click(*m.items[17]);
    EXPECT_EQ(hooks.log.back(), "recovery 0") << "Undo has not landed";
}

using Idle = MainFixture;

// Idle replays the last mouse position only while a macro is running, not waiting for the user,
// and no dialog stops mouse events.
TEST_F(Idle, ReplaysOnlyWhileAMacroCanGoOn) {
    TFunction& m = add({.name = "Macro", .flow = fMove});
    Strings events;
    record_points(m, events);
    show();
    EXPECT_FALSE(c->idle());
    line("macro");
    move(2, 3);
    EXPECT_FALSE(c->idle()) << "no macro running";
    // Setting macro_running by hand makes the controller treat Macro as playing.
    m.macro_running = 1;
    events.clear();
    EXPECT_TRUE(c->wants_idle());
    EXPECT_TRUE(c->idle());
    EXPECT_EQ(events, (Strings{"MovingOne 2,3"})) << "the last mouse position again";
    hooks.waiting = true;
    EXPECT_FALSE(c->idle()) << "the macro waits for the user";
    hooks.waiting = false;
    {
        StopMouseEvent guard(ctx);
        EXPECT_FALSE(c->idle()) << "a dialog is open";
    }
    EXPECT_TRUE(c->idle());
    EXPECT_EQ(events.size(), 2u);
}

// While a selection picks, wants_idle is false even with a macro running.
TEST_F(Idle, NoReplayWhileASelectionPicks) {
    TFunction& m = add({.name = "Macro", .flow = fSel, .sel_one = fSelectObj});
    show();
    line("macro");
    m.macro_running = 1;
    ASSERT_NE(ctx.active_selection, nullptr);
    EXPECT_FALSE(c->wants_idle());
}

using Closing = MainFixture;

TEST_F(Closing, AnUnchangedDrawingClosesAtOnce) {
    // Unchanged, so there is no save question. Close writes PrintFile as ",,," and Units as 2,
    // keeps the unknown key Other, and frees the drawing without saving.
    ASSERT_TRUE(write_file_atomic(paths().settings_file, "[Kes Trune]\r\nPrintFile=plot.plt\r\nOther=1\r\n"));
    show();
    ASSERT_TRUE(c->close());
    EXPECT_TRUE(modal.texts("ask3").empty());
    ProfileFile p;
    ASSERT_TRUE(p.load(paths().settings_file));
    EXPECT_EQ(p.get("Kes Trune", "PrintFile", ""), ",,,");
    EXPECT_EQ(p.get("Kes Trune", "Units", ""), "2");
    EXPECT_EQ(p.get("Kes Trune", "Other", ""), "1");
    EXPECT_TRUE(hooks.logged("free"));
    EXPECT_FALSE(hooks.logged("save"));
    EXPECT_TRUE(c->closed());
}

TEST_F(Closing, ASettingsFileTooLargeToReadIsLeftAsItWas) {
    // About 5 MB of padding pushes the file past the 4 MB read limit.
    const std::string big = "[Kes Trune]\r\nUnits=4\r\nComDevice2=/dev/ttyUSB0\r\n[Other]\r\nPad=" +
                            std::string(std::size_t{5} << 20, 'x') + "\r\n";
    ASSERT_TRUE(write_file_atomic(paths().settings_file, big));
    show();
    const Strings said = modal.texts("error");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "The settings could not be read from " + paths().settings_file.string() +
                           ": it is larger than 4 MB");
    // Close still succeeds. A second error reports the settings write, and the file is left
    // exactly as it was, read back here under a 6 MB limit.
    ASSERT_TRUE(c->close()) << "the program still ends";
    ASSERT_EQ(modal.texts("error").size(), 2u);
    EXPECT_NE(modal.texts("error")[1].find("could not be saved to " + paths().settings_file.string()),
              std::string::npos);
    EXPECT_TRUE(read_file(paths().settings_file, std::size_t{6} << 20) == big);
}

TEST_F(Closing, CancelKeepsEverything) {
    TFunction& l = add(kLine);
    show();
    line("line");
    click_at(1, 1);
    add_point(append_new_object(drawing, 'P'), 1, 1, 'L');
    ctx.modified = true;
    // Cancel keeps the command on its second point, the object, the drawing and the window; no
    // settings file is written.
    modal.yes_no_cancel_answers = {YesNoCancel::cancel};
    EXPECT_FALSE(c->close());
    EXPECT_EQ(modal.texts("ask3"), (Strings{"Save file NONAME.KES?"}));
    EXPECT_EQ(top(), &l) << "the command goes on";
    EXPECT_EQ(l.step_state, step::kPointTwo);
    EXPECT_EQ(drawing.object_count(), 1);
    EXPECT_FALSE(hooks.logged("free"));
    EXPECT_FALSE(std::filesystem::exists(paths().settings_file));
    EXPECT_FALSE(c->closed());
}

TEST_F(Closing, NoEndsTheCommandsAndFreesTheDrawing) {
    TFunction& l = add(kLine);
    Strings events;
    record_points(l, events);
    show();
    line("line");
    add_point(append_new_object(drawing, 'P'), 1, 1, 'L');
    // Answering no runs Line's CleanUp, empties the drawing and skips the save.
    drawing.modified = true;
    modal.yes_no_cancel_answers = {YesNoCancel::no};
    ASSERT_TRUE(c->close());
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(events.back(), "CleanUp");
    EXPECT_EQ(drawing.object_count(), 0);
    EXPECT_FALSE(hooks.logged("save"));
    // A closed window takes no more input.
    line("line");
    click_at(1, 1);
    EXPECT_EQ(top(), nullptr);
}

TEST_F(Closing, YesSavesOnlyOnceTheCommandsAreGone) {
    TFunction& l = add(kLine);
    l.OnCleanUp = [this](TFunction&, bool&) { hooks.log.push_back("clean up"); };
    show();
    line("line");
    ctx.modified = true;
    modal.yes_no_cancel_answers = {YesNoCancel::yes};
    ASSERT_TRUE(c->close());
    // at gives a string's index in the log; the order must be clean-up, then save, then free.
    auto at = [&](const char* s) { return std::find(hooks.log.begin(), hooks.log.end(), s) - hooks.log.begin(); };
    EXPECT_LT(at("clean up"), at("save"));
    EXPECT_LT(at("save"), at("free"));
}

TEST_F(Closing, AFailedSaveKeepsTheWindowOpen) {
    show();
    ctx.modified = true;
    hooks.save_ok = false;
    modal.yes_no_cancel_answers = {YesNoCancel::yes};
    EXPECT_FALSE(c->close());
    EXPECT_FALSE(hooks.logged("free"));
    EXPECT_FALSE(c->closed());
}

TEST_F(Closing, CommandsThatSurviveEscAreForcedOff) {
    TFunction& stubborn = add({.name = "Stubborn", .flow = fMoveMoveMoveMove});
    TFunction& inner = add({.name = "Inner", .flow = fMove});
    // Setting recovery to 2 on error keeps Stubborn alive through Esc. Close must still clear both
    // stacked commands and the active selection.
    stubborn.OnError = [](TFunction& f, SelBackup&, SelBackup&, SelBackup&, bool&) { f.recovery = 2; };
    Strings events;
    record_points(inner, events);
    show();
    line("stubborn");
    c->start_function(StartSender::menu_item, "Inner");
    ASSERT_EQ(ctx.command_stack.count(), 2u);
    ASSERT_TRUE(c->close());
    EXPECT_TRUE(ctx.command_stack.empty());
    EXPECT_EQ(events.back(), "CleanUp");
    EXPECT_EQ(ctx.active_selection, nullptr);
}

TEST_F(Closing, PolyIsCancelledThroughItsOption) {
    add({.name = "Poly", .flow = fMoveMove});
    // A running Poly is ended through the poly_cancel action.
    hooks.landed = {MainAction::poly_cancel};
    show();
    line("poly");
    ASSERT_TRUE(c->close());
    EXPECT_TRUE(hooks.logged("poly_cancel"));
    EXPECT_EQ(top(), nullptr);
}

TEST_F(Closing, TheButtonTableIsWrittenWhenInUse) {
    show();
    // The edited table is written on close as a name line and a kind line per entry, with Line at
    // entry 2.
    c->digit_buttons().entries[2] = {"Line", kDigitFunction};
    c->digit_buttons().mark_edited();
    ASSERT_TRUE(c->close());
    auto text = read_file(paths().config_folder / "Digit.cfg", kSettingsFileBytes);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->substr(0, 21), "None\n2\nNone\n2\nLine\n1\n");
}

TEST_F(Closing, QuitClosesThroughTheEventLoop) {
    show();
    // request_close only asks the view to close through the sink; the controller stays open until
    // the close comes back.
    c->request_close();
    EXPECT_EQ(sink.log.back(), "close");
    EXPECT_FALSE(c->closed());
}

using Paint = MainFixture;

TEST_F(Paint, FramesFollowTheMenuChecks) {
    hooks.tablet = true;
    hooks.relative = true;
    show();
    // With the tablet in relative mode, the later repaint wipes the cross, and the move is
    // replayed to draw it again.
    c->paint();
    item("TogglePrintArea").Checked = true;
    c->tablet_move(1, 1);
    hooks.log.clear();
    c->paint();
    // The checked print-area item makes paint pass print_area 1 and marker_area 0.
    EXPECT_EQ(hooks.log, (Strings{"paint 1 0", "cross 1,1"})) << "the repaint took the cross; the replay draws it again";
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

TEST(HelpPages, ContextPagesFallBackToTheContents) {
    TestDir dir;
    std::filesystem::create_directories(dir.path / "help");
    ASSERT_TRUE(write_file_atomic(dir.path / "help" / "2050.html", "<html></html>"));
    // A context page is used when its file exists. An unknown topic, including 0, falls back to
    // index.html.
    EXPECT_EQ(help_contents_page(dir.path), dir.path / "help" / "index.html");
    EXPECT_EQ(help_context_page(dir.path, 2050), dir.path / "help" / "2050.html");
    EXPECT_EQ(help_context_page(dir.path, 9999), dir.path / "help" / "index.html");
    EXPECT_EQ(help_context_page(dir.path, 0), dir.path / "help" / "index.html");
}

TEST(HelpPages, APageTheDesktopCannotShowIsReported) {
    TestDir dir;
    RecordingReporter missing;
    // The opener would succeed, but the help folder is missing, so the failure is reported before
    // any page opens.
    BrowserHelp nowhere(dir.path / "not-installed", &missing, [](const std::filesystem::path&) { return true; });
    nowhere.open_contents();
    EXPECT_EQ(missing.texts("prompt"), std::vector<std::string>{"Can't show the help: the folder " +
                                                                (dir.path / "not-installed" / "help").string() +
                                                                " does not exist"});
    std::filesystem::create_directories(dir.path / "help");
    ASSERT_TRUE(write_file_atomic(dir.path / "help" / "2050.html", "<html></html>"));
    ASSERT_TRUE(write_file_atomic(dir.path / "help" / "index.html", "<html></html>"));
    RecordingReporter told;
    std::vector<std::filesystem::path> opened;
    bool browser = false;
    BrowserHelp help(dir.path, &told, [&](const std::filesystem::path& page) {
        opened.push_back(page);
        return browser;
    });
    // The opener returns false, which is reported as no browser found, with the help folder named.
    help.open_contents();
    EXPECT_EQ(told.texts("prompt"),
              std::vector<std::string>{"Can't show the help: no web browser found. The help pages are in " +
                                       (dir.path / "help").string()});
    browser = true;
    help.open_context(2050);
    EXPECT_EQ(told.events.size(), 1u);
    // Both the failed contents attempt and the topic reached the opener; the second one opened
    // 2050.html without any new report.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], dir.path / "help" / "2050.html");
}

TEST(HelpPages, EveryInstalledTopicHasItsPage) {
    // The installed data folder must hold the contents page and a page for each listed topic.
    const std::filesystem::path data = KES_DATA_DIR;
    EXPECT_TRUE(std::filesystem::exists(help_contents_page(data)));
    for (std::uint32_t topic : {1010u, 2050u, 3020u, 5030u, 9010u, 9054u})
        EXPECT_EQ(help_context_page(data, topic).filename(), std::to_string(topic) + ".html") << topic;
}

}  // namespace
}  // namespace kes
