// The macro interpreter side by side with Lua 5.4 and CPython on the same four programs:
// a numeric loop with a user function call, string building with the text built-ins,
// filling and summing a large array, and the macro benchmark's loop. Each runs long
// enough that Lua takes about half a second or more. Printed as a table with the ratios.
// Times are CPU seconds (user and system), best of a few runs: on a shared machine the
// wall clock measures the neighbours as much as the programs.
#include "bench/language_bench.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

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

// The program goes into a file: no quoting of it on a command line.
std::optional<double> time_program(const char* interpreter, const std::string& text, const char* ext) {
    std::string file = std::string("/tmp/kes_language_bench.") + ext;
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    } else {
        return std::nullopt;
    }
    std::string cmd = std::string(interpreter) + " " + file + " >/dev/null 2>&1";
    double t0 = cpu_seconds(RUSAGE_CHILDREN);
    int rc = std::system(cmd.c_str());
    double s = cpu_seconds(RUSAGE_CHILDREN) - t0;
    std::remove(file.c_str());
    if (rc != 0) return std::nullopt;
    return s;
}

bool have(const char* interpreter) {
    std::string cmd = std::string("command -v ") + interpreter + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Best of `n`: the least disturbed run.
template <typename F>
std::optional<double> best_of(int n, F&& f) {
    std::optional<double> best;
    for (int i = 0; i < n; ++i) {
        std::optional<double> t = f();
        if (!t) return std::nullopt;
        if (!best || *t < *best) best = t;
    }
    return best;
}

void cell(std::optional<double> t) {
    if (t) std::printf(" %9.3f", *t);
    else std::printf(" %9s", "-");
}

void ratio(std::optional<double> a, std::optional<double> b) {
    if (a && b && *b > 0) std::printf(" %8.2f", *a / *b);
    else std::printf(" %8s", "-");
}

}  // namespace

void run_language_table(int repeats) {
    const bool lua = have("lua5.4"), python = have("/usr/bin/python3");
    std::printf("\nMacro interpreter against lua5.4 and /usr/bin/python3 (CPU seconds, best of %d; ratio = macro / other)\n",
                repeats);
    std::printf("%-22s %9s %9s %9s %8s %8s\n", "program", "macro", "lua5.4", "python3", "m/lua", "m/py");
    for (const Program& p : programs()) {
        std::optional<double> m = best_of(repeats, [&] { return time_macro(p.macro); });
        std::optional<double> l, y;
        if (lua) l = best_of(repeats, [&] { return time_program("lua5.4", p.lua, "lua"); });
        if (python) y = best_of(repeats, [&] { return time_program("/usr/bin/python3", p.python, "py"); });
        std::printf("%-22s", p.name);
        cell(m);
        cell(l);
        cell(y);
        ratio(m, l);
        ratio(m, y);
        std::printf("\n");
        std::fflush(stdout);
    }
}

}  // namespace kes::bench
