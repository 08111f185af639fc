// Built-ins that walk the drawing and read it back. None of them changes anything: texts
// go into the string register, points into the result point, numbers are the result.
#include <cmath>

#include "macro/attribute_names.h"
#include "macro/query_builtins.h"
#include "model/drawing.h"
#include "model/groups.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/paths.h"

namespace kes {

namespace {

// These are the argument-slot flags handed to bind. A row with flags 0 gets the pair kFirst,
// kLast, so its built-in takes two arguments; kOnly marks a single argument, and kNone marks none.
constexpr std::uint16_t kFirst = 0x2800, kLast = 0x3000, kOnly = 0x3800, kNone = kArgNone;
// is_function alone uses this flag. Its handler reads the argument from f.texts[0] rather than as
// a number.
constexpr std::uint16_t kOnlyText = 0x1820;

Value truth(bool b) { return Value::number(b ? 1.0 : 0.0); }

// Points go back to the macro through the run's result_x and result_y rather than through the
// return value. The built-ins that call this return either nothing or a truth flag.
void result_point(MacroClass& m, double x, double y) {
    m.result_x = x;
    m.result_y = y;
}

// Reads the layer number from the given slot and truncates it toward zero, so 2.9 names layer 2.
// NaN or infinity becomes -1 and fails the check. -0.5 truncates to -0.0, which is not below 0, so
// it names layer 0. The reference is const, so reading never records the layer table for rollback,
// unlike the settings file's layer_of.
const layer_record& layer_of(MacroClass& m, const InternFunc& f, int slot) {
    double v = f.number(m, slot);
    double t = std::isfinite(v) ? std::trunc(v) : -1;
    if (t < 0 || t > kLayerCount - 1) m.error(kErrLayerName);
    return macro_world(m).state.global.layers[static_cast<std::size_t>(t)];
}

// ---- walking ----

Value b_first_obj(MacroClass& m, InternFunc&) { return object_value(macro_world(m).drawing.first_object); }
// Reads the drawing's tail pointer directly, so the whole list is not walked.
Value b_last_obj(MacroClass& m, InternFunc&) { return object_value(macro_world(m).drawing.last_object); }
// Steps from the object argument to its successor in drawing order, the same order first_obj
// starts.
Value b_next_obj(MacroClass& m, InternFunc& f) { return object_value(object_arg(m, f, 0)->next()); }
// A walk asks next of the point it is handed: the run notes where it is.
Value b_first_point(MacroClass& m, InternFunc& f) {
    // came_to records the point together with its owner object, so a later prev_point or select on
    // that object can find it with in_chain. An object without points records nothing.
    object* o = object_arg(m, f, 0);
    if (point* p = o->first_point()) drawing_state(m).came_to(p, o);
    return point_value(o->first_point());
}
Value b_last_point(MacroClass& m, InternFunc& f) {
    object* o = object_arg(m, f, 0);
    // Same as first_point, but it records the last point of the object's chain.
    if (point* p = o->last_point()) drawing_state(m).came_to(p, o);
    return point_value(o->last_point());
}
Value b_next_point(MacroClass& m, InternFunc& f) {
    // p must still be alive. came_from is given both p and p->next, even when p->next is null at
    // the end of the chain.
    point* p = point_arg_alive(m, f, 0);
    drawing_state(m).came_from(p, p->next);
    return point_value(p->next);
}

// Unlike next_point, this needs the owner object as well as the point. chain_prev looks up the
// predecessor within o's chain in the run state.
Value b_prev_point(MacroClass& m, InternFunc& f) {
    object* o = object_arg(m, f, 0);
    point* p = point_arg_alive(m, f, 1);
    DrawingRunState& s = drawing_state(m);
    // A point of another object has no place in this chain.
    if (!s.in_chain(o, p)) m.error(kErrParameter);
    return point_value(s.chain_prev(o, p));
}

// ---- object tests ----

Value b_is_text(MacroClass& m, InternFunc& f) { return truth(object_arg(m, f, 0)->kind() == kKindText); }
// Each object test compares one kind value, and any other kind gives 0.
Value b_is_poly(MacroClass& m, InternFunc& f) { return truth(object_arg(m, f, 0)->kind() == kKindOutline); }
Value b_is_dim(MacroClass& m, InternFunc& f) { return truth(object_arg(m, f, 0)->kind() == kKindDimension); }
Value b_is_insertion(MacroClass& m, InternFunc& f) { return truth(object_arg(m, f, 0)->kind() == kKindInsert); }
// This test compares the class letter, not kind(), so it does not depend on which kind a marker
// object reports.
Value b_is_marker(MacroClass& m, InternFunc& f) { return truth(object_arg(m, f, 0)->class_letter() == kClassMarker); }
// A positive signed area counts as clockwise. A zero area, for example a degenerate outline, reads
// as 0.
Value b_is_clockwise(MacroClass& m, InternFunc& f) { return truth(signed_area(object_arg(m, f, 0)) > 0); }

// ---- point tests ----

Value b_is_line(MacroClass& m, InternFunc& f) { return truth(point_arg_alive(m, f, 0)->kind() == kPointVertex); }
// This is true only for the point that starts an arc, not for the other points on it.
Value b_is_xarc(MacroClass& m, InternFunc& f) { return truth(point_arg_alive(m, f, 0)->kind() == kPointArcStart); }
Value b_is_corner(MacroClass& m, InternFunc& f) { return truth(point_arg_alive(m, f, 0)->kind() == kPointCorner); }
Value b_is_open(MacroClass& m, InternFunc& f) { return truth(point_arg_alive(m, f, 0)->kind() == kPointOpen); }

// size must be finite and within ±1e6 before it is truncated and cast to int, so the cast cannot
// overflow. For example, 2.7 checks break 2 and -3.9 checks break -3. A point with no arrow data
// gives 0 without calling is_break.
Value b_is_break(MacroClass& m, InternFunc& f) {
    point* p = point_arg_alive(m, f, 0);
    double size = f.number(m, 1);
    if (!std::isfinite(size) || std::fabs(size) > 1e6) m.error(kErrRange);
    const arrow_point* a = p->arrow();
    return truth(a && a->is_break(static_cast<int>(std::trunc(size))));
}

// ---- object attributes ----

Value b_getlayer(MacroClass& m, InternFunc& f) { return Value::number(object_arg(m, f, 0)->data()->layer()); }
Value b_get_bundle(MacroClass& m, InternFunc& f) { return Value::number(object_arg(m, f, 0)->data()->class_value()); }

// Height, width and angle are defined only for text. Every other kind yields 0, not an error.
Value b_get_height(MacroClass& m, InternFunc& f) {
    object* o = object_arg(m, f, 0);
    return Value::number(o->kind() == kKindText ? o->data()->height() : 0.0);
}
Value b_get_width(MacroClass& m, InternFunc& f) {
    object* o = object_arg(m, f, 0);
    // The width comes from the record's second height field.
    return Value::number(o->kind() == kKindText ? o->data()->height2() : 0.0);
}
Value b_get_angle(MacroClass& m, InternFunc& f) {
    object* o = object_arg(m, f, 0);
    return Value::number(o->kind() == kKindText ? o->data()->angle() : 0.0);
}

// The name goes into the string register, and the built-in returns no number.
Value b_get_object_name(MacroClass& m, InternFunc& f) {
    m.set_string_result(object_arg(m, f, 0)->data()->get_name());
    return {};
}

// Looks at the group at index 1 of the object. An object with no such group returns 0 and leaves
// the string register unchanged.
Value b_get_group_name(MacroClass& m, InternFunc& f) {
    object* o = object_arg(m, f, 0);
    GroupListType* g = group_at(o, 1);
    if (!g) return truth(false);
    m.set_string_result(g->get_name());
    return truth(true);
}

// A non-text object returns 0 and the string register keeps its old contents. The macro should
// test the result before reading the string.
Value b_get_text(MacroClass& m, InternFunc& f) {
    object* o = object_arg(m, f, 0);
    if (o->kind() != kKindText) return truth(false);
    m.set_string_result(o->data()->text());
    return truth(true);
}

// Both a non-insertion and an insertion without a definition return 0, and in both cases nothing
// is written.
Value b_get_symbol_name(MacroClass& m, InternFunc& f) {
    object* o = object_arg(m, f, 0);
    const instance_data* rec = o->kind() == kKindInsert ? o->data()->insertion() : nullptr;
    if (!rec || !rec->definition) return truth(false);
    m.set_string_result(rec->definition->get_name());
    return truth(true);
}

// Returns 0 when the object has no active plaid point. Otherwise the point's coordinates go into
// the result point and the result is 1.
Value b_get_plaid_point(MacroClass& m, InternFunc& f) {
    const point* p = object_arg(m, f, 0)->data()->active_plaid();
    if (!p) return truth(false);
    result_point(m, p->x(), p->y());
    return truth(true);
}

// ---- point attributes ----

Value b_get_point_type(MacroClass& m, InternFunc& f) {
    m.set_string_result(macro_names::point_kind_name(point_arg_alive(m, f, 0)->kind()));
    return {};
}

Value b_get_point_name(MacroClass& m, InternFunc& f) {
    m.set_string_result(point_arg_alive(m, f, 0)->data->name());
    return {};
}

// One call gives three outputs. The notch name goes into the string register, the notch direction
// into result_x, and the point itself is the return value.
Value b_get_notch_type(MacroClass& m, InternFunc& f) {
    point* p = point_arg_alive(m, f, 0);
    m.set_string_result(macro_names::notch_name(p->data->get_notch()));
    // The notch number notch_type stores (and the file writes back), not the type again.
    m.result_x = p->data->notch_direction();
    return point_value(p);
}

// Reads the offset at index 0 of the arrow data. A point without arrow data gives 0.
Value b_arrow_x(MacroClass& m, InternFunc& f) {
    const arrow_point* a = point_arg_alive(m, f, 0)->arrow();
    return Value::number(a ? a->get_dx(0) : 0.0);
}
Value b_arrow_y(MacroClass& m, InternFunc& f) {
    const arrow_point* a = point_arg_alive(m, f, 0)->arrow();
    return Value::number(a ? a->get_dy(0) : 0.0);
}

// ---- settings ----

Value b_get_color(MacroClass& m, InternFunc&) {
    // The current colour, pattern and line type are read from the drawing and returned as names,
    // not as numbers.
    m.set_string_result(macro_names::colour_name(macro_world(m).drawing.current_colour));
    return {};
}
Value b_get_pattern(MacroClass& m, InternFunc&) {
    m.set_string_result(macro_names::pattern_name(macro_world(m).drawing.current_fill_pattern));
    return {};
}
Value b_get_line(MacroClass& m, InternFunc&) {
    m.set_string_result(macro_names::line_name(macro_world(m).drawing.current_line_type));
    return {};
}

// Both layer name built-ins validate the layer number through layer_of before reading it.
Value b_get_layer_name(MacroClass& m, InternFunc& f) {
    m.set_string_result(layer_of(m, f, 0).name);
    return {};
}
Value b_get_layer_color(MacroClass& m, InternFunc& f) {
    m.set_string_result(macro_names::colour_name(layer_of(m, f, 0).colour));
    return {};
}
Value b_get_layer_cutratio(MacroClass& m, InternFunc& f) { return Value::number(layer_of(m, f, 0).cut_ratio); }

// The view scale is returned as a number, while the origin comes back through the result point.
Value b_get_scale(MacroClass& m, InternFunc&) { return Value::number(macro_world(m).drawing.view_scale); }
Value b_get_origin(MacroClass& m, InternFunc&) {
    XY o = macro_world(m).origin();
    result_point(m, o.x, o.y);
    return {};
}
Value b_grid_on(MacroClass& m, InternFunc&) { return truth(macro_world(m).grid_shown()); }
// Both get_markerarea and markerarea_on are bound to this handler.
Value b_markerarea_on(MacroClass& m, InternFunc&) { return truth(macro_world(m).drawing.marker_area.is_shown()); }
Value b_get_marker_origin(MacroClass& m, InternFunc&) {
    const MarkerArea& a = macro_world(m).drawing.marker_area;
    result_point(m, a.origin_x, a.origin_y);
    return {};
}
Value b_get_marker_width(MacroClass& m, InternFunc&) { return Value::number(macro_world(m).drawing.marker_area.width); }
Value b_get_marker_style(MacroClass& m, InternFunc&) {
    m.set_string_result(macro_world(m).drawing.marker_area.style());
    return {};
}
Value b_get_marker_fabric(MacroClass& m, InternFunc&) {
    m.set_string_result(macro_world(m).drawing.marker_area.fabric());
    return {};
}
Value b_get_printer_origin(MacroClass& m, InternFunc&) {
    XY o = macro_world(m).printer_origin();
    result_point(m, o.x, o.y);
    return {};
}
// Takes no argument and always returns an empty Value, so the macro gets no result.
Value b_printer_on(MacroClass&, InternFunc&) { return {}; }

// ---- names and modes ----

Value b_is_function(MacroClass& m, InternFunc& f) {
    // Looks up the text argument by name. The result is 1 only when a row exists and has a handler
    // bound. is_function is itself bound, so is_function("is_function") gives 1.
    int i = m.builtins().index_of(f.texts[0]);
    return truth(i >= 0 && m.builtins().row(i).bound());
}
// Returns 1 for metric units and 0 otherwise.
Value b_unit_mode(MacroClass& m, InternFunc&) { return truth(is_metric_units(macro_world(m).state.units())); }

}  // namespace

// Binds one handler per row. Two names, get_markerarea and markerarea_on, share one handler.
void add_query_builtins(BuiltinTable& t) {
    struct Row {
        const char* name;
        // Flags 0 is a marker in this table only. The loop below turns it into the two-slot list,
        // because a single zero flag would not describe two arguments.
        std::uint16_t flags;  // 0: two arguments, object then point or point then number
        BuiltinHandler fn;
    };
    static const Row rows[] = {
        {"first_obj", kNone, b_first_obj},
        {"last_obj", kNone, b_last_obj},
        {"next_obj", kOnly, b_next_obj},
        {"first_point", kOnly, b_first_point},
        {"last_point", kOnly, b_last_point},
        {"next_point", kOnly, b_next_point},
        {"prev_point", 0, b_prev_point},
        {"is_text", kOnly, b_is_text},
        {"is_poly", kOnly, b_is_poly},
        {"is_dim", kOnly, b_is_dim},
        {"is_insertion", kOnly, b_is_insertion},
        {"is_marker", kOnly, b_is_marker},
        {"is_clockwise", kOnly, b_is_clockwise},
        {"is_line", kOnly, b_is_line},
        {"is_xarc", kOnly, b_is_xarc},
        {"is_corner", kOnly, b_is_corner},
        {"is_open", kOnly, b_is_open},
        {"is_break", 0, b_is_break},
        {"getlayer", kOnly, b_getlayer},
        {"get_bundle", kOnly, b_get_bundle},
        {"get_height", kOnly, b_get_height},
        {"get_width", kOnly, b_get_width},
        {"get_angle", kOnly, b_get_angle},
        {"get_object_name", kOnly, b_get_object_name},
        {"get_group_name", kOnly, b_get_group_name},
        {"get_text", kOnly, b_get_text},
        {"get_symbol_name", kOnly, b_get_symbol_name},
        {"get_plaid_point", kOnly, b_get_plaid_point},
        {"get_point_type", kOnly, b_get_point_type},
        {"get_point_name", kOnly, b_get_point_name},
        {"get_notch_type", kOnly, b_get_notch_type},
        {"arrow_x", kOnly, b_arrow_x},
        {"arrow_y", kOnly, b_arrow_y},
        {"get_color", kNone, b_get_color},
        {"get_pattern", kNone, b_get_pattern},
        {"get_line", kNone, b_get_line},
        {"get_layer_name", kOnly, b_get_layer_name},
        {"get_layer_color", kOnly, b_get_layer_color},
        {"get_layer_cutratio", kOnly, b_get_layer_cutratio},
        {"get_scale", kNone, b_get_scale},
        {"get_origin", kNone, b_get_origin},
        {"grid_on", kNone, b_grid_on},
        {"get_markerarea", kNone, b_markerarea_on},
        {"markerarea_on", kNone, b_markerarea_on},
        {"get_marker_origin", kNone, b_get_marker_origin},
        {"get_marker_width", kNone, b_get_marker_width},
        {"get_marker_style", kNone, b_get_marker_style},
        {"get_marker_fabric", kNone, b_get_marker_fabric},
        {"get_printer_origin", kNone, b_get_printer_origin},
        {"printer_on", kNone, b_printer_on},
        {"unit_mode", kNone, b_unit_mode},
    };
    // is_function is bound after this loop because it needs a text slot, which no row in this
    // table uses.
    for (const Row& r : rows) {
        if (r.flags == 0) t.bind(r.name, {kFirst, kLast}, r.fn);
        else t.bind(r.name, {r.flags}, r.fn);
    }
    t.bind("is_function", {kOnlyText}, b_is_function);
}

// The lambda runs only on the first call. The drawing built-ins are added first, then the query
// and interaction built-ins, so those are bound after the drawing ones. Each call returns a copy
// of the stored table.
BuiltinTable full_builtin_table() {
    // Built once: every copy shares these rows until it binds a row of its own.
    static const BuiltinTable table = [] {
        BuiltinTable t = drawing_builtin_table();
        add_query_builtins(t);
        add_interaction_builtins(t);
        return t;
    }();
    return table;
}

}  // namespace kes
