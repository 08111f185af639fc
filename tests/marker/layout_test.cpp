/*
 * Tests the layout engine's pack, move and compact operations on marker pieces against placements
 * worked out by hand. Each case fills the fixture's drawing with pieces, calls build() to make the
 * arrange rects and mark them placed, then runs one operation on a single rect. It then checks the
 * piece's lowest x and y, the returned distance, that the rect still agrees with the points, and
 * that the separate checker in check:: finds no overlapping pair. Table-driven tests clear drawing
 * and arrange before each case so no piece carries over. Plaid cases set stripe steps on the
 * marker area before build and check that a piece moves only in whole stripes.
 */
#include "marker/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "marker/marker_rect.h"
#include "marker_fixture.h"
#include "overlap_checker.h"

namespace kes {
namespace {

class LayoutTest : public MarkerTest {
protected:
    // Runs check::overlapping_pairs over every marker piece in the drawing, so a layout bug cannot
    // hide behind the engine's own geometry; the failure message gives the pair count.
    void expect_no_overlaps() {
        auto pairs = check::overlapping_pairs(pieces());
        EXPECT_TRUE(pairs.empty()) << pairs.size() << " overlapping pairs";
    }
    // The piece's box must agree with its outline and its points after every operation.
    void expect_box_matches(const object* o) {
        // rect() records a failed expectation if the piece has no arrange rect.
        MarkerRect& r = rect(o);
        EXPECT_NEAR(r.left, min_x(o), 1e-9);
        EXPECT_NEAR(r.bottom, min_y(o), 1e-9);
        // Pending offsets must be back at zero, with nothing left unapplied to the points.
        EXPECT_DOUBLE_EQ(r.pending_dx, 0.0);
        EXPECT_DOUBLE_EQ(r.pending_dy, 0.0);
    }
    // A triangle resting with its lowest corner on a neighbour's corner (2, 2), free to
    // slide left past it until the neighbour's arm at x = 0.5.
    object* neighbour_with_arm() { return piece({{0, 0}, {2, 0}, {2, 2}, {0.5, 1}, {0.5, 4}, {0, 4}}); }
    // The left edge runs from (x, 2) to (x, 3), so the lowest x of this triangle is x.
    object* resting_triangle(double x) { return piece({{x, 2}, {x + 1, 2.5}, {x, 3}}); }
};

TEST_F(LayoutTest, PacksAgainstEdgesAndNeighbours) {
    enum Op { kLeft, kDown, kUp };
    struct Case {
        const char* name;
        std::vector<std::vector<V>> others;  // placed neighbours
        std::vector<V> moving;
        Op op;
        // Distance the pack call reports. A piece moved right or down from beyond an edge reports
        // a negative value, as in the last three cases.
        double want_return;
        double want_x, want_y;  // the moving piece's lowest x and y afterwards
    };
    auto sq = [](double x, double y, double w, double h) {
        return std::vector<V>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    };
    // The fixture's marker width of 10 acts as the top edge: a square of height 2 at y 2 goes up 6
    // to y 8. A square overhanging that edge at y 9.5 comes down 0.3 to rest at 9.2 on a neighbour
    // whose top is 9.2, and returns -0.3. A neighbour spanning y 0 to 1 shares only the line y = 1
    // with a mover spanning y 1 to 3, so it does not stop a slide.
    const std::vector<Case> cases = {
        {"already at the left edge", {}, sq(0, 2, 2, 2), kLeft, 0.0, 0.0, 2.0},
        {"to the left edge", {}, sq(3, 2, 2, 2), kLeft, 3.0, 0.0, 2.0},
        {"down to the bottom edge", {}, sq(3, 2, 2, 2), kDown, 2.0, 3.0, 0.0},
        {"up to the top edge", {}, sq(3, 2, 2, 2), kUp, 6.0, 3.0, 8.0},
        {"left against a neighbour", {sq(0, 0, 2, 5)}, sq(6, 1, 2, 2), kLeft, 4.0, 2.0, 1.0},
        {"neighbour only touching on the cross axis is no obstacle", {sq(0, 0, 2, 1)}, sq(6, 1, 2, 2), kLeft, 6.0,
         0.0, 1.0},
        {"flush against a neighbour: nudge reverts", {sq(0, 0, 2, 5)}, sq(2, 1, 2, 2), kLeft, 0.0, 2.0, 1.0},
        {"far along the marker", {sq(400, 0, 2, 2)}, sq(402.3, 0, 2, 2), kLeft, 0.3, 402.0, 0.0},
        {"into the arm of an L, not through it",
         {{{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}}},
         sq(5, 5, 1, 1),
         kLeft,
         4.0,
         1.0,
         5.0},
        {"down into an L's floor", {{{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}}}, sq(5, 5, 1, 1), kDown, 4.0,
         5.0, 1.0},
        {"partly beyond the left edge comes inward", {}, sq(-1, 0, 2, 2), kLeft, -1.0, 0.0, 0.0},
        {"partly beyond the left edge stops at a neighbour", {sq(1.5, 0, 2, 2)}, sq(-1, 0, 2, 2), kLeft, -0.5, -0.5,
         0.0},
        {"above the top edge comes down to a neighbour", {sq(0, 6, 4, 3.2)}, sq(1, 9.5, 1, 1), kUp, -0.3, 1.0, 9.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing.clear();
        arrange.clear();
        for (const auto& o : c.others) piece(o);
        object* m = piece(c.moving);
        build();
        MarkerRect& r = rect(m);
        double got = c.op == kLeft ? pack_left(arrange, r, 0) : c.op == kDown ? pack_down(arrange, r, 0)
                                                                              : pack_up(arrange, r, 0);
        EXPECT_NEAR(got, c.want_return, 1e-9);
        EXPECT_NEAR(min_x(m), c.want_x, 1e-9);
        EXPECT_NEAR(min_y(m), c.want_y, 1e-9);
        // Checked on every case, including those that do not move, so a pack that reverts must
        // also leave the box exact.
        expect_box_matches(m);
        expect_no_overlaps();
    }
}

// The triangle starts with its corner (2, 2) on the neighbour's corner (2, 2). Its left edge spans
// y 2 to 3, which only the arm at x = 0.5 covers, so it slides 2 - 0.5 = 1.5.
TEST_F(LayoutTest, NudgeFreesAPieceRestingOnAVertex) {
    neighbour_with_arm();
    object* m = resting_triangle(2);
    build();
    EXPECT_NEAR(pack_left(arrange, rect(m), 0), 1.5, 1e-9);
    EXPECT_NEAR(min_x(m), 0.5, 1e-9);
    expect_no_overlaps();
}

// Each case puts a plaid point on the triangle and packs it left; the slide may only cover a whole
// number of stripes of plaid_step_x. With step 1 and room 2.5 it moves 2; with room 0.9 it does
// not move.
TEST_F(LayoutTest, PlaidPiecesSlideInWholeStripes) {
    struct Case {
        const char* name;
        double step;
        bool neighbour;
        double x;
        double want_return;
    };
    const std::vector<Case> cases = {
        {"room 2.5 with no obstacle", 1.0, false, 2.5, 2.0},
        {"room 0.9 is less than a stripe", 1.0, false, 0.9, 0.0},
        // A whole-stripe step frees the resting piece; the slide then stops a whole number
        // of stripes short of the arm.
        {"nudged by a stripe", 0.5, true, 2.0, 1.5},
        {"a stripe step finds no room to slide", 1.0, true, 2.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing.clear();
        arrange.clear();
        drawing.marker_area.plaid_step_x = c.step;
        if (c.neighbour) neighbour_with_arm();
        object* m = resting_triangle(c.x);
        make_plaid(m, c.x + 0.5, 2.5);
        build();
        double got = pack_left(arrange, rect(m), 0);
        EXPECT_NEAR(got, c.want_return, 1e-9);
        // Number of stripes travelled. For room 2.5 with step 1 the piece ends at 0.5, so (2.5 -
        // 0.5) / 1 = 2, a whole number.
        double stripes = (c.x - min_x(m)) / c.step;
        EXPECT_NEAR(stripes, std::round(stripes), 1e-9) << "off the stripes";
        expect_no_overlaps();
    }
}

TEST_F(LayoutTest, PlaidPackAcrossManyStripesStopsAtTheContact) {
    drawing.marker_area.plaid_step_x = 0.25;
    rect_piece(0, 0, 1, 5);
    object* m = rect_piece(400.1, 1, 1, 1);
    make_plaid(m, 400.5, 1.5);
    build();
    // 399.1 to the neighbour: 1596 whole stripes of 0.25.
    EXPECT_NEAR(pack_left(arrange, rect(m), 0), 399.0, 1e-9);
    // The leftover 0.1 of room is less than one stripe, so the piece stops at 0.1 + 1 = 1.1 rather
    // than touching the neighbour at 1.0.
    EXPECT_NEAR(min_x(m), 1.1, 1e-9);
}

// move_piece shifts the unit square at (3, 3) by (dx, dy). It clips at the left, bottom and top
// edges but not at the right. When the end position would overlap a piece it stops in contact. A
// piece the path passes but the end position clears is jumped.
TEST_F(LayoutTest, MovesWithCollision) {
    struct Case {
        const char* name;
        std::vector<std::vector<V>> others;
        double dx, dy;
        double want_x, want_y;
    };
    auto sq = [](double x, double y, double w, double h) {
        return std::vector<V>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    };
    // The moving piece is the unit square at (3, 3).
    const std::vector<Case> cases = {
        {"free move of 1.0", {}, 1.0, 0.0, 4.0, 3.0},
        {"free move of 0.15 goes all the way", {}, 0.15, 0.0, 3.15, 3.0},
        {"free move of 0.05 goes forward", {}, 0.05, 0.0, 3.05, 3.0},
        {"down by 5 stops on the bottom edge", {}, 0.0, -5.0, 3.0, 0.0},
        {"left clipped at the edge", {}, -5.0, 0.0, 0.0, 3.0},
        {"diagonal clipped at the top edge", {}, 4.0, 12.0, 5.0, 9.0},
        {"no clipping to the right", {}, 50.0, 0.0, 53.0, 3.0},
        {"stops against a piece", {sq(6, 2, 2, 3)}, 4.0, 0.0, 5.0, 3.0},
        {"jumps a piece whose box the end misses", {sq(6, 2, 2, 3)}, 5.0, 0.0, 8.0, 3.0},
        {"stops against a piece closer than the first step", {sq(4.05, 2, 2, 3)}, 1.0, 0.0, 3.05, 3.0},
        {"jumps a piece it does not land on", {sq(5, 3, 1, 1)}, 4.0, 0.0, 7.0, 3.0},
        {"drop onto a piece below", {sq(1, 0, 6, 1.5)}, 0.0, -3.0, 3.0, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing.clear();
        arrange.clear();
        for (const auto& o : c.others) piece(o);
        object* m = rect_piece(3, 3, 1, 1);
        build();
        move_piece(arrange, rect(m), c.dx, c.dy);
        EXPECT_NEAR(min_x(m), c.want_x, 1e-9);
        EXPECT_NEAR(min_y(m), c.want_y, 1e-9);
        expect_box_matches(m);
        expect_no_overlaps();
    }
}

TEST_F(LayoutTest, MoveReturnsTheDistanceMoved) {
    object* m = rect_piece(3, 3, 1, 1);
    build();
    // The distance is a magnitude along the clipped move: the drop of 5 from y 3 stops at the
    // bottom edge and reports 3, not -3.
    EXPECT_NEAR(move_piece(arrange, rect(m), 0.15, 0), 0.15, 1e-12);
    EXPECT_NEAR(move_piece(arrange, rect(m), 0.0, -5.0), 3.0, 1e-12);
    // A zero move returns exactly zero, not merely near it.
    EXPECT_EQ(move_piece(arrange, rect(m), 0.0, 0.0), 0.0);
}

TEST_F(LayoutTest, BlockedPlaidMoveWithoutXStripesDropsCheckedThenPacksLeft) {
    // Stripe steps 0 (the default): the vertical part stops on the piece below.
    piece({{4, 1}, {7, 1}, {7, 3}, {4, 3}});
    object* m = rect_piece(5, 5, 1, 1);
    make_plaid(m, 5.5, 5.5);
    build();
    // The end position (5.5, 1) would overlap the block spanning y 1 to 3. The piece stops on the
    // block's top at y 3. At that height the block touches it only along y = 3, so the left pack
    // then takes it all the way to x 0.
    move_piece(arrange, rect(m), 0.5, -4.0);
    EXPECT_NEAR(min_y(m), 3.0, 1e-9);
    EXPECT_NEAR(min_x(m), 0.0, 1e-9);
    expect_no_overlaps();
}

// With stripes of 1 in both axes a blocked move gives up one stripe at a time. From x 3, a move of
// 4 lands at 7 and a move of 3 lands at 6; both overlap the obstacle from 6.5. A move of 2 lands
// at 5 and is free.
TEST_F(LayoutTest, PlaidMoveKeepsToStripes) {
    drawing.marker_area.plaid_step_x = 1.0;
    drawing.marker_area.plaid_step_y = 1.0;
    struct Case {
        const char* name;
        bool obstacle;
        double dx, dy;
        double want_x, want_y;
    };
    const std::vector<Case> cases = {
        {"free whole-stripe move", false, 2.0, -1.0, 5.0, 2.0},
        {"left clip gives up stripes", false, -5.0, 0.0, 0.0, 3.0},
        {"blocked: one stripe less at a time", true, 4.0, 0.0, 5.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing.clear();
        arrange.clear();
        if (c.obstacle) rect_piece(6.5, 2, 2, 3);
        object* m = rect_piece(3, 3, 1, 1);
        make_plaid(m, 3.5, 3.5);
        build();
        move_piece(arrange, rect(m), c.dx, c.dy);
        EXPECT_NEAR(min_x(m), c.want_x, 1e-9);
        EXPECT_NEAR(min_y(m), c.want_y, 1e-9);
        expect_no_overlaps();
    }
}

TEST_F(LayoutTest, PlaidMoveWithoutYStripesMovesXThenYChecked) {
    drawing.marker_area.plaid_step_x = 1.0;
    rect_piece(2, 0, 4, 2);
    object* m = rect_piece(3, 5, 1, 1);
    make_plaid(m, 3.5, 5.5);
    build();
    // The x move of one stripe is taken whole, to 4. The y move is not on stripes, so it is
    // checked and stops at the block's top, y 2, instead of reaching 0.5.
    move_piece(arrange, rect(m), 1.0, -4.5);
    EXPECT_NEAR(min_x(m), 4.0, 1e-9);
    EXPECT_NEAR(min_y(m), 2.0, 1e-9);
    expect_no_overlaps();
}

TEST_F(LayoutTest, CompactGoesUpThenLeft) {
    rect_piece(0, 6, 2, 4);
    object* m = rect_piece(5, 2, 1, 1);
    build();
    // The unit square goes up to y 9, under the top edge at 10. At that height it shares y 9 to 10
    // with the neighbour spanning y 6 to 10, so the left pack stops at the neighbour's right face,
    // x 2.
    compact_piece(arrange, rect(m));
    // Up to the top edge, left to the neighbour, then nothing more.
    EXPECT_NEAR(min_x(m), 2.0, 1e-9);
    EXPECT_NEAR(min_y(m), 9.0, 1e-9);
}

TEST_F(LayoutTest, UnplacedRectsDoNotObstructPacks) {
    rect_piece(0, 0, 2, 5);
    object* m = rect_piece(6, 1, 2, 2);
    // With placed left at 0 the neighbour is ignored, and the piece packs the full 6 to the left
    // edge. The same layout with the neighbour placed stops after 4.
    build(false);
    EXPECT_NEAR(pack_left(arrange, rect(m), 0), 6.0, 1e-9);
}

TEST(PlaidSnap, RoundsToTheStripeGrid) {
    struct Case {
        double base, step, v, want;
    };
    const std::vector<Case> cases = {
        {0, 1, 2.4, 2}, {0, 1, 2.5, 3}, {0, 1, -1.7, -1}, {0, 1, -1.2, 0}, {0.5, 2, 3.4, 2.5}, {0.5, 2, 3.6, 4.5},
        {0, 0, 2.4, 2.4},
    };
    for (const Case& c : cases) {
        MarkerArea a;
        a.plaid_base_x = a.plaid_base_y = c.base;
        a.plaid_step_x = c.step;
        double x = c.v, y = c.v;
        plaid_snap(a, x, y);
        EXPECT_DOUBLE_EQ(x, c.want) << c.v << " step " << c.step;
        EXPECT_DOUBLE_EQ(y, c.v) << "no stripes in y";
    }
}

}  // namespace
}  // namespace kes
