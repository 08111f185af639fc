#include <benchmark/benchmark.h>

#include <vector>

#include "model/lists.h"

// Appending walks to the tail: a grading arrow's 24 entries is the usual size.
static void BM_AppendGradingEntries(benchmark::State& state) {
    std::vector<int> items(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        kes::TISDoubleListImp<int> list;
        for (auto& i : items) list.add(&i);
        benchmark::DoNotOptimize(list.head());
    }
}
BENCHMARK(BM_AppendGradingEntries)->Arg(24)->Arg(1000);
