#include "shell/backup.h"

#include <algorithm>
#include <set>
#include <utility>
#include <unordered_set>
#include <vector>

#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/reporting.h"
#include "shell/context.h"
#include "shell/object_serials.h"

namespace kes {

// ---- the root ----

Backup::~Backup() {
    if (saved_object) delete_chain_node(saved_object);
    if (saved_point) free_point(saved_point);
}

BackupType::~BackupType() { items.clear_and_delete(); }

void BackupType::merge(std::unique_ptr<BackupType> other) {
    if (!other || other.get() == this) return;
    for (Backup* b : other->items) items.add(b);
    other->items.clear();  // the items are ours now
}

namespace {

// Takes every item out of the record, in order; the caller owns them.
std::vector<std::unique_ptr<Backup>> take_items(BackupType& r) {
    std::vector<std::unique_ptr<Backup>> out;
    for (Backup* b : r.items) out.emplace_back(b);
    r.items.clear();
    return out;
}

bool created(const Backup& b) { return b.position == -1; }

bool passes(const Backup& b, int mode) {
    if (mode == 0) return b.mark != kAttachedMark;
    if (mode == 1) return b.mark == kAttachedMark;
    return true;
}

object* copy_of(Drawing& d, const object* o) {
    object* c = alloc_object(d, o->class_letter());
    if (!c) return nullptr;
    if (c->copy_from(*o) != 1) {
        delete_chain_node(c);
        out_of_memory(d.reporter);
        return nullptr;
    }
    return c;
}

point* point_at(const object* obj, int position) {
    int i = 1;
    for (point* p = obj->first_point(); p; p = p->next)
        if (i++ == position) return p;
    return nullptr;
}

// Items in ascending saved position; equal positions keep their record order.
void sort_by_position(std::vector<Backup*>& v) {
    std::stable_sort(v.begin(), v.end(), [](const Backup* a, const Backup* b) { return a->position < b->position; });
}

}  // namespace

int object_position(const Drawing& drawing, const object* o) {
    if (!drawing.lists(o)) return drawing.object_count() + 1;
    return drawing.place_of(o);
}

object* object_at(const Drawing& drawing, int position) {
    int i = 1;
    for (object* p = drawing.first_object; p; p = p->next())
        if (i++ == position) return p;
    return nullptr;
}

bool chain_has_point(const object* obj, const point* p) {
    if (!obj || !p) return false;
    for (const point* q = obj->first_point(); q; q = q->next)
        if (q == p) return true;
    return false;
}

void drop_plaid_point(object* obj, const point* p) {
    if (!obj || !p) return;
    if (obj->data()->current_plaid() == p) obj->data()->set_current_plaid(nullptr);
    auto& list = obj->data()->plaid_list();
    for (auto* n = list.head(); n;) {
        auto* next = n->next;
        if (n->item->pt == p) {
            PointList* e = n->item;
            list.unlink(n);
            delete_chain_node(e);
        }
        n = next;
    }
}

// ---- whole objects ----

std::unique_ptr<BackupObj> backup_obj_new(Drawing& drawing, ObjectSerials& serials) {
    return std::make_unique<BackupObj>(drawing, serials);
}

// An item is held by its unique_ptr until the record holds it: any allocation on the way
// may fail (the memory budget), and the item frees the copies it owns.
bool BackupObj::add_saved(object* live, int position, std::uint8_t mark) {
    if (!live) return false;
    std::unique_ptr<Backup> b(new_chain_node<Backup>());
    b->saved_object = copy_of(drawing_, live);
    if (!b->saved_object) return false;
    b->live_object = live;
    b->live_serial = serials_.serial_of(live);
    b->position = position;
    b->mark = mark;
    items.add(b.get());
    b.release();
    return true;
}

bool BackupObj::add_created(object* o) { return add_saved(o, -1, 0); }

bool BackupObj::add_object(object* o) {
    if (!o) return false;
    return add_saved(o, object_position(drawing_, o), 0);
}

bool BackupObj::live_exists(const Backup& b) const {
    return serials_.alive(drawing_, b.live_object, b.live_serial);
}

bool BackupObj::next_object_item(object*& saved, object*& live, int& index, int mode) {
    int i = 0;
    for (Backup* b : items) {
        if (created(*b) || !passes(*b, mode)) continue;
        if (i++ == index) {
            saved = b->saved_object;
            live = b->live_object;
            ++index;
            return true;
        }
    }
    return false;
}

bool BackupObj::forget_object(const object* o) {
    if (!o) return false;
    for (Backup* b : items)
        if (b->live_object == o || b->saved_object == o) {
            items.remove(b, false);
            delete_chain_node(b);
            return true;
        }
    return false;
}

void BackupObj::undo() {
    auto taken = take_items(*this);
    // Out first: whatever the command changed or made.
    for (auto& b : taken)
        if (live_exists(*b)) destroy_tracked(serials_, drawing_, b->live_object);
    // An object saved twice (records of several picks) returns once, as first saved.
    std::vector<Backup*> restore;
    std::set<std::pair<const object*, std::uint64_t>> seen;
    for (auto& b : taken) {
        if (created(*b) || !b->saved_object) continue;
        if (seen.emplace(b->live_object, b->live_serial).second) restore.push_back(b.get());
    }
    sort_by_position(restore);
    // Each copy goes in front of the object then at its saved position (at the tail past
    // the end), one after the other; the final order is worked out in one pass over the
    // list and the copies linked into it at the end.
    std::vector<object*> rest;
    for (object* o = drawing_.first_object; o; o = o->next()) rest.push_back(o);
    std::vector<object*> placed;
    placed.reserve(rest.size() + restore.size());
    std::size_t next_rest = 0;
    for (Backup* b : restore) {
        object* c = b->saved_object;
        b->saved_object = nullptr;
        c->clear_state();
        const std::size_t length = placed.size() + (rest.size() - next_rest);
        if (b->position < 1 || static_cast<std::size_t>(b->position) > length) {
            placed.insert(placed.end(), rest.begin() + static_cast<std::ptrdiff_t>(next_rest), rest.end());
            next_rest = rest.size();
            placed.push_back(c);
            continue;
        }
        const auto at = static_cast<std::size_t>(b->position - 1);
        while (placed.size() < at) placed.push_back(rest[next_rest++]);
        placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), c);
    }
    placed.insert(placed.end(), rest.begin() + static_cast<std::ptrdiff_t>(next_rest), rest.end());
    object* before = nullptr;
    for (auto i = placed.size(); i-- > 0;) {
        if (!placed[i]->listed()) move_object_before(drawing_, placed[i], before);
        before = placed[i];
    }
    // The unused copies go with the items.
}

void BackupObj::undo_filtered(int mode, bool destroy_live) {
    auto taken = take_items(*this);
    for (auto& b : taken) {
        if (created(*b) || !passes(*b, mode) || !b->saved_object) continue;
        object* c = b->saved_object;
        b->saved_object = nullptr;
        c->clear_state();
        bool live = live_exists(*b);
        move_object_before(drawing_, c, live ? b->live_object : object_at(drawing_, b->position));
        bool attached = b->mark == kAttachedMark;
        // An attached partner is in no set that would destroy it, so the record does.
        if (live && (destroy_live || (attached && mode == 2))) destroy_tracked(serials_, drawing_, b->live_object);
    }
    // What was not put back (attached copies outside mode 2, created items) goes with the items.
}

void BackupObj::dissolve_into_drawing() {
    auto taken = take_items(*this);
    for (auto& b : taken) {
        if (created(*b) || !b->saved_object) continue;
        object* c = b->saved_object;
        b->saved_object = nullptr;
        c->clear_state();
        move_object_before(drawing_, c, live_exists(*b) ? b->live_object : object_at(drawing_, b->position));
    }
}

void dissolve_record(std::unique_ptr<BackupType> record) {
    if (auto* obj = dynamic_cast<BackupObj*>(record.get())) obj->dissolve_into_drawing();
}

// ---- points ----

std::unique_ptr<BackupPoint> backup_point_new(Drawing& drawing, ObjectSerials& serials) {
    return std::make_unique<BackupPoint>(drawing, serials);
}

std::unique_ptr<BackupPoint> backup_plaid_new(Drawing& drawing, ObjectSerials& serials) {
    return std::make_unique<BackupPlaid>(drawing, serials);
}

bool BackupPoint::add_saved_point(object* obj, point* live, int position, std::uint8_t mark, int plaid_active) {
    if (!obj || !live) return false;
    for (Backup* b : items)
        if (b->live_point == live) return true;
    std::unique_ptr<Backup> b(new_chain_node<Backup>());
    b->saved_point = new_point();
    b->saved_point->copy_from(*live);
    b->live_object = obj;
    b->live_serial = serials_.serial_of(obj);
    b->live_point = live;
    b->position = position;
    b->mark = mark;
    b->plaid_active = plaid_active;
    items.add(b.get());
    b.release();
    return true;
}

void BackupPoint::add_saved_points(const std::vector<SavedPoint>& points) {
    std::unordered_set<const point*> held;
    for (Backup* b : items) held.insert(b->live_point);
    std::vector<std::unique_ptr<Backup>> fresh;
    fresh.reserve(points.size());
    for (const SavedPoint& e : points) {
        if (!e.obj || !e.live || !held.insert(e.live).second) continue;
        fresh.emplace_back(new_chain_node<Backup>());
        Backup* b = fresh.back().get();
        b->saved_point = new_point();
        b->saved_point->copy_from(*e.live);
        b->live_object = e.obj;
        b->live_serial = serials_.serial_of(e.obj);
        b->live_point = e.live;
        b->position = e.position;
        b->mark = e.mark;
        b->plaid_active = e.plaid_active;
    }
    for (std::unique_ptr<Backup>& b : fresh) {
        items.add(b.get());
        b.release();
    }
}

bool BackupPoint::add_created_point(object* obj, point* p) {
    if (!obj || !p) return false;
    std::unique_ptr<Backup> b(new_chain_node<Backup>());
    b->live_object = obj;
    b->live_serial = serials_.serial_of(obj);
    b->live_point = p;
    b->position = -1;
    items.add(b.get());
    b.release();
    return true;
}

bool BackupPoint::object_alive(const Backup& b) const {
    if (serials_.alive(drawing_, b.live_object, b.live_serial)) return true;
    system_error(drawing_.reporter, "draw", 2104);
    return false;
}

bool BackupPoint::next_point_item(point*& saved, point*& live, int& index, object** obj, int mode) {
    int i = 0;
    for (Backup* b : items) {
        if (created(*b) || !passes(*b, mode)) continue;
        if (i++ == index) {
            saved = b->saved_point;
            live = b->live_point;
            if (obj) *obj = b->live_object;
            ++index;
            return true;
        }
    }
    return false;
}

bool BackupPoint::forget_point(const point* p) {
    if (!p) return false;
    for (Backup* b : items)
        if (b->live_point == p || b->saved_point == p) {
            items.remove(b, false);
            delete_chain_node(b);
            return true;
        }
    return false;
}

void BackupPoint::undo() {
    auto taken = take_items(*this);
    std::vector<object*> objects;
    std::vector<Backup*> usable;
    for (auto& b : taken) {
        if (!object_alive(*b)) continue;
        usable.push_back(b.get());
        if (std::find(objects.begin(), objects.end(), b->live_object) == objects.end()) objects.push_back(b->live_object);
    }
    for (object* obj : objects) {
        std::vector<Backup*> restore;
        for (Backup* b : usable) {
            if (b->live_object != obj) continue;
            if (chain_has_point(obj, b->live_point)) delete_point(obj, b->live_point);
            if (!created(*b) && b->saved_point) restore.push_back(b);
        }
        sort_by_position(restore);
        for (Backup* b : restore) {
            point* s = b->saved_point;
            b->saved_point = nullptr;
            insert_point_before(obj, s, point_at(obj, b->position));
        }
    }
}

void BackupPoint::undo_filtered(int, bool keep_live) {
    auto taken = take_items(*this);
    for (auto& b : taken) {
        if (!object_alive(*b)) continue;
        object* obj = b->live_object;
        bool live = chain_has_point(obj, b->live_point);
        if (created(*b)) {
            if (live) delete_point(obj, b->live_point);
            continue;
        }
        if (!b->saved_point) continue;
        point* s = b->saved_point;
        b->saved_point = nullptr;
        insert_point_before(obj, s, live ? b->live_point : point_at(obj, b->position));
        if (live && !keep_live) delete_point(obj, b->live_point);
    }
}

// ---- plaid points ----

namespace {

bool plaid_refers_to(const object* obj, const point* p) {
    for (const PointList* e : obj->data()->plaid_entries())
        if (e->pt == p) return true;
    return false;
}

// A new entry for the saved point, in front of the live point's entry when there is
// one, so that the list keeps its order; else at the end.
void add_plaid_entry(object* obj, point* saved, int active, const point* live) {
    PointList* e = new_chain_node<PointList>(saved);
    e->active = active;
    e->scale_x = 1.0;
    e->scale_y = 1.0;
    auto& list = obj->data()->plaid_list();
    std::vector<PointList*> entries;
    bool placed = false;
    for (PointList* x : list) {
        if (!placed && x->pt == live) {
            entries.push_back(e);
            placed = true;
        }
        entries.push_back(x);
    }
    if (!placed) entries.push_back(e);
    list.clear();
    for (PointList* x : entries) list.append(x);
}

}  // namespace

void BackupPlaid::undo() {
    auto taken = take_items(*this);
    for (auto& b : taken) {
        if (!object_alive(*b)) continue;
        object* obj = b->live_object;
        if (!created(*b) && b->saved_point) {
            add_plaid_entry(obj, b->saved_point, b->plaid_active, b->live_point);
            b->saved_point = nullptr;
        }
        if (plaid_refers_to(obj, b->live_point)) drop_plaid_point(obj, b->live_point);
    }
}

void BackupPlaid::undo_filtered(int, bool keep_live) {
    auto taken = take_items(*this);
    for (auto& b : taken) {
        if (!object_alive(*b)) continue;
        object* obj = b->live_object;
        if (created(*b)) {
            drop_plaid_point(obj, b->live_point);
            continue;
        }
        if (b->saved_point) {
            add_plaid_entry(obj, b->saved_point, b->plaid_active, b->live_point);
            b->saved_point = nullptr;
        }
        if (!keep_live) drop_plaid_point(obj, b->live_point);
    }
}

// ---- the drawing's record ----

bool undo_last_command(ShellContext& ctx) {
    std::unique_ptr<BackupType> r = std::move(ctx.undo_record);
    if (!r) return false;
    r->undo();
    return true;
}

}  // namespace kes
