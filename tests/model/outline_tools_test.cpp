/*
 * Tests the geometry helpers that work on an outline's point chain. They cover stepping round the
 * chain, signed area and orientation, reversal, segment lengths and points along them,
 * intersections, distance and projection, corner offsets, extents and box arithmetic, insertion
 * bounds and splitting. Point kinds steer the geometry. 'X' starts an arc bent toward the
 * following 'C' point and ending at the point after it. An 'O' point starts no segment, so a chain
 * whose last point is 'O' is open.
 */
#include "model/outline_tools.h"

#include <cmath>

#include "model/symbols.h"
#include "model_fixture.h"

namespace kes {
namespace {

using OutlineTest = ModelTest;

// cyclic_next_point and cyclic_prev_point wrap round the chain, while next_vertex and prev_vertex
// pass over the 'C' point. A point of another object gives null and reports one system error for
// each call, in call order.
TEST_F(OutlineTest, WalkingTheChain) {
    object* o = outline({{0, 0, 'L'}, {1, 0, 'X'}, {2, 1, 'C'}, {1, 2, 'L'}});
    std::vector<point*> p = points(o);
    EXPECT_EQ(cyclic_next_point(o, p[3]), p[0]);
    EXPECT_EQ(cyclic_prev_point(o, p[0]), p[3]);
    EXPECT_EQ(cyclic_prev_point(o, p[2]), p[1]);
    EXPECT_EQ(next_vertex(o, p[0]), p[1]);
    EXPECT_EQ(next_vertex(o, p[1]), p[3]);  // over the corner
    EXPECT_EQ(prev_vertex(o, p[3]), p[1]);
    object* other = outline({{5, 5}});
    EXPECT_EQ(cyclic_next_point(o, other->first_point()), nullptr);
    EXPECT_EQ(cyclic_prev_point(o, other->first_point()), nullptr);
    EXPECT_EQ(errors(), (std::vector<std::string>{"System error: file=tools line=194",
                                                  "System error: file=tools line=177"}));
}

TEST_F(OutlineTest, SignedArea) {
    // Counter-clockwise order gives a negative area here, so the unit square comes out as -1 and
    // its reverse as +1.
    EXPECT_DOUBLE_EQ(signed_area(outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}})), -1.0);
    EXPECT_DOUBLE_EQ(signed_area(outline({{0, 1}, {1, 1}, {1, 0}, {0, 0}})), 1.0);
    // The closing edge (1, 1) to (0, 1) is the only one that counts here.
    EXPECT_DOUBLE_EQ(signed_area(outline({{0, 1}, {0, 0}, {1, 0}, {1, 1}})), -1.0);
    // With the last point 'O' the closing edge drops out, and the edges left give 0.
    EXPECT_DOUBLE_EQ(signed_area(outline({{0, 1}, {0, 0}, {1, 0}, {1, 1, 'O'}})), 0.0);
    // A quarter disc through its 11 chords.
    double a = signed_area(outline({{1, 0, 'X'}, {1, 1, 'C'}, {0, 1}, {0, 0}}));
    EXPECT_LT(a, -0.78);
    EXPECT_GT(a, -kPi / 4);
}

// outline_orientation closes an open chain itself, so shifting the chain in y does not change the
// result, and reversing it flips the sign.
TEST_F(OutlineTest, OrientationCountsTheClosingEdge) {
    // The same open chain anywhere: its orientation is the closed shape's.
    for (double dy : {-500.0, 0.0, 500.0}) {
        object* o = outline({{0, dy + 1}, {0, dy}, {1, dy}, {1, dy + 1, 'O'}});
        EXPECT_NEAR(outline_orientation(o), -1.0, 1e-9) << dy;
        reverse_object(o);
        EXPECT_NEAR(outline_orientation(o), 1.0, 1e-9) << dy;
    }
    // A closed outline keeps its signed area.
    object* sq = outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_DOUBLE_EQ(outline_orientation(sq), signed_area(sq));
}

// reverse_object reverses the point order but rewrites the kinds so each arc still starts with 'X'
// followed by 'C'. Point data such as names move with their points, and the area changes sign.
TEST_F(OutlineTest, ReverseKeepsArcsAndOpenEnds) {
    object* o = outline({{0, 0, 'X'}, {1, 0, 'C'}, {1, 1, 'L'}, {0, 1, 'L'}});
    std::vector<point*> before = points(o);
    before[0]->data->set_name("S", reporter);
    double area = signed_area(o);
    reverse_object(o);
    std::vector<point*> after = points(o);
    EXPECT_EQ(after, (std::vector<point*>{before[3], before[2], before[1], before[0]}));
    EXPECT_EQ(kinds(o), "LXCL");
    EXPECT_EQ(after[3]->data->name(), "S");
    EXPECT_NEAR(signed_area(o), -area, 1e-12);

    object* open = outline({{0, 0, 'X'}, {1, 0, 'C'}, {1, 1, 'L'}, {0, 1, 'O'}});
    reverse_object(open);
    // An 'O' that ended the chain still ends it after reversal.
    EXPECT_EQ(kinds(open), "LXCO");
    // An arc across the end of the chain.
    object* wrap = outline({{1, 1, 'C'}, {0, 1, 'L'}, {0, 0, 'L'}, {1, 0, 'X'}});
    reverse_object(wrap);
    EXPECT_EQ(kinds(wrap), "LLXC");  // the arc now runs from (0, 1) over (1, 1) to (1, 0)
    EXPECT_EQ(wrap->first_point()->x(), 1);
    EXPECT_EQ(wrap->first_point()->y(), 0);
}

// An 'L' segment is measured straight. The arc from 'X' is summed from chords, so it falls below
// the true quarter-circle length. The 'C' and 'O' points start no segment and give 0.
TEST_F(OutlineTest, SegmentLengthsAndPointsAlong) {
    object* o = outline({{0, 0, 'L'}, {2, 0, 'X'}, {3, 1, 'C'}, {2, 2, 'O'}});
    std::vector<point*> p = points(o);
    EXPECT_EQ(segment_length(o, p[0]), 2);
    double arc = segment_length(o, p[1]);
    // A quarter circle of radius √2 around (1, 1), through its chords.
    EXPECT_GT(arc, 2.21);
    EXPECT_LT(arc, kPi / 2 * std::sqrt(2.0));
    EXPECT_EQ(segment_length(o, p[2]), 0);
    EXPECT_EQ(segment_length(o, p[3]), 0);
    struct Case {
        int at;
        double distance;
        int result;
        XY q;
    } cases[] = {
        {0, 1, 1, {1, 0}},
        {0, 2, 0, {2, 0}},
        {0, 3, 0, {3, 0}},
        {1, 100, 0, {0, 0}},
        {2, 0.5, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        XY q{0, 0};
        EXPECT_EQ(point_along_segment(o, p[static_cast<std::size_t>(c.at)], c.distance, q), c.result) << c.distance;
        EXPECT_NEAR(q.x, c.q.x, 1e-12);
        EXPECT_NEAR(q.y, c.q.y, 1e-12);
    }
    XY q;
    EXPECT_EQ(point_along_segment(o, p[1], arc / 2, q), 1);
    EXPECT_NEAR(std::hypot(q.x - 1, q.y - 1), std::sqrt(2.0), 5e-3);  // on a chord, inside the curve
}

TEST_F(OutlineTest, SegmentIntersections) {
    XY p;
    // Touching only at an end point counts as no crossing, and segments that would meet only if
    // extended give 0. A real crossing gives 1 and writes the point.
    EXPECT_EQ(segment_intersection({0, 0}, {1, 1}, {1, 1}, {2, 0}, p), 0);
    EXPECT_EQ(segment_intersection({0, 0}, {2, 2}, {0, 2}, {2, 0}, p), 1);
    EXPECT_DOUBLE_EQ(p.x, 1);
    EXPECT_DOUBLE_EQ(p.y, 1);
    EXPECT_EQ(segment_intersection({0, 0}, {1, 1}, {3, 0}, {2, 1}, p), 0);
    EXPECT_EQ(segment_intersection({0, 0}, {4, 0}, {2, -1}, {2, 1}, p), 1);

    object* a = outline({{0, 0}, {2, 2, 'O'}});
    object* b = outline({{0, 2}, {2, 0, 'O'}});
    object* arc = outline({{1, 0, 'X'}, {1, 1, 'C'}, {0, 1, 'O'}});
    XY out[4];
    EXPECT_EQ(segment_intersections(a, a->first_point(), b, b->first_point(), out, 0), 1);
    // Against the line y = x, the arc meets it at x = √2/2 within 1e-12, which is the exact circle
    // point, not a chord's.
    EXPECT_EQ(segment_intersections(a, a->first_point(), arc, arc->first_point(), out, 0), 1);
    EXPECT_NEAR(out[0].x, std::sqrt(2.0) / 2, 1e-12);
    EXPECT_EQ(segment_intersections(arc, arc->first_point(), a, a->first_point(), out, 0), 1);
    EXPECT_EQ(segment_intersections(a, a->last_point(), b, b->first_point(), out, 0), 0);
    EXPECT_EQ(segment_intersections(arc, arc->first_point(), arc, arc->first_point(), out, 2), 4);
}

TEST_F(OutlineTest, DistanceToObject) {
    drawing.view_scale = 10;  // the search reaches 10 inches
    object* o = outline({{0, 0}, {4, 0}, {4, 3, 'O'}});
    XY q;
    point* seg = nullptr;
    // The nearest point on the first segment is written to q, and that segment's start point to
    // seg.
    EXPECT_DOUBLE_EQ(distance_to_object({1, 1}, o, q, seg), 1);
    EXPECT_EQ(seg, o->first_point());
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.y, 0);
    EXPECT_DOUBLE_EQ(distance_to_object({5, 2}, o, q, seg), 1);
    EXPECT_EQ(seg, o->first_point()->next);

    object* far = outline({{20, 0}, {30, 0}});
    // A target beyond the search reach gives kLargestReal and a null seg.
    EXPECT_EQ(distance_to_object({1, 0}, far, q, seg), kLargestReal);
    EXPECT_EQ(seg, nullptr);
    EXPECT_EQ(q.x, 0);

    object* arc = outline({{1, 0, 'X'}, {1, 1, 'C'}, {0, 1, 'O'}});
    // Arc distance uses the true circle: from (2, 2) to the unit circle it is 2√2 - 1.
    EXPECT_NEAR(distance_to_object({2, 2}, arc, q, seg), 2 * std::sqrt(2.0) - 1, 1e-12);
    EXPECT_EQ(seg, arc->first_point()->next);  // the corner lies nearer than the start

    point target;
    // project_onto_object writes the nearest point into target and returns its distance.
    EXPECT_DOUBLE_EQ(project_onto_object({1, 1}, o, &target, seg), 1);
    EXPECT_EQ(target.x(), 1);
}

// d1 offsets the line through a and p, and d2 the line through p and b. The corner point is where
// the two offset lines meet, and side picks which side they move to. For a at (1, 0), p at the
// origin and b at (0, 1), d2 = 2 on side 0 moves x to -2 and d1 = 1 moves y to -1. On a straight
// run only d1 is used.
TEST_F(OutlineTest, OffsetCorner) {
    struct Case {
        XY a, p, b;
        double d1, d2;
        int side;
        XY q;
    } cases[] = {
        {{1, 0}, {0, 0}, {0, 1}, 1, 1, 0, {-1, -1}},
        {{1, 0}, {0, 0}, {0, 1}, 1, 1, 1, {1, 1}},
        {{1, 0}, {0, 0}, {0, 1}, 1, 2, 0, {-2, -1}},
        {{-1, 0}, {0, 0}, {1, 0}, 1, 1, 0, {0, 1}},
        {{-1, 0}, {0, 0}, {1, 0}, 1, 1, 1, {0, -1}},
        {{-1, 0}, {0, 0}, {1, 0}, 1, 3, 0, {0, 1}},  // straight: no slide
    };
    for (const Case& c : cases) {
        XY q;
        EXPECT_EQ(offset_corner(c.a, c.p, c.b, c.d1, c.d2, c.side, q), 1);
        EXPECT_NEAR(q.x, c.q.x, 1e-12) << c.a.x << " side " << c.side << " d2 " << c.d2;
        EXPECT_NEAR(q.y, c.q.y, 1e-12) << c.a.x << " side " << c.side << " d2 " << c.d2;
    }
}

TEST_F(OutlineTest, Extents) {
    object* arc = outline({{0, 0, 'X'}, {2, 2, 'C'}, {4, 0, 'O'}});
    Extents plain, exact;
    ASSERT_TRUE(object_extents(arc, plain));
    ASSERT_TRUE(object_extents_exact(arc, exact));
    // The plain extents take the 'C' point's y of 2. The exact ones follow the arc, whose circle,
    // centred at (2, -2) with radius 2√2, tops out near 0.83.
    EXPECT_EQ(plain.max_y, 2);
    EXPECT_GT(exact.max_y, 0.8);
    EXPECT_LT(exact.max_y, 0.83);
    EXPECT_EQ(exact.min_x, 0);
    EXPECT_EQ(exact.max_x, 4);

    // A text with no points gives false and leaves the extents untouched, as does a null object
    // for the exact form.
    object* text = outline({}, 'T');
    Extents untouched{7, 7, 7, 7};
    EXPECT_FALSE(object_extents(text, untouched));
    EXPECT_FALSE(object_extents_exact(text, untouched));
    EXPECT_FALSE(object_extents_exact(nullptr, untouched));
    EXPECT_EQ(untouched.min_x, 7);

    Extents e{0, 2, 1, 0};
    // Scaling by 2 and 3 and shifting by (1, -1) gives x 1 to 5 and y -1 to 2. A quarter turn
    // about the origin maps (x, y) to (-y, x), so x becomes -2 to 1 and y becomes 1 to 5.
    scale_box(e, 2, 3);
    offset_box(e, 1, -1);
    EXPECT_EQ(e.max_x, 5);
    EXPECT_EQ(e.max_y, 2);
    rotate_box(e, kPi / 2);
    EXPECT_NEAR(e.min_x, -2, 1e-12);
    EXPECT_NEAR(e.max_x, 1, 1e-12);
    EXPECT_NEAR(e.min_y, 1, 1e-12);
    EXPECT_NEAR(e.max_y, 5, 1e-12);

    EXPECT_FALSE(boxes_overlap(0, 10, 10, 20, 0, 0, 10, 10));  // sharing an edge
    EXPECT_TRUE(boxes_overlap(10, 5, 0, 15, 10, 5, 0, 15));   // pairs in any order
    EXPECT_FALSE(boxes_overlap(0, 0, 10, 10, 0, 20, 10, 30));
}

TEST_F(OutlineTest, InsertionExtentsFollowTheDrawnMembers) {
    block* def = new_symbol_def(drawing);
    object* m = alloc_object(drawing, 'P');
    add_point(m, 1, 0, 'L');
    add_point(m, 2, 1, 'O');
    def->append(m);
    object* ins = outline({{10, 10, 'I'}});
    ins->data()->set_kind('I');
    ins->data()->set_insertion(std::make_unique<instance_data>(instance_data{1, -1, 0, def, {}}));  // mirrored
    Extents e;
    // The extents come from the definition's members as the insertion places them, here x 8 to 10
    // and y 10 to 11. The IntBox is the same at 200 units per unit: 1600 and 2200.
    ASSERT_TRUE(object_extents(ins, e));
    EXPECT_NEAR(e.min_x, 8, 1e-12);
    EXPECT_NEAR(e.max_x, 10, 1e-12);
    EXPECT_NEAR(e.min_y, 10, 1e-12);
    EXPECT_NEAR(e.max_y, 11, 1e-12);
    IntBox b = ins->box();
    EXPECT_EQ(b.min_x, 1600);
    EXPECT_EQ(b.max_y, 2200);
    // Only the insertion is listed, because the member made by alloc_object lives in the
    // definition.
    EXPECT_EQ(drawing.object_count(), 1);

    // A definition that contains itself is bounded without endless recursion.
    object* self = alloc_object(drawing, 'P');
    self->data()->set_kind('I');
    add_point(self, 1, 1, 'I');
    self->data()->set_insertion(std::make_unique<instance_data>(instance_data{1, 1, 0, def, {}}));
    def->append(self);
    EXPECT_TRUE(object_extents(ins, e));

    // A plain outline is not an insertion, so insert_extents gives false and reports one system
    // error.
    EXPECT_FALSE(insert_extents(outline({{0, 0}}), e));
    EXPECT_EQ(errors(), (std::vector<std::string>{"System error: file=tools line=2743"}));
}

// Collects, in order, the objects that split_at_open_points reports as new.
struct Sink : CreatedObjectSink {
    std::vector<object*> created;
    void add_created(object* o) override { created.push_back(o); }
};

// Each 'O' ends a piece. Here the chain becomes three 'L' 'O' objects in the original's place
// between its neighbours. Each piece keeps the colour and is passed to the sink, and the original
// leaves the list.
TEST_F(OutlineTest, SplitAtOpenPoints) {
    object* before = outline({{9, 9}});
    object* o = outline({{0, 0}, {1, 0, 'O'}, {2, 0}, {3, 0, 'O'}, {4, 0}, {5, 0, 'O'}});
    object* after = outline({{9, 9}});
    o->data()->set_colour(6);
    Sink sink;
    EXPECT_EQ(split_at_open_points(o, &sink), 1);
    std::vector<object*> l = listed();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], before);
    EXPECT_EQ(l[4], after);
    EXPECT_EQ(sink.created, (std::vector<object*>{l[1], l[2], l[3]}));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(kinds(l[static_cast<std::size_t>(i)]), "LO");
        EXPECT_EQ(l[static_cast<std::size_t>(i)]->data()->colour(), 6);
        EXPECT_EQ(l[static_cast<std::size_t>(i)]->first_point()->x(), 2 * (i - 1));
    }

    drawing.clear();
    // A null sink is accepted. The point (2, 0) lies between two open segments, so it makes no
    // piece, and two pieces remain.
    object* runs = outline({{0, 0}, {1, 0, 'O'}, {2, 0, 'O'}, {3, 0}, {4, 0, 'O'}});
    EXPECT_EQ(split_at_open_points(runs, nullptr), 1);
    l = listed();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(points(l[0]).size(), 2u);
    EXPECT_EQ(l[1]->first_point()->x(), 3);

    drawing.clear();
    object* rotated = outline({{0, 0, 'O'}, {1, 0}, {2, 0, 'O'}, {3, 0}});
    EXPECT_EQ(split_at_open_points(rotated, nullptr), 1);
    l = listed();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0]->first_point()->x(), 3);  // the chain was turned to end in an open point
    EXPECT_EQ(kinds(l[0]), "LO");

    drawing.clear();
    object* single = outline({{0, 0}, {1, 0}, {2, 0, 'O'}});
    // When only one piece would result, the original object stays listed as it is. A chain with no
    // 'O' is left unchanged.
    EXPECT_EQ(split_at_open_points(single, nullptr), 1);
    EXPECT_EQ(listed(), (std::vector<object*>{single}));
    object* closed = outline({{0, 0}, {1, 0}});
    EXPECT_EQ(split_at_open_points(closed, nullptr), 1);
    EXPECT_EQ(kinds(closed), "LL");
}

}  // namespace
}  // namespace kes
