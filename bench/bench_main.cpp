// kes_bench [data folder] [--language-only | --cases-only] [--benchmark_...]: the marker
// table, the macro interpreter against Lua and Python, then the Google Benchmark cases. The
// folder of strip-packing instances defaults to ../shared/bench-data/, beside the project's
// root when run from there. --language-only prints the language table alone, --cases-only
// runs the Google Benchmark cases alone.
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "bench/language_bench.h"
#include "bench/marker_bench.h"

int main(int argc, char** argv) {
    std::filesystem::path folder = "../shared/bench-data/";
    std::vector<char*> rest{argv[0]};
    bool language_only = false, cases_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--language-only") language_only = true;
        else if (a == "--cases-only") cases_only = true;
        else if (a.starts_with("--")) rest.push_back(argv[i]);
        else folder = a;
    }
    if (language_only) {
        kes::bench::run_language_table(5);
        return 0;
    }
    if (!cases_only) {
        kes::bench::run_marker_table(folder);
        kes::bench::run_language_table(5);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
