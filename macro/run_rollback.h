#pragma once
// What a library run must give back when it fails: a copy of each object, symbol
// definition and group it is about to change, taken at its first change as an undo
// record keeps its saved copies, the layer table likewise, and the drawing-wide values
// as the run found them. `restore` takes out what the run made and puts the copies back
// in their places; a run that succeeds drops the copies.
//
// A received file's program (a Merge, a library function) only adds: once the drawing is
// protected, changes to what it held are refused and the drawing's settings stay its own.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/geometry.h"
#include "model/lengths.h"
#include "model/names.h"
#include "model/state.h"

namespace kes {

class MacroWorld;
class ObjectSerials;
class block;
class object;
struct point;
struct GroupListType;

class RunRollback {
public:
    // Notes what the drawing holds now; nothing is copied yet.
    RunRollback(MacroWorld& world, ObjectSerials& serials);
    ~RunRollback();
    RunRollback(const RunRollback&) = delete;
    RunRollback& operator=(const RunRollback&) = delete;

    // Each is called before the change; false when the copy could not be made (the
    // change must then not happen). What the run made itself needs no copy.
    bool keep(object* o);
    bool keep_symbol(block* def);
    void keep_layers();
    // The drawing was cleared: nothing of what it held can come back.
    void abandon();

    // Whether the object was in the drawing when the run started.
    bool existed(object* o) const;

    // From now on what the drawing holds is not the run's to change (a received file's
    // program): its objects and points are told by their stamps, older than this call,
    // and its settings are the ones it has now (unless `settings`, for an opened drawing's
    // program, whose settings are the drawing's own).
    void protect_existing(bool settings = true);
    bool protects(const object* o) const;
    bool protects(const point* p) const;
    // Puts back every setting the run wrote (silently: every saved drawing ends by writing
    // them); a layer the drawing still had at its default name, on and with nothing on it
    // keeps the name and on/off state the run gave it. Nothing without protection.
    void keep_settings();
    // Between slices the user may zoom, pan or set a colour or a layer: what differs from
    // what the run left is the user's, and stays whatever the run does or how it ends.
    void take_outside_changes();

    // Puts the drawing back as it was when the run started.
    void restore();

private:
    struct KeptObject {
        object* live = nullptr;
        std::uint64_t serial = 0;
        object* copy = nullptr;
        int place = 0;  // 0-based, in the drawing as the run found it
        std::vector<GroupListType*> groups;  // innermost first
        object* partner = nullptr;
        std::uint64_t partner_serial = 0;
    };
    struct KeptGroup {
        GroupListType* group = nullptr;
        NameType name;
        std::vector<std::pair<object*, std::uint64_t>> members;
    };
    struct KeptSymbol {
        block* def = nullptr;
        std::vector<object*> members;
    };
    struct DrawingValues {
        int colour = 0;
        int fill_pattern = 0;
        int line_type = 0;
        std::string font;
        double view_scale = 0.0;
        MarkerArea marker_area;
        bool grid = false;
        XY origin;
        XY printer_origin;
        int current_layer = 0;
        Settings settings;
        ViewFlags view;
        DualLength offset;
    };

    void note_values();
    void free_copies();
    void put_objects_back();
    void put_groups_back();
    void put_symbols_back();
    bool values_differ() const;
    void put_values_back();
    object* restored(object* live, std::uint64_t serial) const;

    MacroWorld& world_;
    ObjectSerials& serials_;
    std::unordered_map<std::uint64_t, int> places_;  // serial -> place
    std::unordered_set<const block*> symbols_before_;
    std::vector<KeptObject> objects_;
    std::unordered_map<std::uint64_t, std::size_t> kept_;  // serial -> entry
    std::vector<KeptGroup> groups_;
    std::unordered_set<const GroupListType*> groups_kept_;
    std::vector<KeptSymbol> symbols_;
    std::optional<std::array<layer_record, kLayerCount>> layers_;
    // A protected run's layers as its last built-in call left them (layers are found by
    // name, so an open layer never takes a name another layer holds here).
    std::array<layer_record, kLayerCount> left_{};
    DrawingValues values_;
    bool abandoned_ = false;
    bool settings_kept_ = true;
    // 0: nothing protected.
    std::uint64_t first_new_object_ = 0;
    std::uint64_t first_new_point_ = 0;
    // The layers a protected run may name and switch: still as reset, with nothing on them.
    std::array<bool, kLayerCount> open_layers_{};
};

}  // namespace kes
