#pragma once
// What the fuzz targets share: a reporter that keeps nothing, a run bounded the way the
// program bounds a run (steps per slice, slices, node depth, the memory budget), and the
// save-and-open-again check.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>
#include <functional>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "platform/memory_budget.h"
#include "platform/reporting.h"

namespace kes::fuzz {

using QuietReporter = SilentReporter;

inline std::string bytes_of(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// What the drawing of one input may take; far below a real run's, so that an input
// reaches its limit in a few milliseconds.
inline void bound_the_drawing() { memory_budget().set_limit(memory_budget().used() + (std::size_t{32} << 20)); }

// A batch session whose runs stop after about 4,000 steps, 2,000 calls deep or 16 MiB: an endless loop
// then costs a few milliseconds. Waiting (pause) is bounded by time instead, as the batch tool's
// --timeout bounds it: the session is told to stop once its input has had kMilliseconds.
struct BoundedSession {
    static constexpr std::chrono::milliseconds kMilliseconds{20};
    QuietReporter reporter;
    BatchSession session{reporter};
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kMilliseconds;
    BoundedSession() {
        session.should_stop = [this] { return std::chrono::steady_clock::now() > deadline; };
        session.limits.slice_steps = 500;
        session.limits.max_nodes = 20000;
        session.limits.max_call_depth = 2000;
        session.limits.builtin_steps = 20000;
        session.limits.memory_budget = std::size_t{16} << 20;
        bound_the_drawing();
    }
    static constexpr long long kSlices = 8;
    // Runs the bytes as a drawing file opens: main into an empty drawing.
    int open(std::string bytes, long long slices = kSlices) {
        session.world.clear_drawing();
        int r = session.run_text(std::move(bytes), "main", slices);
        session.drawing.modified = false;
        return r;
    }
};

inline std::optional<std::string> saved(BatchSession& s) {
    return native_drawing_text(s.drawing, NativeView{s.world.grid_shown(), s.world.origin().x, s.world.origin().y});
}

// Whether this process has not checked this saved text before. Most inputs of a run read
// to a drawing some earlier input read to, and the check depends on the text alone. A
// table of the texts' hashes, made once, so that no input allocates for it (libFuzzer
// takes an input that allocates more than it frees for a leak, and runs it again).
inline bool not_checked_before(const std::string& text) {
    static constexpr std::size_t kSlots = std::size_t{1} << 18;
    static std::vector<std::uint64_t> table(kSlots);
    static std::size_t used = 0;
    if (used > kSlots / 2) {
        std::fill(table.begin(), table.end(), 0);
        used = 0;
    }
    std::uint64_t h = std::hash<std::string>{}(text) | 1;  // 0 marks a free slot
    for (std::size_t i = h & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
        if (table[i] == h) return false;
        if (table[i] == 0) {
            table[i] = h;
            ++used;
            return true;
        }
    }
}

// Whatever a reader kept saves, and the saved file, opened as Open opens it, gives a
// drawing that saves to the same bytes.
inline void expect_saves_and_opens_again(const std::optional<std::string>& first) {
    if (!first) {
        std::fprintf(stderr, "a drawing that was read does not save\n");
        std::abort();
    }
    if (!not_checked_before(*first)) return;
    // A few bounded slices can build a drawing whose file, with no loops in it, takes more
    // steps to run: the saved file gets room in proportion to its size.
    BoundedSession again;
    const long long room = BoundedSession::kSlices + static_cast<long long>(first->size() / 50);
    const int r = again.open(*first, room);
    if (r == -1 || r == -3) return;
    std::optional<std::string> second = saved(again.session);
    if (r != 1 || !second || *second != *first) {
        std::fprintf(stderr, "save and open again differ (open answered %d)\n--- first ---\n%s\n--- second ---\n%s\n", r,
                     first->c_str(), second ? second->c_str() : "<nothing>");
        std::abort();
    }
}

}  // namespace kes::fuzz
