#pragma once
// What the drawing built-ins work on: the drawing with its program state, the shell
// around it (undo record, command stack, command-input queue) and the view settings that
// a drawing file restores. The draw window provides one; a batch run or a test makes its
// own. Also the liveness of the references a macro holds: a stale object, point or
// selection is a parameter error, never a dangling pointer.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "macro/run.h"
#include "model/geometry.h"
#include "platform/memory_budget.h"
#include "shell/select.h"

namespace kes {

class Drawing;
class ProgramState;
class ShellContext;
class object;
struct point;
struct PointList;
class InternFunc;
class RunRollback;

class MacroWorld {
public:
    explicit MacroWorld(Drawing& drawing, ShellContext* shell = nullptr);
    virtual ~MacroWorld();
    MacroWorld(const MacroWorld&) = delete;
    MacroWorld& operator=(const MacroWorld&) = delete;

    Drawing& drawing;
    ProgramState& state;
    Reporter& reporter;
    ShellContext* shell;  // null: no command runs and there is no undo record

    // The view (the draw window's, once one is wired in). The grid also carries the check
    // mark of its menu item.
    virtual bool grid_shown() const { return grid_; }
    virtual void set_grid(bool on);
    virtual XY origin() const { return origin_; }
    virtual void set_origin(XY at) { origin_ = at; }
    // The printer origin: the corner of the print area, in inches.
    virtual XY printer_origin() const { return printer_origin_; }
    virtual void set_printer_origin(XY at) { printer_origin_ = at; }

    // The caption shows the drawing's file name.
    virtual void drawing_renamed() {}
    virtual void unload_fonts() {}
    // The legacy text drawing reader: whether one is wired in, and reading a file into the
    // (cleared) drawing: 1 read, 0 failed with the reason shown.
    virtual bool legacy_reader_available() const { return static_cast<bool>(legacy_reader); }
    virtual int read_legacy_drawing(const std::filesystem::path& file);
    // The reader a world without a window of its own is given (the batch tool's).
    std::function<int(const std::filesystem::path&)> legacy_reader;
    // A new, empty selection set of the kind.
    virtual std::unique_ptr<SelectType> make_selection(FuncSelEnum kind, FuncOptions options);

    // Deletes every object and symbol definition, discards the undo record, resets the
    // layers and unloads the fonts; every selection set a macro holds is emptied first.
    void clear_drawing();

    // Selection sets made by macros. Each lives until `deselect` or until the run that made
    // it ends; a value naming one that is gone is refused.
    SelectType* adopt_selection(std::unique_ptr<SelectType> set, const void* owner);
    bool selection_alive(const SelectType* set) const { return selections_.count(set) != 0; }
    // A set's own number, so that a value naming a freed set is not taken for a new set
    // made at its address; 0 for a set that is gone.
    std::uint64_t selection_serial(const SelectType* set) const;
    // Empties and frees the set, and drops queued command input that names it.
    void free_selection(SelectType* set);
    void free_selections_of(const void* owner);

    // Set while a run must be able to give back what it changed (a library run): the
    // built-ins hand it what they are about to change.
    RunRollback* rollback = nullptr;

    // Bumped whenever a built-in destroys objects or points, so cached indexes are rebuilt.
    std::uint64_t epoch() const { return epoch_; }
    void objects_destroyed() { ++epoch_; }

private:
    struct Owned {
        std::unique_ptr<SelectType> set;
        const void* owner;
        std::uint64_t serial;
    };
    using Selections = std::unordered_map<const SelectType*, Owned>;
    Selections::iterator release(Selections::iterator it);
    Selections selections_;
    std::uint64_t epoch_ = 0;
    std::uint64_t last_selection_serial_ = 0;
    bool grid_ = false;
    XY origin_;
    XY printer_origin_;
};

// What the drawing built-ins keep for one run: the selection cursor, the points that
// `remove_point` took out of their objects, and an index of which object holds which
// point. The index lasts from slice to slice while no chain, plaid list or object list
// changes (chain_changes); the run's own changes below keep it right as they go.
class DrawingRunState : public RunExtension {
public:
    DrawingRunState(MacroClass& run, MacroWorld& world) : run_(run), world_(world) {}
    ~DrawingRunState() override;

    MacroWorld& world() { return world_; }

    // The selection cursor, one for the whole run: the item `loop_sel` came to, as values,
    // so that it is checked again when it is read.
    Value cursor_object;
    Value cursor_point;

    // Points out of any chain; the run frees the ones never put back.
    bool is_detached(const point* p) const { return detached_.count(p) != 0; }

    bool object_alive(const object* o);
    bool point_alive(const point* p);
    // The object whose chain or plaid list holds the point; null for a detached point.
    object* point_owner(const point* p);
    // Whether the point is in the chain of the object (a live one).
    bool in_chain(const object* o, const point* p);
    // The point before one of the object's chain, cyclic (the tail before the head).
    point* chain_prev(object* o, const point* p);
    // A walk came to `p`, a point of the live object's chain: the next question about it
    // needs no look-up.
    void came_to(const point* p, object* o);
    // The same for the point after `from`, when `from` is the one the walk is at.
    void came_from(const point* from, const point* p);

    // The run's own changes. The appends answer null when out of memory; taking out and
    // putting back throw std::bad_alloc past the budget with nothing changed.
    point* append_point(object* o, double x, double y, char kind);
    PointList* append_plaid_point(object* o, double x, double y);
    // Takes a point of the object's chain out of it, detached.
    void take_out(object* o, point* p);
    // Links a detached point in front of `before`, a point of the object's chain, or at
    // the end for null.
    void put_back(point* p, object* o, point* before);

private:
    struct Place {
        object* owner;
        point* prev;  // in the chain; null for the head and for plaid points
        bool plaid;
    };
    bool fresh();
    void rebuild();
    bool at_recent(const point* p) const;
    void ensure() {
        if (!fresh()) rebuild();
    }
    // After a change of the run's own that the index follows.
    void followed();
    // The same for a point added; past the budget the index is built again when asked.
    void follow_added(const point* p, Place place);

    MacroClass& run_;
    MacroWorld& world_;
    // Indexes as large as the drawing: charged to the budget with it.
    BudgetSet<const point*> detached_;
    BudgetMap<const point*, Place> points_;
    bool points_built_ = false;
    std::uint64_t built_changes_ = 0;
    // The point last found in a chain, while nothing has changed since: a walk asks of
    // one point several times, then of the one after it.
    const point* recent_ = nullptr;
    object* recent_owner_ = nullptr;
    bool recent_plaid_ = false;
    std::uint64_t recent_changes_ = 0;
    std::uint64_t stamp_epoch_ = 0;
};

// The world of the run (error 193 when the program gave it none) and the run's state.
MacroWorld& macro_world(MacroClass& m);
DrawingRunState& drawing_state(MacroClass& m);

// The object or point a value names while it is alive, else null. A value carries the
// node's stamp: a later node at the same address is not the one it named.
object* live_object(MacroClass& m, const Value& v);
point* live_point(MacroClass& m, const Value& v);

// Argument values: null, of the wrong kind or no longer alive give error 175.
object* object_arg(MacroClass& m, const InternFunc& f, int slot);
point* point_arg_alive(MacroClass& m, const InternFunc& f, int slot);
// The same for a built-in that changes what the argument names: its object is kept
// first for the world's rollback.
object* object_to_change(MacroClass& m, const InternFunc& f, int slot);
point* point_to_change(MacroClass& m, const InternFunc& f, int slot);
// Keeps the object (null: nothing) for the world's rollback; error 188 when its copy
// cannot be made, 175 when the run may not change it (a merged file's program and what
// the drawing held before the merge).
void keep_for_run(MacroClass& m, object* o);
// Error 175 when the run may not change the object or point.
void refuse_protected(MacroClass& m, const object* o);
void refuse_protected(MacroClass& m, const point* p);
// After every built-in call: a received file's program leaves the drawing's settings as
// they were, whichever built-in wrote them.
void keep_protected_settings(MacroClass& m);
SelectType* selection_arg(MacroClass& m, const InternFunc& f, int slot);
// A number that is stored in the drawing: a reference 175, not finite 187.
double finite_arg(MacroClass& m, const InternFunc& f, int slot);

// Values of live nodes (or null).
Value object_value(object* o);
Value point_value(point* p);
Value selection_value(const MacroWorld& w, SelectType* s);

}  // namespace kes
