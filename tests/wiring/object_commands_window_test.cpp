// The real main window of the program, wired as app/ wires it, under the offscreen
// platform: a piece cut with a drawn line, two pieces joined, pieces copied and
// mirrored, and each undone.
#include <gtest/gtest.h>

#include <cmath>

#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

struct ObjectWindow : ProgramWindow {
    ObjectWindow() { open(); }

    // A square of side `size` inches with its first corner at `at`.
    object* square(XY at, double size) {
        object* o = append_new_object(drawing(), kClassOutline);
        for (XY c : {at, XY{at.x, at.y + size}, XY{at.x + size, at.y + size}, XY{at.x + size, at.y}})
            add_point(o, c.x, c.y, kPointVertex);
        return o;
    }
    static double area(const object* o) { return std::fabs(signed_area(o)); }
};

TEST_F(ObjectWindow, CutAPieceWithADrawnLineAndJoinTwoPieces) {
    const XY a = world(300, 300);
    object* piece = square(a, 10.0);
    // A line drawn across the piece with the Line command.
    type_line("Line");
    click_pixel({371, 340});
    click_pixel({371, 110});
    ASSERT_EQ(current_command(ctx()), nullptr);
    ASSERT_EQ(objects().size(), 2u);
    object* line = objects()[1];
    EXPECT_EQ(line->last_point()->kind(), kPointOpen);

    type_line("Cut");
    pick(a);
    pick(world(371, 340));
    ASSERT_EQ(current_command(ctx()), nullptr);
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_EQ(objects()[2], line);
    EXPECT_NEAR(area(objects()[0]) + area(objects()[1]), 100.0, 1e-9);
    EXPECT_GT(area(objects()[0]), 1.0);
    EXPECT_GT(area(objects()[1]), 1.0);

    type_line("Undo");
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_NEAR(area(objects()[0]), 100.0, 1e-9);
    EXPECT_EQ(objects()[0]->first_point()->x(), a.x);
    (void)piece;

    // Two overlapping pieces become their union; Undo brings both back.
    type_line("Erase");
    pick(world(371, 340));
    const XY b{a.x + 5.0, a.y + 5.0};
    square(b, 10.0);
    ASSERT_EQ(objects().size(), 2u);
    type_line("Join");
    pick(a);
    pick({b.x + 10.0, b.y + 10.0});
    ASSERT_EQ(current_command(ctx()), nullptr);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_NEAR(area(objects()[0]), 175.0, 1e-9);
    type_line("Undo");
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_NEAR(area(objects()[0]) + area(objects()[1]), 200.0, 1e-9);
}

TEST_F(ObjectWindow, CopyAndMirrorPiecesAndUndoEach) {
    const XY a = world(300, 300);
    object* piece = square(a, 10.0);

    type_line("Copy");
    pick(a);
    click_pixel({300, 300});
    mouse(QEvent::MouseMove, {450, 280}, Qt::NoButton);
    click_pixel({500, 300});
    ASSERT_EQ(current_command(ctx()), nullptr);
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects()[1], piece);
    const XY d{world(500, 300).x - a.x, 0.0};
    EXPECT_NEAR(objects()[0]->first_point()->x(), a.x + d.x, 1e-9);
    EXPECT_NEAR(objects()[0]->first_point()->y(), a.y, 1e-9);
    EXPECT_EQ(piece->first_point()->x(), a.x);
    type_line("Undo");
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0]->first_point()->x(), a.x);

    // Across the vertical through pixel column 600.
    piece = objects()[0];
    const double m = world(600, 300).x;
    type_line("Mirror");
    pick(a);
    click_pixel({600, 300});
    mouse(QEvent::MouseMove, {600, 250}, Qt::NoButton);
    click_pixel({600, 200});
    ASSERT_EQ(current_command(ctx()), nullptr);
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects()[1], piece);
    EXPECT_NEAR(objects()[0]->first_point()->x(), 2.0 * m - a.x, 1e-9);
    EXPECT_NEAR(objects()[0]->first_point()->y(), a.y, 1e-9);
    EXPECT_NEAR(area(objects()[0]), 100.0, 1e-9);
    for (object* o : objects()) EXPECT_NE(o->data()->name(), "DEMO-ANGLE");
    type_line("Undo");
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0]->first_point()->x(), a.x);
}

}  // namespace
}  // namespace kes
