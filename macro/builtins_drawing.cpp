// Built-ins that build and change drawing objects. They are the vocabulary in which a
// native drawing file rebuilds a drawing, so what the writer emits, these accept.
#include <cmath>
#include <limits>

#include "macro/attribute_names.h"
#include "macro/drawing_builtins.h"
#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/paths.h"
#include "shell/context.h"
#include "shell/engine.h"

namespace kes {

namespace {

constexpr std::uint16_t kFirst = 0x2800, kMiddle = 0x2000, kLast = 0x3000, kOnly = 0x3800;
constexpr std::uint16_t kMiddleText = 0x0020, kLastText = 0x1020;
constexpr std::uint16_t kMayEndText = 0x4020, kMayEndNumber = 0x6000, kLastAny = 0x3020;

// A number truncated to an int; not finite or beyond the int range is out of range.
int int_arg(MacroClass& m, const InternFunc& f, int slot) {
    // 3.9 gives 3 and -2.7 gives -2. 3e9 lies beyond the int range and is a range error.
    double v = std::trunc(finite_arg(m, f, slot));
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) m.error(kErrRange);
    return static_cast<int>(v);
}

// Layers 0 to 23 (and -1, no layer, where the caller allows it), truncated.
int layer_arg(MacroClass& m, const InternFunc& f, int slot, bool allow_none) {
    // A value that is not finite is a layer-name error, not a range error. Truncation makes 5.8
    // mean layer 5. -0.5 truncates to 0, so it passes even where -1 is refused.
    double v = f.number(m, slot);
    if (!std::isfinite(v)) m.error(kErrLayerName);
    double t = std::trunc(v);
    if (t < (allow_none ? -1 : 0) || t > kLayerCount - 1) m.error(kErrLayerName);
    return static_cast<int>(t);
}

// ---- newobject ----

enum Form { kFormPoly, kFormDim, kFormText, kFormSymbol, kFormNone };

Form form_of(const InternFunc& f) {
    // The kind must be a text. A number or an unknown word gives kFormNone, which b_newobject
    // turns into a parameter error.
    if (!f.is_text[0]) return kFormNone;
    const std::string& k = f.texts[0];
    if (iequals(k, "POLY")) return kFormPoly;
    if (iequals(k, "DIM")) return kFormDim;
    if (iequals(k, "TEXT")) return kFormText;
    if (iequals(k, "SYMBOL")) return kFormSymbol;
    return kFormNone;
}

// The arguments between the kind and the attribute tail.
const std::vector<std::uint16_t>& body_of(Form form) {
    // POLY and DIM have no body, so their attribute tail follows the kind directly. TEXT's body
    // ends at slot 5 and SYMBOL's at slot 4, each with a flag that lets the list end there.
    static const std::vector<std::uint16_t> none;
    static const std::vector<std::uint16_t> text = {kMiddleText, kMiddle, kMiddle, kMiddle, kMayEndText};
    static const std::vector<std::uint16_t> symbol = {kMiddleText, kMiddle, kMiddle, kMayEndNumber};
    if (form == kFormText) return text;
    if (form == kFormSymbol) return symbol;
    return none;
}

// The tail holds colour, fill pattern and line type as names, then the layer as a number.
constexpr std::uint16_t kTail[4] = {kMiddleText, kMiddleText, kMiddleText, kLast};

// This is called once per argument while f.counter climbs: counter 1 reads the kind, counter c
// reads argument c − 1, and the call after the last argument builds the object. For TEXT (n = 5),
// counters 2–6 read slots 1–5, counters 7–10 read the tail into slots 6–9, and counter 11 builds.
// If the list ends after slot 5, counter 7 builds with defaults.
Value b_newobject(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.param(m, 0x4820, 0);
        return {};
    }
    Form form = form_of(f);
    if (form == kFormNone) m.error(kErrParameter);
    const auto& body = body_of(form);
    const int n = static_cast<int>(body.size());
    const int next = f.counter - 1;  // the argument to read now, 1-based after the kind
    // A form with a body whose list ends at the kind, such as newobject("TEXT"), is missing its
    // body.
    if (next == 1 && n > 0 && f.end_of_list) m.error(kErrParameter);
    // POLY or DIM given alone arrives here at counter 2: next = 1 = n + 1, and the list has ended.
    bool defaults = next == n + 1 && f.end_of_list;
    if (!defaults && next <= n + 4) {
        f.param(m, next <= n ? body[static_cast<std::size_t>(next - 1)] : kTail[next - n - 1], next);
        return {};
    }

    // Everything is read and checked before anything is made.
    f.done = true;
    MacroWorld& w = macro_world(m);
    Drawing& d = w.drawing;
    int colour = 0, pattern = 0, line = 0, layer = 0;
    if (!defaults) {
        int t = n + 1;
        // The tail starts at slot n + 1. For SYMBOL that is slot 5, so the names sit in slots 5–7
        // and the layer in slot 8. An unknown name's negative index becomes 0.
        colour = std::max(0, macro_names::colour_index(f.texts[static_cast<std::size_t>(t)]));
        pattern = std::max(0, macro_names::pattern_index(f.texts[static_cast<std::size_t>(t + 1)]));
        line = std::max(0, macro_names::line_index(f.texts[static_cast<std::size_t>(t + 2)]));
        layer = layer_arg(m, f, t + 3, true);
    }
    double a = 0, b = 0, c = 0;
    block* def = nullptr;
    if (form == kFormText || form == kFormSymbol) {
        // Slots 2–4 are the body's three numbers: angle, height and second size for TEXT, or
        // rotation and the two scales for SYMBOL. Each must be finite.
        a = finite_arg(m, f, 2);
        b = finite_arg(m, f, 3);
        c = finite_arg(m, f, 4);
    }
    if (form == kFormSymbol) {
        def = find_symbol_def(d, f.texts[1]);
        if (!def) m.error(kErrParameter);
    }

    // TEXT gets the text class. POLY, DIM and SYMBOL get the outline class, and DIM and SYMBOL
    // then set their kind in the switch.
    object* o = append_new_object(d, form == kFormText ? kClassText : kClassOutline);
    if (!o) m.error(kErrMemory);
    generic_object* g = o->data();
    switch (form) {
        case kFormDim:
            g->set_kind(kKindDimension);
            g->set_dimension_type('A');
            break;
        case kFormText:
            g->set_text(f.texts[1]);
            g->set_angle(a);
            g->set_height(b);
            g->set_size2(c);
            g->set_font(f.texts[5]);
            break;
        case kFormSymbol: {
            // The instance record is moved into the object, which owns it from here on.
            auto rec = std::make_unique<instance_data>();
            rec->rotation = a;
            rec->scale_x = b;
            rec->scale_y = c;
            rec->definition = def;
            g->set_kind(kKindInsert);
            g->set_insertion(std::move(rec));
            break;
        }
        default:
            break;
    }
    // With defaults, colour, pattern, line type and layer stay as append_new_object left them.
    if (!defaults) {
        g->set_colour(colour);
        g->set_fill_pattern(pattern);
        g->set_line_type(line);
        g->set_layer(layer);
    }
    return object_value(o);
}

// ---- points ----

Value b_addpoint(MacroClass& m, InternFunc& f) {
    double x = finite_arg(m, f, 0), y = finite_arg(m, f, 1);
    int kind = macro_names::point_kind(f.texts[2]);
    // The point goes onto whatever object is last in the drawing. With no object at all, the call
    // is a parameter error.
    object* o = macro_world(m).drawing.last_object;
    if (!o) m.error(kErrParameter);
    keep_for_run(m, o);
    point* p = drawing_state(m).append_point(o, x, y, static_cast<char>(kind < 0 ? 0 : kind));
    if (!p) m.error(kErrMemory);
    // On an insert object, the object's first point is the one marked as the insertion point, not
    // necessarily the point just added.
    if (o->kind() == kKindInsert) o->first_point()->data->set_kind(kPointInsert);
    // An unknown kind is reported once the point is there.
    if (kind < 0) m.error(kErrRange);
    return point_value(p);
}

Value b_addarrow(MacroClass& m, InternFunc& f) {
    point* p = point_to_change(m, f, 0);
    double dx = finite_arg(m, f, 2), dy = finite_arg(m, f, 3);
    p->data->new_arrow(dx, dy, f.texts[4], m.reporter());
    return point_value(p);
}

// The arrow is required before the size is read.
Value b_arrow_break(MacroClass& m, InternFunc& f) {
    // arrow_break is bound without flags, so it reads its four arguments itself: counters 1–4 read
    // slots 0–3, and counter 5 acts.
    static constexpr std::uint16_t flags[4] = {kFirst, kMiddle, kMiddle, kLast};
    if (f.counter >= 2 && !point_arg_alive(m, f, 0)->arrow()) m.error(kErrParameter);
    if (f.counter <= 4) {
        f.param(m, flags[f.counter - 1], f.counter - 1);
        return {};
    }
    f.done = true;
    arrow_point* a = point_to_change(m, f, 0)->arrow();
    // The size is truncated, so 2.9 sets the break for size 2.
    int size = int_arg(m, f, 1);
    // A break outside the sizes would be kept but never written back.
    if (size < 0 || size >= kSizeCount) m.error(kErrRange);
    double dx = finite_arg(m, f, 2), dy = finite_arg(m, f, 3);
    a->set_dx(dx, size);
    a->set_dy(dy, size);
    return {};
}

Value b_notch_type(MacroClass& m, InternFunc& f) {
    point* p = point_to_change(m, f, 0);
    int number = int_arg(m, f, 2);
    // An unknown notch name leaves the type as it was, but the direction number is set either way.
    int type = macro_names::notch_index(f.texts[1]);
    if (type >= 0) p->data->set_notch(type);
    p->data->set_notch_direction(number);
    return {};
}

Value b_plaid_point(MacroClass& m, InternFunc& f) {
    object* o = object_to_change(m, f, 0);
    double x = finite_arg(m, f, 1), y = finite_arg(m, f, 2);
    // The fourth argument is optional. With three arguments, the new entry's active value is 0.
    int active = f.count == 4 ? int_arg(m, f, 3) : 0;
    PointList* e = drawing_state(m).append_plaid_point(o, x, y);
    if (!e) m.error(kErrMemory);
    e->active = active;
    return {};
}

// Only a point that remove_point took out can go back; a linked point would make a cycle.
Value b_insert_point(MacroClass& m, InternFunc& f) {
    DrawingRunState& s = drawing_state(m);
    point* p = live_point(m, f.args[0]);
    if (!p || !s.is_detached(p)) m.error(kErrParameter);
    object* o = object_to_change(m, f, 1);
    point* before = nullptr;
    // A number 0 in slot 2 passes no before-point to put_back. Any other value must be a live
    // point in o's chain.
    if (f.args[2].is_ref() || f.args[2].num != 0.0) {
        before = point_arg_alive(m, f, 2);
        if (!s.in_chain(o, before)) m.error(kErrParameter);
    }
    s.put_back(p, o, before);
    return {};
}

Value b_remove_point(MacroClass& m, InternFunc& f) {
    object* o = object_to_change(m, f, 0);
    point* p = point_arg_alive(m, f, 1);
    DrawingRunState& s = drawing_state(m);
    // The point must belong to o's chain. After take_out it counts as detached, which insert_point
    // requires.
    if (!s.in_chain(o, p)) m.error(kErrParameter);
    s.take_out(o, p);
    return {};
}

Value b_set_x(MacroClass& m, InternFunc& f) {
    point* p = point_to_change(m, f, 0);
    p->data->set_x(finite_arg(m, f, 1));
    return {};
}

Value b_set_y(MacroClass& m, InternFunc& f) {
    point* p = point_to_change(m, f, 0);
    p->data->set_y(finite_arg(m, f, 1));
    return {};
}

Value b_set_arrow_x(MacroClass& m, InternFunc& f) {
    point* p = point_to_change(m, f, 0);
    double v = finite_arg(m, f, 1);
    // Without an arrow nothing changes: this call gives the point back, while set_arrow_y gives 0.
    // With an arrow, each gives what set_dx or set_dy returns for size 0.
    if (!p->arrow()) return point_value(p);
    return Value::number(p->arrow()->set_dx(v, 0));
}

Value b_set_arrow_y(MacroClass& m, InternFunc& f) {
    point* p = point_to_change(m, f, 0);
    double v = finite_arg(m, f, 1);
    if (!p->arrow()) return Value::number(0.0);
    return Value::number(p->arrow()->set_dy(v, 0));
}

// ---- names ----

Value b_name_object(MacroClass& m, InternFunc& f) {
    object_to_change(m, f, 0)->data()->set_name(f.texts[1], m.reporter());
    return {};
}

Value b_name_point(MacroClass& m, InternFunc& f) {
    point_to_change(m, f, 0)->data->set_name(f.texts[1], m.reporter());
    return {};
}

Value b_name_group(MacroClass& m, InternFunc& f) {
    GroupListType* g = group_at(object_arg(m, f, 0), 1);
    // When no group is found, nothing is renamed and the call gives no value.
    if (!g) return {};
    // Every member shows the new name.
    for (const AbstractObject* e : g->members) keep_for_run(m, e->member);
    g->set_name(f.texts[1], m.reporter());
    return {};
}

// ---- objects ----

// In place, so the node keeps its groups, partner and every reference to it.
Value b_marker_piece(MacroClass& m, InternFunc& f) {
    object* o = object_to_change(m, f, 0);
    int bundle = int_arg(m, f, 1);
    // change_class keeps the same node. If it fails, that is reported as a memory error before the
    // bundle number is stored as the class value.
    if (!o->change_class(kClassMarker)) m.error(kErrMemory);
    o->data()->set_class_value(bundle);
    return object_value(o);
}

Value b_setbias(MacroClass& m, InternFunc& f) {
    object* a = object_to_change(m, f, 0);
    object* b = object_to_change(m, f, 1);
    // Both objects must be changeable. a is linked to b, not the other way round.
    a->set_link(b);
    return {};
}

Value b_layer(MacroClass& m, InternFunc& f) {
    object* o = object_to_change(m, f, 0);
    int layer = 0;
    // A text names the layer, looked up in the run's state. A number must be 0 to kLayerCount − 1
    // after truncation; -1 is refused here.
    if (f.is_text[1]) {
        layer = find_layer(macro_world(m).state, f.texts[1]);
        if (layer < 0) m.error(kErrLayerName);
    } else {
        layer = layer_arg(m, f, 1, false);
    }
    o->data()->set_layer(layer);
    return {};
}

// Native files load a symbol's definition only when it is missing.
Value b_block_loaded(MacroClass& m, InternFunc& f) {
    // Answers 1.0 when a definition with that name exists and 0.0 otherwise.
    return Value::number(find_symbol_def(macro_world(m).drawing, f.texts[0]) ? 1.0 : 0.0);
}

// ---- undo ----

Value b_mark_new_for_undo(MacroClass& m, InternFunc& f) {
    object* o = object_arg(m, f, 0);
    // Undoing the command would erase it.
    refuse_protected(m, o);
    ShellContext* shell = macro_world(m).shell;
    // With no shell or no current command, the object is not recorded and the call simply ends.
    TFunction* cmd = shell ? current_command(*shell) : nullptr;
    if (!cmd) return {};  // no command to undo
    SelBackup& one = cmd->SelOne;
    // The command's object backup is made on first use and kept in SelOne, so later calls during
    // the same command add to it.
    if (!one.backup) one.backup = shell->hooks().new_object_backup();
    if (!one.backup || !one.backup->add_created(o)) m.error(kErrMemory);
    return {};
}

}  // namespace

// newobject and arrow_break get no flag list because they read their arguments step by step
// through f.counter. layer's last slot takes either a text or a number.
void add_object_builtins(BuiltinTable& t) {
    t.bind("newobject", b_newobject);
    t.bind("addpoint", {kFirst, kMiddle, kLastText}, b_addpoint);
    t.bind("addarrow", {kFirst, kMiddle, kMiddle, kMiddle, kLastText}, b_addarrow);
    t.bind("arrow_break", b_arrow_break);
    t.bind("notch_type", {kFirst, kMiddleText, kLast}, b_notch_type);
    t.bind("plaid_point", {kFirst, kMiddle, kMayEndNumber, kLast}, b_plaid_point);
    t.bind("insert_point", {kFirst, kMiddle, kLast}, b_insert_point);
    t.bind("remove_point", {kFirst, kLast}, b_remove_point);
    t.bind("set_x", {kFirst, kLast}, b_set_x);
    t.bind("set_y", {kFirst, kLast}, b_set_y);
    t.bind("set_arrow_x", {kFirst, kLast}, b_set_arrow_x);
    t.bind("set_arrow_y", {kFirst, kLast}, b_set_arrow_y);
    t.bind("name_object", {kFirst, kLastText}, b_name_object);
    t.bind("name_point", {kFirst, kLastText}, b_name_point);
    t.bind("name_group", {kFirst, kLastText}, b_name_group);
    t.bind("marker_piece", {kFirst, kLast}, b_marker_piece);
    t.bind("setbias", {kFirst, kLast}, b_setbias);
    t.bind("layer", {kFirst, kLastAny}, b_layer);
    t.bind("mark_new_for_undo", {kOnly}, b_mark_new_for_undo);
    t.bind("block_loaded", {0x1820}, b_block_loaded);
}

// The drawing table starts from the core table and adds the object, settings and selection
// built-ins in that order.
BuiltinTable drawing_builtin_table() {
    BuiltinTable t = core_builtin_table();
    add_object_builtins(t);
    add_settings_builtins(t);
    add_selection_builtins(t);
    return t;
}

}  // namespace kes
