#include "model/groups.h"

#include <new>
#include <utility>
#include <vector>

#include "model_fixture.h"
#include "platform/memory_budget.h"

namespace kes {
namespace {

using GroupsTest = ModelTest;

// Whether the object lists the group exactly when the group lists the object.
bool symmetric(const object* o, const std::vector<GroupListType*>& groups) {
    for (GroupListType* g : groups) {
        bool listed = false;
        if (o->data()->groups())
            for (GroupListType* h : *o->data()->groups()) listed |= h == g;
        if (listed != g->has_member(o)) return false;
    }
    return true;
}

TEST_F(GroupsTest, OrderAndLookup) {
    object* a = outline({});
    GroupListType* outer = new_group();
    GroupListType* inner = new_group();
    add_to_group(a, outer, true);
    add_to_group(a, inner, true);
    EXPECT_EQ(group_at(a, 1), inner);
    EXPECT_EQ(group_at(a, 2), outer);
    EXPECT_EQ(group_at(a, 3), nullptr);
    EXPECT_EQ(group_at(a, 0), nullptr);
    GroupListType* last = new_group();
    add_to_group(a, last, false);
    EXPECT_EQ(group_at(a, 3), last);
    EXPECT_EQ(group_count(a), 3);
}

// The budget spent down to the node: no node of the small sizes a membership takes can be
// had, until `give_back` returns some of them.
class SpentBudget {
public:
    SpentBudget() {
        memory_budget().set_limit(memory_budget().used());
        for (std::size_t size : {std::size_t{16}, std::size_t{32}}) try {
                for (;;) held_.emplace_back(allocate_node(size), size);
            } catch (const std::bad_alloc&) {
            }
    }
    ~SpentBudget() {
        for (auto [p, size] : held_) free_node(p, size);
        memory_budget().set_limit(old_);
    }
    void give_back(int n) {
        for (auto it = held_.begin(); n > 0 && it != held_.end();)
            if (it->second == 16) {
                free_node(it->first, 16);
                it = held_.erase(it);
                --n;
            } else {
                ++it;
            }
    }

private:
    std::size_t old_ = memory_budget().limit();
    std::vector<std::pair<void*, std::size_t>> held_;
};

// Room for the member entry and its place in the group, not for the object's side.
TEST_F(GroupsTest, AJoinPastTheBudgetChangesNothing) {
    object* fresh = outline({});
    object* grouped = outline({});
    GroupListType* before = new_group();
    add_to_group(grouped, before, true);
    for (object* o : {fresh, grouped}) {
        const int groups = group_count(o);
        GroupListType* g = new_group();
        {
            SpentBudget spent;
            spent.give_back(2);
            EXPECT_EQ(add_to_group(o, g, true), 0);
        }
        EXPECT_TRUE(g->members.empty());
        EXPECT_EQ(group_count(o), groups);
        EXPECT_EQ(o->data()->groups() == nullptr, groups == 0);
        EXPECT_TRUE(symmetric(o, {before, g}));
        EXPECT_EQ(add_to_group(o, g, true), 1) << "with room again";
        EXPECT_EQ(group_at(o, 1), g);
    }
}

// Members leave in any order, an object listed twice among them: the rest keep their order,
// and an object is found by its first entry.
TEST_F(GroupsTest, MembersLeaveInAnyOrderAndTheRestKeepTheirs) {
    std::vector<object*> o;
    for (int i = 0; i < 5; ++i) o.push_back(outline({}));
    auto order = [](const GroupListType* g) {
        std::vector<const object*> out;
        for (const AbstractObject* e : g->members) out.push_back(e->member);
        return out;
    };
    GroupListType* keep = new_group();  // holds the group while its members come and go
    add_to_group(o[4], keep, false);
    GroupListType* g = new_group();
    add_to_group(o[1], g, false);
    add_to_group(o[2], g, false);
    add_to_group(o[0], g, true);
    add_to_group(o[3], g, false);
    add_to_group(o[1], g, false);  // listed twice
    add_to_group(o[4], g, false);
    EXPECT_EQ(order(g), (std::vector<const object*>{o[0], o[1], o[2], o[3], o[1], o[4]}));
    EXPECT_EQ(g->members.find(o[1]), g->members.front()->next);
    remove_from_group(g, o[4]);  // the last
    remove_from_group(g, o[1]);  // its first entry: the second is found then
    EXPECT_EQ(order(g), (std::vector<const object*>{o[0], o[2], o[3], o[1]}));
    EXPECT_EQ(g->members.find(o[1])->member, o[1]);
    EXPECT_EQ(g->members.find(o[1])->next, nullptr);
    remove_from_group(g, o[0]);  // the first
    remove_from_group(g, o[3]);  // one between
    EXPECT_EQ(order(g), (std::vector<const object*>{o[2], o[1]}));
    EXPECT_EQ(g->members.count(), 2u);
    EXPECT_EQ(g->members.find(o[0]), nullptr);
    add_to_group(o[0], g, true);
    EXPECT_EQ(order(g), (std::vector<const object*>{o[0], o[2], o[1]}));
    remove_from_group(g, o[1]);
    remove_from_group(g, o[2]);
    EXPECT_EQ(order(g), (std::vector<const object*>{o[0]}));
    EXPECT_EQ(g->members.front()->next, nullptr);
    EXPECT_TRUE(keep->has_member(o[4]));
}

TEST_F(GroupsTest, LeavingReleasesEmptyGroups) {
    object* a = outline({});
    object* b = outline({});
    GroupListType* g = new_group();
    g->set_name("Pair", reporter);
    add_to_group(a, g, true);
    add_to_group(b, g, false);
    remove_from_group(g, a);
    EXPECT_EQ(a->data()->groups(), nullptr);  // the emptied list is released
    EXPECT_TRUE(g->has_member(b));
    EXPECT_EQ(g->members.count(), 1u);
    leave_group(b);  // the last member: the group goes (checked by the sanitizers)
    EXPECT_EQ(b->data()->groups(), nullptr);
    EXPECT_EQ(leave_group(b), 1);
}

TEST_F(GroupsTest, DepthIsLimitedToFive) {
    object* a = outline({});
    object* b = outline({});
    std::vector<GroupListType*> groups;
    for (int i = 0; i < 5; ++i) {
        limit_group_depth(a);  // as the Group command does, before it adds
        GroupListType* g = new_group();
        groups.insert(groups.begin(), g);
        add_to_group(a, g, true);
        if (i == 0) add_to_group(b, g, true);  // b shares a's outermost group
    }
    EXPECT_EQ(group_count(a), 5);
    EXPECT_TRUE(reporter.texts("prompt").empty());
    EXPECT_EQ(group_at(a, 5), groups[4]);
    EXPECT_EQ(group_at(b, 1), groups[4]);

    limit_group_depth(a);
    EXPECT_EQ(reporter.texts("prompt"), (std::vector<std::string>{"Limiting group depth to 5"}));
    EXPECT_EQ(group_count(a), 4);
    EXPECT_EQ(group_count(b), 0);  // the dissolved group left every member
    GroupListType* fresh = new_group();
    add_to_group(a, fresh, true);
    EXPECT_EQ(group_count(a), 5);
    EXPECT_EQ(group_at(a, 6), nullptr);
    groups.pop_back();
    groups.push_back(fresh);
    EXPECT_TRUE(symmetric(a, groups));
}

TEST_F(GroupsTest, DestroyingAMemberLeavesItsGroups) {
    object* a = outline({});
    object* b = outline({});
    GroupListType* g1 = new_group();
    GroupListType* g2 = new_group();
    add_to_group(a, g1, true);
    add_to_group(a, g2, true);
    add_to_group(b, g2, true);
    destroy_object(drawing, a);  // g1 goes with it, g2 stays for b
    EXPECT_EQ(group_at(b, 1), g2);
    EXPECT_EQ(g2->members.count(), 1u);
    EXPECT_TRUE(g2->has_member(b));
}

TEST_F(GroupsTest, PlaidPoints) {
    object* o = outline({});
    PointList* e1 = add_plaid_point(o, 1, 1);
    PointList* e2 = add_plaid_point(o, 2, 2);
    EXPECT_EQ(o->data()->plaid_entries().head()->item, e1);
    EXPECT_EQ(e1->scale_x, 1.0);
    EXPECT_EQ(o->data()->current_plaid(), nullptr);
    EXPECT_EQ(o->data()->active_plaid(), nullptr);

    o->data()->mark_active_plaid(e2->pt);
    EXPECT_EQ(e1->active, 0);
    EXPECT_EQ(e2->active, 1);
    EXPECT_EQ(o->data()->active_plaid(), e2->pt);
    point stranger;
    o->data()->mark_active_plaid(&stranger);
    EXPECT_EQ(o->data()->active_plaid(), nullptr);
    EXPECT_EQ(e2->active, 0);

    EXPECT_TRUE(o->data()->set_current_plaid(e1->pt));
    EXPECT_EQ(o->data()->current_plaid(), e1->pt);
    EXPECT_FALSE(o->data()->set_current_plaid(&stranger));
    EXPECT_EQ(o->data()->current_plaid(), nullptr);

    o->data()->set_current_plaid(e1->pt);
    remove_point_ref(o, e1->pt);
    EXPECT_EQ(o->data()->current_plaid(), nullptr);  // never left pointing at a removed entry
    EXPECT_EQ(o->data()->plaid_entries().count(), 1u);
    delete_chain_node(e1);  // the caller kept the entry
}

}  // namespace
}  // namespace kes
