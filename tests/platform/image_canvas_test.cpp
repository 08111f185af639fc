/*
 * Checks the Qt canvases pixel by pixel. ImageCanvas draws into a QImage that reads back, so tests
 * compare the sets of pixels that differ from white, or the raw image bytes, against expected
 * ones. Lines leave out their end pixel, polygons include their vertices, ellipses leave out their
 * right and bottom edges, and XOR drawing must touch each pixel exactly once so that drawing
 * everything twice restores the bytes. Coordinates up to INT_MIN/INT_MAX must clip without bending
 * a line or curve. PainterCanvas draws on any QPainter device, falls back to copy mode for XOR and
 * cannot read pixels back.
 */
#include "platform/qt/image_canvas.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/painter_canvas.h"

namespace kes {
namespace {

using PixelSet = std::set<std::pair<int, int>>;
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlue = 0xC00000;  // 0x00BBGGRR
constexpr ColorRef kRed = 0x0000C0;

// Raw bytes, alpha included, so two states of the image can be compared exactly.
QByteArray bytes_of(const ImageCanvas& c) {
    const QImage& img = c.image();
    return QByteArray(reinterpret_cast<const char*>(img.constBits()), static_cast<qsizetype>(img.sizeInBytes()));
}

// Works for any Canvas that reads back; points outside a canvas are never visited.
PixelSet changed_pixels(const Canvas& c, ColorRef background = kWhite) {
    PixelSet out;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) != background) out.insert({x, y});
    return out;
}

// Rows of '#' (changed) and '.' for failure messages.
std::string picture(const Canvas& c, ColorRef background = kWhite) {
    std::string s = "\n";
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) s += c.pixel(x, y) == background ? '.' : '#';
        s += '\n';
    }
    return s;
}

// A new canvas is white; outside it writes are dropped and reads give 0, even at INT_MIN/INT_MAX,
// and a default-constructed canvas with no size takes every call the same way.
TEST(ImageCanvasTest, ColoursKeepTheirByteOrderAndPixelsOutsideReadZero) {
    ImageCanvas c(4, 4);
    c.set_pixel(1, 1, kBlue);
    EXPECT_EQ(c.pixel(1, 1), kBlue);
    EXPECT_EQ(c.image().pixel(1, 1), 0xFF0000C0u);  // Qt's 0xAARRGGBB
    EXPECT_EQ(c.pixel(0, 0), kWhite);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {4, 0}, {0, -1}, {0, 4}, {INT_MIN, INT_MAX}}) {
        c.set_pixel(x, y, kBlue);  // ignored, no crash
        EXPECT_EQ(c.pixel(x, y), 0u);
    }
    ImageCanvas empty;
    empty.move_to(0, 0);
    empty.line_to(10, 10);
    empty.ellipse(0, 0, 5, 5);
    EXPECT_EQ(empty.pixel(0, 0), 0u);
}

TEST(ImageCanvasTest, LinesLeaveOutTheirEndPixel) {
    struct Case {
        PixelPoint from, to;
        PixelSet expected;
    };
    const std::vector<Case> cases = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {{2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}}},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {{0, 0}, {1, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {{2, 2}, {2, 2}, {}},  // zero length sets nothing
    };
    for (const Case& k : cases) {
        ImageCanvas c(8, 8);
        c.set_pen({0, PenStyle::solid, 1});
        c.move_to(k.from.x, k.from.y);
        c.line_to(k.to.x, k.to.y);
        EXPECT_EQ(changed_pixels(c), k.expected) << k.from.x << "," << k.from.y << " to " << k.to.x << "," << k.to.y
                                                 << picture(c);
        // The current point is the target even though its pixel is not drawn.
        EXPECT_EQ(c.current_point(), k.to);
    }
}

TEST(ImageCanvasTest, XorChainsHitEveryJointOnceAndDrawingTwiceRestoresTheBytes) {
    ImageCanvas c(64, 48);
    c.set_pen({0, PenStyle::solid, 1});
    c.move_to(3, 3);
    c.line_to(40, 30);
    c.set_pixel(10, 40, kBlue);
    const QByteArray before = bytes_of(c);

    // Covers every XOR path: a closed chain, a dashed line, a 2-wide line from far off-canvas, a
    // polygon and ellipses with a clear brush, a huge ellipse and a full-range diagonal; each must
    // be its own inverse.
    auto draw_all = [](ImageCanvas& k) {
        k.set_pen_mode(PenMode::xor_pen);
        const std::vector<PixelPoint> chain = {{5, 5}, {30, 5}, {30, 25}, {5, 40}, {5, 5}};
        k.set_pen({kRed, PenStyle::solid, 1});
        k.polyline(chain);
        k.set_pen({kBlue, PenStyle::dash_dot, 1});
        k.polyline(std::vector<PixelPoint>{{0, 47}, {63, 0}});
        k.set_pen({kBlue, PenStyle::solid, 2});
        k.move_to(-1000000, 20);
        k.line_to(INT_MAX, 22);
        k.set_brush({kBlue, BrushStyle::clear});
        k.polygon(std::vector<PixelPoint>{{10, 10}, {50, 12}, {20, 44}});
        k.ellipse(30, 10, 50, 30);
        k.ellipse(INT_MIN + 1, INT_MIN + 1, INT_MAX, INT_MAX);
        k.move_to(INT_MIN, INT_MIN);
        k.line_to(INT_MAX, INT_MAX);
    };
    draw_all(c);
    EXPECT_NE(bytes_of(c), before);

    // A closed XOR chain touches the same pixels as the copy one: no joint cancels itself.
    ImageCanvas copy(64, 48);
    copy.set_pen({kRed, PenStyle::solid, 1});
    copy.polyline(std::vector<PixelPoint>{{5, 5}, {30, 5}, {30, 25}, {5, 40}, {5, 5}});
    ImageCanvas xored(64, 48);
    xored.set_pen_mode(PenMode::xor_pen);
    xored.set_pen({kRed, PenStyle::solid, 1});
    xored.polyline(std::vector<PixelPoint>{{5, 5}, {30, 5}, {30, 25}, {5, 40}, {5, 5}});
    EXPECT_EQ(changed_pixels(xored), changed_pixels(copy)) << picture(xored);
    // The joint at (30,5) is drawn once, not twice: 0xFFFFFF ^ 0x0000C0 = 0xFFFF3F, where twice
    // would give white again.
    EXPECT_EQ(xored.pixel(30, 5), kWhite ^ kRed);

    draw_all(c);
    EXPECT_EQ(bytes_of(c), before) << picture(c);
    // XOR must leave the alpha byte alone, so every pixel stays opaque.
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) ASSERT_EQ(c.image().pixel(x, y) >> 24, 0xFFu);
}

TEST(ImageCanvasTest, HugeCoordinatesAreClippedWithoutChangingTheLine) {
    struct Case {
        const char* what;
        PixelPoint from, to;
        // A function rather than a list so each case can say which row every column expects.
        int (*y_of_x)(int);  // expected pixel row of each column, -1 for none
    };
    const std::vector<Case> cases = {
        {"diagonal", {-2147483647, -2147483647}, {2147483647, 2147483647}, [](int x) { return x; }},
        {"row", {INT_MIN, 7}, {INT_MAX, 7}, [](int) { return 7; }},
        {"right to left", {INT_MAX, 9}, {INT_MIN, 9}, [](int) { return 9; }},
        {"half slope", {-(1 << 30), -(1 << 29)}, {1 << 30, 1 << 29}, [](int x) { return (x + 1) / 2; }},
        {"anti-diagonal", {-2147483647, 2147483647}, {2147483647, -2147483647},
         [](int x) { return x == 0 ? 0 : -1; }},
        {"far away", {INT_MIN, INT_MIN}, {INT_MIN + 5, INT_MAX}, [](int) { return -1; }},
    };
    for (const Case& k : cases) {
        ImageCanvas c(32, 32);
        c.set_pen({0, PenStyle::solid, 1});
        c.move_to(k.from.x, k.from.y);
        c.line_to(k.to.x, k.to.y);
        PixelSet expected;
        for (int x = 0; x < 32; ++x) {
            int y = k.y_of_x(x);
            if (y >= 0 && y < 32) expected.insert({x, y});
        }
        EXPECT_EQ(changed_pixels(c), expected) << k.what << picture(c);
    }
}

TEST(ImageCanvasTest, PenWidthsAndDashStyles) {
    // Draws across row 2 on an 80-wide canvas; the left-out end pixel is column 80, off the
    // canvas, so a solid line fills the whole row.
    auto row_of = [](PenStyle style, int width) {
        ImageCanvas c(80, 6);
        c.set_pen({0, style, width});
        c.move_to(0, 2);
        c.line_to(80, 2);
        std::string s;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 80; ++x) s += c.pixel(x, y) == kWhite ? '.' : '#';
        return s;
    };
    const std::string solid1 = row_of(PenStyle::solid, 1);
    // Rows 0–1 blank (160), row 2 full (80), rows 3–5 blank (240).
    EXPECT_EQ(solid1, std::string(160, '.') + std::string(80, '#') + std::string(240, '.'));
    const std::string solid2 = row_of(PenStyle::solid, 2);
    // A width of 2 covers rows 2 and 3, growing downward.
    EXPECT_EQ(solid2, std::string(160, '.') + std::string(160, '#') + std::string(160, '.'));

    std::set<std::string> looks = {solid1};
    for (PenStyle s : {PenStyle::dash, PenStyle::dot, PenStyle::dash_dot, PenStyle::dash_dot_dot}) {
        std::string look = row_of(s, 1);
        EXPECT_NE(look.find('#'), std::string::npos);
        // insert() fails when a style's row equals one already seen.
        EXPECT_TRUE(looks.insert(look).second) << "style " << static_cast<int>(s) << " looks like another";
    }

    // The dash pattern runs on across the joints of a chain.
    ImageCanvas one(80, 4), chain(80, 4);
    one.set_pen({0, PenStyle::dash_dot, 1});
    chain.set_pen({0, PenStyle::dash_dot, 1});
    one.move_to(0, 1);
    one.line_to(79, 1);
    // The one-pixel segment from 17 to 18 sits inside a dash; each segment's end pixel is left
    // out, so the chain covers columns 0–78 like the single line, and only a pattern that carries
    // on across joints gives the same pixels.
    chain.polyline(std::vector<PixelPoint>{{0, 1}, {17, 1}, {18, 1}, {79, 1}});
    EXPECT_EQ(changed_pixels(chain), changed_pixels(one));
}

TEST(ImageCanvasTest, PolygonsFillWithTheBrushInsideThePenOutline) {
    const std::vector<PixelPoint> square = {{2, 2}, {17, 2}, {17, 17}, {2, 17}};
    {
        ImageCanvas c(20, 20);
        c.set_pen({kRed, PenStyle::solid, 1});
        c.set_brush({kBlue, BrushStyle::clear});
        c.polygon(square);
        EXPECT_EQ(c.pixel(2, 2), kRed);
        EXPECT_EQ(c.pixel(17, 17), kRed);
        EXPECT_EQ(c.pixel(9, 9), kWhite);
        // The outline of 2..17 is 4 × 15 = 60 pixels, with (17,17) included, unlike a line's end.
        EXPECT_EQ(changed_pixels(c).size(), 60u);
    }
    {
        ImageCanvas c(20, 20);
        c.set_pen({kRed, PenStyle::solid, 1});
        c.set_brush({kBlue, BrushStyle::solid});
        c.polygon(square);
        for (int y = 3; y < 17; ++y)
            for (int x = 3; x < 17; ++x) ASSERT_EQ(c.pixel(x, y), kBlue) << x << "," << y << picture(c);
        EXPECT_EQ(c.pixel(1, 9), kWhite);
        EXPECT_EQ(c.pixel(18, 9), kWhite);
        EXPECT_EQ(c.pixel(17, 9), kRed);
    }
    // Hatches: only the pattern in the brush colour, the rest stays as it was.
    struct Hatch {
        BrushStyle style;
        // Only horizontal hatches have rows that are entirely hatch or entirely background.
        bool rows_uniform;     // every row is all hatch or all background
        bool columns_uniform;  // every column likewise
    };
    for (Hatch h : {Hatch{BrushStyle::horizontal, true, false}, Hatch{BrushStyle::vertical, false, true},
                    Hatch{BrushStyle::cross, false, false}, Hatch{BrushStyle::bdiagonal, false, false},
                    Hatch{BrushStyle::fdiagonal, false, false}, Hatch{BrushStyle::diag_cross, false, false}}) {
        ImageCanvas c(40, 40);
        c.set_pen({kRed, PenStyle::solid, 1});
        c.set_brush({kBlue, h.style});
        c.polygon(std::vector<PixelPoint>{{0, 0}, {39, 0}, {39, 39}, {0, 39}});
        int blue = 0, white = 0;
        bool rows = true, cols = true;
        for (int y = 1; y < 39; ++y)
            for (int x = 1; x < 39; ++x) {
                ColorRef p = c.pixel(x, y);
                ASSERT_TRUE(p == kBlue || p == kWhite);
                (p == kBlue ? blue : white)++;
                if (p != c.pixel(1, y)) rows = false;
                if (p != c.pixel(x, 1)) cols = false;
            }
        EXPECT_GT(blue, 0) << static_cast<int>(h.style);
        // More background than hatch shows the brush is a pattern and not a solid fill.
        EXPECT_GT(white, blue) << static_cast<int>(h.style);
        EXPECT_EQ(rows, h.rows_uniform) << static_cast<int>(h.style) << picture(c);
        EXPECT_EQ(cols, h.columns_uniform) << static_cast<int>(h.style);
    }
    // A huge filled polygon around the image fills all of it.
    ImageCanvas c(30, 20);
    c.set_pen({kRed, PenStyle::solid, 1});
    c.set_brush({kBlue, BrushStyle::solid});
    c.polygon(std::vector<PixelPoint>{{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}});
    // Measured against blue: every pixel is filled, and the red outline lies wholly off the
    // canvas.
    EXPECT_EQ(changed_pixels(c, kBlue).size(), 0u) << picture(c, kBlue);
}

TEST(ImageCanvasTest, EllipsesLeaveOutTheirRightAndBottomEdge) {
    ImageCanvas c(10, 10);
    c.set_pen({0, PenStyle::solid, 1});
    c.set_brush({0, BrushStyle::clear});
    // The bounding box runs 1..5 with the right and bottom edges left out, so pixels stay within
    // 1..4 on both axes.
    c.ellipse(1, 1, 5, 5);  // a dot of radius 2 around (3, 3)
    PixelSet box = changed_pixels(c);
    ASSERT_FALSE(box.empty());
    for (auto [x, y] : box) {
        EXPECT_GE(x, 1);
        EXPECT_LE(x, 4);
        EXPECT_GE(y, 1);
        EXPECT_LE(y, 4);
    }
    // The curve touches all four sides of that 4 × 4 box.
    EXPECT_TRUE(box.count({1, 2}) && box.count({4, 2}) && box.count({2, 1}) && box.count({2, 4})) << picture(c);

    ImageCanvas filled(10, 10);
    filled.set_pen({kRed, PenStyle::solid, 1});
    filled.set_brush({kBlue, BrushStyle::solid});
    filled.ellipse(0, 0, 10, 10);
    EXPECT_EQ(filled.pixel(5, 5), kBlue);
    EXPECT_EQ(filled.pixel(0, 5), kRed);
    EXPECT_EQ(filled.pixel(0, 0), kWhite);

    // Far too large for Qt's fixed point: still the right part of the curve.
    ImageCanvas big(20, 20);
    big.set_pen({kRed, PenStyle::solid, 1});
    big.set_brush({kBlue, BrushStyle::solid});
    big.ellipse(10 - 2000000000, 10 - 2000000000, 10 + 2000000000, 10 + 2000000000);
    // A circle of radius 2e9 around (10,10) covers the canvas, and its outline is far outside it.
    EXPECT_EQ(changed_pixels(big, kBlue).size(), 0u) << picture(big, kBlue);
    ImageCanvas edge(20, 20);  // a circle whose left edge passes down column 5
    edge.set_pen({kRed, PenStyle::solid, 1});
    edge.set_brush({kBlue, BrushStyle::clear});
    // Radius 1e8 centred at (5 + 1e8, 10): over ±10 rows its left edge moves right by about
    // 10²/(2·1e8), far below a pixel, so it must stay exactly in column 5, one pixel per row.
    edge.ellipse(5, 10 - 100000000, 5 + 200000000, 10 + 100000000);
    for (int y = 0; y < 20; ++y) EXPECT_EQ(edge.pixel(5, y), kRed) << y << picture(edge);
    EXPECT_EQ(changed_pixels(edge).size(), 20u) << picture(edge);
}

TEST(PainterCanvasTest, DrawsOnAnyPaintDeviceAndXorFallsBackToCopy) {
    QImage page(100, 60, QImage::Format_RGB32);
    page.fill(Qt::white);
    // 3780 dots per metre × 0.0254 m per inch ≈ 96.01, read as 96.
    page.setDotsPerMeterX(3780);  // 96 dpi
    page.setDotsPerMeterY(3780);
    {
        QPainter p(&page);
        PainterCanvas c(p);
        EXPECT_EQ(c.width(), 100);
        EXPECT_EQ(c.height(), 60);
        EXPECT_EQ(c.dpi_x(), 96);
        c.set_pen_mode(PenMode::xor_pen);
        c.set_pen({kBlue, PenStyle::solid, 1});
        for (int i = 0; i < 2; ++i) {  // twice: copy mode keeps the line
            c.move_to(0, 10);
            c.line_to(100, 10);
        }
        c.move_to(INT_MIN, 30);
        c.line_to(INT_MAX, 30);
        c.set_brush({kRed, BrushStyle::solid});
        c.polygon(std::vector<PixelPoint>{{60, 40}, {90, 40}, {90, 55}, {60, 55}});
        c.ellipse(INT_MIN + 1, INT_MIN + 1, 10, 10);
        c.set_pixel(5, 50, kRed);
        EXPECT_EQ(c.pixel(5, 50), 0u);  // pages cannot be read back
    }
    EXPECT_EQ(argb_to_colorref(page.pixel(50, 10)), kBlue);
    // The full-range line at row 30 is clipped yet drawn right to both sides, at columns 3 and 97.
    EXPECT_EQ(argb_to_colorref(page.pixel(3, 30)), kBlue);
    EXPECT_EQ(argb_to_colorref(page.pixel(97, 30)), kBlue);
    EXPECT_EQ(argb_to_colorref(page.pixel(75, 47)), kRed);
    EXPECT_EQ(argb_to_colorref(page.pixel(5, 50)), kRed);
    // (50,20) lies outside every shape drawn, including the huge ellipse ending at (10,10).
    EXPECT_EQ(argb_to_colorref(page.pixel(50, 20)), kWhite);
}

}  // namespace
}  // namespace kes
