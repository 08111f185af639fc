// The legacy text drawing reader: any bytes read without a crash or a leak; a failed read
// answered No leaves the drawing empty.
#include <cstdlib>

#include "files/legacy_reader.h"
#include "fuzz_support.h"
#include "model/drawing.h"
#include "model/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kes::fuzz::QuietReporter r;  // answers No to "Display anyway?"
    kes::ProgramState state(r);
    kes::Drawing d(state);
    kes::LegacyView view;
    const int ok = kes::read_legacy_text(d, view, kes::fuzz::bytes_of(data, size));
    if (ok != 1 && (d.first_object || d.first_symbol)) std::abort();
    return 0;
}
