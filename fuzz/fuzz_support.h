#pragma once
// What the fuzz targets share: a reporter that keeps nothing, and a run bounded the way the
// program bounds a run (steps per slice, slices, node depth, the memory budget).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "macro/batch.h"
#include "platform/reporting.h"

namespace kes::fuzz {

using QuietReporter = SilentReporter;

inline std::string bytes_of(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A batch session whose runs stop after about 100,000 steps, 2,000 calls deep or 64 MiB.
struct BoundedSession {
    QuietReporter reporter;
    BatchSession session{reporter};
    BoundedSession() {
        session.limits.slice_steps = 5000;
        session.limits.max_nodes = 20000;
        session.limits.max_call_depth = 2000;
        session.limits.builtin_steps = 200000;
        session.limits.memory_budget = std::size_t{64} << 20;
    }
    static constexpr long long kSlices = 20;
    // Runs the bytes as a drawing file opens: main into an empty drawing.
    int open(std::string bytes, long long slices = kSlices) {
        session.world.clear_drawing();
        int r = session.run_text(std::move(bytes), "main", slices);
        session.drawing.modified = false;
        return r;
    }
};

}  // namespace kes::fuzz
