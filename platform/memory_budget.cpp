#include "platform/memory_budget.h"

#include <unistd.h>

#include <new>

namespace kes {

void MemoryBudget::charge(std::size_t bytes) {
    const std::size_t before = used_.fetch_add(bytes, std::memory_order_relaxed);
    if (before + bytes < before || before + bytes > limit()) {
        used_.fetch_sub(bytes, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
}

MemoryBudget& memory_budget() {
    static MemoryBudget budget;
    return budget;
}

std::size_t half_physical_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return std::size_t{1} << 30;
    return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(page);
}

namespace {

std::function<bool()>& stop_check() {
    static std::function<bool()> check;
    return check;
}

}  // namespace

void set_stop_check(std::function<bool()> check) { stop_check() = std::move(check); }

void check_stop() {
    const std::function<bool()>& check = stop_check();
    if (check && check()) throw RunStopped{};
}

}  // namespace kes
