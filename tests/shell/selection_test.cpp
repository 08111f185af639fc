/*
 * Tests selection sets built by make_selection: object, one-object, group, point, segment and
 * plaid sets. The cases cover their filters, picking by click, typed point, window and select-all,
 * deleting picked points, backup records, walks over items, preloading from another set and the
 * set's lifetime. SetDriver stands in for the engine by setting the cursor and a state, then
 * calling input_step. Per the drivers here, state 3 is a move, 2 a click or typed line and 4 done.
 * DrawingDriver supplies the drawing, a reporter that records texts by kind and sel_hooks, which
 * records the highlight images currently on screen.
 */
#include "shell/selection.h"

#include <gtest/gtest.h>

#include "model/groups.h"
#include "model/outline_tools.h"
#include "shell/backup.h"
#include "shell/icon_list.h"
#include "tests/shell/shell_driver.h"

namespace kes {
namespace {

using testing::DrawingDriver;
using Strings = std::vector<std::string>;

// Drives one set the way the engine and the main window do while it is the active set.
struct SetDriver {
    // The shared drawing, context and reporter the set works against.
    DrawingDriver& d;
    // The set under test. Resetting it must clear ctx.active_selection if it is the active set, as
    // SetLifetime checks.
    std::unique_ptr<SelectType> set;

    // Makes the set and registers it as the context's active set, as the engine would before
    // feeding it input.
    SetDriver(DrawingDriver& dd, FuncSelEnum kind, FuncOptions opts = {})
        : d(dd), set(make_selection(dd.ctx, dd.drawing, kind, opts)) {
        d.ctx.active_selection = set.get();
    }
    void move(double x, double y) {
        // Raw and snapped cursors are set alike, so snapping never moves a click away from the
        // intended spot.
        d.ctx.raw_cursor = d.ctx.snapped_cursor = {x, y};
        set->state = 3;
        set->input_step();
    }
    void click(double x, double y) {
        // A move first, so the set sees the cursor arrive before the click, as with a real mouse.
        move(x, y);
        set->state = 2;
        set->input_step();
    }
    void typed(const std::string& line) {
        d.ctx.typed_line = line;
        set->state = 2;
        set->input_step();
        // Cleared after the step so a later click is not read as this typed text again.
        d.ctx.typed_line.clear();
    }
    void window(double x1, double y1, double x2, double y2) {
        // "W" starts window mode. The middle move lets the set draw its rubber rectangle before
        // the second corner closes the window.
        typed("W");
        click(x1, y1);
        move((x1 + x2) / 2, (y1 + y2) / 2);
        click(x2, y2);
    }
    // Object names of the items, newest first, with their marks when not 0.
    Strings picked() const {
        Strings out;
        for (const Select* s : set->items) {
            std::string n = s->item_object->data()->get_name();
            // A point item is shown with the 1-based position of its point in the chain, counted
            // from first_point: the fourth point gives "@4".
            if (s->item_point) {
                int i = 1;
                for (const point* q = s->item_object->first_point(); q && q != s->item_point; q = q->next) ++i;
                n += strprintf("@%d", i);
            }
            // A nonzero mark is shown in brackets, as in "A[-2]"; items with mark 0 show only the
            // name.
            if (s->mark != 0) n += strprintf("[%d]", s->mark);
            out.push_back(n);
        }
        return out;
    }
};

// Makes a named group and adds each given object to it in order.
GroupListType* group(DrawingDriver& d, const char* name, std::initializer_list<object*> members) {
    GroupListType* g = new_group();
    g->set_name(name, d.reporter);
    for (object* o : members) add_to_group(o, g, false);
    return g;
}

TEST(ObjectFilters, KindsInTheirOrder) {
    DrawingDriver d;
    object* outline = d.square("Outline", 0, 0);
    object* dot = d.outline("Dot", {{5, 5}});
    object* text = d.outline("Text", {{6, 6}}, kClassText);
    object* insert = d.outline("Insert", {{7, 7, kPointInsert}});
    insert->data()->set_kind(kKindInsert);
    object* marker = d.outline("Marker", {{0, 0}, {1, 0}, {1, 1}}, kClassMarker);
    object* grouped = d.square("Grouped", 3, 3);
    group(d, "G", {grouped});
    object* arrows = d.square("Arrows", 8, 8);
    // The loop stops at the last point, so every point but the last gets an arrow.
    for (point* p = arrows->first_point(); p->next; p = p->next) p->data->new_arrow(0.1, 0, "", d.reporter);
    object* all[] = {outline, dot, text, insert, marker, grouped, arrows};

    struct Case {
        FuncOptions opts;
        const char* accepted;  // in the order of `all`
        int group_boxes;
    };
    // Each row lists, in the order of all, the objects object_matches_options accepts, and how
    // many group message boxes it shows. A rejected grouped object is the only source of those
    // boxes.
    const Case cases[] = {
        {{}, "Outline Dot Text Insert Marker Grouped Arrows", 0},
        {{fHideNoObj}, "Outline Dot Text Insert Marker Grouped Arrows", 0},  // availability only
        {{fSelNoDot}, "Outline Marker Grouped Arrows", 0},  // one point: texts and insertions too
        {{fHideNoMarker}, "Marker", 0},
        {{fHideNoPolyOrSymbol}, "Outline Dot Insert Marker Grouped Arrows", 0},
        {{fHideNoSymbol}, "Insert", 0},
        {{fHideNoGroup}, "Grouped", 0},
        {{fHideNoAutoArrow}, "Arrows", 0},
        {{fHideNoText}, "Text", 0},
        {{fHideNoPoly}, "Outline Dot Marker Grouped Arrows", 0},
        {{fHideNoTwoPoly}, "Outline Dot Text Insert Marker Arrows", 1},
        {{fHideNoTwoPoly, fHideNoGroup}, "Grouped", 0},  // a kind filter decides first
        {{fHideNoTwoPoly, fHideNoPoly}, "Outline Dot Marker Arrows", 1},
        {{fHideNoDot}, "Dot Text Insert", 0},
        {{fHideNoDot, fHideNoMarker}, "Dot Text Insert Marker", 0},
        {{fHideNoDot, fSelNoDot}, "", 0},
    };
    for (const auto& c : cases) {
        // Cleared per case so each case counts only its own message boxes.
        d.reporter.clear();
        std::string got;
        for (object* o : all)
            if (object_matches_options(o, c.opts, &d.reporter)) got += (got.empty() ? "" : " ") + o->data()->get_name();
        EXPECT_EQ(got, c.accepted) << "options " << c.opts.bits();
        Strings boxes = d.reporter.texts("message");
        EXPECT_EQ(static_cast<int>(boxes.size()), c.group_boxes) << "options " << c.opts.bits();
        for (const auto& b : boxes)
            EXPECT_EQ(b, "Sorry-this object is part of a group.\nUNGROUP it before using this function.");
    }
}

TEST(PointFilters, Table) {
    DrawingDriver d;
    // P's points are a vertex, an arc start x, a corner c and a vertex; labels 1 to 4 in that
    // order.
    object* o = d.outline("P", {{0, 0}, {1, 0, kPointArcStart}, {2, 1, kPointCorner}, {3, 0}});
    object* other = d.square("Q", 10, 0);
    object* dot = d.outline("D", {{20, 0}});
    point* p1 = o->first_point();
    point* x = p1->next;
    point* c = x->next;
    point* p4 = c->next;
    p1->data->new_arrow(0.1, 0.1, "", d.reporter);
    p4->data->set_notch(kNotchSingle);
    struct Case {
        FuncSelEnum kind;
        FuncOptions opts;
        object* limit;
        point* excluded;
        const char* accepted;  // of P@1..4, Q@1, D@1
    };
    // limit_object keeps only P's points, and excluded_point drops x. fSelNoXarcCorner drops the
    // corner, 3, and fSelNoDot drops the one-point object D. Segment kinds also need an object of
    // at least two points, so D fails there.
    const Case cases[] = {
        {fSelectPoint, {}, nullptr, nullptr, "1234QD"},
        {fSelectPoint, {}, o, nullptr, "1234"},
        {fSelectPoint, {}, nullptr, x, "134QD"},
        {fSelectPoint, {fHideNoArrow}, nullptr, nullptr, "1"},
        {fSelectPoint, {fHideArrow}, nullptr, nullptr, "234QD"},
        {fSelectPoint, {fHideNoNotch}, nullptr, nullptr, "4"},
        {fSelectPoint, {fSelNoXarcCorner}, nullptr, nullptr, "124QD"},
        {fSelectPoint, {fSelNoDot}, nullptr, nullptr, "1234Q"},  // then the object filter
        {fSelectOneSegment, {}, nullptr, nullptr, "1234Q"},     // two points at least
        {fSelectSegment, {}, nullptr, nullptr, "1234Q"},
    };
    struct Item {
        object* o;
        point* p;
        char label;
    };
    const Item pts[] = {{o, p1, '1'}, {o, x, '2'}, {o, c, '3'}, {o, p4, '4'},
                        {other, other->first_point(), 'Q'}, {dot, dot->first_point(), 'D'}};
    for (const auto& cs : cases) {
        auto set = make_selection(d.ctx, d.drawing, cs.kind, cs.opts);
        auto* ps = static_cast<SelectPoint*>(set.get());
        // The fields are set on every case, so a null from the table clears any limit or
        // exclusion.
        ps->limit_object = cs.limit;
        ps->excluded_point = cs.excluded;
        std::string got;
        for (const Item& it : pts)
            if (set->accepts(it.o, it.p)) got += it.label;
        EXPECT_EQ(got, cs.accepted) << "kind " << cs.kind << " options " << cs.opts.bits();
    }
}

TEST(Picking, RadiusIsOneHundredPixels) {
    // 14.3 pixels per inch: 6.99 inches is 99.96 pixels, 7.0 inches 100.1.
    struct Case {
        FuncSelEnum kind;
        double dx, dy;
        bool taken;
    };
    // Objects are measured to the line from (0, 0) to (0, 1), so dy = -6.99 is 6.99 from its end.
    // Points use the sum of |dx| and |dy|: 3.5 + 3.49 = 6.99 is in range, 3.5 + 3.5 = 7.0 is not.
    const Case cases[] = {
        {fSelectObj, 6.99, 0, true},  {fSelectObj, 7.0, 0, false},    {fSelectObj, 0, -6.99, true},
        {fSelectObj, -7.0, 0, false}, {fSelectPoint, 6.99, 0, true},  {fSelectPoint, 7.0, 0, false},
        {fSelectPoint, 3.5, -3.49, true}, {fSelectPoint, 3.5, -3.5, false},  // Manhattan for points
        {fSelectOneSegment, 6.99, 0, true}, {fSelectOneSegment, 7.0, 0, false},
    };
    for (const auto& c : cases) {
        // A fresh drawing per case, so one case's pick cannot carry over into the next.
        DrawingDriver d;
        d.outline("Line", {{0, 0}, {0, 1}});
        d.outline("Far", {{50, 50}});
        SetDriver s(d, c.kind);
        s.click(c.dx, c.dy);
        EXPECT_EQ(s.set->has_items(), c.taken) << c.kind << " at " << c.dx << "," << c.dy;
    }
}

TEST(Picking, TiesGoToTheLaterObjectAndPoint) {
    for (FuncSelEnum kind : {fSelectObj, fSelectPoint}) {
        DrawingDriver d;
        d.outline("First", {{-1, 0}});
        d.outline("Second", {{1, 0}});
        SetDriver s(d, kind);
        // The click is one unit from each; on a tie the object created later, Second, wins.
        s.click(0, 0);
        ASSERT_EQ(s.set->items.count(), 1u);
        EXPECT_EQ(s.set->items.head()->item->item_object->data()->get_name(), "Second") << kind;
    }
}

TEST(Picking, EmptyDrawingSaysSo) {
    for (FuncSelEnum kind : {fSelectObj, fSelectPoint, fSelectOneSegment}) {
        DrawingDriver d;
        SetDriver s(d, kind);
        s.click(0, 0);
        // The empty drawing gives exactly one message and no item.
        EXPECT_EQ(d.reporter.texts("message"), Strings{"No objects defined"}) << kind;
        EXPECT_FALSE(s.set->has_items());
    }
}

TEST(Picking, HiddenObjectsAreNotPicked) {
    DrawingDriver d;
    object* o = d.square("A", 0, 0);
    // The object sits on layer 3, which is switched off, so a click on it picks nothing.
    o->data()->set_layer(3);
    d.state.global.layers[3].on = 0;
    SetDriver s(d, fSelectObj);
    s.click(0, 0);
    EXPECT_FALSE(s.set->has_items());
}

TEST(Picking, AGroupComesAndGoesWhole) {
    DrawingDriver d;
    object* a = d.square("A", 0, 0);
    object* b = d.square("B", 20, 0);
    d.square("C", 40, 0);
    group(d, "G", {a, b});
    SetDriver s(d, fSelectObj);
    d.reporter.clear();
    s.click(0.5, 0);
    // A click near A brings the whole group, newest first, and each member added this way carries
    // mark -2.
    EXPECT_EQ(s.picked(), (Strings{"B[-2]", "A[-2]"}));
    // One " Item selected" is appended per member, not one per click.
    EXPECT_EQ(d.reporter.texts("append"), (Strings{" Item selected", " Item selected"}));
    EXPECT_TRUE(a->data()->test(kFlagFirstSel) && b->data()->test(kFlagFirstSel));
    // Two images per member: its plain image erased and its highlight drawn, four in all.
    EXPECT_EQ(d.sel_hooks.shown().size(), 4u) << "each member's plain image erased, its highlight drawn";
    s.click(20.5, 0);  // the other member deselects the group
    EXPECT_TRUE(s.picked().empty());
    // Deselecting also clears the members' flags, back to 0.
    EXPECT_EQ(a->data()->flags(), 0);
    EXPECT_TRUE(d.sel_hooks.shown().empty()) << "every XOR draw was undone by its twin";
    s.click(40.5, 0);
    // C is in no group, so it is added alone, with mark 0.
    EXPECT_EQ(s.picked(), (Strings{"C"}));
}

TEST(Picking, HighlightOfAnAttachedItemIsColourFour) {
    DrawingDriver d;
    object* a = d.square("A", 0, 0);
    auto set = make_selection(d.ctx, d.drawing, fSelectObj, {});
    // Added with its third argument true and mark -3: the images and the kFlagSpecial flag checked
    // below follow from that.
    set->add(a, nullptr, true, -3, {});
    EXPECT_EQ(d.sel_hooks.shown(), (Strings{"seg A@0 c-2 f00", "seg A@0 c4 f07"}));
    EXPECT_TRUE(a->data()->test(kFlagSpecial));
    // Removing the same item with true undoes both images.
    set->remove(a, nullptr, true, -2);
    EXPECT_TRUE(d.sel_hooks.shown().empty());
}

TEST(Picking, OneObjectSetsKeepOne) {
    DrawingDriver d;
    object* a = d.square("A", 0, 0);
    object* b = d.square("B", 20, 0);
    d.square("C", 40, 0);
    group(d, "G", {a, b});
    {
        SetDriver s(d, fSelectOneObj);
        s.click(40, 0);
        // A one-object set keeps only the latest pick and marks it -2.
        EXPECT_EQ(s.picked(), (Strings{"C[-2]"}));
        s.click(0, 0);  // a grouped object comes alone
        // Picking A replaces C rather than adding to it.
        EXPECT_EQ(s.picked(), (Strings{"A[-2]"}));
        s.click(0, 0);  // picking it again leaves nothing
        EXPECT_TRUE(s.picked().empty());
        EXPECT_TRUE(d.sel_hooks.shown().empty());
    }
    {
        SetDriver s(d, fSelectOneGroup, {fHideNoGroup});
        s.click(40, 0);
        // With fHideNoGroup, the ungrouped C is refused.
        EXPECT_TRUE(s.picked().empty()) << "only grouped objects pass";
        s.click(0, 0);
        // A group set takes both members of A's group.
        EXPECT_EQ(s.picked(), (Strings{"B[-2]", "A[-2]"}));
        s.click(20, 0);
        EXPECT_TRUE(s.picked().empty());
    }
}

TEST(Picking, TypedPointsAndUnusableText) {
    DrawingDriver d;
    d.square("A", 10, 10);
    SetDriver s(d, fSelectObj);
    // The snapped cursor is far from A, so a pick at A can only come from the typed coordinates.
    d.ctx.snapped_cursor = {100, 100};
    s.typed("abc");
    EXPECT_FALSE(s.set->has_items());
    EXPECT_EQ(d.reporter.texts("prompt").back(), "Sorry, didn't understand that.");
    // "10,10" is read as a point and picks the square at (10, 10). The set is then left at state
    // 3.
    s.typed("10,10");
    EXPECT_EQ(s.picked(), (Strings{"A"}));
    EXPECT_EQ(s.set->state, 3);
}

TEST(Picking, AnotherSetOfTheCommandHoldsItsOwn) {
    DrawingDriver d;
    object* a = d.square("A", 0, 0);
    auto one = make_selection(d.ctx, d.drawing, fSelectObj, {});
    auto two = make_selection(d.ctx, d.drawing, fSelectObj, {});
    // Both sets are put in one chain: one at position 0, two at position 1.
    two->chain[0] = one.get();
    two->chain[1] = two.get();
    // The object is already in the first set of the chain, so toggling it into the second is
    // refused.
    EXPECT_TRUE(one->toggle(a, nullptr, false, 0, {}, false));
    EXPECT_FALSE(two->toggle(a, nullptr, false, 0, {}, false));
    EXPECT_TRUE(two->toggle(a, nullptr, false, 0, {}, true)) << "unless told to ignore the others";
    // The set's position in the chain, 1, decides the flag the object carries.
    EXPECT_TRUE(a->data()->test(kFlagSecondSel)) << "flags follow the chain position";
}

TEST(SelectionWindow, PicksWhatHasAPointInsideBoundsIncluded) {
    DrawingDriver d;
    d.square("In", 1, 1);
    d.square("Edge", 4, 4);   // its corner (4,4) is on the bound
    d.square("Half", 3.5, 0);  // some points inside
    d.square("Out", 5.5, 5.5);
    object* hidden = d.square("Hidden", 2, 2);
    hidden->data()->set_layer(5);
    d.state.global.layers[5].on = 0;
    object* rubber = d.square("Rubber", 2, 2);
    rubber->set_temporary();
    object* grouped = d.square("Member", 2, 1);
    object* elsewhere = d.square("Partner", 30, 30);
    group(d, "G", {grouped, elsewhere});
    SetDriver s(d, fSelectObj);
    d.reporter.clear();
    // The corners are given as top right, then bottom left; the window is normalised in the checks
    // below.
    s.window(4, 4, 0, 0);  // corners in any order
    // Points on the bound count as inside, as with Edge. One point inside is enough, as with Half.
    // Hidden and Rubber are skipped, and the grouped Member brings in its partner Partner from
    // outside the window, both with mark -2.
    EXPECT_EQ(s.picked(), (Strings{"Partner[-2]", "Member[-2]", "Half", "Edge", "In"}));
    EXPECT_EQ(d.reporter.texts("prompt"),
              (Strings{"First point of selection window: ", "Second point of selection window: "}));
    EXPECT_EQ(s.set->window_state, 0);
    // The window is stored normalised: left is the smaller x, top the larger y.
    EXPECT_EQ(s.set->window.left, 0);
    EXPECT_EQ(s.set->window.top, 4);
    EXPECT_EQ(d.reporter.texts("icons"), (Strings{"0", "1"})) << "run set while drawing, then the set's own";
    // The rubber rectangle was drawn, moved and erased: only the highlights stay.
    for (const auto& img : d.sel_hooks.shown()) EXPECT_EQ(img.find("No_name"), std::string::npos) << img;
}

TEST(SelectionWindow, PointSetsTakeEveryPointInside) {
    DrawingDriver d;
    d.square("A", 0, 0, 2);  // (0,0) (2,0) (2,2) (0,2)
    SetDriver s(d, fSelectPoint);
    // The window spans x -1..1 and y -1..3, so only (0, 0) and (0, 2), points 1 and 4, are inside.
    s.window(-1, -1, 1, 3);
    EXPECT_EQ(s.picked(), (Strings{"A@4", "A@1"}));
}

TEST(SelectionWindow, EscCancelsOnlyTheWindow) {
    // Esc before the first corner and after it; picking goes on either way.
    for (int corners : {0, 1}) {
        DrawingDriver d;
        d.square("A", 0, 0);
        SetDriver s(d, fSelectObj);
        s.typed("W");
        s.move(0, 0);
        if (corners) s.click(-1, -1);
        d.reporter.clear();
        // While a window is pending, end_selection cancels only the window and leaves the set
        // active.
        s.set->end_selection();
        EXPECT_EQ(s.set->window_state, 0);
        EXPECT_EQ(d.reporter.texts("append"), Strings{"Selection window cancelled "});
        EXPECT_EQ(d.ctx.active_selection, s.set.get()) << "still picking";
        EXPECT_TRUE(d.sel_hooks.shown().empty()) << "the rubber rectangle is gone";
        s.click(0, 0);
        EXPECT_EQ(s.picked(), (Strings{"A"}));
        // With no window pending, end_selection ends picking and clears the active set.
        s.set->end_selection();
        EXPECT_EQ(d.ctx.active_selection, nullptr);
    }
}

TEST(SelectionWindow, NoDrawingCommandRefusals) {
    DrawingDriver d;
    d.square("A", 0, 0);
    d.drawing.marker_mode = true;
    // Unused except to exist: the test only needs it in the drawing.
    object* piece = d.outline("Piece", {{1, 1}, {2, 1}, {2, 2}}, kClassMarker);
    (void)piece;
    d.state.current_layer = 4;
    d.state.global.layers[4].on = 0;
    SetDriver s(d, fSelectObj);
    s.window(0, 0, 3, 3);
    EXPECT_TRUE(d.reporter.texts("error").empty());
    // In marker mode only marker pieces are picked. The square A is inside the window but is not a
    // marker piece.
    EXPECT_EQ(s.picked(), (Strings{"Piece"})) << "marker mode shows only marker pieces";
}

TEST(SelectAll, VisibleObjectsThatPassTheFilters) {
    DrawingDriver d;
    d.square("A", 0, 0);
    d.outline("Dot", {{5, 5}});
    object* hidden = d.square("Hidden", 2, 2);
    hidden->data()->set_layer(5);
    d.state.global.layers[5].on = 0;
    d.square("Rubber", 3, 3)->set_temporary();
    d.square("B", 9, 9);
    SetDriver s(d, fSelectObj, {fSelNoDot});
    // B is picked first, so select-all must keep it rather than toggle it off.
    s.click(9, 9);
    // Typed "A" selects all. Hidden and Rubber are skipped, and fSelNoDot filters out the dot. A
    // is added as the newest item and B stays.
    s.typed("A");
    EXPECT_EQ(s.picked(), (Strings{"A", "B"})) << "B stays selected, the dot is filtered";
    EXPECT_TRUE(d.reporter.has("busy", ""));

    SetDriver points(d, fSelectPoint);
    points.typed("A");
    EXPECT_FALSE(points.set->has_items()) << "select-all picks nothing in point sets";
}

// One point per kind letter ("LXCO"), at x = 1, 2, ...; blanks are skipped.
object* chain(DrawingDriver& d, const std::string& kinds_text) {
    // Each letter becomes the kind of its point. x counts the letters that are not blanks, and y
    // is 1 at even x and 0 at odd x, so the points do not lie on one line.
    object* o = d.outline("P", {});
    int x = 0;
    for (char k : kinds_text) {
        if (k == ' ') continue;
        ++x;
        add_point(o, x, x % 2 == 0 ? 1 : 0, k);
    }
    return o;
}

std::string kinds(const object* o) {
    std::string s;
    // One entry per point, the x then the kind letter, as in "3C ".
    for (const point* p = o->first_point(); p; p = p->next) s += strprintf("%g%c ", p->x(), p->kind());
    return s;
}

TEST(DeletePoints, NeighboursAreRepaired) {
    struct Case {
        const char* chain;
        std::vector<int> deleted;  // 1-based
        const char* after;
    };
    const Case cases[] = {
        {"LLLL", {2}, "1L 3L 4L "},
        {"LXCL", {3}, "1L 2L 4L "},         // a corner: its arc start becomes a vertex
        {"LXCL", {2}, "1X 3C 4L "},         // an arc start after a vertex: the vertex starts the arc
        {"OXCL", {2}, "1O 4L "},            // after an open end the corner goes too
        {"LXCXCL", {4}, "1L 2X 3C 6L "},   // after a corner likewise
        {"LLLO", {4}, "1L 2L 3O "},         // an open end: the point before ends the outline
        {"LLXCO", {5}, "1L 2L 3O "},        // ... and an arc before it goes with it
        {"LXCLO", {2, 3}, "1L 4L 5O "},
        {"LLL", {1, 2, 3}, ""},             // an object left without points is destroyed
    };
    for (const auto& c : cases) {
        DrawingDriver d;
        object* o = chain(d, c.chain);
        SetDriver s(d, fSelectPoint);
        // All points are toggled into the set before anything is deleted, so every index counts
        // along the original chain.
        for (int i : c.deleted) {
            point* p = o->first_point();
            for (int k = 1; k < i; ++k) p = p->next;
            s.set->toggle(o, p, false, 0, {}, false);
        }
        // Deletes the items in mode 2 and empties the set; each row's after column shows the
        // repaired chain.
        s.set->delete_items(true, 2);
        EXPECT_FALSE(s.set->has_items());
        // An empty after column means every point went and the object was destroyed, leaving the
        // drawing with no objects.
        if (!*c.after) {
            EXPECT_EQ(d.drawing.first_object, nullptr) << c.chain;
            continue;
        }
        EXPECT_EQ(kinds(o), c.after) << c.chain << " deleting " << c.deleted.front();
    }
}

TEST(DeletePoints, ModesAndDimensions) {
    DrawingDriver d;
    object* o = chain(d, "LLLL");
    object* dim = chain(d, "LLL");
    dim->data()->set_kind(kKindDimension);
    SetDriver s(d, fSelectPoint);
    s.set->add(o, o->first_point(), false, 0, {});
    // This item carries mark -3, and mode 0 leaves it in place.
    s.set->add(o, o->first_point()->next, false, -3, {});
    s.set->add(dim, dim->first_point(), false, 0, {});
    // Mode 0 deletes only the first point of o; the dimension's selected point is not deleted
    // either.
    s.set->delete_items(true, 0);
    EXPECT_EQ(kinds(o), "2L 3L 4L ") << "mode 0 leaves attached items";
    EXPECT_EQ(point_count(dim), 3) << "dimensions keep their points";
}

TEST(PointSets, RedrawClearsTheScratchMarks) {
    DrawingDriver d;
    object* o = chain(d, "LXCLO");
    SetDriver s(d, fSelectPoint);
    for (point* p = o->first_point(); p; p = p->next) s.set->toggle(o, p, false, 0, {}, false);
    s.set->redraw();
    // Bits 0x300 of each point's flags must be clear after the redraw, and at least one draw must
    // have happened.
    for (point* p = o->first_point(); p; p = p->next) EXPECT_EQ(p->data->test(0x300), 0) << p->x();
    EXPECT_GT(d.sel_hooks.draws, 0);
}

TEST(PointSets, OnePointSetsAndSegmentStarts) {
    DrawingDriver d;
    object* o = d.outline("P", {{0, 0}, {10, 0, kPointArcStart}, {15, 5, kPointCorner}, {20, 0}});
    {
        SetDriver s(d, fSelectOnePoint);
        s.click(0, 0);
        // A one-point set replaces its pick: point 4 at (20, 0) takes the place of point 1.
        s.click(20, 0);
        EXPECT_EQ(s.picked(), (Strings{"P@4[-2]"}));
        s.click(20, 0);
        EXPECT_TRUE(s.picked().empty());
        EXPECT_TRUE(d.sel_hooks.shown().empty());
    }
    {
        // Near the arc's corner, the segment is the arc: its start is taken.
        SetDriver s(d, fSelectOneSegment);
        d.reporter.clear();
        // (15, 4) is one unit from the corner at (15, 5). The segment found is the arc, so the
        // item is the arc start, point 2.
        s.click(15, 4);
        EXPECT_EQ(s.picked(), (Strings{"P@2[-2]"}));
        EXPECT_EQ(d.reporter.texts("append"), Strings{" Segment selected."});
        EXPECT_TRUE(o->first_point()->next->data->test(kFlagOption2)) << "the segment is highlighted";
        EXPECT_EQ(d.sel_hooks.shown(), (Strings{"highlight P@2 c0 f42", "mark P@2 c0 f42", "seg P@2 c-2 f00"}))
            << "its plain image erased, its marks and its highlight drawn";
        // The record holds two entries, the arc start and its corner, though the set holds one
        // item.
        auto rec = s.set->make_backup(true);
        EXPECT_EQ(rec->items.count(), 2u) << "the arc's corner is saved with its start";
        s.click(15, 4);
        EXPECT_TRUE(s.picked().empty());
        EXPECT_TRUE(d.sel_hooks.shown().empty()) << "the highlight goes as it came";
    }
}

TEST(PlaidSets, PickPlaidPointsOnly) {
    DrawingDriver d;
    object* m = d.outline("M", {{0, 0}, {10, 0}, {10, 10}}, kClassMarker);
    add_plaid_point(m, 5, 5);
    add_plaid_point(m, 6, 5);
    SetDriver one(d, fSelectOnePlaid);
    // (10, 0) is a vertex of the outline, not a plaid point, so nothing is taken.
    one.click(10, 0);
    EXPECT_FALSE(one.set->has_items()) << "the outline's own points are not plaid points";
    one.click(4.5, 5);
    ASSERT_EQ(one.set->items.count(), 1u);
    EXPECT_EQ(one.set->items.head()->item->item_point->x(), 5);
    // A plaid set is not treated as a point selection, although its items carry points.
    EXPECT_FALSE(one.set->is_point_selection());
    SetDriver many(d, fSelectPlaid);
    // The window x 4..7, y 4..6 holds both plaid points, (5, 5) and (6, 5).
    many.window(4, 4, 7, 6);
    EXPECT_EQ(many.set->items.count(), 2u);
    auto rec = many.set->make_backup(true);
    EXPECT_EQ(rec->items.head()->item->position, 1);
    // Mode 2 with a false flag still deletes both plaid points.
    many.set->delete_items(false, 2);
    EXPECT_TRUE(m->data()->plaid_entries().empty()) << "plaid sets delete their points whatever the flag";
}

// One walk for a segment set: the chain, the clicked start and end, the Yes/No answers given in
// order, the expected run and how many questions were asked.
struct SegmentCase {
    const char* chain;  // kinds; x = 1, 2, ...
    int start, end;     // 1-based
    std::vector<bool> answers;
    const char* run;    // first points of the run's edges, 1-based, sorted
    int asked;
};

std::string run_of(const SelectType& s, const object* o) {
    std::vector<int> idx;
    for (const Select* it : s.items) {
        int i = 1;
        // Each item's point is turned into its 1-based position along the chain.
        for (const point* q = o->first_point(); q && q != it->item_point; q = q->next) ++i;
        idx.push_back(i);
    }
    std::sort(idx.begin(), idx.end());
    std::string out;
    // Positions are joined without separators, which reads clearly because no chain here has more
    // than nine points.
    for (int i : idx) out += std::to_string(i);
    return out;
}

TEST(SegmentSets, WalkDirectionAndConfirmation) {
    const SegmentCase cases[] = {
        {"LLLLL", 2, 4, {}, "23", 1},          // closed: forward first, Yes
        {"LLLLL", 2, 4, {false}, "145", 2},    // No: the other way round, asked again
        {"LLLLL", 2, 4, {false, false}, "23", 3},
        {"LLLLO", 4, 2, {}, "23", 0},          // forward would cross the gap: backward, unasked
        {"LLLLO", 2, 4, {}, "23", 0},          // backward would cross it: forward, unasked
        {"LLLLO", 2, 5, {}, "234", 0},         // backward onto the open end crosses the gap too
        {"OLLLO", 5, 3, {}, "34", 0},          // from the open end itself backward
        {"LLLLO", 5, 1, {}, "1234", 0},        // backward from the open end across all
        {"LXCLL", 1, 3, {}, "12", 1},          // an end on a corner takes the whole arc
    };
    for (const auto& c : cases) {
        DrawingDriver d;
        object* o = chain(d, c.chain);
        d.reporter.yes_no_answers = c.answers;
        // A final Yes is queued after the case's answers, so the question loop always ends.
        d.reporter.yes_no_answers.push_back(true);
        SetDriver s(d, fSelectSegment);
        auto pt = [&](int i) {
            point* p = o->first_point();
            for (int k = 1; k < i; ++k) p = p->next;
            return p;
        };
        s.click(pt(c.start)->x(), pt(c.start)->y());
        // Ending after the start does not finish: the set moves on to ask for the end.
        s.set->end_selection();
        EXPECT_EQ(d.reporter.texts("prompt").back(), "Select end of segment:");
        s.click(pt(c.end)->x(), pt(c.end)->y());
        // Ending after the end click finishes the set and clears the active set.
        s.set->end_selection();
        EXPECT_EQ(d.ctx.active_selection, nullptr);
        EXPECT_EQ(run_of(*s.set, o), c.run) << c.chain << " " << c.start << "-" << c.end;
        EXPECT_EQ(static_cast<int>(d.reporter.texts("ask").size()), c.asked) << c.chain << " " << c.start << "-" << c.end;
        auto* seg = static_cast<SelectSegment*>(s.set.get());
        // The start point is kept on the set after the run is chosen.
        EXPECT_EQ(seg->start, pt(c.start));
    }
}

TEST(SegmentSets, EndingWithoutAnEndPicksNothing) {
    DrawingDriver d;
    chain(d, "LLLL");
    SetDriver s(d, fSelectSegment);
    // With no start picked, end_selection ends the set at once with nothing in it.
    s.set->end_selection();  // no start picked
    EXPECT_EQ(d.ctx.active_selection, nullptr);
    EXPECT_FALSE(s.set->has_items());

    SetDriver t(d, fSelectSegment);
    t.click(1, 0);
    t.set->end_selection();
    // A click on the start point is not taken as an end, so ending again leaves the set empty,
    // with no highlights left on screen.
    t.click(1, 0);  // the start itself is not an end
    t.set->end_selection();
    EXPECT_FALSE(t.set->has_items());
    EXPECT_EQ(d.ctx.active_selection, nullptr);
    EXPECT_TRUE(d.sel_hooks.shown().empty());
}

TEST(SegmentSets, ContinuedFromAPointNeedsNoStartAndNoQuestion) {
    DrawingDriver d;
    object* o = chain(d, "LLLLL");
    SetDriver s(d, fSelectSegment);
    auto* seg = static_cast<SelectSegment*>(s.set.get());
    // Continuing from point 2 sets the start without a click.
    seg->continue_from(o, o->first_point()->next, true);
    s.click(5, 0);
    s.set->end_selection();
    // The run goes from point 2 back through point 1 to point 5, so its edges start at 1 and 5,
    // and no question is asked.
    EXPECT_EQ(run_of(*s.set, o), "15");
    EXPECT_TRUE(d.reporter.texts("ask").empty());
}

TEST(ObjectRecords, CopiesKeepTheirGroupsAndPartners) {
    DrawingDriver d;
    object* a = d.square("A", 0, 0);
    object* b = d.square("B", 20, 0);
    object* c = d.square("C", 40, 0);
    object* p = d.square("P", 60, 0);  // C's partner, not picked
    group(d, "Inner", {a, b});
    group(d, "Outer", {a, b, c});
    a->set_link(b);
    c->set_link(p);
    SetDriver s(d, fSelectObj);
    s.click(0, 0);   // the first group: A and B
    // A and B are already picked through Inner; clicking C goes through Outer.
    s.click(40, 0);  // C's first group is the outer one
    const std::string before = d.snapshot();
    // Making the record must leave the drawing's snapshot unchanged.
    auto rec = s.set->make_backup(true);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(d.snapshot(), before) << "making a record changes nothing in the drawing";
    Strings got;
    for (const Backup* bk : rec->items) {
        const object* sv = bk->saved_object;
        std::string line = bk->live_object->data()->get_name() + strprintf(" pos%d m%d", bk->position, bk->mark);
        for (int i = 1; i <= group_count(sv); ++i) {
            line += " " + group_at(sv, i)->get_name() + ":";
            // One digit per member of each group of the saved copy: 1 where the member is that
            // saved copy itself. So "Inner:10" means A's copy is Inner's first member.
            for (const AbstractObject* m : group_at(sv, i)->members) line += std::to_string(m->member == sv);
        }
        if (sv->link()) line += " linked";
        EXPECT_FALSE(in_object_list(d.drawing, sv));
        got.push_back(line);
    }
    // Records are newest first, with positions in drawing order. The unpicked partner P is saved
    // last with a mark of its own, and each copy keeps its link and group membership.
    EXPECT_EQ(got, (Strings{"C pos3 m254 Outer:001 linked", "B pos2 m254 Inner:01 Outer:010 linked",
                            "A pos1 m254 Inner:10 Outer:100 linked", "P pos4 m253 linked"}));
    EXPECT_EQ(p->data()->flags(), 0) << "saving the partner leaves its flags";
}

TEST(ObjectRecords, OneObjectRecordHoldsTheWholeGroup) {
    DrawingDriver d;
    object* a = d.square("A", 0, 0);
    object* b = d.square("B", 20, 0);
    group(d, "G", {a, b});
    SetDriver s(d, fSelectOneObj);
    s.click(0, 0);
    auto rec = s.set->make_backup(true);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->items.count(), 2u);
    EXPECT_EQ(rec->owner, s.set.get());
    // The record holds both members, but the set still holds only A, and only A carries the
    // selection flag.
    EXPECT_EQ(s.picked(), (Strings{"A[-2]"})) << "the set itself keeps the one object";
    EXPECT_TRUE(a->data()->test(kFlagFirstSel));
    EXPECT_FALSE(b->data()->test(kFlagFirstSel));

    // Nothing the filters take: no record.
    SetDriver t(d, fSelectOneObj, {fHideNoText});
    // A square fails fHideNoText, so nothing in the set passes the filters and make_backup gives
    // null.
    t.set->add(a, nullptr, false, -2, {});
    EXPECT_EQ(t.set->make_backup(true), nullptr);
}

TEST(ObjectRecords, AWindowInAOneObjectSetTakesSeveralButSavesTheFirst) {
    DrawingDriver d;
    d.square("A", 0, 0);
    d.square("B", 2, 0);
    SetDriver s(d, fSelectOneObj);
    // The window covers both squares, so this one-object set holds two items.
    s.window(-1, -1, 4, 2);
    EXPECT_EQ(s.picked().size(), 2u);
    auto rec = s.set->make_backup(true);
    // The record takes only one of them, the first.
    EXPECT_EQ(rec->items.count(), 1u);
}

TEST(SetWalks, NextItemPreloadAndObjectsOf) {
    DrawingDriver d;
    object* a = d.square("A", 0, 0);
    object* b = d.square("B", 20, 0);
    object* c = d.square("C", 40, 0);
    auto set = make_selection(d.ctx, d.drawing, fSelectObj, {});
    set->add(a, nullptr, false, 0, {});
    set->add(b, nullptr, false, -3, {7, 8});
    set->add(c, nullptr, false, -2, {});
    struct Case {
        int mode;
        std::string names;
    };
    // Marks are 0 for A, -3 for B and -2 for C. Mode 0 walks the 0 and -2 items newest first,
    // giving "CA"; mode 1 the -3 item; mode 2 all three.
    for (const Case& w : {Case{0, "CA"}, Case{1, "B"}, Case{2, "CBA"}}) {
        // After returning false once, the next call starts the walk over.
        for (int round = 0; round < 2; ++round) {  // the walk starts again after its end
            std::string got;
            object* o = nullptr;
            SelectExtra extra;
            while (set->next_item(w.mode, &o, nullptr, nullptr, &extra)) got += o->data()->get_name();
            EXPECT_EQ(got, w.names) << "mode " << w.mode;
        }
    }
    // Gives two objects, as many as the mode-0 walk above.
    auto objs = objects_of_selection(d.ctx, d.drawing, *set, 0);
    EXPECT_EQ(objs->items.count(), 2u);

    auto target = make_selection(d.ctx, d.drawing, fSelectObj, {fHideNoText});
    // An arbitrary flag value, used to check that preload leaves object flags alone.
    a->data()->set_flags(0x40);
    EXPECT_FALSE(target->preload(*set)) << "a queued set goes through the filters, and none passes";
    EXPECT_EQ(target->items.count(), 0u);
    auto open = make_selection(d.ctx, d.drawing, fSelectObj, {});
    // An empty set with no filters takes all three items.
    EXPECT_TRUE(open->preload(*set));
    EXPECT_EQ(open->items.count(), 3u);
    EXPECT_EQ(a->data()->flags(), 0x40) << "object flags are kept as they were";
    EXPECT_FALSE(open->preload(*set)) << "a set with items takes nothing";

    auto points = make_selection(d.ctx, d.drawing, fSelectPoint, {});
    // A point set preloaded from objects gets every point: 3 squares of 4 points make 12.
    EXPECT_TRUE(points->preload(*set));
    EXPECT_EQ(points->items.count(), 12u) << "whole objects bring every point";
}

TEST(SetWalks, AnObjectsNewestItemIsFoundAfterEveryRemoval) {
    DrawingDriver d;
    object* a = d.square("A", 0, 0);
    object* b = d.square("B", 5, 0);
    point* a1 = a->first_point();
    point* a2 = a1->next;
    SelectPoint points(d.ctx, d.drawing, FuncOptions{});
    const std::vector<std::pair<object*, point*>> picks = {{a, a1}, {a, a2}, {b, b->first_point()}};
    // Each toggle adds a new item, so the newest item for A is its second point.
    for (auto [o, p] : picks) points.toggle(o, p, false, 0, {}, false);
    auto newest = [&](const object* o) {
        const Select* s = points.find_item(o);
        return s ? s->item_point : nullptr;
    };
    EXPECT_EQ(newest(a), a2);
    // Removing the newest point of A makes its earlier point the newest again.
    points.remove(a, a2, false, 0);
    EXPECT_EQ(newest(a), a1);
    EXPECT_EQ(points.find_item(a, a2), nullptr);
    points.toggle(a, a2, false, 0, {}, false);
    EXPECT_EQ(newest(a), a2);
    points.remove(a, a1, false, 0);
    points.remove(a, a2, false, 0);
    EXPECT_EQ(newest(a), nullptr);
    EXPECT_EQ(newest(b), b->first_point());
    points.clear(false);
    EXPECT_EQ(newest(b), nullptr);

    SelectObj objects(d.ctx, d.drawing, FuncOptions{});
    objects.toggle(a, nullptr, false, 0, {}, false);
    objects.toggle(b, nullptr, false, 0, {}, false);
    objects.toggle(a, nullptr, false, 0, {}, false);  // off again
    EXPECT_EQ(objects.find_item(a), nullptr);
    ASSERT_NE(objects.find_item(b), nullptr);
    EXPECT_EQ(objects.find_item(b)->item_object, b);
    objects.toggle(a, nullptr, false, 0, {}, false);
    // A is toggled back in as the newest item, at the head of the list.
    EXPECT_EQ(objects.find_item(a), objects.items.head()->item);
    objects.clear(false);
}

TEST(SetLifetime, ClearAndMarks) {
    DrawingDriver d;
    object* a = d.square("A", 0, 0);
    SetDriver s(d, fSelectObj);
    s.click(0, 0);
    // Mode 0 marks the object as temporary and mode 1 as not temporary.
    s.set->mark_objects(0);
    EXPECT_FALSE(a->is_not_temporary());
    s.set->mark_objects(1);
    EXPECT_TRUE(a->is_not_temporary());
    // Clearing with true also clears the object's flags and erases its highlight.
    s.set->clear(true);
    EXPECT_FALSE(s.set->has_items());
    EXPECT_EQ(a->data()->flags(), 0);
    EXPECT_TRUE(d.sel_hooks.shown().empty());
    s.click(0, 0);
    destroy_object(d.drawing, a);
    // The object was destroyed while selected, so clearing removes only the item and does not
    // touch the object.
    s.set->clear(true);  // its object is gone: the item only goes
    EXPECT_FALSE(s.set->has_items());
    SetDriver gone(d, fSelectObj);
    // s's set is no longer the active one, so destroying it leaves gone's set active.
    s.set.reset();
    EXPECT_EQ(d.ctx.active_selection, gone.set.get());
    gone.set.reset();
    EXPECT_EQ(d.ctx.active_selection, nullptr) << "a set going never leaves the drawing pointing at it";
}

TEST(SetLifetime, DoneEndsPickingWithOk) {
    DrawingDriver d;
    SetDriver s(d, fSelectObj);
    // State 4 is the done step: it ends picking and appends " *OK* ".
    s.set->state = 4;
    s.set->input_step();
    EXPECT_EQ(d.ctx.active_selection, nullptr);
    EXPECT_EQ(d.reporter.texts("append"), Strings{" *OK* "});
}

TEST(SetPrompts, EachKind) {
    struct Case {
        FuncSelEnum kind;
        Strings prompts;
        int icons;
    };
    // Point and plaid sets show two prompts, the rest one. Each kind shows one icon code when its
    // UI mode is set.
    const Case cases[] = {
        {fSelectObj, {"Select object, ? for help, <esc>=done: "}, fSelectObjectIcon},
        {fSelectOneObj, {"Select object, ? for help, <esc>=done: "}, fRunIcon},
        {fSelectOneGroup, {"Select a group: "}, fRunIcon},
        {fSelectOneMarkerPiece, {"Select a piece: "}, fRunIcon},
        {fSelectPoint, {"Select point(s): ", "Select point, ? for help, <esc>=done: "}, fSelectPointIcon},
        {fSelectOnePoint, {"Select a point, ? for help, <esc>=done: "}, fRunIcon},
        {fSelectOneSegment, {"Select start of segment: "}, fRunIcon},
        {fSelectOnePlaid, {"Select a point, ? for help, <esc>=done: "}, fRunIcon},
        {fSelectPlaid, {"Select point(s): ", "Select point, ? for help, <esc>=done: "}, fSelectPointIcon},
        {fSelectSegment, {"Select start of segment: "}, fRunIcon},
    };
    for (const auto& c : cases) {
        DrawingDriver d;
        auto s = make_selection(d.ctx, d.drawing, c.kind, {});
        ASSERT_NE(s, nullptr);
        s->prompt();
        s->set_ui_mode();
        EXPECT_EQ(d.reporter.texts("prompt"), c.prompts) << c.kind;
        EXPECT_EQ(d.reporter.texts("icons"), Strings{std::to_string(c.icons)}) << c.kind;
    }
    DrawingDriver d;
    // fNone is not a selection kind, so make_selection returns null.
    EXPECT_EQ(make_selection(d.ctx, d.drawing, fNone, {}), nullptr);
}

}  // namespace
}  // namespace kes
