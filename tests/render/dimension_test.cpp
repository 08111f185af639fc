/*
 * Tests the drawing of dimensions and arrows. draw_dimension places two extension lines, a
 * dimension line in two halves with arrow heads, and the measured or given text; the arrow helpers
 * draw lines, heads and tacks. Each case draws into a WorldDevice that records lines and texts.
 * Positions are checked against numbers worked out from the text height S = 0.5 and a test font
 * whose characters are 0.25 wide at that height.
 */
#include "render/dimensions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/lengths.h"
#include "render_fixture.h"

namespace kes {
namespace {

using namespace kes::testing;

class DimensionTest : public ::testing::Test {
protected:
    TestDir dir;
    RecordingReporter reporter;
    // root is declared before dev, so its view and fonts exist when dev is built from them.
    DrawRoot root{reporter};
    WorldDevice dev{root.view, &root.fonts};

    void SetUp() override {
        // Digits and the inch mark have no strokes and advance 5 at cap 10: 0.25 at S = 0.5.
        write_file_bytes(dir.path / "LITTLE.CHR", bar_font());
        root.fonts.list_stroke_fonts(dir.path);
    }
    void expect_line(const WorldLine& l, XY a, XY b, const std::string& what) {
        expect_xy({l.x1, l.y1}, a, what + " start", 1e-9);
        expect_xy({l.x2, l.y2}, b, what + " end", 1e-9);
    }
};

TEST_F(DimensionTest, HorizontalWorkedCase) {
    draw_dimension(dev, root.state, {0, 0}, {10, 0}, {5, 3}, "", 'H', false);
    ASSERT_EQ(dev.lines.size(), 8u);
    // Each extension starts S/2 = 0.25 from its measured point and runs S past the dimension line
    // at y 3, ending at 3.5.
    expect_line(dev.lines[0], {0, 0.25}, {0, 3.5}, "first extension");
    expect_line(dev.lines[1], {10, 0.25}, {10, 3.5}, "second extension");
    // w = S + width of 10" = 0.5 + 0.75; each half is (10 - 1.25) / 2 long, its head on the end.
    expect_line(dev.lines[2], {5.625, 3}, {10, 3}, "right half");
    const double hx = 0.35 * std::cos(kPi / 6), hy = 0.35 * std::sin(kPi / 6);
    // Heads are 0.35 long at 30 degrees on either side of the line, drawn at the outer end of each
    // half.
    expect_line(dev.lines[3], {10 - hx, 3 - hy}, {10, 3}, "right head");
    expect_line(dev.lines[4], {10, 3}, {10 - hx, 3 + hy}, "right head");
    expect_line(dev.lines[5], {4.375, 3}, {0, 3}, "left half");
    expect_line(dev.lines[6], {hx, 3 + hy}, {0, 3}, "left head");
    ASSERT_EQ(dev.texts.size(), 1u);
    const WorldText& t = dev.texts[0];
    EXPECT_EQ(t.text, "10\"");
    // The text starts S/2 into the gap, at x = 4.375 + 0.25, and sits S/2.1 below the line.
    EXPECT_NEAR(t.x, 4.375 + 0.25, 1e-12);
    EXPECT_NEAR(t.y, 3 - 0.5 / 2.1, 1e-12);
    EXPECT_EQ(t.angle, 0.0);
    EXPECT_EQ(t.height, 0.5);
    EXPECT_EQ(t.mode, 0);
    EXPECT_EQ(t.slot, -1);

    dev.clear();
    root.state.settings.units = kUnitsDecimalInches;
    draw_dimension(dev, root.state, {0, 0}, {10, 0}, {5, 3}, "", 'H', true);
    // Decimal inches show three decimals instead of the inch mark.
    EXPECT_EQ(dev.texts[0].text, "10.000");
    EXPECT_EQ(dev.texts[0].mode, 1);  // XOR shows the text as its box
    dev.clear();
    draw_dimension(dev, root.state, {0, 0}, {10, 0}, {5, 3}, "given", 'H', false);
    EXPECT_EQ(dev.texts[0].text, "given");
}

TEST_F(DimensionTest, WithoutRoomTheArrowsComeFromOutside) {
    draw_dimension(dev, root.state, {0, 0}, {1, 0}, {0.5, 3}, "", 'H', false);
    ASSERT_EQ(dev.lines.size(), 8u);
    // The span of 1 is shorter than the 1.25 gap, so each half is drawn outside, 1 long and
    // pointing in to its end. The text follows the right half at 2 + 0.25.
    expect_line(dev.lines[2], {2, 3}, {1, 3}, "in to the second end");
    expect_line(dev.lines[5], {-1, 3}, {0, 3}, "in to the first end");
    EXPECT_NEAR(dev.texts[0].x, 2.25, 1e-12);
}

TEST_F(DimensionTest, ExtensionLinesByKindAndSide) {
    struct Case {
        const char* what;
        int kind;
        XY p1, p2, p3;
        XY e1a, e1b, e2a, e2b;
        XY q1, q2;  // the dimension line's ends (the outer ends of the two halves)
    };
    // Each extension runs from S/2 off its point, towards the dimension line, to S past it, so
    // when the line lies between the points one extension goes up and the other down. With the
    // aligned line only 0.2 off, less than S/2, each extension spans from 0.5 on one side of its
    // point to 0.5 on the other.
    const Case cases[] = {
        {"H below", 'H', {0, 0}, {10, 1}, {5, -3}, {0, -0.25}, {0, -3.5}, {10, 0.75}, {10, -3.5}, {0, -3}, {10, -3}},
        {"H between", 'H', {0, 0}, {10, 4}, {5, 2}, {0, 0.25}, {0, 2.5}, {10, 3.75}, {10, 1.5}, {0, 2}, {10, 2}},
        {"V left", 'V', {0, 0}, {1, 10}, {-3, 5}, {-0.25, 0}, {-3.5, 0}, {0.75, 10}, {-3.5, 10}, {-3, 0}, {-3, 10}},
        {"A far", 'A', {0, 0}, {4, 0}, {2, -3}, {0, -0.25}, {0, -3.5}, {4, -0.25}, {4, -3.5}, {0, -3}, {4, -3}},
        {"A close", 'A', {0, 0}, {4, 0}, {2, 0.2}, {0, -0.5}, {0, 0.5}, {4, -0.5}, {4, 0.5}, {0, 0.2}, {4, 0.2}},
    };
    for (const Case& c : cases) {
        for (bool swapped : {false, true}) {
            dev.clear();
            const std::string what = std::string(c.what) + (swapped ? " right to left" : "");
            // The expected lines are the same when the points are swapped, so extension 1 and the
            // first end always belong to the left or lower point.
            if (swapped) draw_dimension(dev, root.state, c.p2, c.p1, c.p3, "", c.kind, false);
            else draw_dimension(dev, root.state, c.p1, c.p2, c.p3, "", c.kind, false);
            ASSERT_EQ(dev.lines.size(), 8u) << what;
            expect_line(dev.lines[0], c.e1a, c.e1b, what + " extension 1");
            expect_line(dev.lines[1], c.e2a, c.e2b, what + " extension 2");
            expect_xy({dev.lines[2].x2, dev.lines[2].y2}, c.q2, what + " second end");
            expect_xy({dev.lines[5].x2, dev.lines[5].y2}, c.q1, what + " first end");
        }
    }
    // A vertical dimension's text runs along it.
    dev.clear();
    draw_dimension(dev, root.state, {0, 0}, {1, 10}, {-3, 5}, "", 'V', false);
    EXPECT_NEAR(dev.texts[0].angle, kPi / 2, 1e-12);
    EXPECT_EQ(dev.texts[0].text, "10\"");
}

TEST_F(DimensionTest, UnknownKindIsASystemError) {
    draw_dimension(dev, root.state, {0, 0}, {1, 0}, {0, 1}, "", 'Q', false);
    EXPECT_TRUE(dev.lines.empty());
    EXPECT_TRUE(dev.texts.empty());
    // 'Q' is no kind, so nothing is drawn and the error goes through the reporter.
    EXPECT_TRUE(reporter.has("error", "System error: file=draw line=761"));
}

TEST_F(DimensionTest, ArrowsAndTacks) {
    // Both ends on one pixel of the view: nothing.
    draw_arrow_line(dev, {1, 1}, {1.01, 1.01}, 0.3, 1);
    EXPECT_TRUE(dev.lines.empty());
    // Type 2 puts a head at both ends.
    draw_arrow_line(dev, {0, 0}, {2, 0}, 0.3, 2);
    ASSERT_EQ(dev.lines.size(), 5u);  // the line and a head at each end
    expect_xy({dev.lines[4].x1, dev.lines[4].y1}, {0, 0}, "start head");

    dev.clear();
    draw_arrow_glyph(dev, {1, 2}, 0, 0, 1.0, 1);  // zero length: a tack
    ASSERT_EQ(dev.lines.size(), 5u);
    // At size 1 a tack's unit h is 0.6. It draws a stem h long, then a top at 3h and a bottom at h
    // joined by two diagonals, with no sides.
    const double h = 0.6;
    expect_line(dev.lines[0], {1, 2}, {1, 2 + h}, "stem");
    expect_line(dev.lines[1], {1 - h, 2 + 3 * h}, {1 + h, 2 + 3 * h}, "top");
    expect_line(dev.lines[2], {1 - h, 2 + h}, {1 + h, 2 + h}, "bottom");
    expect_line(dev.lines[3], {1 - h, 2 + 3 * h}, {1 + h, 2 + h}, "diagonal");
    expect_line(dev.lines[4], {1 - h, 2 + h}, {1 + h, 2 + 3 * h}, "diagonal");

    dev.clear();
    draw_arrow_glyph(dev, {1, 2}, 0.5, 0, 2.0, 3);  // type 3 is a tack whatever the offset
    // h scales with size: 0.6 * 2 = 1.2.
    expect_line(dev.lines[0], {1, 2}, {1, 3.2}, "stem of size 2");
    dev.clear();
    draw_arrow_glyph(dev, {1, 2}, 3, 0, 1.0, 1);
    ASSERT_EQ(dev.lines.size(), 3u);
    // A non-zero length draws the shaft along the angle, here 3 long at angle 0, plus two head
    // lines.
    expect_line(dev.lines[0], {1, 2}, {4, 2}, "arrow");
}

}  // namespace
}  // namespace kes
