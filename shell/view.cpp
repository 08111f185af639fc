/*
 * Changes the drawing window's view (its scale and world origin) for zooms and pans, draws the
 * grid, and sets the caption. Each view change first copies the current view with save_view, which
 * gives zoom_previous one level to swap back to. Most functions then ask for a repaint through
 * redraw_drawing, unless a flag or the caller leaves the repaint out.
 */
#include "shell/view.h"

#include <algorithm>
#include <cmath>

#include "model/drawing.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/state.h"
#include "shell/draw_window.h"
#include "shell/snap.h"

namespace kes {

namespace {

XY world_of(const MyDrawWindow& w, int px, int py) {
    XY p;
    w.screen()->to_world(px, py, p.x, p.y);
    return p;
}

int area_width(const MyDrawWindow& w) { return w.view().right - w.view().left; }
int area_height(const MyDrawWindow& w) { return w.view().bottom - w.view().top; }

XY centre_world(const MyDrawWindow& w) {
    const DrawView& v = w.view();
    return world_of(w, v.left + area_width(w) / 2, v.top + area_height(w) / 2);
}

// A scale or factor the view can take; 0 (and what is not a positive finite number) is
// refused with the zoom error.
bool usable(MyDrawWindow& w, double f) {
    if (f > 0.0 && std::isfinite(f)) return true;
    w.ctx().reporter.refuse(kZoomZeroError);
    return false;
}

// Zoom by f about the world point (wx, wy).
void zoom_about(MyDrawWindow& w, XY fixed, double f) {
    DrawView& v = w.view();
    save_view(w);
    // This keeps the fixed point under the same pixel. With origin 0, fixed x 100 and f 2, the
    // origin becomes 100 - 100 / 2 = 50, and 100 - 50 at twice the scale spans the same pixels
    // that 100 did before.
    v.origin_x = fixed.x - (fixed.x - v.origin_x) / f;
    v.origin_y = fixed.y - (fixed.y - v.origin_y) / f;
    v.set_scale(v.scale() * f);
}

void centre_on(MyDrawWindow& w, double s, double cx, double cy) {
    DrawView& v = w.view();
    save_view(w);
    // Half the area in pixels, divided by the scale, is the world distance from the origin to the
    // centre.
    v.origin_x = cx - area_width(w) / (2.0 * s);
    v.origin_y = cy - area_height(w) / (2.0 * s);
    v.set_scale(s);
}

}  // namespace

int save_view(MyDrawWindow& w) {
    w.saved_scale = w.view().scale();
    w.saved_origin_x = w.view().origin_x;
    w.saved_origin_y = w.view().origin_y;
    return 1;
}

// Swaps the current and saved views, so a second call returns to where the first began.
int zoom_previous(MyDrawWindow& w) {
    DrawView& v = w.view();
    double s = v.scale(), ox = v.origin_x, oy = v.origin_y;
    v.set_scale(w.saved_scale);
    v.origin_x = w.saved_origin_x;
    v.origin_y = w.saved_origin_y;
    w.saved_scale = s;
    w.saved_origin_x = ox;
    w.saved_origin_y = oy;
    redraw_drawing(w);
    return 12;
}

int zoom_about_centre(MyDrawWindow& w, double f) {
    // A refused factor still returns 12, the same as a completed zoom.
    if (!usable(w, f)) return 12;
    zoom_about(w, centre_world(w), f);
    redraw_drawing(w);
    return 12;
}

int zoom_in(MyDrawWindow& w) {
    w.ctx().reporter.append_prompt(" Zoom In ");
    return zoom_about_centre(w, 2.0);
}

int zoom_out(MyDrawWindow& w) {
    w.ctx().reporter.append_prompt(" Zoom Out ");
    return zoom_about_centre(w, 0.5);
}

int zoom_about_mouse(MyDrawWindow& w, double f) {
    if (!usable(w, f)) return 0;
    // The last mouse pixel is converted to world coordinates with the view as it is before the
    // zoom.
    const PixelPoint m = w.ctx().last_pixel;
    zoom_about(w, world_of(w, m.x, m.y), f);
    redraw_drawing(w);
    return 1;
}

int zoom_to_scale(MyDrawWindow& w, double r) {
    if (!usable(w, r)) return 0;
    XY c = centre_world(w);
    // The ratio is relative to kStartScale, so r = 1 gives the start scale, centred where the view
    // is centred now.
    centre_on(w, r * kStartScale, c.x, c.y);
    redraw_drawing(w);
    return 1;
}

int zoom_centered(MyDrawWindow& w, double s, double cx, double cy, bool repaint) {
    if (!usable(w, s)) return 0;
    centre_on(w, s, cx, cy);
    if (repaint) redraw_drawing(w);
    return 1;
}

int pan_to_mouse(MyDrawWindow& w) {
    w.ctx().reporter.append_prompt("*Pan to virtual mouse location*");
    zoom_centered(w, w.view().scale(), w.ctx().snapped_cursor.x, w.ctx().snapped_cursor.y, true);
    return 1;
}

int zoom_extents(MyDrawWindow& w) {
    Drawing& d = w.drawing();
    // An empty drawing returns 0 and leaves the view alone.
    if (!d.first_object) return 0;
    double min_x = kLargestReal, min_y = kLargestReal, max_x = -kLargestReal, max_y = -kLargestReal;
    auto take = [&](double x, double y) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    };
    const MarkerArea& ma = d.marker_area;
    // A shown marker area adds its origin and the point width above it in y.
    if (ma.is_shown()) {
        take(ma.origin_x, ma.origin_y);
        take(ma.origin_x, ma.origin_y + ma.width);
    }
    for (object* o = d.first_object; o; o = o->next()) {
        if (!o->is_visible()) {
            // As a side effect, every object's screen mark is reset: hidden objects off, visible
            // ones on.
            o->set_off_screen();
            continue;
        }
        o->set_on_screen();
        Extents e;
        if (!object_extents(o, e)) continue;
        take(e.min_x, e.max_y);
        take(e.max_x, e.min_y);
    }
    const double bw = max_x - min_x, bh = max_y - min_y;
    // When no extents were found, or the width or height is zero, or a span overflows, only a
    // prompt is shown.
    if (min_x == kLargestReal || min_y == kLargestReal || near_equal(min_x, max_x) || near_equal(min_y, max_y) ||
        !std::isfinite(bw) || !std::isfinite(bh)) {
        w.ctx().reporter.show_prompt(kInvalidZoomArea);
        return 1;
    }
    const DrawView& v = w.view();
    // The 1.1 leaves a 10 percent margin: a 1000-pixel-wide area and a 100-unit-wide box give 1000
    // / 110, about 9.09. Taking the smaller scale fits the box both ways.
    double sx = std::fabs((v.left - v.right) / (bw * 1.1));
    double sy = std::fabs((v.bottom - v.top) / (bh * 1.1));
    double s = std::min(sx, sy);
    if (!(s > 0.0) || !std::isfinite(s)) return 1;
    // No repaint here; zoom_all repaints when the result is 12.
    zoom_centered(w, s, (min_x + max_x) / 2.0, (min_y + max_y) / 2.0, false);
    return 12;
}

int zoom_all(MyDrawWindow& w) {
    int r = zoom_extents(w);
    if (r == 12) redraw_drawing(w);
    return r;
}

int pan_quarter(MyDrawWindow& w, int direction) {
    // Directions are 0 down, 1 up, 2 left and 3 right, as the pan functions below pass them; any
    // other value returns direction minus 3 and changes nothing.
    if (direction < 0 || direction > 3) return direction - 3;
    DrawView& v = w.view();
    const double s = v.scale();
    if (s == 0.0) return 1;
    save_view(w);
    const double width = area_width(w);
    // Height is in world units, from two corner conversions, while width stays in pixels and is
    // divided by the scale below: with width 800 and scale 2, a right pan moves the origin by 100.
    const double height = world_of(w, v.left, v.top).y - world_of(w, v.left, v.bottom).y;
    switch (direction) {
    case 3:
        v.origin_x += width / (4.0 * s);
        break;
    case 2:
        v.origin_x -= width / (4.0 * s);
        break;
    case 0:
        v.origin_y -= height / 4.0;
        break;
    case 1:
        v.origin_y += height / 4.0;
        break;
    }
    redraw_drawing(w);
    return 12;
}

int pan_right(MyDrawWindow& w) {
    pan_quarter(w, 3);
    w.ctx().reporter.append_prompt(" Pan Right");
    return 12;
}

int pan_left(MyDrawWindow& w) {
    pan_quarter(w, 2);
    w.ctx().reporter.append_prompt(" Pan Left");
    return 12;
}

int pan_down(MyDrawWindow& w) {
    pan_quarter(w, 0);
    w.ctx().reporter.append_prompt(" Pan Down ");
    return 12;
}

int pan_up(MyDrawWindow& w) {
    pan_quarter(w, 1);
    w.ctx().reporter.append_prompt(" Pan Up ");
    return 12;
}

int toggle_grid(MyDrawWindow& w) {
    // The prompt is chosen from the state before the toggle.
    w.ctx().reporter.append_prompt(w.grid_shown() ? " Grid Off:" : " Grid On:");
    w.set_grid(!w.grid_shown());
    redraw_drawing(w);
    return 12;
}

void draw_grid(MyDrawWindow& w) {
    if (!w.grid_shown()) return;
    MyFormGraphics* dev = w.screen();
    const DrawView& v = w.view();
    const double g = cm_to_inch(w.grid_spacing, w.state().units());
    const double step = v.scale() * g;
    // The grid is skipped, with a prompt, when the spacing isn't positive or its on-screen step is
    // under kGridMinPixels.
    if (!std::isfinite(step) || !(g > 0.0) || std::fabs(std::trunc(step)) < kGridMinPixels) {
        w.ctx().reporter.append_prompt(kGridTooSmall);
        return;
    }
    const XY top_left = world_of(w, v.left + 1, v.top + 1);
    const XY bottom_right = world_of(w, v.right - 1, v.bottom - 1);
    // Columns and rows on whole multiples of g: the first strictly above the near edge
    // (at it for a negative edge on a multiple), the last at or below the far edge.
    auto first_multiple = [g](double a) { return a >= 0.0 ? (std::floor(a / g) + 1.0) * g : std::ceil(a / g) * g; };
    auto last_multiple = [g](double a) { return std::floor(a / g) * g; };
    const double x_first = first_multiple(top_left.x);
    // With g = 1, an edge at 2.3 starts at 3, one at 2 starts at 3, one at -2.3 starts at -2, and
    // one at -2 also starts at -2. Adding half a step to the last bound keeps a multiple that
    // rounding puts just past the far edge.
    const double x_last = last_multiple(bottom_right.x) + g / 2.0;
    const double y_first = first_multiple(bottom_right.y);
    const double y_last = last_multiple(top_left.y) + g / 2.0;
    if (!dev || !dev->canvas()) return;
    for (int i = 0;; ++i) {
        const double x = x_first + i * g;
        if (!(x <= x_last)) break;
        for (int j = 0;; ++j) {
            const double y = y_first + j * g;
            if (!(y <= y_last)) break;
            int px, py;
            dev->to_device(x, y, px, py);
            // Inverting the pixel's RGB bits makes each dot show on any colour, and drawing the
            // grid twice restores the pixels.
            dev->put_pixel(px, py, ~dev->get_pixel(px, py) & 0xFFFFFFu);
        }
    }
}

void redraw_drawing(MyDrawWindow& w) { w.ctx().reporter.request_repaint(); }

int text_width(const MyDrawWindow& w, std::string_view text) {
    const auto& f = w.screen()->ui_text_width;
    // Without a measuring function, each character counts as kFixedTextWidth.
    return f ? f(text) : kFixedTextWidth * static_cast<int>(text.size());
}

int text_height(const MyDrawWindow& w, std::string_view text) {
    return w.ui_text_height ? w.ui_text_height(text) : kFixedTextHeight;
}

std::string window_title_for(std::string_view name) { return "Kestrune:[" + std::string(name) + "]"; }

void set_window_title(MyDrawWindow& w, std::string_view name) {
    w.caption = window_title_for(name);
    if (w.on_caption) w.on_caption(w.caption);
}

int set_drawing_name(MyDrawWindow& w, std::string_view name) {
    set_window_title(w, name);
    w.set_modified(false);
    return 1;
}

}  // namespace kes
