/*
 * Checks the page helpers that size the output device, draw one page through the shared view, and
 * frame the print area on screen. The fixture's printer is 4800 x 6600 dots at 600 dpi, which
 * makes an 8 x 11 inch page. Each test sets printer or plotter state on the shared OutputRoot and
 * calls one helper. It then checks the return value, or what a spy device or recording canvas
 * received. Plotter settings replace the printer's page size and resolution, but a preview device
 * keeps its own pixels per inch.
 */
#include "output/output_pages.h"

#include <gtest/gtest.h>

#include <tuple>

#include "output/hpgl.h"
#include "output_fixture.h"
#include "platform/recording_canvas.h"

namespace kes::testing {
namespace {

struct OutputPagesTest : ::testing::Test, OutputRoot {};

TEST_F(OutputPagesTest, PageSizeAndUnitsComeFromPrinterOrPlotter) {
    EXPECT_DOUBLE_EQ(page_width_inches(ctx), 8.0);  // 4800 dots at 600 dpi
    EXPECT_DOUBLE_EQ(page_height_inches(ctx), 11.0);
    EXPECT_DOUBLE_EQ(device_pixels_per_inch_x(ctx, nullptr), 600);
    EXPECT_TRUE(device_is_usable(ctx, nullptr));

    RecordingCanvas preview_canvas(100, 100, 96);
    MyFormGraphics preview(root.view, &preview_canvas, nullptr, true);
    EXPECT_DOUBLE_EQ(device_pixels_per_inch_y(ctx, &preview), 96);

    for (bool hpgl2 : {false, true}) {
        plotter(46, 60, hpgl2);
        EXPECT_DOUBLE_EQ(page_width_inches(ctx), 46);
        EXPECT_DOUBLE_EQ(page_height_inches(ctx), 60);
        // Plain HPGL is expected at 1000 units an inch and HPGL/2 at 1016, so the x resolution
        // follows the hpgl2 setting.
        EXPECT_DOUBLE_EQ(device_pixels_per_inch_x(ctx, nullptr), hpgl2 ? 1016 : 1000);
        EXPECT_DOUBLE_EQ(device_pixels_per_inch_y(ctx, &preview), 96) << "the preview keeps its own";
    }
    // With plotter output only the plotter device prints; the printer does not matter.
    printer.exists_ = false;
    // A device that is neither the plotter nor the default (nullptr) is refused while plotter
    // output is on.
    MyFormGraphics other(root.view, nullptr);
    HPGL plot(ctx, "/nonexistent/x.plt");
    EXPECT_TRUE(device_is_usable(ctx, nullptr));
    EXPECT_TRUE(device_is_usable(ctx, &plot));
    EXPECT_FALSE(device_is_usable(ctx, &other));
    root.output.plotter_output = false;
    // With plotter output off, the missing printer makes the default device unusable again.
    EXPECT_FALSE(device_is_usable(ctx, nullptr));
}

// A device that notes the view it draws with.
struct ViewSpy : MyFormGraphics {
    using MyFormGraphics::MyFormGraphics;
    std::vector<DrawView::Numbers> seen;
    std::vector<bool> printing;
    void polygon(std::span<const XY>) override {
        seen.push_back(view().numbers());
        printing.push_back(view().printing);
    }
};

TEST_F(OutputPagesTest, RenderPageBorrowsTheViewAndPutsItBack) {
    root.view.set_numbers({14.3, 1.25, -3.5, 7.0, 0, 0, 640, 480});
    const DrawView::Numbers before = root.view.numbers();
    outline({{1, 1}, {2, 1}, {2, 2}}, true);
    object* hidden = outline({{5, 5}, {6, 5}, {6, 6}}, true);
    // render_page takes the page height from dpi_y, so at 300 dpi the 6600 dots make a 22 inch
    // page.
    printer.dpi_y_ = 300;
    root.output.preview_zoom = 0.5;

    ViewSpy spy(root.view, nullptr);
    // The filter drops the second outline. 10, 20 is the page origin and 2.0 is the factor that
    // goes into the bottom edge.
    render_page(ctx, spy, [hidden](const object* o) { return o != hidden; }, 10.0, 20.0, 2.0);
    ASSERT_EQ(spy.seen.size(), 1u) << "the filter decides";
    const DrawView::Numbers& n = spy.seen[0];
    EXPECT_DOUBLE_EQ(n.scale, 300.0);  // 600 dpi at zoom 0.5
    EXPECT_DOUBLE_EQ(n.aspect, 0.5);
    EXPECT_DOUBLE_EQ(n.origin_x, 10.0);
    EXPECT_DOUBLE_EQ(n.origin_y, 20.0);
    EXPECT_EQ(n.left, 0);
    EXPECT_EQ(n.bottom, 300 * 11 * 2 * 1);  // dpi_y x page height(6600/300 = 22) x zoom x factor
    EXPECT_TRUE(spy.printing[0]);

    const DrawView::Numbers after = root.view.numbers();
    auto tie = [](const DrawView::Numbers& v) {
        return std::tuple(v.scale, v.aspect, v.origin_x, v.origin_y, v.left, v.top, v.right, v.bottom);
    };
    // Every field of the view is compared as one tuple, so restoring only the scale or origin
    // would fail.
    EXPECT_EQ(tie(before), tie(after));
    EXPECT_FALSE(root.view.printing);

    // Nothing usable: nothing drawn, nothing changed.
    printer.exists_ = false;
    spy.seen.clear();
    // With a null filter and no printer, render_page must return before it borrows the view or
    // draws anything.
    render_page(ctx, spy, nullptr, 0, 0, 1);
    EXPECT_TRUE(spy.seen.empty());
}

TEST_F(OutputPagesTest, PrintAreaFrameIsARectangleWithAShadow) {
    RecordingCanvas canvas(400, 300);
    MyFormGraphics screen(root.view, &canvas);
    root.view.set_numbers({10.0, 1.0, 0.0, 0.0, 0, 0, 400, 300});
    root.output.print_origin_x = 2;
    root.output.print_origin_y = 3;
    ASSERT_EQ(draw_print_area_frame(ctx, screen), 12);
    const auto lines = canvas.of_kind(RecordingCanvas::Kind::line);
    ASSERT_EQ(lines.size(), 10u);
    // Origin pixel (20, 269), far corner (100, 159): 8 x 11 inches at 10 pixels an inch.
    auto at = [&](size_t i) {
        return std::array<int, 4>{lines[i].points[0].x, lines[i].points[0].y, lines[i].points[1].x,
                                  lines[i].points[1].y};
    };
    // Entries 0 to 3 trace the page rectangle. From entry 4 on, the shadow lies one pixel to the
    // right and three to four pixels below it, as in (101, 273).
    EXPECT_EQ(at(0), (std::array<int, 4>{20, 159, 20, 269}));
    EXPECT_EQ(at(3), (std::array<int, 4>{20, 269, 100, 269}));
    EXPECT_EQ(at(4), (std::array<int, 4>{101, 159, 101, 273}));
    EXPECT_EQ(at(9), (std::array<int, 4>{20, 272, 101, 272}));
    // The frame is drawn with an XOR pen: palette colour 7 for the first entry and 8 for the last
    // shadow entry.
    EXPECT_EQ(lines[0].mode, PenMode::xor_pen);
    EXPECT_EQ(lines[0].pen.color, palette_colour(7));
    EXPECT_EQ(lines[9].pen.color, palette_colour(8));
    printer.exists_ = false;
    // With no printer the helper still returns 1 instead of 12.
    EXPECT_EQ(draw_print_area_frame(ctx, screen), 1);
}

}  // namespace
}  // namespace kes::testing
