/*
 * Checks how HooksScreen hands drawing to the shell hooks. xor_object_from starts at a given
 * point, clears the 0x300 bits of the points it draws before each call, and passes colour -2 each
 * time; xor_object passes a null start.
 */
#include "commands/hooks_screen.h"

#include <gtest/gtest.h>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/reporting.h"

namespace kes {
namespace {

// Records each draw's start and that point's 0x300 bits at call time, using -1 when no start point
// is given.
struct RecordingHooks : ShellHooks {
    std::vector<point*> drawn;
    std::vector<int> marks;
    void draw_object(object*, int colour, point* from) override {
        EXPECT_EQ(colour, -2);
        drawn.push_back(from);
        marks.push_back(from ? from->data->test(0x300) : -1);
    }
};

TEST(HooksScreen, DrawsEachSegmentFromThePointOnWithFreshMarks) {
    RecordingReporter r;
    ShellContext ctx(r);
    RecordingHooks hooks;
    ctx.set_hooks(hooks);
    ProgramState state(r);
    Drawing drawing(state);
    object* o = append_new_object(drawing, kClassOutline);
    point* a = add_point(o, 0, 0, kPointVertex);
    point* x = add_point(o, 1, 0, kPointArcStart);
    point* c = add_point(o, 2, 0, kPointCorner);
    point* e = add_point(o, 2, 1, kPointVertex);
    point* t = add_point(o, 3, 3, kPointOpen);
    for (point* p : {a, x, c, e, t}) p->data->set(0x300);
    HooksScreen screen(ctx, nullptr);

    screen.xor_object_from(*o, *x);
    // The corner goes with its arc; every mark of the part drawn was cleared first.
    EXPECT_EQ(hooks.drawn, (std::vector<point*>{x, e, t}));
    EXPECT_EQ(hooks.marks, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(a->data->test(0x300), 0x300);

    hooks.drawn.clear();
    screen.xor_object(*o);
    EXPECT_EQ(hooks.drawn, (std::vector<point*>{nullptr}));
    // Without a screen device a dimension line is simply not drawn.
    screen.xor_arrow_line({0, 0}, {1, 1}, 0.35, 3, 0);
}

}  // namespace
}  // namespace kes
