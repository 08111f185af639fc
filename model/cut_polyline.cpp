// Cutting an open outline into pieces at its crossings with another outline.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "model/cut_join.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "platform/reporting.h"

namespace kes {

namespace {

// Every nearness test in this file uses this one distance. Grid lookups widen boxes by it, and
// points within it of each other on each axis count as one.
constexpr double kTol = kCutJoinTolerance;

// One segment of an outline: a straight one from s to e, or the quarter arc s, c, e.
struct Element {
    // s starts the segment and e ends it. c is set only for a quarter arc and then holds its
    // corner point.
    const point* s = nullptr;
    const point* c = nullptr;
    const point* e = nullptr;
    // The box spans s and e, and for an arc also c, so it reaches toward the arc's bulge.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box
};

// Walks the point chain and makes one segment from each vertex or arc start to the point after it.
// An arc start followed by a corner takes that corner as c and the following point as e. Other
// kinds start no segment. The result follows chain order, which cut_with_polyline relies on when
// it matches segments to points by their start.
std::vector<Element> elements_of(const object* o) {
    std::vector<Element> out;
    for (const point* p = o->first_point(); p; p = p->next) {
        const char k = p->kind();
        if (k != kPointVertex && k != kPointArcStart) continue;
        Element el;
        el.s = p;
        const point* n = cyclic_next_point(o, p);
        if (!n) continue;
        // An arc start that is not followed by a corner becomes a straight segment.
        if (k == kPointArcStart && n->kind() == kPointCorner) {
            el.c = n;
            el.e = cyclic_next_point(o, n);
            if (!el.e) continue;
        } else {
            el.e = n;
        }
        el.x0 = std::min(p->x(), el.e->x());
        el.x1 = std::max(p->x(), el.e->x());
        el.y0 = std::min(p->y(), el.e->y());
        el.y1 = std::max(p->y(), el.e->y());
        if (el.c) {
            el.x0 = std::min(el.x0, el.c->x());
            el.x1 = std::max(el.x1, el.c->x());
            el.y0 = std::min(el.y0, el.c->y());
            el.y1 = std::max(el.y1, el.c->y());
        }
        out.push_back(el);
    }
    return out;
}

// The cutter's segments in a uniform grid of their boxes.
class ElementGrid {
public:
    // Lays a grid over the box of all the cutter's segments. Each segment's index is listed in
    // every cell that its box, widened by kTol, touches.
    explicit ElementGrid(const std::vector<Element>& els) : els_(els) {
        // With no segments cells_ stays empty, and near returns before cx or cy use the zero grid
        // sizes.
        if (els.empty()) return;
        x0_ = y0_ = kLargestReal;
        double x1 = -kLargestReal, y1 = -kLargestReal;
        for (const Element& e : els) {
            x0_ = std::min(x0_, e.x0);
            y0_ = std::min(y0_, e.y0);
            x1 = std::max(x1, e.x1);
            y1 = std::max(y1, e.y1);
        }
        // The floor keeps a box that is flat in one direction from dividing by zero.
        const double w = std::max(x1 - x0_, 1e-9), h = std::max(y1 - y0_, 1e-9);
        const double n = static_cast<double>(els.size());
        // This gives about one cell per segment, with cells near square, and each count stays
        // within 1 to 1024. For example, 100 segments over a 40 by 10 box give gx_ = sqrt(100 * 4)
        // = 20 and gy_ = 5, so cells are 2 by 2.
        gx_ = static_cast<int>(std::clamp(std::sqrt(n * w / h), 1.0, 1024.0));
        gy_ = static_cast<int>(std::clamp(n / gx_, 1.0, 1024.0));
        cw_ = w / gx_;
        ch_ = h / gy_;
        cells_.resize(static_cast<std::size_t>(gx_) * static_cast<std::size_t>(gy_));
        for (std::size_t i = 0; i < els.size(); ++i)
            for (int y = cy(els[i].y0 - kTol); y <= cy(els[i].y1 + kTol); ++y)
                for (int x = cx(els[i].x0 - kTol); x <= cx(els[i].x1 + kTol); ++x)
                    cells_[cell(x, y)].push_back(static_cast<int>(i));
        // near stamps each segment here, so a segment listed in several cells is reported once per
        // call.
        seen_.assign(els.size(), -1);
    }
    // Each cutter segment whose box meets the segment's box, once.
    template <class F>
    void near(const Element& q, F&& f) {
        if (cells_.empty()) return;
        // Each call takes a fresh stamp, so seen_ never needs resetting.
        const int stamp = ++stamp_;
        for (int y = cy(q.y0 - kTol); y <= cy(q.y1 + kTol); ++y)
            for (int x = cx(q.x0 - kTol); x <= cx(q.x1 + kTol); ++x)
                for (int i : cells_[cell(x, y)]) {
                    if (seen_[static_cast<std::size_t>(i)] == stamp) continue;
                    seen_[static_cast<std::size_t>(i)] = stamp;
                    const Element& b = els_[static_cast<std::size_t>(i)];
                    // Cells are coarse, so the boxes themselves are compared, with the
                    // constructor's widening.
                    if (b.x0 > q.x1 + kTol || q.x0 > b.x1 + kTol || b.y0 > q.y1 + kTol || q.y0 > b.y1 + kTol) continue;
                    f(b);
                }
    }

private:
    // A position maps to its cell, clamped to the grid, so queries beyond the cutter's box scan
    // the border cells. For example, x0_ + 2.5 * cw_ falls in column 2.
    int cx(double x) const { return std::clamp(static_cast<int>((x - x0_) / cw_), 0, gx_ - 1); }
    int cy(double y) const { return std::clamp(static_cast<int>((y - y0_) / ch_), 0, gy_ - 1); }
    std::size_t cell(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(gx_) + static_cast<std::size_t>(x);
    }
    // This is a reference: the segments must outlive the grid, as eb does in cut_with_polyline.
    const std::vector<Element>& els_;
    double x0_ = 0, y0_ = 0, cw_ = 1, ch_ = 1;
    int gx_ = 0, gy_ = 0;
    std::vector<std::vector<int>> cells_;
    std::vector<int> seen_;
    int stamp_ = 0;
};

// Thrown inside a grid callback when a segment of A runs along the cutter. cut_with_polyline
// catches it and returns without pieces.
struct Overlap {};

bool near_xy(XY a, XY b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

// Two straight segments on one line sharing more than a point.
bool collinear_overlap(XY a0, XY a1, XY b0, XY b1) {
    // off is a point's signed distance from a's line, and along is its distance from a0 along that
    // line. Both ends of b must lie on the line, and b's span clipped to a's 0 to len must exceed
    // kTol. Touching end to end, as a (0,0)-(10,0) against b (10,0)-(15,0), gives lo = hi = 10 and
    // no overlap.
    XY d{a1.x - a0.x, a1.y - a0.y};
    double len = std::hypot(d.x, d.y);
    if (len <= kTol) return false;
    auto off = [&](XY p) { return (d.x * (p.y - a0.y) - d.y * (p.x - a0.x)) / len; };
    if (std::fabs(off(b0)) > kTol || std::fabs(off(b1)) > kTol) return false;
    auto along = [&](XY p) { return (d.x * (p.x - a0.x) + d.y * (p.y - a0.y)) / len; };
    double lo = std::max(0.0, std::min(along(b0), along(b1)));
    double hi = std::min(len, std::max(along(b0), along(b1)));
    return hi - lo > kTol;
}

// Straight segments crossing at a point strictly inside both (farther than the
// tolerance from every end), by the sides their ends lie on.
bool straight_crossing(XY a0, XY a1, XY b0, XY b1, XY& out) {
    // q0 and q1 are the signed distances of b's ends from a's line. p0 and p1 are those of a's
    // ends from b's line.
    XY da{a1.x - a0.x, a1.y - a0.y}, db{b1.x - b0.x, b1.y - b0.y};
    double la = std::hypot(da.x, da.y), lb = std::hypot(db.x, db.y);
    if (la <= kTol || lb <= kTol) return false;
    double q0 = (da.x * (b0.y - a0.y) - da.y * (b0.x - a0.x)) / la;
    double q1 = (da.x * (b1.y - a0.y) - da.y * (b1.x - a0.x)) / la;
    double p0 = (db.x * (a0.y - b0.y) - db.y * (a0.x - b0.x)) / lb;
    double p1 = (db.x * (a1.y - b0.y) - db.y * (a1.x - b0.x)) / lb;
    // Each pair must lie beyond kTol on opposite sides. So a touch at an end, or a pass within
    // kTol of one, is no crossing.
    auto apart = [](double u, double v) { return (u > kTol && v < -kTol) || (u < -kTol && v > kTol); };
    if (!apart(q0, q1) || !apart(p0, p1)) return false;
    // The distance from a's line changes linearly along b. For a (0,0)-(10,0) and b (5,-2)-(5,6),
    // q0 = -2 and q1 = 6, so t = 0.25 and the point is (5,0).
    double t = q0 / (q0 - q1);
    out = {b0.x + db.x * t, b0.y + db.y * t};
    return true;
}

// A point on the inside of a straight segment, within the tolerance.
bool on_segment_inside(XY a0, XY a1, XY p) {
    XY d{a1.x - a0.x, a1.y - a0.y};
    double len = std::hypot(d.x, d.y);
    if (len <= kTol || near_xy(p, a0) || near_xy(p, a1)) return false;
    double off = (d.x * (p.y - a0.y) - d.y * (p.x - a0.x)) / len;
    double along = (d.x * (p.x - a0.x) + d.y * (p.y - a0.y)) / len;
    return std::fabs(off) <= kTol && along > kTol && along < len - kTol;
}

// Where along the segment a point of it lies, 0 at its start and 1 at its end.
double parameter(const Element& el, XY q) {
    // For a straight segment, q's projection is divided by the squared length. A zero-length
    // segment gives 0.
    if (!el.c) {
        XY d{el.e->x() - el.s->x(), el.e->y() - el.s->y()};
        double l2 = d.x * d.x + d.y * d.y;
        return l2 > 0.0 ? ((q.x - el.s->x()) * d.x + (q.y - el.s->y()) * d.y) / l2 : 0.0;
    }
    ArcFrame f(el.s->xy(), el.c->xy(), el.e->xy());
    XY uv;
    // A point that cannot be mapped into the arc's frame sorts as the start.
    if (!f.unmap(q, uv)) return 0.0;
    double t = std::atan2(uv.y, uv.x);  // -pi/2 at the start, -pi at the end
    // Shifting positive angles down a turn keeps an end returned as +pi at -pi. The line below
    // then maps -pi/2 to 0 and -pi to 1, and -3pi/4 gives 0.5.
    if (t > 0.0) t -= kTwoPi;
    return (-kPi / 2.0 - t) / (kPi / 2.0);
}

// The crossings of one segment of A with the cutter's segments, in order along it.
std::vector<XY> crossings(const Element& a, ElementGrid& grid) {
    struct Hit {
        double t;
        XY p;
    };
    std::vector<Hit> hits;
    // Each nearby cutter segment is tested according to the pairing: straight with straight,
    // straight with arc (arc passed first), or arc with arc.
    grid.near(a, [&](const Element& b) {
        XY out[4];
        int n = 0;
        if (!a.c && !b.c) {
            if (collinear_overlap(a.s->xy(), a.e->xy(), b.s->xy(), b.e->xy())) throw Overlap{};
            n = straight_crossing(a.s->xy(), a.e->xy(), b.s->xy(), b.e->xy(), out[0]) ? 1 : 0;
        } else if (!a.c) {
            n = line_arc_intersections_xy(b.s->xy(), b.c->xy(), b.e->xy(), a.s->xy(), a.e->xy(), out[0], out[1], 0);
        } else if (!b.c) {
            n = line_arc_intersections_xy(a.s->xy(), a.c->xy(), a.e->xy(), b.s->xy(), b.e->xy(), out[0], out[1], 0);
        } else {
            // Two arcs with the same corner and the same ends, in either direction, are one arc,
            // and the cut is abandoned.
            const bool same_arc = near_xy(a.c->xy(), b.c->xy()) &&
                                  ((near_xy(a.s->xy(), b.s->xy()) && near_xy(a.e->xy(), b.e->xy())) ||
                                   (near_xy(a.s->xy(), b.e->xy()) && near_xy(a.e->xy(), b.s->xy())));
            if (same_arc) throw Overlap{};
            n = arc_arc_intersections_xy(a.s->xy(), a.c->xy(), a.e->xy(), b.s->xy(), b.c->xy(), b.e->xy(), out, 0);
        }
        // out holds at most four points, hence the cap.
        for (int i = 0; i < std::min(n, 4); ++i) hits.push_back({parameter(a, out[i]), out[i]});
    });
    std::sort(hits.begin(), hits.end(), [](const Hit& l, const Hit& r) { return l.t < r.t; });
    std::vector<XY> out;
    for (const Hit& h : hits) {
        // Crossings within kTol of a's ends are dropped, because on_cutter finds A's points that
        // lie on the cutter. A crossing found twice, as at a joint of two cutter segments, is kept
        // once.
        if (near_xy(h.p, a.s->xy()) || near_xy(h.p, a.e->xy())) continue;
        if (!out.empty() && near_xy(out.back(), h.p)) continue;
        out.push_back(h.p);
    }
    return out;
}

// The ends of the cutter's pieces, searchable by position.
class EndPoints {
public:
    // All adds must come before seal, and holds is only valid after it, because holds searches the
    // x order that seal sets.
    void add(XY p) { pts_.push_back(p); }
    void seal() { std::sort(pts_.begin(), pts_.end(), [](XY l, XY r) { return l.x < r.x; }); }
    bool holds(const point* p) const {
        // Scans the stored points whose x lies within a tiny relative slack of p's, and confirms
        // each with same_xy.
        double x = p->x(), slack = std::fabs(x) * 1e-12 + 1e-12;
        auto it = std::lower_bound(pts_.begin(), pts_.end(), x - slack, [](XY l, double v) { return l.x < v; });
        for (; it != pts_.end() && it->x <= x + slack; ++it)
            if (same_xy(it->x, it->y, x, p->y())) return true;
        return false;
    }

private:
    std::vector<XY> pts_;
};

// A piece being collected: copies of A's points or new crossing points.
struct PiecePoint {
    const point* src;  // copied with its attributes, or null for a crossing
    XY p;
    char kind;
};

// Gathers one piece in cur_ and makes it an object of A's class on finish. The destructor destroys
// whatever is still in made, so an exception leaves no partial result. The caller takes made to
// keep the pieces.
class PieceBuilder {
public:
    explicit PieceBuilder(object* a) : a_(a), drawing_(a->drawing()) {}
    ~PieceBuilder() {
        for (object* o : made) destroy_object(drawing_, o);
    }

    void add(const point* src, char kind) { cur_.push_back({src, src->xy(), kind}); }
    void add(XY p, char kind) { cur_.push_back({nullptr, p, kind}); }
    // The last point added starts part of A's arc at arc_start; its corner is placed on
    // that arc's tangents when the piece is complete.
    void follow_arc(const point* arc_start) { fixes_.push_back({cur_.size() - 1, arc_start}); }
    bool empty() const { return cur_.empty(); }

    void finish() {
        // Fewer than two points make no piece.
        if (cur_.size() < 2) {
            cur_.clear();
            fixes_.clear();
            return;
        }
        // Whatever its kind, the last point ends the piece.
        cur_.back().kind = kPointOpen;
        // An elementary copy whose two ends meet is dropped.
        if (cur_.size() <= 3 && same_xy(cur_.front().p.x, cur_.front().p.y, cur_.back().p.x, cur_.back().p.y)) {
            cur_.clear();
            fixes_.clear();
            return;
        }
        // The object goes into made before its points are added, so a failure below still has it
        // destroyed.
        object* o = alloc_object(drawing_, a_->class_letter());
        if (!o) throw std::bad_alloc();
        made.push_back(o);
        o->copy_attributes(*a_);
        std::vector<point*> pts(cur_.size());
        // Points are built from the last to the first. pts keeps each one at its index in cur_ for
        // the arc fixes.
        for (std::size_t i = cur_.size(); i-- > 0;) {
            point* p = insert_point_after(o, nullptr);
            if (!p) throw std::bad_alloc();
            const PiecePoint& pp = cur_[i];
            // A copied point brings its attributes, then takes the piece's position and kind.
            if (pp.src) p->copy_from(*pp.src);
            p->data->set_xy(pp.p.x, pp.p.y);
            p->data->set_kind(pp.kind);
            pts[i] = p;
        }
        for (const auto& [at, arc_start] : fixes_) fix_arc_corner(a_, arc_start, o, pts[at]);
        cur_.clear();
        fixes_.clear();
    }

    std::vector<object*> made;

private:
    object* a_;
    Drawing& drawing_;
    std::vector<PiecePoint> cur_;
    std::vector<std::pair<std::size_t, const point*>> fixes_;
};

}  // namespace

// Cuts A at every crossing with B in mode 'C' and adds the pieces right after A. A null A or B, or
// one without points, gives 0. Any other mode gives 1 with nothing done.
int cut_with_polyline(char mode, object* a, object* b, CreatedObjectSink* record) {
    if (!a || !b || !a->first_point() || !b->first_point()) return 0;
    if (mode != 'C') return 1;
    Drawing& drawing = a->drawing();
    const std::vector<Element> ea = elements_of(a), eb = elements_of(b);
    ElementGrid grid(eb);
    EndPoints ends;
    // B's segment ends, and every crossing found below, are what on_cutter checks first.
    for (const Element& e : eb) {
        ends.add(e.s->xy());
        ends.add(e.e->xy());
    }
    try {
        std::vector<std::vector<XY>> cuts(ea.size());
        for (std::size_t i = 0; i < ea.size(); ++i) {
            cuts[i] = crossings(ea[i], grid);
            for (XY q : cuts[i]) ends.add(q);
        }
        ends.seal();
        // A point of A on the inside of a straight piece of the cutter is a crossing too.
        auto on_cutter = [&](const point* p) {
            bool hit = ends.holds(p);
            if (hit) return true;
            // A zero-size segment at p asks the grid for the cutter segments around it.
            Element probe;
            probe.s = probe.e = p;
            probe.x0 = probe.x1 = p->x();
            probe.y0 = probe.y1 = p->y();
            grid.near(probe, [&](const Element& el) {
                if (!el.c && on_segment_inside(el.s->xy(), el.e->xy(), p->xy())) hit = true;
            });
            return hit;
        };
        PieceBuilder build(a);
        std::size_t next_el = 0;
        for (const point* p = a->first_point(); p; p = p->next) {
            const char k = p->kind();
            // Corners are written only with their arc start, through el->c.
            if (k == kPointCorner) continue;
            if (k == kPointOpen) {
                build.add(p, kPointOpen);
                build.finish();
                continue;
            }
            // A point of A lying on the cutter ends the piece there. Because it is added again
            // below, it also starts the next piece. At a piece's first point there is nothing to
            // end.
            if (!build.empty() && on_cutter(p)) {
                build.add(p, kPointOpen);
                build.finish();
            }
            // The next segment matches only if it starts at this point. A point that starts none
            // is copied with its own kind.
            const Element* el = next_el < ea.size() && ea[next_el].s == p ? &ea[next_el] : nullptr;
            if (!el) {
                build.add(p, k);
                continue;
            }
            const std::vector<XY>& qs = cuts[next_el++];
            if (!el->c) {
                build.add(p, kPointVertex);
                for (XY q : qs) {
                    build.add(q, kPointOpen);
                    build.finish();
                    build.add(q, kPointVertex);
                }
                continue;
            }
            build.add(p, kPointArcStart);
            // Only an arc that is cut needs its corner refitted.
            if (!qs.empty()) build.follow_arc(p);
            build.add(el->c, kPointCorner);
            // Each later part starts at its crossing with A's corner and is marked for refitting
            // against A's arc at p.
            for (XY q : qs) {
                build.add(q, kPointOpen);
                build.finish();
                build.add(q, kPointArcStart);
                build.follow_arc(p);
                build.add(el->c, kPointCorner);
            }
        }
        build.finish();
        // Moved out and then cleared, so the builder's destructor leaves the finished pieces
        // alone.
        std::vector<object*> pieces = std::move(build.made);
        build.made.clear();
        // Placing from the last piece back, each before the one placed after it, leaves A, P1, P2,
        // P3, then A's old next object.
        object* before = a->next();
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
            move_object_before(drawing, *it, before);
            before = *it;
        }
        if (record)
            for (object* o : pieces) record->add_created(o);
        return 12;
    } catch (const Overlap&) {
        // While unwinding, the builder has already destroyed every piece it made.
        return 1;
    } catch (const std::bad_alloc&) {
        out_of_memory(drawing.reporter);
        return 1;
    }
}

}  // namespace kes
