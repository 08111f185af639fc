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

namespace kes {

class object;
struct point;
class AttributeDialogs;
class MyDrawWindow;
class StrokeFontTable;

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
    // Flips relative (digitizing) mode, drawing or erasing the tablet cross and
    // repainting the changed status boxes.
    virtual void toggle_mode() = 0;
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

    Reporter& reporter() const { return shell.reporter; }
    int units() const { return state.units(); }
};

}  // namespace kes
