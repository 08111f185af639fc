// Save, open, save: whatever a file builds, saving it and opening the saved file must give
// a drawing that saves to the very same bytes.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "files/native_writer.h"
#include "fuzz_support.h"

namespace {

std::optional<std::string> saved(kes::BatchSession& s) {
    kes::NativeView view{s.world.grid_shown(), s.world.origin().x, s.world.origin().y};
    return kes::native_drawing_text(s.drawing, view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<std::string> first;
    {
        kes::fuzz::BoundedSession s;
        s.open(kes::fuzz::bytes_of(data, size));
        first = saved(s.session);
    }
    if (!first) return 0;
    // A few bounded slices can build a drawing whose file, with no loops in it, takes more
    // steps to run: the saved file gets room in proportion to its size.
    kes::fuzz::BoundedSession again;
    long long room = kes::fuzz::BoundedSession::kSlices + static_cast<long long>(first->size() / 200);
    int r = again.open(*first, room);
    if (r == -1) return 0;
    std::optional<std::string> second = saved(again.session);
    if (r != 1 || !second || *second != *first) {
        std::fprintf(stderr, "round trip differs (open answered %d)\n--- first ---\n%s\n--- second ---\n%s\n", r,
                     first->c_str(), second ? second->c_str() : "<nothing>");
        std::abort();
    }
    return 0;
}
