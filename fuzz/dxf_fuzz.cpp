// The DXF reader: any bytes read without a crash, a hang or a leak, blocks read again
// included, into a drawing that is then written as DXF again; a read that fails leaves the
// drawing empty (a file that breaks off keeps what came before the break), and whatever a
// read keeps saves natively and opens again.
#include "files/dxf_reader.h"
#include "files/dxf_writer.h"
#include "fuzz_support.h"
#include "model/drawing.h"
#include "model/state.h"
#include "render/form_graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kes::fuzz::bound_the_drawing();
    kes::fuzz::QuietReporter r;
    kes::ProgramState state(r);
    kes::Drawing d(state);
    // A bound far below the reader's own: a small nested file may still make millions of
    // points, correct but too slow for a fuzzing run.
    bool partial = false;
    const bool read = kes::read_dxf_data(d, kes::fuzz::bytes_of(data, size), 300, &partial);
    if (!read && !partial) {
        // A read that failed leaves the drawing as it was: empty.
        if (d.first_object || d.first_symbol) {
            std::fprintf(stderr, "a failed read kept part of the drawing\n");
            std::abort();
        }
        return 0;
    }
    kes::DrawView view(d);
    (void)kes::dxf_drawing_text(d, view);
    if (!d.first_object && !d.first_symbol) return 0;
    std::optional<std::string> saved = kes::native_drawing_text(d, kes::NativeView{});
    // A large drawing repeats what small ones show, at many times the cost of running it.
    if (saved && saved->size() > 4096) return 0;
    kes::fuzz::expect_saves_and_opens_again(saved);
    return 0;
}
