// The macro interpreter side by side with Lua 5.4 and CPython on the same programs: a
// numeric loop with a user function call, string building with the text built-ins,
// filling and summing a large array, the macro benchmark's loop, a 6-million-element
// array, formatted names built digit by digit, and fib with nested calls. Each is written
// as its language is usually written. Printed as a table with the ratios.
// Times are CPU seconds (user and system), the median of a few rounds; each round runs
// the macro, Lua and Python one after another, so a busy spell of a shared machine falls
// on all three alike.
#include "bench/language_bench.h"

#include <sched.h>
#include <sys/resource.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "macro/run.h"
#include "platform/reporting.h"

namespace kes::bench {

namespace {

// Records nothing, so the run measures the interpreter alone.
class SilentReporter : public Reporter {
public:
    void show_prompt(std::string_view) override {}
    void append_prompt(std::string_view) override {}
    void show_error(std::string_view t) override { std::fprintf(stderr, "macro error: %.*s\n", int(t.size()), t.data()); }
    void show_message(std::string_view t) override { std::fprintf(stderr, "macro: %.*s\n", int(t.size()), t.data()); }
    bool ask_yes_no(std::string_view) override { return false; }
    YesNoCancel ask_yes_no_cancel(std::string_view) override { return YesNoCancel::cancel; }
};

struct Program {
    const char* name;
    std::string macro;
    std::string lua;
    std::string python;
};

std::vector<Program> programs() {
    std::vector<Program> p;
    p.push_back({"numeric loop + call",
                 "\ndouble i, s;\nf(double x)\n{\n return x * 0.5 + 1;\n}\nmain()\n{\n i = 0;\n s = 0;\n"
                 " while (i < 22000000) {\n  s = s + f(i);\n  i = i + 1;\n }\n}\n",
                 "local function f(x) return x * 0.5 + 1 end\nlocal i, s = 0, 0\n"
                 "while i < 22000000 do s = s + f(i); i = i + 1 end\n",
                 "def f(x):\n    return x * 0.5 + 1\ndef main():\n    i = 0\n    s = 0\n"
                 "    while i < 22000000:\n        s = s + f(i)\n        i = i + 1\nmain()\n"});
    p.push_back({"string building",
                 "\nchar a[16], b[16];\ndouble i, n;\nmain()\n{\n strcpy(b, \"kes5\");\n"
                 " for (i = 0; i < 9000000; i = i + 1) {\n  strcpy(a, \"kes\");\n  a[3] = '0' + i % 10;\n"
                 "  a[4] = 0;\n  if (strcmp(a, b) == 0) { n = n + 1; }\n }\n}\n",
                 "local b, n = \"kes5\", 0\nfor i = 0, 8999999 do\n local a = \"kes\" .. string.char(48 + i % 10)\n"
                 " if a == b then n = n + 1 end\nend\n",
                 "def main():\n    b = 'kes5'\n    n = 0\n    for i in range(9000000):\n"
                 "        a = 'kes' + chr(48 + i % 10)\n        if a == b:\n            n += 1\nmain()\n"});
    p.push_back({"array fill and sum",
                 "\ndouble v[2000000];\ndouble i, r, s;\nmain()\n{\n for (r = 0; r < 17; r = r + 1) {\n"
                 "  for (i = 0; i < 2000000; i = i + 1) { v[i] = i * 0.5; }\n  s = 0;\n"
                 "  for (i = 0; i < 2000000; i = i + 1) { s = s + v[i]; }\n }\n}\n",
                 "local v = {}\nlocal s = 0\nfor r = 1, 17 do\n for i = 0, 1999999 do v[i] = i * 0.5 end\n s = 0\n"
                 " for i = 0, 1999999 do s = s + v[i] end\nend\n",
                 "def main():\n    v = [0.0] * 2000000\n    for r in range(17):\n        for i in range(2000000):\n"
                 "            v[i] = i * 0.5\n        s = 0\n        for i in range(2000000):\n"
                 "            s = s + v[i]\nmain()\n"});
    p.push_back({"macro bench loop x24",
                 "\ndouble i, s, r;\nf(double x)\n{\n return x * 2 + 1;\n}\nmain()\n{\n for (r = 0; r < 24; r = r + 1) {\n"
                 "  i = 0;\n  s = 0;\n  while (i < 1000000) {\n   s = s + f(i) / 3;\n   i = i + 1;\n  }\n }\n}\n",
                 "local function f(x) return x * 2 + 1 end\nfor r = 1, 24 do\n local i, s = 0, 0\n"
                 " while i < 1000000 do s = s + f(i) / 3; i = i + 1 end\nend\n",
                 "def f(x):\n    return x * 2 + 1\ndef main():\n    for r in range(24):\n        i = 0\n        s = 0\n"
                 "        while i < 1000000:\n            s = s + f(i) / 3\n            i = i + 1\nmain()\n"});
    p.push_back({"6M array fill and sum",
                 "\ndouble a[6000000];\ndouble i, s;\nmain()\n{\n for (i = 0; i < 6000000; i = i + 1) { a[i] = i * 0.5; }\n"
                 " s = 0;\n for (i = 0; i < 6000000; i = i + 1) { s = s + a[i]; }\n}\n",
                 "local a = {}\nfor i = 0, 5999999 do a[i] = i * 0.5 end\nlocal s = 0\n"
                 "for i = 0, 5999999 do s = s + a[i] end\n",
                 "def main():\n    a = [0.0] * 6000000\n    for i in range(6000000):\n        a[i] = i * 0.5\n"
                 "    s = 0\n    for i in range(6000000):\n        s = s + a[i]\nmain()\n"});
    // "piece-%d/%02d" of i / 100 and i % 100; the macro has no formatting, so it builds
    // the digits with % and / into char arrays.
    p.push_back({"2M formatted names",
                 "\nchar name[32], digits[16];\ndouble i, p, k, n, hits;\nmain()\n{\n"
                 " for (i = 0; i < 2000000; i = i + 1) {\n  strcpy(name, \"piece-\");\n  p = (i - i % 100) / 100;\n"
                 "  k = 0;\n  do {\n   digits[k] = '0' + p % 10;\n   p = (p - p % 10) / 10;\n   k = k + 1;\n  } while (p > 0);\n"
                 "  n = 6;\n  while (k > 0) {\n   k = k - 1;\n   name[n] = digits[k];\n   n = n + 1;\n  }\n"
                 "  name[n] = 47;\n  name[n + 1] = '0' + (i % 100 - i % 10) / 10;\n  name[n + 2] = '0' + i % 10;\n"
                 "  name[n + 3] = 0;\n  if (strcmp(name, \"piece-19999/99\") == 0) { hits = hits + 1; }\n }\n}\n",
                 "local hits = 0\nfor i = 0, 1999999 do\n local name = string.format(\"piece-%d/%02d\", i // 100, i % 100)\n"
                 " if name == \"piece-19999/99\" then hits = hits + 1 end\nend\n",
                 "def main():\n    hits = 0\n    for i in range(2000000):\n"
                 "        name = 'piece-%d/%02d' % (i // 100, i % 100)\n"
                 "        if name == 'piece-19999/99':\n            hits += 1\nmain()\n"});
    p.push_back({"fib(32) + sqrt",
                 // (a return stores the value and the function goes on to its end: hence the else)
                 "\ndouble r;\nfib(double n)\n{\n double f;\n if (n < 2) f = sqrt(n * n);\n"
                 " else f = fib(n - 1) + fib(n - 2);\n return f;\n}\nmain()\n{\n r = fib(32);\n}\n",
                 "local function fib(n)\n if n < 2 then return math.sqrt(n * n) end\n return fib(n - 1) + fib(n - 2)\nend\n"
                 "local r = fib(32)\n",
                 "import math\ndef fib(n):\n    if n < 2:\n        return math.sqrt(n * n)\n"
                 "    return fib(n - 1) + fib(n - 2)\nr = fib(32)\n"});
    return p;
}

double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

std::optional<double> time_macro(const std::string& text) {
    SilentReporter reporter;
    MacroClass run(reporter);
    double t0 = cpu_seconds(RUSAGE_SELF);
    if (!run.begin_text(text, "main")) return std::nullopt;
    int r = -1;
    while (r == -1) r = run.run_slice();
    if (r != 1) return std::nullopt;
    return cpu_seconds(RUSAGE_SELF) - t0;
}

// The program goes into a file of the run's own folder: no quoting of it on a command line.
std::optional<double> time_program(const std::filesystem::path& folder, const char* interpreter,
                                   const std::string& text, const char* ext) {
    std::filesystem::path file = folder / (std::string("program.") + ext);
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    } else {
        return std::nullopt;
    }
    std::string cmd = std::string(interpreter) + " '" + file.string() + "' >/dev/null 2>&1";
    double t0 = cpu_seconds(RUSAGE_CHILDREN);
    int rc = std::system(cmd.c_str());
    double s = cpu_seconds(RUSAGE_CHILDREN) - t0;
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (rc != 0) return std::nullopt;
    return s;
}

bool have(const char* interpreter) {
    std::string cmd = std::string("command -v ") + interpreter + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The middle one of the rounds; none when the program failed in any.
std::optional<double> median(std::vector<std::optional<double>> times) {
    std::vector<double> t;
    for (const std::optional<double>& x : times) {
        if (!x) return std::nullopt;
        t.push_back(*x);
    }
    if (t.empty()) return std::nullopt;
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void cell(std::optional<double> t) {
    if (t) std::printf(" %9.3f", *t);
    else std::printf(" %9s", "-");
}

void ratio(std::optional<double> a, std::optional<double> b) {
    if (a && b && *b > 0) std::printf(" %8.2f", *a / *b);
    else std::printf(" %8s", "-");
}

// The three languages share one processor for the whole table: on a shared machine some
// processors run well slower than others for a while, and a program that lands on one
// of them would be compared with another that did not.
class OneProcessor {
public:
    OneProcessor() {
        int cpu = sched_getcpu();
        if (cpu < 0 || sched_getaffinity(0, sizeof(old_), &old_) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    ~OneProcessor() {
        if (pinned_) sched_setaffinity(0, sizeof(old_), &old_);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t old_{};
    bool pinned_ = false;
};

}  // namespace

void run_language_table(int rounds) {
    OneProcessor pin;  // (the other languages' processes inherit it)
    const bool lua = have("lua5.4"), python = have("/usr/bin/python3");
    // A fresh folder of this run's own for the programs of the other languages.
    std::string pattern = (std::filesystem::temp_directory_path() / "kes_language_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "language table: can't make a temporary folder\n");
        return;
    }
    const std::filesystem::path folder = pattern;
    std::printf("\nMacro interpreter against lua5.4 and /usr/bin/python3 (CPU seconds, median of %d alternating rounds; "
                "ratio = macro / other)\n",
                rounds);
    std::printf("%-22s %9s %9s %9s %8s %8s\n", "program", "macro", "lua5.4", "python3", "m/lua", "m/py");
    for (const Program& p : programs()) {
        std::vector<std::optional<double>> m, l, y;
        for (int r = 0; r < rounds; ++r) {
            m.push_back(time_macro(p.macro));
            if (lua) l.push_back(time_program(folder, "lua5.4", p.lua, "lua"));
            if (python) y.push_back(time_program(folder, "/usr/bin/python3", p.python, "py"));
        }
        std::optional<double> mm = median(m), ml = median(l), my = median(y);
        std::printf("%-22s", p.name);
        cell(mm);
        cell(ml);
        cell(my);
        ratio(mm, ml);
        ratio(mm, my);
        std::printf("\n");
        std::fflush(stdout);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace kes::bench
