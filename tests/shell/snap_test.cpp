#include "shell/snap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/lengths.h"
#include "shell/draw_window.h"
#include "shell/view.h"
#include "render/form_graphics.h"
#include "tests/shell/draw_window_fixture.h"

namespace kes {
namespace {

using testing::DrawFixture;
using Strings = std::vector<std::string>;

// A square, a triangle crossing its right and top edges, and an open quarter arc, at 50
// pixels per inch so the snap tolerance is one inch.
struct SnapFixture : DrawFixture {
    object* square;
    object* triangle;
    object* arc;
    SnapFixture() {
        square = outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        triangle = outline({{2, 2}, {6, 2}, {4, 6}});
        arc = outline({{10, 0, kPointArcStart}, {14, 0, kPointCorner}, {14, 4, kPointOpen}});
        view.set_scale(50);
        view.origin_x = view.origin_y = -2;
        ctx.last_input = {1, 1};
    }
    SnapType& use(SnapKind k) {
        w().install_snap_mode(make_snap_mode(w(), k));
        return *w().snap_mode();
    }
};

TEST(Snap, ModesOnTheFixtureDrawing) {
    struct Case {
        SnapKind mode;
        XY cursor;
        int snapped;
        XY expected;
    };
    const double r2 = std::sqrt(0.5);
    const XY arc_mid{10 + 4 * r2, 4 - 4 * r2};
    const Case cases[] = {
        {SnapKind::off, {0.1, 0.1}, 0, {0.1, 0.1}},
        {SnapKind::grid, {1.4, 2.6}, 1, {1, 3}},
        {SnapKind::grid, {-0.5, -0.4}, 1, {0, 0}},  // halves round up, also below zero
        {SnapKind::grid, {-0.51, 0.49}, 1, {-1, 0}},
        {SnapKind::end, {0.3, 0.2}, 1, {0, 0}},
        {SnapKind::end, {4.3, 4.2}, 1, {4, 4}},
        {SnapKind::end, {13.8, 0.3}, 1, {14, 0}},  // an arc corner is a vertex too
        {SnapKind::end, {8, 8}, 0, {8, 8}},
        {SnapKind::nearest, {2, -0.3}, 1, {2, 0}},
        {SnapKind::nearest, {-0.2, 2.5}, 1, {0, 2.5}},
        {SnapKind::nearest, {8, 8}, 0, {8, 8}},
        {SnapKind::ortho, {5, 1.3}, 1, {5, 1}},
        {SnapKind::ortho, {1.2, 1.9}, 1, {1, 1.9}},
        {SnapKind::ortho, {1.5, 1.5}, 1, {1.5, 1}},  // an exact diagonal keeps the cursor's x
        {SnapKind::ortho, {5, 3}, 0, {5, 3}},
        {SnapKind::midpoint, {2, 0.3}, 1, {2, 0}},
        {SnapKind::midpoint, {12.6, 1.3}, 1, arc_mid},
        {SnapKind::midpoint, {8, 8}, 0, {8, 8}},
        {SnapKind::intersection, {3.9, 2.1}, 1, {4, 2}},
        {SnapKind::intersection, {3.1, 3.8}, 1, {3, 4}},
        {SnapKind::intersection, {0.2, 0.1}, 1, {0, 0}},  // the vertex is nearer
        {SnapKind::intersection, {8, 8}, 0, {8, 8}},
        {SnapKind::offset, {4.4, 4.6}, 1, {4.5, 4.5}},
        {SnapKind::offset, {3.6, 3.4}, 1, {3.5, 3.5}},
        {SnapKind::offset, {8, 9}, 0, {8, 9}},
        {SnapKind::measured, {0.2, 0.1}, 1, {0, 0}},
        {SnapKind::measured, {13.8, 0.3}, 0, {13.8, 0.3}},  // no reference on an arc corner
        {SnapKind::measured, {13.8, 3.7}, 1, {14, 4}},      // an open end will do
    };
    for (const Case& c : cases) {
        SnapFixture f;
        f.state.settings.units = kUnitsInches;
        f.w().snap_distances.offset_in = f.w().snap_distances.offset_out = 0.5;
        f.reporter.field_answers = {std::nullopt};  // the distance dialogs keep their values
        SnapType& m = f.use(c.mode);
        XY q;
        int r = m.snap_point(c.cursor, q);
        std::string what = std::string(m.display_name()) + " at " + std::to_string(c.cursor.x) + "," +
                           std::to_string(c.cursor.y);
        EXPECT_EQ(r, c.snapped) << what;
        EXPECT_NEAR(q.x, c.expected.x, 1e-9) << what;
        EXPECT_NEAR(q.y, c.expected.y, 1e-9) << what;
        EXPECT_NEAR(m.tolerance(), 1.0, 1e-12);
    }
}

TEST(Snap, NothingToSnapToAndObjectsTheSnapsSkip) {
    for (SnapKind k : {SnapKind::end, SnapKind::nearest, SnapKind::midpoint, SnapKind::intersection, SnapKind::offset}) {
        DrawFixture f;
        f.reporter.field_answers = {std::nullopt};
        f.w().install_snap_mode(make_snap_mode(f.w(), k));
        XY q;
        EXPECT_EQ(f.w().snap_mode()->snap_point({0.1, 0.1}, q), 0);
        EXPECT_EQ(q.x, 0.1);
        EXPECT_EQ(q.y, 0.1);
    }
    // A command's temporary and an object outside the view offer nothing; a collapsed
    // outline has no vertex to give.
    DrawFixture f;
    f.outline({{0, 0}, {1, 0}})->set_temporary();
    f.outline({{0.1, 0}, {1, 1}})->set_off_screen();
    f.outline({{0.2, 0.2}, {0.2, 0.2}});
    f.w().install_snap_mode(make_snap_mode(f.w(), SnapKind::end));
    XY q;
    EXPECT_EQ(f.w().snap_mode()->snap_point({0.1, 0.1}, q), 0);
    object* lone = f.outline({{0.3, 0.3}});
    EXPECT_EQ(f.w().snap_mode()->snap_point({0.1, 0.1}, q), 1) << "a single point is a vertex";
    EXPECT_EQ(q.x, 0.3);
    lone->first_point()->data->set_no_snap();
    EXPECT_EQ(f.w().snap_mode()->snap_point({0.1, 0.1}, q), 0);
}

TEST(Snap, OffsetPassesWithDifferentDistances) {
    // A right angle at (4, 4) of the square: with 0.5 in and 1.0 out the corner slides
    // along the incoming edge; with the distances exchanged it lands on the other side.
    SnapFixture f;
    f.reporter.field_answers = {std::nullopt};
    f.w().snap_distances.offset_in = 0.5;
    f.w().snap_distances.offset_out = 1.0;
    SnapType& m = f.use(SnapKind::offset);
    XY q;
    ASSERT_TRUE(m.compute({4.6, 5.0}, q));
    EXPECT_NEAR(q.x, 4.5, 1e-9);
    EXPECT_NEAR(q.y, 5.0, 1e-9);
    ASSERT_TRUE(m.compute({5.0, 4.6}, q));
    EXPECT_NEAR(q.x, 5.0, 1e-9);
    EXPECT_NEAR(q.y, 4.5, 1e-9);
}

TEST(Snap, MeasuredDistanceWalksBothWays) {
    struct Case {
        double distance;
        XY cursor;
        XY expected;
        XY click{0.1, 0.1};  // picks the reference vertex
    };
    const Case cases[] = {
        {1, {0.9, 0.2}, {1, 0}},    // forward along the bottom edge
        {1, {0.1, 0.8}, {0, 1}},    // backward along the left edge
        {1, {3.5, 3.5}, {4, 3}, {3.9, 3.9}},  // a tie goes backward
        {5, {4.2, 1.1}, {4, 1}},    // past a whole edge
        {4, {4.1, 0.1}, {4, 0}},    // exactly one edge
        {1e9 + 1, {0.9, 0.2}, {1, 0}},  // far round the outline, without walking it
        {-1, {0.9, 0.2}, {1, 0}},   // a distance is a length
    };
    for (const Case& c : cases) {
        SnapFixture f;
        f.w().snap_distances.measured = c.distance;
        f.reporter.field_answers = {std::nullopt};
        auto& m = static_cast<SnapTypeMeasuredDist&>(f.use(SnapKind::measured));
        f.ctx.raw_cursor = c.click;
        ASSERT_EQ(m.click_hook(), 0);
        ASSERT_TRUE(m.has_reference());
        XY q;
        ASSERT_TRUE(m.compute(c.cursor, q)) << c.distance;
        EXPECT_NEAR(q.x, c.expected.x, 1e-9) << c.distance;
        EXPECT_NEAR(q.y, c.expected.y, 1e-9) << c.distance;
    }
}

TEST(Snap, MeasuredDistanceOnAnOpenArc) {
    SnapFixture f;
    f.w().snap_distances.measured = 1;
    f.reporter.field_answers = {std::nullopt};
    auto& m = static_cast<SnapTypeMeasuredDist&>(f.use(SnapKind::measured));
    f.ctx.raw_cursor = {14.1, 3.9};
    ASSERT_EQ(m.click_hook(), 0);
    XY q;
    // From the open end only backward, along the arc's chords: about a quarter radian
    // round the circle of radius 4 about (10, 4).
    ASSERT_TRUE(m.compute({13.9, 3.0}, q));
    EXPECT_NEAR(q.x, 10 + 4 * std::cos(0.25), 0.02);
    EXPECT_NEAR(q.y, 4 - 4 * std::sin(0.25), 0.02);
    // A distance past the arc has no point at all: the open end stops the walk.
    f.w().snap_distances.measured = 50;
    EXPECT_FALSE(m.compute({13.9, 3.0}, q));
}

TEST(Snap, MeasuredDistanceClickCycle) {
    SnapFixture f;
    f.reporter.field_answers = {std::nullopt};
    auto& m = static_cast<SnapTypeMeasuredDist&>(f.use(SnapKind::measured));
    EXPECT_EQ(m.marker_colour(), 4);
    f.ctx.raw_cursor = {8, 8};
    EXPECT_EQ(m.click_hook(), 1) << "a click away from every vertex goes to the command";
    EXPECT_FALSE(m.has_reference());
    f.ctx.raw_cursor = {0.1, 0.1};
    EXPECT_EQ(m.click_hook(), 0);
    EXPECT_TRUE(m.has_reference());
    EXPECT_EQ(f.reporter.texts("append").back(), " *reference point selected* ");
    EXPECT_EQ(m.marker_colour(), 14);
    EXPECT_EQ(m.click_hook(), 1) << "the next click is the command's";
    EXPECT_FALSE(m.has_reference());

    // The reference's object erased meanwhile: no candidate, no dangling read.
    EXPECT_EQ(m.click_hook(), 0);
    destroy_object(f.drawing, f.square);
    XY q;
    EXPECT_FALSE(m.compute({0.9, 0.2}, q));
}

TEST(Snap, SettersAndTheirPrompts) {
    struct Case {
        int (*setter)(MyDrawWindow&);
        int result;
        std::string prompt;
        std::string name;
    };
    const Case cases[] = {
        {set_snap_off, 12, " *Snap OFF* ", "None"},
        {set_snap_grid, 1, " *Snap to grid* ", "grid"},
        {set_snap_ortho, 1, " *Snap to ortho* ", "ortho"},
        {set_snap_end, 1, " *Snap to end point* ", "end point"},
        {set_snap_midpoint, 1, " *Snap to midpoint* ", "midpoint"},
        {set_snap_nearest, 1, " *Snap to nearest object* ", "nearest object"},
        {set_snap_intersection, 1, " *Snap to intersection* ", "intersection"},
        {set_snap_offset, 12, " *Snap to offset* ", "offset"},
    };
    for (const Case& c : cases) {
        DrawFixture f;
        EXPECT_EQ(c.setter(f.w()), c.result) << c.name;
        EXPECT_EQ(f.reporter.texts("append"), Strings{c.prompt});
        EXPECT_EQ(f.w().snap_mode()->display_name(), c.name);
    }
}

TEST(Snap, GridSnapSwitchesTheGridOn) {
    DrawFixture f;
    set_snap_grid(f.w());
    EXPECT_TRUE(f.w().grid_shown());
    EXPECT_TRUE(f.reporter.has("check", "ToggleGrid=1"));
}

TEST(Snap, DistanceDialogsInTheDisplayUnit) {
    DrawFixture f;
    f.state.settings.units = kUnitsCentimeters;
    // Cancelled: the measured mode is not installed.
    f.reporter.field_answers = {std::nullopt};
    EXPECT_EQ(set_snap_measured(f.w()), 1);
    EXPECT_FALSE(f.w().snap_mode()->is_active());
    EXPECT_EQ(f.reporter.last_form.caption, "Snap to Measured Distance");
    EXPECT_EQ(f.reporter.last_form.fields.at(0).text, "2.54") << "one inch shown in centimetres";
    // Accepted: stored in inches and installed, with no prompt text.
    f.reporter.field_answers = {std::vector<std::string>{"5.08"}};
    EXPECT_EQ(set_snap_measured(f.w()), 12);
    EXPECT_EQ(f.w().snap_mode()->display_name(), "measured dist.");
    EXPECT_NEAR(f.w().snap_distances.measured, 2.0, 1e-12);
    EXPECT_TRUE(f.reporter.texts("append").empty());

    // The offset mode is installed whatever its dialog answers.
    f.reporter.field_answers = {std::nullopt};
    EXPECT_EQ(set_snap_offset(f.w()), 12);
    EXPECT_EQ(f.w().snap_mode()->display_name(), "offset");
    EXPECT_EQ(f.w().snap_distances.offset_in, 1.0);
    EXPECT_EQ(f.reporter.last_form.caption, "Snap to Offset");
    ASSERT_EQ(f.reporter.last_form.fields.size(), 2u);
    f.reporter.field_answers = {std::vector<std::string>{"2.54", "7.62"}};
    set_snap_offset(f.w());
    EXPECT_NEAR(f.w().snap_distances.offset_in, 1.0, 1e-12);
    EXPECT_NEAR(f.w().snap_distances.offset_out, 3.0, 1e-12);
}

TEST(Snap, PickerAndCommand) {
    DrawFixture f;
    // Nothing chosen: nothing changes.
    f.w().install_snap_mode(make_snap_mode(f.w(), SnapKind::end));
    f.reporter.list_answers = {0};
    EXPECT_EQ(snap_mode_command(f.w()), 1);
    EXPECT_EQ(f.w().snap_mode()->display_name(), "end point");
    EXPECT_EQ(f.reporter.texts("list"), Strings{"SNAP"});
    EXPECT_EQ(f.reporter.last_list_items, (Strings{"NONE", "GRID", "END-POINT", "NEAREST", "ORTHO", "MID-POINT",
                                                   "INTERSECTION", "OFFSET", "MEASURED DISTANCE"}));
    EXPECT_TRUE(f.reporter.texts("append").empty());

    // OFFSET with its dialog cancelled is still installed, with the distances it had.
    f.reporter.list_answers = {8};
    f.reporter.field_answers = {std::nullopt};
    EXPECT_EQ(snap_mode_command(f.w()), 12);
    EXPECT_EQ(f.w().snap_mode()->display_name(), "offset");
    EXPECT_EQ(f.reporter.texts("append").back(), " *Snap to offset* ");
    // So is MEASURED DISTANCE from the picker.
    f.reporter.list_answers = {9};
    f.reporter.field_answers = {std::nullopt};
    EXPECT_EQ(choose_snap_mode(f.w()), 12);
    EXPECT_EQ(f.w().snap_mode()->display_name(), "measured dist.");

    f.reporter.list_answers = {1};
    EXPECT_EQ(snap_mode_command(f.w()), 12);
    EXPECT_FALSE(f.w().snap_mode()->is_active());
    EXPECT_EQ(f.reporter.texts("append").back(), " *Snap OFF* ");

    // The picker opens on the mode in force, whichever it is.
    for (int k = 0; k <= static_cast<int>(SnapKind::measured); ++k) {
        f.w().install_snap_mode(make_snap_mode(f.w(), static_cast<SnapKind>(k)));
        f.reporter.list_answers = {0};
        choose_snap_mode(f.w());
        EXPECT_EQ(f.reporter.last_list_current, k + 1) << snap_display_name(static_cast<SnapKind>(k));
    }
}

TEST(Snap, MarkerIsDrawnInXorAndErasedWhereItWas) {
    SnapFixture f;
    f.use(SnapKind::end);
    f.w().mouse_move(0.1, 0.1);
    int px, py;
    f.w().screen()->to_device(0, 0, px, py);
    EXPECT_EQ(f.ctx.snapped_pixel, (PixelPoint{px, py}));
    SnapType& m = *f.w().snap_mode();
    ASSERT_TRUE(m.marker_shown());
    auto lines = f.canvas.of_kind(RecordingCanvas::Kind::line);
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.mode, PenMode::xor_pen);
        EXPECT_EQ(l.pen.color, palette_colour(14));
        EXPECT_EQ(l.pen.width, 1);
    }
    EXPECT_EQ(lines[0].points.at(0), (PixelPoint{px - 5, py - 5}));
    EXPECT_EQ(lines[0].points.at(1), (PixelPoint{px + 6, py + 6}));

    // Moving on: the old marker is drawn again where it was before anything else.
    f.canvas.clear();
    f.w().mouse_move(4.2, 4.1);
    lines = f.canvas.of_kind(RecordingCanvas::Kind::line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].points.at(0), (PixelPoint{px - 5, py - 5}));
    // Nothing to snap to: erased, and not drawn again.
    f.canvas.clear();
    f.w().mouse_move(8, 8);
    EXPECT_EQ(f.canvas.of_kind(RecordingCanvas::Kind::line).size(), 2u);
    EXPECT_FALSE(m.marker_shown());

    // Replacing the mode erases a shown marker; the new one starts hidden.
    f.w().mouse_move(0.1, 0.1);
    f.canvas.clear();
    set_snap_off(f.w());
    EXPECT_EQ(f.canvas.of_kind(RecordingCanvas::Kind::line).size(), 2u);

    // A zoom repaints the picture: the marker comes back at the snapped point's new pixel.
    f.use(SnapKind::end);
    f.w().mouse_move(0.1, 0.1);
    ASSERT_TRUE(f.w().snap_mode()->marker_shown());
    zoom_in(f.w());
    f.canvas.clear();
    f.w().snap_mode()->redraw_marker_at_cursor();
    int zx, zy;
    f.w().screen()->to_device(0, 0, zx, zy);
    EXPECT_NE((PixelPoint{zx, zy}), (PixelPoint{px, py}));
    lines = f.canvas.of_kind(RecordingCanvas::Kind::line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.at(0), (PixelPoint{zx - 5, zy - 5}));
    EXPECT_EQ(f.ctx.snapped_pixel, (PixelPoint{zx, zy}));
    // The next move erases it there, not at the old place.
    f.canvas.clear();
    f.w().mouse_move(8, 8);
    lines = f.canvas.of_kind(RecordingCanvas::Kind::line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.at(0), (PixelPoint{zx - 5, zy - 5}));

    // With a background colour set the marker is brown.
    f.state.settings.background_color = 1;
    EXPECT_EQ(f.use(SnapKind::end).marker_colour(), 6);
}

}  // namespace
}  // namespace kes
