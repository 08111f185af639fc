// Statements, variables and user functions, with the re-scanning rules pinned.
#include <gtest/gtest.h>

#include <string>

#include "macro_fixture.h"
#include "platform/memory_budget.h"

namespace kes {
namespace {

struct ProgramCase {
    const char* name;
    const char* program;  // declares globals i, a, b, c, r
    double i, a, r;
    const char* error = nullptr;
};

class StatementTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(StatementTest, Runs) {
    const ProgramCase& c = GetParam();
    test::MacroFixture f;
    int res = f.run_program(std::string("double i, a, b, c, r;\n") + c.program);
    if (c.error) {
        EXPECT_EQ(res, -2) << c.name;
        EXPECT_EQ(f.error_message(), c.error) << c.name;
        return;
    }
    ASSERT_EQ(res, 1) << c.name << ": " << f.prompts();
    EXPECT_EQ(f.global("i"), c.i) << c.name;
    EXPECT_EQ(f.global("a"), c.a) << c.name;
    EXPECT_EQ(f.global("r"), c.r) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, StatementTest, ::testing::Values(
    ProgramCase{"empty main", "main()\n{\n}\n", 0, 0, 0},
    ProgramCase{"for loop", "main()\n{\n for (i = 0; i < 3; i = i + 1)\n a = a + 2;\n}\n", 3, 6, 0},
    ProgramCase{"for without condition runs never", "main()\n{\n for (;;)\n a = 1;\n r = 5;\n}\n", 0, 0, 5},
    ProgramCase{"for with empty increment", "main()\n{\n for (i = 0; i < 4; )\n {\n i = i + 1;\n a = a + 1;\n }\n}\n", 4, 4, 0},
    ProgramCase{"while loop", "main()\n{\n while (i < 5)\n {\n i = i + 1;\n a = a + i;\n }\n}\n", 5, 15, 0},
    ProgramCase{"while false passes its body", "main()\n{\n while (i > 0)\n {\n a = 9;\n }\n r = 1;\n}\n", 0, 0, 1},
    ProgramCase{"do loop runs three times", "main()\n{\n do\n {\n i = i + 1;\n }\n while (i < 3);\n a = 1;\n}\n", 3, 1, 0},
    ProgramCase{"do loop runs once when false", "main()\n{\n do\n {\n i = i + 1;\n }\n while (i > 5);\n}\n", 1, 0, 0},
    ProgramCase{"do without while", "main()\n{\n do\n {\n i = 1;\n }\n a = 2;\n}\n", 0, 0, 0, "while expected"},
    ProgramCase{"if else", "main()\n{\n if (i == 0)\n a = 1;\n else\n a = 2;\n if (i)\n r = 1;\n else\n r = 2;\n}\n", 0, 1, 2},
    ProgramCase{"false if passes exactly one statement", "main()\n{\n if (i)\n a = 1; r = 3;\n}\n", 0, 0, 3},
    ProgramCase{"else if needs braces", "main()\n{\n i = 2;\n if (i == 1)\n a = 1;\n else\n {\n if (i == 2)\n a = 2;\n else\n a = 3;\n }\n}\n", 2, 2, 0},
    // An unbraced control statement as a body takes in the statements after it; when the
    // loop ends, passing over its body stops at the first ';', so "i = i + 1;" runs once more.
    ProgramCase{"unbraced body absorbs", "main()\n{\n while (i < 2)\n if (1)\n a = a + 1; i = i + 1; r = r + 1;\n}\n", 3, 2, 1},
    ProgramCase{"return does not leave", "g()\n{\n return 1;\n a = 5;\n return 2;\n}\nmain()\n{\n r = g();\n}\n", 0, 5, 2},
    ProgramCase{"return value is kept", "g()\n{\n return 4;\n}\nh()\n{\n}\nmain()\n{\n g();\n r = h();\n}\n", 0, 0, 4},
    ProgramCase{"later definition wins", "g()\n{\n return 1;\n}\ng()\n{\n return 2;\n}\nmain()\n{\n r = g();\n}\n", 0, 0, 2},
    ProgramCase{"recursion", "fact(double n)\n{\n return 1;\n if (n > 1)\n return n * fact(n - 1);\n}\nmain()\n{\n r = fact(5);\n}\n", 0, 0, 120},
    ProgramCase{"parameters and locals are private", "g(double i)\n{\n double a;\n a = i * 2;\n return a;\n}\nmain()\n{\n i = 3;\n r = g(10);\n}\n", 3, 0, 20},
    ProgramCase{"callee does not see caller locals", "g()\n{\n return q;\n}\nmain()\n{\n double q;\n r = g();\n}\n", 0, 0, 0, "not a variable"},
    ProgramCase{"locals in a loop are freed on return", "g()\n{\n double k;\n for (k = 0; k < 50; k = k + 1)\n {\n double t;\n t = k;\n }\n return k;\n}\nmain()\n{\n r = g() + g();\n}\n", 0, 0, 100},
    ProgramCase{"argument count", "g(double x)\n{\n}\nmain()\n{\n g(1, 2);\n}\n", 0, 0, 0,
                "number of parameters pass doesn't match the number in declaration"},
    ProgramCase{"parameter without type", "g(x)\n{\n}\nmain()\n{\n g(1);\n}\n", 0, 0, 0, "type specifier expected"},
    ProgramCase{"index out of range", "main()\n{\n double q[3];\n q[3] = 1;\n}\n", 0, 0, 0, "value out of range"},
    ProgramCase{"one element is index 0", "main()\n{\n a = 4;\n r = a[0];\n}\n", 0, 4, 4},
    ProgramCase{"top level statements never run", "i = 7;\nmain()\n{\n}\n", 0, 0, 0},
    ProgramCase{"declaration needs semicolon", "main()\n{\n double q\n q = 1;\n}\n", 0, 0, 0, "semicolon expected"},
    ProgramCase{"initialiser is refused", "main()\n{\n double q = 1;\n}\n", 0, 0, 0, "semicolon expected"},
    ProgramCase{"negative array size", "main()\n{\n double q[-2];\n}\n", 0, 0, 0, "syntax error"},
    ProgramCase{"names without case", "MAIN()\n{\n I = 2;\n A = i + 1;\n}\n", 2, 3, 0},
    ProgramCase{"keywords without case", "main()\n{\n WHILE (i < 2)\n { i = i + 1; }\n IF (i == 2) a = 1; ELSE a = 2;\n}\n", 2, 1, 0}
));

TEST(StatementTest, StringFillingArrayWithoutRoomForZero) {
    test::MacroFixture f;
    EXPECT_EQ(f.run_program("char s[3];\nmain()\n{\n strcpy(s, \"abc\");\n}\n"), -2);
    EXPECT_EQ(f.error_message(), "value out of range");
}

TEST(StatementTest, GlobalArraySizeFromExpression) {
    test::MacroFixture f;
    ASSERT_EQ(f.run_program("double q[2 * 3], w;\nmain()\n{\n q[5] = 1;\n}\n"), 1);
    EXPECT_EQ(f.run->find_global("q")->elems.size(), 6u);
    EXPECT_EQ(f.run->find_global("w")->elems.size(), 1u);
}

TEST(StatementTest, LongNamesAreNotCut) {
    // two globals that agree in their first 60 characters stay apart
    std::string base(60, 'n');
    test::MacroFixture f;
    ASSERT_EQ(f.run_program("double " + base + "a, " + base + "b;\nmain()\n{\n " + base + "a = 1;\n " + base + "b = 2;\n}\n"), 1);
    EXPECT_EQ(f.global(base + "a"), 1);
    EXPECT_EQ(f.global(base + "b"), 2);
}

TEST(StatementTest, TooManyArguments) {
    std::string args;
    for (int i = 0; i < 32; ++i) args += (i ? ", " : "") + std::to_string(i);
    test::MacroFixture f;
    EXPECT_EQ(f.run_program("g()\n{\n}\nmain()\n{\n g(" + args + ");\n}\n"), -2);
    EXPECT_EQ(f.error_message(), "parameter error");
}

TEST(StatementTest, DeepRecursionStopsWithAnError) {
    test::MacroFixture f;
    EXPECT_EQ(f.run_program("g()\n{\n g();\n}\nmain()\n{\n g();\n}\n"), -2);
    EXPECT_EQ(f.error_message(), "not enough memory to run this macro");
    EXPECT_EQ(f.run->node_count(), 0u);
}

// A recursion whose every level passes over the same long branch (a false if around 2,000
// nested ifs, or around one long statement) reads that text once, not once a level.
TEST(StatementTest, ABranchPassedOverAtEveryLevelIsReadOnce) {
    std::string braced = "if (x > 1) {\n", bare = "if (x > 1)\n x = 1";
    for (int i = 0; i < 2000; ++i) braced += "if (x < 1) {\n", bare += " + 1";
    for (int i = 0; i < 2000; ++i) braced += "}\n";
    braced += "}\n";
    bare += ";\n";
    for (const std::string& branch : {braced, bare}) {
        std::size_t scans[2] = {};
        for (int depth : {1, 400}) {
            test::MacroFixture f;
            f.limits.compile = false;
            f.limits.max_call_depth = depth;
            EXPECT_EQ(f.run_program("double x;\nmain()\n{\n" + branch + "main();\n}\n"), -2);
            EXPECT_EQ(f.error_message(), "not enough memory to run this macro");
            scans[depth > 1] = f.run->lexer()->scans();
        }
        EXPECT_LT(scans[1], 2 * scans[0]) << "a call of 400 deep read the branch " << scans[1] / scans[0] << " times";
    }
}

// Passing over text needs no memory of the run: what it remembers to go faster must not
// stop, under a small budget, a program that passes over many blocks or statements.
TEST(StatementTest, PassingOverManyBlocksFitsASmallBudget) {
    std::string flat, deep, bare;
    for (int i = 0; i < 50000; ++i) flat += "{}";
    for (int i = 0; i < 20000; ++i) deep += "{";
    for (int i = 0; i < 20000; ++i) deep += "}";
    for (int i = 0; i < 20000; ++i) bare += "if (r) r = 1;\n";
    for (const std::string& text : {"if (r) {\n" + flat + "\n}\n", "if (r) {\n" + deep + "\n}\n", bare}) {
        test::MacroFixture f;
        f.limits.compile = false;
        const std::size_t limit = memory_budget().limit();
        memory_budget().set_limit(memory_budget().used() + (1 << 20));
        int res = f.run_program("double r;\nmain()\n{\n" + text + "r = 5;\n}\n");
        memory_budget().set_limit(limit);
        EXPECT_EQ(res, 1) << f.prompts().substr(0, 80);
        EXPECT_EQ(f.global("r"), 5);
    }
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

TEST(LocalRecordsTest, ARedeclarationHidesTheEarlierRecordUntilTheFunctionReturns) {
    test::MacroFixture f;
    // Each pass pushes a fresh record; the newest is the one seen, the caller's same
    // name comes back on return, and a global of that name is reached only outside.
    const char* program =
        "double r, t, seen;\n"
        "g()\n{\n double k;\n for (k = 0; k < 3; k = k + 1)\n {\n  double t;\n  seen = seen + t;\n  t = k + 10;\n }\n"
        " return t;\n}\n"
        "main()\n{\n double t;\n t = 5;\n r = g() * 1000 + t;\n}\n";
    ASSERT_EQ(f.run_program(program), 1) << f.prompts();
    EXPECT_EQ(f.global("r"), 12005);  // the newest inner t, then main's own t
    EXPECT_EQ(f.global("seen"), 0);   // every fresh record starts at zero
    EXPECT_EQ(f.global("t"), 0);      // the global stayed hidden throughout
    EXPECT_EQ(f.run->local_count(), 0u);
}

TEST(MemoryBudgetTest, ArraysStringsAndLocalsShareOneBudget) {
    struct Case {
        const char* what;
        const char* program;
    } cases[] = {
        {"local arrays in a loop", "main()\n{\n while (1)\n {\n  double a[1000];\n }\n}\n"},
        {"strings in a loop", "main()\n{\n while (1)\n {\n  char s[4000];\n  strcpy(s, \"abc\");\n }\n}\n"},
        {"locals of deep calls", "g(double n)\n{\n double a[50];\n g(n + 1);\n}\nmain()\n{\n g(0);\n}\n"},
        {"one global too big", "double a[200000];\nmain()\n{\n}\n"},
        {"one local too big", "main()\n{\n double a[200000];\n}\n"},
    };
    for (const Case& c : cases) {
        test::MacroFixture f;
        f.limits.memory_budget = 1u << 20;
        int r = f.run_program(c.program);
        // A global that cannot fit stops the load; anything else stops the run.
        EXPECT_TRUE(r == -2 || r == 0) << c.what;
        EXPECT_TRUE(f.run->failed()) << c.what;
        EXPECT_EQ(f.run->error_code(), kErrMemory) << c.what;
        EXPECT_LE(f.run->memory_used(), f.limits.memory_budget) << c.what;
    }
    // The same loops within the budget: records freed on return go back to it.
    test::MacroFixture ok;
    ok.limits.memory_budget = 1u << 20;
    ASSERT_EQ(ok.run_program("double i, r;\ng()\n{\n double a[1000];\n return 1;\n}\n"
                             "main()\n{\n for (i = 0; i < 2000; i = i + 1)\n  r = r + g();\n}\n"),
              1)
        << ok.prompts();
    EXPECT_EQ(ok.global("r"), 2000);
}


TEST(MemoryBudgetTest, NumberArraysCountTheirNumbersAndKeepAnyValueStoredInThem) {
    for (bool compile : {true, false}) {
        SCOPED_TRACE(compile ? "compiled" : "text");
        // six million doubles fit a 64 MB budget
        test::MacroFixture big;
        big.limits.compile = compile;
        big.limits.memory_budget = 64u << 20;
        ASSERT_EQ(big.run_program("double a[6000000], s;\nmain()\n{\n a[5999999] = 2.5;\n s = a[5999999] + a[0];\n}\n"), 1)
            << big.prompts();
        EXPECT_EQ(big.global("s"), 2.5);
        EXPECT_LT(big.run->memory_used(), 50u << 20);

        // a char array takes any number; text built-ins read it as before
        test::MacroFixture f;
        f.limits.compile = compile;
        ASSERT_EQ(f.run_program("char c[6], d[6];\ndouble x, y, z, w, v;\nmain()\n{\n"
                                " strcpy(c, \"abc\");\n x = c[1];\n c[1] = 300;\n c[2] = 3.5;\n y = c[1] + c[2];\n"
                                " w = strcmp(c, \"a,\");\n strcpy(c, \"xy\");\n z = c[1] + c[2];\n"
                                " d[0] = 'q';\n d[1] = 0;\n v = strcmp(d, \"q\");\n}\n"),
                  1)
            << f.prompts();
        EXPECT_EQ(f.global("x"), 'b');
        EXPECT_EQ(f.global("y"), 303.5);
        EXPECT_EQ(f.global("w"), 1);  // 300 reads as ',' + 256: 'a', ',', then 3 sorts after the end
        EXPECT_EQ(f.global("z"), 'y');
        EXPECT_EQ(f.text_of("c"), "xy");
        EXPECT_EQ(f.global("v"), 0);
    }
}

// Each function called keeps its compiled form for the rest of the run: a program of
// many small functions holds several times its text in them.
TEST(MemoryBudgetTest, TheCompiledFormOfEveryFunctionCalledCounts) {
    // each calls the next
    std::string program = "double x;\n";
    for (int i = 0; i < 3000; ++i)
        program += "F" + std::to_string(i) + "()\n{\n x = x + 1;\n F" + std::to_string(i + 1) + "();\n}\n";
    program += "F3000()\n{\n}\nmain()\n{\n F0();\n}\n";
    const std::size_t before = memory_budget().used();
    for (bool compile : {true, false}) {
        SCOPED_TRACE(compile ? "compiled" : "text");
        test::MacroFixture f;
        f.limits.compile = compile;
        f.limits.memory_budget = 1u << 20;
        int r = f.run_program(program);
        if (compile) {
            EXPECT_EQ(r, -2);
            EXPECT_EQ(f.run->error_code(), kErrMemory);
            EXPECT_GT(f.global("x"), 0);
            EXPECT_LT(f.global("x"), 3000);
        } else {
            // the same program from its text keeps no more than the text
            EXPECT_EQ(r, 1) << f.prompts();
            EXPECT_EQ(f.global("x"), 3000);
        }
        EXPECT_LE(f.run->memory_used(), f.limits.memory_budget);
        f.run.reset();
        EXPECT_EQ(memory_budget().used(), before);
    }
}

}  // namespace
}  // namespace kes
