// kes_bench [data folder] [--benchmark_...]: the marker table first, then the
// Google Benchmark cases. The folder of strip-packing instances defaults to
// ../shared/bench-data/, beside the project's root when run from there.
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "bench/marker_bench.h"

int main(int argc, char** argv) {
    std::filesystem::path folder = "../shared/bench-data/";
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.starts_with("--")) rest.push_back(argv[i]);
        else folder = a;
    }
    kes::bench::run_marker_table(folder);
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
