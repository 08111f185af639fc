// Commands run through the engine with real selections and undo records: picks by click
// and window, commit, cancel and Undo, with the drawing compared attribute by attribute.
#include <gtest/gtest.h>

#include "model/groups.h"
#include "shell/backup.h"
#include "shell/selection.h"
#include "tests/shell/shell_driver.h"

namespace kes {
namespace {

using testing::DrawingDriver;

// Changes everything its first set picked: objects get colour 9 and move right by 1,
// points (outline or plaid) move right by 1.
void change_picked(SelBackup& sb) {
    // An item carries either a point or an object; point items are moved through their data and
    // skipped, so item_object is only read when item_point is null.
    for (Select* s : sb.selection->items) {
        if (s->item_point) {
            s->item_point->data->set_x(s->item_point->x() + 1);
            continue;
        }
        s->item_object->data()->set_colour(9);
        // Walks the object's point list through next until it ends, moving every point the same
        // distance.
        for (point* p = s->item_object->first_point(); p; p = p->next) p->data->set_x(p->x() + 1);
    }
}

// "Change" changes its pick and is done; "Try" changes it and waits for a point, where
// Esc cancels it.
void add_commands(DrawingDriver& d, FuncSelEnum kind, FuncOptions opts = {}) {
    // The ChangeOfTheThirdObject test expects ctx.modified to be set once this command is done.
    TFunction& change = d.add({.name = "Change", .flow = fSel, .option = opts, .sel_one = kind, .changed_when_done = true});
    change.OnSelOne = [](TFunction&, SelBackup& sb, bool&) { change_picked(sb); };
    // Shares Change's handler, so the two commands differ only in flow and flags; the tests expect
    // Try, unlike Change, to still be on top after the pick, so that Esc can cancel it.
    TFunction& t = d.add({.name = "Try", .flow = fSelMove, .option = opts, .sel_one = kind});
    t.OnSelOne = change.OnSelOne;
    // Always picks objects, whatever kind the other commands use, and deletes the picks only in
    // OnDone, after the pick is finished.
    TFunction& erase = d.add({.name = "Erase", .flow = fSel, .sel_one = fSelectObj});
    erase.OnDone = [](TFunction&, SelBackup& sb, SelBackup&, SelBackup&, bool&) { sb.selection->delete_items(false, 0); };
    // Two inputs: the first makes a temporary one-point outline, and the second appends an open
    // point to it.
    TFunction& line = d.add({.name = "Line", .flow = fMoveMove, .changed_when_done = true});
    // Captures the driver by reference to create the outline; the driver outlives every command
    // added to it.
    line.OnInputOne = [&d](TFunction& f, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
        f.work_object = d.outline("Line", {{x, y}});
        f.work_object->set_temporary();
    };
    line.OnInputTwo = [](TFunction& f, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
        add_point(f.work_object, x, y, kPointOpen);
    };
}

// Called after the clicks of a pick; afterwards Change has finished, while Try stays on top
// waiting for a point.
void end_pick(DrawingDriver& d) {
    d.esc();
    d.move(100, 100);  // the next input completes the pick step
}

// After two clicks the new outline follows A in the drawing order and is no longer temporary; Undo
// must restore the drawing exactly.
TEST(UndoScenario, LineThenUndo) {
    DrawingDriver d;
    add_commands(d, fSelectObj);
    d.square("A", 0, 0);
    const std::string before = d.snapshot();
    d.line("line");
    d.click_at(1, 1);
    d.click_at(5, 5);
    EXPECT_EQ(d.order(), "A Line");
    EXPECT_TRUE(d.find("Line")->is_not_temporary());
    ASSERT_TRUE(undo_last_command(d.ctx));
    EXPECT_EQ(d.snapshot(), before);
}

TEST(UndoScenario, ChangeOfTheThirdObjectThenUndo) {
    DrawingDriver d;
    add_commands(d, fSelectObj);
    // n[0] - 'A' runs 0 to 3, placing A, B, C and D at x = 0, 20, 40 and 60, so the click at (40,
    // 0) picks C.
    for (const char* n : {"A", "B", "C", "D"}) d.square(n, 20.0 * (n[0] - 'A'), 0);
    const std::string before = d.snapshot();
    d.line("change");
    d.click_at(40, 0);
    end_pick(d);
    // No command remains on top: Change finished as soon as its pick was complete.
    EXPECT_EQ(d.top(), nullptr);
    EXPECT_EQ(d.find("C")->data()->colour(), 9);
    EXPECT_TRUE(d.ctx.modified);
    EXPECT_TRUE(undo_last_command(d.ctx));
    EXPECT_EQ(d.snapshot(), before);
    EXPECT_EQ(d.order(), "A B C D");
}

TEST(UndoScenario, EraseByWindowThenUndoKeepsTheOrder) {
    DrawingDriver d;
    add_commands(d, fSelectObj);
    d.square("A", 0, 0);
    d.square("B", 2, 0);
    d.square("C", 20, 0);
    const std::string before = d.snapshot();
    d.line("erase");
    // Switches the pick to a window from (-1, -1) to (4, 2); the expected order "C" shows that A
    // at 0 and B at 2 are both taken.
    d.line("W");
    d.click_at(-1, -1);
    d.click_at(4, 2);
    end_pick(d);
    EXPECT_EQ(d.order(), "C");
    EXPECT_TRUE(undo_last_command(d.ctx));
    EXPECT_EQ(d.snapshot(), before);
}

// Clicking B, a member of group G with A, erases both, leaving only X; Undo must bring back A, B
// and their group.
TEST(UndoScenario, EraseOfAGroupMemberBringsBackTheGroup) {
    DrawingDriver d;
    add_commands(d, fSelectObj);
    object* a = d.square("A", 0, 0);
    d.square("X", 10, 0);
    object* b = d.square("B", 20, 0);
    GroupListType* g = new_group();
    g->set_name("G", d.reporter);
    add_to_group(a, g, false);
    add_to_group(b, g, false);
    const std::string before = d.snapshot();
    d.line("erase");
    d.click_at(20, 0);
    end_pick(d);
    EXPECT_EQ(d.order(), "X");
    EXPECT_TRUE(undo_last_command(d.ctx));
    EXPECT_EQ(d.snapshot(), before);
}

TEST(UndoScenario, OnlyTheLastCommandCanBeUndone) {
    DrawingDriver d;
    add_commands(d, fSelectObj);
    d.square("A", 0, 0);
    d.square("B", 20, 0);
    d.line("change");
    d.click_at(0, 0);
    end_pick(d);
    const std::string after_first = d.snapshot();
    d.line("change");
    d.click_at(20, 0);
    end_pick(d);
    EXPECT_TRUE(undo_last_command(d.ctx));
    EXPECT_EQ(d.snapshot(), after_first);
    // A single Undo used up the only record, so a second one finds nothing and returns false.
    EXPECT_FALSE(undo_last_command(d.ctx));
}

TEST(UndoScenario, CancelPutsBackABiasPairOnce) {
    DrawingDriver d;
    add_commands(d, fSelectObj);
    object* a = d.square("A", 0, 0);
    d.square("X", 10, 0);
    object* p = d.square("P", 20, 0);
    // Links A to P; only A is picked, yet the cancel must restore P as well, once, and still
    // linked.
    a->set_link(p);
    const std::string before = d.snapshot();
    d.line("try");
    d.click_at(0, 0);
    end_pick(d);
    ASSERT_EQ(d.top()->Name, "Try");
    // Changes P directly, outside the pick, while Try waits for its point.
    d.find("P")->data()->set_colour(7);  // a handler may change the partner too
    d.esc();
    EXPECT_EQ(d.top(), nullptr);
    EXPECT_EQ(d.snapshot(), before) << "A and P once each, linked, as they were";
    // A cancelled command leaves no undo record behind.
    EXPECT_EQ(d.ctx.undo_record, nullptr);
}

TEST(UndoScenario, CancelOfAWindowPick) {
    DrawingDriver d;
    add_commands(d, fSelectObj);
    d.square("A", 0, 0);
    d.square("B", 2, 0);
    d.square("C", 20, 0);
    const std::string before = d.snapshot();
    d.line("try");
    d.line("W");
    d.click_at(-1, -1);
    d.click_at(4, 2);
    end_pick(d);
    d.esc();
    EXPECT_EQ(d.snapshot(), before);
}

struct KindCase {
    FuncSelEnum kind;
    FuncOptions opts;
    std::vector<XY> clicks;
    // Set for segment kinds, where a single Esc after all clicks would not end each segment.
    bool esc_each = false;  // a segment's start and end are each ended by Esc
};

// Every kind of selection: pick, change, commit, Undo; and pick, change, cancel.
TEST(UndoScenario, EveryKindCommitsAndCancelsExactly) {
    // Clicks hit what each kind picks: A's corner and edge, B, group member G1, marker M, and the
    // plaid point at (61, 1). fSelectPlaid and fSelectOnePlaid share that click.
    const KindCase cases[] = {
        {fSelectObj, {}, {{0, 0}, {20, 0}}},
        {fSelectOneObj, {}, {{20, 0}}},
        {fSelectOneGroup, {fHideNoGroup}, {{40, 0}}},
        {fSelectOneMarkerPiece, {fHideNoMarker}, {{60, 0}}},
        {fSelectPoint, {}, {{0, 0}, {20, 1}}},
        {fSelectOnePoint, {}, {{1, 1}}},
        {fSelectOneSegment, {}, {{0.5, 0}}},
        {fSelectSegment, {}, {{0, 0}, {1, 1}}, true},
        {fSelectOnePlaid, {}, {{61, 1}}},
        {fSelectPlaid, {}, {{61, 1}}},
    };
    // First pass: Change commits and Undo reverts it; second pass: Try changes its picks and Esc
    // cancels it. Both passes must end at the starting snapshot.
    for (bool cancel : {false, true}) {
        for (const auto& c : cases) {
            DrawingDriver d;
            add_commands(d, c.kind, c.opts);
            d.square("A", 0, 0);
            d.square("B", 20, 0);
            object* g1 = d.square("G1", 40, 0);
            object* g2 = d.square("G2", 44, 0);
            GroupListType* g = new_group();
            g->set_name("G", d.reporter);
            add_to_group(g1, g, false);
            add_to_group(g2, g, false);
            // A marker-class outline carrying two plaid points; only the one at (61, 1) is made
            // active.
            object* m = d.outline("M", {{60, 0}, {62, 0}, {62, 2}}, kClassMarker);
            PointList* e = add_plaid_point(m, 61, 1);
            e->active = 1;
            add_plaid_point(m, 61.5, 1.5);
            const std::string before = d.snapshot();
            d.line(cancel ? "try" : "change");
            for (XY at : c.clicks) {
                d.click_at(at.x, at.y);
                if (c.esc_each) d.esc();
            }
            // Non-segment kinds end all their clicks with one Esc; the move then supplies the
            // input that completes the pick.
            if (!c.esc_each) d.esc();
            d.move(100, 100);
            if (cancel) {
                // top() can be null, so the name is only read when a command is on top; an empty
                // name then fails against "Try".
                ASSERT_EQ(d.top() ? d.top()->Name : "", "Try") << c.kind;
                // Proves the cancel below has something to put back.
                EXPECT_NE(d.snapshot(), before) << c.kind << ": the handler changed something";
                d.esc();
                EXPECT_EQ(d.ctx.undo_record, nullptr);
            } else {
                EXPECT_EQ(d.top(), nullptr) << c.kind;
                EXPECT_NE(d.snapshot(), before) << c.kind;
                EXPECT_TRUE(undo_last_command(d.ctx)) << c.kind;
            }
            EXPECT_EQ(d.snapshot(), before) << (cancel ? "cancel " : "undo ") << c.kind;
            EXPECT_EQ(d.top(), nullptr);
        }
    }
}

// Every kind of selection after every kind: the first command commits, the second picks,
// changes what it picked and is cancelled; the first is still the one Undo takes back. Each
// cancel restores its picks as copies, so the record must follow them, down to the points
// of a copied object that a point record names.
TEST(UndoScenario, ACancelKeepsTheUndoOfTheCommandBefore) {
    // Kinds that pick more than one item or a whole group or piece, run in every ordered pair.
    const KindCase cases[] = {
        {fSelectObj, {}, {{0, 0}, {20, 0}}},
        {fSelectOneGroup, {fHideNoGroup}, {{40, 0}}},
        {fSelectOneMarkerPiece, {fHideNoMarker}, {{60, 0}}},
        {fSelectPoint, {}, {{0, 0}, {20, 1}}},
        {fSelectOneSegment, {}, {{0.5, 0}}},
        {fSelectSegment, {}, {{0, 0}, {1, 1}}, true},
        {fSelectPlaid, {}, {{61, 1}}},
    };
    // The same pick sequence as in the test above, used for both commands.
    auto pick = [](DrawingDriver& d, const KindCase& c) {
        for (XY at : c.clicks) {
            d.click_at(at.x, at.y);
            if (c.esc_each) d.esc();
        }
        if (!c.esc_each) d.esc();
        d.move(100, 100);
    };
    for (const auto& first : cases) {
        for (const auto& second : cases) {
            SCOPED_TRACE(::testing::Message() << "first " << first.kind << ", then " << second.kind);
            DrawingDriver d;
            TFunction& change = d.add({.name = "Change", .flow = fSel, .option = first.opts, .sel_one = first.kind});
            // A small change, so that the second command finds everything where it was.
            change.OnSelOne = [](TFunction&, SelBackup& sb, bool&) {
                // Moves points up by only 0.01 and recolours objects, so the second command's
                // clicks still land on the same items.
                for (Select* s : sb.selection->items) {
                    if (s->item_point) {
                        s->item_point->data->set_y(s->item_point->y() + 0.01);
                        continue;
                    }
                    s->item_object->data()->set_colour(9);
                    for (point* p = s->item_object->first_point(); p; p = p->next) p->data->set_y(p->y() + 0.01);
                }
            };
            // Try moves its picks right by 1 and recolours objects, using the second kind and its
            // options.
            TFunction& t = d.add({.name = "Try", .flow = fSelMove, .option = second.opts, .sel_one = second.kind});
            t.OnSelOne = [](TFunction&, SelBackup& sb, bool&) { change_picked(sb); };
            d.square("A", 0, 0);
            d.square("B", 20, 0);
            object* g1 = d.square("G1", 40, 0);
            object* g2 = d.square("G2", 44, 0);
            GroupListType* g = new_group();
            g->set_name("G", d.reporter);
            add_to_group(g1, g, false);
            add_to_group(g2, g, false);
            object* m = d.outline("M", {{60, 0}, {62, 0}, {62, 2}}, kClassMarker);
            add_plaid_point(m, 61, 1)->active = 1;
            add_plaid_point(m, 61.5, 1.5);
            const std::string at_start = d.snapshot();
            d.line("change");
            pick(d, first);
            // Change has committed: nothing is left on top, and its undo record is in place.
            ASSERT_EQ(d.top(), nullptr);
            ASSERT_NE(d.ctx.undo_record, nullptr);
            const std::string changed = d.snapshot();
            ASSERT_NE(changed, at_start);
            d.line("try");
            pick(d, second);
            ASSERT_EQ(d.top() ? d.top()->Name : "", "Try");
            // Cancels Try: the drawing must return to the state after Change, and Change's record
            // must survive the cancel.
            d.esc();
            EXPECT_EQ(d.top(), nullptr);
            EXPECT_EQ(d.snapshot(), changed) << "the cancel restored its picks";
            ASSERT_NE(d.ctx.undo_record, nullptr) << "the cancel kept the record of the command before";
            EXPECT_TRUE(undo_last_command(d.ctx));
            EXPECT_EQ(d.snapshot(), at_start) << "Undo took back the first command";
        }
    }
}

}  // namespace
}  // namespace kes
