/*
 * Drives the object commands Copy, Mirror, Cut, Join, CloseObj, ToBack, ToFront, ChangeObject,
 * ChangeText and ChangeFont through CommandFixture, and also checks clip_line_to_view directly.
 * start names a command, pick selects objects at points on them, click and drv.move feed the
 * cursor, and drv.esc cancels. Scripted list, field, file and chooser answers replay the user's
 * choices. Every test begins with a colour-4 unit square followed by a far-off triangle. It checks
 * the resulting object order, the point strings, and what Undo restores. drv.depth() of zero means
 * the command has finished.
 */
#include "commands/object_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "command_fixture.h"
#include "commands/attribute_dialogs.h"
#include "model/outline_tools.h"
#include "render/stroke_font.h"
#include "shell/backup.h"
#include "test_dir.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

// square spans (1,0) to (2,1) with colour 4. other is a triangle far enough away that no pick near
// the square reaches it.
struct ObjectCommands : CommandFixture, ::testing::Test {
    object* square = nullptr;
    object* other = nullptr;
    ObjectCommands() {
        // Added first, so square is objects()[0] and other is objects()[1] until a test reorders
        // the drawing.
        square = add_outline({{1, 0}, {2, 0}, {2, 1}, {1, 1}}, 4);
        other = add_outline({{20, 20}, {21, 20}, {21, 21}});
    }
    // The square's untouched points, used wherever a source must come back unchanged after a
    // command or an Undo.
    static const Strings& square_points() {
        static const Strings s{"L(1,0)", "L(2,0)", "L(2,1)", "L(1,1)"};
        return s;
    }
    // Turning the last point into kPointOpen makes the outline an open line. Its last point then
    // prints with O instead of L.
    object* add_line(std::initializer_list<XY> pts) {
        object* o = add_outline(pts);
        o->last_point()->data->set_kind(kPointOpen);
        return o;
    }
    // A text object is a single vertex anchoring the string, with text and height stored on its
    // data.
    object* add_text(XY at, const char* text, double height) {
        object* t = append_new_object(drawing, kClassText);
        add_point(t, at.x, at.y, kPointVertex);
        t->data()->set_text(text);
        t->data()->set_height(height);
        return t;
    }
};

// While dragging, the picked square itself moves: at (6,6) it is offset by (5,6) from its first
// point (1,0). The second click at (4,4) gives an offset of (3,4), which lands on the copy. The
// square returns to its place and the copy is inserted at index 0.
TEST_F(ObjectCommands, CopyPutsEachCopyBeforeItsSourceAndUndoRemovesIt) {
    start("Copy");
    pick({{1, 0}});
    click(1, 0);
    // The picked object follows the cursor while the copy stands still.
    drv.move(6, 6);
    EXPECT_EQ(points_of(square), (Strings{"L(6,6)", "L(7,6)", "L(7,7)", "L(6,7)"}));
    drv.move(3, 3);
    click(4, 4);
    EXPECT_EQ(drv.depth(), 0u);
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_EQ(objects()[1], square);
    EXPECT_EQ(objects()[2], other);
    object* copy = objects()[0];
    EXPECT_EQ(points_of(square), square_points());
    EXPECT_EQ(points_of(copy), (Strings{"L(4,4)", "L(5,4)", "L(5,5)", "L(4,5)"}));
    EXPECT_EQ(copy->data()->colour(), 4);
    EXPECT_EQ(copy->data()->state(), 0);

    start("Undo");
    EXPECT_EQ(objects().size(), 2u);
    EXPECT_EQ(points_of(objects()[0]), square_points());
}

// Esc during the drag puts the square back and adds nothing. A second click on the base point
// (1,0) gives a zero offset, so the copy matches its source point for point.
TEST_F(ObjectCommands, CopyWithoutOffsetAndCancelledCopy) {
    start("Copy");
    pick({{1, 0}});
    click(1, 0);
    drv.move(8, 8);
    drv.esc();
    EXPECT_EQ(drv.depth(), 0u);
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(points_of(objects()[0]), square_points());
    EXPECT_EQ(objects()[1], other);

    start("Copy");
    pick({{1, 0}});
    click(1, 0);
    drv.move(3, 3);
    click(1, 0);
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_EQ(points_of(objects()[0]), square_points());
    EXPECT_EQ(points_of(objects()[1]), square_points());
}

// The square's first point gets an arrow of (0.5,0.25) and a single notch with direction 0, so the
// test can check how each is reflected. Expected order: square image, square, other, text image,
// text.
TEST_F(ObjectCommands, MirrorReflectsPointsArrowsNotchesAndTexts) {
    point* p = square->first_point();
    p->data->new_arrow(0.5, 0.25, "", drv.reporter);
    p->data->set_notch(kNotchSingle);
    p->data->set_notch_direction(0);
    object* text = add_text({1, 3}, "AB", 1.0);
    start("Mirror");
    pick({{1, 0}, {1, 3}});
    click(3, 0);
    // This cursor position between the clicks plays no part in the result. The mirror line runs
    // through the two clicked points.
    drv.move(3, 5);
    click(3, 1);  // the vertical x = 3
    EXPECT_EQ(drv.depth(), 0u);
    ASSERT_EQ(objects().size(), 5u);
    // Each image just before its source; the sources are unchanged.
    EXPECT_EQ(objects()[1], square);
    EXPECT_EQ(objects()[2], other);
    EXPECT_EQ(objects()[4], text);
    EXPECT_EQ(points_of(square), square_points());
    object* image = objects()[0];
    // Across x = 3 each x becomes 6 - x: (1,0) goes to (5,0) and (2,1) goes to (4,1).
    EXPECT_EQ(points_of(image), (Strings{"L(5,0)", "L(4,0)", "L(4,1)", "L(5,1)"}));
    ASSERT_NE(image->first_point()->arrow(), nullptr);
    // Across a vertical line the arrow's dx changes sign and dy stays, and the notch direction
    // turns from 0 to 1.
    EXPECT_DOUBLE_EQ(image->first_point()->arrow()->get_dx(3), -0.5);
    EXPECT_DOUBLE_EQ(image->first_point()->arrow()->get_dy(3), 0.25);
    EXPECT_EQ(image->first_point()->data->notch_direction(), 1);
    // "AB" at height 1 is 1.2 wide: its image reads forwards from the far end.
    object* text_image = nullptr;
    for (object* o : objects())
        if (o != text && o->kind() == kKindText) text_image = o;
    ASSERT_NE(text_image, nullptr);
    // The text spans x = 1 to 2.2 and mirrors to 3.8 to 5, so its anchor moves to 3.8 with the
    // angle left at 0.
    EXPECT_EQ(points_of(text_image), (Strings{"L(3.8,3)"}));
    EXPECT_NEAR(text_image->data()->angle(), 0.0, 1e-12);

    // One Undo removes both images at once.
    start("Undo");
    EXPECT_EQ(objects().size(), 3u);
}

// Across y = x, (2,0) becomes (0,2), while (1,1) and (3,3) lie on the line and stay put. The image
// goes in at index 2, just ahead of tri.
TEST_F(ObjectCommands, MirrorAcrossADiagonalKeepsPointsOnTheLine) {
    object* tri = add_outline({{2, 0}, {1, 1}, {3, 3}});
    start("Mirror");
    pick({{2, 0}});
    click(0, 0);
    click(1, 1);
    ASSERT_EQ(objects().size(), 4u);
    EXPECT_EQ(objects()[3], tri);
    EXPECT_EQ(points_of(objects()[2]), (Strings{"L(0,2)", "L(1,1)", "L(3,3)"}));
}

// Esc after the first axis click adds nothing and leaves no undo record. No object named
// "DEMO-ANGLE" remains, and a later Undo has nothing to take back.
TEST_F(ObjectCommands, CancelledMirrorLeavesNothingBehind) {
    start("Mirror");
    pick({{1, 0}});
    click(3, 0);
    drv.move(4, 4);
    drv.esc();
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(objects().size(), 2u);
    EXPECT_EQ(drv.ctx.undo_record, nullptr);
    for (object* o : objects()) EXPECT_NE(o->data()->name(), "DEMO-ANGLE");
    start("Undo");
    EXPECT_EQ(objects().size(), 2u);
}

// The view is 0 to 10 and the fourth argument is 1.0. Every clipped line spans the view inset by
// 1, from 1 to 9, and keeps a before b along the line's direction. A line that misses the view and
// one with no length both come out as the inset diagonal (1,1) to (9,9).
TEST_F(ObjectCommands, ClipLineToView) {
    const WorldRect view{0, 0, 10, 10};
    struct Case {
        XY a, b, want_a, want_b;
    };
    const Case cases[] = {
        {{5, 5}, {5, 6}, {5, 1}, {5, 9}},
        {{5, 6}, {5, 5}, {5, 9}, {5, 1}},
        {{2, 2}, {3, 3}, {1, 1}, {9, 9}},
        {{0, 20}, {1, 20}, {1, 1}, {9, 9}},   // misses the view
        {{4, 4}, {4, 4}, {1, 1}, {9, 9}},     // no direction
        {{-5, 5}, {15, 5}, {1, 5}, {9, 5}},
    };
    for (const Case& c : cases) {
        XY a = c.a, b = c.b;
        clip_line_to_view(a, b, view, 1.0);
        EXPECT_NEAR(a.x, c.want_a.x, 1e-12);
        EXPECT_NEAR(a.y, c.want_a.y, 1e-12);
        EXPECT_NEAR(b.x, c.want_b.x, 1e-12);
        EXPECT_NEAR(b.y, c.want_b.y, 1e-12);
    }
}

// A 4 x 4 piece of colour 6 is cut by the vertical line x = 2. Each half is 2 x 4, an area of 8,
// and keeps colour 6. The order becomes square, other, half, half, cutter. Undo puts the piece
// back at index 2.
TEST_F(ObjectCommands, CutClosedAndOpenPiecesAndUndo) {
    object* piece = add_outline({{0, 10}, {0, 14}, {4, 14}, {4, 10}}, 6);
    object* cutter = add_line({{2, 9}, {2, 15}});
    start("Cut");
    pick({{0, 10}});
    pick({{2, 9}});
    EXPECT_EQ(drv.depth(), 0u);
    // The piece is gone, its halves in its place; the cutter stays.
    ASSERT_EQ(objects().size(), 5u);
    EXPECT_EQ(objects()[4], cutter);
    for (int i : {2, 3}) {
        EXPECT_EQ(objects()[static_cast<std::size_t>(i)]->data()->colour(), 6);
        EXPECT_NEAR(std::fabs(signed_area(objects()[static_cast<std::size_t>(i)])), 8.0, 1e-9);
    }
    EXPECT_TRUE(cutter->is_not_temporary());
    start("Undo");
    ASSERT_EQ(objects().size(), 4u);
    EXPECT_EQ(points_of(objects()[2]), (Strings{"L(0,10)", "L(0,14)", "L(4,14)", "L(4,10)"}));
    (void)piece;

    // An open line cut by another: the pieces follow the line, the line goes.
    object* line = add_line({{0, 30}, {10, 30}});
    add_line({{3, 29}, {3, 31}});
    start("Cut");
    pick({{0, 30}});
    pick({{3, 29}});
    std::vector<std::string> got;
    for (object* o : objects())
        if (o->first_point()->y() == 30) got.push_back(points_of(o).front() + points_of(o).back());
    EXPECT_EQ(got, (Strings{"L(0,30)O(3,30)", "L(3,30)O(10,30)"}));
    (void)line;
}

// A single-point dot cannot be cut with, so the drawing keeps its three objects in order and three
// prompts explain why. Equal busy and normal counts show that every busy indicator was followed by
// a return to normal.
TEST_F(ObjectCommands, FailedCutChangesNothing) {
    object* dot = add_outline({{5, 5}});
    start("Cut");
    pick({{1, 0}});
    pick({{5, 5}});
    EXPECT_EQ(drv.depth(), 0u);
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_EQ(points_of(objects()[0]), square_points());
    EXPECT_EQ(points_of(objects()[2]), (Strings{"L(5,5)"}));
    (void)dot;
    EXPECT_TRUE(drv.reporter.has("prompt", "Error in cut/join function - dot selected"));
    EXPECT_TRUE(drv.reporter.has("prompt", "Sorry, can't perform cut/join with these objects."));
    EXPECT_TRUE(drv.reporter.has("prompt", "Make sure they overlap but don't cross themselves."));
    EXPECT_EQ(drv.reporter.texts("busy").size(), drv.reporter.texts("normal").size());
}

// The unit square (area 1) and the 1.5 x 1.5 square (area 2.25) overlap in a 0.5 x 0.5 corner
// (area 0.25), so the union has area 3. It takes index 0 and the first pick's colour 4.
TEST_F(ObjectCommands, JoinPiecesAndLinesAndUndo) {
    add_outline({{1.5, 0.5}, {3, 0.5}, {3, 2}, {1.5, 2}});
    start("Join");
    pick({{1, 0}});
    pick({{3, 2}});
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects()[1], other);
    EXPECT_NEAR(std::fabs(signed_area(objects()[0])), 1.0 + 2.25 - 0.25, 1e-9);
    EXPECT_EQ(objects()[0]->data()->colour(), 4);
    start("Undo");
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_EQ(points_of(objects()[0]), square_points());

    // The two lines share the endpoint (1,40). Before the join the drawing holds five objects:
    // square, other, the outline added above, and the two lines. The joined line replaces both at
    // index 3, and Undo restores the first line there.
    add_line({{0, 40}, {1, 40}});
    add_line({{1, 40}, {1, 41}});
    start("Join");
    pick({{0, 40}});
    pick({{1, 41}});
    ASSERT_EQ(objects().size(), 4u);
    EXPECT_EQ(points_of(objects()[3]), (Strings{"L(0,40)", "L(1,40)", "O(1,41)"}));
    start("Undo");
    ASSERT_EQ(objects().size(), 5u);
    EXPECT_EQ(points_of(objects()[3]), (Strings{"L(0,40)", "O(1,40)"}));
}

// After CloseObj the last point prints L instead of O. ToBack moves the pick to index 0 and
// ToFront moves it to the end. Undo reverses only the latest ToFront, leaving the square at index
// 2 again.
TEST_F(ObjectCommands, CloseObjToFrontAndToBack) {
    object* line = add_line({{0, 5}, {1, 5}, {1, 6}});
    start("CloseObj");
    pick({{0, 5}});
    EXPECT_EQ(points_of(line), (Strings{"L(0,5)", "L(1,5)", "L(1,6)"}));

    EXPECT_EQ(objects(), (std::vector<object*>{square, other, line}));
    start("ToBack");
    pick({{0, 5}});
    EXPECT_EQ(objects(), (std::vector<object*>{line, square, other}));
    start("ToFront");
    pick({{1, 0}});
    EXPECT_EQ(objects(), (std::vector<object*>{line, other, square}));
    start("ToFront");
    pick({{0, 5}});
    EXPECT_EQ(objects(), (std::vector<object*>{other, square, line}));
    start("Undo");
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_EQ(points_of(objects()[2]), square_points());
}

// The first list answer chooses the attribute: 1 colour, 2 pattern, 3 layer, 4 line type, and 0
// nothing. For the layer, a second list answer picks the layer, 1-based, so answer 5 gives layer 4
// and 0 changes nothing. The dimension is picked as well: the pattern case shows that it keeps
// fill pattern 0.
TEST_F(ObjectCommands, ChangeObjectAppliesTheChoiceAndACancelChangesNothing) {
    ScriptedAttributeDialogs dialogs;
    env.attribute_dialogs = &dialogs;
    drawing.current_colour = 2;
    object* dim = append_new_object(drawing, kClassOutline);
    dim->data()->set_kind(kKindDimension);
    for (XY p : {XY{5, 5}, XY{6, 5}, XY{6, 6}}) add_point(dim, p.x, p.y, kPointVertex);

    struct Case {
        const char* name;
        std::vector<int> lists;  // answers of the list dialogs
        std::function<bool(ChooserForm&)> chooser;
        int colour, pattern, layer, line;  // of the square afterwards
        int dim_pattern;
        const char* prompt;
    };
    const Case cases[] = {
        {"colour", {1}, ScriptedAttributeDialogs::choose(9), 9, 0, 0, 0, 0, "LIGHTBLUE selected "},
        {"pattern skips dimensions", {2}, ScriptedAttributeDialogs::choose(3), 4, 3, 0, 0, 0, "LTSLASH selected "},
        {"layer", {3, 5}, nullptr, 4, 0, 4, 0, 0, nullptr},
        {"line type", {4}, ScriptedAttributeDialogs::choose(2), 4, 0, 0, 2, 0, nullptr},
        {"cancelled colour", {1}, ScriptedAttributeDialogs::cancel(), 4, 0, 0, 0, 0, nullptr},
        {"no layer", {3, 0}, nullptr, 4, 0, 0, 0, 0, nullptr},
        {"nothing chosen", {0}, nullptr, 4, 0, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same attributes. square and dim are re-read from objects()
        // afterwards, since the command may leave different objects in their places.
        square->data()->set_colour(4);
        square->data()->set_fill_pattern(0);
        square->data()->set_layer(0);
        square->data()->set_line_type(0);
        dim->data()->set_fill_pattern(0);
        drv.reporter.clear();
        drv.reporter.list_answers = c.lists;
        dialogs.choosers.clear();
        if (c.chooser) dialogs.choosers.push_back(c.chooser);
        start("ChangeObject");
        pick({{1, 0}, {5, 5}});
        EXPECT_EQ(drv.depth(), 0u);
        object* sq = objects()[0];
        EXPECT_EQ(sq->data()->colour(), c.colour);
        EXPECT_EQ(sq->data()->fill_pattern(), c.pattern);
        EXPECT_EQ(sq->data()->layer(), c.layer);
        EXPECT_EQ(sq->data()->line_type(), c.line);
        EXPECT_EQ(objects()[2]->data()->fill_pattern(), c.dim_pattern);
        if (c.prompt) {
            EXPECT_TRUE(drv.reporter.has("prompt", c.prompt)) << ::testing::PrintToString(transcript());
        }
        // Only the picked objects change: the drawing's current colour, fill pattern and line type
        // stay as they were.
        EXPECT_EQ(drawing.current_colour, 2);
        EXPECT_EQ(drawing.current_fill_pattern, 0);
        EXPECT_EQ(drawing.current_line_type, 0);
        square = sq;
        dim = objects()[2];
    }
    EXPECT_EQ(drv.reporter.last_list_items, (Strings{"Color", "Pattern", "Layer", "Line Type"}));
}

// Each chooser of Change Object opens on the first picked object's own value, so OK or
// Enter alone leaves it as it is: every layer of the table, and the three choosers.
TEST_F(ObjectCommands, ChangeObjectOpensOnThePickedValue) {
    // The drawing's current values (2, 1, 3) differ from the square's, so a chooser that opened on
    // the current values instead of the picked object's would be caught.
    ScriptedAttributeDialogs dialogs;
    env.attribute_dialogs = &dialogs;
    drawing.current_colour = 2;
    drawing.current_fill_pattern = 1;
    drawing.current_line_type = 3;
    for (int layer = 0; layer < static_cast<int>(state.global.layers.size()); ++layer) {
        square->data()->set_layer(layer);
        // Answer 3 opens the layer list, and 0 then leaves it without a change. last_list_current
        // records where the list opened, which is one above the 0-based layer.
        drv.reporter.list_answers = {3, 0};
        start("ChangeObject");
        pick({{1, 0}});
        EXPECT_EQ(drv.reporter.last_list_current, layer + 1) << "layer " << layer;
        square = objects()[0];
    }
    square->data()->set_colour(9);
    square->data()->set_fill_pattern(5);
    square->data()->set_line_type(2);
    const struct {
        int list;
        int start;
    } choosers[] = {{1, 9}, {2, 5}, {4, 2}};
    for (const auto& c : choosers) {
        int opened_on = -1;
        // The chooser records its starting value and returns true, which is OK without a new
        // choice, so the square's values must stay 9, 5 and 2.
        dialogs.choosers = {[&opened_on](ChooserForm& f) {
            opened_on = f.start();
            return true;
        }};
        drv.reporter.list_answers = {c.list};
        start("ChangeObject");
        pick({{1, 0}});
        EXPECT_EQ(opened_on, c.start) << "chooser " << c.list;
        square = objects()[0];
        EXPECT_EQ(square->data()->colour(), 9);
        EXPECT_EQ(square->data()->fill_pattern(), 5);
        EXPECT_EQ(square->data()->line_type(), 2);
    }
}

// A std::nullopt field answer cancels the form and changes nothing. "90" is taken in degrees and
// stored as pi/2 radians. A height of "0" leaves the text as it was, even its string.
TEST_F(ObjectCommands, ChangeTextAndChangeFont) {
    object* text = add_text({5, 5}, "Old", 0.5);
    drv.reporter.field_answers = {std::nullopt};
    start("ChangeText");
    pick({{5, 5}});
    text = objects()[2];
    EXPECT_EQ(text->data()->text(), "Old");
    EXPECT_DOUBLE_EQ(text->data()->height(), 0.5);

    drv.reporter.field_answers = {std::vector<std::string>{"New", "2", "90"}};
    start("ChangeText");
    pick({{5, 5}});
    EXPECT_EQ(drv.reporter.last_form.caption, "Enter Text Info");
    text = objects()[2];
    EXPECT_EQ(text->data()->text(), "New");
    EXPECT_DOUBLE_EQ(text->data()->height(), 2.0);
    EXPECT_NEAR(text->data()->angle(), kPi / 2, 1e-12);

    drv.reporter.field_answers = {std::vector<std::string>{"Zero", "0", "0"}};
    start("ChangeText");
    pick({{5, 5}});
    EXPECT_EQ(objects()[2]->data()->text(), "New");

    // list_stroke_fonts must find fonts in KES_DATA_DIR before ChangeFont can load one. The
    // table's text_font_slot must be the same after the font is assigned.
    StrokeFontTable fonts(drv.reporter);
    ASSERT_GT(fonts.list_stroke_fonts(KES_DATA_DIR), 0);
    env.fonts = &fonts;
    const int slot = fonts.text_font_slot;
    drv.reporter.file_answers = {std::filesystem::path(KES_DATA_DIR) / "GOTH.CHR"};
    start("ChangeFont");
    // The square is picked along with the text, but only the text gets the font. A later
    // std::nullopt file answer leaves GOTH.CHR in place.
    pick({{5, 5}, {1, 0}});
    EXPECT_EQ(objects()[2]->data()->font(), "GOTH.CHR");
    EXPECT_EQ(fonts.text_font_slot, slot);
    EXPECT_TRUE(drv.reporter.has("prompt", "Assigning new font GOTH.CHR "));
    drv.reporter.file_answers = {std::nullopt};
    start("ChangeFont");
    pick({{5, 5}});
    EXPECT_EQ(objects()[2]->data()->font(), "GOTH.CHR");
}

}  // namespace
}  // namespace kes::testing
