// Drawings of many symbols: a saved drawing of n symbols, each of one line and inserted
// once, opened again; and a macro that defines n symbols under names of the program's
// choosing. Each at four sizes, each four times the one before (bench/growth.h).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/growth.h"
#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "platform/reporting.h"

namespace {

using namespace kes;
using kes::bench::cpu_seconds;

// Four sizes, each four times the one before, each run kRounds times by growth_case.
constexpr std::array<int, 4> kSymbols = {500, 2000, 8000, 32000};
constexpr int kRounds = 2;

// Walks the linked list of symbols from first_symbol; an empty list gives 0.
int symbol_count(const Drawing& d) {
    int n = 0;
    for (const block* b = d.first_symbol; b; b = b->next) ++n;
    return n;
}

// The saved text of n symbols of one line each, each inserted once.
std::string many_symbols_text(int n) {
    RecordingReporter r;
    BatchSession session(r);
    Drawing& d = session.drawing;
    for (int i = 0; i < n; ++i) {
        object* line = append_new_object(d, kClassOutline);
        // A line from (0, i) to (1, i): the inner vertex is added first and its result is passed
        // to the open end point.
        add_point(line, 1, i, kPointOpen, add_point(line, 0, i, kPointVertex));
        // Any result other than 1 gives empty text, which the caller reports as not saved.
        if (make_symbol_def(d, {line}, "S" + std::to_string(i), 0, 0, nullptr) != 1) return {};
        destroy_object(d, line);
    }
    for (block* b = d.first_symbol; b; b = b->next) {
        object* o = append_new_object(d, kClassOutline);
        add_point(o, 0, 0, kPointVertex);
        auto rec = std::make_unique<instance_data>();
        rec->scale_x = rec->scale_y = 1;
        rec->definition = b;
        o->data()->set_kind(kKindInsert);
        o->data()->set_insertion(std::move(rec));
    }
    // A failed write also gives empty text.
    return native_drawing_text(d, NativeView{}).value_or("");
}

void BM_ManySymbolsOpenedAgain(benchmark::State& st) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kes-many-symbols-bench.kes";
    bench::growth_case(st, "ManySymbolsOpenedAgain", kSymbols, kRounds, [&](int n, std::string& failed) {
        const std::string text = many_symbols_text(n);
        if (text.empty() || !(std::ofstream(file, std::ios::binary) << text)) {
            failed = "not saved";
            return -1.0;
        }
        RecordingReporter r;
        BatchSession session(r);
        const double t0 = cpu_seconds();
        const int opened = session.open_native(file);
        // Only open_native is timed; writing the file is not.
        const double t = cpu_seconds() - t0;
        if (opened != 1 || symbol_count(session.drawing) != n || session.drawing.object_count() != n) {
            failed = "not opened again with every symbol";
            return -1.0;
        }
        return t;
    });
    std::error_code ec;
    std::filesystem::remove(file, ec);
}
BENCHMARK(BM_ManySymbolsOpenedAgain)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MacroSymbolsNamedByTheProgram(benchmark::State& st) {
    // The macro makes one selected two-point object and calls symbol with an empty name n times;
    // success needs n symbols in the drawing.
    bench::growth_case(st, "MacroSymbolsNamedByTheProgram", kSymbols, kRounds, [](int n, std::string& failed) {
        RecordingReporter r;
        BatchSession session(r);
        const std::string program =
            "\nobject o;\nselection s;\ndouble i;\nmain()\n{\n o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\");"
            " addpoint(1, 0, \"OPEN\");\n s = newselection(\"OBJECT\"); select(s, o);\n i = 0;\n while (i < " +
            std::to_string(n) + ") {\n  symbol(s, \"\", 0, 0);\n  i = i + 1;\n }\n}\n";
        const double t0 = cpu_seconds();
        const int ran = session.run_text(program);
        const double t = cpu_seconds() - t0;
        if (ran != 1 || symbol_count(session.drawing) != n) {
            failed = "the macro stopped: " + std::to_string(ran);
            return -1.0;
        }
        return t;
    });
}
BENCHMARK(BM_MacroSymbolsNamedByTheProgram)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
