#include "model/groups.h"

#include <new>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/reporting.h"

namespace kes {

namespace {

AbstractObject* member_entry(const GroupListType* g, const object* o) {
    for (AbstractObject* m : g->members)
        if (m->member == o) return m;
    return nullptr;
}

// Drops the group from the object's list, releasing the list when it empties.
void drop_from_object(object* obj, GroupListType* g) {
    auto& slot = obj->data()->group_list_slot();
    if (!slot) return;
    slot->remove(g, false);
    if (slot->empty()) slot.reset();
}

}  // namespace

bool GroupListType::has_member(const object* o) const { return member_entry(this, o) != nullptr; }

PointList::PointList(point* p) : pt(p) {}

PointList::~PointList() { free_point(pt); }

GroupListType* new_group() { return new_chain_node<GroupListType>(); }

int add_to_group(object* obj, GroupListType* group, bool at_front) {
    if (!obj || !group) return 0;
    auto& slot = obj->data()->group_list_slot();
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
    if (AbstractObject* m = member_entry(group, obj)) group->members.remove(m, true);
    drop_from_object(obj, group);
    if (group->members.empty()) delete_chain_node(group);
}

int leave_group(object* obj) {
    GroupListType* g = group_at(obj, 1);
    if (!g) return 1;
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
    for (AbstractObject* m : group->members) drop_from_object(m->member, group);
    delete_chain_node(group);
}

int limit_group_depth(object* obj) {
    if (group_count(obj) >= kMaxGroupDepth) {
        obj->drawing().reporter.show_prompt(strprintf("Limiting group depth to %d", kMaxGroupDepth));
        dissolve_group(group_at(obj, kMaxGroupDepth));
    }
    return 1;
}

PointList* add_plaid_point(object* obj, double x, double y) {
    point* p = new_point();
    p->data->set_xy(x, y);
    auto* entry = new_chain_node<PointList>(p);
    obj->data()->plaid_list().append(entry);
    return entry;
}

void remove_point_ref(object* obj, const point* p) {
    if (!obj) return;
    auto& list = obj->data()->plaid_list();
    auto* n = list.head();
    while (n) {
        auto* next = n->next;
        if (n->item->pt == p) list.unlink(n);
        n = next;
    }
    if (obj->data()->current_plaid() == p) obj->data()->set_current_plaid(nullptr);
}

}  // namespace kes
