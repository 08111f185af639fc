// Operations a pattern maker runs on a whole marker or a long digitized outline, each at
// three sizes: every one should take about twice as long for twice the drawing.
#include <benchmark/benchmark.h>

#include "bench/growth.h"

#include <memory>
#include <vector>

#include "bench/command_program.h"
#include "commands/seam_allowance.h"
#include "tests/commands/command_fixture.h"

namespace {

using kes::bench::CommandProgram;

// Pieces of 50 points with two arrows each, side by side.
std::vector<kes::object*> pieces(CommandProgram& p, int count, int points = 50, int arrows = 2) {
    std::vector<kes::object*> out;
    for (int i = 0; i < count; ++i) out.push_back(p.ring(points, arrows, 50.0 * (i % 20), 50.0 * (i / 20)));
    return out;
}

// Grade of many pieces into 24 sizes, from the queued selection to the last copy.
void BM_GradePiecesInto24Sizes(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        auto p = std::make_unique<CommandProgram>();
        std::vector<kes::object*> all = pieces(*p, n);
        p->reporter.answers = {"24", "1"};
        st.ResumeTiming();
        p->run("GRADE", all);
        st.PauseTiming();
        if (p->drawing.object_count() != 25 * n) kes::bench::fail_case(st, "Grade did not make 24 copies of each");
        p.reset();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_GradePiecesInto24Sizes)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);

// Erase of every outline of the drawing, and the Undo that brings them back.
void erase_or_undo(benchmark::State& st, bool undo) {
    const int n = static_cast<int>(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        auto p = std::make_unique<CommandProgram>();
        std::vector<kes::object*> all = pieces(*p, n, 8, 0);
        if (undo) p->run("ERASE", all);
        st.ResumeTiming();
        if (undo) p->run("UNDO", {});
        else p->run("ERASE", all);
        st.PauseTiming();
        if (p->drawing.object_count() != (undo ? n : 0)) kes::bench::fail_case(st, "not erased or not back");
        p.reset();
        st.ResumeTiming();
    }
}
void BM_EraseOutlines(benchmark::State& st) { erase_or_undo(st, false); }
void BM_UndoEraseOutlines(benchmark::State& st) { erase_or_undo(st, true); }
BENCHMARK(BM_EraseOutlines)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoEraseOutlines)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Objects taken into a selection one by one.
void BM_SelectObjects(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    CommandProgram p;
    std::vector<kes::object*> all = pieces(p, n, 8, 0);
    for (auto _ : st) {
        kes::SelectObj sel(p.ctx, p.drawing, kes::FuncOptions{});
        for (kes::object* o : all) sel.toggle(o, nullptr, false, 0, {}, false);
        st.PauseTiming();
        if (sel.items.count() != all.size()) kes::bench::fail_case(st, "not all selected");
        sel.clear(false);
        st.ResumeTiming();
    }
}
BENCHMARK(BM_SelectObjects)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Seam Allowance's pick of a run of n points (half an outline of 2n): from the command's
// start to the dialog that follows the second pick.
void BM_SeamPickRun(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        auto f = std::make_unique<kes::testing::CommandFixture>();
        kes::ScriptedSeamDialog seam;
        f->env.seam_dialog = &seam;
        // The dialog that follows the pick ends the timing.
        int picked = 0;
        bool timing = true;
        seam.answers.push_back([&](kes::SeamAllowanceForm& form) {
            st.PauseTiming();
            timing = false;
            for (const kes::point* q = f->drawing.first_object->first_point(); q; q = q->next)
                if (q->data->test(kes::kSelectionBits)) ++picked;
            return kes::ScriptedSeamDialog::answer("0.5", kes::SeamAllowanceForm::kContinue)(form);
        });
        kes::object* o = kes::append_new_object(f->drawing, kes::kClassOutline);
        kes::point* after = nullptr;
        std::vector<kes::XY> at;
        for (int i = 0; i < 2 * n; ++i) {
            double a = kes::kPi * i / n;
            at.push_back({50 * std::cos(a), 50 * std::sin(a) + 2 * std::sin(9 * a)});
            after = kes::add_point(o, at.back().x, at.back().y, kes::kPointVertex, after);
        }
        st.ResumeTiming();
        f->start("SeamAllowance");
        f->click(at[0].x, at[0].y);
        f->drv.esc();
        f->click(at[n].x, at[n].y);
        f->drv.esc();
        if (timing) st.PauseTiming();
        st.counters["picked"] = picked;
        f.reset();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_SeamPickRun)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
