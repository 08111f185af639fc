#include "shell/engine.h"

#include <new>

#include "platform/long_work.h"
#include "platform/reporting.h"
#include "shell/icon_list.h"
#include "shell/typed_coordinates.h"

namespace kes {

namespace {

bool on_top(const ShellContext& ctx, const TFunction& f) { return current_command(ctx) == &f; }

void say(ShellContext& ctx, const TFunction& f, std::string_view text) {
    if (!f.quiet && !text.empty()) ctx.reporter.show_prompt(text);
}

// Destroys the set of a pick step; the drawing must not go on pointing at it.
void drop_selection(ShellContext& ctx, SelBackup& sb) {
    if (sb.selection && ctx.active_selection == sb.selection.get()) ctx.active_selection = nullptr;
    sb.selection.reset();
}

void finish(ShellContext& ctx, TFunction& f) {
    f.CleanUp();
    end_command(ctx, f);
    say(ctx, f, kCommandPrompt);
}

bool error_path(ShellContext& ctx, TFunction& f);

// A cancel of the engine is a failure to whoever listens; the listener tells apart a No
// or a Cancel it answered itself.
void failed(ShellContext& ctx, TFunction& f) {
    if (ctx.command_failed) ctx.command_failed(f);
}

// Moves to the next entry of the step table; an index outside the table reads as the
// error path.
void next_entry(TFunction& f) {
    int code = (f.step_index >= 0 && f.step_index < kStepTableSize) ? f.steps[static_cast<size_t>(f.step_index)]
                                                                     : step::kErrorRequested;
    ++f.step_index;
    f.step_state = static_cast<std::int8_t>(code);
}

// At a pick step, only a selection or an ask-the-user entry is taken; points and texts
// stay for the dialog that will want them. Returns the queued set, or null to ask the user.
SelectType* queued_selection(ShellContext& ctx) {
    const PassToFuncType* head = ctx.input_queue.front();
    if (!head) return nullptr;
    if (head->kind == PassToFuncType::kSelection) {
        MacroInput in = pop_macro_input(ctx);
        return in.selection;
    }
    if (head->kind == PassToFuncType::kAsk) ctx.input_queue.pop();
    return nullptr;
}

// The work of reaching a new step: prompts, and the queue or the user for a pick step.
// True when the step is to be run at once with the current input.
bool enter_step(ShellContext& ctx, TFunction& f) {
    int s = f.step_state;
    if (step::is_waiting_point(s)) {
        say(ctx, f, f.moving_prompt(step::point_index(s)));
        return true;
    }
    if (!step::is_pick(s)) return true;
    int i = step::pick_index(s);
    SelBackup& sb = f.sel[static_cast<size_t>(i)];
    if (SelectType* source = queued_selection(ctx)) {
        bool took = false;
        if (sb.selection) took = source != sb.selection.get() ? sb.selection->preload(*source) : source->has_items();
        if (!took && ctx.queued_selection_empty) ctx.queued_selection_empty(f);
        return true;
    }
    if (!sb.selection) {
        say(ctx, f, f.sel_prompt(i));
        return true;  // nothing to pick with: the step fails at once
    }
    // A command without a prompt of its own shows its selection's.
    if (!f.sel_prompt(i).empty()) say(ctx, f, f.sel_prompt(i));
    else if (!f.quiet) sb.selection->prompt();
    sb.selection->set_ui_mode();
    ctx.active_selection = sb.selection.get();
    sb.selection->input_step();
    return false;
}

// True when the loop is to run the new step now.
bool advance(ShellContext& ctx, TFunction& f) {
    next_entry(f);
    if (!on_top(ctx, f)) {
        f.step_entry_pending = true;
        return false;
    }
    return enter_step(ctx, f);
}

// Handlers report through the error flag; the recovery byte decides what follows.
// True when the loop is to run the next step now.
bool error_path(ShellContext& ctx, TFunction& f) {
    f.Error();
    switch (f.recovery) {
    case 0:
        failed(ctx, f);
        say(ctx, f, effective_prompt(f.ErrorPrompt, kDefaultErrorPrompt));
        cancel_command(ctx, f);
        finish(ctx, f);
        return false;
    case 1:
        say(ctx, f, effective_prompt(f.DonePrompt, kDefaultDonePrompt));
        // Finishing keeps the command's work, so the drawing has changed as on done.
        if (f.ChangedWhenDone) ctx.modified = true;
        f.Done();
        commit_command(ctx, f);
        finish(ctx, f);
        return false;
    case 2:
        // Going on as if the step had succeeded: its error is spent.
        f.error = false;
        return advance(ctx, f);
    default:
        finish(ctx, f);
        return false;
    }
}

// True when the loop is to go on.
bool run_pick(ShellContext& ctx, TFunction& f, int i) {
    SelBackup& sb = f.sel[static_cast<size_t>(i)];
    if (!sb.selection || !sb.selection->has_items()) return error_path(ctx, f);
    std::unique_ptr<BackupType> record = sb.selection->make_backup(true);
    if (!record) {
        sb.selection->clear(true);
        drop_selection(ctx, sb);
        return error_path(ctx, f);
    }
    // A cancel replaces what this record saved by its copies; the drawing's record must
    // then know which copied points are the ones it names.
    if (ctx.undo_record) record->note_counterparts(*ctx.undo_record);
    sb.backup = std::move(record);
    ctx.reporter.cursor_busy();
    if (i == 0) f.SelOneOp();
    else if (i == 1) f.SelTwoOp();
    else f.SelThreeOp();
    ctx.reporter.cursor_normal();
    if (f.error) return error_path(ctx, f);
    return advance(ctx, f);
}

bool run_point_input(ShellContext& ctx, TFunction& f, int n, int kind, double x, double y) {
    char key = ctx.typed_line.empty() ? '\0' : ctx.typed_line.front();
    bool processed = false;
    f.Accel(n, key, processed);
    if (processed) {
        f.error = false;
        return advance(ctx, f);
    }
    switch (kind) {
    case kInputPoint:
        f.Input(n, x, y);
        break;
    case kInputTyped:
        if (f.OnTypedInput[static_cast<size_t>(n)]) f.TypedInput(n, x, y);
        else f.Input(n, x, y);
        break;
    case kInputValue:
        if (!f.SingleInput(n, x)) {
            say(ctx, f, kNotUnderstood);
            --f.step_index;
            return advance(ctx, f);
        }
        break;
    default:
        break;
    }
    if (f.error) return error_path(ctx, f);
    return advance(ctx, f);
}

void run_done(ShellContext& ctx, TFunction& f) {
    // Nothing could draw, measure or save a result that holds an infinity: it is refused,
    // and the drawing goes back to what it was.
    if (!ctx.hooks().objects_finite()) {
        abort_command(ctx, f, kNotFiniteResult);
        return;
    }
    if (f.ChangedWhenDone) ctx.modified = true;
    f.Done();
    if (f.error) {
        failed(ctx, f);
        say(ctx, f, effective_prompt(f.ErrorPrompt, kDefaultErrorPrompt));
        cancel_command(ctx, f);
    } else {
        say(ctx, f, effective_prompt(f.DonePrompt, kDefaultDonePrompt));
        commit_command(ctx, f);
    }
    finish(ctx, f);
}

}  // namespace

bool push_command(ShellContext& ctx, TFunction& f) {
    if (ctx.command_stack.find(&f)) return false;
    ctx.command_stack.push(&f);
    return true;
}

TFunction* current_command(const ShellContext& ctx) { return ctx.command_stack.top(); }

void end_command(ShellContext& ctx, TFunction& f) {
    if (f.RefreshWhenDone) ctx.reporter.request_repaint();
    if (!ctx.command_stack.find(&f)) return;
    // Work neither committed nor cancelled (a command ended from outside its steps) goes
    // with the command: no outline half built is left behind for anyone to pick up.
    for (object** o : {&f.preview_object, &f.work_object}) {
        if (*o) ctx.hooks().destroy_object(*o);
        *o = nullptr;
    }
    ctx.command_stack.remove(&f, false);
    for (auto& sb : f.sel)
        if (sb.selection && ctx.active_selection == sb.selection.get()) ctx.active_selection = nullptr;
    // What the command did not take must not feed the next one, also inside a running
    // macro; a drawing's own program takes back only what it queued itself.
    if (ctx.command_stack.empty() || !ctx.input_queue.pushing_from_drawing) ctx.input_queue.clear();
    else ctx.input_queue.drop_from_drawing();
    if (!ctx.command_stack.empty()) return;
    ctx.command_box.active = false;
    ctx.reporter.update_buttons();
    ctx.reporter.show_icon_set(fMainIcon);
    if (f.Repeat) ctx.last_repeatable = ctx.command_box.command_text;
    else ctx.command_box.command_text = ctx.last_repeatable;
}

void end_current_command(ShellContext& ctx) {
    if (TFunction* f = current_command(ctx)) end_command(ctx, *f);
}

namespace {

void run_steps(ShellContext& ctx, TFunction& f, int kind, double x, double y) {
    if (kind == kInputValue) y = 0;
    if (f.step_entry_pending) {
        f.step_entry_pending = false;
        if (!enter_step(ctx, f)) return;
    }
    while (on_top(ctx, f)) {
        int s = f.step_state;
        bool go_on = false;
        if (s == step::kStart) {
            create_command_selections(ctx, f);
            if (!f.quiet && !f.StartPrompt.empty()) ctx.reporter.show_prompt(f.StartPrompt);
            f.Start();
            go_on = f.error ? error_path(ctx, f) : advance(ctx, f);
        } else if (step::is_pick(s)) {
            go_on = run_pick(ctx, f, step::pick_index(s));
        } else if (step::is_waiting_point(s)) {
            f.Moving(step::point_index(s), x, y);
            if (f.error) go_on = error_path(ctx, f);
        } else if (step::is_point_input(s)) {
            go_on = run_point_input(ctx, f, step::point_index(s), kind, x, y);
        } else if (s == step::kDone) {
            run_done(ctx, f);
        } else {
            go_on = error_path(ctx, f);
        }
        if (!go_on) return;
    }
}

// The command of a selection or step that ran out of memory, if it is still running.
void out_of_memory_in(ShellContext& ctx, TFunction* f) {
    if (f && ctx.command_stack.find(f)) abort_command(ctx, *f, kOutOfMemoryText);
}

}  // namespace

void run_command_step(ShellContext& ctx, int kind, double x, double y) {
    TFunction* top = current_command(ctx);
    if (!top) return;
    // Whatever long work a step told of ends with the step.
    struct ProgressEnds {
        ~ProgressEnds() { reset_work_progress(); }
    } progress_ends;
    try {
        run_steps(ctx, *top, kind, x, y);
    } catch (const std::bad_alloc&) {
        out_of_memory_in(ctx, top);
    } catch (const RunStopped&) {
        // Long work told to stop (Esc in the window, the time limit or a signal in the
        // batch tool) ends its command as a cancel does; a stop of the whole session goes on.
        // The work it told of has ended: the cancel's own undoing shows no stale progress.
        reset_work_progress();
        if (ctx.command_stack.find(top)) abort_command(ctx, *top, {});
        if (stop_wanted()) throw;
    }
}

void abort_command(ShellContext& ctx, TFunction& f, std::string_view reason) {
    if (!ctx.command_stack.find(&f)) return;
    while (TFunction* above = current_command(ctx)) {
        if (above == &f) break;
        abort_command(ctx, *above, reason);
    }
    // Shown even for a quiet command: nothing else says why it ended.
    if (!reason.empty()) ctx.reporter.refuse(reason);
    try {
        // The error handler lets go of what the command holds beside its picks, as on Esc;
        // whatever it would do next, the work is unfinished and the picks go back.
        f.Error();
        f.recovery = 0;
        cancel_command(ctx, f);
    } catch (const std::bad_alloc&) {
        // Not even the restoring could be done: the records go, the command ends all the same.
        for (SelBackup& sb : f.sel) {
            sb.backup.reset();
            drop_selection(ctx, sb);
        }
        f.work_object = nullptr;
        f.preview_object = nullptr;
        discard_undo_record(ctx);
    }
    try {
        f.CleanUp();
    } catch (const std::bad_alloc&) {
    }
    end_command(ctx, f);
    say(ctx, f, kCommandPrompt);
}

void selection_input(ShellContext& ctx) {
    SelectType* s = ctx.active_selection;
    if (!s) return;
    TFunction* f = current_command(ctx);
    try {
        s->state = 2;
        s->input_step();
    } catch (const std::bad_alloc&) {
        out_of_memory_in(ctx, f);
    }
}

void dispatch_input(ShellContext& ctx, int mode) {
    TFunction* f = current_command(ctx);
    if (!f) return;
    if (mode == 2) {
        TypedCoordinates t = parse_coordinates(ctx, ctx.typed_line);
        if (t.count == 1) {
            run_command_step(ctx, kInputValue, t.x, 0);
        } else if (t.count == 2) {
            run_command_step(ctx, kInputTyped, t.x, t.y);
        } else {
            // Nothing usable was typed: the step waits again instead of taking the
            // next move as a click.
            if (step::is_point_input(f->step_state)) --f->step_state;
            if (!ctx.typed_line.empty()) say(ctx, *f, kNotUnderstood);
        }
    } else {
        run_command_step(ctx, kInputPoint, ctx.snapped_cursor.x, ctx.snapped_cursor.y);
    }
    if (!current_command(ctx)) ctx.reporter.update_status(false);
}

void mouse_click(ShellContext& ctx) {
    if (ctx.active_selection) {
        if (ctx.active_selection->state == 3) ctx.active_selection->state = 2;
        return;
    }
    TFunction* f = current_command(ctx);
    if (f && step::is_waiting_point(f->step_state)) ++f->step_state;
}

void create_command_selections(ShellContext& ctx, TFunction& f) {
    FuncSelEnum kinds[3] = {f.SelOneType, f.SelTwoType, f.SelThreeType};
    for (size_t i = 0; i < 3; ++i) {
        SelBackup& sb = f.sel[i];
        drop_selection(ctx, sb);
        sb.backup.reset();
        // A flag left by the last run would keep this run's sets from commit and cancel.
        sb.handled = false;
        sb.selection = ctx.hooks().make_selection(kinds[i], f.Option);
    }
    SelectType* s[3] = {f.sel[0].selection.get(), f.sel[1].selection.get(), f.sel[2].selection.get()};
    for (int i = 0; i < 3 && s[i]; ++i)
        for (int j = 0; j < 3; ++j) s[i]->chain[j] = j <= i ? s[j] : nullptr;
}

void commit_command(ShellContext& ctx, TFunction& f) {
    if (f.recovery >= 3) return;
    ctx.reporter.cursor_busy();
    if (f.preview_object) {
        ctx.hooks().destroy_object(f.preview_object);
        f.preview_object = nullptr;
    }
    SelBackup& one = f.sel[0];
    if (f.work_object) {
        ctx.hooks().clear_temporary(f.work_object);
        if (!one.backup) one.backup = ctx.hooks().new_object_backup();
        if (!one.backup || !one.backup->add_created(f.work_object)) {
            ctx.reporter.cursor_normal();
            cancel_command(ctx, f);
            return;
        }
        f.work_object = nullptr;  // the drawing has it now, and the record knows it
    }
    for (auto& sb : f.sel) {
        if (!sb.selection || sb.handled) continue;
        sb.selection->mark_objects(1);
        sb.selection->clear(false);
        drop_selection(ctx, sb);
    }
    if (one.backup && !one.handled) {
        for (size_t i = 1; i < 3; ++i)
            if (f.sel[i].backup && !f.sel[i].handled) one.backup->merge(std::move(f.sel[i].backup));
        make_current(ctx, std::move(one.backup));
    }
    ctx.reporter.cursor_normal();
}

void cancel_command(ShellContext& ctx, TFunction& f) {
    if (f.recovery >= 3) return;
    ctx.reporter.cursor_busy();
    if (f.preview_object) {
        ctx.hooks().destroy_object(f.preview_object);
        f.preview_object = nullptr;
    }
    if (f.work_object) {
        ctx.hooks().destroy_object(f.work_object);
        f.work_object = nullptr;
    }
    RestoreLog restored;
    for (auto& sb : f.sel) {
        if (sb.handled) continue;
        bool had_record = sb.backup != nullptr;
        if (had_record) {
            sb.backup->restore_log = &restored;
            if (sb.selection && sb.selection->is_point_selection()) {
                sb.selection->clear(false);
                drop_selection(ctx, sb);
                sb.backup->undo_filtered(0, false);
            } else {
                sb.backup->restore_picked();
            }
            sb.backup.reset();
        }
        if (!sb.selection) continue;
        if (had_record) {
            sb.selection->delete_items(false, 2);
        } else {
            // Nothing saved these objects: only let go of them.
            sb.selection->mark_objects(1);
            sb.selection->clear(false);
        }
        drop_selection(ctx, sb);
    }
    // The drawing's record is the last command's, which is still to be undone: it follows
    // the restored copies to where they stand now. One that cannot goes, rather than undo
    // what is no longer there.
    if (ctx.undo_record && !ctx.undo_record->follow(restored)) discard_undo_record(ctx);
    ctx.reporter.cursor_normal();
}

void cancel_step(ShellContext& ctx) {
    if (ctx.mouse_events_stopped) return;
    resend_mouse(ctx);
    if (ctx.active_selection) {
        TFunction* f = current_command(ctx);
        try {
            ctx.active_selection->end_selection();
        } catch (const std::bad_alloc&) {
            out_of_memory_in(ctx, f);
            return;
        }
        // Picking ended: the pick step completes now, not with the next mouse move.
        if (!ctx.active_selection) resend_mouse(ctx);
        return;
    }
    TFunction* f = current_command(ctx);
    if (!f) return;
    int s = f->step_state;
    if (s == step::kErrorRequested || s == step::kCancel || s == step::kDone) return;
    f->step_state = step::kCancel;
    f->step_entry_pending = false;
    dispatch_input(ctx, 0);
}

void mouse_move(ShellContext& ctx, double x, double y) {
    if (ctx.mouse_events_stopped) return;
    ctx.raw_cursor = {x, y};
    bool found = false;
    ctx.snapped_cursor = ctx.hooks().snap(ctx.raw_cursor, found);
    ctx.reporter.update_status(false);
    if (ctx.active_selection) {
        TFunction* f = current_command(ctx);
        try {
            ctx.active_selection->state = 3;
            ctx.active_selection->input_step();
        } catch (const std::bad_alloc&) {
            out_of_memory_in(ctx, f);
        }
    } else {
        dispatch_input(ctx, 0);
    }
}

void resend_mouse(ShellContext& ctx) { mouse_move(ctx, ctx.raw_cursor.x, ctx.raw_cursor.y); }

bool start_command(ShellContext& ctx, TFunction& f) {
    if (ctx.command_stack.find(&f)) {
        // Running it again inside itself would overwrite the run in progress.
        if (TFunction* top = current_command(ctx); top && !top->quiet)
            ctx.reporter.show_prompt(f.Name + " is running already");
        return false;
    }
    ++ctx.command_starts;
    f.quiet = true;
    if (!current_command(ctx)) {
        f.quiet = false;
        ctx.command_box.command_text = upper_case(f.Name);
        ctx.command_box.active = true;
        ctx.reporter.update_status(false);
        ctx.reporter.show_prompt(f.Name);
        ctx.reporter.show_icon_set(fRunIcon);
        ctx.reporter.update_buttons();
    }
    push_command(ctx, f);
    f.Create();
    dispatch_input(ctx, 0);
    return true;
}

MacroInput pop_macro_input(ShellContext& ctx) {
    MacroInput in;
    std::unique_ptr<PassToFuncType> e = ctx.input_queue.pop();
    if (!e) return in;
    in.taken = true;
    switch (e->kind) {
    case PassToFuncType::kSelection:
        in.selection = ctx.selection_handles.find(e->value);
        in.ok = in.selection != nullptr;
        break;
    case PassToFuncType::kText:
        in.text = e->queued_text.value_or(std::string());
        in.ok = true;
        break;
    case PassToFuncType::kPoint:
        ctx.snapped_cursor = {e->x, e->y};
        in.ok = true;
        break;
    default:
        break;
    }
    return in;
}

void discard_undo_record(ShellContext& ctx) { ctx.undo_record.reset(); }

void make_current(ShellContext& ctx, std::unique_ptr<BackupType> record) {
    discard_undo_record(ctx);
    // The set that made it is deleted at commit.
    if (record) record->owner = nullptr;
    ctx.undo_record = std::move(record);
}

}  // namespace kes
