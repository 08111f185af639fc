#include "model/node_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/memory_budget.h"

#if defined(__SANITIZE_ADDRESS__)
#define KES_NODE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KES_NODE_ASAN 1
#endif
#endif

#ifdef KES_NODE_ASAN
#include <sanitizer/asan_interface.h>
#define KES_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KES_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KES_POISON(p, n) ((void)(p), (void)(n))
#define KES_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kes {

namespace {

constexpr std::size_t kGrain = 16;
#ifdef KES_NODE_ASAN
// The checker's allocator puts red zones and a header around each node and keeps a shadow.
constexpr std::size_t kMallocOverhead = 64;
#else
constexpr std::size_t kMallocOverhead = 16;
#endif

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Blocks straight from the system, page-aligned; a block of a huge page's size is aligned
// to one and asks for it, so that a large drawing faults in 2 MiB at a time, not 4 KiB.
void* map_block(std::size_t bytes) {
    const bool huge = bytes % kHugePage == 0;
    const std::size_t span = huge ? bytes + kHugePage : bytes;
    void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (!huge) return p;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = round_up(start, kHugePage);
    if (aligned > start) ::munmap(p, aligned - start);
    if (const std::uintptr_t tail = start + span - (aligned + bytes); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

SlotPool::SlotPool(std::size_t slot_size, std::size_t block_bytes)
    : slot_(round_up(slot_size < sizeof(Free) ? sizeof(Free) : slot_size, kGrain)),
      block_bytes_(round_up(block_bytes < slot_ ? slot_ : block_bytes, 4096)) {}

SlotPool::~SlotPool() {
    for (void* b : blocks_) {
        KES_UNPOISON(b, block_bytes_);
        ::munmap(b, block_bytes_);
        memory_budget().release(block_bytes_);
    }
}

void* SlotPool::take() {
    if (free_) {
        Free* f = free_;
        KES_UNPOISON(f, slot_);
        free_ = f->next;
        ++taken_;
        return f;
    }
    if (next_ == end_) {
        if (!blocks_.empty() && block_ + 1 < blocks_.size()) {
            ++block_;
        } else {
            blocks_.reserve(blocks_.size() + 1);
            memory_budget().charge(block_bytes_);
            void* b = nullptr;
            try {
                b = map_block(block_bytes_);
            } catch (...) {
                memory_budget().release(block_bytes_);
                throw;
            }
            starts_.reserve(starts_.size() + 1);
            blocks_.push_back(b);
            starts_.insert(std::upper_bound(starts_.begin(), starts_.end(), static_cast<char*>(b)), static_cast<char*>(b));
            block_ = blocks_.size() - 1;
            KES_POISON(b, block_bytes_);
        }
        next_ = static_cast<char*>(blocks_[block_]);
        end_ = next_ + block_bytes_ / slot_ * slot_;
    }
    void* s = next_;
    next_ += slot_;
    ++cut_;
    ++taken_;
    KES_UNPOISON(s, slot_);
    return s;
}

void SlotPool::give(void* slot) noexcept {
    if (!slot) return;
    Free* f = static_cast<Free*>(slot);
    f->next = free_;
    free_ = f;
    KES_POISON(f, slot_);
    if (--taken_ == 0 && all_back()) {
        // Every slot is back: cut again from the first block, in address order.
        free_ = nullptr;
        block_ = 0;
        cut_ = 0;
        next_ = static_cast<char*>(blocks_[0]);
        end_ = next_ + block_bytes_ / slot_ * slot_;
    }
}

bool SlotPool::owns(const void* slot) const {
    const char* p = static_cast<const char*>(slot);
    auto it = std::upper_bound(starts_.begin(), starts_.end(), p);
    return it != starts_.begin() && p < *(it - 1) + block_bytes_;
}

bool SlotPool::all_back() {
    std::size_t mine = 0;
    for (Free* f = free_; f;) {
        KES_UNPOISON(f, sizeof(Free));
        Free* next = f->next;
        mine += owns(f);
        KES_POISON(f, sizeof(Free));
        f = next;
    }
    // Slots of other pools made the count reach 0 early: it goes on from the true one.
    taken_ = cut_ - mine;
    return taken_ == 0;
}

namespace {

// A node of its own allocation, counted with what the allocator adds to it.
void* charged_new(std::size_t size) {
    memory_budget().charge(size + kMallocOverhead);
    try {
        return ::operator new(size);
    } catch (...) {
        memory_budget().release(size + kMallocOverhead);
        throw;
    }
}

void charged_delete(void* p, std::size_t size) noexcept {
    ::operator delete(p);
    memory_budget().release(size + kMallocOverhead);
}

}  // namespace

#ifdef KES_NODE_ASAN

// Each node its own allocation.
void* allocate_node(std::size_t size) { return charged_new(size); }

void free_node(void* p, std::size_t size) noexcept {
    if (p) charged_delete(p, size);
}

#else

namespace {

constexpr std::size_t kClasses = 16;  // slots of 16 to 256 bytes

// One set of pools a thread, never destroyed: a node may outlive its thread's pools in
// a drawing that another thread still holds.
SlotPool* pools() {
    thread_local SlotPool* set = [] {
        auto* p = static_cast<SlotPool*>(::operator new(sizeof(SlotPool) * kClasses));
        for (std::size_t i = 0; i < kClasses; ++i) new (p + i) SlotPool((i + 1) * kGrain, kHugePage);
        return p;
    }();
    return set;
}

}  // namespace

void* allocate_node(std::size_t size) {
    const std::size_t c = (size + kGrain - 1) / kGrain;
    if (c == 0 || c > kClasses) return charged_new(size);
    return pools()[c - 1].take();
}

void free_node(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t c = (size + kGrain - 1) / kGrain;
    if (c == 0 || c > kClasses) {
        charged_delete(p, size);
        return;
    }
    pools()[c - 1].give(p);
}

#endif

}  // namespace kes
