#include "macro/batch.h"

#include <cerrno>
#include <utility>

#include "macro/query_builtins.h"
#include "platform/numbers.h"
#include "platform/memory_budget.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "shell/engine.h"
#include "shell/typed_coordinates.h"

namespace kes {

namespace {

// Only a command picks up the request run_macro leaves; a batch run has none, so the
// call is refused rather than silently dropped.
Value refuse_outside_command(MacroClass& m, InternFunc&) { m.error(kErrNotAvailable); }

const BuiltinTable& batch_builtin_table() {
    static const BuiltinTable table = [] {
        BuiltinTable t = full_builtin_table();
        t.bind("run_macro", refuse_outside_command);
        return t;
    }();
    return table;
}

}  // namespace

BatchSession::BatchSession(Reporter& r)
    : reporter(r),
      state(r),
      drawing(state),
      shell(r),
      hooks(shell, drawing),
      world(drawing, &shell),
      table(batch_builtin_table()),
      host_(*this),
      runs_(macro_session, [this](GlobalScope* shared) {
          auto m = std::make_unique<MacroClass>(reporter, &host_, &table, shared);
          m->limits() = limits;
          return m;
      }) {
    shell.set_hooks(hooks);
    shell.queued_selection_empty = [this](TFunction& f) {
        reporter.refuse("The queued selection holds nothing for: " + f.Name, Shown::error);
    };
    shell.command_failed = [this](TFunction& f) { command_failed(f); };
}

// The run goes before the world it refers to.
BatchSession::~BatchSession() {
    runs_.reset(nullptr);
    run_.reset();
}

void BatchSession::Host::macro_started() {
    owner.drawing.modified = true;
    owner.shell.modified = true;
    discard_undo_record(owner.shell);
}

// An unknown name (or a batch without commands) is a macro error, not a call that did nothing.
bool BatchSession::Host::start_command(std::string_view name) {
    if (MacroCommandHost::start_command(name)) return true;
    owner.macro_session.shared_globals.reset();
    if (MacroClass* m = owner.runs_.top()) m->error(kErrNotAvailable);
    return false;
}

std::optional<XY> BatchSession::Host::scripted_point(std::string_view prompt) {
    for (;;) {
        if (owner.scripted_points.empty()) {
            std::string text = "No scripted point left for: ";
            text += prompt;
            owner.reporter.show_error(text);
            // Nobody answered: the run stops as if the user had cancelled.
            if (MacroClass* m = owner.runs_.top()) m->error(kErrUserCancel);
            return std::nullopt;
        }
        XY p = owner.scripted_points.front();
        owner.scripted_points.pop_front();
        // A click in the drawing area: snapped by the current mode, unless the mode takes it.
        owner.shell.raw_cursor = p;
        bool found = false;
        XY q = owner.shell.hooks().snap(p, found);
        if (!owner.snap_takes_click()) return q;
    }
}

bool BatchSession::snap_takes_click() {
    DrawingHooks* d = shell.drawing_hooks;
    return d && d->snap_takes_click();
}

// A macro's pick takes a queued set as the user's; a received program's pick is never the
// script's and ends with what its set holds.
bool BatchSession::Host::scripted_selection(MacroClass& m, SelectType& s) {
    if (m.drawing_program()) return false;
    const PassToFuncType* head = owner.shell.input_queue.front();
    if (!head || head->kind != PassToFuncType::kSelection) {
        owner.reporter.show_error("No scripted selection left for: get_user_selection");
        m.error(kErrUserCancel);
    }
    SelectType* source = pop_macro_input(owner.shell).selection;
    if (source && source != &s) s.preload(*source);
    return true;
}

void BatchSession::command_refused() {
    TFunction* f = current_command(shell);
    if (!f) {
        // A macro's own dialog or built-in: the macro hears a cancel and goes on, as in the
        // window, and the run fails when it ends, as after a failed run_macro.
        own_refusal_ = true;
        return;
    }
    refused_ = true;
    f->quiet = true;
    f->failed = true;
}

void BatchSession::command_failed(TFunction& f) {
    if (answered_no || f.nothing_to_do) return;
    command_refused();
    silent_failure_ = true;
}

bool BatchSession::drive_command() {
    TFunction* f = current_command(shell);
    if (!f) return true;
    // Nobody is there to pick: picking ends with what the set holds, and the step goes on.
    if (shell.active_selection) {
        cancel_step(shell);
        return true;
    }
    // A macro of the command (Macro, Open) runs its next slice on a mouse move.
    if (f->macro_running) {
        resend_mouse(shell);
        return true;
    }
    if (step::is_waiting_point(f->step_state)) {
        const PassToFuncType* head = shell.input_queue.front();
        std::string_view prompt = f->moving_prompt(step::point_index(f->step_state));
        std::string no_point = "No scripted point left for: ";
        no_point += prompt.empty() || prompt == "*" ? std::string_view(f->Name) : prompt;
        if (scripted_points.empty() && menu_item && head && head->kind == PassToFuncType::kText) {
            // taken off first: an item that ends the command empties the queue
            std::string item = shell.input_queue.pop()->queued_text.value_or(std::string());
            silent_failure_ = false;
            if (menu_item(item)) {
                // Done before enough points cancels the command: the point was what it lacked.
                if (refused_ && silent_failure_) {
                    refused_ = false;
                    reporter.refuse(no_point, Shown::error);
                    refused_ = true;
                }
                return true;
            }
        }
        if (scripted_points.empty()) {
            reporter.refuse(no_point, Shown::error);
            return false;
        }
        XY p = scripted_points.front();
        scripted_points.pop_front();
        // A click there, as the drawing area delivers it.
        mouse_move(shell, p.x, p.y);
        if (snap_takes_click()) return true;
        mouse_click(shell);
        parse_coordinates(shell, shell.typed_line);
        dispatch_input(shell, 0);
        return true;
    }
    reporter.refuse("No scripted input left for: " + f->Name, Shown::error);
    return false;
}

std::optional<XY> BatchSession::parse_point(std::string_view text) {
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::optional<double> x = parse_double(text.substr(0, comma));
    std::optional<double> y = parse_double(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return XY{*x, *y};
}

bool BatchSession::add_points_file(const std::filesystem::path& file) {
    std::optional<std::string> bytes = read_file(file, memory_budget().headroom());
    if (!bytes) {
        reporter.show_error("Can't read the points file " + file.string());
        return false;
    }
    // The lines are walked in place and the points counted against the budget: the file
    // may hold millions of lines.
    try {
        MemoryCharge text(bytes->size());
        BudgetVector<XY> points;
        int line_no = 0;
        for (std::size_t pos = 0; pos < bytes->size();) {
            const std::string_view line = take_line(*bytes, pos);
            ++line_no;
            std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string_view::npos || line[first] == '#') continue;
            std::optional<XY> p = parse_point(line);
            if (!p) {
                reporter.show_error(file.string() + " line " + format_int(line_no) +
                                    " is not a point x,y: " + std::string(line));
                return false;
            }
            points.push_back(*p);
        }
        scripted_points.insert(scripted_points.end(), points.begin(), points.end());
    } catch (const std::bad_alloc&) {
        reporter.show_error("Out of memory");
        return false;
    }
    return true;
}

int BatchSession::run_text(std::string bytes, std::string_view entry, long long max_slices) {
    return run_text_from(RunOrigin::batch_run, std::move(bytes), entry, max_slices);
}

int BatchSession::run_text_from(RunOrigin origin, std::string bytes, std::string_view entry, long long max_slices) {
    runs_.reset(nullptr);
    run_.reset();
    refused_ = false;
    macro_session.shared_globals.reset();
    own_refusal_ = false;
    run_ = std::make_unique<MacroClass>(reporter, &host_, &table);
    run_->limits() = limits;
    run_->set_origin(origin);
    runs_.reset(run_.get());
    runs_.carry_out_requests = carry_out_macro_calls;
    if (!run_->begin_text(std::move(bytes), entry)) return 0;
    int r = run_to_end(max_slices);
    runs_.drop_nested();
    refused_ = false;
    return r == 1 && (runs_.nested_failed() || own_refusal_) ? -2 : r;
}

int BatchSession::run_to_end(long long max_slices) {
    int r = -1;
    // Commands below this depth were running before the run began; they are not its own.
    const std::size_t base = shell.command_stack.count();
    for (long long i = 0; i < max_slices && r == -1; ++i) {
        if (should_stop && should_stop()) return -3;
        if (refused_) {
            if (drop_failed_run(base)) continue;
            return -2;
        }
        // As in the window, a run waits while a command it started is running.
        if (shell.command_stack.count() > base) {
            if (!drive_command()) {
                // Nobody can finish it: it is cancelled and the run stops, its reason last.
                command_refused();
                if (drop_failed_run(base)) continue;
                return -2;
            }
            continue;
        }
        r = runs_.top()->run_slice();
        // Nobody is there to pick: a set that waits for the user ends with what it holds.
        if (r == -1 && shell.active_selection) shell.active_selection->end_selection();
        r = runs_.after_slice(r);
    }
    if (refused_) {
        unwind_commands(base);
        return -2;
    }
    return r;
}

bool BatchSession::drop_failed_run(std::size_t base) {
    unwind_commands(base);
    if (!runs_.nested()) return false;
    // The caller goes on as in the window; the session reports the failure at the end.
    runs_.drop_top();
    refused_ = false;
    return true;
}

void BatchSession::unwind_commands(std::size_t base) {
    for (int n = 0; n < 8 && shell.command_stack.count() > base; ++n) cancel_step(shell);
    while (shell.command_stack.count() > base) end_command(shell, *current_command(shell));
}

bool BatchSession::hand_over_macro(const std::filesystem::path& file) {
    switch (runs_.hand_over(file, limits.max_macro_runs)) {
    case MacroRunStack::HandOver::ok: return true;
    case MacroRunStack::HandOver::too_deep:
        reporter.refuse("Too many macros running inside one another: " + file.string(), Shown::error);
        return false;
    case MacroRunStack::HandOver::not_loaded:
        // Read while the command runs, as the window's Macro reads it: the command's refusal,
        // not a failure after its "Done".
        command_refused();
        return false;
    }
    return false;
}

int BatchSession::run_file(const std::filesystem::path& file, std::string_view entry) {
    int err = 0;
    std::optional<std::string> bytes = read_file(file, memory_budget().headroom(), &err);
    if (!bytes) {
        if (err == ENOENT) reporter.refuse("Error - File not found");
        else if (err == EFBIG) out_of_memory(reporter);
        else reporter.refuse("Error:  Can't load file: " + read_failure_reason(err), Shown::message);
        return 0;
    }
    // The text stays in memory for the whole run.
    MemoryCharge text(bytes->size());
    return run_text(std::move(*bytes), entry);
}

int BatchSession::open_native(const std::filesystem::path& file) {
    int err = 0;
    std::optional<std::string> bytes = read_file(file, memory_budget().headroom(), &err);
    if (!bytes) {
        if (err == ENOENT) reporter.refuse("Error - File not found");
        else if (err == EFBIG) out_of_memory(reporter);
        else reporter.refuse("Error:  Can't load file: " + read_failure_reason(err), Shown::message);
        return 0;
    }
    run_.reset();
    world.clear_drawing();
    state.global.file_name = file.string();
    MemoryCharge text(bytes->size());
    int r = run_text_from(RunOrigin::batch_open, std::move(*bytes), "main");
    drawing.modified = false;
    shell.modified = false;
    world.drawing_renamed();
    return r;
}

}  // namespace kes
