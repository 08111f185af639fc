/*
 * Exercises the shell's field-list and list dialogs against a RecordingReporter that plays the
 * user. parse_field_list turns a "%<type><label>" spec into fields, and win_type_layout places
 * them in two columns. win_type_dialog takes values from ctx.input_queue while it holds entries
 * and shows the form only when the queue starts empty or reaches an ask entry; it stores values
 * only on OK. GuardProbe reads ctx.mouse_events_stopped when a form or list appears, so the tests
 * can check that a shown dialog holds the mouse guard and releases it afterwards.
 */
#include "shell/dialogs.h"

#include <gtest/gtest.h>

#include "platform/numbers.h"
#include "shell/context.h"

namespace kes {
namespace {

// Reads *flag each time a form or list is shown, so flag must point somewhere before any dialog
// appears. seen stays -1 if nothing was shown.
struct GuardProbe : RecordingReporter {
    int* flag = nullptr;
    int seen = -1;
    bool edit_fields(FieldForm& form) override {
        seen = *flag;
        return RecordingReporter::edit_fields(form);
    }
    int choose_from_list(std::string_view c, const std::vector<std::string>& items, int current) override {
        seen = *flag;
        return RecordingReporter::choose_from_list(c, items, current);
    }
};

// r is declared before ctx because members are built in declaration order and ctx is built with a
// reference to r.
struct DialogFixture : ::testing::Test {
    GuardProbe r;
    ShellContext ctx{r};
    // flag can only point at the counter once ctx exists, which is why it is set here and not in a
    // member initialiser.
    void SetUp() override { r.flag = &ctx.mouse_events_stopped; }
};

TEST(FieldList, ParsesTypesLabelsAndWidths) {
    // The width digits after '%' are consumed and kept out of the label: "%20sName of it:" gives
    // type 's' and label "Name of it:".
    auto f = parse_field_list("%fDistance:%20sName of it:%5fAngle");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].type, 'f');
    EXPECT_EQ(f[0].label, "Distance:");
    EXPECT_EQ(f[1].type, 's');
    EXPECT_EQ(f[1].label, "Name of it:");
    EXPECT_EQ(f[2].label, "Angle");
    EXPECT_TRUE(parse_field_list("").empty());
    // Twelve specs give ten fields; every field after the tenth is dropped.
    EXPECT_EQ(parse_field_list("%f%f%f%f%f%f%f%f%f%f%f%f").size(), 10u) << "at most ten";
}

TEST(FieldList, LayoutInTwoColumns) {
    struct Case {
        int fields;
        int button_top;
    };
    // Fields fill rows of two, so 3 and 4 fields share a button top of 130. The height shrinks by
    // the same amount the buttons move up: 3 fields give 338 - (297 - 130) = 171.
    for (auto c : {Case{1, 297 - 224}, Case{3, 130}, Case{4, 130}, Case{10, 297}}) {
        std::vector<WinTypeField> fields(static_cast<size_t>(c.fields));
        FieldForm form = win_type_layout("Offset", fields);
        EXPECT_EQ(form.button_top, c.button_top) << c.fields << " fields";
        EXPECT_EQ(form.height, 338 - (297 - c.button_top));
    }
    FieldForm form = win_type_layout("x", std::vector<WinTypeField>(10));
    // Even indexes sit in the left column at x 16 and odd ones at 169. Row k / 2 picks the tops,
    // and each edit box is 16 below its label (16 to 32, 73 to 89).
    const int xs[10] = {16, 169, 16, 169, 16, 169, 16, 169, 16, 169};
    const int label_tops[5] = {16, 73, 128, 185, 240};
    const int edit_tops[5] = {32, 89, 144, 201, 256};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(form.fields[static_cast<size_t>(k)].x, xs[k]);
        EXPECT_EQ(form.fields[static_cast<size_t>(k)].label_top, label_tops[k / 2]);
        EXPECT_EQ(form.fields[static_cast<size_t>(k)].edit_top, edit_tops[k / 2]);
    }
}

TEST_F(DialogFixture, QueuedValuesFillTheFieldsWithoutShowing) {
    struct Case {
        std::vector<double> queued;
        double a, b;
        std::size_t left;
    };
    // In the first case three numbers fill two fields and one stays queued. In the second case the
    // queue runs dry after a, so b keeps -1 and the form is still not shown.
    const Case cases[] = {
        {{1, 2, 3}, 1, 2, 1},
        {{7}, 7, -1, 0},
    };
    for (const auto& c : cases) {
        // Each case clears the queue at its end so that nothing left over reaches the next case.
        for (double v : c.queued) ctx.input_queue.push_number(v);
        double a = -1, b = -1;
        EXPECT_EQ(win_type_dialog(ctx, "Offset", "%fDistance:%fDistance:", {&a, &b}), 1);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(ctx.input_queue.size(), c.left);
        EXPECT_TRUE(r.texts("fields").empty()) << "not shown";
        ctx.input_queue.clear();
    }
    // Texts feed text fields, and number fields when they are numbers.
    ctx.input_queue.push_text("Front");
    ctx.input_queue.push_text("More");
    std::string name = "x", other = "y";
    EXPECT_EQ(win_type_dialog(ctx, "Name", "%sName:%sMore:", {&name, &other}), 1);
    EXPECT_EQ(name, "Front");
    EXPECT_EQ(other, "More");
    // A queued text that reads as a number fills a number field: "2.5" gives 2.5.
    ctx.input_queue.push_text("2.5");
    double a = -1;
    EXPECT_EQ(win_type_dialog(ctx, "Offset", "%fDistance:", {&a}), 1);
    EXPECT_EQ(a, 2.5);
}

// A queued value of another kind than its field's is refused with the reason, not read as
// 0 or as an empty text: the dialog answers Cancel.
TEST_F(DialogFixture, AQueuedValueOfTheWrongKindIsRefused) {
    struct Case {
        const char* list;
        bool text;  // a text is queued, else the point (3, 4)
        const char* said;
    } cases[] = {
        {"%fDistance:", true, "Not a number for Box: wide"},
        {"%sName:", false, "Not a text for Box: 3,4"},
    };
    for (const Case& c : cases) {
        if (c.text) ctx.input_queue.push_text("wide");
        else ctx.input_queue.push_point(3, 4);
        double v = 7;
        std::string t = "kept";
        // Each case binds a value of the field's own kind but queues an entry of the other kind.
        // The result is 0, v and t are unchanged, and the error names the caption and the entry;
        // the queued point shows as "3,4".
        const int shown = win_type_dialog(ctx, "Box", c.list, {c.text ? DialogValue(&v) : DialogValue(&t)});
        EXPECT_EQ(shown, 0) << c.list;
        EXPECT_EQ(v, 7);
        EXPECT_EQ(t, "kept");
        EXPECT_EQ(r.texts("error").empty() ? "" : r.texts("error").back(), c.said);
        EXPECT_TRUE(r.texts("fields").empty()) << "not shown";
    }
}

// The ask entry stops queue reading. The 2.5 before it becomes the first field's starting text,
// the user answers for both fields, and the 9 after it stays queued. "5'6" in a %f field reads as
// feet and inches: 5 * 12 + 6 = 66.
TEST_F(DialogFixture, AskEntryHandsTheRestToTheUser) {
    ctx.input_queue.push_number(2.5);
    ctx.input_queue.push_ask();
    ctx.input_queue.push_number(9);
    r.field_answers = {std::vector<std::string>{"2.5", "5'6"}};
    double a = 0, b = 0;
    EXPECT_EQ(win_type_dialog(ctx, "Offset", "%fDistance:%fLength:", {&a, &b}), 1);
    EXPECT_EQ(r.last_form.fields[0].text, "2.5") << "the queued value is shown";
    EXPECT_EQ(a, 2.5);
    EXPECT_EQ(b, 66) << "a length in feet and inches";
    EXPECT_EQ(ctx.input_queue.size(), 1u);
    EXPECT_EQ(r.seen, 1) << "the dialog holds the mouse guard";
    EXPECT_EQ(ctx.mouse_events_stopped, 0);
}

TEST_F(DialogFixture, ShownDialogOkAndCancel) {
    double d = 0.393700787401575;
    std::string s = "keep";
    // Answers are used in order, one per shown form: std::nullopt is Cancel (result 0, nothing
    // stored), and a vector of texts is OK with those entries typed.
    r.field_answers = {std::nullopt, std::vector<std::string>{"1.25", "new"}};
    EXPECT_EQ(win_type_dialog(ctx, "Seam", "%fWidth:%sName:", {&d, &s}), 0);
    EXPECT_EQ(r.last_form.caption, "Seam");
    // The starting text carries every digit of the double, so an OK without edits would store the
    // same value.
    EXPECT_EQ(r.last_form.fields[0].text, "0.393700787401575");
    EXPECT_EQ(r.last_form.fields[0].label, "Width:");
    EXPECT_EQ(d, 0.393700787401575) << "Cancel stores nothing";
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(win_type_dialog(ctx, "Seam", "%fWidth:%sName:", {&d, &s}), 1);
    EXPECT_EQ(d, 1.25);
    EXPECT_EQ(s, "new");
}

TEST_F(DialogFixture, LengthFieldsShowTheDisplayUnitAndReadFeetAndInchesInAny) {
    struct Case {
        int units;
        const char* typed;
        double inches;
    };
    // "5'6" and "1'" read as feet and inches in every unit. Other texts are in the display unit:
    // in centimetres "2.54" gives 1 inch and "1/2" gives 0.5 / 2.54 inches.
    const Case cases[] = {
        {kUnitsCentimeters, "5'6", 66},  {kUnitsMeters, "1'", 12},    {kUnitsCentimeters, "2.54", 1},
        {kUnitsCentimeters, "1/2", 0.5 / 2.54}, {kUnitsFeetInches, "5'6", 66}, {kUnitsInches, "1/2", 0.5},
    };
    for (const Case& c : cases) {
        // d holds the same length twice, 0.5 inches and 1.27 centimetres. With metres as the unit
        // the form shows the centimetre figure.
        DualLength d{0.5, 1.27};
        r.field_answers = {std::vector<std::string>{c.typed}};
        EXPECT_EQ(win_type_dialog(ctx, "Offset", "%fOffset Distance:", {DialogLength{&d, c.units}}), 1);
        EXPECT_DOUBLE_EQ(d.inches, c.inches) << c.typed << " in unit " << c.units;
    }
    DualLength d{0.5, 1.27};
    r.field_answers = {std::nullopt};
    EXPECT_EQ(win_type_dialog(ctx, "Offset", "%fOffset Distance:", {DialogLength{&d, kUnitsMeters}}), 0);
    EXPECT_EQ(r.last_form.fields[0].text, "1.27") << "shown in centimetres";
    EXPECT_EQ(d.inches, 0.5);
    // A macro's value is a number of the display unit.
    ctx.input_queue.push_number(2.54);
    EXPECT_EQ(win_type_dialog(ctx, "Offset", "%fOffset Distance:", {DialogLength{&d, kUnitsCentimeters}}), 1);
    EXPECT_DOUBLE_EQ(d.inches, 1.0);
    // A length bound to a %s field is refused with 0.
    EXPECT_EQ(win_type_dialog(ctx, "x", "%sA:", {DialogLength{&d, kUnitsCentimeters}}), 0) << "not a text field";
}

TEST_F(DialogFixture, MismatchedValuesAreRefused) {
    double d = 4;
    std::string s;
    // Three mismatches are tried: fewer values than fields, a text bound to %f, and a null double
    // pointer. Each returns 0, reports one "System error" line and leaves d untouched.
    EXPECT_EQ(win_type_dialog(ctx, "x", "%fA:%fB:", {&d}), 0);
    EXPECT_EQ(win_type_dialog(ctx, "x", "%fA:", {&s}), 0);
    EXPECT_EQ(win_type_dialog(ctx, "x", "%fA:", {static_cast<double*>(nullptr)}), 0);
    EXPECT_EQ(r.texts("error").size(), 3u);
    EXPECT_EQ(r.texts("error")[0].rfind("System error: file=draw line=", 0), 0u);
    EXPECT_EQ(d, 4);
}

TEST_F(DialogFixture, ListDialog) {
    list_dialog_open(ctx, "Snap");
    for (const char* s : {"End", "Middle", "Center"}) list_dialog_add(ctx, s);
    // Each shown list takes the next answer. Answer 2 returns 2, the empty list's answer 0 returns
    // 0, and 9 is beyond the single item, so the result is 0.
    r.list_answers = {2, 0, 9};
    EXPECT_EQ(list_dialog_choose(ctx), 2);
    EXPECT_EQ(r.last_list_items, (std::vector<std::string>{"End", "Middle", "Center"}));
    EXPECT_EQ(r.seen, 1);
    // Choosing frees ctx.list_dialog, so each choice needs a new list_dialog_open.
    EXPECT_EQ(ctx.list_dialog, nullptr) << "freed after the choice";
    EXPECT_EQ(list_dialog_choose(ctx), 0) << "no dialog open";
    list_dialog_open(ctx, "Snap");
    EXPECT_EQ(list_dialog_choose(ctx), 0) << "cancelled";
    list_dialog_open(ctx, "Snap");
    list_dialog_add(ctx, "End");
    EXPECT_EQ(list_dialog_choose(ctx), 0) << "an answer out of range is no choice";
}

// A shown number reads as a decimal, in a field and in a message alike.
TEST_F(DialogFixture, NumbersShowAsDecimals) {
    struct Case {
        double v;
        const char* text;
    };
    // Whole numbers up to 1e7 print without an exponent or trailing zeros, while 1e-7 and 1e308
    // use exponent form. Every text fits in 24 characters.
    const Case cases[] = {
        {10, "10"},          {20, "20"},           {60, "60"},   {100, "100"},       {110, "110"},
        {0.1, "0.1"},        {0.375, "0.375"},     {1e-7, "1e-07"}, {1e7, "10000000"}, {1e308, "1e+308"},
        {-2.5, "-2.5"},      {0, "0"},
    };
    for (const Case& c : cases) {
        double v = c.v;
        DualLength d{c.v, c.v};
        // Both forms shown in this pass are cancelled, so only the starting texts are checked.
        r.field_answers = {std::nullopt, std::nullopt};
        win_type_dialog(ctx, "Marker Area", "%fwidth:", {&v});
        ASSERT_EQ(r.last_form.fields.size(), 1u);
        EXPECT_EQ(r.last_form.fields[0].text, c.text) << "a real field of " << c.v;
        win_type_dialog(ctx, "Offset", "%fOffset Distance:", {DialogLength{&d, kUnitsDecimalInches}});
        EXPECT_EQ(r.last_form.fields[0].text, c.text) << "a length field of " << c.v;

        // The batch tool's refusal of a queued item names it the same way.
        r.clear();
        // A queued number is not a list item: the choice returns 0, and the refusal spells the
        // number exactly as the fields above do.
        ctx.input_queue.push_number(c.v);
        list_dialog_open(ctx, "Units");
        list_dialog_add(ctx, "Inches, no fractions");
        EXPECT_EQ(list_dialog_choose(ctx), 0);
        EXPECT_EQ(r.texts("error"), std::vector<std::string>{std::string("Not an item of Units: ") + c.text});
        EXPECT_LE(std::string(c.text).size(), 24u);
    }
    EXPECT_EQ(format_decimal(1.0), "1");
    double third = 1.0 / 3.0;
    // One third must survive text and back bit for bit, so the formatting keeps enough digits to
    // read back exactly.
    EXPECT_EQ(std::stod(format_decimal(third)), third) << "reads back the same";
    EXPECT_LE(format_decimal(-123456789012345.67).size(), 24u);
}

}  // namespace
}  // namespace kes
