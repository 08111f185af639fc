/*
 * Exercises undo records made by backup_obj_new, backup_point_new and backup_plaid_new. A record
 * gathers saved copies, each with a 1-based position and a mark, plus created items; undo or
 * undo_filtered then puts the drawing back. DrawingDriver makes named squares and outlines and
 * renders the drawing as snapshot and order strings, which the tests compare before and after.
 * Several tests walk a record with next_object_item or next_point_item, whose index must stay
 * meaningful when the record changes mid-walk. The last test takes a record through make_current
 * and undo_last_command.
 */
#include "shell/backup.h"

#include <gtest/gtest.h>

#include "model/groups.h"
#include "model/point.h"
#include "platform/memory_budget.h"
#include "shell/selection.h"
#include "tests/shell/shell_driver.h"

namespace kes {
namespace {

using testing::DrawingDriver;

// Records of the named objects in the given order, as a set picking them would make.
std::unique_ptr<BackupObj> record_of(DrawingDriver& d, std::initializer_list<const char*> names) {
    // Each object is saved at its current place with mark 0, in the order the names are given, so
    // record_of(d, {"C", "B"}) has C at the head.
    auto r = backup_obj_new(d.drawing, d.ctx.object_serials);
    for (const char* n : names) {
        object* o = d.find(n);
        EXPECT_TRUE(r->add_saved(o, object_position(d.drawing, o), 0)) << n;
    }
    return r;
}

void erase(DrawingDriver& d, const char* name) { destroy_object(d.drawing, d.find(name)); }

TEST(BackupObj, UndoPutsSeveralObjectsBackInTheirOrder) {
    // Records run newest pick first; the order restored must not depend on it.
    struct Case {
        std::vector<const char*> saved;  // in record order
        std::vector<const char*> erased;
    };
    const Case cases[] = {
        {{"B", "A"}, {"A", "B"}},
        {{"A", "B"}, {"A", "B"}},
        {{"E", "C", "A"}, {"A", "C", "E"}},
        {{"D", "E"}, {"D", "E"}},
        {{"C"}, {}},  // changed in place, not erased
        {{"E", "B", "D", "A", "C"}, {"A", "B", "C", "D", "E"}},
    };
    for (const auto& c : cases) {
        DrawingDriver d;
        for (const char* n : {"A", "B", "C", "D", "E"}) d.square(n, 0, 0);
        const std::string before = d.snapshot();
        auto r = backup_obj_new(d.drawing, d.ctx.object_serials);
        for (const char* n : c.saved) r->add_saved(d.find(n), object_position(d.drawing, d.find(n)), 0);
        for (const char* n : c.erased) erase(d, n);
        // With nothing erased, C stays live and gets new coordinates, so undo must bring back the
        // saved ones rather than reinsert an erased object.
        if (c.erased.empty()) d.find("C")->first_point()->data->set_xy(9, 9);
        r->undo();
        EXPECT_EQ(d.snapshot(), before) << c.saved.size() << " saved, first " << c.saved.front();
    }
}

// The budget running out half way through a copy's points takes the copy with it.
TEST(BackupObj, ACopyCutShortByTheBudgetLeavesNothingBehind) {
    DrawingDriver d;
    object* big = d.square("A", 0, 0);
    // Twenty thousand extra points make the copy far larger than the room allowed below.
    for (int i = 0; i < 20000; ++i) add_point(big, i, i, kPointVertex);
    auto r = backup_obj_new(d.drawing, d.ctx.object_serials);
    const std::size_t before = memory_budget().used(), old_limit = memory_budget().limit();
    // The limit allows only 256 << 10 = 262144 bytes beyond current use, so the copy throws
    // std::bad_alloc part way through.
    memory_budget().set_limit(before + (std::size_t{256} << 10));
    EXPECT_THROW(r->add_saved(big, 1, 0), std::bad_alloc);
    memory_budget().set_limit(old_limit);
    // Usage back at its starting value shows the part-built copy was freed.
    EXPECT_EQ(memory_budget().used(), before);
    EXPECT_TRUE(r->items.empty());
}

TEST(BackupObj, UndoPlacesEachCopyAtItsPositionOneAfterAnother) {
    // Equal positions (records of several picks) and positions past the end: each copy goes
    // in front of whatever holds its position by then, the lowest first.
    DrawingDriver d;
    for (const char* n : {"L1", "L2", "L3"}) d.square(n, 0, 0);
    auto r = backup_obj_new(d.drawing, d.ctx.object_serials);
    // Positions are 1-based. Undo removes the seven live squares, leaving L1 L2 L3, then inserts
    // by position, with equal positions taken in record order. D at 1 gives D L1 L2 L3. B at 2,
    // then C at 2, give D C B L1 L2 L3. A at 5 goes before L2. F at 8 is one past the end and is
    // appended. G at 8 goes before F. E at 9 goes before F, which holds 9 by then.
    const std::pair<const char*, int> saved[] = {{"A", 5}, {"B", 2}, {"C", 2}, {"D", 1}, {"E", 9}, {"F", 8}, {"G", 8}};
    for (auto [name, position] : saved) ASSERT_TRUE(r->add_saved(d.square(name, 0, 0), position, 0));
    r->undo();  // the live ones go first, then the copies return
    EXPECT_EQ(d.order(), "D C B L1 A L2 L3 G E F");
}

TEST(BackupObj, UndoRemovesCreatedAndRestoresChangedAtTheirPlace) {
    DrawingDriver d;
    d.square("A", 0, 0);
    d.square("B", 1, 0);
    d.square("C", 2, 0);
    d.square("D", 3, 0);
    const std::string before = d.snapshot();
    auto r = record_of(d, {"C"});
    // A move that leaves the moved object at the end of the list, and a new object made
    // in front of its original, as Copy does.
    object* c = d.find("C");
    // C now sits at the end with new coordinates and colour, so undo must restore its contents and
    // also move it back to third place.
    move_object_before(d.drawing, c, nullptr);
    c->first_point()->data->set_xy(7, 7);
    c->data()->set_colour(5);
    object* n = alloc_object(d.drawing, kClassOutline);
    add_point(n, 1, 1, kPointVertex);
    // The new object sits in front of A, so undo must take it out for A to be first again.
    move_object_before(d.drawing, n, d.find("A"));
    ASSERT_TRUE(r->add_created(n));
    EXPECT_EQ(r->items.count(), 2u);
    r->undo();
    EXPECT_EQ(d.snapshot(), before);
    EXPECT_EQ(d.order(), "A B C D");
}

TEST(BackupObj, UndoNeverDestroysANewObjectAtAFreedAddress) {
    DrawingDriver d;
    d.square("A", 0, 0);
    d.square("B", 1, 0);
    auto r = record_of(d, {"A"});
    erase(d, "A");
    // The item still names the old address; pretend a new object came to live there.
    object* newcomer = d.find("B");
    // Undo must match the object by serial as well as by address: with the serial wrong it leaves
    // B alone and still brings back A's copy.
    r->items.head()->item->live_object = newcomer;
    r->undo();
    EXPECT_EQ(d.order(), "A B") << "B kept: its address is the record's, its serial is not";
}

TEST(BackupObj, CancelRestoresInFrontOfTheLiveObjectAndDropsAttachedPartners) {
    struct Case {
        int mode;
        bool destroy_live;
        const char* order_after;  // the engine then lets the set destroy its live objects
    };
    // The copies are renamed A2 and B2 and B's item is marked attached. Mode 2 restores both
    // copies, with B2 taking B's place. Mode 0 drops the attached copy. destroy_live also removes
    // A, the live object of the restored copy.
    const Case cases[] = {
        {2, false, "A2 A B2 C"},  // the attached partner's live object goes with the restore
        {0, false, "A2 A B C"},   // attached copies are dropped, partners stay
        {0, true, "A2 B C"},
    };
    for (const auto& c : cases) {
        DrawingDriver d;
        d.square("A", 0, 0);
        d.square("B", 1, 0);
        d.square("C", 2, 0);
        auto r = record_of(d, {"A", "B"});
        int i = 0;
        for (Backup* b : r->items) {
            b->saved_object->data()->set_name(i == 0 ? "A2" : "B2", d.reporter);
            if (i++ == 1) b->mark = kAttachedMark;
        }
        r->undo_filtered(c.mode, c.destroy_live);
        EXPECT_EQ(d.order(), c.order_after) << "mode " << c.mode;
    }
}

TEST(BackupObj, DissolvePutsEveryCopyInFrontOfItsLiveObject) {
    DrawingDriver d;
    d.square("A", 0, 0);
    d.square("B", 1, 0);
    d.square("C", 2, 0);
    auto r = record_of(d, {"A", "B", "C"});
    int i = 0;
    for (Backup* b : r->items) {
        b->saved_object->data()->set_name(i == 0 ? "A2" : i == 1 ? "B2" : "C2", d.reporter);
        if (i++ == 1) b->mark = kAttachedMark;  // attached partners too: no live one goes
    }
    object* made = d.square("N", 5, 5);
    r->add_created(made);
    // Dissolving keeps every live object, attached or not, and adds each copy in front of it.
    dissolve_record(std::move(r));
    EXPECT_EQ(d.order(), "A2 A B2 B C2 C N") << "created objects stay as they are";
    dissolve_record(nullptr);
}

TEST(BackupObj, MergeAndItemWalks) {
    DrawingDriver d;
    d.square("A", 0, 0);
    d.square("B", 1, 0);
    d.square("C", 2, 0);
    auto r = record_of(d, {"A"});
    r->merge(nullptr);
    EXPECT_EQ(r->items.count(), 1u);
    auto other = record_of(d, {"C", "B"});
    // Marking B attached splits the walks below: mode 0 gives only unattached items, mode 1 only
    // attached ones, and mode 2 every item in list order.
    other->items.head()->next->item->mark = kAttachedMark;  // B
    r->merge(std::move(other));
    std::vector<int> positions;
    for (Backup* b : r->items) positions.push_back(b->position);
    EXPECT_EQ(positions, (std::vector<int>{1, 3, 2})) << "the other record's items follow, in their order";

    struct Walk {
        int mode;
        std::vector<std::string> live;
    };
    const Walk walks[] = {{0, {"A", "C"}}, {1, {"B"}}, {2, {"A", "C", "B"}}};
    for (const auto& w : walks) {
        std::vector<std::string> got;
        object *saved = nullptr, *live = nullptr;
        for (int index = 0; r->next_object_item(saved, live, index, w.mode);) {
            got.push_back(live->data()->get_name());
            EXPECT_NE(saved, live);
        }
        EXPECT_EQ(got, w.live) << "mode " << w.mode;
    }
    // forget_object reports whether an item for that live object was found, so a second call for C
    // returns false.
    EXPECT_TRUE(r->forget_object(d.find("C")));
    EXPECT_FALSE(r->forget_object(d.find("C")));
    EXPECT_EQ(r->items.count(), 2u);
}

// What a walk from the head gives at each index: the live objects not created, by mode.
std::vector<const object*> walkable(const BackupType& r, int mode) {
    std::vector<const object*> out;
    // Position -1 marks a created item, which no walk gives. Mode 2 takes every other item, mode 1
    // only attached ones, and mode 0 only unattached ones.
    for (const Backup* b : r.items)
        if (b->position != -1 && (mode == 2 || (mode == 1) == (b->mark == kAttachedMark))) out.push_back(b->live_object);
    return out;
}

TEST(BackupObj, AWalkThatGoesOnAfterTheRecordChangedGivesWhatAWalkFromTheHeadGives) {
    // A record of A..F (D attached, E created); after the given number of calls the
    // record changes, then the walk goes on with its index.
    struct Case {
        const char* change;
        int mode;
        int after;  // calls made before the change
    };
    const Case cases[] = {
        {"forget the item just given", 0, 2}, {"forget the next item", 0, 2}, {"forget the head", 2, 3},
        {"forget an item behind", 2, 4},      {"merge a record", 0, 4},       {"add a created object", 2, 1},
        {"take every item", 0, 2},            {"forget the item just given", 2, 5},
    };
    for (const auto& c : cases) {
        DrawingDriver d;
        for (const char* n : {"A", "B", "C", "D", "E", "F", "G"}) d.square(n, 0, 0);
        auto r = record_of(d, {"A", "B", "C", "D"});
        r->items.head()->next->next->next->item->mark = kAttachedMark;
        r->add_created(d.find("E"));
        r->merge(record_of(d, {"F"}));
        // The record now holds A, B, C, D (attached), E (created) and F from the merge, so modes
        // 0, 1 and 2 see A B C F, then D, then A B C D F.
        const std::string what = std::string(c.change) + ", mode " + std::to_string(c.mode);

        std::vector<const object*> got;
        object *saved = nullptr, *live = nullptr;
        int index = 0;
        for (int i = 0; i < c.after && r->next_object_item(saved, live, index, c.mode); ++i) got.push_back(live);
        const std::string change = c.change;
        // index counts the items already given, so in a walk from the head it is also the slot of
        // the next item.
        if (change == "forget the item just given") r->forget_object(got.back());
        else if (change == "forget the next item") r->forget_object(walkable(*r, c.mode)[static_cast<std::size_t>(index)]);
        else if (change == "forget the head") r->forget_object(r->items.head()->item->live_object);
        else if (change == "forget an item behind") r->forget_object(got[1]);
        else if (change == "merge a record") r->merge(record_of(d, {"G"}));
        else if (change == "add a created object") r->add_created(d.find("G"));
        else if (change == "take every item") r->items.clear_and_delete();
        const std::vector<const object*> head = walkable(*r, c.mode);
        for (; r->next_object_item(saved, live, index, c.mode);) {
            // After a call, index is one past the item it gave, so index - 1 is that item's slot
            // in the from-head order.
            ASSERT_LT(static_cast<std::size_t>(index - 1), head.size()) << what;
            EXPECT_EQ(live, head[static_cast<std::size_t>(index - 1)]) << what << ", index " << index - 1;
        }
        // When items were removed behind the walk, index may already be past the shortened list
        // and nothing more is given, so it ends at the longer of the two counts.
        EXPECT_EQ(static_cast<std::size_t>(index), std::max(head.size(), got.size())) << what;
    }
}

TEST(BackupObj, AnIndexOutOfStepOrAnotherModeWalksFromTheHead) {
    DrawingDriver d;
    for (const char* n : {"A", "B", "C", "D"}) d.square(n, 0, 0);
    auto r = record_of(d, {"A", "B", "C", "D"});
    r->items.head()->next->item->mark = kAttachedMark;  // B
    // (index, mode) of each call in turn, and the object it gives ("" none).
    const std::tuple<int, int, const char*> calls[] = {
        {0, 2, "A"}, {1, 2, "B"}, {1, 2, "B"}, {3, 2, "D"}, {1, 0, "C"}, {2, 0, "D"},
        {0, 1, "B"}, {1, 1, ""},  {0, 0, "A"}, {4, 2, ""},  {-1, 2, ""}, {0, 2, "A"},
    };
    // A call whose index does not follow the last one, or whose mode differs, counts from the
    // head. {1, 0} gives C because mode 0 sees only A, C and D. {1, 1} gives nothing, since B is
    // the only attached item. Indexes past the end, or negative, give nothing.
    for (auto [at, mode, want] : calls) {
        object *saved = nullptr, *live = nullptr;
        int index = at;
        bool found = r->next_object_item(saved, live, index, mode);
        EXPECT_EQ(found ? live->data()->get_name() : std::string(), want) << "index " << at << " mode " << mode;
        EXPECT_EQ(index, found ? at + 1 : at);
    }
}

TEST(BackupObj, AddObjectOfAnUnlistedObjectTakesOnePastTheEnd) {
    DrawingDriver d;
    d.square("A", 0, 0);
    object* loose = alloc_object(d.drawing, kClassOutline);
    auto r = backup_obj_new(d.drawing, d.ctx.object_serials);
    ASSERT_TRUE(r->add_object(d.find("A")));
    ASSERT_TRUE(r->add_object(loose));
    // A is at 1; the loose object is not in the list, so it gets 2, one past the single listed
    // object.
    EXPECT_EQ(r->items.head()->item->position, 1);
    EXPECT_EQ(r->items.head()->next->item->position, 2);
    destroy_object(d.drawing, loose);
}

object* outline_with(DrawingDriver& d, std::initializer_list<DrawingDriver::Pt> pts) { return d.outline("P", pts); }

std::string points_of(const object* o) {
    std::string s;
    // %g prints the x coordinate and kind() the point kind, giving strings such as "2L ".
    for (const point* p = o->first_point(); p; p = p->next) s += strprintf("%g%c ", p->x(), p->kind());
    return s;
}

TEST(BackupPoint, UndoRestoresSeveralDeletedPointsInOrder) {
    struct Case {
        std::vector<int> saved;  // 1-based, in record order
        bool erase;              // the points are deleted, else moved
    };
    const Case cases[] = {
        {{4, 2}, true}, {{2, 4}, true}, {{5, 1, 3}, true}, {{1}, true}, {{4, 2}, false}, {{5}, false},
    };
    for (const auto& c : cases) {
        DrawingDriver d;
        // Mixed point kinds make the comparison check that undo restores each point's kind, not
        // only its place.
        object* o = outline_with(d, {{1, 0}, {2, 0, kPointArcStart}, {3, 0, kPointCorner}, {4, 0}, {5, 0, kPointOpen}});
        const std::string before = points_of(o);
        auto r = backup_point_new(d.drawing, d.ctx.object_serials);
        std::vector<point*> live;
        for (int i : c.saved) {
            point* p = o->first_point();
            for (int k = 1; k < i; ++k) p = p->next;
            live.push_back(p);
            // i is the point's 1-based place, taken before any deletion; for {4, 2}, point 4 is
            // recorded first.
            r->add_saved_point(o, p, i, 0);
        }
        for (point* p : live) {
            // Deleting in record order can shift later places, yet undo must still put each point
            // back where it was saved.
            if (c.erase) delete_point(o, p);
            else p->data->set_xy(p->x() + 10, 9);
        }
        r->undo();
        EXPECT_EQ(points_of(o), before) << "first saved " << c.saved.front() << (c.erase ? " erased" : " moved");
    }
}

TEST(BackupPoint, CancelAndCreatedPoints) {
    DrawingDriver d;
    object* o = outline_with(d, {{1, 0}, {2, 0}, {3, 0}});
    point* second = o->first_point()->next;
    auto r = backup_point_new(d.drawing, d.ctx.object_serials);
    r->add_saved_point(o, second, 2, 0);
    // Saving the same point again into the same record still succeeds but adds no item.
    EXPECT_TRUE(r->add_saved_point(o, second, 2, 0));
    EXPECT_EQ(r->items.count(), 1u) << "a point picked twice is saved once";
    second->data->set_xy(8, 8);
    point* made = add_point(o, 4, 0, kPointVertex);
    r->add_created_point(o, made);
    point *saved = nullptr, *live = nullptr;
    object* owner = nullptr;
    int index = 0;
    EXPECT_TRUE(r->next_point_item(saved, live, index, &owner, 2));
    EXPECT_EQ(live, second);
    EXPECT_EQ(owner, o);
    EXPECT_FALSE(r->next_point_item(saved, live, index, &owner, 2)) << "created items are not walked";
    // Mode 0 without keeping live points puts point 2 back at (2, 0) and removes the created
    // fourth point.
    r->undo_filtered(0, false);
    EXPECT_EQ(points_of(o), "1L 2L 3L ");
}

TEST(BackupPoint, CancelPutsEachSavedPointInFrontOfItsLiveOneOrAtItsPosition) {
    struct Case {
        const char* what;
        std::vector<int> saved;  // 1-based points saved, in record order (a point twice: two records)
        std::vector<int> moved, deleted;
        bool created, keep_live;
        const char* after;
    };
    // With keep_live, the saved copy of point 2 goes in front of the moved live point, which stays
    // at x 12. Without it the live point is dropped. Point 3 saved into two merged records yields
    // two copies, hence 3 twice.
    const Case cases[] = {
        {"moved", {2, 4}, {2, 4}, {}, false, false, "1L 2L 3L 4L 5L "},
        {"moved, live kept", {2}, {2}, {}, false, true, "1L 2L 12L 3L 4L 5L "},
        {"one deleted", {2, 4}, {2}, {4}, false, false, "1L 2L 3L 4L 5L "},
        {"first and last deleted", {5, 1}, {}, {1, 5}, false, false, "1L 2L 3L 4L 5L "},
        {"a point made", {5}, {5}, {}, true, false, "1L 2L 3L 4L 5L "},
        {"saved twice", {3, 3}, {3}, {}, false, false, "1L 2L 3L 3L 4L 5L "},
    };
    for (const auto& c : cases) {
        DrawingDriver d;
        object* o = outline_with(d, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
        std::vector<point*> pts;
        for (point* p = o->first_point(); p; p = p->next) pts.push_back(p);
        auto r = backup_point_new(d.drawing, d.ctx.object_serials);
        for (int i : c.saved) {
            // Each point goes into its own record and is merged in, so a point listed twice
            // becomes two items, unlike saving it twice into one record.
            auto one = backup_point_new(d.drawing, d.ctx.object_serials);
            one->add_saved_point(o, pts[static_cast<std::size_t>(i - 1)], i, 0);
            r->merge(std::move(one));
        }
        for (int i : c.moved) pts[static_cast<std::size_t>(i - 1)]->data->set_xy(i + 10, 0);
        for (int i : c.deleted) delete_point(o, pts[static_cast<std::size_t>(i - 1)]);
        // The created point goes after the current last point; cancelling must remove it and still
        // leave the list ending in a null next.
        if (c.created) r->add_created_point(o, add_point(o, 6, 0, kPointVertex, o->last_point()));
        r->undo_filtered(0, c.keep_live);
        EXPECT_EQ(points_of(o), c.after) << c.what;
        ASSERT_NE(o->last_point(), nullptr);
        EXPECT_EQ(o->last_point()->next, nullptr) << c.what;
    }
}

TEST(BackupPoint, AWalkGoesOnPastAForgottenPoint) {
    // Forgetting the head, the point just given or the next one part-way through a walk.
    for (int forget : {0, 1, 2}) {
        DrawingDriver d;
        object* o = outline_with(d, {{1, 0}, {2, 0}, {3, 0}, {4, 0}});
        auto r = backup_point_new(d.drawing, d.ctx.object_serials);
        std::vector<point*> pts;
        for (point* p = o->first_point(); p; p = p->next) pts.push_back(p);
        for (std::size_t i = 0; i < pts.size(); ++i) r->add_saved_point(o, pts[i], static_cast<int>(i) + 1, 0);
        point *saved = nullptr, *live = nullptr;
        int index = 0;
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(r->next_point_item(saved, live, index, nullptr, 0));
        r->forget_point(pts[static_cast<std::size_t>(forget)]);
        std::vector<point*> rest;
        while (r->next_point_item(saved, live, index, nullptr, 0)) rest.push_back(live);
        // The walk goes on by index in the shortened list, and after two calls index is 2.
        // Whichever of the first three points is forgotten, slot 2 now holds point 4, so point 3
        // is passed over when an earlier point was forgotten.
        EXPECT_EQ(rest, (std::vector<point*>{pts[3]})) << "forgot point " << forget + 1;
    }
}

TEST(BackupPoint, AMissingObjectIsReportedNotTouched) {
    DrawingDriver d;
    object* o = outline_with(d, {{1, 0}, {2, 0}});
    auto r = backup_point_new(d.drawing, d.ctx.object_serials);
    r->add_saved_point(o, o->first_point(), 1, 0);
    destroy_object(d.drawing, o);
    d.reporter.clear();
    r->undo();
    // Undo reports one error and adds nothing to the now empty drawing.
    EXPECT_EQ(d.reporter.texts("error").size(), 1u);
    EXPECT_EQ(d.drawing.first_object, nullptr);
}

TEST(BackupPlaid, UndoAddsEntriesBackWithUnitScales) {
    DrawingDriver d;
    object* o = d.square("M", 0, 0, 4);
    PointList* e = add_plaid_point(o, 1, 1);
    e->active = 1;
    e->scale_x = 2.0;
    add_plaid_point(o, 3, 3);
    auto r = backup_plaid_new(d.drawing, d.ctx.object_serials);
    // The last argument stores the entry's active flag, which undo restores; scale_x is never
    // passed in.
    r->add_saved_point(o, e->pt, 1, 0, e->active);
    e->pt->data->set_xy(2, 2);  // the plaid point is moved
    point* made = add_plaid_point(o, 5, 5)->pt;
    // A plaid point made after saving is recorded as created, so undo removes it.
    r->add_created_point(o, made);
    r->undo();
    std::vector<std::string> got;
    for (const PointList* x : o->data()->plaid_entries())
        got.push_back(strprintf("%g,%g a%d %g %g", x->pt->x(), x->pt->y(), x->active, x->scale_x, x->scale_y));
    // Back in its place, active again; the scales are not saved.
    EXPECT_EQ(got, (std::vector<std::string>{"1,1 a1 1 1", "3,3 a0 1 1"}));
}

TEST(BackupPlaid, CancelKeepsOrDropsTheLivePoint) {
    for (bool keep : {false, true}) {
        DrawingDriver d;
        object* o = d.square("M", 0, 0, 4);
        point* p = add_plaid_point(o, 1, 1)->pt;
        auto r = backup_plaid_new(d.drawing, d.ctx.object_serials);
        r->add_saved_point(o, p, 1, 0);
        p->data->set_xy(2, 2);
        // Mode 2 puts the saved point first in the plaid list; keep decides whether the moved live
        // point stays as a second entry.
        r->undo_filtered(2, keep);
        EXPECT_EQ(o->data()->plaid_entries().count(), keep ? 2u : 1u);
        EXPECT_EQ(o->data()->plaid_entries().head()->item->pt->x(), 1) << "the saved point comes first";
    }
}

TEST(UndoRecord, UndoLastCommandAppliesAndForgets) {
    DrawingDriver d;
    d.square("A", 0, 0);
    EXPECT_FALSE(undo_last_command(d.ctx));
    auto r = record_of(d, {"A"});
    // Only a non-null owner is needed, so that make_current clearing it can be seen.
    r->owner = reinterpret_cast<SelectType*>(&d);  // any set; it is gone by now
    make_current(d.ctx, std::move(r));
    EXPECT_EQ(d.ctx.undo_record->owner, nullptr) << "the set that made it is deleted at commit";
    erase(d, "A");
    // Undo applies the record, bringing A back, then clears the current record, so a second call
    // finds nothing to undo.
    EXPECT_TRUE(undo_last_command(d.ctx));
    EXPECT_EQ(d.order(), "A");
    EXPECT_EQ(d.ctx.undo_record, nullptr);
    EXPECT_FALSE(undo_last_command(d.ctx));
}

}  // namespace
}  // namespace kes
