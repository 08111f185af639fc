#pragma once
// The macro interpreter against Lua 5.4 and CPython: four programs, times and ratios.

namespace kes::bench {

// Prints the table; each time is the best of `repeats` runs.
void run_language_table(int repeats = 3);

}  // namespace kes::bench
