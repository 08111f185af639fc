#pragma once
// The printer's numbers from a QPrinter (a CUPS printer, or a PDF file when none is
// installed, so a printer always exists).
#include <QPrinter>

#include "platform/printer_metrics.h"

namespace kes {

class QtPrinterMetrics : public PrinterMetrics {
public:
    explicit QtPrinterMetrics(QPrinter& printer) : printer_(printer) {}
    bool exists() const override { return true; }
    int dpi_x() const override { return printer_.logicalDpiX(); }
    int dpi_y() const override { return printer_.logicalDpiY(); }
    int page_width_pixels() const override { return printer_.pageLayout().paintRectPixels(printer_.resolution()).width(); }
    int page_height_pixels() const override {
        return printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
    }

private:
    QPrinter& printer_;
};

}  // namespace kes
