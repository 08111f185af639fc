// The DXF reader: any bytes read without a crash, a hang or a leak, with every re-read
// pass, into a drawing that is then written as DXF again.
#include "files/dxf_reader.h"
#include "files/dxf_writer.h"
#include "fuzz_support.h"
#include "model/drawing.h"
#include "model/state.h"
#include "render/form_graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kes::fuzz::QuietReporter r;
    kes::ProgramState state(r);
    kes::Drawing d(state);
    // A bound far below the reader's own: a small nested file may still make millions of
    // points, correct but too slow for a fuzzing run's per-input limit.
    kes::read_dxf_data(d, kes::fuzz::bytes_of(data, size), 200000);
    kes::DrawView view(d);
    (void)kes::dxf_drawing_text(d, view);
    return 0;
}
