// The joined outlines of random star-shaped polygons enclose the area of their union as
// an independent polygon clipper computes it.
#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "model/cut_join.h"
#include "model/outline_tools.h"
#include "model_fixture.h"

namespace kes {
namespace {

// Keeps the objects cut_join creates, in the order it hands them over.
struct Sink : CreatedObjectSink {
    std::vector<object*> created;
    void add_created(object* o) override { created.push_back(o); }
};

std::vector<XY> random_star(std::mt19937& rng, XY centre) {
    // Every gap between neighbouring rays below pi, so the centre sees the whole outline.
    std::uniform_int_distribution<int> count(5, 40);
    std::uniform_real_distribution<double> jitter(0.0, 0.9), radius(1.0, 3.0);
    const int n = count(rng);
    std::vector<XY> out;
    for (int i = 0; i < n; ++i) {
        // Ray i's angle is (i + jitter) × 2π/n with jitter below 0.9. Neighbours, the last and
        // first included, are therefore less than 1.9 × 2π/n apart, which for n at least 5 is
        // under 0.76π.
        double a = (i + jitter(rng)) * kTwoPi / n;
        double r = radius(rng);
        out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    // A coin flip reverses the order, so both orientations go through cut_join.
    if (rng() % 2) std::reverse(out.begin(), out.end());
    return out;
}

// Scales by 1e9 and rounds onto ClipperLib's integer grid, so areas measured on these paths come
// out 1e18 times too large.
ClipperLib::Path to_path(const std::vector<XY>& pts) {
    ClipperLib::Path p;
    for (XY q : pts)
        p.push_back({static_cast<ClipperLib::cInt>(std::llround(q.x * 1e9)),
                     static_cast<ClipperLib::cInt>(std::llround(q.y * 1e9))});
    return p;
}

using CutJoinClipperTest = ModelTest;

TEST_F(CutJoinClipperTest, JoinedAreaMatchesTheUnion) {
    // A fixed seed makes every round, and any failure, reproducible.
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> shift(-1.5, 1.5);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        drawing.clear();
        std::vector<XY> pa = random_star(rng, {0, 0});
        std::vector<XY> pb = random_star(rng, {shift(rng), shift(rng)});
        object* a = append_new_object(drawing, 'P');
        for (XY q : pa) add_point(a, q.x, q.y, kPointVertex);
        object* b = append_new_object(drawing, 'P');
        for (XY q : pb) add_point(b, q.x, q.y, kPointVertex);
        Sink sink;
        // 1 is cut_join's success code, and a join must produce at least one outline.
        ASSERT_EQ(cut_join(a, b, 'J', &sink), 1);
        ASSERT_FALSE(sink.created.empty());
        // The outer outline runs counter-clockwise (negative area), each gap it encloses
        // clockwise: together they enclose the union.
        double ours = 0.0;
        std::vector<double> areas;
        for (object* o : sink.created) {
            areas.push_back(signed_area(o));
            // Subtracting each signed area adds the outer outline's negative area and takes away
            // each clockwise gap.
            ours -= areas.back();
        }
        // At least one created outline must run counter-clockwise, as the outer one does.
        EXPECT_LT(*std::min_element(areas.begin(), areas.end()), 0.0);

        ClipperLib::Clipper clipper;
        clipper.AddPath(to_path(pa), ClipperLib::ptSubject, true);
        clipper.AddPath(to_path(pb), ClipperLib::ptClip, true);
        ClipperLib::Paths solution;
        // Nonzero filling on both paths makes each star count as filled whatever its orientation.
        ASSERT_TRUE(clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero));
        double theirs = 0.0;
        for (const ClipperLib::Path& p : solution) theirs += ClipperLib::Area(p);
        // Dividing by 1e18 undoes the 1e9 scale on both axes.
        theirs = std::fabs(theirs) / 1e18;
        // The tolerance is relative, and the created outlines' signed areas are printed on
        // failure.
        EXPECT_NEAR(ours, theirs, 1e-6 * theirs) << ::testing::PrintToString(areas);
    }
}

// Convex: points on an ellipse in angle order, or the hull of points on a coarse grid so
// that corners land on each other's edges and outlines touch.
std::vector<XY> random_convex(std::mt19937& rng, bool snapped) {
    std::vector<XY> out;
    if (!snapped) {
        std::uniform_int_distribution<int> count(3, 12);
        std::uniform_real_distribution<double> centre(-2.0, 2.0), radius(0.5, 3.0), unit(0.0, 1.0);
        const XY c{centre(rng), centre(rng)};
        const double rx = radius(rng), ry = radius(rng);
        std::vector<double> angles(static_cast<std::size_t>(count(rng)));
        for (double& a : angles) a = unit(rng) * kTwoPi;
        std::sort(angles.begin(), angles.end());
        // Points on an axis-aligned ellipse, taken in angle order, form a convex polygon with 3 to
        // 12 corners.
        for (double a : angles) out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    } else {
        // 3 to 8 points on a 7 by 7 grid of integers, so corners often land exactly on each
        // other's edges.
        std::uniform_int_distribution<int> count(3, 8), coord(0, 6);
        std::vector<XY> pts(static_cast<std::size_t>(count(rng)));
        for (XY& q : pts) q = {static_cast<double>(coord(rng)), static_cast<double>(coord(rng))};
        // Sorted by x, then y, for the monotone chain; exact duplicates are removed next.
        std::sort(pts.begin(), pts.end(), [](XY l, XY r) { return l.x != r.x ? l.x < r.x : l.y < r.y; });
        pts.erase(std::unique(pts.begin(), pts.end(), [](XY l, XY r) { return l.x == r.x && l.y == r.y; }),
                  pts.end());
        // Monotone chain, collinear points dropped.
        auto turn = [](XY o, XY a, XY b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
        // The first pass builds the lower chain and the second the upper chain over the reversed
        // points. A turn that is not strictly to the left drops the middle point, which also
        // removes collinear points.
        for (int pass = 0; pass < 2; ++pass) {
            const std::size_t base = out.size();
            for (XY q : pts) {
                while (out.size() >= base + 2 && turn(out[out.size() - 2], out.back(), q) <= 0) out.pop_back();
                out.push_back(q);
            }
            // Each chain's last point starts the other chain, so it is dropped to avoid a
            // duplicate. Fewer than three points off a common line leave fewer than three corners.
            out.pop_back();
            std::reverse(pts.begin(), pts.end());
        }
    }
    // A coin flip reverses the order, so both orientations are tried.
    if (rng() % 2) std::reverse(out.begin(), out.end());
    return out;
}

double area_of(const ClipperLib::Paths& paths) {
    double sum = 0.0;
    for (const ClipperLib::Path& p : paths) sum += ClipperLib::Area(p);
    // Summing signed areas first lets ClipperLib's oppositely oriented holes subtract before the
    // magnitude is taken.
    return std::fabs(sum) / 1e18;
}

TEST_F(CutJoinClipperTest, CutKeepsTheAreaAndJoinCoversTheUnion) {
    std::mt19937 rng(20261216);
    int touching = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // Odd rounds use the grid, even rounds the ellipse.
        const bool snapped = round % 2 == 1;
        std::vector<XY> pa = random_convex(rng, snapped), pb = random_convex(rng, snapped);
        // Hulls with fewer than three corners are skipped.
        if (pa.size() < 3 || pb.size() < 3) continue;
        auto make = [&](const std::vector<XY>& pts) {
            object* o = append_new_object(drawing, 'P');
            for (XY q : pts) add_point(o, q.x, q.y, kPointVertex);
            return o;
        };
        ClipperLib::Clipper both;
        both.AddPath(to_path(pa), ClipperLib::ptSubject, true);
        both.AddPath(to_path(pb), ClipperLib::ptClip, true);
        ClipperLib::Paths joined;
        // The union is computed once per round and is the reference for the 'J' pass.
        ASSERT_TRUE(both.Execute(ClipperLib::ctUnion, joined, ClipperLib::pftNonZero, ClipperLib::pftNonZero));
        for (char mode : {'C', 'J'}) {
            SCOPED_TRACE(mode);
            // Each mode starts from a freshly built A and B.
            drawing.clear();
            object* a = make(pa);
            object* b = make(pb);
            // A's area is taken before cut_join runs.
            const double area_a = std::fabs(signed_area(a));
            Sink sink;
            ASSERT_EQ(cut_join(a, b, mode, &sink), 1);
            if (mode == 'C') {
                double pieces = 0.0;
                for (object* o : sink.created) pieces += std::fabs(signed_area(o));
                // Cutting A by B must split A without losing or adding area, however many pieces
                // result.
                EXPECT_NEAR(pieces, area_a, 1e-9 * area_a) << sink.created.size() << " pieces";
                continue;
            }
            // What the joined outlines cover, gaps left open.
            ClipperLib::Clipper cover;
            // Every created outline goes in as a subject of one nonzero union.
            for (object* o : sink.created) {
                std::vector<XY> pts;
                for (const point* p = o->first_point(); p; p = p->next) pts.push_back(p->xy());
                cover.AddPath(to_path(pts), ClipperLib::ptSubject, true);
            }
            ClipperLib::Paths covered;
            ASSERT_TRUE(cover.Execute(ClipperLib::ctUnion, covered, ClipperLib::pftNonZero, ClipperLib::pftNonZero));
            const double want = area_of(joined);
            // Both sides rounded to the clipper's grid the same way.
            EXPECT_NEAR(area_of(covered), want, 1e-7 * want);
        }
        if (snapped) {
            // Corners of B on A's outline: the contacts the grid is there to make.
            for (XY q : pb)
                for (std::size_t i = 0; i < pa.size(); ++i) {
                    XY p0 = pa[i], p1 = pa[(i + 1) % pa.size()];
                    // This is the cross product of edge p0→p1 with p0→q. Zero means q is collinear
                    // with the edge, and the box test keeps it within the segment. Grid
                    // coordinates make the product exact.
                    double cr = (p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x);
                    bool on = cr == 0 && std::min(p0.x, p1.x) <= q.x && q.x <= std::max(p0.x, p1.x) &&
                              std::min(p0.y, p1.y) <= q.y && q.y <= std::max(p0.y, p1.y);
                    if (on) ++touching;
                }
        }
    }
    // Requires enough contacts over the snapped rounds to show that touching outlines are really
    // exercised.
    EXPECT_GT(touching, 40);
}

}  // namespace
}  // namespace kes
