/*
 * Tests the outline geometry that marker layout relies on. ray_hit measures how far a ray from one
 * segment's first vertex travels before meeting another segment. VirtualPoint takes a vertical
 * flag, slope and intercept from set_line. VirtualObj::build turns a piece's points into a closed
 * ring of segments, with arcs sampled. distance and outlines_overlap relate two built outlines.
 * Cases give inputs and the expected result, with nullopt meaning no hit. Ring checks confirm that
 * each segment ends exactly where the next begins and that none has zero length.
 */
#include "marker/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "marker_fixture.h"

namespace kes {
namespace {

VirtualPoint seg(double x1, double y1, double x2, double y2) {
    VirtualPoint s;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    // set_line must come after the ends are set, since it takes vertical, slope and intercept from
    // them.
    s.set_line();
    return s;
}

TEST(RayHit, CasesOfTheRayAndTheSegment) {
    struct Case {
        const char* name;
        VirtualPoint s;  // the segment hit
        VirtualPoint t;  // the ray starts at t's first vertex
        double dx, dy;
        std::optional<double> want;
    };
    // Distances are measured along the direction (dx, dy). For the slanted ray (0.6, 0.8) from (0,
    // 0), the line x = 3 is reached at t = 3 / 0.6 = 5, at y = 4, inside the segment's span of -4
    // to 8. In the general crossing, the segment through (2, -1) and (4, 1) meets y = 0 at x = 3.
    // A gap of 5e-7 at x near 402 reads as contact at 0.
    const std::vector<Case> cases = {
        {"both vertical, collinear: nearer end", seg(0, 5, 0, 2), seg(0, 0, -1, 0), 0, 1, 2.0},
        {"both vertical, apart", seg(0.5, 2, 0.5, 5), seg(0, 0, -1, 0), 0, 1, std::nullopt},
        {"both vertical, apart far along the marker", seg(400.001, 2, 400.001, 5), seg(400, 0, 399, 0), 0, 1,
         std::nullopt},
        {"vertical ray onto a slanted segment", seg(0, 2, 2, 4), seg(1, 0, 0, 0), 0, 1, 3.0},
        {"horizontal ray onto a vertical segment", seg(3, 0, 3, 2), seg(0, 1, 0, 0), 1, 0, 3.0},
        {"vertical segment behind the ray", seg(3, 0, 3, 2), seg(0, 1, 0, 0), -1, 0, std::nullopt},
        {"parallel and collinear: nearer end", seg(5, 0, 2, 0), seg(0, 0, 0, -1), 1, 0, 2.0},
        {"parallel and offset", seg(2, 1, 5, 1), seg(0, 0, 0, -1), 1, 0, std::nullopt},
        {"general crossing", seg(2, -1, 4, 1), seg(0, 0, 0, -1), 1, 0, 3.0},
        {"slanted ray", seg(3, -4, 3, 8), seg(0, 0, 0, -1), 0.6, 0.8, 5.0},
        {"meeting point outside the segment", seg(2, 1, 4, 3), seg(0, 0, 0, -1), 1, 0, std::nullopt},
        {"meeting at the vertex itself", seg(3, -1, 3, 1), seg(3, 0, 3, -1), 1, 0, 0.0},
        {"meeting at the vertex, moving away", seg(3, -1, 3, 1), seg(3, 0, 3, -1), -1, 0, 0.0},
        {"meeting inside the vertex's own segment", seg(2, -1, 2, 1), seg(0, 0, 4, 0), 1, 0, 0.0},
        {"meeting at a segment end", seg(3, 0, 3, 2), seg(0, 2, 0, 3), 1, 0, 3.0},
        {"gap far along the marker", seg(402, -1, 402, 1), seg(402.3, 0, 402.3, -1), -1, 0, 0.3},
        {"within the contact tolerance", seg(402.3000005, -1, 402.3000005, 1), seg(402.3, 0, 402.3, -1), -1, 0,
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double out = -1.0;
        bool hit = ray_hit(c.s, c.t, c.dx, c.dy, out);
        // A hit must occur exactly when one is expected; the distance is compared only on a hit.
        ASSERT_EQ(hit, c.want.has_value());
        if (hit) {
            EXPECT_NEAR(out, *c.want, 1e-12);
        }
    }
}

TEST(RayHit, BoxRuleAgainstRealCrossing) {
    // The ray from (5, 2) meets S at (4, 2), inside T's box, though T passes S below it.
    VirtualPoint s = seg(4, 1.5, 4, 3), t = seg(5, 2, 3, 0);
    double out = -1;
    // Under the box rule, a meeting point inside T's bounding box counts as contact at 0. Under
    // the crossing rule, T's own segment must reach S, and at x = 4 T is at y 1, below S's lower
    // end at 1.5, so the ray's distance of 1 is returned.
    ASSERT_TRUE(ray_hit(s, t, -1, 0, out, ContactRule::box));
    EXPECT_EQ(out, 0.0);
    ASSERT_TRUE(ray_hit(s, t, -1, 0, out, ContactRule::crossing));
    EXPECT_DOUBLE_EQ(out, 1.0);
    // Segments that do cross touch under either rule.
    VirtualPoint s2 = seg(2, -1, 2, 1), t2 = seg(0, 0, 4, 0);
    ASSERT_TRUE(ray_hit(s2, t2, 1, 0, out, ContactRule::crossing));
    EXPECT_EQ(out, 0.0);
}

TEST(VirtualPoint, VerticalBelowTheNearZeroThreshold) {
    // An x difference of 5e-14 still counts as vertical; 1e-12 does not.
    EXPECT_EQ(seg(1, 0, 1 + 5e-14, 3).vertical, 1);
    VirtualPoint s = seg(1, 0, 1 + 1e-12, 3);
    EXPECT_EQ(s.vertical, 0);
    VirtualPoint t = seg(0, 1, 2, 5);
    EXPECT_DOUBLE_EQ(t.slope, 2.0);
    EXPECT_DOUBLE_EQ(t.intercept, 1.0);
}

class OutlineTest : public MarkerTest {
protected:
    // First vertex of each segment, in ring order.
    static std::vector<XY> starts(const VirtualObj& v) {
        std::vector<XY> out;
        for (const VirtualPoint& s : v.segments()) out.push_back({s.x1, s.y1});
        return out;
    }
    // Uses exact equality, so the ring must be closed with the very same coordinates and not just
    // nearly the same.
    static void expect_ring(const VirtualObj& v) {
        const auto& s = v.segments();
        for (std::size_t i = 0; i < s.size(); ++i) {
            const VirtualPoint& next = s[(i + 1) % s.size()];
            EXPECT_EQ(s[i].x2, next.x1);
            EXPECT_EQ(s[i].y2, next.y1);
            EXPECT_FALSE(s[i].x1 == s[i].x2 && s[i].y1 == s[i].y2) << "zero-length segment " << i;
        }
    }
};

// The rectangle's points run (0,0), (4,0), (4,3), (0,3). Segments start from the last point, (0,
// 3), and the fourth starts from the first, (0, 0).
TEST_F(OutlineTest, VerticesInReverseOrderClosingFromFirstToLast) {
    VirtualObj v;
    v.build(rect_piece(0, 0, 4, 3));
    auto s = starts(v);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_DOUBLE_EQ(s[0].x, 0);
    EXPECT_DOUBLE_EQ(s[0].y, 3);
    EXPECT_DOUBLE_EQ(s[3].x, 0);
    EXPECT_DOUBLE_EQ(s[3].y, 0);
    // The last node closes the ring from the piece's first point to its last.
    EXPECT_DOUBLE_EQ(v.segments()[3].x2, 0);
    EXPECT_DOUBLE_EQ(v.segments()[3].y2, 3);
    expect_ring(v);
}

TEST_F(OutlineTest, SegmentCounts) {
    struct Case {
        const char* name;
        std::vector<V> pts;
        std::size_t segments;
    };
    // A closing point equal to the first point, or a repeated vertex, adds no segment. Outlines
    // with no area to enclose (a single point, coincident points, only arc starts) build empty.
    // Two distinct points give a segment there and one back.
    const std::vector<Case> cases = {
        {"last point equals the first", {{0, 0}, {4, 0}, {4, 3}, {0, 0}}, 3},
        {"repeated vertex", {{0, 0}, {4, 0}, {4, 0}, {4, 3}}, 3},
        {"open outline is closed anyway", {{0, 0}, {4, 0}, {4, 3, 'O'}}, 3},
        {"one rounded corner: 12 samples, arc end once",
         {{0, 0}, {2, 0, 'X'}, {3, 0, 'C'}, {3, 1}, {3, 3}, {0, 3}},
         15},
        {"arc closing the outline",
         {{0, 3, 'X'}, {0, 0, 'C'}, {3, 0}, {3, 3}},
         13},
        {"single point", {{1, 1}}, 0},
        {"all points on one spot", {{1, 1}, {1, 1}, {1, 1}}, 0},
        {"arc starts only", {{0, 0, 'X'}, {1, 0, 'X'}}, 0},
        {"two points: there and back", {{0, 0}, {1, 0}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualObj v;
        v.build(piece(c.pts));
        EXPECT_EQ(v.segments().size(), c.segments);
        // An empty outline has no ring to check.
        if (!v.empty()) expect_ring(v);
    }
}

TEST_F(OutlineTest, ArcSamplesLieOnTheArc) {
    VirtualObj v;
    v.build(piece({{0, 0}, {2, 0, 'X'}, {3, 0, 'C'}, {3, 1}, {3, 3}, {0, 3}}));
    // Samples of the quarter ellipse centred at (2, 1) with radii 1, 1.
    for (const VirtualPoint& s : v.segments()) {
        // Keeps only segment starts strictly between the arc's ends (2, 0) and (3, 1), so the
        // straight-edge vertices are left out.
        if (s.x1 > 2 && s.x1 < 3 && s.y1 < 1) {
            EXPECT_NEAR(std::hypot(s.x1 - 2, s.y1 - 1), 1.0, 1e-12);
        }
    }
}

TEST_F(OutlineTest, DistanceBetweenOutlines) {
    struct Case {
        const char* name;
        std::vector<V> a, b;
        double dx, dy;
        std::optional<double> want;
    };
    auto sq = [](double x, double y, double w, double h) {
        return std::vector<V>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    };
    // a.distance(b) is how far a moves along (dx, dy) before touching b. In the slanted case, b's
    // edge from (3, -2) to (5, 3) has x = 3 + 0.4 * (y + 2). It is reached at x 3.8 by the corner
    // (1, 0) and at 4.2 by (1, 1), so the nearer gap, 2.8, wins.
    const std::vector<Case> cases = {
        {"collinear vertical edges, gap 2", sq(0, 0, 1, 1), sq(0, 3, 1, 1), 0, 1, 2.0},
        {"collinear vertical edges, moving away", sq(0, 0, 1, 1), sq(0, 3, 1, 1), 0, -1, std::nullopt},
        {"beside the path", sq(0, 0, 1, 1), sq(2, 3, 1, 1), 0, 1, std::nullopt},
        {"staggered squares", sq(0, 0, 2, 2), sq(5, 1, 2, 2), 1, 0, 3.0},
        {"vertex into a slanted edge", sq(0, 0, 1, 1), {{3, -2}, {7, -2}, {7, 3}, {5, 3}}, 1, 0, 2.8},
        {"touching faces", sq(0, 0, 1, 1), sq(1, 0, 1, 1), 1, 0, 0.0},
        {"far along the marker", sq(402.3, 0, 2, 2), sq(400, 0, 2, 2), -1, 0, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualObj a, b;
        a.build(piece(c.a));
        b.build(piece(c.b));
        double out = -1;
        bool hit = a.distance(b, c.dx, c.dy, out);
        ASSERT_EQ(hit, c.want.has_value());
        if (hit) {
            EXPECT_NEAR(out, *c.want, 1e-9);
        }
    }
}

TEST_F(OutlineTest, OverlapOfOutlines) {
    struct Case {
        const char* name;
        std::vector<V> a, b;
        double ax, ay;
        bool want;
    };
    auto sq = [](double x, double y, double w, double h) {
        return std::vector<V>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    };
    // Faces or corners that only touch do not overlap, but shifting a by 0.1 into a flush face
    // does. A square sitting in an L's notch touches the inner edges without overlapping.
    const std::vector<Case> cases = {
        {"flush faces", sq(0, 0, 2, 1), sq(2, 0, 2, 1), 0, 0, false},
        {"shared corner", sq(0, 0, 1, 1), sq(1, 1, 1, 1), 0, 0, false},
        {"aligned rectangles overlapping", sq(0, 0, 2, 1), sq(1, 0, 2, 1), 0, 0, true},
        {"flush, then stepped into", sq(0, 0, 2, 1), sq(2, 0, 2, 1), 0.1, 0, true},
        {"identical", sq(0, 0, 2, 1), sq(0, 0, 2, 1), 0, 0, true},
        {"contained", sq(0, 0, 1, 1), sq(-1, -1, 4, 4), 0, 0, true},
        {"crossing bars", sq(0, 1, 4, 1), sq(1, 0, 1, 4), 0, 0, true},
        {"apart", sq(0, 0, 1, 1), sq(3, 0, 1, 1), 0, 0, false},
        {"in the notch of an L", sq(0.5, 0.5, 1, 1), {{0, 0}, {3, 0}, {3, 0.5}, {0.5, 0.5}, {0.5, 3}, {0, 3}}, 0, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualObj a, b;
        a.build(piece(c.a));
        b.build(piece(c.b));
        EXPECT_EQ(outlines_overlap(a, b, c.ax, c.ay), c.want);
        // Swapping the outlines and negating the shift must give the same answer.
        EXPECT_EQ(outlines_overlap(b, a, -c.ax, -c.ay), c.want);
    }
}

}  // namespace
}  // namespace kes
