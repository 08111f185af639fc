/*
 * Connects the engine's ShellContext to one Drawing and its view. The constructor resets the
 * drawing, view and snap state, then registers the window as the context's drawing hooks; the
 * destructor unregisters it only if it is still the one registered. Snapping hides the XOR marker,
 * asks the snap mode for a point, stores that point's device pixel, then shows or drops the
 * marker. A repaint converts the view's pixel edges to world bounds and draws only the visible
 * objects that overlap them.
 */
#include "shell/draw_window.h"

#include <algorithm>

#include "model/drawing.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/quarter_arc.h"
#include "model/state.h"
#include "render/draw_root.h"
#include "shell/engine.h"
#include "shell/icon_list.h"
#include "render/renderer.h"
#include "shell/snap.h"
#include "shell/startup_paths.h"
#include "render/stroke_font.h"
#include "shell/view.h"

namespace kes {

void MyMainWindow::refresh() { ctx_.reporter.update_status(false); }

void MyMainWindow::CancelStep() { cancel_step(ctx_); }

// screen_ gets a canvas-less device first, so every later step has a device; snap_ is still null
// here, so set_screen skips the marker.
MyDrawWindow::MyDrawWindow(ShellContext& ctx, Drawing& drawing, DrawView& view, StrokeFontTable* fonts)
    : MyMainWindow(ctx), drawing_(drawing), view_(view) {
    set_screen(nullptr);
    drawing_.current_fill_pattern = 0;
    drawing_.current_line_type = 0;
    drawing_.current_colour = 0;
    set_grid(false);
    view_.notch_scale = 1.0;
    grid_spacing = 1.0;
    snap_ = std::make_unique<SnapTypeOff>(*this);
    reset_layers(state());
    view_.set_scale(kStartScale);
    saved_scale = kStartScale;
    view_.aspect = 1.0;
    view_.origin_x = view_.origin_y = 0.0;
    saved_origin_x = saved_origin_y = 0.0;
    ctx_.active_selection = nullptr;
    ctx_.undo_record.reset();
    set_modified(false);
    set_marker_mode(false, false);
    init_arc_table();
    state().global.file_name = "NONAME.KES";
    // Folders are resolved explicitly from here on; the working directory stays as it is.
    init_startup_paths(state().global);
    if (fonts) fonts->list_stroke_fonts(state().global.install_folder);
    reset_layers(state());
    // Registered last, once the folders, fonts and snap mode are in place.
    ctx_.drawing_hooks = this;
}

MyDrawWindow::MyDrawWindow(ShellContext& ctx, DrawRoot& root)
    : MyDrawWindow(ctx, root.drawing, root.view, &root.fonts) {}

MyDrawWindow::~MyDrawWindow() {
    // Cleared only while it still points here, so hooks that another window registered since are
    // kept.
    if (ctx_.drawing_hooks == this) ctx_.drawing_hooks = nullptr;
    // The picture goes with the window, and its canvas may already be gone: the marker
    // is dropped, not drawn.
    if (snap_) snap_->forget_marker();
    snap_.reset();
    // view_.screen would point into the device that is destroyed with this window.
    if (view_.screen == screen_.get()) view_.screen = nullptr;
}

ProgramState& MyDrawWindow::state() const { return drawing_.state; }

MarkerArea& MyDrawWindow::marker_header() const { return drawing_.marker_area; }

void MyDrawWindow::set_screen(std::unique_ptr<MyFormGraphics> device) {
    // The old device's marker is gone with its picture.
    if (snap_) snap_->forget_marker();
    // A null device becomes a device without a canvas, which keeps screen_ non-null.
    screen_ = device ? std::move(device) : std::make_unique<MyFormGraphics>(view_, nullptr);
    view_.screen = screen_.get();
}

// Either side's flag counts; set_modified writes both.
bool MyDrawWindow::modified() const { return ctx_.modified || drawing_.modified; }

void MyDrawWindow::set_modified(bool m) {
    ctx_.modified = m;
    drawing_.modified = m;
}

void MyDrawWindow::set_grid(bool on) {
    grid_shown_ = on;
    ctx_.reporter.set_menu_check(kMenuToggleGrid, on);
}

bool MyDrawWindow::marker_mode() const { return drawing_.marker_mode; }

void MyDrawWindow::set_marker_mode(bool mode, bool switch_buttons) {
    drawing_.marker_mode = mode;
    if (switch_buttons) ctx_.reporter.show_icon_set(mode ? fArrangeMarkerIcon : fMainIcon);
}

void MyDrawWindow::set_arrow_display(int mode) {
    kes::set_arrow_display(state(), mode);
    static constexpr std::string_view kItems[] = {kMenuShowArrowName, kMenuArrowOn, kMenuArrowOff};
    // The state gets any mode; only 0, 1 and 2 move a check mark, and exactly one of the three
    // items ends up checked.
    if (mode < 0 || mode > 2) return;
    for (int i = 0; i < 3; ++i) ctx_.reporter.set_menu_check(kItems[i], i == mode);
}

void MyDrawWindow::check_plaid_menu(bool on) { ctx_.reporter.set_menu_check(kMenuTogglePlaidPoint, on); }

void MyDrawWindow::install_snap_mode(std::unique_ptr<SnapType> mode) {
    if (snap_) snap_->hide_marker();
    // A null mode installs Off, so snap_ stays non-null; the old marker is hidden, not forgotten,
    // because its picture still exists.
    snap_ = mode ? std::move(mode) : std::make_unique<SnapTypeOff>(*this);
}

void MyDrawWindow::mouse_move(double x, double y) { kes::mouse_move(ctx_, x, y); }

void MyDrawWindow::mouse_move_pixel(int px, int py) {
    // Kept even while mouse events are stopped: the idle replay and the repaint use it.
    ctx_.last_pixel = {px, py};
    double x, y;
    screen_->to_world(px, py, x, y);
    mouse_move(x, y);
}

void MyDrawWindow::resend_mouse() { kes::resend_mouse(ctx_); }

// Any nonzero answer from the mode's click hook lets the click through.
bool MyDrawWindow::click_allowed() { return snap_->click_hook() != 0; }

XY MyDrawWindow::snap_cursor(XY raw, bool& found) {
    // The marker is XOR: it goes before the cursor moves and comes back at the new place.
    snap_->hide_marker();
    XY q = raw;
    // q starts as the raw point; a result of 1 means the mode found a snap.
    found = snap_->snap_point(raw, q) == 1;
    // The snapped pixel is updated whether or not a snap was found.
    screen_->to_device(q.x, q.y, ctx_.snapped_pixel.x, ctx_.snapped_pixel.y);
    if (found) snap_->show_marker();
    else snap_->forget_marker();
    return q;
}

bool MyDrawWindow::metric_units() const { return is_metric_units(state().units()); }

void MyDrawWindow::destroy_object(object* o) {
    if (o) kes::destroy_object(drawing_, o);
}

void MyDrawWindow::clear_temporary(object* o) {
    if (o) o->clear_temporary();
}

void MyDrawWindow::draw_object(object* o, int colour, point* from) {
    if (o) kes::draw_object(*screen_, o, colour, true, from);
}

void MyDrawWindow::draw_vertex(object* o, point* p) {
    if (o && p) kes::draw_vertex(p, *screen_, o, -1, true);
}

void MyDrawWindow::draw_highlight(object* o, point* from) {
    if (o && from) kes::draw_segment_highlight(*screen_, o, from);
}

void MyDrawWindow::redraw_all() {
    double x0, y0, x1, y1;
    // The view's pixel edges become world corners; min and max follow because the device may flip
    // an axis, e.g. a top pixel of 0 and bottom of 600 can map to world y of 40 and 0.
    screen_->to_world(view_.left, view_.bottom, x0, y0);
    screen_->to_world(view_.right, view_.top, x1, y1);
    const double min_x = std::min(x0, x1), max_x = std::max(x0, x1);
    const double min_y = std::min(y0, y1), max_y = std::max(y0, y1);
    screen_->start_picture();
    for (object* o = drawing_.first_object; o; o = o->next()) {
        // Once the device reports a stop, each remaining object is marked off screen and skipped.
        if (screen_->stopped()) {
            o->set_off_screen();  // the picture was ended before it came
            continue;
        }
        Extents e;
        // An invisible object, or one without extents, counts as off screen; the others must
        // overlap the view on both axes.
        bool meets = o->is_visible() && object_extents(o, e) && e.min_x <= max_x && e.max_x >= min_x &&
                     e.min_y <= max_y && e.max_y >= min_y;
        if (meets) {
            o->set_on_screen();
            kes::draw_object(*screen_, o, -2, false);
        } else {
            o->set_off_screen();
        }
    }
}

}  // namespace kes
