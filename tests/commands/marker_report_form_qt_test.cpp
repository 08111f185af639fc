// The marker report printed to a PDF file: one Letter page.
#include "commands/marker_report_form_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

#include <cstdio>
#include <string>

#include "marker/report.h"
#include "test_dir.h"

namespace kes {
namespace {

// Runs a shell command through popen and collects its standard output in pieces of at most 255
// characters with fgets. If popen fails, the result is empty, and the caller then finds no
// "Pages:" line.
std::string command_output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// Paints the report straight into a high-resolution PDF printer. The external pdfinfo tool then
// describes the file, with its error output merged, so a failure message appears in the assertion
// text.
TEST(MarkerReportForm, PrintsOneLetterPageToPdf) {
    int argc = 1;
    // QApplication keeps the argc and argv it is given, so they point at local writable storage
    // that lives as long as the application object.
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app(argc, argv);
    TestDir dir;
    const std::string pdf = (dir.path / "report.pdf").string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    MarkerReportModel m;
    m.style = "Shirt";
    m.length = "2.00 yds (72.00in)";
    m.rows[0] = {true, "Layer0", "2"};
    ASSERT_TRUE(QtMarkerReportHost::paint_report(printer, m, nullptr));
    const std::string info = command_output("pdfinfo " + pdf + " 2>&1");
    // pdfinfo pads "Pages:" with spaces. Skipping its six characters and then the spaces lands on
    // the count. Comparing two characters with the newline accepts "1" but rejects 10 or 12.
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(info.substr(info.find_first_not_of(' ', pages + 6), 2), "1\n") << info;
    // 612 x 792 points is 8.5 x 11 inches at 72 points per inch.
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
}

// Print Setup chose A4 with margins: the report, previewed or printed, leaves them so.
TEST(MarkerReportForm, LeavesThePrintersPageSetupAsItFoundIt) {
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app(argc, argv);
    TestDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir.path / "report.pdf").string()));
    // Landscape A4 with four different millimetre margins, so a reset to defaults or to Letter
    // would show up in the checks.
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 12, 14, 16),
                         QPageLayout::Millimeter);
    printer.setPageLayout(a4);
    MarkerReportModel m;
    m.style = "Shirt";
    auto kept = [&](const char* after) {
        EXPECT_TRUE(printer.pageLayout().isEquivalentTo(a4)) << after;
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4) << after;
        EXPECT_FALSE(printer.fullPage()) << after;
    };
    ASSERT_TRUE(QtMarkerReportHost::paint_report(printer, m, nullptr));
    kept("a painted report");

    QtMarkerReportHost host(printer, nullptr);
    bool shown = false;
    // A zero-delay timer fires only once preview's modal dialog runs its event loop, so the lambda
    // finds the dialog as the active modal widget. It checks that the printer is on Letter while
    // the dialog is open, then rejects it as Esc would, which returns from preview.
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shown = true;
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter) << "the report on its own paper";
        d->reject();
    });
    host.preview(m);
    // shown proves that the lambda ran inside the dialog. Without a dialog, the lambda's own
    // assertion fails instead.
    EXPECT_TRUE(shown);
    kept("the preview, closed by Esc");
}

}  // namespace
}  // namespace kes
