/*
 * Drives the view commands of a drawing window on an 800 by 600 pixel fixture starting at 14.3
 * pixels per inch and origin (0, 0): zooming, panning, fitting the drawing, the grid and the
 * caption. Each test reads back scale and origin, and the texts, prompts, checks and repaint
 * events the fixture's reporter records. The previous-view fields are checked to show which
 * commands save the view and which refused ones leave it alone. Grid drawing is checked on a real
 * image, where drawing the grid twice inverts it back to blank.
 */
#include "shell/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/lengths.h"
#include "platform/qt/image_canvas.h"
#include "shell/draw_window.h"
#include "tests/shell/draw_window_fixture.h"

namespace kes {
namespace {

using testing::DrawFixture;
using Strings = std::vector<std::string>;

struct View {
    double scale, ox, oy;
};
// Captures the window's scale and origin so that a later state can be compared against it.
View view_of(DrawFixture& f) { return {f.view.scale(), f.view.origin_x, f.view.origin_y}; }
void expect_view(DrawFixture& f, View v, const std::string& what) {
    // Scale tolerance grows with the scale, since it is compared relatively; origins use a fixed
    // tolerance.
    EXPECT_NEAR(f.view.scale(), v.scale, 1e-9 * v.scale) << what;
    EXPECT_NEAR(f.view.origin_x, v.ox, 1e-9) << what;
    EXPECT_NEAR(f.view.origin_y, v.oy, 1e-9) << what;
}

TEST(View, ZoomInAndOutKeepTheCentre) {
    // Scales far below and above the default, with positive and negative origins.
    const View starts[] = {{14.3, 0, 0}, {50, -3.25, 7.5}, {0.7, 1000, -200}};
    for (View s : starts) {
        DrawFixture f;
        f.view.set_scale(s.scale);
        f.view.origin_x = s.ox;
        f.view.origin_y = s.oy;
        const XY c = f.centre();
        // Doubles the scale while the world point at the window's centre stays fixed; zoom_out
        // halves it back.
        EXPECT_EQ(zoom_in(f.w()), 12);
        EXPECT_NEAR(f.view.scale(), 2 * s.scale, 1e-12);
        EXPECT_NEAR(f.centre().x, c.x, 1e-9);
        EXPECT_NEAR(f.centre().y, c.y, 1e-9);
        EXPECT_EQ(zoom_out(f.w()), 12);
        expect_view(f, s, "in, out");
        // Previous restores the view before the last change, and again the later one.
        zoom_in(f.w());
        const View zoomed = view_of(f);
        // Swaps with the saved view: once it restores the start, and a second time it returns to
        // the zoomed view.
        EXPECT_EQ(zoom_previous(f.w()), 12);
        expect_view(f, s, "previous");
        zoom_previous(f.w());
        expect_view(f, zoomed, "previous twice");
        // Previous adds no text; only the three zooms are recorded.
        EXPECT_EQ(f.reporter.texts("append"), (Strings{" Zoom In ", " Zoom Out ", " Zoom In "}));
    }
}

TEST(View, ZoomAboutTheMouseKeepsThePointUnderIt) {
    DrawFixture f;
    f.ctx.last_pixel = {100, 500};
    XY before;
    f.w().screen()->to_world(100, 500, before.x, before.y);
    // Scale 3 triples 14.3 to 42.9, and the world point under pixel (100, 500) stays the same.
    EXPECT_EQ(zoom_about_mouse(f.w(), 3), 1);
    XY after;
    f.w().screen()->to_world(100, 500, after.x, after.y);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    EXPECT_NEAR(f.view.scale(), 42.9, 1e-12);
    // The view before the zoom is saved for zoom_previous.
    EXPECT_NEAR(f.w().saved_scale, 14.3, 0);
}

TEST(View, ScaleZeroIsRefused) {
    struct Case {
        const char* name;
        int (*op)(MyDrawWindow&);
        int result;
    };
    // zoom_about_centre returns 12 even when it refuses, unlike the others, which return 0.
    // Negative and NaN scales are refused as zero is.
    const Case cases[] = {
        {"about centre", [](MyDrawWindow& w) { return zoom_about_centre(w, 0); }, 12},
        {"about mouse", [](MyDrawWindow& w) { return zoom_about_mouse(w, 0); }, 0},
        {"to scale", [](MyDrawWindow& w) { return zoom_to_scale(w, 0); }, 0},
        {"centred", [](MyDrawWindow& w) { return zoom_centered(w, 0, 1, 1, true); }, 0},
        {"negative", [](MyDrawWindow& w) { return zoom_to_scale(w, -2); }, 0},
        {"not a number", [](MyDrawWindow& w) { return zoom_about_mouse(w, std::nan("")); }, 0},
    };
    for (const Case& c : cases) {
        DrawFixture f;
        f.view.origin_x = 2;
        EXPECT_EQ(c.op(f.w()), c.result) << c.name;
        expect_view(f, {14.3, 2, 0}, c.name);
        EXPECT_EQ(f.reporter.texts("prompt"), Strings{"Error: Can't zoom to scale zero! "}) << c.name;
        // origin_x is 2 but the saved one stays 0, so a refused zoom saves nothing.
        EXPECT_EQ(f.w().saved_origin_x, 0) << "the previous view is kept: " << c.name;
    }
}

TEST(View, ZoomToScaleAndCentred) {
    DrawFixture f;
    const XY c = f.centre();
    EXPECT_EQ(zoom_to_scale(f.w(), 2), 1);
    EXPECT_NEAR(f.view.scale(), 28.6, 1e-12);
    // Half the window, 400 pixels at 28.6 pixels per inch, is left of the old centre, so the
    // centre is kept.
    EXPECT_NEAR(f.view.origin_x, c.x - 800 / (2 * 28.6), 1e-9);
    EXPECT_NEAR(f.view.origin_y, c.y - 600 / (2 * 28.6), 1e-9);

    f.reporter.clear();
    EXPECT_EQ(zoom_centered(f.w(), 10, 5, -5, false), 1);
    // At 10 pixels per inch the window is 80 by 60 inches, so centring on (5, -5) puts the origin
    // at (5 - 40, -5 - 30). The false argument leaves out the repaint.
    expect_view(f, {10, 5 - 40, -5 - 30}, "centred");
    EXPECT_TRUE(f.reporter.texts("repaint").empty());
    f.ctx.snapped_cursor = {1, 2};
    // Centres on the snapped cursor (1, 2) at the current scale and repaints once.
    EXPECT_EQ(pan_to_mouse(f.w()), 1);
    expect_view(f, {10, 1 - 40, 2 - 30}, "pan to mouse");
    EXPECT_EQ(f.reporter.texts("append"), Strings{"*Pan to virtual mouse location*"});
    EXPECT_EQ(f.reporter.texts("repaint").size(), 1u);
}

TEST(View, PansByAQuarterOfTheWindow) {
    struct Case {
        int (*op)(MyDrawWindow&);
        std::string prompt;
        double dx, dy;
    };
    // 800 x 600 pixels at 10 pixels per inch: 80 x 60 inches.
    const Case cases[] = {
        {pan_right, " Pan Right", 20, 0},
        {pan_left, " Pan Left", -20, 0},
        {pan_down, " Pan Down ", 0, -15},
        {pan_up, " Pan Up ", 0, 15},
    };
    for (const Case& c : cases) {
        DrawFixture f;
        f.view.set_scale(10);
        EXPECT_EQ(c.op(f.w()), 12);
        expect_view(f, {10, c.dx, c.dy}, c.prompt);
        EXPECT_EQ(f.reporter.texts("append"), Strings{c.prompt});
        EXPECT_EQ(f.reporter.texts("repaint").size(), 1u);
    }
    DrawFixture f;
    // Directions outside the four pans give these codes, change nothing and repaint nothing.
    EXPECT_EQ(pan_quarter(f.w(), 5), 2);
    EXPECT_EQ(pan_quarter(f.w(), -1), -4);
    expect_view(f, {14.3, 0, 0}, "bad direction");
    EXPECT_TRUE(f.reporter.texts("repaint").empty());
}

TEST(View, ZoomExtents) {
    {
        DrawFixture f;
        f.reporter.clear();
        // With nothing drawn, no text, prompt or repaint is recorded.
        EXPECT_EQ(zoom_extents(f.w()), 0) << "no objects";
        EXPECT_TRUE(f.reporter.events.empty());
    }
    {
        DrawFixture f;
        f.outline({{3, 3}});
        EXPECT_EQ(zoom_extents(f.w()), 1);
        // A single point has no area to fit, so the view is kept and a prompt is shown.
        EXPECT_EQ(f.reporter.texts("prompt"), Strings{"Invalid zoom area.  Please try another option. "});
        expect_view(f, {14.3, 0, 0}, "one point");
    }
    {
        // 10 x 5 inches: the width decides, 800 / 11 pixels per inch, centred on (5, 2.5).
        DrawFixture f;
        f.outline({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
        object* hidden = f.outline({{100, 100}, {200, 200}});
        hidden->data()->set_layer(3);
        // Turning layer 3 off leaves the hidden outline out of the fit and off screen.
        f.state.global.layers[3].on = 0;
        EXPECT_EQ(zoom_extents(f.w()), 12);
        // Fitting 10 by 5 inches with a tenth more on each side: width gives 800 / 11 and height
        // 600 / 5.5, so the smaller, width, wins.
        EXPECT_NEAR(f.view.scale(), 800.0 / 11.0, 1e-9);
        EXPECT_NEAR(f.centre().x, 5, 0.02);
        EXPECT_NEAR(f.centre().y, 2.5, 0.02);
        EXPECT_FALSE(hidden->is_on_screen());
        EXPECT_TRUE(f.drawing.first_object->is_on_screen());
        EXPECT_TRUE(f.reporter.texts("repaint").empty()) << "the caller repaints";
        // The view before the fit is saved.
        EXPECT_EQ(f.w().saved_scale, 14.3);
        // From a hot key the view is repainted.
        f.view.set_scale(3);
        EXPECT_EQ(zoom_all(f.w()), 12);
        EXPECT_EQ(f.reporter.texts("repaint").size(), 1u);
    }
    {
        // The marker area, when shown, is part of the fit.
        DrawFixture f;
        f.outline({{0, 0}, {10, 1}});
        f.drawing.marker_area.width = 36;
        f.drawing.marker_area.set_shown(true);
        EXPECT_EQ(zoom_extents(f.w()), 12);
        // The expected 600 / 39.6, about 15.15 pixels per inch, is far less than the 10 by 1
        // outline alone would allow.
        EXPECT_NEAR(f.view.scale(), 600.0 / (36 * 1.1), 1e-9);
        EXPECT_EQ(zoom_all(f.w()), 12);
    }
}

TEST(View, GridToggleAndTooSmall) {
    DrawFixture f;
    EXPECT_EQ(toggle_grid(f.w()), 12);
    EXPECT_TRUE(f.w().grid_shown());
    EXPECT_EQ(toggle_grid(f.w()), 12);
    EXPECT_FALSE(f.w().grid_shown());
    EXPECT_EQ(f.reporter.texts("append"), (Strings{" Grid On:", " Grid Off:"}));
    // The toggles record ToggleGrid=1 and then ToggleGrid=0, one repaint each.
    EXPECT_EQ(f.reporter.texts("check"), (Strings{"ToggleGrid=0", "ToggleGrid=1", "ToggleGrid=0"}));
    EXPECT_EQ(f.reporter.texts("repaint").size(), 2u);

    // 0.1 inch at 14.3 pixels per inch is 1.43 pixels: no dots, the grid stays on.
    f.reporter.clear();
    f.w().set_grid(true);
    f.w().grid_spacing = 0.1;
    // Reports the grid as too small, draws nothing on the canvas and leaves the grid switched on.
    draw_grid(f.w());
    EXPECT_EQ(f.reporter.texts("append"), Strings{"Grid is too small to display (less than 8 pixels)."});
    EXPECT_TRUE(f.canvas.ops.empty());
    EXPECT_TRUE(f.w().grid_shown());
}

// Columns of grid dots found in one pixel row of the image.
std::vector<int> dot_columns(const ImageCanvas& c, int row) {
    std::vector<int> cols;
    for (int x = 0; x < c.width(); ++x)
        if (c.pixel(x, row) != 0xFFFFFF) cols.push_back(x);
    return cols;
}

TEST(View, GridDotsByInversion) {
    struct Case {
        std::string what;
        int units;
        double spacing, scale, ox, oy;
        int width, height;
        std::vector<int> columns;  // of the dots in one pixel row
        int row;
    };
    const Case cases[] = {
        // One inch at 20 pixels per inch from the origin: x = 1 to 5 in the row of y = 1
        // (x = 0 lies on the one-pixel border).
        {"inches", kUnitsInches, 1.0, 20, 0, 0, 111, 81, {20, 40, 60, 80, 100}, 60},
        // One centimetre at 50.8 pixels per inch is 20 pixels.
        {"centimetres", kUnitsCentimeters, 1.0, 50.8, 0, 0, 111, 81, {20, 40, 60, 80, 100}, 60},
        // The far edge lies on a negative multiple (-1): its column is drawn too. Row y = 0.
        {"negative edge", kUnitsInches, 1.0, 10, -11, -5, 101, 81, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 30},
    };
    for (const Case& c : cases) {
        // The screen is replaced by one drawing into an image of the same size, so the drawn
        // pixels can be read back.
        DrawFixture f(c.width, c.height);
        ImageCanvas image(c.width, c.height);
        f.w().set_screen(std::make_unique<MyFormGraphics>(f.view, &image));
        f.state.settings.units = c.units;
        f.view.set_scale(c.scale);
        f.view.origin_x = c.ox;
        f.view.origin_y = c.oy;
        f.w().grid_spacing = c.spacing;
        f.w().set_grid(true);
        // A copy taken before drawing, to compare against after the second draw.
        const QImage blank = image.image().copy();
        draw_grid(f.w());
        EXPECT_EQ(dot_columns(image, c.row), c.columns) << c.what;
        EXPECT_EQ(image.pixel(c.columns.at(0), c.row), 0x000000u) << "white inverted is black: " << c.what;
        draw_grid(f.w());
        // Each dot is inverted, so a second draw_grid turns every dot white again.
        EXPECT_EQ(image.image(), blank) << "drawn twice the grid is gone: " << c.what;
    }
}

TEST(View, CaptionNameAndTextMetrics) {
    DrawFixture f;
    std::vector<std::string> captions;
    f.w().on_caption = [&](const std::string& c) { captions.push_back(c); };
    f.w().set_modified(true);
    // Naming the drawing returns 1, sets the caption once through on_caption and clears the
    // modified flags of window, context and drawing.
    EXPECT_EQ(set_drawing_name(f.w(), "shirt.kes"), 1);
    EXPECT_EQ(f.w().caption, "Kestrune:[shirt.kes]");
    EXPECT_EQ(captions, Strings{"Kestrune:[shirt.kes]"});
    EXPECT_FALSE(f.w().modified());
    EXPECT_FALSE(f.ctx.modified);
    EXPECT_FALSE(f.drawing.modified);

    // With the default metrics, "abc" measures 24 by 16 pixels.
    EXPECT_EQ(text_width(f.w(), "abc"), 24);
    EXPECT_EQ(text_height(f.w(), "abc"), 16);
    // Once replaced, the screen's width hook and the window's height hook decide the results: 5
    // times 4 characters gives 20, and 11 for the height.
    f.w().screen()->ui_text_width = [](std::string_view t) { return 5 * static_cast<int>(t.size()); };
    f.w().ui_text_height = [](std::string_view) { return 11; };
    EXPECT_EQ(text_width(f.w(), "abcd"), 20);
    EXPECT_EQ(text_height(f.w(), "abcd"), 11);
}

}  // namespace
}  // namespace kes
