/*
 * Drives the digitizer commands through the command fixture's engine, with a scripted tablet
 * backend wrapped by TWinTab and WinTabControl. The fixture puts the control, tablet and button
 * table into the environment and advanced settings, opens the digitizer, and forwards tablet moves
 * to the engine, so a tablet click is a raw sample followed by an engine click. Tests read prompts
 * from the transcript and then check the tablet's rotation, origin and relative mode. Naming,
 * symbol and set-up dialogs are answered by scripted reporter answers or callbacks set before the
 * command starts.
 */
#include "commands/digitizer_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "command_fixture.h"
#include "commands/attribute_dialogs.h"
#include "output/io_line_settings.h"
#include "render/draw_root.h"
#include "model/groups.h"
#include "model/symbols.h"
#include "shell/win_tab.h"

namespace kes::testing {
namespace {

// Fixture members are built in declaration order, so tab wraps an already built backend and
// control wraps an already built tab.
struct Digitizer : CommandFixture, ::testing::Test {
    kes::ScriptedTablet backend;
    TWinTab tab{backend};
    WinTabControl control{tab};
    DigitButtons buttons;

    // Wiring happens before OpenDigitizer, and the move callback is installed last, so no
    // forwarded move can reach the engine before the fixture is complete.
    Digitizer() {
        env.digitizer = &control;
        advanced.digitizer.tablet = &tab;
        advanced.digitizer.buttons = &buttons;
        tab.OpenDigitizer();
        // Tablet moves reach the engine as the main window passes them on.
        tab.OnDigitizerMove = [this](double x, double y) { drv.move(x, y); };
    }
    // A tablet click at raw counts (thousandths of an inch).
    void tablet_click(long x, long y) {
        // The sample reaches drv.move through OnDigitizerMove, so the following click commits the
        // converted tablet position rather than the last screen move.
        backend.send({0, x, y});
        drv.click();
    }
    // Matches a substring of any transcript line, so a prompt still counts when the engine adds
    // text around it.
    bool said(const std::string& text) const {
        const auto t = transcript();
        return std::any_of(t.begin(), t.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

// Screen start (3,4) to (3,9) points up and tablet start (1,2) to (3,2) inches points right, so
// the rotation is 0 minus 90 degrees, expressed as pi/2 scaled by 180/3.1415. The traced start
// (1,2) must then land on (3,4) whatever the scale or units.
TEST_F(Digitizer, DrawAlignMapsTheTracedStartOntoTheScreenStart) {
    struct Case {
        double scale;
        int units;
    };
    for (const Case& c : {Case{1.0, kUnitsDecimalInches}, Case{2.0, kUnitsCentimeters}}) {
        tab.Scale = c.scale;
        // Rotation and origin are reset in each pass so the previous case's alignment does not
        // feed into the next.
        tab.set_rot(0);
        tab.OriginX = tab.OriginY = 0;
        state.settings.units = c.units;
        ASSERT_TRUE(tab.RelativeMode());
        start("DrawAlign");
        EXPECT_FALSE(tab.RelativeMode());  // the screen line is given with the system cursor
        EXPECT_TRUE(said("Select starting point of line on screen"));
        click(3, 4);
        drv.move(3, 9);
        click(3, 9);  // the screen line points up: 90 degrees
        EXPECT_TRUE(tab.RelativeMode());
        EXPECT_TRUE(said("Select matching starting point on digitizer"));
        tablet_click(1000, 2000);
        EXPECT_TRUE(said("Select end of line on digiziter"));
        tablet_click(3000, 2000);  // the tablet line points right: 0 degrees
        // Depth zero means the command has finished and left the engine's stack.
        EXPECT_EQ(drv.depth(), 0u);
        EXPECT_TRUE(tab.RelativeMode());
        EXPECT_NEAR(tab.get_rot(), -(kPi / 2) * 180 / 3.1415, 1e-9);
        XY w = tablet_to_world({1.0, 2.0}, tab.Scale, tab.get_rot(), {tab.OriginX, tab.OriginY});
        EXPECT_NEAR(w.x, 3.0, 1e-12) << c.scale;
        EXPECT_NEAR(w.y, 4.0, 1e-12) << c.scale;
        // The rubber-band line used while tracing must leave no object behind in the drawing.
        for (object* o : objects()) EXPECT_NE(o->data()->name(), "MoveLine");
    }
}

// Esc returns the tablet to whichever mode the command started in, which is checked from both
// starting modes.
TEST_F(Digitizer, TheTabletModeIsRestoredOnEsc) {
    start("DrawAlign");
    // Two screen clicks finish the screen line and switch to tablet input, so Esc arrives while
    // the command waits for the digitizer.
    click(0, 0);
    click(1, 0);
    EXPECT_TRUE(tab.RelativeMode());
    drv.esc();
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_TRUE(tab.RelativeMode());

    tab.SetMode(false);  // started in system-cursor mode, it ends there
    start("SetDigitizerOrigin");
    click(0, 0);
    EXPECT_TRUE(tab.RelativeMode());
    drv.esc();
    EXPECT_FALSE(tab.RelativeMode());
}

// Rotation stays at 30 and scale at 1, and only the origin moves so that tablet (2,0) inches maps
// onto screen (10,20).
TEST_F(Digitizer, SetDigitizerOriginShiftsOnlyTheOrigin) {
    tab.set_rot(30);
    tab.OriginX = 1;
    tab.OriginY = 1;
    start("SetDigitizerOrigin");
    EXPECT_TRUE(said("Select point on screen"));
    click(10, 20);
    EXPECT_TRUE(said("Select matching point on digitizer"));
    // 2000 counts is 2.0 inches, matching the point passed to tablet_to_world below.
    tablet_click(2000, 0);
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(tab.get_rot(), 30);
    XY w = tablet_to_world({2.0, 0.0}, 1, 30, {tab.OriginX, tab.OriginY});
    EXPECT_NEAR(w.x, 10, 1e-12);
    EXPECT_NEAR(w.y, 20, 1e-12);
}

// Each naming step scripts the field answer before starting the command, because the dialog
// consumes it as soon as a point or object is picked.
TEST_F(Digitizer, NamingCommands) {
    object* sq = add_outline({{0, 0}, {4, 0}, {4, 4}});
    drv.reporter.field_answers = {std::vector<std::string>{"No_name"}};
    start("NamePoint");
    pick({{4, 0}});
    EXPECT_EQ(drv.reporter.last_form.caption, "Point Name");
    EXPECT_EQ(drv.reporter.last_form.fields[0].text, "No_name");
    // The picked point (4,0) is the outline's second point, hence first_point()->next.
    EXPECT_FALSE(sq->first_point()->next->data->has_name());

    drv.reporter.field_answers = {std::vector<std::string>{"1piece"}};
    start("NameObject");
    pick({{0, 0}});
    EXPECT_TRUE(drv.reporter.has("message", "Name must begin with a letter"));
    // The earlier pointer is not reused because the object in the drawing was replaced.
    sq = only_object();  // the cancel put the saved copy back
    EXPECT_FALSE(sq->data()->has_name());

    drv.reporter.field_answers = {std::vector<std::string>{"Front"}};
    start("NameObject");
    pick({{0, 0}});
    EXPECT_EQ(drv.reporter.last_form.caption, "Object Name");
    EXPECT_EQ(sq->data()->name(), "Front");

    // A nullopt answer stands for a cancelled dialog: the last point (4,4) stays unnamed and the
    // command still ends.
    drv.reporter.field_answers = {std::nullopt};
    start("NamePoint");
    pick({{4, 4}});
    sq = only_object();
    EXPECT_FALSE(sq->last_point()->data->has_name());
    EXPECT_EQ(drv.depth(), 0u);
}

// The scripted dialog pops answers in order and records each proposed default. "1sleeve" is
// refused with a message before any pick, and "front piece" is stored as "frontpiece".
TEST_F(Digitizer, CreateSymbolCleansAndChecksTheName) {
    object* sq = add_outline({{10, 10}, {12, 10}, {12, 12}});
    std::vector<std::string> answers = {"1sleeve", "front piece"};
    std::vector<std::string> proposals;
    advanced.digitizer.symbol_dialog = [&](const std::vector<std::string>&, const std::string& proposed) {
        proposals.push_back(proposed);
        std::string a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    start("CreateSymbol");
    EXPECT_TRUE(said("Name of new symbol?"));
    EXPECT_TRUE(drv.reporter.has("message", "Name must begin with a letter"));
    pick({{10, 10}});
    EXPECT_TRUE(said("Insertion point:"));
    // The insertion point becomes the definition's origin, so (10,10) and (12,10) are stored with
    // x 0 and 2.
    click(10, 10);
    EXPECT_TRUE(said("Symbol created."));
    block* def = find_symbol_def(drawing, "frontpiece");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->name(), "frontpiece");
    ASSERT_NE(def->first_object, nullptr);
    EXPECT_EQ(def->first_object->first_point()->x(), 0.0);
    EXPECT_EQ(def->first_object->first_point()->next->x(), 2.0);
    EXPECT_EQ(proposals.size(), 2u);
    (void)sq;

    // The same name in other letters asks to redefine; No proposes the next default.
    answers = {"FRONTPIECE", "Back"};
    proposals.clear();
    drv.reporter.yes_no_answers = {false};
    start("CreateSymbol");
    EXPECT_TRUE(drv.reporter.has("ask", "Redefine symbol FRONTPIECE?"));
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_NE(proposals[0], proposals[1]);
    drv.esc();
    EXPECT_EQ(drv.depth(), 0u);
}

// Each ToggleDigitizer call flips both relative mode and the backend grab, starting from on.
TEST_F(Digitizer, ToggleAndTheButtonSetUpForm) {
    start("ToggleDigitizer");
    EXPECT_FALSE(tab.RelativeMode());
    EXPECT_FALSE(backend.grabbed);
    start("ToggleDigitizer");
    EXPECT_TRUE(tab.RelativeMode());
    EXPECT_TRUE(backend.grabbed);

    advanced.digitizer.lists = [] {
        return ConfigDigitizerLists{{"Line", "Done"}, {"New", "Poly", "Rect"}, {"Zoom In"}};
    };
    bool ok = true;
    // The callback drives TConfigDigitizer without Qt. Mouse events are stopped once while it
    // runs. With ok false, the && short-circuits so OkClick is never called, which models Cancel.
    advanced.digitizer.config_dialog = [&](TConfigDigitizer& form) {
        EXPECT_EQ(drv.ctx.mouse_events_stopped, 1);
        form.DigitButtonChange(10);  // A
        form.ActiveGroupClick(kDigitFunction);
        EXPECT_TRUE(form.enabled(kDigitFunction));
        EXPECT_FALSE(form.enabled(kDigitPoly));
        form.selected[kDigitFunction] = 1;  // "Poly"
        form.AddClick();
        form.scale = "2";
        // A mixed fraction is accepted, giving the rotation of 1.5 checked below.
        form.rotation = "1-1/2";
        return ok && form.OkClick(drv.reporter);
    };
    start("ConfigureDigitizer");
    EXPECT_EQ(buttons.entries[10], (DigitButtonStruct{"Poly", 1}));
    EXPECT_TRUE(buttons.in_use());
    EXPECT_EQ(tab.Scale, 2.0);
    EXPECT_EQ(tab.get_rot(), 1.5);
    // The text form lists each entry as its name line then its number line, so entry 10 appears as
    // "Poly\n1" between two "None\n2" neighbours.
    const std::string text = buttons.text();
    EXPECT_NE(text.find("None\n2\nPoly\n1\nNone\n2\n"), std::string::npos);

    ok = false;  // Cancel changes nothing
    DigitButtons before = buttons;
    buttons.entries[10] = {"None", 2};
    // The snapshot is taken after entry 10 is reset, so the comparison shows the cancelled dialog
    // wrote nothing.
    before = buttons;
    start("ConfigureDigitizer");
    EXPECT_EQ(buttons.entries, before.entries);
    EXPECT_EQ(tab.Scale, 2.0);
}

// With attribute dialogs present, CreateSymbol asks through the block dialog, whose offered text
// starts with "Symbol" (rfind at 0 is a prefix test). The pointer is cleared at the end because
// the dialogs object is local.
TEST_F(Digitizer, CreateSymbolAsksInTheSymbolDialog) {
    add_outline({{10, 10}, {12, 10}, {12, 12}});
    ScriptedAttributeDialogs dialogs;
    env.attribute_dialogs = &dialogs;
    std::string offered;
    dialogs.blocks.push_back([&](BlockDialogForm& form) {
        offered = form.text;
        form.text = "Yoke";
        return true;
    });
    start("CreateSymbol");
    pick({{10, 10}});
    click(11, 11);
    EXPECT_EQ(offered.rfind("Symbol", 0), 0u);
    EXPECT_NE(find_symbol_def(drawing, "Yoke"), nullptr);
    env.attribute_dialogs = nullptr;
}

// A line that never sends: the form only shows here.
class IdleLine : public PlotLine {
public:
    // start and wait do nothing, so the plotter form can be shown without any output taking place.
    void start(Body) override {}
    void wait() override {}
};

class CountingView : public IoLineSettingsView {
public:
    // Counts modal shows so the test can check the form appeared exactly once.
    void show_modal(TIoLineSettingsForm&) override { ++shown; }
    void refresh(TIoLineSettingsForm&) override {}
    int shown = 0;
};

TEST_F(Digitizer, HpglSettingsShowsThePlotterForm) {
    IdleLine line;
    OutputValues output;
    TIoLineSettingsForm form(state, output, drv.reporter, line);
    CountingView view;
    form.set_view(&view);
    // Cleared after the command because form is a local that dies with the test.
    env.plotter_form = &form;
    start("HPGLSettings");
    EXPECT_EQ(view.shown, 1);
    EXPECT_EQ(drv.depth(), 0u);
    env.plotter_form = nullptr;
}

}  // namespace
}  // namespace kes::testing
