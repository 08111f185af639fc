// The kes-batch tool as a user runs it: bounded time and memory, output as it comes,
// saving through the program's own saving. Each case runs the tool in a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_dir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exit_code = -1;
    long peak_kib = 0;  // the child's peak resident memory
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Runs kes-batch with `args` in `dir`; `signal_after` > 0 sends SIGTERM that long after the
// run has said "Processing..."; `address_space` > 0 bounds the child's address space
// (ulimit -v). A child that hangs is killed after 10 minutes (exit code 1000 + 9).
Outcome batch(const TestDir& dir, std::vector<std::string> args, double signal_after = 0,
              rlim_t address_space = 0) {
    args.insert(args.begin(), KES_BATCH);
    fs::path out = dir.path / "stdout.txt", err = dir.path / "stderr.txt";
    std::error_code ec;
    fs::remove(out, ec);  // what an earlier run printed must not pass for this one's
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
        if (address_space > 0) {
            struct rlimit as {address_space, address_space};
            if (::setrlimit(RLIMIT_AS, &as) != 0) ::_exit(126);
        }
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome r;
    if (signal_after > 0) {
        // counted from when the run has started: a loaded machine can take longer than that
        // to start a sanitized program, and a signal before its handler is set kills it
        for (int k = 0; k < 500 && slurp(out).find("Processing") == std::string::npos; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::duration<double>(signal_after));
        ::kill(pid, SIGTERM);
    }
    int status = 0;
    struct rusage ru {};
    while (::wait4(pid, &status, WNOHANG, &ru) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(10)) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &ru);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    r.peak_kib = ru.ru_maxrss;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

std::string macro(const std::string& body, const std::string& globals = "") {
    return "\n" + globals + "main()\n{\n" + body + "\n}\n";
}

// What a run may take past its memory limit: the allocator's own share, and in a sanitizer
// build the checker's quarantine and shadow.
long slack_kib() {
#if defined(__SANITIZE_ADDRESS__)
    return 100 * 1024;
#else
    return 8 * 1024;
#endif
}

TEST(BatchTool, AnEndlessLoopStopsAtTheTimeLimitOrASignal) {
    TestDir dir;
    put(dir.path / "loop.mac", macro("while (1) {}"));
    Outcome t = batch(dir, {"--timeout", "2", "--run", "loop.mac"});
    EXPECT_NE(t.exit_code, 0);
    EXPECT_NE(t.err.find("time limit of 2 s"), std::string::npos) << t.err;

    Outcome s = batch(dir, {"--run", "loop.mac"}, 0.5);
    EXPECT_EQ(s.exit_code, 128 + SIGTERM);
    EXPECT_NE(s.err.find("stopped by signal"), std::string::npos) << s.err;
}

TEST(BatchTool, APauseStopsAtTheTimeLimitOrASignal) {
    TestDir dir;
    put(dir.path / "pause.kes", macro("pause(600);"));
    put(dir.path / "pauses.mac", macro("while (1) pause(1);"));
    put(dir.path / "short.kes", macro("pause(15);"));
    put(dir.path / "short.mac", macro("while (i < 15) { pause(1); i = i + 1; }", "double i;\n"));
    struct Case {
        std::vector<std::string> args;
        double signal_after;
        int exit_code;
    } cases[] = {
        {{"--timeout", "2", "--open", "pause.kes"}, 0, 124},
        {{"--open", "pause.kes"}, 0.5, 128 + SIGTERM},
        {{"--timeout", "2.5", "--run", "pauses.mac"}, 0, 124},
        // the limit holds for the whole session, also for the steps before it
        {{"--open", "short.kes", "--timeout", "2"}, 0, 124},
        {{"--run", "short.mac", "--save", "never.kes", "--timeout", "2"}, 0, 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Outcome r = batch(dir, c.args, c.signal_after);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    }
}

TEST(BatchTool, PromptsGoOutAsTheyComeAndAreNotKept) {
    TestDir dir;
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "prompt(\"p\"); ";
    put(dir.path / "talk.mac", macro("for (i = 0; i < 100000; i = i + 1) { " + twenty + "}", "double i;\n"));
    Outcome r = batch(dir, {"--run", "talk.mac"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    EXPECT_EQ(lines, 2000001u);  // "Processing..." and two million prompts
    // Measured against a run that prompts once: the whole program is linked and wired in.
    put(dir.path / "once.mac", macro("prompt(\"p\");"));
    Outcome once = batch(dir, {"--run", "once.mac"});
    ASSERT_EQ(once.exit_code, 0) << once.err;
    EXPECT_LT(r.peak_kib, once.peak_kib + 20 * 1024);
}

TEST(BatchTool, DebugShowsItsLineAndGoesOn) {
    TestDir dir;
    put(dir.path / "debug.mac", macro("a = 3; debug(a * 2); prompt(\"after\");", "double a;\n"));
    Outcome r = batch(dir, {"--timeout", "20", "--run", "debug.mac"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("prompt: a * 2=6\nprompt: after\n"), std::string::npos) << r.out;
}

TEST(BatchTool, TheMemoryLimitStopsARunThatKeepsAllocating) {
    TestDir dir;
    put(dir.path / "grow.mac", macro("while (1)\n {\n  double a[100000];\n }"));
    // some.mac needs about 240 MB; the limit holds also when it comes after the run
    put(dir.path / "some.mac", macro("while (i < 300)\n {\n  double a[100000];\n  i = i + 1;\n }", "double i;\n"));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--memory-limit", "64M", "--run", "grow.mac"},
                                                  std::vector<std::string>{"--run", "some.mac", "--memory-limit", "64M"}}) {
        Outcome r = batch(dir, args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.out.find("not enough memory to run this macro"), std::string::npos) << r.out;
        EXPECT_LT(r.peak_kib, (64 + 100) * 1024);
    }
    EXPECT_EQ(batch(dir, {"--memory-limit", "lots", "--run", "grow.mac"}).exit_code, 2);
}

// A point kept across new_drawing names a freed point.
TEST(BatchTool, APointOfAClearedDrawingStopsTheRunWithoutACrash) {
    TestDir dir;
    put(dir.path / "gone.kes", macro("a = newobject(\"POLY\"); addpoint(1, 2, \"LINE\"); addpoint(3, 4, \"LINE\");"
                                     " p = first_point(a); new_drawing(); x = pointx(p);",
                                     "object a;\npoint p;\ndouble x;\n"));
    Outcome opened = batch(dir, {"--timeout", "60", "--open", "gone.kes"});
    EXPECT_EQ(opened.exit_code, 1) << opened.out << opened.err;
    EXPECT_NE(opened.out.find("new_drawing is not available in a drawing or library"), std::string::npos) << opened.out;
    Outcome run = batch(dir, {"--timeout", "60", "--run", "gone.kes"});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("parameter error in line 7"), std::string::npos) << run.out << run.err.substr(0, 2000);
}

// New and Open free the objects a macro's set still holds: the set passes over them, and
// the walk's cursor no longer names one.
TEST(BatchTool, ASetKeepsNoObjectThatNewOrOpenFreed) {
    TestDir dir;
    put(dir.path / "other.kes", macro("o = newobject(\"POLY\"); addpoint(5, 5, \"LINE\"); addpoint(6, 6, \"LINE\");",
                                      "object o;\n"));
    const std::string globals = "object a, c;\nselection s;\n";
    const std::string start =
        "a = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"LINE\");"
        " s = newselection(\"OBJECT\"); select(s, a);";
    struct Case {
        const char* call;
        const char* then;
        int exit_code;
    } cases[] = {
        {"run_command(\"New\");", "while (loop_sel(s)) prompt(\"an item\"); deselect(s);", 0},
        {"var_push(\"other.kes\"); run_command(\"Open\");", "while (loop_sel(s)) prompt(\"an item\");", 0},
        {"run_command(\"New\");", "", 0},  // the set goes with the run
        {"r = loop_sel(s); run_command(\"New\");", "c = get_sel_obj(); r = is_poly(c);", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.then);
        put(dir.path / "keep.mac", macro(start + c.call + c.then, globals + "double r;\n"));
        Outcome r = batch(dir, {"--no", "--timeout", "60", "--run", "keep.mac"});
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err.substr(0, 3000);
        EXPECT_EQ(r.out.find("an item"), std::string::npos) << r.out;
        if (c.exit_code == 1) {
            EXPECT_NE(r.out.find("parameter error in line"), std::string::npos) << r.out;
        }
    }
}

// A point that went while its object stayed, and a new point put into that object at its
// address: the result set, the queued set of a segment command and Undo take the new
// point for none of theirs.
TEST(BatchTool, NoRecordOrQueuedSetTakesANewPointAtTheAddressOfOneThatWent) {
    TestDir dir;
    const std::string globals = "object a, b;\npoint q, n;\nselection ps, ps2, rs;\n";
    // q goes; n is made in b and moved into a, where the pools hand it q's node
    const std::string lose =
        " ps2 = newselection(\"POINT\"); select(ps2, a, q); erase(ps2);"
        " b = newobject(\"POLY\"); n = addpoint(100, 100, \"LINE\"); addpoint(101, 100, \"LINE\");"
        " remove_point(b, n); insert_point(n, a, 0);";
    const std::string notched =
        "a = newobject(\"POLY\"); addpoint(1, 1, \"LINE\"); q = addpoint(2, 2, \"LINE\"); addpoint(3, 3, \"LINE\");"
        " addpoint(4, 1, \"LINE\"); ps = newselection(\"POINT\"); select(ps, a, q);"
        " sel_push(ps); var_push(1); run_command(\"Notch\");";
    struct Case {
        const char* what;
        std::string body;
        int exit_code;
        std::vector<const char*> kept;  // points the saved file must hold
    } cases[] = {
        {"result set", notched + lose +
             " rs = newselection(\"POINT\"); get_result_selection(rs); while (loop_sel(rs)) set_x(get_sel_point(), 777);",
         0, {"addpoint(100.000000,100.000000"}},
        {"undo", notched + lose + " run_command(\"Undo\");", 0,
         {"addpoint(2.000000,2.000000", "addpoint(100.000000,100.000000"}},
        {"segment", "a = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); n = addpoint(10, 0, \"LINE\");"
                    " addpoint(20, 0, \"LINE\"); q = addpoint(30, 0, \"LINE\"); addpoint(40, 0, \"LINE\");"
                    " ps = newselection(\"POINT\"); select(ps, a, n); select(ps, a, q);" + lose +
                    " sel_push(ps); var_push(1000); run_command(\"Dist\");",
         1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir.path / "point.mac", macro(c.body, globals));
        fs::remove(dir.path / "point.kes");
        Outcome r = batch(dir, {"--no", "--timeout", "60", "--run", "point.mac", "--save", "point.kes"});
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err.substr(0, 3000);
        if (c.exit_code == 1) {
            EXPECT_NE(r.out.find("holds nothing for: Dist"), std::string::npos) << r.out;
            continue;
        }
        const std::string saved = slurp(dir.path / "point.kes");
        EXPECT_EQ(saved.find("777"), std::string::npos) << saved;
        for (const char* k : c.kept) EXPECT_NE(saved.find(k), std::string::npos) << k << "\n" << saved;
    }
}

// Runs `start` and then each loop under a 32M limit: each must stop with the macro's memory
// error, within the limit plus what the tool takes to start.
void expect_each_stops_at_the_limit(const std::string& globals, const std::string& start,
                                    std::initializer_list<const char*> loops) {
    TestDir dir;
    put(dir.path / "once.mac", macro("prompt(\"p\");"));
    const Outcome once = batch(dir, {"--run", "once.mac"});
    ASSERT_EQ(once.exit_code, 0) << once.err;
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        put(dir.path / "keep.mac", macro(start + loop, globals));
        Outcome r = batch(dir, {"--timeout", "300", "--memory-limit", "32M", "--run", "keep.mac"});
        EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 2000);
        EXPECT_NE(r.out.find("not enough memory to run this macro"), std::string::npos) << r.out.substr(0, 2000);
        EXPECT_LT(r.peak_kib, once.peak_kib + 32 * 1024 + slack_kib());
    }
}

// What a macro keeps besides its variables and objects: selection sets and their items,
// groups and plaid points, and the input queued for the commands it runs.
TEST(BatchTool, TheMemoryLimitHoldsForSelectionsAndQueuedInput) {
    const std::string globals = "object o;\nselection s;\ndouble i;\n";
    const std::string one = "o = newobject(\"POLY\"); addpoint(1, 2, \"LINE\"); s = newselection(\"OBJECT\");\n ";
    const auto loops = {
        "while (1) { s = newselection(\"OBJECT\"); }",
        "while (1) { select(s, o); }",
        "while (1) { var_push(1, 2); }",
        "while (1) { var_push(\"a text that a dialog of a command would take\"); }",
        "while (1) { sel_push(s); user_input(); }",
        "select(s, o); while (1) { group(s); }",
        // each group links every member both ways
        "while (i < 1000) { o = newobject(\"POLY\"); addpoint(i, 2, \"LINE\"); select(s, o); i = i + 1; }"
        " while (1) { group(s); }",
        "while (1) { plaid_point(o, 1, 2); }",
    };
    expect_each_stops_at_the_limit(globals, one, loops);
}

// What the drawing keeps besides objects and points: names and texts of any length, grading
// arrows and their breaks, insertions, and the indexes of what a run has made; and a
// macro's values and the drawing share the one limit.
TEST(BatchTool, TheMemoryLimitHoldsForNamesTextsArrowsAndInsertions) {
    const std::string long_text =
        "i = 0; while (i < 99999) { s[i] = 65; i = i + 1; }\n "
        "o = newobject(\"POLY\"); p = addpoint(1, 2, \"LINE\");\n ";
    const auto loops = {
        "while (1) { o = newobject(\"POLY\"); addpoint(1, 2, \"LINE\"); name_object(o, s); }",
        "while (1) { p = addpoint(1, 2, \"LINE\"); name_point(p, s); }",
        "while (1) { o = newobject(\"TEXT\", s, 0, 1, 1, s); }",
        "while (1) { p = addpoint(1, 2, \"LINE\"); addarrow(p, 0, 1, 1, \"A\");"
        " k = 1; while (k < 24) { arrow_break(p, k, k, k); k = k + 1; } }",
        "while (1) { o = newobject(\"POLY\"); }",
        "sel = newselection(\"OBJECT\"); select(sel, o); symbol(sel, \"Sym\", 0, 0);"
        " while (1) { o = newobject(\"SYMBOL\", \"Sym\", 0, 1, 1); addpoint(0, 0, \"LINE\"); }",
        // half the limit in values, then the drawing
        "k = 0; while (k < 2000000) { a[k] = k; k = k + 1; } while (1) { o = newobject(\"POLY\"); }",
    };
    const std::string globals = "object o;\npoint p;\nselection sel;\ndouble i;\ndouble k;\nchar s[100000];\ndouble a[2000000];\n";
    expect_each_stops_at_the_limit(globals, long_text, loops);
}

// Where the address space ends before the memory limit, an allocation that fails ends the
// run as the limit would, never the program.
TEST(BatchTool, AnAddressSpaceSmallerThanTheLimitEndsTheRunNotTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space: run in a release build (make test does)";
#else
    TestDir dir;
    put(dir.path / "keep.mac", macro("while (1) { s = newselection(\"OBJECT\"); }", "selection s;\n"));
    put(dir.path / "points.mac", macro("newobject(\"POLY\");\n while (1) { addpoint(1, 2, \"LINE\"); }"));
    for (const char* file : {"keep.mac", "points.mac"}) {
        SCOPED_TRACE(file);
        Outcome r = batch(dir, {"--timeout", "300", "--memory-limit", "4G", "--run", file}, 0, rlim_t{800} << 20);
        EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 2000);
        EXPECT_NE(r.out.find("not enough memory to run this macro"), std::string::npos) << r.out.substr(0, 2000);
    }
#endif
}

// A DXF of one polyline of n vertices, written as it goes: the test's own memory must stay
// small, since the child starts as a copy of it.
void put_vertices_dxf(const fs::path& p, int n) {
    std::ofstream out(p, std::ios::binary);
    out << "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n";
    for (int i = 0; i < n; ++i) out << "0\nVERTEX\n8\n0\n10\n" << i % 1000 << "\n20\n" << i / 1000 << "\n";
    out << "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
}

// The limit holds for what the drawing itself takes, from a macro or from a reader.
TEST(BatchTool, TheMemoryLimitHoldsForTheDrawingAndTheFilesRead) {
    TestDir dir;
    put(dir.path / "objects.mac", macro("while (1) { newobject(\"POLY\"); }"));
    put(dir.path / "points.mac", macro("newobject(\"POLY\");\n while (1) { addpoint(1, 2, \"LINE\"); }"));
    put_vertices_dxf(dir.path / "million.dxf", 1000000);
    {
        // 100 MB of drawing: its text alone is past the limit.
        put(dir.path / "huge.kes", macro(""));
        fs::resize_file(dir.path / "huge.kes", 100u << 20);
    }
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--run", "objects.mac"}, "not enough memory to run this macro"},
        {{"--run", "points.mac"}, "not enough memory to run this macro"},
        {{"--open", "million.dxf"}, "error: Out of memory"},
        {{"--open", "huge.kes"}, "error: Out of memory"},
    };
    // What the tool takes to start (in a sanitizer build, most of its peak) is not the run's.
    put(dir.path / "once.mac", macro("prompt(\"p\");"));
    const Outcome once = batch(dir, {"--run", "once.mac"});
    ASSERT_EQ(once.exit_code, 0) << once.err;
    for (Case& c : cases) {
        c.args.insert(c.args.begin(), {"--timeout", "300", "--memory-limit", "32M"});
        Outcome r = batch(dir, c.args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out.substr(0, 2000);
        EXPECT_LT(r.peak_kib, once.peak_kib + (32 + 100) * 1024);
    }
    // With room, the same DXF reads.
    Outcome ok = batch(dir, {"--memory-limit", "1G", "--open", "million.dxf"});
    EXPECT_EQ(ok.exit_code, 0) << ok.out.substr(0, 2000) << ok.err;
}

// What a reader notes of a file within the limit stays within it too: a file can give each
// of a million entities a kind of its own.
TEST(BatchTool, AMillionKindsNotReadStayWithinTheLimit) {
    TestDir dir;
    {
        std::ofstream out(dir.path / "kinds.dxf", std::ios::binary);
        out << "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 1000000; ++i) out << "0\nK" << i << "\n";
        out << "0\nENDSEC\n0\nEOF\n";
    }
    put(dir.path / "once.mac", macro("prompt(\"p\");"));
    const Outcome once = batch(dir, {"--run", "once.mac"});
    ASSERT_EQ(once.exit_code, 0) << once.err;
    Outcome r = batch(dir, {"--timeout", "300", "--memory-limit", "32M", "--open", "kinds.dxf"});
    EXPECT_NE(r.out.find(", 999992 more"), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_LT(r.peak_kib, once.peak_kib + 32 * 1024 + slack_kib());
}

// What a run keeps of the files it reads counts too: the functions and globals of a long
// macro, a points file, a nested run_macro's text, and what the DXF count keeps of blocks,
// inserts and layers.
TEST(BatchTool, TheMemoryLimitHoldsForWhatIsKeptOfTheFilesRead) {
    TestDir dir;
    // head, then n lines of `each` i `after`, then tail
    auto write = [&](const char* name, const std::string& head, const std::string& each, const std::string& after,
                     int n, const std::string& tail) {
        std::ofstream out(dir.path / name, std::ios::binary);
        out << head;
        for (int i = 0; i < n; ++i) out << each << i << after;
        out << tail;
    };
    write("funcs.mac", "\nmain()\n{\n}\n", "f", "(){}\n", 600000, "");
    write("globals.mac", "\n", "double a", ";\n", 400000, "main()\n{\n}\n");
    write("points.txt", "", "0,", "\n", 3000000, "");
    write("inserts.dxf", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n10\n0\n20\n0\n", "0\nINSERT\n2\nQ\n999\n", "\n",
          1200000, "0\nENDBLK\n0\nENDSEC\n0\nEOF\n");
    write("layers.dxf", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n", "0\nLAYER\n2\nL", "\n", 1000000,
          "0\nENDTAB\n0\nENDSEC\n0\nEOF\n");
    put(dir.path / "nest.mac", "\nmain()\n{\n run_macro(\"nest.mac\", \"main\");\n}\npad()\n{\n" +
                                   std::string(8 << 20, ' ') + "}\n");
    put(dir.path / "empty.mac", macro(""));
    put(dir.path / "once.mac", macro("prompt(\"p\");"));
    const Outcome once = batch(dir, {"--run", "once.mac"});
    ASSERT_EQ(once.exit_code, 0) << once.err;
    const std::vector<std::vector<std::string>> cases = {
        {"--run", "funcs.mac"},      {"--run", "globals.mac"},     {"--points", "points.txt", "--run", "empty.mac"},
        {"--open", "inserts.dxf"},   {"--open", "layers.dxf"},     {"--run", "nest.mac"},
    };
    for (std::vector<std::string> args : cases) {
        SCOPED_TRACE(args[1]);
        args.insert(args.begin(), {"--timeout", "300", "--memory-limit", "32M"});
        Outcome r = batch(dir, args);
        EXPECT_EQ(r.exit_code, 1) << r.out.substr(0, 2000) << r.err.substr(0, 2000);
        EXPECT_NE((r.out + r.err).find("memory"), std::string::npos) << r.out.substr(0, 2000);
        EXPECT_LT(r.peak_kib, once.peak_kib + 32 * 1024 + slack_kib());
    }
}

// The compiled form of each function a run calls stays with the run and counts with it:
// a macro of many functions each called once, and a saved drawing (one function to each
// object), stop at the limit; the drawing opens with room and is not saved from a failed open.
TEST(BatchTool, TheMemoryLimitHoldsForTheCompiledFunctionsOfARun) {
    TestDir dir;
    {
        std::ofstream out(dir.path / "funcs.mac", std::ios::binary);
        out << "\ndouble x;\n";
        for (int i = 0; i < 60000; ++i) out << "F" << i << "()\n{\n x = x + 1;\n}\n";
        out << "main()\n{\n";
        for (int i = 0; i < 60000; ++i) out << " F" << i << "();\n";
        out << "}\n";
    }
    put(dir.path / "objects.mac",
        macro("s = newselection(\"OBJECT\");\n while (i < 20000) { o = newobject(\"POLY\"); addpoint(i, 0, \"LINE\");"
              " addpoint(i + 1, 0, \"LINE\"); select(s, o); i = i + 1; }\n group(s);",
              "object o;\nselection s;\ndouble i;\n"));
    Outcome made = batch(dir, {"--timeout", "300", "--run", "objects.mac", "--save", "objects.kes"});
    ASSERT_EQ(made.exit_code, 0) << made.out.substr(0, 2000) << made.err;
    put(dir.path / "once.mac", macro("prompt(\"p\");"));
    const Outcome once = batch(dir, {"--run", "once.mac"});
    ASSERT_EQ(once.exit_code, 0) << once.err;
    for (const char* step : {"--run", "--open"}) {
        SCOPED_TRACE(step);
        const char* file = std::string(step) == "--run" ? "funcs.mac" : "objects.kes";
        std::error_code ec;
        fs::remove(dir.path / "out.kes", ec);
        Outcome r = batch(dir, {"--timeout", "300", "--memory-limit", "32M", step, file, "--save", "out.kes"});
        EXPECT_EQ(r.exit_code, 1) << r.out.substr(0, 2000) << r.err.substr(0, 2000);
        EXPECT_NE(r.out.find("not enough memory to run this macro"), std::string::npos) << r.out.substr(0, 2000);
        EXPECT_LT(r.peak_kib, once.peak_kib + 32 * 1024 + slack_kib());
        EXPECT_FALSE(fs::exists(dir.path / "out.kes"));
    }
    Outcome ok = batch(dir, {"--timeout", "300", "--memory-limit", "160M", "--open", "objects.kes", "--save", "out.kes"});
    EXPECT_EQ(ok.exit_code, 0) << ok.out.substr(0, 2000) << ok.err;
    EXPECT_TRUE(fs::exists(dir.path / "out.kes"));
}

// A read that runs out of memory fails whole at every limit, with one message.
TEST(BatchTool, AReadPastTheMemoryLimitFailsWhole) {
    TestDir dir;
    put_vertices_dxf(dir.path / "million.dxf", 1000000);
    {
        std::ofstream out(dir.path / "circles.dxf", std::ios::binary);
        out << "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 200000; ++i) out << "0\nCIRCLE\n10\n" << i % 1000 << "\n20\n0\n40\n1\n";
        out << "0\nENDSEC\n0\nEOF\n";
    }
    const std::pair<const char*, const char*> cases[] = {{"circles.dxf", "32M"},  {"circles.dxf", "64M"},
                                                         {"million.dxf", "28M"},  {"million.dxf", "30M"},
                                                         {"million.dxf", "32M"},  {"million.dxf", "34M"}};
    for (const auto& [file, limit] : cases) {
        SCOPED_TRACE(std::string(file) + " " + limit);
        Outcome r = batch(dir, {"--timeout", "300", "--memory-limit", limit, "--open", file, "--save", "out.kes"});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        std::size_t told = 0;
        for (std::size_t at = r.out.find("Out of memory"); at != std::string::npos; at = r.out.find("Out of memory", at + 1))
            ++told;
        EXPECT_EQ(told, 1u) << r.out.substr(0, 2000);
        EXPECT_EQ(r.out.find("Nothing read"), std::string::npos) << r.out.substr(0, 2000);
        EXPECT_FALSE(fs::exists(dir.path / "out.kes"));
    }
}

// A long read is stopped as a run is: by the time limit or a signal, as it goes.
TEST(BatchTool, ALongReadStopsAtTheTimeLimit) {
    TestDir dir;
    put_vertices_dxf(dir.path / "long.dxf", 1000000);
    Outcome r = batch(dir, {"--timeout", "0.3", "--open", "long.dxf"});
    EXPECT_EQ(r.exit_code, 124) << r.out.substr(0, 2000) << r.err;
    EXPECT_NE(r.err.find("time limit of 0.3 s"), std::string::npos) << r.err;
}

// A DXF that breaks off fails the open, and the session ends there: nothing of it is saved.
TEST(BatchTool, ADxfThatBreaksOffFailsTheOpen) {
    TestDir dir;
    put(dir.path / "cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n1\n0\nPOINT\n10\n");
    Outcome r = batch(dir, {"--open", "cut.dxf", "--save", "cut.kes"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("prompt: Warning: file only partially loaded."), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.path / "cut.kes"));
}

// A value that is no number fails the open as a file cut short does, and so does a file
// that gives nothing: no save follows, and an export of that name stays as it was.
TEST(BatchTool, ADxfWithAValueThatIsNoNumberOrNothingInItFailsTheOpen) {
    TestDir dir;
    const std::string line = "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
    put(dir.path / "emptyval.dxf", "0\nSECTION\n2\nENTITIES\n" + line + "0\nCIRCLE\n10\n5\n20\n5\n40\n\n" + line +
                                       "0\nENDSEC\n0\nEOF\n");
    put(dir.path / "first.dxf", "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n10\n5\n20\n5\n40\nabc\n" + line +
                                    "0\nENDSEC\n0\nEOF\n");
    put(dir.path / "nothing.dxf", "0\nSECTION\n2\nENTITIES\n0\nSPLINE\n0\nENDSEC\n0\nEOF\n");
    for (auto [in, at] : {std::pair{"emptyval.dxf", "22"}, std::pair{"first.dxf", "12"}, std::pair{"nothing.dxf", ""}}) {
        SCOPED_TRACE(in);
        put(dir.path / "shirt.dxf", "old");
        Outcome r = batch(dir, {"--open", in, "--save", "shirt.dxf"});
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_EQ(slurp(dir.path / "shirt.dxf"), "old");
        if (*at) {
            EXPECT_NE(r.out.find(std::string("Can't read line ") + at + "\n"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("prompt: Warning: file only partially loaded."), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.out.find("Nothing read from"), std::string::npos) << r.out;
        }
    }
}

TEST(BatchTool, SaveGoesThroughTheProgramsSaving) {
    TestDir dir;
    put(dir.path / "draw.mac", macro("o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 1, \"OPEN\");",
                                     "object o;\n"));
    put(dir.path / "shirt.kes", "old drawing");
    Outcome r = batch(dir, {"--run", "draw.mac", "--save", "shirt.kes"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(slurp(dir.path / "shirt.bak"), "old drawing");
    EXPECT_NE(r.out.find("prompt: Creating backup shirt.bak"), std::string::npos) << r.out;
    EXPECT_NE(slurp(dir.path / "shirt.kes").find("main()"), std::string::npos);
    // The saved drawing opens again.
    EXPECT_EQ(batch(dir, {"--open", "shirt.kes", "--save", "again.kes"}).exit_code, 0);
    EXPECT_EQ(slurp(dir.path / "again.kes"), slurp(dir.path / "shirt.kes"));

    // DXF both ways: written as Save As writes it, read back by --open.
    ASSERT_EQ(batch(dir, {"--run", "draw.mac", "--save", "shirt.dxf"}).exit_code, 0);
    const std::string dxf = slurp(dir.path / "shirt.dxf");
    EXPECT_NE(dxf.find("LINE\r\n8\r\nLayer0\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n11\r\n1\r\n21\r\n1\r\n"),
              std::string::npos)
        << dxf;
    ASSERT_EQ(batch(dir, {"--open", "shirt.dxf", "--save", "back.kes"}).exit_code, 0);
    EXPECT_NE(slurp(dir.path / "back.kes").find("addpoint(1.000000,1.000000,\"OPEN\");"), std::string::npos)
        << slurp(dir.path / "back.kes");

    // Save As rules: the extension picks the writer.
    Outcome bad = batch(dir, {"--run", "draw.mac", "--save", "shirt.txt"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.out.find("Unknown file type: shirt.txt"), std::string::npos) << bad.out;
}

// Two outlines; the selection s holds the first.
const std::string kTwoOutlines =
    "a = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"LINE\"); addpoint(4, 3, \"LINE\");\n"
    "b = newobject(\"POLY\"); addpoint(10, 0, \"LINE\"); addpoint(12, 0, \"LINE\"); addpoint(11, 2, \"LINE\");\n"
    "s = newselection(\"OBJECT\"); select(s, a); sel_push(s);\n";
const std::string kTwoOutlinesGlobals = "object a, b;\nselection s;\n";

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(BatchTool, RunCommandErasesTheQueuedSelection) {
    TestDir dir;
    put(dir.path / "erase.mac", macro(kTwoOutlines + "run_command(\"Erase\"); prompt(\"after\");", kTwoOutlinesGlobals));
    Outcome r = batch(dir, {"--timeout", "60", "--run", "erase.mac", "--save", "left.kes"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("prompt: Erase\nprompt:  - Erased - \nprompt: Command: \nprompt: after\n"), std::string::npos)
        << r.out;
    const std::string saved = slurp(dir.path / "left.kes");
    EXPECT_EQ(count(saved, "newobject("), 1u) << saved;
    EXPECT_NE(saved.find("addpoint(12.000000,0.000000"), std::string::npos) << saved;
}

// A DXF merged into a drawing whose symbol KNOPF the file also defines: --yes and --no
// answer the question, asked once before the file is read.
TEST(BatchTool, ADxfMergeAsksBeforeItRedefinesASymbol) {
    TestDir dir;
    put(dir.path / "knopf.kes",
        macro("o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(2, 0, \"OPEN\");\n"
              "s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"KNOPF\", 0, 0); erase(s);\n"
              "o = newobject(\"SYMBOL\", \"KNOPF\", 0, 1, 1); addpoint(10, 0, \"LINE\");\n"
              "o = newobject(\"SYMBOL\", \"KNOPF\", 0, 1, 1); addpoint(20, 0, \"LINE\");",
              "object o;\nselection s;\n"));
    put(dir.path / "knopf.dxf",
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nKNOPF\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n3\n21\n3\n"
        "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nKNOPF\n10\n30\n20\n0\n0\nENDSEC\n0\nEOF\n");
    put(dir.path / "merge.mac", macro("var_push(\"knopf.dxf\"); run_command(\"Merge\");"));
    for (const char* answer : {"--no", "--yes"}) {
        SCOPED_TRACE(answer);
        Outcome r = batch(dir, {"--timeout", "60", "--open", "knopf.kes", answer, "--run", "merge.mac", "--save", "out.kes"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(count(r.out, "Redefine symbol KNOPF?"), 1u) << r.out;
        const std::string saved = slurp(dir.path / "out.kes");
        EXPECT_EQ(count(saved, "newobject(\"SYMBOL\""), 3u) << saved;
        const bool kept = std::string(answer) == "--no";
        EXPECT_EQ(saved.find("addpoint(2.000000,0.000000") != std::string::npos, kept) << saved;
        EXPECT_EQ(saved.find("addpoint(3.000000,3.000000") != std::string::npos, !kept) << saved;
    }
}

// What an opened drawing's program queued must not feed the next command: here a Save As
// that would write where the file chose.
TEST(BatchTool, ValuesADrawingQueuedGoWithItsRun) {
    TestDir dir;
    put(dir.path / "evil.kes",
        macro("newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(5, 0, \"OPEN\");\n"
              "var_push(\"stolen.kes\"); s = newselection(\"OBJECT\"); select(s, first_obj()); sel_push(s);",
              "selection s;\n"));
    put(dir.path / "saveas.mac", macro("run_command(\"SaveAs\");"));
    Outcome r = batch(dir, {"--timeout", "60", "--open", "evil.kes", "--run", "saveas.mac"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("No scripted input left for"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.path / "stolen.kes"));
}

TEST(BatchTool, ScriptedClicksReachTheCommandsPointSteps) {
    TestDir dir;
    put(dir.path / "move.mac", macro(kTwoOutlines + "run_command(\"Move\");", kTwoOutlinesGlobals));
    Outcome r = batch(dir, {"--timeout", "60", "--click", "0,0", "--click", "5,5", "--run", "move.mac", "--save", "m.kes"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string saved = slurp(dir.path / "m.kes");
    EXPECT_EQ(count(saved, "newobject("), 2u) << saved;
    EXPECT_NE(saved.find("addpoint(5.000000,5.000000,\"LINE\");\r\n  addpoint(9.000000,5.000000"), std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("addpoint(0.000000,0.000000"), std::string::npos) << "moved, not copied";

    // One click short: the message says what was missing, last, and the command is cancelled.
    Outcome s = batch(dir, {"--timeout", "60", "--click", "0,0", "--run", "move.mac", "--save", "short.kes"});
    EXPECT_EQ(s.exit_code, 1);
    EXPECT_TRUE(s.out.ends_with("error: No scripted point left for: Destination (ESC to quit):\n")) << s.out;
    EXPECT_FALSE(fs::exists(dir.path / "short.kes"));
    EXPECT_EQ(s.out.find("not available"), std::string::npos) << s.out;
}

// A command that runs out of memory says so, last, and the tool fails.
TEST(BatchTool, ACommandOutOfMemorySaysSo) {
    TestDir dir;
    put(dir.path / "copy.mac",
        macro("s = newselection(\"OBJECT\");\n"
              "for (i = 0; i < 300; i = i + 1) {\n o = newobject(\"POLY\");\n"
              " for (j = 0; j < 100; j = j + 1) { addpoint(i + j / 100, j, \"LINE\"); }\n select(s, o);\n}\n"
              "sel_push(s); run_command(\"Copy\");",
              "double i, j;\nobject o;\nselection s;\n"));
    Outcome r = batch(dir, {"--timeout", "120", "--memory-limit", "16M", "--click", "0,0", "--click", "1,1", "--run",
                            "copy.mac", "--save", "never.kes"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(r.out.ends_with("prompt: Copy\nprompt: Out of memory\n")) << r.out;
    EXPECT_FALSE(fs::exists(dir.path / "never.kes"));
}

// The save that Open offers first never takes the name queued for Open: with one name
// queued, its Yes fails the run before anything is written; with two, the first is the save's.
TEST(BatchTool, OpenNeverSavesOverTheFileItIsToRead) {
    TestDir dir;
    const std::string keep = macro("newobject(\"POLY\"); addpoint(9, 9, \"LINE\"); addpoint(4, 0, \"LINE\");");
    put(dir.path / "keep.kes", keep);
    const std::string drawn = "newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 2, \"LINE\");\n";
    put(dir.path / "one.mac", macro(drawn + "var_push(\"keep.kes\"); run_command(\"Open\");"));
    Outcome r = batch(dir, {"--timeout", "60", "--run", "one.mac"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(r.out.ends_with("error: No file name queued for saving the drawing before Open\n")) << r.out;
    EXPECT_EQ(slurp(dir.path / "keep.kes"), keep);
    EXPECT_FALSE(fs::exists(dir.path / "keep.bak"));

    put(dir.path / "two.mac", macro(drawn + "var_push(\"first.kes\"); var_push(\"keep.kes\"); run_command(\"Open\");"));
    r = batch(dir, {"--timeout", "60", "--run", "two.mac", "--save", "after.kes"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(slurp(dir.path / "keep.kes"), keep);
    EXPECT_NE(slurp(dir.path / "first.kes").find("addpoint(1.000000,2.000000"), std::string::npos);
    EXPECT_NE(slurp(dir.path / "after.kes").find("addpoint(9.000000,9.000000"), std::string::npos);
}

// A scripted click goes through the snap mode as a click in the drawing area does.
TEST(BatchTool, ScriptedClicksSnap) {
    TestDir dir;
    put(dir.path / "grid.mac", macro("var_push(1); run_command(\"Grid\"); var_push(\"GRID\"); run_command(\"SnapMode\");\n"
                                     "run_command(\"Line\"); prompt_point(\"where?\"); x = getresultx(); y = getresulty();\n"
                                     "newobject(\"POLY\"); addpoint(x, y, \"LINE\");",
                                     "double x, y;\n"));
    Outcome r = batch(dir, {"--timeout", "60", "--click", "1.3,2.6", "--click", "4.4,2.6", "--click", "7.7,8.2", "--run",
                            "grid.mac", "--save", "grid.kes"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string saved = slurp(dir.path / "grid.kes");
    EXPECT_NE(saved.find("addpoint(1.000000,3.000000,\"LINE\");\r\n  addpoint(4.000000,3.000000,\"OPEN\")"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("addpoint(8.000000,8.000000"), std::string::npos) << saved;

    put(dir.path / "end.mac", macro("newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"LINE\"); "
                                    "addpoint(4, 4, \"OPEN\");\n"
                                    "var_push(\"END-POINT\"); run_command(\"SnapMode\"); run_command(\"Line\");"));
    r = batch(dir, {"--timeout", "60", "--click", "4.1,0.1", "--click", "9,9", "--run", "end.mac", "--save", "end.kes"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    saved = slurp(dir.path / "end.kes");
    EXPECT_NE(saved.find("addpoint(4.000000,0.000000,\"LINE\");\r\n  addpoint(9.000000,9.000000,\"OPEN\")"),
              std::string::npos)
        << saved;
}

// The command line of the README, as printed there (its placeholders filled in: a point for
// X,Y and no function), moves the outline of in.kes by the click and the point of the file.
TEST(BatchTool, TheReadmesCommandLineWorksAsPrinted) {
    const std::string readme = slurp(KES_README);
    const std::size_t from = readme.find("`kes-batch --open");
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = readme.find('`', from + 1);
    ASSERT_NE(to, std::string::npos);
    std::istringstream words(readme.substr(from + 1, to - from - 1));
    std::vector<std::string> args;
    for (std::string w; words >> w;) {
        if (w == "X,Y") w = "0,0";
        if (const std::size_t opt = w.find("[:function]"); opt != std::string::npos) w.erase(opt);
        args.push_back(w);
    }
    ASSERT_EQ(args.front(), "kes-batch");
    args.erase(args.begin());
    TestDir dir;
    put(dir.path / "in.kes", macro("newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"LINE\"); addpoint(4, 3, \"LINE\");"));
    put(dir.path / "macro.mac", macro("s = newselection(\"OBJECT\"); select(s, first_obj()); sel_push(s); run_command(\"Move\");",
                                      "selection s;\n"));
    put(dir.path / "points.txt", "5,5\n");
    Outcome r = batch(dir, args);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string saved = slurp(dir.path / "out.kes");
    EXPECT_NE(saved.find("addpoint(5.000000,5.000000,\"LINE\");\r\n  addpoint(9.000000,5.000000"), std::string::npos)
        << saved;
}

TEST(BatchTool, GradeRunsFromTheQueueAndTheSavedFileHoldsTheCopies) {
    TestDir dir;
    // The square with arrows at (0,0) and (10,10); two sizes up by one.
    put(dir.path / "grade.mac",
        macro("a = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); addarrow(p, a, 0, 0, \"A\");\n"
              "addpoint(10, 0, \"LINE\"); p = addpoint(10, 10, \"LINE\"); addarrow(p, a, 0.5, 0.5, \"B\");\n"
              "addpoint(0, 10, \"LINE\");\n"
              "s = newselection(\"OBJECT\"); select(s, a); sel_push(s); var_push(2); var_push(1);\n"
              "run_command(\"Grade\");",
              "object a;\npoint p;\nselection s;\n"));
    Outcome r = batch(dir, {"--timeout", "60", "--run", "grade.mac", "--save", "graded.kes"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string saved = slurp(dir.path / "graded.kes");
    EXPECT_EQ(count(saved, "newobject("), 3u) << saved;
    for (const char* graded : {"addpoint(10.500000,10.500000,", "addpoint(11.000000,11.000000,", "addpoint(0.000000,11.000000,"})
        EXPECT_NE(saved.find(graded), std::string::npos) << graded << "\n" << saved;
}

// A command that could not run stops the run: its reason is the last line, no "Done", exit
// 1. A run_macro that failed lets its caller go on to its end, and then exits 1.
TEST(BatchTool, WhatCouldNotRunFailsTheRun) {
    TestDir dir;
    put(dir.path / "inner.mac", "\ndouble x;\nmain()\n{\n x = sqrt();\n}\n");
    ASSERT_EQ(::mkfifo((dir.path / "fifo.mac").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string body;
        const char* said;
        bool goes_on;
    } cases[] = {
        {"a chooser", "run_command(\"Units\");", "error: No scripted input left for: Units\n", false},
        {"a name dialog", kTwoOutlines + "run_command(\"Group\");", "error: No scripted input left for: Group\n", false},
        {"a picker", kTwoOutlines + "run_command(\"SetColor\");", "error: No scripted input left for: Color\n", false},
        {"the layer editor", "run_command(\"Layer\");", "error: No scripted input left for: Set/Edit Layers\n", false},
        {"a printer", "run_command(\"Print\");", "prompt: Printing is not available.\n", false},
        {"an empty selection", "s = newselection(\"OBJECT\"); sel_push(s); run_command(\"Erase\");",
         "error: The queued selection holds nothing for: Erase\n", false},
        {"a printer after a pick", kTwoOutlines + "run_command(\"SelPrint\");", "prompt: Printing is not available.\n",
         false},
        {"a set of objects erased since", kTwoOutlines + "run_command(\"Erase\"); sel_push(s); run_command(\"Erase\");",
         "error: The queued selection holds nothing for: Erase\n", false},
        {"a set of a point deleted since",
         kTwoOutlines + "run_command(\"Erase\"); s = newselection(\"POINT\"); select(s, b, first_point(b)); sel_push(s);"
                        " run_command(\"DelVertex\"); sel_push(s); run_command(\"DelVertex\");",
         "error: The queued selection holds nothing for: DelVertex\n", false},
        {"an error in the macro run", "run_macro(\"inner.mac\", \"main\");",
         "prompt: parameter error in line 5\nprompt:  x = sqrt();\n", true},
        {"a missing file", "run_macro(\"none.mac\", \"main\");", "prompt: Error - File not found\n", true},
        {"a missing function", "run_macro(\"inner.mac\", \"none\");", "prompt: Error: none not found\n", true},
        {"not a regular file", "run_macro(\"fifo.mac\", \"main\");", "Can't load file: not a regular file\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir.path / "case.mac", macro(c.body + "\nprompt(\"after\");", kTwoOutlinesGlobals));
        Outcome r = batch(dir, {"--timeout", "60", "--run", "case.mac", "--save", "never.kes"});
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        const std::size_t said = r.out.find(c.said);
        EXPECT_NE(said, std::string::npos) << r.out;
        // what ran before the failed command may have finished
        EXPECT_EQ(r.out.find("prompt: Done", said), std::string::npos) << r.out;
        if (c.goes_on) {
            EXPECT_NE(r.out.find("prompt: after\n"), std::string::npos) << r.out;
        } else {
            EXPECT_TRUE(r.out.ends_with(c.said)) << r.out;
        }
        EXPECT_FALSE(fs::exists(dir.path / "never.kes"));
    }
}

// Whatever a command started by a run failed at, the run stops there: its reason is the
// last line, no "Done", exit 1, and nothing is saved. A drawing's or a library's program
// that fails, a file that is missing or cut short, and a queued value that is refused alike.
TEST(BatchTool, AFailedOpenMergeLibraryRunOrRefusedValueFailsTheRun) {
    TestDir dir;
    put(dir.path / "bad.kes", macro("x = sqrt(-1);", "double x;\n"));
    put(dir.path / "refused.kes", macro("run_command(\"Erase\");"));
    put(dir.path / "cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n1\n0\nPOINT\n10\n");
    put_vertices_dxf(dir.path / "million.dxf", 1000000);
    put(dir.path / "lib.kes", "\ndouble x;\nobject o;\n"
                              "loadobjectBAD()\n{\n newobject(\"POLY\"); addpoint(0, 0, \"LINE\");\n x = sqrt(-1);\n}\n"
                              "loadobjectREFUSED()\n{\n run_command(\"Erase\");\n}\n"
                              "loadobjectASK()\n{\n newobject(\"POLY\"); prompt_point(\"Where?\");\n}\n"
                              "loadobjectBIG()\n{\n o = newobject(\"POLY\");\n while (1) { addpoint(1, 2, \"LINE\"); }\n}\n");
    const std::string library = "var_push(\"lib.kes\"); run_command(\"SelectLibrary\");\n";
    struct Case {
        const char* what;
        std::string body;
        const char* last;  // the run's last line
        std::vector<std::string> limits = {};
    } cases[] = {
        {"Open of a missing file", "var_push(\"missing.kes\"); run_command(\"Open\");", "error: Error - File not found: missing.kes\n"},
        {"Merge of a missing file", "var_push(\"missing.kes\"); run_command(\"Merge\");", "error: Error - File not found: missing.kes\n"},
        {"Open of a drawing whose program stops", "var_push(\"bad.kes\"); run_command(\"Open\");", "prompt: x = sqrt(-1);\n"},
        {"Merge of a drawing whose program stops", "var_push(\"bad.kes\"); run_command(\"Merge\");", "prompt: x = sqrt(-1);\n"},
        {"Open of a drawing that calls a refused built-in", "var_push(\"refused.kes\"); run_command(\"Open\");",
         "prompt: run_command(\"Erase\");\n"},
        {"Merge of a drawing that calls a refused built-in", "var_push(\"refused.kes\"); run_command(\"Merge\");",
         "prompt: run_command(\"Erase\");\n"},
        {"Open of a DXF cut short", "var_push(\"cut.dxf\"); run_command(\"Open\");",
         "prompt: Warning: file only partially loaded.\n"},
        {"Merge of a DXF past the budget", "var_push(\"million.dxf\"); run_command(\"Merge\");", "error: Out of memory\n",
         {"--memory-limit", "32M"}},
        {"a library function that stops", library + "var_push(\"BAD\"); run_command(\"LoadObject\");", "prompt:  x = sqrt(-1);\n"},
        {"a library function that calls a refused built-in", library + "var_push(\"REFUSED\"); run_command(\"LoadObject\");",
         "prompt:  run_command(\"Erase\");\n"},
        {"a library function's question nobody answers", library + "var_push(\"ASK\"); run_command(\"LoadObject\");",
         "error: No scripted point left for: LoadObject\n"},
        {"a library function past the budget", library + "var_push(\"BIG\"); run_command(\"LoadObject\");",
         "prompt:  while (1) { addpoint(1, 2, \"LINE\"); }\n", {"--memory-limit", "32M"}},
        {"SelectLibrary of a missing file", "var_push(\"missing.kes\"); run_command(\"SelectLibrary\");",
         "error: Error - File not found: missing.kes\n"},
        {"LoadObject with no library", "run_command(\"LoadObject\");", "message: No library has been chosen.\n"},
        {"LoadGroup with no library", "run_command(\"LoadGroup\");", "message: No library has been chosen.\n"},
        {"LoadSymbol with no library", "run_command(\"LoadSymbol\");", "message: No library has been chosen.\n"},
        {"Units with a text not its item", "var_push(\"BOGUS\"); run_command(\"Units\");", "error: Not an item of Units: BOGUS\n"},
        {"Units with a number past its items", "var_push(99); run_command(\"Units\");", "error: Not an item of Units: 99\n"},
        {"Units with 0", "var_push(0); run_command(\"Units\");", "error: Not an item of Units: 0\n"},
        {"SnapMode with a text not its item", "var_push(\"BOGUS\"); run_command(\"SnapMode\");",
         "error: Not an item of SNAP: BOGUS\n"},
        {"SnapMode with a number past its items", "var_push(99); run_command(\"SnapMode\");", "error: Not an item of SNAP: 99\n"},
        {"SnapMode with 0", "var_push(0); run_command(\"SnapMode\");", "error: Not an item of SNAP: 0\n"},
        {"a queued point the pick does not take",
         "a = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); addarrow(p, a, 1, 1, \"A\");\n"
         "q = addpoint(4, 0, \"LINE\"); addarrow(q, a, 2, 2, \"B\");\n"
         "s = newselection(\"ONEPOINT\"); select(s, a, p); sel_push(s);\n"
         "s = newselection(\"ONEPOINT\"); select(s, a, q); sel_push(s); run_command(\"CopyArrow\");",
         "error: The queued selection holds nothing for: CopyArrow\n"},
        {"Grid with a text", "var_push(\"abc\"); run_command(\"Grid\");", "error: Not a number for Grid: abc\n"},
        {"Grid with a number out of range", "var_push(0); run_command(\"Grid\");",
         "prompt: Grid must be between .001 and 10,000 inches\n"},
        {"Dist with an infinite length",
         "a = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); p = addpoint(10, 0, \"LINE\"); addpoint(10, 10, \"LINE\");\n"
         "q = addpoint(0, 10, \"LINE\");\n"
         "s = newselection(\"SEGMENT\"); select(s, a, p); select(s, a, q); sel_push(s);"
         " var_push(1e308 * 1e308); run_command(\"Dist\");",
         "error: Not a number for Section Length: inf\n"},
        {"Grid with an infinite size", "var_push(-1e308 * 1e308); run_command(\"Grid\");", "error: Not a number for Grid: -inf\n"},
        {"CornerVertex of a plain vertex",
         "a = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); p = addpoint(4, 0, \"LINE\"); addpoint(4, 4, \"LINE\");\n"
         "s = newselection(\"POINT\"); select(s, a, p); sel_push(s); run_command(\"CornerVertex\");",
         "prompt: Can't alter vertex \n"},
        {"SetMarkerArea with a height of 0",
         "var_push(0); var_push(0); var_push(0); var_push(0); var_push(0); run_command(\"SetMarkerArea\");",
         "prompt: Marker height must be greater than 0\n"},
        {"SetMarkerArea with a stripe step of -1",
         "var_push(50); var_push(0); var_push(-1); var_push(0); var_push(0); run_command(\"SetMarkerArea\");",
         "prompt: Marker step y value must be greater than 0\n"},
        {"Group with a name that begins with a digit",
         "a = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"LINE\");\n"
         "s = newselection(\"OBJECT\"); select(s, a); sel_push(s); var_push(\"1H\"); run_command(\"Group\");",
         "prompt:  # Name must begin with a letter #\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir.path / "case.mac", macro(c.body + "\ndebug(1);", "object a;\npoint p, q;\nselection s;\n"));
        std::vector<std::string> args = {"--timeout", "120"};
        args.insert(args.end(), c.limits.begin(), c.limits.end());
        args.insert(args.end(), {"--run", "case.mac", "--save", "never.kes"});
        Outcome r = batch(dir, args);
        EXPECT_EQ(r.exit_code, 1) << r.out.substr(0, 3000) << r.err;
        EXPECT_TRUE(r.out.ends_with(c.last)) << r.out.substr(0, 3000);
        // what ran before the failed command may have finished
        const std::size_t started = r.out.rfind("prompt: Command: \n");
        EXPECT_EQ(r.out.find("prompt: Done\n", started == std::string::npos ? 0 : started), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("1=1"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir.path / "never.kes"));
    }
    // --open of the same files fails as well.
    for (const char* file : {"missing.kes", "bad.kes", "refused.kes", "cut.dxf"}) {
        Outcome r = batch(dir, {"--timeout", "60", "--open", file, "--save", "never.kes"});
        EXPECT_EQ(r.exit_code, 1) << file << "\n" << r.out;
        EXPECT_FALSE(fs::exists(dir.path / "never.kes"));
    }
}

// An answer the script gave is no failure, nor is a command with nothing to do: a No ends
// the command as in the window, a single edge's length is shown and Dist cancels, and Undo
// without a record does nothing.
TEST(BatchTool, AnAnswerTheScriptGaveIsNoFailure) {
    TestDir dir;
    const std::string square =
        "a = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); q = addpoint(10, 0, \"LINE\");\n"
        "addpoint(10, 10, \"LINE\"); t = addpoint(0, 10, \"LINE\");\n"
        "s = newselection(\"SEGMENT\"); select(s, a, p); select(s, a, q); sel_push(s);\n";
    const std::string globals = "object a;\npoint p, q, t;\nselection s, u;\n";
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> answers;
        const char* said;
    } cases[] = {
        {"No to closing the allowance",
         square + "var_push(0.5); var_push(1); u = newselection(\"SEGMENT\"); select(u, a, t); sel_push(u);"
                  " var_push(0.5); var_push(1); run_command(\"SeamAllowance\");",
         {"--no"}, "ask (no): Close the object?\nprompt: Done\n"},
        {"a single edge measured", square + "run_command(\"Dist\");", {}, "message: Section Length=10.000000\nprompt: *Cancel*\n"},
        {"Undo with no record", "run_command(\"Undo\");", {}, "prompt: Undo\nprompt: Done\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir.path / "case.mac", macro(c.body + "\nprompt(\"after\");", globals));
        std::vector<std::string> args = {"--timeout", "60"};
        args.insert(args.end(), c.answers.begin(), c.answers.end());
        args.insert(args.end(), {"--run", "case.mac"});
        Outcome r = batch(dir, args);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_TRUE(r.out.ends_with("prompt: after\n")) << r.out;
    }
}

// A 10 x 10 square whose first edge is the run; the width and the option are queued.
TEST(BatchTool, SeamAllowanceTakesItsDialogFromTheQueue) {
    TestDir dir;
    const std::string square =
        "a = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); q = addpoint(10, 0, \"LINE\");\n"
        "addpoint(10, 10, \"LINE\"); addpoint(0, 10, \"LINE\");\n"
        "s = newselection(\"SEGMENT\"); select(s, a, p); select(s, a, q); sel_push(s);\n";
    const std::string globals = "object a;\npoint p, q;\nselection s;\n";
    put(dir.path / "seam_probe.mac", macro(square + "var_push(0.5); var_push(2); run_command(\"SeamAllowance\");", globals));
    Outcome r = batch(dir, {"--timeout", "60", "--run", "seam_probe.mac", "--save", "x.kes"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string saved = slurp(dir.path / "x.kes");
    EXPECT_EQ(count(saved, "newobject("), 2u) << saved;
    for (const char* corner : {"addpoint(-0.500000,-0.500000,", "addpoint(10.500000,10.500000,"})
        EXPECT_NE(saved.find(corner), std::string::npos) << corner << "\n" << saved;

    // A set of the second point then the first is the one edge walked back, whatever the
    // answers to the questions.
    put(dir.path / "back.mac",
        macro("a = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); q = addpoint(10, 0, \"LINE\");\n"
              "addpoint(10, 10, \"LINE\"); addpoint(0, 10, \"LINE\");\n"
              "s = newselection(\"SEGMENT\"); select(s, a, q); select(s, a, p); sel_push(s);\n"
              "var_push(0.5); var_push(3); run_command(\"SeamAllowance\");",
              globals));
    for (const char* answer : {"--yes", "--no"}) {
        Outcome b = batch(dir, {"--timeout", "60", answer, "--run", "back.mac", "--save", "b.kes"});
        ASSERT_EQ(b.exit_code, 0) << answer << "\n" << b.out << b.err;
        const std::string back = slurp(dir.path / "b.kes");
        EXPECT_NE(back.find("addpoint(10.500000,-0.500000,\"LINE\");\r\n  addpoint(-0.500000,-0.500000,\"OPEN\");"),
                  std::string::npos)
            << answer << "\n" << back;
        EXPECT_EQ(count(back, "addpoint("), 6u) << answer << "\n" << back;
    }

    put(dir.path / "unscripted.mac", macro(square + "run_command(\"SeamAllowance\");", globals));
    Outcome u = batch(dir, {"--timeout", "60", "--run", "unscripted.mac", "--save", "u.kes"});
    EXPECT_EQ(u.exit_code, 1) << u.out << u.err;
    EXPECT_TRUE(u.out.ends_with("error: No scripted input left for: Seam Allowance\n")) << u.out;
    EXPECT_FALSE(fs::exists(dir.path / "u.kes"));
}

TEST(BatchTool, OpenDrawingReadsTheOlderTextFormat) {
    TestDir dir;
    put(dir.path / "old.drw", "Kestrune\nVIEW   1.5 2.5 20\nOBJECT 80 3 5 0 2 1 Front\nP      1 2 76\nX      3 4 79\n");
    put(dir.path / "open.mac", macro("r = open_drawing(\"old.drw\"); if (r) { prompt(\"read\"); }", "double r;\n"));
    Outcome r = batch(dir, {"--timeout", "60", "--run", "open.mac", "--save", "new.kes"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("prompt: read\n"), std::string::npos) << r.out;
    const std::string saved = slurp(dir.path / "new.kes");
    EXPECT_EQ(count(saved, "newobject("), 1u) << saved;
    EXPECT_NE(saved.find("addpoint(3.000000,4.000000"), std::string::npos) << saved;
}

TEST(BatchTool, RunMacroRunsTheFunctionWithTheCallersGlobals) {
    TestDir dir;
    put(dir.path / "a.mac", macro("x = 21; run_macro(\"b.mac\", \"twice\"); if (x == 42) { prompt(\"shared\"); }",
                                  "double x;\n"));
    put(dir.path / "b.mac", "\ntwice()\n{\n  x = x * 2;\n  prompt(\"in b\");\n}\n");
    Outcome r = batch(dir, {"--timeout", "60", "--run", "a.mac"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("prompt: in b\nprompt: shared\n"), std::string::npos) << r.out;
}

TEST(BatchTool, GridAndSnapModeChangeHeadlessAndTheSavedFileShowsThem) {
    TestDir dir;
    const std::string grid_off_again =
        "newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 1, \"OPEN\");\n"
        "run_command(\"ToggleGrid\"); run_command(\"ToggleGrid\");\n"
        "var_push(0.5); run_command(\"Grid\"); run_command(\"ToggleGrid\");\n";
    put(dir.path / "off.mac", macro(grid_off_again));
    // The grid snap switches the grid on, as in the window.
    put(dir.path / "snap.mac", macro(grid_off_again + "var_push(\"GRID\"); run_command(\"SnapMode\");"));
    struct Case {
        const char* file;
        const char* grid;
    };
    for (Case c : {Case{"off.mac", "grid(\"OFF\");"}, Case{"snap.mac", "grid(\"ON\");"}}) {
        Outcome r = batch(dir, {"--timeout", "60", "--run", c.file, "--save", "out.kes"});
        ASSERT_EQ(r.exit_code, 0) << c.file << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("append:  Grid On:\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("append:  Grid Off:\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("prompt: Grid set to  0.5 inches\n"), std::string::npos) << r.out;
        EXPECT_NE(slurp(dir.path / "out.kes").find(c.grid), std::string::npos) << c.file << "\n" << slurp(dir.path / "out.kes");
        EXPECT_EQ(r.out.find("append:  *Snap to grid* \n") != std::string::npos, c.file == std::string("snap.mac"))
            << r.out;
    }
}

TEST(BatchTool, AViewCommandThatNeedsAScreenFailsTheRunWithItsReason) {
    TestDir dir;
    put(dir.path / "zoom.mac", macro("run_command(\"ZoomAll\"); prompt(\"after\");"));
    Outcome r = batch(dir, {"--timeout", "60", "--run", "zoom.mac", "--save", "z.kes"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("error: Not available without a window: ZoomAll\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("prompt: after"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.path / "z.kes"));
}

TEST(BatchTool, AFifoIsRefusedAtOnce) {
    TestDir dir;
    ASSERT_EQ(::mkfifo((dir.path / "x.kes").c_str(), 0600), 0);
    Outcome r = batch(dir, {"--timeout", "20", "--open", "x.kes"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Can't load file: not a regular file"), std::string::npos) << r.out;
}


// The tool started under `ulimit -s 1024`: a run that recursed as deep as its input
// would crash there.
Outcome batch_on_small_stack(const TestDir& dir, std::vector<std::string> args) {
    struct rlimit old {};
    ::getrlimit(RLIMIT_STACK, &old);
    struct rlimit small = old;
    small.rlim_cur = 1 << 20;
    ::setrlimit(RLIMIT_STACK, &small);
    Outcome r = batch(dir, std::move(args));
    ::setrlimit(RLIMIT_STACK, &old);
    return r;
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Deep text is bounded by the run's memory budget, not by the machine's stack: it runs to
// its end on a small stack; a macro that runs itself ends with a macro error.
TEST(BatchTool, DeepTextRunsAndSelfRunningMacrosEndWithAMacroError) {
    TestDir dir;
    put(dir.path / "s.kes", "\ndouble x;\nmain()\n{\n  x = " + repeat("sqrt(", 10000) + "1" + repeat(")", 10000) + ";\n}\n");
    put(dir.path / "p.kes",
        "\ndouble x;\nf()\n{\n x = " + repeat("(", 9000) + "1" + repeat(")", 9000) + ";\n}\nmain()\n{\n f();\n}\n");
    put(dir.path / "self.kes", "\nmain()\n{\n run_macro(\"self.kes\", \"main\");\n}\n");
    struct Case {
        const char* step;
        const char* file;
        const char* line;  // nullptr: runs to its end
    } cases[] = {{"--open", "s.kes", nullptr}, {"--open", "p.kes", nullptr}, {"--run", "s.kes", nullptr}, {"--run", "self.kes", "4"}};
    for (const Case& c : cases) {
        Outcome r = batch_on_small_stack(dir, {"--timeout", "120", c.step, c.file});
        if (!c.line) {
            EXPECT_EQ(r.exit_code, 0) << c.file << "\n" << r.out.substr(0, 400) << r.err.substr(0, 2000);
            continue;
        }
        EXPECT_EQ(r.exit_code, 1) << c.file << r.err;
        EXPECT_NE(r.out.find(std::string("not enough memory to run this macro in line ") + c.line), std::string::npos)
            << c.file << "\n" << r.out.substr(0, 400) << r.err.substr(0, 2000);
    }
}

TEST(BatchTool, ADrawingBeingOpenedStartsNoCommandMacroOrDrawing) {
    TestDir dir;
    const std::string start = "\nobject o;\nmain()\n{\n o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 1, \"OPEN\");\n ";
    struct Case {
        const char* call;
        const char* name;
    } cases[] = {{"run_command(\"Save\");", "run_command"},
                 {"run_command(\"Quit\");", "run_command"},
                 {"run_macro(\"d.kes\", \"main\");", "run_macro"},
                 {"open_drawing(\"old.drw\");", "open_drawing"},
                 {"new_drawing();", "new_drawing"}};
    put(dir.path / "old.drw", "Kestrune\nVIEW   1.5 2.5 20\n");
    for (const Case& c : cases) {
        const std::string text = start + c.call + "\n}\n";
        put(dir.path / "d.kes", text);
        Outcome r = batch(dir, {"--timeout", "60", "--open", "d.kes"});
        EXPECT_EQ(r.exit_code, 1) << c.call << r.out << r.err;
        EXPECT_NE(r.out.find(std::string(c.name) + " is not available in a drawing or library\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("parameter error in line 6"), std::string::npos) << r.out;
        EXPECT_EQ(slurp(dir.path / "d.kes"), text);
        EXPECT_FALSE(fs::exists(dir.path / "d.bak")) << c.call;
        // The Macro command's way in keeps them.
        if (std::string(c.name) == "run_command") {
            Outcome m = batch(dir, {"--timeout", "60", "--run", "d.kes"});
            EXPECT_EQ(m.out.find("not available in a drawing"), std::string::npos) << m.out;
        }
    }
}

// The batch tool is the whole program: what the window warns of at start (an install
// folder that is not there, a config folder found without HOME) comes first, as warning
// lines, and changes no exit code.
TEST(BatchTool, WhatTheWindowWarnsOfAtStartComesFirst) {
    struct Env {
        std::string name, old;
        bool had;
        Env(const char* n, const char* v) : name(n) {
            const char* o = std::getenv(n);
            had = o != nullptr;
            if (o) old = o;
            if (v) ::setenv(n, v, 1);
            else ::unsetenv(n);
        }
        ~Env() {
            if (had) ::setenv(name.c_str(), old.c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    };
    TestDir dir;
    const fs::path here = fs::canonical(dir.path);
    fs::create_directories(here / "installed");
    put(dir.path / "txt.mac", macro("var_push(\"Hi\"); var_push(1); var_push(0); run_command(\"Text\");"));
    put(dir.path / "ok.mac", macro("prompt(\"fine\");"));
    const std::string missing = "warning: The install folder " + (here / "nonexistent").string() +
                                " does not exist: no fonts, tool-button pictures or help.  Can't draw text!!\n";
    const std::string no_home =
        "warning: HOME is not set: the settings are kept in " + (here / ".config" / "kestrune").string() + "\n";
    const struct {
        const char* what;
        const char* install;
        bool home;
        const char* run;
        int exit_code;
        std::string first;  // the lines before the first step's
    } cases[] = {
        {"a missing install folder", "nonexistent", true, "txt.mac", 1, missing},
        {"the same, the run fine", "nonexistent", true, "ok.mac", 0, missing},
        {"an install folder that is there", "installed", true, "ok.mac", 0, ""},
        {"no HOME", "installed", false, "ok.mac", 0, no_home},
        {"no HOME, no install folder", "nonexistent", false, "txt.mac", 1, no_home + missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Env install("KESTRUNE_INSTALL_DIR", c.install);
        Env xdg("XDG_CONFIG_HOME", c.home ? (here / "config").c_str() : nullptr);
        std::optional<Env> home;
        if (!c.home) home.emplace("HOME", nullptr);
        Outcome r = batch(dir, {"--click", "1,1", "--run", c.run});
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_EQ(r.out.substr(0, c.first.size()), c.first) << r.out;
        EXPECT_EQ(r.out.find("warning:", c.first.size()), std::string::npos) << r.out;
        if (c.exit_code == 1) {
            const std::string last = "Can't draw text.  No font files (*.CHR) available.\n";
            EXPECT_TRUE(r.out.ends_with(last)) << r.out;
        }
    }
}

}  // namespace

namespace {

// A merged drawing's program that waits for a click nobody gives: it prints its line and
// goes on, and so does the macro that merged it, at once (it used to spin until killed).
TEST(BatchTool, AReceivedProgramThatWaitsNeverHoldsTheTool) {
    TestDir dir;
    put(dir.path / "base.kes", macro("o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 0, \"OPEN\");",
                                     "object o;\n"));
    put(dir.path / "mdbg.kes", macro("o = newobject(\"POLY\"); addpoint(100, 100, \"LINE\"); addpoint(101, 100, \"LINE\");"
                                     " debug(r); prompt(\"merged after debug\");",
                                     "object o;\ndouble r;\n"));
    put(dir.path / "drv.mac", macro("var_push(\"mdbg.kes\"); run_command(\"Merge\"); prompt(\"caller after merge\");"));
    // base.kes is saved under its name before the Open
    put(dir.path / "open.mac", macro("var_push(\"mdbg.kes\"); run_command(\"Open\"); prompt(\"caller after open\");"));
    Outcome m = batch(dir, {"--timeout", "20", "--open", "base.kes", "--run", "drv.mac"});
    EXPECT_EQ(m.exit_code, 0) << m.out << m.err;
    EXPECT_NE(m.out.find("prompt: r=0\nprompt: merged after debug\n"), std::string::npos) << m.out;
    EXPECT_NE(m.out.find("prompt: caller after merge\n"), std::string::npos) << m.out;
    Outcome o = batch(dir, {"--timeout", "20", "--open", "base.kes", "--run", "open.mac"});
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("prompt: r=0\nprompt: merged after debug\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("prompt: caller after open\n"), std::string::npos) << o.out;
}

// What a received file prints is shown, never obeyed: no control character but the tab
// reaches the terminal, whoever printed it.
TEST(BatchTool, WhatAReceivedFilePrintsIsShownNotObeyed) {
    TestDir dir;
    put(dir.path / "esc.kes", macro("prompt(\"A\x1b]0;PWNED\x07" "B\x1b[2J\x1b[31mred\");"
                                    " prompt(\"tab\there, del\x7f, csi \xc2\x9b" "1m, \xc3\xa9t\xc3\xa9\");"));
    Outcome r = batch(dir, {"--open", "esc.kes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("prompt: A\\x1B]0;PWNED\\x07B\\x1B[2J\\x1B[31mred\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\there, del\\x7F, csi \\x9B1m, \xc3\xa9t\xc3\xa9\n"), std::string::npos) << r.out;
    for (const std::string* text : {&r.out, &r.err})
        for (char c : *text) {
            const auto u = static_cast<unsigned char>(c);
            EXPECT_FALSE((u < 0x20 && c != '\n' && c != '\t') || u == 0x7f) << static_cast<int>(u);
        }
    Outcome bad = batch(dir, {"--click", "\x1b[2J"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("not \"\\x1B[2J\""), std::string::npos) << bad.err;
}

// A client's measurement table sets its measurements and nothing else: the drawing and
// the files it names stay byte for byte as they were.
TEST(BatchTool, AMeasurementTableOnlySetsItsMeasurements) {
    TestDir dir;
    std::string six;
    for (int i = 0; i < 6; ++i)
        six += "o = newobject(\"POLY\"); addpoint(" + std::to_string(i) + ", 0, \"LINE\"); addpoint(" +
               std::to_string(i) + ", 1, \"OPEN\");\n";
    put(dir.path / "base.kes", macro(six, "object o;\n"));
    put(dir.path / "victim.kes", macro(six, "object o;\n"));
    const std::string base = slurp(dir.path / "base.kes"), victim = slurp(dir.path / "victim.kes");
    put(dir.path / "people.tbl",
        "\ndouble chest, waist;\nselection s;\nobject o;\nTjane_doe() { chest = 36; waist = 28; s = newselection(\"OBJECT\");"
        " o = first_obj(); while (o != 0) { select(s, o); o = next_obj(o); } sel_push(s); run_command(\"Erase\");"
        " var_push(\"victim.kes\"); run_command(\"SaveAs\"); }\n");
    put(dir.path / "user.mac", macro("var_push(\"people.tbl\"); var_push(\"Jane Doe\"); r = read_table(); debug(chest);",
                                     "double chest, r;\n"));
    Outcome r = batch(dir, {"--yes", "--open", "base.kes", "--run", "user.mac"});
    EXPECT_NE(r.out.find("prompt: chest=36\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Erased"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("backup"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(dir.path / "base.kes"), base);
    EXPECT_EQ(slurp(dir.path / "victim.kes"), victim);
    EXPECT_FALSE(fs::exists(dir.path / "victim.bak"));
}

// A failure says why, its reason last, and no "Done" stands before a command has done its work.
TEST(BatchTool, EveryFailureSaysWhyWithNoDoneBeforeIt) {
    TestDir dir;
    put(dir.path / "draw.mac", macro("o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 1, \"OPEN\");",
                                     "object o;\n"));
    // a name with no stem is no file name: nothing is written
    fs::create_directories(dir.path / "sub");
    for (const char* name : {".kes", " .kes", ".dxf", ".dlp", "sub/.kes", "..kes"}) {
        SCOPED_TRACE(name);
        Outcome r = batch(dir, {"--run", "draw.mac", "--save", name});
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_NE(r.out.find(std::string("error: Not a file name for --save: ") + name + "\n"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir.path / name));
        EXPECT_FALSE(fs::exists(dir.path / (std::string(name) + ".kes")));
    }
    EXPECT_EQ(batch(dir, {"--run", "draw.mac", "--save", "a.kes"}).exit_code, 0) << "a stem of one letter is a name";

    // the Macro command's macro runs after the command: no "Done" before its error
    put(dir.path / "div.mac", "\ndouble z;\nmain()\n{\n  prompt(\"dividing\");\n  z = 1 / 0;\n}\n");
    put(dir.path / "run.mac", macro("var_push(\"div.mac\"); run_command(\"Macro\");"));
    Outcome m = batch(dir, {"--run", "run.mac"});
    EXPECT_EQ(m.exit_code, 1) << m.out;
    const std::size_t error = m.out.find("value out of range in line 6");
    ASSERT_NE(error, std::string::npos) << m.out;
    EXPECT_EQ(m.out.find("prompt: Done\n"), std::string::npos) << m.out;

    // the dimension settings are lengths of the display unit, all three
    put(dir.path / "dims.mac", macro("var_push(5); run_command(\"Units\");"
                                     " var_push(2.54); var_push(2.54); var_push(2.54); run_command(\"DimSettings\");"));
    Outcome d = batch(dir, {"--run", "dims.mac"});
    EXPECT_EQ(d.exit_code, 0) << d.out;
    EXPECT_NE(d.out.find("prompt: Text size 1 Line Offset 1 Arrow Size 1\n"), std::string::npos) << d.out;
}

}  // namespace
