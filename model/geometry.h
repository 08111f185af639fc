#pragma once
// Plane geometry on reals in inches, y up; angles in radians counter-clockwise from +x.
// Nothing here keeps state.
#include <limits>

namespace kes {

class Reporter;
struct point;

struct XY {
    double x = 0.0;
    double y = 0.0;
};

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kLargestReal = std::numeric_limits<double>::max();

// Equal to `digits` significant digits (13 when digits is 0). A value below the
// tolerance counts as equal to an exact 0.
bool near_equal(double a, double b, int digits = 0);
bool is_same_point(const point* p, const point* q);
bool same_xy(double x1, double y1, double x2, double y2);

// Whether `value` lies between the ends, in either order.
bool is_between_inclusive(double end1, double end2, double value);
bool is_strictly_between(double end1, double end2, double value);
bool point_between(double x, double y, double x1, double y1, double x2, double y2);
// (px, py) on the segment strictly between its ends.
bool inside_segment_xy(double x1, double y1, double x2, double y2, double px, double py);
bool point_inside_segment(const point* a, const point* b, const point* p);

double distance_xy(double x1, double y1, double x2, double y2);
double point_distance(const point* p, const point* q);
double manhattan_distance(double x1, double y1, double x2, double y2);
// 'A' Euclidean, 'H' horizontal, 'V' vertical.
double distance_by_kind(Reporter& reporter, double x1, double y1, double x2, double y2, int kind);
// Euclidean distance from P to segment AB and its nearest point.
double point_segment_distance(double px, double py, double ax, double ay, double bx, double by,
                              double& out_x, double& out_y);
double foot_on_segment(const point* p, const point* a, const point* b, point* q);
// The same search with Manhattan distances; returns the distance.
double point_segment_manhattan(XY p, XY a, XY b, double& out_x, double& out_y);

double vector_angle(double x1, double y1, double x2, double y2);
double point_angle(const point* p, const point* q);
// Into [0, 2π]; 2π stays 2π. A non-finite value comes back unchanged.
double normalize_angle(double a);
// True when c lies to the left of the direction a→b.
bool turn_less_than_pi(double ax, double ay, double bx, double by, double cx, double cy);
void polar_offset(double x, double y, double d, double a, double& out_x, double& out_y);
void polar_point(double x, double y, double d, double a, point* p);
void polar_from(const point* p, double d, double a, point* q);
XY rotate_vector(double x, double y, double a);

// Line 1-2 with line 3-4; with `bounded` the point must lie in both segments' ranges.
// Result 1 with the point, else 0 with the outputs 0.0.
int line_intersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, bool bounded, double& out_x, double& out_y);
int line_intersection_xy(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                         double y4, double& out_x, double& out_y);
// On points; P is left unchanged for parallel lines.
int line_intersection_points(const point* a, const point* b, const point* c, const point* d, point* p);
// 0 when the circles do not meet (concentric circles never do), else 2.
int circle_intersection(double x1, double y1, double r1, double x2, double y2, double r2, double& ox1,
                        double& oy1, double& ox2, double& oy2);

}  // namespace kes
