/*
 * Tests for quarter-arc geometry, where an arc is given by a start point, a corner where the end
 * tangents meet, and an end point, marked by kinds X, C and O. The tests first check the sample
 * table and the map and unmap between the table's frame and an arc's frame. They then cover
 * nearest-point and tangent queries, line and arc intersections, and rebuilding a corner from
 * another arc. Several tests add an arc with collinear control points, which either acts as its
 * two control segments or makes the unmap fail.
 */
#include "model/quarter_arc.h"

#include <cmath>

#include "model_fixture.h"

namespace kes {
namespace {

// Builds test objects in the fixture's drawing. line makes a two-point object running from kind
// 'L' to kind 'O', which the intersection tests use as the line operand.
class ArcTest : public ModelTest {
protected:
    // The quarter of the unit circle from (1, 0) to (0, 1).
    object* unit_arc() { return outline({{1, 0, 'X'}, {1, 1, 'C'}, {0, 1, 'O'}}); }
    object* line(XY a, XY b) { return outline({{a.x, a.y, 'L'}, {b.x, b.y, 'O'}}); }
};

// The coordinate of the unit arc's midpoint on both axes.
const double h = std::sqrt(2.0) / 2.0;

TEST_F(ArcTest, SamplesAndMaps) {
    const auto& t = arc_table();
    // The table starts at angle -π/2, (0, -1), and its last sample, index 11, is at -π.
    // Consecutive samples are π/22 apart, so eleven steps span the quarter turn in the negative
    // sense.
    EXPECT_NEAR(t[0].c, 0.0, 1e-15);
    EXPECT_EQ(t[0].s, -1.0);
    EXPECT_NEAR(t[11].c, -1.0, 1e-15);
    EXPECT_NEAR(std::atan2(t[1].s, t[1].c) - std::atan2(t[0].s, t[0].c), -0.14279966607226333, 1e-15);

    // sample returns the control end points themselves at indices 0 and 11; an arbitrary frame
    // checks both ends.
    ArcFrame f({1.1, 0.3}, {1.7, 1.3}, {0.2, 1.9});
    EXPECT_EQ(f.sample(0).x, 1.1);  // exactly, not through the map
    EXPECT_EQ(f.sample(0).y, 0.3);
    EXPECT_EQ(f.sample(11).x, 0.2);
    EXPECT_EQ(f.sample(11).y, 1.9);

    object* a = unit_arc();
    std::vector<point*> p = points(a);
    // The inner samples of the unit arc all lie on the unit circle, strictly inside the first
    // quadrant.
    for (int i = 1; i <= 10; ++i) {
        double x, y;
        arc_sample(x, y, p[0], p[1], p[2], i);
        EXPECT_NEAR(std::hypot(x, y), 1.0, 1e-12) << i;
        EXPECT_GT(x, 0.0);
        EXPECT_LT(x, 1.0);
        EXPECT_GT(y, 0.0);
        EXPECT_LT(y, 1.0);
    }
    // arc_map takes (-h, -h), the table frame's midpoint, to the arc's midpoint (h, h). arc_unmap
    // takes it back and returns 1.
    double u = -h, v = -h;
    arc_map(u, v, p[0], p[1], p[2]);
    EXPECT_NEAR(u, h, 1e-15);
    EXPECT_NEAR(v, h, 1e-15);
    ASSERT_EQ(arc_unmap(u, v, p[0], p[1], p[2]), 1);
    EXPECT_NEAR(u, -h, 1e-15);
    EXPECT_NEAR(v, -h, 1e-15);

    // Collinear control points give no frame, so arc_unmap returns 0 and leaves x and y untouched.
    object* flat = outline({{0, 0, 'X'}, {1, 0, 'C'}, {2, 0, 'O'}});
    std::vector<point*> q = points(flat);
    double x = 5, y = 6;
    EXPECT_EQ(arc_unmap(x, y, q[0], q[1], q[2]), 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);

    // The corner is rebuilt from the two ends and one point on the arc; for the unit arc it is (1,
    // 1).
    XY c = corner_from_through_point({1, 0}, {0, 1}, {h, h});
    EXPECT_NEAR(c.x, 1, 1e-12);
    EXPECT_NEAR(c.y, 1, 1e-12);
    // X gets the angle of the table's first sample, C the angle of its last, and L gets 0.
    EXPECT_EQ(arc_kind_angle('X'), -kPi / 2);
    EXPECT_EQ(arc_kind_angle('C'), -kPi);
    EXPECT_EQ(arc_kind_angle('L'), 0.0);
}

TEST_F(ArcTest, NearestPointAndTangent) {
    object* a = unit_arc();
    point* s = a->first_point();
    XY q;
    // From (2, 2) the nearest arc point is the midpoint, at distance 2√2 - 1 ≈ 1.83. From (-1, 2)
    // the nearest point would lie past the end, so the end (0, 1) is returned.
    EXPECT_NEAR(arc_nearest_point(a, s, {2, 2}, q), 2 * std::sqrt(2.0) - 1, 1e-12);
    EXPECT_NEAR(q.x, h, 1e-12);
    EXPECT_NEAR(q.y, h, 1e-12);
    EXPECT_NEAR(arc_nearest_point(a, s, {-1, 2}, q), std::sqrt(2.0), 1e-12);  // beyond the end
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 1);

    point mid, tip;
    mid.data->set_xy(h, h);
    // The tip lands at mid + (1, -1), along the tangent at (h, h) and against the direction from
    // start to end.
    EXPECT_EQ(arc_tangent_point(a, s, s->next, &mid, &tip), 1);
    EXPECT_NEAR(tip.x() - h, 1, 1e-12);
    EXPECT_NEAR(tip.y() - h, -1, 1e-12);
    XY t;
    EXPECT_EQ(arc_tangent_at(a, s, s->next, {0, 1}, t), 0);  // vertical in the unit frame
    EXPECT_NEAR(t.x, 1, 1e-12);

    point p;
    p.data->set_xy(3, 3);
    std::vector<point*> pts = points(a);
    // p at (3, 3) is moved onto the arc along the ray from the origin and ends at (h, h).
    arc_unit_direction(pts[0], pts[1], pts[2], &p);
    EXPECT_NEAR(p.x(), h, 1e-12);
    EXPECT_NEAR(p.y(), h, 1e-12);

    // A degenerate arc is taken as its two control segments.
    object* flat = outline({{0, 0, 'X'}, {2, 0, 'C'}, {4, 0, 'O'}});
    // (3, 1) is nearest to (3, 0), on the segment from (2, 0) to (4, 0), at distance 1.
    EXPECT_NEAR(arc_nearest_point(flat, flat->first_point(), {3, 1}, q), 1.0, 1e-12);
    EXPECT_EQ(q.x, 3);
}

TEST_F(ArcTest, LineIntersectionModes) {
    object* a = unit_arc();
    point* s = a->first_point();
    // A short segment misses in mode 0 but hits in mode 2. A segment ending exactly on the circle
    // at (0.6, 0.8) counts only in mode 2. The line x + y = 1.3 crosses the quarter twice, near x
    // = 0.37 and x = 0.93.
    struct Case {
        XY l1, l2;
        int mode;
        int count;
    } cases[] = {
        {{0, 0}, {2, 2}, 0, 1},
        {{0, 0}, {0.1, 0.1}, 0, 0},  // short of the arc
        {{0, 0}, {0.1, 0.1}, 2, 1},  // unbounded
        {{0, 0}, {0.6, 0.8}, 0, 0},  // a hit at the line's end
        {{0, 0}, {0.6, 0.8}, 1, 0},
        {{0, 0}, {0.6, 0.8}, 2, 1},
        {{0.5, -1}, {0.5, 2}, 0, 1},  // vertical in the unit frame too
        {{2, 0}, {2, 2}, 0, 0},
        {{0, 1.3}, {1.3, 0}, 0, 2},
    };
    for (const Case& c : cases) {
        object* l = line(c.l1, c.l2);
        // Both points are preset to (9, 9), so a reported hit that was never written fails the
        // radius check.
        XY p1{9, 9}, p2{9, 9};
        int n = line_arc_intersections(a, s, l, l->first_point(), p1, p2, c.mode);
        EXPECT_EQ(n, c.count) << c.l2.x << " mode " << c.mode;
        if (n >= 1) {
            EXPECT_NEAR(std::hypot(p1.x, p1.y), 1.0, 1e-9);
        }
        if (n == 2) {
            EXPECT_NEAR(std::hypot(p2.x, p2.y), 1.0, 1e-9);
        }
        // Each line is removed from the drawing before the next case builds its own.
        destroy_object(drawing, l);
    }
    XY p1, p2;
    object* l = line({0, 0}, {2, 2});
    line_arc_intersections(a, s, l, l->first_point(), p1, p2, 0);
    EXPECT_NEAR(p1.x, h, 1e-12);

    // The flat arc is crossed on its second control segment, at (1.5, 0).
    object* flat = outline({{0, 0, 'X'}, {1, 0, 'C'}, {2, 0, 'O'}});
    object* cross = line({1.5, -1}, {1.5, 1});
    EXPECT_EQ(line_arc_intersections(flat, flat->first_point(), cross, cross->first_point(), p1, p2, 0), 1);
    EXPECT_NEAR(p1.x, 1.5, 1e-12);
    EXPECT_NEAR(p1.y, 0.0, 1e-12);
}

TEST_F(ArcTest, ArcArcIntersections) {
    object* a = unit_arc();
    // b is a quarter of the unit circle about (1, 0). The two circles meet at (0.5, √3/2), and the
    // result is only required within 0.01.
    object* b = outline({{1, 1, 'X'}, {0, 1, 'C'}, {0, 0, 'O'}});  // around (1, 0)
    XY out[4];
    ASSERT_EQ(arc_arc_intersections(a, a->first_point(), b, b->first_point(), out, 0), 1);
    EXPECT_NEAR(out[0].x, 0.5, 1e-2);
    EXPECT_NEAR(out[0].y, std::sqrt(3.0) / 2, 1e-2);

    // Two identical arcs overlap along their whole length, and in mode 2 the call reports four
    // points.
    object* same = unit_arc();
    EXPECT_EQ(arc_arc_intersections(a, a->first_point(), same, same->first_point(), out, 2), 4);
}

TEST_F(ArcTest, FixArcCornerFollowsTheOtherArc) {
    object* a = unit_arc();
    // A sub-arc from the midpoint to the end with a wrong corner.
    object* b = outline({{h, h, 'X'}, {0, 0, 'C'}, {0, 1, 'O'}});
    // b's ends lie on a, so b's corner is rebuilt from a's tangents at those ends and the wrong
    // (0, 0) is replaced.
    fix_arc_corner(a, a->first_point(), b, b->first_point());
    point* c = b->first_point()->next;
    // The tangents at (h, h) and (0, 1) meet at (√2 - 1, 1).
    EXPECT_NEAR(c->x(), std::sqrt(2.0) - 1, 1e-12);
    EXPECT_NEAR(c->y(), 1, 1e-12);
}

}  // namespace
}  // namespace kes
