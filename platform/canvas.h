#pragma once
// The canvas every picture is drawn on: screen image, preview image, printer page, or a
// recorder in tests. It knows pixels only; world coordinates belong to the output device.
//
// Semantics follow the classic raster kernels the drawing code was written for:
// - line_to draws from the current point and does not set its end pixel, so the joints
//   of a polyline are hit once and XOR drawing of a chain stays clean;
// - in XOR mode every pixel the pen touches becomes pixel ^ pen colour, so drawing the
//   same calls twice restores the picture exactly;
// - ellipse rectangles exclude their right and bottom edge;
// - polygons are closed, filled with the brush (even-odd rule), then outlined with the pen.
// Coordinates may be anything an int holds; implementations clip before rasterising.
#include <cstdint>
#include <span>
#include <vector>

namespace kes {

// A colour as the drawing code keeps it: 0x00BBGGRR (red in the low byte).
using ColorRef = std::uint32_t;

constexpr ColorRef make_colorref(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int colorref_red(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int colorref_green(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int colorref_blue(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }
// 0x00BBGGRR to 0xAARRGGBB with an opaque alpha, and back: the one place the byte order flips.
constexpr std::uint32_t colorref_to_argb(ColorRef c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(colorref_red(c)) << 16) | (c & 0x00FF00u) |
           static_cast<std::uint32_t>(colorref_blue(c));
}
constexpr ColorRef argb_to_colorref(std::uint32_t argb) {
    return make_colorref(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                         static_cast<int>(argb & 0xFF));
}

enum class PenMode { copy, xor_pen };
enum class PenStyle { solid, dash, dot, dash_dot, dash_dot_dot };
enum class BrushStyle { clear, solid, bdiagonal, fdiagonal, cross, diag_cross, horizontal, vertical };

struct Pen {
    ColorRef color = 0;
    PenStyle style = PenStyle::solid;
    int width = 1;  // pixels; below 1 counts as 1
    bool operator==(const Pen&) const = default;
};

struct Brush {
    ColorRef color = 0xFFFFFF;
    BrushStyle style = BrushStyle::solid;
    bool operator==(const Brush&) const = default;
};

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// On/off run lengths in pixels of a dashed pen at width 1; empty for solid.
std::span<const int> dash_pattern(PenStyle style);

class Canvas {
public:
    virtual ~Canvas() = default;

    void set_pen_mode(PenMode m) { mode_ = m; }
    PenMode pen_mode() const { return mode_; }
    void set_pen(const Pen& p) { pen_ = p; }
    const Pen& pen() const { return pen_; }
    void set_brush(const Brush& b) { brush_ = b; }
    const Brush& brush() const { return brush_; }
    // An opaque mode word the device saves and restores around each primitive.
    void set_copy_mode(int m) { copy_mode_ = m; }
    int copy_mode() const { return copy_mode_; }

    void move_to(int x, int y);
    void line_to(int x, int y);
    PixelPoint current_point() const { return current_; }
    // move_to the first point, line_to each following one.
    void polyline(std::span<const PixelPoint> points);
    void polygon(std::span<const PixelPoint> points);
    void ellipse(int left, int top, int right, int bottom);

    // Pixel colours as ColorRef. Points outside the surface read 0 and ignore writes.
    virtual ColorRef pixel(int x, int y) const = 0;
    virtual void set_pixel(int x, int y, ColorRef c) = 0;

    // Surface size in pixels and its logical resolution.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int dpi_x() const = 0;
    virtual int dpi_y() const = 0;

protected:
    // `dash_offset` is how many pixels of the pen's pattern the chain since the last
    // move_to has used up, so dashes run on across joints.
    virtual void draw_line(PixelPoint from, PixelPoint to, long long dash_offset) = 0;
    virtual void draw_polygon(std::span<const PixelPoint> points) = 0;
    virtual void draw_ellipse(int left, int top, int right, int bottom) = 0;

private:
    PenMode mode_ = PenMode::copy;
    Pen pen_;
    Brush brush_;
    int copy_mode_ = 0;
    PixelPoint current_;
    long long dash_offset_ = 0;
};

// Double-precision clipping, used before coordinates reach a rasteriser that cannot
// take the full int range.
struct ClipRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    // The rectangle grown by `margin` on every side.
    ClipRect grown(double margin) const { return {left - margin, top - margin, right + margin, bottom + margin}; }
};
struct DoublePoint {
    double x = 0;
    double y = 0;
    bool operator==(const DoublePoint&) const = default;
};

// Cuts the segment a-b to the rectangle (edges included); false when nothing is left.
bool clip_segment(DoublePoint& a, DoublePoint& b, const ClipRect& r);
// The closed polygon cut to the rectangle; empty when nothing is left.
std::vector<DoublePoint> clip_polygon(std::span<const DoublePoint> points, const ClipRect& r);
// The outline of an ellipse as a closed polygon of points no further than `tolerance`
// pixels from the true curve; for ellipses too large for a rasteriser's fixed point.
std::vector<DoublePoint> ellipse_outline(double left, double top, double right, double bottom, double tolerance);

}  // namespace kes
