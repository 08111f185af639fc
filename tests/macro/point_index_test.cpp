// The run's index of which object holds which point, and where in its chain. It lasts
// from slice to slice, so a change made between two slices (by a command, an undo, a
// reader) must be seen; and the run's own edits must keep it right as they go.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "drawing_fixture.h"
#include "model/drawing.h"
#include "model/outline_tools.h"

namespace kes {
namespace {

using test::DrawingFixture;

// o holds six points at x = 0 to 5, p the one at 1 and p2 the one at 3; o2 one point at
// x = 10. The walk of middle points builds the index before anything changes.
const char* const kSix =
    "o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); p = addpoint(1, 0, \"LINE\"); addpoint(2, 0, \"LINE\");\n"
    "p2 = addpoint(3, 0, \"LINE\"); addpoint(4, 0, \"LINE\"); addpoint(5, 0, \"LINE\");\n"
    "o2 = newobject(\"POLY\"); addpoint(10, 0, \"LINE\");\n"
    "p3 = prev_point(o, p); p3 = next_point(p); s = newselection(\"POINT\"); select(s, o, p2);\n";
// Ends at least one slice: what changes between slices meets the index built before.
const char* const kSliceEnd = "i = 0; while (i < 30000) i = i + 1;\n";
// A declaration of i, handed to f.run with the statements, for the loop in kSliceEnd.
const char* const kMoreGlobals = "double i;\n";

// Returns the first point of o whose x equals the given value, or nullptr. The exact compare works
// because every x here comes from a whole number.
point* at_x(object* o, double x) {
    for (point* q = o->first_point(); q; q = q->next)
        if (q->x() == x) return q;
    return nullptr;
}

// The x of every point of o in chain order; a null object gives an empty list.
std::vector<double> xs(const object* o) {
    std::vector<double> out;
    for (const point* q = o ? o->first_point() : nullptr; q; q = q->next) out.push_back(q->x());
    return out;
}

// r is only checked when result is 1.
struct Outcome {
    int result;       // of the run: 1, or -2 for "parameter error"
    double r = 0;     // the global r when the run finished
};

// Each case makes one change to the drawing from outside the run, through should_stop. The session
// calls this hook between slices, and kSliceEnd makes sure at least one slice ends after kSix has
// built the index. The statements in then show whether the index saw the change: a stale point
// must fail with "parameter error", and a moved one must answer its new neighbours.
TEST(PointIndex, AChangeBetweenSlicesIsSeen) {
    struct Case {
        const char* name;
        // Answers an object it took out of the list, for the test to destroy.
        std::function<object*(Drawing&, object* o, object* o2)> change;
        const char* then;
        Outcome expect;
    } cases[] = {
        {"the held point deleted", [](Drawing&, object* o, object*) {
             // p's own point is freed, so the reference the run holds must be refused.
             delete_point(o, at_x(o, 1));
             return nullptr;
         },
         "r = pointx(p);", {-2}},
        {"the point the walk was at deleted",
         [](Drawing&, object* o, object*) {
             // kSix's last walk stopped at the point at 3, p2.
             delete_point(o, at_x(o, 3));
             return nullptr;
         },
         "r = pointx(p2);", {-2}},
        {"the point in front deleted", [](Drawing&, object* o, object*) {
             // With the point at 2 gone, the point in front of p2 (x = 3) is the one at 1.
             delete_point(o, at_x(o, 2));
             return nullptr;
         },
         "r = pointx(prev_point(o, p2));", {1, 1}},
        {"the outline reversed", [](Drawing&, object* o, object*) {
             // Reversed, the chain is 5 to 0: in front of p (x = 1) is 2 and after it is 0, so r =
             // 2 * 10 + 0.
             reverse_object(o);
             return nullptr;
         },
         "r = pointx(prev_point(o, p)) * 10 + pointx(next_point(p));", {1, 20}},
        {"a point put in front",
         [](Drawing&, object* o, object*) {
             // The new point goes between 0 and 1 and is moved to x = 0.5, so it becomes the point
             // in front of p.
             insert_point_after(o, at_x(o, 0))->data->set_xy(0.5, 0);
             return nullptr;
         },
         "r = pointx(prev_point(o, p));", {1, 0.5}},
        {"the object out of the list", [](Drawing& d, object* o, object*) {
             // o leaves the drawing's list but is not freed. It is returned so the test can free
             // it after the run.
             unlink_object(d, o);
             return o;
         },
         "r = pointx(p);", {-2}},
        {"the object out of the list and back",
         [](Drawing& d, object* o, object*) {
             // move_object_before with nullptr puts o back into the list. Its points are
             // unchanged, so the point in front of p is 0 again.
             unlink_object(d, o);
             move_object_before(d, o, nullptr);
             return nullptr;
         },
         "r = pointx(prev_point(o, p));", {1, 0}},
        {"the point moved to the other object",
         [](Drawing&, object* o, object* o2) {
             // The node at 1 is unlinked from o and put into o2 in front of nullptr, after the
             // point at 10. Asked of o2, the point in front of p is 10.
             point* q = at_x(o, 1);
             unlink_point(o, q);
             insert_point_before(o2, q, nullptr);
             return nullptr;
         },
         "r = pointx(prev_point(o2, p));", {1, 10}},
        {"the point moved, asked of its old object",
         [](Drawing&, object* o, object* o2) {
             // The same move, but select names o, which no longer holds p, so the run fails.
             point* q = at_x(o, 1);
             unlink_point(o, q);
             insert_point_before(o2, q, nullptr);
             return nullptr;
         },
         "select(s, o, p);", {-2}},
        {"the object destroyed and its nodes made again",
         [](Drawing& d, object* o, object*) {
             // The new nodes have the same x values as before. p still refers to the freed node,
             // so it must be refused, not matched by position.
             destroy_object(d, o);
             object* again = append_new_object(d, kClassOutline);
             for (int x = 0; x < 6; ++x) add_point(again, x, 0, kPointVertex);
             return nullptr;
         },
         "r = pointx(p);", {-2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingFixture f;
        bool changed = false;
        object* taken = nullptr;
        // The first call that finds an object already in the drawing makes the change; changed
        // keeps it to that one call.
        f.session.should_stop = [&] {
            if (!changed && f.drawing.first_object) {
                changed = true;
                object* o = f.drawing.first_object;
                // kSix made o2 second, so o->next() is o2.
                taken = c.change(f.drawing, o, o->next());
            }
            return false;
        };
        const int result = f.run(std::string(kSix) + kSliceEnd + c.then, kMoreGlobals);
        EXPECT_TRUE(changed);
        EXPECT_EQ(result, c.expect.result) << f.prompts();
        if (c.expect.result == 1) EXPECT_EQ(f.global("r"), c.expect.r);
        else EXPECT_EQ(f.error(), "parameter error");
        // A taken object is no longer in the drawing, so it is freed here.
        if (taken) destroy_object(f.drawing, taken);
    }
}

// The run's own edits, in the middle of walks, keep the places right.
TEST(PointIndex, TheRunsOwnEditsKeepItRight) {
    // p4 is the point at x = 2.
    const char* const six =
        "o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 0, \"LINE\"); p4 = addpoint(2, 0, \"LINE\");\n"
        "addpoint(3, 0, \"LINE\"); addpoint(4, 0, \"LINE\"); addpoint(5, 0, \"LINE\");\n"
        "o2 = newobject(\"POLY\"); addpoint(10, 0, \"LINE\");\n"
        "p3 = prev_point(o, p4); s = newselection(\"POINT\");\n";
    // Traces: removing the points at 1, 3 and 5 leaves 0, 2, 4, read back to front as r = 420. The
    // point in front of the head wraps to the tail, 5. In "into the other object" o2 becomes 2,
    // 10: wrapping gives 10 in front of p4, 2 in front of 10, and 1 in front of o's third point
    // (3), so r = 1000 + 20 + 1. In the last case addpoint goes to o2, the newest object, giving
    // 10, 6, while the plaid point joins no chain: 10 * 10 + 6 = 106.
    struct Case {
        const char* name;
        const char* program;
        Outcome expect;
        std::vector<double> chain;  // of o, when the run finished
    } cases[] = {
        {"every other point out while walking, then back",
         "p = first_point(o); i = 0;\n"
         "while (i < 3) { q = next_point(p); p = next_point(q); remove_point(o, q); i = i + 1; }\n"
         "p = last_point(o); r = 0; i = 0;\n"
         "while (i < 3) { r = r * 10 + pointx(p); p = prev_point(o, p); i = i + 1; }\n",
         {1, 420},
         {0, 2, 4}},
        {"the head out", "remove_point(o, first_point(o)); r = pointx(prev_point(o, first_point(o)));", {1, 5},
         {1, 2, 3, 4, 5}},
        {"the tail out",
         "remove_point(o, last_point(o));\n"
         "r = pointx(prev_point(o, first_point(o))) * 10 + pointx(prev_point(o, last_point(o)));",
         {1, 43},
         {0, 1, 2, 3, 4}},
        {"back in front of the head",
         "remove_point(o, p4); insert_point(p4, o, first_point(o));\n"
         "r = pointx(prev_point(o, next_point(p4))) * 10 + pointx(prev_point(o, p4));",
         {1, 25},
         {2, 0, 1, 3, 4, 5}},
        {"back at the end",
         "remove_point(o, p4); insert_point(p4, o, 0);\n"
         "r = pointx(prev_point(o, p4)) * 10 + pointx(prev_point(o, first_point(o)));",
         {1, 52},
         {0, 1, 3, 4, 5, 2}},
        {"back in the middle",
         "p = next_point(p4); remove_point(o, p4); r = pointx(prev_point(o, p));\n"
         "insert_point(p4, o, p); r = r * 10 + pointx(prev_point(o, p)); r = r * 10 + pointx(prev_point(o, p4));",
         {1, 121},
         {0, 1, 2, 3, 4, 5}},
        {"into the other object",
         "remove_point(o, p4); insert_point(p4, o2, first_point(o2)); select(s, o2, p4);\n"
         "r = pointx(prev_point(o2, p4)) * 100 + pointx(prev_point(o2, last_point(o2))) * 10 + pointx(prev_point(o, "
         "next_point(next_point(first_point(o)))));",
         {1, 1000 + 20 + 1},
         {0, 1, 3, 4, 5}},
        {"into the other object, asked of the old one",
         "remove_point(o, p4); insert_point(p4, o2, 0); p3 = prev_point(o, p4);", {-2}, {0, 1, 3, 4, 5}},
        {"a taken point is nobody's", "remove_point(o, p4); r = pointx(p4); select(s, o, p4);", {-2},
         {0, 1, 3, 4, 5}},
        {"taken twice", "remove_point(o, p4); remove_point(o, p4);", {-2}, {0, 1, 3, 4, 5}},
        {"points added among the walk",
         "p = first_point(o2); addpoint(6, 0, \"LINE\"); plaid_point(o2, 7, 7);\n"
         "r = pointx(prev_point(o2, last_point(o2))) * 10 + pointx(prev_point(o2, p));",
         {1, 106},
         {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingFixture f;
        // The declarations make q and p4 point globals, and i a number.
        const int result = f.run(std::string(six) + c.program, "point q, p4;\ndouble i;\n");
        EXPECT_EQ(result, c.expect.result) << f.prompts();
        if (c.expect.result == 1) EXPECT_EQ(f.global("r"), c.expect.r);
        else EXPECT_EQ(f.error(), "parameter error");
        // o's chain is compared even when the run failed, to show how far its edits had gone.
        EXPECT_EQ(xs(f.drawing.first_object), c.chain);
    }
}

}  // namespace
}  // namespace kes
