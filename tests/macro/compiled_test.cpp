// Compiled functions against the same text run from the text: every result, message and
// error line the same; slices bounded in steps; waits resumed where they stopped.
#include <gtest/gtest.h>

#include <random>

#include "macro_fixture.h"

namespace kes {
namespace {

struct Outcome {
    int result = 0;
    bool main_compiled = false;
    std::string prompts, messages, globals;
    std::size_t locals = 0;
};

std::string dump_globals(MacroClass& run, const std::string& names) {
    std::string out;
    std::size_t from = 0;
    while (from < names.size()) {
        std::size_t to = names.find(',', from);
        if (to == std::string::npos) to = names.size();
        std::string name = names.substr(from, to - from);
        from = to + 1;
        out += name + "=";
        if (Variable* v = run.find_global(name))
            for (const Value& e : v->elems) out += std::to_string(e.num) + (e.ref ? "*" : "") + " ";
        out += ";";
    }
    return out;
}

// Small bounds keep a runaway case short; the cases at the limits run with the real ones.
enum class Bounds { small, real };

// `builtin_steps` below 0 leaves the bound on a built-in's steps as it is.
Outcome run(const std::string& bytes, bool compile, const std::string& names, int max_slices = 400,
            Bounds bounds = Bounds::small, long long builtin_steps = -1) {
    test::MacroFixture f;
    f.limits.compile = compile;
    if (builtin_steps >= 0) f.limits.builtin_steps = builtin_steps;
    if (bounds == Bounds::small) {
        f.limits.max_call_depth = 2000;
        f.limits.memory_budget = 1 << 20;
    }
    Outcome o;
    o.result = f.run_file_bytes(bytes, nullptr, max_slices);
    o.prompts = f.prompts();
    for (const std::string& t : f.reporter.texts("message")) o.messages += t + "|";
    if (f.run) {
        o.globals = dump_globals(*f.run, names);
        o.locals = f.run->local_count();
        for (std::size_t i = 0; i < f.run->functions().size(); ++i)
            if (f.run->functions()[i].name == "main") o.main_compiled = f.run->compiled(i) != nullptr;
    }
    return o;
}

// Whether main ran compiled.
bool expect_same(const std::string& bytes, const std::string& names, int max_slices = 400,
                 Bounds bounds = Bounds::small, long long builtin_steps = -1) {
    Outcome text = run(bytes, false, names, max_slices, bounds, builtin_steps);
    // a run that never ends is compared by nothing: the two stand at different places
    if (text.result == -1) return false;
    Outcome compiled = run(bytes, true, names, max_slices, bounds, builtin_steps);
    EXPECT_EQ(compiled.result, text.result) << bytes;
    EXPECT_EQ(compiled.prompts, text.prompts) << bytes;
    EXPECT_EQ(compiled.messages, text.messages) << bytes;
    EXPECT_EQ(compiled.globals, text.globals) << bytes;
    // (deep recursion stops at another depth: each way counts its own nodes)
    if (text.result == 1) {
        EXPECT_EQ(compiled.locals, text.locals) << bytes;
    }
    return compiled.main_compiled;
}

const char* const kNames = "r,i,j,n,a,s,t,o";
const char* const kHead = "\ndouble r, i, j, n, a[5];\nchar s[8], t[8];\nobject o;\n";

TEST(CompiledTest, SameAsFromTheText) {
    const char* bodies[] = {
        // loops, conditions and the statement forms
        "main()\n{\n for (i = 0; i < 10; i = i + 1) { if (i % 2 == 0) r = r + i; else { r = r - 1; } }\n}\n",
        "main()\n{\n i = 0;\n do { i = i + 1; n = n + i * 2; } while (i < 5);\n while (i > 0) i = i - 1;\n}\n",
        "main()\n{\n for (;;) r = 1;\n for (i = 0; i < 3;) { i = i + 1; }\n for (; i < 6; i = i + 1) ;\n}\n",
        "main()\n{\n if (r) r = 5;\n else r = 6;\n if (!r) ; else { r = r * 2; }\n}\n",
        // a control statement as the body of another: the body runs on to the token that
        // ends it, a loop leaves where passing over its body ends
        "main()\n{\n r = 1; n = 1;\n if (r) if (n) i = 1;\n r = 2;\n if (j) if (r) i = 3; r = 3;\n}\n",
        "main()\n{\n while (i < 2) { if (i) if (r) n = 1; i = i + 1; }\n}\n",
        "main()\n{\n a[2] = 1;\n for (i = 1; i < 5; i = i + 1) if (a[i - 1] > a[i]) r = r + 1;\n n = 3;\n}\n",
        "main()\n{\n while (i < 6) if (i > 2) i = i + 1; else i = i + 2;\n r = 5;\n}\n",
        "main()\n{\n while (i < 6) if (i > 2) i = i + 1; else i = i + 2; r = r + 1;\n n = 1;\n}\n",
        "main()\n{\n for (i = 0; i < 3; i = i + 1) while (j < i) j = j + 1; r = r + j;\n}\n",
        "main()\n{\n for (i = 0; i < 3; i = i + 1) if (i) r = r + 1; n = n + 1;\n}\n",
        "main()\n{\n for (i = 0; i < 4; i = i + 1) do j = j + 1; while (j < i);\n r = j;\n}\n",
        "main()\n{\n r = 3;\n if (r) while (i < r) i = i + 1;\n else n = 9;\n}\n",
        "main()\n{\n for (i = 0; i < 3; i = i + 1) if (i == 1) r = 7; else { n = n + 1; }\n}\n",
        "main()\n{\n r = 2;\n if (r > 0) if (r > 1) n = 1;\n}\n",
        // a nested if just before a closing brace with only closing braces after it: the text
        // takes one brace too many on the way out, and every block still ends where it would
        "main()\n{\n while (i < 2) { i = i + 1; if (i) if (r) n = 1; }\n}\n",
        "main()\n{\n r = 3;\n for (i = 0; i < 4; i = i + 1) { j = j + 1; if (r > 0) { if (r > i) if (r > 2) n = n + 1; } }\n}\n",
        "main()\n{\n r = 2;\n if (r > 0) { if (r > 1) if (r > 2) n = 1; }\n}\n",
        "main()\n{\n r = 3;\n if (r > 0) { if (r > 1) if (r > 2) n = 1; }\n}\n",
        "main()\n{\n r = 3;\n if (r > 0) { if (r > 1) { if (j) i = 1; else if (r > 2) if (r) n = 4; } }\n}\n",
        "main()\n{\n for (i = 0; i < 3; i = i + 1) if (i == 2) return 4;\n r = 1;\n}\n",
        // return goes on to the closing brace; the last value counts
        "f(double x)\n{\n return x;\n x = x + 1;\n return x * 10;\n}\nmain()\n{\n r = f(2);\n n = g();\n}\n"
        "g()\n{\n}\n",
        // recursion, locals declared in a loop, shadowed globals
        "fact(double k)\n{\n if (k < 2) { return 1; }\n return k * fact(k - 1);\n}\nmain()\n{\n r = fact(10);\n}\n",
        "main()\n{\n while (i < 4) { n = i; double i; i = 7; j = i; }\n}\n",
        "main()\n{\n double k[3], m;\n k[2] = 4;\n m = k[2] + k[0];\n r = m;\n i = j = 3;\n}\n",
        "f(double x, double y)\n{\n double z;\n z = x - y;\n return z;\n}\nmain()\n{\n r = f(5, 2) * f(1, 1 + f(3, 1));\n}\n",
        // arrays, indexes and the expression levels
        "main()\n{\n for (i = 0; i < 5; i = i + 1) a[i] = i * i;\n r = a[2] + a[4] * 2 - a[1] / 4;\n"
        " n = -7 % 3 + 7.5 % 2;\n j = (a[1] < a[2]) && (a[3] != 9);\n}\n",
        "main()\n{\n r = 'A' + ' ';\n n = 10 - 4 - 3;\n j = !0 + !5;\n i = -(a[1] + 2);\n}\n",
        "main()\n{\n r = '/' + 1;\n n = r / '/';\n s[0] = '/'; s[1] = '*'; s[2] = '/';\n j = strcmp(s, \"/*/\");\n}\n",
        "main()\n{\n r = a[i = 2] + a[i + 1];\n n = 2 + 3 * 4;\n}\n",
        // texts
        "main()\n{\n strcpy(s, \"abc\");\n strcpy(t, s);\n r = strcmp(s, t);\n n = strcmp(s, \"abd\");\n"
        " s[3] = '0' + 4;\n s[4] = 0;\n j = strcmpi(s, \"ABC4\");\n}\n",
        // a function whose only tree is a copy from a named array
        "main()\n{\n strcpy(t, s);\n}\n",
        // characters beyond ASCII, one per element, in and out of char arrays
        "main()\n{\n strcpy(s, \"\xC3\xA4\xC3\xB6\xE2\x82\xAC\xC4\x80\");\n r = s[0] + s[3];\n strcpy(t, s);\n"
        " n = strcmp(t, \"\xC3\xA4\xC3\xB6\xE2\x82\xAC\xC4\x80\");\n i = strcmp(\"\xE2\x82\xAC\", s);\n j = s[4];\n}\n",
        "f()\n{\n strcpy(s, t);\n}\nmain()\n{\n f();\n}\n",
        "main()\n{\n r = sqrt(sqrt(16)) + distance(0, 0, -3, +4);\n n = atan(1, 1) + polar(0, 0, 1, 2) + getresultx();\n}\n",
        // references and the null value
        "main()\n{\n if (o == 0) r = 1;\n n = o != 0;\n}\n",
        // errors, each with its line
        "main()\n{\n r = 1;\n r = r / 0;\n}\n",
        "main()\n{\n for (i = 0; i < 9; i = i + 1)\n  a[i] = 1;\n}\n",
        "main()\n{\n r = a[-1];\n}\n",
        "main()\n{\n r = zz + 1;\n}\n",
        "main()\n{\n zz = 1;\n}\n",
        "f(double x)\n{\n return x;\n}\nmain()\n{\n r = f(1, 2);\n}\n",
        "f(double x)\n{\n return f(x + 1);\n}\nmain()\n{\n r = f(1);\n}\n",
        "main()\n{\n strcpy(s, \"too long text\");\n}\n",
        "main()\n{\n r = o + 1;\n}\n",
        "main()\n{\n r = sqrt(-1);\n}\n",
        "main()\n{\n double big[100000000];\n}\n",
        "main()\n{\n while (1) { double k[1000]; }\n}\n",
    };
    for (const char* body : bodies) EXPECT_TRUE(expect_same(std::string(kHead) + body, kNames)) << body;
    // text the compiler leaves to the reader: both ways must still agree
    const char* irregular[] = {
        "main()\n{\n r = 1 +;\n}\n",
        "main()\n{\n r = 1 { n = 2; } i = 3;\n}\n",
        // (a dangling else, a for or a do as the body of an if or another loop)
        "main()\n{\n if (r) if (i) n = 1; else n = 2;\n}\n",
        "main()\n{\n r = 1;\n if (r) for (i = 0; i < 2; i = i + 1) n = n + 1;\n}\n",
        "main()\n{\n for (i = 0; i < 2; i = i + 1) for (j = 0; j < 2; j = j + 1) n = n + 1;\n}\n",
        "main()\n{\n r = 1;\n if (r) do n = n + 1; while (n < 3);\n}\n",
        "main()\n{\n r = 1;\n if (r) if (r) n = 1;\n}\nlater()\n{\n a[0] = 8;\n}\n",
        // (a nested if before a closing brace with more than closing braces after it)
        "main()\n{\n while (i < 2) { i = i + 1; if (i) if (r) n = 1; } j = j + 1;\n}\n",
        "main()\n{\n r = 1; n = 1;\n if (r) { if (n) if (r) i = 1; } else j = 2;\n}\n",
        "main()\n{\n r = 1; n = 1;\n if (r) { if (n) if (r) i = 1; }\n}\nlater()\n{\n a[0] = 8;\n}\n",
        "main()\n{\n if (r) if (n) i = 1;\n if (r) if (j) i = 2;\n}\n",
        "main()\n{\n while (i < 3) if (i > 9) n = 1; else if (i > 0) i = i + 1; else i = i + 2;\n}\n",
        "main()\n{\n for (i = 0; i < 4; i = i + 1) if (i) while (j < i) j = j + 1;\n r = j;\n}\n",
        "main()\n{\n r = 1\n n = 2;\n}\n",
        "main()\n{\n if (r == 0) { r = 1; } else if (r) { n = 1; n = 2; } else { i = 9; }\n j = 4;\n}\nlater()\n{\n a[0] = 8;\n}\n",
        "main()\n{\n r = ';' + '{';\n}\n",
    };
    for (const char* body : irregular) EXPECT_FALSE(expect_same(std::string(kHead) + body, kNames)) << body;
}

// At the limits: a recursion 40,000 deep, long loops inside a built-in's argument, a
// recursion without end, and the line a bound on the steps names.
TEST(CompiledTest, LimitsAgree) {
    // cnt counts to its argument; the loop is on line 9, after the declaration on line 7
    const std::string cnt =
        std::string(kHead) + "cnt(double n)\n{\n double i;\n i = 0;\n while (i < n) i = i + 1;\n return i;\n}\n";
    struct Case {
        const char* name;
        std::string program;
        int result;
        const char* prompts;  // what the run says besides "Processing..."
        long long builtin_steps = -1;
    } cases[] = {
        {"depth",
         std::string(kHead) + "deep(double k)\n{\n if (k > 0) { deep(k - 1); }\n return k;\n}\n"
                              "main()\n{\n r = deep(40000);\n}\n",
         1, ""},
        // Without a bound on a built-in's steps (0, the program's own setting) a loop in its
        // arguments runs to its end, however many slices' steps it takes.
        {"steps", cnt + "main()\n{\n r = sqrt(cnt(20000));\n}\n", 1, "", 0},
        {"big37", cnt + "main()\n{\n r = sqrt(cnt(40000)) + sqrt(cnt(10000));\n}\n", 1, "", 0},
        {"endless",
         std::string(kHead) + "f(double k)\n{\n double i;\n i = k;\n r = f(k + 1);\n return i;\n}\n"
                              "main()\n{\n f(1);\n}\n",
         -2, "|not enough memory to run this macro in line 9| r = f(k + 1);"},
        {"bounded steps", cnt + "main()\n{\n r = sqrt(cnt(1000000));\n}\n", -2,
         "|not enough memory to run this macro in line 9| while (i < n) i = i + 1;", 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bounds bounds = c.result == 1 ? Bounds::real : Bounds::small;
        Outcome text = run(c.program, false, kNames, 400, bounds, c.builtin_steps);
        Outcome compiled = run(c.program, true, kNames, 400, bounds, c.builtin_steps);
        EXPECT_TRUE(compiled.main_compiled);
        for (const Outcome* o : {&text, &compiled}) {
            EXPECT_EQ(o->result, c.result) << o->prompts;
            EXPECT_EQ(o->prompts, std::string("Processing...") + c.prompts);
        }
        EXPECT_EQ(compiled.globals, text.globals);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define KES_SLOW_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KES_SLOW_UNDER_SANITIZER 1
#endif
#endif

// With the program's own limits a loop in a built-in's argument has no bound on its steps:
// tens of millions of them run to their end. The text takes many more steps a round than
// the compiled form, which therefore runs more rounds.
TEST(ReleaseRun, ALongLoopInABuiltinsArgumentEndsWithTheDefaultLimits) {
#ifdef KES_SLOW_UNDER_SANITIZER
    GTEST_SKIP() << "tens of millions of steps: run in a release build (make test does)";
#else
    for (const auto& [compile, rounds] : {std::pair{false, "1500000"}, std::pair{true, "21000000"}}) {
        SCOPED_TRACE(compile ? "compiled" : "text");
        const std::string program = std::string(kHead) + "cnt(double n)\n{\n while (i < n) i = i + 1;\n return i;\n}\n" +
                                    "main()\n{\n r = sqrt(cnt(" + rounds + "));\n}\n";
        Outcome o = run(program, compile, kNames, 400, Bounds::real);
        EXPECT_EQ(o.main_compiled, compile);
        EXPECT_EQ(o.result, 1) << o.prompts;
        EXPECT_EQ(o.prompts, "Processing...");
        EXPECT_NE(o.globals.find("i=" + std::string(rounds) + ".000000 ;"), std::string::npos) << o.globals;
        // the same program, the other way, ends the same
        if (!compile) {
            EXPECT_EQ(run(program, true, kNames, 400, Bounds::real).globals, o.globals);
        }
    }
#endif
}

// The shapes digits are built from: remainders by constants, elements copied from array to
// array, and the one-number built-ins.
TEST(CompiledTest, DigitBuildingShapesAgree) {
    const char* bodies[] = {
        "main()\n{\n r = 4294967295 % 10 + 4294967296 % 7 * 100;\n n = 2147483647 % 2147483647 + 1e15 % 1000;\n"
        " i = 4294967295.5 % 10;\n j = 0.5 % 10 + 17 % 1 * 10;\n a[0] = -7 % 3;\n a[1] = -0 % 5;\n a[2] = 17 % 2.5;\n"
        " a[3] = 2147483648 % 2147483647;\n}\n",
        "main()\n{\n for (i = 0; i < 3000; i = i + 7) { r = r + i % 10 + i % 100 * 3 + i % 3; n = n + (i - i % 10) / 10; }\n}\n",
        "main()\n{\n r = o % 10;\n}\n",
        "main()\n{\n r = 5 % 0;\n}\n",
        // element copies between char, double and reference arrays
        "main()\n{\n s[0] = 'a';\n s[1] = 'b';\n a[1] = s[0];\n t[2] = a[1];\n t[3] = s[1];\n r = s[0];\n"
        " n = t[3];\n i = r;\n}\n",
        "main()\n{\n double k[3];\n k[1] = 2.5;\n a[0] = k[1];\n s[0] = k[1];\n r = s[0];\n t[0] = 300;\n"
        " s[1] = t[0];\n n = s[1];\n}\n",
        "main()\n{\n a[2] = o;\n a[3] = a[2];\n n = a[3] == 0;\n s[2] = a[3];\n}\n",
        "main()\n{\n a[9] = s[0];\n}\n",
        "main()\n{\n a[0] = s[9];\n}\n",
        "main()\n{\n r = zz;\n}\n",
        "f(double x)\n{\n double k[2];\n k[1] = x;\n a[1] = k[1];\n s[1] = k[1];\n}\nmain()\n{\n f('q');\n"
        " r = s[1] + a[1];\n}\n",
        // one-number built-ins, their errors at their line
        "main()\n{\n r = sqrt(2) + sin(1) + cos(2);\n n = cos(a[1] = 3) + sqrt(a[1] * a[1]);\n}\n",
        "main()\n{\n r = 1;\n n = sin(o);\n}\n",
        "main()\n{\n r = 1;\n n = sqrt(o);\n}\n",
        "main()\n{\n r = 1;\n n = 2 + sqrt(0 - 4);\n}\n",
        // whole division written out: whole, fractional, negative, huge, local and mixed
        "main()\n{\n r = 12345;\n r = (r - r % 10) / 10;\n n = 12.5;\n n = (n - n % 10) / 10;\n i = -17;\n"
        " i = (i - i % 10) / 10;\n j = 4294967296 * 3 + 7;\n j = (j - j % 100) / 100;\n a[0] = (r - n % 10) / 10;\n"
        " a[1] = (r - r % 10) / 7;\n}\n",
        "f(double x)\n{\n double q;\n q = (x - x % 3) / 3;\n return q;\n}\nmain()\n{\n r = f(100) + f(2.5) * 10;\n}\n",
        "main()\n{\n r = (o - o % 10) / 10;\n}\n",
        // elements by a plain global index, each way, and their errors
        "main()\n{\n i = 2.5;\n j = 1;\n a[i] = 7;\n s[j] = 'k';\n t[i] = s[j];\n a[j] = t[i];\n a[0] = a[i];\n"
        " r = a[j] + t[2];\n}\n",
        "main()\n{\n i = 9;\n s[0] = t[i];\n}\n",
        "main()\n{\n i = 9;\n a[i] = 1;\n}\n",
        "main()\n{\n i = o;\n a[i] = 1;\n}\n",
        "main()\n{\n i = -1;\n t[0] = s[i];\n}\n",
        // a constant on either side of a sum, a product and a comparison
        "main()\n{\n r = 2 + a[1];\n n = 3 * r + 1;\n i = 0 == n;\n j = 5 != r;\n a[2] = 1 + 2;\n}\n",
        "main()\n{\n r = 0 == o;\n n = 1 + o;\n}\n",
        // runs of statements, with loops ending and starting inside them
        "main()\n{\n for (i = 0; i < 4; i = i + 1) { r = r + i; n = n + 1; }\n j = r; r = r * 2; n = n - 1;\n"
        " do { j = j - 1; i = i + 1; } while (j > 0);\n a[0] = j; a[1] = i;\n}\n",
        "main()\n{\n s[0] = 'x'; t[0] = s[0]; t[1] = 0; r = t[0]; s[1] = t[0] + 1; s[2] = 0; n = strcmp(s, \"xy\");\n"
        " r = r / 0; n = 5;\n}\n",
        // one-value globals read and written in place: a reference in them, a counter
        // holding one, and an array of one element
        "main()\n{\n r = o;\n n = r == o;\n i = r;\n for (j = 0; j < 3; j = j + 1) i = i + 1;\n}\n",
        "main()\n{\n i = o;\n while (i < 3) i = i + 1;\n}\n",
        "main()\n{\n j = o;\n j = j + 1;\n}\n",
        "double u[1];\nmain()\n{\n u = 4;\n u[0] = u + 1;\n for (u = 0; u < 3; u = u + 1) r = r + u;\n n = u[0];\n}\n",
    };
    for (const char* body : bodies) EXPECT_TRUE(expect_same(std::string(kHead) + body, kNames)) << body;
}

// Calls between compiled functions: locals declared after a call and again in a loop,
// a parameter shadowed, functions taking turns, one run from its text in between.
TEST(CompiledTest, CallShapesAgree) {
    const char* bodies[] = {
        "f(double k)\n{\n double a;\n a = k;\n if (k > 0) {\n  double b;\n  b = f(k - 1);\n  a = a + b;\n }\n"
        " j = 0;\n while (j < 3) { double t; a = a + t; t = j * k + 1; a = a + t; j = j + 1; }\n return a;\n}\n"
        "main()\n{\n r = f(6);\n n = f(2) + f(0);\n}\n",
        "g(double x)\n{\n double x;\n x = 5;\n return x;\n}\nmain()\n{\n r = g(2) + g(3);\n}\n",
        "even(double k)\n{\n double v;\n if (k == 0) v = 1;\n else v = odd(k - 1);\n return v;\n}\n"
        "odd(double k)\n{\n double v;\n if (k == 0) v = 0;\n else v = even(k - 1);\n return v;\n}\n"
        "main()\n{\n r = even(10) + odd(7) * 10;\n n = even(3, 4);\n}\n",
        "f(double x)\n{\n double y;\n y = x * 2;\n return y;\n}\nh(double x)\n{\n if (r) if (i) n = 1;\n"
        " return f(x) + 1;\n}\nmain()\n{\n r = h(3) + f(h(1));\n}\n",
        "p(char c, object q)\n{\n double k[3];\n k[2] = c;\n if (q == 0) return k[2] + 1;\n return 0;\n}\n"
        "main()\n{\n r = p('A', o) + p(1, o);\n n = p(2);\n}\n",
    };
    for (const char* body : bodies) EXPECT_TRUE(expect_same(std::string(kHead) + body, kNames)) << body;
}

TEST(CompiledTest, RandomMutationsAgree) {
    const std::string base = std::string(kHead) +
                             "f(double x)\n{\n double y;\n y = x * 2;\n if (y > 4) { return y - 1; }\n return y;\n}\n"
                             "main()\n{\n for (i = 0; i < 5; i = i + 1) { a[i] = f(i) + 'x' % 7; }\n"
                             " while (i > 0) { i = i - 1; if ((a[i] > 2) && (i != 1)) r = r + sqrt(a[i]); else { r = r - 1; } }\n"
                             " do { strcpy(s, \"ab\"); j = j + strcmp(s, \"a\"); } while (j < 3);\n"
                             " n = distance(0, 0, a[1], a[2]) + f(f(1));\n}\n";
    // Edits at the places the compiler reads closely: a token of the language dropped in,
    // a character taken out or doubled.
    const char* const pieces[] = {"{", "}", ";", "(", ")", "[", "]", "=", "==", "+", "*", "%", "!", ",", "'",
                                  "if ", "else ", "while ", "do ", "for ", "return ", "double ", "i", "f(", "0"};
    std::mt19937 rng(20261216);
    int compiled = 0;
    for (int round = 0; round < 300; ++round) {
        std::string s = base;
        for (int e = 0, edits = 1 + static_cast<int>(rng() % 3); e < edits; ++e) {
            std::size_t at = 1 + rng() % (s.size() - 1);
            unsigned kind = rng() % 4;
            if (kind < 2) s.insert(at, pieces[rng() % std::size(pieces)]);
            else if (kind == 2) s.erase(at, 1);
            else s.insert(at, 1, s[at]);
        }
        if (expect_same(s, kNames, 60)) ++compiled;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(compiled, 50);  // many small edits leave text the compiler reads
}

TEST(CompiledTest, LongLoopYieldsWithinTheBoundAndResumes) {
    const std::string program = std::string(kHead) +
                                "f(double x)\n{\n return x * 0.5 + 1;\n}\n"
                                "main()\n{\n for (i = 0; i < 30000; i = i + 1) { r = r + f(i); a[1] = a[1] + i % 7; }\n}\n";
    test::MacroFixture f;
    f.run = std::make_unique<MacroClass>(f.reporter, &f.host);
    ASSERT_EQ(f.run->begin_text(program, "main"), 1);
    int slices = 0, res = -1;
    while (res == -1 && slices < 100000) {
        res = f.run->run_slice();
        ++slices;
        EXPECT_LE(f.run->last_slice_steps(), 5000);
        if (res == -1) {
            EXPECT_GT(f.run->last_slice_steps(), 4000);  // and it uses its slice
        }
    }
    ASSERT_EQ(res, 1);
    EXPECT_GT(slices, 30000 * 3 / 5000);
    Outcome text = run(program, false, kNames);
    EXPECT_EQ(dump_globals(*f.run, kNames), text.globals);
}

// Waits for two slices after its first, then answers 1: a wait the run must resume from.
Value wait_two_slices(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.param(m, kArgNone, 0);
        f.args[1] = Value::number(static_cast<double>(m.slice_count()));
        return {};
    }
    if (static_cast<double>(m.slice_count()) < f.args[1].num + 2) {
        m.wait();
        return {};
    }
    f.done = true;
    return Value::number(1);
}

TEST(CompiledTest, WaitInsideCompiledLoopResumes) {
    BuiltinTable table = core_builtin_table();
    table.add("wait_input", wait_two_slices);
    test::MacroFixture f;
    f.run = std::make_unique<MacroClass>(f.reporter, &f.host, &table);
    ASSERT_EQ(f.run->begin_text(std::string(kHead) +
                                    "g(double x)\n{\n return x + wait_input();\n}\n"
                                    "main()\n{\n for (i = 0; i < 3; i = i + 1) { r = r + sqrt(g(i) * 4); }\n n = 1;\n}\n",
                                "main"),
              1);
    // each pass: the slice that starts the wait, one that still waits, one that goes on
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(f.run->run_slice(), -1);
        EXPECT_EQ(f.run->run_slice(), -1);
        EXPECT_EQ(f.global("n"), 0);
    }
    EXPECT_EQ(f.run->run_slice(), 1) << f.prompts();
    EXPECT_NEAR(f.global("r"), 2 + std::sqrt(8.0) + std::sqrt(12.0), 1e-12);
    EXPECT_EQ(f.global("n"), 1);
}

}  // namespace
}  // namespace kes
