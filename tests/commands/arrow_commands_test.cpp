/*
 * Exercises the grading-arrow commands on a 4 x 4 square whose points pt(0) to pt(3) are (0,0),
 * (4,0), (4,4) and (0,4). The tests cover adding tacks and arrows, copying, moving, interpolating,
 * deleting, the display modes and the edit dialog. Each test drives a command with start, pick,
 * click and key. It then checks the arrows on the points and the prompt transcript.
 */
#include "commands/arrow_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "command_fixture.h"
#include "commands/edit_arrow_model.h"

namespace kes::testing {
namespace {

struct Arrows : CommandFixture, ::testing::Test {
    object* square = nullptr;
    Arrows() { square = add_outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}); }
    // Steps i links along next from the first point, so pt(2) is the corner at (4,4).
    point* pt(int i) {
        point* p = square->first_point();
        while (i-- > 0) p = p->next;
        return p;
    }
    // Puts a named arrow straight on the point data without a command, to set up the case.
    void give_arrow(int i, const char* name, double dx, double dy) {
        pt(i)->data->new_arrow(dx, dy, name, drv.reporter);
    }
    // Matches a substring anywhere in the transcript, not a whole line.
    bool said(const std::string& text) const {
        const auto t = transcript();
        return std::any_of(t.begin(), t.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

TEST_F(Arrows, AddTackNamesItAndAsksBeforeRedefining) {
    start("AddTack");
    EXPECT_TRUE(said("Point to attach tack to:"));
    // A tack on a bare point gets the name "ARROW" and a zero offset.
    pick({{4, 0}});
    ASSERT_NE(pt(1)->arrow(), nullptr);
    EXPECT_EQ(pt(1)->arrow()->name(), "ARROW");
    EXPECT_EQ(pt(1)->arrow()->get_dx(0), 0.0);
    EXPECT_EQ(drv.depth(), 0u);

    give_arrow(2, "Hip", 1, 1);
    // The answer No to "Redefine Arrow?" leaves the existing arrow and its offset as they were.
    drv.reporter.yes_no_answers = {false};
    start("AddTack");
    pick({{4, 4}});
    EXPECT_EQ(pt(2)->arrow()->get_dx(0), 1.0);  // No: nothing changed

    // With Yes, the arrow keeps its name "Hip" but its offset becomes zero, as a tack has.
    drv.reporter.yes_no_answers = {true};
    start("AddTack");
    pick({{4, 4}});
    EXPECT_TRUE(drv.reporter.has("ask", "Redefine Arrow?"));
    EXPECT_TRUE(said("Previous grading arrow replaced. "));
    ASSERT_NE(pt(2)->arrow(), nullptr);
    EXPECT_EQ(pt(2)->arrow()->name(), "Hip");
    EXPECT_EQ(pt(2)->arrow()->get_dx(0), 0.0);
}

TEST_F(Arrows, AddArrowFollowsTheCursorAndUndoRemovesIt) {
    give_arrow(1, "Old", 3, 3);
    start("AddArrow");
    pick({{4, 0}});
    EXPECT_EQ(transcript().back(), "Select end point for arrow:");
    // The moves only drag the rubber arrow. The click sets the offset from the point: (5.5, -1)
    // minus (4, 0) gives dx 1.5 and dy -1.
    drv.move(5, 1);
    drv.move(6, 2);
    click(5.5, -1);
    point* p = pt(1);
    ASSERT_NE(p->arrow(), nullptr);
    EXPECT_EQ(p->arrow()->name(), "Arrow");
    EXPECT_DOUBLE_EQ(p->arrow()->get_dx(0), 1.5);
    EXPECT_DOUBLE_EQ(p->arrow()->get_dy(0), -1.0);
    EXPECT_FALSE(drv.reporter.has("ask", "Redefine Arrow?"));
    // The rubber arrow is gone from the screen.
    for (const std::string& e : screen.shown()) EXPECT_EQ(e.rfind("glyph", 0), std::string::npos) << e;
    start("Undo");
    ASSERT_NE(pt(1)->arrow(), nullptr);
    EXPECT_EQ(pt(1)->arrow()->name(), "Old");
}

TEST_F(Arrows, CopyAndMoveTakeFreePointsOnly) {
    give_arrow(0, "Waist", 0.5, 0.25);
    pt(0)->arrow()->set(5, 1, 1);
    give_arrow(2, "Hip", 2, 2);
    start("CopyArrow");
    EXPECT_TRUE(said("Select arrow to copy:"));
    pick({{0, 0}});
    EXPECT_TRUE(said("Select point to add arrow to:"));
    // (4,4) already carries "Hip", so the pick is refused and the command ends with nothing
    // copied.
    pick({{4, 4}});  // carries an arrow: not taken, nothing picked
    EXPECT_EQ(pt(2)->arrow()->name(), "Hip");
    EXPECT_EQ(drv.depth(), 0u);

    start("CopyArrow");
    pick({{0, 0}});
    pick({{4, 0}});
    ASSERT_NE(pt(1)->arrow(), nullptr);
    EXPECT_EQ(pt(1)->arrow()->name(), "Waist");
    // The copy carries the values set on the source, and the source keeps its own arrow.
    EXPECT_EQ(pt(1)->arrow()->get_dx(7), 1.0);
    EXPECT_NE(pt(0)->arrow(), nullptr);

    start("MoveArrow");
    EXPECT_TRUE(said("Select arrow to move:"));
    pick({{0, 0}});
    EXPECT_TRUE(said("Destination for arrow:"));
    // After the move the source is empty and the destination has the same offsets; Undo reverses
    // both.
    pick({{0, 4}});
    EXPECT_EQ(pt(0)->arrow(), nullptr);
    ASSERT_NE(pt(3)->arrow(), nullptr);
    EXPECT_EQ(pt(3)->arrow()->get_dy(0), 0.25);
    start("Undo");
    EXPECT_NE(pt(0)->arrow(), nullptr);
    EXPECT_EQ(pt(3)->arrow(), nullptr);
}

TEST_F(Arrows, InterpolatedArrow) {
    // The dy at size 1 is 1 at A and 3 at B. Mid lies halfway between them, so it should get 2 and
    // take its name from the point.
    object* line = add_outline({{0, 10}, {2, 10}, {4, 10}});
    line->last_point()->data->set_kind(kPointOpen);
    point* a = line->first_point();
    point* mid = a->next;
    point* b = mid->next;
    a->data->new_arrow(0, 0, "A", drv.reporter);
    a->arrow()->set(1, 0, 1);
    b->data->new_arrow(0, 0, "B", drv.reporter);
    b->arrow()->set(1, 0, 3);
    mid->data->set_name("Mid", drv.reporter);
    start("InterpArrow");
    EXPECT_TRUE(said("Point to add interpolated arrow to:"));
    pick({{2, 10}});
    EXPECT_TRUE(said("First control point:"));
    pick({{0, 10}});
    EXPECT_TRUE(said("Second control point:"));
    pick({{4, 10}});
    ASSERT_NE(mid->arrow(), nullptr);
    EXPECT_EQ(mid->arrow()->name(), "Mid");
    EXPECT_NEAR(mid->arrow()->get_dy(1), 2.0, 1e-9);

    start("InterpArrow");
    pick({{4, 0}});
    pick({{0, 10}});
    // Picking (0,10) again makes both control points the same point, so no arrow is made.
    pick({{0, 10}});  // already a control point: the pick stays empty
    EXPECT_TRUE(said("Unable to create interpolated arrow."));
    EXPECT_EQ(pt(1)->arrow(), nullptr);
}

TEST_F(Arrows, DeleteAndTheDisplayModes) {
    give_arrow(0, "A", 1, 0);
    give_arrow(1, "B", 1, 0);
    // Mode 2 is arrows off. DeleteArrow first turns them on, to mode 1, so the user can see what
    // to pick.
    set_arrow_display(state, 2);
    start("DeleteArrow");
    EXPECT_TRUE(said("Turning arrows on..."));
    EXPECT_EQ(get_arrows_mode(state), 1);
    EXPECT_TRUE(said("Select arrow or tack to remove:"));
    click(0, 0);
    click(4, 0);
    drv.esc();
    drv.move(0, 0);
    EXPECT_EQ(pt(0)->arrow(), nullptr);
    EXPECT_EQ(pt(1)->arrow(), nullptr);
    const auto t = transcript();
    EXPECT_NE(std::find(t.begin(), t.end(), " - Erased -"), t.end());

    struct Case {
        const char* command;
        int mode;
        const char* text;
    };
    // The modes are 2 for off, 1 for arrows on and 0 for arrows with their names.
    for (const Case& c : {Case{"ArrowOff", 2, "ArrowOff *Arrows Off*"}, Case{"ShowArrowName", 0,
                                                                             "ShowArrowName *Arrows and Arrow Text On*"},
                          Case{"ArrowOn", 1, "ArrowOn *Arrows On*"}}) {
        start(c.command);
        EXPECT_EQ(get_arrows_mode(state), c.mode) << c.command;
        EXPECT_TRUE(said(c.text)) << c.command;
    }
}

TEST_F(Arrows, EditArrowOkKeepsAndCancelRestores) {
    give_arrow(1, "Waist", 1, 2);
    state.settings.edit_arrow_mode = 1;
    bool answer = true;
    int shown = 0;
    // While the dialog is open, mouse events are stopped, shown by the counter being 1; afterwards
    // it is 0 again.
    advanced.edit_arrow_dialog = [&](EditArrowModel& m) {
        ++shown;
        EXPECT_EQ(drv.ctx.mouse_events_stopped, 1);
        // Sets dx at size 3 to 0.5, which get_dx(3) reads back after OK.
        m.edit(3, false, "0.5");
        m.name = "Hip";
        if (answer) m.ok();
        return answer;
    };
    start("EditArrow");
    EXPECT_TRUE(said("Select arrow:"));
    pick({{4, 0}});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(drv.ctx.mouse_events_stopped, 0);
    EXPECT_EQ(pt(1)->arrow()->name(), "Hip");
    EXPECT_EQ(pt(1)->arrow()->get_dx(3), 0.5);

    answer = false;
    // Removes size 3, then cancels. Cancel restores the arrow as it was before the dialog, so
    // is_break(3) is false and the name stays "Hip".
    pt(1)->arrow()->remove_size(3);
    start("EditArrow");
    pick({{4, 0}});
    EXPECT_EQ(shown, 2);
    ASSERT_NE(pt(1)->arrow(), nullptr);
    EXPECT_FALSE(pt(1)->arrow()->is_break(3));
    EXPECT_EQ(pt(1)->arrow()->name(), "Hip");
}

}  // namespace
}  // namespace kes::testing
