#pragma once
// Growth gates: a case timed at four sizes, each four times the one before, in CPU time
// (best of several rounds), fails when the largest costs more than 6^3 times the smallest.
// A failed gate makes kes_bench exit non-zero; a case skipped for want of data or of an
// outside program does not.
#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <string>

namespace kes::bench {

// Marks the case as failed (it shows as an error) and remembers it for the exit status.
void fail_gate(benchmark::State& st, const std::string& label, const std::string& why);
// A case that did not do its work fails the run the same way; only a case without its data
// or its outside program is skipped instead.
void fail_case(benchmark::State& st, const std::string& why);
// The gates that failed, one line each; empty when none did.
const std::string& failed_gates();

// CPU seconds of this thread so far.
double cpu_seconds();

inline constexpr double kMaxGrowthPerStep = 6.0;

// One round at size n: builds what it needs, then answers the CPU seconds of the part
// being measured; a negative answer means the round did not do its work (the message
// says why).
using TimedRound = std::function<double(int n, std::string& failed)>;

// Runs `round` at each size `rounds` times, and more while the rounds of that size have
// taken less than a few hundredths of a second of CPU together, keeps the best, reports each size's time and
// the growth as counters, and fails the gate past kMaxGrowthPerStep per step over the
// three steps together. A round that fails fails the run. Answers the best times, or
// nothing when a round failed.
bool growth_case(benchmark::State& st, const char* label, const std::array<int, 4>& sizes, int rounds, const TimedRound& round,
                 std::array<double, 4>* best = nullptr);

}  // namespace kes::bench
