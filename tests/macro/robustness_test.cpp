// Any input ends in a result or a macro error: never a crash, never a hang.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <random>

#include "macro/query_builtins.h"
#include "macro_fixture.h"

namespace kes {
namespace {

// The program runs globals, arrays, a string, an object, a function, every loop form, an if/else,
// string built-ins with braces inside their quotes, and geometry built-ins. Since f returns 1
// before its if, the recursive branch is parsed but never run. Each test puts a newline before it.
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

// Every run through here is capped at 30000 built-in steps and 20000 nodes, so mutated text that
// loops without end still stops. The result of run_file_bytes is returned unchanged.
int drive(test::MacroFixture& f, const std::string& bytes) {
    f.limits.builtin_steps = 30000;
    f.limits.max_nodes = 20000;
    return f.run_file_bytes(bytes, nullptr, 20);
}

TEST(RobustnessTest, WholeProgramRuns) {
    test::MacroFixture f;
    // The full text must run to its end, which is reported as 1; the prompts are printed if it
    // does not.
    ASSERT_EQ(drive(f, std::string("\n") + kProgram), 1) << f.prompts();
}

TEST(RobustnessTest, EveryTruncationEndsCleanly) {
    std::string full = std::string("\n") + kProgram;
    // Each prefix is run, from the empty string (n = 0) to the whole text (n = size), so a cut
    // falls inside every token, string and block.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        test::MacroFixture f;
        int r = drive(f, full.substr(0, n));
        // A cut text may only end in one of these four results; anything else, or a crash, fails
        // the test.
        EXPECT_TRUE(r == 0 || r == 1 || r == -2 || r == -1) << n;
        if (f.run) {
            // When a run object exists, it must have failed, built no nodes, or returned -1.
            EXPECT_TRUE(f.run->failed() || f.run->node_count() == 0 || r == -1) << n;
        }
    }
}

TEST(RobustnessTest, RandomMutationsEndCleanly) {
    // The seed is fixed, so a failing round can be replayed.
    std::mt19937 rng(20240611);
    const std::string alphabet = "(){}[];,+-*/%!<>=&|'\"\\ \n\tabcfiorwx019._";
    std::string base = std::string("\n") + kProgram;
    for (int round = 0; round < 200; ++round) {
        std::string s = base;
        // Each round makes 1 to 6 edits (rng() % 6 gives 0..5).
        int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // Positions run from 1 to size-1, so the leading newline is never replaced or erased.
            std::size_t at = 1 + rng() % (s.size() - 1);
            char c = alphabet[rng() % alphabet.size()];
            // Replace, insert and delete are each chosen for about a third of the edits.
            switch (rng() % 3) {
                case 0: s[at] = c; break;
                case 1: s.insert(at, 1, c); break;
                default: s.erase(at, 1); break;
            }
        }
        test::MacroFixture f;
        // The result is not checked; the round passes as long as the run returns.
        drive(f, s);
    }
}

TEST(RobustnessTest, RandomBytes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::string s = "\n";
        // Each round adds 0 to 199 random bytes after the newline, covering every byte value
        // 0..255.
        std::size_t n = rng() % 200;
        for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(rng() % 256));
        test::MacroFixture f;
        drive(f, s);
        // substr(1) drops the leading newline, so the same bytes are also parsed as the body of
        // main.
        s = "\nmain()\n{\n" + s.substr(1) + "\n}\n";
        test::MacroFixture g;
        drive(g, s);
    }
}


// Runs `work` on a thread with a 1 MiB stack: a run that recursed as deep as its input
// would crash the test there.
void on_small_stack(const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The stack size is 1 << 20 = 1048576 bytes.
    pthread_attr_setstacksize(&attr, std::size_t{1} << 20);
    pthread_t t;
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create takes.
    auto body = [](void* w) -> void* {
        (*static_cast<const std::function<void()>*>(w))();
        return nullptr;
    };
    // pthread_create passes a void*, so the const is cast away. The join below keeps work alive
    // for the whole thread.
    ASSERT_EQ(pthread_create(&t, &attr, body, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

// Returns n copies of s joined together; n of 0 or less gives an empty string.
std::string times(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Deep text waits on the node stack, never on the machine's: it runs to its end within the
// memory budget, and past a small one stops with a memory error at its line.
TEST(RobustnessTest, DeepTextIsBoundedByTheMemoryBudget) {
    // Four times the compiler's bound on nesting; each level past it costs the budget 256
    // bytes, so the small budget below runs out well before the deepest level.
    constexpr int kDeep = 800;
    // One deeply nested program, the line where a small budget must stop it, and how it is run.
    struct Case {
        const char* what;
        std::string file;
        int line;  // where a small budget stops it (-1: at whichever level it runs out)
        bool ends = true;  // runs to its end with the program's budget
        // When set, the run gets full_builtin_table(), so built-ins such as debug are known.
        bool all_builtins = false;
    };
    const Case cases[] = {
        {"nested sqrt in main", "\ndouble x;\nmain()\n{\n  x = " + times("sqrt(", kDeep) + "1" + times(")", kDeep) + ";\n}\n", 5},
        {"nested parentheses in a function",
         "\ndouble x;\nf()\n{\n x = " + times("(", kDeep) + "1" + times(")", kDeep) + ";\n}\nmain()\n{\n f();\n}\n", 5},
        {"nested user calls as arguments",
         "\ndouble x;\ng(double a)\n{\n return a;\n}\nmain()\n{\n x = " + times("g(", kDeep) + "1" + times(")", kDeep) + ";\n}\n", 9},
        {"a chain of assignments", "\ndouble x;\nmain()\n{\n x = " + times("x = ", kDeep) + "1;\n}\n", 5},
        {"a recursion past the depth limit",
         "\ndouble x;\nf(double k)\n{\n double i;\n i = k;\n x = f(k + 1);\n}\nmain()\n{\n f(1);\n}\n", -1, false},
        {"nested indexes", "\ndouble a[2];\nmain()\n{\n a[0] = " + times("a[", kDeep) + "0" + times("]", kDeep) + ";\n}\n", 5},
        {"nested statements with braces",
         "\ndouble x;\nmain()\n{\n" + times("if (1) {\n", kDeep) + "x = 1;\n" + times("}\n", kDeep) + "}\n", -1},
        {"nested statements without braces", "\ndouble x;\nmain()\n{\n" + times("while (x < 1)\n", kDeep) + "x = 1;\n}\n", -1},
        {"nested statements inside a called function",
         "\ndouble x;\nf()\n{\n" + times("if (1) {\n", kDeep) + "x = 1;\n" + times("}\n", kDeep) + "}\nmain()\n{\n f();\n}\n", -1},
        {"nested sqrt in the argument of a built-in read from the text",
         "\nmain()\n{\n debug(" + times("sqrt(", kDeep) + "1" + times(")", kDeep) + ");\n}\n", 4, false, true},
        {"nested braces", "\ndouble x;\nmain()\n{\n" + times("{", kDeep) + " x = 1; " + times("}", kDeep) + "\n}\n", 0},
    };
    // Each case runs compiled and as text, once with a small budget and once with the default one.
    for (bool compile : {true, false}) {
        for (const Case& c : cases) {
            for (bool small : {true, false}) {
                // A case that cannot end even with the program's budget, such as endless
                // recursion, runs only with the small budget.
                if (!small && !c.ends) continue;
                SCOPED_TRACE(std::string(c.what) + (compile ? " (compiled)" : " (text)") + (small ? " small budget" : ""));
                // Running on the 1 MiB thread shows that depth is paid from the memory budget, not
                // from the machine stack.
                on_small_stack([&] {
                    test::MacroFixture f;
                    f.limits.compile = compile;
                    // 96 * 1024 = 98304 bytes. At 256 bytes a level this covers at most 384
                    // levels, fewer than the 600 levels past a bound of 200.
                    if (small) f.limits.memory_budget = 96 * 1024;
                    BuiltinTable all = full_builtin_table();
                    int r = f.run_file_bytes(c.file, c.all_builtins ? &all : nullptr);
                    if (!small || c.line == 0) {
                        EXPECT_EQ(r, 1) << f.prompts().substr(0, 300);
                        return;
                    }
                    EXPECT_EQ(r, -2);
                    EXPECT_EQ(f.run->error_code(), kErrMemory);
                    // For line -1 the expected text ends at "in line ", so a stop at any line
                    // matches.
                    std::string want = "not enough memory to run this macro in line " + (c.line < 0 ? "" : std::to_string(c.line));
                    EXPECT_NE(f.prompts().find(want), std::string::npos) << f.prompts().substr(0, 300);
                });
            }
        }
    }
}

}  // namespace
}  // namespace kes
