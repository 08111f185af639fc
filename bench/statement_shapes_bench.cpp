// Control statements as the bodies of others, without braces: an insertion sort of 3,000
// ending with the common check, with and without braces round the checked statement, and
// the shapes that still run from their text (README), each compiled and from the text.
// Arg 1 compiles where the text allows it, arg 0 always runs from the text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>

#include "bench/growth.h"
#include "macro/run.h"
#include "platform/reporting.h"

namespace {

std::string sort_program(bool braces) {
    std::string check = braces ? "{ if (a[i - 1] > a[i]) ok = 0; }" : "if (a[i - 1] > a[i]) ok = 0;";
    return "\ndouble a[3001], i, j, k, ok;\n"
           "main()\n{\n"
           " for (i = 1; i <= 3000; i = i + 1) a[i] = (i * 7919) % 3001;\n"
           " for (i = 2; i <= 3000; i = i + 1) {\n"
           "  k = a[i];\n  j = i - 1;\n"
           "  while ((j > 0) && (a[j] > k)) { a[j + 1] = a[j]; j = j - 1; }\n"
           "  a[j + 1] = k;\n"
           " }\n"
           " ok = 1;\n"
           " for (i = 2; i <= 3000; i = i + 1) " + check + "\n}\n";
}

// A loop of 200,000 passes whose body holds the shape.
std::string shape_program(const std::string& shape) {
    return "\ndouble i, j, n, r;\n"
           "main()\n{\n"
           " for (i = 0; i < 200000; i = i + 1) {\n  " + shape + "\n }\n}\n";
}

// False, with the benchmark marked, when the program does not load or stops with an error.
bool run_macro(benchmark::State& state, std::string program, bool compile) {
    kes::RecordingReporter reporter;
    kes::MacroClass run(reporter);
    run.limits().compile = compile;
    if (!run.begin_text(std::move(program), "main")) {
        state.SkipWithError("macro did not load");
        return false;
    }
    int r = -1;
    while (r == -1) r = run.run_slice();
    if (r != 1) {
        state.SkipWithError("macro stopped with an error");
        return false;
    }
    return true;
}

void BM_InsertionSortCheckBraced(benchmark::State& state) {
    for (auto _ : state)
        if (!run_macro(state, sort_program(true), state.range(0) != 0)) return;
}
BENCHMARK(BM_InsertionSortCheckBraced)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InsertionSortCheckBraceless(benchmark::State& state) {
    for (auto _ : state)
        if (!run_macro(state, sort_program(false), state.range(0) != 0)) return;
}
BENCHMARK(BM_InsertionSortCheckBraceless)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The shapes that run from their text: a dangling else, a for or a do as the body of an if
// or a loop, an else if as the body of a loop, and two brace-less nested ifs in a row.
const char* const kTextShapes[] = {
    "if (i) if (j) n = 1; else n = 2;",
    "if (i) for (j = 0; j < 1; j = j + 1) n = n + 1;",
    "if (i) do n = n + 1; while (n < 0);",
    "j = 0; while (j < 1) if (n) r = 1; else if (r) n = 1; else j = 1;",
    "if (i) if (n) r = 1;\n  if (r) if (n) j = 1;",
};

void BM_ShapeFromText(benchmark::State& state) {
    std::string program = shape_program(kTextShapes[state.range(0)]);
    state.SetLabel(kTextShapes[state.range(0)]);
    for (auto _ : state)
        if (!run_macro(state, program, state.range(1) != 0)) return;
}
BENCHMARK(BM_ShapeFromText)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A brace-less nested if just before a closing brace, after a loop of 2,000,000 passes and
// inside it, against the same with braces: the function runs compiled all the same, so
// each must stay within 4 times its braced form (CPU time, best of three).
std::string nested_if_program(bool braces, bool inside) {
    const std::string shape = braces ? "if (c > 0) { if (c > 1) { if (c > 2) d = 1; } }"
                                     : "if (c > 0) { if (c > 1) if (c > 2) d = 1; }";
    return "\ndouble i, c, d;\nmain()\n{\n c = 3;\n for (i = 0; i < 2000000; i = i + 1) {\n  d = d + 1;" +
           (inside ? "\n  " + shape : std::string()) + "\n }\n" + (inside ? std::string() : " " + shape + "\n") + "}\n";
}

void BM_NestedIfBeforeABrace(benchmark::State& state) {
    const bool inside = state.range(0) != 0;
    double best[2] = {1e9, 1e9};
    for (auto _ : state) {
        for (int braces = 0; braces < 2; ++braces)
            for (int round = 0; round < 3; ++round) {
                const double t0 = kes::bench::cpu_seconds();
                if (!run_macro(state, nested_if_program(braces != 0, inside), true)) return;
                best[braces] = std::min(best[braces], kes::bench::cpu_seconds() - t0);
            }
    }
    state.counters["ms_braceless"] = best[0] * 1e3;
    state.counters["ms_braced"] = best[1] * 1e3;
    state.counters["ratio"] = best[0] / best[1];
    if (best[0] > 4 * best[1])
        kes::bench::fail_gate(state, inside ? "NestedIfBeforeABrace/inside" : "NestedIfBeforeABrace/after",
                              "the brace-less form took " + std::to_string(best[0] / best[1]) + " times the braced one");
}
BENCHMARK(BM_NestedIfBeforeABrace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
