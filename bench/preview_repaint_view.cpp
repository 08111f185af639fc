// One repaint of the print preview's window over a long marker: 360 x 60 inches of
// pieces (46 x 6 pages of 8 x 10.5 inches), scrolled to the middle, after a number of
// presses of Zoom In. The peak memory is the process's high-water mark from the start
// of the benchmark.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <fstream>
#include <string>

#include "model/object.h"
#include "model/point.h"
#include "output/print_preview.h"
#include "output/print_preview_form_qt.h"
#include "platform/reporting.h"
#include "render/draw_root.h"

namespace kes::bench {
namespace {

// Pieces of 60 points in 1.8 x 1.5 inch cells, a grading arrow on every 20th point.
void build_long_marker(DrawRoot& root, Reporter& reporter) {
    for (int k = 0; k < 200 * 40; ++k) {
        const double cx = 0.9 + 1.8 * (k % 200), cy = 0.75 + 1.5 * (k / 200);
        object* o = append_new_object(root.drawing, kClassOutline);
        for (int i = 0; i < 60; ++i) {
            const double a = kTwoPi * i / 60, r = 0.5 + 0.15 * (i % 3);
            point* p = add_point(o, cx + 1.2 * r * std::cos(a), cy + r * std::sin(a), kPointVertex);
            if (i % 20 == 0) p->data->new_arrow(0.3, 0.2, "G", reporter);
        }
    }
}

// VmHWM of /proc/self/status in MB; writing 5 to clear_refs starts it afresh.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peak_mb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

struct NoHost : PrintHost {
    void show_preview(TPrintForm&) override {}
    int print_pages(TPrintForm&) override { return 2; }
    void printer_setup() override {}
};

void BM_PreviewRepaintLongMarker(benchmark::State& st) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "kestrune";
        static char* argv[] = {name, nullptr};
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static QApplication app(argc, argv);
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        st.SkipWithError("needs widgets: run it alone (--benchmark_filter=PreviewRepaint)");
        return;
    }
    reset_peak();
    RecordingReporter reporter;
    DrawRoot root(reporter);
    FixedPrinterMetrics printer(600, 600, 4800, 6300);  // 8 x 10.5 inch pages
    NoHost host;
    PrintServices services{{root, printer}, &host, nullptr, nullptr};
    build_long_marker(root, reporter);
    TPrintForm form(services);
    form.print_extents_of_drawing();
    form.tiled = true;
    form.FormShow();
    {
        PrintPreviewDialog dialog(form, &root.fonts);
        dialog.resize(1024, 768);
        dialog.show();
        for (int i = 0; i < st.range(0); ++i) dialog.action("ZoomIn")->trigger();
        auto* scroll = dialog.findChild<QScrollArea*>();
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum() / 2);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        for (auto _ : st) dialog.picture()->repaint();
        st.counters["zoom"] = root.output.preview_zoom;
        st.counters["picture_Mpx"] =
            static_cast<double>(dialog.picture()->width()) * dialog.picture()->height() / 1e6;
    }
    st.counters["pages"] = form.rows * form.columns;
    st.counters["peak_MB"] = peak_mb();
    form.FormHide();
}
BENCHMARK(BM_PreviewRepaintLongMarker)->Arg(0)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kes::bench
