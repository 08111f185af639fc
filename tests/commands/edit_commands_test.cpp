/*
 * Drives the Move, Copy, Erase, Rotate, Offset and Undo commands through the fixture's driver with
 * scripted clicks, cursor moves, typed lines and Esc. Each test then checks the drawing's objects
 * as point strings, the prompts in the transcript, the driver's command depth and the undo record.
 * Most tests share the two outlines the fixture adds. The Rotate tests that need their own units
 * build a fresh CommandFixture for each case. Undo is checked for the restored points and for the
 * order and identity of the objects around them.
 */
#include "commands/edit_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "command_fixture.h"
#include "shell/backup.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

// The square's first point is (1,0), so a pick there selects it. The triangle at (20,20) is never
// picked, which lets the order and pointer checks see which object changed.
struct Edit : CommandFixture, ::testing::Test {
    object* square = nullptr;
    object* other = nullptr;
    Edit() {
        square = add_outline({{1, 0}, {2, 0}, {2, 1}, {1, 1}});
        other = add_outline({{20, 20}, {21, 20}, {21, 21}});
    }
};

TEST_F(Edit, MoveNeverDriftsAndUndoPutsTheObjectBackInItsPlace) {
    start("Move");
    pick({{1, 0}});
    click(1, 0);
    EXPECT_EQ(transcript().back(), "Destination (ESC to quit):");
    // Cursor moves between the base point and the destination must not add up. The final click at
    // (4,4) places the square by the single offset (3,4) from base (1,0), so L(1,0) becomes
    // L(4,4).
    for (XY p : {XY{5, 5}, XY{-3, 2}, XY{7.25, -1}, XY{0.1, 0.3}}) drv.move(p.x, p.y);
    click(4, 4);
    ASSERT_EQ(objects().size(), 2u);
    object* moved = objects()[0];
    EXPECT_EQ(points_of(moved), (Strings{"L(4,4)", "L(5,4)", "L(5,5)", "L(4,5)"}));
    EXPECT_TRUE(moved->is_not_temporary());
    // A depth of zero means the command has ended and nothing is left on the driver's stack.
    EXPECT_EQ(drv.depth(), 0u);
    const Strings t = transcript();
    EXPECT_NE(std::find(t.begin(), t.end(), "Base point?:"), t.end());
    // The rubber line is gone with the command.
    for (object* o : objects()) EXPECT_NE(o->data()->name(), "MoveLine");

    // Undo puts the original points back at index 0 and leaves the triangle as the same object
    // pointer behind it. It also clears the undo record.
    start("Undo");
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(points_of(objects()[0]), (Strings{"L(1,0)", "L(2,0)", "L(2,1)", "L(1,1)"}));
    EXPECT_EQ(objects()[1], other);
    EXPECT_EQ(drv.ctx.undo_record, nullptr);
}

TEST_F(Edit, EscDuringMoveRestoresTheObject) {
    start("Move");
    pick({{1, 0}});
    click(1, 0);
    drv.move(9, 9);
    drv.esc();
    EXPECT_EQ(points_of(objects()[0]), (Strings{"L(1,0)", "L(2,0)", "L(2,1)", "L(1,1)"}));
    EXPECT_EQ(objects().size(), 2u);
}

TEST_F(Edit, PickStepsPromptAndEscEndsPickingAtOnce) {
    struct Case {
        const char* command;
        std::size_t objects_after;
        const char* last_line;  // at once after Esc, with no mouse move
    };
    // Copy's copies stand in the drawing while the picked objects follow the cursor.
    for (const Case& c : {Case{"Move", 2, "Base point?:"}, Case{"Copy", 3, "Enter a point, <ESC> to cancel: "},
                          Case{"Erase", 1, "Command: "}}) {
        // A command the registry does not find under its upper-cased name is skipped.
        if (!drv.ctx.registry.find(upper_case(c.command))) continue;  // not bound yet
        drv.reporter.events.clear();
        start(c.command);
        EXPECT_EQ(transcript().back(), "Select object, ? for help, <esc>=done: ") << c.command;
        // This point lies on the square's bottom edge and picks it. Esc then ends picking: Move
        // keeps 2 objects, Copy has added its copy for 3, and Erase has removed it, leaving 1.
        click(1.5, 0);
        drv.esc();
        EXPECT_EQ(objects().size(), c.objects_after) << c.command;
        EXPECT_EQ(transcript().back().substr(0, std::string(c.last_line).size()), c.last_line) << c.command;
        // Further Escs end whatever step each command is still in, so every case finishes at depth
        // zero.
        drv.esc();
        if (drv.depth()) drv.esc();
        EXPECT_EQ(drv.depth(), 0u) << c.command;
    }
}

// A typed 90 turns counterclockwise about (0,0): (1,0)→(0,1), (2,0)→(0,2), (2,1)→(-1,2). The same
// result in centimetres shows the typed angle is not read as a length.
TEST_F(Edit, RotateByATypedAngleInEveryUnit) {
    for (int units : {kUnitsDecimalInches, kUnitsCentimeters}) {
        CommandFixture f;
        f.state.settings.units = units;
        f.add_outline({{1, 0}, {2, 0}, {2, 1}});
        f.start("Rotate");
        f.pick({{1, 0}});
        f.click(0, 0);  // centre
        f.drv.line("90");
        EXPECT_EQ(f.drv.depth(), 0u) << units;
        EXPECT_EQ(CommandFixture::points_of(f.only_object()), (Strings{"L(0,1)", "L(0,2)", "L(-1,2)"})) << units;
    }
}

TEST_F(Edit, RotateByAChordLength) {
    struct Case {
        int units;
        const char* typed;
        bool done;
        Strings points;  // of the square's first two points
    };
    // With radius 1, the chord is 2·sin(θ/2). So 2 gives θ=180° and (1,0)→(-1,0). In centimetres
    // 2.54 is 1 inch, so sin(θ/2)=0.5 and θ=60°. 2.0001 is longer than the diameter, so it is
    // refused and nothing moves.
    const Case cases[] = {
        {kUnitsDecimalInches, "2", true, {"L(-1,0)", "L(-2,0)"}},               // the diameter: half a turn
        {kUnitsCentimeters, "2.54", true, {"L(0.5,0.866025)", "L(1,1.73205)"}},  // 1 inch: 60 degrees
        {kUnitsDecimalInches, "2.0001", false, {"L(1,0)", "L(2,0)"}},
    };
    for (const auto& c : cases) {
        CommandFixture f;
        f.state.settings.units = c.units;
        f.add_outline({{1, 0}, {2, 0}, {2, 1}});
        f.start("Rotate");
        f.pick({{1, 0}});
        f.click(0, 0);
        f.click(1, 0);  // base point: radius 1
        f.drv.line(c.typed);
        Strings pts = CommandFixture::points_of(f.only_object());
        pts.resize(2);
        EXPECT_EQ(pts, c.points) << c.typed;
        EXPECT_EQ(f.drv.depth(), 0u);
        const Strings t = f.transcript();
        bool refused = std::find(t.begin(), t.end(), "Can't rotate that far! ") != t.end();
        EXPECT_EQ(refused, !c.done) << c.typed;
    }
}

TEST_F(Edit, RotateRefusesAChordWhenTheBaseIsOnTheCentre) {
    start("Rotate");
    pick({{1, 0}});
    // The base point on the centre gives a radius of zero. The typed chord must then be refused,
    // with the saved copy restored and no NaN coordinates.
    click(3, 3);
    click(3, 3);
    drv.line("0");
    // The cancel put the saved copy back in place of the picked object.
    object* restored = objects()[0];
    EXPECT_EQ(points_of(restored), (Strings{"L(1,0)", "L(2,0)", "L(2,1)", "L(1,1)"}));
    for (point* p = restored->first_point(); p; p = p->next) EXPECT_FALSE(std::isnan(p->x()));
    EXPECT_EQ(drv.depth(), 0u);
}

TEST_F(Edit, RotateByBaseAndEndPoints) {
    start("Rotate");
    pick({{1, 0}});
    click(0, 0);
    // Only the end point's direction from the centre counts, not its distance. The base at (1,0)
    // and the end at (0,3) give 90°, and the moves before the click do not change that.
    click(1, 0);
    drv.move(-1, 1);
    drv.move(0, 5);
    click(0, 3);
    EXPECT_EQ(points_of(square), (Strings{"L(0,1)", "L(0,2)", "L(-1,2)", "L(-1,1)"}));
}

// Erasing the middle object and undoing it must put it back at index 1, between the same square
// and third objects.
TEST_F(Edit, EraseThenUndoKeepsTheOrder) {
    object* third = add_outline({{40, 40}, {41, 40}});
    start("Erase");
    pick({{20, 20}});
    EXPECT_EQ(objects(), (std::vector<object*>{square, third}));
    EXPECT_NE(drv.ctx.undo_record, nullptr);
    const Strings t = transcript();
    EXPECT_NE(std::find(t.begin(), t.end(), " - Erased - "), t.end());
    start("Undo");
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_EQ(objects()[0], square);
    EXPECT_EQ(points_of(objects()[1]), (Strings{"L(20,20)", "L(21,20)", "L(21,21)"}));
    EXPECT_EQ(objects()[2], third);
}

// The offset copy takes the drawing's current colour 1 and current layer 2, not the source's 4 and
// 5. It has an empty name and state 0. The queued field answer 0.5 becomes state.offset_distance.
TEST_F(Edit, OffsetTakesTheCurrentAttributesAndUndoRemovesIt) {
    square->data()->set_colour(4);
    square->data()->set_layer(5);
    state.global.layers[5].on = 1;
    drawing.current_colour = 1;
    state.current_layer = 2;
    drv.reporter.field_answers.push_back(Strings{"0.5"});
    start("Offset");
    pick({{1, 0}});
    EXPECT_EQ(drv.reporter.last_form.caption, "Offset");
    ASSERT_EQ(objects().size(), 3u);
    object* copy = objects()[2];
    EXPECT_EQ(copy->data()->colour(), 1);
    EXPECT_EQ(copy->data()->layer(), 2);
    EXPECT_TRUE(copy->data()->name().empty());
    EXPECT_EQ(copy->data()->state(), 0);
    EXPECT_DOUBLE_EQ(state.offset_distance.inches, 0.5);
    EXPECT_EQ(point_count(copy), 4);
    start("Undo");
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(points_of(objects()[0]), (Strings{"L(1,0)", "L(2,0)", "L(2,1)", "L(1,1)"}));
    EXPECT_EQ(objects()[0]->data()->colour(), 4);
}

// A one-point object is refused with an error. The second pick has no queued field answer, so its
// dialog is cancelled: nothing is added and offset_distance keeps 1.0.
TEST_F(Edit, OffsetRefusesADotAndACancelledDialog) {
    add_outline({{30, 30}});
    start("Offset");
    pick({{30, 30}});
    EXPECT_EQ(drv.reporter.texts("error"), Strings{"Can't offset an object with one point"});
    start("Offset");
    pick({{1, 0}});  // the dialog is cancelled
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_EQ(points_of(objects()[0]), (Strings{"L(1,0)", "L(2,0)", "L(2,1)", "L(1,1)"}));
    EXPECT_EQ(points_of(objects()[2]), (Strings{"L(30,30)"}));
    EXPECT_DOUBLE_EQ(state.offset_distance.inches, 1.0);
}

// Undo with no record changes nothing and reports no usage. In marker mode, the Undo after an
// Erase restores the object and counts one usage report.
TEST_F(Edit, UndoWithoutARecordDoesNothingAndReportsUsageInMarkerMode) {
    start("Undo");
    EXPECT_EQ(objects().size(), 2u);
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(usage_reports, 0);
    start("Erase");
    pick({{20, 20}});
    drawing.marker_mode = true;
    start("Undo");
    EXPECT_EQ(objects().size(), 2u);
    EXPECT_EQ(usage_reports, 1);
}

}  // namespace
}  // namespace kes::testing
