// SeamAllowance through the test driver: runs, widths, closing, the backward walk, arcs,
// metric widths, and a clockwise copy of each square case giving the same outside lines.
#include "commands/seam_allowance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "command_fixture.h"
#include "model/quarter_arc.h"
#include "shell/selection.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;
using Opt = SeamAllowanceForm::Option;

// Fixture for SeamAllowance. The width dialog is scripted: each queued answer gives a width string
// and the option for one run, and with nothing queued the dialog is cancelled.
struct SeamBase : CommandFixture {
    ScriptedSeamDialog seam;
    SeamBase() { env.seam_dialog = &seam; }

    // Each tuple gives a point kind as a character and then its position; points are added in the
    // order given.
    object* outline(std::initializer_list<std::tuple<char, double, double>> pts) {
        object* o = append_new_object(drawing, kClassOutline);
        for (auto [k, x, y] : pts) add_point(o, x, y, k);
        return o;
    }
    // The counter-clockwise square p0 (0,0), p1 (10,0), p2 (10,10), p3 (0,10) and its
    // clockwise copy q0 (0,0), q1 (0,10), q2 (10,10), q3 (10,0).
    object* ccw() { return add_outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}); }
    object* cw() { return add_outline({{0, 0}, {0, 10}, {10, 10}, {10, 0}}); }
    void width(const char* w, Opt o) { seam.answers.push_back(ScriptedSeamDialog::answer(w, o)); }
    // A run: start, Esc, end, Esc; the direction question takes the scripted answer.
    void run(XY from, XY to) {
        click(from.x, from.y);
        drv.esc();
        click(to.x, to.y);
        drv.esc();
        // The final move at the end point gives the driver one more event at that spot after the
        // second Esc.
        drv.move(to.x, to.y);
    }
    // The output is the newest object. With fewer than two objects nothing was made, and this
    // returns null.
    object* output() const {
        auto all = objects();
        return all.size() >= 2 ? all.back() : nullptr;
    }
    static Strings sorted(Strings s) {
        std::sort(s.begin(), s.end());
        return s;
    }
};

struct Seam : SeamBase, ::testing::Test {};

TEST_F(Seam, OneRunDoneClosed) {
    for (bool clockwise : {false, true}) {
        SeamBase f;
        clockwise ? f.cw() : f.ccw();
        f.width("1", Opt::kDoneClosed);
        f.start("SeamAllowance");
        EXPECT_TRUE(f.drv.reporter.has("prompt", "Please select first point"));
        f.run({0, 0}, {10, 10});
        EXPECT_EQ(f.drv.depth(), 0u);
        // A width of 1 moves every side of the 10 x 10 square out by 1, so the corners lie at -1
        // and 11; the point order follows the outline's direction.
        const Strings expected = clockwise ? Strings{"L(-1,11)", "L(11,11)", "L(11,-1)", "L(-1,-1)"}
                                           : Strings{"L(11,-1)", "L(11,11)", "L(-1,11)", "L(-1,-1)"};
        EXPECT_EQ(points_of(f.output()), expected) << clockwise;
        // The accepted width is stored in inches.
        EXPECT_EQ(f.state.offset_distance.inches, 1.0);
        // The dialog opened showing 1.
        EXPECT_EQ(f.seam.shown_distances, Strings{"1"});
    }
}

TEST_F(Seam, ThreeRunsAndAClosingWidth) {
    struct Case {
        bool clockwise;
        Strings points;
    };
    const Case cases[] = {
        {false, {"L(12,-1)", "L(12,13)", "L(-4,13)", "L(-4,-1)"}},  // bottom 1, right 2, top 3, left 4
        {true, {"L(-1,12)", "L(13,12)", "L(13,-4)", "L(-1,-4)"}},   // left 1, top 2, right 3, bottom 4
    };
    for (const Case& c : cases) {
        SeamBase f;
        c.clockwise ? f.cw() : f.ccw();
        XY p[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        // Swapping the second and fourth corners gives the clockwise square's order, so each run
        // follows the next edge of its own outline.
        if (c.clockwise) std::swap(p[1], p[3]);
        f.width("1", Opt::kContinue);
        f.width("2", Opt::kContinue);
        f.width("3", Opt::kContinue);
        // The fourth width is not taken from the seam dialog; it is answered in the Offset form
        // that the closing run shows.
        f.drv.reporter.field_answers = {Strings{"4"}};
        f.start("SeamAllowance");
        f.run(p[0], p[1]);
        EXPECT_TRUE(f.drv.reporter.has("prompt", "Select point to offset to"));
        EXPECT_EQ(points_of(f.output()).back(), c.clockwise ? "O(-1,11)" : "O(11,-1)") << "open while built";
        f.click(p[2].x, p[2].y);  // the next run starts where the last ended
        f.drv.esc();
        f.drv.move(p[2].x, p[2].y);
        f.click(p[3].x, p[3].y);
        f.drv.esc();
        f.drv.move(p[3].x, p[3].y);
        EXPECT_TRUE(f.drv.reporter.has("ask", "Close the object?"));
        EXPECT_EQ(f.drv.reporter.last_form.caption, "Offset");
        EXPECT_EQ(f.drv.depth(), 0u);
        EXPECT_EQ(points_of(f.output()), c.points) << c.clockwise;
        EXPECT_EQ(f.state.offset_distance.inches, 4.0) << "the closing run's width";
        EXPECT_EQ(f.seam.shown_distances, (Strings{"1", "1", "2"})) << "each run starts at the last width";
    }
}

TEST_F(Seam, BackwardWalkLiesOnTheSameSide) {
    for (bool clockwise : {false, true}) {
        SeamBase f;
        clockwise ? f.cw() : f.ccw();
        f.width("1", Opt::kDoneOpen);
        f.drv.reporter.yes_no_answers = {false};  // not this way: the other way round
        f.start("SeamAllowance");
        f.run({0, 0}, {10, 10});
        EXPECT_TRUE(f.drv.reporter.has("ask", "Is this the right segment"));
        // For the counter-clockwise square, the other way from (0,0) to (10,10) passes (0,10), so
        // the left and top sides are offset. The clockwise square goes through (10,0) instead, so
        // its bottom and right sides are offset. Both stay outside the square.
        const Strings expected = clockwise ? Strings{"L(-1,-1)", "L(11,-1)", "O(11,11)"}
                                           : Strings{"L(-1,-1)", "L(-1,11)", "O(11,11)"};
        EXPECT_EQ(points_of(f.output()), expected) << clockwise;
    }
}

TEST_F(Seam, ACircleGivesAConcentricCircle) {
    start("Circle");
    click(0, 0);
    // A circle about (0,0) through (5,0), so its radius is 5.
    click(5, 0);
    ASSERT_EQ(objects().size(), 1u);
    width("1", Opt::kDoneClosed);
    start("SeamAllowance");
    // A width of 1 with Done/Closed gives a radius of 6 about the same centre.
    run({5, 0}, {0, -5});
    EXPECT_EQ(points_of(output()),
              (Strings{"X(0,6)", "C(-6,6)", "X(-6,0)", "C(-6,-6)", "X(0,-6)", "C(6,-6)", "X(6,0)", "C(6,6)"}));
}

TEST_F(Seam, ARunEndingAtAnArcStartLeavesNoCorner) {
    // The arc starts at (10,0). The run stops at that point, so the output ends at the bottom
    // edge's mitre (11,-1) with no point for the arc.
    outline({{'L', 0, 0}, {'X', 10, 0}, {'C', 10, 10}, {'L', 0, 10}});
    width("1", Opt::kDoneOpen);
    start("SeamAllowance");
    run({0, 0}, {10, 0});
    EXPECT_EQ(points_of(output()), (Strings{"L(-1,-1)", "O(11,-1)"}));
}

TEST_F(Seam, AnArcInsideARunStaysAnArcWithItsCornerFromBothTangents) {
    // The quarter circle about (0,0) from (10,0) to (0,10), offset by 1: radius 11. The
    // edges meet it at corners, so each corner has its mitre point and the arc's own end.
    outline({{'L', 0, 0}, {'X', 10, 0}, {'C', 10, 10}, {'L', 0, 10}});
    width("1", Opt::kDoneOpen);
    start("SeamAllowance");
    run({0, 0}, {0, 10});
    EXPECT_EQ(points_of(output()), (Strings{"L(-1,-1)", "L(11,-1)", "X(11,0)", "C(11,11)", "L(0,11)", "O(-1,11)"}));
}

TEST_F(Seam, AQuarterCircleGodetKeepsItsWidthAlongTheCurve) {
    // The edges meet the curve at corners: the allowance's arc stays about the godet's
    // centre, so it is 0.5 wide at mid-curve too.
    outline({{'L', 0, 0}, {'X', 10, 0}, {'C', 10, 10}, {'L', 0, 10}});
    width("0.5", Opt::kDoneClosed);
    start("SeamAllowance");
    run({0, 0}, {10, 0});
    EXPECT_EQ(points_of(output()),
              (Strings{"L(10.5,-0.5)", "X(10.5,0)", "C(10.5,10.5)", "L(0,10.5)", "L(-0.5,10.5)", "L(-0.5,-0.5)"}));
    // Samples the output's arc from its start point and the two that follow it; the sampled point
    // must lie 10.5 from the godet's centre.
    const point* x = output()->first_point()->next;
    double mx = 0, my = 0;
    arc_sample(mx, my, x, x->next, x->next->next, 6);
    EXPECT_NEAR(std::hypot(mx, my), 10.5, 0.01);
}

// A 6 x 4 piece with a notch or a dart in its top edge that is narrower than the
// allowance: the allowance runs straight over it and never back over itself.
TEST_F(Seam, ANarrowNotchOrDartLeavesNoLoop) {
    struct Case {
        const char* what;
        std::vector<XY> top;  // the points of the top edge between (6,4) and (0,4)
        Opt option;
        XY from, to;
        Strings points;
        double right = 6;  // the piece's right side
    };
    // With a width of 0.5 on the 6 x 4 piece, every side moves out 0.5 and the top edge shows no
    // trace of the notch or dart.
    const Strings closed{"L(6.5,-0.5)", "L(6.5,4.5)", "L(-0.5,4.5)", "L(-0.5,-0.5)"};
    const Strings open{"L(6.5,-0.5)", "L(6.5,4.5)", "O(-0.5,4.5)"};
    const std::vector<XY> notch{{3.2, 4}, {3.2, 3.8}, {2.8, 3.8}, {2.8, 4}};
    const std::vector<XY> vee{{3.2, 4}, {3, 3.7}, {2.8, 4}};
    const std::vector<XY> dart{{3.2, 4}, {3, 2}, {2.8, 4}};
    // Two V-notches, the first 0.3 from the corner, far from the origin: where the loops'
    // ends do not meet exactly, the points left between them go too.
    const std::vector<XY> vees{{1999.7, 4}, {1999.6, 3.5}, {1999.5, 4}, {1998.7, 4}, {1998.6, 3.5}, {1998.5, 4}};
    const Case cases[] = {
        {"notch", notch, Opt::kDoneClosed, {0, 0}, {0, 4}, closed},
        {"V-notch", vee, Opt::kDoneClosed, {0, 0}, {0, 4}, closed},
        {"dart", dart, Opt::kDoneClosed, {0, 0}, {0, 4}, closed},
        {"two V-notches",
         vees,
         Opt::kDoneClosed,
         {0, 0},
         {0, 4},
         {"L(2000.5,-0.5)", "L(2000.5,4.5)", "L(-0.5,4.5)", "L(-0.5,-0.5)"},
         2000},
        {"notch, open", notch, Opt::kDoneOpen, {6, 0}, {0, 4}, open},
        {"dart, open", dart, Opt::kDoneOpen, {6, 0}, {0, 4}, open},
    };
    for (const Case& c : cases) {
        SeamBase f;
        // Builds the bottom and right side, then the top edge's detour, then (0,4) to end the top.
        object* o = f.add_outline({{0, 0}, {c.right, 0}, {c.right, 4}});
        for (XY p : c.top) add_point(o, p.x, p.y, kPointVertex);
        add_point(o, 0, 4, kPointVertex);
        f.width("0.5", c.option);
        f.start("SeamAllowance");
        // Open cases run from (6,0), covering only the right side and the top.
        f.run(c.from, c.to);
        EXPECT_EQ(points_of(f.output()), c.points) << c.what;
    }
}

TEST_F(Seam, MetricWidthAndCancel) {
    state.settings.units = kUnitsCentimeters;
    // Centimetres, with a stored width of 1 inch = 2.54 cm. The dialog shows the cm value, and a
    // typed 2.54 offsets the drawing by 1.
    state.offset_distance = {1.0, 2.54};
    ccw();
    width("2.54", Opt::kDoneClosed);
    start("SeamAllowance");
    run({0, 0}, {10, 10});
    EXPECT_EQ(seam.shown_distances, Strings{"2.54"});
    EXPECT_EQ(points_of(output()), (Strings{"L(11,-1)", "L(11,11)", "L(-1,11)", "L(-1,-1)"}));
    EXPECT_DOUBLE_EQ(state.offset_distance.inches, 1.0);
    EXPECT_DOUBLE_EQ(state.offset_distance.cm, 2.54);

    SeamBase f;
    f.ccw();
    f.state.offset_distance = {0.5, 1.27};
    f.start("SeamAllowance");  // no answer: Cancel
    f.run({0, 0}, {10, 10});
    EXPECT_EQ(f.objects().size(), 1u) << "nothing made";
    // The cancelled dialog leaves the stored 0.5 as it was.
    EXPECT_EQ(f.state.offset_distance.inches, 0.5) << "nothing stored";
}

TEST_F(Seam, AWidthWithAFootOrInchMarkIsFeetAndInchesInAMetricUnit) {
    struct Case {
        int units;
        const char* width;
    };
    // One inch each way.
    const Case cases[] = {{kUnitsCentimeters, "1\""}, {kUnitsMeters, "0'1"}, {kUnitsCentimeters, "2.54"},
                          {kUnitsFeetInches, "1\""}};
    // Each answer gives an offset of 1 in drawing units. In a metric unit, a foot or inch mark
    // makes the value feet and inches, while a plain number stays in that unit.
    for (const Case& c : cases) {
        SeamBase f;
        f.state.settings.units = c.units;
        f.ccw();
        f.width(c.width, Opt::kDoneClosed);
        f.start("SeamAllowance");
        f.run({0, 0}, {10, 10});
        EXPECT_EQ(points_of(f.output()), (Strings{"L(11,-1)", "L(11,11)", "L(-1,11)", "L(-1,-1)"})) << c.width;
        EXPECT_DOUBLE_EQ(f.state.offset_distance.inches, 1.0) << c.width;
    }
}

TEST_F(Seam, AFirstRunBackToTheFirstPointClosesAndNoLeavesItOpen) {
    ccw();
    width("1", Opt::kContinue);
    start("SeamAllowance");
    // The counter-clockwise run from (0,0) to (0,10) covers every edge except the one that joins
    // back to the first point.
    run({0, 0}, {0, 10});
    EXPECT_EQ(drv.depth(), 0u) << "ends after the first dialog";
    EXPECT_EQ(points_of(output()), (Strings{"L(11,-1)", "L(11,11)", "L(-1,11)", "L(-1,-1)"}))
        << "closed, as Done/Closed closes it";
    EXPECT_FALSE(drv.reporter.has("ask", "Close the object?"));

    SeamBase f;
    f.ccw();
    f.width("1", Opt::kContinue);
    f.width("2", Opt::kContinue);
    f.drv.reporter.yes_no_answers = {true, false};  // the direction, then "Close the object?"
    f.start("SeamAllowance");
    // Run one offsets the bottom by 1. Run two, from (10,0) to (0,10), offsets the right side and
    // the top by 2. Declining to close leaves the last point open.
    f.run({0, 0}, {10, 0});
    f.click(0, 10);
    f.drv.esc();
    f.drv.move(0, 10);
    EXPECT_EQ(f.drv.depth(), 0u);
    EXPECT_EQ(points_of(f.output()), (Strings{"L(-1,-1)", "L(12,-1)", "L(12,12)", "O(-2,12)"}));
    // The width of the last run is the one stored.
    EXPECT_EQ(f.state.offset_distance.inches, 2.0);
}

TEST_F(Seam, ARepeatedClosingPointDoesNotFoldInwards) {
    // The last point repeats the first, which gives a zero-length closing edge.
    add_outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    width("1", Opt::kDoneClosed);
    start("SeamAllowance");
    run({10, 0}, {0, 10});
    Strings pts = points_of(output());
    for (const std::string& p : pts)
        EXPECT_TRUE(p == "L(11,-1)" || p == "L(11,11)" || p == "L(-1,11)" || p == "L(-1,-1)") << p;
    // There are five points and each is one of the four outside corners, so one corner appears
    // twice and no point lies inside the square.
    EXPECT_EQ(pts.size(), 5u);
}

TEST_F(Seam, AQueuedSegmentSetWithoutEndsIsRefused) {
    object* o = ccw();
    SelectPoint queued(drv.ctx, drawing, FuncOptions{});
    // A queued point selection holding a single point, so it has no run ends to offset between.
    queued.toggle(o, o->first_point(), false, 0, {}, true);
    drv.ctx.input_queue.push_selection(drv.ctx.selection_handles.add(&queued));
    width("1", Opt::kDoneClosed);
    start("SeamAllowance");
    drv.move(1, 1);
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(objects().size(), 1u);
    EXPECT_TRUE(seam.shown_distances.empty()) << "refused before the dialog";
    // Unregisters the handle and clears the selection after the command has finished with it.
    drv.ctx.selection_handles.remove(&queued);
    queued.clear(false);
}

TEST_F(Seam, ALongDigitizedOutlineIsPickedAndOffsetWhole) {
    // 1200 points: more than point_count counts.
    const int n = 1200;
    object* o = append_new_object(drawing, kClassOutline);
    std::vector<XY> at;
    for (int i = 0; i < n; ++i) {
        // 1200 points spaced evenly on a circle of radius 50.
        double a = 2 * kPi * i / n;
        at.push_back({50 * std::cos(a), 50 * std::sin(a)});
        add_point(o, at.back().x, at.back().y, kPointVertex);
    }
    width("0.5", Opt::kDoneOpen);
    start("SeamAllowance");
    // From angle 0 to angle pi, which is half the circle.
    run(at[0], at[n / 2]);
    ASSERT_EQ(objects().size(), 2u);
    int made = 0;
    for (const point* p = output()->first_point(); p; p = p->next, ++made)
        EXPECT_NEAR(std::hypot(p->x(), p->y()), 50.5, 0.01) << made;
    // The run covers points 0 through 600 inclusive, and the output has one point for each of
    // them.
    EXPECT_EQ(made, n / 2 + 1);
}

TEST(SeamForm, RadioButtonsShowTheirPictures) {
    SeamAllowanceForm f;
    // A new form starts on Continue yet shows the Done picture; each radio click then shows that
    // option's own picture.
    EXPECT_EQ(f.option(), SeamAllowanceForm::kContinue);
    EXPECT_EQ(f.shown_picture(), SeamAllowanceForm::kDoneImage);
    f.click_radio(SeamAllowanceForm::kDoneOpen);
    EXPECT_EQ(f.shown_picture(), SeamAllowanceForm::kOpenImage);
    f.click_radio(SeamAllowanceForm::kDoneClosed);
    EXPECT_EQ(f.shown_picture(), SeamAllowanceForm::kClosedImage);
}

}  // namespace
}  // namespace kes::testing
