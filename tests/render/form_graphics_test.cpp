/*
 * Checks how the screen device turns world inches into canvas pixels, and drawing attributes into
 * pen, brush and copy mode. Each test draws through the device onto a recording canvas and reads
 * back the ops of one kind. The fixture builds the device from a DrawRoot's view and font table.
 * SetUp sizes the view to the 640 by 600 canvas, so y flips about 600. Attributes set on the
 * device persist between calls, so later cases inherit what earlier ones left. Text tests list a
 * tiny stroke font from a temporary directory first.
 */
#include "render/form_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render_fixture.h"

namespace kes {
namespace {

using namespace kes::testing;
using Kind = RecordingCanvas::Kind;

// Members initialise in declaration order, so reporter comes before root and the canvas before
// dev, which is built from root's view and the canvas; reordering them would hand dev unbuilt
// objects.
class DeviceTest : public ::testing::Test {
protected:
    RecordingReporter reporter;
    DrawRoot root{reporter};
    RecordingCanvas canvas{640, 600};
    MyFormGraphics dev{root.view, &canvas, &root.fonts};

    // The extent matches the canvas, so the device's y flip uses 600.
    void SetUp() override {
        root.view.right = 640;
        root.view.bottom = 600;
    }
    // Returns a fresh copy on each call, so indexing it reads the ops as they stand at that
    // moment.
    std::vector<RecordingCanvas::Op> of(Kind k) const { return canvas.of_kind(k); }
};

// Traced for {10, 20}: x is 0.5 + 143 = 143.5 and y is 600 − (286 + 0.5) = 313.5, both truncated.
// Far values clamp to ±2147483647, never to the int minimum.
TEST_F(DeviceTest, MapsWorldToPixelsAndBackExactly) {
    struct Case {
        double x, y;
        int px, py;
    };
    // s = 14.3, origin (0, 0), left 0, bottom 600; coordinates truncate toward zero.
    const Case cases[] = {
        {1, 1, 14, 585}, {-0.1, 0, 0, 599}, {0, 0, 0, 599}, {10, 20, 143, 313}, {-1, -1, -13, 613},
        {1e12, -1e12, 2147483647, 2147483647}, {-1e12, 1e12, -2147483647, -2147483647},
    };
    for (const Case& c : cases) {
        int px, py;
        dev.to_device(c.x, c.y, px, py);
        EXPECT_EQ(px, c.px) << c.x << "," << c.y;
        EXPECT_EQ(py, c.py) << c.x << "," << c.y;
    }
    // With origin (2, −1) the world point is shifted first, so x = 3 lies one inch right of the
    // origin.
    root.view.origin_x = 2;
    root.view.origin_y = -1;
    root.view.left = 10;
    root.view.aspect = 2.0;  // y only, and only on the way to the device
    int px, py;
    dev.to_device(3, 0, px, py);
    EXPECT_EQ(px, 24);                 // 10 + 0.5 + 14.3
    EXPECT_EQ(py, 570);  // 600 - (28.6 + 0.5) = 570.9
    double x, y;
    // The way back uses neither the 0.5 nor the aspect: x = (24 − 10) / 14.3 + 2 and y = (600 −
    // 571) / 14.3 − 1.
    dev.to_world(24, 571, x, y);
    EXPECT_NEAR(x, 14.0 / 14.3 + 2, 1e-12);
    EXPECT_NEAR(y, 29.0 / 14.3 - 1, 1e-12);
    // A zero scale gives exactly (0, 0), even though the origin is still (2, −1).
    root.view.set_scale(0);
    dev.to_world(100, 100, x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

// The palette keeps blue in the high byte and red in the low one, so BLUE is 0xC00000 and RED
// 0x0000C0. Out-of-range indices are checked too: 16 for names, −1 for colours, 13 for fills.
TEST_F(DeviceTest, PaletteStyleAndFillTables) {
    const std::pair<ColorRef, const char*> palette[] = {
        {0x000000, "USELAYERCOLOR"}, {0xC00000, "BLUE"},      {0x00C000, "GREEN"},      {0xC0C000, "CYAN"},
        {0x0000C0, "RED"},           {0xC000C0, "MAGENTA"},   {0x008080, "BROWN"},      {0xC0C0C0, "LIGHTGRAY"},
        {0x808080, "DARKGRAY"},      {0xFF0000, "LIGHTBLUE"}, {0x00FF00, "LIGHTGREEN"}, {0xFFFF00, "LIGHTCYAN"},
        {0x0000FF, "LIGHTRED"},      {0xFF00FF, "LIGHTMAGENTA"}, {0x00FFFF, "YELLOW"},  {0xFFFFFF, "WHITE"},
    };
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(palette_colour(i), palette[i].first) << i;
        EXPECT_EQ(palette_name(i), palette[i].second) << i;
    }
    EXPECT_EQ(palette_name(16), "");
    EXPECT_EQ(palette_colour(-1), 0u);
    const char* styles[] = {"Solid", "Dashed", "Dotted", "Dash Dotted", "Dash Dot Dotted", "Selected"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(line_style_name(i), styles[i]);
    const char* fills[] = {"NONE",  "SOLID",  "LINE",       "LTSLASH",  "SLASH",     "BKSLASH",  "LTBKSLASH",
                           "HATCH", "XHATCH", "INTERLEAVE", "WIDE_DOT", "CLOSE_DOT", "USER_FILL"};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(fill_name(i), fills[i]);
    EXPECT_EQ(fill_name(13), "");
    EXPECT_EQ(dev.name(), "MyFormGraphics");
}

// Style 5, the selection style, is stored as style 0 with width 2. Any other style resets the
// width to 1, discarding an earlier 3. XOR is on after 2 as after 1, and off after −1 as after 0.
TEST_F(DeviceTest, AttributeSettersFollowTheKernelRules) {
    dev.set_line_style(5);
    EXPECT_EQ(dev.line_style(), 0);
    EXPECT_EQ(dev.line_width(), 2);
    dev.set_line_width(3);
    dev.set_line_style(2);
    EXPECT_EQ(dev.line_style(), 2);
    EXPECT_EQ(dev.line_width(), 1);
    dev.set_xor_mode(1);
    dev.set_xor_mode(2);
    EXPECT_TRUE(dev.xor_mode());
    dev.set_xor_mode(0);
    dev.set_xor_mode(-1);
    EXPECT_FALSE(dev.xor_mode());
}

// Each primitive sets pen and brush from the current attributes. Colour 4 is RED, 0x0000C0,
// whatever the fill.
TEST_F(DeviceTest, BeginSetsPenAndBrushFromTheAttributes) {
    struct Case {
        int fill;
        BrushStyle brush;
    };
    const Case fills[] = {
        {0, BrushStyle::clear},      {1, BrushStyle::solid},      {2, BrushStyle::bdiagonal},
        {3, BrushStyle::cross},      {4, BrushStyle::diag_cross}, {5, BrushStyle::fdiagonal},
        {6, BrushStyle::horizontal}, {7, BrushStyle::vertical},
    };
    // Three points are enough for one polygon op.
    const XY square[] = {{1, 1}, {2, 1}, {2, 2}};
    for (const Case& c : fills) {
        canvas.clear();
        dev.set_fill_style(c.fill);
        dev.set_color(4);
        dev.polygon(square);
        ASSERT_EQ(of(Kind::polygon).size(), 1u);
        EXPECT_EQ(of(Kind::polygon)[0].brush.style, c.brush) << c.fill;
        EXPECT_EQ(of(Kind::polygon)[0].brush.color, 0x0000C0u) << c.fill;
    }
    // Fills 8-12 keep the canvas's brush; XOR never fills.
    for (int fill = 8; fill <= 12; ++fill) {
        canvas.clear();
        // A brush set on the canvas beforehand shows whether the device replaced it.
        canvas.set_brush({0, BrushStyle::cross});
        dev.set_fill_style(fill);
        dev.polygon(square);
        EXPECT_EQ(of(Kind::polygon)[0].brush.style, BrushStyle::cross) << fill;
    }
    canvas.clear();
    dev.set_fill_style(1);
    // Solid fill with XOR still gives a clear brush, and XOR stays on for the checks that follow
    // on this device.
    dev.set_xor_mode(1);
    dev.polygon(square);
    EXPECT_EQ(of(Kind::polygon)[0].brush.style, BrushStyle::clear);
    EXPECT_EQ(of(Kind::polygon)[0].mode, PenMode::xor_pen);

    // Pen styles and widths by row; "Selected" is solid and two wide.
    const PenStyle pens[] = {PenStyle::solid, PenStyle::dash, PenStyle::dot, PenStyle::dash_dot,
                             PenStyle::dash_dot_dot, PenStyle::solid};
    // Style s picks pens[s]; the width is 1, except 2 for style 5.
    for (int s = 0; s < 6; ++s) {
        canvas.clear();
        dev.set_line_style(s);
        dev.device_line(0, 0, 5, 5);
        EXPECT_EQ(of(Kind::line)[0].pen.style, pens[s]) << s;
        EXPECT_EQ(of(Kind::line)[0].pen.width, s == 5 ? 2 : 1) << s;
    }
    // The copy mode is put back after each primitive.
    canvas.set_copy_mode(77);
    // circle and dot take pixel coordinates here. Radius 3 gives the box 7..13 around (10, 10),
    // and a dot is a fixed box of ±2.
    dev.circle(10, 10, 3);
    EXPECT_EQ(canvas.copy_mode(), 77);
    EXPECT_EQ(of(Kind::ellipse).back().points, (std::vector<PixelPoint>{{7, 7}, {13, 13}}));
    dev.dot(10, 10);
    EXPECT_EQ(of(Kind::ellipse).back().points, (std::vector<PixelPoint>{{8, 8}, {12, 12}}));
}

// When printing, only palette entry 15, white, becomes black (0). Every other colour passes
// through unchanged to both pen and brush.
TEST_F(DeviceTest, PrintingTurnsOnlyWhiteBlack) {
    root.view.printing = true;
    for (int c = 0; c < 16; ++c) {
        canvas.clear();
        dev.set_color(c);
        dev.set_fill_style(1);
        dev.polygon(std::vector<XY>{{1, 1}, {2, 1}, {2, 2}});
        const auto op = of(Kind::polygon)[0];
        const ColorRef want = c == 15 ? 0 : palette_colour(c);
        EXPECT_EQ(op.pen.color, want) << c;
        EXPECT_EQ(op.brush.color, want) << c;
    }
}

// Three world points give four pixel points: (1, 0) maps to (14, 599), and the first point is
// repeated at the end.
TEST_F(DeviceTest, PolygonsCloseByRepeatingTheFirstPoint) {
    dev.polygon(std::vector<XY>{{0, 0}, {1, 0}, {1, 1}});
    ASSERT_EQ(of(Kind::polygon).size(), 1u);
    EXPECT_EQ(of(Kind::polygon)[0].points, (std::vector<PixelPoint>{{0, 599}, {14, 599}, {14, 585}, {0, 599}}));
}

// At scale 1e7, (3000, 1000) lies about 3e10 pixels away, past int range. Clamping each coordinate
// as to_device does would put both ends near 2147483647 and tilt the slope toward 1. The test
// checks the cut line keeps 1/3 whichever end comes first.
TEST_F(DeviceTest, LinesFarOutsideKeepTheirDirection) {
    // A huge zoom: one end is on screen, the other millions of pixels away at a slope of 1/3.
    root.view.set_scale(1e7);
    dev.line(0, 0, 3000, 1000);
    dev.line(3000, 1000, 0, 0);
    const auto lines = of(Kind::line);
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        const PixelPoint a = l.points[0], b = l.points[1];
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        EXPECT_NEAR(std::fabs(dy / dx), 1.0 / 3.0, 1e-6) << RecordingCanvas::describe(l);
    }
    // Entirely off in the same direction: nothing reaches the canvas beyond the cut.
    canvas.clear();
    // Both ends lie far beyond the same edge, and no line op is recorded at all.
    dev.line(1e9, 1e9, 2e9, 2e9);
    EXPECT_TRUE(of(Kind::line).empty());
}

// A null canvas makes every call a no-op. Reads give 0, put_pixel returns the colour it was given,
// and nothing is reported.
TEST_F(DeviceTest, WithoutACanvasEveryCallDrawsNothing) {
    MyFormGraphics none(root.view, nullptr, &root.fonts);
    none.begin();
    none.end();
    none.polygon(std::vector<XY>{{0, 0}, {1, 1}, {2, 0}});
    none.circle(1, 1, 1);
    none.dot(1, 1);
    none.device_line(0, 0, 1, 1);
    none.line(0, 0, 1, 1);
    none.text(0, 0, 0, 1, 1, 0, -1, "text");
    EXPECT_EQ(none.get_pixel(1, 1), 0u);
    EXPECT_EQ(none.put_pixel(1, 1, 0x123456), 0x123456u);
    EXPECT_TRUE(reporter.events.empty());
}

// World (1, 1) is pixel (14, 585) by the mapping of the first test; the neighbouring pixel keeps
// the canvas's white, 0xFFFFFF.
TEST_F(DeviceTest, PixelsReadAndWriteInWorldAndDeviceCoordinates) {
    EXPECT_EQ(dev.put_pixel_world(1, 1, 0x0000C0), 0x0000C0u);
    EXPECT_EQ(dev.get_pixel(14, 585), 0x0000C0u);
    EXPECT_EQ(dev.get_pixel_world(1, 1), 0x0000C0u);
    EXPECT_EQ(dev.get_pixel(15, 585), 0xFFFFFFu);
}

// Writes bar_font as LITTLE.CHR into a fresh directory and lists it, making it the only stroke
// font; scale 10 makes one inch ten pixels.
class DeviceTextTest : public DeviceTest {
protected:
    TestDir dir;
    void SetUp() override {
        DeviceTest::SetUp();
        write_file_bytes(dir.path / "LITTLE.CHR", bar_font());
        root.fonts.list_stroke_fonts(dir.path);
        root.view.set_scale(10);
    }
};

// The arguments are x, y, angle, height, width, mode, slot and text. Mode 0 ignores the XOR and
// selection style set here, draws in copy mode at width 1, and leaves XOR off afterwards.
TEST_F(DeviceTextTest, ModesPickGlyphsInCopyOrXorOrTheBox) {
    // Mode 0: glyph lines in copy mode, style 0, whatever was set before.
    dev.set_xor_mode(1);
    dev.set_line_style(5);
    dev.text(1, 1, 0, 1, 1, 0, -1, "II");
    // The bar runs from (1, 1) to (1, 2) inches: y = 600 − (10 + 0.5) truncates to 589, and the
    // top truncates to 579.
    auto lines = of(Kind::line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points, (std::vector<PixelPoint>{{10, 589}, {10, 579}}));  // the bar at x = 1
    EXPECT_EQ(lines[1].points, (std::vector<PixelPoint>{{20, 589}, {20, 579}}));  // advanced by 1 inch
    for (const auto& l : lines) {
        EXPECT_EQ(l.mode, PenMode::copy);
        EXPECT_EQ(l.pen.width, 1);
    }
    EXPECT_FALSE(dev.xor_mode());

    canvas.clear();
    // Mode 3 draws the same glyph in XOR instead.
    dev.text(1, 1, 0, 1, 1, 3, -1, "I");
    ASSERT_EQ(of(Kind::line).size(), 1u);
    EXPECT_EQ(of(Kind::line)[0].mode, PenMode::xor_pen);

    // Any other mode: the box, four sides from the anchor pixel in XOR, two wide.
    canvas.clear();
    // The box spans both characters, x 10 to 30, and one inch of height, y 589 to 579. Its sides
    // start up the right edge and go round anticlockwise on screen.
    dev.text(1, 1, 0, 1, 1, 1, -1, "II");
    lines = of(Kind::line);
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::vector<PixelPoint>> sides = {
        {{30, 589}, {30, 579}}, {{30, 579}, {10, 579}}, {{10, 579}, {10, 589}}, {{10, 589}, {30, 589}}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].points, sides[i]) << i;
        EXPECT_EQ(lines[i].mode, PenMode::xor_pen);
        EXPECT_EQ(lines[i].pen.width, 2);
    }
}

TEST_F(DeviceTextTest, TextIsDrawnAsItStandsAndCutAt87Characters) {
    // "%" is a glyph like any other, never a format.
    dev.text(0, 0, 0, 1, 1, 0, -1, "%s%d%%");
    // Only stroke counts are checked: each "I" or "%" is one line.
    EXPECT_EQ(of(Kind::line).size(), 4u);  // four "%" glyphs; 's' and 'd' have no strokes
    canvas.clear();
    dev.text(0, 0, 0, 1, 1, 0, -1, std::string(100, 'I'));
    // A hundred characters are cut to 87, one line each.
    EXPECT_EQ(of(Kind::line).size(), 87u);
    // Characters, not bytes: a hundred two-byte letters the font lacks give 87 "?".
    write_file_bytes(dir.path / "LITTLE.CHR", encode_font({{'?', 10, {{0, 0}, {0, 10}}}}));
    // The rewritten font has only a "?" glyph, and relisting makes the table read the new file.
    root.fonts.list_stroke_fonts(dir.path);
    canvas.clear();
    std::string letters;
    for (int i = 0; i < 100; ++i) letters += "\u00c4";
    dev.text(0, 0, 0, 1, 1, 0, -1, letters);
    // Each letter is two UTF-8 bytes, so 87 lines show that the cut counts letters.
    EXPECT_EQ(of(Kind::line).size(), 87u);
    canvas.clear();
    dev.text(0, 0, 0, 1, 1, 1, -1, "");
    // An empty text in box mode records no op at all, not even a box.
    EXPECT_TRUE(canvas.ops.empty());
}

TEST_F(DeviceTest, WithoutAFontATextIsItsBox) {
    // No font listed at all: the box, as wide as the text in the window's font (8 px a
    // character) with a "W" stretched to s x width.
    root.view.set_scale(10);
    // Nothing is listed, so the box is drawn. A height of 2 inches at scale 10 puts it from y 599
    // up to 579, with the right side at x 20.
    dev.text(0, 0, 0, 2, 1, 0, -1, "ab");
    const auto lines = of(Kind::line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].points, (std::vector<PixelPoint>{{20, 599}, {20, 579}}));
    EXPECT_EQ(lines[1].points, (std::vector<PixelPoint>{{20, 579}, {0, 579}}));
    EXPECT_EQ(lines[0].mode, PenMode::xor_pen);
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

// Widths add advance / cap × height over the characters.
TEST(DrawRootTest, TheModelMeasuresTextWithTheStrokeFonts) {
    using namespace kes::testing;
    TestDir dir;
    write_file_bytes(dir.path / "LITTLE.CHR", bar_font());
    RecordingReporter reporter;
    DrawRoot root(reporter);
    EXPECT_EQ(root.drawing.text_metrics != nullptr, true);
    root.fonts.list_stroke_fonts(dir.path);
    // "I" advances 10 at cap 10; "x" has no glyph stroke but the fixture's default advance 5.
    EXPECT_DOUBLE_EQ(root.drawing.text_width("II", "LITTLE.CHR", 1.0), 2.0);
    // 'I' gives 10 / 10 × 2 = 2 and 'x' gives 5 / 10 × 2 = 1, a total of 3.
    EXPECT_DOUBLE_EQ(root.drawing.text_width("Ix", "LITTLE.CHR", 2.0), 3.0);
    EXPECT_DOUBLE_EQ(root.drawing.text_width("II", "NOT-THERE.CHR", 1.0), 2.0);  // the label font
    // The scale the devices map with is the drawing's own.
    root.view.set_scale(7.5);
    EXPECT_EQ(root.drawing.view_scale, 7.5);
    // Restoring the saved set brings back both the scale of 7.5 and right = 0.
    DrawView::Numbers saved = root.view.numbers();
    root.view.set_numbers({300, 2, 1, 1, 0, 0, 100, 100});
    EXPECT_EQ(root.drawing.view_scale, 300);
    root.view.set_numbers(saved);
    EXPECT_EQ(root.drawing.view_scale, 7.5);
    EXPECT_EQ(root.view.right, 0);
}

}  // namespace
}  // namespace kes
