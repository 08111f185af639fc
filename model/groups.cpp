/*
 * Keeps group membership on both sides: each group holds entry nodes that point to objects, and
 * each object holds a list of its groups, made on demand and dropped when it empties. The entries
 * sit in a doubly linked chain plus an index from object to its front-most entry and entry count,
 * so lookup and removal need no walk. add_to_group builds both halves or neither; the removal
 * functions undo both and delete a group once no member is left, so a group pointer is dead after
 * its last member goes. Plaid entries are appended to an object's list and unlinked by point
 * identity. Every membership change bumps group_change_count.
 */
#include "model/groups.h"

#include <new>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/reporting.h"

namespace kes {

namespace {

AbstractObject* member_entry(const GroupListType* g, const object* o) { return g->members.find(o); }

// Drops the group from the object's list, releasing the list when it empties.
void drop_from_object(object* obj, GroupListType* g) {
    auto& slot = obj->data()->group_list_slot();
    if (!slot) return;
    slot->remove(g, false);
    if (slot->empty()) slot.reset();
}

}  // namespace

void GroupMembers::index(AbstractObject* e, bool in_front) {
    group_change_count.fetch_add(1, std::memory_order_relaxed);
    // A member not yet indexed gets a fresh slot here (first null, zero entries); indexing runs
    // before any link changes, so a throw from the map leaves the chain untouched.
    Slot& slot = index_[e->member];
    // An appended duplicate keeps the earlier entry as first, so first is always the member's
    // front-most entry.
    if (!slot.first || in_front) slot.first = e;
    ++slot.entries;
}

void GroupMembers::add(AbstractObject* e) {
    index(e, true);
    e->prev = nullptr;
    e->next = head_;
    (head_ ? head_->prev : tail_) = e;
    head_ = e;
    ++count_;
}

void GroupMembers::append(AbstractObject* e) {
    index(e, false);
    e->next = nullptr;
    e->prev = tail_;
    (tail_ ? tail_->next : head_) = e;
    tail_ = e;
    ++count_;
}

AbstractObject* GroupMembers::find(const object* o) const {
    auto it = index_.find(o);
    return it == index_.end() ? nullptr : it->second.first;
}

void GroupMembers::remove(AbstractObject* e, bool delete_entry) {
    if (!e) return;
    auto it = index_.find(e->member);
    // An entry whose member is not indexed here is left linked as it is.
    if (it == index_.end()) return;
    group_change_count.fetch_add(1, std::memory_order_relaxed);
    Slot& slot = it->second;
    // The slot goes with the member's last entry; otherwise, since first is the front-most entry,
    // the next one holding the same member can only lie after e.
    if (--slot.entries == 0) {
        index_.erase(it);
    } else if (slot.first == e) {
        // Only an object listed twice is looked for further on.
        AbstractObject* n = e->next;
        while (n && n->member != e->member) n = n->next;
        slot.first = n;
    }
    (e->prev ? e->prev->next : head_) = e->next;
    (e->next ? e->next->prev : tail_) = e->prev;
    e->prev = e->next = nullptr;
    --count_;
    // The entry is unlinked and its links nulled before it is destroyed.
    if (delete_entry) delete_chain_node(e);
}

void GroupMembers::clear() {
    group_change_count.fetch_add(1, std::memory_order_relaxed);
    // Links are nulled so no entry keeps pointing into the emptied chain; the entries themselves
    // are not destroyed.
    for (AbstractObject* e = head_; e;) {
        AbstractObject* n = e->next;
        e->prev = e->next = nullptr;
        e = n;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
    index_.clear();
}

void GroupMembers::clear_and_delete() {
    group_change_count.fetch_add(1, std::memory_order_relaxed);
    AbstractObject* e = head_;
    // The list is emptied before any entry is destroyed, so nothing reaches a half-destroyed
    // chain.
    head_ = tail_ = nullptr;
    count_ = 0;
    index_.clear();
    while (e) {
        AbstractObject* n = e->next;
        delete_chain_node(e);
        e = n;
    }
}

bool GroupListType::has_member(const object* o) const { return member_entry(this, o) != nullptr; }

PointList::PointList(point* p) : pt(p) {}

PointList::~PointList() { free_point(pt); }

GroupListType* new_group() { return new_chain_node<GroupListType>(); }

int add_to_group(object* obj, GroupListType* group, bool at_front) {
    if (!obj || !group) return 0;
    auto& slot = obj->data()->group_list_slot();
    // Only a group list this call created is reset on failure; an existing list keeps its other
    // groups.
    const bool had_list = slot != nullptr;
    AbstractObject* entry = nullptr;
    bool listed = false;
    try {
        entry = new_chain_node<AbstractObject>();
        entry->member = obj;
        if (at_front) group->members.add(entry);
        else group->members.append(entry);
        listed = true;
        if (!slot) slot = std::make_unique<ObjectGroups>();
        if (at_front) slot->add(group);
        else slot->append(group);
    } catch (const std::bad_alloc&) {
        // Membership stays symmetric: the half that was made goes again.
        if (listed) group->members.remove(entry, false);
        if (entry) delete_chain_node(entry);
        if (!had_list) slot.reset();
        return 0;
    }
    return 1;
}

// Counts from 1 along the object's list: n = 2 returns the second group, and an n past the count
// gives null.
GroupListType* group_at(const object* obj, int n) {
    if (!obj || n < 1 || !obj->data()->groups()) return nullptr;
    int i = 1;
    for (GroupListType* g : *obj->data()->groups())
        if (i++ == n) return g;
    return nullptr;
}

int group_count(const object* obj) {
    if (!obj || !obj->data()->groups()) return 0;
    return static_cast<int>(obj->data()->groups()->count());
}

bool is_grouped(const object* obj) { return obj && obj->data()->groups() && !obj->data()->groups()->empty(); }

void remove_from_group(GroupListType* group, object* obj) {
    if (!group || !obj) return;
    // The entry is destroyed here, the group once its members are gone; the caller must not use
    // the group afterwards.
    if (AbstractObject* m = member_entry(group, obj)) group->members.remove(m, true);
    drop_from_object(obj, group);
    if (group->members.empty()) delete_chain_node(group);
}

int leave_group(object* obj) {
    GroupListType* g = group_at(obj, 1);
    if (!g) return 1;
    // A group left with no entries is still on the object's list; it is dropped and deleted
    // directly.
    if (g->members.empty()) {
        drop_from_object(obj, g);
        delete_chain_node(g);
        return 1;
    }
    remove_from_group(g, obj);
    return 1;
}

void dissolve_group(GroupListType* group) {
    if (!group) return;
    // Only the members' own group lists change during the walk; deleting the group then destroys
    // every entry through its destructor.
    for (AbstractObject* m : group->members) drop_from_object(m->member, group);
    delete_chain_node(group);
}

int limit_group_depth(object* obj) {
    // With six groups the fifth, not the sixth, is dissolved; the result is 1 either way.
    if (group_count(obj) >= kMaxGroupDepth) {
        obj->drawing().reporter.show_prompt(strprintf("Limiting group depth to %d", kMaxGroupDepth));
        dissolve_group(group_at(obj, kMaxGroupDepth));
    }
    return 1;
}

PointList* add_plaid_point(object* obj, double x, double y) {
    point* p = new_point();
    p->data->set_xy(x, y);
    // The entry owns the new point and frees it when destroyed.
    auto* entry = new_chain_node<PointList>(p);
    obj->data()->plaid_list().append(entry);
    return entry;
}

void remove_point_ref(object* obj, const point* p) {
    if (!obj) return;
    auto& list = obj->data()->plaid_list();
    auto* n = list.head();
    while (n) {
        // The successor is taken first because unlink releases the node; the PointList item itself
        // is not destroyed.
        auto* next = n->next;
        if (n->item->pt == p) list.unlink(n);
        n = next;
    }
    if (obj->data()->current_plaid() == p) obj->data()->set_current_plaid(nullptr);
}

}  // namespace kes
