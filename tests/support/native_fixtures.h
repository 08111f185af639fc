/*
 * Lists named macro programs, each building a drawing that tests save and reopen: names and texts
 * holding quotes, backslashes and braces, long texts, groups nested three deep, a bias pair, a
 * symbol inside a symbol, a marker piece, arrows with breaks, every notch type, an object on no
 * layer, and layer and view settings. native_fixtures builds the list once and hands out the same
 * vector each time. native_fixture_program wraps a body in the global declarations and a main,
 * making it a whole macro.
 */
#pragma once
// Drawings the suite saves and opens again, as the programs that build them: the body of
// a main with the variables o, o2 .. o5, p and s.
#include <string>
#include <vector>

namespace kes::testing {

// name identifies the case, for instance in a test's trace.
struct NativeFixture {
    const char* name;
    std::string program;  // the body of main that builds the drawing
};

// The four LINE points of a 4 by 3 rectangle; each use puts it right after a newobject call.
inline const std::string kBox =
    "p = addpoint(0, 0, \"LINE\"); p = addpoint(4, 0, \"LINE\"); p = addpoint(4, 3, \"LINE\"); p = addpoint(0, 3, \"LINE\");\n";

// names goes last, so its calls run only after every group exists; NamedNestedGroups passes
// name_group and name_object calls, NestedGroupsThreeDeep passes none.
inline std::string grouped(const std::string& names) {
    // o1..o4 in two pairs, both pairs in a group of four, and that one with o5 in a group of five
    return "o = newobject(\"POLY\");" + kBox + "o2 = newobject(\"POLY\");" + kBox + "o3 = newobject(\"POLY\");" + kBox +
           "o4 = newobject(\"POLY\");" + kBox + "o5 = newobject(\"POLY\");" + kBox +
           "s = newselection(\"OBJECT\"); select(s, o); select(s, o2); group(s); deselect(s);\n"
           "s = newselection(\"OBJECT\"); select(s, o3); select(s, o4); group(s); deselect(s);\n"
           "s = newselection(\"OBJECT\"); select(s, o); select(s, o3); group(s); deselect(s);\n"
           "s = newselection(\"OBJECT\"); select(s, o2); select(s, o5); group(s); deselect(s);\n" +
           names;
}

inline const std::vector<NativeFixture>& native_fixtures() {
    // In this C++ source "\\\"" reaches the macro text as a backslash and a quote, and "\\\\" as
    // two backslashes, so the macro parser, not C++, must undo those escapes. The TEXT, DIM,
    // SYMBOL and colour arguments vary per case, exercising each optional field of newobject the
    // saved form carries.
    static const std::vector<NativeFixture> cases = {
        {"NamedAndUnnamed",
         "o = newobject(\"POLY\", \"RED\", \"HATCH\", \"DASHED_LINE\", 2);" + kBox + "name_object(o, \"Front\");\n"
         "o = newobject(\"POLY\");" + kBox +
         "o = newobject(\"TEXT\", \"Label\", 0.5, 1.25, 1.25, \"LITTLE.CHR\", \"BLUE\", \"NONE\", \"SOLID_LINE\", 1);"
         "p = addpoint(2, 2, \"OPEN\"); name_object(o, \"Caption\");\n"
         "o = newobject(\"DIM\", \"GREEN\", \"SOLID\", \"CENTER_LINE\", 4); p = addpoint(0, 0, \"LINE\"); p = addpoint(5, 0, \"OPEN\");\n"},
        {"QuotesBackslashesAndBraces",
         "o = newobject(\"POLY\");" + kBox + "name_object(o, \"Q\\\"uote\\\\slash{brace\");\n"
         "o = newobject(\"TEXT\", \"say \\\"hi\\\" } to C:\\\\dir {\", 0, 1, 1, \"LITTLE.CHR\"); p = addpoint(1, 1, \"OPEN\");\n"
         "p = addpoint(3, 3, \"OPEN\");\n"
         "o = newobject(\"POLY\");" + kBox + "name_point(p, \"P}oint\\\\\");\n"},
        {"LongTexts",
         "o = newobject(\"TEXT\", \"A text that is a good deal longer than fifty-one characters, really\", 0, 1, 1, "
         "\"LITTLE.CHR\"); p = addpoint(0, 0, \"OPEN\");\n"
         "o = newobject(\"POLY\");" + kBox + "name_object(o, \"AnObjectNameThatIsLongerThanFiftyOneCharactersInTotal_x\");\n"},
        {"NestedGroupsThreeDeep", grouped("")},
        {"NamedNestedGroups",
         grouped("name_group(o, \"Outer\"); name_group(o3, \"Middle\"); name_object(o4, \"Named4\");")},
        {"BiasPair",
         "o = newobject(\"POLY\");" + kBox + "o2 = newobject(\"POLY\");" + kBox + "o3 = newobject(\"POLY\");" + kBox +
         "setbias(o, o3);\n"},
        {"SymbolHoldingAnInsertion",
         "o = newobject(\"POLY\");" + kBox + "s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"Inner\", 0, 0); erase(s); deselect(s);\n"
         "o = newobject(\"SYMBOL\", \"Inner\", 0.25, 2, 2); p = addpoint(1, 1, \"LINE\");\n"
         "o2 = newobject(\"POLY\");" + kBox +
         "s = newselection(\"OBJECT\"); select(s, o); select(s, o2); symbol(s, \"Outer\", 1, 1); erase(s); deselect(s);\n"
         "o = newobject(\"SYMBOL\", \"Outer\", 0, 1, 1, \"RED\", \"NONE\", \"SOLID_LINE\", 3); p = addpoint(10, 10, \"LINE\");\n"},
        {"MarkerPieceWithActivePlaidPoint",
         "o = newobject(\"POLY\", \"USELAYERCOLOR\", \"NONE\", \"SOLID_LINE\", 5); o = marker_piece(o, 2);" + kBox +
         "plaid_point(o, 1, 1); plaid_point(o, 2, 1, 1);\nmarker_area(\"ON\"); marker_origin(1, 2); marker_width(58);"
         "marker_fabric(\"Tartan\"); marker_style(\"Kilt\"); marker_notes(1, \"Match \\\"stripes\\\"\");\n"},
        {"ArrowsWithBreaks",
         "o = newobject(\"POLY\");\np = addpoint(0, 0, \"LINE\"); addarrow(p, o, 0.125, -0.25, \"Side\");"
         "arrow_break(p, 3, 0.5, 0.75); arrow_break(p, 7, 1, 1.5);\n"
         "p = addpoint(4, 0, \"XARC_START\"); addarrow(p, o, 0, 0, \"\");\np = addpoint(5, 1, \"XARC_CORNER\");\n"
         "p = addpoint(4, 2, \"LINE\");\n"},
        {"EveryNotchType",
         "o = newobject(\"POLY\");\np = addpoint(0, 0, \"LINE\"); notch_type(p, \"NOTCH\", 1);\n"
         "p = addpoint(1, 0, \"LINE\"); notch_type(p, \"DBL_NOTCH\", 0);\np = addpoint(2, 0, \"LINE\"); notch_type(p, \"TAB\", 2);\n"
         "p = addpoint(3, 0, \"LINE\"); notch_type(p, \"DBL_TAB\", 1);\np = addpoint(4, 0, \"LINE\"); notch_type(p, \"BTN\", 0);\n"
         "p = addpoint(5, 0, \"LINE\"); name_point(p, \"Plain\");\np = addpoint(6, 1, \"NO_TYPE\");\n"},
        {"ObjectOnNoLayer", "o = newobject(\"POLY\", \"CYAN\", \"NONE\", \"SOLID_LINE\", -1);" + kBox},
        {"FifteenCharacterLayerNameAndSettings",
         "o = newobject(\"POLY\");" + kBox +
         "set_layer(3, \"OFF\", \"FifteenCharName\", \"YELLOW\"); set_layer_cutratio(4, 3); name_layer(5, \"Front\");\n"
         "color(\"MAGENTA\"); pattern(\"XHATCH\"); line(\"DOTTED_LINE\"); grid(\"ON\"); origin(-1.5, 2.25); scale(20);\n"},
    };
    // A function-local static: built on the first call, its reference stays valid for the life of
    // the program.
    return cases;
}

// The whole program of a fixture.
inline std::string native_fixture_program(const NativeFixture& c) {
    // Only o, o2 to o5, p and s are declared, so a body may use no other variable; the leading
    // newline and the closing brace frame the body exactly as the macro tests write a whole
    // program.
    return "\nobject o, o2, o3, o4, o5;\npoint p;\nselection s;\nmain()\n{\n" + c.program + "}\n";
}

}  // namespace kes::testing
