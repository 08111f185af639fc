#include "bench/growth.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kes::bench {

namespace {
std::string& failures() {
    static std::string text;
    return text;
}
}  // namespace

void fail_gate(benchmark::State& st, const std::string& label, const std::string& why) {
    failures() += label + ": " + why + "\n";
    st.SkipWithError(why.c_str());
}

void fail_case(benchmark::State& st, const std::string& why) {
    failures() += why + "\n";
    st.SkipWithError(why.c_str());
}

const std::string& failed_gates() { return failures(); }

namespace {

// A size is timed over at least this much CPU, in as many rounds as that takes (within
// the bound): a round of a fraction of a millisecond is otherwise at the mercy of one
// interrupt or one cache eviction by whatever else runs on the machine.
constexpr double kMinTimedSeconds = 0.04;
constexpr int kMaxRounds = 200;

}  // namespace

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool growth_case(benchmark::State& st, const char* label, const std::array<int, 4>& sizes, int rounds, const TimedRound& round,
                 std::array<double, 4>* best_out) {
    std::array<double, 4> best{};
    for (auto _ : st) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            best[i] = std::numeric_limits<double>::infinity();
            double timed = 0;
            for (int r = 0; r < rounds || (timed < kMinTimedSeconds && r < kMaxRounds); ++r) {
                std::string failed;
                const double t = round(sizes[i], failed);
                if (t < 0) {
                    // A round that did not do its work fails the run like a gate.
                    fail_gate(st, label, failed);
                    return false;
                }
                best[i] = std::min(best[i], t);
                timed += t;
            }
        }
        st.SetIterationTime(best[3]);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) st.counters["ms_" + std::to_string(sizes[i])] = best[i] * 1e3;
    const double growth = best[3] / std::max(best[0], 1e-9);
    st.counters["growth"] = growth;
    st.counters["per_step"] = std::cbrt(growth);
    if (best_out) *best_out = best;
    const double limit = std::pow(kMaxGrowthPerStep, 3);
    if (growth > limit) {
        char why[240];
        std::snprintf(why, sizeof why, "grew %.0f times from %d to %d (at most %.0f): %.3g, %.3g, %.3g, %.3g ms", growth,
                      sizes[0], sizes[3], limit, best[0] * 1e3, best[1] * 1e3, best[2] * 1e3, best[3] * 1e3);
        fail_gate(st, label, why);
        return false;
    }
    return true;
}

}  // namespace kes::bench
