#pragma once
// A PDF file as the printer, and the GUI application a printer needs, for headless runs
// (benchmarks) that must not include Qt themselves.
#include <filesystem>
#include <memory>

class QPrinter;

namespace kes {

// Makes the one QGuiApplication of the process when none exists (offscreen unless
// QT_QPA_PLATFORM says otherwise).
void ensure_gui_application();

// A high-resolution printer writing Letter pages to `file`.
class PdfPrinter {
public:
    explicit PdfPrinter(const std::filesystem::path& file);
    ~PdfPrinter();
    PdfPrinter(const PdfPrinter&) = delete;
    PdfPrinter& operator=(const PdfPrinter&) = delete;
    QPrinter& printer() { return *printer_; }

private:
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace kes
