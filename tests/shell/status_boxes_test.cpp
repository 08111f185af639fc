/*
 * Exercises the status pane: a fake source supplies every value the boxes show and records which
 * action a box click forwards, while a recording reporter catches status and repaint requests. The
 * fixture builds the pane over the context and the source. Each test then creates the boxes, lays
 * them out across a width, and reads back rectangles, hints, texts, colours, paints, and the boxes
 * that update() reports as needing a repaint.
 */
#include "shell/status_boxes.h"

#include <gtest/gtest.h>

#include "platform/reporting.h"
#include "shell/context.h"

namespace kes {
namespace {

// Each getter returns a public field that a test can change between calls, and each action only
// appends a name to clicks; palette(i) gives red i*10, so palette(3) and palette(5) compare
// unequal.
struct FakeSource : StatusSource {
    bool marker = false;
    int colour = 0, pattern = 0, line = 0, layer_col = 3;
    std::string layer = "Size 10";
    bool metric = false, relative = false;
    std::vector<std::string> clicks;
    bool marker_mode() const override { return marker; }
    int current_colour() const override { return colour; }
    int current_pattern() const override { return pattern; }
    int current_line() const override { return line; }
    std::string layer_name() const override { return layer; }
    int layer_colour() const override { return layer_col; }
    ColorRef palette(int i) const override { return make_colorref(i * 10, 0, 0); }
    bool metric_units() const override { return metric; }
    bool tablet_relative() const override { return relative; }
    void toggle_marker_mode() override { clicks.push_back("mode"); }
    void pick_colour() override { clicks.push_back("colour"); }
    void choose_units() override { clicks.push_back("units"); }
    void restart_repeatable() override { clicks.push_back("repeat"); }
};

// Members are built in declaration order, so the reporter exists before the context that takes it,
// and the context and source exist before the pane built over them.
struct StatusFixture : ::testing::Test {
    RecordingReporter r;
    ShellContext ctx{r};
    FakeSource src;
    StatusPane pane{ctx, src};
    StatusBoxType& box(int i) { return *pane.boxes()[static_cast<size_t>(i)]; }
};

TEST_F(StatusFixture, LayoutByWeight) {
    pane.create_boxes(true);
    // Eight boxes in 807 pixels: each expected rect is 100 wide, so box 7 ends at 800 and the last
    // 7 pixels lie in no box.
    pane.layout(807, 17);
    ASSERT_EQ(pane.boxes().size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box(i).rect, (BoxRect{i * 100, 0, i * 100 + 100, 17}));
    // Without the flag there are seven boxes, with no Absolute/Relative box, and the last one
    // reaches the full 700.
    pane.create_boxes(false);
    pane.layout(700, 17);
    ASSERT_EQ(pane.boxes().size(), 7u);
    EXPECT_EQ(box(6).rect.right, 700);
}

TEST_F(StatusFixture, HoverIsStrictAndClicksGoToTheHoveredBox) {
    pane.create_boxes(false);
    pane.layout(700, 17);
    EXPECT_EQ(pane.mouse_move(50), "Marker Mode");
    // x = 100 is both box 0's right edge and box 1's left edge, so the click that follows reaches
    // no box.
    EXPECT_EQ(pane.mouse_move(100), "") << "the border pixel belongs to neither box";
    pane.click();
    EXPECT_TRUE(src.clicks.empty());
    // x = 550 falls inside box 5 (500 to 600), whose click asks the source to choose units.
    EXPECT_EQ(pane.mouse_move(550), "Mouse Cords (Units)");
    pane.click();
    EXPECT_EQ(src.clicks, (std::vector<std::string>{"units"}));
    const char* hints[] = {"Marker Mode", "Color", "Pattern", "Line", "Layer", "Mouse Cords (Units)", "Command"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(box(i).hint(), hints[i]);
}

TEST_F(StatusFixture, TextsAndColours) {
    pane.create_boxes(true);
    ctx.snapped_cursor = {1.5, -2};
    EXPECT_EQ(box(0).text(), "Draw Mode");
    src.marker = true;
    EXPECT_EQ(box(0).text(), "Marker Mode");
    EXPECT_EQ(box(4).text(), "Size 10");
    EXPECT_EQ(box(4).text_colour(), src.palette(3));
    EXPECT_EQ(box(5).text(), " 1.50,-2.00in ");
    src.metric = true;
    // Metric converts the inch cursor: 1.5 × 2.54 = 3.81 and -2 × 2.54 = -5.08.
    EXPECT_EQ(box(5).text(), " 3.81,-5.08cm ");
    // The command box is magenta while no command is active, and turns green once command_box is
    // set active.
    EXPECT_EQ(box(6).text_colour(), kStatusMagenta);
    ctx.command_box = {"LINE", true};
    EXPECT_EQ(box(6).text(), "LINE");
    EXPECT_EQ(box(6).text_colour(), kStatusGreen);
    EXPECT_EQ(box(7).text(), "Absolute");
    src.relative = true;
    EXPECT_EQ(box(7).text(), "Relative");
    EXPECT_EQ(box(7).paint().image, 1);
}

TEST_F(StatusFixture, ColourPatternAndLinePaints) {
    pane.create_boxes(false);
    pane.layout(700, 17);
    EXPECT_EQ(box(1).paint().fill, src.palette(3)) << "colour 0 shows the layer's colour";
    src.colour = 5;
    EXPECT_EQ(box(1).paint().fill, src.palette(5));
    struct Case {
        int pattern;
        BrushStyle brush;
    };
    for (auto c : {Case{0, BrushStyle::clear}, Case{1, BrushStyle::solid}, Case{2, BrushStyle::bdiagonal},
                   Case{4, BrushStyle::diag_cross}, Case{5, BrushStyle::fdiagonal}, Case{7, BrushStyle::vertical},
                   Case{8, BrushStyle::clear}}) {
        src.pattern = c.pattern;
        EXPECT_EQ(box(2).paint().swatch->style, c.brush) << c.pattern;
    }
    src.line = 3;
    BoxPaint line = box(3).paint();
    ASSERT_TRUE(line.line);
    EXPECT_EQ(line.line->pen.style, PenStyle::dash_dot);
    // The sample line runs across the middle of the 17-pixel box, from its right edge x = 400 back
    // to its left edge x = 300, in the current colour 5.
    EXPECT_EQ(line.line->y, 8);
    EXPECT_EQ(line.line->from_x, 400);
    EXPECT_EQ(line.line->to_x, 300);
    EXPECT_EQ(line.line->pen.color, src.palette(5));
}

TEST_F(StatusFixture, RefreshRepaintsWhatChanged) {
    pane.create_boxes(false);
    pane.layout(700, 17);
    EXPECT_EQ(pane.update(false).size(), 7u) << "nothing painted yet";
    // Unchanged values give no repaint, while update(true) repaints all seven boxes anyway.
    EXPECT_TRUE(pane.update(false).empty());
    EXPECT_EQ(pane.update(true).size(), 7u);
    ctx.snapped_cursor = {1, 1};
    auto changed = pane.update(false);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].rect, box(5).rect);
    // A box without text repaints when the value it shows changes.
    src.pattern = 3;
    src.line = 1;
    EXPECT_EQ(pane.update(false).size(), 2u);
    src.layer_col = 6;  // colour 0: colour, pattern and line boxes follow the layer
    // The three boxes that follow the layer colour, plus the layer box itself, make four.
    EXPECT_EQ(pane.update(false).size(), 4u);
    ctx.command_box.active = true;
    EXPECT_EQ(pane.update(false).size(), 1u) << "the command box changes colour";
}

TEST_F(StatusFixture, CommandBoxRestartsOnlyWhenIdle) {
    pane.create_boxes(false);
    // This click, made with an empty command stack, is the one that forwards "repeat"; the click
    // after a command is pushed forwards nothing.
    box(6).click();
    TFunction f("Line");
    ctx.command_stack.push(&f);
    box(6).click();
    EXPECT_EQ(src.clicks, (std::vector<std::string>{"repeat"}));
    // Box 0's click also sends a forced status and a repaint to the reporter.
    box(0).click();
    EXPECT_TRUE(r.has("status", "forced"));
    EXPECT_TRUE(r.has("repaint", ""));
}

}  // namespace
}  // namespace kes
