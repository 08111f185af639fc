#include "commands/arrange_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "model/groups.h"
#include "model/outline_tools.h"
#include "tests/marker/overlap_checker.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

struct ArrangeCmd : CommandFixture, ::testing::Test {
    ArrangeCmd() {
        drawing.marker_area.origin_x = 0;
        drawing.marker_area.origin_y = 0;
        drawing.marker_area.width = 10;
        // The keys of the marker move buttons.
        drv.accel_keys = "12XC+-DLU";
    }
    object* piece(double x, double y, double w = 2, double h = 2) {
        object* o = add_outline({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
        o->change_class(kClassMarker);
        return o;
    }
    bool prompted(const std::string& text) const {
        const Strings t = transcript();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    static Extents box(const object* o) {
        Extents e;
        object_extents(o, e);
        return e;
    }
};

TEST_F(ArrangeCmd, PackLeftMovesAFreePieceToTheLeftEdge) {
    piece(5, 3);
    start("PackLeft");
    EXPECT_TRUE(prompted("Select marker piece to pack"));
    pick({{5, 3}});
    const Extents e = box(objects()[0]);
    EXPECT_NEAR(e.min_x, 0.0, 1e-9);
    EXPECT_NEAR(e.max_x, 2.0, 1e-9);
    EXPECT_NEAR(e.min_y, 3.0, 1e-9);
    EXPECT_TRUE(prompted("20.0% of material is used"));
    EXPECT_EQ(drv.depth(), 0u);
}

TEST_F(ArrangeCmd, FlipTwiceLeavesThePieceAndLDropsThenPacks) {
    // An L-shaped piece shows a flip.
    object* o = add_outline({{5, 3}, {8, 3}, {8, 4}, {6, 4}, {6, 6}, {5, 6}});
    o->change_class(kClassMarker);
    const Strings before = points_of(o);
    start("Arrange");
    pick({{5, 3}});
    click(5, 3);
    EXPECT_TRUE(prompted("Destination (ESC to quit):"));
    drv.move(6, 3);
    drv.key('+');
    EXPECT_TRUE(prompted("Flipping Vertically"));
    drv.key('+');
    drv.move(5, 3);
    EXPECT_EQ(points_of(objects()[0]), before);
    // 'L' drops the piece where the cursor is and packs it left.
    drv.move(6, 3);
    drv.key('L');
    const Extents e = box(objects()[0]);
    EXPECT_NEAR(e.min_x, 0.0, 1e-9);
    EXPECT_NEAR(e.min_y, 3.0, 1e-9);
    EXPECT_TRUE(prompted("Select pack function or ESC to finish"));
    // Esc after the pack keeps it, and the drawing counts as changed.
    drv.esc();
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_NEAR(box(objects()[0]).min_x, 0.0, 1e-9);
    EXPECT_TRUE(drv.ctx.modified);
    for (object* x : objects()) EXPECT_NE(x->data()->name(), "MoveLine");
}

TEST_F(ArrangeCmd, RotateKeysTurnTheGhostAboutItsCentre) {
    piece(4, 4, 4, 2);
    start("Arrange");
    pick({{4, 4}});
    click(4, 4);
    drv.move(4, 4);
    drv.key('X');
    drv.key('X');
    EXPECT_TRUE(prompted("Rotating to the left (counterclockwise)"));
    const Extents e = box(objects()[0]);
    EXPECT_NEAR(e.max_x - e.min_x, 2.0, 1e-9);
    EXPECT_NEAR(e.max_y - e.min_y, 4.0, 1e-9);
    drv.esc();
}

// Two 10 x 17 pieces half an inch apart on a 58-inch fabric: the second, turned 45
// degrees into its neighbour, goes where it is put.
TEST_F(ArrangeCmd, ATurnedPieceGoesWhereItIsPut) {
    drawing.marker_area.width = 58;
    object* a = piece(0, 0, 10, 17);
    object* b = piece(10.5, 0, 10, 17);
    const Strings a_before = points_of(a);
    start("Arrange");
    pick({{15, 8}});
    click(15, 8);
    drv.move(15, 8);
    drv.key('x');
    // A click a little lower than the base point: turned, the piece reaches below the
    // fabric's edge, and lands at the click brought up onto the fabric.
    drv.move(35, 7);
    click(35, 7);
    drv.esc();
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(points_of(a), a_before);
    const Extents e = box(b);
    EXPECT_NEAR((e.min_x + e.max_x) / 2.0, 35.5, 1e-6) << "the turned piece lands where it is put";
    EXPECT_NEAR(e.min_y, 0.0, 1e-6) << "on the fabric";
    EXPECT_NEAR(e.max_x - e.min_x, 27.0 / std::sqrt(2.0), 1e-6) << "and stays turned";
    EXPECT_FALSE(check::pieces_overlap(a, b));
    EXPECT_FALSE(prompted("Warning: marker pieces overlap"));
}

// With no room there nor on the way, the turn is undone and the prompt says so; the
// piece then moves unturned, as far as it can.
TEST_F(ArrangeCmd, ATurnedPieceWithoutRoomIsTurnedBack) {
    drawing.marker_area.width = 58;
    object* a = piece(0, 0, 10, 17);
    object* b = piece(10.5, 0, 10, 17);
    object* c = piece(21, 0, 40, 58);
    start("Arrange");
    pick({{15, 8}});
    click(15, 8);
    drv.move(15, 8);
    drv.key('x');
    drv.move(35, 8);
    click(35, 8);
    drv.esc();
    EXPECT_TRUE(prompted("The turned piece does not fit there: turn undone"));
    const Extents e = box(b);
    EXPECT_NEAR(e.max_x - e.min_x, 10.0, 1e-6) << "unturned";
    EXPECT_NEAR(e.max_y - e.min_y, 17.0, 1e-6);
    for (const object* o : {a, c}) EXPECT_FALSE(check::pieces_overlap(o, b));
    EXPECT_FALSE(prompted("Warning: marker pieces overlap"));
}

// Whatever arrange command ends on overlapping pieces says so, last.
TEST_F(ArrangeCmd, EveryArrangeCommandSaysWhenPiecesOverlap) {
    for (const char* name : {"Arrange", "AutoArrange", "SelectArrange", "PackUp", "PackDown", "PackLeft"}) {
        SCOPED_TRACE(name);
        while (drawing.first_object) destroy_object(drawing, drawing.first_object);
        piece(1, 1, 3, 3);
        piece(2, 2, 3, 3);
        drv.reporter.clear();
        start(name);
        if (drv.depth() > 0) drv.esc();
        if (drv.depth() > 0) drv.esc();
        ASSERT_EQ(drv.depth(), 0u);
        const Strings t = transcript();
        const bool overlapping = check::pieces_overlap(objects()[0], objects()[1]);
        EXPECT_EQ(std::find(t.begin(), t.end(), "Warning: marker pieces overlap") != t.end(), overlapping);
    }
}

TEST_F(ArrangeCmd, SelectArrangeThenUndoRestoresEveryPiece) {
    std::vector<object*> pieces = {piece(20, 20), piece(30, 25, 3, 3), piece(-5, 40, 1, 4)};
    std::vector<Strings> before;
    for (object* o : pieces) before.push_back(points_of(o));
    start("SelectArrange");
    EXPECT_EQ(drv.depth(), 0u);
    for (object* o : objects()) {
        const Extents e = box(o);
        EXPECT_GE(e.min_x, -1e-9);
        EXPECT_GE(e.min_y, -1e-9);
        EXPECT_LE(e.max_y, 10 + 1e-9);
    }
    const Strings t = transcript();
    EXPECT_NE(std::find_if(t.begin(), t.end(),
                           [](const std::string& l) { return l.find("% of material is used") != std::string::npos; }),
              t.end());
    start("Undo");
    ASSERT_EQ(objects().size(), 3u);
    std::vector<Strings> after;
    for (object* o : objects()) after.push_back(points_of(o));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// A piece the arrangement could not place is never hidden behind a percentage; one the
// user moved out of the marker by hand is simply not counted.
TEST_F(ArrangeCmd, APieceLeftOffTheMarkerIsReportedInPlaceOfTheUsage) {
    drawing.marker_area.width = 20;
    for (const char* command : {"SelectArrange", "AutoArrange"}) {
        SCOPED_TRACE(command);
        drawing.clear();
        drv.reporter.clear();
        piece(40, 0, 4, 4);
        object* tall = piece(50, 0, 3, 25);
        start(command);
        if (drv.depth() != 0u) drv.esc();  // AutoArrange waits for a piece to move
        EXPECT_EQ(drv.depth(), 0u);
        EXPECT_NEAR(box(tall).min_y, 20.0, 1e-9);
        EXPECT_TRUE(prompted("Piece partially out of marker area"));
        const Strings t = transcript();
        EXPECT_EQ(std::find_if(t.begin(), t.end(),
                               [](const std::string& l) { return l.ends_with("% of material is used"); }),
                  t.end());
    }

    // Moved wholly above the marker by hand, the tall piece is outside and the usage shows.
    start("Move");
    pick({{50, 30}});
    click(50, 30);
    click(50, 40);
    EXPECT_NEAR(box(objects()[1]).min_y, 30.0, 1e-9);
    drv.reporter.clear();
    start("PackLeft");
    pick({{0, 18}});
    EXPECT_TRUE(prompted("20.0% of material is used"));
    EXPECT_FALSE(prompted("Piece partially out of marker area"));
}

TEST_F(ArrangeCmd, AutoArrangeEscAtThePickKeepsTheLayout) {
    piece(20, 20);
    start("AutoArrange");
    drv.esc();
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_NEAR(box(objects()[0]).min_x, 0.0, 1e-9);
    EXPECT_TRUE(drv.ctx.modified);
    start("Undo");
    EXPECT_NEAR(box(objects()[0]).min_x, 20.0, 1e-9);
}

TEST_F(ArrangeCmd, AGroupedPieceAndABiasPairNeverLandOnAnotherPiece) {
    // P carries a member N above its right side; Q sits where N would land.
    object* p = piece(10, 0);
    object* n = add_outline({{12.5, 2.5}, {13.5, 2.5}, {13.5, 3.5}, {12.5, 3.5}});
    GroupListType* g = new_group();
    add_to_group(p, g, false);
    add_to_group(n, g, false);
    piece(10, 2.5, 1, 1);
    start("Arrange");
    pick({{10, 0}});
    click(10, 0);
    drv.move(7, 0);
    click(7, 0);
    drv.esc();
    std::vector<const object*> all;
    for (object* o : objects()) all.push_back(o);
    EXPECT_TRUE(check::overlapping_pairs(all).empty());
    // The member moved with its piece, as far as it could.
    EXPECT_LT(box(objects()[0]).min_x, 10.0);
    EXPECT_NEAR(box(objects()[1]).min_x - box(objects()[0]).min_x, 2.5, 1e-9);

    // A bias pair moves together; neither lands on the third piece.
    drawing.clear();
    object* a = piece(10, 0);
    object* b = piece(10, 5);
    a->set_link(b);
    piece(6.5, 5);
    start("Arrange");
    pick({{10, 0}});
    click(10, 0);
    drv.move(6, 0);
    click(6, 0);
    drv.esc();
    all.clear();
    for (object* o : objects()) all.push_back(o);
    EXPECT_TRUE(check::overlapping_pairs(all).empty());
}

}  // namespace
}  // namespace kes::testing
