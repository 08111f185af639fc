#include "model/outline_offset.h"

#include <algorithm>
#include <cmath>

#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"

namespace kes {

void OffsetWalk::take_source(object* o) {
    source = o;
    pts.clear();
    index.clear();
    for (point* p = o->first_point(); p; p = p->next) {
        index.emplace(p, pts.size());
        pts.push_back(p);
    }
}

point* OffsetWalk::step(const point* p, bool forward) const {
    auto it = index.find(p);
    if (it == index.end() || pts.empty()) return nullptr;
    std::size_t n = pts.size(), i = it->second;
    return pts[forward ? (i + 1) % n : (i + n - 1) % n];
}

// The neighbour in the source's order (forward) or against it, past points on p; false
// when an open end comes first.
bool OffsetWalk::neighbour(const point* p, bool forward, XY& at) const {
    const point* q = p;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const point* from = forward ? q : step(q, false);
        if (!from || from->kind() == kPointOpen) return false;
        q = step(q, forward);
        if (!q || q == p) return false;
        if (!is_same_point(q, p)) {
            at = q->xy();
            return true;
        }
    }
    return false;
}

void OffsetWalk::around(const point* p, XY& before, XY& after) const {
    const XY at = p->xy();
    bool has_before = neighbour(p, backward, before);
    bool has_after = neighbour(p, !backward, after);
    if (!has_before && !has_after) {
        before = after = at;
    } else if (!has_before) {
        before = {2.0 * at.x - after.x, 2.0 * at.y - after.y};
    } else if (!has_after) {
        after = {2.0 * at.x - before.x, 2.0 * at.y - before.y};
    }
}

XY OffsetWalk::offset_at(const point* p, double d1, double d2) const {
    XY a{}, b{};
    around(p, a, b);
    XY q = p->xy();
    offset_corner(a, p->xy(), b, d1, d2, side(), q);
    return q;
}

namespace {

XY minus(XY a, XY b) { return {a.x - b.x, a.y - b.y}; }
XY plus(XY a, XY b) { return {a.x + b.x, a.y + b.y}; }
XY mirror(XY p, XY about) { return {2.0 * about.x - p.x, 2.0 * about.y - p.y}; }
double dot(XY a, XY b) { return a.x * b.x + a.y * b.y; }
double dist(XY a, XY b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The point at distance w from P square off the line from P to `other`, on the side of
// `toward` (which offset_corner put there by way of angles, a few units in the last place off).
XY square_off(XY p, XY other, XY toward, double w) {
    XY d = minus(other, p);
    double l = std::hypot(d.x, d.y);
    if (l <= 0.0) return toward;
    XY n{-d.y / l, d.x / l};
    if (dot(n, minus(toward, p)) < 0.0) n = {-n.x, -n.y};
    return {p.x + w * n.x, p.y + w * n.y};
}

// How an image meets the offset arcs on either side of it.
enum class Joint { kPlain, kStraight, kConvex, kConcave };

struct ImageGeometry {
    XY q{};       // the corner between the arriving and leaving sides
    XY s{}, e{};  // the leaving arc's own start, the arriving arc's own end
    bool arc_out = false, arc_in = false;
    Joint joint = Joint::kPlain;
    bool cut = false;  // the offset arcs were cut at x
    XY x{};
};

struct OffsetArc {
    XY s, c, e;
};

// One arc between images k and k + 1 from where its ends stand.
OffsetArc arc_between(const OffsetWalk& w, const OffsetImage& from, const OffsetImage& to, XY s, XY e) {
    point* n = w.walk(from.src);
    OffsetArc a{s, w.offset_at(n, from.d1, from.d2), e};
    corner_lines(from.src->xy(), n->xy(), to.src->xy(), s, a.c, e);
    return a;
}

// The crossing of an offset arc with the line through q along dir nearest `near`.
bool arc_line_crossing(const OffsetArc& a, XY q, XY dir, XY near, XY& x) {
    XY p1{}, p2{};
    int n = line_arc_intersections_xy(a.s, a.c, a.e, q, plus(q, dir), p1, p2, 2);
    if (n <= 0) return false;
    x = n == 1 || dist(p1, near) <= dist(p2, near) ? p1 : p2;
    return true;
}

bool arcs_crossing(const OffsetArc& a, const OffsetArc& b, XY near, XY& x) {
    XY at[4];
    int n = std::min(arc_arc_intersections_xy(a.s, a.c, a.e, b.s, b.c, b.e, at, 2), 4);
    if (n <= 0) return false;
    x = at[0];
    for (int i = 1; i < n; ++i)
        if (dist(at[i], near) < dist(x, near)) x = at[i];
    // The crossing found lies on a chord of the second arc: bring it onto both.
    refine_arc_arc_intersection(a.s, a.c, a.e, b.s, b.c, b.e, x);
    return true;
}

}  // namespace

// On the outside of a corner between an edge and an arc the mitre point and the arc's own
// end both stand; on the inside the arc is cut where it crosses the edge's offset.
bool build_offset_outline(const OffsetWalk& w, const std::vector<OffsetImage>& images, bool closed, object* out,
                          std::vector<point*>& made, bool keep_open_ends) {
    while (point* f = out->first_point()) {
        unlink_point_after(out, nullptr, f);
        free_point(f);
    }
    made.clear();
    const std::size_t n = images.size();
    if (n == 0) return true;
    const bool wrap = closed && n >= 2;
    auto next_of = [&](std::size_t k) -> const OffsetImage* {
        if (k + 1 < n) return &images[k + 1];
        return wrap ? &images[0] : nullptr;
    };
    std::vector<ImageGeometry> g(n);
    for (std::size_t k = 0; k < n; ++k) {
        const OffsetImage& im = images[k];
        point* nx = w.walk(im.src);
        const OffsetImage* to = next_of(k);
        g[k].q = w.offset_at(im.src, im.d1, im.d2);
        g[k].arc_out = nx && nx != im.src && nx->kind() == kPointCorner && to && to->src == w.walk(nx);
    }
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t prev = k > 0 ? k - 1 : n - 1;
        g[k].arc_in = (k > 0 || wrap) && g[prev].arc_out;
        if (!g[k].arc_in && !g[k].arc_out) continue;
        const OffsetImage& im = images[k];
        const XY p = im.src->xy();
        const int side = w.side();
        if (g[k].arc_out) {
            XY nx = w.walk(im.src)->xy();
            offset_corner(mirror(nx, p), p, nx, im.d2, im.d2, side, g[k].s);
            g[k].s = square_off(p, nx, g[k].s, im.d2);
        }
        if (g[k].arc_in) {
            XY c = w.back(im.src)->xy();
            offset_corner(c, p, mirror(c, p), im.d1, im.d1, side, g[k].e);
            g[k].e = square_off(p, c, g[k].e, im.d1);
        }
        // The turn at P, as offset_corner sees it: under 5.74 degrees it makes no width
        // correction and the image stays the one corner point.
        XY a{}, b{};
        w.around(im.src, a, b);
        double r = std::atan2(a.y - p.y, a.x - p.x), t = std::atan2(b.y - p.y, b.x - p.x);
        if (std::fabs(std::sin(t - r)) < 0.1 && std::cos(t - r) < 0.0) {
            g[k].joint = Joint::kStraight;
            continue;
        }
        bool convex = g[k].arc_out ? dot(minus(g[k].q, g[k].s), minus(w.walk(im.src)->xy(), p)) < 0.0
                                   : dot(minus(g[k].q, g[k].e), minus(p, w.back(im.src)->xy())) > 0.0;
        g[k].joint = convex ? Joint::kConvex : Joint::kConcave;
    }
    // Each arc's own ends: the corner point at a straight joint, else its offset ends.
    auto own_start = [&](std::size_t k) { return g[k].joint == Joint::kStraight ? g[k].q : g[k].s; };
    auto own_end = [&](std::size_t k) { return g[k].joint == Joint::kStraight ? g[k].q : g[k].e; };
    std::vector<OffsetArc> arcs(n);
    auto build_arc = [&](std::size_t k) {
        std::size_t j = k + 1 < n ? k + 1 : 0;
        arcs[k] = arc_between(w, images[k], images[j], own_start(k), own_end(j));
    };
    for (std::size_t k = 0; k < n; ++k)
        if (g[k].arc_out) build_arc(k);
    for (std::size_t k = 0; k < n; ++k) {
        if (g[k].joint != Joint::kConcave) continue;
        const OffsetImage& im = images[k];
        const XY p = im.src->xy();
        std::size_t prev = k > 0 ? k - 1 : n - 1;
        XY a{}, b{};
        w.around(im.src, a, b);
        if (g[k].arc_in && g[k].arc_out) {
            XY mid{(g[k].e.x + g[k].s.x) / 2.0, (g[k].e.y + g[k].s.y) / 2.0};
            g[k].cut = arcs_crossing(arcs[prev], arcs[k], mid, g[k].x);
        } else if (g[k].arc_out) {
            g[k].cut = arc_line_crossing(arcs[k], g[k].q, minus(p, a), g[k].s, g[k].x);
        } else {
            g[k].cut = arc_line_crossing(arcs[prev], g[k].q, minus(b, p), g[k].e, g[k].x);
        }
        // No crossing: the arcs run to the corner point.
        if (!g[k].cut) g[k].joint = Joint::kStraight;
    }
    for (std::size_t k = 0; k < n; ++k)
        if (g[k].arc_out) build_arc(k);

    auto append = [&](const point* of, char kind, XY at, bool own) {
        point* q = add_point(out, 0.0, 0.0, kPointVertex);
        if (!q) return false;
        q->copy_from(*of);
        q->data->set_kind(kind);
        q->data->set_xy(at.x, at.y);
        if (!own) {
            // A second point of one image: the notch and the name stay on the corner point.
            q->data->set_notch(0);
            q->data->copy_name(NameType{});
        }
        made.push_back(q);
        return true;
    };
    for (std::size_t k = 0; k < n; ++k) {
        const OffsetImage& im = images[k];
        const ImageGeometry& gk = g[k];
        char last_kind = gk.arc_out ? char{kPointArcStart} : char{kPointVertex};
        if (keep_open_ends && im.src->kind() == kPointOpen) last_kind = kPointOpen;
        bool ok = true;
        if (gk.cut) {
            ok = append(im.src, last_kind, gk.x, true);
        } else if (gk.joint == Joint::kConvex) {
            if (gk.arc_in) ok = append(im.src, kPointVertex, gk.e, false);
            ok = ok && append(im.src, gk.arc_out ? char{kPointVertex} : last_kind, gk.q, true);
            if (ok && gk.arc_out) ok = append(im.src, kPointArcStart, gk.s, false);
        } else {
            ok = append(im.src, last_kind, gk.q, true);
        }
        if (ok && gk.arc_out) {
            std::size_t j = k + 1 < n ? k + 1 : 0;
            OffsetArc a = arcs[k];
            XY s = gk.cut ? gk.x : a.s;
            XY e = g[j].cut ? g[j].x : a.e;
            XY c = gk.cut || g[j].cut ? fix_arc_corner_xy(a.s, a.c, a.e, s, a.c, e) : a.c;
            ok = append(w.walk(im.src), kPointCorner, c, true);
        }
        if (!ok) return false;
    }
    if (!closed) made.back()->data->set_kind(kPointOpen);
    return true;
}

}  // namespace kes
