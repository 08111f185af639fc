// The print preview and printing of the 10,000-outline drawing of the plot benchmark:
// opening the preview (tiling, overlays) and painting every tile into its picture, and
// printing pages to a PDF file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/growth.h"
#include "output/print_job.h"
#include "output/print_preview.h"
#include "output/print_status_form_qt.h"
#include "platform/qt/qt_printer_metrics.h"
#include "platform/qt/image_canvas.h"
#include "platform/qt/pdf_printer.h"
#include "platform/reporting.h"
#include "render/draw_root.h"

namespace kes::bench {

// Defined with the plot benchmark. It lays count outlines of points points each on a 100-column
// grid of 0.92 by 1.2 inch cells, and every odd-numbered outline ends on an open point; with the
// defaults that is 100 rows, 92 by 120 inches.
void build_plot_drawing(DrawRoot& root, int count = 10000, int points = 50);

namespace {

// A host that shows nothing and sets up no printer; print_pages answers 2 whatever form it is
// given.
struct NoHost : PrintHost {
    void show_preview(TPrintForm&) override {}
    int print_pages(TPrintForm&) override { return 2; }
    void printer_setup() override {}
};

// The drawing is built once, outside the timed loop. Each pass makes a fresh form, so the time
// covers tiling from the extents, FormShow, sizing the preview and painting it.
void BM_PreviewOpenAndPaint(benchmark::State& st) {
    ensure_gui_application();
    RecordingReporter reporter;
    DrawRoot root(reporter);
    FixedPrinterMetrics printer(600, 600, 4800, 6300);  // 8 x 10.5 inch pages
    NoHost host;
    PrintServices services{{root, printer}, &host, nullptr, nullptr};
    build_plot_drawing(root);
    // These are kept outside the loop so that the counters report the last pass.
    int tiles = 0;
    PixelPoint size{};
    for (auto _ : st) {
        TPrintForm form(services);
        // This runs before tiled is set and before FormShow, the order kept in every benchmark
        // here.
        form.print_extents_of_drawing();
        form.tiled = true;
        form.FormShow();
        // The preview size in pixels at 96 dpi on both axes; the canvas below is made that size at
        // the same resolution.
        size = form.size_print_preview(96, 96);
        ImageCanvas canvas(size.x, size.y, 96);
        MyFormGraphics device(root.view, &canvas, &root.fonts, true);
        form.PaintBox1Paint(device);
        // The tile count is taken before FormHide, while the form is still shown.
        tiles = form.rows * form.columns;
        form.FormHide();
    }
    st.counters["tiles"] = tiles;
    // The cast comes before the multiply, so a large preview cannot overflow int: 20000 by 20000
    // pixels is 4e8 and fits, but 50000 by 50000 would not.
    st.counters["pixels"] = static_cast<double>(size.x) * size.y;
}
BENCHMARK(BM_PreviewOpenAndPaint)->Unit(benchmark::kMillisecond);

// Opening the preview of drawings of growing size, painted once.
void BM_PreviewOutlines(benchmark::State& st) {
    ensure_gui_application();
    RecordingReporter reporter;
    DrawRoot root(reporter);
    FixedPrinterMetrics printer(600, 600, 4800, 6300);
    NoHost host;
    PrintServices services{{root, printer}, &host, nullptr, nullptr};
    // range(0) is the outline count with the default 50 points; 40000 outlines fill 400 rows, 480
    // inches tall.
    build_plot_drawing(root, static_cast<int>(st.range(0)));
    int tiles = 0;
    for (auto _ : st) {
        TPrintForm form(services);
        form.print_extents_of_drawing();
        form.tiled = true;
        form.FormShow();
        const PixelPoint size = form.size_print_preview(96, 96);
        ImageCanvas canvas(size.x, size.y, 96);
        MyFormGraphics device(root.view, &canvas, &root.fonts, true);
        form.PaintBox1Paint(device);
        tiles = form.rows * form.columns;
        form.FormHide();
    }
    st.counters["tiles"] = tiles;
}
BENCHMARK(BM_PreviewOutlines)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_PrintPdfPage(benchmark::State& st) {
    ensure_gui_application();
    RecordingReporter reporter;
    DrawRoot root(reporter);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kes_print_bench.pdf";
    PdfPrinter printer(file);
    QPrinter& pdf = printer.printer();
    // Page metrics come from the PDF printer itself rather than fixed numbers, so the tiling
    // follows the PDF page.
    QtPrinterMetrics metrics(pdf);
    NoHost host;
    PrintServices services{{root, metrics}, &host, nullptr, nullptr};
    build_plot_drawing(root);
    TPrintForm form(services);
    form.print_extents_of_drawing();
    form.tiled = true;
    form.FormShow();
    root.output.preview_zoom = 1.0;
    int pages = 0;
    for (auto _ : st) {
        QtPrinterDocument doc(pdf, root.view, &root.fonts);
        PrintThread job(form, doc);
        // Each pass starts a new job on a new document, takes at most six steps and then cancels;
        // the loop stops early once step returns false.
        job.start();
        // Six pages a job: time per page is the figure.
        for (int k = 0; k < 6 && job.step(); ++k) {
        }
        job.cancel();
        job.finish();
        // Six pages are counted for each job.
        pages += 6;
    }
    st.SetItemsProcessed(pages);
    // Rate and invert together turn pages per second into seconds per page; 12 pages in 3 seconds
    // gives 0.25.
    st.counters["s_per_page"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    form.FormHide();
    std::filesystem::remove(file);
}
BENCHMARK(BM_PrintPdfPage)->Unit(benchmark::kMillisecond);

// Every page to PDF on A4 of n outlines of 20 points in rows of 100: the pages grow with
// the drawing, so a page that walks every object grows as their product.
void BM_PrintPdfEveryPage(benchmark::State& st) {
    ensure_gui_application();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kes_print_growth.pdf";
    int pages = 0;
    // Each case returns its CPU seconds, or -1 with failed set; the sizes grow fourfold from 500
    // to 32000.
    growth_case(st, "PrintPdfEveryPage", {500, 2000, 8000, 32000}, 2, [&](int n, std::string& failed) {
        RecordingReporter reporter;
        DrawRoot root(reporter);
        PdfPrinter printer(file);
        QPrinter& pdf = printer.printer();
        QtPrinterMetrics metrics(pdf);
        NoHost host;
        PrintServices services{{root, metrics}, &host, nullptr, nullptr};
        // Twenty points an outline in rows of 100, so 32000 outlines make 320 rows, 384 inches
        // tall.
        build_plot_drawing(root, n, 20);
        TPrintForm form(services);
        form.print_extents_of_drawing();
        form.tiled = true;
        form.FormShow();
        root.output.preview_zoom = 1.0;
        // Only the printing is timed; building the drawing and the form is not.
        const double t0 = cpu_seconds();
        int done = 0;
        {
            QtPrinterDocument doc(pdf, root.view, &root.fonts);
            PrintThread job(form, doc);
            // The start counts as one page and each true step as another; if start fails, done
            // stays 0.
            if (job.start()) {
                ++done;
                while (job.step()) ++done;
            }
            job.finish();
        }
        const double t = cpu_seconds() - t0;
        pages = form.rows * form.columns;
        form.FormHide();
        // A short print, such as 3 of 12 pages, fails the case instead of giving a time.
        if (done != pages) {
            failed = "printed " + std::to_string(done) + " of " + std::to_string(pages) + " pages";
            return -1.0;
        }
        return t;
    });
    st.counters["pages"] = pages;
    std::filesystem::remove(file);
}
// With manual time the reported figure is whatever is set through SetIterationTime, not the wall
// time of the loop.
BENCHMARK(BM_PrintPdfEveryPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same plotted, every page of 46 x 60 inches into one plot file.
void BM_PlotEveryPage(benchmark::State& st) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kes_plot_growth";
    std::filesystem::create_directories(dir);
    int pages = 0;
    growth_case(st, "PlotEveryPage", {500, 2000, 8000, 32000}, 2, [&](int n, std::string& failed) {
        RecordingReporter reporter;
        DrawRoot root(reporter);
        FixedPrinterMetrics printer(600, 600, 4800, 6300);
        NoHost host;
        PrintServices services{{root, printer}, &host, nullptr, nullptr};
        // The check below looks for the plot at dir/growth.plt.
        root.state.global.drawing_folder = dir;
        root.state.global.file_name = "growth.kes";
        // Pages of 46 by 60 inches, the same steps as the plot benchmark's page offsets.
        root.state.settings.com_page_size_x = 46;
        root.state.settings.com_page_size_y = 60;
        root.output.plotter_output = true;
        build_plot_drawing(root, n, 20);
        TPrintForm form(services);
        form.print_extents_of_drawing();
        form.tiled = true;
        form.FormShow();
        const double t0 = cpu_seconds();
        form.OnPrint();
        const double t = cpu_seconds() - t0;
        pages = form.rows * form.columns;
        form.FormHide();
        // The error_code overloads report failure through ec instead of throwing.
        std::error_code ec;
        const bool plotted = std::filesystem::exists(dir / "growth.plt", ec);
        std::filesystem::remove(dir / "growth.plt", ec);
        if (!plotted) {
            // The last prompt text explains the missing file; it is empty if nothing was prompted.
            const std::vector<std::string> said = reporter.texts("prompt");
            failed = "no plot file: " + (said.empty() ? std::string() : said.back());
            return -1.0;
        }
        return t;
    });
    st.counters["pages"] = pages;
}
BENCHMARK(BM_PlotEveryPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kes::bench
