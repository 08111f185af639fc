// Any input ends in a result or a macro error: never a crash, never a hang.
#include <gtest/gtest.h>

#include <random>

#include "macro_fixture.h"

namespace kes {
namespace {

const char* const kProgram =
    "double i, a[4], r;\nchar s[8];\nobject o;\n"
    "f(double n)\n{\n return 1;\n if (n > 1)\n {\n return n * f(n - 1);\n }\n}\n"
    "main()\n{\n"
    " for (i = 0; i < 4; i = i + 1)\n  a[i] = f(i) + 'x' % 7;\n"
    " while (i > 0)\n {\n  i = i - 1;\n  if ((a[i] > 2) && (i != 1)) r = r + sqrt(a[i]);\n  else\n  {\n   r = r - 1;\n  }\n }\n"
    " do\n {\n  strcpy(s, \"a}b{\");\n  i = i + strcmp(s, \"a\");\n }\n while (i < 3);\n"
    " r = polar(0, 0, angle(0, 0, 1, 1), distance(0, 0, 3, 4)) + getresultx();\n"
    " if (o == 0) r = -r;\n"
    "}\n";

int drive(test::MacroFixture& f, const std::string& bytes) {
    f.limits.builtin_steps = 30000;
    f.limits.max_nodes = 20000;
    return f.run_file_bytes(bytes, nullptr, 20);
}

TEST(RobustnessTest, WholeProgramRuns) {
    test::MacroFixture f;
    ASSERT_EQ(drive(f, std::string("\n") + kProgram), 1) << f.prompts();
}

TEST(RobustnessTest, EveryTruncationEndsCleanly) {
    std::string full = std::string("\n") + kProgram;
    for (std::size_t n = 0; n <= full.size(); ++n) {
        test::MacroFixture f;
        int r = drive(f, full.substr(0, n));
        EXPECT_TRUE(r == 0 || r == 1 || r == -2 || r == -1) << n;
        if (f.run) {
            EXPECT_TRUE(f.run->failed() || f.run->node_count() == 0 || r == -1) << n;
        }
    }
}

TEST(RobustnessTest, RandomMutationsEndCleanly) {
    std::mt19937 rng(20240611);
    const std::string alphabet = "(){}[];,+-*/%!<>=&|'\"\\ \n\tabcfiorwx019._";
    std::string base = std::string("\n") + kProgram;
    for (int round = 0; round < 200; ++round) {
        std::string s = base;
        int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            std::size_t at = 1 + rng() % (s.size() - 1);
            char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
                case 0: s[at] = c; break;
                case 1: s.insert(at, 1, c); break;
                default: s.erase(at, 1); break;
            }
        }
        test::MacroFixture f;
        drive(f, s);
    }
}

TEST(RobustnessTest, RandomBytes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::string s = "\n";
        std::size_t n = rng() % 200;
        for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(rng() % 256));
        test::MacroFixture f;
        drive(f, s);
        s = "\nmain()\n{\n" + s.substr(1) + "\n}\n";
        test::MacroFixture g;
        drive(g, s);
    }
}

}  // namespace
}  // namespace kes
