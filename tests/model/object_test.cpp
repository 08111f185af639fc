/*
 * Exercises the object model through the ModelTest fixture. The tests cover creation from the
 * drawing's current defaults, the drawing's object list with its counts and places, state and
 * visibility bits, deep copies, partner links, class changes and bounding boxes. Objects come from
 * the fixture's outline and loose_outline helpers. listed(), errors() and kinds() read back the
 * list order, the reported system errors and the point kinds. Each test expects the list and the
 * errors to hold only what that test made, so any extra append or report changes the expected
 * vectors.
 */
#include "model/object.h"

#include <algorithm>

#include "model/groups.h"
#include "model/symbols.h"
#include "model_fixture.h"

namespace kes {
namespace {

using ObjectTest = ModelTest;

// Class letter 'T' makes a text whose data kind is 'P', with the current font and a height of 1.
// 'm' keeps its letter but reports kind 'P', and an unknown letter such as 'x' becomes 'P'.
// Colour, fill, line type and layer come from the drawing and the state, and the state bits start
// at 0.
TEST_F(ObjectTest, NewObjectsTakeTheCurrentDefaults) {
    drawing.current_colour = 4;
    drawing.current_fill_pattern = 2;
    drawing.current_line_type = 3;
    drawing.current_font = "SCRIPT.CHR";
    state.current_layer = 7;
    object* t = append_new_object(drawing, 'T');
    object* m = append_new_object(drawing, 'm');
    object* p = append_new_object(drawing, 'x');
    EXPECT_EQ(t->class_letter(), 'T');
    EXPECT_EQ(t->kind(), 'T');
    EXPECT_EQ(t->data()->kind_field(), 'P');
    EXPECT_EQ(t->data()->font(), "SCRIPT.CHR");
    EXPECT_EQ(t->data()->height(), 1.0);
    EXPECT_EQ(m->class_letter(), 'm');
    EXPECT_EQ(m->kind(), 'P');
    EXPECT_EQ(m->data()->class_value(), 1);
    EXPECT_EQ(p->class_letter(), 'P');
    EXPECT_EQ(p->data()->class_value(), 1);
    // A plain outline's class value stays 1 whatever is set.
    p->data()->set_class_value(9);
    EXPECT_EQ(p->data()->class_value(), 1);
    for (object* o : {t, m, p}) {
        EXPECT_EQ(o->data()->colour(), 4);
        EXPECT_EQ(o->data()->fill_pattern(), 2);
        EXPECT_EQ(o->data()->line_type(), 3);
        EXPECT_EQ(o->data()->layer(), 7);
        EXPECT_EQ(o->data()->state(), 0);
    }
    // Appending puts each new object at the tail, in creation order.
    EXPECT_EQ(listed(), (std::vector<object*>{t, m, p}));
}

TEST_F(ObjectTest, TextOperations) {
    object* t = append_new_object(drawing, 'T');
    generic_object& d = *t->data();
    d.set_text("Hello");
    EXPECT_EQ(d.text(), "Hello");
    // A negative angle comes back in the positive turn: -π/2 is stored and returned as 3π/2.
    EXPECT_NEAR(d.set_angle(-kPi / 2), 3 * kPi / 2, 1e-12);
    EXPECT_EQ(d.set_height(0.5), 0.5);
    EXPECT_EQ(d.set_size2(2.0), 2.0);
    EXPECT_EQ(d.height2(), 0.5);
    // A non-text object ignores text and angle: set_text leaves its text empty, set_angle returns
    // 0, and its height reads 0.
    object* p = append_new_object(drawing, 'P');
    p->data()->set_text("x");
    EXPECT_EQ(p->data()->text(), "");
    EXPECT_EQ(p->data()->set_angle(1.0), 0.0);
    EXPECT_EQ(p->data()->height(), 0.0);
}

TEST_F(ObjectTest, ListOperations) {
    object* a = outline({});
    object* b = outline({});
    object* c = outline({});
    unlink_object(drawing, b);
    EXPECT_EQ(listed(), (std::vector<object*>{a, c}));
    EXPECT_EQ(b->next(), c);  // its own link is left alone
    // The moved node goes in front of `before`. Passing null sends it to the tail and makes it
    // last_object.
    move_object_before(drawing, b, a);
    EXPECT_EQ(listed(), (std::vector<object*>{b, a, c}));
    move_object_before(drawing, b, nullptr);
    EXPECT_EQ(listed(), (std::vector<object*>{a, c, b}));
    EXPECT_EQ(drawing.last_object, b);
    move_object_before(drawing, a, b);
    EXPECT_EQ(listed(), (std::vector<object*>{c, a, b}));
    // Unlinking the tail moves last_object back to the node before it.
    unlink_object(drawing, b);
    EXPECT_EQ(drawing.last_object, a);
    object* loose = loose_outline({});
    move_object_before(drawing, b, loose);  // `before` not listed: to the tail
    EXPECT_EQ(listed(), (std::vector<object*>{c, a, b}));
    unlink_object(drawing, loose);
    // A node must be unlinked, or never listed, before it is destroyed outside the list.
    // Destroying a listed node also takes it out of the list.
    destroy_object(drawing, loose);
    destroy_object(drawing, a);
    EXPECT_EQ(listed(), (std::vector<object*>{c, b}));
    destroy_object(drawing, c);
    destroy_object(drawing, b);
    EXPECT_EQ(drawing.first_object, nullptr);
    EXPECT_EQ(drawing.last_object, nullptr);

    object* only = outline({});
    // Moving the sole object to the tail leaves the one-node list as it was.
    move_object_before(drawing, only, nullptr);
    EXPECT_EQ(listed(), (std::vector<object*>{only}));
    // A null object returns 0 and reports one system error, the only error this test expects.
    EXPECT_EQ(destroy_object(drawing, nullptr), 0);
    EXPECT_EQ(errors(), (std::vector<std::string>{"System error: file=allocate line=120"}));
}

// check compares the drawing with `want` after each step: order, object_count, last_object,
// lists() for every member, and place_of as a 1-based position. The loose outline must never be
// listed. take and put change `want` the same way the drawing is relinked, so the two stay
// comparable.
TEST_F(ObjectTest, MembershipCountAndPlacesFollowEveryRelink) {
    std::vector<object*> want;
    for (int i = 0; i < 6; ++i) want.push_back(outline({}));
    object* loose = loose_outline({});
    auto check = [&](const std::string& step) {
        ASSERT_EQ(listed(), want) << step;
        EXPECT_EQ(drawing.object_count(), static_cast<int>(want.size())) << step;
        EXPECT_EQ(drawing.last_object, want.empty() ? nullptr : want.back()) << step;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_TRUE(drawing.lists(want[i])) << step;
            EXPECT_EQ(drawing.place_of(want[i]), static_cast<int>(i) + 1) << step << " at " << i;
        }
        EXPECT_FALSE(drawing.lists(loose)) << step;
    };
    auto take = [&](object* o) { want.erase(std::find(want.begin(), want.end(), o)); };
    auto put = [&](object* o, object* before) {
        take(o);
        want.insert(before ? std::find(want.begin(), want.end(), before) : want.end(), o);
        move_object_before(drawing, o, before);
    };
    check("built");
    object* a = want[0];
    object* c = want[2];
    object* f = want[5];
    put(f, a);
    check("the tail to the head");
    put(a, c);
    check("into the middle");
    put(c, nullptr);
    check("the middle to the tail");
    object* head = want[0];
    take(head);
    unlink_object(drawing, head);
    check("the head out");
    destroy_object(drawing, head);
    object* tail = want.back();
    take(tail);
    unlink_object(drawing, tail);
    check("the tail out");
    object* fresh = outline({});
    want.push_back(fresh);
    check("appended after a tail went");
    object* middle = want[2];
    take(middle);
    unlink_object(drawing, middle);
    check("the middle out");
    want.insert(want.begin() + 1, middle);
    // middle goes in front of the element now at index 2, so it lands at index 1 in both.
    move_object_before(drawing, middle, want[2]);
    check("back into the middle");
    // tail was unlinked, not destroyed, so it can be relinked. An unlisted `before` sends it to
    // the tail.
    move_object_before(drawing, tail, loose);
    want.push_back(tail);
    check("in front of an unlisted node");
    destroy_object(drawing, loose);
    // Removing from the middle each time checks counts and places as the list shrinks to empty.
    while (!want.empty()) {
        object* o = want[want.size() / 2];
        take(o);
        destroy_object(drawing, o);
        ASSERT_EQ(listed(), want);
        EXPECT_EQ(drawing.object_count(), static_cast<int>(want.size()));
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(drawing.place_of(want[i]), static_cast<int>(i) + 1);
    }
    EXPECT_EQ(drawing.first_object, nullptr);
    EXPECT_EQ(drawing.last_object, nullptr);
}

TEST_F(ObjectTest, StateBitsAndVisibility) {
    object* o = outline({{0, 0}});
    // Temporary and off-screen are separate bits: clearing temporary leaves only kStateOffScreen.
    o->set_temporary();
    o->set_off_screen();
    EXPECT_FALSE(o->is_not_temporary());
    EXPECT_FALSE(o->is_on_screen());
    o->clear_temporary();
    EXPECT_TRUE(o->is_not_temporary());
    EXPECT_EQ(o->data()->state(), kStateOffScreen);
    o->set_on_screen();
    EXPECT_TRUE(is_on_screen(o));
    EXPECT_FALSE(is_on_screen(nullptr));

    // With layer 0 off, the outline and the 'm' object are hidden while the layer -1 object still
    // shows. With the layer back on and marker_mode set, the outline is hidden and the 'm' object
    // shows.
    object* m = outline({{0, 0}}, 'm');
    object* all = outline({{0, 0}});
    all->data()->set_layer(-1);
    EXPECT_TRUE(o->is_visible());
    state.global.layers[0].on = 0;
    EXPECT_FALSE(o->is_visible());
    EXPECT_FALSE(m->is_visible());
    EXPECT_TRUE(all->is_visible());
    state.global.layers[0].on = 1;
    drawing.marker_mode = true;
    EXPECT_FALSE(o->is_visible());
    EXPECT_TRUE(m->is_visible());
    EXPECT_TRUE(all->is_visible());
}

// copy_from replaces dst's points and plaid entries with new copies of src's. It carries point
// kinds, arrows, colour, layer, dimension type and name. dst ends with no partner and no groups,
// and src's partner still points at src.
TEST_F(ObjectTest, CopyFromIsDeepAndKeepsNoRelations) {
    object* src = outline({{0, 0}, {2, 0, 'X'}, {2, 2, 'C'}, {0, 2, 'O'}});
    src->data()->set_colour(5);
    src->data()->set_layer(3);
    src->data()->set_dimension_type('H');
    src->data()->set_name("Back", reporter);
    src->first_point()->data->new_arrow(1, 2, "A", reporter);
    PointList* pl = add_plaid_point(src, 1, 1);
    pl->active = 1;
    GroupListType* g = new_group();
    add_to_group(src, g, true);
    object* partner = outline({});
    src->set_link(partner);

    object* dst = outline({{9, 9}, {8, 8}});
    add_plaid_point(dst, 7, 7);
    ASSERT_EQ(dst->copy_from(*src), 1);
    EXPECT_EQ(kinds(dst), "LXCO");
    EXPECT_EQ(points(dst)[1]->x(), 2);
    EXPECT_NE(dst->first_point(), src->first_point());
    ASSERT_NE(dst->first_point()->arrow(), nullptr);
    EXPECT_EQ(dst->first_point()->arrow()->get_dy(0), 2);
    EXPECT_EQ(dst->data()->colour(), 5);
    EXPECT_EQ(dst->data()->layer(), 3);
    EXPECT_EQ(dst->data()->dimension_type(), 'H');
    EXPECT_EQ(dst->data()->name(), "Back");
    ASSERT_EQ(dst->data()->plaid_entries().count(), 1u);  // the old entry is gone
    PointList* copied = dst->data()->plaid_entries().head()->item;
    EXPECT_NE(copied->pt, pl->pt);
    EXPECT_EQ(copied->active, 1);
    EXPECT_EQ(copied->pt->x(), 1);
    EXPECT_EQ(dst->link(), nullptr);
    EXPECT_EQ(dst->data()->groups(), nullptr);
    EXPECT_EQ(partner->link(), src);

    // copy_attributes from an unnamed object clears the name the copy had.
    object* unnamed = outline({});
    dst->copy_attributes(*unnamed);
    EXPECT_FALSE(dst->data()->has_name());
}

// Destroying a clears b's link only if b points back at a. Here it does not, so b and c stay
// paired until c goes.
TEST_F(ObjectTest, DestroyingClearsAPartnersLinkOnlyWhenItPointsBack) {
    object* a = outline({});
    object* b = outline({});
    object* c = outline({});
    b->set_link(c);                // b and c are partners
    a->data()->set_link_field(b);  // a points at b, which does not point back
    destroy_object(drawing, a);
    EXPECT_EQ(b->link(), c);
    EXPECT_EQ(c->link(), b);
    destroy_object(drawing, c);
    EXPECT_EQ(b->link(), nullptr);
}

// The copy gets its own instance_data that still names the same definition, so it outlives the
// destroyed original. scale_y reads 3, the second field given.
TEST_F(ObjectTest, CopyOfAnInsertionOwnsItsRecord) {
    block* def = new_symbol_def(drawing);
    object* ins = outline({{1, 1, 'I'}});
    ins->data()->set_kind('I');
    ins->data()->set_insertion(std::make_unique<instance_data>(instance_data{2, 3, 0.5, def, {}}));
    object* copy = outline({});
    copy->copy_from(*ins);
    ASSERT_NE(copy->data()->insertion(), nullptr);
    EXPECT_NE(copy->data()->insertion(), ins->data()->insertion());
    EXPECT_EQ(copy->data()->insertion()->definition, def);
    destroy_object(drawing, ins);
    EXPECT_EQ(copy->data()->insertion()->scale_y, 3);
}

// change_class keeps the same node, point chain, group membership, partner link, plaid selection
// and name. Changing to 'm' sets the class value to 1. Changing to 'T' starts the text fields
// empty, with angle and height 0, unlike a new 'T', which takes the current font and a height of
// 1.
TEST_F(ObjectTest, ChangeClassKeepsNodeAndRelations) {
    object* o = outline({{0, 0}, {1, 0}, {1, 1}});
    o->data()->set_name("Piece", reporter);
    point* first = o->first_point();
    GroupListType* g = new_group();
    add_to_group(o, g, true);
    object* partner = outline({});
    o->set_link(partner);
    PointList* pl = add_plaid_point(o, 0.5, 0.5);
    o->data()->set_current_plaid(pl->pt);

    ASSERT_EQ(o->change_class('m'), 1);
    EXPECT_EQ(o->class_letter(), 'm');
    EXPECT_EQ(o->data()->class_value(), 1);
    EXPECT_EQ(o->first_point(), first);
    EXPECT_EQ(group_at(o, 1), g);
    EXPECT_TRUE(g->has_member(o));
    EXPECT_EQ(o->link(), partner);
    EXPECT_EQ(partner->link(), o);
    EXPECT_EQ(o->data()->current_plaid(), pl->pt);
    EXPECT_EQ(o->data()->name(), "Piece");
    // Only o and partner are listed, so no node was added by the change.
    EXPECT_EQ(listed().size(), 2u);

    o->data()->set_class_value(4);
    ASSERT_EQ(o->change_class('T'), 1);
    EXPECT_EQ(o->kind(), 'T');
    EXPECT_EQ(o->data()->text(), "");
    EXPECT_EQ(o->data()->font(), "");
    EXPECT_EQ(o->data()->angle(), 0.0);
    EXPECT_EQ(o->data()->height(), 0.0);
    EXPECT_EQ(o->first_point(), first);
}

// set_link keeps pairs mutual in every step. Linking to a new partner clears the old partner's
// link, and taking a partner already paired clears that partner's previous link. Destroying one
// side clears the other, and linking to itself leaves no link.
TEST_F(ObjectTest, BiasPartnersPairAndUnpair) {
    object* a = outline({});
    object* b = outline({});
    object* c = outline({});
    a->set_link(b);
    EXPECT_EQ(b->link(), a);
    b->set_link(a);  // the second call of the pair changes nothing
    EXPECT_EQ(a->link(), b);
    EXPECT_EQ(b->link(), a);
    a->set_link(c);
    EXPECT_EQ(b->link(), nullptr);
    EXPECT_EQ(a->link(), c);
    EXPECT_EQ(c->link(), a);
    b->set_link(c);  // takes c from a
    EXPECT_EQ(a->link(), nullptr);
    EXPECT_EQ(c->link(), b);
    destroy_object(drawing, c);
    EXPECT_EQ(b->link(), nullptr);
    a->set_link(a);
    EXPECT_EQ(a->link(), nullptr);
}

// Boxes are in units of 1/200, each coordinate truncated toward zero: -1.234 gives -246.8, kept as
// -246, and -0.0051 gives -1.02, kept as -1.
TEST_F(ObjectTest, BoxesInTwoHundredthsTruncatedTowardZero) {
    object* p = outline({{-1.234, 0.004}, {2.5, -0.0051}, {1, 3}});
    IntBox b = p->box();
    EXPECT_EQ(b.min_x, -246);
    EXPECT_EQ(b.max_x, 500);
    EXPECT_EQ(b.min_y, -1);
    EXPECT_EQ(b.max_y, 600);
    EXPECT_EQ(p->box_min_x(), -246);

    // A text at angle 0, point (1, 2), height 0.5 and width 3.
    struct Width : ITextMetrics {
        double text_width(std::string_view, std::string_view, double) const override { return 3.0; }
    } width;
    drawing.text_metrics = &width;
    object* t = outline({{1, 2}}, 'T');
    t->data()->set_height(0.5);
    t->data()->set_text("abc");
    // The text runs from its point by the reported width and up by its height: x 1 to 4 and y 2 to
    // 2.5, so 200 to 800 and 400 to 500.
    b = t->box();
    EXPECT_EQ(b.min_x, 200);
    EXPECT_EQ(b.max_x, 800);
    EXPECT_EQ(b.min_y, 400);
    EXPECT_EQ(b.max_y, 500);

    // An aligned dimension covers its offset line.
    object* d = outline({{0, 0}, {4, 4}, {0, 2}});
    d->data()->set_kind('D');
    d->data()->set_dimension_type('A');
    // The aligned type widens the box past the three points, to x -1 and y 5. 'H' keeps it to the
    // points' own range here, x 0 and y 4.
    b = d->box();
    EXPECT_NEAR(b.min_x, -200, 1);  // the ends are computed, so truncation may take one unit
    EXPECT_NEAR(b.max_y, 1000, 1);
    d->data()->set_dimension_type('H');
    b = d->box();
    EXPECT_EQ(b.min_x, 0);
    EXPECT_EQ(b.max_y, 800);

    object* empty = outline({});
    // An object with no points gets an all-zero box.
    b = empty->box();
    EXPECT_EQ(b.min_x, 0);
    EXPECT_EQ(b.max_y, 0);

    object* huge = outline({{1e300, 0}});
    // A coordinate too large for int is clamped to INT_MAX rather than wrapping.
    EXPECT_EQ(huge->box().max_x, INT_MAX);

    // An unknown kind leaves the previous box in place and reports a bounds message.
    p->data()->set_kind('Q');
    b = p->box();
    EXPECT_EQ(b.min_x, -246);  // the old box stays
    EXPECT_TRUE(reporter.has("message", "Bounds error:  what type?"));
}

TEST_F(ObjectTest, DrawingTeardownFreesEverything) {
    // Run under the sanitizers: partners, groups, plaid entries, arrows and nested
    // symbols all go with the drawing.
    object* a = outline({{0, 0}, {1, 0}});
    object* b = outline({{0, 1}});
    a->set_link(b);
    GroupListType* g = new_group();
    add_to_group(a, g, true);
    add_to_group(b, g, false);
    add_plaid_point(a, 1, 1);
    a->first_point()->data->new_arrow(1, 1, "x", reporter);
    block* def = new_symbol_def(drawing);
    // alloc_object's node is not in the drawing's list, so it is freed with the definition.
    def->append(alloc_object(drawing, 'P'));
    object* ins = outline({{0, 0, 'I'}});
    ins->data()->set_kind('I');
    ins->data()->set_insertion(std::make_unique<instance_data>(instance_data{1, 1, 0, def, {}}));
    drawing.clear();
    EXPECT_EQ(drawing.first_object, nullptr);
    EXPECT_EQ(drawing.first_symbol, nullptr);
    EXPECT_EQ(drawing.last_symbol, nullptr);
}

}  // namespace
}  // namespace kes
