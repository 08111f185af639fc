// Macros that walk, pick and edit the points of a large drawing, and drawings of deeply
// nested groups made, saved and opened again. Each case runs at four
// sizes, each four times the one before, and ends in its growth (bench/growth.h); walking
// N points also costs at most twice what making them costs in the same session.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench/growth.h"
#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/reporting.h"

namespace {

namespace fs = std::filesystem;
using kes::bench::cpu_seconds;
using kes::bench::growth_case;

// Each size is four times the one before, so the largest is 64 times the smallest. The gate allows
// 6^3 = 216 times the time, which linear work (about 64) passes and quadratic work (about 4096)
// does not.
constexpr std::array<int, 4> kPoints = {4000, 16000, 64000, 256000};
// This is a minimum: growth_case keeps running more rounds of a size while they total under 0.04 s
// of CPU, up to 200.
constexpr int kRounds = 3;

// Replaces every "$N" with the size. The search starts over each time, and this is safe because a
// number never contains "$N". For example, "while (i < $N)" at 4000 becomes "while (i < 4000)".
std::string with_n(const char* program, int n) {
    std::string s = program;
    for (std::size_t at; (at = s.find("$N")) != std::string::npos;) s.replace(at, 2, std::to_string(n));
    return s;
}

// Each run_text is given a whole program, so every program text starts with these declarations.
// Results are read back by name with global() after the run.
const char* const kGlobals =
    "\nobject o, o2;\npoint p, q, p2;\nselection s;\ndouble i, j, k, x, n;\n";

// One open outline of N points along the x axis.
const char* const kMakeOutline =
    "main()\n{\n o = newobject(\"POLY\");\n i = 0;\n"
    " while (i < $N) {\n  addpoint(i, 0, \"LINE\");\n  i = i + 1;\n }\n}\n";

// Runs one program on the session; its CPU seconds, or -1 with the reason.
double timed_run(kes::BatchSession& session, const std::string& program, std::string& failed) {
    // Only the run itself is timed, so building the text before it and checking the result after
    // it stay outside the measurement.
    const double t0 = cpu_seconds();
    const int r = session.run_text(program);
    const double t = cpu_seconds() - t0;
    // Any result other than 1 counts as a failure, and the code goes into the message.
    if (r != 1) {
        failed = "the macro stopped: " + std::to_string(r);
        return -1;
    }
    return t;
}

// Reads the first element of a global from the last run. The -1 for a missing name never equals
// any of the counts or sums these cases expect.
double global(kes::BatchSession& session, const char* name) {
    kes::Variable* v = session.last_run()->find_global(name);
    return v ? v->elems[0].num : -1;
}

// Counts by following `next` from the first point; a null object counts 0.
int chain_length(const kes::object* o) {
    int n = 0;
    for (const kes::point* p = o ? o->first_point() : nullptr; p; p = p->next) ++n;
    return n;
}

// A macro over one outline of N points made by a macro before it; `check` says whether
// the macro did its work. Only the second macro is timed.
template <class Check>
double outline_round(int n, const char* program, std::string& failed, Check check) {
    // Each round uses a fresh session and reporter, so every size starts from an empty drawing.
    kes::RecordingReporter r;
    kes::BatchSession session(r);
    // The outline is made in the same session first but is not timed; a failure there fails the
    // round with its own message.
    if (timed_run(session, std::string(kGlobals) + with_n(kMakeOutline, n), failed) < 0) return -1;
    const double t = timed_run(session, std::string(kGlobals) + with_n(program, n), failed);
    if (t < 0) return -1;
    // The check runs after the timing, so its own walk of the points costs nothing in the result.
    if (!check(session, n)) {
        failed = "the macro did not do its work";
        return -1;
    }
    return t;
}

// The points sit at x = 0 to N-1, so a full walk sums N(N-1)/2, which is 7,998,000 at 4000.
const char* const kWalk =
    "main()\n{\n o = first_obj();\n p = first_point(o);\n x = 0;\n"
    " while (p != 0) {\n  x = x + pointx(p);\n  p = next_point(p);\n }\n}\n";

// Walking costs at most twice the making of the same points, in the same session.
void BM_MacroWalkOutlinePoints(benchmark::State& st) {
    // `walk` receives the best walk time of each size from growth_case. `make` keeps the best
    // making time of each size over that size's rounds.
    std::array<double, 4> walk{};
    std::map<int, double> make;
    const bool grew_ok = growth_case(
        st, "MacroWalkOutlinePoints", kPoints, kRounds,
        [&](int n, std::string& failed) {
            kes::RecordingReporter r;
            kes::BatchSession session(r);
            const double m = timed_run(session, std::string(kGlobals) + with_n(kMakeOutline, n), failed);
            if (m < 0) return -1.0;
            const double t = timed_run(session, std::string(kGlobals) + kWalk, failed);
            if (t < 0) return -1.0;
            // The product is taken in double because at 256000 it is about 6.6e10, past the int
            // range.
            if (global(session, "x") != static_cast<double>(n) * (n - 1) / 2) {
                failed = "the walk did not visit every point";
                return -1.0;
            }
            auto it = make.find(n);
            if (it == make.end() || m < it->second) make[n] = m;
            return t;
        },
        &walk);
    // The comparison is skipped when the growth gate or a round failed, since the best times are
    // then incomplete.
    if (!grew_ok || make.size() != kPoints.size()) return;
    double worst = 0;
    // The ratio is taken per size from the two best times, and the worst one counts. For example,
    // a 3 ms walk over a 2 ms make gives 1.5, which passes.
    for (std::size_t i = 0; i < kPoints.size(); ++i) worst = std::max(worst, walk[i] / make[kPoints[i]]);
    st.counters["walk_over_make"] = worst;
    if (worst > 2.0) {
        char why[120];
        std::snprintf(why, sizeof why, "walking cost %.2f times making the points (at most 2)", worst);
        kes::bench::fail_gate(st, "MacroWalkOutlinePoints", why);
    }
}
// growth_case sets the iteration time to the best round of the largest size, and that is the time
// reported here.
BENCHMARK(BM_MacroWalkOutlinePoints)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Every point of every object: N points in outlines of eight.
void BM_MacroWalkEveryObjectsPoints(benchmark::State& st) {
    // N/8 outlines of eight points, outline j at y = j. Every size divides by 8, so the walk must
    // count exactly N.
    const char* const make =
        "main()\n{\n j = 0;\n while (j < $N / 8) {\n  newobject(\"POLY\");\n  k = 0;\n"
        "  while (k < 8) {\n   addpoint(k, j, \"LINE\");\n   k = k + 1;\n  }\n  j = j + 1;\n }\n}\n";
    const char* const walk =
        "main()\n{\n n = 0;\n o = first_obj();\n while (o != 0) {\n  p = first_point(o);\n"
        "  while (p != 0) {\n   n = n + 1;\n   p = next_point(p);\n  }\n  o = next_obj(o);\n }\n}\n";
    growth_case(st, "MacroWalkEveryObjectsPoints", kPoints, kRounds, [&](int n, std::string& failed) {
        kes::RecordingReporter r;
        kes::BatchSession session(r);
        if (timed_run(session, std::string(kGlobals) + with_n(make, n), failed) < 0) return -1.0;
        const double t = timed_run(session, std::string(kGlobals) + walk, failed);
        // The count is checked only after a run that succeeded; otherwise t is already -1 and
        // keeps the message timed_run gave.
        if (t >= 0 && global(session, "n") != n) {
            failed = "the walk did not visit every point";
            return -1.0;
        }
        return t;
    });
}
BENCHMARK(BM_MacroWalkEveryObjectsPoints)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Every point moves by 0.5. Only the last point is checked: it started at N-1 and must be exactly
// N-0.5, which a double holds exactly.
void BM_MacroSetXOfEveryPoint(benchmark::State& st) {
    const char* const program =
        "main()\n{\n o = first_obj();\n p = first_point(o);\n"
        " while (p != 0) {\n  set_x(p, pointx(p) + 0.5);\n  p = next_point(p);\n }\n}\n";
    growth_case(st, "MacroSetXOfEveryPoint", kPoints, kRounds, [&](int n, std::string& failed) {
        return outline_round(n, program, failed, [](kes::BatchSession& s, int m) {
            const kes::object* o = s.drawing.first_object;
            return o && o->last_point()->x() == m - 0.5;
        });
    });
}
BENCHMARK(BM_MacroSetXOfEveryPoint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// `n` is reset before the second loop, so the final value counts the passes of loop_sel over the
// selection, not the select calls.
void BM_MacroSelectEveryPoint(benchmark::State& st) {
    const char* const program =
        "main()\n{\n o = first_obj();\n s = newselection(\"POINT\");\n p = first_point(o);\n n = 0;\n"
        " while (p != 0) {\n  select(s, o, p);\n  n = n + 1;\n  p = next_point(p);\n }\n"
        " n = 0;\n while (loop_sel(s)) n = n + 1;\n}\n";
    growth_case(st, "MacroSelectEveryPoint", kPoints, kRounds, [&](int n, std::string& failed) {
        return outline_round(n, program, failed,
                             [](kes::BatchSession& s, int m) { return global(s, "n") == m; });
    });
}
BENCHMARK(BM_MacroSelectEveryPoint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Each pass steps two points and removes the first of them: q is the odd point and p moves on to
// the next even one. After N/2 passes, N/2 points remain, at x = 0, 2, 4 and so on. On the last
// pass p becomes 0.
void BM_MacroRemoveEveryOtherPoint(benchmark::State& st) {
    const char* const program =
        "main()\n{\n o = first_obj();\n p = first_point(o);\n i = 0;\n"
        " while (i < $N / 2) {\n  q = next_point(p);\n  p = next_point(q);\n  remove_point(o, q);\n"
        "  i = i + 1;\n }\n}\n";
    growth_case(st, "MacroRemoveEveryOtherPoint", kPoints, kRounds, [&](int n, std::string& failed) {
        return outline_round(n, program, failed,
                             [](kes::BatchSession& s, int m) { return chain_length(s.drawing.first_object) == m / 2; });
    });
}
BENCHMARK(BM_MacroRemoveEveryOtherPoint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Every other point taken out and put back where it was.
void BM_MacroInsertEveryOtherPoint(benchmark::State& st) {
    // Each removed point is kept with the point that followed it. The round passes only if the
    // points end in x order 0 to N-1, so each one must land back right before its recorded
    // follower. The last follower is 0.
    const char* const program =
        "point taken[$N], at[$N];\n"
        "main()\n{\n o = first_obj();\n p = first_point(o);\n i = 0;\n"
        " while (i < $N / 2) {\n  q = next_point(p);\n  p = next_point(q);\n  taken[i] = q;\n  at[i] = p;\n"
        "  remove_point(o, q);\n  i = i + 1;\n }\n"
        " i = 0;\n while (i < $N / 2) {\n  insert_point(taken[i], o, at[i]);\n  i = i + 1;\n }\n}\n";
    growth_case(st, "MacroInsertEveryOtherPoint", kPoints, kRounds, [&](int n, std::string& failed) {
        return outline_round(n, program, failed, [](kes::BatchSession& s, int m) {
            const kes::object* o = s.drawing.first_object;
            int i = 0;
            for (const kes::point* p = o ? o->first_point() : nullptr; p; p = p->next, ++i)
                if (p->x() != i) return false;
            return i == m;
        });
    });
}
BENCHMARK(BM_MacroInsertEveryOtherPoint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The loop is counted by i rather than by testing p, so it takes exactly N steps back and must
// give the same N(N-1)/2 sum as the forward walk.
void BM_MacroWalkPointsBackwards(benchmark::State& st) {
    const char* const program =
        "main()\n{\n o = first_obj();\n p = last_point(o);\n x = 0;\n i = 0;\n"
        " while (i < $N) {\n  x = x + pointx(p);\n  p = prev_point(o, p);\n  i = i + 1;\n }\n}\n";
    growth_case(st, "MacroWalkPointsBackwards", kPoints, kRounds, [&](int n, std::string& failed) {
        return outline_round(n, program, failed, [](kes::BatchSession& s, int m) {
            return global(s, "x") == static_cast<double>(m) * (m - 1) / 2;
        });
    });
}
BENCHMARK(BM_MacroWalkPointsBackwards)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- nested groups ----

constexpr std::array<int, 4> kLevels = {1000, 4000, 16000, 64000};

// Two outlines grouped N times.
const char* const kGroupNTimes =
    "main()\n{\n o = newobject(\"POLY\");\n addpoint(0, 0, \"LINE\");\n addpoint(1, 0, \"LINE\");\n"
    " addpoint(0, 1, \"LINE\");\n o2 = newobject(\"POLY\");\n addpoint(2, 0, \"LINE\");\n"
    " addpoint(3, 0, \"LINE\");\n addpoint(2, 1, \"LINE\");\n s = newselection(\"OBJECT\");\n"
    " select(s, o);\n select(s, o2);\n i = 0;\n while (i < $N) {\n  group(s);\n  i = i + 1;\n }\n}\n";

// A randomly named file in the temporary folder, removed when the round that made it ends; a
// failed removal is ignored.
struct TempFile {
    fs::path path;
    explicit TempFile(const char* ext) {
        std::random_device rd;
        path = fs::temp_directory_path() / ("kes-groups-bench-" + std::to_string(rd()) + ext);
    }
    ~TempFile() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

// Exactly two objects are required before the second is reached through next(), and each must
// report `levels` from group_count.
bool nested(const kes::Drawing& d, int levels) {
    const kes::object* o = d.first_object;
    return d.object_count() == 2 && kes::group_count(o) == levels && kes::group_count(o->next()) == levels;
}

void BM_NestedGroupsMadeAndSaved(benchmark::State& st) {
    growth_case(st, "NestedGroupsMadeAndSaved", kLevels, kRounds, [](int n, std::string& failed) {
        kes::RecordingReporter r;
        kes::BatchSession session(r);
        TempFile file(".kes");
        // Here both the grouping macro and the save are timed together.
        const double t0 = cpu_seconds();
        const int ran = session.run_text(std::string(kGlobals) + with_n(kGroupNTimes, n));
        const int saved = kes::save_native_drawing(session.drawing, kes::NativeView{}, file.path);
        const double t = cpu_seconds() - t0;
        if (ran != 1 || saved != kes::kWriteDone || !nested(session.drawing, n)) {
            failed = "not made or not saved";
            return -1.0;
        }
        return t;
    });
}
BENCHMARK(BM_NestedGroupsMadeAndSaved)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NestedGroupsOpenedAgain(benchmark::State& st) {
    // One saved file per size is made on the first round of that size and reused by the later
    // rounds, so only the opening is timed. The files are removed when this map goes away at the
    // end of the case.
    std::map<int, std::unique_ptr<TempFile>> files;
    growth_case(st, "NestedGroupsOpenedAgain", kLevels, kRounds, [&](int n, std::string& failed) {
        std::unique_ptr<TempFile>& file = files[n];
        if (!file) {
            file = std::make_unique<TempFile>(".kes");
            kes::RecordingReporter r;
            kes::BatchSession session(r);
            if (session.run_text(std::string(kGlobals) + with_n(kGroupNTimes, n)) != 1 ||
                kes::save_native_drawing(session.drawing, kes::NativeView{}, file->path) != kes::kWriteDone) {
                failed = "not made or not saved";
                return -1.0;
            }
        }
        // Opening goes into a fresh empty session, so the check for exactly two objects sees only
        // what the file brought.
        kes::RecordingReporter r;
        kes::BatchSession session(r);
        const double t0 = cpu_seconds();
        const int opened = session.open_native(file->path);
        const double t = cpu_seconds() - t0;
        if (opened != 1 || !nested(session.drawing, n)) {
            failed = "not opened again with every level";
            return -1.0;
        }
        return t;
    });
}
BENCHMARK(BM_NestedGroupsOpenedAgain)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
