/*
 * Plane helpers: tolerant comparisons built on near_equal's relative test, and distances from a
 * point to a segment, both straight-line and Manhattan. It also gives angles folded into 0 to 2
 * pi, polar placement, and line and circle intersections. The forms that take point objects read
 * their coordinates, delegate to the XY or double forms, and write any result through set_xy.
 */
#include "model/geometry.h"

#include <algorithm>
#include <cmath>

#include "model/point.h"
#include "platform/reporting.h"

namespace kes {

namespace {

// The foot of the perpendicular from P on the line through A and B (A != B).
XY perpendicular_foot(XY p, XY a, XY b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    // t is the projection of AP on AB divided by AB's squared length. P (1,3) on the line from
    // (0,0) to (4,0) gives t = 0.25 and foot (1,0).
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    return {a.x + t * dx, a.y + t * dy};
}

}  // namespace

bool near_equal(double a, double b, int digits) {
    // The test is relative: |a - b| may be at most max(|a|, |b|) / 10^digits. With digits 3, 1000
    // and 1000.9 are equal, since 0.9 <= 1.0009.
    double c = digits == 0 ? 1e13 : std::pow(10.0, digits);
    double m = std::max(std::fabs(a), std::fabs(b));
    // Against an exact zero the relative test fails for every nonzero value, so a value smaller
    // than 1 / 10^digits counts as zero.
    if (m < 1.0 / c && (a == 0.0 || b == 0.0)) return true;
    return std::fabs(a - b) <= m / c;
}

bool same_xy(double x1, double y1, double x2, double y2) { return near_equal(x1, x2) && near_equal(y1, y2); }

bool is_same_point(const point* p, const point* q) { return same_xy(p->x(), p->y(), q->x(), q->y()); }

bool is_between_inclusive(double end1, double end2, double value) {
    return (end1 <= value && value <= end2) || (end2 <= value && value <= end1);
}

bool is_strictly_between(double end1, double end2, double value) {
    // A value nearly equal to either end is not strictly between.
    if (near_equal(value, end1) || near_equal(value, end2)) return false;
    return (end1 < value && value < end2) || (end2 < value && value < end1);
}

bool point_between(double x, double y, double x1, double y1, double x2, double y2) {
    return is_between_inclusive(x1, x2, x) && is_between_inclusive(y1, y2, y);
}

bool inside_segment_xy(double x1, double y1, double x2, double y2, double px, double py) {
    // When p shares an end's x, only a vertical segment can hold it. The same reasoning applies to
    // y below.
    if (near_equal(px, x1) || near_equal(px, x2)) return near_equal(x1, x2) && is_strictly_between(y1, y2, py);
    if (near_equal(py, y1) || near_equal(py, y2)) return near_equal(y1, y2) && is_strictly_between(x1, x2, px);
    // Equal slopes from p to both ends put p on the line. For (0,0) to (4,2) with p (2,1), both
    // slopes are 0.5 and p is strictly inside.
    double s1 = (y1 - py) / (x1 - px);
    double s2 = (py - y2) / (px - x2);
    return near_equal(s1, s2) && is_strictly_between(x1, x2, px) && is_strictly_between(y1, y2, py);
}

bool point_inside_segment(const point* a, const point* b, const point* p) {
    return inside_segment_xy(a->x(), a->y(), b->x(), b->y(), p->x(), p->y());
}

double distance_xy(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }

double point_distance(const point* p, const point* q) { return distance_xy(p->x(), p->y(), q->x(), q->y()); }

double manhattan_distance(double x1, double y1, double x2, double y2) {
    return std::fabs(x1 - x2) + std::fabs(y1 - y2);
}

double distance_by_kind(Reporter& reporter, double x1, double y1, double x2, double y2, int kind) {
    switch (kind) {
        case 'A': return distance_xy(x1, y1, x2, y2);
        case 'H': return std::fabs(x2 - x1);
        case 'V': return std::fabs(y2 - y1);
        // Any other kind is reported as a system error and measures 0.
        default: system_error(reporter, "tools", 1509); return 0.0;
    }
}

double point_segment_distance(double px, double py, double ax, double ay, double bx, double by,
                              double& out_x, double& out_y) {
    double fx, fy, d;
    // Vertical and horizontal segments take their foot directly. Other segments use the
    // perpendicular foot.
    if (near_equal(ax, bx)) {
        fx = bx;
        fy = py;
        d = std::fabs(px - bx);
    } else if (near_equal(ay, by)) {
        fx = px;
        fy = by;
        d = std::fabs(py - by);
    } else {
        XY f = perpendicular_foot({px, py}, {ax, ay}, {bx, by});
        fx = f.x;
        fy = f.y;
        d = distance_xy(px, py, fx, fy);
    }
    if (inside_segment_xy(ax, ay, bx, by, fx, fy)) {
        out_x = fx;
        out_y = fy;
        return d;
    }
    // When the foot is outside the segment, the nearer end wins, and a tie goes to b. For (0,0) to
    // (10,0) and p (12,3), the foot (12,0) is outside, so b at about 3.61 is chosen over a at
    // about 12.37.
    double da = distance_xy(px, py, ax, ay);
    double db = distance_xy(px, py, bx, by);
    if (da < db) {
        out_x = ax;
        out_y = ay;
        return da;
    }
    out_x = bx;
    out_y = by;
    return db;
}

double foot_on_segment(const point* p, const point* a, const point* b, point* q) {
    double x, y;
    double d = point_segment_distance(p->x(), p->y(), a->x(), a->y(), b->x(), b->y(), x, y);
    // q is optional. Without it only the distance is returned.
    if (q) q->data->set_xy(x, y);
    return d;
}

double point_segment_manhattan(XY p, XY a, XY b, double& out_x, double& out_y) {
    // Exact equality is checked here, not near_equal.
    if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y)) {
        out_x = p.x;
        out_y = p.y;
        return 0.0;
    }
    if (near_equal(a.x, b.x) && is_strictly_between(a.y, b.y, p.y)) {
        out_x = a.x;
        out_y = p.y;
        return std::fabs(p.x - a.x);
    }
    if (near_equal(a.y, b.y) && is_strictly_between(a.x, b.x, p.x)) {
        out_x = p.x;
        out_y = a.y;
        return std::fabs(p.y - a.y);
    }
    if (!near_equal(a.x, b.x) && !near_equal(a.y, b.y)) {
        // A slanted segment uses the perpendicular foot, and the distance to that foot is measured
        // in Manhattan terms.
        XY f = perpendicular_foot(p, a, b);
        if (is_strictly_between(a.x, b.x, f.x) && is_strictly_between(a.y, b.y, f.y)) {
            out_x = f.x;
            out_y = f.y;
            return manhattan_distance(p.x, p.y, f.x, f.y);
        }
    }
    double da = manhattan_distance(p.x, p.y, a.x, a.y);
    double db = manhattan_distance(p.x, p.y, b.x, b.y);
    if (da < db) {
        out_x = a.x;
        out_y = a.y;
        return da;
    }
    out_x = b.x;
    out_y = b.y;
    return db;
}

double normalize_angle(double a) {
    if (!std::isfinite(a)) return a;
    // Far outside the range the loops below would take too long.
    if (std::fabs(a) > 100.0 * kTwoPi) a = std::fmod(a, kTwoPi);
    while (a < 0.0) a += kTwoPi;
    while (a > kTwoPi) a -= kTwoPi;
    return a;
}

double vector_angle(double x1, double y1, double x2, double y2) {
    // Equal x answers straight up or down without atan2. This gives pi/2 whenever y2 >= y1, which
    // includes identical points.
    if (x2 == x1) return y2 >= y1 ? kPi / 2.0 : 3.0 * kPi / 2.0;
    double dx = x2 - x1, dy = y2 - y1;
    if (near_equal(dx, 0.0) && near_equal(dy, 0.0)) return 0.0;
    return normalize_angle(std::atan2(dy, dx));
}

double point_angle(const point* p, const point* q) { return vector_angle(p->x(), p->y(), q->x(), q->y()); }

bool turn_less_than_pi(double ax, double ay, double bx, double by, double cx, double cy) {
    // True when C lies counterclockwise of ray AB by less than half a turn. For A (0,0), B (1,0)
    // and C (0,1), the turn is pi/2, so the result is true.
    return normalize_angle(vector_angle(ax, ay, cx, cy) - vector_angle(ax, ay, bx, by)) < kPi;
}

void polar_offset(double x, double y, double d, double a, double& out_x, double& out_y) {
    out_x = x + d * std::cos(a);
    out_y = y + d * std::sin(a);
}

void polar_point(double x, double y, double d, double a, point* p) {
    double ox, oy;
    polar_offset(x, y, d, a, ox, oy);
    p->data->set_xy(ox, oy);
}

void polar_from(const point* p, double d, double a, point* q) { polar_point(p->x(), p->y(), d, a, q); }

XY rotate_vector(double x, double y, double a) {
    // A zero angle returns the input unchanged, free of the round-off of the polar round trip.
    if (a == 0.0) return {x, y};
    double r = std::hypot(x, y);
    double t = std::atan2(y, x) + a;
    return {r * std::cos(t), r * std::sin(t)};
}

int line_intersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, bool bounded, double& out_x, double& out_y) {
    // The outputs are zeroed first, so a 0 return leaves (0,0).
    out_x = out_y = 0.0;
    bool v1 = near_equal(x1, x2), v2 = near_equal(x3, x4);
    double x, y;
    // Two vertical lines, or equal slopes, are parallel or the same line and give no single point.
    if (v1 && v2) return 0;
    if (v1) {
        double m2 = (y3 - y4) / (x3 - x4);
        x = x1;
        y = y3 + (x - x3) * m2;
    } else if (v2) {
        double m1 = (y1 - y2) / (x1 - x2);
        x = x3;
        y = y1 + (x - x1) * m1;
    } else {
        double m1 = (y1 - y2) / (x1 - x2);
        double m2 = (y3 - y4) / (x3 - x4);
        if (near_equal(m1, m2)) return 0;
        double b1 = y1 - x1 * m1, b2 = y3 - x3 * m2;
        // For (0,0)-(2,2) and (0,2)-(2,0): m1 = 1, m2 = -1, b1 = 0, b2 = 2, which gives x = 1 and
        // y = 1.
        x = (b2 - b1) / (m1 - m2);
        y = b1 + m1 * x;
    }
    // The bounded form also needs the point inside both segments' boxes, ends included.
    if (bounded && !(point_between(x, y, x1, y1, x2, y2) && point_between(x, y, x3, y3, x4, y4))) return 0;
    out_x = x;
    out_y = y;
    return 1;
}

int line_intersection_xy(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                         double y4, double& out_x, double& out_y) {
    // Verticality is tested on the difference against zero. That is absolute: true only when the
    // difference is below 1 / 10^digits. On a 0 return the outputs are left unwritten.
    bool v1 = near_equal(x1 - x2, 0.0), v2 = near_equal(x3 - x4, 0.0);
    if (v1 && v2) return 0;
    if (v1) {
        double m2 = (y3 - y4) / (x3 - x4);
        out_x = x1;
        out_y = y3 + (x1 - x3) * m2;
        return 1;
    }
    if (v2) {
        double m1 = (y1 - y2) / (x1 - x2);
        out_x = x3;
        out_y = y1 + (x3 - x1) * m1;
        return 1;
    }
    double m1 = (y1 - y2) / (x1 - x2);
    double m2 = (y3 - y4) / (x3 - x4);
    if (near_equal(m1, m2)) return 0;
    double b1 = y1 - x1 * m1, b2 = y3 - x3 * m2;
    out_x = (b2 - b1) / (m1 - m2);
    out_y = b1 + m1 * out_x;
    return 1;
}

int line_intersection_points(const point* a, const point* b, const point* c, const point* d, point* p) {
    double x, y;
    if (!line_intersection_xy(a->x(), a->y(), b->x(), b->y(), c->x(), c->y(), d->x(), d->y(), x, y)) return 0;
    p->data->set_xy(x, y);
    return 1;
}

int circle_intersection(double x1, double y1, double r1, double x2, double y2, double r2, double& ox1,
                        double& oy1, double& ox2, double& oy2) {
    ox1 = oy1 = ox2 = oy2 = 0.0;
    double d = distance_xy(x1, y1, x2, y2);
    // Concentric circles give no points.
    if (d == 0.0) return 0;
    // Circles that are apart, or one inside the other, give no points.
    if (r1 + r2 < d || r2 > r1 + d || r1 > r2 + d) return 0;
    double m = vector_angle(x1, y1, x2, y2);
    // o is the distance from the first centre to the common chord along the centre line. For
    // centres (0,0) and (8,0) with radius 5, o = 4 and h = 3, giving (4,3) and (4,-3).
    double o = (r1 * r1 - r2 * r2) / (2.0 * d) + d / 2.0;
    double fx, fy;
    polar_offset(x1, y1, o, m, fx, fy);
    // Touching circles can round r1² - o² slightly below 0.
    double h = std::sqrt(std::max(0.0, r1 * r1 - o * o));
    polar_offset(fx, fy, h, m + kPi / 2.0, ox1, oy1);
    polar_offset(fx, fy, h, m - kPi / 2.0, ox2, oy2);
    // Touching circles return 2 with both points the same.
    return 2;
}

}  // namespace kes
