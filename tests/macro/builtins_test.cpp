// The argument reader's forms and the built-ins for texts, numbers and constructions.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing_fixture.h"
#include "macro_fixture.h"
#include "model/point.h"

namespace kes {
namespace {

// One table row. When error is set, the run must return -2 with exactly that message. Otherwise r
// and the result point (x, y) are compared within 1e-9.
struct BuiltinCase {
    const char* statements;  // run in main; globals r, x, y and char arrays s[4], t[60]
    double r, x, y;          // expected r and the result point
    const char* error = nullptr;
};

class BuiltinTest : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(BuiltinTest, Runs) {
    const BuiltinCase& c = GetParam();
    test::MacroFixture f;
    // x and y are read from the result point after the statements run. This is how the
    // constructions' chosen point is checked.
    int res = f.run_program(std::string("double r, x, y, n;\nchar s[4], t[60];\nmain()\n{\n") + c.statements +
                            "\n x = getresultx();\n y = getresulty();\n}\n");
    if (c.error) {
        EXPECT_EQ(res, -2) << c.statements;
        EXPECT_EQ(f.error_message(), c.error) << c.statements;
        return;
    }
    // On failure the prompts are printed, since they carry the run's messages.
    ASSERT_EQ(res, 1) << c.statements << ": " << f.prompts();
    EXPECT_NEAR(f.global("r"), c.r, 1e-9) << c.statements;
    EXPECT_NEAR(f.global("x"), c.x, 1e-9) << c.statements;
    EXPECT_NEAR(f.global("y"), c.y, 1e-9) << c.statements;
}

const double kPiValue = std::acos(-1.0);

// Built-in names ignore case: 2 + sqrt(9) = 5. Nested calls and signed arguments work:
// sqrt(sqrt(16)) + distance(0,0,-3,4) = 2 + 5 = 7. A surplus argument reports "parentheses
// expected", because one argument is read and ')' is then required.
INSTANTIATE_TEST_SUITE_P(Table, BuiltinTest, ::testing::Values(
    // argument forms
    BuiltinCase{"r = sqrt();", 0, 0, 0, "parameter error"},
    BuiltinCase{"r = sqrt(4, 5);", 0, 0, 0, "parentheses expected"},
    BuiltinCase{"r = sqrt 4;", 0, 0, 0, "parentheses expected"},
    BuiltinCase{"r = getresultx(1);", 0, 0, 0, "parentheses expected"},
    BuiltinCase{"r = distance(0, 0 3, 4);", 0, 0, 0, "parameter error"},
    BuiltinCase{"r = sqrt(\"4\");", 0, 0, 0, "parameter error"},
    BuiltinCase{"r = strcmp(5, \"a\");", 0, 0, 0, "not a variable"},
    BuiltinCase{"r = strcmp(s);", 0, 0, 0, "parameter error"},
    BuiltinCase{"r = SQRT(4) + Sqrt((1 + 2) * 3);", 5, 0, 0},
    BuiltinCase{"r = sqrt(sqrt(16)) + distance(0, 0, -3, +4);", 7, 0, 0},
    // texts
    BuiltinCase{"r = strcmp(\"abc\", \"abd\");", -1, 0, 0},
    BuiltinCase{"r = strcmp(\"b\", \"a\");", 1, 0, 0},
    BuiltinCase{"r = strcmp(\"same\", \"same\");", 0, 0, 0},
    BuiltinCase{"r = strcmp(\"ab\", \"abc\");", -1, 0, 0},
    BuiltinCase{"r = strcmp(\"\\xE9\", \"a\");", 1, 0, 0},  // unsigned bytes
    BuiltinCase{"r = strcmpi(\"ABC\", \"abc\");", 0, 0, 0},
    BuiltinCase{"r = strcmpi(\"abc\", \"ABD\") < 0;", 1, 0, 0},
    BuiltinCase{"strcpy(s, \"abc\"); r = strcmp(s, \"abc\");", 0, 0, 0},
    BuiltinCase{"strcpy(s, \"abcd\");", 0, 0, 0, "value out of range"},
    BuiltinCase{"strcpy(t, \"a\"); strcpy(s, t); r = s[0] + s[1];", 97, 0, 0},
    BuiltinCase{"strcpy(nothing, \"a\");", 0, 0, 0, "not a variable"},
    BuiltinCase{"strcpy(s \"a\");", 0, 0, 0, "parameter error"},
    BuiltinCase{"strcpy s, \"a\");", 0, 0, 0, "parentheses expected"},
    BuiltinCase{"strcpy(s, 5);", 0, 0, 0, "parameter error"},
    BuiltinCase{"get_string(s); r = s[0];", 0, 0, 0},
    // a char holds one character: its Windows-1252 code, else its code point
    BuiltinCase{"strcpy(s, \"\xC3\xA4\xC3\xB6\xC3\xBC\"); r = s[0] * 1000000 + s[2] * 1000 + s[3];", 228252000, 0, 0},
    BuiltinCase{"strcpy(s, \"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\");", 0, 0, 0, "value out of range"},
    BuiltinCase{"strcpy(s, \"\xE2\x82\xAC\xC4\x80\"); r = s[0] * 1000 + s[1];", 128256, 0, 0},  // € and Ā
    BuiltinCase{"strcpy(t, \"\xC3\xA4\xC4\x80\xE2\x82\xAC\"); strcpy(s, t); r = strcmp(s, \"\xC3\xA4\xC4\x80\xE2\x82\xAC\");", 0, 0, 0},
    BuiltinCase{"s[0] = 228; s[1] = 256; s[2] = 0; r = strcmp(s, \"\xC3\xA4\xC4\x80\");", 0, 0, 0},
    BuiltinCase{"r = strcmp(\"\xE2\x82\xAC\", \"\xC3\xA4\");", -1, 0, 0},  // € is 128, ä 228
    BuiltinCase{"strcpy(s, \"\xC3\xA4\"); r = (s[0] == '\xC3\xA4') + ('\xE2\x82\xAC' == 128) + ('\xC4\x80' == 256);", 3, 0, 0},
    BuiltinCase{"s[0] = 'a'; s[1] = 'b'; s[2] = 'c'; s[3] = 'd'; r = strcmp(s, \"x\");", 0, 0, 0, "value out of range"},
    // a text longer than fifty characters passes whole
    BuiltinCase{"strcpy(t, \"0123456789012345678901234567890123456789012345678901234\"); r = strcmp(t, \"0123456789012345678901234567890123456789012345678901234\");", 0, 0, 0},
    // numbers
    BuiltinCase{"r = sqrt(-1);", 0, 0, 0, "value out of range"},
    BuiltinCase{"r = sin(0) + cos(0);", 1, 0, 0},
    BuiltinCase{"r = atan(0, 0);", 0, 0, 0},
    BuiltinCase{"r = atan(0.00000000000000000001, 0);", 0, 0, 0},  // nearly 0 counts as 0
    BuiltinCase{"r = atan(1, 0);", kPiValue / 2, 0, 0},
    BuiltinCase{"r = atan(0, -1);", kPiValue, 0, 0},
    BuiltinCase{"r = angle(1, 1, 1, 1);", 0, 0, 0, "value out of range"},
    BuiltinCase{"r = angle(0, 0, 0, 0 - 1);", -kPiValue / 2, 0, 0},
    BuiltinCase{"r = angle(0, 0, 1, 1);", kPiValue / 4, 0, 0},
    BuiltinCase{"r = distance(1, 1, 4, 5);", 5, 0, 0},
    BuiltinCase{"r = interceptline(1, 4, 5);", 4, 0, 0},
    BuiltinCase{"r = interceptline(0, 5, 3);", 4, 0, 0},
    // constructions
    BuiltinCase{"r = polar(0, 0, 0, 2);", 1, 2, 0},
    BuiltinCase{"r = polar(1, 1, 3.14159265358979323846 / 2, 2);", 1, 1, 3},
    BuiltinCase{"r = intersect(0, 0, 4, 0, 2, 1, 2, 3, 0);", 1, 2, 0},
    BuiltinCase{"r = intersect(0, 0, 4, 0, 2, 1, 2, 3, 1);", 0, 0, 0},
    BuiltinCase{"r = intersect(0, 0, 1, 1, 0, 1, 1, 2, 0);", 0, 0, 0},
    BuiltinCase{"r = intersect(0, 0, 2, 2, 0, 2, 2, 0, 1);", 1, 1, 1},
    BuiltinCase{"r = circlesintersect(0, 0, 3, 10, 0, 3, 1);", 0, 0, 0},
    BuiltinCase{"r = circlesintersect(0, 0, 1, 0, 0, 1, 1);", 0, 0, 0},  // concentric
    BuiltinCase{"r = circlesintersect(0, 0, 1, 2, 0, 1, 1);", 1, 1, 0},
    BuiltinCase{"r = circlesintersect(0, 0, 5, 6, 0, 5, 1) + circlesintersect(0, 0, 5, 6, 0, 5, 0);", 2, 3, -4},
    BuiltinCase{"polar(0, 0, 0, 9); r = arc_line_intersect(0, 1, 1, 1, 1, 0, 0, 0, 2, 2, 3);", 1, 0, 0},
    BuiltinCase{"r = arc_line_intersect(0, 1, 1, 1, 1, 0, 5, 5, 6, 6, 1);", 0, 0, 0},
    BuiltinCase{"r = pointx(0);", 0, 0, 0, "parameter error"},
    // two quarter arcs meeting once: asking for a second point leaves the result point at 0
    BuiltinCase{"polar(0, 0, 0, 9); r = arc_arc_intersect(0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 2);", 1, 0, 0},
    BuiltinCase{"r = arc_arc_intersect(0, 1, 1, 1, 1, 0, 5, 6, 5, 5, 6, 5, 1);", 0, 0, 0},
    BuiltinCase{"r = arc_arc_intersect(0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1);", 0, 0, 0, "parameter error"}
));

TEST(BuiltinTest, ArcArcIntersectDeliversTheChosenPoint) {
    // the unit quarter circles round (0, 0) and round (1, 0) meet at (1/2, sqrt(3)/2); the
    // second arc is followed by its chords, so the point is close, not exact
    test::MacroFixture f;
    ASSERT_EQ(f.run_program("double n, x, y;\nmain()\n{\n n = arc_arc_intersect(0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1);\n"
                            " x = getresultx();\n y = getresulty();\n}\n"), 1);
    EXPECT_EQ(f.global("n"), 1);
    // 5e-3 allows for the chord approximation. The radius check below shows the first arc is used
    // exactly.
    EXPECT_NEAR(f.global("x"), 0.5, 5e-3);
    EXPECT_NEAR(f.global("y"), std::sqrt(3.0) / 2, 5e-3);
    // the point lies on the first arc exactly
    EXPECT_NEAR(std::hypot(f.global("x"), f.global("y")), 1.0, 1e-9);
}

// These are the same arc numbers as the first arc above, the unit quarter round (0,0). It crosses
// the diagonal near sqrt(2)/2, so only a point on y = x strictly between 0.5 and 1 is demanded.
TEST(BuiltinTest, ArcLineIntersectDeliversTheChosenPoint) {
    // the quarter arc from (0, 1) round the corner (1, 1) to (1, 0), cut by the diagonal
    test::MacroFixture f;
    ASSERT_EQ(f.run_program("double n, x, y;\nmain()\n{\n n = arc_line_intersect(0, 1, 1, 1, 1, 0, 0, 0, 2, 2, 1);\n"
                            " x = getresultx();\n y = getresulty();\n}\n"), 1);
    EXPECT_EQ(f.global("n"), 1);
    EXPECT_NEAR(f.global("x"), f.global("y"), 1e-9);
    EXPECT_GT(f.global("x"), 0.5);
    EXPECT_LT(f.global("x"), 1.0);
}

TEST(BuiltinTest, PointCoordinatesAndReferences) {
    test::DrawingFixture f;
    // p2 = p copies the reference, so the two compare equal. A reference compared with 0 gives 0.
    ASSERT_EQ(f.run("o = newobject(\"POLY\"); p = addpoint(3.5, 0 - 2, \"LINE\");\n p2 = p;\n"
                    " x = pointx(p);\n y = pointy(p2);\n same = p == p2;\n other = p == 0;\n",
                    "double x, y, same, other;\n"),
              1)
        << f.prompts();
    EXPECT_EQ(f.global("x"), 3.5);
    EXPECT_EQ(f.global("y"), -2);
    EXPECT_EQ(f.global("same"), 1);
    EXPECT_EQ(f.global("other"), 0);
    test::DrawingFixture g;
    // Adding a number to a point reference is refused as a parameter error.
    EXPECT_EQ(g.run("o = newobject(\"POLY\"); p = addpoint(3.5, 0 - 2, \"LINE\");\n r = p + 1;\n"), -2);
    EXPECT_EQ(g.error(), "parameter error");  // no arithmetic on references
}

// A built-in name takes precedence over a user function of the same name: sqrt(4) gives 2, and the
// body that would set called never runs.
TEST(BuiltinTest, UserFunctionNamedLikeBuiltinIsNeverCalled) {
    test::MacroFixture f;
    ASSERT_EQ(f.run_program("double r, called;\nsqrt(double v)\n{\n called = 1;\n return 99;\n}\n"
                            "main()\n{\n r = sqrt(4);\n}\n"), 1);
    EXPECT_EQ(f.global("r"), 2);
    EXPECT_EQ(f.global("called"), 0);
}

TEST(BuiltinTest, StringRegisterIntoArray) {
    test::MacroFixture f;
    f.run = std::make_unique<MacroClass>(f.reporter, &f.host);
    ASSERT_EQ(f.run->begin_text("\nchar s[6], t[3];\nmain()\n{\n get_string(s);\n}\nsmall()\n{\n get_string(t);\n}\n", "main"), 1);
    // The string result must be set after begin_text and before the slice in which get_string
    // reads it. "hello" plus its terminator takes all six elements of s.
    f.run->set_string_result("hello");
    ASSERT_EQ(f.run->run_slice(), 1);
    EXPECT_EQ(f.text_of("s"), "hello");
    MacroClass second(f.reporter, &f.host);
    ASSERT_EQ(second.begin_text("\nchar t[3];\nmain()\n{\n get_string(t);\n}\n", "main"), 1);
    second.set_string_result("hello");
    // In t[3], "hello" does not fit, and the run stops with the range error.
    EXPECT_EQ(second.run_slice(), -2);
    EXPECT_EQ(second.error_code(), kErrRange);
}

}  // namespace
}  // namespace kes
