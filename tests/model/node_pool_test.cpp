#include "model/node_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/memory_budget.h"
#include "platform/reporting.h"

namespace kes {
namespace {

struct BudgetGuard {
    std::size_t old = memory_budget().limit();
    ~BudgetGuard() { memory_budget().set_limit(old); }
};

TEST(SlotPool, HandsOutDistinctAlignedSlotsAndReusesFreedOnes) {
    SlotPool pool(40, 4096);
    const std::size_t before = memory_budget().used();
    std::vector<void*> slots;
    std::set<std::uintptr_t> seen;
    for (int i = 0; i < 300; ++i) {  // several blocks' worth
        void* s = pool.take();
        std::memset(s, 0xAB, 40);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(s) % 16, 0u);
        EXPECT_TRUE(seen.insert(reinterpret_cast<std::uintptr_t>(s)).second);
        slots.push_back(s);
    }
    EXPECT_GT(pool.blocks(), 1u);
    EXPECT_EQ(memory_budget().used() - before, pool.blocks() * pool.block_bytes());
    const std::size_t blocks = pool.blocks();
    for (void* s : slots) pool.give(s);
    for (int i = 0; i < 300; ++i) EXPECT_TRUE(seen.count(reinterpret_cast<std::uintptr_t>(pool.take())));
    EXPECT_EQ(pool.blocks(), blocks) << "freed slots are used first";
}

// A drawing freed whole and made again gets its nodes side by side, in the order of the
// first, not in the order the last one freed them; one slot still out keeps the order
// of the freed ones.
TEST(SlotPool, OnceEverySlotIsBackTheNextAreCutInOrderAgain) {
    SlotPool pool(48, 4096);
    std::vector<void*> first;
    for (int i = 0; i < 300; ++i) first.push_back(pool.take());
    const std::size_t blocks = pool.blocks();
    for (std::size_t i = 1; i < first.size(); i += 2) pool.give(first[i]);
    void* reused = pool.take();
    EXPECT_EQ(reused, first[first.size() - 1]) << "a freed slot first while others are out";
    pool.give(reused);
    for (std::size_t i = 0; i < first.size(); i += 2) pool.give(first[i]);
    std::vector<void*> again;
    for (int i = 0; i < 300; ++i) again.push_back(pool.take());
    EXPECT_EQ(again, first);
    EXPECT_EQ(pool.blocks(), blocks);

    // A slot of another pool given here (a node freed on another thread) is no sign that
    // this pool's own are back.
    SlotPool other(48, 4096);
    void* mine = other.take();
    other.give(pool.take());
    EXPECT_NE(other.take(), mine);
    EXPECT_NE(other.take(), mine);
}

TEST(SlotPool, ABlockPastTheBudgetIsRefusedAndAPoolGivesItsBlocksBack) {
    BudgetGuard guard;
    const std::size_t before = memory_budget().used();
    {
        SlotPool pool(64, 8192);
        memory_budget().set_limit(before + 8192);
        for (int i = 0; i < 8192 / 64; ++i) pool.take();
        EXPECT_THROW(pool.take(), std::bad_alloc);
        EXPECT_EQ(memory_budget().used(), before + 8192);
    }
    EXPECT_EQ(memory_budget().used(), before);
}

// What the drawing's nodes take comes out of the budget and goes back with them.
TEST(NodePool, TheDrawingsObjectsAndPointsCountAgainstTheBudget) {
    BudgetGuard guard;
    RecordingReporter r;
    ProgramState state(r);
    Drawing d(state);
    object* o = append_new_object(d, kClassOutline);
    ASSERT_TRUE(o);
    memory_budget().set_limit(memory_budget().used() + (8 << 20));
    int points = 0;
    auto fill = [&] {
        for (;; ++points) add_point(o, points, 0, kPointVertex);
    };
    EXPECT_THROW(fill(), std::bad_alloc);
    EXPECT_GT(points, 1000);
    EXPECT_EQ(point_count(o), 0) << "999 or more";
    object* none = nullptr;
    for (int i = 0; i < 100000 && (none = append_new_object(d, kClassText)); ++i) {}
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(r.has("error", "Out of memory"));
    d.clear();
    memory_budget().set_limit(guard.old);
    EXPECT_TRUE(append_new_object(d, kClassOutline));
}

}  // namespace
}  // namespace kes
