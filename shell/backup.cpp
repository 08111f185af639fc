#include "shell/backup.h"

#include <algorithm>
#include <new>
#include <set>
#include <utility>
#include <unordered_map>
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

bool created(const Backup& b) { return b.position == -1; }

bool passes(const Backup& b, int mode) {
    if (mode == 0) return b.mark != kAttachedMark;
    if (mode == 1) return b.mark == kAttachedMark;
    return true;
}

}  // namespace

bool BackupType::follow(const RestoreLog& log) {
    bool whole = true;
    for (Backup* b : items) {
        bool replaced = false;
        auto o = log.objects.find(b->live_object);
        if (o != log.objects.end() && o->second.was_serial == b->live_serial) {
            b->live_object = o->second.now;
            b->live_serial = o->second.now_serial;
            replaced = true;
        }
        if (!b->live_point) continue;
        auto p = log.points.find(b->live_point);
        if (p != log.points.end() && p->second.was_stamp == b->live_point_stamp) {
            b->live_point = p->second.now;
            b->live_point_stamp = p->second.now_stamp;
        } else if (replaced) {
            whole = false;  // its object is a copy now, and which of its points is this one is not known
        }
    }
    return whole;
}

Backup* BackupType::walk_to(int index, int mode) {
    const BackupItems::Node* n = items.head();
    int i = 0;
    if (walk_.node && walk_.changes == items.changes() && walk_.mode == mode && index == walk_.index + 1) {
        n = walk_.node->next;
        i = index;
    }
    walk_ = {};
    if (index < i) return nullptr;
    for (; n; n = n->next) {
        if (created(*n->item) || !passes(*n->item, mode)) continue;
        if (i++ == index) {
            walk_ = {n, index, mode, items.changes()};
            return n->item;
        }
    }
    return nullptr;
}

namespace {

// Takes every item out of the record, in order; the caller owns them.
std::vector<std::unique_ptr<Backup>> take_items(BackupType& r) {
    std::vector<std::unique_ptr<Backup>> out;
    for (Backup* b : r.items) out.emplace_back(b);
    r.items.clear();
    return out;
}

object* copy_of(Drawing& d, const object* o) {
    object* c = alloc_object(d, o->class_letter());
    if (!c) return nullptr;
    int copied = 0;
    try {
        copied = c->copy_from(*o);
    } catch (...) {
        // the budget can run out half way through the points: the copy goes with the throw
        delete_chain_node(c);
        throw;
    }
    if (copied != 1) {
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

// The order after each returning node went in front of the node then at its position (at
// the tail past the end), the lowest position first, one after the other: worked out in
// one pass over the list. `back` holds (position, node) in ascending position.
template <class T>
std::vector<T*> placed_in_order(const std::vector<T*>& rest, const std::vector<std::pair<int, T*>>& back) {
    std::vector<T*> placed;
    placed.reserve(rest.size() + back.size());
    std::size_t next_rest = 0;
    for (auto [position, node] : back) {
        const std::size_t length = placed.size() + (rest.size() - next_rest);
        if (position < 1 || static_cast<std::size_t>(position) > length) {
            placed.insert(placed.end(), rest.begin() + static_cast<std::ptrdiff_t>(next_rest), rest.end());
            next_rest = rest.size();
            placed.push_back(node);
            continue;
        }
        const auto at = static_cast<std::size_t>(position - 1);
        while (placed.size() < at) placed.push_back(rest[next_rest++]);
        placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), node);
    }
    placed.insert(placed.end(), rest.begin() + static_cast<std::ptrdiff_t>(next_rest), rest.end());
    return placed;
}

// One object's point chain with every point's predecessor at hand, so that linking a
// point in front of another, deleting one and asking whether one is there walk nothing.
// The chain ends the same as insert_point_before and delete_point would leave it.
class ChainEdit {
public:
    explicit ChainEdit(object* obj) : obj_(obj) {
        point* prev = nullptr;
        for (point* p = obj->first_point(); p; p = p->next) {
            before_[p] = prev;
            prev = p;
        }
    }
    bool has(const point* p) const { return p && before_.count(p) != 0; }

    // In front of `at`; at the end when `at` is null or not in the chain.
    void insert_before(point* p, point* at) {
        generic_object* d = obj_->data();
        point* first = d->first_point();
        point* last = d->last_point();
        if (has(at)) {
            point* prev = before_[at];
            p->next = at;
            if (prev) prev->next = p;
            else first = p;
            before_[p] = prev;
            before_[at] = p;
        } else {
            p->next = nullptr;
            if (last) last->next = p;
            else first = p;
            before_[p] = last;
            last = p;
        }
        d->set_chain(first, last);
    }

    // As delete_point, which also reports an object whose points cannot be deleted.
    void remove(point* p) {
        const char k = obj_->kind();
        if (!has(p) || (k != kKindDimension && k != kKindInsert && k != kKindOutline && k != kKindText)) {
            delete_point(obj_, p);
            return;
        }
        generic_object* d = obj_->data();
        point* first = d->first_point();
        point* last = d->last_point();
        point* prev = before_[p];
        point* next = p->next;
        if (prev) prev->next = next;
        else first = next;
        if (next) before_[next] = prev;
        if (p == last) last = prev;
        before_.erase(p);
        d->set_chain(first, first ? last : nullptr);
        p->data->set_kind(0);
        free_point(p);
    }

private:
    object* obj_;
    std::unordered_map<const point*, point*> before_;
};

// The record's live point is in the chain and is still the one the record took: a point
// made later at its address is not.
bool live_point_in(const ChainEdit& chain, const Backup& b) {
    return chain.has(b.live_point) && still_the_point(b.live_point, b.live_point_stamp);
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
    Backup* b = walk_to(index, mode);
    if (!b) return false;
    saved = b->saved_object;
    live = b->live_object;
    ++index;
    return true;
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
        if (live_exists(*b)) destroy_object(drawing_, b->live_object);
    // An object saved twice (records of several picks) returns once, as first saved.
    std::vector<Backup*> restore;
    std::set<std::pair<const object*, std::uint64_t>> seen;
    for (auto& b : taken) {
        if (created(*b) || !b->saved_object) continue;
        if (seen.emplace(b->live_object, b->live_serial).second) restore.push_back(b.get());
    }
    sort_by_position(restore);
    // Each copy goes in front of the object then at its saved position; the copies are
    // linked into the list once the final order is known.
    std::vector<object*> rest;
    for (object* o = drawing_.first_object; o; o = o->next()) rest.push_back(o);
    std::vector<std::pair<int, object*>> back;
    for (Backup* b : restore) {
        object* c = b->saved_object;
        b->saved_object = nullptr;
        c->clear_state();
        back.emplace_back(b->position, c);
    }
    const std::vector<object*> placed = placed_in_order(rest, back);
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
        if (created(*b)) {
            if (live_exists(*b) && b->live_serial > born_) destroy_object(drawing_, b->live_object);
            continue;
        }
        if (!passes(*b, mode) || !b->saved_object) continue;
        object* c = b->saved_object;
        c->clear_state();
        const bool live = live_exists(*b);
        // An attached partner is in no set that would destroy it, so the record does.
        const bool goes = live && (destroy_live || (b->mark == kAttachedMark && mode == 2));
        if (goes) {
            // The live object leaves the list before its copy joins it, so that a cancel
            // for want of memory needs none: the copy takes the live object's entry.
            object* after = b->live_object->next();
            unlink_object(drawing_, b->live_object);
            try {
                move_object_before(drawing_, c, after);
            } catch (const std::bad_alloc&) {
                move_object_before(drawing_, b->live_object, after);
                throw;
            }
            destroy_object(drawing_, b->live_object);
        } else {
            move_object_before(drawing_, c, live ? b->live_object : object_at(drawing_, b->position));
        }
        b->saved_object = nullptr;
        if (restore_log) restore_log->objects[b->live_object] = {b->live_serial, c, serials_.serial_of(c)};
    }
    if (restore_log) {
        for (const Counterpart& t : counterparts_) {
            auto it = restore_log->objects.find(t.live);
            if (it == restore_log->objects.end() || it->second.was_serial != t.live_serial) continue;
            // A handler may have reshaped the copy since the pick.
            const object* now = it->second.now;
            bool there = chain_has_point(now, t.copy);
            for (const PointList* e : now->data()->plaid_entries()) there = there || e->pt == t.copy;
            if (there) restore_log->points[t.live_point] = {t.live_stamp, t.copy, t.copy->data->stamp()};
        }
    }
    counterparts_.clear();
    // What was not put back (attached copies outside mode 2) goes with the items.
}

BackupObj::BackupObj(Drawing& drawing, ObjectSerials& serials)
    : drawing_(drawing), serials_(serials), born_(next_object_stamp()) {}

void BackupObj::merge(std::unique_ptr<BackupType> other) {
    if (auto* o = dynamic_cast<BackupObj*>(other.get()); o && o != this) {
        born_ = std::min(born_, o->born_);
        counterparts_.insert(counterparts_.end(), o->counterparts_.begin(), o->counterparts_.end());
        o->counterparts_.clear();
    }
    BackupType::merge(std::move(other));
}

void BackupObj::note_counterparts(const BackupType& other) {
    std::unordered_map<const object*, std::unordered_set<const point*>> named;
    for (const Backup* b : other.items)
        if (b->live_object && b->live_point) named[b->live_object].insert(b->live_point);
    if (named.empty()) return;
    for (const Backup* b : items) {
        if (created(*b) || !b->saved_object) continue;
        auto it = named.find(b->live_object);
        if (it == named.end() || !live_exists(*b)) continue;
        const std::unordered_set<const point*>& wanted = it->second;
        // The copy was taken from the live object: their points, and their plaid points,
        // run side by side.
        auto note = [&](point* l, point* c) {
            if (wanted.count(l)) counterparts_.push_back({b->live_object, b->live_serial, l, l->data->stamp(), c});
        };
        const object* live = b->live_object;
        const object* copy = b->saved_object;
        for (point *l = live->first_point(), *c = copy->first_point(); l && c; l = l->next, c = c->next) note(l, c);
        const auto& lives = live->data()->plaid_entries();
        const auto& copies = copy->data()->plaid_entries();
        for (auto lp = lives.begin(), cp = copies.begin(); lp != lives.end() && cp != copies.end(); ++lp, ++cp)
            note((*lp)->pt, (*cp)->pt);
    }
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
    b->live_point_stamp = live->data->stamp();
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
        b->live_point_stamp = e.live->data->stamp();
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
    b->live_point_stamp = p->data->stamp();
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
    Backup* b = walk_to(index, mode);
    if (!b) return false;
    saved = b->saved_point;
    live = b->live_point;
    if (obj) *obj = b->live_object;
    ++index;
    return true;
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
    std::unordered_map<const object*, std::vector<Backup*>> usable;
    for (auto& b : taken) {
        if (!object_alive(*b)) continue;
        std::vector<Backup*>& of = usable[b->live_object];
        if (of.empty()) objects.push_back(b->live_object);
        of.push_back(b.get());
    }
    for (object* obj : objects) {
        ChainEdit chain(obj);
        std::vector<Backup*> restore;
        for (Backup* b : usable[obj]) {
            if (live_point_in(chain, *b)) chain.remove(b->live_point);
            if (!created(*b) && b->saved_point) restore.push_back(b);
        }
        sort_by_position(restore);
        // Each saved point goes in front of the point then at its position, one after
        // the other; the chain is linked once in its final order.
        std::vector<point*> rest;
        for (point* p = obj->first_point(); p; p = p->next) rest.push_back(p);
        std::vector<std::pair<int, point*>> back;
        for (Backup* b : restore) {
            back.emplace_back(b->position, b->saved_point);
            b->saved_point = nullptr;
        }
        const std::vector<point*> placed = placed_in_order(rest, back);
        for (std::size_t i = 0; i < placed.size(); ++i) placed[i]->next = i + 1 < placed.size() ? placed[i + 1] : nullptr;
        if (placed.empty()) obj->data()->set_chain(nullptr, nullptr);
        else obj->data()->set_chain(placed.front(), placed.back());
    }
}

void BackupPoint::undo_filtered(int, bool keep_live) {
    auto taken = take_items(*this);
    std::unordered_map<const object*, std::unique_ptr<ChainEdit>> chains;
    for (auto& b : taken) {
        if (!object_alive(*b)) continue;
        object* obj = b->live_object;
        std::unique_ptr<ChainEdit>& chain = chains[obj];
        if (!chain) chain = std::make_unique<ChainEdit>(obj);
        bool live = live_point_in(*chain, *b);
        if (created(*b)) {
            if (live) chain->remove(b->live_point);
            continue;
        }
        if (!b->saved_point) continue;
        point* s = b->saved_point;
        b->saved_point = nullptr;
        chain->insert_before(s, live ? b->live_point : point_at(obj, b->position));
        if (restore_log && !(live && keep_live))
            restore_log->points[b->live_point] = {b->live_point_stamp, s, s->data->stamp()};
        if (live && !keep_live) chain->remove(b->live_point);
    }
}

// ---- plaid points ----

namespace {

bool plaid_refers_to(const object* obj, const point* p) {
    for (const PointList* e : obj->data()->plaid_entries())
        if (e->pt == p) return true;
    return false;
}

// The record's live plaid point is still in the list, and is the one it took.
bool live_plaid_in(const object* obj, const Backup& b) {
    return plaid_refers_to(obj, b.live_point) && still_the_point(b.live_point, b.live_point_stamp);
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
        if (live_plaid_in(obj, *b)) drop_plaid_point(obj, b->live_point);
    }
}

void BackupPlaid::undo_filtered(int, bool keep_live) {
    auto taken = take_items(*this);
    for (auto& b : taken) {
        if (!object_alive(*b)) continue;
        object* obj = b->live_object;
        const bool live = live_plaid_in(obj, *b);
        if (created(*b)) {
            if (live) drop_plaid_point(obj, b->live_point);
            continue;
        }
        if (b->saved_point) {
            point* s = b->saved_point;
            add_plaid_entry(obj, s, b->plaid_active, live ? b->live_point : nullptr);
            b->saved_point = nullptr;
            if (restore_log && !(live && keep_live))
                restore_log->points[b->live_point] = {b->live_point_stamp, s, s->data->stamp()};
        }
        if (!keep_live && live) drop_plaid_point(obj, b->live_point);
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
