// Grading tables: whatever the file holds, every record the reader keeps has a size of a
// layer, finite offsets and a name of at most 39 characters.
#include <cmath>
#include <cstdlib>

#include "commands/grading_table.h"
#include "fuzz_support.h"
#include "model/names.h"
#include "model/point.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kes::fuzz::QuietReporter reporter;
    kes::GradeTable table;
    kes::parse_grade_table(table, kes::fuzz::bytes_of(data, size), reporter);
    if (kes::char_count(table.description) > kes::kGradeNameChars) std::abort();
    for (const kes::Grading& g : table.records) {
        if (g.size < 0 || g.size >= kes::kSizeCount) std::abort();
        if (!std::isfinite(g.dx) || !std::isfinite(g.dy)) std::abort();
        if (kes::char_count(g.name) > kes::kGradeNameChars) std::abort();
    }
    return 0;
}
