#include "marker/outline.h"

#include <algorithm>
#include <cmath>

#include "model/geometry.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"

namespace kes {

void VirtualPoint::set_line() {
    if (near_equal(x1 - x2, 0.0)) {
        vertical = 1;
        slope = 0.0;
        intercept = 0.0;
    } else {
        vertical = 0;
        slope = (y1 - y2) / (x1 - x2);
        intercept = y1 - slope * x1;
    }
}

void VirtualObj::build(const object* piece) {
    segs_.clear();
    if (!piece) return;
    std::vector<XY> vertices;
    for (const point *p = piece->first_point(), *before = piece->last_point(); p; before = p, p = p->next) {
        char k = p->kind();
        if (k == kPointCorner) {
            const point* s = before;
            const point* e = cyclic_next_point(piece, p);
            if (!s || !e) continue;
            ArcFrame arc(s->xy(), p->xy(), e->xy());
            for (int i = 0; i < kArcSamples; ++i) vertices.push_back(arc.sample(i));
        } else if (k == kPointVertex || k == kPointOpen) {
            vertices.push_back(p->xy());
        }
    }
    // Each vertex goes in front of the list, so the list holds them in reverse order.
    segs_.reserve(vertices.size());
    for (auto it = vertices.rbegin(); it != vertices.rend(); ++it) {
        VirtualPoint v;
        v.x1 = it->x;
        v.y1 = it->y;
        segs_.push_back(v);
    }
    link();
}

void VirtualObj::link() {
    // A segment ends where the next one starts, the last at the head's start. One that
    // would start and end on the same spot is dropped; dropping it leaves the ring the
    // same, so one pass over the starts does what relinking from scratch would.
    const std::size_t n = segs_.size();
    std::vector<VirtualPoint> kept;
    kept.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const VirtualPoint& a = segs_[i];
        const VirtualPoint& b = segs_[(i + 1) % n];
        if (a.x1 == b.x1 && a.y1 == b.y1) continue;
        kept.push_back(a);
    }
    segs_ = std::move(kept);
    const std::size_t m = segs_.size();
    for (std::size_t i = 0; i < m; ++i) {
        const VirtualPoint& next = segs_[(i + 1) % m];
        segs_[i].x2 = next.x1;
        segs_[i].y2 = next.y1;
        segs_[i].set_line();
    }
}

void VirtualObj::remove_segment(std::size_t index) {
    if (index < segs_.size()) segs_.erase(segs_.begin() + static_cast<std::ptrdiff_t>(index));
}

void VirtualObj::translate(double dx, double dy) {
    for (VirtualPoint& s : segs_) {
        s.x1 += dx;
        s.y1 += dy;
        s.x2 += dx;
        s.y2 += dy;
        s.set_line();
    }
}

namespace {

double orient(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether the two segments share a point (crossing or touching, within the tolerance).
bool segments_meet(const VirtualPoint& s, const VirtualPoint& t) {
    const double ls = std::hypot(s.x2 - s.x1, s.y2 - s.y1), lt = std::hypot(t.x2 - t.x1, t.y2 - t.y1);
    if (ls == 0.0 || lt == 0.0) return false;
    double o1 = orient(s.x1, s.y1, s.x2, s.y2, t.x1, t.y1) / ls;
    double o2 = orient(s.x1, s.y1, s.x2, s.y2, t.x2, t.y2) / ls;
    double o3 = orient(t.x1, t.y1, t.x2, t.y2, s.x1, s.y1) / lt;
    double o4 = orient(t.x1, t.y1, t.x2, t.y2, s.x2, s.y2) / lt;
    const double e = kContactTolerance;
    auto side = [e](double o) { return o > e ? 1 : o < -e ? -1 : 0; };
    int a1 = side(o1), a2 = side(o2), a3 = side(o3), a4 = side(o4);
    if (a1 * a2 > 0 || a3 * a4 > 0) return false;
    if (a1 != 0 || a2 != 0 || a3 != 0 || a4 != 0) return true;
    // Collinear: the projections must overlap.
    double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    double t1 = ((t.x1 - s.x1) * dx + (t.y1 - s.y1) * dy) / (ls * ls);
    double t2 = ((t.x2 - s.x1) * dx + (t.y2 - s.y1) * dy) / (ls * ls);
    double m = e / ls;
    return std::max(t1, t2) >= -m && std::min(t1, t2) <= 1.0 + m;
}

}  // namespace

bool ray_hit(const VirtualPoint& s, const VirtualPoint& t, double dx, double dy, double& out, ContactRule rule) {
    const double px = t.x1, py = t.y1;
    const bool l_vertical = near_equal(dx, 0.0);
    const double l_slope = l_vertical ? 0.0 : dy / dx;
    const double l_intercept = py - l_slope * px;
    double ix, iy;
    if (l_vertical && s.vertical) {
        if (std::fabs(s.x1 - px) > kContactTolerance) return false;
        ix = s.x1;
        iy = std::fabs(s.y2 - py) > std::fabs(s.y1 - py) ? s.y1 : s.y2;
    } else if (l_vertical) {
        ix = px;
        iy = s.slope * px + s.intercept;
    } else if (s.vertical) {
        ix = s.x1;
        iy = l_slope * s.x1 + l_intercept;
    } else if (near_equal(l_slope, s.slope, 5)) {
        // Parallel: a hit only when P lies on S's line.
        double offset = std::fabs(s.slope * px + s.intercept - py) / std::sqrt(1.0 + s.slope * s.slope);
        if (offset > kContactTolerance) return false;
        bool second_farther = std::hypot(s.x2 - px, s.y2 - py) > std::hypot(s.x1 - px, s.y1 - py);
        ix = second_farther ? s.x1 : s.x2;
        iy = second_farther ? s.y1 : s.y2;
    } else {
        ix = (l_intercept - s.intercept) / (s.slope - l_slope);
        iy = s.intercept + s.slope * ix;
    }
    if (!is_between_inclusive(s.x1, s.x2, ix) || !is_between_inclusive(s.y1, s.y2, iy)) return false;
    const bool touching = rule == ContactRule::box
                              ? is_between_inclusive(t.x1, t.x2, ix) && is_between_inclusive(t.y1, t.y2, iy)
                              : segments_meet(s, t);
    if ((std::fabs(ix - px) <= kContactTolerance && std::fabs(iy - py) <= kContactTolerance) || touching) {
        out = 0.0;
        return true;
    }
    if ((ix - px) * dx + (iy - py) * dy <= 0.0) return false;
    out = std::hypot(ix - px, iy - py);
    return true;
}

namespace {

// For moves along an axis, a vertex whose cross coordinate misses the segment's range by
// more than the tolerance cannot meet it: every case of ray_hit then fails its range or
// line test, so the pair is skipped without changing the result.
bool may_meet(const VirtualPoint& s, double px, double py, int axis) {
    if (axis == 1) return py >= std::min(s.y1, s.y2) - kContactTolerance && py <= std::max(s.y1, s.y2) + kContactTolerance;
    if (axis == 2) return px >= std::min(s.x1, s.x2) - kContactTolerance && px <= std::max(s.x1, s.x2) + kContactTolerance;
    return true;
}

}  // namespace

bool VirtualObj::distance(const VirtualObj& other, double dx, double dy, double& out, ContactRule rule) const {
    // 1: horizontal move, 2: vertical move, 0: any other direction.
    const int axis = dy == 0.0 && dx != 0.0 ? 1 : near_equal(dx, 0.0) ? 2 : 0;
    double best = kLargestReal;
    double h = 0.0;
    for (const VirtualPoint& a : segs_) {
        for (const VirtualPoint& b : other.segs_) {
            // B's vertex cast backwards onto A, then A's vertex forwards onto B.
            if (may_meet(a, b.x1, b.y1, axis) && ray_hit(a, b, -dx, -dy, h, rule) && h < best) best = h;
            if (may_meet(b, a.x1, a.y1, axis) && ray_hit(b, a, dx, dy, h, rule) && h < best) best = h;
        }
    }
    if (best == kLargestReal) return false;
    out = best;
    return true;
}

// ---- overlap of two outlines ----

namespace {

struct Seg {
    XY p, q;
};

std::vector<Seg> offset_segments(const VirtualObj& o, double ox, double oy) {
    std::vector<Seg> out;
    out.reserve(o.segments().size());
    for (const VirtualPoint& s : o.segments()) out.push_back({{s.x1 + ox, s.y1 + oy}, {s.x2 + ox, s.y2 + oy}});
    return out;
}

double cross(XY a, XY b) { return a.x * b.y - a.y * b.x; }
XY sub(XY a, XY b) { return {a.x - b.x, a.y - b.y}; }

double point_seg_distance(XY p, const Seg& s) {
    XY d = sub(s.q, s.p);
    double l2 = d.x * d.x + d.y * d.y;
    double t = l2 > 0.0 ? std::clamp(((p.x - s.p.x) * d.x + (p.y - s.p.y) * d.y) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (s.p.x + t * d.x), p.y - (s.p.y + t * d.y));
}

// Inside by the even-odd rule and farther than `depth` from every edge.
bool strictly_inside(XY p, const std::vector<Seg>& poly, double depth) {
    bool in = false;
    for (const Seg& s : poly) {
        if (point_seg_distance(p, s) <= depth) return false;
        if ((s.p.y > p.y) != (s.q.y > p.y)) {
            double x = s.p.x + (p.y - s.p.y) * (s.q.x - s.p.x) / (s.q.y - s.p.y);
            if (x > p.x) in = !in;
        }
    }
    return in;
}

// Splits every edge of A where B's boundary meets it; a piece of edge between two such
// points lies wholly inside B, outside it or on its boundary, so its midpoint decides.
bool boundary_enters(const std::vector<Seg>& a, const std::vector<Seg>& b, double depth) {
    std::vector<double> ts;
    for (const Seg& sa : a) {
        XY d = sub(sa.q, sa.p);
        double l2 = d.x * d.x + d.y * d.y;
        if (l2 == 0.0) continue;
        ts.assign({0.0, 1.0});
        for (const Seg& sb : b) {
            for (XY e : {sb.p, sb.q}) {
                double t = ((e.x - sa.p.x) * d.x + (e.y - sa.p.y) * d.y) / l2;
                if (t > 0.0 && t < 1.0 && point_seg_distance(e, sa) <= depth) ts.push_back(t);
            }
            XY e = sub(sb.q, sb.p);
            double den = cross(d, e);
            if (den != 0.0) {
                XY w = sub(sb.p, sa.p);
                double t = cross(w, e) / den;
                double u = cross(w, d) / den;
                if (t > 0.0 && t < 1.0 && u >= 0.0 && u <= 1.0) ts.push_back(t);
            }
        }
        std::sort(ts.begin(), ts.end());
        for (std::size_t i = 1; i < ts.size(); ++i) {
            if (ts[i] - ts[i - 1] < 1e-12) continue;
            double t = 0.5 * (ts[i] + ts[i - 1]);
            if (strictly_inside({sa.p.x + t * d.x, sa.p.y + t * d.y}, b, depth)) return true;
        }
    }
    return false;
}

// A few points inside A, for outlines that coincide edge for edge.
bool interior_inside(const std::vector<Seg>& a, const std::vector<Seg>& b, double depth) {
    if (a.empty()) return false;
    double lo = a.front().p.y, hi = lo;
    for (const Seg& s : a) {
        lo = std::min(lo, s.p.y);
        hi = std::max(hi, s.p.y);
    }
    std::vector<double> xs;
    for (double f : {0.5, 0.3, 0.7}) {
        double y = lo + f * (hi - lo);
        xs.clear();
        for (const Seg& s : a)
            if ((s.p.y > y) != (s.q.y > y)) xs.push_back(s.p.x + (y - s.p.y) * (s.q.x - s.p.x) / (s.q.y - s.p.y));
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            if (xs[i + 1] - xs[i] <= 2.0 * depth) continue;
            if (strictly_inside({0.5 * (xs[i] + xs[i + 1]), y}, b, depth)) return true;
        }
    }
    return false;
}

}  // namespace

bool outlines_overlap(const VirtualObj& a, const VirtualObj& b, double ax, double ay, double depth) {
    if (a.empty() || b.empty()) return false;
    std::vector<Seg> sa = offset_segments(a, ax, ay);
    std::vector<Seg> sb = offset_segments(b, 0.0, 0.0);
    return boundary_enters(sa, sb, depth) || boundary_enters(sb, sa, depth) || interior_inside(sa, sb, depth) ||
           interior_inside(sb, sa, depth);
}

}  // namespace kes
