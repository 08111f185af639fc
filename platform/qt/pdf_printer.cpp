/*
 * Creates a QGuiApplication on demand for headless printing, and a high-resolution QPrinter
 * writing Letter PDF pages to a file.
 */
#include "platform/qt/pdf_printer.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>

#include <cstdlib>

namespace kes {

void ensure_gui_application() {
    if (QCoreApplication::instance()) return;
    // Static because QGuiApplication keeps references to argc and argv for its whole lifetime.
    static int argc = 1;
    static char name[] = "kestrune";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // setenv with overwrite 0 keeps any QT_QPA_PLATFORM already set. The function-local static is
    // made once and lasts until the program exits.
    static QGuiApplication app(argc, argv);
}

PdfPrinter::PdfPrinter(const std::filesystem::path& file)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(QString::fromStdString(file.string()));
    printer_->setPageSize(QPageSize(QPageSize::Letter));
}

PdfPrinter::~PdfPrinter() = default;

}  // namespace kes
