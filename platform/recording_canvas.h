#pragma once
// A canvas for tests: logs every primitive with the pen, brush and mode in force when it
// was drawn, and keeps the pixels that were put so they can be read back.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas.h"

namespace kes {

class RecordingCanvas : public Canvas {
public:
    enum class Kind { line, polygon, ellipse, set_pixel };
    struct Op {
        Kind kind = Kind::line;
        // line: from, to; polygon: its points; ellipse: top-left, bottom-right; set_pixel: the pixel.
        std::vector<PixelPoint> points;
        Pen pen;
        Brush brush;
        PenMode mode = PenMode::copy;
        ColorRef color = 0;  // set_pixel only
    };

    explicit RecordingCanvas(int width = 640, int height = 480, int dpi = 96, ColorRef background = 0xFFFFFF);

    std::vector<Op> ops;

    ColorRef pixel(int x, int y) const override;
    void set_pixel(int x, int y, ColorRef c) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    int dpi_x() const override { return dpi_; }
    int dpi_y() const override { return dpi_; }

    // The ops of one kind, and a readable one-line form of each op for failure messages.
    std::vector<Op> of_kind(Kind k) const;
    static std::string describe(const Op& op);
    void clear() { ops.clear(); }

protected:
    void draw_line(PixelPoint from, PixelPoint to, long long dash_offset) override;
    void draw_polygon(std::span<const PixelPoint> points) override;
    void draw_ellipse(int left, int top, int right, int bottom) override;

private:
    Op make(Kind k) const;

    int width_;
    int height_;
    int dpi_;
    ColorRef background_;
    std::map<std::pair<int, int>, ColorRef> pixels_;
};

}  // namespace kes
