// The legacy text drawing reader: any bytes read without a crash or a leak; a failed read
// answered No leaves the drawing empty; whatever a read keeps saves and opens again.
#include <cstdlib>

#include "files/legacy_reader.h"
#include "fuzz_support.h"
#include "model/drawing.h"

namespace {

// "Display anyway?" answered as the input's last byte says.
class Answering : public kes::SilentReporter {
public:
    explicit Answering(bool yes) : yes_(yes) {}
    bool ask_yes_no(std::string_view) override { return yes_; }

private:
    bool yes_;
};

// What the view line and the V records set, kept for the save.
class KeptView : public kes::LegacyView {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kes::fuzz::bound_the_drawing();
    const bool yes = size > 0 && (data[size - 1] & 1) != 0;
    Answering r(yes);
    kes::ProgramState state(r);
    kes::Drawing d(state);
    KeptView view;
    const int ok = kes::read_legacy_text(d, view, kes::fuzz::bytes_of(data, size));
    if (ok != 1 && !yes && (d.first_object || d.first_symbol)) std::abort();
    if (d.first_object || d.first_symbol)
        kes::fuzz::expect_saves_and_opens_again(
            kes::native_drawing_text(d, kes::NativeView{view.grid, view.origin_x, view.origin_y}));
    return 0;
}
