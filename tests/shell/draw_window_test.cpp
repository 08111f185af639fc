/*
 * Exercises MyDrawWindow on DrawFixture's recording canvas and reporter. The tests cover start-up
 * values, cursor moves passing through the snap mode into the running command, the mouse guard,
 * Escape, typed coordinates, menu check marks, culling on redraw and the engine hooks. Recorder
 * registers a "Probe" command whose handlers log the points they receive and log Error and Done,
 * so each test can see what the window passed on. enter_line plays a typed line followed by Enter
 * the way the main window routes it.
 */
#include "shell/draw_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/lengths.h"
#include "shell/engine.h"
#include "shell/snap.h"
#include "shell/stop_mouse_event.h"
#include "shell/view.h"
#include "tests/shell/draw_window_fixture.h"

namespace kes {
namespace {

using testing::DrawFixture;
using Strings = std::vector<std::string>;

// A command of the given flow whose handlers note what they receive.
struct Recorder {
    // The module owns the registered TFunction, and the handlers capture this, so a Recorder must
    // outlive every use of its command.
    CommandModule module{"TTestFunctions"};
    std::vector<XY> inputs;
    Strings events;
    TFunction& add(ShellContext& ctx, TMoveEnumType flow) {
        TFunction& f = module.add({.name = "Probe", .flow = flow});
        ctx.registry.add(f);
        // All four OnInput slots log, so an input is caught whichever step the command's flow
        // calls.
        for (int n = 0; n < 4; ++n)
            f.OnInput[n] = [this](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
                inputs.push_back({x, y});
            };
        f.OnError = [this](TFunction&, SelBackup&, SelBackup&, SelBackup&, bool&) { events.push_back("Error"); };
        f.OnDone = [this](TFunction&, SelBackup&, SelBackup&, SelBackup&, bool&) { events.push_back("Done"); };
        return f;
    }
};

// Enter after typing a line, as the main window routes it.
void enter_line(ShellContext& ctx, std::string_view text) {
    // The text must be in ctx.typed_line before the click and the dispatch read it. Clearing it
    // afterwards leaves the context as a plain click would find it.
    ctx.typed_line = std::string(text);
    mouse_click(ctx);
    dispatch_input(ctx, 2);
    ctx.typed_line.clear();
}

TEST(DrawWindow, StartUpState) {
    DrawFixture f;
    MyDrawWindow& w = f.w();
    EXPECT_EQ(w.name(), "DrawWindow");
    // The start-up scale of 14.3 lives in the drawing and is also kept in saved_scale.
    EXPECT_EQ(f.view.scale(), 14.3);
    EXPECT_EQ(f.drawing.view_scale, 14.3) << "the scale is the drawing's";
    EXPECT_EQ(f.view.aspect, 1.0);
    EXPECT_EQ(f.view.origin_x, 0.0);
    EXPECT_EQ(f.view.origin_y, 0.0);
    EXPECT_EQ(w.saved_scale, 14.3);
    EXPECT_FALSE(w.grid_shown());
    EXPECT_EQ(f.reporter.texts("check"), Strings{"ToggleGrid=0"});
    EXPECT_EQ(w.grid_spacing, 1.0);
    EXPECT_EQ(f.view.notch_scale, 1.0);
    ASSERT_NE(w.snap_mode(), nullptr);
    EXPECT_FALSE(w.snap_mode()->is_active());
    EXPECT_EQ(f.state.global.file_name, "NONAME.KES");
    EXPECT_FALSE(w.modified());
    EXPECT_EQ(f.ctx.undo_record, nullptr);
    EXPECT_EQ(f.ctx.active_selection, nullptr);
    EXPECT_FALSE(w.marker_mode());
    EXPECT_EQ(f.ctx.drawing_hooks, &w);
    EXPECT_EQ(f.view.screen, w.screen());
    // Folders are resolved, the working directory is left alone.
    EXPECT_EQ(f.state.global.startup_folder, std::filesystem::current_path());
    EXPECT_EQ(f.state.global.drawing_folder, std::filesystem::current_path());
    EXPECT_TRUE(f.state.global.install_folder.is_absolute());
    // Destroying the window unhooks it from the context and detaches the view's screen.
    f.window.reset();
    EXPECT_EQ(f.ctx.drawing_hooks, nullptr);
    EXPECT_EQ(f.view.screen, nullptr);
}

// With 1-inch grid snapping, pixel (30, 560) maps to a raw world point that snaps to (2, 3).
// snapped_pixel is (2, 3) mapped back to pixels, and OnMoving[0] receives the snapped point.
TEST(DrawWindow, MoveSnapsStoresAndReachesTheCommand) {
    DrawFixture f;
    f.w().grid_spacing = 1;
    f.w().install_snap_mode(std::make_unique<SnapTypeGrid>(f.w()));
    Recorder rec;
    TFunction& cmd = rec.add(f.ctx, fMoveMove);
    XY moved{-1, -1};
    cmd.OnMoving[0] = [&](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) { moved = {x, y}; };
    start_command(f.ctx, cmd);
    f.w().mouse_move_pixel(30, 560);
    XY raw;
    f.w().screen()->to_world(30, 560, raw.x, raw.y);
    EXPECT_EQ(f.ctx.last_pixel, (PixelPoint{30, 560}));
    EXPECT_EQ(f.ctx.raw_cursor.x, raw.x);
    EXPECT_EQ(f.ctx.raw_cursor.y, raw.y);
    EXPECT_EQ(f.ctx.snapped_cursor.x, 2);
    EXPECT_EQ(f.ctx.snapped_cursor.y, 3);
    int px, py;
    f.w().screen()->to_device(2, 3, px, py);
    EXPECT_EQ(f.ctx.snapped_pixel, (PixelPoint{px, py}));
    EXPECT_EQ(moved.x, 2);
    EXPECT_EQ(moved.y, 3);
    EXPECT_TRUE(f.w().snap_mode()->marker_shown());
    EXPECT_FALSE(f.reporter.texts("status").empty());
}

TEST(DrawWindow, StoppedMouseEventsChangeNothing) {
    DrawFixture f;
    Recorder rec;
    TFunction& cmd = rec.add(f.ctx, fMoveMove);
    start_command(f.ctx, cmd);
    // This move sets both cursors to (1, 1); the moves made while stopped must leave them there.
    f.w().mouse_move(1, 1);
    {
        StopMouseEvent outer(f.ctx);
        {
            StopMouseEvent inner(f.ctx);
        }
        // Only the outermost guard releases the counter, so after the inner one ends it still
        // reads 1.
        EXPECT_EQ(f.ctx.mouse_events_stopped, 1) << "the inner guard leaves the flag set";
        f.w().mouse_move(5, 5);
        f.w().mouse_move_pixel(7, 7);
        f.w().CancelStep();
        EXPECT_EQ(f.ctx.raw_cursor.x, 1);
        EXPECT_EQ(f.ctx.snapped_cursor.x, 1);
        // While stopped, moves and Escape change neither cursor nor the command and fire no
        // handler.
        EXPECT_EQ(f.ctx.last_pixel, (PixelPoint{7, 7})) << "only noted, for the idle replay";
        EXPECT_EQ(current_command(f.ctx), &cmd);
        EXPECT_TRUE(rec.events.empty());
    }
    EXPECT_EQ(f.ctx.mouse_events_stopped, 0);
}

TEST(DrawWindow, EscapeCases) {
    {
        // No command: the cursor is only sent again, through the snap now in force.
        DrawFixture f;
        f.w().mouse_move(1.4, 2.6);
        // The snap mode is installed after the move, so Escape must send the cursor again through
        // the new mode: raw (1.4, 2.6) snaps to (1, 3) while the raw value is kept.
        f.w().install_snap_mode(std::make_unique<SnapTypeGrid>(f.w()));
        f.w().CancelStep();
        EXPECT_EQ(f.ctx.snapped_cursor.x, 1);
        EXPECT_EQ(f.ctx.snapped_cursor.y, 3);
        EXPECT_EQ(f.ctx.raw_cursor.x, 1.4);
    }
    {
        // At a waiting point step the command goes down its error path.
        DrawFixture f;
        Recorder rec;
        TFunction& cmd = rec.add(f.ctx, fMoveMove);
        start_command(f.ctx, cmd);
        f.w().CancelStep();
        EXPECT_EQ(rec.events, Strings{"Error"});
        EXPECT_EQ(current_command(f.ctx), nullptr);
    }
    {
        // While a set picks, only the picking ends.
        struct Picking : SelectType {
            ShellContext& ctx;
            int ended = 0;
            explicit Picking(ShellContext& c) : ctx(c) {}
            bool has_items() const override { return false; }
            std::unique_ptr<BackupType> make_backup(bool) override { return nullptr; }
            bool preload(SelectType&) override { return false; }
            // end_selection clears ctx.active_selection itself, as a real selection would on
            // ending.
            void end_selection() override {
                ++ended;
                ctx.active_selection = nullptr;
            }
        };
        DrawFixture f;
        Recorder rec;
        TFunction& cmd = rec.add(f.ctx, fMoveMove);
        start_command(f.ctx, cmd);
        Picking pick(f.ctx);
        f.ctx.active_selection = &pick;
        f.w().CancelStep();
        EXPECT_EQ(pick.ended, 1);
        EXPECT_EQ(current_command(f.ctx), &cmd);
        EXPECT_TRUE(rec.events.empty());
    }
}

TEST(DrawWindow, TypedCoordinatesReachTheCommand) {
    struct Case {
        std::string text;
        int units;
        XY expected;
    };
    // Metric units divide by 2.54, and metres read like centimetres here. "@" is relative to
    // last_input (1, 1), "<" is polar in degrees, and "@<" or "<@" is polar from last_input. For
    // example, "<@5.08,180" in centimetres is 2 inches at 180 degrees from (1, 1), giving (-1, 1).
    // The cursor at (10, 20) plays no part.
    const double cm = 1 / 2.54;
    // The cursor stands at (10, 20); the previous input was (1, 1).
    const Case cases[] = {
        {"3 4", kUnitsInches, {3, 4}},
        {"3 4", kUnitsCentimeters, {3 * cm, 4 * cm}},
        {"3,4", kUnitsMeters, {3 * cm, 4 * cm}},
        {"@1,0", kUnitsInches, {2, 1}},
        {"@2.54,0", kUnitsCentimeters, {2, 1}},
        {"<2,90", kUnitsInches, {0, 2}},
        {"@<2,0", kUnitsFeetInches, {3, 1}},
        {"<@5.08,180", kUnitsCentimeters, {-1, 1}},
    };
    for (const Case& c : cases) {
        DrawFixture f;
        f.state.settings.units = c.units;
        Recorder rec;
        TFunction& cmd = rec.add(f.ctx, fMove);
        f.w().mouse_move(10, 20);
        f.ctx.last_input = {1, 1};
        start_command(f.ctx, cmd);
        enter_line(f.ctx, c.text);
        ASSERT_EQ(rec.inputs.size(), 1u) << c.text;
        EXPECT_NEAR(rec.inputs[0].x, c.expected.x, 1e-12) << c.text;
        EXPECT_NEAR(rec.inputs[0].y, c.expected.y, 1e-12) << c.text;
        EXPECT_NEAR(f.ctx.last_input.x, c.expected.x, 1e-12) << c.text;
    }
}

TEST(DrawWindow, ArrowDisplayAndMenuMarks) {
    struct Case {
        int mode;
        Strings checks;
    };
    // Modes 0 to 2 check exactly one of the three menu items. Mode 3 is still stored in arrows_on
    // but checks none.
    const Case cases[] = {
        {0, {"ShowArrowName=1", "ArrowOn=0", "ArrowOff=0"}},
        {1, {"ShowArrowName=0", "ArrowOn=1", "ArrowOff=0"}},
        {2, {"ShowArrowName=0", "ArrowOn=0", "ArrowOff=1"}},
        {3, {}},
    };
    for (const Case& c : cases) {
        DrawFixture f;
        f.reporter.clear();
        f.w().set_arrow_display(c.mode);
        EXPECT_EQ(f.state.settings.arrows_on, c.mode);
        EXPECT_EQ(f.reporter.texts("check"), c.checks) << c.mode;
    }
    DrawFixture f;
    f.reporter.clear();
    // Only check_plaid_menu reports a check. Of the two marker calls, only the first shows an icon
    // set, and marker_mode ends false.
    f.w().check_plaid_menu(false);
    f.w().set_marker_mode(true, true);
    f.w().set_marker_mode(false, false);
    EXPECT_EQ(f.reporter.texts("check"), Strings{"TogglePlaidPoint=0"});
    EXPECT_EQ(f.reporter.texts("icons").size(), 1u) << "only the switching call shows a button set";
    EXPECT_FALSE(f.drawing.marker_mode);
}

TEST(DrawWindow, RedrawMarksObjectsOnAndOffScreen) {
    // 800 x 600 at 10 pixels per inch from the origin: the view is (0, 0) to (80, 60).
    DrawFixture f;
    f.view.set_scale(10);
    object* inside = f.outline({{10, 10}, {20, 10}, {20, 20}});
    // This outline shares only the corner (0, 0) with the view, yet it still counts as on screen.
    object* touching = f.outline({{-5, 0}, {0, 0}, {0, -5}});  // meets the corner only
    object* outside = f.outline({{81, 10}, {90, 10}});
    object* hidden = f.outline({{30, 30}, {40, 40}});
    hidden->data()->set_layer(2);
    f.state.global.layers[2].on = 0;
    // outside starts marked so that the redraw must clear the mark, not just fail to set it.
    outside->set_on_screen();
    f.w().redraw_all();
    EXPECT_TRUE(inside->is_on_screen());
    EXPECT_TRUE(touching->is_on_screen());
    EXPECT_FALSE(outside->is_on_screen());
    EXPECT_FALSE(hidden->is_on_screen());
    // Only what is on screen is drawn, in copy mode: the triangle and the corner piece.
    auto shapes = f.canvas.of_kind(RecordingCanvas::Kind::polygon);
    ASSERT_EQ(shapes.size(), 2u);
    for (const auto& s : shapes) {
        EXPECT_EQ(s.mode, PenMode::copy);
        for (PixelPoint p : s.points) EXPECT_LE(p.x, 800);
    }
}

TEST(DrawWindow, EngineHooksReachTheDrawing) {
    DrawFixture f;
    object* o = f.outline({{0, 0}, {1, 1}});
    o->set_temporary();
    // clear_temporary drops the temporary mark. destroy_object unlinks the only object, leaving
    // first_object null. metric_units follows the current units setting.
    f.ctx.hooks().clear_temporary(o);
    EXPECT_TRUE(o->is_not_temporary());
    f.ctx.hooks().destroy_object(o);
    EXPECT_EQ(f.drawing.first_object, nullptr);
    EXPECT_FALSE(f.ctx.hooks().metric_units());
    f.state.settings.units = kUnitsMeters;
    EXPECT_TRUE(f.ctx.hooks().metric_units());

    // Highlights are XOR on the screen: twice leaves nothing behind.
    object* p = f.outline({{1, 1}, {5, 1}, {5, 5}});
    // This call draws with the XOR pen, so drawing the same shape twice restores the screen.
    f.ctx.hooks().draw_object(p, -2, nullptr);
    auto shapes = f.canvas.of_kind(RecordingCanvas::Kind::polygon);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].mode, PenMode::xor_pen);
}

TEST(DrawWindow, ClickHookOfTheSnapMode) {
    DrawFixture f;
    f.outline({{0, 0}, {1, 0}});
    EXPECT_TRUE(f.w().click_allowed());
    // One Cancel answer is queued in case the measured snap mode shows a form.
    f.reporter.field_answers = {std::nullopt};
    f.w().install_snap_mode(make_snap_mode(f.w(), SnapKind::measured));
    f.w().mouse_move(0.1, 0.1);
    // After a move under the measured snap, the first click is taken to pick the reference and is
    // refused; the next click is allowed.
    EXPECT_FALSE(f.w().click_allowed()) << "the first click picks the reference";
    EXPECT_TRUE(f.w().click_allowed());
}

}  // namespace
}  // namespace kes
