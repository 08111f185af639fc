/*
 * Checks the renderer against two recording devices: `world`, which keeps polygons, lines, dots
 * and texts in world units, and `rr.screen`, whose pixel operations land on `rr.canvas`. Each test
 * builds outlines through the `RenderRoot` fixture and sets point kinds, notches, flags or program
 * settings. It then calls a drawing or query function and compares what was recorded with exact
 * values or tight tolerances. `notch_shape`, `vertex_entries` and `vertex_entry_count` are checked
 * against each other. `draw_object`'s output for a whole outline is checked against the per-vertex
 * entries joined in order. The shared world device accumulates, so tests that reuse it clear it
 * before each draw.
 */
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/groups.h"
#include "model/symbols.h"
#include "render_fixture.h"

namespace kes {
namespace {

using namespace kes::testing;
using Kind = RecordingCanvas::Kind;

const double r = 0.25 / std::sqrt(2.0);  // the 0.25 tip along a diagonal bisector

// Every test gets a fresh fixture, so settings, fonts and objects changed in one test do not carry
// into the next.
class RendererTest : public ::testing::Test {
protected:
    // Gives the tests the drawing, state, view and fonts under `rr.root`, plus the recording
    // canvas, the screen device and the reporter.
    RenderRoot rr;
    // Records geometry in world coordinates and puts nothing on `rr.canvas`;
    // `VertexMarksGoOnlyToTheScreen` relies on that.
    WorldDevice world{rr.root.view, &rr.root.fonts};

    // Counter-clockwise, so every notch direction is 1.
    object* square(double side = 4) { return rr.outline({{0, 0}, {side, 0}, {side, side}, {0, side}}); }
    // Steps `i` times along `next` with no end check, so callers must keep `i` below the outline's
    // point count.
    static point* nth(object* o, int i) {
        point* p = o->first_point();
        while (i-- > 0) p = p->next;
        return p;
    }
};

// Compares each notch type's exact points at the square's vertex (4, 0), at notch scale 1 and 2.
TEST_F(RendererTest, NotchShapesAreExact) {
    struct Case {
        int type;
        double scale;
        std::vector<XY> want;
    };
    // For the trapezoid (type 4): `m` is a 1/6 offset along the diagonal and `k` a 0.15
    // half-width, about 0.118 and 0.106. The corners `4 + m - k` and `4 + m + k` then sit just
    // outside the vertex.
    const double m = 1.0 / 6.0 / std::sqrt(2.0), k = 0.15 / std::sqrt(2.0);
    // The same values doubled for scale 2; `d2` is the double notch's tip, which grows from `r`
    // (0.25 along the diagonal) to 0.5 along the diagonal.
    const double m2 = 1.0 / 3.0 / std::sqrt(2.0), k2 = 0.3 / std::sqrt(2.0), d2 = 0.5 / std::sqrt(2.0);
    // The vertex (4, 0): previous point to the left, next above; the bisector points
    // into the square, turned by pi for the V and the trapezoid at direction 1.
    const Case cases[] = {
        {1, 1, {{4, 0}, {4 - r, r}, {4, 0}}},
        {2, 1, {{4 - 1.0 / 6, 0}, {4 - 1.0 / 6 - r, r}, {4 - 1.0 / 6, 0}, {4, 1.0 / 6}, {4 - r, 1.0 / 6 + r}, {4, 1.0 / 6}}},
        {3, 1, {{4 - 1.0 / 6, 0}, {4 + r, -r}, {4, 1.0 / 6}}},
        {4, 1, {{3.75, 0}, {4 + m - k, -m - k}, {4 + m + k, -m + k}, {4, 0.25}}},
        {5, 1, {{4, 0}, {3.75, 0}, {4.25, 0}, {4, 0}, {4, 0.25}, {4, -0.25}, {4, 0}}},
        // The notch scale grows everything but the 0.25 tip of the slit and the V.
        {1, 2, {{4, 0}, {4 - r, r}, {4, 0}}},
        {2, 2, {{4 - 1.0 / 3, 0}, {4 - 1.0 / 3 - d2, d2}, {4 - 1.0 / 3, 0}, {4, 1.0 / 3}, {4 - d2, 1.0 / 3 + d2}, {4, 1.0 / 3}}},
        {3, 2, {{4 - 1.0 / 3, 0}, {4 + r, -r}, {4, 1.0 / 3}}},
        {4, 2, {{3.5, 0}, {4 + m2 - k2, -m2 - k2}, {4 + m2 + k2, -m2 + k2}, {4, 0.5}}},
    };
    // A fresh square per case, so vertex 1 never carries more than the one notch under test.
    for (const Case& c : cases) {
        object* o = square();
        point* v = nth(o, 1);
        set_notch(o, v, c.type);
        // The expected tables assume direction 1; a different direction would reverse them.
        ASSERT_EQ(v->data->notch_direction(), 1);
        const std::string what = "type " + std::to_string(c.type) + " scale " + std::to_string(c.scale);
        // `notch_shape` alone and the full vertex entries must give the same points for a plain
        // vertex.
        expect_points(notch_shape(o, v, c.scale), c.want, what);
        VertexEntries e = vertex_entries(o, v, c.scale);
        expect_points(e.points, c.want, what);
        // The notch part fills indices 0 to size-2 and the vertex's single own entry comes last,
        // so the kind part starts at size - 1; for the slit that is 2.
        EXPECT_EQ(e.first_kind, static_cast<int>(c.want.size()) - 1) << what;
        // Ties the point tables above to the count table checked in `EntryCountsPerVertex`.
        EXPECT_EQ(static_cast<int>(e.points.size()), vertex_entry_count(kPointVertex, c.type)) << what;
    }
}

// The clockwise square's vertex 3 is the same corner (4, 0), so both notches must cover the same
// points.
TEST_F(RendererTest, NotchesPointTheSameWayWhicheverWayTheOutlineRuns) {
    // The cross is symmetric anyway; the others must come out as the same shape.
    for (int type = 1; type <= 4; ++type) {
        object* ccw = square();
        // Clockwise order; its vertex 3 is (4, 0).
        object* cw = rr.outline({{0, 0}, {0, 4}, {4, 4}, {4, 0}});
        set_notch(ccw, nth(ccw, 1), type);
        set_notch(cw, nth(cw, 3), type);
        // Clockwise order gives direction 0, where the counter-clockwise square gives 1.
        EXPECT_EQ(nth(cw, 3)->data->notch_direction(), 0);
        std::vector<XY> a = notch_shape(ccw, nth(ccw, 1), 1.0);
        std::vector<XY> b = notch_shape(cw, nth(cw, 3), 1.0);
        // Same length first, so the reversed index below stays in range.
        ASSERT_EQ(a.size(), b.size());
        // The same shape, walked the other way round.
        for (size_t i = 0; i < a.size(); ++i) expect_xy(a[i], b[a.size() - 1 - i], "type " + std::to_string(type), 1e-12);
    }
}

// Checks the count table for each point kind and notch type, and that a real arc start and corner
// produce those counts.
TEST_F(RendererTest, EntryCountsPerVertex) {
    // kind part: 'L'/'O' 1, 'X' 12 (13 notched), 'C' 0; notch part 0/2/5/2/3/6.
    const int want_l[] = {1, 3, 6, 3, 4, 7};
    // An unnotched arc start gives 12. Once notched its kind part is 13, so type 2 gives 13 + 5 =
    // 18.
    const int want_x[] = {12, 15, 18, 15, 16, 19};
    for (int n = 0; n <= 5; ++n) {
        EXPECT_EQ(vertex_entry_count(kPointVertex, n), want_l[n]);
        EXPECT_EQ(vertex_entry_count(kPointOpen, n), want_l[n]);
        EXPECT_EQ(vertex_entry_count(kPointArcStart, n), want_x[n]);
        // A corner has no entries at any notch type.
        EXPECT_EQ(vertex_entry_count(kPointCorner, n), 0);

        object* o = rr.outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        point* s = o->first_point();
        s->data->set_kind(kPointArcStart);
        s->next->data->set_kind(kPointCorner);
        // Type 0 leaves the arc start unnotched, which must give the 12 plain samples.
        if (n) set_notch(o, s, n);
        EXPECT_EQ(static_cast<int>(vertex_entries(o, s, 1.0).points.size()), want_x[n]) << n;
        // The corner after the arc start yields nothing in a real outline either.
        EXPECT_TRUE(vertex_entries(o, s->next, 1.0).points.empty());
    }
}

TEST_F(RendererTest, ArcsAreTwelveSamplesCutBackToTheirNotches) {
    // A square whose first point starts an arc and whose second is its corner, so the samples run
    // from (0, 0) to (4, 4).
    auto arc_piece = [&] {
        object* o = rr.outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        o->first_point()->data->set_kind(kPointArcStart);
        o->first_point()->next->data->set_kind(kPointCorner);
        return o;
    };
    object* plain = arc_piece();
    VertexEntries e = vertex_entries(plain, plain->first_point(), 1.0);
    // Twelve samples with exact ends: the arc start first, the point after the corner last.
    ASSERT_EQ(e.points.size(), 12u);
    EXPECT_EQ(e.points.front().x, 0.0);
    EXPECT_EQ(e.points.front().y, 0.0);
    EXPECT_EQ(e.points.back().x, 4.0);
    EXPECT_EQ(e.points.back().y, 4.0);

    // A tab at the start: the samples inside it are pulled onto its exit point.
    object* tab = arc_piece();
    set_notch(tab, tab->first_point(), kNotchTab);
    e = vertex_entries(tab, tab->first_point(), 1.0);
    // 2 notch entries + 13 for a notched arc start, the 15 that `EntryCountsPerVertex` gives
    // two-entry notches.
    ASSERT_EQ(e.points.size(), 15u);
    // Index 2, the first kind-part entry, is taken as the tab's exit; the twelve samples follow
    // from index 3.
    const XY exit = e.points[2];
    const double limit = std::fabs(exit.x) + std::fabs(exit.y);
    expect_xy(e.points[3], exit, "sample 0 is the exit");
    // Every sample is either snapped exactly onto the exit or lies at least as far from the
    // origin, measured as |x| + |y|, as the exit does.
    for (size_t i = 3; i < e.points.size(); ++i) {
        const XY s = e.points[i];
        EXPECT_TRUE((s.x == exit.x && s.y == exit.y) || std::fabs(s.x) + std::fabs(s.y) >= limit) << i;
    }

    // A cross at the start does not cut, so the end's V notch does.
    object* both = arc_piece();
    set_notch(both, both->first_point(), kNotchButtonhole);
    set_notch(both, nth(both, 2), kNotchTab);
    e = vertex_entries(both, both->first_point(), 1.0);
    // 6 entries for the cross's notch part + 13 for the notched arc start; the end vertex's notch
    // adds nothing here.
    ASSERT_EQ(e.points.size(), 19u);
    // The V at (4, 4) enters 1/6 below the vertex on the incoming edge, so the arc's last sample
    // is pulled onto that entry instead of ending at (4, 4).
    const XY entry = notch_shape(both, nth(both, 2), 1.0).front();
    expect_xy(entry, {4, 4 - 1.0 / 6}, "end notch entry");
    expect_xy(e.points.back(), entry, "last sample");
    // After the cross's six notch entries and one more entry, sample 0 sits at index 7 and must
    // still be the arc start.
    expect_xy(e.points[7], {0, 0}, "first sample untouched");
}

TEST_F(RendererTest, ClosedOutlinesAreOnePolygonOpenOnesSeparateLines) {
    object* closed = square();
    // The fill pattern must reach the polygon's fill in a normal draw.
    closed->data()->set_fill_pattern(3);
    draw_object(world, closed, -2, false);
    ASSERT_EQ(world.polygons.size(), 1u);
    expect_points(world.polygons[0], {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, "closed");
    EXPECT_EQ(world.polygon_fills[0], 3);
    EXPECT_TRUE(world.lines.empty());

    // `world` accumulates, so each draw below starts from a cleared device.
    world.clear();
    draw_object(world, closed, -2, true);
    EXPECT_EQ(world.polygon_fills[0], 0);  // never filled in XOR

    // An inner open end leads nowhere; the last one closes nothing.
    world.clear();
    // Four collinear points; point 1 is also made an open end.
    object* open = rr.outline({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, kPointOpen);
    nth(open, 1)->data->set_kind(kPointOpen);
    draw_object(world, open, -2, false);
    EXPECT_TRUE(world.polygons.empty());
    // Segments 0-1 and 2-3 are drawn; the step from open point 1 to point 2 is not, and nothing
    // joins the last point back to the first.
    ASSERT_EQ(world.lines.size(), 2u);
    EXPECT_EQ(world.lines[0].x1, 0.0);
    EXPECT_EQ(world.lines[0].x2, 1.0);
    EXPECT_EQ(world.lines[1].x1, 2.0);
    EXPECT_EQ(world.lines[1].x2, 3.0);

    // A single point is a dot.
    world.clear();
    // One point gives a single dot and no polygon or line.
    object* single = rr.outline({{5, 5}});
    draw_object(world, single, -2, false);
    ASSERT_EQ(world.dots.size(), 1u);
}

TEST_F(RendererTest, AWholeOutlineDrawsEveryNotchAsItsVertexAlone) {
    // Notches on the first point (whose predecessor is the last), on both sides of an arc
    // and on the point after its corner: the walk's predecessors must be the outline's own.
    object* o = rr.outline({{0, 0}, {4, 0}, {5, 2}, {4, 4}, {2, 5}, {0, 4}});
    nth(o, 1)->data->set_kind(kPointArcStart);
    nth(o, 2)->data->set_kind(kPointCorner);
    // Notch types for points 0 to 5; 0 leaves point 2, the arc's corner, unnotched.
    const int types[] = {2, 3, 0, 4, 1, 5};
    for (int i = 0; i < 6; ++i)
        if (types[i] != 0) set_notch(o, nth(o, i), types[i]);
    std::vector<XY> want;
    // The expected polygon is the per-vertex entries joined in list order, which `draw_object`
    // must reproduce exactly.
    for (const point* p = o->first_point(); p; p = p->next) {
        VertexEntries v = vertex_entries(o, p, 1.0);
        want.insert(want.end(), v.points.begin(), v.points.end());
    }
    draw_object(world, o, -2, false);
    ASSERT_EQ(world.polygons.size(), 1u);
    expect_points(world.polygons[0], want, "notched outline");
}

TEST_F(RendererTest, ColoursResolveByTheRules) {
    ProgramState& s = rr.root.state;
    // Layer 3's colour 9 is what the cases below fall back to.
    s.global.layers[3].colour = 9;
    object* o = square();
    o->data()->set_layer(3);
    struct Case {
        int own, asked, layer;
        bool special;
        int want;
    };
    // Each case gives own colour, asked colour, layer, special flag and the result. With -2 the
    // own colour wins when nonzero, else the layer's. With 0 the layer's wins and with 7 the asked
    // colour wins, but a special object gets 4 in both. Layer -1 with no own colour gives the
    // default pen colour.
    const Case cases[] = {
        {5, -2, 3, false, 5},  {0, -2, 3, false, 9},  {5, -2, 3, true, 5},  // -2 keeps the special's own
        {5, 0, 3, false, 9},   {5, 7, 3, false, 7},   {5, 7, 3, true, 4},   {5, 0, 3, true, 4},
        {0, -2, -1, false, default_pen_colour(s)},    {0, 0, -1, false, default_pen_colour(s)},
    };
    for (const Case& c : cases) {
        o->data()->set_colour(c.own);
        o->data()->set_layer(c.layer);
        // Clears the special flag every time so a previous case's flag does not leak in.
        o->data()->clear(kFlagSpecial);
        if (c.special) o->data()->set(kFlagSpecial);
        EXPECT_EQ(resolve_object_colour(o, c.asked), c.want) << c.own << " " << c.asked << " " << c.layer;
    }
    // The last case left own colour 0 on layer -1, so this checks the default pen colour against
    // the background: 0 on the light one.
    set_background_colour(s, 1);
    EXPECT_EQ(resolve_object_colour(o, 0), 0);  // a dark pen on a light background
}

TEST_F(RendererTest, SelectedObjectsDrawInXorWithTheSelectedPen) {
    object* o = rr.outline({{1, 1}, {2, 1}}, kPointOpen);
    // Line type 1 draws dashed in copy mode.
    o->data()->set_line_type(1);
    draw_object(rr.screen, o, -2, false);
    ASSERT_EQ(rr.lines().size(), 1u);
    EXPECT_EQ(rr.lines()[0].mode, PenMode::copy);
    EXPECT_EQ(rr.lines()[0].pen.style, PenStyle::dash);
    rr.canvas.clear();
    // With the second-selection flag the same line turns to XOR with a solid pen of width 2.
    o->data()->set(kFlagSecondSel);
    draw_object(rr.screen, o, -2, false);
    ASSERT_EQ(rr.lines().size(), 1u);
    EXPECT_EQ(rr.lines()[0].mode, PenMode::xor_pen);
    EXPECT_EQ(rr.lines()[0].pen.style, PenStyle::solid);
    EXPECT_EQ(rr.lines()[0].pen.width, 2);
}

// On the white background the XOR highlight shows as its complement (light red as light
// cyan), so there it is an object of the complement's hue that needs yellow.
TEST_F(RendererTest, APickedSegmentShowsInYellowOnAnObjectOfItsOwnHue) {
    // Each case gives the object's colour, which pick set selects its first segment, the single
    // XOR colour expected, and whether the background is the light one.
    struct Case {
        int colour;
        unsigned set;  // 0 pick one (light red), 1 pick two (light green)
        int highlight;
        bool white = false;
    };
    // On dark, colours 4 and 12 turn pick one's 12 into 14, and colour 2 turns pick two's 10 into
    // 14. On light, colours 11 and 3 do so for pick one and 13 for pick two; other colours keep 12
    // or 10.
    const Case cases[] = {{15, 0, 12},       {4, 0, 14},        {12, 0, 14},      {2, 1, 14},      {4, 1, 10},
                          {11, 0, 14, true}, {3, 0, 14, true},  {4, 0, 12, true}, {13, 1, 14, true}, {2, 1, 10, true}};
    for (const Case& c : cases) {
        rr.root.state.settings.background_color = c.white ? 1 : 0;
        object* o = square();
        o->data()->set_colour(c.colour);
        point* p = o->first_point();
        p->data->select(0x20 + c.set);
        // Only XOR lines count, so the object's own outline stays out of the comparison.
        auto highlight_colours = [&] {
            std::vector<int> out;
            for (const WorldLine& l : world.lines)
                if (l.xor_mode) out.push_back(l.colour);
            return out;
        };
        world.clear();
        // The highlight drawn when picking and the one a full repaint draws must agree.
        draw_segment_highlight(world, o, p);
        EXPECT_EQ(highlight_colours(), std::vector<int>{c.highlight}) << c.colour << " as picked";
        world.clear();
        draw_object(world, o, -2, false);
        EXPECT_EQ(highlight_colours(), std::vector<int>{c.highlight}) << c.colour << " repainted";
        // Removes the case's square so the drawing does not fill up across cases.
        destroy_object(rr.root.drawing, o);
    }
}

TEST_F(RendererTest, OneVertexRedrawsAndTheirNotchMarks) {
    object* o = square();
    // A double notch on (4, 0), whose six points the lines below walk through.
    set_notch(o, nth(o, 1), kNotchDouble);
    // Redraws only vertex `i` and returns that redraw's lines; the marks left on points persist
    // between calls.
    auto redraw = [&](int i) {
        world.clear();
        draw_polygon_object(world, o, nth(o, i), 3, false);
        return world.lines;
    };
    // From vertex 0 through the notch of vertex 1 to its exit.
    auto lines = redraw(0);
    // One line from (0, 0) to the notch's entry plus five through its six points, ending at the
    // exit (4, 1/6).
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(lines[0].xor_mode);  // always XOR
    EXPECT_NEAR(lines[5].x2, 4.0, 1e-12);
    EXPECT_NEAR(lines[5].y2, 1.0 / 6, 1e-12);
    // Vertex 1 again in the same pass: its notch is already there.
    lines = redraw(1);
    // Only the segment from the exit (4, 1/6) up to (4, 4).
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].y1, 1.0 / 6, 1e-12);
    EXPECT_EQ(lines[0].y2, 4.0);
    lines = redraw(0);
    ASSERT_EQ(lines.size(), 1u);  // only up to the notch's entry
    EXPECT_NEAR(lines[0].x2, 4 - 1.0 / 6, 1e-12);
    // Cleared marks draw the notch again.
    for (point* p = o->first_point(); p; p = p->next) p->data->clear(kFlagRender2);
    EXPECT_EQ(redraw(1).size(), 6u);
    // An open end draws only its own notch.
    object* line = rr.outline({{0, 0}, {4, 0}}, kPointOpen);
    world.clear();
    // The last point of an open line has no segment of its own to draw.
    draw_polygon_object(world, line, nth(line, 1), 3, false);
    EXPECT_TRUE(world.lines.empty());
}

TEST_F(RendererTest, VertexMarksGoOnlyToTheScreen) {
    object* o = rr.outline({{1, 1}, {3, 1}}, kPointOpen);
    // A selected first point should get an X mark, but only on the screen.
    o->first_point()->data->set(kFlagSelected | kFlagFirstSel);
    draw_object(world, o, -2, false);
    EXPECT_TRUE(rr.canvas.ops.empty());  // a file or a page gets no marks

    draw_object(rr.screen, o, -2, false);
    auto lines = rr.lines();
    ASSERT_EQ(lines.size(), 3u);  // the segment, then the "X" of half-size 5
    int px, py;
    rr.screen.to_device(1, 1, px, py);
    // The second point lies one pixel beyond the half-size on both axes, here (px + 6, py + 6) for
    // half-size 5.
    EXPECT_EQ(lines[1].points, (std::vector<PixelPoint>{{px - 5, py - 5}, {px + 6, py + 6}}));
    EXPECT_EQ(lines[2].points, (std::vector<PixelPoint>{{px - 5, py + 5}, {px + 6, py - 6}}));
    // The selection mark is colour 12, drawn in XOR.
    EXPECT_EQ(lines[1].pen.color, palette_colour(12));
    EXPECT_EQ(lines[1].mode, PenMode::xor_pen);

    // Shown vertices: half-size 4, colour 11 (3 with the special mark), corners 2.
    set_show_vertices_flag(rr.root.state, true);
    // An arc start, its corner, and a special third point, one mark each.
    object* arc = rr.outline({{0, 0}, {4, 0}, {4, 4}});
    arc->first_point()->data->set_kind(kPointArcStart);
    arc->first_point()->next->data->set_kind(kPointCorner);
    nth(arc, 2)->data->set(kFlagSpecial);
    rr.canvas.clear();
    draw_object(rr.screen, arc, -2, false);
    lines = rr.lines();
    // The last six lines are the three vertex marks, two strokes each. Each first stroke spans 9
    // pixels, -4 to +5, for half-size 4.
    ASSERT_GE(lines.size(), 6u);
    const ColorRef want[] = {palette_colour(11), palette_colour(2), palette_colour(3)};
    for (int i = 0; i < 3; ++i) {
        const auto& l = lines[lines.size() - 6 + static_cast<size_t>(2 * i)];
        EXPECT_EQ(l.pen.color, want[i]) << i;
        EXPECT_EQ(l.points[1].x - l.points[0].x, 9) << i;
    }
}

TEST_F(RendererTest, NamesAndGradingArrows) {
    ProgramState& s = rr.root.state;
    object* o = rr.outline({{1, 1}, {3, 1}, {3, 3}});
    o->data()->set_layer(2);
    point* named = o->first_point();
    named->data->set_name("Hip", rr.reporter);
    // The second point carries an arrow, reset to size 2, 0.0, 1.0; the check below finds a line
    // from (3, 1) up to (3, 2).
    point* graded = named->next;
    graded->data->new_arrow(0.5, 0.0, "", rr.reporter);
    graded->arrow()->set(2, 0.0, 1.0);
    // Mode 0 draws both arrows and their names.
    s.settings.arrows_on = 0;
    draw_object(world, o, -2, false);
    ASSERT_EQ(world.texts.size(), 2u);
    const WorldText& name = world.texts[0];
    EXPECT_EQ(name.text, "Hip");
    // The name sits 0.2 right of its point (1, 1), in the label font (slot -1), 0.5 high and wide,
    // in colour 11.
    EXPECT_DOUBLE_EQ(name.x, 1.2);
    EXPECT_DOUBLE_EQ(name.y, 1.0);
    EXPECT_DOUBLE_EQ(name.height, 0.5);
    EXPECT_DOUBLE_EQ(name.width, 0.5);
    EXPECT_EQ(name.slot, -1);
    EXPECT_EQ(name.mode, 0);
    EXPECT_EQ(name.colour, 11);
    const WorldText& arrow_name = world.texts[1];
    // An arrow with an empty name shows `No_name`, at x 3.8, 0.8 right of its point (3, 1), in
    // colour 14.
    EXPECT_EQ(arrow_name.text, "No_name");
    EXPECT_DOUBLE_EQ(arrow_name.x, 3.8);
    EXPECT_EQ(arrow_name.colour, 14);
    // The arrow of the object's layer (size 2): up by 1, in yellow.
    bool found = false;
    for (const WorldLine& l : world.lines)
        if (l.x1 == 3 && l.y1 == 1 && l.x2 == 3 && l.y2 == 2) found = l.colour == 14;
    EXPECT_TRUE(found);

    // Arrows only: no arrow name; none at all with mode 2; brown on a light background.
    world.clear();
    // Mode 1 keeps the arrows but drops the arrow's name; the light background turns them colour
    // 6.
    s.settings.arrows_on = 1;
    s.settings.background_color = 1;
    draw_object(world, o, -2, false);
    ASSERT_EQ(world.texts.size(), 1u);
    bool brown = false;
    for (const WorldLine& l : world.lines) brown = brown || l.colour == 6;
    EXPECT_TRUE(brown);
    world.clear();
    // Mode 2 with point names off leaves just the outline polygon.
    s.settings.arrows_on = 2;
    set_show_point_names(s, false);
    draw_object(world, o, -2, false);
    EXPECT_TRUE(world.texts.empty());
    EXPECT_EQ(world.polygons.size(), 1u);
    EXPECT_TRUE(world.lines.empty());

    // In an XOR draw the names are XOR glyphs, so drawing twice takes them away.
    world.clear();
    set_show_point_names(s, true);
    draw_object(world, o, -2, true);
    EXPECT_EQ(world.texts[0].mode, 3);
    world.clear();
    // A selected object's names switch to mode 1, where an XOR draw gives mode 3.
    o->data()->set(kFlagFirstSel);
    draw_object(world, o, -2, false);
    EXPECT_EQ(world.texts[0].mode, 1);  // a selected object shows name boxes
}

TEST_F(RendererTest, ZeroLengthArrowIsATack) {
    object* o = rr.outline({{1, 1}});
    o->first_point()->data->new_arrow(0.0, 0.0, "A", rr.reporter);
    draw_object(world, o, -2, false);
    ASSERT_EQ(world.lines.size(), 5u);  // stem, two edges, two diagonals
    // The stem rises 0.6 above the point at y 1.
    EXPECT_DOUBLE_EQ(world.lines[0].y2, 1.6);
}

TEST_F(RendererTest, TextsBadKindsAndSkipping) {
    TestDir dir;
    write_file_bytes(dir.path / "LITTLE.CHR", bar_font());
    write_file_bytes(dir.path / "OTHER.CHR", bar_font());
    // Sorted, `LITTLE.CHR` is slot 0 and `OTHER.CHR` slot 1.
    rr.root.fonts.list_stroke_fonts(dir.path);
    object* t = append_new_object(rr.root.drawing, kClassText);
    add_point(t, 2, 3, kPointVertex);
    t->data()->set_text("50% off");
    t->data()->set_height(0.75);
    t->data()->set_angle(0.5);
    t->data()->set_font("OTHER.CHR");
    draw_object(world, t, -2, false);
    ASSERT_EQ(world.texts.size(), 1u);
    EXPECT_EQ(world.texts[0].text, "50% off");
    EXPECT_EQ(world.texts[0].slot, 1);
    EXPECT_DOUBLE_EQ(world.texts[0].angle, 0.5);
    EXPECT_DOUBLE_EQ(world.texts[0].height, 0.75);
    // The text's width comes out equal to its height, 0.75.
    EXPECT_DOUBLE_EQ(world.texts[0].width, 0.75);
    EXPECT_EQ(world.texts[0].mode, 0);
    world.clear();
    t->data()->set_font("MISSING.CHR");
    draw_object(world, t, -2, true);
    EXPECT_EQ(world.texts[0].slot, -1);  // the label font stands in
    EXPECT_EQ(world.texts[0].mode, 1);   // an XOR text is its box
    world.clear();
    // The sixth argument `true` leaves the text out, and a `true` seventh draws it anyway; no
    // clear is needed between them since the first adds nothing.
    draw_object(world, t, -2, false, nullptr, true);
    EXPECT_TRUE(world.texts.empty());
    draw_object(world, t, -2, false, nullptr, true, true);
    EXPECT_EQ(world.texts.size(), 1u);

    // A text object with a second point is refused: a system error is reported and no text is
    // drawn.
    add_point(t, 4, 4, kPointVertex);
    world.clear();
    draw_object(world, t, -2, false);
    EXPECT_TRUE(world.texts.empty());
    EXPECT_TRUE(rr.reporter.has("error", "System error: file=draw line=223"));
    object* odd = square();
    // An unknown kind is reported the same way and nothing is drawn.
    odd->data()->set_kind('Z');
    draw_object(world, odd, -2, false);
    EXPECT_TRUE(rr.reporter.has("error", "System error: file=draw line=255"));
    EXPECT_TRUE(world.polygons.empty());
}

TEST_F(RendererTest, HiddenLayersAndMarkerModeUnlessForced) {
    object* o = square();
    o->data()->set_layer(4);
    // Layer 4 switched off hides the square unless the seventh argument forces it.
    rr.root.state.global.layers[4].on = 0;
    draw_object(world, o, -2, false);
    EXPECT_TRUE(world.polygons.empty());
    draw_object(world, o, -2, false, nullptr, false, true);
    EXPECT_EQ(world.polygons.size(), 1u);
    o->data()->set_layer(-1);  // temporary objects show on every layer, in marker mode too
    // In marker mode a layer -1 object is still drawn.
    rr.root.drawing.marker_mode = true;
    world.clear();
    draw_object(world, o, -2, false);
    EXPECT_EQ(world.polygons.size(), 1u);
}

TEST_F(RendererTest, InsertionsDrawTheirMembersWithTheirMarks) {
    Drawing& d = rr.root.drawing;
    block* def = new_symbol_def(d);
    // Members are allocated for the symbol definition, not appended to the drawing, so the count
    // below stays 1.
    object* m1 = alloc_object(d, kClassOutline);
    for (XY p : std::vector<XY>{{0, 0}, {1, 0}, {1, 1}}) add_point(m1, p.x, p.y, kPointVertex);
    m1->data()->set_colour(5);
    def->append(m1);
    object* m2 = alloc_object(d, kClassOutline);
    for (XY p : std::vector<XY>{{0, 0}, {2, 0}}) add_point(m2, p.x, p.y, kPointVertex);
    // The last point open makes the second member a line, not a polygon.
    m2->last_point()->data->set_kind(kPointOpen);
    def->append(m2);
    object* ins = append_new_object(d, kClassOutline);
    ins->data()->set_kind(kKindInsert);
    // The insertion point, which moves every member by (10, 20).
    add_point(ins, 10, 20, kPointInsert);
    auto rec = std::make_unique<instance_data>();
    rec->definition = def;
    // The insertion takes over the record that points at the definition.
    ins->data()->set_insertion(std::move(rec));
    ins->data()->set_colour(2);

    draw_object(world, ins, -2, false);
    ASSERT_EQ(world.polygons.size(), 1u);
    // The triangle moved by (10, 20).
    expect_points(world.polygons[0], {{10, 20}, {11, 20}, {11, 21}}, "member 1", 1e-9);
    ASSERT_EQ(world.lines.size(), 1u);
    EXPECT_EQ(world.lines[0].colour, 2);  // colour 0 takes the insertion's
    EXPECT_FALSE(world.lines[0].xor_mode);

    world.clear();
    // The third-selection flag on the insertion alone must turn its members' lines to XOR.
    ins->data()->set(kFlagThirdSel);
    draw_object(world, ins, -2, false);
    ASSERT_EQ(world.lines.size(), 1u);
    EXPECT_TRUE(world.lines[0].xor_mode);  // the members take the insertion's selection
    EXPECT_EQ(d.object_count(), 1);        // and are gone afterwards
}

TEST_F(RendererTest, PlaidCrossesOnTheScreen) {
    object* o = square();
    add_plaid_point(o, 1, 1);
    PointList* active = add_plaid_point(o, 2, 2);
    // The second plaid point becomes the active one.
    o->data()->mark_active_plaid(active->pt);
    draw_object(rr.screen, o, -2, false);
    const auto lines = rr.lines();
    // A plus of two strokes for each of the two plaid points.
    ASSERT_EQ(lines.size(), 4u);
    int px, py;
    rr.screen.to_device(1, 1, px, py);
    // Half-size 3, with the second point one pixel further, at +4.
    EXPECT_EQ(lines[0].points, (std::vector<PixelPoint>{{px, py - 3}, {px, py + 4}}));
    EXPECT_EQ(lines[1].points, (std::vector<PixelPoint>{{px - 3, py}, {px + 4, py}}));
    // The inactive point is colour 4 and the active one 14, both drawn in XOR.
    EXPECT_EQ(lines[0].pen.color, palette_colour(4));
    EXPECT_EQ(lines[2].pen.color, palette_colour(14));
    EXPECT_EQ(lines[0].mode, PenMode::xor_pen);
    rr.canvas.clear();
    // With plaid points hidden nothing is drawn on the screen.
    set_plaid_points_shown(rr.root.state, false);
    draw_object(rr.screen, o, -2, false);
    EXPECT_TRUE(rr.lines().empty());
}

TEST_F(RendererTest, MarksKeepTheDevicePenAndHitTheCentreTwice) {
    // A dashed device style set before the marks; afterwards the device reports width 2 and style
    // 0.
    rr.screen.set_line_style(5);
    draw_x_mark(rr.screen, 50, 60, 3);
    draw_plus_mark(rr.screen, 50, 60, 2, 1);
    draw_cross_world(rr.screen, 1, 1, 2, 0);
    EXPECT_EQ(rr.screen.line_width(), 2);
    EXPECT_EQ(rr.screen.line_style(), 0);
    const auto lines = rr.lines();
    ASSERT_EQ(lines.size(), 6u);
    // X of half-size 3 at (50, 60), width 1: (47, 57) to (54, 64), then (47, 63) to (54, 56), so
    // both strokes cross the centre.
    EXPECT_EQ(lines[0].points, (std::vector<PixelPoint>{{47, 57}, {54, 64}}));
    EXPECT_EQ(lines[1].points, (std::vector<PixelPoint>{{47, 63}, {54, 56}}));
    EXPECT_EQ(lines[0].pen.width, 1);
    // Plus of half-size 2 with style 1 drawn dashed: a vertical and a horizontal stroke, both
    // through (50, 60).
    EXPECT_EQ(lines[2].points, (std::vector<PixelPoint>{{50, 58}, {50, 63}}));
    EXPECT_EQ(lines[3].points, (std::vector<PixelPoint>{{48, 60}, {53, 60}}));
    EXPECT_EQ(lines[2].pen.style, PenStyle::dash);
    // The world cross at (1, 1) lands at pixel column 14 on this view.
    EXPECT_EQ(lines[4].points, (std::vector<PixelPoint>{{14, 283}, {14, 288}}));
}

TEST_F(RendererTest, MarkerAreaFrame) {
    MarkerArea area;
    area.origin_x = 2;
    area.origin_y = 1;
    area.width = 10;
    area.end_x = 20;
    // At scale 10 the start 2 maps to pixel 20, the end 20 to 200, and the width 10 gives 100
    // pixels between the edges.
    rr.root.view.set_scale(10);
    // start x at pixel 20, end at 200, bottom edge at 289, top at 189.
    draw_marker_area_frame(area, rr.screen);
    // Bottom and top run to pixel 400 and the left edge is in colour 12; the end line at 200 is
    // colour 2.
    std::vector<std::pair<ColorRef, std::vector<PixelPoint>>> want = {
        {palette_colour(12), {{20, 289}, {400, 289}}},
        {palette_colour(12), {{20, 189}, {400, 189}}},
        {palette_colour(12), {{20, 190}, {20, 289}}},
        {palette_colour(2), {{200, 190}, {200, 289}}},
    };
    // Three shadow lines in colour 8, each shifted a further pixel: below or under each horizontal
    // edge from x 21, and right of each vertical line from y 193.
    for (int i = 1; i <= 3; ++i) {
        want.push_back({palette_colour(8), {{21, 289 + i}, {400, 289 + i}}});
        want.push_back({palette_colour(8), {{21, 189 + i}, {400, 189 + i}}});
        want.push_back({palette_colour(8), {{20 + i, 193}, {20 + i, 289}}});
        want.push_back({palette_colour(8), {{200 + i, 193}, {200 + i, 289}}});
    }
    auto lines = rr.lines();
    ASSERT_EQ(lines.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(lines[i].pen.color, want[i].first) << i;
        EXPECT_EQ(lines[i].points, want[i].second) << i << ": " << RecordingCanvas::describe(lines[i]);
        EXPECT_EQ(lines[i].mode, PenMode::xor_pen);
    }
    // Start left of the window and no end yet: from pixel 0, without the left edge and end line.
    rr.canvas.clear();
    area.origin_x = -5;
    area.end_x = -5;
    draw_marker_area_frame(area, rr.screen);
    lines = rr.lines();
    // Only the two horizontal edges and their six shadows, all starting at pixel 0.
    ASSERT_EQ(lines.size(), 2u + 6u);
    EXPECT_EQ(lines[0].points, (std::vector<PixelPoint>{{0, 289}, {400, 289}}));
    EXPECT_EQ(lines[2].points, (std::vector<PixelPoint>{{0, 290}, {400, 290}}));
}

TEST_F(RendererTest, TogglesSayWhatTheyDid) {
    toggle_show_vertices(rr.root.state);
    EXPECT_TRUE(get_show_vertices(rr.root.state));
    toggle_show_vertices(rr.root.state);
    EXPECT_FALSE(get_show_vertices(rr.root.state));
    // Each toggle appends a message saying the new state and asks for one repaint.
    EXPECT_EQ(rr.reporter.texts("append"), (std::vector<std::string>{"*Show vertices is on*", "*Show vertices is off*"}));
    EXPECT_EQ(rr.reporter.texts("repaint").size(), 2u);
    const bool names = get_show_point_names(rr.root.state);
    toggle_show_point_names(rr.root.state);
    EXPECT_NE(get_show_point_names(rr.root.state), names);
}

}  // namespace
}  // namespace kes
