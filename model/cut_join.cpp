/*
 * Combines two outline objects by building a planar graph from their edges and walking its faces.
 * Graph takes straight segments from both outlines (arcs as chords) and finds where they touch or
 * cross. It splits them there into edges between snapped vertices, merges edges that coincide, and
 * links the half-edges around each vertex so that next() follows a face boundary. Emitter walks
 * each boundary once, marks it with the inside flags of the outlines it lies in, selects
 * boundaries by mode and turns each into a new object, rebuilding arcs from runs of chords.
 * cut_join runs these steps in order, and any failure throws so that every object made so far is
 * destroyed.
 */
#include "model/cut_join.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "platform/reporting.h"

namespace kes {

// Called by cut_join after every graph failure and after running out of memory while the graph is
// built.
void report_cut_join_failure(Reporter& reporter) {
    reporter.show_prompt("Sorry, can't perform cut/join with these objects.");
    reporter.refuse("Make sure they overlap but don't cross themselves.");
}

namespace {

// The one absolute tolerance used for snapping vertices, collinearity tests and dropping
// zero-length edges.
constexpr double kTol = kCutJoinTolerance;
// Marks a half-edge side with no face record; as the largest int it loses every std::min, so a
// real record wins when edges merge and when a cycle picks its smallest key.
constexpr int kNoKey = INT_MAX;

// Leaves cut_join from any depth; the graph is owned by containers and goes with it.
struct CutJoinFailure {};
// Thrown from deep inside graph building and caught only in cut_join.
[[noreturn]] void cut_join_fail() { throw CutJoinFailure{}; }

// Sets the busy cursor for its lifetime; the destructor restores it on every exit from cut_join,
// including exceptions.
struct BusyCursor {
    explicit BusyCursor(Reporter& r) : reporter(r) { reporter.cursor_busy(); }
    ~BusyCursor() { reporter.cursor_normal(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    Reporter& reporter;
};

XY sub(XY a, XY b) { return {a.x - b.x, a.y - b.y}; }
double cross(XY a, XY b) { return a.x * b.y - a.y * b.x; }
double dot(XY a, XY b) { return a.x * b.x + a.y * b.y; }
// A per-axis box test, not a distance: points 0.8e-10 apart in both x and y count as the same,
// although they lie about 1.13e-10 apart.
bool same(XY a, XY b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

// One straight edge as built from an outline, before the graph splits it.
struct Seg {
    XY p0, p1;
    int owner = 0;                 // 0 A, 1 B
    int flag_left = 0;             // inside flags of side 0 and side 1
    int flag_right = 0;
    int source_index = 0;          // index of the outline point the edge starts from
    const point* start = nullptr;  // that point (the arc start for chords)
    const point* corner = nullptr; // the arc's corner for chords, else null
    bool first = false;            // the outline's first edge
};

// The graph: vertices snapped within the tolerance, edges merged where they coincide.
struct Edge {
    // Stored once per unordered vertex pair; half-edge 2*i runs u->v and 2*i+1 runs v->u.
    int u = 0, v = 0;
    int flag_fwd = 0;  // right of u->v (side 1)
    int flag_rev = 0;  // right of v->u (side 0)
    int seg = 0;       // the first segment it came from
    // Face records of the two sides, reduced to the smallest when coincident edges merge; kNoKey
    // when a side has none.
    int key_fwd = kNoKey, key_rev = kNoKey;
};

// Integer grid cell used by VertexTable to snap positions.
struct CellKey {
    std::int64_t x, y;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y; }
};
struct CellHash {
    std::size_t operator()(const CellKey& k) const {
        return std::hash<std::int64_t>()(k.x * 0x9E3779B97F4A7C15LL ^ (k.y + 0x632BE59BD9B4E019LL));
    }
};

// Snaps positions to shared vertex ids through a spatial hash: cells are 4*kTol wide, and each
// cell holds the head of a linked list of vertex ids threaded through chain_.
class VertexTable {
public:
    // Scans the 3x3 block of cells around p, because a point within kTol can fall in the next
    // cell. With kTol 1e-10, x = 3.95e-10 lies in cell 0 and x = 4.02e-10 in cell 1, yet they
    // match. The first match is returned unmoved, so a vertex keeps the position of its first
    // point.
    int find_or_add(XY p) {
        CellKey c = cell(p);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                auto it = heads_.find({c.x + dx, c.y + dy});
                if (it == heads_.end()) continue;
                for (int v = it->second; v >= 0; v = chain_[static_cast<std::size_t>(v)])
                    if (same(pos[static_cast<std::size_t>(v)], p)) return v;
            }
        int id = static_cast<int>(pos.size());
        pos.push_back(p);
        // An empty cell gets id as its head and a chain end of -1; otherwise id links to the old
        // head and replaces it.
        auto [it, fresh] = heads_.try_emplace(c, id);
        chain_.push_back(fresh ? -1 : it->second);
        it->second = id;
        return id;
    }
    // Vertex positions indexed by id; ids are dense from 0 in order of first appearance.
    std::vector<XY> pos;

private:
    static CellKey cell(XY p) {
        constexpr double kCell = 4.0 * kTol;
        auto q = [](double v) {
            double c = std::floor(v / kCell);
            // Keeps huge coordinates within the int64 range before conversion.
            c = std::clamp(c, -4.0e18, 4.0e18);
            return static_cast<std::int64_t>(c);
        };
        return {q(p.x), q(p.y)};
    }
    std::unordered_map<CellKey, int, CellHash> heads_;
    std::vector<int> chain_;
};

// A point where segment seg must be split; t is its parameter along the segment (0 at p0, 1 at p1)
// and orders the splits.
struct SplitPoint {
    int seg;
    double t;
    XY p;
};

// Holds segments, snapped vertices and merged edges, plus the next-half-edge links that build()
// fills; callers add both outlines first and then call build() once.
class Graph {
public:
    explicit Graph(Reporter& r) : reporter_(r) {}

    // Inside flags as bits: 1 for A and 2 for B, or 0 for an outline without an inside; cycle
    // flags are ORs of these.
    int flag_a = 0, flag_b = 0;
    std::vector<Seg> segs;
    VertexTable vertices;
    std::vector<Edge> edges;
    std::vector<int> vertex_owners;   // bit 0 on A, bit 1 on B
    std::vector<int> vertex_seg_a;    // a segment of A through the vertex, -1
    std::vector<int> vertex_seg_b;

    void add_outline(const object* o, int owner, int flag);
    void build();

    // Half-edge h belongs to edge h>>1; bit 0 chooses the reverse direction.
    int half_count() const { return static_cast<int>(edges.size()) * 2; }
    int origin(int h) const { const Edge& e = edges[static_cast<std::size_t>(h >> 1)]; return (h & 1) ? e.v : e.u; }
    int target(int h) const { const Edge& e = edges[static_cast<std::size_t>(h >> 1)]; return (h & 1) ? e.u : e.v; }
    // The inside flag of the region on the right of half-edge h.
    int flag(int h) const { const Edge& e = edges[static_cast<std::size_t>(h >> 1)]; return (h & 1) ? e.flag_rev : e.flag_fwd; }
    int key(int h) const { const Edge& e = edges[static_cast<std::size_t>(h >> 1)]; return (h & 1) ? e.key_rev : e.key_fwd; }
    const Seg& seg_of(int h) const { return segs[static_cast<std::size_t>(edges[static_cast<std::size_t>(h >> 1)].seg)]; }
    // Valid only after build(): the half-edge that follows h around the face on h's right.
    int next(int h) const { return next_[static_cast<std::size_t>(h)]; }
    XY midpoint(int h) const {
        XY p = vertices.pos[static_cast<std::size_t>(origin(h))], q = vertices.pos[static_cast<std::size_t>(target(h))];
        return {(p.x + q.x) / 2.0, (p.y + q.y) / 2.0};
    }
    // Whether a point off the outline's edges lies inside the closed outline (its edges
    // as built, arcs as chords), by the parity of crossings of a ray to +x.
    bool inside(int owner, XY p) const {
        bool in = false;
        for (const Seg& s : segs) {
            // The half-open y test counts a vertex shared by two edges once and skips horizontal
            // edges, so the division below never divides by zero.
            if (s.owner != owner || (s.p0.y > p.y) == (s.p1.y > p.y)) continue;
            double x = s.p0.x + (p.y - s.p0.y) * (s.p1.x - s.p0.x) / (s.p1.y - s.p0.y);
            if (x > p.x) in = !in;
        }
        return in;
    }

private:
    void find_contacts(std::vector<SplitPoint>& splits) const;
    void contact(int i, int j, std::vector<SplitPoint>& splits) const;
    void build_edges(std::vector<SplitPoint>& splits);
    void link_vertices();

    Reporter& reporter_;
    std::vector<int> next_;
};

// Appends one outline's edges as segments with the given owner and flag.
void Graph::add_outline(const object* o, int owner, int flag) {
    std::vector<const point*> pts;
    for (const point* p = o->first_point(); p; p = p->next) pts.push_back(p);
    // A single point is reported as a dot before failing; an empty outline fails without a prompt.
    if (pts.size() == 1) {
        reporter_.show_prompt("Error in cut/join function - dot selected");
        cut_join_fail();
    }
    if (pts.empty()) cut_join_fail();
    // A positive signed area puts the inside on side 1 (the right), so the flag goes to
    // flag_right; otherwise it goes to flag_left.
    const int orientation = signed_area(o) > 0.0 ? 1 : 0;
    const int fl = orientation == 0 ? flag : 0;
    const int fr = orientation == 1 ? flag : 0;
    const std::size_t n = pts.size();
    bool first = true;
    auto push = [&](XY p0, XY p1, int index, const point* start, const point* corner) {
        if (same(p0, p1)) return;  // every zero-length edge goes before any pair is tested
        Seg s;
        s.p0 = p0;
        s.p1 = p1;
        s.owner = owner;
        s.flag_left = fl;
        s.flag_right = fr;
        s.source_index = index;
        s.start = start;
        s.corner = corner;
        // first is set only on the first edge actually kept, after zero-length edges are dropped.
        s.first = first;
        first = false;
        segs.push_back(s);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const point* p = pts[i];
        const char k = p->kind();
        // An open point ends the walk, so no edge leaves it and none closes back to the first
        // point.
        if (k == kPointOpen) break;
        // Corner points are consumed by the arc start just before them.
        if (k == kPointCorner) continue;
        const point* nx = pts[(i + 1) % n];
        if (k == kPointArcStart) {
            if (nx->kind() != kPointCorner) cut_join_fail();
            const point* e = pts[(i + 2) % n];
            ArcFrame f(p->xy(), nx->xy(), e->xy());
            XY prev = p->xy();
            // Eleven inner points plus the final edge to e make 12 chords. Each carries the arc
            // start and corner, so points_of can find runs of them and rebuild the arc.
            for (int j = 1; j <= 11; ++j) {
                double t = (12 - j) * kPi / 24.0;
                XY q = f.map(-std::cos(t), -std::sin(t));
                push(prev, q, static_cast<int>(i), p, nx);
                prev = q;
            }
            push(prev, e->xy(), static_cast<int>(i), p, nx);
            continue;
        }
        push(p->xy(), nx->xy(), static_cast<int>(i), p, nullptr);
    }
}

// Candidate pairs come from a uniform grid over the edges' boxes; each pair is tested
// once, in the cell that holds the lower corner of the two boxes' overlap.
void Graph::find_contacts(std::vector<SplitPoint>& splits) const {
    // The grid gets about n cells with the shape of the overall box; for n = 100 and a box twice
    // as wide as high, gx = 14 and gy = 7. Boxes are padded by kTol so edges that only touch
    // within the tolerance still pair up.
    const std::size_t n = segs.size();
    if (n < 2) return;
    double minx = kLargestReal, miny = kLargestReal, maxx = -kLargestReal, maxy = -kLargestReal;
    for (const Seg& s : segs) {
        minx = std::min({minx, s.p0.x, s.p1.x});
        maxx = std::max({maxx, s.p0.x, s.p1.x});
        miny = std::min({miny, s.p0.y, s.p1.y});
        maxy = std::max({maxy, s.p0.y, s.p1.y});
    }
    minx -= kTol;
    miny -= kTol;
    maxx += kTol;
    maxy += kTol;
    // Guards against a zero width or height when every edge lies on one line.
    const double w = std::max(maxx - minx, 1e-9), h = std::max(maxy - miny, 1e-9);
    const double cells = static_cast<double>(n);
    int gx = static_cast<int>(std::clamp(std::sqrt(cells * w / h), 1.0, 2048.0));
    int gy = static_cast<int>(std::clamp(cells / gx, 1.0, 2048.0));
    const double cw = w / gx, ch = h / gy;
    auto cx = [&](double x) { return std::clamp(static_cast<int>((x - minx) / cw), 0, gx - 1); };
    auto cy = [&](double y) { return std::clamp(static_cast<int>((y - miny) / ch), 0, gy - 1); };
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> boxes(n);
    // A leading extra slot means that, after the prefix sums, count[c] to count[c+1] is cell c's
    // range in bucket.
    std::vector<int> count(static_cast<std::size_t>(gx) * static_cast<std::size_t>(gy) + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const Seg& s = segs[i];
        boxes[i] = {std::min(s.p0.x, s.p1.x) - kTol, std::min(s.p0.y, s.p1.y) - kTol,
                    std::max(s.p0.x, s.p1.x) + kTol, std::max(s.p0.y, s.p1.y) + kTol};
        for (int y = cy(boxes[i].y0); y <= cy(boxes[i].y1); ++y)
            for (int x = cx(boxes[i].x0); x <= cx(boxes[i].x1); ++x)
                ++count[static_cast<std::size_t>(y) * static_cast<std::size_t>(gx) + static_cast<std::size_t>(x) + 1];
    }
    for (std::size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
    std::vector<int> fill(count.begin(), count.end() - 1);
    std::vector<int> bucket(static_cast<std::size_t>(count.back()));
    for (std::size_t i = 0; i < n; ++i)
        for (int y = cy(boxes[i].y0); y <= cy(boxes[i].y1); ++y)
            for (int x = cx(boxes[i].x0); x <= cx(boxes[i].x1); ++x)
                bucket[static_cast<std::size_t>(fill[static_cast<std::size_t>(y) * static_cast<std::size_t>(gx) +
                                                     static_cast<std::size_t>(x)]++)] = static_cast<int>(i);
    for (int y = 0; y < gy; ++y)
        for (int x = 0; x < gx; ++x) {
            std::size_t c = static_cast<std::size_t>(y) * static_cast<std::size_t>(gx) + static_cast<std::size_t>(x);
            for (int a = count[c]; a < count[c + 1]; ++a)
                for (int b = a + 1; b < count[c + 1]; ++b) {
                    int i = bucket[static_cast<std::size_t>(a)], j = bucket[static_cast<std::size_t>(b)];
                    const Box& bi = boxes[static_cast<std::size_t>(i)];
                    const Box& bj = boxes[static_cast<std::size_t>(j)];
                    double ox = std::max(bi.x0, bj.x0), oy = std::max(bi.y0, bj.y0);
                    if (ox > std::min(bi.x1, bj.x1) || oy > std::min(bi.y1, bj.y1)) continue;
                    // Both boxes cover the cell of the overlap's lower corner, so each overlapping
                    // pair is tested there and in no other cell.
                    if (cx(ox) != x || cy(oy) != y) continue;
                    contact(std::min(i, j), std::max(i, j), splits);
                }
        }
}

// Where two edges touch, the points at which each must be split.
void Graph::contact(int i, int j, std::vector<SplitPoint>& splits) const {
    // Three cases, in order. Collinear edges split each other at the ends that fall strictly
    // inside. Otherwise an end lying on the other edge's line strictly inside it splits that edge.
    // Otherwise, if each edge's ends lie strictly on opposite sides of the other, both split at
    // the crossing. For P (0,0)-(2,0) and Q (1,-1)-(1,1): q0 = -1, q1 = 1, u = 0.5, and the split
    // is (1,0) at t = 0.5 on both edges.
    const Seg& P = segs[static_cast<std::size_t>(i)];
    const Seg& Q = segs[static_cast<std::size_t>(j)];
    const XY dp = sub(P.p1, P.p0), dq = sub(Q.p1, Q.p0);
    const double lp = std::hypot(dp.x, dp.y), lq = std::hypot(dq.x, dq.y);
    // Signed distances of each end from the other edge's line.
    const double q0 = cross(dp, sub(Q.p0, P.p0)) / lp, q1 = cross(dp, sub(Q.p1, P.p0)) / lp;
    const double p0 = cross(dq, sub(P.p0, Q.p0)) / lq, p1 = cross(dq, sub(P.p1, Q.p0)) / lq;
    // An end strictly inside the other edge (farther than the tolerance from its ends).
    auto inside = [](const Seg& s, XY d, double len, XY p, double& t) {
        t = dot(sub(p, s.p0), d) / (len * len);
        double along = t * len;
        // Points within the tolerance of an end are excluded, so a split never duplicates an
        // existing endpoint.
        return along > kTol && along < len - kTol && !same(p, s.p0) && !same(p, s.p1);
    };
    auto add = [&](int s, double t, XY p) { splits.push_back({s, t, p}); };
    double t = 0.0;
    const bool collinear = (std::fabs(q0) <= kTol && std::fabs(q1) <= kTol) ||
                           (std::fabs(p0) <= kTol && std::fabs(p1) <= kTol);
    if (collinear) {
        if (inside(P, dp, lp, Q.p0, t)) add(i, t, Q.p0);
        if (inside(P, dp, lp, Q.p1, t)) add(i, t, Q.p1);
        if (inside(Q, dq, lq, P.p0, t)) add(j, t, P.p0);
        if (inside(Q, dq, lq, P.p1, t)) add(j, t, P.p1);
        return;
    }
    bool touched = false;
    if (std::fabs(q0) <= kTol && inside(P, dp, lp, Q.p0, t)) add(i, t, Q.p0), touched = true;
    if (std::fabs(q1) <= kTol && inside(P, dp, lp, Q.p1, t)) add(i, t, Q.p1), touched = true;
    if (std::fabs(p0) <= kTol && inside(Q, dq, lq, P.p0, t)) add(j, t, P.p0), touched = true;
    if (std::fabs(p1) <= kTol && inside(Q, dq, lq, P.p1, t)) add(j, t, P.p1), touched = true;
    // A touching pair stops here, so no crossing point is added on top of the contact.
    if (touched) return;
    const bool q_apart = (q0 > kTol && q1 < -kTol) || (q0 < -kTol && q1 > kTol);
    const bool p_apart = (p0 > kTol && p1 < -kTol) || (p0 < -kTol && p1 > kTol);
    if (!q_apart || !p_apart) return;
    const double u = q0 / (q0 - q1);
    XY x{Q.p0.x + dq.x * u, Q.p0.y + dq.y * u};
    add(i, dot(sub(x, P.p0), dp) / (lp * lp), x);
    add(j, u, x);
}

void Graph::build_edges(std::vector<SplitPoint>& splits) {
    // Sorting by segment and then t lets a single index k step through each segment's splits in
    // order as s rises.
    std::sort(splits.begin(), splits.end(), [](const SplitPoint& l, const SplitPoint& r) {
        return l.seg != r.seg ? l.seg < r.seg : l.t < r.t;
    });
    std::unordered_map<std::uint64_t, int> by_ends;
    by_ends.reserve(segs.size() * 2);
    int record = 0;
    std::size_t k = 0;
    std::vector<int> chain;
    for (std::size_t s = 0; s < segs.size(); ++s) {
        const Seg& sg = segs[s];
        chain.clear();
        // Each segment becomes a chain p0, splits, p1 of snapped vertices; a vertex equal to the
        // one before it is dropped, so no piece joins a vertex to itself.
        chain.push_back(vertices.find_or_add(sg.p0));
        for (; k < splits.size() && splits[k].seg == static_cast<int>(s); ++k) {
            int v = vertices.find_or_add(splits[k].p);
            if (v != chain.back()) chain.push_back(v);
        }
        int last = vertices.find_or_add(sg.p1);
        if (last != chain.back()) chain.push_back(last);
        // The per-vertex tables grow to cover the vertices this segment just added.
        if (vertex_owners.size() < vertices.pos.size()) {
            vertex_owners.resize(vertices.pos.size(), 0);
            vertex_seg_a.resize(vertices.pos.size(), -1);
            vertex_seg_b.resize(vertices.pos.size(), -1);
        }
        for (int v : chain) {
            vertex_owners[static_cast<std::size_t>(v)] |= 1 << sg.owner;
            auto& slot = sg.owner == 0 ? vertex_seg_a[static_cast<std::size_t>(v)] : vertex_seg_b[static_cast<std::size_t>(v)];
            // Keeps the first segment of each owner that reached the vertex; grade_crossings uses
            // it to find a source index.
            if (slot < 0) slot = static_cast<int>(s);
        }
        for (std::size_t piece = 0; piece + 1 < chain.size(); ++piece) {
            int u = chain[piece], v = chain[piece + 1];
            // Face records: the first edge of each outline starts with two, and every
            // piece a split makes gets two more, in the order they are made.
            int kf = kNoKey, kr = kNoKey;
            // The first piece of an outline's first edge takes records 0 and 1 for A, 2 and 3 for
            // B. A piece after a split takes the next pair from 4 on. Any other piece gets none.
            if (piece == 0 && sg.first) {
                kr = sg.owner * 2;
                kf = sg.owner * 2 + 1;
            } else if (piece > 0) {
                kr = 4 + 2 * record;
                kf = 4 + 2 * record + 1;
                ++record;
            }
            // Packs the smaller and larger vertex id, so u->v and v->u find the same edge.
            std::uint64_t key = (static_cast<std::uint64_t>(std::min(u, v)) << 32) | static_cast<std::uint32_t>(std::max(u, v));
            auto [it, fresh] = by_ends.try_emplace(key, static_cast<int>(edges.size()));
            if (fresh) {
                Edge e;
                e.u = u;
                e.v = v;
                e.flag_fwd = sg.flag_right;
                e.flag_rev = sg.flag_left;
                e.seg = static_cast<int>(s);
                e.key_fwd = kf;
                e.key_rev = kr;
                edges.push_back(e);
                continue;
            }
            // Identical edges become one, their sides' flags and records together.
            Edge& e = edges[static_cast<std::size_t>(it->second)];
            // Same direction: the sides match as they are. Opposite direction: left and right
            // swap, and so do the two records.
            if (e.u == u) {
                e.flag_fwd |= sg.flag_right;
                e.flag_rev |= sg.flag_left;
                e.key_fwd = std::min(e.key_fwd, kf);
                e.key_rev = std::min(e.key_rev, kr);
            } else {
                e.flag_fwd |= sg.flag_left;
                e.flag_rev |= sg.flag_right;
                e.key_fwd = std::min(e.key_fwd, kr);
                e.key_rev = std::min(e.key_rev, kf);
            }
        }
    }
}

// Around each vertex the edges leaving it in counter-clockwise order (ties by edge id);
// the boundary that keeps its face on the right turns from an edge's far end onto the
// edge that follows its reverse there.
void Graph::link_vertices() {
    // Half-edges are counting-sorted by origin into around; start[v] to start[v+1] is vertex v's
    // range.
    const std::size_t nv = vertices.pos.size();
    const int nh = half_count();
    std::vector<int> start(nv + 1, 0);
    for (int h = 0; h < nh; ++h) ++start[static_cast<std::size_t>(origin(h)) + 1];
    for (std::size_t v = 1; v <= nv; ++v) start[v] += start[v - 1];
    std::vector<int> fill(start.begin(), start.end() - 1);
    std::vector<int> around(static_cast<std::size_t>(nh));
    for (int h = 0; h < nh; ++h) around[static_cast<std::size_t>(fill[static_cast<std::size_t>(origin(h))]++)] = h;
    std::vector<double> angle(static_cast<std::size_t>(nh));
    for (int h = 0; h < nh; ++h) {
        XY d = sub(vertices.pos[static_cast<std::size_t>(target(h))], vertices.pos[static_cast<std::size_t>(origin(h))]);
        angle[static_cast<std::size_t>(h)] = std::atan2(d.y, d.x);
    }
    std::vector<int> pos(static_cast<std::size_t>(nh));
    for (std::size_t v = 0; v < nv; ++v) {
        auto b = around.begin() + start[v], e = around.begin() + start[v + 1];
        // Two or fewer halves form the same cycle in any order, so only larger fans are sorted by
        // atan2 angle.
        if (e - b > 2)
            std::sort(b, e, [&](int l, int r) {
                double al = angle[static_cast<std::size_t>(l)], ar = angle[static_cast<std::size_t>(r)];
                return al != ar ? al < ar : l < r;
            });
        for (auto it = b; it != e; ++it) pos[static_cast<std::size_t>(*it)] = static_cast<int>(it - around.begin());
    }
    next_.assign(static_cast<std::size_t>(nh), -1);
    for (int h = 0; h < nh; ++h) {
        int twin = h ^ 1;
        std::size_t v = static_cast<std::size_t>(target(h));
        // The half after h's twin in counter-clockwise order at h's end, wrapping to the first. If
        // halves leave a vertex at angles 0, pi/2 and pi and h's twin leaves at pi/2, next is the
        // one leaving at pi.
        int p = pos[static_cast<std::size_t>(twin)] + 1;
        if (p == start[v + 1]) p = start[v];
        next_[static_cast<std::size_t>(h)] = around[static_cast<std::size_t>(p)];
        // Checks that the chosen half leaves the vertex h ends at.
        if (origin(next_[static_cast<std::size_t>(h)]) != target(h)) cut_join_fail();
    }
}

// The order is required: splits need every segment, edges need the splits, and links need every
// edge.
void Graph::build() {
    std::vector<SplitPoint> splits;
    find_contacts(splits);
    build_edges(splits);
    link_vertices();
}

// ---- emission ----

struct NewPoint {
    XY p;
    char kind;
    // kind uses the outline point kinds, and vertex links back to the graph for crossing checks.
    int vertex;  // graph vertex, -1 for an arc corner
};

// offset and length index halfs_; flags is the OR of right-side flags; key is the smallest face
// record and key_at its position in the cycle.
struct Cycle {
    int offset = 0, length = 0;
    int flags = 0;
    int key = kNoKey;
    int key_at = 0;
};

class Emitter {
public:
    Emitter(Graph& g, object* a, object* b, char mode) : g_(g), a_(a), b_(b), mode_(mode) {}

    void walk_cycles();
    std::vector<int> selected() const;
    std::vector<NewPoint> points_of(const Cycle& c) const;
    object* make_object(const Cycle& c);

    std::vector<Cycle> cycles;

private:
    // Consecutive halves that are chords of one arc; a half turned straight back onto itself does
    // not continue the run.
    bool same_run(int h, int k) const {
        const Seg& s = g_.seg_of(h);
        return s.corner && s.corner == g_.seg_of(k).corner && k != (h ^ 1);
    }
    XY run_corner(int first, int last) const;
    void grade_crossings(object* obj, const std::vector<NewPoint>& pts) const;

    Graph& g_;
    object* a_;
    object* b_;
    char mode_;
    // The halves of all cycles, one after another in walk order.
    std::vector<int> halfs_;
};

// Follows next() from every half not yet seen, so each half ends up in exactly one cycle. A repeat
// or an overlong walk fails.
void Emitter::walk_cycles() {
    const int nh = g_.half_count();
    std::vector<char> seen(static_cast<std::size_t>(nh), 0);
    halfs_.reserve(static_cast<std::size_t>(nh));
    for (int h0 = 0; h0 < nh; ++h0) {
        if (seen[static_cast<std::size_t>(h0)]) continue;
        Cycle c;
        c.offset = static_cast<int>(halfs_.size());
        int owners = 0;
        bool meets = false;
        int h = h0;
        do {
            // A boundary longer than the whole graph means broken links.
            if (c.length > nh || seen[static_cast<std::size_t>(h)]) cut_join_fail();
            seen[static_cast<std::size_t>(h)] = 1;
            halfs_.push_back(h);
            c.flags |= g_.flag(h);
            // Each outline's edges carry its flag on one side or the other.
            owners |= g_.flag(h) | g_.flag(h ^ 1);
            // A value of 3 means the vertex lies on both outlines.
            if (g_.vertex_owners[static_cast<std::size_t>(g_.origin(h))] == 3) meets = true;
            // The smallest record fixes where the emitted outline starts and how selected() orders
            // it.
            if (g_.key(h) < c.key) {
                c.key = g_.key(h);
                c.key_at = c.length;
            }
            ++c.length;
            h = g_.next(h);
        } while (h != h0);
        // A boundary that runs along none of an outline's edges but meets that outline
        // (a triangle inside A touching A at a corner) never sees A's side flags; it lies
        // inside A or outside as a whole. Apart from the other outline, a boundary stays
        // as it is: a cut leaves A whole around a B inside it that touches nothing.
        if (meets) {
            if (g_.flag_a && !(owners & g_.flag_a) && g_.inside(0, g_.midpoint(h0))) c.flags |= g_.flag_a;
            if (g_.flag_b && !(owners & g_.flag_b) && g_.inside(1, g_.midpoint(h0))) c.flags |= g_.flag_b;
        }
        cycles.push_back(c);
    }
}

// Mode 'C' keeps cycles inside A alone or inside both; any other mode keeps cycles with no flags.
// With flags 1 and 2, 'C' takes 1 or 3 and 'J' takes 0. A stable sort by key keeps walk order
// among cycles without records.
std::vector<int> Emitter::selected() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        int f = cycles[i].flags;
        bool take = mode_ == 'C' ? (f == g_.flag_a || f == (g_.flag_a | g_.flag_b)) : f == 0;
        if (take) out.push_back(static_cast<int>(i));
    }
    std::stable_sort(out.begin(), out.end(), [&](int l, int r) {
        return cycles[static_cast<std::size_t>(l)].key < cycles[static_cast<std::size_t>(r)].key;
    });
    return out;
}

// The corner of a run of chords of one arc: where the arc's tangents at the run's two
// ends meet; the arc's own corner when the run is the whole arc.
XY Emitter::run_corner(int first, int last) const {
    // e is the point after the corner in the source outline, which is the arc's end.
    const Seg& s = g_.seg_of(first);
    const object* src = s.owner == 0 ? a_ : b_;
    const point* e = cyclic_next_point(src, s.corner);
    XY w0 = g_.vertices.pos[static_cast<std::size_t>(g_.origin(first))];
    XY w1 = g_.vertices.pos[static_cast<std::size_t>(g_.target(last))];
    XY mid{(w0.x + w1.x) / 2.0, (w0.y + w1.y) / 2.0};
    if (!e) return mid;
    const XY S = s.start->xy(), C = s.corner->xy(), E = e->xy();
    if ((same(w0, S) && same(w1, E)) || (same(w0, E) && same(w1, S))) return C;
    // A single chord has no second tangent, so its midpoint stands in as the corner.
    if (first == last) return mid;
    ArcFrame f(S, C, E);
    auto tangent = [&](XY w, XY& d) {
        XY uv;
        if (!f.unmap(w, uv)) return false;
        XY a = sub(S, C), b = sub(E, C);
        // The direction of the arc at w, taken from its frame coordinates (u,v) as -v*(S-C) +
        // u*(E-C).
        d = {-uv.y * a.x + uv.x * b.x, -uv.y * a.y + uv.x * b.y};
        return std::hypot(d.x, d.y) > 0.0;
    };
    XY d0, d1;
    if (!tangent(w0, d0) || !tangent(w1, d1)) return mid;
    double den = cross(d0, d1);
    // Near-parallel tangents have no useful meeting point, so the midpoint is used.
    if (std::fabs(den) <= 1e-12 * std::hypot(d0.x, d0.y) * std::hypot(d1.x, d1.y)) return mid;
    // Solves w0 + r*d0 = w1 + s*d1 for r with cross products.
    double r = cross(sub(w1, w0), d1) / den;
    return {w0.x + d0.x * r, w0.y + d0.y * r};
}

std::vector<NewPoint> Emitter::points_of(const Cycle& c) const {
    const int L = c.length;
    auto at = [&](int i) { return halfs_[static_cast<std::size_t>(c.offset + ((i % L) + L) % L)]; };
    int s = c.key == kNoKey ? 0 : c.key_at;
    // A run of arc chords that wraps across the start is emitted whole.
    for (int k = 0; k < L - 1 && same_run(at(s - 1), at(s)); ++k) --s;
    std::vector<NewPoint> out;
    for (int i = 0; i < L;) {
        int h = at(s + i);
        int v = g_.origin(h);
        XY p = g_.vertices.pos[static_cast<std::size_t>(v)];
        // A plain edge gives one vertex point. A run of chords gives an arc start at its first
        // origin plus the computed corner; its end is the origin of the half after the run,
        // emitted next.
        if (!g_.seg_of(h).corner) {
            out.push_back({p, kPointVertex, v});
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < L && same_run(at(s + j), at(s + j + 1))) ++j;
        out.push_back({p, kPointArcStart, v});
        out.push_back({run_corner(h, at(s + j)), kPointCorner, -1});
        i = j + 1;
    }
    return out;
}

// Crossing points take arrows that follow the source outline's graded points on either
// side; a single graded point is followed rigidly.
void Emitter::grade_crossings(object* obj, const std::vector<NewPoint>& pts) const {
    // A's arrows are used when it has any; B's only in join mode and only when A has none.
    const object* src = nullptr;
    const std::vector<int>* seg_of_vertex = nullptr;
    if (arrow_count(a_) > 0) {
        src = a_;
        seg_of_vertex = &g_.vertex_seg_a;
    } else if (mode_ == 'J' && arrow_count(b_) > 0) {
        src = b_;
        seg_of_vertex = &g_.vertex_seg_b;
    }
    if (!src) return;
    std::vector<const point*> sp;
    std::vector<int> graded;
    for (const point* p = src->first_point(); p; p = p->next) {
        if (p->arrow()) graded.push_back(static_cast<int>(sp.size()));
        sp.push_back(p);
    }
    const int n = static_cast<int>(sp.size());
    std::size_t i = 0;
    // i walks pts in step with obj's points, which make_object inserted in the same order.
    for (point* q = obj->first_point(); q; q = q->next, ++i) {
        const NewPoint& np = pts[i];
        // Only points on both outlines that have no arrow yet are graded.
        if (q->arrow() || np.vertex < 0 || g_.vertex_owners[static_cast<std::size_t>(np.vertex)] != 3) continue;
        int sg = (*seg_of_vertex)[static_cast<std::size_t>(np.vertex)];
        if (sg < 0) continue;
        int k = g_.segs[static_cast<std::size_t>(sg)].source_index;
        // The graded point at or before k, and the one after it (cyclic).
        auto before = std::upper_bound(graded.begin(), graded.end(), k);
        int pa = before == graded.begin() ? graded.back() : *(before - 1);
        int pb = before == graded.end() ? graded.front() : *before;
        if (pa >= n || pb >= n) continue;
        make_arrow_between(obj->drawing().reporter, sp[static_cast<std::size_t>(pa)], sp[static_cast<std::size_t>(pb)], q, obj);
    }
}

// Copies the attributes of each source point that has a notch, a name or an arrow to every new
// point that is_same_point matches with it.
void copy_attributes_from(object* obj, const object* src) {
    for (const point* q = src->first_point(); q; q = q->next) {
        if (!q->data->get_notch() && !q->data->has_name() && !q->arrow()) continue;
        for (point* p = obj->first_point(); p; p = p->next)
            if (is_same_point(p, q)) p->copy_attributes(*q);
    }
}

object* Emitter::make_object(const Cycle& c) {
    // B's attributes are used only for a cycle inside B alone; every other cycle takes A's.
    const object* tmpl = (g_.flag_b != 0 && c.flags == g_.flag_b) ? b_ : a_;
    Drawing& drawing = a_->drawing();
    object* obj = alloc_object(drawing, tmpl->class_letter());
    if (!obj) return nullptr;
    try {
        obj->copy_attributes(*tmpl);
        obj->data()->copy_class_data(*tmpl->data());
        for (const PointList* e : tmpl->data()->plaid_entries()) {
            PointList* pe = add_plaid_point(obj, e->pt->x(), e->pt->y());
            pe->active = e->active;
            pe->scale_x = e->scale_x;
            pe->scale_y = e->scale_y;
        }
        std::vector<NewPoint> pts = points_of(c);
        // Built from the back so that each point goes in at the head.
        for (auto it = pts.rbegin(); it != pts.rend(); ++it) {
            point* p = insert_point_after(obj, nullptr);
            if (!p) throw std::bad_alloc();
            p->data->set_xy(it->p.x, it->p.y);
            p->data->set_kind(it->kind);
        }
        // Attributes are copied after all points exist, and arrows are graded after that, so
        // points that already took an arrow from a source point are skipped.
        copy_attributes_from(obj, a_);
        if (mode_ == 'J') copy_attributes_from(obj, b_);
        grade_crossings(obj, pts);
        fix_notch_directions(obj);
    } catch (const std::bad_alloc&) {
        out_of_memory(drawing.reporter);
        destroy_object(drawing, obj);
        return nullptr;
    }
    return obj;
}

}  // namespace

int cut_join(object* a, object* b, char mode, CreatedObjectSink* record) {
    // Missing or non-outline inputs return 0 without any prompt.
    if (!a || !b || a->kind() != kKindOutline || b->kind() != kKindOutline) return 0;
    Drawing& drawing = a->drawing();
    Reporter& reporter = drawing.reporter;
    reporter.show_prompt("Calculating...");
    BusyCursor busy(reporter);
    // An outline with an open point, or with an area within the tolerance, gets no inside flag.
    auto inside_flag = [](const object* o, int flag) {
        for (const point* p = o->first_point(); p; p = p->next)
            if (p->kind() == kPointOpen) return 0;
        return std::fabs(signed_area(o)) <= kTol ? 0 : flag;
    };
    std::vector<object*> made;
    try {
        Graph g(reporter);
        g.flag_a = inside_flag(a, 1);
        g.flag_b = inside_flag(b, 2);
        g.add_outline(a, 0, g.flag_a);
        g.add_outline(b, 1, g.flag_b);
        g.build();
        Emitter em(g, a, b, mode);
        em.walk_cycles();
        for (int c : em.selected()) {
            object* o = em.make_object(em.cycles[static_cast<std::size_t>(c)]);
            // make_object has already reported running out of memory, so the failure message is
            // not shown.
            if (!o) {
                for (object* m : made) destroy_object(drawing, m);
                return 0;
            }
            made.push_back(o);
        }
    } catch (const CutJoinFailure&) {
        for (object* m : made) destroy_object(drawing, m);
        report_cut_join_failure(reporter);
        return 0;
    } catch (const std::bad_alloc&) {
        for (object* m : made) destroy_object(drawing, m);
        out_of_memory(reporter);
        report_cut_join_failure(reporter);
        return 0;
    }
    // Each object goes just before A in turn, so the new objects keep the selected order ahead of
    // A.
    for (object* m : made) {
        move_object_before(drawing, m, a);
        if (record) record->add_created(m);
    }
    return 1;
}

}  // namespace kes
