#pragma once
// What one run of the program may take: the memory of everything it makes (the drawing's
// objects and points, what a reader holds, the text of the file read) and when a long
// read must give up. Both belong to the process, as its memory and its signals do: the
// program's start sets them (the window half of the memory the process may have, the
// batch tool that or its --memory-limit), and nothing is bounded until it does.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kes {

class MemoryBudget {
public:
    std::size_t limit() const { return limit_.load(std::memory_order_relaxed); }
    void set_limit(std::size_t bytes) { limit_.store(bytes, std::memory_order_relaxed); }
    std::size_t used() const { return used_.load(std::memory_order_relaxed); }
    // What may still be charged.
    std::size_t headroom() const {
        const std::size_t l = limit(), u = used();
        return u < l ? l - u : 0;
    }
    // Counts the bytes, or throws std::bad_alloc (counting nothing) when they do not fit.
    void charge(std::size_t bytes);
    void release(std::size_t bytes) noexcept { used_.fetch_sub(bytes, std::memory_order_relaxed); }

private:
    std::atomic<std::size_t> limit_{static_cast<std::size_t>(-1)};
    std::atomic<std::size_t> used_{0};
};

MemoryBudget& memory_budget();

// A standard allocator whose blocks count against the budget (what the allocator adds to
// each block counted with it): for a container that grows with what a run makes.
template <class T>
struct BudgetAllocator {
    using value_type = T;
    BudgetAllocator() = default;
    template <class U>
    BudgetAllocator(const BudgetAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        memory_budget().charge(bytes + 16);
        try {
            return static_cast<T*>(::operator new(bytes));
        } catch (...) {
            memory_budget().release(bytes + 16);
            throw;
        }
    }
    void deallocate(T* p, std::size_t n) noexcept {
        memory_budget().release(n * sizeof(T) + 16);
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const BudgetAllocator<U>&) const noexcept { return true; }
};

// The standard containers on that allocator.
template <class T>
using BudgetVector = std::vector<T, BudgetAllocator<T>>;
template <class K>
using BudgetSet = std::unordered_set<K, std::hash<K>, std::equal_to<K>, BudgetAllocator<K>>;
template <class K, class V>
using BudgetMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, BudgetAllocator<std::pair<const K, V>>>;

// Bytes held for as long as the charge lives (a file's text while it is read).
class MemoryCharge {
public:
    explicit MemoryCharge(std::size_t bytes) : bytes_(bytes) { memory_budget().charge(bytes); }
    ~MemoryCharge() { memory_budget().release(bytes_); }
    MemoryCharge(const MemoryCharge&) = delete;
    MemoryCharge& operator=(const MemoryCharge&) = delete;

private:
    std::size_t bytes_;
};

// What bounds the memory of this process, each in bytes, 0 where nothing is set: the
// machine's physical memory, the address-space and data limits (RLIMIT_AS, RLIMIT_DATA)
// and the memory limit of its cgroup.
struct MemoryLimits {
    std::size_t physical = 0;
    std::size_t address_space = 0;
    std::size_t data = 0;
    std::size_t cgroup = 0;
};

// Half of the smallest limit that is set: the program runs out of its budget before it
// runs out of memory.
std::size_t budget_for(const MemoryLimits& limits);

// The smallest memory limit of the cgroups that `proc_cgroup` (the format of
// /proc/self/cgroup) names, found under `cgroup_root` where the hierarchies are mounted:
// `memory.max` of v2, `memory.limit_in_bytes` of the v1 memory hierarchy, of the group
// itself and of every group above it. 0 when none is set or none can be read.
std::size_t cgroup_memory_limit(const std::filesystem::path& proc_cgroup, const std::filesystem::path& cgroup_root);

// The limits of this process as they stand now.
MemoryLimits current_memory_limits();

// budget_for(current_memory_limits()): the budget of the window and of the batch tool.
std::size_t default_memory_budget();

// Thrown out of a long read when the run has been told to stop (a time limit, a signal);
// whoever set the check catches it.
struct RunStopped {};

// The question a long read asks as it goes; none set, nothing stops.
void set_stop_check(std::function<bool()> check);
// Throws RunStopped when the check says stop.
void check_stop();

}  // namespace kes
