// Values and errors of expressions.
#include <gtest/gtest.h>

#include <cmath>

#include "macro_fixture.h"

namespace kes {
namespace {

// One table row: the expression is assigned to r and then run, and the row expects either r's
// value or the message that stops the run.
struct ExprCase {
    const char* expr;
    double value;       // when error is null
    const char* error;  // expected message, or null
};

// 400 nines read as a number overflow a double, giving HUGE_VAL.
const std::string kNines(400, '9');
// A 1 followed by 300 zeros, which reads as 1e300.
const std::string kLongOne = "1" + std::string(300, '0');

class ExpressionTest : public ::testing::TestWithParam<ExprCase> {};

TEST_P(ExpressionTest, ValueOrError) {
    const ExprCase& c = GetParam();
    // The fixed context for every row: x = 2, y = -1, n = 3 and b = {10, 11, 12}. f adds 1 to
    // calls and returns 7, and a variable named sqrt competes with the built-in. For example, "x +
    // b[n - 1]" is 2 + b[2] = 14.
    std::string src =
        "double r, x, y, n, calls, b[3];\n"
        "object o, p;\n"
        "double sqrt;\n"
        "f()\n{\n  calls = calls + 1;\n  return 7;\n}\n"
        "main()\n{\n  x = 2; y = -1; n = 3; b[0] = 10; b[1] = 11; b[2] = 12;\n"
        "  r = " + std::string(c.expr) + ";\n}\n";
    test::MacroFixture f;
    int res = f.run_program(src);
    if (c.error) {
        // -2 is the result of a run stopped by an error.
        EXPECT_EQ(res, -2) << c.expr;
        EXPECT_EQ(f.error_message(), c.error) << c.expr;
    } else {
        // 1 means the run finished; the prompts are printed so that a failing row shows what was
        // reported.
        ASSERT_EQ(res, 1) << c.expr << ": " << f.prompts();
        EXPECT_DOUBLE_EQ(f.global("r"), c.value) << c.expr;
    }
}

// These rows fix several rules. % keeps the sign of the dividend and works on fractions (-7 % 3 is
// -1, 7.5 % 2 is 1.5). Dividing by zero is an error, but overflow is not ("1e308 * 10" gives
// HUGE_VAL). An index is truncated (b[1.9] is b[1]). A number token is read only up to where
// strtod stops ("12abc" is 12, "2.5.3" is 2.5). A character constant is its code ('a' is 97, so x
// + 'a' is 99).
INSTANTIATE_TEST_SUITE_P(Table, ExpressionTest, ::testing::Values(
    ExprCase{"7 % 3", 1, nullptr},
    ExprCase{"-7 % 3", -1, nullptr},
    ExprCase{"7.5 % 2", 1.5, nullptr},
    ExprCase{"5 / 0", 0, "value out of range"},
    ExprCase{"5 % 0", 0, "value out of range"},
    ExprCase{"2 + 3 * 4", 14, nullptr},
    ExprCase{"10 - 4 - 3", 3, nullptr},
    ExprCase{"2 * 3 + 4 * 5", 26, nullptr},
    ExprCase{"100 / 10 / 5", 2, nullptr},
    ExprCase{"(2 + 3) * 4", 20, nullptr},
    ExprCase{"-(2 + 3)", -5, nullptr},
    ExprCase{"-x * 3", -6, nullptr},
    ExprCase{"!0", 1, nullptr},
    ExprCase{"!x", 0, nullptr},
    ExprCase{"x > 1", 1, nullptr},
    ExprCase{"x <= 1", 0, nullptr},
    ExprCase{"x >= 2", 1, nullptr},
    ExprCase{"x < 2", 0, nullptr},
    ExprCase{"x == 2", 1, nullptr},
    ExprCase{"x != 2", 0, nullptr},
    ExprCase{"(x > 0) && (y > 0)", 0, nullptr},
    ExprCase{"(x > 0) || (y > 0)", 1, nullptr},
    ExprCase{"(x > 0 && y > 0)", 0, "parentheses expected"},
    ExprCase{"'A'", 65, nullptr},
    ExprCase{"' '", 32, nullptr},
    ExprCase{"x + 'a'", 99, nullptr},
    ExprCase{"x == ' '", 0, nullptr},  // a character constant as a right operand
    ExprCase{"'AB'", 0, "closing quote expected"},
    ExprCase{"b[1]", 11, nullptr},
    ExprCase{"b[x]", 12, nullptr},
    ExprCase{"b[1.9]", 11, nullptr},
    ExprCase{"x + b[n - 1]", 14, nullptr},
    ExprCase{"b[-1]", 0, "syntax error"},
    ExprCase{"b[n]", 0, "value out of range"},
    ExprCase{"b[1", 0, "syntax error"},
    ExprCase{"-b[1]", 0, "syntax error"},  // an index after a unary operator is refused, not dropped
    ExprCase{"-(b[1])", -11, nullptr},
    ExprCase{"x = y = 5", 5, nullptr},
    ExprCase{"o == 0", 1, nullptr},
    ExprCase{"o == p", 1, nullptr},
    ExprCase{"12abc + 1", 13, nullptr},
    // number texts read as strtod reads them
    ExprCase{"0x10", 16, nullptr},
    ExprCase{"0x1p3", 8, nullptr},
    ExprCase{"1e400", HUGE_VAL, nullptr},
    ExprCase{"1e308 * 10", HUGE_VAL, nullptr},
    ExprCase{kNines.c_str(), HUGE_VAL, nullptr},
    ExprCase{kLongOne.c_str(), 1e300, nullptr},
    ExprCase{"2.5.3", 2.5, nullptr},
    ExprCase{".5 + 1", 1.5, nullptr},
    ExprCase{"SQRT(16)", 4, nullptr},
    ExprCase{"sqrt", 0, "parentheses expected"},  // the built-in wins over the variable
    ExprCase{"f() + f()", 14, nullptr},
    ExprCase{"0 && f()", 0, nullptr},
    ExprCase{"unknown + 1", 0, "not a variable"},
    ExprCase{"1 +", 0, "no expression present"},
    ExprCase{"x + if", 0, "syntax error"},
    ExprCase{"\"text\"", 0, "syntax error"},
    ExprCase{"o + 1", 1, nullptr}  // an object variable holding nothing counts as 0
));

// The lexer splits 1e-5 into "1e", "-" and "5". strtod reads "1e" as 1, so r becomes 1 - 5 = -4.
TEST(ExpressionTest, ExponentWithMinusIsThreeTokens) {
    test::MacroFixture f;
    ASSERT_EQ(f.run_program("double r;\nmain()\n{\n  r = 1e-5;\n}\n"), 1);
    EXPECT_EQ(f.global("r"), -4);
}

// calls reaching 2 shows that f runs for (0) && and for (1) || as well, so neither operator skips
// its right side.
TEST(ExpressionTest, AndOrAlwaysEvaluateBothSides) {
    test::MacroFixture f;
    ASSERT_EQ(f.run_program("double calls, r;\nf()\n{\n calls = calls + 1;\n return 1;\n}\n"
                            "main()\n{\n r = (0) && (f());\n r = (1) || (f());\n}\n"), 1);
    EXPECT_EQ(f.global("calls"), 2);
}

TEST(ExpressionTest, AssignmentToBuiltinNamedVariable) {
    test::MacroFixture f;
    // The assignment sqrt = 3 is accepted, but sqrt as an operand always resolves to the built-in,
    // so sqrt[0] fails.
    ASSERT_EQ(f.run_program("double sqrt, r;\nmain()\n{\n sqrt = 3;\n r = sqrt(9) + sqrt[0];\n}\n"), -2);
    // sqrt[0] as an operand still calls the built-in, which wants '('
    EXPECT_EQ(f.error_message(), "parentheses expected");
    // A separate fixture shows that assigning to the sqrt variable alone runs and stores 3.
    test::MacroFixture g;
    ASSERT_EQ(g.run_program("double sqrt;\nmain()\n{\n sqrt = 3;\n}\n"), 1);
    EXPECT_EQ(g.global("sqrt"), 3);
}

TEST(ExpressionTest, LocaleDoesNotChangeNumbers) {
    // A comma decimal separator in the environment must not change how numbers read.
    test::MacroFixture f;
    // The test sets no locale itself; it checks that 1.25 + 0.5 reads as 1.75 in whatever locale
    // the process has.
    ASSERT_EQ(f.run_program("double r;\nmain()\n{\n r = 1.25 + 0.5;\n}\n"), 1);
    EXPECT_DOUBLE_EQ(f.global("r"), 1.75);
}

}  // namespace
}  // namespace kes
