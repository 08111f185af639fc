/*
 * Connects macro runs to a drawing and its shell. MacroWorld owns the selection sets that macros
 * create, each keyed by its pointer and given a serial number. It frees those sets one at a time
 * or by owner, removing shell references to each set first. DrawingRunState is a per-run index
 * mapping each point to its object, its previous chain point and a plaid flag; it is rebuilt
 * lazily when the chain change count or the world's epoch moves, and patched in place when the run
 * adds, removes or reinserts points itself. The helpers at the end turn macro Values into live
 * nodes by checking kind, liveness and a stored stamp or serial, raising a macro error otherwise,
 * and register objects with the run's rollback before they are changed.
 */
#include "macro/world.h"

#include <cmath>
#include <new>

#include "macro/builtins.h"
#include "macro/run_rollback.h"
#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "shell/context.h"
#include "shell/engine.h"
#include "shell/selection.h"

namespace kes {

MacroWorld::MacroWorld(Drawing& d, ShellContext* s) : drawing(d), state(d.state), reporter(d.reporter), shell(s) {}

MacroWorld::~MacroWorld() {
    // The sets go without touching their items' objects, which may be gone already.
    if (shell)
        for (auto& [key, owned] : selections_) shell->selection_handles.remove(owned.set.get());
}

void MacroWorld::set_grid(bool on) {
    grid_ = on;
    // The menu check is set in the same call, so the menu always matches the grid flag.
    reporter.set_menu_check("ToggleGrid", on);
}

int MacroWorld::read_legacy_drawing(const std::filesystem::path& file) {
    // Returns 0 when no legacy reader is installed.
    return legacy_reader ? legacy_reader(file) : 0;
}

std::unique_ptr<SelectType> MacroWorld::make_selection(FuncSelEnum kind, FuncOptions options) {
    // Selections are built through the shell, so there are none without one.
    if (!shell) return nullptr;
    return kes::make_selection(*shell, drawing, kind, options);
}

void MacroWorld::clear_drawing() {
    if (rollback) rollback->abandon();
    // The sets are emptied but stay owned, so their serials still match the Values that macros
    // hold.
    for (auto& [key, owned] : selections_) owned.set->clear(false);
    if (shell) {
        // The active selection is dropped only when selection_alive reports it gone.
        if (shell->active_selection && !selection_alive(shell->active_selection)) shell->active_selection = nullptr;
        discard_undo_record(*shell);
    }
    drawing.clear();
    // fresh() compares its stored epoch with this one, so every index built before the clear is
    // discarded on its next use.
    ++epoch_;
    reset_layers(state);
    unload_fonts();
}

SelectType* MacroWorld::adopt_selection(std::unique_ptr<SelectType> set, const void* owner) {
    SelectType* raw = set.get();
    // The serial is pre-incremented, so the first set gets 1 and 0 never names an owned set;
    // selection_arg relies on this.
    selections_.emplace(raw, Owned{std::move(set), owner, ++last_selection_serial_});
    return raw;
}

std::uint64_t MacroWorld::selection_serial(const SelectType* set) const {
    auto it = selections_.find(set);
    // An unknown set yields 0.
    return it == selections_.end() ? 0 : it->second.serial;
}

void MacroWorld::free_selection(SelectType* set) {
    auto it = selections_.find(set);
    // An unknown or already freed pointer is ignored, so a second free does nothing.
    if (it != selections_.end()) release(it);
}

// Allocates nothing: a run that ran out of memory frees its sets this way.
MacroWorld::Selections::iterator MacroWorld::release(Selections::iterator it) {
    // The set is moved out before the erase, so it lives until the shell references are removed
    // and it is cleared; it is destroyed when the function returns.
    std::unique_ptr<SelectType> owned = std::move(it->second.set);
    SelectType* set = owned.get();
    auto next = selections_.erase(it);
    if (shell) {
        // Queued entries that name the set would reach a freed set.
        shell->input_queue.remove_if([this, set](const PassToFuncType* e) {
            return e->kind == PassToFuncType::kSelection && shell->selection_handles.find(e->value) == set;
        });
        shell->selection_handles.remove(set);
        if (shell->active_selection == set) shell->active_selection = nullptr;
    }
    owned->clear(false);
    // Returns the iterator after the erased entry, so callers can free sets while iterating.
    return next;
}

void MacroWorld::free_selections_of(const void* owner) {
    for (auto it = selections_.begin(); it != selections_.end();)
        it = it->second.owner == owner ? release(it) : std::next(it);
}

// ---- the run's state ----

DrawingRunState::~DrawingRunState() {
    // Frees the sets this run owns, and any points it took out and never put back.
    world_.free_selections_of(this);
    for (const point* p : detached_) free_point(const_cast<point*>(p));
}

bool DrawingRunState::fresh() {
    // The index is stale if the chain changed, or the drawing was cleared, since it was built or
    // last followed.
    if (points_built_ && (built_changes_ != chain_changes() || stamp_epoch_ != world_.epoch())) {
        points_built_ = false;
        points_.clear();
    }
    return points_built_;
}

void DrawingRunState::rebuild() {
    const Drawing& d = world_.drawing;
    points_.clear();
    points_built_ = false;
    // Walks each object's chain and records each point's predecessor: for A→B→C the entries are
    // A{o,null}, B{o,A}, C{o,B}.
    for (object* o = d.first_object; o; o = o->next()) {
        point* prev = nullptr;
        for (point* p = o->first_point(); p; p = p->next) {
            points_.emplace(p, Place{o, prev, false});
            prev = p;
        }
        // Plaid points get no predecessor. Since emplace never overwrites, a point already
        // recorded keeps its first entry.
        for (const PointList* pl : o->data()->plaid_entries()) points_.emplace(pl->pt, Place{o, nullptr, true});
    }
    points_built_ = true;
    built_changes_ = chain_changes();
    stamp_epoch_ = world_.epoch();
}

// Marks the run's own change as already reflected, so fresh() keeps the patched index.
void DrawingRunState::followed() { built_changes_ = chain_changes(); }

void DrawingRunState::follow_added(const point* p, Place place) {
    try {
        points_.emplace(p, place);
        followed();
    } catch (const std::bad_alloc&) {
        // On allocation failure the index is dropped rather than left without the new point; the
        // next lookup rebuilds it.
        points_built_ = false;
        points_.clear();
    }
}

// The drawing keeps its own index of listed nodes, whatever changed the list: an index
// of the run's own, built again every slice, made a file of many objects quadratic.
bool DrawingRunState::object_alive(const object* o) { return o && world_.drawing.lists(o); }

bool DrawingRunState::at_recent(const point* p) const {
    // The remembered point counts only while no chain change has happened since it was recorded.
    return p && p == recent_ && recent_changes_ == chain_changes();
}

void DrawingRunState::came_to(const point* p, object* o) {
    recent_ = p;
    recent_owner_ = o;
    recent_plaid_ = false;
    recent_changes_ = chain_changes();
}

void DrawingRunState::came_from(const point* from, const point* p) {
    // Stepping forward from the recent point makes the next point recent under the same owner;
    // plaid points are skipped because they are not chained.
    if (p && at_recent(from) && !recent_plaid_) recent_ = p;
}

bool DrawingRunState::point_alive(const point* p) {
    if (!p) return false;
    // Fast paths come before the index: the recent point, points the run has detached, and the
    // tail of the newest object.
    if (at_recent(p)) return true;
    if (detached_.count(p)) return true;
    // A file names the point it has just added: the tail of the newest object.
    if (const object* tail = world_.drawing.last_object; tail && tail->last_point() == p) return true;
    ensure();
    auto it = points_.find(p);
    if (it == points_.end()) return false;
    // A hit becomes the recent point, so a further query on the same point skips the map.
    came_to(p, it->second.owner);
    recent_plaid_ = it->second.plaid;
    return true;
}

object* DrawingRunState::point_owner(const point* p) {
    if (at_recent(p)) return recent_owner_;
    // Detached points have no owner.
    if (!p || detached_.count(p)) return nullptr;
    if (object* tail = world_.drawing.last_object; tail && tail->last_point() == p) return tail;
    ensure();
    auto it = points_.find(p);
    return it == points_.end() ? nullptr : it->second.owner;
}

bool DrawingRunState::in_chain(const object* o, const point* p) {
    if (!o || !p) return false;
    // Plaid points never count as part of a chain.
    if (at_recent(p)) return recent_owner_ == o && !recent_plaid_;
    if (o->last_point() == p) return true;
    ensure();
    auto it = points_.find(p);
    return it != points_.end() && it->second.owner == o && !it->second.plaid;
}

point* DrawingRunState::chain_prev(object* o, const point* p) {
    point* prev = nullptr;
    // The walk wraps: with A→B→C, the predecessor of A is C.
    if (p == o->first_point()) {
        prev = o->last_point();
    } else {
        ensure();
        auto it = points_.find(p);
        // Returns null for a point that is not in o's chain.
        if (it == points_.end() || it->second.owner != o || it->second.plaid) return nullptr;
        prev = it->second.prev;
    }
    // A walk backwards asks of this one next.
    if (prev) came_to(prev, o);
    return prev;
}

point* DrawingRunState::append_point(object* o, double x, double y, char kind) {
    // Freshness is checked before adding. Patching a stale index would mark it current while its
    // content is still stale.
    const bool follow = fresh();
    point* prev = o->last_point();
    point* p = add_point(o, x, y, kind);
    if (p && follow) follow_added(p, Place{o, prev, false});
    return p;
}

PointList* DrawingRunState::append_plaid_point(object* o, double x, double y) {
    const bool follow = fresh();
    PointList* e = add_plaid_point(o, x, y);
    if (e && follow) follow_added(e->pt, Place{o, nullptr, true});
    return e;
}

void DrawingRunState::take_out(object* o, point* p) {
    ensure();
    auto it = points_.find(p);
    // The predecessor is read from the index before unlinking. Once the point is recorded as
    // detached, point_alive still accepts it and the destructor frees it if it is never put back.
    point* prev = it == points_.end() ? nullptr : it->second.prev;
    detached_.insert(p);
    point* next = p->next;
    unlink_point_after(o, prev, p);
    if (it != points_.end()) points_.erase(it);
    if (next)
        if (auto n = points_.find(next); n != points_.end()) n->second.prev = prev;
    followed();
}

void DrawingRunState::put_back(point* p, object* o, point* before) {
    ensure();
    // With no 'before' point, p goes at the end, after the current last point.
    point* prev = o->last_point();
    if (before) {
        auto b = points_.find(before);
        prev = b == points_.end() ? nullptr : b->second.prev;
    }
    points_.emplace(p, Place{o, prev, false});
    detached_.erase(p);
    link_point_after(o, prev, p);
    if (before)
        if (auto b = points_.find(before); b != points_.end()) b->second.prev = p;
    followed();
}

// ---- helpers of the built-ins ----

MacroWorld& macro_world(MacroClass& m) {
    MacroWorld* w = m.host().world();
    if (!w) m.error(kErrNotAvailable);
    return *w;
}

DrawingRunState& drawing_state(MacroClass& m) {
    MacroWorld& w = macro_world(m);
    // The state is kept as the macro's extension and replaced when it is missing or belongs to
    // another world.
    auto* s = dynamic_cast<DrawingRunState*>(m.extension());
    if (!s || &s->world() != &w) {
        auto fresh_state = std::make_unique<DrawingRunState>(m, w);
        s = fresh_state.get();
        m.set_extension(std::move(fresh_state));
    }
    return *s;
}

object* live_object(MacroClass& m, const Value& v) {
    auto* o = static_cast<object*>(v.ref);
    if (v.kind != RefKind::object || !drawing_state(m).object_alive(o)) return nullptr;
    // A Value holds the stamp its node had when the Value was made, so a different node at the
    // same address fails this test.
    return static_cast<double>(o->stamp()) == v.num ? o : nullptr;
}

point* live_point(MacroClass& m, const Value& v) {
    auto* p = static_cast<point*>(v.ref);
    if (v.kind != RefKind::point || !drawing_state(m).point_alive(p)) return nullptr;
    return static_cast<double>(p->data->stamp()) == v.num ? p : nullptr;
}

object* object_arg(MacroClass& m, const InternFunc& f, int slot) {
    object* o = live_object(m, f.args[static_cast<std::size_t>(slot)]);
    if (!o) m.error(kErrParameter);
    return o;
}

point* point_arg_alive(MacroClass& m, const InternFunc& f, int slot) {
    point* p = live_point(m, f.args[static_cast<std::size_t>(slot)]);
    if (!p) m.error(kErrParameter);
    return p;
}

void refuse_protected(MacroClass& m, const object* o) {
    const RunRollback* r = macro_world(m).rollback;
    if (r && r->protects(o)) m.error(kErrParameter);
}

void refuse_protected(MacroClass& m, const point* p) {
    const RunRollback* r = macro_world(m).rollback;
    if (r && r->protects(p)) m.error(kErrParameter);
}

void keep_protected_settings(MacroClass& m) {
    // Unlike the other helpers, this one does nothing when there is no world or rollback.
    if (MacroWorld* w = m.host().world(); w && w->rollback) w->rollback->keep_settings();
}

void keep_for_run(MacroClass& m, object* o) {
    RunRollback* r = macro_world(m).rollback;
    if (!r || !o) return;
    if (r->protects(o)) m.error(kErrParameter);
    // A failed keep is reported as a memory error.
    if (!r->keep(o)) m.error(kErrMemory);
}

object* object_to_change(MacroClass& m, const InternFunc& f, int slot) {
    object* o = object_arg(m, f, slot);
    keep_for_run(m, o);
    return o;
}

point* point_to_change(MacroClass& m, const InternFunc& f, int slot) {
    point* p = point_arg_alive(m, f, slot);
    if (macro_world(m).rollback) {
        refuse_protected(m, p);
        // The point's owning object is what gets registered with the rollback.
        keep_for_run(m, drawing_state(m).point_owner(p));
    }
    return p;
}

SelectType* selection_arg(MacroClass& m, const InternFunc& f, int slot) {
    const Value& v = f.args[static_cast<std::size_t>(slot)];
    auto* s = static_cast<SelectType*>(v.ref);
    // A freed set has serial 0, and a set at a reused address has a new serial, so either case
    // fails the comparison.
    if (v.kind != RefKind::selection || static_cast<double>(macro_world(m).selection_serial(s)) != v.num ||
        v.num == 0.0)
        m.error(kErrParameter);
    return s;
}

double finite_arg(MacroClass& m, const InternFunc& f, int slot) {
    double v = f.number(m, slot);
    // NaN and infinities are refused with kErrRange.
    if (!std::isfinite(v)) m.error(kErrRange);
    return v;
}

namespace {
// A null reference is the null value; a reference carries its node's stamp as its number.
Value ref_value(RefKind kind, void* ref, double stamp) {
    // A null reference stays the default Value.
    Value v;
    if (ref) {
        v.kind = kind;
        v.ref = ref;
        v.num = stamp;
    }
    return v;
}
}  // namespace

Value object_value(object* o) { return ref_value(RefKind::object, o, o ? static_cast<double>(o->stamp()) : 0.0); }
Value point_value(point* p) { return ref_value(RefKind::point, p, p ? static_cast<double>(p->data->stamp()) : 0.0); }
Value selection_value(const MacroWorld& w, SelectType* s) {
    return ref_value(RefKind::selection, s, static_cast<double>(w.selection_serial(s)));
}

}  // namespace kes
