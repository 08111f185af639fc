/*
 * Turns each piece into a Polygon of its vertex and open points plus kArcSamples samples per arc,
 * dropping consecutive duplicates and a repeated start. Decisions use a depth margin, so touching
 * or near-touching pieces count as apart. polygons_overlap rejects on bounding boxes first. It
 * then looks for edges that cross properly, then for sample points of either polygon lying deep
 * inside the other. overlapping_pairs converts each piece once and tests every unordered pair.
 */
#pragma once
// An overlap check for marker pieces that shares no code with the layout engine: pieces
// are read straight from their points (arcs sampled from their start point), and two
// pieces overlap when their edges cross properly or a point of one lies inside the other
// deeper than the given depth. Used by the tests and the benchmark.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"

namespace kes::check {

// How far one piece must reach into another before it counts as overlap.
inline constexpr double kOverlapDepth = 1e-4;

// v holds the ring without a closing duplicate. The box is filled only when v is non-empty and
// stays all zero otherwise.
struct Polygon {
    std::vector<XY> v;
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
};

inline Polygon polygon_of(const object* o) {
    Polygon p;
    auto add = [&](XY q) {
        // Skips a point equal to the previous one, so repeated vertices make no zero-length edge.
        if (!p.v.empty() && p.v.back().x == q.x && p.v.back().y == q.y) return;
        p.v.push_back(q);
    };
    for (const point* pt = o->first_point(); pt; pt = pt->next) {
        // An arc needs the two following points, taken cyclically. If either is missing the arc
        // adds nothing. Its end point is added on its own turn if it is a vertex.
        if (pt->kind() == kPointArcStart) {
            const point* c = cyclic_next_point(o, pt);
            const point* e = c ? cyclic_next_point(o, c) : nullptr;
            if (!e) continue;
            ArcFrame arc(pt->xy(), c->xy(), e->xy());
            for (int i = 0; i < kArcSamples; ++i) add(arc.sample(i));
        } else if (pt->kind() == kPointVertex || pt->kind() == kPointOpen) {
            add(pt->xy());
        }
    }
    while (p.v.size() > 1 && p.v.front().x == p.v.back().x && p.v.front().y == p.v.back().y) p.v.pop_back();
    if (!p.v.empty()) {
        p.min_x = p.max_x = p.v[0].x;
        p.min_y = p.max_y = p.v[0].y;
        for (XY q : p.v) {
            p.min_x = std::min(p.min_x, q.x);
            p.max_x = std::max(p.max_x, q.x);
            p.min_y = std::min(p.min_y, q.y);
            p.max_y = std::max(p.max_y, q.y);
        }
    }
    return p;
}

// Twice the signed area of triangle abc; positive when c lies left of the line from a to b.
inline double orient(XY a, XY b, XY c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

inline double seg_distance(XY p, XY a, XY b) {
    double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    // Projection of p onto ab, clamped to the segment. A zero-length segment gives the distance to
    // a.
    double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Inside by the winding number and farther than depth from the boundary.
inline bool deep_inside(XY p, const Polygon& poly, double depth) {
    // Cheap rejection: p must lie more than depth inside the box on every side.
    if (p.x < poly.min_x + depth || p.x > poly.max_x - depth || p.y < poly.min_y + depth || p.y > poly.max_y - depth)
        return false;
    int winding = 0;
    const std::size_t n = poly.v.size();
    for (std::size_t i = 0; i < n; ++i) {
        XY a = poly.v[i], b = poly.v[(i + 1) % n];
        // Lying within depth of any edge rules the point out, so boundary contact never counts as
        // inside.
        if (seg_distance(p, a, b) <= depth) return false;
        // An upward edge with p on its left adds 1 and a downward edge with p on its right
        // subtracts 1. The half-open y test counts a vertex on the scan line only once.
        if (a.y <= p.y) {
            if (b.y > p.y && orient(a, b, p) > 0) ++winding;
        } else if (b.y <= p.y && orient(a, b, p) < 0) {
            --winding;
        }
    }
    return winding != 0;
}

// Edges crossing each other with every end clear of the other edge's line.
inline bool edges_cross(const Polygon& a, const Polygon& b, double depth) {
    const std::size_t na = a.v.size(), nb = b.v.size();
    for (std::size_t i = 0; i < na; ++i) {
        XY a0 = a.v[i], a1 = a.v[(i + 1) % na];
        double la = std::hypot(a1.x - a0.x, a1.y - a0.y);
        if (la == 0) continue;
        for (std::size_t j = 0; j < nb; ++j) {
            XY b0 = b.v[j], b1 = b.v[(j + 1) % nb];
            double lb = std::hypot(b1.x - b0.x, b1.y - b0.y);
            if (lb == 0) continue;
            // Dividing by the edge length turns orient into the signed perpendicular distance of
            // each end from the other edge's line. Both ends must be more than depth away on
            // opposite sides for both edges, so collinear and touching edges never count.
            double o1 = orient(a0, a1, b0) / la, o2 = orient(a0, a1, b1) / la;
            double o3 = orient(b0, b1, a0) / lb, o4 = orient(b0, b1, a1) / lb;
            if (((o1 > depth && o2 < -depth) || (o1 < -depth && o2 > depth)) &&
                ((o3 > depth && o4 < -depth) || (o3 < -depth && o4 > depth)))
                return true;
        }
    }
    return false;
}

// Vertices and points along every edge of A, plus points inside A on a few scan lines.
inline bool points_inside(const Polygon& a, const Polygon& b, double depth) {
    const std::size_t n = a.v.size();
    for (std::size_t i = 0; i < n; ++i) {
        XY p = a.v[i], q = a.v[(i + 1) % n];
        // Eight points per edge, from its start up to but not including its end, which the next
        // edge samples.
        for (int k = 0; k < 8; ++k) {
            double t = k / 8.0;
            if (deep_inside({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)}, b, depth)) return true;
        }
    }
    std::vector<double> xs;
    // Boundary samples alone miss identical polygons, where every edge point lies on the other's
    // boundary. The midpoint of each inside span on three horizontal lines (at half, a quarter and
    // three quarters of the height) catches that case.
    for (double f : {0.5, 0.25, 0.75}) {
        double y = a.min_y + f * (a.max_y - a.min_y);
        xs.clear();
        for (std::size_t i = 0; i < n; ++i) {
            XY p = a.v[i], q = a.v[(i + 1) % n];
            // Half-open crossing test, so a horizontal edge never divides by zero and a vertex on
            // the line is counted once.
            if ((p.y <= y) != (q.y <= y)) xs.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            if (deep_inside({(xs[i] + xs[i + 1]) / 2, y}, b, depth)) return true;
    }
    return false;
}

inline bool polygons_overlap(const Polygon& a, const Polygon& b, double depth = kOverlapDepth) {
    // Fewer than three vertices encloses no area, so such a polygon never overlaps.
    if (a.v.size() < 3 || b.v.size() < 3) return false;
    // The boxes must overlap by more than depth on both axes.
    if (a.max_x <= b.min_x + depth || b.max_x <= a.min_x + depth || a.max_y <= b.min_y + depth ||
        b.max_y <= a.min_y + depth)
        return false;
    return edges_cross(a, b, depth) || points_inside(a, b, depth) || points_inside(b, a, depth);
}

inline bool pieces_overlap(const object* a, const object* b, double depth = kOverlapDepth) {
    return polygons_overlap(polygon_of(a), polygon_of(b), depth);
}

// Every overlapping pair among the pieces.
inline std::vector<std::pair<const object*, const object*>> overlapping_pairs(const std::vector<const object*>& pieces,
                                                                              double depth = kOverlapDepth) {
    // Each piece is converted once. The pair loop keeps i < j, so each pair appears once, in piece
    // order.
    std::vector<Polygon> polys;
    polys.reserve(pieces.size());
    for (const object* o : pieces) polys.push_back(polygon_of(o));
    std::vector<std::pair<const object*, const object*>> out;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t j = i + 1; j < pieces.size(); ++j)
            if (polygons_overlap(polys[i], polys[j], depth)) out.emplace_back(pieces[i], pieces[j]);
    return out;
}

}  // namespace kes::check
