// Grading a 10,000-point piece with four arrows into 24 sizes through the Grade command,
// from the queued pick to the last copy in the drawing.
#include <benchmark/benchmark.h>

#include "bench/growth.h"

#include <cmath>
#include <memory>

#include "bench/command_program.h"
#include "commands/command_env.h"
#include "commands/draft_functions.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "shell/command_modules.h"
#include "shell/engine.h"
#include "shell/selection.h"
#include "shell/selection_hooks.h"

namespace {

using namespace kes;

using Program = kes::bench::CommandProgram;

void BM_Grade10kPointsInto24Sizes(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        auto p = std::make_unique<Program>();
        object* o = p->ring(10000, 4);
        p->reporter.answers = {"24", "1"};
        st.ResumeTiming();
        p->run("GRADE", {o});
        benchmark::DoNotOptimize(p->drawing.first_object);
        st.PauseTiming();
        if (p->drawing.object_count() != 25) kes::bench::fail_case(st, "Grade did not make 24 copies");
        p.reset();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_Grade10kPointsInto24Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

// A seam allowance around a 10,000-point outline. `with_pick` times from the first click
// of the pick of a 5,000-point run; otherwise the pick is made first and the timed part
// is the input that completes it: the dialog, the offset of every point, the closing and
// the commit.
#include "commands/seam_allowance.h"
#include "tests/commands/command_fixture.h"

namespace {

void seam_around(benchmark::State& st, bool with_pick) {
    const int n = 10000;
    for (auto _ : st) {
        st.PauseTiming();
        auto f = std::make_unique<kes::testing::CommandFixture>();
        kes::ScriptedSeamDialog seam;
        f->env.seam_dialog = &seam;
        seam.answers.push_back(kes::ScriptedSeamDialog::answer("0.5", kes::SeamAllowanceForm::kDoneClosed));
        kes::object* o = kes::append_new_object(f->drawing, kes::kClassOutline);
        kes::point* after = nullptr;
        std::vector<kes::XY> at;
        for (int i = 0; i < n; ++i) {
            double a = 2 * kes::kPi * i / n;
            at.push_back({50 * std::cos(a), 50 * std::sin(a) + 2 * std::sin(9 * a)});
            after = kes::add_point(o, at.back().x, at.back().y, kes::kPointVertex, after);
        }
        if (with_pick) st.ResumeTiming();
        f->start("SeamAllowance");
        f->click(at[0].x, at[0].y);
        f->drv.esc();
        f->click(at[n / 2].x, at[n / 2].y);
        f->drv.esc();
        if (!with_pick) st.ResumeTiming();
        f->drv.move(at[n / 2].x, at[n / 2].y);
        st.PauseTiming();
        int made = 0;
        for (const kes::point* p = f->objects().size() == 2 ? f->objects()[1]->first_point() : nullptr; p; p = p->next)
            ++made;
        if (made != n) {
            kes::bench::fail_case(st, "no seam allowance around the piece");
            break;
        }
        f.reset();
        st.ResumeTiming();
    }
}

void BM_SeamAllowanceAround10kPoints(benchmark::State& st) { seam_around(st, false); }
void BM_SeamAllowanceAround10kPointsWithThePick(benchmark::State& st) { seam_around(st, true); }
BENCHMARK(BM_SeamAllowanceAround10kPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeamAllowanceAround10kPointsWithThePick)->Unit(benchmark::kMillisecond);

}  // namespace
