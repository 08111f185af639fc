// The marker report printed to a PDF file: one Letter page.
#include "commands/marker_report_form_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>

#include <cstdio>
#include <string>

#include "marker/report.h"
#include "test_dir.h"

namespace kes {
namespace {

std::string command_output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

TEST(MarkerReportForm, PrintsOneLetterPageToPdf) {
    int argc = 1;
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
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(info.substr(info.find_first_not_of(' ', pages + 6), 2), "1\n") << info;
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
}

}  // namespace
}  // namespace kes
