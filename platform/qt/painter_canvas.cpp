/*
 * Draws through a caller's active QPainter, whose device supplies the size and resolution. Pen
 * widths and dashes are scaled by the device's dpi over 96, never below 1. Lines, polygons and
 * large ellipses are clipped to the device bounds grown by a pen-dependent margin, so cut edges
 * stay off the page. Pixels are written as 1x1 rectangles and never read back.
 */
#include "platform/qt/painter_canvas.h"

#include <QPaintDevice>
#include <QPolygonF>
#include <algorithm>

#include "platform/qt/canvas_qt_style.h"

namespace kes {

namespace {
constexpr double kScreenDpi = 96.0;
// Shapes bigger than this are clipped as polygons, since page engines store floats.
constexpr double kSafeCoordinate = 1 << 22;

QPolygonF to_qpolygon(const std::vector<DoublePoint>& pts) {
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(pts.size()));
    for (const DoublePoint& p : pts) poly << QPointF(p.x, p.y);
    return poly;
}
}  // namespace

PainterCanvas::PainterCanvas(QPainter& painter) : painter_(painter) {}

// A painter without a device gives size 0 and 96 dpi.
int PainterCanvas::width() const { return painter_.device() ? painter_.device()->width() : 0; }
int PainterCanvas::height() const { return painter_.device() ? painter_.device()->height() : 0; }
int PainterCanvas::dpi_x() const { return painter_.device() ? painter_.device()->logicalDpiX() : 96; }
int PainterCanvas::dpi_y() const { return painter_.device() ? painter_.device()->logicalDpiY() : 96; }

// E.g. a 1200 dpi device gives 12.5; a device at 96 dpi or less gives 1.
double PainterCanvas::pen_scale() const { return std::max(1.0, dpi_x() / kScreenDpi); }

ClipRect PainterCanvas::clip_rect() const {
    // The margin grows with the scaled pen, e.g. width 2 at scale 12.5 gives 16 + 100 = 116
    // pixels.
    double margin = 16.0 + 4.0 * std::max(1, pen().width) * pen_scale();
    return ClipRect{0, 0, static_cast<double>(width()), static_cast<double>(height())}.grown(margin);
}

ColorRef PainterCanvas::pixel(int, int) const { return 0; }

void PainterCanvas::set_pixel(int x, int y, ColorRef c) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    painter_.fillRect(QRect(x, y, 1, 1), to_qcolor(c));
}

void PainterCanvas::draw_line(PixelPoint from, PixelPoint to, long long dash_offset) {
    // Equal end points draw nothing, as on the image canvas, where the end pixel is left out.
    if (from == to) return;
    DoublePoint a{static_cast<double>(from.x), static_cast<double>(from.y)};
    DoublePoint b{static_cast<double>(to.x), static_cast<double>(to.y)};
    if (!clip_segment(a, b, clip_rect())) return;
    QPen p = to_qpen(pen(), pen_scale());
    if (!dash_pattern(pen().style).empty()) {
        // Where the chain's pattern stands at the (possibly cut) start of this segment.
        double skipped = std::max(std::abs(a.x - from.x), std::abs(a.y - from.y));
        double unit = std::max(1.0, p.widthF());
        // Qt takes the offset in pen widths, like to_qpen's dashes, e.g. 30 pixels at scale 12.5
        // with a 25-wide pen gives 15.
        p.setDashOffset((static_cast<double>(dash_offset) + skipped) * pen_scale() / unit);
    }
    painter_.setPen(p);
    painter_.drawLine(QLineF(a.x, a.y, b.x, b.y));
}

void PainterCanvas::draw_polygon(std::span<const PixelPoint> points) {
    std::vector<DoublePoint> pts;
    pts.reserve(points.size());
    for (const PixelPoint& p : points) pts.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    auto cut = clip_polygon(pts, clip_rect());
    // A polygon clipped to fewer than two points draws nothing.
    if (cut.size() < 2) return;
    painter_.setPen(to_qpen(pen(), pen_scale()));
    painter_.setBrush(to_qbrush(brush()));
    painter_.drawPolygon(to_qpolygon(cut), Qt::OddEvenFill);
}

void PainterCanvas::draw_ellipse(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    ClipRect r = clip_rect();
    // Boxes wholly outside the grown device are skipped.
    if (right < r.left || bottom < r.top || left > r.right || top > r.bottom) return;
    painter_.setPen(to_qpen(pen(), pen_scale()));
    painter_.setBrush(to_qbrush(brush()));
    double l = left, t = top, rr = right, bb = bottom;
    // Unlike the image canvas, the rectangle spans the full right and bottom extent.
    if (std::max({std::abs(l), std::abs(t), std::abs(rr), std::abs(bb)}) < kSafeCoordinate) {
        painter_.drawEllipse(QRectF(l, t, rr - l, bb - t));
        return;
    }
    auto cut = clip_polygon(ellipse_outline(l, t, rr, bb, 0.25), r);
    if (cut.size() >= 2) painter_.drawPolygon(to_qpolygon(cut), Qt::OddEvenFill);
}

}  // namespace kes
