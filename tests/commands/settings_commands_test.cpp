/*
 * Exercises Grid, ToggleGrid, SnapMode, SelectLibrary, Font, DimSettings and Purge, plus the
 * identify commands IdObject and IdPoint, through the fixture's driver. SettingsCommands attaches
 * a real draw window, so Grid and SnapMode act on it. HeadlessSettings instead gives the
 * environment a headless view whose answers come from the input queue. The Identify fixture
 * rebuilds the shown lines from reporter events and also calls the line-building helpers directly,
 * so the two can be compared. Checks cover range refusals, unit conversion, the prompt width cut
 * and the undo record left in place.
 */
#include "commands/settings_commands.h"

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "model/symbols.h"
#include "render/form_graphics.h"
#include "shell/draw_window.h"
#include "shell/snap.h"
#include "test_dir.h"

#include <fstream>

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

struct SettingsCommands : CommandFixture, ::testing::Test {
    DrawView view{drawing};
    std::unique_ptr<MyDrawWindow> window;
    SettingsCommands() {
        // The window is built over the fixture's drawing and view, and the environment is pointed
        // at it so commands reach it.
        window = std::make_unique<MyDrawWindow>(drv.ctx, drawing, view);
        env.draw_window = window.get();
        // The draw window put its own layers and hooks in; the fixture's stay.
        drv.ctx.set_hooks(hooks);
    }
    // Runs Grid with a typed value.
    void grid(const std::string& typed) {
        // Queues the typed value for the Grid form, then clears earlier events so last_prompt sees
        // only this run.
        drv.reporter.field_answers.push_back(std::vector<std::string>{typed});
        drv.reporter.clear();
        start("Grid");
    }
    // Scans from the newest prompt back and returns the first one that is not the command prompt,
    // a blank, Cancel or Done; returns empty if there is none.
    std::string last_prompt() const {
        auto p = drv.reporter.texts("prompt");
        for (auto it = p.rbegin(); it != p.rend(); ++it)
            if (*it != "Command: " && *it != " " && *it != "*Cancel*" && *it != "Done") return *it;
        return {};
    }
};

TEST_F(SettingsCommands, GridRefusesOutOfRangeAndReportsWhatItSets) {
    struct Case {
        int units;
        std::string typed;
        std::string message;
        double spacing;  // kept in the display unit
    };
    // The range is .001 to 10,000 in the display unit, with both ends included. A refused value
    // leaves the spacing at 1 and the grid off. An accepted one stores the value as typed, in that
    // unit, and switches the grid on.
    const Case cases[] = {
        {kUnitsDecimalInches, "0.0005", "Grid must be between .001 and 10,000 inches", 1.0},
        {kUnitsDecimalInches, "20000", "Grid must be between .001 and 10,000 inches", 1.0},
        {kUnitsCentimeters, "20000", "Grid must be between .001 and 10,000 cm", 1.0},
        {kUnitsDecimalInches, "0.001", "Grid set to  0.001 inches", 0.001},
        {kUnitsDecimalInches, "10000", "Grid set to  10000 inches", 10000},
        {kUnitsDecimalInches, "0.5", "Grid set to  0.5 inches", 0.5},
        {kUnitsCentimeters, "2", "Grid set to  2 cm", 2},
    };
    for (const Case& c : cases) {
        // Resets the spacing, grid and units before each case, so every case starts from the same
        // window state.
        window->grid_spacing = 1.0;
        window->set_grid(false);
        state.settings.units = c.units;
        grid(c.typed);
        EXPECT_EQ(last_prompt(), c.message) << c.typed;
        EXPECT_EQ(window->grid_spacing, c.spacing) << c.typed;
        bool refused = c.message.rfind("Grid must", 0) == 0;
        EXPECT_EQ(window->grid_shown(), !refused) << c.typed;
        // Every case ends back at the command prompt, refused or not.
        EXPECT_EQ(drv.reporter.texts("prompt").back(), "Command: ");
        if (!refused) {
            // An accepted grid also reports the ToggleGrid check as set.
            EXPECT_TRUE(drv.reporter.has("check", "ToggleGrid=1")) << c.typed;
        }
    }
    // 2 cm is 0.787402 inch on the screen and for the grid snap.
    EXPECT_NEAR(cm_to_inch(window->grid_spacing, state.units()), 0.787402, 1e-6);
}

TEST_F(SettingsCommands, GridDialogShowsTheSpacingAndCancelChangesNothing) {
    window->grid_spacing = 2.5;
    drv.reporter.clear();
    start("Grid");  // no answer: Cancel
    EXPECT_EQ(drv.reporter.last_form.caption, "Grid");
    ASSERT_EQ(drv.reporter.last_form.fields.size(), 1u);
    EXPECT_EQ(drv.reporter.last_form.fields[0].label, " Grid Spacing:");
    // The field shows the current spacing of 2.5.
    EXPECT_EQ(drv.reporter.last_form.fields[0].text, "2.5");
    EXPECT_EQ(window->grid_spacing, 2.5);
    EXPECT_FALSE(window->grid_shown());
    EXPECT_TRUE(drv.reporter.has("prompt", "*Cancel*"));
}

// Without a draw window (the batch tool) the grid and the snap mode are kept in a view of
// their own; the lists take their answers from the queue there.
struct HeadlessSettings : CommandFixture, ::testing::Test {
    struct View : HeadlessView {
        // Keeps the grid state in a plain bool, so the tests can read it and reset it between
        // cases.
        bool grid = false;
        bool grid_shown() const override { return grid; }
        void set_grid(bool on) override { grid = on; }
    } view;
    HeadlessSettings() {
        env.headless_view = &view;
    }
};

TEST_F(HeadlessSettings, ToggleGridGridAndSnapModeChangeTheView) {
    // ToggleGrid flips the flag on each run and appends the new state to the prompt.
    start("ToggleGrid");
    EXPECT_TRUE(view.grid);
    start("ToggleGrid");
    EXPECT_FALSE(view.grid);
    EXPECT_TRUE(drv.reporter.has("append", " Grid On:"));
    EXPECT_TRUE(drv.reporter.has("append", " Grid Off:"));

    // Grid reads its value from the queue here; 0.5 sets the spacing and switches the grid on.
    drv.ctx.input_queue.push_number(0.5);
    start("Grid");
    EXPECT_TRUE(view.grid);
    EXPECT_EQ(view.grid_spacing, 0.5);
    EXPECT_TRUE(drv.reporter.has("prompt", "Grid set to  0.5 inches"));

    struct Case {
        std::function<void(CommandInputQueue&)> queue;
        SnapKind snap;
        std::string said;
    };
    // Each case queues SnapMode's input: a name or a list number, and for offset also the
    // distances 2 and 3. Here 1 picks off and 5 picks ortho. A number or name outside the list is
    // refused, so the mode left by the offset case stays.
    const Case cases[] = {
        {[](CommandInputQueue& q) { q.push_text("grid"); }, SnapKind::grid, " *Snap to grid* "},
        {[](CommandInputQueue& q) { q.push_number(1); }, SnapKind::off, " *Snap OFF* "},
        {[](CommandInputQueue& q) { q.push_number(5); }, SnapKind::ortho, " *Snap to ortho* "},
        {[](CommandInputQueue& q) {
             q.push_text("OFFSET");
             q.push_number(2);
             q.push_number(3);
         },
         SnapKind::offset, " *Snap to offset* "},
        // Nothing chosen: the mode stays, and the reason is given.
        {[](CommandInputQueue& q) { q.push_number(12); }, SnapKind::offset, "Not an item of SNAP: 12"},
        {[](CommandInputQueue& q) { q.push_text("SIDEWAYS"); }, SnapKind::offset, "Not an item of SNAP: SIDEWAYS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Reset each time, so only the grid snap case can turn the grid on.
        view.grid = false;
        drv.reporter.clear();
        c.queue(drv.ctx.input_queue);
        start("SnapMode");
        EXPECT_EQ(view.snap, c.snap);
        EXPECT_EQ(view.grid, c.said == " *Snap to grid* ") << "the grid snap switches the grid on";
        const auto& events = drv.reporter.events;
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const auto& e) { return e.text == c.said; }));
    }
    // Both distances were set by the OFFSET case, in queue order.
    EXPECT_EQ(view.snap_distances.offset_in, 2.0);
    EXPECT_EQ(view.snap_distances.offset_out, 3.0);
}

TEST_F(SettingsCommands, SnapModeFontAndLibrary) {
    // The snap list: the second item is the grid snap.
    drv.reporter.list_answers = {2};
    start("SnapMode");
    EXPECT_EQ(window->snap_mode()->display_name(), "grid");

    TestDir dir;
    std::filesystem::path lib = dir.path / "lib.kes";
    // Writes a one-line file so the library path exists.
    std::ofstream(lib) << "\n";
    drv.reporter.file_answers = {lib};
    start("SelectLibrary");
    EXPECT_EQ(state.symbol_library, lib.string());
    EXPECT_EQ(drv.reporter.last_file_request.filter, "Kestrune File (*.kes)|*.KES");
    EXPECT_TRUE(drv.reporter.has("prompt", "Library=" + lib.string()));
    // Closing the library is asked first; No keeps it.
    drv.reporter.yes_no_answers = {false};
    start("SelectLibrary");
    EXPECT_EQ(state.symbol_library, lib.string());

    StrokeFontTable fonts(drv.reporter);
    env.fonts = &fonts;
    drv.reporter.clear();
    start("Font");
    EXPECT_EQ(drv.depth(), 0u) << "without fonts the command just ends";
}

TEST_F(SettingsCommands, DimSettingsAndPurgeCallTheirHelpers) {
    state.settings.units = kUnitsCentimeters;
    // In centimetres, 2.54, 1.27 and 1.27 become 1, 0.5 and 0.5, because the settings are kept in
    // inches.
    drv.reporter.field_answers.push_back(std::vector<std::string>{"2.54", "1.27", "1.27"});
    start("DimSettings");
    EXPECT_DOUBLE_EQ(state.settings.dim_size, 1.0);
    EXPECT_DOUBLE_EQ(state.settings.dim_away, 0.5) << "all three in centimetres";
    EXPECT_DOUBLE_EQ(state.settings.dim_arrow_size, 0.5);
    // Changing the dimension settings marks the drawing as modified.
    EXPECT_TRUE(drv.ctx.modified);

    // A named symbol definition that nothing inserts, so Purge removes it and the list ends empty.
    new_symbol_def(drawing)->set_name("Button", drv.reporter);
    drv.reporter.clear();
    start("Purge");
    EXPECT_EQ(drawing.first_symbol, nullptr);
    EXPECT_TRUE(drv.reporter.has("prompt", "All unused symbol definitions deleted. "));
}

// ---- Identify ----

struct Identify : CommandFixture, ::testing::Test {
    // Picks at the point and lets the pick step complete.
    void identify(const char* command, XY at) {
        drv.reporter.clear();
        start(command);
        pick({at});
    }
    // Rebuilds whole lines by adding each append to the prompt before it. It then keeps only the
    // identify lines, those starting with Type, Layer:, Point= or Arrow=.
    Strings lines() const {
        Strings out;
        for (const auto& e : drv.reporter.events) {
            if (e.kind == "prompt") out.push_back(e.text);
            else if (e.kind == "append" && !out.empty()) out.back() += e.text;
        }
        Strings shown;
        for (const auto& l : out)
            if (l.rfind("Type ", 0) == 0 || l.rfind("Layer:", 0) == 0 || l.rfind("Point=", 0) == 0 ||
                l.rfind("Arrow=", 0) == 0)
                shown.push_back(l);
        return shown;
    }
};

TEST_F(Identify, ObjectOfFourPointsWithItsAttributes) {
    // Colour 9 and layer 2, as the attribute line reports them.
    object* o = add_outline({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 9, 2);
    o->data()->set_fill_pattern(1);
    state.global.layers[2].set_name("Back");
    identify("IdObject", {2, 0});
    EXPECT_EQ(lines(), (Strings{"Type Polygon starts at (0.000000,0.000000), 4 points ",
                                "Layer: Back (2) Color: LIGHTBLUE (9) Name: No_name Fill: SOLID (1) "}));
    EXPECT_EQ(drv.depth(), 0u);
}

TEST_F(Identify, LongLinesAreCutAsThePromptPaneCutsThem) {
    object* o = add_outline({{-12345.5, -67890.25}, {4, 0}, {4, 3}});
    (void)o;
    // The first line comes straight from the helper, so its coordinates and point count are
    // checked without a pick.
    std::string first = id_object_line(env, *o);
    EXPECT_EQ(first, "Type Polygon starts at (-12345.500000,-67890.250000), 3 points ");
    // A long name pushes the attribute line past 78 characters.
    o->data()->set_name("Averyveryverylongobjectnamethatdoesnotfit", drv.reporter);
    // The shown line is cut where every prompt line is, not by the command.
    std::string attrs = keep_chars(id_object_attributes(env, *o), kPromptWidth);
    EXPECT_EQ(attrs.size(), kPromptWidth);
    identify("IdObject", {4, 1});
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[1].substr(0, kPromptWidth), attrs) << "the fill text is appended after the cut";
}

// A name of letters of two bytes is cut between letters, by characters, on every line.
TEST_F(Identify, LongNamesAreCutByCharacters) {
    std::string ae;
    for (int i = 0; i < 40; ++i) ae += "\xC3\xA4";  // ä
    object* o = add_outline({{0, 0}, {4, 0}, {4, 3}});
    o->data()->set_name(ae, drv.reporter);
    o->first_point()->data->set_name(ae, drv.reporter);
    o->first_point()->data->new_arrow(0.25, -0.5, ae, drv.reporter);
    identify("IdPoint", {0, 0});
    identify("IdObject", {2, 0});
    // Every prompt line from both commands is valid UTF-8 and at most kPromptWidth characters
    // long, counted as characters, not bytes.
    for (const std::string& l : drv.reporter.texts("prompt")) {
        SCOPED_TRACE(l);
        EXPECT_TRUE(is_valid_utf8(l));
        EXPECT_LE(char_count(l), kPromptWidth);
    }
    identify("IdPoint", {0, 0});
    const Strings shown = lines();
    ASSERT_EQ(shown.size(), 2u);
    // The point line starts with the whole name, and the shown line equals the helper's line cut
    // by keep_chars to exactly kPromptWidth characters.
    EXPECT_EQ(shown[0].rfind("Point=\"" + ae + "\", Polygon", 0), 0u);
    EXPECT_EQ(shown[0], keep_chars(id_point_line(*o, *o->first_point()), kPromptWidth));
    EXPECT_EQ(char_count(shown[0]), kPromptWidth);
}

TEST_F(Identify, TextsPointlessObjectsAndTheFiveHundredCap) {
    object* t = append_new_object(drawing, kClassText);
    t->data()->set_text("Hem");
    // A text without points reports (0,0) and 0 points; its extra line gives the text's length and
    // then the text.
    EXPECT_EQ(id_object_line(env, *t), "Type Text starts at (0.000000,0.000000), 0 points ");
    EXPECT_EQ(id_object_extra(*t), " Text[3]=\"Hem\" ");

    object* big = append_new_object(drawing, kClassOutline);
    for (int i = 0; i < 600; ++i) add_point(big, i, 0, kPointVertex);
    // An outline of 600 points is reported as having 500.
    EXPECT_EQ(id_object_line(env, *big), "Type Polygon starts at (0.000000,0.000000), 500 points ");

    object* dim = append_new_object(drawing, kClassOutline);
    dim->data()->set_kind(kKindDimension);
    // A dimension object has no extra line.
    EXPECT_EQ(id_object_extra(*dim), "");
}

TEST_F(Identify, PointPositionTypeAndArrow) {
    object* o = add_outline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {2, 1}, {1, 1}, {0, 1}});
    point* third = o->first_point()->next->next;
    third->data->set_name("Hip", drv.reporter);
    // The point's position is counted from 1: the third of eight.
    EXPECT_EQ(id_point_line(*o, *third), "Point=\"Hip\", Polygon, point type 76 (L), 3 of 8 at (2.000000, 0.000000)");
    // Without an arrow, the arrow line is empty.
    EXPECT_EQ(id_arrow_line(*third), "");
    third->data->new_arrow(0.25, -0.5, "Side", drv.reporter);
    EXPECT_EQ(id_arrow_line(*third), "Arrow=\"Side\" dx,dy=0.250000,-0.500000");

    object* t = append_new_object(drawing, kClassText);
    add_point(t, 5, 5, kPointVertex);
    EXPECT_EQ(id_point_line(*t, *t->first_point()),
              "Point=\"No_name\", Text, point type 84 (T), 1 of 1 at (5.000000, 5.000000)");

    identify("IdPoint", {2, 0});
    EXPECT_EQ(lines(), (Strings{"Point=\"Hip\", Polygon, point type 76 (L), 3 of 8 at (2.000000, 0.000000)",
                                "Arrow=\"Side\" dx,dy=0.250000,-0.500000"}));
}

TEST_F(Identify, IdentifyingKeepsThePreviousUndoAndLeavesNoSelection) {
    object* o = add_outline({{0, 0}, {4, 0}, {4, 3}});
    // Erase leaves an undo record; the identify commands that follow must not replace it.
    start("Erase");
    pick({{2, 0}});
    EXPECT_TRUE(objects().empty());
    ASSERT_NE(drv.ctx.undo_record, nullptr);
    BackupType* erase_record = drv.ctx.undo_record.get();
    (void)o;
    object* p = add_outline({{10, 0}, {14, 0}, {14, 3}});
    identify("IdObject", {12, 0});
    EXPECT_EQ(drv.ctx.undo_record.get(), erase_record);
    identify("IdPoint", {14, 0});
    EXPECT_EQ(drv.ctx.undo_record.get(), erase_record);
    EXPECT_EQ(drv.ctx.active_selection, nullptr);
    EXPECT_TRUE(p->is_not_temporary());
    EXPECT_TRUE(drv.ctx.modified) << "they keep ChangedWhenDone";
    // Esc while picking nothing ends IdPoint quietly.
    drv.reporter.clear();
    start("IdPoint");
    drv.esc();
    drv.move(50, 50);
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(drv.ctx.undo_record.get(), erase_record);
    // And Undo still brings the erased object back.
    start("Undo");
    // Undo restores the erased object beside p, so two objects are present.
    EXPECT_EQ(objects().size(), 2u);
}

}  // namespace
}  // namespace kes::testing
