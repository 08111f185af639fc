// The plot job: 10,000 outlines of 50 points laid out over 2 x 2 plotter pages, each page
// rendered through the HPGL device, with frame advances and the trailer, into a file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "model/object.h"
#include "model/point.h"
#include "output/hpgl.h"
#include "output/output_pages.h"
#include "platform/reporting.h"
#include "render/draw_root.h"

namespace kes::bench {

void build_plot_drawing(DrawRoot& root, int count = 10000, int points = 50);

namespace {

}  // namespace

// Outlines of 50 points on a 100 x 100 grid of 0.9-inch cells across 92 x 120 inches.
void build_plot_drawing(DrawRoot& root, int count, int points) {
    for (int k = 0; k < count; ++k) {
        const double cx = 0.46 + 0.92 * (k % 100), cy = 0.6 + 1.2 * (k / 100);
        object* o = append_new_object(root.drawing, kClassOutline);
        for (int i = 0; i < points; ++i) {
            const double a = kTwoPi * i / points, r = 0.3 + 0.1 * (i % 2);
            add_point(o, cx + r * std::cos(a), cy + r * std::sin(a), i + 1 == points && k % 2 ? kPointOpen : kPointVertex);
        }
    }
}

namespace {

void BM_PlotJob2x2(benchmark::State& st) {
    RecordingReporter reporter;
    DrawRoot root(reporter);
    FixedPrinterMetrics printer(600, 600, 4800, 6600);
    OutputContext ctx{root, printer};
    root.output.plotter_output = true;
    root.output.preview_zoom = 1.0;
    root.state.settings.hpgl2 = 1;
    build_plot_drawing(root);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kes_plot_bench.plt";
    size_t bytes = 0;
    for (auto _ : st) {
        HPGL h(ctx, file);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                render_page(ctx, h, [](const object* o) { return o->is_visible(); }, 46.0 * c, 60.0 * (1 - r), 1.0);
                h.next_plot_page();
            }
        h.finish();
        bytes = h.plot_text().size();
    }
    st.counters["bytes"] = static_cast<double>(bytes);
    std::filesystem::remove(file);
}
BENCHMARK(BM_PlotJob2x2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kes::bench
