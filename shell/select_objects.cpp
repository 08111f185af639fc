// Sets of whole objects: any number, one object, one group, one marker piece.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "shell/backup.h"
#include "shell/context.h"
#include "shell/icon_list.h"
#include "shell/selection.h"

namespace kes {

namespace {

// Shown by answer_matches when an answer is refused, which object_answer does only for a grouped
// object under fHideNoTwoPoly.
constexpr const char* kGroupRefusal = "Sorry-this object is part of a group.\nUNGROUP it before using this function.";

// The members of the group that group_at gives for 1, in the group's order; empty when there is
// none. make_backup uses it to save and restore the flags of every object a temporary pick of a
// grouped partner touches.
std::vector<object*> first_group_members(const object* o) {
    std::vector<object*> out;
    if (GroupListType* g = group_at(o, 1))
        for (AbstractObject* m : g->members) out.push_back(m->member);
    return out;
}

// True when the object has more than one arrow but fewer arrows than points. For example, 2 arrows
// on 5 points gives true, and 3 arrows on 3 points gives false.
bool has_auto_arrow(const object* o) {
    int arrows = arrow_count(o);
    return arrows > 1 && arrows < point_count(o);
}

// Selection flags of objects and points: the chain position, plus 4 for an attached item.
unsigned select_mode(int position, int mark) { return static_cast<unsigned>(position + (mark == -3 ? 4 : 0)); }

// Attached items (mark -3) are drawn in colour 4 and every other item with -2. A normal item is
// therefore highlighted with the same value its plain draw uses.
int highlight_colour(int mark) { return mark == -3 ? 4 : -2; }

}  // namespace

// The kind filters are tried in a fixed order, and the first one present that fits the object
// passes it. With filters present and none fitting, the object fails; with none present it passes.
// fHideNoDot overrides that last step: then only a dot passes. For example, {fHideNoText,
// fHideNoPoly} passes an outline at the poly check and fails an insert. fSelNoDot turns a dot away
// before any filter, and fHideNoTwoPoly refuses a grouped object so the caller can explain why.
ObjectAnswer object_answer(const object* o, FuncOptions opts) {
    ObjectAnswer a{o, false, false};
    // Asked for every picked point: no walk of the outline unless an option needs it.
    const point* first = o->first_point();
    // A dot is a one-point object. An object with no points is not a dot.
    const bool dot = first && !first->next;
    if (opts.has(fSelNoDot) && dot) return a;
    const char k = o->kind();
    const bool grouped = is_grouped(o);
    bool kind_filter = false;
    auto matches = [&](EFuncOptions f, bool match) {
        if (!opts.has(f)) return false;
        kind_filter = true;
        return match;
    };
    a.matches = true;
    if (matches(fHideNoMarker, o->class_letter() == kClassMarker)) return a;
    if (matches(fHideNoPolyOrSymbol, k == kKindOutline || k == kKindInsert)) return a;
    if (matches(fHideNoSymbol, k == kKindInsert)) return a;
    if (matches(fHideNoGroup, grouped)) return a;
    // The option is tested first so that has_auto_arrow, which counts arrows and points, runs only
    // when the filter is asked for.
    if (opts.has(fHideNoAutoArrow) && matches(fHideNoAutoArrow, has_auto_arrow(o))) return a;
    if (matches(fHideNoText, k == kKindText)) return a;
    if (opts.has(fHideNoTwoPoly) && grouped) {
        a.matches = false;
        a.refused = true;
        return a;
    }
    if (matches(fHideNoPoly, k == kKindOutline)) return a;
    a.matches = opts.has(fHideNoDot) ? dot : !kind_filter;
    return a;
}

// A refusal is reported only when a reporter is given, so a null reporter checks without any
// message.
bool answer_matches(const ObjectAnswer& answer, Reporter* reporter) {
    if (answer.refused && reporter) reporter->refuse(kGroupRefusal, Shown::message);
    return answer.matches;
}

bool object_matches_options(const object* o, FuncOptions opts, Reporter* reporter) {
    return answer_matches(object_answer(o, opts), reporter);
}

// The cursor is scaled by 200 to meet the boxes, which are in 1/200 inch. Any box farther than 100
// pixels from the cursor is skipped before the costly distance is measured. With scale 2, half is
// 10000 box units, and the nearest object counts only if it lies under 50 world units away. Ties
// go to the object later in the list. A zero, negative or NaN scale gives nothing.
Pick find_nearest_object(Drawing& drawing, Reporter& reporter, XY at) {
    if (!drawing.first_object) {
        reporter.show_message("No objects defined");
        return {};
    }
    const double scale = drawing.view_scale;
    // Written as !(scale > 0) so that a NaN scale is turned away as well.
    if (!(scale > 0)) return {};
    const double half = 20000.0 / scale;  // 100 pixels in 1/200 inch
    const double cx = at.x * 200.0, cy = at.y * 200.0;
    Pick best;
    double best_d = kLargestReal;
    for (object* o = drawing.first_object; o; o = o->next()) {
        if (!o->is_visible()) continue;
        IntBox b = o->box();
        if (b.max_x < cx - half || b.min_x > cx + half || b.max_y < cy - half || b.min_y > cy + half) continue;
        XY q;
        point* seg = nullptr;
        double d = distance_to_object(at, o, q, seg);
        if (d <= best_d) {
            best_d = d;
            best = {o, seg};
        }
    }
    if (!best || !(best_d * scale < 100.0)) return {};
    return best;
}

SelectObj::SelectObj(ShellContext& ctx, Drawing& drawing, FuncOptions opts) : SelectType(ctx, drawing, opts) {}

bool SelectObj::add(object* o, point*, bool redraw, int mark, SelectExtra extra) {
    if (!o) return false;
    // A group member taken in by a pick (not as a member, mark -2) brings in its whole group.
    // Members come in with mark -2, so this branch does not recurse.
    if (is_grouped(o) && mark != -2) {
        // A macro selects a large group member by member: each after the first finds the
        // whole group held already.
        GroupListType* g = group_at(o, 1);
        const std::uint64_t stamp = group_changes();
        // whole_groups_ holds the group only while group_changes() still answers the stamp it was
        // stored with, so any group edit makes the next add check the members again.
        if (auto it = whole_groups_.find(g); it != whole_groups_.end() && it->second == stamp) return true;
        bool ok = true;
        for (AbstractObject* m : g->members)
            if (!holds(m->member)) ok = add(m->member, nullptr, redraw, -2, extra) && ok;
        if (ok) whole_groups_[g] = stamp;
        return ok;
    }
    ShellHooks& h = context().hooks();
    // The object is drawn once with -2 before it is taken in and once in its highlight colour
    // after. remove draws the same pair in the reverse order, so the two stay matched.
    if (redraw) h.draw_object(o, -2, nullptr);
    push_item(o, nullptr, mark, extra);
    // The select flag is set for each chain position this set holds. The flag carries 4 more for
    // an attached item; at position 1, mark -3 gives 5.
    for (int p = 0; p < 3; ++p)
        if (chain[p] == this) o->data()->select(select_mode(p, mark));
    if (redraw && verbose) selected_message();
    if (redraw) h.draw_object(o, highlight_colour(mark), nullptr);
    return true;
}

bool SelectObj::remove(object* o, point*, bool redraw, int mark) {
    if (!o) return false;
    if (is_grouped(o) && mark != -2) {
        // The held members in the set's order, newest first: each then leaves from near
        // the head of the items, where a walk of the group's order would walk them all.
        const GroupListType* g = group_at(o, 1);
        std::vector<object*> held;
        std::unordered_set<const object*> seen;
        for (const Select* s : items)
            if (s->item_object && g->members.find(s->item_object) && seen.insert(s->item_object).second)
                held.push_back(s->item_object);
        bool any = false;
        for (object* m : held) any = remove(m, nullptr, redraw, -2) || any;
        return any;
    }
    Select* s = find_item(o);
    if (!s) return false;
    ShellHooks& h = context().hooks();
    // The item's own mark picks the colour, so this draw matches the highlight add made.
    if (redraw) h.draw_object(o, highlight_colour(s->mark), nullptr);
    o->data()->unselect();
    if (redraw) h.draw_object(o, -2, nullptr);
    free_item(s);
    if (redraw && verbose) unselected_message();
    return true;
}

bool SelectObj::toggle(object* o, point*, bool redraw, int mark, SelectExtra extra, bool ignore_others) {
    if (!o) return false;
    // For a held object, mark 1 keeps it and answers true, and any other mark removes it. An
    // object held by another set of the chain is refused unless ignore_others is set.
    if (holds(o)) return mark == 1 ? true : remove(o, nullptr, redraw, mark);
    if (!ignore_others)
        for (SelectType* other : chain)
            if (other && other != this && other->find_item(o)) return false;
    if (!accepts(o, nullptr)) return false;
    return add(o, nullptr, redraw, mark, extra);
}

bool SelectObj::add_if_absent(object* o, bool redraw) {
    // Answers false for an object already held, so a window never takes an object out of the set.
    if (holds(o)) return false;
    return toggle(o, nullptr, redraw, 0, {}, false);
}

bool SelectObj::accepts(object* o, point*) { return object_matches_options(o, options, &context().reporter); }

Pick SelectObj::find_nearest(XY at) { return find_nearest_object(drawing(), context().reporter, at); }

void SelectObj::pick_at(XY at) {
    if (Pick n = find_nearest(at)) toggle(n.obj, nullptr, true, 0, {}, false);
}

void SelectObj::redraw() {
    // Items whose object has gone are skipped, so no freed object is drawn.
    for (Select* s : items)
        if (item_alive(*s)) context().hooks().draw_object(s->item_object, highlight_colour(s->mark), nullptr);
}

bool SelectObj::window_hit(object* o, point*) {
    // Returning true means the object is taken whole, and none of its other points are offered.
    add_if_absent(o, true);
    return true;
}

void SelectObj::delete_items(bool, int mode) {
    // Every item is freed and unselected first, and the objects are destroyed only once the set is
    // empty. Each destruction checks the object's serial, so an object that has gone already, or a
    // new one at its address, is left alone.
    struct Doomed {
        object* o;
        std::uint64_t serial;
    };
    std::vector<Doomed> doomed;
    while (!items.empty()) {
        Select* s = items.head()->item;
        if (item_alive(*s)) {
            if (deletes(*s, mode)) doomed.push_back({s->item_object, s->serial});
            s->item_object->data()->unselect();
        }
        free_item(s);
    }
    ObjectSerials& serials = context().object_serials;
    for (const Doomed& d : doomed)
        if (serials.alive(drawing(), d.o, d.serial)) destroy_object(drawing(), d.o);
}

bool SelectObj::preload(SelectType& source) {
    // Loads only into an empty set from a non-empty one. A source item with serial 0 is taken
    // without the serial check.
    if (!source.has_items() || has_items()) return false;
    std::vector<object*> objects;
    for (Select* s : source.items)
        if (s->serial == 0 || context().object_serials.alive(drawing(), s->item_object, s->serial)) objects.push_back(s->item_object);
    for (object* o : objects) {
        if (holds(o)) continue;
        std::uint16_t flags = o->data()->flags();
        toggle(o, nullptr, false, 0, {}, false);
        // The object's flags go back to their value before the toggle, so loading leaves them as
        // they were while the item is still held.
        o->data()->set_flags(flags);
    }
    // A set whose objects are all gone since, or none of which this pick takes, gives nothing.
    return has_items();
}

// Saves every live item with its 1-based position and its mark as a byte, and answers null if any
// save fails. It then rebuilds the groups among the copies, and with with_attached also saves bias
// partners.
std::unique_ptr<BackupType> SelectObj::make_backup(bool with_attached) {
    Drawing& d = drawing();
    ObjectSerials& serials = context().object_serials;
    auto rec = backup_obj_new(d, serials);
    rec->owner = this;
    for (Select* s : items) {
        if (!item_alive(*s)) continue;
        if (!rec->add_saved(s->item_object, object_position(d, s->item_object), static_cast<std::uint8_t>(s->mark)))
            return nullptr;
    }
    // The first copy saved of each live object.
    std::unordered_map<const object*, object*> copies;
    // emplace keeps the first copy saved of each live object when an object appears twice.
    for (Backup* b : rec->items) copies.emplace(b->live_object, b->saved_object);
    auto saved_of = [&](const object* live) -> object* {
        auto it = copies.find(live);
        return it == copies.end() ? nullptr : it->second;
    };
    // The copies form the same groups among themselves, under new groups of the same
    // names: one new group for each group of the saved objects, holding the copies of its
    // saved members in the group's order, and each copy in its groups in the live
    // object's order, so that its first group stays its first.
    std::vector<std::pair<GroupListType*, GroupListType*>> made;
    std::unordered_map<const GroupListType*, GroupListType*> made_of;
    auto made_for = [&](GroupListType* g) -> GroupListType* {
        GroupListType*& ng = made_of[g];
        if (ng) return ng;
        ng = new_group();
        ng->copy_name(*g);
        made.emplace_back(g, ng);
        return ng;
    };
    for (Backup* b : rec->items) {
        // static_cast<std::uint8_t>(-3) is 253, which is kAttachedMark, so attached items are
        // skipped here. A copy that is already in a group is skipped too.
        if (b->mark == kAttachedMark || is_grouped(b->saved_object)) continue;
        if (const ObjectGroups* groups = b->live_object->data()->groups())
            for (GroupListType* g : *groups) add_to_group(b->saved_object, made_for(g), false);
    }
    // Each new group's entries are put back in the live group's order. For example, live members
    // A, B, C whose copies went in as C', A' end as A', C'. Entries for one copy stay together in
    // the order they were added.
    for (auto& [g, ng] : made) {
        std::unordered_map<const object*, std::vector<AbstractObject*>> entries;
        for (AbstractObject* e : ng->members) entries[e->member].push_back(e);
        std::vector<AbstractObject*> ordered;
        for (AbstractObject* m : g->members) {
            auto it = entries.find(saved_of(m->member));
            if (it != entries.end()) ordered.insert(ordered.end(), it->second.begin(), it->second.end());
        }
        ng->members.clear();
        for (AbstractObject* e : ordered) ng->members.append(e);
    }
    if (!with_attached) return rec;
    // Bias partners: linked among the copies when both are saved, else saved as attached
    // items, which join the end of the record and are looked at in their turn.
    std::unordered_set<const object*> tried;
    // The walk also reaches items that merge appends during it, so partners of partners are saved
    // in turn. tried keeps any partner from being saved twice.
    for (auto* n = rec->items.head(); n; n = n->next) {
        Backup* b = n->item;
        object* partner = b->live_object->link();
        if (!partner) continue;
        if (object* pc = saved_of(partner)) {
            if (b->saved_object->link() != pc) b->saved_object->set_link(pc);
            continue;
        }
        if (!tried.insert(partner).second) continue;
        std::vector<object*> touched = first_group_members(partner);
        if (touched.empty()) touched.push_back(partner);
        std::vector<std::uint16_t> flags;
        for (object* t : touched) flags.push_back(t->data()->flags());
        // The temporary set has no options, so no filter refuses the partner. It saves without
        // attached items because this loop deals with the partners of what it adds.
        SelectObj temp(context(), d, FuncOptions{});
        temp.toggle(partner, nullptr, false, -3, {}, false);
        std::unique_ptr<BackupType> sub = temp.make_backup(false);
        temp.clear(false);
        // The flags are restored after the temporary set is cleared, so saving a partner leaves
        // its flags, and its group's flags, as they were.
        for (size_t i = 0; i < touched.size(); ++i) touched[i]->data()->set_flags(flags[i]);
        if (!sub) return nullptr;
        for (Backup* x : sub->items) {
            x->mark = kAttachedMark;
            copies.emplace(x->live_object, x->saved_object);
        }
        rec->merge(std::move(sub));
        // Its partner's copy is there now.
        if (object* pc = saved_of(partner); pc && b->saved_object->link() != pc) b->saved_object->set_link(pc);
    }
    return rec;
}

void SelectObj::unselected_message() { context().reporter.append_prompt(" Item un-selected"); }
void SelectObj::selected_message() { context().reporter.append_prompt(" Item selected"); }
void SelectObj::prompt() { context().reporter.show_prompt("Select object, ? for help, <esc>=done: "); }
void SelectObj::set_ui_mode() { context().reporter.show_icon_set(fSelectObjectIcon); }

// ---- one object ----

void SelectOneObj::pick_at(XY at) {
    // Every current item is removed with mark -2. Picking the object already held leaves the set
    // empty, and picking another object replaces it.
    Pick n = find_nearest(at);
    if (!n) return;
    bool was_held = holds(n.obj);
    std::vector<object*> current;
    for (Select* s : items)
        if (item_alive(*s)) current.push_back(s->item_object);
    for (object* o : current) toggle(o, nullptr, true, -2, {}, false);
    if (!was_held) toggle(n.obj, nullptr, true, keep_mark(), {}, false);
}

// Saves the newest live item that still passes the options; the null reporter keeps the check
// silent. A plain SelectObj with no options makes the record, so this set's filters do not refuse
// the object there. The record's owner is then set back to this set.
std::unique_ptr<BackupType> SelectOneObj::make_backup(bool with_attached) {
    object* first = nullptr;
    for (Select* s : items)
        if (item_alive(*s) && object_matches_options(s->item_object, options, nullptr)) {
            first = s->item_object;
            break;
        }
    if (!first) return nullptr;
    toggle(first, nullptr, false, 0, {}, false);
    SelectObj temp(context(), drawing(), FuncOptions{});
    temp.toggle(first, nullptr, false, 0, {}, false);
    std::unique_ptr<BackupType> rec = temp.make_backup(with_attached);
    temp.clear(false);
    toggle_object(first, false);
    if (rec) rec->owner = this;
    return rec;
}

// One-object picks show the run tool buttons rather than the object-selection set.
void SelectOneObj::set_ui_mode() { context().reporter.show_icon_set(fRunIcon); }

void SelectOneGroup::prompt() { context().reporter.show_prompt("Select a group: "); }
void SelectOneMarkerPiece::prompt() { context().reporter.show_prompt("Select a piece: "); }

}  // namespace kes
