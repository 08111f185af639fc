#pragma once
// What the step engine needs of selection sets and undo records. The selection family
// and the record classes derive from these and add the rest of their behaviour.
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace kes {

class object;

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

// An undo record: saved copies of what a command changes and what it created.
class BackupType {
public:
    virtual ~BackupType() = default;  // the saved copies go with the record
    // Moves every item of `other` to the end of this record; nothing for null.
    virtual void merge(std::unique_ptr<BackupType> other) = 0;
    // Puts the saved copies back (a cancelled command). The record is spent afterwards.
    virtual void undo_filtered(int mode, bool flag) = 0;
    // Records an object the command created; false when it cannot.
    virtual bool add_created(object* created) = 0;
};

// A selection set, as far as the step engine drives it.
class SelectType {
public:
    virtual ~SelectType() = default;

    // 3 waiting for input, 2 an input arrived, 4 done, 0 and 1 starting.
    int state = 3;
    // The command's sets up to and including this one.
    SelectType* chain[3] = {this, nullptr, nullptr};

    virtual bool has_items() const = 0;
    // The undo record of the items; null when it cannot be made.
    virtual std::unique_ptr<BackupType> make_backup(bool with_attached) = 0;
    // Takes the items of a set a macro queued; false when nothing was taken.
    virtual bool preload(SelectType& source) = 0;
    // Shows the tool-button set of this kind of selection.
    virtual void set_ui_mode() {}
    // One input while picking; the first call makes the set the active selection.
    virtual void input_step() {}
    // Esc or the right button while the set picks.
    virtual void end_selection() {}
    // Flag 1 clears, 0 sets the temporary marks of the items' objects.
    virtual void mark_objects(int flag) { (void)flag; }
    // Removes every item, redrawing when asked. The owner then destroys the set.
    virtual void clear(bool redraw) { (void)redraw; }
    // Removes the items and destroys what they hold, by mode (0 own, 1 not plain, 2 all).
    virtual void delete_items(bool delete_contents, int mode) {
        (void)delete_contents;
        (void)mode;
    }
    virtual bool is_point_selection() const { return false; }
};

// The selection and undo record of one pick step, handed to every handler.
struct SelBackup {
    std::unique_ptr<SelectType> selection;
    std::unique_ptr<BackupType> backup;
    // Set by a handler that committed or disposed of this selection itself.
    bool handled = false;
};

}  // namespace kes
