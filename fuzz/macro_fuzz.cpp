// The native/macro loader and interpreter: any bytes, run as a drawing file opens.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kes::fuzz::BoundedSession s;
    s.open(kes::fuzz::bytes_of(data, size));
    return 0;
}
