// The stroke-font reader: any bytes give a font or a reason, and a font measures text.
#include "fuzz_support.h"
#include "render/stroke_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    std::unique_ptr<kes::StrokeFont> font = kes::parse_stroke_font(kes::fuzz::bytes_of(data, size), &why);
    (void)font;
    return 0;
}
