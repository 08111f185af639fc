#include "commands/seam_allowance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "commands/command_helpers.h"
#include "model/object.h"
#include "model/outline_loops.h"
#include "model/outline_offset.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "shell/backup.h"
#include "platform/numbers.h"
#include "shell/dialogs.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/selection.h"
#include "shell/stop_mouse_event.h"

namespace kes {

bool ScriptedSeamDialog::run_seam_dialog(SeamAllowanceForm& form) {
    shown_distances.push_back(form.distance);
    if (answers.empty()) return false;
    auto a = std::move(answers.front());
    answers.pop_front();
    return a(form);
}

std::function<bool(SeamAllowanceForm&)> ScriptedSeamDialog::answer(std::string width,
                                                                   SeamAllowanceForm::Option option) {
    return [width = std::move(width), option](SeamAllowanceForm& f) {
        f.distance = width;
        f.click_radio(option);
        return true;
    };
}

namespace {

// A macro's width and option (1 Continue, 2 Done closed, 3 Done open) from the queue;
// with the width alone the form shows it and asks for the rest.
Queued queued_seam_form(ShellContext& ctx, SeamAllowanceForm& form) {
    const std::string caption = "Seam Allowance";
    auto refuse = [&ctx](const std::string& text) {
        ctx.reporter.refuse(text, Shown::error);
        return Queued::refused;
    };
    CommandInputQueue& queue = ctx.input_queue;
    if (const PassToFuncType* head = queue.front(); head && head->kind == PassToFuncType::kAsk) {
        queue.pop();
        return Queued::ask;
    }
    if (!queued_value_next(ctx)) return Queued::ask;
    std::unique_ptr<PassToFuncType> width = queue.pop();
    // A text is read as the dialog reads what is typed ("3/8", "1 1/4", "5/8in").
    if (width->queued_text && !field_text_number(*width->queued_text))
        return refuse("Not a number for " + caption + ": " + *width->queued_text);
    // The form would read an infinity's text as 0.
    if (!width->queued_text && !std::isfinite(width->x))
        return refuse("Not a number for " + caption + ": " + format_decimal(width->x));
    form.distance = width->queued_text ? *width->queued_text : format_decimal(width->x);
    if (!queued_value_next(ctx)) return Queued::ask;
    std::unique_ptr<PassToFuncType> choice = queue.pop();
    if (choice->queued_text || !(choice->x == 1 || choice->x == 2 || choice->x == 3))
        return refuse("Not an option of " + caption + ": " +
                      (choice->queued_text ? *choice->queued_text : format_decimal(choice->x)));
    form.click_radio(choice->x == 1   ? SeamAllowanceForm::kContinue
                     : choice->x == 2 ? SeamAllowanceForm::kDoneClosed
                                      : SeamAllowanceForm::kDoneOpen);
    return Queued::taken;
}

}  // namespace

int seam_allowance_dialog(CommandEnv& env, DualLength& width) {
    StopMouseEvent guard(env.shell);
    const int units = env.units();
    SeamAllowanceForm form;
    form.distance = format_decimal(dual_length_value(width, units));
    const Queued queued = queued_seam_form(env.shell, form);
    if (queued == Queued::refused) return 0;
    if (queued == Queued::ask && (!env.seam_dialog || !env.seam_dialog->run_seam_dialog(form))) return 0;
    set_dual_length(width, std::string_view(form.distance), units);
    switch (form.option()) {
    case SeamAllowanceForm::kDoneClosed: return 2;
    case SeamAllowanceForm::kDoneOpen: return 3;
    default: return 1;
    }
}

namespace {

constexpr int kContinue = 1, kClosed = 2, kOpen = 3;

// The running command's record: the source outline indexed for its walk, the offset
// images in order, the output's points they give, and the widths.
struct SeamState : OffsetWalk {
    DualLength current{1.0, 2.54};
    DualLength first_width{1.0, 2.54};
    point* first = nullptr;
    std::vector<OffsetImage> images;
    bool closed = false;
    std::vector<point*> out;  // the output's points, first to last

    // The point after e in the walk (past an arc corner) is the first point.
    bool reaches_first(const point* e) const {
        point* n = walk(e);
        if (n && n->kind() == kPointCorner) n = walk(n);
        return n && n == first;
    }
};

double inches(const DualLength& d) { return d.inches; }

// Both ways round the image list of one source point: what follows is rebuilt from it.
void remove_last(SeamState& st) {
    if (!st.images.empty()) st.images.pop_back();
}
void remove_first(SeamState& st) {
    if (!st.images.empty()) st.images.erase(st.images.begin());
}

// Notes the offset image of source point P, arriving at d1 and leaving at d2.
void offset_point_run(SeamState& st, point* p, double d1, double d2) { st.images.push_back({p, d1, d2}); }

bool render_output(SeamState& st, object* out) {
    return build_offset_outline(st, st.images, st.closed, out, st.out, false);
}

// Closes the output from the run's end e back to the first point: the points after e are
// offset at `close_width` (the first of them arriving at `width`), and the first point is
// rebuilt between the closing width and the first run's.
void close_output(SeamState& st, point* e, double width, double close_width) {
    remove_last(st);
    double d1 = width;
    point* q = e;
    for (std::size_t i = 0; q && i <= st.pts.size(); ++i) {
        if (q->kind() != kPointCorner) {
            offset_point_run(st, q, d1, close_width);
            d1 = close_width;
        }
        point* nx = st.walk(q);
        if (!nx || nx == st.first) break;
        q = nx;
    }
    remove_first(st);
    offset_point_run(st, st.first, close_width, inches(st.first_width));
    st.closed = true;
}

// A run picked by a segment set; null when the set has no start and end (a set a macro
// queued) or they are gone.
SelectSegment* picked_run(SelBackup& sel, const object* source) {
    auto* seg = dynamic_cast<SelectSegment*>(sel.selection.get());
    if (!seg || !seg->start || !seg->end || !seg->segment_object) return nullptr;
    if (source && seg->segment_object != source) return nullptr;
    if (!chain_has_point(seg->segment_object, seg->start) || !chain_has_point(seg->segment_object, seg->end))
        return nullptr;
    return seg;
}

std::unordered_set<const point*> items_of(const SelectType& sel) {
    std::unordered_set<const point*> s;
    for (Select* it : sel.items)
        if (it->item_point) s.insert(it->item_point);
    return s;
}

// Offsets one run from s to e: every selected point of the walk from s to e, s first
// even when it is not selected (the backward walk selects the edges' other ends), e last
// when s was selected. The first point arrives at `d1`; the rest lie at `d2`.
void offset_run(SeamState& st, const std::unordered_set<const point*>& items, point* s, point* e, double d1,
                double d2) {
    bool s_item = items.count(s) != 0;
    double in = d1;
    if (!s_item) {
        offset_point_run(st, s, in, d2);
        in = d2;
    }
    point* q = s;
    for (std::size_t i = 0; q && i <= st.pts.size(); ++i) {
        if (items.count(q)) {
            offset_point_run(st, q, in, d2);
            in = d2;
        }
        if (q == e) break;
        q = st.walk(q);
    }
    if (s_item) offset_point_run(st, e, in, in);
}

// Pick two's next run starts at p on the same outline and walks the same way.
void continue_seam_selection(const SeamState& st, SelBackup& two, point* p) {
    if (auto* seg = dynamic_cast<SelectSegment*>(two.selection.get())) seg->continue_from(st.source, p, st.backward);
}

void seam_start(CommandEnv& env, TFunction& f, SeamState& st) {
    st = SeamState{};
    st.current = env.state.offset_distance;
    f.work_object = nullptr;
}

void seam_sel_one(CommandEnv& env, TFunction& f, SeamState& st, SelBackup& one, bool& error) {
    SelectSegment* seg = picked_run(one, nullptr);
    if (!seg) {
        error = true;
        return;
    }
    point* s = seg->start;
    point* e = seg->end;
    st.backward = seg->backward;
    int choice = seam_allowance_dialog(env, st.current);
    if (choice == 0) {
        error = true;
        return;
    }
    st.first_width = st.current;
    st.first = s;
    st.take_source(seg->segment_object);
    continue_seam_selection(st, f.SelTwo, e);

    object* out = append_new_object(env.drawing, st.source->class_letter());
    if (!out) {
        error = true;
        return;
    }
    out->copy_attributes(*st.source);
    f.work_object = out;
    // The source does not change; the engine records the output when the command is done.
    one.backup.reset();
    st.flag = outline_orientation(st.source) < 0.0 ? 1 : 0;

    const double w = inches(st.current);
    offset_run(st, items_of(*seg), s, e, w, w);
    // A first run that reaches back to the first point closes the outline.
    if (choice == kContinue && st.reaches_first(e)) choice = kClosed;
    if (choice == kClosed) close_output(st, e, w, w);
    if (!render_output(st, out)) {
        out_of_memory(env.reporter());
        error = true;
        return;
    }
    if (choice != kContinue) ++f.step_index;  // past pick two, to done
    env.screen.xor_object(*out);
}

void seam_sel_two(CommandEnv& env, TFunction& f, SeamState& st, SelBackup& one, SelBackup& two, bool& error) {
    object* out = f.work_object;
    SelectSegment* seg = out ? picked_run(two, st.source) : nullptr;
    if (!seg || st.out.empty()) {
        error = true;
        return;
    }
    point* s = seg->start;
    point* e = seg->end;
    st.backward = seg->backward;
    const double w0 = inches(st.current);
    DualLength w1 = st.current;
    int choice = seam_allowance_dialog(env, w1);
    if (choice == 0) {
        error = true;
        return;
    }
    if (choice == kContinue && st.reaches_first(e))
        choice = env.reporter().ask_yes_no("Close the object?") ? kClosed : kOpen;

    env.screen.xor_object(*out);
    // The previous run's end is rebuilt with the corner between the two widths.
    remove_last(st);
    std::unordered_set<const point*> items = items_of(*seg);
    offset_run(st, items, s, e, w0, inches(w1));
    st.current = w1;
    // This run's points cannot be picked again.
    if (one.selection)
        for (Select* it : seg->items)
            if (it->item_point && it->item_point->kind() != kPointCorner &&
                !one.selection->find_item(it->item_object, it->item_point))
                one.selection->add(it->item_object, it->item_point, false, 0, {});
    two.backup.reset();
    two.selection->clear(false);
    if (env.shell.active_selection == two.selection.get()) env.shell.active_selection = nullptr;
    two.selection.reset();

    if (choice == kClosed) {
        DualLength w2 = st.current;
        if (!win_type_dialog(env.shell, "Offset", "%fOffset Distance:", {DialogLength{&w2, env.units()}})) {
            error = true;
            return;
        }
        close_output(st, e, inches(st.current), inches(w2));
        st.current = w2;
    }
    if (!render_output(st, out)) {
        out_of_memory(env.reporter());
        error = true;
        return;
    }
    if (choice == kContinue) {
        two.selection = env.shell.hooks().make_selection(fSelectSegment, f.Option);
        if (!two.selection) {
            error = true;
            return;
        }
        two.selection->chain[0] = one.selection.get();
        two.selection->chain[1] = two.selection.get();
        two.selection->chain[2] = nullptr;
        continue_seam_selection(st, two, e);
        --f.step_index;  // pick two again
    }
    env.screen.xor_object(*out);
}

}  // namespace

void bind_seam_allowance(CommandEnv& env, CommandModule& module) {
    TFunction* f = module.find("SeamAllowance");
    if (!f) return;
    auto st = std::make_shared<SeamState>();
    f->OnStart = [&env, st](TFunction& c, bool&) { seam_start(env, c, *st); };
    f->OnSelOne = [&env, st](TFunction& c, SelBackup& one, bool& e) { seam_sel_one(env, c, *st, one, e); };
    f->OnSelTwo = [&env, st](TFunction& c, SelBackup& one, SelBackup& two, bool& e) {
        seam_sel_two(env, c, *st, one, two, e);
    };
    f->OnDone = [&env, st](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool& error) {
        env.state.offset_distance = st->current;
        // Once on the whole allowance, however its runs were made: it never comes back to a
        // place it has passed. Forwards it turns as the piece does, backwards the other way.
        if (c.work_object && st->source) {
            int sign = (st->flag == 1) != st->backward ? -1 : 1;
            if (remove_outline_loops(c.work_object, sign) < 0) {
                out_of_memory(env.reporter());
                error = true;
            }
        }
    };
    f->OnCleanUp = [st](TFunction&, bool&) { st->out.clear(); };
}

}  // namespace kes
