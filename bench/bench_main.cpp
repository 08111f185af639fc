// kes_bench [data folder] [--language-only | --cases-only] [--benchmark_...]: the marker
// table, the macro interpreter against Lua and Python, then the Google Benchmark cases.
// Strip-packing instances are read only from a folder named on the command line.
// --language-only prints the language table alone, --cases-only runs the Google Benchmark
// cases alone; --help and --benchmark_list_tests answer without running the tables.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "bench/growth.h"
#include "bench/language_bench.h"
#include "bench/marker_bench.h"

int main(int argc, char** argv) {
    std::filesystem::path folder;
    std::vector<char*> rest{argv[0]};
    bool language_only = false, cases_only = false, tables = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--language-only") language_only = true;
        else if (a == "--cases-only") cases_only = true;
        else if (a.starts_with("--")) rest.push_back(argv[i]);
        else folder = a;
        if (a == "--help") std::printf("usage: kes_bench [data folder] [--language-only] [--benchmark_...]\n");
        if (a == "--help" || (a.starts_with("--benchmark_list_tests") && !a.ends_with("=false") && !a.ends_with("=0")))
            tables = false;
    }
    if (language_only && tables) {
        kes::bench::run_language_table(5);
        return 0;
    }
    if (tables && !cases_only) {
        kes::bench::run_marker_table(folder);
        kes::bench::run_language_table(5);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A gate that failed fails the run; a case skipped for want of data does not.
    if (const std::string& failed = kes::bench::failed_gates(); !failed.empty()) {
        std::fprintf(stderr, "failed gates:\n%s", failed.c_str());
        return 1;
    }
    return 0;
}
