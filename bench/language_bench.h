#pragma once
// The macro interpreter against Lua 5.4 and CPython: seven programs, times and ratios.

namespace kes::bench {

// Prints the table; each time is the median of `rounds` rounds.
void run_language_table(int rounds = 5);

}  // namespace kes::bench
