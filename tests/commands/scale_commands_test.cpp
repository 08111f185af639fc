/*
 * Drives the Scale and Resize commands through the fixture's driver and checks the resulting
 * points, prompts and dialogs. Most cases start on a 10 x 5 box picked at (5,0). Each case builds
 * a fresh ScaleRig, so queued answers, objects and undo state do not carry over between cases. A
 * move followed by a click ends a drag. The F key opens a factor dialog that ends the command, X
 * and Y measure between two clicks, and C and P move the anchor. Esc or a refusal puts the saved
 * copies back. Once a command ends, only the drawing's own objects remain.
 */
#include "commands/scale_commands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "command_fixture.h"
#include "model/symbols.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

struct ScaleRig : CommandFixture {
    // Set before any command starts; the tests below press each of these five keys.
    ScaleRig() { drv.accel_keys = "CPFXY"; }
    // The corners (0,0), (10,0), (10,5), (0,5) make a box 10 wide and 5 high whose extents start
    // at the origin.
    object* box() { return add_outline({{0, 0}, {10, 0}, {10, 5}, {0, 5}}); }
    // Starts the command and picks the 10 x 5 box on its bottom edge.
    object* start_on_box(const char* command) {
        object* o = box();
        start(command);
        pick({{5, 0}});
        return o;
    }
    // Queues the values for one form's fields, used in order by the next form shown; a form with
    // nothing queued is cancelled.
    void answer(std::initializer_list<std::string> fields) {
        drv.reporter.field_answers.push_back(std::vector<std::string>(fields));
    }
    // Only the drawing's own objects: the boundary boxes are gone.
    void expect_only(const object* o) {
        ASSERT_EQ(objects().size(), 1u);
        EXPECT_EQ(objects()[0], o);
    }
    std::vector<std::string> messages() const { return drv.reporter.texts("message"); }
};

struct ScaleCommands : ScaleRig, ::testing::Test {};

TEST_F(ScaleCommands, DragScalesProportionallyAndResizesFreely) {
    struct Case {
        const char* command;
        Strings points;
    };
    // Each command runs in its own rig, because the outer fixture's reporter and drawing would
    // otherwise carry the first case into the second.
    const Case cases[] = {
        {"Scale", {"L(0,0)", "L(30,0)", "L(30,15)", "L(0,15)"}},
        {"Resize", {"L(0,0)", "L(20,0)", "L(20,15)", "L(0,15)"}},
    };
    for (const Case& c : cases) {
        ScaleRig f;
        object* o = f.start_on_box(c.command);
        EXPECT_TRUE(f.drv.reporter.has("prompt", "Width of selected set is 10.000000, height is 5.000000"));
        EXPECT_TRUE(f.drv.reporter.has("icons", std::to_string(fResizeIcon)));
        EXPECT_EQ(f.objects().size(), 3u) << "the two boundary boxes";
        // Against the anchor (0,0), the pointer at (20,15) gives a width ratio of 20/10 = 2 and a
        // height ratio of 15/5 = 3. Scale applies 3 to both axes (30 x 15), while Resize applies
        // each ratio on its own (20 x 15).
        f.drv.move(20, 15);
        f.click(20, 15);
        EXPECT_EQ(points_of(o), c.points) << c.command;
        f.expect_only(o);
        EXPECT_EQ(f.drv.depth(), 0u);
        EXPECT_TRUE(o->is_not_temporary());
        // Undo brings the box back (as the saved copy).
        f.start("Undo");
        // Undo puts the saved copy in place of o, so the check compares points, not the pointer.
        ASSERT_EQ(f.objects().size(), 1u);
        EXPECT_EQ(points_of(f.objects()[0]), (Strings{"L(0,0)", "L(10,0)", "L(10,5)", "L(0,5)"}));
    }
}

TEST_F(ScaleCommands, DraggingAcrossTheAnchorMirrorsAndAFlatPickKeepsItsAxis) {
    object* o = start_on_box("Scale");
    // The x ratio is -20/10 = -2 and the y ratio is 3. Scale uses size 3 on both axes and keeps
    // the negative sign on x, so the box flips across the anchor to -30.
    drv.move(-20, 15);
    click(-20, 15);
    EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(-30,0)", "L(-30,15)", "L(0,15)"}));

    ScaleRig f;
    // A vertical segment of zero width; its last point is made open, so the expected string ends
    // in O.
    object* line = f.add_outline({{2, 0}, {2, 4}});
    line->last_point()->data->set_kind(kPointOpen);
    f.start("Resize");
    f.pick({{2, 2}});
    // The height of 4 measured from y = 0 grows to 8, a factor of 2; with zero width there is no x
    // ratio, so x stays at 2.
    f.drv.move(7, 8);
    f.click(7, 8);
    EXPECT_EQ(points_of(line), (Strings{"L(2,0)", "O(2,8)"})) << "width 0: x stays";
}

TEST_F(ScaleCommands, FactorDialogsAndTheirRefusals) {
    {
        ScaleRig f;
        object* o = f.start_on_box("Resize");
        // A single factor of 3 scales both axes from the anchor (0,0): 10 x 5 becomes 30 x 15.
        f.answer({"3"});
        f.drv.key('F');
        EXPECT_EQ(f.drv.reporter.last_form.caption, "Enter Scaling Factor");
        EXPECT_TRUE(f.drv.reporter.has("prompt", "Enter the factor to expand by: "));
        EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(30,0)", "L(30,15)", "L(0,15)"}));
        EXPECT_EQ(f.drv.depth(), 0u) << "F finishes the command";
        f.expect_only(o);
    }
    {
        ScaleRig f;
        object* o = f.start_on_box("Resize");
        f.answer({"0"});
        f.drv.key('F');
        EXPECT_EQ(f.messages(), (Strings{"Scaling factor can't be equal to 0"}));
        EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(10,0)", "L(10,5)", "L(0,5)"}));
    }
    {
        ScaleRig f;
        object* o = f.start_on_box("Scale");
        // Scale asks for its X and Y factors in one form; a zero in either field refuses both and
        // leaves the box as it was.
        f.answer({"0", "2"});
        f.drv.key('F');
        EXPECT_EQ(f.drv.reporter.last_form.caption, "Scaling Factors");
        EXPECT_EQ(f.messages(), (Strings{"Scaling factors can't be equal to 0"}));
        EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(10,0)", "L(10,5)", "L(0,5)"}));
    }
    {
        // Cancel still ends at done, keeping the last drag.
        ScaleRig f;
        object* o = f.start_on_box("Resize");
        // No answer is queued, so the F dialog is cancelled; the 20 x 10 size from the move is
        // what remains.
        f.drv.move(20, 10);
        f.drv.key('F');
        EXPECT_EQ(f.drv.depth(), 0u);
        EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(20,0)", "L(20,10)", "L(0,10)"}));
        f.expect_only(o);
        // The command still leaves an undo record although the dialog was cancelled.
        EXPECT_NE(f.drv.ctx.undo_record, nullptr);
    }
}

TEST_F(ScaleCommands, ScaleByTypedFactorsScalesTheAxesSeparately) {
    object* o = box();
    object* t = append_new_object(drawing, kClassText);
    add_point(t, 2, 2, kPointVertex);
    t->data()->set_height(1.0);
    t->data()->set_text("A");
    // A symbol definition with one outline member; the insert object below refers to it and sits
    // at (4,1).
    block* def = new_symbol_def(drawing);
    def->set_name("Btn", drv.reporter);
    object* member = alloc_object(drawing, kClassOutline);
    add_point(member, 0, 0, kPointVertex);
    add_point(member, 1, 1, kPointVertex);
    def->append(member);
    object* ins = append_new_object(drawing, kClassOutline);
    ins->data()->set_kind(kKindInsert);
    auto rec = std::make_unique<instance_data>();
    rec->definition = def;
    ins->data()->set_insertion(std::move(rec));
    add_point(ins, 4, 1, kKindInsert);

    start("Scale");
    // Picks the box, the text and the insert. Their extents start at (0,0), so with factors 2 and
    // 1 every x doubles about x = 0, for example (2,2) becomes (4,2) and (4,1) becomes (8,1).
    pick({{5, 0}, {2, 2}, {4, 1}});
    drv.reporter.field_answers.push_back(Strings{"2", "1"});
    drv.key('F');
    EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(20,0)", "L(20,5)", "L(0,5)"})) << "only x is scaled";
    EXPECT_EQ(points_of(t), (Strings{"L(4,2)"}));
    EXPECT_DOUBLE_EQ(t->data()->height(), 2.0) << "text heights follow the X factor";
    EXPECT_EQ(points_of(ins), (Strings{"I(8,1)"}));
    // The insert's own scale becomes 2 on both axes, following the X factor as the text height
    // does.
    EXPECT_DOUBLE_EQ(ins->data()->insertion()->scale_x, 2.0);
    EXPECT_DOUBLE_EQ(ins->data()->insertion()->scale_y, 2.0);
}

TEST_F(ScaleCommands, MeasuringBetweenTwoPoints) {
    struct Case {
        const char* command;
        char key;
        double fx, fy;
    };
    // Clicks at (0,0) and (3,4) measure 5, and typing 10 asks for a length of 10. Resize scales
    // both axes by 10/5 = 2. Scale with X keeps the vertical 4 and solves sqrt(10² − 4²) =
    // sqrt(84) for the new horizontal, divided by the old 3. With Y it keeps the horizontal 3:
    // sqrt(100 − 9) = sqrt(91), divided by the old 4.
    const Case cases[] = {
        {"Resize", 'X', 2.0, 2.0},
        {"Scale", 'X', std::sqrt(84.0) / 3.0, 1.0},
        {"Scale", 'Y', 1.0, std::sqrt(91.0) / 4.0},
    };
    for (const Case& c : cases) {
        ScaleRig f;
        object* o = f.start_on_box(c.command);
        f.drv.key(c.key);
        EXPECT_TRUE(f.drv.reporter.has("prompt", c.key == 'X' ? "Measure horizontal " : "Measure vertical "));
        EXPECT_TRUE(o->is_not_temporary()) << "its points can be snapped to";
        f.click(0, 0);
        f.drv.move(3, 4);
        f.answer({"10"});
        f.click(3, 4);
        EXPECT_EQ(f.drv.reporter.last_form.caption, "Original measurement is 5.000000");
        EXPECT_EQ(f.drv.reporter.last_form.fields[0].label, "New measurement:");
        EXPECT_TRUE(f.drv.reporter.has("prompt", c.key == 'X' ? "Enter new horizontal distance: "
                                                               : "Enter new vertical distance: "));
        // The third point starts at (10,5), so it must end at (10·fx, 5·fy).
        const point* corner = o->first_point()->next->next;
        EXPECT_NEAR(corner->x(), 10 * c.fx, 1e-9) << c.command << c.key;
        EXPECT_NEAR(corner->y(), 5 * c.fy, 1e-9) << c.command << c.key;
        EXPECT_EQ(f.drv.depth(), 0u);
        f.expect_only(o);
    }
    EXPECT_NEAR(std::sqrt(84.0) / 3.0, 3.055050, 1e-6);
}

TEST_F(ScaleCommands, ZeroDistanceAndTooShortLengthsCancel) {
    struct Case {
        const char* command;
        XY second;
        const char* length;  // null: refused before the dialog
    };
    // With X, the horizontal gap from (0,0) to (0,4) is 0, so both commands refuse before any
    // dialog. For (3,4), Scale keeps the vertical 4; a new length of 2 gives 2² − 4² < 0, which is
    // reported with the same zero-distance prompt.
    const Case cases[] = {
        {"Scale", {0, 4}, nullptr},
        {"Resize", {0, 4}, nullptr},
        {"Scale", {3, 4}, "2"},  // shorter than the fixed 4
    };
    for (const Case& c : cases) {
        ScaleRig f;
        object* o = f.start_on_box(c.command);
        // The move before X leaves the box dragged, so the cancel has to undo that too.
        f.drv.move(20, 20);
        f.drv.key('X');
        f.click(0, 0);
        if (c.length) f.answer({c.length});
        f.click(c.second.x, c.second.y);
        EXPECT_TRUE(f.drv.reporter.has("prompt", "Try again! Zero distance! ")) << c.command;
        EXPECT_TRUE(f.drv.reporter.has("prompt", "*Cancel*"));
        // A cancel puts the saved copies back in place of the live objects.
        (void)o;
        ASSERT_EQ(f.objects().size(), 1u);
        EXPECT_EQ(points_of(f.objects()[0]), (Strings{"L(0,0)", "L(10,0)", "L(10,5)", "L(0,5)"}));
    }
}

TEST_F(ScaleCommands, NewCentreCornerAndEsc) {
    object* o = start_on_box("Resize");
    drv.move(20, 20);
    drv.key('C');
    EXPECT_TRUE(drv.reporter.has("prompt", "Expand around new center point "));
    EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(10,0)", "L(10,5)", "L(0,5)"})) << "back to the saved shape";
    click(5, 0);  // the new centre
    // About the centre (5,0), the pointer is 10 from it in x against 5 to the box's far side, and
    // 10 in y against 5, so both factors are 2. The x range 0..10 becomes -5..15 and the y range
    // 0..5 becomes 0..10.
    drv.move(15, 10);
    click(15, 10);
    EXPECT_EQ(points_of(o), (Strings{"L(-5,0)", "L(15,0)", "L(15,10)", "L(-5,10)"}));

    ScaleRig p;
    object* q = p.start_on_box("Resize");
    p.drv.key('C');
    p.click(10, 5);  // centre at the max corner: the drag measures against the min side
    p.drv.move(-10, -5);
    // P returns the anchor to the corner (0,0). Dragging to (20,10) then gives factors 20/10 and
    // 10/5, both 2.
    p.drv.key('P');
    EXPECT_TRUE(p.drv.reporter.has("prompt", "Expand around corner "));
    p.drv.move(20, 10);
    p.click(20, 10);
    EXPECT_EQ(points_of(q), (Strings{"L(0,0)", "L(20,0)", "L(20,10)", "L(0,10)"}));

    ScaleRig e;
    object* r = e.start_on_box("Scale");
    e.drv.move(30, 30);
    // Esc in mid-drag ends the command and puts the saved copy back, so the pointer check is on
    // points only.
    e.drv.esc();
    EXPECT_EQ(e.drv.depth(), 0u);
    (void)r;
    ASSERT_EQ(e.objects().size(), 1u);
    EXPECT_EQ(points_of(e.objects()[0]), (Strings{"L(0,0)", "L(10,0)", "L(10,5)", "L(0,5)"}));
}

TEST_F(ScaleCommands, APickWithoutExtentsCancels) {
    object* t = append_new_object(drawing, kClassText);
    t->data()->set_text("no points");
    // Drives the command's data directly: starts it, then gives sel_one a one-object backup
    // holding a text with no points.
    FuncResizeData data(env);
    TFunction f("Scale");
    data.start(f, true);
    SelBackup one;
    one.backup = hooks.new_object_backup();
    ASSERT_TRUE(one.backup->add_object(t));
    bool error = false;
    data.sel_one(f, one, error);
    EXPECT_TRUE(error);
    EXPECT_TRUE(drv.reporter.has("prompt", "Nothing to scale"));
    // With no extents, no boundary box was saved.
    EXPECT_EQ(data.saved_box, nullptr);
}

}  // namespace
}  // namespace kes::testing
