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
bool same(XY a, XY b) { return a.x == b.x && a.y == b.y; }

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
    std::size_t in_piece = 0, out_piece = 0;  // the arcs of the two chains cut at x
};

struct OffsetArc {
    XY s, c, e;
    bool reversed = false;  // a piece of a split arc running against its source, past a cusp
};

// One arc between images k and k + 1 from where its ends stand.
OffsetArc arc_between(const OffsetWalk& w, const OffsetImage& from, const OffsetImage& to, XY s, XY e) {
    point* n = w.walk(from.src);
    OffsetArc a{s, w.offset_at(n, from.d1, from.d2), e};
    corner_lines(from.src->xy(), n->xy(), to.src->xy(), s, a.c, e);
    return a;
}

// An offset arc from its offset ends and tangents is exact only about a circle; elsewhere
// the source arc is halved until each half's offset lies at the width within this.
constexpr double kArcWidthTolerance = 0.003;  // checked at 7 points; 0.005 holds between them
constexpr int kArcSplitDepth = 6;              // at most 64 arcs for one

// The source arc in walk order, as the quarter arc's parametrisation with t from -pi/2
// (its start) to -pi (its end), and its offset at width d on the side `sign`.
struct SourceArc {
    XY s, c, e;
    XY a, b, o;
    double d = 0.0, sign = 1.0;

    XY at(double t) const {
        if (t == -kPi / 2) return s;
        if (t == -kPi) return e;
        double u = std::cos(t), v = std::sin(t);
        return {o.x + a.x * u + b.x * v, o.y + a.y * u + b.y * v};
    }
    // The direction of the walk: toward the corner at the start, from it at the end.
    XY heading(double t) const {
        double u = std::cos(t), v = std::sin(t);
        return {a.x * v - b.x * u, a.y * v - b.y * u};
    }
    XY offset(double t) const {
        XY h = heading(t);
        double l = std::hypot(h.x, h.y);
        XY p = at(t);
        if (l <= 0.0) return p;
        return {p.x - sign * d * h.y / l, p.y + sign * d * h.x / l};
    }
    // The distance from x to the curve near t, between lo and hi.
    double distance_near(XY x, double t, double lo, double hi) const {
        for (int i = 0; i < 8; ++i) {
            double u = std::cos(t), v = std::sin(t);
            XY p{o.x + a.x * u + b.x * v, o.y + a.y * u + b.y * v};
            XY dp{b.x * u - a.x * v, b.y * u - a.y * v};  // dP/dt
            XY r = minus(p, x);
            double g = dot(r, dp);
            double gp = dot(dp, dp) - dot(r, minus(p, o));
            if (!(gp > 0.0)) break;
            double nt = std::clamp(t - g / gp, lo, hi);
            if (std::fabs(nt - t) < 1e-12) {
                t = nt;
                break;
            }
            t = nt;
        }
        return dist(at(t), x);
    }
};

// How far the offset arc p of the source between t0 and t1 strays from the width.
double width_error(const SourceArc& src, const OffsetArc& p, double t0, double t1) {
    ArcFrame f(p.s, p.c, p.e);
    const double lo = std::min(t0, t1), hi = std::max(t0, t1);
    double error = 0.0;
    for (int i = 1; i < 8; ++i) {
        double tau = -kPi / 2 - i * (kPi / 16);
        XY at = f.map(std::cos(tau), std::sin(tau));
        error = std::max(error, std::fabs(src.distance_near(at, t0 + (t1 - t0) * i / 8.0, lo, hi) - src.d));
    }
    return error;
}

// The quarter arc from q0 to q1 along the offset tangents at t0 and t1, and how far it
// strays from the width.
OffsetArc offset_piece(const SourceArc& src, double t0, double t1, XY q0, XY q1, double& error) {
    XY h0 = src.heading(t0), h1 = src.heading(t1);
    OffsetArc p{q0, {(q0.x + q1.x) / 2.0, (q0.y + q1.y) / 2.0}, q1};
    double x = 0.0, y = 0.0;
    if (line_intersection_xy(q0.x, q0.y, q0.x + h0.x, q0.y + h0.y, q1.x, q1.y, q1.x + h1.x, q1.y + h1.y, x, y) == 1)
        p.c = {x, y};
    error = width_error(src, p, t0, t1);
    return p;
}

void split_piece(const SourceArc& src, double t0, double t1, XY q0, XY q1, int depth, std::vector<OffsetArc>& out) {
    double error = 0.0;
    OffsetArc p = offset_piece(src, t0, t1, q0, q1, error);
    p.reversed = dot(minus(q1, q0), src.heading((t0 + t1) / 2.0)) < 0.0;
    if (error <= kArcWidthTolerance) {
        out.push_back(p);
        return;
    }
    if (depth >= kArcSplitDepth) {
        // Past a cusp of the offset, where a concave curve bends tighter than the width:
        // the loop removal takes this stretch away, so it only must not fly off.
        if (error > 2.0 * kArcWidthTolerance) p.c = {(q0.x + q1.x) / 2.0, (q0.y + q1.y) / 2.0};
        out.push_back(p);
        return;
    }
    double tm = (t0 + t1) / 2.0;
    XY qm = src.offset(tm);
    split_piece(src, t0, tm, q0, qm, depth + 1, out);
    split_piece(src, tm, t1, qm, q1, depth + 1, out);
}

// The offset of the source arc between images k and k + 1 as quarter arcs: the one arc
// from its offset ends when that holds the width (a circular quarter always does), else
// the arcs of the halves of its parameter, split again until each holds it.
std::vector<OffsetArc> arc_chain(const OffsetWalk& w, const OffsetImage& from, const OffsetImage& to, XY s, XY e) {
    OffsetArc whole = arc_between(w, from, to, s, e);
    SourceArc src;
    src.s = from.src->xy();
    src.c = w.walk(from.src)->xy();
    src.e = to.src->xy();
    src.a = minus(src.s, src.c);
    src.b = minus(src.e, src.c);
    src.o = plus(src.s, src.b);
    src.d = from.d2;
    const double det = src.a.x * src.b.y - src.b.x * src.a.y;
    XY h = minus(src.c, src.s);
    const double side = h.x * (s.y - src.s.y) - h.y * (s.x - src.s.x);
    // A degenerate arc, and widths that are not one positive width along it, stay as they were.
    if (std::fabs(det) < 1e-7 || !(src.d > 0.0) || to.d1 != from.d2 || side == 0.0) return {whole};
    src.sign = side > 0.0 ? 1.0 : -1.0;
    // An end off the width is a taper from the other side's width: it runs along the one
    // arc, as on an edge.
    if (std::fabs(dist(s, src.s) - src.d) > kArcWidthTolerance || std::fabs(dist(e, src.e) - src.d) > kArcWidthTolerance)
        return {whole};
    if (width_error(src, whole, -kPi / 2, -kPi) <= kArcWidthTolerance) return {whole};
    std::vector<OffsetArc> out;
    const double tm = -3.0 * kPi / 4;
    XY qm = src.offset(tm);
    split_piece(src, -kPi / 2, tm, whole.s, qm, 1, out);
    split_piece(src, tm, -kPi, qm, whole.e, 1, out);
    return out;
}

using ArcChain = std::vector<OffsetArc>;

// The crossing of an offset arc with the line through q along dir nearest `near`, and the
// arc of the chain it lies on.
bool arc_line_crossing(const ArcChain& chain, XY q, XY dir, XY near, XY& x, std::size_t& piece,
                       bool forward_only = false) {
    bool found = false;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const OffsetArc& a = chain[i];
        if (forward_only && a.reversed) continue;
        XY p1{}, p2{};
        int n = line_arc_intersections_xy(a.s, a.c, a.e, q, plus(q, dir), p1, p2, 2);
        if (n <= 0) continue;
        XY at = n == 1 || dist(p1, near) <= dist(p2, near) ? p1 : p2;
        if (!found || dist(at, near) < dist(x, near)) {
            x = at;
            piece = i;
            found = true;
        }
    }
    return found;
}

bool arcs_crossing(const ArcChain& one, const ArcChain& two, XY near, XY& x, std::size_t& in, std::size_t& out) {
    bool found = false;
    for (std::size_t i = 0; i < one.size(); ++i)
        for (std::size_t j = 0; j < two.size(); ++j) {
            const OffsetArc &a = one[i], &b = two[j];
            XY at[4];
            int n = std::min(arc_arc_intersections_xy(a.s, a.c, a.e, b.s, b.c, b.e, at, 2), 4);
            for (int k = 0; k < n; ++k)
                if (!found || dist(at[k], near) < dist(x, near)) {
                    x = at[k];
                    in = i;
                    out = j;
                    found = true;
                }
        }
    if (!found) return false;
    // The crossing found lies on a chord of the second arc: bring it onto both.
    const OffsetArc &a = one[in], &b = two[out];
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
    std::vector<ArcChain> arcs(n);
    auto build_arc = [&](std::size_t k) {
        std::size_t j = k + 1 < n ? k + 1 : 0;
        XY s = own_start(k), e = own_end(j);
        // Ends unchanged since the first build: the chain stands.
        if (!arcs[k].empty() && same(arcs[k].front().s, s) && same(arcs[k].back().e, e)) return;
        arcs[k] = arc_chain(w, images[k], images[j], s, e);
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
            g[k].cut = arcs_crossing(arcs[prev], arcs[k], mid, g[k].x, g[k].in_piece, g[k].out_piece);
        } else if (g[k].arc_out) {
            g[k].cut = arc_line_crossing(arcs[k], g[k].q, minus(p, a), g[k].s, g[k].x, g[k].out_piece);
        } else {
            g[k].cut = arc_line_crossing(arcs[prev], g[k].q, minus(b, p), g[k].e, g[k].x, g[k].in_piece);
        }
        // No crossing: the arcs run to the corner point.
        if (!g[k].cut) g[k].joint = Joint::kStraight;
    }
    for (std::size_t k = 0; k < n; ++k)
        if (g[k].arc_out) build_arc(k);
    // Where a concave curve bends tighter than the width and an edge goes straight on from
    // it, the curve's offset turns back on itself before the joint, along the edge's: it
    // stops where it meets the edge's offset, or else where it turns back.
    for (std::size_t k = 0; k < n; ++k) {
        if (g[k].joint != Joint::kStraight || g[k].cut) continue;
        std::size_t prev = k > 0 ? k - 1 : n - 1;
        const bool tail_in = g[k].arc_in && !g[k].arc_out && arcs[prev].size() > 1 && arcs[prev].back().reversed;
        const bool tail_out = g[k].arc_out && !g[k].arc_in && arcs[k].size() > 1 && arcs[k].front().reversed;
        if (!tail_in && !tail_out) continue;
        const XY p = images[k].src->xy();
        XY a{}, b{};
        w.around(images[k].src, a, b);
        const ArcChain& chain = tail_in ? arcs[prev] : arcs[k];
        std::size_t& piece = tail_in ? g[k].in_piece : g[k].out_piece;
        g[k].cut = arc_line_crossing(chain, g[k].q, tail_in ? minus(b, p) : minus(p, a), g[k].q, g[k].x, piece, true);
        if (g[k].cut) continue;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            std::size_t at = tail_in ? chain.size() - 1 - i : i;
            if (chain[at].reversed) continue;
            piece = at;
            g[k].x = tail_in ? chain[at].e : chain[at].s;
            g[k].cut = true;
            break;
        }
    }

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
    // A point the split of an arc added: no arrow, notch or name.
    auto append_added = [&](char kind, XY at) {
        point* q = add_point(out, at.x, at.y, kind);
        if (!q) return false;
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
            const ArcChain& chain = arcs[k];
            std::size_t first = gk.cut ? gk.out_piece : 0;
            std::size_t last = g[j].cut ? g[j].in_piece : chain.size() - 1;
            if (first > last) {
                // Cut from both ends past each other: one straight stretch between the cuts,
                // for the loop removal.
                XY s = gk.cut ? gk.x : chain[first].s, e = g[j].cut ? g[j].x : chain[last].e;
                ok = append(w.walk(im.src), kPointCorner, {(s.x + e.x) / 2.0, (s.y + e.y) / 2.0}, true);
            }
            for (std::size_t i = first; ok && i <= last; ++i) {
                const OffsetArc& a = chain[i];
                bool cut_s = gk.cut && i == first, cut_e = g[j].cut && i == last;
                XY s = cut_s ? gk.x : a.s;
                XY e = cut_e ? g[j].x : a.e;
                XY c = cut_s || cut_e ? fix_arc_corner_xy(a.s, a.c, a.e, s, a.c, e) : a.c;
                if (i == first) {
                    ok = append(w.walk(im.src), kPointCorner, c, true);
                } else {
                    ok = append_added(kPointArcStart, s) && append_added(kPointCorner, c);
                }
            }
        }
        if (!ok) return false;
    }
    if (!closed) made.back()->data->set_kind(kPointOpen);
    return true;
}

}  // namespace kes
