/*
 * Times the native file format on large generated drawings: writing a drawing's text, saving it to
 * a file, and opening a saved file in a batch session, including one outline of a million points.
 * Each case builds its drawing outside the timed loop. Saving and opening use a temporary file
 * with a random number in its name, which the case removes when it ends. A failure marks the case
 * through fail_case, and the other cases still run.
 */
#include <benchmark/benchmark.h>

#include "bench/growth.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"

namespace {

// A large drawing: outlines of 50 points each, every tenth point notched and every
// twenty-fifth carrying a graded arrow, so the file holds every kind of point line.
struct BigDrawing {
    // Declared in construction order, since state is built from the reporter and drawing from
    // state.
    kes::RecordingReporter reporter;
    kes::ProgramState state{reporter};
    kes::Drawing drawing{state};
    kes::NativeView view;

    // Outlines are ellipses of radii 10 and 12.5 on a grid of 100 per row, 30 units apart: outline
    // 205 centres at (150, 60). With 50 points, point 0 carries both a notch and an arrow, and
    // point 25 carries only an arrow.
    explicit BigDrawing(int outlines, int points) {
        for (int i = 0; i < outlines; ++i) {
            kes::object* o = kes::append_new_object(drawing, 'P');
            // Layers cycle through all kLayerCount layers.
            o->data()->set_layer(i % kes::kLayerCount);
            for (int k = 0; k < points; ++k) {
                double a = 2.0 * M_PI * k / points;
                kes::point* p = kes::add_point(o, (i % 100) * 30.0 + 10.0 * std::cos(a),
                                               (i / 100) * 30.0 + 12.5 * std::sin(a), 'L');
                if (k % 10 == 0) p->data->set_notch(kes::kNotchSingle);
                if (k % 25 == 0) {
                    p->data->new_arrow(0.125, -0.25, "", reporter);
                    p->arrow()->set(12, 0.25, -0.5);
                }
            }
        }
    }
};

// A random number in the name keeps the files of different cases apart; the name is not checked
// against existing files.
std::filesystem::path bench_file() {
    std::random_device rd;
    return std::filesystem::temp_directory_path() / ("kes-native-bench-" + std::to_string(rd()) + ".kes");
}

// A big drawing saved to a fresh file; none, with the benchmark marked, when saving fails.
std::optional<std::filesystem::path> saved_drawing(benchmark::State& st, int outlines, int points) {
    auto file = bench_file();
    BigDrawing big(outlines, points);
    if (kes::save_native_drawing(big.drawing, big.view, file) != kes::kWriteDone) {
        kes::bench::fail_case(st, "save failed");
        return std::nullopt;
    }
    return file;
}

void BM_NativeText(benchmark::State& st) {
    BigDrawing big(static_cast<int>(st.range(0)), 50);
    std::optional<std::string> text;
    // text keeps the last iteration's result so that its size can be reported as a counter.
    for (auto _ : st) {
        text = kes::native_drawing_text(big.drawing, big.view);
        benchmark::DoNotOptimize(text);
    }
    if (!text) kes::bench::fail_case(st, "nothing written");
    else st.counters["bytes"] = static_cast<double>(text->size());
}
BENCHMARK(BM_NativeText)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SaveNativeDrawing(benchmark::State& st) {
    BigDrawing big(static_cast<int>(st.range(0)), 50);
    auto file = bench_file();
    // Each iteration overwrites the same file; a failing save marks the case, but the loop carries
    // on.
    for (auto _ : st) {
        int r = kes::save_native_drawing(big.drawing, big.view, file);
        if (r != kes::kWriteDone) kes::bench::fail_case(st, "save failed");
        benchmark::DoNotOptimize(r);
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
}
BENCHMARK(BM_SaveNativeDrawing)->Arg(10000)->Unit(benchmark::kMillisecond);
// The larger drawings run only two iterations each.
BENCHMARK(BM_SaveNativeDrawing)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Opening runs the saved file's main into an empty drawing.
void BM_OpenNativeDrawing(benchmark::State& st) {
    // Saving happens once, before the timed loop.
    const auto saved = saved_drawing(st, static_cast<int>(st.range(0)), 50);
    if (!saved) return;
    const std::filesystem::path& file = *saved;
    std::size_t objects = 0;
    for (auto _ : st) {
        kes::RecordingReporter reporter;
        kes::BatchSession session(reporter);
        // open_native reports success as 1; any other value ends the loop.
        if (session.open_native(file) != 1) {
            kes::bench::fail_case(st, "open failed");
            break;
        }
        // The object count of the last opened drawing becomes the counter.
        objects = static_cast<std::size_t>(session.drawing.object_count());
    }
    st.counters["objects"] = static_cast<double>(objects);
    std::error_code ec;
    std::filesystem::remove(file, ec);
}
BENCHMARK(BM_OpenNativeDrawing)->Arg(10000)->Unit(benchmark::kMillisecond);

// One outline of a million points: every addpoint appends to the same chain (target: under 2 s).
void BM_OpenOneLongOutline(benchmark::State& st) {
    const auto saved = saved_drawing(st, 1, static_cast<int>(st.range(0)));
    if (!saved) return;
    const std::filesystem::path& file = *saved;
    for (auto _ : st) {
        kes::RecordingReporter reporter;
        kes::BatchSession session(reporter);
        if (session.open_native(file) != 1) {
            kes::bench::fail_case(st, "open failed");
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
}
BENCHMARK(BM_OpenOneLongOutline)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
