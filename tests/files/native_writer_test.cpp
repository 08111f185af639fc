/*
 * Checks the writer that turns a Drawing into a native text program, both the text from
 * native_drawing_text and the bytes save_native_drawing leaves on disk. The fixture builds
 * outlines, points, symbol definitions, insertions and groups on a Drawing tied to a ProgramState
 * and a RecordingReporter. Expected texts are written with "\n" and passed through crlf before
 * comparing. program() cuts the text down to the part between the fixed globals header and the
 * first layer line, so the table-driven cases compare only the generated functions and main. Other
 * tests cover locale independence, escaping and function-name rules, the name tables, whole-file
 * replacement with injected write faults, and refusing empty or non-finite drawings with the
 * messages the reporter then holds.
 */
#include "files/native_writer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cerrno>

#include <clocale>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "comma_locale.h"

#include "model/native_names.h"
#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "test_dir.h"

namespace kes {
namespace {

// Expected texts are written with "\n"; the file has CR LF.
std::string crlf(std::string_view s) {
    std::string out;
    for (char c : s) {
        // Only LF is expanded, so "a\nb" becomes "a\r\nb". A lone CR passes through unchanged, and
        // an input that already holds "\r\n" would come out as "\r\r\n", so expected texts must
        // use bare "\n".
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}

// Every file starts with this: two empty lines, the three global declarations and a blank line.
// program() refuses any text whose start differs from crlf of this.
constexpr const char* kHead = "\n\nobject current_object;\npoint current_point;\nselection current_selection;\n\n";

// The layer table after a reset, then the start-up attributes, view and marker header.
constexpr const char* kDefaultTail = R"(  set_layer(0,"ON","Layer0","WHITE");
  set_layer(1,"ON","Layer1","GREEN");
  set_layer(2,"ON","Layer2","CYAN");
  set_layer(3,"ON","Layer3","RED");
  set_layer(4,"ON","Layer4","MAGENTA");
  set_layer(5,"ON","Layer5","BROWN");
  set_layer(6,"ON","Layer6","LIGHTGRAY");
  set_layer(7,"ON","Layer7","DARKGRAY");
  set_layer(8,"ON","Layer8","LIGHTBLUE");
  set_layer(9,"ON","Layer9","LIGHTGREEN");
  set_layer(10,"ON","Layer10","LIGHTCYAN");
  set_layer(11,"ON","Layer11","LIGHTRED");
  set_layer(12,"ON","Layer12","LIGHTMAGENTA");
  set_layer(13,"ON","Layer13","YELLOW");
  set_layer(14,"ON","Layer14","WHITE");
  set_layer(15,"ON","Layer15","BLUE");
  set_layer(16,"ON","Layer16","GREEN");
  set_layer(17,"ON","Layer17","CYAN");
  set_layer(18,"ON","Layer18","RED");
  set_layer(19,"ON","Layer19","MAGENTA");
  set_layer(20,"ON","Layer20","BROWN");
  set_layer(21,"ON","Layer21","LIGHTGRAY");
  set_layer(22,"ON","Layer22","DARKGRAY");
  set_layer(23,"ON","Layer23","LIGHTBLUE");

  color("USELAYERCOLOR");
  pattern("NONE");
  line("SOLID_LINE");
  grid("OFF");
  origin(0.000000,0.000000);
  scale(14.300000);
  marker_area("OFF");
  marker_origin(0.000000,0.000000);
  marker_width(36.000000);
  marker_fabric("Fabric name");
  marker_style("Style name");
  marker_notes(0, " ");
  marker_notes(1, " ");
  marker_notes(2, " ");
}
)";

// One point for the building helpers. kind is the point-kind letter handed to add_point; in the
// expected texts 'L' is written as "LINE", 'O' as "OPEN", 'X' as "XARC_START", 'C' as
// "XARC_CORNER" and 'I' as "NO_TYPE".
struct P {
    double x, y;
    char kind = 'L';
};

// The members are declared in this order so that each one is constructed before the next takes it
// by reference. A default view is written as grid("OFF") and origin(0.000000,0.000000), as
// kDefaultTail shows.
class NativeWriterTest : public ::testing::Test {
public:
    RecordingReporter reporter;
    ProgramState state{reporter};
    Drawing drawing{state};
    NativeView view;

    // Appends a top-level object of the given letter to the drawing and adds the points in order.
    // In the expected texts 'T' gives a "TEXT" object and 'm' a marker piece.
    object* outline(std::initializer_list<P> pts, char letter = 'P') {
        object* o = append_new_object(drawing, letter);
        for (const P& p : pts) add_point(o, p.x, p.y, p.kind);
        return o;
    }
    // Follows next links n times from the first point, with no bounds check, so n must be below
    // the object's point count.
    static point* nth_point(object* o, int n) {
        point* p = o->first_point();
        while (n-- > 0) p = p->next;
        return p;
    }
    // Creates a symbol definition in the drawing and names it; set_name reports to the fixture's
    // reporter.
    block* symbol_def(const char* name) {
        block* b = new_symbol_def(drawing);
        b->set_name(name, reporter);
        return b;
    }
    // Uses alloc_object rather than append_new_object and appends the object to the block. As the
    // last program case shows, such a member is written only inside its LoadSymbol function and
    // not as a drawing object in main.
    object* member(block* b, std::initializer_list<P> pts) {
        object* o = alloc_object(drawing, 'P');
        for (const P& p : pts) add_point(o, p.x, p.y, p.kind);
        b->append(o);
        return o;
    }
    // Turns an existing object into an insertion by giving it kKindInsert and an instance record.
    // The record's fields reappear in order in
    // newobject("SYMBOL",name,rotation,scale_x,scale_y,...), for example 0.25, 2.0, 1.0 gives
    // 0.250000,2.000000,1.000000.
    static void make_insertion(object* o, block* def, double rot, double sx, double sy) {
        o->data()->set_kind(kKindInsert);
        auto rec = std::make_unique<instance_data>();
        rec->definition = def;
        rec->rotation = rot;
        rec->scale_x = sx;
        rec->scale_y = sy;
        o->data()->set_insertion(std::move(rec));
    }
    // A named group of the objects, newest at the front of each object's list; the member
    // order is the order given.
    static GroupListType* group(std::initializer_list<object*> members, const char* name, Reporter& r) {
        GroupListType* g = new_group();
        std::vector<object*> v(members);
        // Members are added from last to first, so with each add putting the group at the front,
        // the group lists them in the order given.
        for (auto it = v.rbegin(); it != v.rend(); ++it) add_to_group(*it, g, true);
        // A null name leaves the group unnamed. The "unnamed group" case shows such a group
        // rebuilt inline in main instead of in a LoadGroup function.
        if (name) g->set_name(name, r);
        return g;
    }
    std::string text() {
        auto t = native_drawing_text(drawing, view);
        // A failed render fails the test but still returns "", so callers go on comparing against
        // an empty text.
        EXPECT_TRUE(t.has_value());
        return t.value_or("");
    }
    // The program between the globals and the layer lines.
    std::string program() {
        std::string t = text();
        std::string head = crlf(kHead);
        std::size_t layers = t.find("  set_layer(0,");
        // On a bad header or a missing layer line, the whole text is returned behind a marker
        // instead of calling substr with a bad range, so the failing comparison shows the full
        // output.
        if (t.compare(0, head.size(), head) != 0 || layers == std::string::npos) return "<bad frame>\n" + t;
        return t.substr(head.size(), layers - head.size());
    }
};

// Checks a full file byte for byte: the header, main with one open outline, and the default layer
// table, attributes, view and marker header. The same bytes must land on disk, and a successful
// save leaves no prompt message.
TEST_F(NativeWriterTest, OneOpenOutlineGivesTheGoldenFile) {
    outline({{0, 0}, {1, 0, 'O'}});
    std::string expected = std::string(kHead) +
                           "main()\n{\n"
                           "  current_object=newobject(\"POLY\",\"USELAYERCOLOR\",\"NONE\",\"SOLID_LINE\",0);\n"
                           "  addpoint(0.000000,0.000000,\"LINE\");\n"
                           "  addpoint(1.000000,0.000000,\"OPEN\");\n"
                           "\n" +
                           kDefaultTail;
    EXPECT_EQ(text(), crlf(expected));

    TestDir dir;
    auto file = dir.path / "one.kes";
    EXPECT_EQ(save_native_drawing(drawing, view, file), kWriteDone);
    EXPECT_EQ(read_file(file, kSettingsFileBytes).value_or(""), crlf(expected));
    EXPECT_TRUE(reporter.texts("prompt").empty());
}

// The drawing is rendered once under the current locale, then LC_NUMERIC is switched to a
// comma-decimal locale and it is rendered again. The test is skipped with the given reason when no
// such locale exists.
TEST_F(NativeWriterTest, NumbersDoNotFollowTheUserLocale) {
    outline({{0.5, -2.25}, {1, 0, 'O'}});
    std::string c_locale = text();
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::string why;
    if (use_comma_locale(why).empty()) GTEST_SKIP() << why;
    std::string other = text();
    // The saved locale is restored straight after the second render, so later tests do not run
    // with a comma decimal separator.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(other, c_locale);
    EXPECT_NE(c_locale.find("addpoint(0.500000,-2.250000,\"LINE\");"), std::string::npos);
}

// One table row: what labels the SCOPED_TRACE, build fills the cleared fixture, and expected is
// compared after crlf.
struct ProgramCase {
    const char* what;
    std::function<void(NativeWriterTest&)> build;
    const char* expected;  // from the globals to the first layer line
};

const ProgramCase kPrograms[] = {
    {"points carry arrows with breaks, names and every notch; a named object on no layer",
     [](NativeWriterTest& f) {
         // Six points: the second and third form an arc start and corner, and the last one ends
         // the outline as open.
         object* o = f.outline({{0, 0}, {1, 0, 'X'}, {1.5, 0.5, 'C'}, {2, 0}, {2, 1}, {2.5, 1, 'O'}});
         auto p = [&](int n) { return f.nth_point(o, n)->data.get(); };
         // A point that carries a notch, name or arrow is written as "current_point=addpoint(...)"
         // followed by its extra calls. Here kNotchSingle with direction 2 gives
         // notch_type(current_point,"NOTCH",2).
         p(0)->set_notch(kNotchSingle);
         p(0)->set_notch_direction(2);
         p(1)->set_name("P1", f.reporter);
         p(1)->set_notch(kNotchDouble);
         p(1)->set_notch_direction(1);
         // The expected text shows the corner point written as a bare addpoint, with no notch_type
         // line.
         p(2)->set_notch(kNotchTab);  // a corner keeps no notch
         p(3)->new_arrow(0.1, -0.2, "Grow", f.reporter);
         // Breaks are set at index 7 and then 3 but written in ascending order, 3 first and then
         // 7.
         p(3)->arrow()->set(7, 0.5, -0.6);
         p(3)->arrow()->set(3, 0.3, 0.4);
         // No direction is set here, so the notch is written with direction 0.
         p(3)->set_notch(kNotchTab);
         p(4)->set_notch(kNotchWideTab);
         p(4)->set_notch_direction(3);
         p(5)->set_notch(kNotchButtonhole);
         object* named = f.outline({{3, 3, 'O'}});
         // A name gets its own LoadObject function, defined before main and called from main where
         // the object stands. Here 1 is the object's place in the drawing, and the name goes
         // through function_name_part to become Fr_ont__1_, while name_object gets the escaped
         // name.
         named->data()->set_name("Fr\"ont\\{1}", f.reporter);
         // Colour 4, pattern 7 and line type 3 are written as "RED", "HATCH" and "DASHED_LINE",
         // and layer -1 is written as -1 in newobject.
         named->data()->set_colour(4);
         named->data()->set_fill_pattern(7);
         named->data()->set_line_type(3);
         named->data()->set_layer(-1);
         object* bare_arrow = f.outline({{4, 4, 'O'}});
         // An arrow with an empty label is still written, with "" as its label.
         f.nth_point(bare_arrow, 0)->data->new_arrow(0, 1, "", f.reporter);
     },
     R"(
LoadObject1Fr_ont__1_()
{
  current_object=newobject("POLY","RED","HATCH","DASHED_LINE",-1);
  addpoint(3.000000,3.000000,"OPEN");
  name_object(current_object,"Fr\"ont\\{1}");
}

main()
{
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  current_point=addpoint(0.000000,0.000000,"LINE");
  notch_type(current_point,"NOTCH",2);
  current_point=addpoint(1.000000,0.000000,"XARC_START");
  name_point(current_point,"P1");
  notch_type(current_point,"DBL_NOTCH",1);
  addpoint(1.500000,0.500000,"XARC_CORNER");
  current_point=addpoint(2.000000,0.000000,"LINE");
  addarrow(current_point,current_object,0.100000,-0.200000,"Grow");
  arrow_break(current_point,3,0.300000,0.400000);
  arrow_break(current_point,7,0.500000,-0.600000);
  notch_type(current_point,"TAB",0);
  current_point=addpoint(2.000000,1.000000,"LINE");
  notch_type(current_point,"DBL_TAB",3);
  current_point=addpoint(2.500000,1.000000,"OPEN");
  notch_type(current_point,"BTN",0);

  LoadObject1Fr_ont__1_();
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  current_point=addpoint(4.000000,4.000000,"OPEN");
  addarrow(current_point,current_object,0.000000,1.000000,"");

)"},
    {"a text, a dimension and a marker piece with an active plaid point",
     [](NativeWriterTest& f) {
         object* t = f.outline({{1, 2}}, 'T');
         // The text is written whole and not cut short. Only the quotes and backslashes are
         // escaped; the brace stays as it is.
         t->data()->set_text("Say \"hi\" \\ { and go on past the fifty-first character of it");
         t->data()->set_angle(0.5);
         t->data()->set_height(2.0);
         t->data()->set_colour(14);
         // Colour 14 appears as "YELLOW" and layer 2 as the last newobject argument, after the
         // angle, the height and the "LITTLE.CHR" field.
         t->data()->set_layer(2);
         object* dim = f.outline({{0, 0}, {4, 0}, {2, 1, 'O'}});
         // The dimension kind changes the type word to "DIM"; the points are written as for any
         // outline.
         dim->data()->set_kind(kKindDimension);
         dim->data()->set_dimension_type('H');
         object* m = f.outline({{0, 0}, {2, 0}, {2, 2}}, 'm');
         // A marker piece is written as a "POLY" object, then marker_piece(current_object, 2) with
         // its class value, then its points, then its plaid points.
         m->data()->set_class_value(2);
         add_plaid_point(m, 0.5, 0.5);
         // An active plaid point gets a third argument, 1; the inactive one is written with two
         // coordinates only.
         add_plaid_point(m, 1, 1)->active = 1;
     },
     R"(main()
{
  current_object=newobject("TEXT","Say \"hi\" \\ { and go on past the fifty-first character of it",0.500000,2.000000,2.000000,"LITTLE.CHR","YELLOW","NONE","SOLID_LINE",2);
  addpoint(1.000000,2.000000,"LINE");

  current_object=newobject("DIM","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(0.000000,0.000000,"LINE");
  addpoint(4.000000,0.000000,"LINE");
  addpoint(2.000000,1.000000,"OPEN");

  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  current_object=marker_piece(current_object, 2);
  addpoint(0.000000,0.000000,"LINE");
  addpoint(2.000000,0.000000,"LINE");
  addpoint(2.000000,2.000000,"LINE");
  plaid_point(current_object,0.500000,0.500000);
  plaid_point(current_object,1.000000,1.000000,1);

)"},
    {"a bias pair ahead of named groups nested three deep",
     [](NativeWriterTest& f) {
         object* a = f.outline({{0, 0, 'O'}});
         object* b = f.outline({{1, 0, 'O'}});
         // Two objects that link to each other form a bias pair. Every object in a bias pair or a
         // group gets a GroupObjectN function that stores it in group_obj[N]. Numbering runs in
         // drawing order and skips objects that are in neither, so o3 to o6 become 2 to 5 and the
         // array holds 6 entries.
         a->set_link(b);
         b->set_link(a);
         // This object is in no group or pair, so it is written inline in main.
         f.outline({{2, 0, 'O'}});
         object* o3 = f.outline({{3, 0, 'O'}});
         object* o4 = f.outline({{4, 0, 'O'}});
         // Because this object is named, its GroupObject3 only calls LoadObject4Piece, where 4 is
         // its place in the drawing, and then stores current_object.
         o4->data()->set_name("Piece", f.reporter);
         object* o5 = f.outline({{5, 0, 'O'}});
         object* o6 = f.outline({{6, 0, 'O'}});
         f.group({o3, o4}, "Inner", f.reporter);
         f.group({o3, o4, o5}, "Mid", f.reporter);
         // The nested groups come out in one LoadGroup function named after the outermost group.
         // Inner groups are formed first, and each outer level selects group_obj[2], its first
         // member, in place of the inner group, then adds its new member. main calls every
         // GroupObject function, then the LoadGroup function, and writes the setbias lines last.
         f.group({o3, o4, o5, o6}, "Out{er}", f.reporter);
     },
     R"(object group_obj[6];

GroupObject0()
{
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(0.000000,0.000000,"OPEN");

  group_obj[0]=current_object;
}


GroupObject1()
{
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(1.000000,0.000000,"OPEN");

  group_obj[1]=current_object;
}


GroupObject2()
{
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(3.000000,0.000000,"OPEN");

  group_obj[2]=current_object;
}


GroupObject3()
{
  LoadObject4Piece();
  group_obj[3]=current_object;
}


GroupObject4()
{
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(5.000000,0.000000,"OPEN");

  group_obj[4]=current_object;
}


GroupObject5()
{
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(6.000000,0.000000,"OPEN");

  group_obj[5]=current_object;
}

  LoadGroup3Out_er_()
{
  current_selection=newselection("OBJECT");
  if (group_obj[2]==0)
    {GroupObject2();}
  select(current_selection,group_obj[2]);
  if (group_obj[3]==0)
    {GroupObject3();}
  select(current_selection,group_obj[3]);
  group(current_selection);
  deselect(current_selection);
  name_group(group_obj[2],"Inner");
 
  current_selection=newselection("OBJECT");
  if (group_obj[2]==0)
    {GroupObject2();}
  select(current_selection,group_obj[2]);
  if (group_obj[4]==0)
    {GroupObject4();}
  select(current_selection,group_obj[4]);
  group(current_selection);
  deselect(current_selection);
  name_group(group_obj[2],"Mid");
 
  current_selection=newselection("OBJECT");
  if (group_obj[2]==0)
    {GroupObject2();}
  select(current_selection,group_obj[2]);
  if (group_obj[5]==0)
    {GroupObject5();}
  select(current_selection,group_obj[5]);
  group(current_selection);
  deselect(current_selection);
  name_group(group_obj[2],"Out{er}");
 
  }


LoadObject4Piece()
{
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(4.000000,0.000000,"OPEN");
  name_object(current_object,"Piece");
}

main()
{
  GroupObject0();
  GroupObject1();
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(2.000000,0.000000,"OPEN");

  GroupObject2();
  GroupObject3();
  GroupObject4();
  GroupObject5();
  LoadGroup3Out_er_();
  setbias(group_obj[0],group_obj[1]);
  setbias(group_obj[1],group_obj[0]);
)"},
    {"an unnamed group is rebuilt inside main",
     [](NativeWriterTest& f) {
         object* a = f.outline({{0, 0, 'O'}});
         object* b = f.outline({{1, 0, 'O'}});
         // Unnamed, so the selection is built in main without the if guards that the named group's
         // function puts before each select.
         f.group({a, b}, nullptr, f.reporter);
     },
     R"(object group_obj[2];

GroupObject0()
{
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(0.000000,0.000000,"OPEN");

  group_obj[0]=current_object;
}


GroupObject1()
{
  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(1.000000,0.000000,"OPEN");

  group_obj[1]=current_object;
}

main()
{
  GroupObject0();
  GroupObject1();
  current_selection=newselection("OBJECT");
  select(current_selection,group_obj[0]);
  select(current_selection,group_obj[1]);
  group(current_selection);
  deselect(current_selection);
 
)"},
    {"a symbol holding an insertion of another, inserted in the drawing",
     [](NativeWriterTest& f) {
         block* btn = f.symbol_def("Btn");
         // Members keep their own names. The loader stores each member in symbols[], then selects
         // them from last to first before calling symbol and erase.
         f.member(btn, {{0, 0}, {1, 0, 'O'}})->data()->set_name("Btn_OBJ#1", f.reporter);
         f.member(btn, {{2, 2, 'O'}})->data()->set_name("Btn_OBJ#2", f.reporter);
         block* set = f.symbol_def("Set{1}");
         object* inner = f.member(set, {{0.5, 0.5, 'I'}});
         // A symbol that holds an insertion guards it with block_loaded and loads the inner
         // definition first, writing the insertion's point kind as "NO_TYPE".
         f.make_insertion(inner, btn, 0.25, 2.0, 1.0);
         inner->data()->set_name("Set{1}_OBJ#1", f.reporter);
         object* ins = f.outline({{3, 4, 'I'}});
         f.make_insertion(ins, set, 0.0, 1.0, 1.0);
         // main calls every symbol loader in definition order. The drawing's own insertion is
         // again guarded by block_loaded and carries layer 1 as its last argument.
         ins->data()->set_layer(1);
     },
     R"(
LoadSymbolBtn()
{
  object symbols[2];

  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(0.000000,0.000000,"LINE");
  addpoint(1.000000,0.000000,"OPEN");
  name_object(current_object,"Btn_OBJ#1");
  symbols[0]=current_object;

  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(2.000000,2.000000,"OPEN");
  name_object(current_object,"Btn_OBJ#2");
  symbols[1]=current_object;

  current_selection=newselection("OBJECT");
  select(current_selection,symbols[1]);
  select(current_selection,symbols[0]);
  symbol(current_selection,"Btn",0,0);
  erase(current_selection);
}


LoadSymbolSet_1_()
{
  object symbols[1];

  if (!block_loaded("Btn"))
    LoadSymbolBtn();
  current_object=newobject("SYMBOL","Btn",0.250000,2.000000,1.000000,"USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(0.500000,0.500000,"NO_TYPE");
  name_object(current_object,"Set{1}_OBJ#1");
  symbols[0]=current_object;

  current_selection=newselection("OBJECT");
  select(current_selection,symbols[0]);
  symbol(current_selection,"Set{1}",0,0);
  erase(current_selection);
}

main()
{
  LoadSymbolBtn();
  LoadSymbolSet_1_();
  if (!block_loaded("Set{1}"))
    LoadSymbolSet_1_();
  current_object=newobject("SYMBOL","Set{1}",0.000000,1.000000,1.000000,"USELAYERCOLOR","NONE","SOLID_LINE",1);
  addpoint(3.000000,4.000000,"NO_TYPE");

)"},
    {"symbol definitions without objects are saved",
     [](NativeWriterTest& f) {
         // No insertion refers to this definition, yet it is still written and its loader is
         // called from main.
         f.member(f.symbol_def("Only"), {{0, 0, 'O'}});
     },
     R"(
LoadSymbolOnly()
{
  object symbols[1];

  current_object=newobject("POLY","USELAYERCOLOR","NONE","SOLID_LINE",0);
  addpoint(0.000000,0.000000,"OPEN");
  symbols[0]=current_object;

  current_selection=newselection("OBJECT");
  select(current_selection,symbols[0]);
  symbol(current_selection,"Only",0,0);
  erase(current_selection);
}

main()
{
  LoadSymbolOnly();
)"},
};

TEST_F(NativeWriterTest, ProgramsAreWrittenExactly) {
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.what);
        // Clearing the drawing keeps rows apart. The view is not reset here, and no row changes
        // it.
        drawing.clear();
        c.build(*this);
        EXPECT_EQ(program(), crlf(c.expected));
    }
}

TEST_F(NativeWriterTest, LayersAttributesViewAndMarkerHeaderAreWritten) {
    outline({{0, 0, 'O'}});
    auto& layers = state.global.layers;
    // on=0 is written as "OFF", and a non-zero cut ratio adds an indented set_layer_cutratio line
    // after that layer. Colour 0 at layer 9 is written as "USELAYERCOLOR".
    layers[2].on = 0;
    layers[5].cut_ratio = 3;
    layers[7].set_name("Back\"piece\\1234");  // all 15 characters
    layers[9].colour = 0;
    // The current colour, pattern and line type (4, 7, 2) give color("RED"), pattern("HATCH") and
    // line("CENTER_LINE"). view_scale gives scale(), and the view's fields give grid("ON") and the
    // origin.
    drawing.current_colour = 4;
    drawing.current_fill_pattern = 7;
    drawing.current_line_type = 2;
    drawing.view_scale = 20.0;
    view = NativeView{true, -1.5, 2.25};
    MarkerArea& ma = drawing.marker_area;
    ma.set_shown(true);
    ma.origin_x = 1;
    ma.origin_y = 2;
    ma.width = 60;
    ma.set_fabric("Denim \"blue\"");
    ma.set_style("S\\1");
    ma.set_note(0, "n0");
    // An empty note is written as "", while the defaults in kDefaultTail are written as " ".
    ma.set_note(1, "");
    ma.set_note(2, "n2");

    std::string t = text();
    std::string tail = t.substr(t.find("  set_layer(0,"));
    EXPECT_EQ(tail, crlf(R"(  set_layer(0,"ON","Layer0","WHITE");
  set_layer(1,"ON","Layer1","GREEN");
  set_layer(2,"OFF","Layer2","CYAN");
  set_layer(3,"ON","Layer3","RED");
  set_layer(4,"ON","Layer4","MAGENTA");
  set_layer(5,"ON","Layer5","BROWN");
    set_layer_cutratio(5, 3);
  set_layer(6,"ON","Layer6","LIGHTGRAY");
  set_layer(7,"ON","Back\"piece\\1234","DARKGRAY");
  set_layer(8,"ON","Layer8","LIGHTBLUE");
  set_layer(9,"ON","Layer9","USELAYERCOLOR");
  set_layer(10,"ON","Layer10","LIGHTCYAN");
  set_layer(11,"ON","Layer11","LIGHTRED");
  set_layer(12,"ON","Layer12","LIGHTMAGENTA");
  set_layer(13,"ON","Layer13","YELLOW");
  set_layer(14,"ON","Layer14","WHITE");
  set_layer(15,"ON","Layer15","BLUE");
  set_layer(16,"ON","Layer16","GREEN");
  set_layer(17,"ON","Layer17","CYAN");
  set_layer(18,"ON","Layer18","RED");
  set_layer(19,"ON","Layer19","MAGENTA");
  set_layer(20,"ON","Layer20","BROWN");
  set_layer(21,"ON","Layer21","LIGHTGRAY");
  set_layer(22,"ON","Layer22","DARKGRAY");
  set_layer(23,"ON","Layer23","LIGHTBLUE");

  color("RED");
  pattern("HATCH");
  line("CENTER_LINE");
  grid("ON");
  origin(-1.500000,2.250000);
  scale(20.000000);
  marker_area("ON");
  marker_origin(1.000000,2.000000);
  marker_width(60.000000);
  marker_fabric("Denim \"blue\"");
  marker_style("S\\1");
  marker_notes(0, "n0");
  marker_notes(1, "");
  marker_notes(2, "n2");
}
)"));
}

TEST_F(NativeWriterTest, LineEndsInsideTextsAreEscapedNotTranslated) {
    object* t = outline({{0, 0}}, 'T');
    // The LF inside the text must stay bare and must not become CR LF like the file's own line
    // ends.
    t->data()->set_text("a\nb\rc");
    std::string file = text();
    // Raw LF and CR after a backslash: the lexer takes them literally.
    EXPECT_NE(file.find("newobject(\"TEXT\",\"a\\\nb\\\rc\","), std::string::npos);
}

// escape_quotes puts a backslash before each quote and backslash and leaves every other byte as it
// is. function_name_part keeps letters, digits, '_' and '.' and turns each other byte into '_'. In
// the non-ASCII row, the four non-ASCII bytes each give one underscore, so five bytes become
// "__t__".
TEST(NativeText, EscapingAndFunctionNames) {
    struct Row {
        const char* in;
        const char* escaped;
        const char* function_part;
    };
    const Row rows[] = {
        {"Plain_1.2", "Plain_1.2", "Plain_1.2"},
        {"Say \"x\"", "Say \\\"x\\\"", "Say__x_"},
        {"back\\slash", "back\\\\slash", "back_slash"},
        {"{}#$&:?@~`|", "{}#$&:?@~`|", "___________"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "__t__"},
        {"", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(escape_quotes(r.in), r.escaped);
        EXPECT_EQ(function_name_part(r.in), r.function_part);
    }
}

TEST_F(NativeWriterTest, SymbolFunctionNamesStayUniqueWithoutRegardToCase) {
    const char* names[] = {"A{", "A}", "A_", "ab", "AB", "Clean"};
    std::vector<block*> defs;
    for (const char* n : names) defs.push_back(symbol_def(n));
    NativeWriter w(drawing, view);
    // Clashes get "_" and a count: "A{" and "A}" both give "A_", so the second becomes "A__2" and
    // the literal "A_" becomes "A__3". "AB" clashes with "ab" without regard to case and becomes
    // "AB_2".
    const char* expected[] = {"A_", "A__2", "A__3", "ab", "AB_2", "Clean"};
    for (std::size_t i = 0; i < defs.size(); ++i) EXPECT_EQ(w.symbol_function_name(defs[i]), expected[i]) << names[i];

    // The insertion's guard calls the same function that defines the symbol.
    object* ins = outline({{0, 0, 'I'}});
    make_insertion(ins, defs[1], 0, 1, 1);
    // text() renders with a fresh writer, and the names still match the ones computed above for
    // the same definitions.
    std::string t = text();
    EXPECT_NE(t.find(crlf("  if (!block_loaded(\"A}\"))\n    LoadSymbolA__2();\n")), std::string::npos);
    EXPECT_NE(t.find(crlf("\nLoadSymbolA__2()\n{\n")), std::string::npos);
}

TEST(NativeNames, TablesAndTheirReverseLookups) {
    EXPECT_EQ(color_name(0), "USELAYERCOLOR");
    EXPECT_EQ(color_name(4), "RED");
    EXPECT_EQ(color_name(15), "WHITE");
    for (int bad : {-1, 16, 99}) {
        // Any index outside a table falls back to that table's default name rather than failing.
        EXPECT_EQ(color_name(bad), "USELAYERCOLOR");
        EXPECT_EQ(pattern_name(bad), "NONE");
        EXPECT_EQ(line_name(bad), "SOLID_LINE");
    }
    EXPECT_EQ(pattern_name(12), "USER_FILL");
    EXPECT_EQ(pattern_name(13), "NONE");
    EXPECT_EQ(line_name(4), "USERBIT_LINE");
    EXPECT_EQ(line_name(5), "SOLID_LINE");
    EXPECT_EQ(point_kind_name('C'), "XARC_CORNER");
    EXPECT_EQ(point_kind_name('I'), "NO_TYPE");
    EXPECT_EQ(point_kind_name(0), "NO_TYPE");
    EXPECT_EQ(notch_type_name(3), "TAB");

    // Each valid index must survive a round trip through its name. Reverse lookups ignore case and
    // return -1 for an unknown name; for point kinds, "NO_TYPE" maps to 0 and an unknown name to
    // -1.
    for (int i = 0; i < kColourNameCount; ++i) EXPECT_EQ(color_index(color_name(i)), i);
    for (int i = 0; i < kPatternNameCount; ++i) EXPECT_EQ(pattern_index(pattern_name(i)), i);
    for (int i = 0; i < kLineNameCount; ++i) EXPECT_EQ(line_index(line_name(i)), i);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(notch_type_index(notch_type_name(i)), i);
    EXPECT_EQ(color_index("red"), 4);
    EXPECT_EQ(pattern_index("hatch"), 7);
    EXPECT_EQ(color_index("PINK"), -1);
    EXPECT_EQ(point_kind_from_name("xarc_start"), 'X');
    EXPECT_EQ(point_kind_from_name("NO_TYPE"), 0);
    EXPECT_EQ(point_kind_from_name("CURVE"), -1);
    EXPECT_EQ(notch_type_index("notch"), 1);
}

TEST_F(NativeWriterTest, SavingReplacesTheFileWholeAndLeavesNoTemporary) {
    TestDir dir;
    auto file = dir.path / "shirt.kes";
    // The old contents are longer than the new text, so any leftover tail would show in the
    // comparison.
    ASSERT_TRUE(write_file_atomic(file, "old contents, much longer than the new file will be ... ... ..."));
    outline({{0, 0}, {1, 0, 'O'}});
    EXPECT_EQ(save_native_drawing(drawing, view, file), kWriteDone);
    EXPECT_EQ(read_file(file, kSettingsFileBytes).value_or(""), text());
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
    // Only the saved file may remain in the folder, so no temporary outlives the save.
    EXPECT_EQ(entries, 1);
}

TEST_F(NativeWriterTest, ABigDrawingIsSavedInPiecesExactlyAsItsText) {
    // Over a megabyte: the file gets the text in several pieces.
    for (int i = 0; i < 300; ++i) {
        object* o = append_new_object(drawing, 'P');
        // 300 objects of 100 points each push the text past the megabyte checked below.
        for (int k = 0; k < 100; ++k) add_point(o, i + 0.001 * k, k * 0.5, 'L');
    }
    TestDir dir;
    const auto file = dir.path / "big.kes";
    const auto backup = dir.path / "big.bak";
    ASSERT_TRUE(write_file_atomic(file, "old"));
    // The second piece cannot be written: the old file and its backup stay as they were.
    inject_write_fault({WriteStep::write, EIO, 1});
    EXPECT_EQ(save_native_drawing(drawing, view, file, backup), kWriteFailed);
    // The fault is cleared before the checks, so the retry further down writes normally.
    clear_write_fault();
    EXPECT_EQ(reporter.texts("prompt").back(), "Error: can't write file " + file.string() + ": Input/output error");
    EXPECT_EQ(read_file(file, SIZE_MAX).value_or(""), "old");
    // A failed save creates no backup, and the directory still holds one entry.
    EXPECT_FALSE(std::filesystem::exists(backup));
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 1);

    EXPECT_EQ(save_native_drawing(drawing, view, file, backup), kWriteDone);
    const std::string whole = text();
    ASSERT_GT(whole.size(), std::size_t{1} << 20);
    EXPECT_TRUE(read_file(file, SIZE_MAX).value_or("") == whole);
    // After a successful save, the backup holds the previous contents.
    EXPECT_EQ(read_file(backup, SIZE_MAX).value_or(""), "old");
}

TEST_F(NativeWriterTest, AnEmptyDrawingIsNotSavedAndNeverEmptiesAFile) {
    TestDir dir;
    auto fresh = dir.path / "new.kes";
    // With no objects the save fails and reports "Nothing to save. ". For a path that held no
    // file, a file containing a single CR LF is left behind.
    EXPECT_EQ(save_native_drawing(drawing, view, fresh), kWriteFailed);
    EXPECT_EQ(read_file(fresh, kSettingsFileBytes).value_or("<missing>"), "\r\n");
    EXPECT_EQ(reporter.texts("prompt"), std::vector<std::string>{"Nothing to save. "});

    auto existing = dir.path / "old.kes";
    ASSERT_TRUE(write_file_atomic(existing, "\r\nmain()\r\n{\r\n}\r\n"));
    EXPECT_EQ(save_native_drawing(drawing, view, existing), kWriteFailed);
    // An existing file keeps its contents exactly.
    EXPECT_EQ(read_file(existing, kSettingsFileBytes).value_or(""), "\r\nmain()\r\n{\r\n}\r\n");
}

TEST_F(NativeWriterTest, AFolderThatCannotHoldTheFileIsReported) {
    outline({{0, 0, 'O'}});
    TestDir dir;
    auto file = dir.path / "missing" / "a.kes";
    EXPECT_EQ(save_native_drawing(drawing, view, file), kWriteFailed);
    EXPECT_FALSE(std::filesystem::exists(file));
    // The open fails on the missing folder, no file appears, and the prompt carries the path and
    // the system's error text.
    EXPECT_EQ(reporter.texts("prompt"), std::vector<std::string>{"Error: can't open file " + file.string() + ": No such file or directory"});
}

TEST_F(NativeWriterTest, NonFiniteNumbersAreRefusedAndTheOldFileStays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        std::function<void(NativeWriterTest&, object* outline, object* text, block* def)> spoil;
    };
    // Each row spoils one number in a different part of the drawing or view. Every row must make
    // the whole save fail with one prompt and leave the file's old contents.
    const Row rows[] = {
        {"point x", [&](auto&, object* o, object*, block*) { o->first_point()->data->set_x(nan); }},
        {"point y", [&](auto&, object* o, object*, block*) { o->last_point()->data->set_y(-inf); }},
        {"arrow step", [&](auto&, object* o, object*, block*) { o->first_point()->arrow()->set(0, 0, inf); }},
        {"arrow break", [&](auto&, object* o, object*, block*) { o->first_point()->arrow()->set(4, nan, 0); }},
        {"plaid point", [&](auto&, object* o, object*, block*) { add_plaid_point(o, inf, 0); }},
        {"text height", [&](auto&, object*, object* t, block*) { t->data()->set_height(inf); }},
        {"insertion scale", [&](auto&, object* o, object*, block* def) { make_insertion(o, def, 0, nan, 1); }},
        {"symbol member", [&](auto&, object*, object*, block* def) { def->first_object->first_point()->data->set_x(nan); }},
        {"view origin", [&](auto& f, object*, object*, block*) { f.view.origin_y = inf; }},
        {"view scale", [&](auto& f, object*, object*, block*) { f.drawing.view_scale = nan; }},
        {"marker width", [&](auto& f, object*, object*, block*) { f.drawing.marker_area.width = inf; }},
    };
    TestDir dir;
    auto file = dir.path / "keep.kes";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        drawing.clear();
        reporter.clear();
        // These are set again on every row, so a value spoiled by an earlier row cannot carry into
        // the next.
        drawing.view_scale = 14.3;
        drawing.marker_area.width = 36;
        view = NativeView{};
        // Each row starts with the same drawing: an outline whose first point has an arrow, a
        // text, and a symbol definition with one member.
        object* o = outline({{0, 0}, {1, 1, 'O'}});
        o->first_point()->data->new_arrow(0.1, 0.1, "a", reporter);
        object* t = outline({{2, 2}}, 'T');
        block* def = symbol_def("S");
        member(def, {{0, 0, 'O'}});
        ASSERT_TRUE(write_file_atomic(file, "previous"));
        r.spoil(*this, o, t, def);
        EXPECT_EQ(save_native_drawing(drawing, view, file), kWriteFailed);
        EXPECT_EQ(read_file(file, kSettingsFileBytes).value_or(""), "previous");
        EXPECT_EQ(reporter.texts("prompt"),
                  std::vector<std::string>{"Error: not saved, the drawing holds a number that is not finite"});
    }
}

TEST_F(NativeWriterTest, HelpersRefuseWhatTheyCannotWrite) {
    NativeWriter w(drawing, view);
    // Layer indexes below 0 or at kLayerCount, a null object and a null group are each refused,
    // and nothing is added to the writer's text.
    EXPECT_EQ(w.write_layer(-1), kWriteFailed);
    EXPECT_EQ(w.write_layer(kLayerCount), kWriteFailed);
    EXPECT_EQ(w.write_object(nullptr), kWriteFailed);
    EXPECT_EQ(w.write_group(nullptr, false), kWriteFailed);
    EXPECT_EQ(w.text(), "");

    // An insertion that lost its record is a broken drawing: nothing is written over the file.
    object* o = outline({{0, 0, 'I'}});
    // The kind is set without set_insertion, so the object has no instance record.
    o->data()->set_kind(kKindInsert);
    TestDir dir;
    auto file = dir.path / "keep.kes";
    ASSERT_TRUE(write_file_atomic(file, "previous"));
    EXPECT_EQ(save_native_drawing(drawing, view, file), kWriteFailed);
    EXPECT_EQ(read_file(file, kSettingsFileBytes).value_or(""), "previous");
    ASSERT_EQ(reporter.texts("error").size(), 1u);
    // rfind with position 0 tests only whether the report starts with this prefix.
    EXPECT_EQ(reporter.texts("error")[0].rfind("System error: file=load", 0), 0u);
}

}  // namespace
}  // namespace kes
