#pragma once
// Groups, plaid points and bias partners of objects.
#include <memory>

#include "model/lists.h"
#include "model/names.h"
#include "model/node_pool.h"

namespace kes {

class object;
struct point;

inline constexpr int kMaxGroupDepth = 5;

// A group member entry. Entries and groups come from the node pools, so that they count
// against the memory budget as the objects do.
struct AbstractObject : PooledNode {
    object* member = nullptr;
};

// A named group, shared by its members and owned by none: it goes when its last member
// leaves.
struct GroupListType : public NameType, public PooledNode {
    GroupListType() = default;
    GroupListType(const GroupListType&) = delete;
    GroupListType& operator=(const GroupListType&) = delete;
    ~GroupListType() { members.clear_and_delete(); }

    TIDoubleListImp<AbstractObject, PooledNodes> members;
    bool has_member(const object* o) const;
};

// A plaid entry: its own point node, the active flag (its number) and two scales that
// the files carry along.
struct PointList : PooledNode {
    explicit PointList(point* p);
    PointList(const PointList&) = delete;
    PointList& operator=(const PointList&) = delete;
    ~PointList();

    point* pt = nullptr;  // owned
    int active = 0;
    double scale_x = 1.0;
    double scale_y = 1.0;
};

// A new group, not yet with members; it is released by its last member leaving.
GroupListType* new_group();
// Adds the object to the group and the group to the object's list, both at the front
// when `at_front` is set, else at the end. 0 past the memory budget, and nothing changed.
int add_to_group(object* obj, GroupListType* group, bool at_front);
// The n-th group counted from 1 (the innermost), or null.
GroupListType* group_at(const object* obj, int n);
int group_count(const object* obj);
// Whether the object is in any group, without counting them.
bool is_grouped(const object* obj);
void remove_from_group(GroupListType* group, object* obj);
// Leaves the first (innermost) group.
int leave_group(object* obj);
// At five or more groups: "Limiting group depth to 5" and the fifth group is dissolved.
int limit_group_depth(object* obj);
// Takes the group from every member and releases it.
void dissolve_group(GroupListType* group);

// A new plaid entry at (x, y), active flag 0, appended to the object's list.
PointList* add_plaid_point(object* obj, double x, double y);
// Unlinks (does not destroy) every entry of the object that holds this point; the
// current plaid point is cleared when it was that point.
void remove_point_ref(object* obj, const point* p);

}  // namespace kes
