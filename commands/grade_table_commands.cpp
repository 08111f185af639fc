/*
 * SaveGradeTable writes the arrows of a picked set of objects to a chosen file, then releases the
 * pick without an undo record. ReadGradeTable loads a table in read_start, then asks for one point
 * per arrow. read_sel_one places an arrow's records on the picked point, and next_pick resets the
 * command to its pick step for the next arrow. The members hold the running read's state between
 * these calls. The backups of all picks gather in picks_ and are handed back as the command's
 * backup at Done or on a cancel.
 */
#include "commands/grade_table_commands.h"

#include <algorithm>
#include <vector>

#include "commands/arrow_commands.h"
#include "commands/command_helpers.h"
#include "files/saving.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/text_encoding.h"
#include "shell/dialogs.h"
#include "shell/function.h"

namespace kes {

namespace {

point* picked_point(SelBackup& sb) {
    if (!sb.selection) return nullptr;
    for (Select* s : sb.selection->items)
        if (s->item_point) return s->item_point;
    return nullptr;
}

// Lets go of a pick without an undo record: the command changes nothing it saved.
void release_pick(ShellContext& ctx, SelBackup& sb) {
    if (!sb.selection) return;
    sb.selection->mark_objects(1);
    sb.selection->clear(true);
    if (ctx.active_selection == sb.selection.get()) ctx.active_selection = nullptr;
    sb.backup.reset();
    sb.handled = true;
}

}  // namespace

std::string GradeTableCommands::table_text(SelectType& objects, std::string_view description) {
    std::string out = grade_table_head(description);
    std::vector<object*> picked;
    for (Select* s : objects.items)
        if (s->item_object) picked.push_back(s->item_object);
    // Only points with an arrow are written, so an object without arrows adds nothing past the
    // head.
    std::reverse(picked.begin(), picked.end());  // the set is newest first
    for (object* o : picked)
        for (point* p = o->first_point(); p; p = p->next)
            if (p->arrow()) append_grade_arrow(out, *p->arrow());
    return out;
}

void GradeTableCommands::save_sel_one(TFunction&, SelBackup& one, bool& error) {
    Reporter& r = env_.reporter();
    // Saving changes nothing in the drawing: the last real change stays undoable.
    struct Release {
        ShellContext& ctx;
        SelBackup& sb;
        ~Release() { release_pick(ctx, sb); }
    } release{env_.shell, one};

    r.show_prompt("Select file to save grading table in ");
    std::filesystem::path target;
    if (!choose_file_name(r, target, kGradeFileFilter, env_.state.global.drawing_folder, false, "GRD")) {
        r.show_prompt("No file selected -- grading table not saved ");
        error = true;
        return;
    }
    r.cursor_normal();
    // The description is asked before anything is written, so Cancel touches no file.
    std::string description = kGradeDefaultDescription;
    if (!win_type_dialog(env_.shell, "Description of Grading Table", "%sDescript:", {&description})) {
        error = true;
        return;
    }
    std::string text = one.selection ? table_text(*one.selection, description) : grade_table_head(description);
    // save_grade_text returns 0 on failure, 1 on success and 2 when a file kept after a write
    // error; only 0 counts as an error.
    if (save_grade_text(r, target, text, writer) == 0) error = true;
}

void GradeTableCommands::prompt_for_current(TFunction& f) {
    // The pick step shows it, in place of the point set's own prompt.
    if (next_ < table_.records.size()) {
        f.SelOnePrompt = keep_chars(
            strprintf("Select point for %s, or <esc> to ignore: ", table_.records[next_].name.c_str()), kPromptWidth);
    }
}

void GradeTableCommands::read_start(TFunction& f, bool& error) {
    // The options are kept so that every later pick is made the same way. The rest of the state is
    // reset, so nothing from an earlier read carries over.
    options_ = f.Option;
    next_ = 0;
    picks_.reset();
    file_.clear();
    table_.clear();
    arrows_on(env_);
    if (!choose_file_name(env_.reporter(), file_, kGradeFileFilter, env_.state.global.drawing_folder, true, "GRD")) {
        error = true;
        return;
    }
    if (!load_grade_table(table_, file_, env_.reporter()) || table_.records.empty()) {
        error = true;
        return;
    }
    prompt_for_current(f);
}

// One arrow's records are its first record and the size-nonzero records after it. For example,
// with sizes [0,3,5,0,2] and next_ at 0, the next arrow starts at 3.
void GradeTableCommands::skip_arrow() {
    if (next_ >= table_.records.size()) return;
    ++next_;
    while (next_ < table_.records.size() && table_.records[next_].size != 0) ++next_;
}

void GradeTableCommands::next_pick(TFunction& f, SelBackup& one) {
    if (one.selection) {
        one.selection->clear(true);
        if (env_.shell.active_selection == one.selection.get()) env_.shell.active_selection = nullptr;
    }
    one.selection = env_.shell.hooks().make_selection(fSelectOnePoint, options_);
    one.backup.reset();
    // Sends the command back to its pick step for the next arrow.
    f.step_index = 0;  // back to the pick step
    prompt_for_current(f);
}

void GradeTableCommands::read_sel_one(TFunction& f, SelBackup& one, bool& error) {
    point* p = picked_point(one);
    if (!p || next_ >= table_.records.size()) {
        error = true;
        return;
    }
    // One record over all picks; a point picked again keeps the copy saved first.
    if (std::unique_ptr<BackupType> record = std::move(one.backup)) {
        if (!picks_) {
            picks_ = std::move(record);
        } else {
            std::vector<const point*> again;
            for (Backup* b : record->items)
                for (Backup* held : picks_->items)
                    if (b->live_point && held->live_point == b->live_point) again.push_back(b->live_point);
            for (const point* q : again) record->forget_point(q);
            picks_->merge(std::move(record));
        }
    }
    // Answering no leaves the point unchanged and moves past this arrow's records; its backup has
    // already been merged.
    if (p->arrow() && !env_.reporter().ask_yes_no("Replace arrow?")) {
        skip_arrow();
    } else {
        const Grading& first = table_.records[next_];
        p->data->new_arrow(first.dx, first.dy, first.name, env_.reporter());
        for (++next_; next_ < table_.records.size() && table_.records[next_].size != 0; ++next_) {
            const Grading& g = table_.records[next_];
            p->arrow()->set_size_if_valid(g.dx, g.dy, g.size);
        }
        env_.screen.xor_arrow_glyph(p->xy(), first.dx, first.dy, arrow_xor_colour(env_.state));
    }
    if (next_ < table_.records.size()) next_pick(f, one);
}

void GradeTableCommands::read_error(TFunction& f, SelBackup& one) {
    f.recovery = 0;
    // On Esc at an empty pick, recovery is 2 when another arrow is asked for and 1 when none is
    // left. Any other error gathers every pick into one.backup.
    bool empty_pick = f.step_state == step::kPickOne && (!one.selection || !one.selection->has_items());
    if (empty_pick && next_ < table_.records.size()) {
        // Esc at a pick: this arrow is ignored and the next one is asked for.
        skip_arrow();
        if (next_ < table_.records.size()) {
            next_pick(f, one);
            f.recovery = 2;
            return;
        }
        f.recovery = 1;
        return;
    }
    // A cancel restores every picked point.
    if (picks_) {
        if (one.backup) picks_->merge(std::move(one.backup));
        one.backup = std::move(picks_);
    }
}

void GradeTableCommands::read_clean_up() {
    table_.clear();
    next_ = 0;
    picks_.reset();
}

// The handlers capture this, so this object must outlive the module. On Done, picks_ becomes the
// command's single backup.
void GradeTableCommands::bind(CommandModule& module) {
    if (TFunction* f = module.find("SaveGradeTable"))
        f->OnSelOne = [this](TFunction& c, SelBackup& one, bool& e) { save_sel_one(c, one, e); };
    TFunction* f = module.find("ReadGradeTable");
    if (!f) return;
    f->OnCreate = [](TFunction&) {};
    f->OnStart = [this](TFunction& c, bool& e) { read_start(c, e); };
    f->OnSelOne = [this](TFunction& c, SelBackup& one, bool& e) { read_sel_one(c, one, e); };
    f->OnDone = [this](TFunction&, SelBackup& one, SelBackup&, SelBackup&, bool&) {
        if (!picks_) return;
        if (one.backup) picks_->merge(std::move(one.backup));
        one.backup = std::move(picks_);
    };
    f->OnError = [this](TFunction& c, SelBackup& one, SelBackup&, SelBackup&, bool&) { read_error(c, one); };
    f->OnCleanUp = [this](TFunction&, bool&) { read_clean_up(); };
}

}  // namespace kes
