#pragma once
// The numbers of a printer the page code works with.

namespace kes {

// What the printing code needs to know of the printer. The Qt form asks a QPrinter (one
// always exists: with no printer installed it prints to a PDF file).
class PrinterMetrics {
public:
    virtual ~PrinterMetrics() = default;
    virtual bool exists() const = 0;
    virtual int dpi_x() const = 0;
    virtual int dpi_y() const = 0;
    // The printable page in device pixels.
    virtual int page_width_pixels() const = 0;
    virtual int page_height_pixels() const = 0;
};

// A printer with fixed numbers, for tests and headless runs.
class FixedPrinterMetrics : public PrinterMetrics {
public:
    FixedPrinterMetrics(int dpi_x, int dpi_y, int width, int height, bool exists = true)
        : dpi_x_(dpi_x), dpi_y_(dpi_y), width_(width), height_(height), exists_(exists) {}
    bool exists() const override { return exists_; }
    int dpi_x() const override { return dpi_x_; }
    int dpi_y() const override { return dpi_y_; }
    int page_width_pixels() const override { return width_; }
    int page_height_pixels() const override { return height_; }

    int dpi_x_, dpi_y_, width_, height_;
    bool exists_;
};

}  // namespace kes
