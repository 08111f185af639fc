/*
 * Adapts the real draw window to what the file commands and macros work on. WindowDocument
 * forwards the drawing, reporter, modified flag, title and view to MyDrawWindow. WindowMacroWorld
 * lets macros and legacy files set the window's own grid, origin and scale, and asks for a repaint
 * after a change. WindowFileServices owns both, together with the builtin table and the close
 * callback.
 */
#include "wiring/file_wiring.h"

#include "files/legacy_reader.h"
#include "macro/query_builtins.h"
#include "render/draw_root.h"
#include "shell/draw_window.h"
#include "shell/engine.h"
#include "render/stroke_font.h"
#include "shell/view.h"

namespace kes {

Drawing& WindowDocument::drawing() { return w_.drawing(); }
Reporter& WindowDocument::reporter() { return w_.ctx().reporter; }
bool WindowDocument::modified() const { return w_.modified(); }
void WindowDocument::set_modified(bool on) { w_.set_modified(on); }
// The title is built from the file name held in the global state.
void WindowDocument::set_window_title() { kes::set_window_title(w_, w_.state().global.file_name); }

NativeView WindowDocument::native_view() const {
    // Only the grid flag and the origin are reported; the view's scale is not part of NativeView.
    return {w_.grid_shown(), w_.view().origin_x, w_.view().origin_y};
}

void WindowDocument::unload_all_fonts() {
    // No font table was given when fonts_ is null.
    if (fonts_) fonts_->unload_all();
}

void WindowDocument::discard_undo_record() { kes::discard_undo_record(w_.ctx()); }

// The base gets the window's drawing and a pointer to its shell context.
WindowMacroWorld::WindowMacroWorld(MyDrawWindow& w, StrokeFontTable* fonts, OutputValues* output)
    : MacroWorld(w.drawing(), &w.ctx()), w_(w), fonts_(fonts), output_(output) {}

namespace {

// The legacy reader's view line and V records set the window's view and the print values.
class WindowLegacyView : public LegacyView {
public:
    WindowLegacyView(MyDrawWindow& w, OutputValues* out) : w_(w), out_(out) { drawing = &w.drawing(); }
    // Unlike the batch version, this writes the window's view directly, scale included.
    void set_view(double ox, double oy, double scale) override {
        w_.view().origin_x = ox;
        w_.view().origin_y = oy;
        w_.view().set_scale(scale);
    }
    void set_grid(bool on) override { w_.set_grid(on); }
    // May be null, since output defaults to nullptr.
    OutputValues* output() override { return out_; }

private:
    MyDrawWindow& w_;
    OutputValues* out_;
};

}  // namespace

int WindowMacroWorld::read_legacy_drawing(const std::filesystem::path& file) {
    WindowLegacyView view(w_, output_);
    return kes::read_legacy_drawing(drawing, view, file);
}

bool WindowMacroWorld::grid_shown() const { return w_.grid_shown(); }

void WindowMacroWorld::set_grid(bool on) {
    w_.set_grid(on);
    // Each change asks for a repaint so the screen follows the macro.
    reporter.request_repaint();
}

XY WindowMacroWorld::origin() const { return {w_.view().origin_x, w_.view().origin_y}; }

void WindowMacroWorld::set_origin(XY at) {
    w_.view().origin_x = at.x;
    w_.view().origin_y = at.y;
    reporter.request_repaint();
}

void WindowMacroWorld::drawing_renamed() { kes::set_window_title(w_, w_.state().global.file_name); }

void WindowMacroWorld::unload_fonts() {
    if (fonts_) fonts_->unload_all();
}

WindowFileServices::WindowFileServices(MyDrawWindow& w, StrokeFontTable* fonts, std::function<void()> close,
                                       OutputValues* output)
    : document_(w, fonts), world_(w, fonts, output), table_(full_builtin_table()), close_(std::move(close)) {}

void WindowFileServices::request_close() {
    // An empty close callback makes the request do nothing.
    if (close_) close_();
}

}  // namespace kes
