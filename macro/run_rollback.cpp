/*
 * Records a drawing as a run finds it and puts it back when asked. The constructor notes each
 * object's place by serial, the symbol definitions and the current settings. Before an existing
 * object or symbol changes, keep and keep_symbol store copies of it, and keep_layers stores the
 * layers once. restore then destroys what the run made, puts the copies in at their old places
 * with their links, groups and symbol members, and returns the layers and settings. abandon frees
 * the copies and turns every later keep and restore into nothing, while protect_existing,
 * keep_settings and take_outside_changes hold a run to the user's layers and settings while it
 * runs.
 */
#include "macro/run_rollback.h"

#include <algorithm>
#include <new>

#include "macro/world.h"
#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "platform/paths.h"
#include "shell/context.h"
#include "shell/engine.h"
#include "shell/object_serials.h"

namespace kes {

namespace {

// Makes an unlinked object of o's class and copies o into it. A failed allocation yields null; a
// copy_from result other than 1, or running out of memory while copying, frees the new object and
// also yields null.
object* copy_of(Drawing& d, const object& o) {
    object* c = alloc_object(d, o.class_letter());
    if (!c) return nullptr;
    try {
        if (c->copy_from(o) == 1) return c;
    } catch (const std::bad_alloc&) {
    }
    delete_chain_node(c);
    return nullptr;
}

// Copies are linked nowhere, so they go without the drawing.
void free_all(std::vector<object*>& objects) {
    for (object* o : objects) delete_chain_node(o);
    objects.clear();
}

// Both coordinates must match exactly, so any change at all counts as a difference.
bool same_point(XY a, XY b) { return a.x == b.x && a.y == b.y; }

}  // namespace

RunRollback::RunRollback(MacroWorld& world, ObjectSerials& serials) : world_(world), serials_(serials) {
    Drawing& d = world_.drawing;
    int place = 0;
    // Places count from 0 in list order, so places_ also tells whether an object existed when the
    // run began: objects made later have serials that are not in it.
    for (const object* o = d.first_object; o; o = o->next()) places_.emplace(serials_.serial_of(o), place++);
    // Only definitions in this set are copied by keep_symbol; any others found at restore are
    // freed.
    for (const block* b = d.first_symbol; b; b = b->next) symbols_before_.insert(b);
    note_values();
}

void RunRollback::note_values() {
    const Drawing& d = world_.drawing;
    values_.colour = d.current_colour;
    values_.fill_pattern = d.current_fill_pattern;
    values_.line_type = d.current_line_type;
    values_.font = d.current_font;
    values_.view_scale = d.view_scale;
    values_.marker_area = d.marker_area;
    values_.grid = world_.grid_shown();
    values_.origin = world_.origin();
    values_.printer_origin = world_.printer_origin();
    const ProgramState& s = world_.state;
    values_.current_layer = s.current_layer;
    values_.settings = s.settings;
    values_.view = s.view;
    values_.offset = s.offset_distance;
}

RunRollback::~RunRollback() { free_copies(); }

// Shared by the destructor, abandon and restore. restore nulls the object copy pointers first so
// that copies now in the drawing survive, and put_symbols_back empties the members it has placed.
void RunRollback::free_copies() {
    for (KeptObject& k : objects_)
        if (k.copy) delete_chain_node(k.copy);
    for (KeptSymbol& s : symbols_) free_all(s.members);
    objects_.clear();
    kept_.clear();
    groups_.clear();
    groups_kept_.clear();
    symbols_.clear();
}

bool RunRollback::keep(object* o) {
    // Nothing to keep counts as success: a null object, an abandoned rollback, an object the run
    // made, or one already kept, whose first copy already holds its state from before any change.
    if (!o || abandoned_) return true;
    const std::uint64_t serial = serials_.serial_of(o);
    auto at = places_.find(serial);
    if (at == places_.end() || kept_.count(serial)) return true;
    object* c = copy_of(world_.drawing, *o);
    // false tells the caller no copy could be made, so the change could not be undone.
    if (!c) return false;
    KeptObject k;
    k.live = o;
    k.serial = serial;
    k.copy = c;
    k.place = at->second;
    if (const ObjectGroups* groups = o->data()->groups())
        for (GroupListType* g : *groups) {
            k.groups.push_back(g);
            // A group's members are noted as they were before the first of them changed.
            if (!groups_kept_.insert(g).second) continue;
            KeptGroup kg;
            kg.group = g;
            kg.name.copy_name(*g);
            for (const AbstractObject* m : g->members)
                kg.members.emplace_back(m->member, serials_.serial_of(m->member));
            groups_.push_back(std::move(kg));
        }
    object* partner = o->link();
    if (partner) {
        k.partner = partner;
        k.partner_serial = serials_.serial_of(partner);
    }
    // kept_ maps a serial to its index in objects_. It is filled before the partner call, so the
    // partner's own call back to o stops at the already-kept check.
    kept_.emplace(serial, objects_.size());
    objects_.push_back(std::move(k));
    // Linking and unlinking change both partners.
    return keep(partner);
}

bool RunRollback::keep_symbol(block* def) {
    // Only definitions that existed at the start are copied, each once. A failed copy frees the
    // members copied so far and returns false, leaving the definition unkept.
    if (!def || abandoned_ || !symbols_before_.count(def)) return true;
    for (const KeptSymbol& s : symbols_)
        if (s.def == def) return true;
    KeptSymbol s;
    s.def = def;
    for (const object* o = def->first_object; o; o = o->next()) {
        object* c = copy_of(world_.drawing, *o);
        if (!c) {
            free_all(s.members);
            return false;
        }
        s.members.push_back(c);
    }
    symbols_.push_back(std::move(s));
    return true;
}

void RunRollback::keep_layers() {
    // The first call wins, so the layers kept are those from before any change.
    if (!layers_ && !abandoned_) layers_ = world_.state.global.layers;
}

void RunRollback::abandon() {
    free_copies();
    abandoned_ = true;
}

bool RunRollback::existed(object* o) const { return o && places_.count(serials_.serial_of(o)); }

void RunRollback::protect_existing(bool settings) {
    settings_kept_ = settings;
    // Stamps at or above these mark objects and points made from now on; protects tells the two
    // apart.
    first_new_object_ = next_object_stamp();
    first_new_point_ = next_point_stamp();
    keep_layers();
    const auto& layers = world_.state.global.layers;
    // left_ is the layers as this rollback last left them, so later comparisons see only what
    // changed since.
    left_ = layers;
    for (int i = 0; i < kLayerCount; ++i) {
        const layer_record& l = layers[static_cast<std::size_t>(i)];
        // A layer is open to the run when it is on and still has its default name, e.g. layer 3
        // named Layer3. The loop below then closes every layer any object is on, so a run may
        // claim only an empty, unrenamed layer.
        open_layers_[static_cast<std::size_t>(i)] = l.on && l.name == "Layer" + std::to_string(i);
    }
    for (const object* o = world_.drawing.first_object; o; o = o->next())
        if (const int l = o->data()->layer(); l >= 0 && l < kLayerCount) open_layers_[static_cast<std::size_t>(l)] = false;
}

void RunRollback::keep_settings() {
    // Does nothing unless protect_existing has set the first new stamp with settings true, the
    // layer snapshot exists, and the rollback is not abandoned.
    if (!first_new_object_ || abandoned_ || !layers_ || !settings_kept_) return;
    auto& layers = world_.state.global.layers;
    bool layers_back = false;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        layer_record& live = layers[i];
        if (live == left_[i]) continue;
        layer_record was = left_[i];
        // On an open layer the run keeps its on/off state and its name. For example, renaming
        // Layer5 to Pockets stays unless another layer already holds that name in any letter case.
        // Every other field returns to its value in left_.
        if (open_layers_[i]) {
            // Its on/off state always; a name only if no other layer holds it.
            bool held = false;
            for (std::size_t j = 0; j < left_.size() && !held; ++j) held = j != i && iequals(left_[j].name, live.name);
            if (!held) was.name = live.name;
            was.on = live.on;
        }
        if (!(live == was)) {
            live = was;
            layers_back = true;
        }
        // left_ takes what was left, so the next call sees only newer changes.
        left_[i] = live;
    }
    if (layers_back && world_.state.listener) world_.state.listener->layers_changed();
    if (values_differ()) put_values_back();
}

void RunRollback::take_outside_changes() {
    // Layer changes made between the run's calls are taken as the user's. They go into both the
    // restore snapshot and left_, and the layer stops being open.
    if (!first_new_object_ || abandoned_ || !layers_ || !settings_kept_) return;
    const auto& layers = world_.state.global.layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i] == left_[i]) continue;
        (*layers_)[i] = left_[i] = layers[i];
        open_layers_[i] = false;
    }
    // The run's own writes never outlive their call, so what differs is the user's.
    if (values_differ()) note_values();
}

// Only objects and points made before protect_existing are protected.
bool RunRollback::protects(const object* o) const { return o && o->stamp() < first_new_object_; }

bool RunRollback::protects(const point* p) const { return p && p->data->stamp() < first_new_point_; }

// A kept object answers with its copy; everything else answers with the live object.
object* RunRollback::restored(object* live, std::uint64_t serial) const {
    auto it = kept_.find(serial);
    return it == kept_.end() ? live : objects_[it->second].copy;
}

void RunRollback::restore() {
    if (abandoned_) return;
    Drawing& d = world_.drawing;
    // Taken before put_objects_back, since free_copies later empties objects_.
    const bool replaced = !objects_.empty();
    put_objects_back();
    put_groups_back();
    put_symbols_back();
    if (layers_) {
        world_.state.global.layers = *layers_;
        if (world_.state.listener) world_.state.listener->layers_changed();
    }
    put_values_back();
    for (KeptObject& k : objects_) k.copy = nullptr;  // they are drawing objects now
    free_copies();
    // The previous command's record names objects whose copies stand in for them now.
    if (replaced && world_.shell) discard_undo_record(*world_.shell);
    d.reporter.request_repaint();
}

void RunRollback::put_objects_back() {
    Drawing& d = world_.drawing;
    // Out first: what the run made, then the changed objects.
    std::vector<object*> out;
    for (object* o = d.first_object; o; o = o->next())
        if (!places_.count(serials_.serial_of(o))) out.push_back(o);
    // The run's objects are collected before any is destroyed so the list walk is not broken.
    // After them go the live versions of kept objects, but only those that alive still reports, so
    // one the run already deleted is not destroyed twice.
    for (object* o : out) destroy_object(d, o);
    for (const KeptObject& k : objects_)
        if (serials_.alive(d, k.live, k.serial)) destroy_object(d, k.live);
    // What is left is in its old order; the copies go between at their old places.
    std::vector<std::pair<int, object*>> order;
    for (object* o = d.first_object; o; o = o->next()) {
        auto at = places_.find(serials_.serial_of(o));
        // Survivors all existed at the start, so each has its old place; places_.size() would put
        // an unknown one last.
        order.emplace_back(at == places_.end() ? static_cast<int>(places_.size()) : at->second, o);
    }
    const std::size_t left = order.size();
    for (const KeptObject& k : objects_) order.emplace_back(k.place, k.copy);
    const auto by_place = [](const auto& a, const auto& b) { return a.first < b.first; };
    const auto middle = order.begin() + static_cast<std::ptrdiff_t>(left);
    std::sort(middle, order.end(), by_place);
    // Example: with old places A0, B1, C2 and D3, and B and D kept, order is A0, C2, B'1, D'3. The
    // survivor half is sorted, so the merge gives A, B', C, D'; otherwise a stable sort over
    // everything is used.
    if (std::is_sorted(order.begin(), middle, by_place)) std::inplace_merge(order.begin(), middle, order.end(), by_place);
    else std::stable_sort(order.begin(), order.end(), by_place);
    object* before = nullptr;
    // Walking from the end, each unlisted copy is moved before the object that follows it in the
    // new order, the last one with no successor. Objects already listed stay where they are.
    for (auto i = order.size(); i-- > 0;) {
        if (!order[i].second->listed()) move_object_before(d, order[i].second, before);
        before = order[i].second;
    }
    for (const KeptObject& k : objects_) {
        if (!k.partner) continue;
        object* p = restored(k.partner, k.partner_serial);
        // A link goes to the partner's copy if the partner was kept, else to the live partner. It
        // is set only if the drawing still lists that partner and the link is not already there.
        if (p != k.copy && k.copy->link() != p && d.lists(p)) k.copy->set_link(p);
    }
}

void RunRollback::put_groups_back() {
    std::unordered_map<const GroupListType*, GroupListType*> live;
    for (const KeptGroup& kg : groups_) {
        // A group with a member the run left alone is still the group it was; one whose
        // members all changed went with them and comes back under its name.
        const bool survived = std::any_of(kg.members.begin(), kg.members.end(),
                                          [this](const auto& m) { return !kept_.count(m.second); });
        GroupListType* g = survived ? kg.group : new_group();
        if (!survived) g->copy_name(kg.name);
        // Members are rebuilt from the list noted before the first change, each pointing at its
        // member's copy or, if that member was unchanged, at the live object.
        g->members.clear_and_delete();
        for (const auto& [member, serial] : kg.members) {
            auto* entry = new_chain_node<AbstractObject>();
            entry->member = restored(member, serial);
            g->members.append(entry);
        }
        live.emplace(kg.group, g);
    }
    for (const KeptObject& k : objects_) {
        if (k.groups.empty()) continue;
        auto& slot = k.copy->data()->group_list_slot();
        // Each copy gets a fresh group list naming the live groups. at finds every one, because
        // each group a kept object was in went into groups_ when it was first met.
        slot = std::make_unique<ObjectGroups>();
        for (GroupListType* g : k.groups) slot->append(live.at(g));
    }
}

void RunRollback::put_symbols_back() {
    Drawing& d = world_.drawing;
    for (KeptSymbol& s : symbols_) {
        // A definition the run freed is skipped. Otherwise its current objects are destroyed and
        // the copies appended, and members is emptied so free_copies does not delete objects now
        // in the definition.
        if (!is_symbol_def(d, s.def)) continue;
        for (object* o = s.def->first_object; o;) {
            object* next = o->next();
            destroy_object(d, o);
            o = next;
        }
        s.def->first_object = s.def->last_object = nullptr;
        for (object* c : s.members) s.def->append(c);
        s.members.clear();
    }
    std::vector<block*> made;
    for (block* b = d.first_symbol; b; b = b->next)
        if (!symbols_before_.count(b)) made.push_back(b);
    // Definitions made during the run are gathered first and freed after the walk, so freeing does
    // not break the list being walked.
    for (block* b : made) free_symbol_def(d, b);
}

namespace {

// The marker's own settings; its end is worked out from the pieces.
bool same_marker(const MarkerArea& a, const MarkerArea& b) {
    return a.width == b.width && a.origin_x == b.origin_x && a.origin_y == b.origin_y &&
           a.plaid_base_x == b.plaid_base_x && a.plaid_base_y == b.plaid_base_y && a.plaid_step_x == b.plaid_step_x &&
           a.plaid_step_y == b.plaid_step_y && a.style() == b.style() && a.fabric() == b.fabric() &&
           a.note(0) == b.note(0) && a.note(1) == b.note(1) && a.note(2) == b.note(2) && a.is_shown() == b.is_shown();
}

}  // namespace

bool RunRollback::values_differ() const {
    const Drawing& d = world_.drawing;
    const ProgramState& s = world_.state;
    // Compares the live settings with the ones last noted; the offset compares both of its units.
    return d.current_colour != values_.colour || d.current_fill_pattern != values_.fill_pattern ||
           d.current_line_type != values_.line_type || d.current_font != values_.font ||
           d.view_scale != values_.view_scale || !same_marker(d.marker_area, values_.marker_area) ||
           world_.grid_shown() != values_.grid || !same_point(world_.origin(), values_.origin) ||
           !same_point(world_.printer_origin(), values_.printer_origin) || s.current_layer != values_.current_layer ||
           !(s.settings == values_.settings) || !(s.view == values_.view) ||
           s.offset_distance.inches != values_.offset.inches || s.offset_distance.cm != values_.offset.cm;
}

void RunRollback::put_values_back() {
    Drawing& d = world_.drawing;
    ProgramState& s = world_.state;
    d.current_colour = values_.colour;
    d.current_fill_pattern = values_.fill_pattern;
    d.current_line_type = values_.line_type;
    d.current_font = values_.font;
    d.view_scale = values_.view_scale;
    // The menu check is set only when the marker's shown state changes.
    if (d.marker_area.is_shown() != values_.marker_area.is_shown())
        world_.reporter.set_menu_check("ToggleMarkerArea", values_.marker_area.is_shown());
    d.marker_area = values_.marker_area;
    s.current_layer = values_.current_layer;
    s.settings = values_.settings;
    s.offset_distance = values_.offset;
    // The listener and the world's setters are called only for values that differ, so restoring an
    // unchanged setting sends no notice.
    if (!(s.view == values_.view)) {
        s.view = values_.view;
        if (s.listener) s.listener->view_flags_changed();
    }
    if (world_.grid_shown() != values_.grid) world_.set_grid(values_.grid);
    if (!same_point(world_.origin(), values_.origin)) world_.set_origin(values_.origin);
    if (!same_point(world_.printer_origin(), values_.printer_origin)) world_.set_printer_origin(values_.printer_origin);
}

}  // namespace kes
