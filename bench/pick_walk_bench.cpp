// Commands that walk the record of a large pick: Move and Rotate of many picked outlines,
// one mouse move of Move, and a seam allowance round a large outline, finished or
// cancelled at its dialog. Only the command's own work is timed; building the drawing and
// the pick's items is not. Each family reports its growth with the size.
#include <benchmark/benchmark.h>

#include "bench/growth.h"

#include <cmath>
#include <memory>
#include <vector>

#include "bench/command_program.h"
#include "commands/seam_allowance.h"
#include "shell/engine.h"
#include "tests/commands/command_fixture.h"

namespace {

using namespace kes;

// n outlines of three points, side by side.
void triangles(bench::CommandProgram& p, int n) {
    for (int i = 0; i < n; ++i) {
        object* o = append_new_object(p.drawing, kClassOutline);
        double x = (i % 256) * 2.0, y = (i / 256) * 2.0;
        point* after = add_point(o, x, y, kPointVertex);
        after = add_point(o, x + 1, y, kPointVertex, after);
        add_point(o, x, y + 1, kPointVertex, after);
    }
}

// A picked set of every object, queued for the next command as a macro's sel_push does.
struct QueuedPick {
    SelectObj sel;
    bench::CommandProgram& p;
    explicit QueuedPick(bench::CommandProgram& prog) : sel(prog.ctx, prog.drawing, FuncOptions{}), p(prog) {
        for (object* o = p.drawing.first_object; o; o = o->next()) sel.toggle(o, nullptr, false, 0, {}, false);
        p.ctx.input_queue.push_selection(p.ctx.selection_handles.add(&sel));
    }
    ~QueuedPick() {
        p.ctx.selection_handles.remove(&sel);
        sel.clear(false);
    }
};

// A click at a point, and a number typed on the prompt line, as the window delivers them.
void click(ShellContext& ctx, double x, double y) {
    mouse_move(ctx, x, y);
    mouse_click(ctx);
    dispatch_input(ctx, 0);
}
void typed(ShellContext& ctx, const char* text) {
    ctx.typed_line = text;
    mouse_click(ctx);
    dispatch_input(ctx, 2);
    ctx.typed_line.clear();
}

// The first outline starts at the origin.
bool moved(const bench::CommandProgram& p, double dx) {
    const object* first = p.drawing.first_object;
    return first && std::fabs(first->first_point()->x() - dx) < 1e-9;
}

// Times one command over n picked outlines, each round on a fresh drawing: its start and
// `input`, not the building of the drawing. `done` says whether it did its work.
template <class Input, class Done>
void time_picked_command(benchmark::State& st, const char* name, Input input, Done done, const char* failed) {
    const int n = static_cast<int>(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        auto p = std::make_unique<bench::CommandProgram>();
        triangles(*p, n);
        {
            QueuedPick pick(*p);
            st.ResumeTiming();
            start_command(p->ctx, *p->ctx.registry.find(name));
            input(*p);
            st.PauseTiming();
        }
        if (current_command(p->ctx) || !done(*p, n)) {
            kes::bench::fail_case(st, failed);
            break;
        }
        p.reset();
        st.ResumeTiming();
    }
    st.SetComplexityN(n);
}

void BM_MovePickedOutlines(benchmark::State& st) {
    time_picked_command(
        st, "MOVE",
        [](bench::CommandProgram& p) {
            click(p.ctx, 0, 0);
            click(p.ctx, 3, 0);
        },
        [](const bench::CommandProgram& p, int) { return moved(p, 3); }, "Move did not move the outlines");
}
BENCHMARK(BM_MovePickedOutlines)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();

// One mouse move while Move drags 16,000 outlines: each move sets every item from its copy.
void BM_MoveSelectionStep(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    auto p = std::make_unique<bench::CommandProgram>();
    triangles(*p, n);
    QueuedPick pick(*p);
    start_command(p->ctx, *p->ctx.registry.find("MOVE"));
    click(p->ctx, 0, 0);
    if (!current_command(p->ctx)) kes::bench::fail_case(st, "Move did not wait for its destination");
    double dx = 0;
    for (auto _ : st) {
        dx += 0.25;
        mouse_move(p->ctx, dx, 0);
    }
    if (!moved(*p, dx)) kes::bench::fail_case(st, "the mouse move did not move the outlines");
    cancel_step(p->ctx);
    st.SetComplexityN(n);
}
BENCHMARK(BM_MoveSelectionStep)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_RotatePickedOutlines(benchmark::State& st) {
    time_picked_command(
        st, "ROTATE",
        [](bench::CommandProgram& p) {
            click(p.ctx, 0, 0);
            typed(p.ctx, "90");
        },
        [](const bench::CommandProgram& p, int n) {
            // A quarter turn about the origin takes (x, y) to (-y, x).
            const point* q = p.drawing.last_object->first_point();
            const double y = 2.0 * ((n - 1) / 256);
            return std::fabs(q->x() + y) <= 1e-9;
        },
        "Rotate did not turn the outlines");
}
BENCHMARK(BM_RotatePickedOutlines)->Arg(16000)->Unit(benchmark::kMillisecond);

// Round an n-point outline with half of it picked, from the command's start: the pick of
// the run and its record, the dialog, and either the whole allowance and the commit, or
// the cancel that restores the run.
void seam_round(benchmark::State& st, bool done) {
    const int n = static_cast<int>(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        auto f = std::make_unique<testing::CommandFixture>();
        ScriptedSeamDialog seam;
        f->env.seam_dialog = &seam;
        if (done) seam.answers.push_back(ScriptedSeamDialog::answer("0.5", SeamAllowanceForm::kDoneClosed));
        object* o = append_new_object(f->drawing, kClassOutline);
        point* after = nullptr;
        std::vector<XY> at;
        for (int i = 0; i < n; ++i) {
            double a = 2 * kPi * i / n;
            at.push_back({50 * std::cos(a), 50 * std::sin(a) + 2 * std::sin(9 * a)});
            after = add_point(o, at.back().x, at.back().y, kPointVertex, after);
        }
        st.ResumeTiming();
        f->start("SeamAllowance");
        f->click(at[0].x, at[0].y);
        f->drv.esc();
        f->click(at[n / 2].x, at[n / 2].y);
        f->drv.esc();
        f->drv.move(at[n / 2].x, at[n / 2].y);
        st.PauseTiming();
        const auto objects = f->objects();
        int made = 0;
        for (const point* q = objects.size() == 2 ? objects[1]->first_point() : nullptr; q; q = q->next) ++made;
        int kept = 0;
        for (const point* q = o->first_point(); q; q = q->next) ++kept;
        if (done ? made != n : (objects.size() != 1 || kept != n || f->drv.top())) {
            kes::bench::fail_case(st, done ? "no seam allowance round the piece" : "the cancel did not restore the piece");
            break;
        }
        f.reset();
        st.ResumeTiming();
    }
    st.SetComplexityN(n);
}

void BM_SeamAllowanceDone(benchmark::State& st) { seam_round(st, true); }
void BM_SeamAllowanceCancelled(benchmark::State& st) { seam_round(st, false); }
BENCHMARK(BM_SeamAllowanceDone)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SeamAllowanceCancelled)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
