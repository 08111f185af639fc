// Built-ins for what belongs to the whole drawing: current attributes, the view, the
// layer table, the printer origin and the marker area; and clearing the drawing.
#include <cmath>

#include "macro/attribute_names.h"
#include "macro/drawing_builtins.h"
#include "macro/run_rollback.h"
#include "model/drawing.h"
#include "model/state.h"
#include "platform/paths.h"
#include "shell/context.h"

namespace kes {

namespace {

// kMiddle marks a numeric argument between the first and the last.
constexpr std::uint16_t kFirst = 0x2800, kMiddle = 0x2000, kLast = 0x3000, kOnly = 0x3800;
// kMayEndText is a text slot after which the call may end. set_layer uses it so that the call
// works with two or four arguments.
constexpr std::uint16_t kMiddleText = 0x0020, kLastText = 0x1020, kOnlyText = 0x1820, kMayEndText = 0x4020;
// The pattern built-in uses this flag because it accepts either a name or a number.
constexpr std::uint16_t kOnlyAny = 0x3820;

// The comparison ignores case. Any other text, such as "OFF" or "yes", means off.
bool is_on(const std::string& text) { return iequals(text, "ON"); }

// The layer a built-in is about to change.
layer_record& layer_of(MacroClass& m, const InternFunc& f, int slot) {
    double v = f.number(m, slot);
    double t = std::isfinite(v) ? std::trunc(v) : -1;
    if (t < 0 || t > kLayerCount - 1) m.error(kErrLayerName);
    MacroWorld& w = macro_world(m);
    // The whole layer table is kept for rollback before the caller changes anything. In
    // color_layer and set_layer this happens before the colour name is checked, so a bad colour
    // still finds the table kept.
    if (w.rollback) w.rollback->keep_layers();
    return w.state.global.layers[static_cast<std::size_t>(t)];
}

// A negative index means the name is unknown, and that raises a colour error.
int colour_of(MacroClass& m, const std::string& name) {
    int c = macro_names::colour_index(name);
    if (c < 0) m.error(kErrColor);
    return c;
}

// The listener is optional. Without one, layer changes are stored without notice.
void layers_changed(MacroClass& m) {
    ProgramState& s = macro_world(m).state;
    if (s.listener) s.listener->layers_changed();
}

// ---- the drawing ----

Value b_new_drawing(MacroClass& m, InternFunc&) {
    // The busy cursor is shown only around the clear. The file name and both modified flags are
    // reset afterwards, so the empty drawing does not count as unsaved.
    MacroWorld& w = macro_world(m);
    w.reporter.cursor_busy();
    w.clear_drawing();
    w.reporter.cursor_normal();
    w.state.global.file_name = "NONAME.KES";
    w.drawing.modified = false;
    if (w.shell) w.shell->modified = false;
    w.drawing_renamed();
    w.reporter.request_repaint();
    return {};
}

// Returns 1 only when the reader returns 1, and 0 for any other result. The drawing is cleared
// before reading, so a failed read leaves it empty.
Value b_open_drawing(MacroClass& m, InternFunc& f) {
    MacroWorld& w = macro_world(m);
    // Nothing is cleared while there is nothing that could read the file.
    if (!w.legacy_reader_available()) m.error(kErrNotAvailable);
    w.clear_drawing();
    int r = w.read_legacy_drawing(std::filesystem::path(f.texts[0]));
    w.drawing_renamed();
    w.reporter.cursor_normal();
    w.reporter.request_repaint();
    return Value::number(r == 1 ? 1.0 : 0.0);
}

Value b_refresh(MacroClass& m, InternFunc&) {
    macro_world(m).reporter.request_repaint();
    return {};
}

// ---- current attributes ----

Value b_color(MacroClass& m, InternFunc& f) {
    macro_world(m).drawing.current_colour = colour_of(m, f.texts[0]);
    return {};
}

// An unknown pattern name is ignored silently. A number must truncate into 0..kPatternCount-1, so
// 3.8 selects 3, while NaN becomes -1 and raises a range error.
Value b_pattern(MacroClass& m, InternFunc& f) {
    Drawing& d = macro_world(m).drawing;
    if (f.is_text[0]) {
        int p = macro_names::pattern_index(f.texts[0]);
        if (p >= 0) d.current_fill_pattern = p;
        return {};
    }
    double v = f.number(m, 0);
    double t = std::isfinite(v) ? std::trunc(v) : -1;
    if (t < 0 || t >= macro_names::kPatternCount) m.error(kErrRange);
    d.current_fill_pattern = static_cast<int>(t);
    return {};
}

Value b_line(MacroClass& m, InternFunc& f) {
    // An unknown line name leaves the current line type unchanged, with no error.
    int l = macro_names::line_index(f.texts[0]);
    if (l >= 0) macro_world(m).drawing.current_line_type = l;
    return {};
}

// ---- the view ----

Value b_grid(MacroClass& m, InternFunc& f) {
    macro_world(m).set_grid(is_on(f.texts[0]));
    return {};
}

// A scale of 0 or less would divide by zero in the view.
Value b_scale(MacroClass& m, InternFunc& f) {
    double v = finite_arg(m, f, 0);
    if (v <= 0) m.error(kErrRange);
    macro_world(m).drawing.view_scale = v;
    return {};
}

// Both coordinates must be finite. The world sets the origin rather than this code writing a
// field.
Value b_origin(MacroClass& m, InternFunc& f) {
    double x = finite_arg(m, f, 0), y = finite_arg(m, f, 1);
    macro_world(m).set_origin({x, y});
    return {};
}

// ---- layers ----

Value b_name_layer(MacroClass& m, InternFunc& f) {
    layer_of(m, f, 0).set_name(f.texts[1]);
    layers_changed(m);
    return {};
}

Value b_color_layer(MacroClass& m, InternFunc& f) {
    layer_record& l = layer_of(m, f, 0);
    l.colour = colour_of(m, f.texts[1]);
    layers_changed(m);
    return {};
}

// f.count == 4 means a name and colour follow the on/off text. The colour is resolved before on,
// name or colour are changed, so a bad colour name leaves them unchanged. With two arguments only
// on/off is set, and the placeholder colour 0 is unused.
Value b_set_layer(MacroClass& m, InternFunc& f) {
    layer_record& l = layer_of(m, f, 0);
    bool with_name = f.count == 4;
    int colour = with_name ? colour_of(m, f.texts[3]) : 0;
    l.on = is_on(f.texts[1]) ? 1 : 0;
    if (with_name) {
        l.set_name(f.texts[2]);
        l.colour = colour;
    }
    layers_changed(m);
    return {};
}

// NaN or infinity becomes 0 and is then range-checked like any other value. A finite value is
// truncated first, so 5.9 is checked as 5.
Value b_set_layer_cutratio(MacroClass& m, InternFunc& f) {
    layer_record& l = layer_of(m, f, 0);
    double v = f.number(m, 1);
    double t = std::isfinite(v) ? std::trunc(v) : 0;
    if (t < macro_names::kMinCutRatio || t > macro_names::kMaxCutRatio) m.error(kErrRange);
    l.cut_ratio = static_cast<int>(t);
    layers_changed(m);
    return {};
}

// ---- printer and marker area ----

Value b_printer_origin(MacroClass& m, InternFunc& f) {
    double x = finite_arg(m, f, 0), y = finite_arg(m, f, 1);
    macro_world(m).set_printer_origin({x, y});
    return {};
}

// Takes a text argument and does nothing with it.
Value b_printer_area(MacroClass&, InternFunc&) { return {}; }

// The menu check is set as well, so the menu shows the same on/off state as the marker area.
Value b_marker_area(MacroClass& m, InternFunc& f) {
    MacroWorld& w = macro_world(m);
    bool on = is_on(f.texts[0]);
    w.drawing.marker_area.set_shown(on);
    w.reporter.set_menu_check("ToggleMarkerArea", on);
    return {};
}

Value b_marker_origin(MacroClass& m, InternFunc& f) {
    double x = finite_arg(m, f, 0), y = finite_arg(m, f, 1);
    MarkerArea& a = macro_world(m).drawing.marker_area;
    a.origin_x = x;
    a.origin_y = y;
    return {};
}

// Any finite width is stored, including zero or negative values.
Value b_marker_width(MacroClass& m, InternFunc& f) {
    double w = finite_arg(m, f, 0);
    macro_world(m).drawing.marker_area.width = w;
    return {};
}

Value b_marker_style(MacroClass& m, InternFunc& f) {
    macro_world(m).drawing.marker_area.set_style(f.texts[0]);
    return {};
}

Value b_marker_fabric(MacroClass& m, InternFunc& f) {
    macro_world(m).drawing.marker_area.set_fabric(f.texts[0]);
    return {};
}

// Only notes 0 to 2 exist. An index outside that range is ignored silently, not raised as an
// error, so 1.7 sets note 1 and 3 changes nothing.
Value b_marker_notes(MacroClass& m, InternFunc& f) {
    double v = f.number(m, 0);
    double n = std::isfinite(v) ? std::trunc(v) : -1;
    if (n >= 0 && n <= 2) macro_world(m).drawing.marker_area.set_note(static_cast<int>(n), f.texts[1]);
    return {};
}

// The stripe grid: bases x and y, steps x and y; a negative step keeps the old one.
Value b_marker_plaid(MacroClass& m, InternFunc& f) {
    MarkerArea& a = macro_world(m).drawing.marker_area;
    const double bx = finite_arg(m, f, 0), by = finite_arg(m, f, 1), sx = finite_arg(m, f, 2), sy = finite_arg(m, f, 3);
    a.plaid_base_x = bx;
    a.plaid_base_y = by;
    // A step of 0 is stored, and only a negative step keeps the old value. The bases are always
    // replaced.
    if (sx >= 0) a.plaid_step_x = sx;
    if (sy >= 0) a.plaid_step_y = sy;
    return {};
}

}  // namespace

void add_settings_builtins(BuiltinTable& t) {
    t.bind("new_drawing", {0x1800}, b_new_drawing);
    t.bind("open_drawing", {kOnlyText}, b_open_drawing);
    t.bind("refresh", {0x1800}, b_refresh);
    t.bind("color", {kOnlyText}, b_color);
    t.bind("pattern", {kOnlyAny}, b_pattern);
    t.bind("line", {kOnlyText}, b_line);
    t.bind("grid", {kOnlyText}, b_grid);
    t.bind("scale", {kOnly}, b_scale);
    t.bind("origin", {kFirst, kLast}, b_origin);
    t.bind("name_layer", {kFirst, kLastText}, b_name_layer);
    t.bind("color_layer", {kFirst, kLastText}, b_color_layer);
    // The slots are the layer number, on/off, then an optional name and colour.
    t.bind("set_layer", {kFirst, kMayEndText, kMiddleText, kLastText}, b_set_layer);
    t.bind("set_layer_cutratio", {kFirst, kLast}, b_set_layer_cutratio);
    t.bind("printer_origin", {kFirst, kLast}, b_printer_origin);
    t.bind("printer_area", {kOnlyText}, b_printer_area);
    t.bind("marker_area", {kOnlyText}, b_marker_area);
    t.bind("marker_origin", {kFirst, kLast}, b_marker_origin);
    t.bind("marker_width", {kOnly}, b_marker_width);
    t.bind("marker_style", {kOnlyText}, b_marker_style);
    t.bind("marker_fabric", {kOnlyText}, b_marker_fabric);
    t.bind("marker_notes", {kFirst, kLastText}, b_marker_notes);
    // All four arguments are numbers: two bases and two steps.
    t.bind("marker_plaid", {kFirst, kMiddle, kMiddle, kLast}, b_marker_plaid);
}

}  // namespace kes
