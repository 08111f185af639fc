/*
 * Checks the platform-neutral drawing helpers: COLORREF packing and its swap to Qt's ARGB,
 * double-precision segment and polygon clipping against a rectangle, ellipse flattening within a
 * tolerance, dash patterns, and a RecordingCanvas that logs each primitive with the pen, brush and
 * mode in force. Clipping and ellipse results are checked by geometry (endpoints, shoelace area,
 * chord midpoints) rather than exact point lists, so any correct algorithm passes.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/recording_canvas.h"

namespace kes {
namespace {

TEST(ColorRefTest, RedSitsInTheLowByteAndSwapsOnceForQt) {
    // Red lands in the low byte (0x0000C0) and blue in the third (0xC00000), the 0x00BBGGRR
    // layout.
    EXPECT_EQ(make_colorref(0xC0, 0, 0), 0x0000C0u);
    EXPECT_EQ(make_colorref(0, 0, 0xC0), 0xC00000u);
    // Converting swaps red and blue and sets alpha to 0xFF: 0xC00000 becomes 0xFF0000C0.
    EXPECT_EQ(colorref_to_argb(0xC00000), 0xFF0000C0u);  // palette "BLUE"
    EXPECT_EQ(colorref_to_argb(0x00FFFF), 0xFFFFFF00u);  // palette "YELLOW"
    // Round trips include grey and black/white, where the swap changes nothing, and 0x123456,
    // where it does.
    for (ColorRef c : {0x000000u, 0x123456u, 0xFFFFFFu, 0x808080u})
        EXPECT_EQ(argb_to_colorref(colorref_to_argb(c)), c);
    EXPECT_EQ(argb_to_colorref(0x7F0000C0u), 0xC00000u);  // alpha is dropped
}

// clip_segment moves both ends in place and keeps their order; the rectangle's edges count as
// inside, since a segment touching only the corner (100,0) is visible.
TEST(ClipSegmentTest, CutsToTheRectangleInDoublePrecision) {
    const ClipRect r{0, 0, 100, 50};
    struct Case {
        DoublePoint a, b;
        bool visible;
        DoublePoint ea, eb;
    };
    const std::vector<Case> cases = {
        {{10, 10}, {20, 30}, true, {10, 10}, {20, 30}},                // inside: untouched
        {{-50, 25}, {150, 25}, true, {0, 25}, {100, 25}},              // through both sides
        {{150, 25}, {-50, 25}, true, {100, 25}, {0, 25}},              // direction kept
        {{-1e9, -1e9}, {1e9, 1e9}, true, {0, 0}, {50, 50}},            // far ends
        {{-2147483647.0, 10}, {2147483647.0, 30}, true, {0, 20}, {100, 20.0 + 1000.0 / 2147483647.0}},
        {{-10, -10}, {-1, 60}, false, {}, {}},                         // left of it
        {{0, 60}, {100, 60}, false, {}, {}},                           // below it
        {{100, 0}, {120, -20}, true, {100, 0}, {100, 0}},              // touches a corner
        {{5, 5}, {5, 5}, true, {5, 5}, {5, 5}},                        // a point inside
        {{5, -5}, {5, -5}, false, {}, {}},                             // a point outside
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        DoublePoint a = k.a, b = k.b;
        // ASSERT so a wrong visibility stops the loop before its endpoints are checked.
        ASSERT_EQ(clip_segment(a, b, r), k.visible) << "case " << i;
        if (!k.visible) continue;
        EXPECT_NEAR(a.x, k.ea.x, 1e-6) << "case " << i;
        EXPECT_NEAR(a.y, k.ea.y, 1e-6) << "case " << i;
        EXPECT_NEAR(b.x, k.eb.x, 1e-6) << "case " << i;
        EXPECT_NEAR(b.y, k.eb.y, 1e-6) << "case " << i;
    }
}

// Shoelace area with the last point wrapping to the first; the absolute value makes it independent
// of winding, and an empty list gives 0.
double area(const std::vector<DoublePoint>& p) {
    double s = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const DoublePoint& a = p[i];
        const DoublePoint& b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return std::fabs(s) / 2;
}

TEST(ClipPolygonTest, KeepsThePartInsideTheRectangle) {
    const ClipRect r{0, 0, 10, 10};
    EXPECT_DOUBLE_EQ(area(clip_polygon(std::vector<DoublePoint>{{2, 2}, {8, 2}, {8, 8}}, r)), 18.0);
    EXPECT_DOUBLE_EQ(area(clip_polygon(std::vector<DoublePoint>{{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, r)), 100.0);
    // A diamond of half-diagonal 7.5 around (5,5) has area 112.5; each tip pokes 2.5 past an edge
    // and loses a triangle of 6.25, leaving 112.5 − 25 = 87.5.
    EXPECT_DOUBLE_EQ(area(clip_polygon(std::vector<DoublePoint>{{5, -2.5}, {12.5, 5}, {5, 12.5}, {-2.5, 5}}, r)), 87.5);
    EXPECT_TRUE(clip_polygon(std::vector<DoublePoint>{{20, 20}, {30, 20}, {30, 30}}, r).empty());
    const double big = 2147483647.0;
    // grown(1) widens each side by one, to −1..11, so the clipped square is 12 × 12 = 144 and
    // every vertex stays inside those bounds.
    auto huge = clip_polygon(std::vector<DoublePoint>{{-big, -big}, {big, -big}, {big, big}, {-big, big}}, r.grown(1));
    EXPECT_DOUBLE_EQ(area(huge), 144.0);
    for (const DoublePoint& p : huge) {
        EXPECT_GE(p.x, -1);
        EXPECT_LE(p.x, 11);
    }
}

TEST(EllipseOutlineTest, StaysWithinTheToleranceOfTheCurve) {
    // The semi-axes are radius and radius/2, from 2 up to 1e9, to test the tolerance at both
    // extremes.
    for (double radius : {2.0, 300.0, 1e9}) {
        auto pts = ellipse_outline(-radius, -radius / 2, radius, radius / 2, 0.25);
        ASSERT_GE(pts.size(), 8u);
        // Each chord's midpoint is within the tolerance of the ellipse.
        for (size_t i = 0; i < pts.size(); i += pts.size() / 16 + 1) {
            const DoublePoint& a = pts[i];
            const DoublePoint& b = pts[(i + 1) % pts.size()];
            double mx = (a.x + b.x) / 2 / radius, my = (a.y + b.y) / 2 / (radius / 2);
            // Approximate radial gap in the larger axis' units: positive means inside the curve,
            // so a chord bowing outward would fail the lower bound.
            double gap = (1.0 - std::hypot(mx, my)) * radius;
            EXPECT_LE(gap, 0.25 + 1e-6) << radius;
            EXPECT_GE(gap, -1e-6) << radius;
        }
    }
}

TEST(RecordingCanvasTest, RecordsEachPrimitiveWithTheStateInForce) {
    // Width 100, height 50, 120 dpi.
    RecordingCanvas c(100, 50, 120);
    EXPECT_EQ(c.dpi_x(), 120);
    EXPECT_EQ(c.width(), 100);
    c.set_pen({0x0000FF, PenStyle::dot, 1});
    c.set_pen_mode(PenMode::xor_pen);
    c.move_to(1, 2);
    c.line_to(3, 4);
    c.line_to(5, 6);
    c.set_pen({0xC00000, PenStyle::solid, 2});
    c.set_brush({0x00C000, BrushStyle::cross});
    c.set_pen_mode(PenMode::copy);
    c.polygon(std::vector<PixelPoint>{{0, 0}, {10, 0}, {10, 10}});
    c.ellipse(9, 9, 1, 1);  // corners in any order
    c.polygon({});          // nothing
    c.set_pixel(7, 8, 0x123456);
    c.set_pixel(700, 8, 0x123456);

    // Six ops: the two lines, the polygon, the ellipse and both set_pixel calls; the empty polygon
    // records nothing.
    ASSERT_EQ(c.ops.size(), 6u);
    // describe prints the pen as colour/style number/width and the brush as colour/style number,
    // then the mode; the brush shown is the one in force before any set_brush.
    EXPECT_EQ(RecordingCanvas::describe(c.ops[0]), "line (1,2) (3,4) pen=0000FF/2/1 brush=FFFFFF/1 xor");
    EXPECT_EQ(RecordingCanvas::describe(c.ops[1]), "line (3,4) (5,6) pen=0000FF/2/1 brush=FFFFFF/1 xor");
    EXPECT_EQ(RecordingCanvas::describe(c.ops[2]),
              "polygon (0,0) (10,0) (10,10) pen=C00000/0/2 brush=00C000/4 copy");
    // The ellipse's corners come out normalised to (1,1) and (9,9).
    EXPECT_EQ(RecordingCanvas::describe(c.ops[3]), "ellipse (1,1) (9,9) pen=C00000/0/2 brush=00C000/4 copy");
    EXPECT_EQ(c.ops[4].color, 0x123456u);
    EXPECT_EQ(c.of_kind(RecordingCanvas::Kind::set_pixel).size(), 2u);
    EXPECT_EQ(c.pixel(7, 8), 0x123456u);
    EXPECT_EQ(c.pixel(8, 8), 0xFFFFFFu);
    // The pixel at (700,8) is recorded as an op but reads 0, like any point outside the canvas;
    // unset points inside read white.
    EXPECT_EQ(c.pixel(700, 8), 0u);
    // Only move_to and line_to move the current point; the polygon, ellipse and pixels leave it at
    // (5,6).
    EXPECT_EQ(c.current_point(), (PixelPoint{5, 6}));
}

TEST(DashPatternTest, EveryStyleHasItsOwnRhythm) {
    EXPECT_TRUE(dash_pattern(PenStyle::solid).empty());
    std::vector<std::vector<int>> seen;
    for (PenStyle s : {PenStyle::dash, PenStyle::dot, PenStyle::dash_dot, PenStyle::dash_dot_dot}) {
        auto p = dash_pattern(s);
        ASSERT_FALSE(p.empty());
        // An even length means whole on/off pairs.
        EXPECT_EQ(p.size() % 2, 0u);
        std::vector<int> v(p.begin(), p.end());
        for (const auto& other : seen) EXPECT_NE(v, other);
        seen.push_back(v);
    }
}

}  // namespace
}  // namespace kes
