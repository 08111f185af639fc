// Selection sets from a macro, and the groups, symbols, erasures and undo records made of them.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "model/groups.h"
#include "model/symbols.h"
#include "shell/engine.h"
#include "shell/function.h"

namespace kes {
namespace {

using test::DrawingFixture;

// Three POLY objects o, o2 and o3, each with one LINE point p, p2 or p3. Many tests start from
// this prefix.
const std::string kThree =
    "o = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\");\n"
    "o2 = newobject(\"POLY\"); p2 = addpoint(1, 0, \"LINE\");\n"
    "o3 = newobject(\"POLY\"); p3 = addpoint(2, 0, \"LINE\");\n";

// A statement text, and the exact error it must stop with.
struct ErrorCase {
    std::string statements;
    const char* error;
};

class SelectionErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SelectionErrorTest, StopsTheRun) {
    const ErrorCase& c = GetParam();
    DrawingFixture f;
    // Each row must stop the run with -2 and report exactly the listed error.
    EXPECT_EQ(f.run(c.statements), -2) << c.statements;
    EXPECT_EQ(f.error(), c.error) << c.statements;
}

// The rows cover: an unknown kind, a number where a set variable is expected, a point set given
// only an object, an object set given an extra point, a point that is not the object's own, a
// point given to an object set, an object used as the set, and an unknown flag name.
INSTANTIATE_TEST_SUITE_P(Table, SelectionErrorTest, ::testing::Values(
    ErrorCase{"s = newselection(\"CIRCLE\");", "parameter error"},
    ErrorCase{"s = newselection(5);", "not a variable"},
    ErrorCase{kThree + "s = newselection(\"POINT\"); select(s, o);", "parameter error"},
    ErrorCase{kThree + "s = newselection(\"OBJECT\"); select(s, o, p);", "parentheses expected"},
    ErrorCase{kThree + "s = newselection(\"POINT\"); select(s, o, p2);", "parameter error"},  // not its point
    ErrorCase{kThree + "s = newselection(\"OBJECT\"); select(s, p);", "parameter error"},
    ErrorCase{kThree + "select(o, o);", "parameter error"},
    ErrorCase{kThree + "s = newselection(\"OBJECT\"); select_flags(s, \"bogus\");", "parameter error"},
    // a freed set and the objects of an erased one are refused
    ErrorCase{kThree + "s = newselection(\"OBJECT\"); deselect(s); select(s, o);", "parameter error"},
    ErrorCase{kThree + "s = newselection(\"OBJECT\"); deselect(s); deselect(s);", "parameter error"},
    ErrorCase{kThree + "s = newselection(\"OBJECT\"); select(s, o); erase(s); name_object(o, \"A\");", "parameter error"},
    ErrorCase{kThree + "s = newselection(\"OBJECT\"); select(s, o); erase(s); set_x(p, 1);", "parameter error"},
    ErrorCase{kThree + "s = newselection(\"OBJECT\"); symbol(s, \"S\", 1e308 * 10, 0);", "value out of range"}));

TEST(SelectionTest, EveryKindWithoutCase) {
    // Kind names match whatever their case. point_sets follows this array entry by entry: only
    // POINT, ONEPOINT, ONESEGMENT and SEGMENT give point sets.
    const char* kinds[] = {"OBJECT", "point", "OnePoint", "PLAID", "oneplaid", "ONESEGMENT",
                           "Segment", "ONEOBJECT", "onegroup", "ONEMARKER"};
    const bool point_sets[] = {false, true, true, false, false, true, true, false, false, false};
    for (int i = 0; i < 10; ++i) {
        DrawingFixture f;
        ASSERT_EQ(f.run(std::string("s = newselection(\"") + kinds[i] + "\");"), 1) << kinds[i] << f.prompts();
        // The set is reached through the first element of the global s, whose ref holds the
        // SelectType.
        auto* set = static_cast<SelectType*>(f.session.last_run()->find_global("s")->elems[0].ref);
        ASSERT_NE(set, nullptr) << kinds[i];
        EXPECT_EQ(set->is_point_selection(), point_sets[i]) << kinds[i];
        // Every new set starts with only fNoFlags among its options.
        EXPECT_EQ(set->options, FuncOptions{fNoFlags}) << kinds[i];
    }
}

TEST(SelectionTest, LoopWalksNewestFirstAndStartsAgain) {
    DrawingFixture f;
    // Trace of n and r. The empty set adds nothing. Three members walked newest first give n = 3
    // and r = 3. A finished walk starts again from the top and adds 3 * 10, so n = 33. With the
    // walk done, get_sel_point is 0, so r = 4. The point set yields p2 with o2, so r = 5.
    ASSERT_EQ(f.run(kThree +
                    "s = newselection(\"OBJECT\");\n"
                    "while (loop_sel(s)) { n = n + 100; }\n"  // empty: 0 at once
                    "select(s, o); select(s, o2); select(s, o3);\n"
                    "while (loop_sel(s)) {\n"
                    "  n = n + 1;\n"
                    "  if ((n == 1) && (get_sel_obj() == o3)) { r = r + 1; }\n"
                    "  if ((n == 2) && (get_sel_obj() == o2)) { r = r + 1; }\n"
                    "  if ((n == 3) && (get_sel_obj() == o)) { r = r + 1; }\n"
                    "}\n"
                    "while (loop_sel(s)) { n = n + 10; }\n"
                    "if (get_sel_point() == 0) { r = r + 1; }\n"
                    "s2 = newselection(\"POINT\"); select(s2, o2, p2);\n"
                    "if (loop_sel(s2)) { if ((get_sel_point() == p2) && (get_sel_obj() == o2)) { r = r + 1; } }\n"),
              1)
        << f.prompts();
    EXPECT_EQ(f.global("n"), 33);
    EXPECT_EQ(f.global("r"), 5);
}

TEST(SelectionTest, AGroupedObjectBringsItsFirstGroup) {
    DrawingFixture f;
    // After o and o2 are grouped, selecting only o walks two objects, because its group comes
    // along: n = 2.
    ASSERT_EQ(f.run(kThree +
                    "s = newselection(\"OBJECT\"); select(s, o); select(s, o2); group(s); deselect(s);\n"
                    "name_group(o2, \"Pair\");\n"
                    "s = newselection(\"OBJECT\"); select(s, o);\n"
                    "while (loop_sel(s)) { n = n + 1; }\n"
                    "s2 = newselection(\"OBJECT\"); group(s2);\n"),  // an empty set makes no group
              1)
        << f.prompts();
    EXPECT_EQ(f.global("n"), 2);
    object* a = f.object_at(0);
    object* b = f.object_at(1);
    // With group_count at 1, group_at is indexed from 1 here. The ungrouped o3 has no group, and
    // the empty set s2 made none.
    ASSERT_EQ(group_count(a), 1);
    EXPECT_EQ(group_at(a, 1), group_at(b, 1));
    EXPECT_EQ(group_at(a, 1)->get_name(), "Pair");
    // members in the order they were selected
    EXPECT_EQ(group_at(a, 1)->members.front()->member, a);
    EXPECT_EQ(group_count(f.object_at(2)), 0);
}

TEST(SelectionTest, FlagsAddFilters) {
    DrawingFixture f;
    // Flag names match whatever their case, and each call adds to the set's options. fNoFlags
    // stays set, and NOARROW sets fHideArrow, not fHideNoArrow.
    ASSERT_EQ(f.run("s = newselection(\"OBJECT\"); select_flags(s, \"poly\"); select_flags(s, \"NOARROW\");"), 1);
    auto* set = static_cast<SelectType*>(f.session.last_run()->find_global("s")->elems[0].ref);
    EXPECT_TRUE(set->options.has(fHideNoPoly));
    EXPECT_TRUE(set->options.has(fHideArrow));
    EXPECT_TRUE(set->options.has(fNoFlags));
    EXPECT_FALSE(set->options.has(fHideNoArrow));
}

// A test-only row that queues the set for a command, as a macro's sel_push does.
Value queue_selection(MacroClass& m, InternFunc& f) {
    // Queues a handle for the set in argument 0, then the number 7, so each call adds two queue
    // entries.
    ShellContext* shell = macro_world(m).shell;
    shell->input_queue.push_selection(shell->selection_handles.add(selection_arg(m, f, 0)));
    shell->input_queue.push_number(7);
    return {};
}

TEST(SelectionTest, DeselectDropsQueuedEntriesThatNameTheSet) {
    DrawingFixture f;
    // The row is registered under the name test_queue with 0x3800, and the macro calls it like any
    // built-in.
    f.session.table.add("test_queue", {0x3800}, queue_selection);
    ASSERT_EQ(f.run(kThree + "s = newselection(\"OBJECT\"); select(s, o); test_queue(s);\n"
                             "s2 = newselection(\"OBJECT\"); test_queue(s2); deselect(s);\n"),
              1)
        << f.prompts();
    // Two calls queue four entries. deselect(s) removes only the handle naming s, which leaves
    // three. The first to pop has kind kPoint. The next is s2's selection, whose handle is still
    // registered.
    CommandInputQueue& q = f.session.shell.input_queue;
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q.pop()->kind, PassToFuncType::kPoint);
    auto e = q.pop();
    EXPECT_EQ(e->kind, PassToFuncType::kSelection);
    EXPECT_NE(f.session.shell.selection_handles.find(e->value), nullptr);
}

TEST(SelectionTest, SymbolNamesItsMembersAndAsksBeforeRedefining) {
    DrawingFixture f;
    // The first "Redefine symbol?" question is answered no and the second yes.
    f.reporter.yes_no_answers = {false, true};
    const std::string make =
        "o = newobject(\"POLY\"); p = addpoint(2, 3, \"LINE\"); addarrow(p, o, 1, 1, \"\"); p = addpoint(4, 3, \"OPEN\");\n"
        "o2 = newobject(\"TEXT\", \"T\", 0, 1, 1, \"F\"); p = addpoint(5, 5, \"OPEN\");\n"
        "s = newselection(\"OBJECT\"); select(s, o2); select(s, o); symbol(s, \"Btn\", 2, 3); erase(s); deselect(s);\n";
    // "btn" and "BTN" both find the symbol "Btn", so each asks before redefining it. After the
    // yes, the one definition is replaced in place, and its member is named after the name used in
    // that call: BTN_OBJ#1.
    ASSERT_EQ(f.run(make + "o = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\");\n"
                           "s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"btn\", 0, 0);\n"  // No
                           "symbol(s, \"BTN\", 0, 0); erase(s);\n"),                                    // Yes
              1)
        << f.prompts();
    EXPECT_EQ(f.reporter.texts("ask"), (std::vector<std::string>{"Redefine symbol btn?", "Redefine symbol BTN?"}));
    // erase(s) took every selected object out of the drawing, so the drawing ends with none.
    EXPECT_EQ(f.drawing.object_count(), 0);
    block* def = find_symbol_def(f.drawing, "Btn");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->next, nullptr);  // redefined in place
    ASSERT_EQ(def->object_count(), 1);
    EXPECT_EQ(def->first_object->data()->get_name(), "BTN_OBJ#1");
}

// L0 is a line (or two); every level above inserts the one below twice.
std::string doubling_symbols(int levels, int lines_in_l0) {
    std::string s = "s = newselection(\"OBJECT\");\n";
    for (int i = 0; i < lines_in_l0; ++i)
        s += "o = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); p = addpoint(1, 0, \"OPEN\"); select(s, o);\n";
    s += "symbol(s, \"L0\", 0, 0); erase(s); deselect(s);\n";
    for (int k = 1; k < levels; ++k) {
        const std::string below = "\"L" + std::to_string(k - 1) + "\"";
        s += "s = newselection(\"OBJECT\"); o = newobject(\"SYMBOL\", " + below +
             ", 0, 1, 1); p = addpoint(0, 0, \"LINE\"); select(s, o);\n"
             "o = newobject(\"SYMBOL\", " + below + ", 0, 1, 1); p = addpoint(0, 1, \"LINE\"); select(s, o);\n"
             "symbol(s, \"L" + std::to_string(k) + "\", 0, 0); erase(s); deselect(s);\n";
    }
    return s;
}

// L0 is one outline of a thousand points; every level above inserts the one below a
// hundred times: L1 draws 100,300 objects and points, L2 10,030,200.
std::string hundredfold_symbols(int levels) {
    // The loop adds points at x = 0..999 to a single outline before it becomes L0.
    std::string s = "o = newobject(\"POLY\"); r = 0; while (r < 1000) { p = addpoint(r, 0, \"LINE\"); r = r + 1; }\n"
                    "s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"L0\", 0, 0); erase(s); deselect(s);\n";
    for (int k = 1; k < levels; ++k) {
        const std::string below = "\"L" + std::to_string(k - 1) + "\"";
        s += "s = newselection(\"OBJECT\"); r = 0;\nwhile (r < 100) { o = newobject(\"SYMBOL\", " + below +
             ", 0, 1, 1); p = addpoint(r, 0, \"LINE\"); select(s, o); r = r + 1; }\n"
             "symbol(s, \"L" + std::to_string(k) + "\", 0, 0); erase(s); deselect(s);\n";
    }
    return s;
}

TEST(SelectionTest, ASymbolThatWouldDrawPastTheBoundStopsTheRun) {
    struct Case {
        const char* what;
        std::string program;
        const char* refused;
        const char* kept;
    } cases[] = {
        {"a new level", doubling_symbols(22, 1), "L21", "L20"},
        {"a redefinition under the top level", doubling_symbols(21, 1) + doubling_symbols(1, 2), "L0", "L20"},
        {"levels of long outlines", hundredfold_symbols(3), "L2", "L1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingFixture f;
        EXPECT_EQ(f.run(c.program), -2);
        EXPECT_EQ(f.error(), "not enough memory to run this macro");
        const block* refused = find_symbol_def(f.drawing, c.refused);
        // Only in the redefinition case does the refused name already exist. There it must keep
        // its one-object definition; in the others it must not exist at all.
        if (std::string(c.refused) == "L0") {
            ASSERT_NE(refused, nullptr);
            EXPECT_EQ(refused->object_count(), 1) << "kept as it was";
        } else {
            EXPECT_EQ(refused, nullptr);
        }
        EXPECT_NE(find_symbol_def(f.drawing, c.kept), nullptr);
    }
    // One level less is within the bound, however long its outlines.
    DrawingFixture f;
    EXPECT_EQ(f.run(hundredfold_symbols(2)), 1) << f.prompts();
    // symbol_flat_size counts the objects and points a definition draws once flattened, as a
    // double.
    EXPECT_EQ(symbol_flat_size(find_symbol_def(f.drawing, "L1")), 100300.0);
}

TEST(SelectionTest, SymbolMembersKeepSelectionOrderAndBasePoint) {
    DrawingFixture f;
    // o2 is selected before o, but o becomes the definition's first object. The base point (2, 3)
    // becomes the origin, so o's point at (2, 3) ends at (0, 0). Its arrow is not kept, and
    // members are named Btn_OBJ#1 and Btn_OBJ#2 in the order they are stored.
    ASSERT_EQ(f.run("o = newobject(\"POLY\"); p = addpoint(2, 3, \"LINE\"); addarrow(p, o, 1, 1, \"\");\n"
                    "o2 = newobject(\"TEXT\", \"T\", 0, 1, 1, \"F\"); p = addpoint(5, 5, \"OPEN\");\n"
                    "s = newselection(\"OBJECT\"); select(s, o2); select(s, o); symbol(s, \"Btn\", 2, 3); erase(s);\n"),
              1)
        << f.prompts();
    block* def = find_symbol_def(f.drawing, "Btn");
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->object_count(), 2);
    const object* first = def->first_object;
    EXPECT_EQ(first->kind(), kKindOutline);  // the newest item first
    EXPECT_EQ(first->data()->get_name(), "Btn_OBJ#1");
    EXPECT_EQ(first->first_point()->x(), 0);
    EXPECT_EQ(first->first_point()->y(), 0);
    EXPECT_EQ(first->first_point()->arrow(), nullptr);
    EXPECT_EQ(first->next()->kind(), kKindText);
    EXPECT_EQ(first->next()->data()->get_name(), "Btn_OBJ#2");
    EXPECT_EQ(f.drawing.object_count(), 0);
}

TEST(SelectionTest, ErasePointsOfAPointSet) {
    DrawingFixture f;
    // Erasing a point set removes only its points: o keeps p and p3 out of three, and p3 can still
    // be set afterwards.
    ASSERT_EQ(f.run("o = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); p2 = addpoint(1, 0, \"LINE\");"
                    "p3 = addpoint(2, 0, \"LINE\");\n"
                    "s = newselection(\"POINT\"); select(s, o, p2); erase(s); set_x(p3, 5);\n"),
              1)
        << f.prompts();
    ASSERT_EQ(point_count(f.drawing.first_object), 2);
    EXPECT_EQ(f.drawing.first_object->last_point()->x(), 5);
}

// A test-only row: the drawing's first object becomes what the last command created (a
// run discards the record it finds when it starts).
Value record_first(MacroClass& m, InternFunc&) {
    MacroWorld& w = macro_world(m);
    auto record = w.shell->hooks().new_object_backup();
    // A record that cannot be made, or that refuses the object, stops the run with a memory error.
    // Otherwise the record replaces the shell's undo_record.
    if (!record || !record->add_created(w.drawing.first_object)) m.error(kErrMemory);
    w.shell->undo_record = std::move(record);
    return {};
}

TEST(SelectionTest, ResultSelectionAndUndoMarks) {
    DrawingFixture f;
    // The row is registered under the name test_record with 0x1800.
    f.session.table.add("test_record", {0x1800}, record_first);
    // One object, made outside the macro, is the drawing's first object, and a command is pushed
    // so the run has one to mark undo entries into.
    object* made = append_new_object(f.drawing, 'P');
    add_point(made, 0, 0, 'L');
    TFunction cmd("Macro");
    push_command(f.session.shell, cmd);
    // The result set holds only the made object. The first loop_sel yields it into o. The second
    // ends the walk and returns 0, so n stays 0.
    ASSERT_EQ(f.run("test_record();\n"
                    "s = newselection(\"OBJECT\"); get_result_selection(s);\n"
                    "if (loop_sel(s)) { o = get_sel_obj(); }\n"
                    "if (loop_sel(s)) { n = 1; }\n"
                    "o2 = newobject(\"POLY\"); mark_new_for_undo(o2);\n"
                    "mark_for_undo(o);\n"),
              1)
        << f.prompts();
    Variable* o = f.session.last_run()->find_global("o");
    EXPECT_EQ(o->elems[0].ref, made);
    EXPECT_EQ(f.global("n"), 0);
    ASSERT_NE(cmd.SelOne.backup, nullptr);
    std::vector<int> positions;
    for (const Backup* b : cmd.SelOne.backup->items) positions.push_back(b->position);
    // The new object o2 is recorded with position -1, and the existing object marked through o
    // with position 1.
    EXPECT_EQ(positions, (std::vector<int>{-1, 1}));
    // Ends the command pushed above, before the fixture goes away.
    end_command(f.session.shell, cmd);
}

// A pick nobody scripted: the run says what it asked for and stops, as for a point.
TEST(SelectionTest, UserSelectionWithNobodyToPickStopsTheRun) {
    DrawingFixture f;
    // No selection is scripted, so get_user_selection asks for a group, reports the missing pick
    // and stops the run. The loop is never reached, and no selection is left active.
    EXPECT_EQ(f.run(kThree + "s = newselection(\"ONEGROUP\"); get_user_selection(s);\n"
                             "while (loop_sel(s)) { n = n + 1; }\n"),
              -2)
        << f.prompts();
    EXPECT_TRUE(f.reporter.has("prompt", "Select a group: "));
    EXPECT_TRUE(f.reporter.has("error", "No scripted selection left for: get_user_selection")) << f.prompts();
    EXPECT_EQ(f.global("n"), 0);
    EXPECT_EQ(f.session.shell.active_selection, nullptr);
}

}  // namespace
}  // namespace kes
