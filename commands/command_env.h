#pragma once
// What the command handlers reach: the engine's context, the drawing and the program
// state, XOR drawing on the drawing area, the stroke fonts, the polyline popup and the
// tablet. app/ fills it from the main window and the draw window; tests fill it with
// recording stand-ins.
#include <functional>
#include <string>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/state.h"
#include "shell/context.h"
#include "shell/draw_window.h"
#include "shell/snap.h"

namespace kes {

class object;
struct point;
class AttributeDialogs;
class MyDrawWindow;
class StrokeFontTable;
class SeamDialogHost;
class TIoLineSettingsForm;
class MarkerReportHost;
struct PrintServices;

// XOR drawing between repaints: drawing the same thing twice erases it.
class CommandScreen {
public:
    virtual ~CommandScreen() = default;
    // The whole object in its own colour and line type, vertex marks included.
    virtual void xor_object(object& o) = 0;
    // The rubber-band form: the segments (or arcs) that start at `from` or after it, the
    // closing edge of a closed outline included.
    virtual void xor_object_from(object& o, point& from) = 0;
    // A dimension's measuring line with heads at both ends.
    virtual void xor_arrow_line(XY a, XY b, double head_length, int colour, int line_type) = 0;
    // A grading arrow from p to p + (dx, dy), head length 1.0; a tack when it has no length.
    virtual void xor_arrow_glyph(XY p, double dx, double dy, int colour) {
        (void)p, (void)dx, (void)dy, (void)colour;
    }
};

// The polyline popup of the main window. The chosen item must run after the caller has
// returned (a queued call), never inside the menu's own event loop; `on_hide` runs when
// the menu closes, chosen or not.
class PolyMenuHost {
public:
    virtual ~PolyMenuHost() = default;
    virtual void popup_poly_menu(std::function<void()> on_hide) = 0;
};

// The tablet as the commands see it.
class DigitizerControl {
public:
    virtual ~DigitizerControl() = default;
    virtual bool present() const = 0;
    virtual bool relative_mode() const = 0;
    // Switches between relative (digitizing) and system-cursor mode.
    virtual void set_relative_mode(bool relative) = 0;
    // The tablet cursor in world inches.
    virtual XY cursor() const = 0;
    // The "+" cross of 5 pixels in XOR in the default pen colour; twice erases it.
    virtual void xor_cross(XY at) = 0;
    // Repaints the status boxes that show the tablet's mode.
    virtual void repaint_status() = 0;

    // Where the cross was drawn while it is on the screen.
    bool cross_shown = false;
    XY cross_at{};
};

// The grid and the snap mode where no draw window keeps them (the batch tool): ToggleGrid,
// Grid and SnapMode change them here as they change the window's.
class HeadlessView {
public:
    virtual ~HeadlessView() = default;
    virtual bool grid_shown() const = 0;
    virtual void set_grid(bool on) = 0;
    double grid_spacing = 1.0;  // in the display unit, as the window keeps it
    SnapKind snap = SnapKind::off;
    SnapDistances snap_distances;
};

struct CommandEnv {
    ShellContext& shell;
    Drawing& drawing;
    ProgramState& state;
    CommandScreen& screen;
    StrokeFontTable* fonts = nullptr;
    PolyMenuHost* poly_menu = nullptr;
    DigitizerControl* digitizer = nullptr;
    // The colour, pattern, line-type and layer dialogs; none answers as cancelled.
    AttributeDialogs* attribute_dialogs = nullptr;
    // The grid and the snap mode live on the draw window; null without one.
    MyDrawWindow* draw_window = nullptr;
    // The plotter settings form with the plot queue; it lives for the whole run.
    TIoLineSettingsForm* plotter_form = nullptr;
    // The print preview's context, its Qt host and the plot queue; null without printing.
    PrintServices* print = nullptr;
    // The main window's name of the last inserted symbol, for a repeat click.
    std::string* pending_symbol = nullptr;
    // The about box of the main window.
    std::function<void()> show_about{};
    // The seam-allowance dialog; none answers as cancelled.
    SeamDialogHost* seam_dialog = nullptr;
    // The marker report's preview and printing; null without them.
    MarkerReportHost* marker_report = nullptr;
    // Without a draw window: where the grid and the snap mode are kept, when anywhere.
    HeadlessView* headless_view = nullptr;

    Reporter& reporter() const { return shell.reporter; }
    int units() const { return state.units(); }
};

}  // namespace kes
