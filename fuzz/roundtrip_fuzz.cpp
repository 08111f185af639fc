// Save, open, save: whatever a file builds, saving it and opening the saved file must give
// a drawing that saves to the very same bytes.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<std::string> first;
    {
        kes::fuzz::BoundedSession s;
        s.open(kes::fuzz::bytes_of(data, size));
        first = kes::fuzz::saved(s.session);
    }
    if (first) kes::fuzz::expect_saves_and_opens_again(first);
    return 0;
}
