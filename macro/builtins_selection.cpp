// Built-ins that make, fill, walk and free selection sets, and those that hand a set's
// objects to groups, symbol definitions, erasure and the undo record.
#include <cmath>
#include <unordered_set>

#include "macro/drawing_builtins.h"
#include "macro/interaction.h"
#include "macro/run_rollback.h"
#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "model/names.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "shell/context.h"
#include "shell/engine.h"

namespace kes {

namespace {

constexpr std::uint16_t kFirst = 0x2800, kMiddle = 0x2000, kLast = 0x3000, kOnly = 0x3800;
constexpr std::uint16_t kMiddleText = 0x0020, kLastText = 0x1020, kOnlyText = 0x1820;

struct KindRow {
    const char* name;
    FuncSelEnum kind;
};
constexpr KindRow kKinds[] = {
    {"OBJECT", fSelectObj},          {"POINT", fSelectPoint},         {"ONEPOINT", fSelectOnePoint},
    {"PLAID", fSelectPlaid},         {"ONEPLAID", fSelectOnePlaid},   {"ONESEGMENT", fSelectOneSegment},
    {"SEGMENT", fSelectSegment},     {"ONEOBJECT", fSelectOneObj},    {"OneGroup", fSelectOneGroup},
    {"OneMarker", fSelectOneMarkerPiece},
};

struct FlagRow {
    const char* name;
    EFuncOptions option;
};
constexpr FlagRow kFlags[] = {
    {"Marker", fHideNoMarker}, {"Symbol", fHideNoSymbol}, {"Group", fHideNoGroup}, {"Text", fHideNoText},
    {"Poly", fHideNoPoly},     {"Dot", fHideNoDot},       {"Arrow", fHideNoArrow}, {"NoArrow", fHideArrow},
};

const FuncOptions kMacroOptions{fNoFlags};

// The set's objects that are still there, each once, newest item first.
std::vector<object*> live_objects(MacroWorld& w, const SelectType& s) {
    std::vector<object*> out;
    std::unordered_set<const object*> seen;
    for (const Select* item : s.items) {
        object* o = item->item_object;
        if (!w.shell || !w.shell->object_serials.alive(w.drawing, o, item->serial)) continue;
        if (seen.insert(o).second) out.push_back(o);
    }
    return out;
}

Value b_newselection(MacroClass& m, InternFunc& f) {
    for (const KindRow& k : kKinds)
        if (iequals(f.texts[0], k.name)) {
            MacroWorld& w = macro_world(m);
            std::unique_ptr<SelectType> set = w.make_selection(k.kind, kMacroOptions);
            if (!set) m.error(kErrMemory);
            SelectType* made = w.adopt_selection(std::move(set), &drawing_state(m));
            return selection_value(w, made);
        }
    m.error(kErrParameter);
}

// The point is read only for a point set, so its absence is found at the ')'.
Value b_select(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.param(m, kFirst, 0);
        return {};
    }
    SelectType* s = selection_arg(m, f, 0);
    const bool points = s->is_point_selection();
    if (f.counter == 2) {
        f.param(m, points ? kMiddle : kLast, 1);
        return {};
    }
    if (f.counter == 3 && points) {
        f.param(m, kLast, 2);
        return {};
    }
    f.done = true;
    object* o = object_arg(m, f, 1);
    point* p = nullptr;
    if (points) {
        p = point_arg_alive(m, f, 2);
        if (!drawing_state(m).in_chain(o, p)) m.error(kErrParameter);
    }
    s->add(o, p, false, 0, {});
    return {};
}

Value b_deselect(MacroClass& m, InternFunc& f) {
    SelectType* s = selection_arg(m, f, 0);
    macro_world(m).free_selection(s);
    return {};
}

Value b_select_flags(MacroClass& m, InternFunc& f) {
    SelectType* s = selection_arg(m, f, 0);
    for (const FlagRow& r : kFlags)
        if (iequals(f.texts[1], r.name)) {
            s->options.add(r.option);
            return {};
        }
    m.error(kErrParameter);
}

Value b_loop_sel(MacroClass& m, InternFunc& f) {
    SelectType* s = selection_arg(m, f, 0);
    DrawingRunState& st = drawing_state(m);
    object* o = nullptr;
    point* p = nullptr;
    std::uint64_t stamp = 0;
    // The walk skips items whose object went; a point that went on its own reads as none.
    if (!s->next_item(0, &o, &p, nullptr, nullptr, &stamp)) return Value::number(0.0);
    st.cursor_object = object_value(o);
    const bool same = p && st.point_alive(p) && still_the_point(p, stamp);
    st.cursor_point = same ? point_value(p) : Value{};
    return Value::number(1.0);
}

// What the cursor names, unless it went since the walk came to it.
Value b_get_sel_obj(MacroClass& m, InternFunc&) {
    return object_value(live_object(m, drawing_state(m).cursor_object));
}
Value b_get_sel_point(MacroClass& m, InternFunc&) {
    return point_value(live_point(m, drawing_state(m).cursor_point));
}

Value b_get_result_selection(MacroClass& m, InternFunc& f) {
    SelectType* s = selection_arg(m, f, 0);
    MacroWorld& w = macro_world(m);
    if (!w.shell || !w.shell->undo_record) return {};
    const bool points = s->is_point_selection();
    for (const Backup* b : w.shell->undo_record->items) {
        object* o = b->live_object;
        if (!w.shell->object_serials.alive(w.drawing, o, b->live_serial)) continue;
        point* p = points ? b->live_point : nullptr;
        if (points && (!p || !drawing_state(m).in_chain(o, p) || !still_the_point(p, b->live_point_stamp))) continue;
        s->add(o, p, false, 0, {});
    }
    return {};
}

// The user picks; the run goes on once the set no longer picks.
Value b_get_user_selection(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.param(m, kOnly, 0);
        return {};
    }
    SelectType* s = selection_arg(m, f, 0);
    ShellContext* shell = macro_world(m).shell;
    if (f.counter == 2) {
        s->prompt();
        if (MacroCommandHost* host = command_host(m); host && host->scripted_selection(m, *s)) {
            f.done = true;
            return {};
        }
        // Nobody is there to pick (a received program's pick is never the script's).
        if (!m.reporter().user_present()) {
            m.reporter().show_error("No scripted selection left for: get_user_selection");
            m.error(kErrUserCancel);
        }
        s->input_step();
        m.wait();
        return {};
    }
    if (shell && shell->active_selection == s) {
        --f.counter;
        m.wait();
        return {};
    }
    f.done = true;
    return {};
}

// ---- what a set's objects become ----

Value b_group(MacroClass& m, InternFunc& f) {
    SelectType* s = selection_arg(m, f, 0);
    std::vector<object*> objects = live_objects(macro_world(m), *s);
    if (objects.empty()) return {};  // a group without members would never be released
    for (object* o : objects) keep_for_run(m, o);
    GroupListType* g = new_group();
    if (!g) m.error(kErrMemory);
    for (object* o : objects)
        if (!add_to_group(o, g, true)) {
            dissolve_group(g);
            m.error(kErrMemory);
        }
    return {};
}

// Like the symbol-creation command's builder, but an insertion stays an insertion: a
// native file rebuilds each definition member by member, and a nested symbol must come
// back nested rather than as copies of its members.
bool define_symbol(Drawing& d, const std::vector<object*>& objects, const std::string& name, double bx, double by) {
    block* existing = find_symbol_def(d, name);
    block* def = new_symbol_def(d);
    if (!def) return false;
    for (object* o : objects) {
        if (existing && object_refers_to(o, existing)) {
            d.reporter.show_error("A symbol can't contain itself!");
            continue;
        }
        object* c = alloc_object(d, o->class_letter());
        if (!c) {
            free_symbol_def(d, def);
            return false;
        }
        def->append(c);
        if (c->copy_from(*o) != 1) {
            out_of_memory(d.reporter);
            free_symbol_def(d, def);
            return false;
        }
        for (point* p = c->first_point(); p; p = p->next) p->data->set_xy(p->x() - bx, p->y() - by);
    }
    // Nested insertions could draw without end: such a definition is never made.
    if (existing ? !symbols_within_bound(d, existing, def) : !(symbol_flat_size(def) <= kMaxSymbolPoints)) {
        free_symbol_def(d, def);
        return false;
    }
    name_symbol_members(d, def, name);
    if (!existing) {
        def->set_name(name, d.reporter);
        return true;
    }
    // Redefined in place, so insertions of it show the new members.
    for (object* o = existing->first_object; o;) {
        object* next = o->next();
        destroy_object(d, o);
        o = next;
    }
    existing->first_object = def->first_object;
    existing->last_object = def->last_object;
    def->first_object = def->last_object = nullptr;
    free_symbol_def(d, def);
    return true;
}

Value b_symbol(MacroClass& m, InternFunc& f) {
    SelectType* s = selection_arg(m, f, 0);
    double x = finite_arg(m, f, 2), y = finite_arg(m, f, 3);
    MacroWorld& w = macro_world(m);
    const std::string& name = f.texts[1];
    block* existing = find_symbol_def(w.drawing, name);
    if (existing && !w.reporter.ask_yes_no(strprintf("Redefine symbol %s?", name.c_str()))) {
        // Nobody answered a received file's question: it stops there.
        if (w.reporter.question_unanswered()) m.error(kErrUserCancel);
        return {};
    }
    if (w.rollback && !w.rollback->keep_symbol(existing)) m.error(kErrMemory);
    if (!define_symbol(w.drawing, live_objects(w, *s), name, x, y)) m.error(kErrMemory);
    return {};
}

Value b_erase(MacroClass& m, InternFunc& f) {
    SelectType* s = selection_arg(m, f, 0);
    MacroWorld& w = macro_world(m);
    if (w.rollback)
        for (object* o : live_objects(w, *s)) keep_for_run(m, o);
    s->delete_items(true, 0);
    w.objects_destroyed();
    return {};
}

// Saves the object with its group in the running command's undo record.
Value b_mark_for_undo(MacroClass& m, InternFunc& f) {
    object* o = object_arg(m, f, 0);
    MacroWorld& w = macro_world(m);
    TFunction* cmd = w.shell ? current_command(*w.shell) : nullptr;
    if (!cmd) return {};
    std::unique_ptr<SelectType> one = w.make_selection(fSelectOneGroup, kMacroOptions);
    if (!one) m.error(kErrMemory);
    one->toggle(o, nullptr, false, 0, {}, false);
    std::unique_ptr<BackupType> record = one->make_backup(true);
    one->clear(false);
    if (!record) m.error(kErrMemory);
    record->owner = nullptr;  // the set goes now
    if (cmd->SelOne.backup) cmd->SelOne.backup->merge(std::move(record));
    else cmd->SelOne.backup = std::move(record);
    return {};
}

}  // namespace

void add_selection_builtins(BuiltinTable& t) {
    t.bind("newselection", {kOnlyText}, b_newselection);
    t.bind("select", b_select);
    t.bind("deselect", {kOnly}, b_deselect);
    t.bind("select_flags", {kFirst, kLastText}, b_select_flags);
    t.bind("loop_sel", {kOnly}, b_loop_sel);
    t.bind("get_sel_obj", {0x1800}, b_get_sel_obj);
    t.bind("get_sel_point", {0x1800}, b_get_sel_point);
    t.bind("get_result_selection", {kOnly}, b_get_result_selection);
    t.bind("get_user_selection", b_get_user_selection);
    t.bind("group", {kOnly}, b_group);
    t.bind("symbol", {kFirst, kMiddleText, kMiddle, kLast}, b_symbol);
    t.bind("erase", {kOnly}, b_erase);
    t.bind("mark_for_undo", {kOnly}, b_mark_for_undo);
}

}  // namespace kes
