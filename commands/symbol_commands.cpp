/*
 * Binds InsertSymbol, Explode, Group and UnGroup. InsertSymbol keeps a temporary insertion object
 * that follows the cursor by XOR redraws and becomes permanent on the click, with the symbol name
 * shared between its handlers through one InsertState. Explode, Group and UnGroup work on the
 * objects recorded in the pick's undo record, as picked_objects lists them; Explode adds what it
 * creates to that same record and hands it over as the current undo record in OnDone. Group asks
 * for a name in the block dialog and frees its new group on each path where no object joins it.
 */
#include "commands/symbol_commands.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "commands/attribute_dialogs.h"
#include "commands/command_helpers.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/split_join.h"
#include "model/symbols.h"
#include "platform/long_work.h"
#include "render/form_graphics.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/stop_mouse_event.h"

namespace kes {

namespace {

// The live objects of the pick's undo record, in the order they were picked.
std::vector<object*> picked_objects(SelBackup& one) {
    // Walks the record item by item; entries without a live object are left out.
    std::vector<object*> out;
    if (!one.backup) return out;
    object *saved = nullptr, *live = nullptr;
    int index = 0;
    while (one.backup->next_object_item(saved, live, index, 0))
        if (live) out.push_back(live);
    return out;
}

// Adds each created object to an undo record and remembers in failed whether any add was refused,
// so a split can be judged failed after it returns.
class RecordSink : public CreatedObjectSink {
public:
    explicit RecordSink(BackupType& record) : record_(record) {}
    void add_created(object* o) override {
        if (!record_.add_created(o)) failed = true;
    }
    bool failed = false;

private:
    BackupType& record_;
};

// ---- InsertSymbol ----

struct InsertState {
    // Set by OnStart and read by OnInputOne through the shared_ptr both lambdas hold.
    std::string name;
};

void insert_start(CommandEnv& env, InsertState& st, TFunction& f, bool& error) {
    st.name.clear();
    Drawing& d = env.drawing;
    // A remembered symbol that still exists is used without asking; a name whose definition has
    // gone falls back to the dialog.
    if (env.pending_symbol && !env.pending_symbol->empty() && find_symbol_def(d, *env.pending_symbol)) {
        st.name = *env.pending_symbol;
    } else {
        BlockDialogForm form(BlockDialogForm::Kind::symbol);
        for (block* b = d.first_symbol; b; b = b->next) form.add(b->get_name());
        // The dialog lists each symbol defined in the drawing and starts with an empty name.
        const std::optional<std::string> typed = symbol_dialog_run(env, form, "");
        st.name = typed.value_or(std::string());
        if (st.name.empty() || !find_symbol_def(d, st.name)) {
            // An empty name is no name, unlike the dialog's Cancel.
            if (typed && st.name.empty()) env.reporter().refuse(kNameLetterRefusal, Shown::message);
            else if (typed) refuse_prompt(env.reporter(), "Couldn't find symbol %s ", st.name.c_str());
            // Cancel, with no answer at all, ends as an error without a message.
            error = true;
            return;
        }
    }
    // The insertion is made as a new outline-class object at the drawing's end and then turned
    // into an insert pointing at the definition.
    object* o = append_new_object(d, kClassOutline);
    if (!o) {
        out_of_memory(env.reporter());
        error = true;
        return;
    }
    f.work_object = o;
    auto rec = std::make_unique<instance_data>();
    rec->definition = find_symbol_def(d, st.name);
    o->data()->set_kind(kKindInsert);
    o->data()->set_insertion(std::move(rec));
    // Temporary and in the selection line style while it follows the cursor; insert_input_one
    // gives it the current line type and clears the flag.
    o->set_temporary();
    o->data()->set_line_type(kSelectedLineStyle);
    XY at = env.shell.snapped_cursor;
    if (!add_point(o, at.x, at.y, kPointInsert)) {
        out_of_memory(env.reporter());
        error = true;
        return;
    }
    // Drawn with XOR, so drawing the same shape again erases it; the moving and input handlers
    // rely on this pairing.
    env.screen.xor_object(*o);
}

void insert_moving_one(CommandEnv& env, TFunction& f, double x, double y) {
    object* o = f.work_object;
    if (!o || !o->first_point()) return;
    // Erase at the old place, move, redraw at the new one; the object must be drawn exactly once
    // between calls or traces remain on screen.
    env.screen.xor_object(*o);
    o->first_point()->data->set_xy(x, y);
    env.screen.xor_object(*o);
}

void insert_input_one(CommandEnv& env, InsertState& st, TFunction& f, double x, double y) {
    object* o = f.work_object;
    if (!o || !o->first_point()) return;
    env.screen.xor_object(*o);
    o->first_point()->data->set_xy(x, y);
    o->data()->set_line_type(env.drawing.current_line_type);
    env.screen.xor_object(*o);
    o->clear_temporary();
    // Remembers the name so the next InsertSymbol places the same symbol without the dialog.
    if (env.pending_symbol) *env.pending_symbol = st.name;
    print_prompt(env.reporter(), "Symbol %s inserted. ", st.name.c_str());
}

// ---- Explode ----

void explode_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    if (!one.backup) {
        error = true;
        return;
    }
    Drawing& d = env.drawing;
    const std::vector<object*> picked = picked_objects(one);
    for (std::size_t i = 0; i < picked.size(); ++i) {
        object* o = picked[i];
        // Polls for a stop once every 256 objects, at i = 0, 256, 512 and so on.
        if ((i & 255) == 0) check_stop(i, picked.size());
        if (o->kind() == kKindInsert) {
            // after and old_last are read before exploding, since explode_insert appends the parts
            // at the drawing's end.
            object* after = o->next();
            object* old_last = d.last_object;
            if (explode_insert(d, o, *one.backup) != 1) {
                error = true;
                return;
            }
            // The parts take the insertion's place in the drawing order, keeping theirs.
            std::vector<object*> made;
            // Everything past the old last object is new; when the drawing was empty before, that
            // is the whole list from first_object.
            for (object* m = old_last ? old_last->next() : d.first_object; m; m = m->next()) made.push_back(m);
            if (after) {
                object* before = after;
                // Walking backwards keeps the parts' order: for parts A, B, C, C goes before after
                // first and each earlier part goes before the one just moved, giving A B C. If the
                // insertion was last, after is null and the parts already stand in its place.
                for (auto it = made.rbegin(); it != made.rend(); ++it) {
                    move_object_before(d, *it, before);
                    before = *it;
                }
            }
        } else {
            RecordSink sink(*one.backup);
            // Other objects split at their corners; each new piece is added to the pick's record,
            // and a refused add fails the command like a failed split.
            if (split_object_at_corners(o, &sink) != 1 || sink.failed) {
                error = true;
                return;
            }
        }
    }
}

void explode_done(CommandEnv& env, TFunction& f, SelBackup& one) {
    if (one.selection) {
        // The pick's items are deleted through delete_items before its record becomes the current
        // undo record.
        one.selection->delete_items(true, 0);
        if (env.shell.active_selection == one.selection.get()) env.shell.active_selection = nullptr;
        one.selection.reset();
    }
    make_current(env.shell, std::move(one.backup));
    one.handled = true;
    f.recovery = 3;
}

// ---- Group and UnGroup ----

void group_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    StopMouseEvent guard(env.shell);
    std::vector<object*> objs = picked_objects(one);
    int pieces = 0;
    for (object* o : objs) {
        limit_group_depth(o);
        // Two or more marker pieces in one pick are refused; a single marker among other objects
        // is allowed.
        if (o->class_letter() == kClassMarker) ++pieces;
    }
    if (pieces >= 2) {
        env.reporter().refuse("You can't group marker pieces together.", Shown::message);
        error = true;
        return;
    }
    GroupListType* g = new_group();
    std::optional<std::string> answer;
    try {
        // The dialog starts on the new group's own name, and only a different answer renames it.
        const std::string start = g->get_name();
        BlockDialogForm form(BlockDialogForm::Kind::group);
        for (object* o : objs)
            if (GroupListType* inner = group_at(o, 1)) form.add(inner->get_name());
        answer = symbol_dialog_run(env, form, start);
        if (answer && !answer->empty() && *answer != start) g->set_name(*answer, env.reporter());
    } catch (const std::bad_alloc&) {
        // No object has joined the new group yet, so nothing else would free it.
        delete_chain_node(g);
        throw;
    }
    // Cancel and an empty name both drop the unused group; only the empty name gets a message.
    if (!answer || answer->empty()) {
        if (answer) env.reporter().refuse(kNameLetterRefusal, Shown::message);
        delete_chain_node(g);
        error = true;
        return;
    }
    bool same_as_inner = false;
    // When the chosen name matches the level-1 group of any picked object, every picked object
    // leaves its level-1 group before joining the new one.
    if (g->has_name())
        for (object* o : objs)
            if (GroupListType* inner = group_at(o, 1); inner && inner->name() == g->name()) same_as_inner = true;
    if (same_as_inner)
        for (object* o : objs)
            if (GroupListType* inner = group_at(o, 1)) remove_from_group(inner, o);
    for (object* o : objs)
        if (!add_to_group(o, g, true)) {
            // The command ends as cancelled: its pick puts the objects back as they were.
            if (g->members.empty()) delete_chain_node(g);
            throw std::bad_alloc();
        }
    // With nothing picked the group has no members and is dropped.
    if (objs.empty()) delete_chain_node(g);
}

void ungroup_sel_one(SelBackup& one) {
    for (object* o : picked_objects(one)) leave_group(o);
}

}  // namespace

void bind_symbol_commands(CommandEnv& env, CommandModule& module) {
    if (TFunction* f = module.find("InsertSymbol")) {
        // One InsertState per bound command, shared by OnStart and OnInputOne.
        auto st = std::make_shared<InsertState>();
        f->OnStart = [&env, st](TFunction& c, bool& e) { insert_start(env, *st, c, e); };
        f->OnMovingOne = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            insert_moving_one(env, c, x, y);
        };
        f->OnInputOne = [&env, st](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            insert_input_one(env, *st, c, x, y);
        };
    }
    if (TFunction* f = module.find("Explode")) {
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { explode_sel_one(env, one, e); };
        f->OnDone = [&env](TFunction& c, SelBackup& one, SelBackup&, SelBackup&, bool&) { explode_done(env, c, one); };
    }
    if (TFunction* f = module.find("Group"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { group_sel_one(env, one, e); };
    if (TFunction* f = module.find("UnGroup"))
        f->OnSelOne = [](TFunction&, SelBackup& one, bool&) { ungroup_sel_one(one); };
}

}  // namespace kes
