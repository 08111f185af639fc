#pragma once
// Where the drawing's many small nodes (objects, their data, points) come from: slots of
// one size cut from blocks, so that reading a large file pays one allocation a block
// rather than one a node, and the nodes of an outline lie side by side. A block counts
// against the run's memory budget when it is taken; a freed slot waits for the next node
// of its size. Under AddressSanitizer every node is an allocation of its own, so the
// checker still sees each misuse and leak.
#include <cstddef>
#include <vector>

namespace kes {

// Both throw std::bad_alloc past the memory budget.
void* allocate_node(std::size_t size);
void free_node(void* p, std::size_t size) noexcept;

// Slots of one size, cut from blocks of `block_bytes` (rounded up to whole pages). Its
// blocks go back when the pool does. Once every slot is back (a drawing freed whole: New,
// Open, the end of a run), the next ones are cut from its first block again, in order, so
// that the nodes of the drawing made next lie side by side as they did the first time
// rather than in the order the last one was freed.
class SlotPool {
public:
    explicit SlotPool(std::size_t slot_size, std::size_t block_bytes = 64 * 1024);
    ~SlotPool();
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    void* take();
    void give(void* slot) noexcept;
    std::size_t blocks() const { return blocks_.size(); }
    std::size_t block_bytes() const { return block_bytes_; }

private:
    struct Free {
        Free* next;
    };
    std::size_t slot_;
    std::size_t block_bytes_;
    Free* free_ = nullptr;
    char* next_ = nullptr;  // the untouched rest of the newest block
    char* end_ = nullptr;
    std::size_t block_ = 0;  // the block next_ cuts from
    std::size_t cut_ = 0;    // slots cut since the blocks were last begun again
    std::size_t taken_ = 0;  // slots out, as the gives count them
    std::vector<void*> blocks_;
    std::vector<char*> starts_;  // the blocks by address

    bool owns(const void* slot) const;
    // True when every slot cut is on the free list: a slot of another thread's pool given
    // here counts in taken_ as one of this pool's, so the count alone cannot say.
    bool all_back();
};

// Base of a node type whose nodes come from the pools.
struct PooledNode {
    static void* operator new(std::size_t size) { return allocate_node(size); }
    static void operator delete(void* p, std::size_t size) noexcept { free_node(p, size); }
};

// The nodes of a list (model/lists.h) that a macro can grow without end, from the pools.
struct PooledNodes {
    static void* take(std::size_t size) { return allocate_node(size); }
    static void give(void* p, std::size_t size) noexcept { free_node(p, size); }
};

}  // namespace kes
