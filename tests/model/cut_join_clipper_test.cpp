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
        double a = (i + jitter(rng)) * kTwoPi / n;
        double r = radius(rng);
        out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    if (rng() % 2) std::reverse(out.begin(), out.end());
    return out;
}

ClipperLib::Path to_path(const std::vector<XY>& pts) {
    ClipperLib::Path p;
    for (XY q : pts)
        p.push_back({static_cast<ClipperLib::cInt>(std::llround(q.x * 1e9)),
                     static_cast<ClipperLib::cInt>(std::llround(q.y * 1e9))});
    return p;
}

using CutJoinClipperTest = ModelTest;

TEST_F(CutJoinClipperTest, JoinedAreaMatchesTheUnion) {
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
        ASSERT_EQ(cut_join(a, b, 'J', &sink), 1);
        ASSERT_FALSE(sink.created.empty());
        // The outer outline runs counter-clockwise (negative area), each gap it encloses
        // clockwise: together they enclose the union.
        double ours = 0.0;
        std::vector<double> areas;
        for (object* o : sink.created) {
            areas.push_back(signed_area(o));
            ours -= areas.back();
        }
        EXPECT_LT(*std::min_element(areas.begin(), areas.end()), 0.0);

        ClipperLib::Clipper clipper;
        clipper.AddPath(to_path(pa), ClipperLib::ptSubject, true);
        clipper.AddPath(to_path(pb), ClipperLib::ptClip, true);
        ClipperLib::Paths solution;
        ASSERT_TRUE(clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero));
        double theirs = 0.0;
        for (const ClipperLib::Path& p : solution) theirs += ClipperLib::Area(p);
        theirs = std::fabs(theirs) / 1e18;
        EXPECT_NEAR(ours, theirs, 1e-6 * theirs) << ::testing::PrintToString(areas);
    }
}

}  // namespace
}  // namespace kes
