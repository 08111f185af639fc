// Cut and join of two overlapping outlines of n points each (straight segments and
// quarter arcs), beside the union of the same polygons (arcs as their chords) by an
// independent polygon clipper as the reference.
#include <benchmark/benchmark.h>

#include "bench/growth.h"
#include <clipper.hpp>

#include <cmath>
#include <vector>

#include "model/cut_join.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "model/state.h"
#include "platform/reporting.h"

namespace {

class QuietReporter : public kes::Reporter {
public:
    void show_prompt(std::string_view) override {}
    void append_prompt(std::string_view) override {}
    void show_error(std::string_view) override {}
    void show_message(std::string_view) override {}
    bool ask_yes_no(std::string_view) override { return true; }
    kes::YesNoCancel ask_yes_no_cancel(std::string_view) override { return kes::YesNoCancel::yes; }
};

struct Sink : kes::CreatedObjectSink {
    std::vector<kes::object*> created;
    void add_created(kes::object* o) override { created.push_back(o); }
};

struct Pt {
    double x, y;
    char kind;
};

// A wavy ring of n points around (cx, 0); every fourth point starts a quarter arc whose
// corner bulges outwards.
std::vector<Pt> ring(int n, double cx, int waves, double phase) {
    std::vector<Pt> out;
    auto at = [&](int i, double bulge) {
        double t = kes::kTwoPi * i / n;
        double r = 10.0 * (1.0 + 0.15 * std::sin(waves * t + phase)) + bulge;
        return Pt{cx + r * std::cos(t), r * std::sin(t), kes::kPointVertex};
    };
    for (int i = 0; i < n; ++i) {
        Pt p = at(i, i % 4 == 1 ? 0.05 : 0.0);
        if (i % 4 == 0 && i + 2 < n) p.kind = kes::kPointArcStart;
        if (i % 4 == 1 && i + 1 < n) p.kind = kes::kPointCorner;
        out.push_back(p);
    }
    return out;
}

// The same outline with every arc as its 12 chords.
ClipperLib::Path chords(const std::vector<Pt>& pts) {
    ClipperLib::Path path;
    auto add = [&](double x, double y) {
        path.push_back({static_cast<ClipperLib::cInt>(std::llround(x * 1e9)),
                        static_cast<ClipperLib::cInt>(std::llround(y * 1e9))});
    };
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Pt& p = pts[i];
        if (p.kind == kes::kPointCorner) continue;
        add(p.x, p.y);
        if (p.kind != kes::kPointArcStart) continue;
        const Pt& c = pts[(i + 1) % n];
        const Pt& e = pts[(i + 2) % n];
        kes::ArcFrame f({p.x, p.y}, {c.x, c.y}, {e.x, e.y});
        for (int j = 1; j <= 11; ++j) {
            double t = (12 - j) * kes::kPi / 24.0;
            kes::XY q = f.map(-std::cos(t), -std::sin(t));
            add(q.x, q.y);
        }
    }
    return path;
}

struct Scene {
    QuietReporter reporter;
    kes::ProgramState state{reporter};
    kes::Drawing drawing{state};
    std::vector<Pt> pa, pb;
    kes::object* a = nullptr;
    kes::object* b = nullptr;

    explicit Scene(int n) : pa(ring(n, 0.0, 17, 0.0)), pb(ring(n, 6.0, 23, 1.0)) {
        a = make(pa);
        b = make(pb);
    }
    kes::object* make(const std::vector<Pt>& pts) {
        kes::object* o = kes::append_new_object(drawing, 'P');
        kes::point* last = nullptr;
        for (const Pt& p : pts) last = kes::add_point(o, p.x, p.y, p.kind, last);
        return o;
    }
};

// Times `make` (the pieces into its sink, `expected` its answer) over the scene; the
// pieces are freed outside the timing. Counts the pieces of the last run.
template <class Make>
void time_pieces(benchmark::State& st, Scene& s, int expected, const char* failed, Make make) {
    std::size_t pieces = 0;
    for (auto _ : st) {
        Sink sink;
        if (make(sink) != expected) {
            kes::bench::fail_case(st, failed);
            break;
        }
        pieces = sink.created.size();
        st.PauseTiming();
        for (kes::object* o : sink.created) kes::destroy_object(s.drawing, o);
        st.ResumeTiming();
    }
    st.counters["pieces"] = static_cast<double>(pieces);
}

void run(benchmark::State& st, char mode) {
    Scene s(static_cast<int>(st.range(0)));
    time_pieces(st, s, 1, "cut_join failed", [&](Sink& sink) { return kes::cut_join(s.a, s.b, mode, &sink); });
}

void BM_CutJoin_Join(benchmark::State& st) { run(st, 'J'); }
void BM_CutJoin_Cut(benchmark::State& st) { run(st, 'C'); }

void BM_Clipper_Union(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    ClipperLib::Path a = chords(ring(n, 0.0, 17, 0.0)), b = chords(ring(n, 6.0, 23, 1.0));
    std::size_t paths = 0;
    for (auto _ : st) {
        ClipperLib::Clipper clipper;
        clipper.AddPath(a, ClipperLib::ptSubject, true);
        clipper.AddPath(b, ClipperLib::ptClip, true);
        ClipperLib::Paths solution;
        clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        paths = solution.size();
        benchmark::DoNotOptimize(solution);
    }
    st.counters["pieces"] = static_cast<double>(paths);
}

BENCHMARK(BM_CutJoin_Join)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clipper_Union)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutJoin_Cut)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// An open line of n segments along x, gently waving, cut by a zig-zag of n / 2 teeth
// that crosses it once per tooth.
void BM_CutWithPolyline(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Scene s(4);
    kes::destroy_object(s.drawing, s.a);
    kes::destroy_object(s.drawing, s.b);
    std::vector<Pt> line, zig;
    for (int i = 0; i <= n; ++i)
        line.push_back({i * 0.1, 0.05 * std::sin(i * 0.7), i == n ? kes::kPointOpen : kes::kPointVertex});
    const int teeth = n / 2;
    for (int i = 0; i <= teeth; ++i)
        zig.push_back({(i + 0.5) * 0.2 - 0.05, i % 2 ? 1.0 : -1.0, i == teeth ? kes::kPointOpen : kes::kPointVertex});
    s.a = s.make(line);
    s.b = s.make(zig);
    time_pieces(st, s, 12, "cut_with_polyline failed",
                [&](Sink& sink) { return kes::cut_with_polyline('C', s.a, s.b, &sink); });
}
BENCHMARK(BM_CutWithPolyline)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
