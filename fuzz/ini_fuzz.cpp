// The INI reader: any text loads, answers lookups, and its own text reads back the same.
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = kes::fuzz::bytes_of(data, size);
    kes::ProfileFile p;
    p.load_text(text);
    (void)p.get("Kes Trune", "Units", ",,,");
    (void)p.find("kes trune", "DimSize");
    p.set("Kes Trune", "Units", "3");
    p.remove("Kes Trune", "TextSize");
    std::string once = p.text();
    kes::ProfileFile again;
    again.load_text(once);
    if (again.text() != once) std::abort();
    if (again.get("Kes Trune", "Units", "") != "3") std::abort();
    return 0;
}
