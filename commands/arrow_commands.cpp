/*
 * Binds the grading-arrow commands to the engine's step hooks. Each command's start turns arrows
 * on or sets their display mode, and its pick hooks then act on the first picked point of each
 * step. AddArrow keeps its picked point in the function's scratch slot, where the moving and input
 * hooks find it. Arrow glyphs are drawn by xor, so each change is wrapped in an erase and a
 * redraw. Start hooks of CopyArrow, MoveArrow and InterpArrow set selection options so that later
 * picks only take suitable points, and any failed pick is reported through the error flag.
 */
#include "commands/arrow_commands.h"

#include <string>

#include "commands/command_helpers.h"
#include "commands/edit_arrow_model.h"
#include "model/object.h"
#include "model/point.h"
#include "shell/function.h"
#include "shell/stop_mouse_event.h"

namespace kes {

namespace {

// The newest picked point of the step, with its object.
point* picked_point(SelBackup& sb, object** obj = nullptr) {
    if (!sb.selection) return nullptr;
    // Items are scanned in order and the first one carrying a point wins; `obj` is written only
    // then, so it keeps its value when no point is found.
    for (Select* s : sb.selection->items) {
        if (!s->item_point) continue;
        if (obj) *obj = s->item_object;
        return s->item_point;
    }
    return nullptr;
}

void xor_arrow(CommandEnv& env, const point* p) {
    const arrow_point* a = p->arrow();
    // A point without an arrow draws nothing, so callers need no check of their own.
    if (!a) return;
    env.screen.xor_arrow_glyph(p->xy(), a->get_dx(-1), a->get_dy(-1), arrow_xor_colour(env.state));
}

// ---- AddTack, AddArrow ----

void add_tack_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    point* p = picked_point(one);
    if (!p) {
        error = true;
        return;
    }
    // A new arrow is called "ARROW"; a redefined one keeps the name of the arrow it replaces.
    std::string name = "ARROW";
    if (p->arrow()) {
        if (!env.reporter().ask_yes_no("Redefine Arrow?")) {
            error = true;
            return;
        }
        name = p->arrow()->name();
        env.reporter().show_prompt("Previous grading arrow replaced. ");
        // The old glyph is erased while its arrow still exists; once remove_arrow has run,
        // xor_arrow would draw nothing and the stale glyph would stay on screen.
        xor_arrow(env, p);
        p->data->remove_arrow();
    }
    p->data->new_arrow(0.0, 0.0, name, env.reporter());
}

void add_arrow_sel_one(CommandEnv& env, TFunction& f, SelBackup& one, bool& error) {
    point* p = picked_point(one);
    // Stored before the null check, so that after a failed pick add_arrow_to finds null and does
    // nothing.
    f.scratch.points[0] = p;
    if (!p) {
        error = true;
        return;
    }
    // The arrow starts with zero offsets; the moving and input hooks set its target.
    p->data->new_arrow(0.0, 0.0, "Arrow", env.reporter());
    xor_arrow(env, p);
}

void add_arrow_to(CommandEnv& env, TFunction& f, double x, double y, bool redraw) {
    point* p = f.scratch.points[0];
    if (!p || !p->arrow()) return;
    // Erase at the old target, then move it; only the moving step draws it again, so the final
    // input leaves no xor glyph behind.
    xor_arrow(env, p);
    p->set_arrow_target(x, y, -1);
    if (redraw) xor_arrow(env, p);
}

// ---- CopyArrow, MoveArrow ----

void copy_arrow_sel_two(CommandEnv& env, SelBackup& one, SelBackup& two, bool& error, bool move) {
    point* from = picked_point(one);
    point* to = picked_point(two);
    if (!from || !to || !from->arrow()) {
        error = true;
        return;
    }
    // Picking the same point twice does nothing and is no error; in a move, removing the source
    // would otherwise delete the arrow just copied onto it.
    if (from == to) return;
    if (to->arrow() && !env.reporter().ask_yes_no("Replace existing arrow?")) {
        error = true;
        return;
    }
    to->data->copy_arrow(*from->arrow());
    // The source loses its arrow only after the copy has been made.
    if (move) from->data->remove_arrow();
}

// The second pick takes points without an arrow.
void free_points_only(SelBackup& sb) {
    if (!sb.selection) return;
    // Hiding points that already have an arrow leaves only the free ones pickable.
    sb.selection->options.remove(fHideNoArrow);
    sb.selection->options.add(fHideArrow);
}

// ---- InterpArrow ----

void interp_arrow_sel_three(CommandEnv& env, SelBackup& one, SelBackup& two, SelBackup& three, bool& error) {
    object* obj = nullptr;
    point* target = picked_point(one, &obj);
    point* a = picked_point(two);
    point* b = picked_point(three);
    if (!target || !a || !b) {
        error = true;
        return;
    }
    // The third pick must differ from both earlier picks.
    if (b == target || b == a) {
        env.reporter().refuse("Points must be different");
        error = true;
        return;
    }
    if (!make_arrow_between(env.reporter(), a, b, target, obj)) error = true;
}

// ---- EditArrow ----

void edit_arrow_sel_one(CommandEnv& env, SelBackup& one, bool& error, const EditArrowDialog& dialog) {
    point* p = picked_point(one);
    if (!p || !p->arrow() || !dialog) {
        error = true;
        return;
    }
    // Mouse events stay stopped while this guard lives, which covers the modal dialog.
    StopMouseEvent stop(env.shell);
    EditArrowModel model(*p->arrow(), env.state, env.reporter());
    // Anything but OK: the engine puts the point back from its saved copy.
    if (!dialog(model)) error = true;
}

void arrow_display(CommandEnv& env, int mode, const char* text) {
    set_arrow_display(env.state, mode);
    env.reporter().append_prompt(text);
}

}  // namespace

// Any nonzero background colour gives 6; a background of 0 gives 14.
int arrow_xor_colour(const ProgramState& state) { return state.settings.background_color != 0 ? 6 : 14; }

void bind_arrow_commands(CommandEnv& env, CommandModule& module, const EditArrowDialog& dialog) {
    // The hooks capture `env` by reference, so it must outlive the module's functions.
    auto arrows_start = [&env](TFunction&, bool&) { arrows_on(env); };
    if (TFunction* f = module.find("AddTack")) {
        f->OnStart = arrows_start;
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { add_tack_sel_one(env, one, e); };
    }
    if (TFunction* f = module.find("AddArrow")) {
        f->OnStart = arrows_start;
        f->OnSelOne = [&env](TFunction& c, SelBackup& one, bool& e) { add_arrow_sel_one(env, c, one, e); };
        f->OnMovingOne = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            add_arrow_to(env, c, x, y, true);
        };
        f->OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            add_arrow_to(env, c, x, y, false);
        };
    }
    for (const char* name : {"CopyArrow", "MoveArrow"}) {
        TFunction* f = module.find(name);
        if (!f) continue;
        // "MoveArrow" is the only name in the list that starts with 'M'.
        bool move = name[0] == 'M';
        f->OnStart = [&env](TFunction& c, bool&) {
            arrows_on(env);
            free_points_only(c.SelTwo);
        };
        f->OnSelTwo = [&env, move](TFunction&, SelBackup& one, SelBackup& two, bool& e) {
            copy_arrow_sel_two(env, one, two, e, move);
        };
    }
    if (TFunction* f = module.find("InterpArrow")) {
        f->OnStart = [&env](TFunction& c, bool&) {
            arrows_on(env);
            if (c.SelOne.selection) c.SelOne.selection->options.add(fHideArrow);
            // The two source picks may only take points that already carry an arrow.
            for (SelBackup* sb : {&c.SelTwo, &c.SelThree}) {
                if (!sb->selection) continue;
                sb->selection->options.remove(fHideNoAutoArrow);
                sb->selection->options.add(fHideNoArrow);
            }
        };
        f->OnSelThree = [&env](TFunction&, SelBackup& one, SelBackup& two, SelBackup& three, bool& e) {
            interp_arrow_sel_three(env, one, two, three, e);
        };
    }
    if (TFunction* f = module.find("DeleteArrow")) {
        f->OnStart = arrows_start;
        f->OnSelOne = [](TFunction&, SelBackup& one, bool&) {
            if (!one.selection) return;
            // Every picked point loses its arrow, not just the first one.
            for (Select* s : one.selection->items)
                if (s->item_point) s->item_point->data->remove_arrow();
        };
    }
    if (TFunction* f = module.find("EditArrow")) {
        f->OnStart = arrows_start;
        f->OnSelOne = [&env, &dialog](TFunction&, SelBackup& one, bool& e) { edit_arrow_sel_one(env, one, e, dialog); };
    }
    // The display modes are 1 for arrows only, 0 for arrows with their text, and 2 for off.
    if (TFunction* f = module.find("ArrowOn"))
        f->OnStart = [&env](TFunction&, bool&) { arrow_display(env, 1, " *Arrows On*"); };
    if (TFunction* f = module.find("ShowArrowName"))
        f->OnStart = [&env](TFunction&, bool&) { arrow_display(env, 0, " *Arrows and Arrow Text On*"); };
    if (TFunction* f = module.find("ArrowOff"))
        f->OnStart = [&env](TFunction&, bool&) { arrow_display(env, 2, " *Arrows Off*"); };
}

}  // namespace kes
