#pragma once
// The roots of the selection sets and of the undo records. The step engine drives them
// through their virtual operations; the families live in selection.h and backup.h.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/geometry.h"
#include "model/lists.h"
#include "model/node_pool.h"

namespace kes {

class Drawing;
class ShellContext;
class RubberRect;
class SelectType;
struct GroupListType;
class object;
struct point;

// Kinds of selection a command's pick steps make.
enum FuncSelEnum : int {
    fNone = 0,
    fSelectPoint = 1,
    fSelectOnePoint = 2,
    fSelectOnePlaid = 3,
    fSelectPlaid = 4,
    fSelectOneSegment = 5,
    fSelectSegment = 6,
    fSelectObj = 7,
    fSelectOneObj = 8,
    fSelectOneGroup = 9,
    fSelectOneMarkerPiece = 10,
};

// Members of a command's Option set: availability requirements and selection filters.
enum EFuncOptions : int {
    fNoFlags = 0,
    fHideNoObj = 1,
    fHideNoSymbol = 2,
    fHideNoPrinter = 3,
    fHideNoSymbolLib = 4,
    fHideNoUndo = 5,
    fHideNoArrow = 6,
    fHideNoText = 7,
    fHideNoPoly = 8,
    fHideNoDot = 9,
    fHideNoMarker = 10,
    fHideNoGroup = 11,
    fHideNoTwoPoly = 12,
    fHideNoTwoObj = 13,
    fHideNoAutoArrow = 14,
    fHideArrow = 15,
    fHideNoPolyOrSymbol = 16,
    fHideNoPlaid = 17,
    fHideNoNotch = 18,
    fSelNoXarcCorner = 19,
    fSelNoDot = 20,
    fHideNoDigitizer = 21,
};

// A set of EFuncOptions, bit n for member n.
class FuncOptions {
public:
    constexpr FuncOptions() = default;
    constexpr FuncOptions(std::initializer_list<EFuncOptions> members) {
        for (EFuncOptions m : members) bits_ |= bit(m);
    }
    constexpr bool has(EFuncOptions m) const { return (bits_ & bit(m)) != 0; }
    constexpr void add(EFuncOptions m) { bits_ |= bit(m); }
    constexpr void remove(EFuncOptions m) { bits_ &= ~bit(m); }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::uint32_t bits() const { return bits_; }
    constexpr bool operator==(const FuncOptions&) const = default;

private:
    static constexpr std::uint32_t bit(EFuncOptions m) { return std::uint32_t{1} << static_cast<int>(m); }
    std::uint32_t bits_ = 0;
};

// The byte mark of an attached item (a bias partner saved along with the selection).
inline constexpr std::uint8_t kAttachedMark = 253;

// One item of an undo record; from the node pools, so that a record a macro keeps
// growing counts against the memory budget.
struct Backup : PooledNode {
    Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup();  // destroys the saved copies it still owns

    object* live_object = nullptr;  // may dangle once the command destroyed it
    std::uint64_t live_serial = 0;  // tells the live object from a new one at its address
    object* saved_object = nullptr;  // owned
    point* live_point = nullptr;
    std::uint64_t live_point_stamp = 0;  // tells the live point from a new one at its address
    point* saved_point = nullptr;  // owned
    std::int32_t position = -1;    // 1-based; -1 for what the command created
    std::uint8_t mark = 0;         // the selection item's mark as a byte
    int plaid_active = 0;          // plaid items: the entry's active flag
};

// The items of an undo record, in the order they were added. Every change to the list is
// counted, so that a walk over it can tell whether the place it stopped at still holds.
class BackupItems : public TISDoubleListImp<Backup> {
    using Base = TISDoubleListImp<Backup>;

public:
    void add(Backup* item) override {
        ++changes_;
        Base::add(item);
    }
    template <class Range>
    void add_all(const Range& range) {
        ++changes_;
        Base::add_all(range);
    }
    void append(Backup* item) {
        ++changes_;
        Base::append(item);
    }
    void remove(Backup* item, bool delete_item) {
        ++changes_;
        Base::remove(item, delete_item);
    }
    void unlink(Node* n) {
        ++changes_;
        Base::unlink(n);
    }
    void clear() {
        ++changes_;
        Base::clear();
    }
    void clear_and_delete() {
        ++changes_;
        Base::clear_and_delete();
    }
    std::uint64_t changes() const { return changes_; }

private:
    std::uint64_t changes_ = 0;
};

// What a cancel put back in the place of what: each live object or point it replaced (by
// address and serial or stamp) and what now stands there, so that the drawing's record,
// made by the command before, can go on naming what is in the drawing.
struct RestoreLog {
    struct Object {
        std::uint64_t was_serial = 0;
        object* now = nullptr;
        std::uint64_t now_serial = 0;
    };
    struct Point {
        std::uint64_t was_stamp = 0;
        point* now = nullptr;
        std::uint64_t now_stamp = 0;
    };
    std::unordered_map<const object*, Object> objects;
    std::unordered_map<const point*, Point> points;
};

// An undo record: saved copies of what a command changes and what it created.
class BackupType {
public:
    BackupType() = default;
    BackupType(const BackupType&) = delete;
    BackupType& operator=(const BackupType&) = delete;
    // Discards the record: the saved copies go, live objects and points are not touched.
    virtual ~BackupType();

    // The set that made the record; null once the set is gone or for records made otherwise.
    SelectType* owner = nullptr;
    // In the order the items were added.
    BackupItems items;

    // Moves every item of `other` to the end of this record; nothing for null.
    virtual void merge(std::unique_ptr<BackupType> other);
    // Puts the saved copies back (a cancelled command). The record is spent afterwards.
    virtual void undo_filtered(int mode, bool flag) = 0;
    // Records an object the command created; false when it cannot.
    virtual bool add_created(object* created) = 0;
    // The Undo command: every changed thing returns, every created one goes. Spent afterwards.
    virtual void undo() {}
    virtual void delete_created() {}
    // The index-th item not created by the command that passes the mode (0 not attached,
    // 1 attached only, 2 all); increments the index. False when there is none.
    virtual bool next_object_item(object*& saved, object*& live, int& index, int mode) {
        (void)saved, (void)live, (void)index, (void)mode;
        return false;
    }
    virtual bool next_point_item(point*& saved, point*& live, int& index, object** obj, int mode) {
        (void)saved, (void)live, (void)index, (void)obj, (void)mode;
        return false;
    }
    // A point the command created.
    virtual bool add_created_point(object* obj, point* p) {
        (void)obj, (void)p;
        return false;
    }
    // An object about to change.
    virtual bool add_object(object* o) {
        (void)o;
        return false;
    }
    // Drops the first item whose live or saved object (point) is the given one.
    virtual bool forget_object(const object* o) {
        (void)o;
        return false;
    }
    virtual bool forget_point(const point* p) {
        (void)p;
        return false;
    }

    // A cancel's restore of what the pick of an object or plaid set saved.
    virtual void restore_picked() { undo_filtered(2, false); }
    // While set, a cancel's undo_filtered notes in it what it put back in place of what.
    RestoreLog* restore_log = nullptr;
    // Made at a pick while `other` is the drawing's record: keeps, for the points `other`
    // names in the objects this record saved, their counterparts in the saved copies.
    virtual void note_counterparts(const BackupType& other) { (void)other; }
    // Makes the items name what a cancel put in the place of what they named. False when
    // one names a point of a replaced object whose counterpart is not known.
    bool follow(const RestoreLog& log);

protected:
    // The index-th item not created by the command that passes the mode, or null. A walk
    // whose index goes up by one per call goes on from the item found last, so a whole
    // walk costs one pass; any other index, another mode or a changed list starts from
    // the head.
    Backup* walk_to(int index, int mode);

private:
    struct WalkPlace {
        const BackupItems::Node* node = nullptr;
        int index = -1;
        int mode = -1;
        std::uint64_t changes = 0;
    };
    WalkPlace walk_;
};

// Data a caller attaches to a selection item.
struct SelectExtra {
    std::int32_t a = 0;
    std::int32_t b = 0;
};

// One item of a selection set.
struct Select {
    object* item_object = nullptr;
    point* item_point = nullptr;  // null for a whole-object item
    // 0 normal, -2 taken in as a group member, -3 attached; in point sets a positive
    // value counts the extra times the point was picked.
    std::int8_t mark = 0;
    SelectExtra extra;
    std::uint64_t serial = 0;  // the object's serial when it was taken in
    std::uint64_t point_stamp = 0;  // the point's stamp then (0: not known)
};

// What a pick found.
struct Pick {
    object* obj = nullptr;
    point* pt = nullptr;
    explicit operator bool() const { return obj != nullptr; }
};

// A selection set. The engine drives it through has_items .. is_point_selection; the
// families add picking, filtering, highlighting and their undo records.
class SelectType {
public:
    virtual ~SelectType();

    // 3 waiting for input, 2 an input arrived, 4 done, 0 and 1 starting.
    int state = 3;
    // The command's sets up to and including this one.
    SelectType* chain[3] = {this, nullptr, nullptr};
    // Newest first; the set owns its items.
    TIDoubleListImp<Select> items;
    FuncOptions options;
    // Pick and un-pick messages are shown.
    int verbose = 1;
    // Picking ends with the first item picked: for a command that takes one object.
    bool ends_at_first = false;
    // The selection window in world coordinates.
    struct Window {
        double top = 0, bottom = 0, left = 0, right = 0;
    } window;
    // While a selection window is drawn: 3 begun, 4 waiting for the first corner, 6 for
    // the second, 1 cancelled; 0 without a window.
    int window_state = 0;

    virtual bool has_items() const { return !items.empty(); }
    // The undo record of the items; null when it cannot be made.
    virtual std::unique_ptr<BackupType> make_backup(bool with_attached) {
        (void)with_attached;
        return nullptr;
    }
    // Takes the items of a set a macro queued; false when nothing was taken.
    virtual bool preload(SelectType& source) {
        (void)source;
        return false;
    }
    // Shows the tool-button set of this kind of selection.
    virtual void set_ui_mode() {}
    // One input while picking; the first call makes the set the active selection.
    virtual void input_step();
    // Esc or the right button while the set picks.
    virtual void end_selection();
    // Flag 1 clears, 0 sets the temporary marks of the items' objects.
    virtual void mark_objects(int flag);
    // Removes every item, redrawing when asked. The owner then destroys the set.
    virtual void clear(bool redraw);
    // Removes the items and destroys what they hold, by mode (0 not attached, 1 not
    // plain, 2 all). The owner destroys the set.
    virtual void delete_items(bool delete_contents, int mode) {
        (void)delete_contents;
        (void)mode;
    }
    virtual bool is_point_selection() const { return false; }

    // The picking family.
    virtual bool add(object* o, point* p, bool redraw, int mark, SelectExtra extra) {
        (void)o, (void)p, (void)redraw, (void)mark, (void)extra;
        return false;
    }
    virtual bool add_if_absent(object* o, bool redraw) {
        (void)o, (void)redraw;
        return false;
    }
    virtual bool remove(object* o, point* p, bool redraw, int mark) {
        (void)o, (void)p, (void)redraw, (void)mark;
        return false;
    }
    virtual bool toggle(object* o, point* p, bool redraw, int mark, SelectExtra extra, bool ignore_others) {
        (void)o, (void)p, (void)redraw, (void)mark, (void)extra, (void)ignore_others;
        return false;
    }
    // Draws the highlight of every item once more (XOR).
    virtual void redraw() {}
    virtual bool accepts(object* o, point* p) {
        (void)o, (void)p;
        return false;
    }
    virtual void start() {}
    virtual void idle() {}
    virtual void done();
    virtual void pick_at(XY at) { (void)at; }
    virtual Pick find_nearest(XY at) {
        (void)at;
        return {};
    }
    virtual void unselected_message() {}
    virtual void selected_message() {}
    // Shown when a macro asks the user for a selection.
    virtual void prompt() {}
    // A point of an object inside the selection window; false to be offered the next
    // point of the same object.
    virtual bool window_hit(object* o, point* p) {
        (void)o, (void)p;
        return true;
    }
    virtual int kind() const { return 2; }

    // Walks the items newest first, one per call: mode 0 items not attached, 1 attached
    // only, 2 all. False at the end, and the next call starts again. C++ callers that may
    // nest walks iterate `items` instead.
    bool next_item(int mode, object** o, point** p = nullptr, int* mark = nullptr, SelectExtra* extra = nullptr,
                   std::uint64_t* point_stamp = nullptr);
    // The first item (newest first) of the object, or of the point when one is given.
    Select* find_item(const object* o, const point* p = nullptr) const;
    // The objects of the items, newest first, each once.
    std::vector<object*> item_objects() const;
    // Whether the set picks in this drawing (stand-ins of tests do not).
    bool has_drawing() const { return drawing_ != nullptr; }
    // The chain position of this set (0 to 2).
    int chain_position() const;

protected:
    SelectType();  // stand-ins of tests
    SelectType(ShellContext& ctx, Drawing& drawing, FuncOptions opts);
    // Whether a walk of this mode yields the item (0 not attached, 1 attached only, 2 all).
    static bool yields(const Select& s, int mode);
    // Whether delete_items of this mode destroys what the item holds (0 not attached,
    // 1 any mark but 0, 2 all).
    static bool deletes(const Select& s, int mode);

    ShellContext& context() const { return *ctx_; }
    Drawing& drawing() const { return *drawing_; }
    // The item's object is still the one it took in (never reads through a freed one).
    bool item_alive(const Select& s) const;
    // A new item at the head.
    Select* push_item(object* o, point* p, int mark, SelectExtra extra);
    void free_item(Select* s);
    void end_picking();

    ShellContext* ctx_ = nullptr;
    Drawing* drawing_ = nullptr;

private:
    void window_input(XY at);
    void finish_window(XY at);
    // Offers every visible object, or its points, to window_hit.
    void apply_window();
    void drop_rubber();
    virtual bool window_uses_plaid_points() const { return false; }

    // The items of each point, oldest first, kept by push_item and free_item, so that a
    // point's item is found without walking the set.
    std::unordered_map<const point*, std::vector<Select*>> point_items_;
    // The same for every item of each object, whole-object items and point items alike.
    std::unordered_map<const object*, std::vector<Select*>> object_items_;

protected:
    // Groups all of whose members this set took in, at which count of group changes; any
    // item that goes forgets them all.
    std::unordered_map<const GroupListType*, std::uint64_t> whole_groups_;

private:
    InternalList<Select>* cursor_ = nullptr;
    bool walking_ = false;
    std::unique_ptr<RubberRect> rubber_;
    XY corner_;
    std::size_t charged_ = 0;  // bytes counted against the memory budget
};

// The selection and undo record of one pick step, handed to every handler.
struct SelBackup {
    std::unique_ptr<SelectType> selection;
    std::unique_ptr<BackupType> backup;
    // Set by a handler that committed or disposed of this selection itself.
    bool handled = false;
};

}  // namespace kes
