#include "shell/curve_input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/point.h"

namespace kes {
namespace {

TEST(CurveInput, ContinueDirection) {
    struct Case {
        XY a, c, e, expected;
    };
    const Case cases[] = {
        {{0, 0}, {1, 0}, {1, 2}, {3, 0}},        // on along A-C by |C-E|
        {{1, 1}, {1, 3}, {4, 7}, {1, 8}},        // straight up, |C-E| = 5
        {{2, 2}, {0, 0}, {0, std::sqrt(2.0)}, {-1, -1}},
        {{0, 0}, {1, 0}, {1, 0}, {1, 0}},        // E on C: no step
    };
    for (const Case& c : cases) {
        XY q = continue_direction(c.a, c.c, c.e);
        EXPECT_NEAR(q.x, c.expected.x, 1e-12);
        EXPECT_NEAR(q.y, c.expected.y, 1e-12);
    }
}

TEST(CurveInput, AutoArcControlTakesSixTenths) {
    XY q{3, 6};  // |C - Q| = 5
    auto_arc_control({0, 1}, {0, 2}, q);
    EXPECT_NEAR(q.x, 0, 1e-12);
    EXPECT_NEAR(q.y, 5, 1e-12);

    point p;
    p.data->set_xy(4, 0);  // |C - P| = 4 from C = (4, 4)
    auto_arc_point({0, 4}, {4, 4}, &p);
    EXPECT_NEAR(p.x(), 6.4, 1e-12);
    EXPECT_NEAR(p.y(), 4, 1e-12);
    auto_arc_point({0, 4}, {4, 4}, nullptr);
}

}  // namespace
}  // namespace kes
