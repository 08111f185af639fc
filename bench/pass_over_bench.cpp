// Passing over a long branch again and again: a recursion whose every level passes over
// the same deeply nested text (a false if around 1,000 or 2,000 nested ifs), until the
// call depth (2,000, as in the fuzz targets) stops it with error 188. The time should grow
// with the text, not with the text times the levels: 2,000 nested ifs at most 2.5 times
// 1,000. (Passed over anew at every level, 2,000 took 18 s.)
#include <benchmark/benchmark.h>

#include "bench/growth.h"

#include <string>

#include "macro/run.h"
#include "platform/reporting.h"

namespace {

std::string nested_ifs(int levels) {
    std::string p = "\ndouble x;\nmain()\n{\nif (x > 1) {\n";
    for (int i = 0; i < levels; ++i) p += "if (x < 1) {\n";
    for (int i = 0; i < levels; ++i) p += "}\n";
    p += "}\nmain();\n}\n";
    return p;
}

void BM_MacroPassOverNestedIfs(benchmark::State& state) {
    const std::string program = nested_ifs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kes::RecordingReporter reporter;
        kes::MacroClass run(reporter);
        run.limits().max_call_depth = 2000;
        if (!run.begin_text(program, "main")) {
            kes::bench::fail_case(state, "macro did not load");
            return;
        }
        int r = -1;
        while (r == -1) r = run.run_slice();
        if (r != -2 || run.error_code() != kes::kErrMemory) {
            kes::bench::fail_case(state, "the recursion did not end with error 188");
            return;
        }
    }
}
BENCHMARK(BM_MacroPassOverNestedIfs)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
