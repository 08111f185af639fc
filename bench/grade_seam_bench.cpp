// Grading a 10,000-point piece with four arrows into 24 sizes through the Grade command,
// from the queued pick to the last copy in the drawing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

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

// Answers every value dialog from a fixed list of texts.
class FieldReporter : public Reporter {
public:
    std::vector<std::string> answers;
    void show_prompt(std::string_view) override {}
    void append_prompt(std::string_view) override {}
    void show_error(std::string_view) override {}
    void show_message(std::string_view) override {}
    bool ask_yes_no(std::string_view) override { return true; }
    YesNoCancel ask_yes_no_cancel(std::string_view) override { return YesNoCancel::yes; }
    bool edit_fields(FieldForm& form) override {
        for (std::size_t i = 0; i < form.fields.size() && i < answers.size(); ++i) form.fields[i].text = answers[i];
        return true;
    }
};

class NullScreen : public CommandScreen {
public:
    void xor_object(object&) override {}
    void xor_object_from(object&, point&) override {}
    void xor_arrow_line(XY, XY, double, int, int) override {}
};

struct Program {
    FieldReporter reporter;
    ProgramState state{reporter};
    Drawing drawing{state};
    ShellContext ctx{reporter};
    SelectionHooks hooks{ctx, drawing};
    NullScreen screen;
    CommandEnv env{ctx, drawing, state, screen, nullptr, nullptr, nullptr};
    CommandModules modules;
    TDraftFunctions draft{env};
    Program() {
        ctx.set_hooks(hooks);
        draft.install(modules);
        modules.register_all(ctx.registry);
    }
    // A closed ring of n points, with an arrow on every (n / arrows)-th point.
    object* ring(int n, int arrows) {
        object* o = append_new_object(drawing, kClassOutline);
        point* after = nullptr;
        for (int i = 0; i < n; ++i) {
            double a = 2 * kPi * i / n;
            after = add_point(o, 20 * std::cos(a), 20 * std::sin(a) + std::sin(7 * a), kPointVertex, after);
            if (i % (n / arrows) == 0) {
                after->data->new_arrow(0.1 * std::cos(a), 0.1 * std::sin(a), "G", reporter);
                after->arrow()->set(5, 0.2 * std::cos(a), 0.2 * std::sin(a));
            }
        }
        return o;
    }
    // Runs the command on a queued selection of the object.
    void run(const char* name, object* o) {
        SelectObj sel(ctx, drawing, FuncOptions{});
        sel.toggle(o, nullptr, false, 0, {}, false);
        ctx.input_queue.push_selection(ctx.selection_handles.add(&sel));
        start_command(ctx, *ctx.registry.find(name));
        ctx.selection_handles.remove(&sel);
        sel.clear(false);
    }
};

void BM_Grade10kPointsInto24Sizes(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        auto p = std::make_unique<Program>();
        object* o = p->ring(10000, 4);
        p->reporter.answers = {"24", "1"};
        st.ResumeTiming();
        p->run("GRADE", o);
        benchmark::DoNotOptimize(p->drawing.first_object);
        st.PauseTiming();
        if (p->drawing.object_count() != 25) st.SkipWithError("Grade did not make 24 copies");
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
            st.SkipWithError("no seam allowance around the piece");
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
