// Building and changing drawing objects from a macro.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "drawing_fixture.h"
#include "model/groups.h"
#include "model/symbols.h"

namespace kes {
namespace {

using test::DrawingFixture;

// Gives a point's position as an (x, y) pair, so one EXPECT_EQ can compare it with std::make_pair.
std::pair<double, double> at(const point* p) { return {p->x(), p->y()}; }

// A macro expression whose product is larger than the largest double (about 1.8e308), so it
// evaluates to infinity. Rows put it wherever a finite number is required, to reach "value out of
// range".
const char* const kInf = "1e308 * 10";

// One row of the error table: statements that must stop the run, the message expected, and what
// the drawing still holds afterwards. The last two show how far a builtin got before it failed.
struct ErrorCase {
    std::string statements;
    const char* error;
    int objects_after;  // objects left in the drawing
    int points_after;   // points of the newest object (-1: not checked)
};

// Each row runs in a fresh DrawingFixture, so nothing one row builds is seen by the next.
class ObjectErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ObjectErrorTest, StopsTheRun) {
    const ErrorCase& c = GetParam();
    DrawingFixture f;
    // -2 is the run's result when an error stops it. Every expectation streams the statements, so
    // a failing row names itself.
    EXPECT_EQ(f.run(c.statements), -2) << c.statements;
    EXPECT_EQ(f.error(), c.error) << c.statements;
    EXPECT_EQ(f.drawing.object_count(), c.objects_after) << c.statements;
    // Rows marked -1 skip the point count; among them are the rows that make no object, or clear
    // the drawing with new_drawing, so the newest object is not looked at.
    if (c.points_after >= 0) {
        EXPECT_EQ(point_count(f.drawing.last_object), c.points_after) << c.statements;
    }
}

// A prefix that leaves one POLY object o with one LINE point p. That is why the rows built on it
// start their counts at one object and one point.
const std::string kPoly = "o = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); ";

// Numeric layers are accepted from -1 up to 23 (23.9 is kept as 23 in AttributesDefaultsAndKinds).
// So 24 and -2 fail with "layer name not found" before any object is made. The rows with
// objects_after 0 show that newobject checks every argument first. Rows with points_after 1 after
// an addpoint error show the point was kept. The new_drawing rows show that o and p no longer
// refer to anything.
INSTANTIATE_TEST_SUITE_P(Table, ObjectErrorTest, ::testing::Values(
    ErrorCase{"o = newobject(\"CIRCLE\");", "parameter error", 0, -1},
    ErrorCase{"o = newobject();", "parameter error", 0, -1},
    ErrorCase{"o = newobject(\"TEXT\");", "parameter error", 0, -1},
    ErrorCase{"o = newobject(\"POLY\", \"RED\", \"NONE\", \"SOLID_LINE\");", "parameter error", 0, -1},
    ErrorCase{"o = newobject(\"POLY\", \"RED\", \"NONE\", \"SOLID_LINE\", 24);", "layer name not found", 0, -1},
    ErrorCase{"o = newobject(\"DIM\", \"RED\", \"NONE\", \"SOLID_LINE\", -2);", "layer name not found", 0, -1},
    // nothing is made before everything has been checked
    ErrorCase{"o = newobject(\"SYMBOL\", \"nosuch\", 0, 1, 1);", "parameter error", 0, -1},
    ErrorCase{"o = newobject(\"SYMBOL\", \"nosuch\", 0, 1, 1, \"RED\", \"NONE\", \"SOLID_LINE\", 2);", "parameter error", 0, -1},
    ErrorCase{std::string("o = newobject(\"TEXT\", \"a\", ") + kInf + ", 1, 1, \"F\");", "value out of range", 0, -1},
    ErrorCase{"p = addpoint(1, 2, \"LINE\");", "parameter error", 0, -1},
    // an unknown kind is reported after the point has been added
    ErrorCase{"o = newobject(\"POLY\"); p = addpoint(1, 2, \"CURVE\");", "value out of range", 1, 1},
    ErrorCase{std::string("o = newobject(\"POLY\"); p = addpoint(") + kInf + ", 0, \"LINE\");", "value out of range", 1, 0},
    ErrorCase{kPoly + "set_x(p, " + kInf + ");", "value out of range", 1, 1},
    ErrorCase{kPoly + "set_y(p, 0 - " + kInf + ");", "value out of range", 1, 1},
    ErrorCase{kPoly + "arrow_break(p, 1, 0, 0);", "parameter error", 1, 1},
    // the missing arrow is found before the next argument is read
    ErrorCase{kPoly + "arrow_break(p, nosuch, 0, 0);", "parameter error", 1, 1},
    ErrorCase{kPoly + "addarrow(p, o, 0, 0, \"\"); arrow_break(p, 24, 0, 0);", "value out of range", 1, 1},
    ErrorCase{kPoly + "addarrow(p, o, 0, 0, \"\"); arrow_break(p, 0 - 1, 0, 0);", "value out of range", 1, 1},
    ErrorCase{kPoly + "addarrow(p, o, " + kInf + ", 0, \"A\");", "value out of range", 1, 1},
    ErrorCase{kPoly + "plaid_point(o, " + kInf + ", 0);", "value out of range", 1, 1},
    // a point still in a chain cannot be linked a second time
    ErrorCase{kPoly + "p2 = addpoint(1, 0, \"LINE\"); insert_point(p, o, p2);", "parameter error", 1, 2},
    ErrorCase{kPoly + "o2 = newobject(\"POLY\"); remove_point(o2, p);", "parameter error", 2, 0},
    ErrorCase{kPoly + "remove_point(o, p); remove_point(o, p);", "parameter error", 1, 0},
    ErrorCase{kPoly + "o2 = newobject(\"POLY\"); p2 = addpoint(0, 0, \"LINE\"); remove_point(o, p); insert_point(p, o2, p);", "parameter error", 2, 1},
    // null, wrong-kind and stale references
    ErrorCase{"name_object(0, \"A\");", "parameter error", 0, -1},
    ErrorCase{kPoly + "name_object(p, \"A\");", "parameter error", 1, 1},
    ErrorCase{kPoly + "name_point(o, \"A\");", "parameter error", 1, 1},
    ErrorCase{kPoly + "set_x(1, 2);", "parameter error", 1, 1},
    ErrorCase{kPoly + "new_drawing(); name_object(o, \"A\");", "parameter error", 0, -1},
    ErrorCase{kPoly + "new_drawing(); set_x(p, 1);", "parameter error", 0, -1},
    ErrorCase{kPoly + "layer(o, 24);", "layer name not found", 1, 1},
    ErrorCase{kPoly + "layer(o, 0 - 1);", "layer name not found", 1, 1},
    ErrorCase{kPoly + "layer(o, \"nosuch\");", "layer name not found", 1, 1},
    ErrorCase{kPoly + "marker_piece(o, " + kInf + ");", "value out of range", 1, 1},
    ErrorCase{kPoly + "notch_type(p, \"TAB\", " + kInf + ");", "value out of range", 1, 1}));

// The drawing's current colour, fill and line type, and the state's current layer, are set before
// the run. This lets the first newobject, given only a kind, be seen taking all four as defaults.
TEST(NewObjectTest, AttributesDefaultsAndKinds) {
    DrawingFixture f;
    f.drawing.current_colour = 9;
    f.drawing.current_fill_pattern = 2;
    f.drawing.current_line_type = 1;
    f.state.current_layer = 6;
    // Kind and attribute names match in any case ("poly", "Poly", "red", "dashed_line"). Unknown
    // names become 0 rather than failing the run. Layer 0 - 1 is kept as -1, and 23.9 is stored as
    // 23. A result of 1 means all six calls succeeded.
    ASSERT_EQ(f.run("o = newobject(\"poly\");\n"
                    "o = newobject(\"POLY\", \"red\", \"HATCH\", \"dashed_line\", 5);\n"
                    "o = newobject(\"Poly\", \"nosuch\", \"nosuch\", \"nosuch\", 0 - 1);\n"
                    "o = newobject(\"DIM\", \"BLUE\", \"SOLID\", \"DOTTED_LINE\", 23.9);\n"
                    "o = newobject(\"TEXT\", \"Hello\", 7, 0.5, 2, \"SIMPLEX.CHR\");\n"
                    "o = newobject(\"TEXT\", \"\", 1, 2, 3, \"F\", \"WHITE\", \"USER_FILL\", \"USERBIT_LINE\", 2);\n"),
              1)
        << f.prompts();
    // kind is what the generic object stores, and class_letter belongs to the object holding it. A
    // DIM is made as kind 'D' in a 'P' object, while both TEXT rows are 'T' in 'T'.
    struct Want {
        char kind, class_letter;
        int colour, pattern, line, layer;
    } want[] = {
        {'P', 'P', 9, 2, 1, 6}, {'P', 'P', 4, 7, 3, 5},    {'P', 'P', 0, 0, 0, -1},
        {'D', 'P', 1, 1, 1, 23}, {'T', 'T', 9, 2, 1, 6}, {'T', 'T', 15, 12, 4, 2},
    };
    // Six objects for six calls: each newobject appended exactly one object.
    ASSERT_EQ(f.drawing.object_count(), 6);
    for (int i = 0; i < 6; ++i) {
        const generic_object* g = f.object_at(i)->data();
        EXPECT_EQ(g->kind(), want[i].kind) << i;
        EXPECT_EQ(f.object_at(i)->class_letter(), want[i].class_letter) << i;
        EXPECT_EQ(g->colour(), want[i].colour) << i;
        EXPECT_EQ(g->fill_pattern(), want[i].pattern) << i;
        EXPECT_EQ(g->line_type(), want[i].line) << i;
        EXPECT_EQ(g->layer(), want[i].layer) << i;
    }
    // A DIM made by newobject carries dimension type 'A'.
    EXPECT_EQ(f.object_at(3)->data()->dimension_type(), 'A');
    const generic_object* t = f.object_at(4)->data();
    EXPECT_EQ(t->text(), "Hello");
    // 7 radians is more than 2π (about 6.283), so the text keeps 7 − 2π, about 0.717.
    // std::acos(-1.0) gives π.
    EXPECT_NEAR(t->angle(), 7 - 2 * std::acos(-1.0), 1e-12);  // kept in [0, 2 pi]
    EXPECT_DOUBLE_EQ(t->height(), 0.5);
    EXPECT_EQ(t->font(), "SIMPLEX.CHR");
}

// The definition is named "Button", and the macro asks for "BUTTON" and then "button". Both
// insertions find it, so symbol names match without regard to case.
TEST(NewObjectTest, SymbolInsertion) {
    DrawingFixture f;
    block* def = new_symbol_def(f.drawing);
    def->set_name("Button", f.reporter);
    ASSERT_EQ(f.run("o = newobject(\"SYMBOL\", \"BUTTON\", 0.5, 2, 3);\n"
                    "p = addpoint(4, 5, \"LINE\");\n"
                    "o = newobject(\"SYMBOL\", \"button\", 0, 1, 1, \"GREEN\", \"NONE\", \"SOLID_LINE\", 4);\n"),
              1)
        << f.prompts();
    // The first insertion is an object of kind 'I'. Its record points at the definition made above
    // and holds the third to fifth arguments as rotation and x and y scale.
    const object* o = f.object_at(0);
    ASSERT_EQ(o->kind(), 'I');
    const instance_data* rec = o->data()->insertion();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->definition, def);
    EXPECT_DOUBLE_EQ(rec->rotation, 0.5);
    EXPECT_DOUBLE_EQ(rec->scale_x, 2);
    EXPECT_DOUBLE_EQ(rec->scale_y, 3);
    // Only the first point is checked. It is of kind 'I', even though the program's one addpoint,
    // made while this object was newest, asked for LINE.
    ASSERT_NE(o->first_point(), nullptr);
    EXPECT_EQ(o->first_point()->kind(), 'I');
    // The second insertion takes the attribute arguments after its four symbol arguments: GREEN
    // becomes colour 2, and the trailing 4 is its layer.
    EXPECT_EQ(f.object_at(1)->data()->colour(), 2);
    EXPECT_EQ(f.object_at(1)->data()->layer(), 4);
}

// addpoint always adds to the newest object, here o2, never to o. The type names become point
// kinds: LINE 'L', XARC_START 'X', XARC_CORNER 'C', NO_TYPE 0, OPEN 'O'.
TEST(PointBuiltinTest, PointsGoToTheNewestObject) {
    DrawingFixture f;
    ASSERT_EQ(f.run("o = newobject(\"POLY\");\n"
                    "o2 = newobject(\"POLY\");\n"
                    "p = addpoint(1, 2, \"LINE\");\n"
                    "p2 = addpoint(3, 4, \"XARC_START\");\n"
                    "p3 = addpoint(5, 6, \"XARC_CORNER\");\n"
                    "p3 = addpoint(7, 8, \"NO_TYPE\");\n"
                    "p3 = addpoint(9, 10, \"OPEN\");\n"
                    "set_x(p, 11); set_y(p2, 12);\n"
                    "r = pointx(p3) + pointy(p3);\n"),
              1)
        << f.prompts();
    EXPECT_EQ(point_count(f.object_at(0)), 0);
    const object* o = f.object_at(1);
    const char kinds[] = {'L', 'X', 'C', 0, 'O'};
    ASSERT_EQ(point_count(o), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.point_at(o, i)->kind(), kinds[i]) << i;
    // set_x changes only the x of its point and set_y only the y: (1, 2) becomes (11, 2), and (3,
    // 4) becomes (3, 12).
    EXPECT_EQ(at(f.point_at(o, 0)), std::make_pair(11.0, 2.0));
    EXPECT_EQ(at(f.point_at(o, 1)), std::make_pair(3.0, 12.0));
    // p3 was last assigned the point at (9, 10), so r = 9 + 10.
    EXPECT_EQ(f.global("r"), 19);
}

// arrow_break(point, index, dx, dy) marks a break at the given index; 7.9 becomes index 7.
// set_arrow_x and set_arrow_y then overwrite the offsets at index 0.
TEST(PointBuiltinTest, ArrowsAndBreaks) {
    DrawingFixture f;
    ASSERT_EQ(f.run("o = newobject(\"POLY\");\n"
                    "p = addpoint(0, 0, \"LINE\");\n"
                    "p2 = addarrow(p, o, 0.25, 0.5, \"Front\");\n"
                    "arrow_break(p, 3, 1, 2);\n"
                    "arrow_break(p, 7.9, 3, 4);\n"
                    "r = set_arrow_x(p, 0.75) + set_arrow_y(p, 1.5);\n"
                    "p3 = addpoint(1, 0, \"LINE\");\n"
                    "n = set_arrow_y(p3, 9);\n"
                    "p3 = set_arrow_x(p3, 9);\n"),
              1)
        << f.prompts();
    const point* p = f.point_at(f.drawing.last_object, 0);
    const arrow_point* a = p->arrow();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "Front");
    // The offsets at index 0 are the set_arrow values, not the 0.25 and 0.5 given to addarrow.
    EXPECT_DOUBLE_EQ(a->get_dx(0), 0.75);
    EXPECT_DOUBLE_EQ(a->get_dy(0), 1.5);
    EXPECT_TRUE(a->is_break(3));
    EXPECT_TRUE(a->is_break(7));
    // Index 5 is no break, yet get_dx answers 1, the dx given for the break at 3.
    EXPECT_FALSE(a->is_break(5));
    EXPECT_DOUBLE_EQ(a->get_dx(5), 1);
    EXPECT_DOUBLE_EQ(a->get_dy(7), 4);
    // 2.25 = 0.75 + 1.5: set_arrow_x and set_arrow_y answer the value they set.
    EXPECT_EQ(f.global("r"), 2.25);
    // without an arrow nothing is set: x answers its point, y 0
    EXPECT_EQ(f.point_at(f.drawing.last_object, 1)->arrow(), nullptr);
    EXPECT_EQ(f.global("n"), 0);
    // The reference the macro holds is read from the last run's global p3, element 0.
    Variable* p3 = f.session.last_run()->find_global("p3");
    EXPECT_EQ(p3->elems[0].ref, f.point_at(f.drawing.last_object, 1));
}

// "notch" gives notch 1 with direction 2. BTN gives p2 notch 5, and the unknown "bogus" that
// follows leaves that notch but still sets the direction to 5 (from 5.5). TAB on an XARC_CORNER
// point is not kept. "9lives" is refused with a prompt, and the run still ends with 1.
TEST(PointBuiltinTest, NotchesAndNames) {
    DrawingFixture f;
    ASSERT_EQ(f.run("o = newobject(\"POLY\");\n"
                    "p = addpoint(0, 0, \"LINE\");\n"
                    "notch_type(p, \"notch\", 2);\n"
                    "p2 = addpoint(1, 0, \"LINE\");\n"
                    "notch_type(p2, \"BTN\", 0);\n"
                    "notch_type(p2, \"bogus\", 5.5);\n"
                    "p3 = addpoint(2, 0, \"XARC_CORNER\");\n"
                    "notch_type(p3, \"TAB\", 1);\n"
                    "name_point(p, \"Waist\");\n"
                    "name_point(p2, \"9lives\");\n"
                    "name_object(o, \"Back\");\n"),
              1)
        << f.prompts();
    const object* o = f.drawing.last_object;
    EXPECT_EQ(f.point_at(o, 0)->data->get_notch(), 1);
    EXPECT_EQ(f.point_at(o, 0)->data->notch_direction(), 2);
    EXPECT_EQ(f.point_at(o, 1)->data->get_notch(), 5);  // an unknown type leaves it
    EXPECT_EQ(f.point_at(o, 1)->data->notch_direction(), 5);
    EXPECT_EQ(f.point_at(o, 2)->data->get_notch(), 0);  // a corner keeps no notch
    EXPECT_EQ(f.point_at(o, 0)->data->name(), "Waist");
    EXPECT_FALSE(f.point_at(o, 1)->data->has_name());
    EXPECT_TRUE(f.reporter.has("prompt", " # Name must begin with a letter #")) << f.prompts();
    EXPECT_EQ(o->data()->name(), "Back");
}

// Trace: the chain is 0, 1, 2. Removing p3 gives 0, 1. set_x(p3, 5) works on the detached point.
// insert_point(p3, o, p) puts it in front of p, giving 5, 0, 1. Removing p2 gives 5, 0, and
// insert_point with 0 appends it again, giving 5, 0, 1. So a removed point keeps its node, and the
// last check shows last_point follows the append.
TEST(PointBuiltinTest, RemoveAndInsertRelinkTheSameNode) {
    DrawingFixture f;
    ASSERT_EQ(f.run("o = newobject(\"POLY\");\n"
                    "p = addpoint(0, 0, \"LINE\");\n"
                    "p2 = addpoint(1, 0, \"LINE\");\n"
                    "p3 = addpoint(2, 0, \"OPEN\");\n"
                    "remove_point(o, p3);\n"
                    "set_x(p3, 5);\n"
                    "insert_point(p3, o, p);\n"
                    "remove_point(o, p2);\n"
                    "insert_point(p2, o, 0);\n"
                    // taken out and never put back: the run frees it
                    "o2 = newobject(\"POLY\");\n"
                    "p = addpoint(7, 7, \"LINE\");\n"
                    "remove_point(o2, p);\n"),
              1)
        << f.prompts();
    const object* o = f.object_at(0);
    ASSERT_EQ(point_count(o), 3);
    EXPECT_EQ(at(f.point_at(o, 0)), std::make_pair(5.0, 0.0));
    EXPECT_EQ(at(f.point_at(o, 1)), std::make_pair(0.0, 0.0));
    EXPECT_EQ(at(f.point_at(o, 2)), std::make_pair(1.0, 0.0));
    EXPECT_EQ(o->last_point(), f.point_at(o, 2));
    EXPECT_EQ(point_count(f.object_at(1)), 0);
}

// Two plaid points: the first is given no flag, and the second is given 1.7. One stays inactive
// and the other becomes the object's active plaid point.
TEST(PlaidPointTest, ActiveFlagIsTheFourthArgument) {
    DrawingFixture f;
    ASSERT_EQ(f.run("o = newobject(\"POLY\");\n"
                    "plaid_point(o, 1, 2);\n"
                    "plaid_point(o, 3, 4, 1.7);\n"),
              1)
        << f.prompts();
    // The entries keep the order they were added in: the head is the first plaid_point call.
    const auto& list = f.drawing.last_object->data()->plaid_entries();
    ASSERT_EQ(list.count(), 2u);
    const PointList* first = list.head()->item;
    const PointList* second = list.head()->next->item;
    EXPECT_EQ(at(first->pt), std::make_pair(1.0, 2.0));
    EXPECT_EQ(first->active, 0);
    EXPECT_EQ(at(second->pt), std::make_pair(3.0, 4.0));
    EXPECT_EQ(second->active, 1);
    EXPECT_EQ(f.drawing.last_object->data()->active_plaid(), second->pt);
}

// A test-only row that hands the macro the drawing's newest object.
Value tail_object(MacroClass& m, InternFunc&) { return object_value(macro_world(m).drawing.last_object); }

// A test-only builtin, test_tail, hands the macro an object built in C++. Here that is a marker
// piece that is linked and shares a group with its mate. marker_piece then works on that same
// object in place.
TEST(ObjectBuiltinTest, MarkerPieceKeepsNodeGroupsAndPartner) {
    DrawingFixture f;
    f.session.table.add("test_tail", {0x1800}, tail_object);
    object* mate = append_new_object(f.drawing, 'P');
    object* piece = append_new_object(f.drawing, 'P');
    add_point(piece, 1, 1, 'L');
    GroupListType* g = new_group();
    add_to_group(mate, g, true);
    add_to_group(piece, g, true);
    piece->set_link(mate);
    // r = o2 == o is 1, so marker_piece answers the object it was given rather than a new one.
    ASSERT_EQ(f.run("o = test_tail();\no2 = marker_piece(o, 3.9);\nr = o2 == o;\n"), 1) << f.prompts();
    ASSERT_EQ(f.drawing.last_object, piece);
    EXPECT_EQ(f.global("r"), 1);
    // Class letter 'm' and class value 3 (from 3.9). The group, the link in both directions and
    // the single point all survive the change.
    EXPECT_EQ(piece->class_letter(), 'm');
    EXPECT_EQ(piece->data()->class_value(), 3);
    EXPECT_EQ(group_at(piece, 1), g);
    EXPECT_TRUE(g->has_member(piece));
    EXPECT_EQ(piece->link(), mate);
    EXPECT_EQ(mate->link(), piece);
    EXPECT_EQ(point_count(piece), 1);
}

// The layer whose name is changed to "Back" is found again as "back". The run also shows a numeric
// layer of 7.5 stored as 7, and name_group on an object in no group leaving it in none.
TEST(ObjectBuiltinTest, BiasLayersAndGroupNames) {
    DrawingFixture f;
    f.state.global.layers[3].name = "Back";
    ASSERT_EQ(f.run("o = newobject(\"POLY\");\n"
                    "o2 = newobject(\"POLY\");\n"
                    "o3 = newobject(\"POLY\");\n"
                    "setbias(o, o2);\n"
                    "setbias(o3, o);\n"
                    "layer(o, \"back\");\n"
                    "layer(o2, 7.5);\n"
                    "name_group(o3, \"Nothing\");\n"),
              1)
        << f.prompts();
    object* a = f.object_at(0);
    object* b = f.object_at(1);
    object* c = f.object_at(2);
    // Trace: setbias(o, o2) pairs o with o2, then setbias(o3, o) pairs o3 with o. After that a and
    // c point at each other and b points at nothing.
    EXPECT_EQ(a->link(), c);  // linking again releases the old pair
    EXPECT_EQ(c->link(), a);
    EXPECT_EQ(b->link(), nullptr);
    EXPECT_EQ(a->data()->layer(), 3);
    EXPECT_EQ(b->data()->layer(), 7);
    EXPECT_EQ(group_count(c), 0);
}

// A MacroClass built directly, with a plain MacroHost and the drawing table but no drawing. The
// run starts, and then newobject stops it with kErrNotAvailable and result -2.
TEST(ObjectBuiltinTest, WithoutADrawingTheBuiltinsAreUnavailable) {
    RecordingReporter reporter;
    MacroHost host;
    BuiltinTable table = drawing_builtin_table();
    MacroClass run(reporter, &host, &table);
    // The source starts with a line end, as files do, and "main" names the function to start.
    ASSERT_EQ(run.begin_text("\nmain()\n{\n newobject(\"POLY\");\n}\n", "main"), 1);
    int r = -1;
    while (r == -1) r = run.run_slice();
    EXPECT_EQ(r, -2);
    EXPECT_EQ(run.error_code(), kErrNotAvailable);
}

}  // namespace
}  // namespace kes
