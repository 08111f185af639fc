/*
 * Checks layout_pages and the preview form built on it. layout_pages lays a grid of page-sized
 * bands over the drawing's extents, placed either by alignment or on a grid anchored at the print
 * origin. TPrintForm builds that grid and adds label, mark and marker overlays to the drawing. It
 * prints through a PrintHost or queues a plot on a plotter form. ScriptedHost's on_show stands in
 * for the user inside ShowModal. Afterwards the tests check the modal result, the reporter's
 * events, the drawing's object count and the print origin. Plot tests turn the sent HPGL back into
 * pen positions, one list per frame, to check where the drawing landed.
 */
#include "output/print_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <regex>

#include "model/object.h"
#include "output/io_line_settings.h"
#include "output_fixture.h"
#include "platform/long_work.h"
#include "platform/text_file.h"

namespace kes::testing {
namespace {

using V = VerticalAlign;
using H = HorizontalAlign;

TEST(LayoutPages, OriginRowsAndColumnsByAlignmentAndPrintArea) {
    struct Case {
        const char* what;
        double x0, y0, x1, y1;
        V v;
        H h;
        bool area, tiled;
        XY print_origin;
        XY origin;
        int rows, cols;
    };
    // Pages are 8 x 10 here. origin_x is the left edge of the first column and origin_y the bottom
    // of the top row. For example, "middle, height 25" has three rows covering 30 inches, 5 more
    // than needed. Half of that goes below, so the rows run from -2.5 and origin_y is -2.5 + 20 =
    // 17.5.
    const Case cases[] = {
        {"top left", 0, 0, 20, 30, V::top, H::left, false, true, {}, {0, 20}, 3, 3},
        {"bottom right, exact height", 0, 0, 20, 30, V::bottom, H::right, false, true, {}, {-4, 20}, 3, 3},
        {"middle center", 0, 0, 20, 30, V::middle, H::center, false, true, {}, {-2, 20}, 3, 3},
        {"bottom, height 25", 0, 0, 20, 25, V::bottom, H::left, false, true, {}, {0, 20}, 3, 3},
        {"middle, height 25", 0, 0, 20, 25, V::middle, H::left, false, true, {}, {0, 17.5}, 3, 3},
        {"'-' keeps origin y", 0, 0, 20, 25, V::print_area, H::left, false, true, {3, 7}, {0, 7}, 3, 3},
        {"one page", 1, 1, 6, 6, V::top, H::left, false, true, {}, {1, -4}, 1, 1},
        {"print-area grid", 3.5, 4.5, 20, 30, V::top, H::left, true, true, {1, 2}, {1, 22}, 3, 3},
        {"print-area grid far away", 0, 0, 16, 20, V::top, H::left, true, true, {-8000, -10000}, {0, 10}, 2, 2},
        {"print area, one page", 3, 4, 11, 14, V::top, H::left, true, false, {3, 4}, {3, 4}, 1, 1},
    };
    for (const Case& c : cases) {
        // In the print-area cases, bands start on the grid through the print origin. In "far
        // away", the grid from -8000 at 8-inch steps reaches 0 exactly, so two columns start at 0.
        PrintLayout l = layout_pages(c.x0, c.y0, c.x1, c.y1, 8, 10, c.v, c.h, c.area, c.tiled, c.print_origin.x,
                                     c.print_origin.y);
        EXPECT_DOUBLE_EQ(l.origin_x, c.origin.x) << c.what;
        EXPECT_DOUBLE_EQ(l.origin_y, c.origin.y) << c.what;
        EXPECT_EQ(l.rows, c.rows) << c.what;
        EXPECT_EQ(l.cols, c.cols) << c.what;
        // The result is expected to be tiled exactly when the layout needs more than one page.
        EXPECT_EQ(l.tiled, c.rows * c.cols > 1) << c.what;
    }
}

TEST(LayoutPages, PrintAreaGridOnPagesAndOriginsThatAreNotBinaryFractions) {
    struct Case {
        const char* what;
        double x0, y0, x1, y1, pw, ph;
        XY print_origin;
        XY origin;
        int rows, cols;
    };
    // Page sizes of 9583 and 13005 dots at 1200 dpi are not binary fractions, so band edges come
    // from sums of inexact doubles.
    const double a4w = 9583.0 / 1200, a4h = 13005.0 / 1200;
    // In "extents ending on grid lines", the grid 0.1 + 0.7k has lines at 0.8, 1.5 and 2.2, so 0.1
    // to 2.2 takes exactly three bands. A rounding slip past 2.2 would add a fourth, empty band.
    const Case cases[] = {
        {"rectangle 20 x 30 from -5,2.2", 0, 0, 20, 30, a4w, a4h, {-5, 2.2}, {-5, 2.2 + 2 * a4h}, 4, 4},
        {"extents ending on grid lines", 0.1, 0.1, 2.2, 2.2, 0.7, 0.7, {0.1, 0.1}, {0.1, 1.5}, 3, 3},
        {"grid lines below the extents", 0.4, 1.3, 1.3, 2.2, 0.3, 0.3, {0.1, 0.1}, {0.4, 1.9}, 3, 3},
        {"a point on a grid line", 2.2, 2.2, 2.2, 2.2, 0.7, 0.7, {0.1, 0.1}, {2.2, 2.2}, 1, 1},
        {"a line along a grid line", 0.1, 1.5, 2.2, 1.5, 0.7, 0.7, {0.1, 0.1}, {0.1, 1.5}, 1, 3},
        {"one band of a tenth", 0.35, 0.35, 0.38, 0.38, 0.1, 0.1, {0.05, 0.05}, {0.35, 0.35}, 1, 1},
    };
    for (const Case& c : cases) {
        PrintLayout l = layout_pages(c.x0, c.y0, c.x1, c.y1, c.pw, c.ph, V::top, H::left, true, true,
                                     c.print_origin.x, c.print_origin.y);
        EXPECT_NEAR(l.origin_x, c.origin.x, 1e-12) << c.what;
        EXPECT_NEAR(l.origin_y, c.origin.y, 1e-12) << c.what;
        EXPECT_EQ(l.rows, c.rows) << c.what;
        EXPECT_EQ(l.cols, c.cols) << c.what;
    }
}

// The bands [first + size k, first + size (k + 1)], k < n, cover [lo, hi], and the
// outer two each hold part of it (a single point: one band that holds it).
::testing::AssertionResult bands_hold_drawing(double lo, double hi, double first, double size, int n) {
    // The tolerance grows with the size of the values involved, never below 1e-9, so rounding far
    // from zero does not count as a gap.
    const double tol = 1e-9 * std::max({1.0, std::fabs(lo), std::fabs(hi), std::fabs(first)});
    const double last = first + size * n;
    if (n < 1 || first > lo + tol || last < hi - tol)
        return ::testing::AssertionFailure() << n << " bands from " << first << " do not cover " << lo << ".." << hi;
    if (hi == lo) {
        if (n == 1) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << n << " bands for the single point " << lo;
    }
    // Each outer band must overlap the drawing by more than the tolerance. One that only touches
    // it at an edge holds nothing of it.
    if (std::min(hi, first + size) - lo <= tol || hi - std::max(lo, last - size) <= tol)
        return ::testing::AssertionFailure() << "an outer band of " << n << " from " << first << " misses " << lo
                                             << ".." << hi;
    return ::testing::AssertionSuccess();
}

TEST(LayoutPages, EveryBandOfARandomLayoutHoldsPartOfTheDrawing) {
    std::mt19937_64 rng(20261216);
    std::uniform_real_distribution<double> place(-500, 500), size(0, 120), unit(0, 1);
    const double a4w = 9583.0 / 1200, a4h = 13693.0 / 1200;
    const V vs[] = {V::top, V::middle, V::bottom, V::print_area};
    const H hs[] = {H::left, H::center, H::right};
    for (int k = 0; k < 100000; ++k) {
        // Half the layouts as typed, in tenths of an inch, on tenths-of-an-inch pages.
        const bool typed = k % 2 == 0;
        auto value = [&](double v) { return typed ? std::round(v * 10) / 10 : v; };
        const double x0 = value(place(rng)), y0 = value(place(rng));
        // Cases with k % 50 == 1 have zero width and cases with k % 70 == 3 have zero height, so
        // lines and points are covered too.
        const double x1 = x0 + (k % 50 == 1 ? 0 : value(size(rng))), y1 = y0 + (k % 70 == 3 ? 0 : value(size(rng)));
        // Typed pages are whole tenths of an inch, 0.1 to 12.0 wide and 0.1 to 15.0 high.
        const double pw = typed ? 0.1 * static_cast<int>(1 + 120 * unit(rng)) : a4w;
        const double ph = typed ? 0.1 * static_cast<int>(1 + 150 * unit(rng)) : a4h;
        // Two layouts in three use the print-area grid. Alignments cycle with k, so each mode
        // meets each alignment.
        const bool area = k % 3 != 0;
        const V v = vs[k % 4];
        const H h = hs[(k / 4) % 3];
        const PrintLayout l = layout_pages(x0, y0, x1, y1, pw, ph, v, h, area, true, value(place(rng)), value(place(rng)));
        if (!area && v == V::print_area) continue;  // origin y as the user left it
        ASSERT_TRUE(bands_hold_drawing(x0, x1, l.origin_x, pw, l.cols)) << "columns, layout " << k << " origin " << l.origin_x << " pw " << pw;
        // Rows are checked from the bottom band up; it starts rows - 1 page heights below
        // origin_y.
        ASSERT_TRUE(bands_hold_drawing(y0, y1, l.origin_y - ph * (l.rows - 1), ph, l.rows)) << "rows, layout " << k;
    }
}

// A preview whose modal window does what the test says.
struct ScriptedHost : PrintHost {
    std::function<void(TPrintForm&)> on_show;
    // print_pages returns this value, and it is expected to come back as ShowModal's result.
    int print_result = 1;
    int printed = 0;
    void show_preview(TPrintForm& f) override {
        if (on_show) on_show(f);
    }
    int print_pages(TPrintForm&) override {
        ++printed;
        return print_result;
    }
    void printer_setup() override {}
};

struct PreviewTest : ::testing::Test, OutputRoot {
    ScriptedHost host;
    PrintServices services{ctx, &host, nullptr, nullptr};
    PreviewTest() {
        printer = FixedPrinterMetrics(100, 100, 800, 1000);  // 8 x 10 inch pages
        // The page labels show this file name without its folder, and plot files take its stem in
        // the drawing folder.
        root.state.global.file_name = "/work/shirt.kes";
    }
    int count_objects() const {
        int n = 0;
        for (object* o = root.drawing.first_object; o; o = o->next()) ++n;
        return n;
    }
};

TEST_F(PreviewTest, LabelsAndMarksOfOneTile) {
    TPrintForm form(services);
    // An extent of 32 x 30 on 8 x 10 pages gives 4 columns and 3 rows.
    form.print_extents_of_region(0, 0, 32, 30);
    form.tiled = true;
    form.valign = V::top;
    form.halign = H::left;
    form.FormShow();
    ASSERT_EQ(form.rows, 3);
    ASSERT_EQ(form.columns, 4);
    // Zero-based row 1 and column 2 show as "row 2 of 3" and "column 3 of 4".
    form.current_row = 1;
    form.current_column = 2;
    form.place_page_labels();
    form.place_alignment_marks();
    std::vector<object*> ov = form.overlays();
    ASSERT_EQ(ov.size(), 7u);
    // Tile (1, 2) has its corner at (16, 10).
    const char* texts[] = {"File shirt.kes", "row    2 of 3", "column 3 of 4"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ov[i]->data()->text(), texts[i]);
        // Labels start half an inch in from the tile's corner and step down 0.16 each.
        expect_xy(ov[i]->first_point()->xy(), {16.5, 10.5 - 0.16 * i}, texts[i]);
        EXPECT_EQ(ov[i]->data()->layer(), -1);
        EXPECT_EQ(ov[i]->data()->colour(), 15);
        EXPECT_DOUBLE_EQ(ov[i]->data()->height(), kPageLabelHeight);
    }
    std::vector<XY> mark;
    for (point* p = ov[6]->first_point(); p; p = p->next) mark.push_back(p->xy());
    // Entry 6 is the mark at the tile's top right corner (24, 20): a half-inch square around it,
    // then both diagonals.
    expect_points(mark, {{23.75, 19.75}, {23.75, 20.25}, {24.25, 20.25}, {24.25, 19.75}, {23.75, 19.75}, {24.25, 20.25},
                         {24.25, 19.75}, {23.75, 20.25}},
                  "top right mark");
    form.FormHide();
    // FormHide removes every overlay, and this region test drew nothing of its own, so the drawing
    // is empty again.
    EXPECT_TRUE(form.overlays().empty());
    EXPECT_EQ(count_objects(), 0);
}

TEST_F(PreviewTest, ClosingLeavesTheDrawingAndThePrintOriginAsTheyWere) {
    outline({{1, 1}, {30, 1}, {30, 25}}, true);
    root.output.print_origin_x = 3;
    root.output.print_origin_y = 4;
    int stopped = 0;
    services.mouse_events_stopped = &stopped;
    TPrintForm form(services);
    form.print_extents_of_drawing();
    form.tiled = true;
    int seen_overlays = 0;
    // Mouse events must be stopped while the window is up. A zoom and an alignment change each
    // rebuild the overlays before Exit.
    host.on_show = [&](TPrintForm& f) {
        EXPECT_EQ(stopped, 1);
        seen_overlays = static_cast<int>(f.overlays().size());
        f.ZoomInClick();  // a rebuild on the way
        f.AlignMenuClick(V::bottom);
        f.ExitClick();
    };
    EXPECT_EQ(form.ShowModal(), 2);
    EXPECT_EQ(seen_overlays, 7);
    // Only the outline is left, and the print origin is back at 3, 4 despite the rebuild and the
    // new alignment.
    EXPECT_EQ(count_objects(), 1);
    EXPECT_EQ(stopped, 0);
    EXPECT_DOUBLE_EQ(root.output.print_origin_x, 3);
    EXPECT_DOUBLE_EQ(root.output.print_origin_y, 4);
}

TEST_F(PreviewTest, NothingToPrintRefusesBeforeTiling) {
    TPrintForm form(services);
    form.print_extents_of_drawing();
    form.tiled = true;
    form.print_area_mode = true;
    bool shown = false;
    host.on_show = [&](TPrintForm&) { shown = true; };
    // An empty drawing reports kNothingToPrint and returns 2 without ever showing the window.
    EXPECT_EQ(form.ShowModal(), 2);
    EXPECT_FALSE(shown);
    EXPECT_EQ(reporter.events.back().text, kNothingToPrint);
}

TEST_F(PreviewTest, PrintAllOfARectangleFromAnOddPrintOriginNeedsSixteenPages) {
    printer = FixedPrinterMetrics(1200, 1200, 9583, 13005);
    outline({{0, 0}, {20, 0}, {20, 30}, {0, 30}}, true);
    // Pages are 9583 / 1200 = 7.986 by 13005 / 1200 = 10.8375 inches. The x grid from -5 needs
    // bands at -5, 2.99, 10.97 and 18.96 to reach 20. The y grid through 2.2 needs bands from
    // -8.64 up to 34.71 to cover 0 to 30, so there are 4 x 4 pages.
    root.output.print_origin_x = -5;
    root.output.print_origin_y = 2.2;
    TPrintForm form(services);
    form.print_extents_of_drawing();
    form.tiled = true;
    form.print_area_mode = true;
    form.FormShow();
    EXPECT_EQ(form.columns, 4);
    EXPECT_EQ(form.rows, 4);
    EXPECT_EQ(form.pages.size(), 16u);
    form.FormHide();
}

TEST_F(PreviewTest, MoreThanTenThousandPagesAreRefusedBeforeTheyAreBuilt) {
    printer = FixedPrinterMetrics(1200, 1200, 9583, 13700);
    struct Case {
        double far;
        const char* prompt;  // null: shown
    };
    // At 10000, the extent is 10000.5 wide over 7.986-inch pages (1253 columns) and 10000 high
    // over 11.417-inch pages (876 rows), so a prompt replaces the preview. At 900 the grid is 113
    // x 79, or 8927 pages.
    const Case cases[] = {
        {10000, "Too many pages to preview: 1253 x 876"},
        {900, nullptr},  // 113 x 79 pages
    };
    for (const Case& c : cases) {
        root.drawing.clear();
        outline({{0, 0}, {0.5, 0}});
        outline({{c.far, c.far}, {c.far + 0.5, c.far}});
        TPrintForm form(services);
        form.print_extents_of_drawing();
        form.tiled = true;
        bool shown = false;
        host.on_show = [&](TPrintForm& f) {
            shown = true;
            f.ExitClick();
        };
        reporter.events.clear();
        EXPECT_EQ(form.ShowModal(), 2);
        EXPECT_EQ(shown, c.prompt == nullptr) << c.far;
        if (c.prompt) {
            ASSERT_FALSE(reporter.events.empty());
            EXPECT_EQ(reporter.events.back().kind, "prompt");
            EXPECT_EQ(reporter.events.back().text, c.prompt);
        }
        // Whether refused or shown, ShowModal leaves no overlay objects in the drawing.
        EXPECT_EQ(count_objects(), 2) << "no overlays left behind";
    }
}

TEST_F(PreviewTest, ZoomStepsAndPreviewSize) {
    TPrintForm form(services);
    form.print_extents_of_region(0, 0, 20, 30);
    form.tiled = true;
    form.FormShow();
    for (int i = 0; i < 3; ++i) form.ZoomInClick();
    // 0.84375 is 0.25 x 1.5 x 1.5 x 1.5.
    EXPECT_DOUBLE_EQ(root.output.preview_zoom, 0.84375);
    PixelPoint s = form.size_print_preview(96, 96);
    // The 20 x 30 extent takes 3 columns and 3 rows, so the preview is 96 dpi times page size
    // times zoom times 3.
    EXPECT_EQ(s.x, static_cast<int>(96 * 8 * 0.84375 * 3));
    EXPECT_EQ(s.y, static_cast<int>(96 * 10 * 0.84375 * 3));
    for (int i = 0; i < 12; ++i) form.ZoomOutClick();
    s = form.size_print_preview(96, 96);
    // After twelve zoom-outs the preview size stops at 100 x 100 pixels.
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.y, 100);
    form.FormHide();
}

TEST_F(PreviewTest, MarkerLabelsComeFirstWithTheirFrame) {
    root.state.global.layers[2].set_name("M");
    object* piece = append_new_object(root.drawing, kClassMarker);
    for (XY p : {XY{1, 1}, XY{5, 1}, XY{5, 4}}) add_point(piece, p.x, p.y, kPointVertex);
    piece->data()->set_layer(2);
    // The marker area's width and style feed the first two labels.
    root.drawing.marker_area.width = 20;
    root.drawing.marker_area.set_style("Shirt 12");
    TPrintForm form(services);
    form.print_extents_of_marker();
    form.tiled = true;
    form.FormShow();
    EXPECT_TRUE(form.MarkerLabelsVisible);
    ASSERT_TRUE(form.tiled);
    object* first = root.drawing.first_object;
    ASSERT_EQ(first->kind(), kKindText);
    EXPECT_EQ(first->data()->text(), "Shirt 12");
    EXPECT_EQ(first->next()->data()->text(), "Width: 20.00 in.  Length: 5.00 in.");
    // Layer 2 is listed by its name M, with one piece on it.
    EXPECT_EQ(first->next()->next()->data()->text(), "Layer/# pieces: M/1 ");
    EXPECT_DOUBLE_EQ(first->next()->first_point()->x(), -0.35);
    // The three labels are put in front of the drawing's objects, ahead of the piece, and FormHide
    // unlinks them again.
    EXPECT_EQ(first->next()->next()->next(), piece);
    form.FormHide();
    EXPECT_EQ(root.drawing.first_object, piece);
    EXPECT_EQ(piece->next(), nullptr);
}

// A 10-inch square at the origin and a 4-inch square symbol "Sq" centred on its base point.
struct SymbolDrawing : PreviewTest {
    block* sq = nullptr;
    SymbolDrawing() { build(); }
    void build(int colour = 0) {
        root.drawing.clear();
        outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
        sq = symbol("Sq", {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, colour);
    }
};

TEST_F(SymbolDrawing, ExtentsTakeWhatThePageDrawsOfInsertionsAndDimensions) {
    const double r = 4 * std::sqrt(2.0);  // the corner of Sq at 45 degrees and scale 2
    struct Case {
        const char* what;
        std::function<void(SymbolDrawing&)> add;
        double min_x, min_y, max_x, max_y;
    };
    // In the nested case, Sq at (10, 0) inside Pair spans 8 to 12 by -2 to 2. Pair placed at (50,
    // -20) moves that to 58 to 62 by -22 to -18, which gives the expected 62 and -22.
    const Case cases[] = {
        {"far to the right", [](SymbolDrawing& t) { t.insert(t.sq, {70, 5}); }, 0, 0, 72, 10},
        {"turned and scaled", [](SymbolDrawing& t) { t.insert(t.sq, {30, 5}, std::numbers::pi / 4, 2); },
         0, 5 - r, 30 + r, 5 + r},
        {"inside another symbol",
         [](SymbolDrawing& t) {
             block* pair = t.symbol("Pair", {{0, 0}, {1, 0}, {1, 1}});
             t.insert(t.sq, {10, 0}, 0, 1, pair);
             t.insert(pair, {50, -20});
         },
         0, -22, 62, 10},
        {"of a missing definition", [](SymbolDrawing& t) { t.insert(nullptr, {70, 5}); }, 0, 0, 10, 10},
    };
    for (const Case& c : cases) {
        // Each case starts again from the bare square and a fresh Sq.
        build();
        c.add(*this);
        TPrintForm form(services);
        form.print_extents_of_drawing();
        EXPECT_NEAR(form.min_x, c.min_x, 1e-9) << c.what;
        EXPECT_NEAR(form.min_y, c.min_y, 1e-9) << c.what;
        EXPECT_NEAR(form.max_x, c.max_x, 1e-9) << c.what;
        EXPECT_NEAR(form.max_y, c.max_y, 1e-9) << c.what;
    }

    // A narrow dimension below the square: its arrows come in from outside and its
    // extension lines run past the dimension line.
    root.drawing.clear();
    object* dim = outline({{2, 0}, {2.5, 0}, {2.2, -3}});
    dim->data()->set_kind(kKindDimension);
    dim->data()->set_dimension_type('H');
    TPrintForm form(services);
    form.print_extents_of_drawing();
    // The bounds come from the settings, so the checks hold for any arrow size and overshoot.
    const Settings& st = root.state.settings;
    EXPECT_LT(form.min_x, 2 - st.dim_size) << "the left arrow";
    EXPECT_GT(form.max_x, 2.5 + st.dim_size) << "the right arrow";
    EXPECT_LT(form.min_y, -3 - 0.5 * st.dim_size * st.dim_overshoot) << "the overshoot";
}

// The plot of the drawing as sent: the pen positions of each frame in plotter units.
struct PlottedFrames {
    std::vector<std::vector<std::pair<long long, long long>>> frames;
};
// Splits the sent text into frames at each FR and collects the coordinate pairs of PU and PD
// commands in order. Positions before the first FR go into the first frame.
PlottedFrames plotted(const std::string& sent) {
    PlottedFrames out;
    out.frames.emplace_back();
    std::regex command(R"((FR|PU|PD|IW|IN|SP)([-0-9,]*))");
    for (auto it = std::sregex_iterator(sent.begin(), sent.end(), command); it != std::sregex_iterator(); ++it) {
        const std::string op = (*it)[1], args = (*it)[2];
        if (op == "FR") out.frames.emplace_back();
        if (op != "PU" && op != "PD") continue;
        std::vector<long long> v;
        std::regex number(R"(-?\d+)");
        for (auto n = std::sregex_iterator(args.begin(), args.end(), number); n != std::sregex_iterator(); ++n)
            v.push_back(std::stoll(n->str()));
        // Numbers are paired in order, and an odd last number is dropped.
        for (size_t i = 0; i + 1 < v.size(); i += 2) out.frames.back().push_back({v[i], v[i + 1]});
    }
    return out;
}

TEST_F(SymbolDrawing, ThePlotHoldsEverySymbolWithinItsFrames) {
    TestDir dir;
    root.state.global.drawing_folder = dir.path;
    plotter(46, 60, false);
    // Frames of 46 x 60 inches at 1000 plotter units an inch.
    const long long W = 46000, H = 60000;
    struct Case {
        const char* what;
        XY at;
        double rotation, scale;
        long long from, to;  // the symbol's plotted x range, right of the square's left edge
    };
    // 4 inches times the square root of 2, in plotter units: how far the corners of the turned and
    // doubled square reach from its centre.
    const long long r = std::llround(4000 * std::sqrt(2.0));
    const Case cases[] = {
        {"far to the right", {70, 5}, 0, 1, 68000, 72000},
        {"turned and scaled", {30, 5}, std::numbers::pi / 4, 2, 30000 - r, 30000 + r},
    };
    for (const Case& c : cases) {
        build();
        insert(sq, c.at, c.rotation, c.scale);
        FakePlotPort port;
        FakePlotLine line(port);
        TIoLineSettingsForm plotter_form(root.state, root.output, reporter, line);
        services.plotter = &plotter_form;
        TPrintForm form(services);
        form.print_extents_of_drawing();
        form.tiled = true;
        form.AlignmentMarks = false;  // they straddle the frames' corners by design
        host.on_show = [](TPrintForm& f) { f.OnPrint(); };
        EXPECT_EQ(form.ShowModal(), 1) << c.what;
        ASSERT_TRUE(pump_until([&] { return plotter_form.QueList.empty(); })) << c.what;
        const std::string sent = port.sent();
        const PlottedFrames p = plotted(sent);
        // Positions along the whole strip of frames, each frame following the last.
        std::vector<std::pair<long long, long long>> strip;
        for (size_t f = 0; f < p.frames.size(); ++f)
            for (auto [x, y] : p.frames[f]) {
                if (x == W && y == 0 && f + 1 == p.frames.size()) continue;  // the trailer's pen move
                EXPECT_TRUE(x >= 0 && x <= W && y >= 0 && y <= H) << c.what << ": " << x << "," << y << " in frame " << f;
                // Frame f is shifted f frame widths to the right, laying the frames side by side
                // as one strip.
                strip.push_back({x + W * static_cast<long long>(f), y});
            }
        ASSERT_FALSE(strip.empty()) << c.what;
        long long left = LLONG_MAX;
        for (auto [x, y] : strip) left = std::min(left, x);
        // The square reaches only 10000 units right of the leftmost position, so anything further
        // right belongs to the symbol.
        long long lo = LLONG_MAX, hi = LLONG_MIN;
        for (auto [x, y] : strip)
            if (x - left > 10000) {
                lo = std::min(lo, x - left);
                hi = std::max(hi, x - left);
            }
        // Within 2 units, to allow for rounding to whole plotter units.
        EXPECT_NEAR(lo, c.from, 2) << c.what;
        EXPECT_NEAR(hi, c.to, 2) << c.what;

        // hp2xx reads every frame of it (the piece after the last frame is the trailer).
        size_t from = 0;
        for (int f = 0;; ++f) {
            const size_t at = sent.find("FR;", from);
            if (at == std::string::npos) break;
            const std::string frame = sent.substr(from, at - from);
            TestDir d;
            // Every frame after the first is given an IN;SP1 prefix so it stands alone as a file,
            // and each ends with a pen-up.
            write_file_atomic(d.path / "page.plt", (f == 0 ? "" : "IN;SP1") + frame + "PU;\r\n");
            const std::string cmd = "hp2xx -q -m png -f " + (d.path / "page.png").string() + " " +
                                    (d.path / "page.plt").string() + " > /dev/null 2>&1";
            // Runs the external hp2xx program, which must be installed and must exit with 0 for
            // every frame.
            EXPECT_EQ(std::system(cmd.c_str()), 0) << c.what << ", frame " << f;
            from = at + 3;
        }
    }
}

TEST_F(PreviewTest, PlottingWritesOneFramePerTileAndQueuesTheFile) {
    TestDir dir;
    root.state.global.drawing_folder = dir.path;
    plotter(8, 10, true);
    // A square in every tile of a 2 x 2 grid, larger with each tile in row-major order.
    for (int k = 0; k < 4; ++k) {
        // k = 0 is the top-left tile: x is 1 or 9, y is 11 for the top row or 1 for the bottom,
        // and the side is 0.5 (k + 1).
        const double x = 8.0 * (k % 2) + 1, y = 10.0 * (1 - k / 2) + 1, s = 0.5 * (k + 1);
        outline({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}, true);
    }
    FakePlotPort port;
    FakePlotLine line(port);
    TIoLineSettingsForm plotter_form(root.state, root.output, reporter, line);
    services.plotter = &plotter_form;
    TPrintForm form(services);
    form.print_extents_of_region(0, 0, 16, 20);
    form.tiled = true;
    form.valign = V::top;
    form.halign = H::left;
    host.on_show = [](TPrintForm& f) { f.OnPrint(); };
    EXPECT_EQ(form.ShowModal(), 1) << "a plot closes the preview with success";
    ASSERT_TRUE(pump_until([&] { return plotter_form.QueList.empty(); }));
    const std::string sent = port.sent();
    EXPECT_FALSE(std::filesystem::exists(dir.path / "shirt.plt")) << "sent and deleted";
    std::vector<std::string> frames;
    for (size_t from = 0;;) {
        size_t at = sent.find("FR;", from);
        frames.push_back(sent.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 3;
    }
    // Four tile frames plus the trailer after the last FR.
    ASSERT_EQ(frames.size(), 5u);
    for (int k = 0; k < 4; ++k) {
        // At 1016 units an inch, a corner one inch into the frame is at 1016 and the square's side
        // is 508 (k + 1). Frame k must therefore hold the square of tile k.
        const std::string side = std::to_string(1016 + 508 * (k + 1));
        EXPECT_NE(frames[static_cast<size_t>(k)].find("PU1016,1016;PD1016,1016," + side + ",1016,"), std::string::npos)
            << "frame " << k;
    }
    // Plotting does not go through the host's print_pages.
    EXPECT_EQ(host.printed, 0);
}

TEST_F(PreviewTest, PlottingNeverWritesThroughAPlantedLink) {
    TestDir dir;
    root.state.global.drawing_folder = dir.path;
    plotter(8, 10, false);
    outline({{1, 1}, {2, 1}, {2, 2}}, true);
    const auto away = dir.path / "away";
    std::filesystem::create_directory(away);
    // shirt.plt is a link to a file not yet made in another folder. The plot must be written under
    // a fresh name and leave the link's target uncreated.
    std::filesystem::create_symlink(away / "planted.plt", dir.path / "shirt.plt");
    FakePlotPort port;
    port.fail_open = true;  // the file stays queued
    FakePlotLine line(port);
    TIoLineSettingsForm plotter_form(root.state, root.output, reporter, line);
    services.plotter = &plotter_form;
    TPrintForm form(services);
    form.print_extents_of_drawing();
    host.on_show = [](TPrintForm& f) { f.OnPrint(); };
    EXPECT_EQ(form.ShowModal(), 1);
    ASSERT_TRUE(pump_until([&] { return plotter_form.QueList.paused(); }));
    ASSERT_EQ(plotter_form.QueList.entries().size(), 1u);
    EXPECT_EQ(plotter_form.QueList.entries()[0], dir.path / "shirt(2).plt");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path / "shirt(2).plt"));
    EXPECT_FALSE(std::filesystem::exists(away / "planted.plt"));
}

// A plot told to stop part way (Esc, the time limit, a signal) leaves no plot file and
// queues none, and the drawing is as it was.
TEST_F(PreviewTest, APlotToldToStopLeavesNoFile) {
    TestDir dir;
    root.state.global.drawing_folder = dir.path;
    plotter(8, 10, false);
    for (int i = 0; i < 2000; ++i) {
        const double x = 1 + (i % 40) * 0.15, y = 1 + (i / 40) * 0.15;
        outline({{x, y}, {x + 0.1, y}, {x, y + 0.1}}, true);
    }
    const int objects = root.drawing.object_count();
    FakePlotPort port;
    FakePlotLine line(port);
    TIoLineSettingsForm plotter_form(root.state, root.output, reporter, line);
    services.plotter = &plotter_form;
    TPrintForm form(services);
    form.print_extents_of_drawing();
    int checks = 0;
    // The stop check says no on its first call and yes after that, so the plot is stopped once
    // page drawing is under way.
    set_stop_check([&] { return ++checks > 1; });
    host.on_show = [](TPrintForm& f) {
        f.OnPrint();
        // If OnPrint left the form open, Exit closes it.
        if (f.modal_result == 0) f.ExitClick();
    };
    EXPECT_NE(form.ShowModal(), 1);
    set_stop_check({});
    EXPECT_GT(checks, 1) << "the pages asked as they were drawn";
    EXPECT_TRUE(plotter_form.QueList.entries().empty());
    // The drawing folder stays empty: no part of a plot file is left.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    // The object count is unchanged, so every overlay was taken out again.
    EXPECT_EQ(root.drawing.object_count(), objects);
}

TEST_F(PreviewTest, PrintingThroughTheHostClosesWithItsResult) {
    outline({{1, 1}, {2, 1}, {2, 2}}, true);
    // The host's result, 1 or 2, must become ShowModal's result.
    for (int result : {1, 2}) {
        host.print_result = result;
        TPrintForm form(services);
        form.print_extents_of_drawing();
        host.on_show = [](TPrintForm& f) {
            f.OnPrint();
            if (f.modal_result == 0) f.ExitClick();
        };
        EXPECT_EQ(form.ShowModal(), result);
        EXPECT_DOUBLE_EQ(root.output.preview_zoom, 0.25) << "the job's zoom is put back";
    }
}

}  // namespace
}  // namespace kes::testing
