// Digit.cfg, the puck button table: a table that parses writes back to text that parses to
// the same table.
#include <cstdlib>

#include "fuzz_support.h"
#include "shell/digit_buttons.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kes::DigitButtons table;
    if (!kes::parse_digit_config(kes::fuzz::bytes_of(data, size), table.entries)) return 0;
    kes::DigitButtons again;
    if (!kes::parse_digit_config(table.text(), again.entries) || again.entries != table.entries) std::abort();
    return 0;
}
