#pragma once
// The canvas of printer and PDF pages: an active QPainter on the page's device.
// Page engines have no raster operations, so XOR draws as copy; pixels cannot be read
// back (they read 0). Pen widths and dashes are given in screen pixels (1/96 inch) and
// grown to the device's resolution, so a page looks like the screen at its own scale.
#include <QPainter>

#include "platform/canvas.h"

namespace kes {

class PainterCanvas : public Canvas {
public:
    // The painter must be active; it is not owned and must outlive the canvas.
    explicit PainterCanvas(QPainter& painter);

    ColorRef pixel(int x, int y) const override;
    void set_pixel(int x, int y, ColorRef c) override;
    int width() const override;
    int height() const override;
    int dpi_x() const override;
    int dpi_y() const override;

protected:
    void draw_line(PixelPoint from, PixelPoint to, long long dash_offset) override;
    void draw_polygon(std::span<const PixelPoint> points) override;
    void draw_ellipse(int left, int top, int right, int bottom) override;

private:
    double pen_scale() const;
    ClipRect clip_rect() const;

    QPainter& painter_;
};

}  // namespace kes
