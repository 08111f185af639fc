/*
 * Maps quarter arcs between a unit frame and the drawing, and answers geometric queries on them.
 * ArcFrame holds the affine map from (u, v) to the plane that puts S, C and E at (0, −1), (−1, −1)
 * and (−1, 0), so the arc becomes the third-quadrant quarter of the unit circle. Its inverse turns
 * each query into work on that circle. The point-based helpers take the corner and end as cyclic
 * successors of a start in its object, build a frame, and write results back through set_xy. An
 * arc is intersected with another arc through the second arc's 11 chords, each treated as a line.
 */
#include "model/quarter_arc.h"

#include <algorithm>
#include <cmath>

#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"

namespace kes {

namespace {

bool same(XY a, XY b) { return same_xy(a.x, a.y, b.x, b.y); }

// The nearest point to P on the two segments S-C and C-E: a degenerate arc is taken as
// its control polygon.
XY nearest_on_polygon(XY s, XY c, XY e, XY p) {
    double x1, y1, x2, y2;
    double d1 = point_segment_distance(p.x, p.y, s.x, s.y, c.x, c.y, x1, y1);
    double d2 = point_segment_distance(p.x, p.y, c.x, c.y, e.x, e.y, x2, y2);
    // Ties go to the segment S–C.
    return d1 <= d2 ? XY{x1, y1} : XY{x2, y2};
}

// Direction of unit-frame coordinates; 0 at the origin.
double unit_angle(XY uv) {
    // A point within tolerance of O gets angle 0, so callers send it to the ellipse point at t = 0
    // rather than in a direction set by rounding noise.
    if (near_equal(uv.x, 0.0) && near_equal(uv.y, 0.0)) return 0.0;
    return std::atan2(uv.y, uv.x);
}

ArcFrame frame_of(const object* obj, const point* s, const point** c_out = nullptr, const point** e_out = nullptr) {
    const point* c = cyclic_next_point(obj, s);
    // A missing successor falls back to the previous point, so the frame has two coinciding points
    // and comes out degenerate (zero determinant) instead of needing a null check.
    if (!c) c = s;
    const point* e = cyclic_next_point(obj, c);
    if (!e) e = c;
    if (c_out) *c_out = c;
    if (e_out) *e_out = e;
    return ArcFrame(s->xy(), c->xy(), e->xy());
}

}  // namespace

const std::array<ArcSampleEntry, kArcSamples>& arc_table() {
    // Built once by the lambda on the first call; in C++11 and later, initialising a static local
    // is thread-safe.
    static const std::array<ArcSampleEntry, kArcSamples> table = [] {
        std::array<ArcSampleEntry, kArcSamples> t{};
        // Eleven equal steps over a quarter turn: entry 0 is −π/2 (S in the unit frame) and entry
        // 11 is −π (E).
        const double step = (kPi / 2.0) / 11.0;
        for (int i = 0; i < kArcSamples; ++i) {
            double a = -kPi / 2.0 - i * step;
            t[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
        }
        return t;
    }();
    return table;
}

// Gives the start and end parameters of an arc's chords: an arc start sits at S's angle, a corner
// at E's.
double arc_kind_angle(char kind) {
    if (kind == kPointArcStart) return -kPi / 2.0;
    if (kind == kPointCorner) return -kPi;
    return 0.0;
}

// With a = S − C, b = E − C and O = S + E − C, map(0, −1) = O − b = S, map(−1, 0) = O − a = E and
// map(−1, −1) = C. det is the cross product a × b, under 1e-7 in magnitude when the three points
// are nearly collinear.
ArcFrame::ArcFrame(XY s_, XY c_, XY e_) : s(s_), c(c_), e(e_) {
    a_ = {s.x - c.x, s.y - c.y};
    b_ = {e.x - c.x, e.y - c.y};
    o_ = {s.x + e.x - c.x, s.y + e.y - c.y};
    det_ = a_.x * b_.y - b_.x * a_.y;
    degenerate_ = std::fabs(det_) < 1e-7;
}

XY ArcFrame::map(double u, double v) const { return {a_.x * u + b_.x * v + o_.x, a_.y * u + b_.y * v + o_.y}; }

bool ArcFrame::unmap(XY w, XY& uv) const {
    if (degenerate_) return false;
    double rx = w.x - o_.x, ry = w.y - o_.y;
    // Cramer's rule on a·u + b·v = w − O. Example: S (1, 0), C (0, 0) and E (0, 1) give a (1, 0),
    // b (0, 1), O (1, 1) and det 1, and w = S unmaps to (0, −1).
    uv = {(rx * b_.y - b_.x * ry) / det_, (a_.x * ry - rx * a_.y) / det_};
    return true;
}

XY ArcFrame::sample(int i) const {
    // The ends are returned as given, not through the map, so samples 0 and 11 match S and E bit
    // for bit.
    if (i <= 0) return s;
    if (i >= kArcSamples - 1) return e;
    const ArcSampleEntry& t = arc_table()[static_cast<std::size_t>(i)];
    return map(t.c, t.s);
}

const point* arc_end(const object* obj, const point* corner) { return cyclic_next_point(obj, corner); }

void arc_map(double& u, double& v, const point* s, const point* c, const point* e) {
    XY w = ArcFrame(s->xy(), c->xy(), e->xy()).map(u, v);
    u = w.x;
    v = w.y;
}

void arc_map_point(point* p, const point* s, const point* c, const point* e) {
    XY w = ArcFrame(s->xy(), c->xy(), e->xy()).map(p->x(), p->y());
    p->data->set_xy(w.x, w.y);
}

void arc_point_from_unit(const object* obj, point* p, const point* s, const point* c) {
    const point* e = cyclic_next_point(obj, c);
    // Does nothing when the corner has no successor.
    if (e) arc_map_point(p, s, c, e);
}

void arc_sample(double& x, double& y, const point* s, const point* c, const point* e, int i) {
    XY w = ArcFrame(s->xy(), c->xy(), e->xy()).sample(i);
    x = w.x;
    y = w.y;
}

int arc_unmap(double& x, double& y, const point* s, const point* c, const point* e) {
    XY uv;
    if (!ArcFrame(s->xy(), c->xy(), e->xy()).unmap({x, y}, uv)) return 0;
    x = uv.x;
    y = uv.y;
    return 1;
}

int arc_to_unit(double& u, double& v, const object* obj, const point* s, const point* c) {
    const point* e = cyclic_next_point(obj, c);
    if (!e) return 0;
    return arc_unmap(u, v, s, c, e);
}

void arc_unit_direction(const point* s, const point* c, const point* e, point* p) {
    ArcFrame f(s->xy(), c->xy(), e->xy());
    XY uv;
    if (!f.unmap(p->xy(), uv)) {
        // A degenerate arc is a pair of segments, so the point drops onto the nearer of S–C and
        // C–E instead.
        XY q = nearest_on_polygon(f.s, f.c, f.e, p->xy());
        p->data->set_xy(q.x, q.y);
        return;
    }
    // Radial move: p keeps its direction from O in the unit frame and gets length 1. The result
    // lies on the full ellipse and is not clamped to the quarter.
    double t = unit_angle(uv);
    XY w = f.map(std::cos(t), std::sin(t));
    p->data->set_xy(w.x, w.y);
}

double arc_nearest_point(const object* obj, const point* s, XY p, XY& q) {
    ArcFrame f = frame_of(obj, s);
    XY uv;
    if (!f.unmap(p, uv)) {
        q = nearest_on_polygon(f.s, f.c, f.e, p);
        return distance_xy(p.x, p.y, q.x, q.y);
    }
    // The interval (π, 3π/2) is the quarter's own span, −π..−π/2 taken modulo 2π. Inside it the
    // point is projected radially from O in the unit frame. Outside it, and at exactly π or 3π/2,
    // the nearer end wins.
    double t = normalize_angle(unit_angle(uv));
    if (t > kPi && t < 3.0 * kPi / 2.0) {
        q = f.map(std::cos(t), std::sin(t));
    } else {
        double ds = distance_xy(p.x, p.y, f.s.x, f.s.y);
        double de = distance_xy(p.x, p.y, f.e.x, f.e.y);
        q = ds <= de ? f.s : f.e;
    }
    return distance_xy(p.x, p.y, q.x, q.y);
}

int arc_tangent_at_xy(XY s, XY c, XY e, XY p, XY& q) {
    ArcFrame f(s, c, e);
    XY uv;
    // A degenerate frame is treated as if P were at E, which takes the path that returns 0.
    if (!f.unmap(p, uv)) uv = {-1.0, 0.0};
    if (near_equal(uv.y, 0.0)) {
        // At v = 0 (E, or anywhere on the u axis) the tangent direction is (0, 1) and the formula
        // below would divide by zero. C lies on the tangent at E, so it serves as the second
        // point.
        q = f.map(-1.0, -1.0);
        return 0;
    }
    // (1, −u/v) is a tangent direction of the unit circle at (u, v), and the affine map keeps
    // tangency. Example: at S, uv (0, −1) gives map(1, −1) = 2S − C, so the tangent at S runs
    // along C–S.
    q = f.map(uv.x + 1.0, uv.y - uv.x / uv.y);
    return 1;
}

int arc_tangent_at(const object* obj, const point* s, const point* c, XY p, XY& q) {
    const point* e = cyclic_next_point(obj, c);
    if (!e) e = c;
    return arc_tangent_at_xy(s->xy(), c->xy(), e->xy(), p, q);
}

int arc_tangent_point(const object* obj, const point* s, const point* c, const point* p, point* q) {
    XY w;
    int r = arc_tangent_at(obj, s, c, p->xy(), w);
    q->data->set_xy(w.x, w.y);
    return r;
}

XY fix_arc_corner_xy(XY s1, XY c1, XY e1, XY s2, XY c2, XY e2) {
    XY q1, q2;
    arc_tangent_at_xy(s1, c1, e1, s2, q1);
    arc_tangent_at_xy(s1, c1, e1, e2, q2);
    // Equal tangent points leave no second line to intersect, so the corner stays where it is.
    if (same(q1, q2)) return c2;
    double x, y;
    // A quarter arc's corner is where its end tangents meet. Crossing arc 1's tangents at s2 and
    // e2 therefore gives arc 2 a corner whose ends leave in arc 1's directions. When the tangents
    // are parallel, the chord's midpoint is used.
    if (line_intersection_xy(s2.x, s2.y, q1.x, q1.y, e2.x, e2.y, q2.x, q2.y, x, y)) return {x, y};
    return {(s2.x + e2.x) / 2.0, (s2.y + e2.y) / 2.0};
}

void fix_arc_corner(const object* obj1, const point* s1, object* obj2, point* s2) {
    const point* c1 = cyclic_next_point(obj1, s1);
    point* c2 = cyclic_next_point(obj2, s2);
    point* e2 = c2 ? cyclic_next_point(obj2, c2) : nullptr;
    // Without a corner or end on arc 2 there is nothing to move. A missing end on arc 1 falls back
    // to its corner, which makes its frame degenerate.
    if (!c1 || !c2 || !e2) return;
    const point* e1 = cyclic_next_point(obj1, c1);
    if (!e1) e1 = c1;
    XY at = fix_arc_corner_xy(s1->xy(), c1->xy(), e1->xy(), s2->xy(), c2->xy(), e2->xy());
    c2->data->set_xy(at.x, at.y);
}

bool refine_arc_arc_intersection(XY s1, XY c1, XY e1, XY s2, XY c2, XY e2, XY& p) {
    ArcFrame f1(s1, c1, e1), f2(s2, c2, e2);
    XY u1, u2;
    // The starting guesses are p's angles in each unit frame; a degenerate arc has no frame to
    // take them from.
    if (!f1.unmap(p, u1) || !f2.unmap(p, u2)) return false;
    double t1 = std::atan2(u1.y, u1.x), t2 = std::atan2(u2.y, u2.x);
    auto at = [](const ArcFrame& f, double t) { return f.map(std::cos(t), std::sin(t)); };
    auto d_at = [](const ArcFrame& f, double t) {
        // Derivative of the curve point: the map's linear part applied to (−sin t, cos t), found
        // by subtracting map(0, 0) = O.
        XY a = f.map(-std::sin(t), std::cos(t)), o = f.map(0.0, 0.0);
        return XY{a.x - o.x, a.y - o.y};
    };
    // Newton on both parameters: at1(t1) = at2(t2).
    for (int i = 0; i < 20; ++i) {
        XY a = at(f1, t1), b = at(f2, t2);
        XY r{a.x - b.x, a.y - b.y};
        if (std::hypot(r.x, r.y) < 1e-12) break;
        XY j1 = d_at(f1, t1), j2 = d_at(f2, t2);
        // The Jacobian of at1(t1) − at2(t2) has columns j1 and −j2, and det is zero when the two
        // tangents are parallel. The two updates below are Cramer's solution of J·δ = r.
        double det = -j1.x * j2.y + j1.y * j2.x;
        if (std::fabs(det) < 1e-15) return false;
        t1 -= (-r.x * j2.y + r.y * j2.x) / det;
        t2 -= (j1.x * r.y - j1.y * r.x) / det;
    }
    XY a = at(f1, t1), b = at(f2, t2);
    // Newton may stop after 20 steps without converging; a residual above 1e-9 counts as no
    // meeting. Neither parameter is confined to its quarter.
    if (std::hypot(a.x - b.x, a.y - b.y) > 1e-9) return false;
    p = a;
    return true;
}

XY corner_from_through_point(XY s, XY e, XY m) {
    const double k = 1.0 - std::sqrt(2.0) / 2.0;
    const double d = 1.0 - std::sqrt(2.0);
    // The arc's midpoint is at t = −3π/4, where M = k·(S + E) − d·C with k = 1 − √2/2 and d = 1 −
    // √2; this line solves for C. Example: S (1, 0), E (0, 1) and M (0.2929, 0.2929) give C (0,
    // 0).
    return {(k * (s.x + e.x) - m.x) / d, (k * (s.y + e.y) - m.y) / d};
}

int line_arc_intersections_xy(XY s, XY c, XY e, XY l1, XY l2, XY& p1, XY& p2, int mode) {
    ArcFrame f(s, c, e);
    if (f.degenerate()) {
        // A degenerate arc is tried as its two segments, S–C first, and at most one hit is
        // reported.
        if (segment_intersection(s, c, l1, l2, p1) == 1) return 1;
        return segment_intersection(c, e, l1, l2, p1);
    }
    auto accepted = [&](XY q) {
        if (mode >= 1 && (same(q, l1) || same(q, l2))) return true;
        if (same(q, l1) && (same(l1, s) || same(l1, e))) return false;
        if (same(q, l2) && (same(l2, s) || same(l2, e))) return false;
        return true;
    };
    XY u1, u2;
    // The results are not checked, because the frame is known not to be degenerate here.
    f.unmap(l1, u1);
    f.unmap(l2, u2);
    int count = 0;
    auto take = [&](XY w) {
        if (count == 0) p1 = w;
        else p2 = w;
        ++count;
    };
    if (std::fabs(u1.x - u2.x) > 1e-10) {
        // The line becomes v = k·u + b in the unit frame. Substituting into u² + v² = 1 gives (k²
        // + 1)u² + 2kbu + b² − 1 = 0, whose quarter discriminant is k² − b² + 1.
        double k = (u1.y - u2.y) / (u1.x - u2.x);
        double b = u1.y - u1.x * k;
        double disc = k * k - b * b + 1.0;
        if (disc < 0.0) return 0;
        double root = std::sqrt(disc);
        const double us[2] = {(-k * b + root) / (k * k + 1.0), (-k * b - root) / (k * k + 1.0)};
        // Mode 1 adds nothing here: a root must lie strictly inside the segment, so a hit
        // exactly at one of its ends never reaches the acceptance rule.
        for (double u : us) {
            double v = b + k * u;
            bool on_line = mode == 2 || inside_segment_xy(u1.x, u1.y, u2.x, u2.y, u, v);
            if (!on_line) continue;
            // Only the third quadrant, with u and v both in [−1, 0], is the quarter; hits on the
            // rest of the circle are dropped.
            if (u < -1.0 || u > 0.0 || v < -1.0 || v > 0.0) continue;
            XY w = f.map(u, v);
            if (accepted(w)) take(w);
        }
        return count;
    }
    if (u1.x < -1.0 || u1.x > 0.0) return 0;
    // A line that is vertical in the unit frame meets the circle at v = ±√(1 − u²). Only the lower
    // root can lie on the quarter, and max guards against a tiny negative from rounding.
    XY w = f.map(u1.x, -std::sqrt(std::max(0.0, 1.0 - u1.x * u1.x)));
    // The segment test here runs in world coordinates.
    if (!inside_segment_xy(l1.x, l1.y, l2.x, l2.y, w.x, w.y) || !accepted(w)) return 0;
    p1 = w;
    return 1;
}

int line_arc_intersections(const object* arc_obj, const point* s, const object* line_obj, const point* l1,
                           XY& p1, XY& p2, int mode) {
    const point* l2 = cyclic_next_point(line_obj, l1);
    const point *c, *e;
    ArcFrame f = frame_of(arc_obj, s, &c, &e);
    // A line start without a successor has no segment, so there are no hits.
    if (!l2) return 0;
    return line_arc_intersections_xy(f.s, f.c, f.e, l1->xy(), l2->xy(), p1, p2, mode);
}

namespace {

// Arc 2 cut into its chords (the sample angles from its start kind to its corner kind),
// each chord intersected with arc 1.
int arc_chords_intersections(const ArcFrame& f1, const ArcFrame& f2, char s2_kind, char c2_kind, XY out[4], int mode) {
    double a0 = arc_kind_angle(s2_kind);
    // Eleven chords run from the start kind's angle to the corner kind's. Equal angles give no
    // span and no hits.
    double step = (arc_kind_angle(c2_kind) - a0) / 11.0;
    if (step == 0.0) return 0;
    bool standard = s2_kind == kPointArcStart && c2_kind == kPointCorner;
    auto at = [&](int i) {
        // The usual pair of kinds matches the table, so the precomputed samples with exact ends
        // are used.
        if (standard) return f2.sample(i);
        double t = a0 + i * step;
        return f2.map(std::cos(t), std::sin(t));
    };
    int count = 0;
    XY prev = at(0);
    for (int i = 1; i < kArcSamples; ++i) {
        XY cur = at(i);
        XY q1, q2;
        int n = line_arc_intersections_xy(f1.s, f1.c, f1.e, prev, cur, q1, q2, mode);
        // Hits are stored in chord order.
        if (n >= 1 && count < 4) out[count] = q1;
        if (n >= 1) ++count;
        if (n >= 2 && count < 4) out[count] = q2;
        if (n >= 2) ++count;
        prev = cur;
    }
    return count > 4 ? 4 : count;
}

}  // namespace

int arc_arc_intersections(const object* obj1, const point* s1, const object* obj2, const point* s2, XY out[4],
                          int mode) {
    const point *c1, *e1, *c2, *e2;
    ArcFrame f1 = frame_of(obj1, s1, &c1, &e1);
    ArcFrame f2 = frame_of(obj2, s2, &c2, &e2);
    // Arc 2's chords run between angles set by the kinds of its start and corner points. Each hit
    // is computed on arc 1 and lies on one of arc 2's chords.
    return arc_chords_intersections(f1, f2, s2->kind(), c2->kind(), out, mode);
}

int arc_arc_intersections_xy(XY s1, XY c1, XY e1, XY s2, XY c2, XY e2, XY out[4], int mode) {
    return arc_chords_intersections(ArcFrame(s1, c1, e1), ArcFrame(s2, c2, e2), kPointArcStart, kPointCorner, out,
                                    mode);
}

}  // namespace kes
