// The vertex commands through the test driver: prompts, the resulting points, and undo.
#include "commands/vertex_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "command_fixture.h"
#include "model/outline_tools.h"
#include "shell/backup.h"
#include "shell/selection.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;
using Kinds = std::initializer_list<std::tuple<char, double, double>>;

// Shared helpers; the tests that loop over cases build a fresh VertexBase for each case, so no
// case sees another's drawing or undo.
struct VertexBase : CommandFixture {
    // Each tuple gives the point kind letter, which points_of prints again, followed by its
    // coordinates.
    object* outline(Kinds pts) {
        object* o = append_new_object(drawing, kClassOutline);
        for (auto [k, x, y] : pts) add_point(o, x, y, k);
        return o;
    }
    // Counter-clockwise unit-10 square; a pick at (10,0) hits its second point.
    object* square() { return add_outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}); }
    // A run of segments: start, Esc, end, Esc, then the next input completes the pick.
    void pick_run(XY from, XY to) {
        click(from.x, from.y);
        drv.esc();
        click(to.x, to.y);
        drv.esc();
        drv.move(to.x, to.y);
    }
    // Searches the whole transcript, not only the last line, so a prompt still counts once later
    // prompts have followed it.
    bool said(const std::string& text) const {
        const Strings t = transcript();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    void undo() { start("Undo"); }
};

struct Vertex : VertexBase, ::testing::Test {};

// The square as points_of prints it; a test compares to it after undo to show nothing was left
// changed.
const Strings kSquare = {"L(0,0)", "L(10,0)", "L(10,10)", "L(0,10)"};

TEST_F(Vertex, AddVertexOnAStraightSegmentWithItsPreviewAndUndo) {
    object* sq = square();
    start("AddVertex");
    EXPECT_TRUE(said("Select object to add vertex to:"));
    // (5,0.2) is close to the bottom edge, so the segment from (0,0) to (10,0) is picked.
    pick({{5, 0.2}});
    EXPECT_EQ(transcript().back(), "Location for new vertex:");
    drv.move(4, -3);
    EXPECT_EQ(screen.shown(), LedgerScreen::as_set({"line (0.0000,0.0000) (4.0000,-3.0000)",
                                                    "line (10.0000,0.0000) (4.0000,-3.0000)"}))
        << "the live AddLine preview";
    // Answer 1 takes the first entry, "Notch", so the new point gets a single notch.
    drv.reporter.list_answers = {1};
    click(5, -2);
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(drv.reporter.last_list_items,
              (Strings{"Notch", "Double Notch", "Tab", "Wide Tab", "Buttonhole", "None"}));
    EXPECT_EQ(points_of(sq), (Strings{"L(0,0)", "L(5,-2)", "L(10,0)", "L(10,10)", "L(0,10)"}));
    EXPECT_EQ(sq->first_point()->next->data->get_notch(), kNotchSingle);
    // The preview object drawn while placing has been removed, leaving only the square.
    EXPECT_EQ(objects().size(), 1u) << "the preview is gone";
    EXPECT_TRUE(screen.shown().empty());
    undo();
    EXPECT_EQ(points_of(only_object()), kSquare);
}

TEST_F(Vertex, CancellingTheNotchListUndoesTheInsertion) {
    object* sq = square();
    start("AddVertex");
    pick({{5, 0.2}});
    // Answer 0 cancels the notch list, and the cancel takes back the point that was just added.
    drv.reporter.list_answers = {0};
    click(5, -2);
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(points_of(sq), kSquare);
    EXPECT_EQ(objects().size(), 1u);
}

// Worked numbers: a click at 45 degrees puts the new point at (7.07107,7.07107), and each half arc
// gets a control point at distance 10·tan(22.5°) = 4.14214 along the end tangents; at 30 degrees
// the halves span 30° and 60°, giving 10·tan(15°) = 2.67949 and 10·tan(30°) = 5.7735.
TEST_F(Vertex, AddVertexSplitsAQuarterArc) {
    // The arc S (10,0), C (10,10), E (0,10) about the origin, clicked at 45 and 30 degrees.
    struct Case {
        XY click;
        Strings points;
    };
    const double r = 10.0;
    const Case cases[] = {
        {{r * std::sqrt(0.5), r * std::sqrt(0.5)},
         {"X(10,0)", "C(10,4.14214)", "X(7.07107,7.07107)", "C(4.14214,10)", "L(0,10)", "L(0,0)"}},
        {{r * std::sqrt(3.0) / 2, r / 2},
         {"X(10,0)", "C(10,2.67949)", "X(8.66025,5)", "C(5.7735,10)", "L(0,10)", "L(0,0)"}},
    };
    for (const Case& c : cases) {
        VertexBase f;
        object* o = f.outline({{'X', 10, 0}, {'C', 10, 10}, {'L', 0, 10}, {'L', 0, 0}});
        f.start("AddVertex");
        f.pick({{7.1, 7.1}});
        f.drv.move(c.click.x, c.click.y);
        // Answer 6 is "None", so the split point gets no notch.
        f.drv.reporter.list_answers = {6};
        f.click(c.click.x, c.click.y);
        EXPECT_EQ(points_of(o), c.points);
        EXPECT_TRUE(f.screen.shown().empty());
        f.undo();
        EXPECT_EQ(points_of(o), (Strings{"X(10,0)", "C(10,10)", "L(0,10)", "L(0,0)"}));
    }
}

TEST(VertexHelpers, SplitArcAtPointFlatAndMirrored) {
    // A cursor on the line through the centre and the end (v = 0) takes the flat rule:
    // both corners at its distance from the chord, on its side.
    ArcSplit a{{10, 0}, {10, 10}, {0, 10}, {}, {}, {}};
    // The chord from (10,0) to (0,10) is x+y=10, and the cursor (0,5) lies 5/√2 from it; each end
    // moves by (-2.5,-2.5), which is that same distance, so c1 = (7.5,-2.5) and c2 = (-2.5,7.5).
    split_arc_at_point(a, 0, 5);
    EXPECT_NEAR(a.v.x, 0, 1e-12);
    EXPECT_NEAR(a.v.y, 5, 1e-12);
    EXPECT_NEAR(a.c1.x, 7.5, 1e-9);
    EXPECT_NEAR(a.c1.y, -2.5, 1e-9);
    EXPECT_NEAR(a.c2.x, -2.5, 1e-9);
    EXPECT_NEAR(a.c2.y, 7.5, 1e-9);
    // A degenerate arc keeps the preview finite.
    ArcSplit d{{0, 0}, {5, 0}, {10, 0}, {}, {}, {}};
    // For the collinear arc both ends are raised by the cursor's height of 2, giving (0,2) and
    // (10,2), with no division by a zero radius.
    split_arc_at_point(d, 5, 2);
    EXPECT_NEAR(d.c1.x, 0, 1e-12);
    EXPECT_NEAR(d.c1.y, 2, 1e-12);
    EXPECT_NEAR(d.c2.x, 10, 1e-12);
    EXPECT_NEAR(d.c2.y, 2, 1e-12);
}

TEST_F(Vertex, QueuedSelectionsThatCannotBeUsedAreRefused) {
    // A macro can hand AddVertex the open end itself, and Dist a run without its ends.
    object* o = outline({{'L', 0, 0}, {'L', 5, 5}, {'O', 10, 0}});
    for (const char* command : {"AddVertex", "Dist"}) {
        SelectPoint queued(drv.ctx, drawing, FuncOptions{});
        // AddVertex is handed the open end, which starts no segment, and Dist is handed only the
        // first point, so neither selection can be used.
        queued.toggle(o, command == std::string("Dist") ? o->first_point() : o->last_point(), false, 0, {}, true);
        drv.ctx.input_queue.push_selection(drv.ctx.selection_handles.add(&queued));
        drv.reporter.field_answers = {Strings{"20"}};
        start(command);
        drv.move(1, 1);
        EXPECT_EQ(drv.depth(), 0u) << command;
        EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(5,5)", "O(10,0)"})) << command;
        EXPECT_TRUE(said("*Cancel*")) << command;
        // The handle is removed and the selection cleared before queued goes out of scope, so no
        // handle outlives it.
        drv.ctx.selection_handles.remove(&queued);
        queued.clear(false);
    }
}

TEST_F(Vertex, RoundACornerAndStraightenItAgain) {
    object* sq = square();
    start("RoundVertex");
    EXPECT_TRUE(said("Select corner(s) to be converted to curves:"));
    // Rounding (10,0) turns it into the control point of an arc that starts at the previous point,
    // (0,0), which becomes an arc start.
    pick({{10, 0}});
    EXPECT_EQ(points_of(sq), (Strings{"X(0,0)", "C(10,0)", "L(10,10)", "L(0,10)"}));
    EXPECT_TRUE(said("Line converted to arc "));

    start("CornerVertex");
    pick({{10, 0}});
    EXPECT_EQ(points_of(sq), kSquare);
    EXPECT_TRUE(said("Xarc curve converted to line "));
    // The second undo below leaves the arc in place, which shows that undo keeps only the latest
    // change.
    undo();
    EXPECT_EQ(points_of(only_object()), (Strings{"X(0,0)", "C(10,0)", "L(10,10)", "L(0,10)"}));
    undo();
    EXPECT_EQ(points_of(only_object()), (Strings{"X(0,0)", "C(10,0)", "L(10,10)", "L(0,10)"}))
        << "one level of undo";

    start("CornerVertex");
    // (10,10) is a plain corner and not an arc control point, so CornerVertex refuses it but still
    // finishes.
    pick({{10, 10}});
    EXPECT_TRUE(said("Can't alter vertex "));
    EXPECT_EQ(drv.depth(), 0u) << "the command goes on to its end";
}

TEST_F(Vertex, RoundVertexRefusesOpenEndsAndNeighbouringCorners) {
    struct Case {
        Kinds pts;
        std::initializer_list<XY> picks;
    };
    // Each case is refused as a whole: any picked point whose curve would use an open end or an
    // arc point restores the outline.
    const Case cases[] = {
        {{{'L', 0, 0}, {'L', 10, 0}, {'O', 10, 10}}, {{0, 0}}},    // predecessor is the open end
        {{{'L', 0, 0}, {'L', 10, 0}, {'O', 10, 10}}, {{10, 10}}},  // the open end itself
        {{{'L', 0, 0}, {'L', 10, 0}, {'L', 10, 10}, {'L', 0, 10}}, {{10, 0}, {10, 10}}},  // neighbours
        {{{'X', 0, 0}, {'C', 10, 0}, {'L', 10, 10}, {'L', 0, 10}}, {{10, 10}}},  // predecessor a corner
    };
    for (const Case& c : cases) {
        VertexBase f;
        object* o = f.outline(c.pts);
        const Strings before = points_of(o);
        f.start("RoundVertex");
        f.pick(c.picks);
        EXPECT_TRUE(f.said("This point can't be turned into a curve!"));
        EXPECT_EQ(points_of(f.only_object()), before) << "everything restored";
        EXPECT_EQ(f.drv.depth(), 0u);
    }
}

TEST_F(Vertex, DeleteSegmentOfClosedAndOpenOutlines) {
    struct Case {
        Kinds pts;
        XY at;
        std::vector<Strings> after;
    };
    // A closed outline opens at the deleted segment and begins again at its far end, (10,10); an
    // open one splits into two pieces; a segment near the arc removes the whole arc; removing the
    // only segment removes the object.
    const Case cases[] = {
        {{{'L', 0, 0}, {'L', 10, 0}, {'L', 10, 10}, {'L', 0, 10}}, {10, 5},
         {{"L(10,10)", "L(0,10)", "L(0,0)", "O(10,0)"}}},
        {{{'L', 0, 0}, {'L', 10, 0}, {'L', 10, 10}, {'O', 0, 10}}, {10, 5},
         {{"L(0,0)", "O(10,0)"}, {"L(10,10)", "O(0,10)"}}},
        {{{'X', 0, 0}, {'C', 10, 0}, {'L', 10, 10}, {'L', 0, 10}}, {8, 1},
         {{"L(10,10)", "L(0,10)", "O(0,0)"}}},  // the arc goes
        {{{'L', 0, 0}, {'O', 10, 0}}, {5, 0}, {}},  // the last segment: the object goes
    };
    for (const Case& c : cases) {
        VertexBase f;
        object* o = f.outline(c.pts);
        object* other = f.outline({{'L', 50, 50}, {'O', 60, 50}});
        const Strings before = points_of(o);
        f.start("DeleteSegment");
        f.pick({c.at});
        EXPECT_EQ(f.drv.depth(), 0u);
        auto all = f.objects();
        ASSERT_EQ(all.size(), c.after.size() + 1) << before.front();
        for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(points_of(all[i]), c.after[i]) << i;
        // The new pieces take the deleted outline's place, ahead of the other object.
        EXPECT_EQ(all.back(), other) << "the pieces stand where the outline stood";
        f.undo();
        all = f.objects();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(points_of(all[0]), before);
        EXPECT_EQ(all[1], other);
    }
}

TEST_F(Vertex, NotchEveryTypeAndItsDirection) {
    for (int choice = 1; choice <= 6; ++choice) {
        VertexBase f;
        object* sq = f.square();  // counter-clockwise: direction 1
        // The point starts with a tab, so each choice shows that Notch replaces the existing
        // notch.
        sq->first_point()->next->data->set_notch(kNotchTab);
        f.drv.reporter.list_answers = {choice};
        f.start("Notch");
        f.pick({{10, 0}});
        const static_point& p = *sq->first_point()->next->data;
        // Choices 1 to 5 map straight onto the notch value, and 6 ("None") clears it.
        EXPECT_EQ(p.get_notch(), choice == 6 ? kNotchNone : choice) << choice;
        EXPECT_EQ(p.notch_direction(), 1) << choice;
        if (choice == 6) continue;  // NotchDir picks only notched points
        f.start("NotchDir");
        f.pick({{10, 0}});
        EXPECT_EQ(p.notch_direction(), 0);
        f.undo();
        EXPECT_EQ(f.only_object()->first_point()->next->data->notch_direction(), 1);
    }
    // A square with no notch at all, where answer 0 cancels the list.
    VertexBase f;
    object* sq = f.square();
    f.drv.reporter.list_answers = {0};
    f.start("Notch");
    f.pick({{10, 0}});
    EXPECT_EQ(sq->first_point()->next->data->get_notch(), kNotchNone) << "cancelled";
}

TEST_F(Vertex, DistSetsASectionToAnExactLength) {
    // The section from (0,0) to (3,0) has length √2 + 1 + √2 ≈ 3.8284.
    object* o = outline({{'L', 0, 0}, {'L', 1, 1}, {'L', 2, 1}, {'O', 3, 0}});
    drv.reporter.field_answers = {Strings{"5"}};
    start("Dist");
    pick_run({0, 0}, {3, 0});
    EXPECT_EQ(drv.reporter.last_form.caption, "Section Length");
    EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(0.719224,1.56155)", "L(2.28078,1.56155)", "O(3,0)"}));
    // The interior points scale about (1.5,0) by k ≈ 1.5616, so (1,1) moves to (0.719224,1.56155);
    // then 2·√(0.7192² + 1.5616²) + 1.5616 ≈ 5.
    const double k = (std::sqrt(17.0) - 1) / 2;  // the scale about (1.5, 0)
    EXPECT_NEAR(o->first_point()->next->x(), 1.5 - 0.5 * k, 1e-8);
    EXPECT_NEAR(o->first_point()->next->y(), k, 1e-8);
    double length = 0;
    for (const point* p = o->first_point(); p; p = p->next) length += segment_length(o, p);
    EXPECT_NEAR(length, 5.0, 1e-7);
    undo();
    EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(1,1)", "L(2,1)", "O(3,0)"}));
}

TEST_F(Vertex, DistReadsFeetAndInchesInAMetricUnit) {
    // In centimetres, 5 inches, 0 feet 5 inches and 12.7 all give the same result as an answer of
    // 5 in the test above.
    for (const char* answer : {"5\"", "0'5", "12.7"}) {
        VertexBase f;
        f.state.settings.units = kUnitsCentimeters;
        object* o = f.outline({{'L', 0, 0}, {'L', 1, 1}, {'L', 2, 1}, {'O', 3, 0}});
        f.drv.reporter.field_answers = {Strings{answer}};
        f.start("Dist");
        f.pick_run({0, 0}, {3, 0});
        EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(0.719224,1.56155)", "L(2.28078,1.56155)", "O(3,0)"})) << answer;
    }
}

TEST_F(Vertex, DistRefusals) {
    struct Case {
        const char* answer;  // null: cancel
        const char* message;
    };
    // "2" is shorter than the chord of 3 and is refused; an empty answer keeps the shown 3.83; a
    // null answer cancels; 3.8284 is close enough to the current length that nothing moves.
    const Case cases[] = {
        {"2", "Can't make the section\n   that short!"},
        {"", nullptr},  // the shown length (3.83) left unchanged: nothing moves
        {nullptr, nullptr},
        {"3.8284", nullptr},  // within 0.0001 of the length
    };
    for (const Case& c : cases) {
        VertexBase f;
        object* o = f.outline({{'L', 0, 0}, {'L', 1, 1}, {'L', 2, 1}, {'O', 3, 0}});
        if (c.answer) f.drv.reporter.field_answers = {*c.answer ? Strings{c.answer} : Strings{}};
        f.start("Dist");
        f.pick_run({0, 0}, {3, 0});
        EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(1,1)", "L(2,1)", "O(3,0)"})) << (c.answer ? c.answer : "-");
        if (c.answer && !*c.answer) {
            EXPECT_EQ(f.drv.reporter.last_form.fields.at(0).text, "3.83");
        }
        if (c.message) {
            EXPECT_EQ(f.drv.reporter.texts("message"), Strings{c.message});
        } else {
            EXPECT_TRUE(f.drv.reporter.texts("message").empty());
        }
    }

    // Points close to the chord's midpoint cannot make it that long within the bracket.
    VertexBase f;
    // A middle point only 0.01 from the chord is too close to scale out to length 10.
    object* o = f.outline({{'L', 0, 0}, {'L', 1.5, 0.01}, {'O', 3, 0}});
    f.drv.reporter.field_answers = {Strings{"10"}};
    f.start("Dist");
    f.pick_run({0, 0}, {3, 0});
    EXPECT_EQ(points_of(o), (Strings{"L(0,0)", "L(1.5,0.01)", "O(3,0)"}));
    EXPECT_EQ(f.drv.reporter.texts("message"), Strings{"Can't make the section\n   that long!"});

    // One straight segment only tells its length.
    VertexBase g;
    // With a single straight segment, Dist reports the length in a message and asks for no new
    // one; 12.3456 is shown as 12.350000.
    g.outline({{'L', 0, 0}, {'O', 12.3456, 0}});
    g.start("Dist");
    g.pick_run({0, 0}, {12.3456, 0});
    EXPECT_EQ(g.drv.reporter.texts("message"), Strings{"Section Length=12.350000"});
}

TEST_F(Vertex, DelVertexDeletesThePointsAndUndoBringsThemBack) {
    object* sq = square();
    start("DelVertex");
    // Picking two corners deletes both, leaving the two points that were not picked.
    pick({{10, 0}, {10, 10}});
    EXPECT_EQ(points_of(sq), (Strings{"L(0,0)", "L(0,10)"}));
    undo();
    EXPECT_EQ(points_of(only_object()), kSquare);
}

TEST_F(Vertex, AlignMoveAndRotateVertices) {
    object* sq = square();
    start("AlignX");
    EXPECT_TRUE(said("Align on vertical line with what point?"));
    pick({{10, 0}});
    // The second point picked, (0,10), takes the x of the first, (10,0), so it becomes (10,10).
    pick({{0, 10}});
    EXPECT_EQ(points_of(sq), (Strings{"L(0,0)", "L(10,0)", "L(10,10)", "L(10,10)"}));
    undo();
    start("AlignY");
    pick({{10, 10}});
    // AlignY gives the second point picked, (0,0), the y of the first, (10,10), so it becomes
    // (0,10).
    pick({{0, 0}});
    EXPECT_EQ(points_of(only_object()), (Strings{"L(0,10)", "L(10,0)", "L(10,10)", "L(0,10)"}));
    undo();

    start("MoveVertex");
    pick({{10, 10}});
    // The first click sets the base point, and the second click moves the picked vertex by the
    // offset to the destination.
    click(10, 10);
    EXPECT_EQ(transcript().back(), "Destination (ESC to quit):");
    click(12, 13);
    EXPECT_EQ(points_of(only_object()), (Strings{"L(0,0)", "L(10,0)", "L(12,13)", "L(0,10)"}));
    undo();

    start("RotateVertex");
    pick({{10, 0}});
    // The vertex at (10,0) turns 90 degrees counter-clockwise about (0,0), ending at (0,10).
    click(0, 0);
    drv.line("90");
    EXPECT_EQ(points_of(only_object()), (Strings{"L(0,0)", "L(0,10)", "L(10,10)", "L(0,10)"}));
}

}  // namespace
}  // namespace kes::testing
