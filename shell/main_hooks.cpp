/*
 * Adapts the draw window to the main controller's hooks and status source. A handler registered
 * with provide takes precedence over the draw window's own snap, pan, zoom and point-name
 * handlers. Coordinate mapping, canvas binding, painting and the tablet cross all go through the
 * window's screen device. The status source reads the current colour, pattern and line from the
 * drawing, and the layer's name and colour from the program state.
 */
#include "shell/main_hooks.h"

#include "model/drawing.h"
#include "model/state.h"
#include "shell/draw_window.h"
#include "shell/icon_list.h"
#include "render/renderer.h"
#include "shell/snap.h"
#include "render/stroke_font.h"
#include "shell/view.h"

namespace kes {

namespace {

using A = MainAction;

// The draw window's own handlers.
int run_view_action(MyDrawWindow& w, A a) {
    // Returns the handler's own result, which run_action discards. Any action outside this list
    // gives -1 and does nothing.
    switch (a) {
    case A::snap_off: return set_snap_off(w);
    case A::snap_grid: return set_snap_grid(w);
    case A::snap_ortho: return set_snap_ortho(w);
    case A::snap_end: return set_snap_end(w);
    case A::snap_midpoint: return set_snap_midpoint(w);
    case A::snap_nearest: return set_snap_nearest(w);
    case A::snap_intersection: return set_snap_intersection(w);
    case A::snap_offset: return set_snap_offset(w);
    case A::snap_measured: return set_snap_measured(w);
    case A::pan_up: return pan_up(w);
    case A::pan_down: return pan_down(w);
    case A::pan_left: return pan_left(w);
    case A::pan_right: return pan_right(w);
    case A::zoom_in: return zoom_in(w);
    case A::zoom_out: return zoom_out(w);
    case A::zoom_extents: return zoom_all(w);
    case A::zoom_about_mouse: return zoom_about_mouse(w, 2.0);
    case A::pan_to_mouse: return pan_to_mouse(w);
    case A::toggle_point_names: toggle_show_point_names(w.state()); return 12;
    default: return -1;
    }
}

// Must list exactly the cases of run_view_action. An action named here but missing there would be
// reported as available by has_action, yet running it would only hit the -1 default.
bool is_view_action(A a) {
    switch (a) {
    case A::snap_off:
    case A::snap_grid:
    case A::snap_ortho:
    case A::snap_end:
    case A::snap_midpoint:
    case A::snap_nearest:
    case A::snap_intersection:
    case A::snap_offset:
    case A::snap_measured:
    case A::pan_up:
    case A::pan_down:
    case A::pan_left:
    case A::pan_right:
    case A::zoom_in:
    case A::zoom_out:
    case A::zoom_extents:
    case A::zoom_about_mouse:
    case A::pan_to_mouse:
    case A::toggle_point_names: return true;
    default: return false;
    }
}

}  // namespace

DrawWindowHooks::DrawWindowHooks(MyDrawWindow& w, StrokeFontTable* fonts) : w_(w), fonts_(fonts) {}

// An action counts as available if it was given through provide or if the draw window handles it
// itself.
bool DrawWindowHooks::has_action(MainAction a) const { return extra_.count(a) != 0 || is_view_action(a); }

void DrawWindowHooks::run_action(MainAction a) {
    // Provided handlers are looked up first, so a library's handler shadows the draw window's
    // handler for the same action.
    if (auto it = extra_.find(a); it != extra_.end()) {
        it->second();
        return;
    }
    run_view_action(w_, a);
}

XY DrawWindowHooks::to_world(int px, int py) const {
    XY p;
    w_.screen()->to_world(px, py, p.x, p.y);
    return p;
}

PixelPoint DrawWindowHooks::to_device(XY world) const {
    PixelPoint p;
    w_.screen()->to_device(world.x, world.y, p.x, p.y);
    return p;
}

bool DrawWindowHooks::marker_mode() const { return w_.marker_mode(); }

bool DrawWindowHooks::snap_click() { return w_.click_allowed(); }

// The view spans the whole area from (0,0). For example, a 640×480 area sets right=640 and
// bottom=480.
void DrawWindowHooks::bind_canvas(Canvas* canvas, int width, int height) {
    DrawView& v = w_.view();
    v.left = 0;
    v.top = 0;
    v.right = width;
    v.bottom = height;
    // The screen device is rebuilt only when the canvas pointer changes. A resize that keeps the
    // same canvas only moves the view's bounds.
    if (w_.screen()->canvas() != canvas) w_.set_screen(std::make_unique<MyFormGraphics>(v, canvas, fonts_));
}

void DrawWindowHooks::paint_drawing(bool print_area_frame, bool marker_area_frame) {
    ShellContext& ctx = w_.ctx();
    // The busy cursor covers the whole repaint. The frames go in first, then the objects, then the
    // grid over them.
    ctx.reporter.cursor_busy();
    if (print_area_frame && print_area_painter) print_area_painter();
    if (marker_area_frame) draw_marker_area_frame(w_.marker_header(), *w_.screen());
    w_.redraw_all();
    draw_grid(w_);
    ctx.reporter.cursor_normal();
    // The picture was cleared, perhaps at another zoom; a shown marker is drawn again.
    if (SnapType* s = w_.snap_mode()) s->redraw_marker_at_cursor();
}

void DrawWindowHooks::set_paint_stop(std::function<bool()> stop) {
    if (MyFormGraphics* s = w_.screen()) s->stop_check = std::move(stop);
}

void DrawWindowHooks::draw_tablet_cross(XY world) {
    MyFormGraphics& dev = *w_.screen();
    bool was_xor = dev.xor_mode();
    // Drawing in XOR means a second call at the same point erases the cross. The previous XOR
    // state is restored afterwards, so other drawing is unaffected.
    dev.set_xor_mode(1);
    dev.set_color(default_pen_colour(w_.state()));
    draw_cross_world(dev, world.x, world.y, 5, 0);
    dev.set_xor_mode(was_xor ? 1 : 0);
}

void DrawWindowHooks::free_drawing() {
    // The drawing's contents are cleared before the fonts are unloaded; the fonts are unloaded
    // only when a font table was given.
    w_.drawing().clear();
    if (fonts_) fonts_->unload_all();
}

bool DrawWindowStatus::marker_mode() const { return w_.marker_mode(); }
int DrawWindowStatus::current_colour() const { return w_.drawing().current_colour; }
int DrawWindowStatus::current_pattern() const { return w_.drawing().current_fill_pattern; }
int DrawWindowStatus::current_line() const { return w_.drawing().current_line_type; }
std::string DrawWindowStatus::layer_name() const {
    const ProgramState& s = w_.state();
    // current_layer must index an existing entry in the global layer list, since it is used
    // without a bounds check.
    return s.global.layers[static_cast<std::size_t>(s.current_layer)].name;
}
int DrawWindowStatus::layer_colour() const {
    const ProgramState& s = w_.state();
    return s.global.layers[static_cast<std::size_t>(s.current_layer)].colour;
}
ColorRef DrawWindowStatus::palette(int index) const { return palette_colour(index); }
bool DrawWindowStatus::metric_units() const { return w_.metric_units(); }
void DrawWindowStatus::toggle_marker_mode() { w_.set_marker_mode(!w_.marker_mode(), true); }

}  // namespace kes
