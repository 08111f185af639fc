// One million loop iterations of arithmetic and a user function call, in the macro
// language and, when Debian's lua5.4 is installed, the same loop in Lua for comparison.
#include <benchmark/benchmark.h>

#include "bench/growth.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "macro/run.h"
#include "platform/reporting.h"

namespace {

const char* kLoop =
    "\ndouble i, s;\n"
    "f(double x)\n{\n return x * 2 + 1;\n}\n"
    "main()\n{\n"
    " i = 0;\n s = 0;\n"
    " while (i < 1000000) {\n"
    "  s = s + f(i) / 3;\n"
    "  i = i + 1;\n"
    " }\n"
    "}\n";

// Runs the program's main to its end; false, with the benchmark marked, when it does not
// load or stops with an error.
bool run_macro(benchmark::State& state, std::string program) {
    kes::RecordingReporter reporter;
    kes::MacroClass run(reporter);
    if (!run.begin_text(std::move(program), "main")) {
        kes::bench::fail_case(state, "macro did not load");
        return false;
    }
    int r = -1;
    while (r == -1) r = run.run_slice();
    if (r != 1) {
        kes::bench::fail_case(state, "macro stopped with an error");
        return false;
    }
    return true;
}

void BM_MacroLoopMillion(benchmark::State& state) {
    for (auto _ : state)
        if (!run_macro(state, kLoop)) return;
}
BENCHMARK(BM_MacroLoopMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// A declaration inside a loop pushes a fresh record on every pass; lookups must not slow
// down with them (target: 300,000 passes under 1 s).
void BM_MacroLocalInLoop(benchmark::State& state) {
    std::string program = "\ndouble i, s;\nmain()\n{\n for (i = 0; i < " + std::to_string(state.range(0)) +
                          "; i = i + 1)\n {\n  double t;\n  t = i;\n  s = s + t;\n }\n}\n";
    for (auto _ : state)
        if (!run_macro(state, program)) return;
}
BENCHMARK(BM_MacroLocalInLoop)->Arg(10000)->Arg(40000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(3);

const char* kLua =
    "local function f(x) return x * 2 + 1 end "
    "local i, s = 0, 0 "
    "while i < 1000000 do s = s + f(i) / 3; i = i + 1 end";

void BM_LuaLoopMillion(benchmark::State& state) {
    if (std::system("command -v lua5.4 >/dev/null 2>&1") != 0) {
        state.SkipWithError("lua5.4 is not installed");
        return;
    }
    std::string cmd = std::string("lua5.4 -e '") + kLua + "'";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            kes::bench::fail_case(state, "lua5.4 failed");
            return;
        }
    }
}
BENCHMARK(BM_LuaLoopMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
