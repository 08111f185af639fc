/*
 * Exercises DrawWindowHooks over a DrawFixture window. Binding a canvas points the window's screen
 * device at it and sizes the view, and coordinates convert between world units and pixels with y
 * measured up from the bottom edge. View and snap actions are built in, while others such as
 * poly_done_closed only exist once provide() registers a handler. Saving fails until a saver is
 * set. Painting, marker mode and freeing the drawing act on the same window the fixture holds.
 */
#include "shell/main_hooks.h"

#include <gtest/gtest.h>

#include "platform/recording_canvas.h"
#include "shell/draw_window.h"
#include "shell/snap.h"
#include "tests/shell/draw_window_fixture.h"

namespace kes {
namespace {

using testing::DrawFixture;

TEST(DrawWindowHooks, MappingAndTheCanvasOfTheDrawingArea) {
    DrawFixture f;
    DrawWindowHooks h(f.w());
    RecordingCanvas area(400, 300);
    h.bind_canvas(&area, 400, 300);
    EXPECT_EQ(f.w().screen()->canvas(), &area);
    EXPECT_EQ(f.view.right, 400);
    EXPECT_EQ(f.view.bottom, 300);
    MyFormGraphics* device = f.w().screen();
    // Binding the same canvas a second time must reuse the device captured after the first bind
    // rather than make a new one.
    h.bind_canvas(&area, 400, 300);
    EXPECT_EQ(f.w().screen(), device) << "the same canvas keeps its device";
    // Device y 14 is 300 - 286, so in a 300-pixel-tall area the world point (10, 20) lies 286
    // pixels above the bottom; the reverse call below gives x 143 and y within a pixel of 14.
    XY w = h.to_world(143, 300 - 286);
    EXPECT_NEAR(w.x, 10.0, 1e-9);
    EXPECT_NEAR(w.y, 20.0, 1e-9) << "y up from the bottom edge";
    PixelPoint p = h.to_device({10.0, 20.0});
    EXPECT_EQ(p.x, 143);
    EXPECT_NEAR(p.y, 300 - 286, 1) << "truncated toward zero";
}

TEST(DrawWindowHooks, ViewAndSnapHandlersAndProvidedOnes) {
    DrawFixture f;
    DrawWindowHooks h(f.w());
    for (MainAction a : {MainAction::snap_end, MainAction::zoom_in, MainAction::pan_left, MainAction::zoom_extents,
                         MainAction::toggle_point_names})
        EXPECT_TRUE(h.has_action(a)) << main_action_name(a);
    // These two actions have no built-in handler, so has_action is false until provide() registers
    // one, as done further down.
    EXPECT_FALSE(h.has_action(MainAction::poly_done_closed));
    EXPECT_FALSE(h.has_action(MainAction::cycle_arrow_mode));
    double scale = f.view.scale();
    h.run_action(MainAction::zoom_in);
    EXPECT_DOUBLE_EQ(f.view.scale(), scale * 2);
    h.run_action(MainAction::snap_end);
    EXPECT_EQ(f.w().snap_mode()->display_name(), "end point");
    bool names = f.state.view.show_point_names;
    h.run_action(MainAction::toggle_point_names);
    EXPECT_NE(f.state.view.show_point_names, names);
    int done = 0;
    h.provide(MainAction::poly_done_closed, [&] { ++done; });
    EXPECT_TRUE(h.has_action(MainAction::poly_done_closed));
    h.run_action(MainAction::poly_done_closed);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(h.save_drawing()) << "nothing saves until saving is wired";
    h.saver = [] { return true; };
    EXPECT_TRUE(h.save_drawing());
}

TEST(DrawWindowHooks, PaintDrawsTheDrawingAndMarkerFollowsMode) {
    DrawFixture f;
    DrawWindowHooks h(f.w());
    f.outline({{1, 1}, {5, 1}, {5, 5}});
    h.paint_drawing(false, false);
    EXPECT_FALSE(f.canvas.ops.empty());
    EXPECT_FALSE(h.marker_mode());
    // The status wraps the same window as the hooks, so a toggle made through it is seen by both.
    DrawWindowStatus s(f.w());
    s.toggle_marker_mode();
    EXPECT_TRUE(h.marker_mode());
    EXPECT_TRUE(s.marker_mode());
    // Freeing empties the fixture's drawing, so the outline added above is gone.
    h.free_drawing();
    EXPECT_EQ(f.drawing.object_count(), 0);
}

}  // namespace
}  // namespace kes
