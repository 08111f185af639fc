/*
 * Drives the Poly command through CommandFixture: clicks add vertices, Esc shows the option menu,
 * and menu picks switch the mode or end the polyline with Done closed, Done open, Undo or Cancel.
 * The modes are line, arc, arc through a point, automatic arc, tangent, perpendicular and notch.
 * Committed polylines are compared as point strings, with L for plain vertices and O for the open
 * end. X starts an arc whose corner prints as C, the meeting point of its end tangents.
 * poly_tangent_point and poly_perpendicular_point are also checked directly against worked cases.
 */
#include "commands/poly_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "command_fixture.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;
// (kHalfRoot2, kHalfRoot2) lies on the unit circle at 45 degrees, so an arc from (1,0) through it
// to (0,1) is a quarter circle with its corner at (1,1).
const double kHalfRoot2 = std::sqrt(2.0) / 2;

struct Poly : CommandFixture, ::testing::Test {
    // Asserts that Esc showed the menu exactly once before making the pick.
    void esc_and(MainAction a) {
        int before = menu.shown;
        drv.esc();
        ASSERT_EQ(menu.shown, before + 1);
        menu_pick(a);
    }
    // Besides the points, the object must be permanent, the command finished, and the screen
    // ledger must show exactly that object's elements.
    void expect_committed(const Strings& points) {
        object* o = only_object();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(points_of(o), points);
        EXPECT_TRUE(o->is_not_temporary());
        EXPECT_EQ(drv.depth(), 0u);
        EXPECT_EQ(screen.shown(), LedgerScreen::as_set(LedgerScreen::elements(*o)));
    }
};

// Each ending runs in its own fixture. Moves add no points and no prompts, and the two endings
// differ only in the last point's letter.
TEST_F(Poly, LinesThenDoneClosedAndOpen) {
    for (MainAction a : {MainAction::poly_done_closed, MainAction::poly_done_open}) {
        CommandFixture f;
        f.start("Poly");
        f.click(0, 0);
        f.drv.move(4, 4);
        f.click(10, 0);
        f.click(10, 10);
        f.drv.move(3, 7);
        f.drv.esc();
        f.menu_pick(a);
        bool closed = a == MainAction::poly_done_closed;
        EXPECT_EQ(CommandFixture::points_of(f.only_object()),
                  (Strings{"L(0,0)", "L(10,0)", closed ? "L(10,10)" : "O(10,10)"}));
        EXPECT_EQ(f.transcript(), (Strings{"Poly", "Enter first point:", "Enter point:", "Enter point:", "Enter point:",
                                           "Enter point: Done", "Done", "Command: "}));
        EXPECT_EQ(f.drv.depth(), 0u);
    }
}

// The segment from (0,0) to (10,0) gives the arc its starting direction, so its corner lies on y =
// 0 beyond (10,0).
TEST_F(Poly, AutomaticArcCheckCase) {
    start("Poly");
    click(0, 0);
    click(10, 0);
    esc_and(MainAction::poly_auto_arc);
    drv.move(15, 5);
    click(15, 5);
    esc_and(MainAction::poly_done_open);
    expect_committed({"L(0,0)", "X(10,0)", "C(14.2426,0)", "O(15,5)"});
    const Strings t = transcript();
    EXPECT_NE(std::find(t.begin(), t.end(), "Enter point: Option: Automatic arc (Y)"), t.end()) << ::testing::PrintToString(t);
}

TEST_F(Poly, ArcThroughAPointCheckCase) {
    start("Poly");
    click(1, 0);
    esc_and(MainAction::poly_arc_through);
    click(kHalfRoot2, kHalfRoot2);
    drv.move(0.2, 0.9);
    click(0, 1);
    esc_and(MainAction::poly_done_open);
    expect_committed({"X(1,0)", "C(1,1)", "O(0,1)"});
}

TEST_F(Poly, TypedEndOfAnArcThroughAPointUsesTheTypedPoint) {
    start("Poly");
    click(1, 0);
    esc_and(MainAction::poly_arc_through);
    click(kHalfRoot2, kHalfRoot2);
    drv.line("0 1");  // the mouse stays at the through point
    esc_and(MainAction::poly_done_open);
    expect_committed({"X(1,0)", "C(1,1)", "O(0,1)"});
}

// Closing returns to the first point (0,1), which ends the quarter circle, so no third arc point
// is stored and the cursor at (0.5,0.2) is not used.
TEST_F(Poly, DoneClosedWhileAnArcWaitsForItsEnd) {
    start("Poly");
    click(0, 1);
    click(1, 0);
    esc_and(MainAction::poly_arc_through);
    click(kHalfRoot2, kHalfRoot2);
    drv.move(0.5, 0.2);
    esc_and(MainAction::poly_done_closed);
    expect_committed({"L(0,1)", "X(1,0)", "C(1,1)"});
}

TEST_F(Poly, TangentAndPerpendicularLastOneSegmentAndTakeTypedPoints) {
    start("Poly");
    click(0, 0);
    // Two points only: no direction to follow, so Line.
    esc_and(MainAction::poly_tangent);
    EXPECT_EQ(state.poly.mode, kPolyLine);
    click(10, 0);
    esc_and(MainAction::poly_tangent);
    EXPECT_EQ(state.poly.mode, kPolyTangent);
    drv.move(50, 50);
    // Typed "13 4" lies 5 from (10,0) (a 3-4-5 triangle), so the vertex goes to (15,0). Afterwards
    // the mode is back to Line.
    drv.line("13 4");  // distance 5 from (10,0), continued along the x axis
    EXPECT_EQ(state.poly.mode, kPolyLine);
    esc_and(MainAction::poly_perpendicular);
    drv.move(-40, 3);
    // (16.8,2.4) lies 3 from (15,0), since 1.8 and 2.4 give 3. The point goes 3 up from (15,0),
    // square to the last segment.
    click(16.8, 2.4);  // 3 from (15,0), on the upper side
    esc_and(MainAction::poly_done_open);
    expect_committed({"L(0,0)", "L(10,0)", "L(15,0)", "O(15,3)"});
}

// The tangent point continues a to b beyond b by the distance from b to c. The perpendicular point
// goes the same distance from b at right angles to a to b, on c's side. In the last case c - b is
// (2,3), so the distance is the square root of 13.
TEST(PolyGeometry, TangentAndPerpendicularPoints) {
    struct Case {
        XY a, b, c, tangent, perpendicular;
    };
    const Case cases[] = {
        {{-1, 0}, {0, 0}, {3, 4}, {5, 0}, {0, 5}},
        {{-1, 0}, {0, 0}, {3, -4}, {5, 0}, {0, -5}},
        {{0, 0}, {0, 2}, {-1, 2}, {0, 3}, {-1, 2}},
        {{0, 0}, {0, 2}, {2, 5}, {0, 2 + std::sqrt(13.0)}, {std::sqrt(13.0), 2}},
    };
    for (const auto& c : cases) {
        XY t = poly_tangent_point(c.a, c.b, c.c), p = poly_perpendicular_point(c.a, c.b, c.c);
        EXPECT_NEAR(t.x, c.tangent.x, 1e-12);
        EXPECT_NEAR(t.y, c.tangent.y, 1e-12);
        EXPECT_NEAR(p.x, c.perpendicular.x, 1e-12) << c.c.x << "," << c.c.y;
        EXPECT_NEAR(p.y, c.perpendicular.y, 1e-12) << c.c.x << "," << c.c.y;
    }
}

// With only one point, Undo leaves nothing to build on, so the command cancels and commits
// nothing.
TEST_F(Poly, UndoAfterOnlyTheFirstPointCancels) {
    start("Poly");
    click(0, 0);
    esc_and(MainAction::poly_undo);
    EXPECT_TRUE(objects().empty());
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(transcript().back(), "Command: ");
    EXPECT_EQ(transcript()[transcript().size() - 2], "*Cancel*");
}

TEST_F(Poly, UndoTakesBackTheLastPointInEachMode) {
    // Lines: the last vertex becomes the rubber band again.
    start("Poly");
    click(0, 0);
    click(10, 0);
    click(10, 10);
    esc_and(MainAction::poly_undo);
    EXPECT_EQ(transcript().back(), "Enter point: Undo last point");
    click(20, 0);
    esc_and(MainAction::poly_done_open);
    expect_committed({"L(0,0)", "L(10,0)", "O(20,0)"});

    // An arc waiting for its end: back to its corner click at point two.
    CommandFixture f;
    f.start("Poly");
    f.click(0, 0);
    f.drv.esc();
    f.menu_pick(MainAction::poly_arc);
    f.click(1, 1);
    f.drv.esc();  // at point three
    f.menu_pick(MainAction::poly_undo);
    // Undo in arc mode goes back to waiting for the arc's corner, and the new corner (0,2)
    // replaces (1,1).
    EXPECT_EQ(f.drv.top()->step_state, step::kPointTwo);
    f.click(0, 2);
    f.click(2, 2);
    f.drv.esc();
    f.menu_pick(MainAction::poly_done_open);
    EXPECT_EQ(CommandFixture::points_of(f.only_object()), (Strings{"X(0,0)", "C(0,2)", "O(2,2)"}));
}

// Automatic arc needs a previous point, so the request is refused with a message and the mode
// stays Line. Cancel then discards both clicked points.
TEST_F(Poly, CancelDiscardsAndAutoArcNeedsAPoint) {
    start("Poly");
    drv.esc();  // at point one
    menu_pick(MainAction::poly_auto_arc);
    EXPECT_EQ(transcript().back(), "Place a point before selecting automatic arcs");
    EXPECT_EQ(state.poly.mode, kPolyLine);
    click(0, 0);
    click(5, 5);
    esc_and(MainAction::poly_cancel);
    EXPECT_TRUE(objects().empty());
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(transcript()[transcript().size() - 2], "*Cancel*");
}

TEST_F(Poly, ANotchLandsOnTheNextVertexOnlyAndCornersTakeNoType) {
    start("Poly");
    click(0, 0);
    drv.esc();
    menu_notch(1, " *Notch* ");
    click(10, 0);
    click(10, 10);
    esc_and(MainAction::poly_arc);
    menu_notch(2, " *Dbl. notch* ");
    click(0, 10);  // the arc's corner
    click(0, 20);
    esc_and(MainAction::poly_done_open);
    object* o = only_object();
    ASSERT_NE(o, nullptr);
    std::vector<int> notches;
    for (point* p = o->first_point(); p; p = p->next) notches.push_back(p->data->get_notch());
    EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(10,0)", "X(10,10)", "C(0,10)", "O(0,20)"}));
    // The single notch lands on (10,0) only. The double notch, chosen before the arc's corner, is
    // stored neither on the corner nor on the end, and the pending notch is cleared.
    EXPECT_EQ(notches, (std::vector<int>{0, 1, 0, 0, 0}));
    EXPECT_EQ(state.poly.notch, 0);
}

TEST_F(Poly, AStaleRecordedStepOrCancelFlagDoesNotCarryIntoANewRun) {
    // Leftover values from an earlier run must be reset by start, or the menu picks below would
    // act on them.
    state.poly.recorded_step = 2;
    state.poly.cancel = 1;
    start("Poly");
    click(0, 0);
    click(10, 0);
    click(20, 0);
    // A puck button runs menu items without Esc first.
    menu_pick(MainAction::poly_line);
    menu_pick(MainAction::poly_done_open);
    expect_committed({"L(0,0)", "L(10,0)", "O(20,0)"});
}

// While the menu shows, the tablet leaves relative mode, and hiding the menu turns it back on,
// which makes two toggles.
TEST_F(Poly, EscStaysInThePolylineAndTheTabletLeavesRelativeModeWhileTheMenuShows) {
    tablet.is_present = true;
    tablet.relative = true;
    start("Poly");
    click(0, 0);
    drv.esc();
    EXPECT_EQ(drv.depth(), 1u);
    EXPECT_FALSE(tablet.relative);
    ASSERT_TRUE(menu.hide);
    menu.hide();
    EXPECT_TRUE(tablet.relative);
    EXPECT_EQ(tablet.toggles, 2);
    // A hidden current layer makes Esc cancel instead.
    state.global.layers[0].on = 0;
    drv.esc();
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_TRUE(objects().empty());
}

}  // namespace
}  // namespace kes::testing
