#pragma once
// The canvas of the screen and the print preview: a persistent RGB32 image that the
// drawing area shows. XOR drawing between repaints lands in the image itself, so drawing
// the same rubber band again takes it away, byte for byte.
//
// Lines are rasterised here (end pixel not set, clipped exactly to the image whatever
// the int coordinates); fills and ellipses go through QPainter with antialiasing off,
// after clipping in double precision.
#include <QImage>

#include "platform/canvas.h"

namespace kes {

class ImageCanvas : public Canvas {
public:
    // A white image of the given size; a size below 1 gives an empty image.
    explicit ImageCanvas(int width = 0, int height = 0, int dpi = 96);

    const QImage& image() const { return image_; }
    // New size; the picture is cleared to `background`.
    void resize(int width, int height, ColorRef background = 0xFFFFFF);
    void clear(ColorRef background);
    void set_dpi(int dpi) { dpi_ = dpi; }

    ColorRef pixel(int x, int y) const override;
    void set_pixel(int x, int y, ColorRef c) override;
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    int dpi_x() const override { return dpi_; }
    int dpi_y() const override { return dpi_; }

protected:
    void draw_line(PixelPoint from, PixelPoint to, long long dash_offset) override;
    void draw_polygon(std::span<const PixelPoint> points) override;
    void draw_ellipse(int left, int top, int right, int bottom) override;

private:
    void fill_path_points(const std::vector<DoublePoint>& pts, bool with_pen, bool with_brush);

    QImage image_;
    int dpi_;
};

}  // namespace kes
