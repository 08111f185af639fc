/*
 * Works on outlines kept as a linked chain of points, where each point's kind marks a vertex, an
 * arc start, the corner of a quarter arc (start, corner, end) or an open end. The chain is walked
 * as a cycle: the last point leads back to the first, and a broken link is reported through the
 * drawing's reporter. On top of that walk it computes signed area and orientation, reversal,
 * segment lengths, intersections, the nearest segment and offset corners. It also bounds objects,
 * following insertions into their definitions, and splits an outline at its open ends into
 * separate outlines.
 */
#include "model/outline_tools.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "model/symbols.h"
#include "platform/reporting.h"

namespace kes {

namespace {

Reporter& reporter_of(const object* obj) { return obj->drawing().reporter; }

// Nested insertions deeper than this are taken as their insertion point only; a crafted
// file could make a definition contain itself.
constexpr int kMaxInsertDepth = 32;

// Declared ahead because insertion bounds call back into it for each member, one level deeper each
// time.
bool extents_impl(const object* obj, Extents& e, int depth);

// Accumulates a box from nothing.
struct Accum {
    Extents e;
    bool any = false;
    void add(double x, double y) {
        // The first point seeds the box, so a default Extents never takes part in it.
        if (!any) {
            e = {x, x, y, y};
            any = true;
        } else {
            e.include(x, y);
        }
    }
    // Two opposite corners are enough, since the box is axis-aligned.
    void add(const Extents& o) {
        add(o.min_x, o.min_y);
        add(o.max_x, o.max_y);
    }
};

// Arc corner points are included too, so arcs are bounded by their control points rather than the
// drawn curve.
void add_points(Accum& a, const object* obj) {
    for (const point* p = obj->first_point(); p; p = p->next) a.add(p->x(), p->y());
}

// The two ends of an aligned dimension's line.
void add_aligned_ends(Accum& a, const object* obj) {
    const point* p0 = obj->first_point();
    const point* p1 = p0 ? p0->next : nullptr;
    const point* p2 = p1 ? p1->next : nullptr;
    // With fewer than three points only the points themselves bound the dimension.
    if (!p2) return;
    // Taking point_angle as the direction from its first point to its second, d is p2's signed
    // distance from the line p0-p1. Example: p0 (0,0), p1 (10,0), p2 (3,4) give 5 times sin 53.13
    // degrees, so d is 4, and the ends land at (0,4) and (10,4).
    double d = point_distance(p0, p2) * std::sin(point_angle(p0, p2) - point_angle(p0, p1));
    double dir = point_angle(p0, p1) + kPi / 2.0;
    double x, y;
    polar_offset(p0->x(), p0->y(), d, dir, x, y);
    a.add(x, y);
    polar_offset(p1->x(), p1->y(), d, dir, x, y);
    a.add(x, y);
}

// Bounds the rotated text box: p0 on the baseline, p1 a height above it, p3 a width along it, and
// p1 + p3 - p0 as the fourth corner. The caller checks that there is a first point.
void add_text_box(Accum& a, const object* obj) {
    const point* p0 = obj->first_point();
    const generic_object& t = *obj->data();
    double h = t.height(), ang = t.angle();
    double w = obj->drawing().text_width(t.text(), t.font(), h);
    XY p1{p0->x() - h * std::sin(ang), p0->y() + h * std::cos(ang)};
    XY p3{p0->x() + w * std::cos(ang), p0->y() + w * std::sin(ang)};
    a.add(p0->x(), p0->y());
    a.add(p1.x, p1.y);
    a.add(p3.x, p3.y);
    a.add(p1.x + p3.x - p0->x(), p1.y + p3.y - p0->y());
}

// A null object gives false unreported. Any other object that is not an insert with insertion data
// and a point is reported with code 2743.
bool insert_extents_impl(const object* obj, Extents& e, int depth) {
    if (!obj || obj->kind() != kKindInsert || !obj->data()->insertion() || !obj->first_point()) {
        if (obj) system_error(reporter_of(obj), "tools", 2743);
        return false;
    }
    const point* ip = obj->first_point();
    Accum a;
    const block* def = obj->data()->insertion()->definition;
    // Past the depth limit, or with no definition, only the insertion point counts.
    if (def && depth < kMaxInsertDepth) {
        // Through the same member transform that draws the insertion, so a mirrored or
        // unevenly scaled symbol is bounded where it is drawn.
        Drawing& d = obj->drawing();
        for (const object* m = def->first_object; m; m = m->next()) {
            // Each member is instantiated into a temporary object of text or outline class,
            // bounded, and then destroyed. A failed allocation stops the loop and keeps what was
            // gathered so far.
            object* tmp = alloc_object(d, m->class_letter() == kClassText ? kClassText : kClassOutline);
            if (!tmp) break;
            Extents me;
            // Members that do not instantiate, or that cannot be bounded, add nothing.
            if (instantiate_insert_member(obj, tmp, m) == 1 && extents_impl(tmp, me, depth + 1)) a.add(me);
            destroy_object(d, tmp);
        }
    }
    // The insertion point always counts, so a valid insert always yields a box and true.
    a.add(ip->x(), ip->y());
    e = a.e;
    return true;
}

// Text without a point, an empty outline and unknown kinds give false. Only an aligned dimension
// ('A') gets its line's ends added.
bool extents_impl(const object* obj, Extents& e, int depth) {
    if (!obj) return false;
    Accum a;
    switch (obj->kind()) {
        case kKindOutline: add_points(a, obj); break;
        case kKindDimension:
            add_points(a, obj);
            if (obj->data()->dimension_type() == 'A') add_aligned_ends(a, obj);
            break;
        case kKindInsert: return insert_extents_impl(obj, e, depth);
        case kKindText:
            if (obj->first_point()) add_text_box(a, obj);
            break;
        default: return false;
    }
    if (!a.any) return false;
    e = a.e;
    return true;
}

}  // namespace

// ---- navigation ----

point* cyclic_next_point(const object* obj, const point* p) {
    // Only the object's last point may lack a next point; it leads to the first. Any other such
    // point is reported with code 194 and gives null.
    if (!obj || !p) return nullptr;
    if (p->next) return p->next;
    if (p == obj->last_point()) return obj->first_point();
    system_error(reporter_of(obj), "tools", 194);
    return nullptr;
}

point* cyclic_prev_point(const object* obj, const point* p) {
    if (!obj || !p) return nullptr;
    point* first = obj->first_point();
    // The first point's predecessor is the last. Otherwise the chain is scanned from the start, so
    // each call costs up to the chain's length. A point outside the chain is reported with code
    // 177.
    if (p == first) return obj->last_point();
    for (point* q = first; q; q = q->next)
        if (q->next == p) return q;
    system_error(reporter_of(obj), "tools", 177);
    return nullptr;
}

// Skips one corner point, so from an arc start this gives the arc's end.
point* next_vertex(const object* obj, const point* p) {
    point* n = cyclic_next_point(obj, p);
    if (n && n->kind() == kPointCorner) n = cyclic_next_point(obj, n);
    return n;
}

point* prev_vertex(const object* obj, const point* p) {
    point* q = cyclic_prev_point(obj, p);
    if (q && q->kind() == kPointCorner) q = cyclic_prev_point(obj, q);
    return q;
}

// Snapshots the chain and maps each point to its place. Points linked in or out later are not
// seen.
OutlineIndex::OutlineIndex(const object* obj) : obj_(obj) {
    for (point* p = obj ? obj->first_point() : nullptr; p; p = p->next) points_.push_back(p);
    at_.reserve(points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i) at_.emplace(points_[i], i);
}

int OutlineIndex::position(const point* p) const {
    auto it = at_.find(p);
    // Positions count from 1, and an absent point gets one past the count: with 5 points, 6.
    return static_cast<int>(it == at_.end() ? points_.size() : it->second) + 1;
}

point* OutlineIndex::prev(const point* p) const {
    auto it = at_.find(p);
    // An absent point gets the walk's system error.
    if (it == at_.end()) return cyclic_prev_point(obj_, p);
    return it->second == 0 ? obj_->last_point() : points_[it->second - 1];
}

// ---- orientation and shape ----

double signed_area(const object* obj) {
    if (!obj) return 0.0;
    double sum = 0.0;
    for (const point* p = obj->first_point(); p; p = p->next) {
        if (p->kind() == kPointVertex) {
            const point* n = cyclic_next_point(obj, p);
            if (n) sum += (n->x() - p->x()) * (p->y() + n->y()) / 2.0;
        } else if (p->kind() == kPointArcStart) {
            const point* c = cyclic_next_point(obj, p);
            const point* e = c ? cyclic_next_point(obj, c) : nullptr;
            if (!e) continue;
            ArcFrame f(p->xy(), c->xy(), e->xy());
            XY prev = f.sample(0);
            for (int i = 1; i < kArcSamples; ++i) {
                XY cur = f.sample(i);
                sum += (cur.x - prev.x) * (prev.y + cur.y) / 2.0;
                prev = cur;
            }
        }
    }
    return sum;
}

// Adds back the edge after each open end, giving the area of the outline as if closed there.
double outline_orientation(const object* obj) {
    if (!obj) return 0.0;
    double sum = 0.0;
    for (const point* p = obj->first_point(); p; p = p->next) {
        if (p->kind() != kPointOpen) continue;
        // The edge an open end leaves out, so the sum no longer depends on where the chain lies.
        const point* n = cyclic_next_point(obj, p);
        if (n) sum += (n->x() - p->x()) * (p->y() + n->y()) / 2.0;
    }
    return signed_area(obj) + sum;
}

void reverse_object(object* obj) {
    if (!obj || !obj->first_point()) return;
    std::vector<point*> pts;
    for (point* p = obj->first_point(); p; p = p->next) pts.push_back(p);
    // The open state belongs to the chain's last point, so it is recorded before the order turns.
    bool was_open = pts.back()->kind() == kPointOpen;
    std::reverse(pts.begin(), pts.end());
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) pts[i]->next = i + 1 < n ? pts[i + 1] : nullptr;
    obj->data()->set_chain(pts.front(), pts.back());
    // New kinds are gathered first and set afterwards, since setting them in the loop would change
    // the corner tests that follow.
    std::vector<char> kinds(n, kPointVertex);
    for (std::size_t i = 0; i < n; ++i)
        if (pts[i]->kind() == kPointCorner) kinds[i] = kPointCorner;
    // In reversed order an arc runs end, corner, start: the old end, before the corner, becomes
    // the arc start, and the old start, after it, becomes a vertex. The indexes wrap for a corner
    // at either end.
    for (std::size_t i = 0; i < n; ++i) {
        if (pts[i]->kind() != kPointCorner) continue;
        kinds[(i + n - 1) % n] = kPointArcStart;
        kinds[(i + 1) % n] = kPointVertex;
    }
    // The new last point, formerly the first, takes over the open end.
    if (was_open) kinds[n - 1] = kPointOpen;
    for (std::size_t i = 0; i < n; ++i) pts[i]->data->set_kind(kinds[i]);
}

// Corner and open points start no segment and give 0. An arc's length is its sampled polyline, a
// little under the curve's.
double segment_length(const object* obj, const point* p) {
    if (!obj || !p) return 0.0;
    char k = p->kind();
    if (k == kPointCorner || k == kPointOpen) return 0.0;
    const point* n = cyclic_next_point(obj, p);
    if (!n) return 0.0;
    if (k == kPointVertex) return point_distance(p, n);
    const point* e = cyclic_next_point(obj, n);
    if (!e) return 0.0;
    ArcFrame f(p->xy(), n->xy(), e->xy());
    double len = 0.0;
    XY prev = f.sample(0);
    for (int i = 1; i < kArcSamples; ++i) {
        XY cur = f.sample(i);
        len += distance_xy(prev.x, prev.y, cur.x, cur.y);
        prev = cur;
    }
    return len;
}

// Writes q even when the distance runs past either end of an edge, but then returns 0. On an arc
// it interpolates inside the sample chord reached; past the arc's length it returns 0 with q
// unchanged.
int point_along_segment(const object* obj, const point* p, double distance, XY& q) {
    if (!obj || !p) return 0;
    char k = p->kind();
    if (k == kPointCorner || k == kPointOpen) return 0;
    const point* n = cyclic_next_point(obj, p);
    if (!n) return 0;
    if (k == kPointVertex) {
        double t = point_angle(p, n);
        q = {p->x() + distance * std::cos(t), p->y() + distance * std::sin(t)};
        return inside_segment_xy(p->x(), p->y(), n->x(), n->y(), q.x, q.y) ? 1 : 0;
    }
    const point* e = cyclic_next_point(obj, n);
    if (!e) return 0;
    ArcFrame f(p->xy(), n->xy(), e->xy());
    double run = 0.0;
    XY prev = f.sample(0);
    for (int i = 1; i < kArcSamples; ++i) {
        XY cur = f.sample(i);
        double len = distance_xy(prev.x, prev.y, cur.x, cur.y);
        if (run + len >= distance) {
            double rest = distance - run;
            double t = vector_angle(prev.x, prev.y, cur.x, cur.y);
            q = {prev.x + rest * std::cos(t), prev.y + rest * std::sin(t)};
            return 1;
        }
        run += len;
        prev = cur;
    }
    return 0;
}

// ---- intersections ----

int segment_intersection(XY a, XY a2, XY b, XY b2, XY& p) {
    // A box pre-check, with near_equal letting touching ranges pass.
    auto overlap = [](double a1, double a2, double b1, double b2) {
        double lo = std::max(std::min(a1, a2), std::min(b1, b2));
        double hi = std::min(std::max(a1, a2), std::max(b1, b2));
        return lo <= hi || near_equal(lo, hi);
    };
    if (!overlap(a.x, a2.x, b.x, b2.x) || !overlap(a.y, a2.y, b.y, b2.y)) return 0;
    double x, y;
    if (!line_intersection_xy(a.x, a.y, a2.x, a2.y, b.x, b.y, b2.x, b2.y, x, y)) return 0;
    if (!inside_segment_xy(a.x, a.y, a2.x, a2.y, x, y) || !inside_segment_xy(b.x, b.y, b2.x, b2.y, x, y)) return 0;
    p = {x, y};
    return 1;
}

// Edge with edge writes at most out[0]. Line and arc pairs pass the arc first, so the arguments
// are swapped when the edge comes first. Corner and open points give 0.
int segment_intersections(const object* obj1, const point* p1, const object* obj2, const point* p2,
                          XY out[4], int mode) {
    if (!obj1 || !obj2 || !p1 || !p2) return 0;
    char k1 = p1->kind(), k2 = p2->kind();
    if (k1 == kPointVertex && k2 == kPointVertex) {
        const point* n1 = cyclic_next_point(obj1, p1);
        const point* n2 = cyclic_next_point(obj2, p2);
        if (!n1 || !n2) return 0;
        return segment_intersection(p1->xy(), n1->xy(), p2->xy(), n2->xy(), out[0]);
    }
    if (k1 == kPointVertex && k2 == kPointArcStart)
        return line_arc_intersections(obj2, p2, obj1, p1, out[0], out[1], mode);
    if (k1 == kPointArcStart && k2 == kPointVertex)
        return line_arc_intersections(obj1, p1, obj2, p2, out[0], out[1], mode);
    if (k1 == kPointArcStart && k2 == kPointArcStart) return arc_arc_intersections(obj1, p1, obj2, p2, out, mode);
    return 0;
}

// ---- nearest segment ----

double distance_to_object(XY p, const object* obj, XY& q, point*& segment) {
    double best = kLargestReal;
    q = {0.0, 0.0};
    segment = nullptr;
    if (!obj) return best;
    double scale = obj->drawing().view_scale;
    // A window of 100 / view_scale around p: scale 2 gives 50. Edges lying wholly beyond it to the
    // right, left, top or bottom are skipped, and a scale of 0 or less disables the window.
    double m = scale > 0.0 ? 100.0 / scale : kLargestReal;
    auto offer = [&](double d, XY at, point* seg) {
        if (d < best) {
            best = d;
            q = at;
            segment = seg;
        }
    };
    for (point* s = obj->first_point(); s; s = s->next) {
        char k = s->kind();
        if (k == kPointCorner || k == kPointOpen) continue;
        if (k == kPointVertex) {
            const point* n = cyclic_next_point(obj, s);
            if (!n) continue;
            if (s->x() >= p.x + m && n->x() >= p.x + m) continue;
            bool near = (s->x() > p.x - m || n->x() > p.x - m) && (s->y() < p.y + m || n->y() < p.y + m) &&
                        (s->y() > p.y - m || n->y() > p.y - m);
            if (!near) continue;
            double x, y;
            double d = point_segment_manhattan(p, s->xy(), n->xy(), x, y);
            offer(d, {x, y}, s);
            continue;
        }
        point* c = cyclic_next_point(obj, s);
        // For an arc the segment given is its corner when the corner or the end lies nearer p than
        // the start.
        if (k == kPointArcStart && c && c->kind() == kPointCorner && obj->kind() == kKindOutline) {
            XY at;
            double d = arc_nearest_point(obj, s, p, at);
            const point* e = cyclic_next_point(obj, c);
            double ds = distance_xy(p.x, p.y, s->x(), s->y());
            bool corner_nearer = distance_xy(p.x, p.y, c->x(), c->y()) < ds ||
                                 (e && distance_xy(p.x, p.y, e->x(), e->y()) < ds);
            offer(d, at, corner_nearer ? c : s);
            continue;
        }
        // Any other point, such as an arc start not followed by a corner or a point of a
        // non-outline object, is offered as itself.
        offer(distance_xy(p.x, p.y, s->x(), s->y()), s->xy(), s);
    }
    return best;
}

double project_onto_object(XY p, const object* obj, point* q, point*& segment) {
    XY at;
    double d = distance_to_object(p, obj, at, segment);
    if (q) q->data->set_xy(at.x, at.y);
    return d;
}

// ---- offset corner ----

int offset_corner(XY a, XY p, XY b, double d1, double d2, int side, XY& q) {
    // r and t are the directions of the two sides from p. v bisects them, and side > 0 turns it to
    // the other side.
    double r = normalize_angle(vector_angle(p.x, p.y, a.x, a.y));
    double t = normalize_angle(vector_angle(p.x, p.y, b.x, b.y));
    double v = r > t ? (r + t) / 2.0 : (r + t) / 2.0 + kPi;
    if (side > 0) v += kPi;
    // s is the sine of half the corner, so d1 / s along v lies d1 from both sides. For a right
    // angle with r 0 and t pi/2, v is 5pi/4, s is 0.707 and d1 = 1 gives p + (-1, -1). Near a
    // fold-back (s < 0.1) the plain d1 stands in for that.
    double s = std::fabs(std::sin(r - v));
    if (s < 0.1) {
        // The outline nearly folds back on itself here.
        q = {p.x + d1 * std::cos(v), p.y + d1 * std::sin(v)};
        return 1;
    }
    q = {p.x + d1 / s * std::cos(v), p.y + d1 / s * std::sin(v)};
    // With unequal widths the point moves along the first side by (d2 - d1) / sin(t - r). This is
    // skipped when the sides are nearly parallel, where the quotient would blow up.
    double dd = std::sin(t - r);
    if (std::fabs(dd) >= 0.1) {
        double w = side != 0 ? r : r + kPi;
        q.x += (d2 - d1) / dd * std::cos(w);
        q.y += (d2 - d1) / dd * std::sin(w);
    }
    return 1;
}

namespace {

// The unit direction from a to b; that of angle 0 when they coincide.
XY unit_direction(XY a, XY b) {
    if (near_equal(a.x, b.x) && near_equal(a.y, b.y)) return {1.0, 0.0};
    double d = distance_xy(a.x, a.y, b.x, b.y);
    return {(b.x - a.x) / d, (b.y - a.y) / d};
}

}  // namespace

// c becomes the meeting of the line through q along p1 to p0 and the line through b along p1 to
// p2. When those are parallel, c keeps its value.
void corner_lines(XY p0, XY p1, XY p2, XY q, XY& c, XY b) {
    // Unit vectors of the differences rather than of their angles, so that parallel
    // edges stay exactly parallel.
    XY a1 = unit_direction(p1, p0);
    XY a2 = unit_direction(p2, p1);
    double x = 0.0, y = 0.0;
    if (line_intersection_xy(q.x, q.y, q.x + a1.x, q.y + a1.y, b.x, b.y, b.x + a2.x, b.y + a2.y, x, y) == 1)
        c = {x, y};
}

// ---- extents ----

void Extents::include(double x, double y) {
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
}

void Extents::include(const Extents& e) {
    include(e.min_x, e.min_y);
    include(e.max_x, e.max_y);
}

bool object_extents(const object* obj, Extents& e) { return extents_impl(obj, e, 0); }

bool insert_extents(const object* obj, Extents& e) {
    if (!obj) return false;
    return insert_extents_impl(obj, e, 0);
}

// Only outline and marker classes are sampled here. Arc corners are left out and arcs sampled, so
// the box follows the curve to sample precision.
bool object_extents_exact(const object* obj, Extents& e) {
    if (!obj || !obj->first_point()) return false;
    char cl = obj->class_letter();
    if (cl != kClassOutline && cl != kClassMarker) return object_extents(obj, e);
    Accum a;
    for (const point* p = obj->first_point(); p; p = p->next) {
        char k = p->kind();
        if (k == kPointVertex || k == kPointOpen) {
            a.add(p->x(), p->y());
        } else if (k == kPointArcStart) {
            const point* c = cyclic_next_point(obj, p);
            const point* en = c ? cyclic_next_point(obj, c) : nullptr;
            if (!en) continue;
            ArcFrame f(p->xy(), c->xy(), en->xy());
            for (int i = 0; i < kArcSamples; ++i) {
                XY s = f.sample(i);
                a.add(s.x, s.y);
            }
        }
    }
    if (!a.any) return false;
    e = a.e;
    return true;
}

void offset_box(Extents& e, double dx, double dy) {
    e.min_x += dx;
    e.max_x += dx;
    e.min_y += dy;
    e.max_y += dy;
}

void scale_box(Extents& e, double sx, double sy) {
    e.min_x *= sx;
    e.max_x *= sx;
    e.min_y *= sy;
    e.max_y *= sy;
}

// Rotates the corners about the origin and boxes them again, so the box grows. At 45 degrees
// either way the unit square's box becomes about 1.414 wide and high.
void rotate_box(Extents& e, double angle) {
    if (angle == 0.0) return;
    const XY corners[4] = {{e.min_x, e.max_y}, {e.max_x, e.max_y}, {e.min_x, e.min_y}, {e.max_x, e.min_y}};
    Accum a;
    for (const XY& c : corners) {
        XY r = rotate_vector(c.x, c.y, angle);
        a.add(r.x, r.y);
    }
    e = a.e;
}

// The arguments interleave the boxes: A spans ax1..ax2 and ay1..ay2, B spans bx1..bx2 and
// by1..by2. Strict comparisons mean boxes that only touch do not overlap.
bool boxes_overlap(int ax1, int bx1, int ax2, int bx2, int ay1, int by1, int ay2, int by2) {
    return std::min(ax1, ax2) < std::max(bx1, bx2) && std::min(bx1, bx2) < std::max(ax1, ax2) &&
           std::min(ay1, ay2) < std::max(by1, by2) && std::min(by1, by2) < std::max(ay1, ay2);
}

// ---- splitting ----

int split_at_open_points(object* obj, CreatedObjectSink* sink) {
    if (!obj || !obj->first_point() || !obj->first_point()->next) return 1;
    // Runs of open points count as one.
    for (point* p = obj->first_point(); p; p = p->next) {
        if (p->kind() != kPointOpen) continue;
        point* n = cyclic_next_point(obj, p);
        // Deletes the open points that follow each open point. A run that wraps past the chain's
        // end is merged across it.
        while (n && n != p && n->kind() == kPointOpen) {
            delete_point(obj, n);
            n = cyclic_next_point(obj, p);
        }
    }
    int opens = 0;
    for (point* p = obj->first_point(); p; p = p->next)
        if (p->kind() == kPointOpen) ++opens;
    // Example: A, B(O), C, D becomes C, D, A, B, so the chain ends at an open point and each piece
    // below ends at one.
    if (opens >= 1 && obj->last_point()->kind() != kPointOpen) {
        // Turned round in one pass to end at its last open point.
        point* end = nullptr;
        for (point* p = obj->first_point(); p; p = p->next)
            if (p->kind() == kPointOpen) end = p;
        generic_object* d = obj->data();
        point* start = end->next;
        d->last_point()->next = d->first_point();
        end->next = nullptr;
        d->set_chain(start, end);
    }
    // With at most one open point the outline stays whole, possibly rotated.
    if (opens <= 1) return 1;
    Drawing& d = obj->drawing();
    bool first_made = false;
    while (obj->first_point()) {
        object* piece = alloc_object(d, kClassOutline);
        // -1 only when no piece could be made. A later failure returns 1, leaving the remaining
        // points in obj.
        if (!piece) return first_made ? 1 : -1;
        first_made = true;
        piece->copy_attributes(*obj);
        move_object_before(d, piece, obj);
        point* p;
        // Moves points from the front until an open point has moved. For A, B(O), C, D(O) this
        // gives the pieces A, B and C, D, each placed before obj.
        do {
            p = obj->first_point();
            unlink_point(obj, p);
            insert_point_before(piece, p, nullptr);
        } while (p->kind() != kPointOpen && obj->first_point());
        if (sink) sink->add_created(piece);
    }
    destroy_object(d, obj);
    return 1;
}

}  // namespace kes
