#pragma once
// A program with the draft and general commands and nothing on screen, for benchmarks that
// run commands on large drawings: value dialogs answer from a list, every question yes.
#include <cmath>
#include <string>
#include <vector>

#include "commands/command_env.h"
#include "commands/draft_functions.h"
#include "commands/general_functions.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "shell/command_modules.h"
#include "shell/engine.h"
#include "shell/selection.h"
#include "shell/selection_hooks.h"

namespace kes::bench {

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

struct CommandProgram {
    FieldReporter reporter;
    ProgramState state{reporter};
    Drawing drawing{state};
    ShellContext ctx{reporter};
    SelectionHooks hooks{ctx, drawing};
    NullScreen screen;
    CommandEnv env{ctx, drawing, state, screen, nullptr, nullptr, nullptr};
    CommandModules modules;
    TDraftFunctions draft{env};
    TGeneralFunctions general{env};
    CommandProgram() {
        ctx.set_hooks(hooks);
        draft.install(modules);
        general.install(modules);
        modules.register_all(ctx.registry);
    }
    // A closed ring of n points around (cx, cy), with an arrow on every (n / arrows)-th
    // point (none for 0).
    object* ring(int n, int arrows, double cx = 0, double cy = 0, double r = 20) {
        object* o = append_new_object(drawing, kClassOutline);
        point* after = nullptr;
        for (int i = 0; i < n; ++i) {
            double a = 2 * kPi * i / n;
            after = add_point(o, cx + r * std::cos(a), cy + r * std::sin(a) + 0.05 * r * std::sin(7 * a), kPointVertex,
                              after);
            if (arrows > 0 && i % (n / arrows) == 0) {
                after->data->new_arrow(0.1 * std::cos(a), 0.1 * std::sin(a), "G", reporter);
                after->arrow()->set(5, 0.2 * std::cos(a), 0.2 * std::sin(a));
            }
        }
        return o;
    }
    // Runs the command (by its upper-case name) on a queued selection of the objects (none:
    // a command without one).
    void run(const char* name, const std::vector<object*>& objects) {
        SelectObj sel(ctx, drawing, FuncOptions{});
        for (object* o : objects) sel.toggle(o, nullptr, false, 0, {}, false);
        if (!objects.empty()) ctx.input_queue.push_selection(ctx.selection_handles.add(&sel));
        start_command(ctx, *ctx.registry.find(name));
        ctx.selection_handles.remove(&sel);
        sel.clear(false);
    }
};

}  // namespace kes::bench
