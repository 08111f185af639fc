/*
 * Checks cut_join, cut_with_polyline and join_open_polylines against a table of cases and a few
 * targeted shapes. Each table case places A and B, coloured 5 and 7, between two fixed squares,
 * may put arrows on A's points, and runs the operation. It then checks the return code, where new
 * objects sit in the drawing's list and whose colour they take. Per result it also checks area,
 * point kinds, bounds and arrows. The later tests look at rebuilt arcs, many crossings, copied
 * attributes and refused object kinds.
 */
#include "model/cut_join.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "model/outline_tools.h"
#include "model_fixture.h"

namespace kes {
namespace {

// Keeps the objects the operation creates, in the order it hands them over.
struct Sink : CreatedObjectSink {
    std::vector<object*> created;
    void add_created(object* o) override { created.push_back(o); }
};

using Pts = std::vector<Pt>;

// Clockwise (positive signed area) unless ccw.
Pts square(double x0, double y0, double x1, double y1, bool ccw = false) {
    // Corners run lower-left, upper-left, upper-right, lower-right when x0 < x1 and y0 < y1.
    Pts p{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    if (ccw) std::reverse(p.begin(), p.end());
    return p;
}
// Four quarter arcs, counter-clockwise from (cx + r, cy).
Pts circle(double cx, double cy, double r) {
    // Each 'X' arc start is followed by its 'C' corner, the corner of the bounding square where
    // the tangents at the arc's ends meet. Each arc ends at the next start, and the last one at
    // the first point.
    return {{cx + r, cy, 'X'}, {cx + r, cy + r, 'C'}, {cx, cy + r, 'X'}, {cx - r, cy + r, 'C'},
            {cx - r, cy, 'X'}, {cx - r, cy - r, 'C'}, {cx, cy - r, 'X'}, {cx + r, cy - r, 'C'}};
}

// Area of the disc (cx, cy, r) inside the square [0, 2]², by strips.
double disc_in_square(double cx, double cy, double r) {
    // Midpoint rule over 200000 columns of width 2/n = 1e-5 across x in [0, 2]. Each column adds
    // the disc's vertical chord, clipped to y in [0, 2].
    const int n = 200000;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        double x = (i + 0.5) * 2.0 / n;
        double dx = x - cx;
        if (std::fabs(dx) >= r) continue;
        double h = std::sqrt(r * r - dx * dx);
        double lo = std::max(0.0, cy - h), hi = std::min(2.0, cy + h);
        if (hi > lo) sum += (hi - lo) * 2.0 / n;
    }
    return sum;
}

struct Grade {
    // An arrow (dx, dy) put on A's point at index before the operation runs.
    int index;  // point of A
    double dx, dy;
};
struct ArrowAt {
    // The position of a point of the first result and the arrow it must carry.
    double x, y;  // a point of the first result
    double dx, dy;
};

struct Case {
    const char* name;
    Pts a, b;
    char op;  // 'C' cut, 'J' join, 'O' join of open outlines, 'P' cut of an open outline
    // The expected return value. The shape checks below run only when it is 12 for op 'P' and 1
    // otherwise.
    int result;
    std::vector<double> areas;   // |signed area| of each result, in drawing order
    std::vector<std::string> kinds;  // point kinds of each result (empty: not checked)
    std::optional<Extents> bounds = std::nullopt;  // of the first result
    std::vector<Grade> grades = {};
    std::vector<ArrowAt> arrows = {};
    std::vector<std::string> prompts = {};  // expected among the prompt lines
    // The tolerance is scaled by at least 1, so small areas are held to an absolute bound.
    double area_tolerance = 1e-9;            // relative
};

class CutJoinTest : public ModelTest {
protected:
    object* make(const Pts& pts) {
        object* o = append_new_object(drawing, 'P');
        for (const Pt& p : pts) add_point(o, p.x, p.y, p.kind);
        return o;
    }
};

TEST_F(CutJoinTest, CaseTable) {
    // The area of the disc about (1.5, 1.8) with radius 1 inside A's square [0, 2]². It is found
    // numerically, hence the 5e-3 tolerance on that row.
    const double lens = disc_in_square(1.5, 1.8, 1.0);
    // Joining the 2 by 2 squares at (0, 0) and (1, 1) gives 4 + 4 − 1 = 7 over eight corners.
    // Cutting gives A outside B, area 3, and the 1 by 1 overlap. An inner square touching nothing
    // leaves one piece of 16, while the triangle touching A's outline at (0, 2) splits 2 off 14.
    // In the second graded row, (2, 1) lies halfway between (2, 2), graded (0.2, 0), and (2, 0),
    // graded (0, 0), so it gets (0.1, 0).
    const std::vector<Case> cases = {
        {"overlapping squares joined", square(0, 0, 2, 2), square(1, 1, 3, 3), 'J', 1, {7.0},
         {"LLLLLLLL"}, Extents{0, 3, 3, 0}},
        {"overlapping squares cut", square(0, 0, 2, 2), square(1, 1, 3, 3), 'C', 1, {3.0, 1.0},
         {"LLLLLL", "LLLL"}, Extents{0, 2, 2, 0}},
        {"counter-clockwise squares joined", square(0, 0, 2, 2, true), square(1, 1, 3, 3, true), 'J', 1,
         {7.0}, {"LLLLLLLL"}, Extents{0, 3, 3, 0}},
        {"disjoint squares joined", square(0, 0, 1, 1), square(5, 5, 6, 6), 'J', 1, {1.0, 1.0},
         {"LLLL", "LLLL"}, Extents{0, 1, 1, 0}},
        {"square cut by a circle", square(0, 0, 2, 2), circle(1.5, 1.8, 1.0), 'C', 1,
         {4.0 - lens, lens}, {}, Extents{0, 2, 2, 0}, {}, {}, {}, 5e-3},
        {"square cut by an inner square", square(0, 0, 4, 4), square(1, 1, 2, 2), 'C', 1, {16.0},
         {"LLLL"}, Extents{0, 4, 4, 0}},
        {"square cut by an inner triangle touching its outline", square(0, 0, 4, 4), {{0, 2}, {2, 1}, {2, 3}}, 'C',
         1, {14.0, 2.0}, {"LLLLLLLL", "LLL"}, Extents{0, 4, 4, 0}},
        {"nested squares joined give both outlines", square(0, 0, 4, 4), square(1, 1, 2, 2), 'J', 1,
         {16.0, 1.0}, {"LLLL", "LLLL"}, Extents{0, 4, 4, 0}},
        {"one-point object", square(0, 0, 2, 2), {{1, 1}}, 'C', 0, {}, {}, std::nullopt, {}, {},
         {"Error in cut/join function - dot selected", "Sorry, can't perform cut/join with these objects.",
          "Make sure they overlap but don't cross themselves."}},
        {"arc start without its corner", {{0, 0, 'X'}, {2, 0}, {2, 2}}, square(1, 1, 3, 3), 'J', 0, {}, {},
         std::nullopt, {}, {}, {"Sorry, can't perform cut/join with these objects."}},
        {"shared edge joined", square(0, 0, 1, 1), square(1, 0, 2, 1), 'J', 1, {2.0}, {"LLLLLL"},
         Extents{0, 2, 1, 0}},
        {"collinear partial overlap joined", square(0, 0, 2, 1), square(1, 0, 3, 2), 'J', 1, {5.0},
         {"LLLLLLLL"}, Extents{0, 3, 2, 0}},
        {"duplicate points are dropped", {{0, 0}, {0, 0}, {0, 2}, {2, 2}, {2, 2}, {2, 0}}, square(1, 1, 3, 3),
         'J', 1, {7.0}, {"LLLLLLLL"}, Extents{0, 3, 3, 0}},
        {"one graded corner is followed rigidly", square(0, 0, 2, 2), square(1, 1, 3, 3), 'C', 1, {3.0, 1.0},
         {}, std::nullopt, {{0, 0.1, 0.2}},
         {{0, 0, 0.1, 0.2}, {2, 1, 0.1, 0.2}, {1, 2, 0.1, 0.2}}},
        {"crossing points interpolate between graded corners", square(0, 0, 2, 2), square(1, 1, 3, 3), 'C', 1,
         {3.0, 1.0}, {}, std::nullopt, {{2, 0.2, 0.0}, {3, 0.0, 0.0}},
         {{2, 1, 0.1, 0.0}, {1, 2, 0.2, 0.1}, {2, 0, 0.0, 0.0}}},
        // An open outline cut by another.
        {"open line crossing an open line twice", {{0, 0}, {10, 0, 'O'}}, {{2, -1}, {4, 1}, {6, -1, 'O'}}, 'P', 12,
         {}, {"LO", "LO", "LO"}, Extents{0, 3, 0, 0}},
        {"open line without a crossing is copied", {{0, 0}, {1, 0, 'O'}}, {{5, 5}, {6, 6, 'O'}}, 'P', 12, {},
         {"LO"}, Extents{0, 1, 0, 0}},
        {"open line running along the cutter", {{0, 0}, {10, 0, 'O'}}, {{2, 0}, {5, 0, 'O'}}, 'P', 1, {}, {}},
        {"open arc cut in two", {{0, 0, 'X'}, {0, 2, 'C'}, {2, 2, 'O'}}, {{1, 0}, {1, 3, 'O'}}, 'P', 12, {},
         {"XCO", "XCO"}},
        {"cutter ending on a graded point of the line", {{0, 0}, {5, 0}, {10, 0, 'O'}}, {{5, 0}, {5, 5, 'O'}}, 'P',
         12, {}, {"LO", "LO"}, Extents{0, 5, 0, 0}, {{1, 0.5, 0.5}}, {{5, 0, 0.5, 0.5}}},
        {"cutter running through a point of the line", {{0, 0}, {5, 0}, {10, 0, 'O'}}, {{5, -1}, {5, 1, 'O'}}, 'P',
         12, {}, {"LO", "LO"}, Extents{0, 5, 0, 0}},
        // Open outlines, end to end; B starts at A's end unless the row says otherwise.
        {"open join tail-head", {{0, 0}, {1, 0, 'O'}}, {{1, 0}, {2, 1}, {3, 1, 'O'}}, 'O', 1, {}, {"LLLO"}},
        {"open join head-tail", {{0, 0}, {1, 0, 'O'}}, {{3, 1}, {2, 1}, {0, 0, 'O'}}, 'O', 1, {}, {"LLLO"},
         Extents{0, 3, 1, 0}},
        {"open join head-head", {{0, 0}, {1, 0, 'O'}}, {{0, 0}, {0, 1, 'O'}}, 'O', 1, {}, {"LLO"}},
        {"open join tail-tail", {{0, 0}, {1, 0, 'O'}}, {{2, 2}, {1, 0, 'O'}}, 'O', 1, {}, {"LLO"}},
        {"open join both ends close", {{0, 0}, {1, 0}, {1, 1, 'O'}}, {{1, 1}, {0, 1}, {0, 0, 'O'}}, 'O', 1,
         {1.0}, {"LLLL"}},
        {"open join of an arc keeps it", {{0, 0}, {1, 0, 'X'}, {2, 0, 'C'}, {2, 1, 'O'}}, {{2, 1}, {2, 2, 'O'}},
         'O', 1, {}, {"LXCLO"}},
        {"open join none", {{0, 0}, {1, 0, 'O'}}, {{5, 5}, {6, 5, 'O'}}, 'O', 1, {}, {"LLLO"}},
        {"open join of a closed outline", square(0, 0, 1, 1), {{5, 5}, {6, 5, 'O'}}, 'O', 0, {}, {}},
        {"open join keeps the first line's arrow at the joint", {{0, 0}, {1, 0, 'O'}},
         {{1, 0}, {2, 0, 'O'}}, 'O', 1, {}, {"LLO"}, std::nullopt, {{1, 0.3, 0.4}}, {{1, 0, 0.3, 0.4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing.clear();
        reporter.clear();
        // Fixed squares before and after A and B show where results are inserted in the drawing's
        // list.
        object* before = make(square(-9, -9, -8, -8));
        object* a = make(c.a);
        // Different colours for A and B tell whose attributes the results carry.
        a->data()->set_colour(5);
        object* b = make(c.b);
        b->data()->set_colour(7);
        object* after = make(square(9, 9, 10, 10));
        std::vector<point*> ap = points(a);
        // Arrows go on A's points by index, before the operation sees them.
        for (const Grade& g : c.grades) ap[static_cast<std::size_t>(g.index)]->data->new_arrow(g.dx, g.dy, "", reporter);
        Sink sink;
        std::vector<object*> results;
        if (c.op == 'O') {
            // On success, the joined line is left in A and B's points are gone.
            ASSERT_EQ(join_open_polylines(drawing, a, b), c.result);
            if (c.result == 1) {
                results.push_back(a);
                EXPECT_EQ(b->first_point(), nullptr);
            }
        } else if (c.op == 'P') {
            ASSERT_EQ(cut_with_polyline('C', a, b, &sink), c.result);
            results = sink.created;
            // Right after A, in A's order, with A's attributes; A and B unchanged.
            std::vector<object*> want{before, a};
            // Only a 12 inserts results; a 1, as for the line running along the cutter, leaves the
            // list as it was.
            if (c.result == 12) want.insert(want.end(), results.begin(), results.end());
            for (object* o : {b, after}) want.push_back(o);
            EXPECT_EQ(listed(), want);
            for (object* r : results) EXPECT_EQ(r->data()->colour(), 5);
            // The cut leaves A and B with their own point counts.
            EXPECT_EQ(points(a).size(), c.a.size());
            EXPECT_EQ(points(b).size(), c.b.size());
        } else {
            ASSERT_EQ(cut_join(a, b, c.op, &sink), c.result);
            results = sink.created;
            if (c.result == 1) {
                // In front of A, in order, with A's attributes.
                std::vector<object*> want{before};
                want.insert(want.end(), results.begin(), results.end());
                for (object* o : {a, b, after}) want.push_back(o);
                EXPECT_EQ(listed(), want);
                for (object* r : results) EXPECT_EQ(r->data()->colour(), 5);
                // The first prompt of a successful run is the busy notice.
                EXPECT_EQ(reporter.texts("prompt").front(), "Calculating...");
            } else {
                // A refused operation leaves the list as it was and creates nothing.
                EXPECT_EQ(listed(), (std::vector<object*>{before, a, b, after}));
                EXPECT_TRUE(sink.created.empty());
            }
            // Each busy state is matched by a return to normal, on failure as well.
            EXPECT_EQ(reporter.texts("busy").size(), reporter.texts("normal").size());
        }
        for (const std::string& p : c.prompts) EXPECT_TRUE(reporter.has("prompt", p)) << p;
        // Shape checks run only on success: 12 for the open cut, 1 otherwise.
        if (c.result != (c.op == 'P' ? 12 : 1)) continue;
        if (!c.areas.empty()) {
            ASSERT_EQ(results.size(), c.areas.size());
            for (std::size_t i = 0; i < results.size(); ++i)
                EXPECT_NEAR(std::fabs(signed_area(results[i])), c.areas[i], c.area_tolerance * std::max(1.0, c.areas[i])) << i;
        }
        if (!c.kinds.empty()) {
            ASSERT_EQ(results.size(), c.kinds.size());
            for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(kinds(results[i]), c.kinds[i]) << i;
        }
        if (c.bounds) {
            Extents e;
            ASSERT_TRUE(object_extents_exact(results.front(), e));
            EXPECT_NEAR(e.min_x, c.bounds->min_x, 1e-9);
            EXPECT_NEAR(e.max_x, c.bounds->max_x, 1e-9);
            EXPECT_NEAR(e.min_y, c.bounds->min_y, 1e-9);
            EXPECT_NEAR(e.max_y, c.bounds->max_y, 1e-9);
        }
        for (const ArrowAt& w : c.arrows) {
            // Scans the whole first result, so the last point at the wanted position is the one
            // taken.
            const point* hit = nullptr;
            for (const point* p = results.front()->first_point(); p; p = p->next)
                if (std::fabs(p->x() - w.x) < 1e-9 && std::fabs(p->y() - w.y) < 1e-9) hit = p;
            ASSERT_NE(hit, nullptr) << w.x << "," << w.y;
            ASSERT_NE(hit->arrow(), nullptr) << w.x << "," << w.y;
            // The arrow must give the same offsets for each of the indices 0, 5 and 23.
            for (int s : {0, 5, 23}) {
                EXPECT_NEAR(hit->arrow()->get_dx(s), w.dx, 1e-9) << w.x << "," << w.y;
                EXPECT_NEAR(hit->arrow()->get_dy(s), w.dy, 1e-9) << w.x << "," << w.y;
            }
        }
        // No row may report an error.
        EXPECT_TRUE(errors().empty());
    }
}

// The circle's arcs are rebuilt where the square cut them: an arc end exactly on the
// circle, a corner outside the chord, and the two pieces share the rebuilt curve.
TEST_F(CutJoinTest, CutArcsAreRebuilt) {
    object* a = make(square(0, 0, 2, 2));
    object* b = make(circle(1.5, 1.8, 1.0));
    Sink sink;
    ASSERT_EQ(cut_join(a, b, 'C', &sink), 1);
    // The circle crosses the square's top edge near x = 0.52 and its right edge once. This leaves
    // the part of A outside the circle and the lens inside it.
    ASSERT_EQ(sink.created.size(), 2u);
    for (object* piece : sink.created) {
        std::string k = kinds(piece);
        EXPECT_NE(k.find("XC"), std::string::npos) << k;
        for (const point* p = piece->first_point(); p; p = p->next) {
            if (p->kind() != kPointArcStart) continue;
            const point* c = p->next;
            const point* e = cyclic_next_point(piece, c);
            // Both ends of every rebuilt arc lie on the circle's chords, the corner
            // outside the circle.
            const double sagitta = 1.0 - std::cos(kPi / 48.0);
            EXPECT_NEAR(std::hypot(p->x() - 1.5, p->y() - 1.8), 1.0, sagitta + 1e-12);
            EXPECT_NEAR(std::hypot(e->x() - 1.5, e->y() - 1.8), 1.0, sagitta + 1e-12);
            // The corner lies where the end tangents meet, so it is outside the circle.
            EXPECT_GT(std::hypot(c->x() - 1.5, c->y() - 1.8), 1.0);
        }
    }
    // The crossing with the square's right edge is a point of both pieces.
    const double y = 1.8 - std::sqrt(0.75);
    for (object* piece : sink.created) {
        bool found = false;
        for (const point* p = piece->first_point(); p; p = p->next)
            found = found || (std::fabs(p->x() - 2.0) < 1e-12 && std::fabs(p->y() - y) < 1e-12);
        // The 1e-12 match means both pieces hold the same computed point.
        EXPECT_TRUE(found);
    }
}

// Every tooth of a zig-zag cuts a gently waving line, whatever the slopes' last digits.
TEST_F(CutJoinTest, EveryCrossingCuts) {
    object* a = append_new_object(drawing, 'P');
    // A has 201 points from x 0 to 20, waving within 0.05 of y = 0, and is open at its last point.
    for (int i = 0; i <= 200; ++i) add_point(a, i * 0.1, 0.05 * std::sin(i * 0.7), i == 200 ? 'O' : 'L');
    object* b = append_new_object(drawing, 'P');
    // B zig-zags between y = 1 and y = −1 in teeth 0.2 wide starting at x 0.05, so each of its 100
    // segments crosses A once.
    for (int i = 0; i <= 100; ++i) add_point(b, i * 0.2 + 0.05, i % 2 ? 1.0 : -1.0, i == 100 ? 'O' : 'L');
    Sink sink;
    ASSERT_EQ(cut_with_polyline('C', a, b, &sink), 12);
    // 100 crossings cut A into 101 pieces.
    EXPECT_EQ(sink.created.size(), 101u);
}

// The halves of a cut arc follow the arc: their corners lie where its tangents meet.
TEST_F(CutJoinTest, ArcHalvesFollowTheArc) {
    object* a = make({{0, 0, 'X'}, {0, 2, 'C'}, {2, 2, 'O'}});  // a quarter circle about (2, 0)
    object* b = make({{1, 0}, {1, 3, 'O'}});
    Sink sink;
    ASSERT_EQ(cut_with_polyline('C', a, b, &sink), 12);
    ASSERT_EQ(sink.created.size(), 2u);
    std::vector<point*> p0 = points(sink.created[0]), p1 = points(sink.created[1]);
    const double r3 = std::sqrt(3.0);
    // The line x = 1 crosses the circle (x − 2)² + y² = 4 at y = √3.
    EXPECT_NEAR(p0[2]->x(), 1.0, 1e-12);
    EXPECT_NEAR(p0[2]->y(), r3, 1e-12);
    // The first half's corner is where the tangent at (0, 0), the line x = 0, meets the tangent at
    // (1, √3), −(x − 1) + √3(y − √3) = 0. At x = 0 that gives y = 2/√3 = √3 − 1/√3.
    EXPECT_NEAR(p0[1]->x(), 0.0, 1e-9);
    EXPECT_NEAR(p0[1]->y(), r3 - 1.0 / r3, 1e-9);
    EXPECT_NEAR(p1[0]->y(), r3, 1e-12);
    // The tangent at (1, sqrt 3) and the one at the end (2, 2), which is horizontal.
    EXPECT_NEAR(p1[1]->y(), 2.0, 1e-9);
    // Setting y = 2 in the same tangent gives x = 1 + √3(2 − √3).
    EXPECT_NEAR(p1[1]->x(), 1.0 + (2.0 - r3) * r3, 1e-9);
}

// A piece of a clockwise outline starts at A's first point and keeps its direction;
// an uncut arc of A comes back with its own corner.
TEST_F(CutJoinTest, CopyKeepsStartDirectionAndArcs) {
    // A clockwise outline with an arc from (0, 3) about the corner (0, 4) to (1, 4).
    object* a = make({{0, 0}, {0, 3, 'X'}, {0, 4, 'C'}, {1, 4}, {4, 4}, {4, 0}});
    ASSERT_GT(signed_area(a), 0.0);
    // Puts a notch on (1, 4); it must survive into the copy.
    points(a)[3]->data->set_notch(kNotchSingle);
    // The cutter lies inside A without touching it, so A comes back as one piece.
    object* b = make(square(1, 1, 2, 2));
    Sink sink;
    ASSERT_EQ(cut_join(a, b, 'C', &sink), 1);
    ASSERT_EQ(sink.created.size(), 1u);
    object* r = sink.created.front();
    EXPECT_EQ(kinds(r), "LXCLLL");
    std::vector<point*> got = points(r), want = points(a);
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Exact equality: the result starts at A's first point and keeps each coordinate as it
        // was.
        EXPECT_EQ(got[i]->x(), want[i]->x()) << i;
        EXPECT_EQ(got[i]->y(), want[i]->y()) << i;
    }
    EXPECT_EQ(got[3]->data->get_notch(), kNotchSingle);
}

// A closed piece cut by an open line running across it falls into two pieces.
TEST_F(CutJoinTest, ClosedPieceCutByAnOpenLine) {
    object* a = make(square(0, 0, 4, 2));
    object* b = make({{2, -1}, {2, 3, 'O'}});
    Sink sink;
    ASSERT_EQ(cut_join(a, b, 'C', &sink), 1);
    ASSERT_EQ(sink.created.size(), 2u);
    // The line x = 2 halves the 4 by 2 rectangle into two pieces of area 4.
    EXPECT_NEAR(std::fabs(signed_area(sink.created[0])), 4.0, 1e-12);
    EXPECT_NEAR(std::fabs(signed_area(sink.created[1])), 4.0, 1e-12);
    Extents e0, e1;
    ASSERT_TRUE(object_extents(sink.created[0], e0));
    ASSERT_TRUE(object_extents(sink.created[1], e1));
    // One piece ends at x = 2 and the other starts there.
    EXPECT_DOUBLE_EQ(std::min(e0.max_x, e1.max_x), 2.0);
    EXPECT_DOUBLE_EQ(std::max(e0.min_x, e1.min_x), 2.0);
}

TEST_F(CutJoinTest, OtherKindsAreRefusedQuietly) {
    object* a = make(square(0, 0, 2, 2));
    object* t = append_new_object(drawing, 'T');
    add_point(t, 1, 1, 'L');
    Sink sink;
    // A 'T' object is refused with 0. No reporter event is sent, and both of the drawing's objects
    // stay.
    EXPECT_EQ(cut_join(a, t, 'J', &sink), 0);
    EXPECT_TRUE(reporter.events.empty());
    EXPECT_EQ(drawing.object_count(), 2);
}

}  // namespace
}  // namespace kes
