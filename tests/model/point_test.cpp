/*
 * Tests for point chains, per-size arrow steps, notches and arrow grading. The arrow_point tests
 * work on bare values. The rest use the ModelTest fixture, which builds outlines into a shared
 * drawing and records reported errors and prompts, so several tests end by checking errors() or
 * the reporter. The chain tests use the primitives that link, unlink, free and delete points.
 * After each step they check first_point, last_point and the order of points, and they check that
 * the chain_changes counter grows with every change of what holds a point.
 */
#include "model/point.h"

#include <cmath>
#include <functional>
#include <memory>

#include "model/groups.h"
#include "model/outline_tools.h"
#include "model_fixture.h"

namespace kes {
namespace {

using PointTest = ModelTest;

// Applies each entry through set, in list order, so a test can give breaks out of size order.
void fill(arrow_point& a, std::initializer_list<ArrowDataType> entries) {
    for (const auto& e : entries) a.set(e.size, e.dx, e.dy);
}

TEST(Arrow, LookupTakesTheLargestBreakNotAbove) {
    // Breaks added out of size order read the same as in size order.
    arrow_point a;
    // Breaks are at sizes 0, 5 and 10 with dx 0.1, 0.3 and 0.5. A lookup at size 9 finds 5, the
    // largest break not above 9, and reads 0.3. Size -1 falls below every break and still reads
    // the size-0 step, 0.1.
    fill(a, {{0, 0.1, 0}, {10, 0.5, 0}, {5, 0.3, 0}});
    struct Case {
        int size;
        double dx;
    } cases[] = {{-1, 0.1}, {0, 0.1}, {4, 0.1}, {5, 0.3}, {9, 0.3}, {10, 0.5}, {23, 0.5}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(a.get_dx(c.size), c.dx) << c.size;

    // With no entries every size reads a zero step. is_break still reports size 0, and also -1
    // since -1 is taken as size 0, but not size 3.
    arrow_point empty;
    for (int s = -1; s < 24; ++s) {
        EXPECT_EQ(empty.get_dx(s), 0.0);
        EXPECT_EQ(empty.get_dy(s), 0.0);
    }
    EXPECT_TRUE(empty.is_break(0));
    EXPECT_TRUE(empty.is_break(-1));
    EXPECT_FALSE(empty.is_break(3));
}

TEST(Arrow, SingleComponentKeepsTheOtherStep) {
    arrow_point a;
    fill(a, {{0, 0.1, 0}});
    // set_dy at a size with no break adds one there. It takes dx from the break in force (0.1 at
    // size 0), returns the dy it stored, and the list grows from one entry to two.
    EXPECT_EQ(a.set_dy(0.25, 7), 0.25);
    ASSERT_EQ(a.entries().count(), 2u);
    const ArrowDataType* e = a.entry_of(7);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, 7);
    EXPECT_DOUBLE_EQ(e->dx, 0.1);
    EXPECT_DOUBLE_EQ(e->dy, 0.25);

    a.set_dx(0.7, 7);  // an existing entry changes in place
    EXPECT_EQ(a.entries().count(), 2u);
    // Size 12 has no break of its own, so it reads the break at 7.
    EXPECT_DOUBLE_EQ(a.get_dx(12), 0.7);
    EXPECT_DOUBLE_EQ(a.get_dy(12), 0.25);

    // This call leaves the entry count at two.
    a.set_size_if_valid(9, 9, -1);
    EXPECT_EQ(a.entries().count(), 2u);
    a.set(-1, 0.2, 0.3);  // -1 is size 0
    EXPECT_DOUBLE_EQ(a.get_dx(0), 0.2);
    // With the break at 7 gone, size 12 falls back to the size-0 entry, which now holds 0.2.
    a.remove_size(7);
    EXPECT_FALSE(a.is_break(7));
    EXPECT_DOUBLE_EQ(a.get_dx(12), 0.2);
}

TEST_F(PointTest, ChainPrimitivesKeepFirstAndLast) {
    // outline({}) makes an empty object, so the first append makes one point both first and last.
    object* o = outline({});
    point* a = add_point(o, 1, 0, 'L');
    EXPECT_EQ(o->first_point(), a);
    EXPECT_EQ(o->last_point(), a);
    point* c = add_point(o, 3, 0, 'L');
    // Passing a as the last argument places b right after a, between a and c.
    point* b = add_point(o, 2, 0, 'L', a);
    EXPECT_EQ(points(o), (std::vector<point*>{a, b, c}));
    EXPECT_EQ(o->last_point(), c);

    point* front = insert_point_after(o, nullptr);  // null `after`: the new first point
    EXPECT_EQ(o->first_point(), front);
    // Deleting the new front point restores the chain a, b, c.
    delete_point(o, front);

    // unlink_point detaches c without releasing it: b becomes last, b's next is cleared, and c can
    // be relinked below.
    unlink_point(o, c);
    EXPECT_EQ(o->last_point(), b);
    EXPECT_EQ(b->next, nullptr);
    // insert_point_before(o, c, a) puts c in front of a, so c becomes first. With a null anchor
    // the point goes to the end and becomes last.
    insert_point_before(o, c, a);
    EXPECT_EQ(points(o), (std::vector<point*>{c, a, b}));
    unlink_point(o, c);
    insert_point_before(o, c, nullptr);
    EXPECT_EQ(points(o), (std::vector<point*>{a, b, c}));
    EXPECT_EQ(o->last_point(), c);

    // An unlinked point is the caller's to release with free_point. delete_point removes a linked
    // point outright, and emptying the chain leaves first and last null.
    unlink_point(o, a);
    EXPECT_EQ(o->first_point(), b);
    free_point(a);
    delete_point(o, b);
    delete_point(o, c);
    EXPECT_EQ(o->first_point(), nullptr);
    EXPECT_EQ(o->last_point(), nullptr);
    EXPECT_TRUE(errors().empty());
}

// The primitives for a caller that knows the point in front: every place, first and
// last kept right, and each change counted.
TEST_F(PointTest, LinkAndUnlinkBehindAKnownPointKeepTheChain) {
    // Each case names which of three points is taken, which point stands in front of it, and the
    // order expected after the unlink.
    struct Case {
        const char* name;
        int prev;  // index of the point in front, -1 for none
        int taken;
        std::vector<int> after_unlink;
    } cases[] = {
        {"the head", -1, 0, {1, 2}},
        {"the middle", 0, 1, {0, 2}},
        {"the tail", 1, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object* o = outline({{0, 0}, {1, 0}, {2, 0}});
        std::vector<point*> p = points(o);
        // A prev of -1 means no point in front, which is how the head is taken.
        point* prev = c.prev < 0 ? nullptr : p[static_cast<std::size_t>(c.prev)];
        point* taken = p[static_cast<std::size_t>(c.taken)];
        // Both the unlink and the relink must raise chain_changes above the value read just before
        // each.
        const std::uint64_t before = chain_changes();
        unlink_point_after(o, prev, taken);
        EXPECT_GT(chain_changes(), before);
        EXPECT_EQ(taken->next, nullptr);
        std::vector<point*> left;
        for (int i : c.after_unlink) left.push_back(p[static_cast<std::size_t>(i)]);
        EXPECT_EQ(points(o), left);
        EXPECT_EQ(o->first_point(), left.front());
        EXPECT_EQ(o->last_point(), left.back());
        const std::uint64_t relinked = chain_changes();
        // Relinking behind the same prev must restore the original order and the original last
        // point.
        link_point_after(o, prev, taken);
        EXPECT_GT(chain_changes(), relinked);
        EXPECT_EQ(points(o), p);
        EXPECT_EQ(o->last_point(), p.back());
    }
    // In a one-point chain, unlinking the only point empties first and last, and relinking it
    // behind null restores both.
    object* one = outline({{0, 0}});
    point* only = one->first_point();
    unlink_point_after(one, nullptr, only);
    EXPECT_EQ(one->first_point(), nullptr);
    EXPECT_EQ(one->last_point(), nullptr);
    link_point_after(one, nullptr, only);
    EXPECT_EQ(one->first_point(), only);
    EXPECT_EQ(one->last_point(), only);
    EXPECT_TRUE(errors().empty());
}

// What an index of who holds which point relies on: every route that changes a chain, a
// plaid list or the object list moves the count.
TEST_F(PointTest, EveryChangeOfWhatHoldsAPointIsCounted) {
    // The cases run in order on the same two objects, so each sees the changes made before it. The
    // plaid entry taken out is the one added in the case just before, and o2 is destroyed only
    // after it has left the list and come back.
    object* o = outline({{0, 0}, {1, 0}, {2, 0}});
    object* o2 = outline({{5, 5}});
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"append", [&] { add_point(o, 3, 0, 'L'); }},
        {"insert after a middle point", [&] { insert_point_after(o, o->first_point()); }},
        {"insert before a middle point", [&] {
             // By now o has five points (three, one appended, one inserted), so first->next->next
             // exists.
             point* q = new_point();
             insert_point_before(o, q, o->first_point()->next->next);
         }},
        {"unlink a middle point", [&] {
             point* q = o->first_point()->next;
             unlink_point(o, q);
             free_point(q);
         }},
        {"delete a point", [&] { delete_point(o, o->first_point()->next); }},
        {"reverse", [&] { reverse_object(o); }},
        {"copy over", [&] { o2->copy_from(*o); }},
        {"change class", [&] { o2->change_class(kClassMarker); }},
        {"add a plaid point", [&] { add_plaid_point(o, 1, 1); }},
        {"take a plaid point out", [&] {
             // The entry is the caller's once it is out.
             std::unique_ptr<PointList> e(o->data()->plaid_entries().head()->item);
             // The entry has been detached from the plaid list above and is held by e, which
             // releases it when this case ends.
             remove_point_ref(o, e->pt);
         }},
        {"leave the list", [&] { unlink_object(drawing, o2); }},
        {"come back to the list", [&] { move_object_before(drawing, o2, nullptr); }},
        {"destroy an object", [&] { destroy_object(drawing, o2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case only has to raise the counter; how far it rises is not fixed.
        const std::uint64_t before = chain_changes();
        c.change();
        EXPECT_GT(chain_changes(), before);
    }
}

TEST_F(PointTest, ChainMisuseIsReportedAndChangesNothing) {
    object* o = outline({{0, 0}, {1, 0}});
    object* other = outline({{5, 5}});
    // A point of another object is refused as an anchor. The call returns null and o keeps its two
    // points.
    EXPECT_EQ(insert_point_after(o, other->first_point()), nullptr);
    EXPECT_EQ(point_count(o), 2);
    point* stranger = other->first_point();
    unlink_point(o, stranger);
    delete_point(o, stranger);  // never frees a point of another chain
    // After both refused calls the stranger is still first in its own chain.
    EXPECT_EQ(other->first_point(), stranger);
    delete_point(o, nullptr);
    object* empty = outline({});
    delete_point(empty, stranger);
    // With o's own kind set to 'Z', delete_point refuses even o's first point, so o still has two
    // points.
    o->data()->set_kind('Z');
    delete_point(o, o->first_point());
    EXPECT_EQ(point_count(o), 2);
    // The six misuses above must report exactly these six messages, in this order, and nothing
    // else.
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "System error: file=allocate line=200", "System error: file=allocate line=300",
                            "System error: file=allocate line=300", "System error: file=allocate line=241",
                            "System error: file=allocate line=241", "System error: file=allocate line=263"}));
    // A null object must be tolerated: delete_point has no visible effect and point_count reads 0.
    delete_point(nullptr, stranger);
    EXPECT_EQ(point_count(nullptr), 0);
}

TEST_F(PointTest, PointCountStopsAt999) {
    object* o = outline({});
    // 998 points are counted normally. The 999th makes point_count return 0 rather than 999.
    for (int i = 0; i < 998; ++i) add_point(o, i, 0, 'L');
    EXPECT_EQ(point_count(o), 998);
    add_point(o, 1000, 0, 'L');
    EXPECT_EQ(point_count(o), 0);
}

TEST_F(PointTest, NotchesAndCorners) {
    // Counter-clockwise square: negative area, direction 1.
    object* o = outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    point* p = o->first_point();
    struct Case {
        int choice;
        int notch;
    } cases[] = {{3, 3}, {0, 3}, {7, 3}, {6, 0}, {5, 5}, {1, 1}};
    for (const Case& c : cases) {
        set_notch(o, p, c.choice);
        EXPECT_EQ(p->data->get_notch(), c.notch) << c.choice;
        EXPECT_EQ(p->data->notch_direction(), 1);
    }
    // A point of kind 'C' takes no notch: set_notch(2) reads back 0, and copying its attributes
    // clears p's notch as well.
    point corner;
    corner.data->set_kind('C');
    corner.data->set_notch(2);
    EXPECT_EQ(corner.data->get_notch(), 0);
    p->copy_attributes(corner);
    EXPECT_EQ(p->data->get_notch(), 0);

    // After the square is reversed, fix_notch_directions sets direction 0 on every point.
    reverse_object(o);
    fix_notch_directions(o);
    for (point* q : points(o)) EXPECT_EQ(q->data->notch_direction(), 0);
    o->last_point()->data->set_kind('O');
    o->first_point()->data->set_notch_direction(5);
    fix_notch_directions(o);  // open outlines keep theirs
    EXPECT_EQ(o->first_point()->data->notch_direction(), 5);
}

// Stands in for the pick list. It stores the title, entries and starting index it was shown, and
// returns answer as the user's pick.
struct ScriptedList : PickListChooser {
    int answer = 0;
    std::string title;
    std::vector<std::string> entries;
    int current = -1;
    int choose(std::string_view t, const std::vector<std::string>& e, int c) override {
        current = c;
        title = std::string(t);
        entries = e;
        return answer;
    }
};

TEST(Notch, ChooseNotchType) {
    ScriptedList list;
    list.answer = 6;
    // choose_notch_type returns the scripted pick unchanged, here 6 and below 0.
    EXPECT_EQ(choose_notch_type(list, nullptr), 6);
    EXPECT_EQ(list.current, 0) << "no notch in force: the first entry";
    EXPECT_EQ(list.title, "Notch Type");
    EXPECT_EQ(list.entries,
              (std::vector<std::string>{"Notch", "Double Notch", "Tab", "Wide Tab", "Buttonhole", "None"}));
    list.answer = 0;
    EXPECT_EQ(choose_notch_type(list, nullptr), 0);
    point p;
    p.data->set_notch(3);
    choose_notch_type(list, &p);
    EXPECT_EQ(list.current, 3) << "opens on the point's own notch";
    p.data->set_notch(kNotchNone);
    choose_notch_type(list, &p);
    EXPECT_EQ(list.current, 6) << "a point without a notch opens on None";
}

TEST_F(PointTest, CopyAttributesCarriesArrowBreaksInSizeOrder) {
    point src, dst;
    src.data->set_xy(3, 4);
    src.data->set_kind('X');
    src.data->set_name("P1", reporter);
    src.data->set_notch(4);
    src.data->set_notch_direction(1);
    // new_arrow gives src an arrow named Hem whose step of (0.1, 0.2) sits at size 0. The two set
    // calls add breaks at 12 and then 6, yet the copy lists sizes 0, 6 and 12 in ascending order.
    src.data->new_arrow(0.1, 0.2, "Hem", reporter);
    src.arrow()->set(12, 0.5, 0.5);
    src.arrow()->set(6, 0.3, 0.3);
    dst.copy_from(src);
    EXPECT_EQ(dst.x(), 3);
    EXPECT_EQ(dst.kind(), 'X');
    EXPECT_EQ(dst.data->name(), "P1");
    EXPECT_EQ(dst.data->get_notch(), 4);
    EXPECT_EQ(dst.data->notch_direction(), 1);
    ASSERT_NE(dst.arrow(), nullptr);
    EXPECT_EQ(dst.arrow()->name(), "Hem");
    std::vector<int> sizes;
    for (const ArrowDataType* e : dst.arrow()->entries()) sizes.push_back(e->size);
    EXPECT_EQ(sizes, (std::vector<int>{0, 6, 12}));
    // Every size from 0 to 23 reads the same dx in the copy as in the source.
    for (int s = 0; s < 24; ++s) EXPECT_EQ(dst.arrow()->get_dx(s), src.arrow()->get_dx(s)) << s;

    point plain;  // without an arrow the target keeps its own
    // copy_attributes from a point with no arrow keeps dst's arrow but takes over the absent name,
    // so dst ends up unnamed.
    dst.copy_attributes(plain);
    EXPECT_NE(dst.arrow(), nullptr);
    EXPECT_FALSE(dst.data->has_name());

    // set_arrow_target stores the target minus the point's position at the given size: (10 - 3, 10
    // - 4) = (7, 6) at size 3.
    dst.set_arrow_target(10, 10, 3);
    EXPECT_DOUBLE_EQ(dst.arrow()->get_dx(3), 7);
    EXPECT_DOUBLE_EQ(dst.arrow()->get_dy(3), 6);
}

TEST_F(PointTest, CopyPointAttributesBySamePosition) {
    object* a = outline({{0, 0}, {1, 0}, {1, 1}});
    object* b = outline({{1, 0}, {5, 5}});
    b->first_point()->data->set_name("Side", reporter);
    b->first_point()->data->new_arrow(1, 1, "", reporter);
    // Points are matched by coordinates. a's second point and b's first point both sit at (1, 0),
    // so only that point gets the name and the arrow.
    copy_point_attributes(a, b);
    EXPECT_EQ(points(a)[1]->data->name(), "Side");
    EXPECT_EQ(arrow_count(a), 1);
    EXPECT_FALSE(points(a)[0]->data->has_name());
}

TEST_F(PointTest, GradeBetweenPoints) {
    point a, b, p;
    a.data->set_xy(0, 0);
    b.data->set_xy(10, 0);
    p.data->set_xy(5, 1);
    a.data->new_arrow(0, 0, "", reporter);
    b.data->new_arrow(2, 0, "", reporter);
    // a steps (0, 0) and b steps (2, 0), so the segment stretches about a from length 10 to 12, a
    // factor of 1.2. p at (5, 1) scales with it to (6, 1.2), a step of (1, 0.2), and
    // offset_by_grading then moves p by that step.
    XY s = grade_between_points(&p, &a, &b, 0);
    EXPECT_NEAR(s.x, 1.0, 1e-12);
    EXPECT_NEAR(s.y, 0.2, 1e-12);
    offset_by_grading(&p, &a, &b, 0);
    EXPECT_NEAR(p.x(), 6.0, 1e-12);
    EXPECT_NEAR(p.y(), 1.2, 1e-12);

    // Coinciding ends: the point follows them rigidly instead of jumping onto them.
    point c, q;
    c.data->set_xy(2, 2);
    c.data->new_arrow(0.5, -0.25, "", reporter);
    q.data->set_xy(4, 7);
    // With both ends at c, the result is c's own step, (0.5, -0.25), whatever q's position.
    XY r = grade_between_points(&q, &c, &c, 0);
    EXPECT_DOUBLE_EQ(r.x, 0.5);
    EXPECT_DOUBLE_EQ(r.y, -0.25);
}

TEST_F(PointTest, MakeArrowBetween) {
    object* o = outline({{0, 0}, {5, 1}, {10, 0}});
    point* a = points(o)[0];
    point* p = points(o)[1];
    point* b = points(o)[2];
    a->data->new_arrow(1, 0, "", reporter);
    b->data->new_arrow(1, 0, "", reporter);
    p->data->set_name("Mid", reporter);
    // a and b both step (1, 0), a rigid shift. p therefore gets a single break holding (1, 0), and
    // the arrow is named after p's point name.
    EXPECT_EQ(make_arrow_between(reporter, a, b, p, o), 1);
    ASSERT_NE(p->arrow(), nullptr);
    EXPECT_EQ(p->arrow()->entries().count(), 1u);  // the same step at every size
    EXPECT_EQ(p->arrow()->name(), "Mid");
    EXPECT_NEAR(p->arrow()->get_dx(0), 1.0, 1e-12);
    EXPECT_NEAR(p->arrow()->get_dy(0), 0.0, 1e-12);

    // A break of B at size 4 makes one break for P there, none after.
    b->arrow()->set(4, 3, 0);
    EXPECT_EQ(make_arrow_between(reporter, a, b, p, o), 1);
    std::vector<int> sizes;
    for (const ArrowDataType* e : p->arrow()->entries()) sizes.push_back(e->size);
    EXPECT_EQ(sizes, (std::vector<int>{0, 4}));
    EXPECT_NEAR(p->arrow()->get_dx(23), 2.0, 1e-12);

    // p may be one of the ends: building a's arrow from a and b returns 1 and keeps a's dx at 1.
    EXPECT_EQ(make_arrow_between(reporter, a, b, a, o), 1);
    EXPECT_EQ(a->arrow()->get_dx(0), 1);
    point bare;
    // An end without an arrow, or a null object, returns 0, and each reports the one prompt
    // checked below.
    EXPECT_EQ(make_arrow_between(reporter, a, &bare, p, o), 0);
    EXPECT_EQ(make_arrow_between(reporter, a, b, p, nullptr), 0);
    EXPECT_EQ(reporter.texts("prompt"), (std::vector<std::string>{"Attempt to create arrow with bad input.",
                                                                  "Attempt to create arrow with bad input."}));
}

}  // namespace
}  // namespace kes
