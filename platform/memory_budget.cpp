/*
 * Counts the bytes a run makes against one process-wide limit, works that limit out from the
 * machine, the resource limits and the cgroup, and keeps the stop check and progress that long
 * reads go through. charge reserves first and takes the bytes back when they do not fit, so a
 * refused charge leaves the count as it found it. budget_for halves the smallest nonzero limit
 * that current_memory_limits gathers from sysconf, getrlimit and the cgroup files named in
 * /proc/self/cgroup. The stop check and the progress are function-local statics shared by every
 * caller in the process.
 */
#include "platform/memory_budget.h"

#include "platform/long_work.h"

#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

namespace kes {

void MemoryBudget::charge(std::size_t bytes) {
    // The add is one atomic step, so the check works on the total this call made. Example: limit
    // 100 and used 90, charge 20 gives before 90 and 110 > 100, so the 20 are taken back and
    // bad_alloc is thrown. The first test catches a sum that wraps past the largest size_t.
    const std::size_t before = used_.fetch_add(bytes, std::memory_order_relaxed);
    if (before + bytes < before || before + bytes > limit()) {
        used_.fetch_sub(bytes, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
}

MemoryBudget& memory_budget() {
    // Built on first use. Its limit starts at the largest size_t, so nothing is refused until
    // set_limit is called.
    static MemoryBudget budget;
    return budget;
}

// Zeros mean unset and are skipped. Example: physical 16 GiB and cgroup 4 GiB with the rest 0 give
// smallest 4 GiB and a budget of 2 GiB.
std::size_t budget_for(const MemoryLimits& limits) {
    std::size_t smallest = 0;
    for (std::size_t l : {limits.physical, limits.address_space, limits.data, limits.cgroup})
        if (l != 0 && (smallest == 0 || l < smallest)) smallest = l;
    // Nothing known: a gigabyte, as on the smallest machine the program runs on.
    return smallest == 0 ? std::size_t{1} << 30 : smallest / 2;
}

namespace {

// The number a limit file holds; 0 for "max", an empty file or anything else.
std::size_t read_limit_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char text[64] = {};
    // A file shorter than 63 bytes makes read fail but still counts its bytes. Only a file that
    // gave none, or could not be opened, answers 0 here. The last byte of text stays zero.
    if (!in.read(text, sizeof text - 1) && in.gcount() == 0) return 0;
    const char* end = text + in.gcount();
    while (end > text && (end[-1] == '\n' || end[-1] == '\r' || end[-1] == ' ')) --end;
    std::size_t value = 0;
    // The number must cover the whole trimmed text: "max" or "12k" gives 0.
    auto [at, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && at == end ? value : 0;
}

// The smallest limit of the group and of the groups above it, up to the mount's root.
std::size_t smallest_up_the_tree(const std::filesystem::path& mount, std::string_view group, const char* file) {
    // The group from /proc is absolute, e.g. "/user.slice/a"; relative_path drops its root so it
    // joins under the mount.
    std::filesystem::path rel = std::filesystem::path(group).relative_path().lexically_normal();
    for (const auto& part : rel)
        if (part == "..") return 0;  // never outside the mount
    // A group that normalizes to "." is the mount itself.
    if (rel == ".") rel.clear();
    // The mount's own limit counts too: in a container it is the container's group.
    std::size_t smallest = 0;
    // From the group up to the mount: rel "a/b" reads a/b, then a, then the mount, keeping the
    // smallest nonzero limit.
    for (;;) {
        std::error_code ec;
        const std::filesystem::path f = (rel.empty() ? mount : mount / rel) / file;
        // A group without the file, or a missing v1 mount, is passed over; ec keeps the test from
        // throwing.
        if (std::filesystem::is_regular_file(f, ec)) {
            const std::size_t l = read_limit_file(f);
            if (l != 0 && (smallest == 0 || l < smallest)) smallest = l;
        }
        if (rel.empty()) break;
        rel = rel.parent_path();
    }
    return smallest;
}

}  // namespace

std::size_t cgroup_memory_limit(const std::filesystem::path& proc_cgroup, const std::filesystem::path& cgroup_root) {
    std::ifstream in(proc_cgroup, std::ios::binary);
    std::string line;
    std::size_t smallest = 0;
    auto take = [&smallest](std::size_t l) {
        if (l != 0 && (smallest == 0 || l < smallest)) smallest = l;
    };
    for (int lines = 0; lines < 64 && std::getline(in, line); ++lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t a = line.find(':');
        // b is the second colon. A line with fewer than two is skipped, and everything after b is
        // the group, colons and all.
        const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string_view controllers = std::string_view(line).substr(a + 1, b - a - 1);
        const std::string_view group = std::string_view(line).substr(b + 1);
        // The v2 line is "0::/path": hierarchy 0 with no controllers.
        if (line.compare(0, a, "0") == 0 && controllers.empty()) {
            take(smallest_up_the_tree(cgroup_root, group, "memory.max"));
            continue;
        }
        // The v1 list is comma-separated, as "cpu,memory". Running to at == size checks the last
        // name, which has no comma after it, and at = size + 1 then ends the loop.
        for (std::size_t at = 0; at <= controllers.size();) {
            std::size_t comma = controllers.find(',', at);
            if (comma == std::string_view::npos) comma = controllers.size();
            if (controllers.substr(at, comma - at) == "memory")
                take(smallest_up_the_tree(cgroup_root / "memory", group, "memory.limit_in_bytes"));
            at = comma + 1;
        }
    }
    return smallest;
}

MemoryLimits current_memory_limits() {
    MemoryLimits l;
    // A failed sysconf answers -1, which leaves physical at 0.
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) l.physical = static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
    auto soft = [](int resource) -> std::size_t {
        ::rlimit r{};
        // Only the soft limit is read. Unlimited or a failed call counts as unset.
        if (::getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 0;
        return static_cast<std::size_t>(r.rlim_cur);
    };
    l.address_space = soft(RLIMIT_AS);
    l.data = soft(RLIMIT_DATA);
    l.cgroup = cgroup_memory_limit("/proc/self/cgroup", "/sys/fs/cgroup");
    return l;
}

std::size_t default_memory_budget() { return budget_for(current_memory_limits()); }

namespace {

// An empty function means no check is set. set_stop_check replaces it for the whole process.
std::function<bool()>& stop_check() {
    static std::function<bool()> check;
    return check;
}

WorkProgress& progress() {
    static WorkProgress p;
    return p;
}

}  // namespace

void set_stop_check(std::function<bool()> check) { stop_check() = std::move(check); }

void check_stop() {
    const std::function<bool()>& check = stop_check();
    if (check && check()) throw RunStopped{};
}

void check_stop(std::size_t done, std::size_t total) {
    // Progress is stored before the check, so after a stop work_progress still reports where the
    // read stood.
    progress() = {done, total};
    check_stop();
}

WorkProgress work_progress() { return progress(); }

void reset_work_progress() { progress() = {}; }

// Asks the same question as check_stop without throwing.
bool stop_wanted() {
    const std::function<bool()>& check = stop_check();
    return check && check();
}

}  // namespace kes
