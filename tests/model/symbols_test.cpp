/*
 * Tests symbol definitions in a drawing: building them from point lists, placing their members
 * through insertions, finding them by name, tracking which definitions use which, making one from
 * selected objects, resolving insertions that name a definition not yet read, and opening a symbol
 * library. The fixture's helpers work together. `symbol` builds a definition, `insert` adds an
 * insertion object that points at it, and `placed` copies one member through that insertion into a
 * scratch object and reads back a point. Each case checks positions, scales, angles and the chain
 * order in `drawing`.
 */
#include "model/symbols.h"

#include <cmath>
#include <fstream>

#include "model/outline_tools.h"
#include "model_fixture.h"
#include "test_dir.h"

namespace kes {
namespace {

class SymbolsTest : public ModelTest {
protected:
    // Builds a definition named `name` with one 'P' member per inner list. Members are appended in
    // list order, so `{{{1, 0}}}` gives one member holding the single point (1, 0).
    block* symbol(const char* name, std::initializer_list<std::initializer_list<Pt>> members) {
        block* b = new_symbol_def(drawing);
        b->set_name(name, reporter);
        for (auto& m : members) {
            object* o = alloc_object(drawing, 'P');
            for (const Pt& p : m) add_point(o, p.x, p.y, p.kind);
            b->append(o);
        }
        return b;
    }
    // The insertion's own point is its placement. The `instance_data` fields run scale_x, scale_y,
    // rotation, definition, pending name; the name is left empty because the definition is given
    // directly.
    object* insert(block* def, double x, double y, double sx = 1, double sy = 1, double rot = 0) {
        object* o = outline({{x, y, 'I'}});
        o->data()->set_kind('I');
        o->data()->set_insertion(std::make_unique<instance_data>(instance_data{sx, sy, rot, def, {}}));
        return o;
    }
    // Copies member `n` of `ins` into a scratch object, requiring a count of 1, then walks `index`
    // points along it. The member must have more than `index` points, since the walk does not
    // check for the end of the list.
    XY placed(object* ins, int n = 0, int index = 0) {
        object* t = alloc_object(drawing, 'P');
        EXPECT_EQ(instantiate_insert_member(ins, t, n), 1);
        point* p = t->first_point();
        for (int i = 0; i < index; ++i) p = p->next;
        XY r = p->xy();
        destroy_object(drawing, t);
        return r;
    }
};

// The single member sits at (1, 0) relative to the insertion point (10, 5). With a quarter turn
// the offset becomes (0, 1), giving (10, 6). Mirrored and turned, the offset (-1, 0) becomes (0,
// -1), giving (10, 4).
TEST_F(SymbolsTest, MemberTransform) {
    block* def = symbol("Dot", {{{1, 0}}});
    struct Case {
        double sx, sy, rot;
        XY at;
    } cases[] = {
        {1, 1, 0, {11, 5}},
        {1, 1, kPi / 2, {10, 6}},
        {2, 3, 0, {13, 5}},    // the second scale multiplies the x offset
        {1, -1, 0, {9, 5}},    // mirrored
        {1, -1, kPi / 2, {10, 4}},
    };
    for (const Case& c : cases) {
        object* ins = insert(def, 10, 5, c.sx, c.sy, c.rot);
        XY p = placed(ins);
        EXPECT_NEAR(p.x, c.at.x, 1e-12) << c.sx << " " << c.sy << " " << c.rot;
        EXPECT_NEAR(p.y, c.at.y, 1e-12) << c.sx << " " << c.sy << " " << c.rot;
        destroy_object(drawing, ins);
    }
    // The definition has one member, so index 1 is past the end and nothing is placed.
    object* ins = insert(def, 10, 5);
    object* t = alloc_object(drawing, 'P');
    EXPECT_EQ(instantiate_insert_member(ins, t, 1), 0);
    destroy_object(drawing, t);
}

// Member 0 is the text and member 1 the nested insertion, in the order they were appended.
TEST_F(SymbolsTest, TextAndNestedMembersCombine) {
    block* def = new_symbol_def(drawing);
    object* text = alloc_object(drawing, 'T');
    add_point(text, 0, 0, 'L');
    text->data()->set_text("A");
    text->data()->set_angle(0.25);
    text->data()->set_height(2);
    def->append(text);
    block* inner = symbol("Inner", {{{1, 0}}});
    object* nested = alloc_object(drawing, 'P');
    nested->data()->set_kind('I');
    add_point(nested, 0, 1, 'I');
    nested->data()->set_insertion(std::make_unique<instance_data>(instance_data{1, 2, 0.5, inner, {}}));
    def->append(nested);

    // The outer insertion scales by 3 and turns by 0.5. So the text's angle becomes 0.25 + 0.5 and
    // its height 2 × 3. The nested insertion's own scales 1 and 2 and rotation 0.5 become 3, 6 and
    // 1.0.
    object* ins = insert(def, 0, 0, 3, 3, 0.5);
    object* t = alloc_object(drawing, 'P');
    ASSERT_EQ(instantiate_insert_member(ins, t, 0), 1);
    EXPECT_EQ(t->class_letter(), 'T');
    EXPECT_EQ(t->data()->text(), "A");
    EXPECT_NEAR(t->data()->angle(), 0.75, 1e-12);
    EXPECT_NEAR(t->data()->height(), 6, 1e-12);
    // The same target object is filled a second time; its kind then follows the nested member, not
    // the text.
    ASSERT_EQ(instantiate_insert_member(ins, t, 1), 1);
    EXPECT_EQ(t->kind(), 'I');
    EXPECT_NEAR(t->data()->insertion()->rotation, 1.0, 1e-12);
    EXPECT_NEAR(t->data()->insertion()->scale_x, 3, 1e-12);
    EXPECT_NEAR(t->data()->insertion()->scale_y, 6, 1e-12);
    destroy_object(drawing, t);

    object* mirrored = insert(def, 0, 0, 1, -1, 0.5);
    t = alloc_object(drawing, 'P');
    ASSERT_EQ(instantiate_insert_member(mirrored, t, 0), 1);
    // Rotation turned back for the mirror, then the angle itself mirrored: -(0.25 - 0.5).
    EXPECT_NEAR(t->data()->angle(), 0.25, 1e-12);
    destroy_object(drawing, t);
}

// Lookup ignores case, and an unnamed definition answers to "no_name".
TEST_F(SymbolsTest, FindUniqueAndInUse) {
    block* sleeve = symbol("Sleeve", {});
    EXPECT_EQ(find_symbol_def(drawing, "SLEEVE"), sleeve);
    EXPECT_EQ(find_symbol_def(drawing, "Collar"), nullptr);
    block* unnamed = new_symbol_def(drawing);
    EXPECT_EQ(find_symbol_def(drawing, "no_name"), unnamed);
    symbol("Symbol1", {});
    symbol("Symbol2", {});
    // Symbol1 and Symbol2 exist, so Symbol3 comes first. The next call gives Symbol4 although no
    // definition named Symbol3 was added in between.
    EXPECT_EQ(unique_symbol_name(drawing), "Symbol3");
    EXPECT_EQ(unique_symbol_name(drawing), "Symbol4");

    block* outer = symbol("Outer", {});
    EXPECT_FALSE(symbol_def_in_use(drawing, sleeve));
    object* nested = alloc_object(drawing, 'P');
    nested->data()->set_kind('I');
    add_point(nested, 0, 0, 'I');
    nested->data()->set_insertion(std::make_unique<instance_data>(instance_data{1, 1, 0, sleeve, {}}));
    outer->append(nested);
    // Use counts from inside another definition, not only from drawing objects.
    EXPECT_TRUE(symbol_def_in_use(drawing, sleeve));
    EXPECT_TRUE(symbol_contains(outer, sleeve));
    EXPECT_FALSE(symbol_contains(sleeve, outer));
    EXPECT_FALSE(symbol_contains(nullptr, sleeve));
    object* ins = insert(outer, 0, 0);
    // The insertion refers to `sleeve` only through `outer`'s nested member, so the check follows
    // nesting.
    EXPECT_TRUE(object_refers_to(ins, sleeve));
    EXPECT_FALSE(object_refers_to(outline({}), sleeve));
    EXPECT_TRUE(is_symbol_def(drawing, outer));

    EXPECT_EQ(free_symbol_def(drawing, unnamed), 1);
    EXPECT_EQ(free_symbol_def(drawing, nullptr), 0);
    EXPECT_FALSE(is_symbol_def(drawing, unnamed));

    // After deleting every definition, two objects are expected: the empty outline and this one at
    // (1, 1). The insertion of `outer` is gone with its definition.
    outline({{1, 1}});
    delete_all_symbols(drawing);
    EXPECT_EQ(drawing.first_symbol, nullptr);
    EXPECT_EQ(drawing.last_symbol, nullptr);
    EXPECT_EQ(drawing.object_count(), 2);  // the insertion went with its definition
    EXPECT_TRUE(drawing.modified);
}

// A name finds the first definition of the chain that has it, whatever was renamed, freed
// or put in another order since.
TEST_F(SymbolsTest, NamesFindTheFirstDefinitionThroughEveryChange) {
    // `a` and `b` have names that differ only in case. Lookup returns `a` because it comes first
    // in the chain.
    block* a = symbol("Pocket", {});
    block* b = symbol("POCKET", {});
    block* c = symbol("Cuff", {});
    EXPECT_EQ(find_symbol_def(drawing, "pocket"), a);
    b->set_name("Yoke", reporter);
    EXPECT_EQ(find_symbol_def(drawing, "YOKE"), b);
    // Both definitions are now "Yoke", and `a` wins by position, not by which was renamed last.
    a->set_name("Yoke", reporter);
    EXPECT_EQ(find_symbol_def(drawing, "yoke"), a);
    EXPECT_EQ(find_symbol_def(drawing, "Pocket"), nullptr);
    a->set_name("1bad", reporter);  // refused: the name stays
    EXPECT_EQ(find_symbol_def(drawing, "Yoke"), a);
    // With `a` unnamed, "Yoke" falls through to `b`, and "No_name" reaches `a` in any case.
    a->clear_name();
    EXPECT_EQ(find_symbol_def(drawing, "No_name"), a);
    EXPECT_EQ(find_symbol_def(drawing, "Yoke"), b);
    a->copy_name(*c);
    EXPECT_EQ(find_symbol_def(drawing, "CUFF"), a);
    // An insertion of c in b puts c before b in the chain.
    object* nested = alloc_object(drawing, 'P');
    nested->data()->set_kind('I');
    add_point(nested, 0, 0, 'I');
    nested->data()->set_insertion(std::make_unique<instance_data>(instance_data{1, 1, 0, c, {}}));
    b->append(nested);
    // Ordering puts each used definition before its user. `c` moves ahead of `b`, while `a`, which
    // uses nothing and is used by nothing, stays first.
    order_symbols_by_use(drawing);
    EXPECT_EQ(drawing.first_symbol, a);
    EXPECT_EQ(a->next, c);
    c->set_name("Cuff", reporter);
    EXPECT_EQ(find_symbol_def(drawing, "cuff"), a);
    // Once `a` is freed, the same name finds the next holder, `c`.
    EXPECT_EQ(free_symbol_def(drawing, a), 1);
    EXPECT_EQ(find_symbol_def(drawing, "cuff"), c);
    EXPECT_TRUE(is_symbol_def(drawing, b));
    EXPECT_FALSE(is_symbol_def(drawing, a));
}

// The source is one outline plus an insertion of a two-member definition, so the new definition
// gets three members. The insertion is flattened into plain 'P' copies, and the origin (5, 5) is
// subtracted from every point.
TEST_F(SymbolsTest, MakeSymbolDefCopiesFlattensAndNames) {
    block* star = symbol("Star", {{{1, 0}, {2, 0}}, {{0, 1}}});
    object* piece = outline({{5, 5}, {6, 5}});
    piece->first_point()->data->new_arrow(1, 1, "", reporter);
    object* ins = insert(star, 10, 10);
    // The outline's first point (5, 5) lands at 0 after the origin is subtracted.
    ASSERT_EQ(make_symbol_def(drawing, {piece, ins}, "Sleeve", 5, 5), 1);
    block* s = find_symbol_def(drawing, "Sleeve");
    ASSERT_NE(s, nullptr);
    std::vector<std::string> names;
    for (object* o = s->first_object; o; o = o->next()) {
        names.push_back(o->data()->name());
        EXPECT_EQ(arrow_count(o), 0);
        EXPECT_EQ(o->kind(), 'P');
    }
    // Members are numbered from 1 in source order, with the insertion's members in its
    // definition's order.
    EXPECT_EQ(names, (std::vector<std::string>{"Sleeve_OBJ#1", "Sleeve_OBJ#2", "Sleeve_OBJ#3"}));
    EXPECT_EQ(s->first_object->first_point()->x(), 0);
    EXPECT_EQ(s->first_object->next()->first_point()->x(), 6);  // 10 + 1 - 5
    EXPECT_EQ(piece->first_point()->arrow() != nullptr, true);  // the source keeps its own
    // Both source objects stay in the drawing; the definition holds copies.
    EXPECT_EQ(drawing.object_count(), 2);
}

// `own` is an insertion of "Button" itself. Redefining "button" (matched regardless of case) with
// it is refused with an error, and only `shape` is taken.
TEST_F(SymbolsTest, RedefiningKeepsPlaceAndRefusesItself) {
    block* first = symbol("Button", {{{0, 0}}});
    block* after = symbol("After", {});
    object* own = insert(first, 3, 3);
    object* shape = outline({{1, 1}, {2, 2}});
    ASSERT_EQ(make_symbol_def(drawing, {own, shape}, "button", 0, 0), 1);
    EXPECT_EQ(reporter.texts("error"), (std::vector<std::string>{"A symbol can't contain itself!"}));
    // The redefined block keeps its place between nothing and `after` and keeps its original
    // spelling.
    EXPECT_EQ(drawing.first_symbol, first);
    EXPECT_EQ(first->next, after);
    EXPECT_EQ(drawing.last_symbol, after);
    EXPECT_EQ(first->name(), "Button");
    ASSERT_EQ(first->object_count(), 1);
    // Named after the name it keeps, as the saved drawing's symbol call names them again.
    EXPECT_EQ(first->first_object->data()->name(), "Button_OBJ#1");
    // Insertions of it show the new contents.
    XY p = placed(own, 0, 1);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);
}

// Three nested insertions: one naming a definition added later, one naming none that exists, and
// one with no insertion data at all. The forward name "later" resolves to "Later" regardless of
// case.
TEST_F(SymbolsTest, FixSymbolRefs) {
    block* outer = symbol("Outer", {});
    object* fwd = alloc_object(drawing, 'P');
    fwd->data()->set_kind('I');
    add_point(fwd, 0, 0, 'I');
    fwd->data()->set_insertion(std::make_unique<instance_data>(instance_data{1, 1, 0, nullptr, "later"}));
    outer->append(fwd);
    object* lost = alloc_object(drawing, 'P');
    lost->data()->set_kind('I');
    add_point(lost, 0, 0, 'I');
    lost->data()->set_insertion(std::make_unique<instance_data>(instance_data{1, 1, 0, nullptr, "Nowhere"}));
    outer->append(lost);
    object* bare = alloc_object(drawing, 'P');
    bare->data()->set_kind('I');
    outer->append(bare);
    block* later = symbol("Later", {{{1, 1}}});
    fix_symbol_refs(drawing);
    EXPECT_EQ(fwd->data()->insertion()->definition, later);
    EXPECT_TRUE(fwd->data()->insertion()->pending_name.empty());
    EXPECT_EQ(lost->data()->insertion()->definition, nullptr);
    // Of the three, exactly one error is expected.
    EXPECT_EQ(errors(), (std::vector<std::string>{"System error: file=block line=114"}));
    // An unresolved insertion bounds only its point and places no member.
    Extents e;
    ASSERT_TRUE(object_extents(lost, e));
    EXPECT_EQ(e.max_x, 0);
    object* t = alloc_object(drawing, 'P');
    EXPECT_EQ(instantiate_insert_member(lost, t, 0), 0);
    destroy_object(drawing, t);
}

// Stands in for the file dialog. It records the filter it was asked to show and returns `answer`;
// leaving `answer` empty makes no choice.
struct ScriptedFiles : FileChooser {
    std::optional<std::filesystem::path> answer;
    std::string filter;
    std::optional<std::filesystem::path> choose_open_file(std::string_view f, std::string_view,
                                                          const std::filesystem::path&) override {
        filter = std::string(f);
        return answer;
    }
};

// The library file only needs to exist; it holds a single newline.
TEST_F(SymbolsTest, OpenSymbolLibrary) {
    TestDir dir;
    auto lib = dir.path / "parts.kes";
    std::ofstream(lib) << "\n";
    ScriptedFiles files;
    files.answer = lib;
    EXPECT_EQ(open_symbol_library(drawing, files), 1);
    EXPECT_EQ(files.filter, "Kestrune File (*.kes)|*.KES");
    EXPECT_EQ(get_symbol_library(state), lib.string());
    EXPECT_TRUE(reporter.has("prompt", "Library=" + lib.string()));

    // A path that does not exist leaves the library as it was and asks whether to close the open
    // one.
    files.answer = dir.path / "gone.kes";
    EXPECT_EQ(open_symbol_library(drawing, files), 0);
    EXPECT_TRUE(reporter.has("ask", "Close library " + lib.string() + "?"));
    EXPECT_EQ(get_symbol_library(state), lib.string());
    // With the question answered no, the library is again kept.
    reporter.yes_no_answers = {false};
    EXPECT_EQ(open_symbol_library(drawing, files), 0);
    files.answer.reset();
    EXPECT_EQ(open_symbol_library(drawing, files), 0);
    // Only the first, successful open wrote a prompt.
    EXPECT_EQ(reporter.texts("prompt").size(), 1u);
}

}  // namespace
}  // namespace kes
