/*
 * Draws onto an RGB32 QImage, reading and writing pixels directly as 32-bit words. Lines are
 * rasterised by hand with exact integer arithmetic, after narrowing to the steps whose pixels can
 * touch the image, and a running dash offset carries the pattern across polygon edges. Fills and
 * ellipses go through QPainter with antialiasing off; shapes whose coordinates are too large are
 * first clipped as polygons in double precision. In XOR mode lines flip colour bits in place, and
 * painter shapes use Qt's XOR raster operation.
 */
#include "platform/qt/image_canvas.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cstdlib>

#include "platform/qt/canvas_qt_style.h"

namespace kes {

namespace {
using i128 = __int128;

// Beyond this Qt's fixed-point rasteriser is no longer safe; such shapes are clipped
// as polygons in double precision first.
constexpr long long kSafeCoordinate = 1 << 22;
// Polygons are cut this far outside the image so cut edges never show.
constexpr double kClipMargin = 16.0;

// The pattern alternates on and off lengths, starting with on; e.g. {4,2}: period 6, pos 9 gives 3
// < 4, on; pos 11 gives 5, then 1 < 2 at k=1, off. An empty pattern is solid.
bool dash_on(std::span<const int> pattern, int period, long long pos) {
    if (pattern.empty()) return true;
    long long p = pos % period;
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (p < pattern[k]) return k % 2 == 0;
        p -= pattern[k];
    }
    return true;
}
}  // namespace

ImageCanvas::ImageCanvas(int width, int height, int dpi) : dpi_(dpi) { resize(width, height); }

void ImageCanvas::resize(int width, int height, ColorRef background) {
    // A size below 1 leaves a null image, on which clear, pixel and the drawing calls do nothing
    // or read 0.
    if (width < 1 || height < 1)
        image_ = QImage();
    else
        image_ = QImage(width, height, QImage::Format_RGB32);
    clear(background);
}

void ImageCanvas::clear(ColorRef background) {
    if (!image_.isNull()) image_.fill(colorref_to_argb(background));
}

ColorRef ImageCanvas::pixel(int x, int y) const {
    // Reads outside the image give 0.
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return 0;
    // Direct scanline access relies on the RGB32 format resize creates: one 32-bit word per pixel.
    auto* row = reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y));
    return argb_to_colorref(row[x]);
}

void ImageCanvas::set_pixel(int x, int y, ColorRef c) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    auto* row = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
    row[x] = colorref_to_argb(c);
}

void ImageCanvas::draw_line(PixelPoint a, PixelPoint b, long long dash_offset) {
    const int w = image_.width();
    const int h = image_.height();
    if (w <= 0 || h <= 0) return;
    const long long dx = static_cast<long long>(b.x) - a.x;
    const long long dy = static_cast<long long>(b.y) - a.y;
    const long long adx = std::llabs(dx);
    const long long ady = std::llabs(dy);
    // E.g. (0,0) to (5,2): n = 5, and pixels are set at x = 0..4.
    const long long n = std::max(adx, ady);  // pixels drawn: the end one is left out
    if (n == 0) return;

    // Work in (major, minor) axes: x-major when the line is at least as wide as tall.
    const bool xmajor = adx >= ady;
    const long long amaj = xmajor ? adx : ady;
    const long long amin = xmajor ? ady : adx;
    const int smaj = (xmajor ? dx : dy) < 0 ? -1 : 1;
    const int smin = (xmajor ? dy : dx) < 0 ? -1 : 1;
    const long long maj0 = xmajor ? a.x : a.y;
    const long long min0 = xmajor ? a.y : a.x;
    const long long maj_size = xmajor ? w : h;
    const long long min_size = xmajor ? h : w;

    const int pen_w = std::max(1, pen().width);
    // The pen spreads across the minor axis: width 1 covers offset 0, width 3 covers -1..1, width
    // 4 covers -1..2.
    const int off_lo = -(pen_w - 1) / 2;
    const int off_hi = pen_w / 2;

    // Steps i in [0, n) with the major coordinate on the image.
    long long ilo = 0;
    long long ihi = n - 1;
    // Increasing major steps are on the image while 0 <= maj0 + i <= size-1; decreasing ones while
    // maj0 - i is in that range.
    if (smaj > 0) {
        ilo = std::max(ilo, -maj0);
        ihi = std::min(ihi, maj_size - 1 - maj0);
    } else {
        ilo = std::max(ilo, maj0 - (maj_size - 1));
        ihi = std::min(ihi, maj0);
    }
    if (ilo > ihi) return;

    // Minor offset of step i: round(i * amin / amax), exactly.
    auto f = [&](long long i) -> long long {
        // Rounds half up in 128-bit arithmetic so products of int-range coordinates cannot
        // overflow; e.g. amin 2, amaj 5: i = 3 gives 17/10 = 1, i = 4 gives 21/10 = 2.
        return static_cast<long long>((static_cast<i128>(2) * i * amin + amaj) / (static_cast<i128>(2) * amaj));
    };
    // Keep the steps whose minor coordinate (with the pen's width) touches the image.
    long long lo_min = -off_hi;
    long long hi_min = min_size - 1 - off_lo;
    // The range of f for which the pen's pixels at min0 plus or minus f can reach [0, min_size-1],
    // once the offsets off_lo..off_hi are added.
    long long flo = smin > 0 ? lo_min - min0 : min0 - hi_min;
    long long fhi = smin > 0 ? hi_min - min0 : min0 - lo_min;
    {
        // f never decreases as i grows, so both bounds are found by binary search rather than by
        // walking offscreen steps.
        long long l = ilo, r = ihi + 1;  // first i with f(i) >= flo
        while (l < r) {
            long long m = l + (r - l) / 2;
            if (f(m) >= flo) r = m; else l = m + 1;
        }
        ilo = l;
        l = ilo;
        r = ihi + 1;  // first i with f(i) > fhi
        while (l < r) {
            long long m = l + (r - l) / 2;
            if (f(m) > fhi) r = m; else l = m + 1;
        }
        ihi = l - 1;
    }
    if (ilo > ihi) return;

    const auto pattern = dash_pattern(pen().style);
    int period = 0;
    for (int len : pattern) period += len;
    const std::uint32_t argb = colorref_to_argb(pen().color);
    // The alpha byte of the image stays 0xFF because XOR with 0 leaves it unchanged.
    const std::uint32_t xor_bits = argb & 0x00FFFFFFu;  // the opaque alpha byte stays
    const bool use_xor = pen_mode() == PenMode::xor_pen;
    uchar* bits = image_.bits();
    const qsizetype bpl = image_.bytesPerLine();
    // Still bounds-checked, as pen-width offsets at the edges can fall off the image.
    auto plot = [&](long long x, long long y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        auto* px = reinterpret_cast<std::uint32_t*>(bits + y * bpl) + x;
        if (use_xor) *px ^= xor_bits; else *px = argb;
    };

    // Incremental form of f: q is the offset, r the remainder of 2*i*amin + amaj.
    const i128 num0 = static_cast<i128>(2) * ilo * amin + amaj;
    long long q = static_cast<long long>(num0 / (static_cast<i128>(2) * amaj));
    long long rem = static_cast<long long>(num0 % (static_cast<i128>(2) * amaj));
    const long long two_amaj = 2 * amaj;
    const long long two_amin = 2 * amin;
    for (long long i = ilo; i <= ihi; ++i) {
        // The dash position counts from the line's true start, not the first visible step, so
        // clipping does not shift the pattern.
        if (dash_on(pattern, period, dash_offset + i)) {
            long long maj = maj0 + smaj * i;
            long long mn = min0 + smin * q;
            for (int k = off_lo; k <= off_hi; ++k) {
                if (xmajor) plot(maj, mn + k); else plot(mn + k, maj);
            }
        }
        // E.g. amin 2, amaj 5 from i = 0: rem 5, 9, then 13 exceeds 10, giving rem 3 and q 1,
        // matching f(0) = 0, f(1) = 0, f(2) = 1.
        rem += two_amin;
        if (rem >= two_amaj) {
            rem -= two_amaj;
            ++q;
        }
    }
}

void ImageCanvas::fill_path_points(const std::vector<DoublePoint>& pts, bool with_pen, bool with_brush) {
    // Fewer than two points draw nothing.
    if (pts.size() < 2 || image_.isNull()) return;
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(pts.size()));
    for (const DoublePoint& p : pts) poly << QPointF(p.x, p.y);
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (pen_mode() == PenMode::xor_pen) painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Unscaled pen: the image's pixels are canvas pixels.
    painter.setPen(with_pen ? to_qpen(pen()) : QPen(Qt::NoPen));
    painter.setBrush(with_brush ? to_qbrush(brush()) : QBrush(Qt::NoBrush));
    painter.drawPolygon(poly, Qt::OddEvenFill);
}

void ImageCanvas::draw_polygon(std::span<const PixelPoint> points) {
    if (image_.isNull()) return;
    // The fill comes first, so the outline lines are drawn over its edge; with fewer than three
    // points only the lines are drawn.
    if (brush().style != BrushStyle::clear && points.size() >= 3) {
        // Through the pixel centres, so the fill meets the outline drawn below.
        std::vector<DoublePoint> pts;
        pts.reserve(points.size());
        for (const PixelPoint& p : points) pts.push_back({p.x + 0.5, p.y + 0.5});
        ClipRect r{0, 0, static_cast<double>(image_.width()), static_cast<double>(image_.height())};
        fill_path_points(clip_polygon(pts, r.grown(kClipMargin)), false, true);
    }
    long long dash = 0;
    // The last edge returns to the first point. A single point draws nothing, as its line has no
    // steps.
    for (size_t i = 0; i < points.size(); ++i) {
        const PixelPoint& from = points[i];
        const PixelPoint& to = points[(i + 1) % points.size()];
        draw_line(from, to, dash);
        // Advances by the steps draw_line takes, max(|dx|, |dy|), so the dash pattern continues
        // around corners.
        dash += std::max(std::llabs(static_cast<long long>(to.x) - from.x),
                         std::llabs(static_cast<long long>(to.y) - from.y));
    }
}

void ImageCanvas::draw_ellipse(int left, int top, int right, int bottom) {
    if (image_.isNull() || right <= left || bottom <= top) return;
    // The pad covers the pen reaching past the box; boxes wholly beyond it are skipped.
    const long long pad = std::max(1, pen().width) + 1;
    if (static_cast<long long>(right) + pad < 0 || static_cast<long long>(bottom) + pad < 0 ||
        static_cast<long long>(left) - pad >= image_.width() || static_cast<long long>(top) - pad >= image_.height())
        return;
    const bool with_brush = brush().style != BrushStyle::clear;
    auto safe = [](long long v) { return v > -kSafeCoordinate && v < kSafeCoordinate; };
    // Small enough for QPainter directly; otherwise the outline is clipped as a polygon below.
    if (safe(left) && safe(top) && safe(right) && safe(bottom)) {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (pen_mode() == PenMode::xor_pen) painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(to_qpen(pen()));
        painter.setBrush(with_brush ? to_qbrush(brush()) : QBrush(Qt::NoBrush));
        // The right and bottom edge are outside, as the pen sits on the last inner pixel.
        painter.drawEllipse(QRectF(left, top, static_cast<double>(right) - left - 1.0,
                                   static_cast<double>(bottom) - top - 1.0));
        return;
    }
    ClipRect r{0, 0, static_cast<double>(image_.width()), static_cast<double>(image_.height())};
    // Uses right-1 and bottom-1, the same last inner pixels as the QPainter branch, so both paths
    // give the same shape; the pen is drawn with the polygon.
    auto outline = ellipse_outline(left, top, static_cast<double>(right) - 1.0, static_cast<double>(bottom) - 1.0, 0.25);
    fill_path_points(clip_polygon(outline, r.grown(kClipMargin)), true, with_brush);
}

}  // namespace kes
