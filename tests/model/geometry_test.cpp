/*
 * Checks the geometry helpers against tables of worked cases. The cases cover near-equality to a
 * number of digits, betweenness on a range and a segment, distances with their nearest points,
 * angles kept within a turn, and line and circle intersections. Each table row goes through the
 * function with its inputs streamed into the failure message, so a failing row can be found.
 * Several calls share the same x and y out-parameters, so each expectation reads what the call
 * just before it left there.
 */
#include "model/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/point.h"
#include "platform/reporting.h"

namespace kes {
namespace {

TEST(Geometry, NearEqual) {
    struct Case {
        double a, b;
        int digits;
        bool equal;
    } cases[] = {
        {1e-14, 0, 0, true},        {1e-12, 0, 0, false},           {1000000.00000001, 1000000, 0, true},
        {1000000.000001, 1000000, 0, false}, {1.001, 1.0, 3, true}, {1.01, 1.0, 3, false},
        {0, 0, 0, true},            {-1e-14, 0, 0, true},           {1e-14, 2e-14, 0, false},
        {-3.0, 3.0, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(near_equal(c.a, c.b, c.digits), c.equal) << c.a << " " << c.b;
}

TEST(Geometry, Betweenness) {
    // The bounds may come in either order: 3 then 1 still holds 1 inclusively, while the strict
    // form rejects a value equal to a bound.
    EXPECT_TRUE(is_between_inclusive(3, 1, 1));
    EXPECT_FALSE(is_between_inclusive(1, 3, 3.5));
    EXPECT_TRUE(is_strictly_between(3, 1, 2));
    EXPECT_FALSE(is_strictly_between(1, 3, 3));
    EXPECT_TRUE(point_between(1, 1, 2, 0, 0, 2));
    struct Case {
        double x1, y1, x2, y2, px, py;
        bool inside;
    } cases[] = {
        {0, 0, 4, 0, 2, 0, true},   {0, 0, 4, 0, 4, 0, false}, {0, 0, 0, 4, 0, 1, true},
        {0, 0, 0, 4, 0, 5, false},  {0, 0, 4, 4, 2, 2, true},  {0, 0, 4, 4, 2, 2.5, false},
        {0, 0, 4, 4, 5, 5, false},  {0, 0, 4, 2, 0, 3, false},
    };
    // An end of the segment counts as outside (4,0 on 0,0 to 4,0), and a point off the line fails
    // even when both coordinates are in range (2,2.5 beside the diagonal).
    for (const Case& c : cases)
        EXPECT_EQ(inside_segment_xy(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.inside) << c.px << "," << c.py;
}

TEST(Geometry, Distances) {
    RecordingReporter r;
    // Kind 'A' gives the straight distance (3 and 4 make 5), 'H' the x span and 'V' the y span; an
    // unknown kind gives 0 and records one error.
    EXPECT_EQ(distance_by_kind(r, 0, 0, 3, 4, 'A'), 5);
    EXPECT_EQ(distance_by_kind(r, 0, 0, 3, 4, 'H'), 3);
    EXPECT_EQ(distance_by_kind(r, 0, 0, 3, 4, 'V'), 4);
    EXPECT_EQ(distance_by_kind(r, 0, 0, 3, 4, 'Z'), 0.0);
    EXPECT_EQ(r.texts("error"), (std::vector<std::string>{"System error: file=tools line=1509"}));
    // 1 to -2 is 3 across and 1 to 3 is 2 up, so 5.
    EXPECT_EQ(manhattan_distance(1, 1, -2, 3), 5);

    double x, y;
    // Point 5,1 lies past the segment's end 2,0, so that end is nearest: sqrt(9+1), and 3+1 = 4 in
    // the Manhattan form.
    EXPECT_NEAR(point_segment_distance(5, 1, 0, 0, 2, 0, x, y), std::sqrt(10.0), 1e-12);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(point_segment_manhattan({5, 1}, {0, 0}, {2, 0}, x, y), 4);
    EXPECT_NEAR(point_segment_distance(1, 3, 0, 0, 2, 0, x, y), 3, 1e-12);
    EXPECT_EQ(x, 1);
    // The foot of 0,2 on the diagonal is 1,1, giving sqrt(2) straight and 1+1 = 2 in the Manhattan
    // form.
    EXPECT_NEAR(point_segment_distance(0, 2, 0, 0, 2, 2, x, y), std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    EXPECT_NEAR(point_segment_manhattan({0, 2}, {0, 0}, {2, 2}, x, y), 2, 1e-12);
    EXPECT_EQ(point_segment_manhattan({0, 0}, {0, 0}, {2, 2}, x, y), 0);
    // On the vertical segment the foot of 3,1 is 0,1, so 3 across and y reported as 1.
    EXPECT_EQ(point_segment_manhattan({3, 1}, {0, 0}, {0, 4}, x, y), 3);
    EXPECT_EQ(y, 1);
    // Equal distances to both ends: B.
    point_segment_distance(1, 5, 0, 0, 2, 0, x, y);
    EXPECT_EQ(x, 1);
    point_segment_distance(-1, 0, 1, -1, 1, 1, x, y);
    EXPECT_EQ(x, 1);
}

TEST(Geometry, Angles) {
    // Angles run counter-clockwise from +x: straight down is 3π/2, left is π, and the zero vector
    // gives π/2.
    EXPECT_DOUBLE_EQ(vector_angle(0, 0, 0, -1), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(vector_angle(0, 0, 0, 0), kPi / 2);
    EXPECT_DOUBLE_EQ(vector_angle(0, 0, -1, 0), kPi);
    // A tiny negative y gives just under 2π, never a negative angle.
    double a = vector_angle(0, 0, 1, -1e-20);
    EXPECT_GE(a, 0.0);
    EXPECT_NEAR(a, kTwoPi, 1e-12);
    EXPECT_EQ(vector_angle(0, 0, 1e-15, 1e-15), 0.0);
    // Normalizing lands in 0 to 2π with 2π itself kept; NaN and infinity pass through unchanged.
    EXPECT_DOUBLE_EQ(normalize_angle(-kPi / 2), 3 * kPi / 2);
    EXPECT_NEAR(normalize_angle(5 * kPi), kPi, 1e-12);
    EXPECT_EQ(normalize_angle(kTwoPi), kTwoPi);
    EXPECT_TRUE(std::isnan(normalize_angle(NAN)));
    EXPECT_TRUE(std::isinf(normalize_angle(INFINITY)));
    double big = normalize_angle(1e20);
    EXPECT_GE(big, 0.0);
    EXPECT_LE(big, kTwoPi);
    EXPECT_TRUE(turn_less_than_pi(0, 0, 1, 0, 1, 1));
    EXPECT_FALSE(turn_less_than_pi(0, 0, 1, 0, 1, -1));
    XY r = rotate_vector(1, 0, kPi / 2);
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);
    point p, q;
    p.data->set_xy(1, 1);
    polar_from(&p, 2, kPi, &q);
    EXPECT_NEAR(q.x(), -1, 1e-12);
    EXPECT_NEAR(q.y(), 1, 1e-12);
}

TEST(Geometry, LineIntersections) {
    double x = 9, y = 9;
    // As segments, 0,0 to 4,0 and 2,1 to 2,3 miss, giving 0 with x cleared; as infinite lines they
    // meet at 2,0.
    EXPECT_EQ(line_intersection(0, 0, 4, 0, 2, 1, 2, 3, true, x, y), 0);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(line_intersection(0, 0, 4, 0, 2, 1, 2, 3, false, x, y), 1);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 0);
    x = y = 9;
    // Parallel lines give 0, and the 9s preset show both outputs are overwritten with 0.
    EXPECT_EQ(line_intersection(0, 0, 1, 1, 0, 1, 1, 2, false, x, y), 0);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(line_intersection(0, 0, 0, 1, 3, 0, 3, 1, false, x, y), 0);
    EXPECT_EQ(line_intersection(0, 0, 2, 2, 0, 2, 2, 0, true, x, y), 1);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
    EXPECT_EQ(line_intersection_xy(1, 0, 1, 5, 0, 0, 2, 2, x, y), 1);
    EXPECT_DOUBLE_EQ(y, 1);
    EXPECT_EQ(line_intersection_xy(0, 0, 2, 2, 0, 1, 2, 3, x, y), 0);
    point a, b, c, d, p;
    a.data->set_xy(0, 0);
    b.data->set_xy(1, 1);
    c.data->set_xy(0, 1);
    d.data->set_xy(1, 2);
    p.data->set_xy(7, 7);
    // Parallel lines through points leave the result point untouched at 7,7.
    EXPECT_EQ(line_intersection_points(&a, &b, &c, &d, &p), 0);
    EXPECT_EQ(p.x(), 7);
}

TEST(Geometry, CircleIntersections) {
    double x1, y1, x2, y2;
    // Unit circles at 0,0 and 2,0 touch at 1,0; a touch is reported as two points, both with x 1
    // and y near 0, not NaN.
    EXPECT_EQ(circle_intersection(0, 0, 1, 2, 0, 1, x1, y1, x2, y2), 2);
    EXPECT_NEAR(x1, 1, 1e-12);
    EXPECT_NEAR(x2, 1, 1e-12);
    EXPECT_NEAR(y1, 0, 1e-7);
    EXPECT_FALSE(std::isnan(y1));
    EXPECT_EQ(circle_intersection(0, 0, 1, 3, 0, 1, x1, y1, x2, y2), 0);
    EXPECT_EQ(x1, 0.0);
    EXPECT_EQ(circle_intersection(0, 0, 5, 1, 0, 1, x1, y1, x2, y2), 0);  // one inside the other
    EXPECT_EQ(circle_intersection(0, 0, 1, 0, 0, 1, x1, y1, x2, y2), 0);  // concentric
    // Radius-5 circles at 0,0 and 6,0 meet at 3,±4, since 9+16 = 25 from either centre.
    EXPECT_EQ(circle_intersection(0, 0, 5, 6, 0, 5, x1, y1, x2, y2), 2);
    EXPECT_NEAR(x1, 3, 1e-12);
    EXPECT_NEAR(y1, 4, 1e-12);
    EXPECT_NEAR(y2, -4, 1e-12);
    // Touching circles whose rounding would take the root below zero.
    EXPECT_EQ(circle_intersection(0.1, 0.2, 0.3, 0.1 + 0.7, 0.2, 0.4, x1, y1, x2, y2), 2);
    EXPECT_FALSE(std::isnan(x1) || std::isnan(y1));
}

}  // namespace
}  // namespace kes
