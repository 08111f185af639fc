/*
 * Removes self-crossing loops from an outline's point chain. read splits the chain into straight
 * and quarter-arc pieces, and find_meetings lists each place where two non-neighbouring pieces
 * cross or touch, as a pair of places along the outline. run walks these meetings in order, and
 * each one cuts off the stretch between the outline's two visits to that place. emit and tidy turn
 * the spans that are left back into vertices, and write swaps them in for the object's chain. An
 * open outline keeps what the walk kept, while a closed one keeps the largest part whose area has
 * the sign asked for. The result is the number of parts cut off, 0 when nothing changed, or -1
 * when points could not be made.
 */
#include "model/outline_loops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/object.h"
#include "model/point.h"
#include "model/quarter_arc.h"

namespace kes {

namespace {

// Two places nearer than this are one place; a loop shorter than this is no loop.
constexpr double kTouch = 1e-7;
constexpr double kShortest = 1e-6;
// Chords an arc is cut into to find where it meets another arc, before refining.
constexpr int kArcSearchChords = 32;

// Plain vector helpers: cross is the z part of the 3-D cross product, positive when b turns
// anticlockwise from a.
XY sub(XY a, XY b) { return {a.x - b.x, a.y - b.y}; }
XY add(XY a, XY b) { return {a.x + b.x, a.y + b.y}; }
XY scale(XY a, double k) { return {a.x * k, a.y * k}; }
double dot(XY a, XY b) { return a.x * b.x + a.y * b.y; }
double cross(XY a, XY b) { return a.x * b.y - a.y * b.x; }
double len(XY a) { return std::hypot(a.x, a.y); }

// One segment of the outline: straight from a to b, or the quarter arc a, c, b. Along an
// arc the parameter runs with the unit-frame angle, 0 at a and 1 at b.
struct Piece {
    bool arc = false;
    XY a, c, b;
    std::size_t from = 0;  // the chain index of its start
    double length = 0.0;
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;

    // The angle runs from -π/2 at s=0 to -π at s=1, and at() lies on the frame centred at o =
    // a+b-c with axes a-c and b-c. So s=0 gives o-(b-c) = a and s=1 gives o-(a-c) = b. For
    // example, a=(1,0), c=(1,1), b=(0,1) gives o=(0,0), and at(0.5) is (0.707, 0.707), on the unit
    // circle.
    double angle(double s) const { return -kPi / 2.0 - s * kPi / 2.0; }
    XY at(double s) const {
        if (!arc) return add(a, scale(sub(b, a), s));
        double t = angle(s);
        XY o = sub(add(a, b), c);
        return add(o, add(scale(sub(a, c), std::cos(t)), scale(sub(b, c), std::sin(t))));
    }
    // d at / d s.
    XY tangent(double s) const {
        if (!arc) return sub(b, a);
        double t = angle(s);
        XY d = add(scale(sub(a, c), -std::sin(t)), scale(sub(b, c), std::cos(t)));
        // The chain rule applies, since dt/ds is -π/2.
        return scale(d, -kPi / 2.0);
    }
};

struct Meeting {
    double ga, gb;  // places along the outline, ga < gb: piece index plus parameter
};

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Where a straight piece p meets piece q: (parameter on p, parameter on q).
void meet_straight(const Piece& p, const Piece& q, std::vector<std::pair<double, double>>& out) {
    XY d1 = sub(p.b, p.a), d2 = sub(q.b, q.a);
    double l1 = len(d1), l2 = len(d2);
    // Projects x onto the segment, clamped to its ends, and tells whether x lies within kTouch of
    // it; a zero-length segment only tests x against a.
    auto on = [](XY x, XY a, XY d, double l, double& s) {
        if (l <= 0.0) {
            s = 0.0;
            return len(sub(x, a)) <= kTouch;
        }
        s = clamp01(dot(sub(x, a), d) / (l * l));
        return len(sub(add(a, scale(d, s)), x)) <= kTouch;
    };
    double s;
    // Ends resting on the other segment are tested first, so shared ends and overlaps of parallel
    // segments are still found.
    if (on(q.a, p.a, d1, l1, s)) out.push_back({s, 0.0});
    if (on(q.b, p.a, d1, l1, s)) out.push_back({s, 1.0});
    if (on(p.a, q.a, d2, l2, s)) out.push_back({0.0, s});
    if (on(p.b, q.a, d2, l2, s)) out.push_back({1.0, s});
    double c = cross(d1, d2);
    // A proper crossing is looked for only off parallel, relative to both lengths, and strictly
    // inside both, since hits at the ends were caught above.
    if (std::fabs(c) > 1e-12 * l1 * l2) {
        XY w = sub(q.a, p.a);
        double t = cross(w, d2) / c, u = cross(w, d1) / c;
        if (t > 0.0 && t < 1.0 && u > 0.0 && u < 1.0) out.push_back({t, u});
    }
}

// Where the straight piece p meets the arc q, in the arc's unit frame.
void meet_arc(const Piece& p, const Piece& q, std::vector<std::pair<double, double>>& out) {
    ArcFrame f(q.a, q.c, q.b);
    if (f.degenerate()) return;
    XY u1, u2;
    f.unmap(p.a, u1);
    f.unmap(p.b, u2);
    // The line u1 + τd meets the unit circle where |u1 + τd|² = 1, which is the quadratic qa·τ² +
    // qb·τ + qc = 0.
    XY d = sub(u2, u1);
    double qa = dot(d, d);
    if (qa <= 0.0) return;
    double qb = 2.0 * dot(u1, d), qc = dot(u1, u1) - 1.0;
    double disc = qb * qb - 4.0 * qa * qc;
    // A slightly negative discriminant from rounding counts as a touch.
    if (disc < -1e-12 * std::max(1.0, qb * qb)) return;
    double root = std::sqrt(std::max(0.0, disc));
    const double taus[2] = {(-qb - root) / (2.0 * qa), (-qb + root) / (2.0 * qa)};
    // The slack is kTouch taken as a fraction of p's length, so an end within kTouch of the circle
    // still counts.
    const double slack = kTouch / std::max(len(sub(p.b, p.a)), kTouch);
    for (int k = 0; k < (root > 0.0 ? 2 : 1); ++k) {
        double tau = taus[k];
        if (tau < -slack || tau > 1.0 + slack) continue;
        tau = clamp01(tau);
        XY uv = add(u1, scale(d, tau));
        double t = std::atan2(uv.y, uv.x);
        // atan2 gives (-π, π]. Moving positive angles down by 2π keeps the arc's range [-π, -π/2]
        // in one piece, with angle π landing on -π, the end b.
        if (t > 0.0) t -= kTwoPi;
        if (t < -kPi - 1e-9 || t > -kPi / 2.0 + 1e-9) continue;
        // This is the inverse of Piece::angle: t = -3π/4 gives s = 0.5.
        double s = clamp01((-kPi / 2.0 - t) / (kPi / 2.0));
        // Each hit is checked again in drawing coordinates after clamping, and one whose two
        // places lie more than 10·kTouch apart is dropped.
        if (len(sub(p.at(tau), q.at(s))) > 10.0 * kTouch) continue;
        out.push_back({tau, s});
    }
}

// Two arcs: the chords of q against p, each hit refined on both curves.
void meet_arcs(const Piece& p, const Piece& q, std::vector<std::pair<double, double>>& out) {
    for (int k = 0; k < kArcSearchChords; ++k) {
        Piece chord;
        double s0 = double(k) / kArcSearchChords, s1 = double(k + 1) / kArcSearchChords;
        chord.a = q.at(s0);
        chord.b = q.at(s1);
        std::vector<std::pair<double, double>> hits;
        meet_arc(chord, p, hits);
        for (auto [tau, sp] : hits) {
            // meet_arc gives τ on the chord, which maps linearly onto the chord's share of q as a
            // first guess.
            double sq = s0 + tau * (s1 - s0);
            // Newton steps on p(sp) - q(sq) = 0, whose Jacobian columns are p' and -q', solved by
            // Cramer's rule; parallel tangents (det near 0) stop the refining.
            for (int i = 0; i < 12; ++i) {
                XY r = sub(p.at(sp), q.at(sq));
                XY jp = p.tangent(sp), jq = scale(q.tangent(sq), -1.0);
                double det = cross(jp, jq);
                if (std::fabs(det) < 1e-15) break;
                sp -= cross(r, jq) / det;
                sq -= cross(jp, r) / det;
            }
            // A refined place that has left either arc is dropped.
            if (sp < -1e-9 || sp > 1.0 + 1e-9 || sq < -1e-9 || sq > 1.0 + 1e-9) continue;
            sp = clamp01(sp);
            sq = clamp01(sq);
            if (len(sub(p.at(sp), q.at(sq))) <= 10.0 * kTouch) out.push_back({sp, sq});
        }
    }
}

// One run over one outline: read, find_meetings and the walk in run must come in that order, as
// each fills the vectors the next one reads.
class Loops {
public:
    Loops(object* obj, int sign) : obj_(obj), sign_(sign) {}
    int run();

private:
    using Span = std::pair<double, double>;  // from, to along the outline
    using Path = std::vector<Span>;

    struct Vertex {
        XY at;
        char kind;
        const point* attr;
        bool cut;            // where the outline was cut: it may lie on its neighbours' line
        bool fresh = false;  // a new place, not one of the outline's points
        bool cut_near = false;  // next to a cut
    };

    bool read();
    void find_meetings();
    double length_to(double g) const;
    double path_length(const Path& path, double from, double to) const;
    std::vector<Vertex> emit(const Path& path, bool closed) const;
    double area(const std::vector<Vertex>& v) const;
    void tidy(std::vector<Vertex>& v, bool closed) const;
    int write(const std::vector<Vertex>& v);

    object* obj_;
    // Positive asks a closed result for positive (clockwise) area, else negative.
    int sign_;
    // The object's points in order; vertices point into them until write replaces the chain.
    std::vector<point*> chain_;
    std::vector<Piece> pieces_;
    std::vector<double> before_;  // the length of the outline before each piece
    // Whether the last point is an open end; only then is there no piece from the last point back
    // to the first.
    bool open_ = false;
    std::vector<Meeting> meetings_;
};

bool Loops::read() {
    for (point* p = obj_->first_point(); p; p = p->next) {
        // Nothing to measure on a point at no place.
        if (!std::isfinite(p->x()) || !std::isfinite(p->y())) return false;
        chain_.push_back(p);
    }
    const std::size_t n = chain_.size();
    // Fewer than three points cannot loop, and read also needs two pieces at its end.
    if (n < 3) return false;
    open_ = chain_.back()->kind() == kPointOpen;
    // An open chain of n points has at most n-1 pieces; a closed one also joins its last point to
    // its first.
    const std::size_t last = open_ ? n - 1 : n;
    for (std::size_t i = 0; i < last;) {
        Piece pc;
        pc.from = i;
        pc.a = chain_[i]->xy();
        std::size_t step = 1;
        // A quarter arc needs an arc start, a corner and an end point, which on a closed chain may
        // wrap round; anything else begins a straight piece.
        if (chain_[i]->kind() == kPointArcStart && i + 1 < n && chain_[i + 1]->kind() == kPointCorner &&
            (i + 2 < n || !open_)) {
            pc.arc = true;
            pc.c = chain_[i + 1]->xy();
            step = 2;
        }
        std::size_t to = i + step;
        // On a closed chain of 5 points, an arc starting at index 3 has its corner at 4 and ends
        // at index 0.
        if (to >= n) {
            if (open_) break;
            to -= n;
        }
        pc.b = chain_[to]->xy();
        pc.min_x = std::min(pc.a.x, pc.b.x);
        pc.max_x = std::max(pc.a.x, pc.b.x);
        pc.min_y = std::min(pc.a.y, pc.b.y);
        pc.max_y = std::max(pc.a.y, pc.b.y);
        // The arc lies in the triangle a, c, b: it is c + (1+cos t)(a-c) + (1+sin t)(b-c), with
        // cos t + sin t ≤ -1 on this range, so a, b and c bound it.
        if (pc.arc) {
            pc.min_x = std::min(pc.min_x, pc.c.x);
            pc.max_x = std::max(pc.max_x, pc.c.x);
            pc.min_y = std::min(pc.min_y, pc.c.y);
            pc.max_y = std::max(pc.max_y, pc.c.y);
            // Arc length is taken from 11 chords.
            for (int k = 0; k < 11; ++k) pc.length += len(sub(pc.at((k + 1) / 11.0), pc.at(k / 11.0)));
        } else {
            pc.length = len(sub(pc.b, pc.a));
        }
        pieces_.push_back(pc);
        i += step;
    }
    // before_[k] is the length up to piece k, and the extra last entry holds the whole length.
    before_.assign(pieces_.size() + 1, 0.0);
    for (std::size_t i = 0; i < pieces_.size(); ++i) before_[i + 1] = before_[i] + pieces_[i].length;
    return pieces_.size() >= 2;
}

// Within a piece, length is taken as linear in the parameter: pieces of lengths 3 and 5 give 3 +
// 0.5·5 = 5.5 for place 1.5. Places past the end give the whole length.
double Loops::length_to(double g) const {
    if (g <= 0.0) return 0.0;
    std::size_t i = std::min(static_cast<std::size_t>(g), pieces_.size());
    if (i == pieces_.size()) return before_.back();
    return before_[i] + (g - double(i)) * pieces_[i].length;
}

// Every pair of pieces whose boxes touch, by a sweep in x.
void Loops::find_meetings() {
    std::vector<std::size_t> order(pieces_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return pieces_[a].min_x < pieces_[b].min_x; });
    std::vector<std::size_t> active;
    std::vector<std::pair<double, double>> hits;
    for (std::size_t j : order) {
        const Piece& q = pieces_[j];
        // A piece ending left of q, with kTouch slack, cannot meet q or any later piece, since
        // those start further right.
        std::erase_if(active, [&](std::size_t i) { return pieces_[i].max_x < q.min_x - kTouch; });
        for (std::size_t i : active) {
            const Piece& p = pieces_[i];
            if (p.max_y < q.min_y - kTouch || q.max_y < p.min_y - kTouch) continue;
            // The lower-numbered piece gives ga, so ga ≤ gb.
            const bool swap = i > j;
            const Piece& e = swap ? q : p;  // the earlier piece
            const Piece& l = swap ? p : q;
            hits.clear();
            if (!e.arc && !l.arc) {
                meet_straight(e, l, hits);
            } else if (!e.arc) {
                meet_arc(e, l, hits);
            } else if (!l.arc) {
                // meet_arc takes the straight piece first, so each pair is swapped back to
                // (earlier, later).
                meet_arc(l, e, hits);
                for (auto& h : hits) std::swap(h.first, h.second);
            } else {
                meet_arcs(e, l, hits);
            }
            const double ie = double(std::min(i, j)), il = double(std::max(i, j));
            for (auto [se, sl] : hits) meetings_.push_back({ie + se, il + sl});
        }
        active.push_back(j);
    }
    const double total = before_.back();
    const double end = double(pieces_.size());
    // Neighbouring pieces always meet at their shared point. Such a meeting encloses length 0 and
    // goes, as does any stretch shorter than kShortest.
    std::erase_if(meetings_, [&](const Meeting& m) {
        double inside = length_to(m.gb) - length_to(m.ga);
        if (inside < kShortest) return true;
        // A closed outline's last piece meets its first at the start point.
        if (!open_ && total - inside < kShortest) return true;
        // An open outline whose end comes back to its start is no loop.
        return open_ && m.ga <= 0.0 && m.gb >= end;
    });
    // Sorting by the second visit hands run the loops in the order a walk along the outline closes
    // them.
    std::sort(meetings_.begin(), meetings_.end(),
              [](const Meeting& a, const Meeting& b) { return a.gb != b.gb ? a.gb < b.gb : a.ga < b.ga; });
}

double Loops::path_length(const Path& path, double from, double to) const {
    double sum = 0.0;
    for (const Span& s : path) {
        // Each span is clipped to [from, to]; overlapping spans would count twice.
        double lo = std::max(s.first, from), hi = std::min(s.second, to);
        if (hi > lo) sum += length_to(hi) - length_to(lo);
    }
    return sum;
}

// The points of a path: each span's start, its inner points, and for an open path its end.
std::vector<Loops::Vertex> Loops::emit(const Path& path, bool closed) const {
    std::vector<Vertex> v;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const auto [from, to] = path[k];
        // A span after the first begins where the walk jumped, as does a closed path's first span
        // when it starts past place 0.
        const bool after_cut = k > 0 || (closed && from > 0.0);
        for (std::size_t i = static_cast<std::size_t>(from); i < pieces_.size() && double(i) < to; ++i) {
            const Piece& pc = pieces_[i];
            double lo = std::max(from, double(i)) - double(i), hi = std::min(to, double(i + 1)) - double(i);
            if (hi <= lo) continue;
            const point* start = chain_[pc.from];
            // A vertex is a cut when it lies inside a piece, or when it opens a span that follows
            // a cut.
            const bool cut = lo > 0.0 || (after_cut && double(i) == from);
            v.push_back({pc.at(lo), pc.arc ? kPointArcStart : kPointVertex, start, cut, lo > 0.0});
            if (pc.arc) {
                XY s = pc.at(lo), e = pc.at(hi);
                // A whole arc keeps its corner; part of an arc gets the corner fix_arc_corner_xy
                // returns for its new ends.
                XY c = lo == 0.0 && hi == 1.0 ? pc.c : fix_arc_corner_xy(pc.a, pc.c, pc.b, s, pc.c, e);
                v.push_back({c, kPointCorner, chain_[pc.from + 1], false});
            }
        }
    }
    // A closed path is closed by its first vertex; an open one ends on the outline's own last
    // point, at place end.
    if (!closed) v.push_back({chain_.back()->xy(), kPointOpen, chain_.back(), false});
    return v;
}

// Clockwise positive, arcs by their chords.
double Loops::area(const std::vector<Vertex>& v) const {
    std::vector<XY> ring;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i].kind == kPointCorner) continue;
        ring.push_back(v[i].at);
        if (v[i].kind == kPointArcStart && i + 1 < v.size()) {
            Piece pc;
            pc.arc = true;
            pc.a = v[i].at;
            pc.c = v[i + 1].at;
            // The arc ends at the next vertex, or at the first one when the arc comes last.
            pc.b = i + 2 < v.size() ? v[i + 2].at : v[0].at;
            for (int k = 1; k < 11; ++k) ring.push_back(pc.at(k / 11.0));
        }
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        XY p = ring[i], n = ring[(i + 1) % ring.size()];
        // This is the trapezoid sum. The square (0,0), (0,1), (1,1), (1,0) gives 1, and the
        // reverse order gives -1.
        sum += (n.x - p.x) * (p.y + n.y) / 2.0;
    }
    return sum;
}

// A point whose neighbours a cut changed goes when it lies on their line or on one of
// them, unless it carries a notch or a name; its neighbours are looked at again then.
void Loops::tidy(std::vector<Vertex>& v, bool closed) const {
    const std::size_t n0 = v.size();
    for (std::size_t i = 0; i < n0; ++i)
        if (v[i].cut) {
            // Neighbours of a cut are marked as well; an open path's end vertices have only one
            // neighbour.
            if (i > 0 || closed) v[(i + n0 - 1) % n0].cut_near = true;
            if (i + 1 < n0 || closed) v[(i + 1) % n0].cut_near = true;
        }
    // Removal stops once three vertices remain.
    for (std::size_t i = 0; i < v.size() && v.size() > 3;) {
        // An open path's first and last vertices always stay.
        const bool inner = closed || (i > 0 && i + 1 < v.size());
        const Vertex& x = v[i];
        const bool kept_mark = !x.fresh && x.attr && (x.attr->data->get_notch() != 0 || x.attr->data->has_name());
        if (!(x.cut || x.cut_near) || x.kind != kPointVertex || !inner || kept_mark) {
            ++i;
            continue;
        }
        const std::size_t ip = (i + v.size() - 1) % v.size(), in = (i + 1) % v.size();
        const Vertex& p = v[ip];
        const Vertex& n = v[in];
        XY a = sub(x.at, p.at), b = sub(n.at, x.at);
        // A vertex goes when the next one coincides with it. Unless the previous one is an arc
        // corner, it also goes when the previous one coincides or the three run straight on; a
        // turn back (dot < 0) is a spike and stays.
        bool drop = len(b) <= kTouch ||
                    (p.kind != kPointCorner &&
                     (len(a) <= kTouch || (std::fabs(cross(a, b)) <= 1e-9 * len(a) * len(b) && dot(a, b) > 0.0)));
        if (!drop) {
            ++i;
            continue;
        }
        // Both neighbours now have a new neighbour, so they are marked, and i steps back to look
        // at the previous one again.
        v[ip].cut_near = true;
        v[in].cut_near = true;
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        if (i > 0) --i;
    }
}

int Loops::write(const std::vector<Vertex>& v) {
    std::vector<point*> made;
    // Every new point is made before any old one is freed, because x.attr points into the old
    // chain, and a failed allocation leaves the outline as it was.
    for (const Vertex& x : v) {
        point* q = new_point();
        if (!q) {
            for (point* m : made) free_point(m);
            return -1;
        }
        q->copy_from(*x.attr);
        // A new place takes the other attributes of the point that began its piece, but no notch
        // or name.
        if (x.fresh) {
            q->data->set_notch(0);
            q->data->copy_name(NameType{});
        }
        q->data->set_kind(x.kind);
        q->data->set_xy(x.at.x, x.at.y);
        made.push_back(q);
    }
    // The old points are unlinked and freed through the chain primitives, then the new ones are
    // linked in order.
    while (point* f = obj_->first_point()) {
        unlink_point_after(obj_, nullptr, f);
        free_point(f);
    }
    point* prev = nullptr;
    for (point* q : made) {
        link_point_after(obj_, prev, q);
        prev = q;
    }
    return 1;
}

int Loops::run() {
    if (!read()) return 0;
    find_meetings();
    if (meetings_.empty()) return 0;
    const double end = double(pieces_.size());
    // Walk from the first point: each return cuts off what lies between its two visits,
    // a part of its own.
    Path kept;
    std::vector<Path> parts;
    // current is where the walk resumed; kept holds the spans walked before it, each ending where
    // the walk jumped ahead.
    double current = 0.0;
    for (const Meeting& m : meetings_) {
        std::size_t in = kept.size();  // the span holding ga; kept.size() for the current one
        // A ga behind current lies either in a kept span, found by searching from the back, or in
        // a part already cut off.
        if (m.ga < current) {
            in = kept.size() + 1;
            for (std::size_t k = kept.size(); k-- > 0;)
                if (m.ga >= kept[k].first && m.ga <= kept[k].second) {
                    in = k;
                    break;
                }
            if (in > kept.size()) continue;  // cut off already
        }
        Path part;
        // The loop from ga takes the rest of that span, every later kept span and the current
        // stretch up to gb; kept is then cut back to end at ga.
        if (in < kept.size()) {
            part.push_back({m.ga, kept[in].second});
            part.insert(part.end(), kept.begin() + static_cast<std::ptrdiff_t>(in) + 1, kept.end());
            part.push_back({current, m.gb});
        } else {
            part.push_back({m.ga, m.gb});
        }
        // A loop too short to measure is passed over, and the walk goes on unchanged.
        if (path_length(part, 0.0, end) < kShortest) continue;
        if (in < kept.size()) {
            kept[in].second = m.ga;
            kept.resize(in + 1);
        } else {
            kept.push_back({current, m.ga});
        }
        // For example, a closed figure eight of pieces 0..3 with the meeting (0.5, 2.5) gives the
        // part [0.5, 2.5], kept [0, 0.5] and current 2.5; the end then adds [2.5, 4].
        current = m.gb;
        parts.push_back(std::move(part));
    }
    if (parts.empty()) return 0;
    kept.push_back({current, end});
    const int taken = static_cast<int>(parts.size());
    std::vector<Vertex> result;
    if (open_) {
        // Empty spans go, except one at place 0, which stays so that the next span counts as
        // following a cut in emit.
        std::erase_if(kept, [](const Span& sp) { return sp.second <= sp.first && sp.first > 0.0; });
        result = emit(kept, false);
        tidy(result, false);
    } else {
        // The largest part that turns the allowance's way.
        parts.push_back(std::move(kept));
        double best = 0.0;
        for (Path& p : parts) {
            std::erase_if(p, [](const Span& sp) { return sp.second <= sp.first; });
            std::sort(p.begin(), p.end());
            std::vector<Vertex> v = emit(p, true);
            if (v.size() < 2) continue;
            double ar = area(v);
            // A part is skipped when its area sign differs from sign_'s or it is no larger than
            // the best so far, so a zero area never wins.
            if ((ar > 0.0) != (sign_ > 0) || std::fabs(ar) <= best) continue;
            best = std::fabs(ar);
            result = std::move(v);
        }
        if (result.empty()) return 0;
        // The first point kept leads.
        auto lead = std::find_if(result.begin(), result.end(),
                                 [](const Vertex& x) { return !x.cut && x.kind != kPointCorner; });
        // When every vertex is a cut or a corner, the order stays as it is.
        if (lead != result.end()) std::rotate(result.begin(), lead, result.end());
        tidy(result, true);
    }
    if (result.size() < 2) return 0;
    // The count of parts cut off is returned, not a count of points.
    return write(result) < 0 ? -1 : taken;
}

}  // namespace

int remove_outline_loops(object* obj, int sign) {
    if (!obj || !obj->first_point()) return 0;
    Loops loops(obj, sign);
    return loops.run();
}

}  // namespace kes
