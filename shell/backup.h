#pragma once
// Undo records of whole objects, of outline points and of plaid points. A record keeps
// deep copies of what a command is about to change and notes what it created; the
// drawing holds at most one record, which the Undo command applies.
#include <cstdint>
#include <memory>
#include <vector>

#include "shell/select.h"

namespace kes {

class Drawing;
class ObjectSerials;
class ShellContext;

class BackupObj : public BackupType {
public:
    BackupObj(Drawing& drawing, ObjectSerials& serials);

    // Cancel: each saved copy of the mode goes back in front of its live object; the live
    // object is destroyed when `destroy_live` is set, and always for an attached item
    // under mode 2, so that a cancel never leaves a bias partner twice in the drawing.
    // What the command created after the record was made goes too: a cancelled command
    // leaves nothing of its own (an older object only marked as new stays).
    void undo_filtered(int mode, bool destroy_live) override;
    // Each live object goes as its copy takes its place (the set then finds them gone).
    void restore_picked() override { undo_filtered(2, true); }
    void merge(std::unique_ptr<BackupType> other) override;
    void note_counterparts(const BackupType& other) override;
    bool add_created(object* created) override;
    // Dissolves the record into the drawing: each saved copy goes in front of its live
    // object (or back to its old place when that is gone) and becomes a drawing object;
    // no live object is touched and the items are freed. What Copy, Mirror and Grade do
    // with the copies of their second record.
    void dissolve_into_drawing();
    // Every live and created object leaves the drawing first; then the saved copies go
    // back in ascending saved position, so several objects return in their old order.
    void undo() override;
    bool next_object_item(object*& saved, object*& live, int& index, int mode) override;
    bool add_object(object* o) override;
    bool forget_object(const object* o) override;

    // An item for a live object with a deep copy, the given position and mark.
    bool add_saved(object* live, int position, std::uint8_t mark);
    // Whether the item's live object is still the one in the drawing.
    bool live_exists(const Backup& b) const;
    Drawing& drawing() const { return drawing_; }

private:
    // A point of a saved object that another record names, and its copy in the saved copy.
    struct Counterpart {
        const object* live;
        std::uint64_t live_serial;
        const point* live_point;
        std::uint64_t live_stamp;
        point* copy;
    };
    Drawing& drawing_;
    ObjectSerials& serials_;
    std::vector<Counterpart> counterparts_;
    // Objects stamped after this were made while the record was kept.
    std::uint64_t born_;
};

class BackupPoint : public BackupType {
public:
    BackupPoint(Drawing& drawing, ObjectSerials& serials) : drawing_(drawing), serials_(serials) {}

    // Cancel: each saved point goes back in front of its live point, which is deleted
    // unless `keep_live` is set; created points are deleted.
    void undo_filtered(int mode, bool keep_live) override;
    // Whole objects have no place in a point record.
    bool add_created(object* created) override {
        (void)created;
        return false;
    }
    bool add_created_point(object* obj, point* p) override;
    // Per object: the live and created points leave first, then the saved points go back
    // in ascending position.
    void undo() override;
    bool next_point_item(point*& saved, point*& live, int& index, object** obj, int mode) override;
    bool forget_point(const point* p) override;

    // An item for a live point with a copy of it. One item per point: a point picked
    // twice is saved once.
    bool add_saved_point(object* obj, point* live, int position, std::uint8_t mark, int plaid_active = 0);
    // The same for many points at once, without a search of the record for each.
    struct SavedPoint {
        object* obj;
        point* live;
        int position;
        std::uint8_t mark;
        int plaid_active;
    };
    void add_saved_points(const std::vector<SavedPoint>& points);

protected:
    // The record's object is still in the drawing. A point record never outlives its
    // object on purpose (deleting every point of an object destroys it, and the commands
    // that may do so save the whole object), so a missing one is reported.
    bool object_alive(const Backup& b) const;

    Drawing& drawing_;
    ObjectSerials& serials_;
};

// Plaid points live in the object's plaid list, so they return as new plaid entries.
class BackupPlaid : public BackupPoint {
public:
    using BackupPoint::BackupPoint;
    void undo_filtered(int mode, bool keep_live) override;
    void undo() override;
};

std::unique_ptr<BackupObj> backup_obj_new(Drawing& drawing, ObjectSerials& serials);
std::unique_ptr<BackupPoint> backup_point_new(Drawing& drawing, ObjectSerials& serials);
std::unique_ptr<BackupPoint> backup_plaid_new(Drawing& drawing, ObjectSerials& serials);

// 1-based place of the object in the drawing's list; one past the end when not listed.
int object_position(const Drawing& drawing, const object* o);
// The object at a 1-based place; null past the end.
object* object_at(const Drawing& drawing, int position);
// Whether the point is one of the object's points (compared by address only).
bool chain_has_point(const object* obj, const point* p);
// Removes and frees every plaid entry of the object that holds the point (compared by
// address only, so a point already gone is harmless).
void drop_plaid_point(object* obj, const point* p);

// BackupObj::dissolve_into_drawing for a whole-object record; any other record is only
// freed. Null does nothing.
void dissolve_record(std::unique_ptr<BackupType> record);

// The Undo command's work: applies the drawing's record and forgets it. False when
// there is nothing to undo.
bool undo_last_command(ShellContext& ctx);

}  // namespace kes
