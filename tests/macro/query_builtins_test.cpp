// Walking and querying the drawing from a macro, and the interaction built-ins that need
// no running command.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "macro/interaction.h"
#include "macro/query_builtins.h"
#include "model/groups.h"
#include "model/state.h"

namespace kes {
namespace {

// A drawing with four objects, in the order outline, arc, text, marker piece, which is also the
// order first_obj and next_obj walk. build must be called before query.
class QueryFixture : public test::DrawingFixture {
public:
    object* outline = nullptr;  // open square: L L L O, a TAB notch on the second point
    object* arc = nullptr;      // X C L
    object* text = nullptr;
    // A marker object whose class value is 4.
    object* piece = nullptr;

    // The batch session's table is the whole language already.
    QueryFixture() = default;
    // The outline's first point gets an arrow named a1 at (0.25, -0.5), and its second point notch
    // 3 with direction 5. Layer 5 is named "Sizes" with cut ratio 3. The one group, "sleeve",
    // holds only the arc.
    void build() {
        outline = append_new_object(drawing, kClassOutline);
        for (XY c : {XY{0, 0}, XY{2, 0}, XY{2, 2}}) add_point(outline, c.x, c.y, kPointVertex);
        add_point(outline, 0, 2, kPointOpen);
        outline->data()->set_name("front", reporter);
        outline->data()->set_layer(3);
        outline->first_point()->next->data->set_notch(3);
        outline->first_point()->next->data->set_notch_direction(5);
        outline->first_point()->data->new_arrow(0.25, -0.5, "a1", reporter);
        arc = append_new_object(drawing, kClassOutline);
        add_point(arc, 0, 0, kPointArcStart);
        add_point(arc, 1, 1, kPointCorner);
        add_point(arc, 2, 0, kPointVertex);
        text = append_new_object(drawing, kClassText);
        add_point(text, 5, 5, kPointVertex);
        text->data()->set_text("Hello");
        text->data()->set_height(0.75);
        text->data()->set_angle(0.5);
        piece = append_new_object(drawing, kClassMarker);
        add_point(piece, 0, 0, kPointVertex);
        piece->data()->set_class_value(4);
        GroupListType* g = new_group();
        g->set_name("sleeve", reporter);
        add_to_group(arc, g, true);
        state.global.layers[5].set_name("Sizes");
        state.global.layers[5].cut_ratio = 3;
    }
    // Runs `statements` after o = the outline, o2 = the arc, o3 = the text.
    int query(const std::string& statements) {
        return run("o = first_obj(); o2 = next_obj(o); o3 = next_obj(o2); " + statements);
    }
    // The text the last run left in its string register.
    std::string sr() { return session.last_run()->string_result(); }
};

// Each expression runs in a fresh, fully built fixture. Text queries answer 1 when they found a
// text and 0 when not: get_text of the outline and get_group_name of the ungrouped outline answer
// 0. is_function answers 1 for "first_obj" and 0 for the program's own "main". get_width of the
// text equals its height.
TEST(QueryBuiltins, NumbersFromATable) {
    struct Case {
        const char* expr;
        double value;
    } cases[] = {
        {"is_poly(o)", 1},           {"is_text(o)", 0},          {"is_text(o3)", 1},
        {"is_poly(last_obj())", 1},  {"is_marker(last_obj())", 1}, {"is_marker(o)", 0},
        {"is_dim(o)", 0},            {"is_insertion(o)", 0},     {"getlayer(o)", 3},
        {"get_bundle(last_obj())", 4}, {"get_height(o3)", 0.75}, {"get_width(o3)", 0.75},
        {"get_angle(o3)", 0.5},      {"get_height(o)", 0},       {"is_xarc(first_point(o2))", 1},
        {"is_corner(first_point(o2))", 0}, {"is_corner(next_point(first_point(o2)))", 1},
        {"is_xarc(next_point(first_point(o2)))", 0}, {"is_open(last_point(o))", 1},
        {"is_line(first_point(o))", 1}, {"arrow_x(first_point(o))", 0.25},
        {"arrow_y(first_point(o))", -0.5}, {"arrow_x(last_point(o))", 0},
        {"is_break(first_point(o), 0)", 1}, {"is_break(last_point(o), 0)", 0},
        {"get_layer_cutratio(5)", 3}, {"is_function(\"first_obj\")", 1}, {"is_function(\"nosuch\")", 0},
        {"is_function(\"main\")", 0}, {"unit_mode()", 0}, {"grid_on()", 0},
        {"get_marker_width()", 36}, {"markerarea_on()", 0}, {"get_markerarea()", 0},
        {"next_point(last_point(o)) == 0", 1}, {"next_obj(last_obj()) == 0", 1},
        {"prev_point(o, first_point(o)) == last_point(o)", 1}, {"get_text(o)", 0},
        {"get_group_name(o)", 0}, {"get_group_name(o2)", 1}, {"get_symbol_name(o)", 0},
        {"get_plaid_point(o)", 0},
    };
    for (const Case& c : cases) {
        QueryFixture f;
        f.build();
        ASSERT_EQ(f.query(std::string("r = ") + c.expr + ";"), 1) << c.expr << " " << f.error();
        EXPECT_DOUBLE_EQ(f.global("r"), c.value) << c.expr;
    }
}

// These builtins put their text in the string register. An unnamed object reads back as "No_name".
TEST(QueryBuiltins, TextsGoToTheStringRegister) {
    struct Case {
        const char* call;
        const char* text;
    } cases[] = {
        {"get_object_name(o)", "front"},   {"get_object_name(o2)", "No_name"},
        {"get_text(o3)", "Hello"},         {"get_group_name(o2)", "sleeve"},
        {"get_point_type(first_point(o2))", "XARC_START"},
        {"get_point_type(next_point(first_point(o2)))", "XARC_CORNER"},
        {"get_point_type(last_point(o))", "OPEN"}, {"get_notch_type(next_point(first_point(o)))", "TAB"},
        {"get_layer_name(5)", "Sizes"},    {"get_color()", "USELAYERCOLOR"},
    };
    for (const Case& c : cases) {
        QueryFixture f;
        f.build();
        ASSERT_EQ(f.query(std::string(c.call) + ";"), 1) << c.call << " " << f.error();
        EXPECT_EQ(f.sr(), c.text) << c.call;
    }
}

// get_text and get_symbol_name find nothing for the outline, and "front", left by get_object_name,
// is still in the register.
TEST(QueryBuiltins, FailedTextQueriesLeaveTheRegisterAlone) {
    QueryFixture f;
    f.build();
    ASSERT_EQ(f.query("get_object_name(o); r = get_text(o); n = get_symbol_name(o);"), 1);
    EXPECT_EQ(f.sr(), "front");
}

// The walk ends when next_obj answers 0, after the four objects built.
TEST(QueryBuiltins, WalkVisitsEveryObjectOnce) {
    QueryFixture f;
    f.build();
    ASSERT_EQ(f.run("n = 0; o = first_obj(); while (o != 0) { n = n + 1; o = next_obj(o); }"), 1) << f.error();
    EXPECT_EQ(f.global("n"), 4);
}

// get_notch_type answers the point it was asked about (n = 1) and leaves a number in result x. r =
// 5 * 100 + 3 * 10 + 4 = 534: the notch value 5, then the marker origin x 3 and y 4.
TEST(QueryBuiltins, NotchNumberAndPointsComeBackInTheResultPoint) {
    QueryFixture f;
    f.build();
    f.drawing.marker_area.origin_x = 3;
    f.drawing.marker_area.origin_y = 4;
    ASSERT_EQ(f.query("p = get_notch_type(next_point(first_point(o))); r = getresultx(); p2 = next_point(first_point(o));"
                      "n = p == p2; get_marker_origin(); r = r * 100 + getresultx() * 10 + getresulty();"),
              1)
        << f.error();
    EXPECT_EQ(f.global("n"), 1);
    EXPECT_EQ(f.global("r"), 534);  // the notch number 5, not the type 3
}

// Layers 24 and -1 are out of range. next_obj(0) has no object to start from. A point of the
// outline asked of the arc is refused. first_obj with an argument fails at parsing.
TEST(QueryBuiltins, Errors) {
    struct Case {
        const char* statements;
        const char* error;
    } cases[] = {
        {"r = get_layer_cutratio(24);", "layer name not found"},
        {"get_layer_name(-1);", "layer name not found"},
        {"get_layer_color(24);", "layer name not found"},
        {"r = next_obj(0);", "parameter error"},
        {"r = prev_point(o2, first_point(o));", "parameter error"},  // a point of another object
        {"r = first_obj(1);", "parentheses expected"},
    };
    for (const Case& c : cases) {
        QueryFixture f;
        f.build();
        EXPECT_EQ(f.query(c.statements), -2) << c.statements;
        EXPECT_EQ(f.error(), c.error) << c.statements;
    }
}

// A scripted answer of 2 comes back as r = 1. An answer of 0 stops the run as a user cancel, with
// no error text.
TEST(InteractionBuiltins, PopUpAnswersTheIndexAndCancelStopsSilently) {
    QueryFixture f;
    f.reporter.list_answers = {2};
    ASSERT_EQ(f.run("r = pop_up(\"T\", \"a\", \"b\", \"c\");"), 1) << f.error();
    EXPECT_EQ(f.global("r"), 1);
    EXPECT_EQ(f.reporter.last_list_items, (std::vector<std::string>{"a", "b", "c"}));
    QueryFixture g;
    g.reporter.list_answers = {0};
    EXPECT_EQ(g.run("r = pop_up(\"T\", \"a\");"), -2);
    EXPECT_EQ(g.session.last_run()->error_code(), kErrUserCancel);
    EXPECT_TRUE(g.reporter.texts("error").empty());
}

TEST(InteractionBuiltins, DialogBoxMessageAndFields) {
    QueryFixture f;
    // With only a title, dialog_box shows it as a message, and the % signs pass through
    // unformatted.
    ASSERT_EQ(f.run("dialog_box(\"100% %s done\"); r = 1;"), 1) << f.error();
    EXPECT_EQ(f.reporter.texts("message"), std::vector<std::string>{"100% %s done"});

    QueryFixture g;
    g.reporter.field_answers = {std::vector<std::string>{"7.5"}};
    // Labels are cut to 19 characters. a[2] shows as "3". The one typed answer, 7.5, goes into r.
    ASSERT_EQ(g.run("r = 12.3456; a[2] = 3; dialog_box(\"Sizes\", \"A label longer than nineteen\", r,"
                    " \"Second\", a[2]);",
                    "double a[4];\n"),
              1)
        << g.error();
    ASSERT_EQ(g.reporter.last_form.fields.size(), 2u);
    EXPECT_EQ(g.reporter.last_form.fields[0].label, "A label longer than");
    EXPECT_EQ(g.reporter.last_form.fields[1].text, "3");
    EXPECT_EQ(g.global("r"), 7.5);
    Variable* a = g.session.last_run()->find_global("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->elems[2].num, 3);  // the element named, unchanged when not edited
    EXPECT_EQ(a->elems[0].num, 0);
}

TEST(InteractionBuiltins, DialogBoxFieldsStartAtTheValueInFixedNotation) {
    QueryFixture f;
    f.reporter.field_answers = {std::vector<std::string>{}};  // OK, nothing typed
    ASSERT_EQ(f.run("r = 12.3456; w = 123.456; n = 12345.6; dialog_box(\"T\", \"r\", r, \"w\", w, \"n\", n);",
                    "double w;\n"),
              1)
        << f.error();
    ASSERT_EQ(f.reporter.last_form.fields.size(), 3u);
    EXPECT_EQ(f.reporter.last_form.fields[0].text, "12.35");
    EXPECT_EQ(f.reporter.last_form.fields[1].text, "123.5");
    EXPECT_EQ(f.global("r"), 12.35) << "what the field showed is what comes back";
    EXPECT_EQ(f.global("n"), 12350);
}

// Queued values fill the fields without a form: var_push(4) goes to r, and the pair 5, 6 gives n
// its first number. With nothing queued or scripted, the form cancels. Eleven label/variable pairs
// are refused before any form is shown.
TEST(InteractionBuiltins, DialogBoxFromTheQueueCancelAndTooManyPairs) {
    QueryFixture f;
    ASSERT_EQ(f.run("var_push(4); var_push(5, 6); dialog_box(\"T\", \"x\", r, \"y\", n);"), 1) << f.error();
    EXPECT_EQ(f.global("r"), 4);
    EXPECT_EQ(f.global("n"), 5);
    EXPECT_TRUE(f.reporter.texts("fields").empty());

    QueryFixture g;  // no answer scripted: cancel
    EXPECT_EQ(g.run("dialog_box(\"T\", \"x\", r);"), -2);
    EXPECT_EQ(g.session.last_run()->error_code(), kErrUserCancel);

    std::string eleven = "dialog_box(\"T\"";
    for (int i = 0; i < 11; ++i) eleven += ", \"l\", r";
    QueryFixture h;
    h.reporter.field_answers = {std::vector<std::string>{}};
    EXPECT_EQ(h.run(eleven + ");"), -2);
    EXPECT_EQ(h.error(), "parameter error");
    EXPECT_TRUE(h.reporter.texts("fields").empty());
}

// Five entries in push order. Two numbers make a point; one number makes a point with y 0. A
// string makes a text, user_input an ask entry, and sel_push a selection.
TEST(InteractionBuiltins, QueueEntries) {
    QueryFixture f;
    ASSERT_EQ(f.run("var_push(1, 2); var_push(3); var_push(\"abc\"); user_input(); s = newselection(\"OBJECT\");"
                    " sel_push(s);"),
              1)
        << f.error();
    CommandInputQueue& q = f.session.shell.input_queue;
    ASSERT_EQ(q.size(), 5u);
    auto e = q.pop();
    EXPECT_EQ(e->kind, PassToFuncType::kPoint);
    EXPECT_EQ(e->x, 1);
    EXPECT_EQ(e->y, 2);
    e = q.pop();
    EXPECT_EQ(e->x, 3);
    EXPECT_EQ(e->y, 0);
    e = q.pop();
    EXPECT_EQ(e->kind, PassToFuncType::kText);
    EXPECT_EQ(e->queued_text.value_or(""), "abc");
    EXPECT_EQ(q.pop()->kind, PassToFuncType::kAsk);
    EXPECT_EQ(q.pop()->kind, PassToFuncType::kSelection);
}

TEST(InteractionBuiltins, PromptAndDebug) {
    QueryFixture f;
    // Outside a command nobody can click: debug shows its line and the run goes on.
    EXPECT_EQ(f.session.run_text("\ndouble a, b;\nmain()\n{\na = 2; b = 3.5; prompt(\"Hi\"); debug(a + b); a = 9;\n}\n",
                                 "main", 5),
              1);
    // "Processing..." comes first, then the prompt. debug shows the expression's source with its
    // value, and an empty prompt follows. The run then goes on to a = 9.
    EXPECT_EQ(f.prompts(), "Processing...|Hi|a + b=5.5|");
    EXPECT_EQ(f.session.last_run()->find_global("a")->elems[0].num, 9);
}

// run_command and run_macro need a running command and stop with kErrNotAvailable. prompt_point
// with no scripted point reports it and stops as a cancel. read_table with a cancelled file dialog
// answers 0, after asking for the .tbl filter and extension.
TEST(InteractionBuiltins, NeedACommandOrRefuse) {
    for (const char* call : {"run_command(\"Line\");", "run_macro(\"a.mac\", \"f\");"}) {
        QueryFixture f;
        EXPECT_EQ(f.run(call), -2) << call;
        EXPECT_EQ(f.session.last_run()->error_code(), kErrNotAvailable) << call;
    }
    // A point nobody scripted: the run says so and stops as if cancelled.
    QueryFixture p;
    EXPECT_EQ(p.run("prompt_point(\"Where\");"), -2);
    EXPECT_EQ(p.session.last_run()->error_code(), kErrUserCancel);
    EXPECT_EQ(p.reporter.texts("error").front(), "No scripted point left for: Where");
    QueryFixture g;
    ASSERT_EQ(g.run("pause(0); pause(-1); r = read_table();"), 1) << g.error();  // the table dialog cancelled
    EXPECT_EQ(g.global("r"), 0);
    EXPECT_EQ(g.reporter.last_file_request.filter, "Measurement Table (*.tbl)|*.TBL");
    EXPECT_EQ(g.reporter.last_file_request.default_ext, "TBL");
}

// The first letter and the letter after each "_" become capitals, and "_" becomes a space. This
// holds for two-byte UTF-8 letters as well, while letters with no capital stay as they are.
TEST(InteractionBuiltins, PersonNames) {
    EXPECT_EQ(person_display_name("john_smith"), "John Smith");
    EXPECT_EQ(person_display_name("a_"), "A ");
    EXPECT_EQ(person_display_name("x"), "X");
    // beyond ASCII too, for the first letter and the one after the "_"
    EXPECT_EQ(person_display_name("\xC3\xA9" "dith_piaf"), "\xC3\x89" "dith Piaf");
    EXPECT_EQ(person_display_name("jos\xC3\xA9_\xC3\xB6zil"), "Jos\xC3\xA9 \xC3\x96zil");
    EXPECT_EQ(person_display_name("\xC3\xBF_\xC5\xA1"), "\xC5\xB8 \xC5\xA0");  // ÿ and š
    EXPECT_EQ(person_display_name("\xC3\x9F_\xC3\xB7"), "\xC3\x9F \xC3\xB7") << "ß and ÷ have no capital";
}

}  // namespace
}  // namespace kes
