#pragma once
// Groups, plaid points and bias partners of objects.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/lists.h"
#include "model/names.h"
#include "model/node_pool.h"
#include "platform/memory_budget.h"

namespace kes {

class object;
struct point;

inline constexpr int kMaxGroupDepth = 5;

// A group member entry. Entries and groups come from the node pools, so that they count
// against the memory budget as the objects do.
struct AbstractObject : PooledNode {
    object* member = nullptr;
    AbstractObject* prev = nullptr;
    AbstractObject* next = nullptr;
};

// Counts every change to any group's members: what was found of a group stays true while
// the count stays.
inline std::atomic<std::uint64_t> group_change_count{0};
inline std::uint64_t group_changes() { return group_change_count.load(std::memory_order_relaxed); }

// A group's entries in order, each member's first entry found without a walk: a group of
// many members loses them one by one (ungrouping, erasing, freeing the drawing). The list
// owns no entry until clear_and_delete.
class GroupMembers {
public:
    GroupMembers() = default;
    GroupMembers(const GroupMembers&) = delete;
    GroupMembers& operator=(const GroupMembers&) = delete;
    ~GroupMembers() { clear(); }

    // At the front, or at the end. Throws what the index throws; the list is then unchanged.
    void add(AbstractObject* e);
    void append(AbstractObject* e);
    // Unlinks the entry, destroying it when asked.
    void remove(AbstractObject* e, bool delete_entry);
    // The first entry from the front that holds the object, or null.
    AbstractObject* find(const object* o) const;
    AbstractObject* front() const { return head_; }
    bool empty() const { return head_ == nullptr; }
    std::size_t count() const { return count_; }
    // Unlinks every entry; the entries stay.
    void clear();
    void clear_and_delete();

    class iterator {
    public:
        explicit iterator(AbstractObject* e) : e_(e) {}
        AbstractObject* operator*() const { return e_; }
        iterator& operator++() {
            e_ = e_->next;
            return *this;
        }
        bool operator==(const iterator& o) const { return e_ == o.e_; }
        bool operator!=(const iterator& o) const { return e_ != o.e_; }

    private:
        AbstractObject* e_;
    };
    iterator begin() const { return iterator(head_); }
    iterator end() const { return iterator(nullptr); }

private:
    struct Slot {
        AbstractObject* first = nullptr;
        std::size_t entries = 0;
    };
    // Counts the entry in the index, first when it goes in front of the others.
    void index(AbstractObject* e, bool in_front);
    AbstractObject* head_ = nullptr;
    AbstractObject* tail_ = nullptr;
    std::size_t count_ = 0;
    BudgetMap<const object*, Slot> index_;
};

// A named group, shared by its members and owned by none: it goes when its last member
// leaves.
struct GroupListType : public NameType, public PooledNode {
    GroupListType() = default;
    GroupListType(const GroupListType&) = delete;
    GroupListType& operator=(const GroupListType&) = delete;
    ~GroupListType() { members.clear_and_delete(); }

    GroupMembers members;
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
