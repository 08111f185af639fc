// Number, length and coordinate parsers: any text gives a value or a refusal, never a
// crash, and a number that parses survives being written and read again.
#include <cmath>
#include <cstdlib>

#include "fuzz_support.h"
#include "model/lengths.h"
#include "platform/numbers.h"
#include "shell/typed_coordinates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = kes::fuzz::bytes_of(data, size);
    if (std::optional<double> d = kes::parse_double(text)) {
        std::optional<double> back = kes::parse_double(kes::format_general(*d, 17));
        if (std::isfinite(*d) && (!back || *back != *d)) std::abort();
        // What the user is shown reads back the same, and stays short.
        const std::string shown = kes::format_decimal(*d);
        back = kes::parse_double(shown);
        if (!back || *back != *d || shown.size() > 26) std::abort();
    }
    (void)kes::parse_int(text);
    (void)kes::leading_double(text);
    (void)kes::leading_int(text);
    double len = kes::parse_length(text);
    (void)kes::parse_number_or_length(text);
    for (int units = 0; units <= 4; ++units) (void)kes::format_length(len, units);
    kes::XY last{1, 2};
    for (bool metric : {false, true}) (void)kes::parse_coordinates(text, kes::XY{3, 4}, last, metric);
    return 0;
}
