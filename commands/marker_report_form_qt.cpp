#include "commands/marker_report_form_qt.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "marker/report.h"
#include "model/drawing.h"
#include "model/state.h"
#include "platform/qt/painter_canvas.h"
#include "platform/reporting.h"
#include "render/form_graphics.h"
#include "render/stroke_font.h"

namespace kes {

namespace {

// The report's Letter page is its own: the printer gets back the paper and margins that
// Print Setup chose, so the next print is laid out on them.
class ReportPage {
public:
    explicit ReportPage(QPrinter& printer)
        : printer_(printer), layout_(printer.pageLayout()), full_page_(printer.fullPage()) {
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Portrait);
        // The report lays out its own half-inch margins on the whole sheet.
        printer.setFullPage(true);
    }
    ~ReportPage() {
        printer_.setFullPage(full_page_);
        printer_.setPageLayout(layout_);
    }
    ReportPage(const ReportPage&) = delete;
    ReportPage& operator=(const ReportPage&) = delete;

private:
    QPrinter& printer_;
    QPageLayout layout_;
    bool full_page_;
};

}  // namespace

bool QtMarkerReportHost::paint_report(QPrinter& printer, const MarkerReportModel& report, StrokeFontTable* fonts) {
    ReportPage page_setup(printer);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    PainterCanvas canvas(painter);
    // The page's own scale lives on a drawing of its own, never on the program's.
    SilentReporter quiet;
    ProgramState state(quiet);
    Drawing page(state);
    DrawView view(page);
    DrawView::Numbers n;
    n.scale = canvas.dpi_x();
    n.aspect = canvas.dpi_x() > 0 ? static_cast<double>(canvas.dpi_y()) / canvas.dpi_x() : 1.0;
    n.right = canvas.width();
    n.bottom = static_cast<int>(kReportPageHeight * canvas.dpi_y());
    view.set_numbers(n);
    view.printing = true;
    MyFormGraphics device(view, &canvas, fonts, true);
    const int slot = fonts ? fonts->font_index(page.current_font) : -1;
    render_report(device, report, slot);
    painter.end();
    return true;
}

void QtMarkerReportHost::preview(const MarkerReportModel& report) {
    ReportPage page_setup(printer_);
    QPrintPreviewDialog dialog(&printer_, parent_);
    dialog.setWindowTitle("Preview Marker Report");
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) {
        paint_report(*p, report, fonts_);
    });
    dialog.exec();
}

bool QtMarkerReportHost::print(const MarkerReportModel& report) {
    ReportPage page_setup(printer_);
    QPrintDialog dialog(&printer_, parent_);
    if (dialog.exec() != QDialog::Accepted) return false;
    return paint_report(printer_, report, fonts_);
}

}  // namespace kes
