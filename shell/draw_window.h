#pragma once
// The drawing and its view: the draw window shows the model's Drawing through the screen
// device, keeps the grid, the previous view and the current snap mode, and turns every
// move of the cursor into a snapped world point for the active selection or the running
// command. The cursor state itself lives on the ShellContext.
#include <functional>
#include <memory>
#include <string>

#include "shell/context.h"
#include "render/form_graphics.h"

namespace kes {

class DrawRoot;
class Drawing;
class ProgramState;
class SnapType;
class StrokeFontTable;
struct MarkerArea;

// Menu items whose check marks the draw window keeps.
inline constexpr std::string_view kMenuToggleGrid = "ToggleGrid";
inline constexpr std::string_view kMenuShowArrowName = "ShowArrowName";
inline constexpr std::string_view kMenuArrowOn = "ArrowOn";
inline constexpr std::string_view kMenuArrowOff = "ArrowOff";
inline constexpr std::string_view kMenuTogglePlaidPoint = "TogglePlaidPoint";
inline constexpr std::string_view kMenuToggleMarkerArea = "ToggleMarkerArea";

inline constexpr double kStartScale = 14.3;  // pixels per inch of a new view

// The main-window object: cancel requests are addressed to it.
class MyMainWindow {
public:
    explicit MyMainWindow(ShellContext& ctx) : ctx_(ctx) {}
    virtual ~MyMainWindow() = default;
    MyMainWindow(const MyMainWindow&) = delete;
    MyMainWindow& operator=(const MyMainWindow&) = delete;

    // Repaints the status boxes whose contents changed.
    virtual void refresh();
    // Esc, the right button, closing: ends the picking of the active selection, else
    // sends the running command down its error path. Ignored while mouse events are stopped.
    void CancelStep();

    ShellContext& ctx() const { return ctx_; }

protected:
    ShellContext& ctx_;
};

// Distances the offset and measured-distance snaps keep between uses, in inches.
struct SnapDistances {
    double offset_in = 1.0;   // along the incoming edge
    double offset_out = 1.0;  // along the outgoing edge
    double measured = 1.0;
};

class MyDrawWindow : public MyMainWindow, public DrawingHooks {
public:
    // Names the drawing "NONAME.KES", resets the layers, fills the start-up folders and
    // installs the snap mode Off. The view's numbers go back to the start-up view. The
    // stroke fonts of the install folder are listed into `fonts` when it is given. Until
    // the main window gives the screen device, a device without a canvas stands in.
    MyDrawWindow(ShellContext& ctx, Drawing& drawing, DrawView& view, StrokeFontTable* fonts = nullptr);
    MyDrawWindow(ShellContext& ctx, DrawRoot& root);
    ~MyDrawWindow() override;

    std::string name() const { return "DrawWindow"; }

    Drawing& drawing() const { return drawing_; }
    ProgramState& state() const;
    DrawView& view() const { return view_; }
    MarkerArea& marker_header() const;

    // The screen device; the main window gives it once the drawing area exists. Never null.
    MyFormGraphics* screen() const { return screen_.get(); }
    void set_screen(std::unique_ptr<MyFormGraphics> device);

    // Unsaved changes: the engine and the model each note them.
    bool modified() const;
    void set_modified(bool m);

    // "Kestrune:[name]"; the main window's view follows it through on_caption.
    std::string caption;
    std::function<void(const std::string&)> on_caption;
    // Pixel height of a text in the main window's own font; the view fills it in.
    std::function<int(std::string_view)> ui_text_height;

    bool grid_shown() const { return grid_shown_; }
    // Stores the flag and sets the check mark of the grid menu item.
    void set_grid(bool on);
    double grid_spacing = 1.0;  // in the display unit: inches, or centimetres when metric

    bool marker_mode() const;
    // With `switch_buttons` the tool-button set follows the mode.
    void set_marker_mode(bool mode, bool switch_buttons);
    // Stores the grading-arrow display mode and checks its menu item (0, 1, 2).
    void set_arrow_display(int mode);
    void check_plaid_menu(bool on);

    // The previous view, for Zoom Previous.
    double saved_scale = kStartScale;
    double saved_origin_x = 0.0;
    double saved_origin_y = 0.0;

    // The current snap mode; never null once constructed.
    SnapType* snap_mode() const { return snap_.get(); }
    // Replaces the current mode as a whole: the old one's marker is erased first.
    void install_snap_mode(std::unique_ptr<SnapType> mode);
    SnapDistances snap_distances;

    // A cursor move in world inches (from the drawing area or the tablet).
    void mouse_move(double x, double y);
    // A move in drawing-area pixels: noted as the last pixel, then as a world move.
    void mouse_move_pixel(int px, int py);
    void resend_mouse();
    // The current snap mode's word on a click: false when the mode used the click up.
    bool click_allowed();
    // For a repaint: marks every object on or off screen and draws those on screen.
    void redraw_all();

    // DrawingHooks: snapping, with the marker erased before and shown after.
    XY snap_cursor(XY raw, bool& found) override;
    bool metric_units() const override;
    void destroy_object(object* o) override;
    void clear_temporary(object* o) override;
    void draw_object(object* o, int colour, point* from) override;
    void draw_vertex(object* o, point* p) override;
    void draw_highlight(object* o, point* from) override;

private:
    Drawing& drawing_;
    DrawView& view_;
    std::unique_ptr<MyFormGraphics> screen_;
    std::unique_ptr<SnapType> snap_;
    bool grid_shown_ = false;
};

}  // namespace kes
