// Loading, slices, waiting and the way errors are reported.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/memory_budget.h"
#include "macro_fixture.h"
#include "test_dir.h"

namespace kes {
namespace {

TEST(LoadTest, Refusals) {
    TestDir dir;
    struct Case {
        const char* bytes;  // null: no such file
        const char* kind;
        const char* text;
    } cases[] = {
        {nullptr, "prompt", "Error - File not found"},
        {"main()\n{\n}\n", "error", "The file must start with a carriage return"},
        {"", "error", "The file must start with a carriage return"},
        {"\nmain()\n{\n", "message", "Error:  Can't load file"},  // end inside a body
        {"\nmain(\n", "message", "Error:  Can't load file"},
        {"\nstart()\n{\n}\n", "prompt", "Error: main not found"},
        // a call at the top level reads as a definition that swallows what follows
        {"\nmain()\n{\n}\nnothing(1);\n", "message", "Error:  Can't load file"},
    };
    // Each case builds its run by hand so that begin() is called directly on the file. Every
    // refusal must answer 0, leave the expected kind and text in the reporter, and never start the
    // host.
    for (const Case& c : cases) {
        test::MacroFixture f;
        f.run = std::make_unique<MacroClass>(f.reporter, &f.host);
        std::filesystem::path file = dir.path / "m.mac";
        // Removed first so that a case without bytes does not find the file written by the
        // previous case.
        std::filesystem::remove(file);
        // Binary mode writes the bytes unchanged, with no line-end translation.
        if (c.bytes) std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_EQ(f.run->begin(file, "main"), 0) << c.text;
        EXPECT_TRUE(f.reporter.has(c.kind, c.text)) << c.text;
        EXPECT_EQ(f.host.started, 0) << c.text;
    }
}

TEST(LoadTest, LastCharacterIsKeptAndStartIsReported) {
    // a file whose last character is the closing brace of main loads
    test::MacroFixture f;
    // The first byte here is a tab rather than a line end, and the file still loads.
    EXPECT_EQ(f.run_file_bytes("\tmain()\n{\n}"), 1);
    // The "Processing..." prompt appears for the entry main; OtherEntryFunction shows it does not
    // appear for another entry.
    EXPECT_TRUE(f.reporter.has("prompt", "Processing..."));
    EXPECT_EQ(f.host.started, 1);
    EXPECT_TRUE(f.host.running);
    f.run.reset();
    EXPECT_FALSE(f.host.running);  // cleared when the command frees its run
}

// Files from DOS and Windows editors: a byte-order mark before the first character and a
// Ctrl-Z that only line ends and more Ctrl-Z bytes follow are no part of the program. A
// Ctrl-Z anywhere else is a byte of the text: one in a string stays in it, and one followed
// by more text ends nothing.
TEST(LoadTest, AByteOrderMarkAndAnEndOfFileByteArePassedOver) {
    // CR LF line ends throughout; each variant below adds a BOM, a trailing Ctrl-Z, or Ctrl-Z
    // bytes mixed with line ends.
    const std::string program = "\r\ndouble r;\r\nmain()\r\n{\r\n r = 7;\r\n}\r\n";
    for (const std::string& bytes : {"\xEF\xBB\xBF" + program, program + "\x1A", "\xEF\xBB\xBF" + program + "\x1A",
                                     program + "\x1A\r\n", program + "\x1A\r\n\x1A\x1A\n\r"}) {
        test::MacroFixture f;
        EXPECT_EQ(f.run_file_bytes(bytes), 1) << f.error_message();
        EXPECT_EQ(f.global("r"), 7);
    }
    test::MacroFixture text;
    // r is 7 only if the file loads past the Ctrl-Z inside both strings and strcmp finds the two
    // texts equal, which adds 0.
    EXPECT_EQ(text.run_file_bytes("\r\ndouble r;\r\nmain()\r\n{\r\n r = 7 + strcmp(\"vor\x1Anach\", \"vor\x1Anach\");\r\n}\r\n\x1A"),
              1)
        << text.error_message();
    EXPECT_EQ(text.global("r"), 7);
    test::MacroFixture garbage;
    // Text after the Ctrl-Z is read as program text, so the run must not succeed.
    EXPECT_NE(garbage.run_file_bytes(program + "\x1A" "garbage\r\n"), 1);
}

TEST(LoadTest, OtherEntryFunction) {
    test::MacroFixture f;
    f.run = std::make_unique<MacroClass>(f.reporter, &f.host);
    // The entry "LoadSymbolA" matches the definition loadsymbolA, so the entry name is found
    // regardless of case.
    ASSERT_EQ(f.run->begin_text("\ndouble r;\nloadsymbolA()\n{\n r = 3;\n}\n", "LoadSymbolA"), 1);
    EXPECT_EQ(f.run->run_slice(), 1);
    EXPECT_EQ(f.global("r"), 3);
    EXPECT_FALSE(f.reporter.has("prompt", "Processing..."));
}

TEST(LoadTest, ListFunctions) {
    TestDir dir;
    std::filesystem::path file = dir.path / "lib.kes";
    std::ofstream(file, std::ios::binary) << "\ndouble g;\nloadsymbolA()\n{\n}\nmain()\n{\n}\nLoadSymbolB()\n{\n \"}\";\n}\n";
    RecordingReporter rep;
    // The result names the functions whose names start with the prefix, in any case, with the
    // prefix removed. Here that is B then A, the reverse of file order; main and the global g are
    // left out, and the "}" text does not end LoadSymbolB's body.
    auto names = macro_list_functions(rep, file, "loadsymbol");
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"B", "A"}));
    // A missing file gives a result that tests false.
    EXPECT_FALSE(macro_list_functions(rep, dir.path / "none.kes", "x"));
}

TEST(LoadTest, BraceInsideTextsDoesNotBreakTheFile) {
    test::MacroFixture f;
    // Braces inside the strings "}{}" and "a\"}" neither close main nor open a body, so later is
    // still found, which makes two functions.
    ASSERT_EQ(f.run_program("char s[10];\nmain()\n{\n strcpy(s, \"}{}\");\n strcpy(s, \"a\\\"}\");\n}\nlater()\n{\n}\n"), 1);
    EXPECT_EQ(f.text_of("s"), "a\"}");
    EXPECT_EQ(f.run->functions().size(), 2u);
}

TEST(SliceTest, LongLoopRunsInBoundedSlices) {
    test::MacroFixture f;
    ASSERT_EQ(f.run_program("double i;\nmain()\n{\n while (i < 2000)\n i = i + 1;\n}\n"), 1);
    EXPECT_EQ(f.global("i"), 2000);
    // The fixture counts the slices it needed; more than 3 shows that the 2000 steps are spread
    // over several slices rather than run in one.
    EXPECT_GT(f.slices, 3);
}

TEST(SliceTest, BuiltinIsNeverCut) {
    // all the loop's steps happen inside sqrt's argument: the first slice runs them all and
    // ends right after the built-in
    test::MacroFixture f;
    f.run = std::make_unique<MacroClass>(f.reporter, &f.host);
    ASSERT_EQ(f.run->begin_text("\ndouble r, after;\ng()\n{\n double k;\n while (k < 3000)\n k = k + 1;\n return k;\n}\n"
                                "main()\n{\n r = sqrt(g() + 1);\n after = 1;\n}\n", "main"), 1);
    // -1 means the slice ended with the run unfinished.
    EXPECT_EQ(f.run->run_slice(), -1);
    EXPECT_EQ(f.global("after"), 0);
    // The nodes built for g's loop are gone; only the nodes of the statement r = sqrt(...) remain.
    EXPECT_LT(f.run->node_count(), 10u);  // only the statement's own nodes are left
    EXPECT_EQ(f.run->run_slice(), 1);
    // g returns 3000, so r is sqrt(3000 + 1).
    EXPECT_NEAR(f.global("r"), std::sqrt(3001.0), 1e-12);
    EXPECT_EQ(f.global("after"), 1);
}

TEST(SliceTest, RunawayFunctionInsideBuiltinStops) {
    test::MacroFixture f;
    // This caps the steps taken inside a built-in's arguments; going past the cap stops the run
    // with the memory message.
    f.limits.builtin_steps = 20000;
    EXPECT_EQ(f.run_program("double r;\ng()\n{\n while (1)\n r = 1;\n}\nmain()\n{\n sqrt(g());\n}\n"), -2);
    EXPECT_EQ(f.error_message(), "not enough memory to run this macro");
}

// Unbounded, a loop inside a built-in's arguments runs on, in either form, until the
// session says stop.
TEST(SliceTest, LoopInsideBuiltinRunsUntilTheSessionStopsIt) {
    for (bool compile : {true, false}) {
        test::MacroFixture f;
        f.limits.compile = compile;
        int checks = 0;
        // The check answers true on its second call, so the session's stop fires inside the
        // endless loop and the run throws RunStopped.
        set_stop_check([&] { return ++checks > 1; });
        EXPECT_THROW(f.run_program("double r;\ng()\n{\n while (1)\n r = r + 1;\n}\nmain()\n{\n sqrt(g());\n}\n"),
                     RunStopped);
        // Cleared at once so that later tests run without a stop check.
        set_stop_check({});
        EXPECT_EQ(checks, 2) << compile;
        EXPECT_TRUE(f.run->failed());
        // After the throw, the run counts as failed and holds no nodes.
        EXPECT_EQ(f.run->node_count(), 0u);
    }
}

// Waits until the second input arrives, then answers 1.
Value wait_for_second_input(MacroClass& m, InternFunc& f) {
    // On the first call (counter 1), the argument list is handled with kArgNone and an empty value
    // is returned. Later calls wait while second_input is false. When it is true, the flag is
    // cleared, the call is marked done and the answer is 1.
    if (f.counter == 1) {
        f.param(m, kArgNone, 0);
        return {};
    }
    if (!m.second_input) {
        m.wait();
        return {};
    }
    m.second_input = false;
    f.done = true;
    return Value::number(1);
}
Value cancel(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.param(m, kArgNone, 0);
        return {};
    }
    // The second call raises kErrUserCancel through the run.
    m.error(kErrUserCancel);
}

TEST(SliceTest, WaitingBuiltinEndsTheSliceAndResumes) {
    // A copy of the core table with wait_input added, handed to each run so that other runs keep
    // the core table.
    BuiltinTable table = core_builtin_table();
    table.add("wait_input", wait_for_second_input);
    struct Case {
        const char* use;
    } cases[] = {{" wait_input();\n"}, {" r = wait_input() + 1;\n"}, {" if (wait_input()) r = 2;\n"},
                 {" r = sqrt(wait_input() + 3);\n"}, {" r = g(wait_input());\n"}};
    for (const Case& c : cases) {
        test::MacroFixture f;
        f.run = std::make_unique<MacroClass>(f.reporter, &f.host, &table);
        ASSERT_EQ(f.run->begin_text(std::string("\ndouble r, after;\ng(double x)\n{\n return x + 1;\n}\nmain()\n{\n") + c.use +
                                        " after = 1;\n}\n", "main"), 1);
        // Both slices end with -1 while wait_input keeps waiting, and the statement after it has
        // not run.
        EXPECT_EQ(f.run->run_slice(), -1) << c.use;
        EXPECT_EQ(f.run->run_slice(), -1) << c.use;
        EXPECT_EQ(f.global("after"), 0) << c.use;
        f.run->second_input = true;
        EXPECT_EQ(f.run->run_slice(), 1) << c.use << f.prompts();
        EXPECT_EQ(f.global("after"), 1) << c.use;
        // r stays 0 only when wait_input stands alone. Otherwise r is 1 + 1, the if's 2, sqrt(1 +
        // 3) or g(1), and each of these is 2.
        EXPECT_EQ(f.global("r") == 0, std::string(c.use) == " wait_input();\n") << c.use;
    }
}

TEST(SliceTest, NotLoadedRunAnswersAtOnce) {
    RecordingReporter rep;
    // A run on which begin was never called.
    MacroClass run(rep);
    EXPECT_EQ(run.run_slice(), -1);
    run.second_input = true;
    // The same unloaded run answers 0 once second_input is set.
    EXPECT_EQ(run.run_slice(), 0);
}

TEST(ErrorTest, StoppedRunStaysStopped) {
    test::MacroFixture f;
    ASSERT_EQ(f.run_program("g()\n{\n return 1 / 0;\n}\nmain()\n{\n g();\n}\n"), -2);
    // The error frees every node, later slices keep answering -2, and the host is no longer marked
    // running.
    EXPECT_EQ(f.run->node_count(), 0u);
    EXPECT_EQ(f.run->run_slice(), -2);
    EXPECT_FALSE(f.host.running);
}

TEST(ErrorTest, ReportNamesLineAndSourceLine) {
    struct Case {
        const char* bytes;
        const char* first;
        const char* second;
    } cases[] = {
        {" double r; main()\n{\n\tr = 1 +;\n}\n", "no expression present in line 3", "r = 1 +;"},
        // counted as an editor shows them: the dropped line end is the file's first line
        {"\ndouble r; main()\n{\n\tr = 1 +;\n}\n", "no expression present in line 4", "r = 1 +;"},
        {"\r\ndouble r; main()\r\n{\r\n\tr = 1 +;\r\n}\r\n", "no expression present in line 4", "r = 1 +;"},
        {"\rdouble r; main()\r{\r\tr = 1 +;\r}\r", "no expression present in line 4", "r = 1 +;"},
        {" double a & b;\nmain()\n{\n}\n", "syntax error in line 1", "double a & b;"},
        {"\nmain()\n{\n strcpy(s, \"open\n}\n", "syntax error in line 4", " strcpy(s, \"open"},
        {"\nmain()\n{\n _x = 1;\n}\n", "syntax error in line 4", " _x = 1;"},
        {"\nmain()\n{\n nope(1);\n}\n", "not a variable in line 4", " nope(1);"},
        {"\nmain()\n{\n newobject(\"P\");\n}\n", "function not available in this version in line 4", " newobject(\"P\");"},
    };
    for (const Case& c : cases) {
        test::MacroFixture f;
        // The result is not checked: only the last two prompts matter, the message with its line
        // number and then the source line as written.
        f.run_file_bytes(c.bytes);
        std::vector<std::string> p = f.reporter.texts("prompt");
        ASSERT_GE(p.size(), 2u) << c.first;
        EXPECT_EQ(p[p.size() - 2], c.first);
        EXPECT_EQ(p.back(), c.second) << c.first;
    }
}

TEST(ErrorTest, UserCancelIsSilent) {
    BuiltinTable table = core_builtin_table();
    table.add("cancel", cancel);
    test::MacroFixture f;
    // -2 like any error, yet the only prompt is "Processing...", and the code kept on the run is
    // kErrUserCancel.
    EXPECT_EQ(f.run_program("main()\n{\n cancel();\n}\n", &table), -2);
    EXPECT_EQ(f.prompts(), "Processing...");
    EXPECT_EQ(f.run->error_code(), kErrUserCancel);
}

TEST(ErrorTest, ErrorInGlobalDeclarationRefusesTheRun) {
    test::MacroFixture f;
    EXPECT_EQ(f.run_program("double x = 1;\nmain()\n{\n}\n"), 0);
    EXPECT_TRUE(f.reporter.has("prompt", "semicolon expected in line 2"));
}

TEST(NestingTest, SharedGlobalsServeAndMissingOnesAreDeclared) {
    RecordingReporter rep;
    MacroClass outer(rep);
    ASSERT_EQ(outer.begin_text("\ndouble shared;\nmain()\n{\n shared = 5;\n}\n", "main"), 1);
    ASSERT_EQ(outer.run_slice(), 1);
    {
        // The inner run is given the outer run's globals. It reads shared as 5, so own is 6, and
        // it writes 7 back into the outer table.
        MacroClass inner(rep, nullptr, nullptr, &outer.globals());
        ASSERT_EQ(inner.begin_text("\ndouble shared, own;\nmain()\n{\n own = shared + 1;\n shared = 7;\n}\n", "main"), 1);
        ASSERT_EQ(inner.run_slice(), 1);
        EXPECT_EQ(inner.find_global("own")->elems[0].num, 6);
    }
    EXPECT_EQ(outer.find_global("shared")->elems[0].num, 7);
    // own, declared only by the inner program, does not appear among the outer run's globals.
    EXPECT_EQ(outer.find_global("own"), nullptr);
}

}  // namespace
}  // namespace kes
