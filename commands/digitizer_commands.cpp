/*
 * Attaches handlers to the digitizer, naming and symbol commands of a command module. DrawAlign
 * and SetDigitizerOrigin take screen points first and tablet points afterwards, switching the
 * tablet mode in between. From those points they compute the tablet's rotation and origin, and
 * they keep the mode the command started in inside a scratch slot so Done or Error can put it
 * back. The naming commands take the first picked object, group or point and ask for a new name
 * that must begin with a letter. CreateSymbol asks for a name in its Start handler and carries it
 * in MovingThreePrompt to the input that builds the definition.
 */
#include "commands/digitizer_commands.h"

#include <algorithm>
#include <cmath>

#include "commands/attribute_dialogs.h"
#include "commands/command_helpers.h"
#include "model/groups.h"
#include "model/names.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "output/io_line_settings.h"
#include "shell/dialogs.h"
#include "shell/function.h"
#include "shell/stop_mouse_event.h"
#include "shell/win_tab.h"

namespace kes {

namespace {

// Colour given to the temporary alignment lines.
constexpr int kLineColour = 3;
// Scratch slots.
constexpr int kStartMode = 0, kRawX = 1, kRawY = 2, kScreenX = 3, kScreenY = 4;

// False when no digitizer is attached, so callers treat a missing tablet as not relative.
bool tablet_relative(CommandEnv& env) { return env.digitizer && env.digitizer->relative_mode(); }

// Start: the screen points are given with the system cursor.
void remember_mode(CommandEnv& env, TFunction& f) {
    // The mode found at Start is recorded as 1.0 or 0.0. When it was relative, the mode is toggled
    // so the first points come from the system cursor.
    bool on = tablet_relative(env);
    f.scratch.reals[kStartMode] = on ? 1.0 : 0.0;
    if (on) toggle_digitizer_mode(env);
}

// Done and error: the tablet goes back to the mode it was found in.
void restore_mode(CommandEnv& env, TFunction& f) {
    if (!env.digitizer) return;
    // The mode now is compared with the recorded one, and the toggle happens only when they
    // differ. In DrawAlign, a start in relative mode toggles at Start and again at input two, so
    // the two already match at Done. A start in non-relative mode toggles only at input two, so
    // restore_mode toggles once more.
    if (tablet_relative(env) != (f.scratch.reals[kStartMode] != 0.0)) toggle_digitizer_mode(env);
}

object* make_line(CommandEnv& env, XY at) {
    // Builds a temporary outline of two points at the same spot: a vertex and an open end. The
    // line starts with zero length and is then stretched by moving its last point.
    object* o = append_new_object(env.drawing, kClassOutline);
    if (!o) return nullptr;
    o->data()->set_colour(kLineColour);
    o->data()->set_layer(-1);
    o->data()->set_name("MoveLine", env.reporter());
    o->set_temporary();
    // If either point cannot be added, the half-built object is destroyed and null is returned, so
    // callers see the failure as a missing line and set the error flag.
    if (!add_point(o, at.x, at.y, kPointVertex) || !add_point(o, at.x, at.y, kPointOpen)) {
        env.shell.hooks().destroy_object(o);
        return nullptr;
    }
    // XOR drawing: drawing the object a second time erases it, which is what move_line_end relies
    // on.
    env.screen.xor_object(*o);
    return o;
}

void move_line_end(CommandEnv& env, object* o, XY to) {
    if (!o || !o->last_point()) return;
    // The line is erased with the old end before the point moves and drawn again after, so no
    // trail is left. Swapping the order would leave the old end on screen.
    env.screen.xor_object(*o);
    o->last_point()->data->set_xy(to.x, to.y);
    env.screen.xor_object(*o);
}

// Expects a non-null object with at least one point. With two points, the angle runs from the
// first to the last.
double line_angle(const object* o) {
    const point* a = o->first_point();
    const point* b = o->last_point();
    return point_angle(a, b);
}

// Tablet clicks come through the snap; the tablet's own position is the raw cursor.
XY tablet_click(CommandEnv& env) { return env.shell.raw_cursor; }

// ---- naming ----

void ask_name(CommandEnv& env, NameType& thing, const char* caption, bool& error) {
    // The dialog opens with the current name, and Cancel reports an error without renaming.
    std::string text = thing.get_name();
    if (!win_type_dialog(env.shell, caption, "%sNew Name", {&text})) {
        error = true;
        return;
    }
    // A name that does not begin with a letter is refused, and the old name stays.
    if (!begins_with_letter(text)) {
        env.reporter().refuse(kNameLetterRefusal, Shown::message);
        error = true;
        return;
    }
    thing.set_name(text, env.reporter());
}

// Takes the first selection item that carries an object, or null when there is no selection or no
// such item.
object* picked_object(SelBackup& sb) {
    if (!sb.selection) return nullptr;
    for (Select* s : sb.selection->items)
        if (s->item_object) return s->item_object;
    return nullptr;
}

// Same search as picked_object, but for the first item that carries a point.
point* picked_point(SelBackup& sb) {
    if (!sb.selection) return nullptr;
    for (Select* s : sb.selection->items)
        if (s->item_point) return s->item_point;
    return nullptr;
}

}  // namespace

bool WinTabControl::present() const { return tab_.Present(); }
bool WinTabControl::relative_mode() const { return tab_.RelativeMode(); }
void WinTabControl::set_relative_mode(bool relative) { tab_.SetMode(relative); }

// Each command is looked up by name, and a command absent from the module is skipped. The lambdas
// keep references to env and this, so both must outlive the module's functions.
void DigitizerCommands::bind(CommandEnv& env, CommandModule& module) {
    if (TFunction* f = module.find("ToggleDigitizer"))
        f->OnStart = [&env](TFunction&, bool&) { toggle_digitizer_mode(env); };

    if (TFunction* f = module.find("DrawAlign")) {
        f->OnStart = [&env](TFunction& c, bool&) { remember_mode(env, c); };
        // Input one is a screen point. It replaces any earlier preview line with a new one
        // starting there, and a failed make_line ends the command with an error.
        f->OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            if (c.preview_object) env.shell.hooks().destroy_object(c.preview_object);
            c.preview_object = make_line(env, {x, y});
            if (!c.preview_object) e = true;
        };
        f->OnMovingTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            move_line_end(env, c.preview_object, {x, y});
        };
        f->OnInputTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            move_line_end(env, c.preview_object, {x, y});
            // With the screen line fixed, the mode is toggled so the next two inputs are read from
            // the tablet.
            toggle_digitizer_mode(env);
        };
        f->OnInputThree = [this, &env](TFunction& c, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            // The typed or snapped x and y are ignored here. The tablet line starts at the raw
            // cursor.
            c.work_object = make_line(env, tablet_click(env));
            if (!c.work_object || !tablet) {
                e = true;
                return;
            }
            // The reading in inches with the scale applied, so the start maps onto the
            // screen start in every display unit and at every scale.
            c.scratch.reals[kRawX] = tablet->last_raw().x * tablet->Scale;
            c.scratch.reals[kRawY] = tablet->last_raw().y * tablet->Scale;
        };
        f->OnMovingFour = [&env](TFunction& c, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool&) {
            move_line_end(env, c.work_object, tablet_click(env));
        };
        f->OnInputFour = [this, &env](TFunction& c, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            if (!c.work_object || !c.preview_object || !tablet) {
                e = true;
                return;
            }
            move_line_end(env, c.work_object, tablet_click(env));
            // Worked case: when the screen line and the tablet line have the same angle, a - b is
            // 0 and the rotation stays as it was. The angle difference is turned into degrees and
            // taken off the current rotation.
            double a = line_angle(c.preview_object), b = line_angle(c.work_object);
            double rot = tablet->get_rot() - (a - b) * 180.0 / kTabletPi;
            tablet->set_rot(rot);
            double s = std::sin(rot * kTabletDegree), co = std::cos(rot * kTabletDegree);
            double rx = c.scratch.reals[kRawX], ry = c.scratch.reals[kRawY];
            const point* h = c.preview_object->first_point();
            // The origin is placed so the scaled tablet start, rotated by rot, lands on the screen
            // line's start h. With rot 0, s is 0 and co is 1, so OriginX = h.x - rx and OriginY =
            // h.y - ry.
            tablet->OriginX = h->x() - (rx * co + ry * s);
            tablet->OriginY = h->y() + rx * s - ry * co;
        };
        f->OnDone = [&env](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) {
            // The tablet line goes now, so the commit does not keep it in the drawing.
            if (c.work_object) env.shell.hooks().destroy_object(c.work_object);
            c.work_object = nullptr;
            restore_mode(env, c);
        };
        f->OnError = [&env](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) { restore_mode(env, c); };
    }

    if (TFunction* f = module.find("SetDigitizerOrigin")) {
        // Same mode handling as DrawAlign: a screen point first, then a tablet click.
        f->OnStart = [&env](TFunction& c, bool&) { remember_mode(env, c); };
        f->OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            c.scratch.reals[kScreenX] = x;
            c.scratch.reals[kScreenY] = y;
            // After the screen point is kept, the mode is toggled so the second input comes from
            // the tablet.
            toggle_digitizer_mode(env);
        };
        f->OnInputTwo = [this, &env](TFunction& c, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            if (!tablet) {
                e = true;
                return;
            }
            XY t = tablet_click(env);
            // The click's offset from the old origin is kept, and the origin moves so that offset
            // lands on the screen point. Example: old origin 1, click 4, screen point 5 gives a
            // new origin of 5 - (4 - 1) = 2, so the same tablet spot now reads 3 + 2 = 5.
            tablet->OriginX = c.scratch.reals[kScreenX] - (t.x - tablet->OriginX);
            tablet->OriginY = c.scratch.reals[kScreenY] - (t.y - tablet->OriginY);
        };
        f->OnDone = [&env](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) { restore_mode(env, c); };
        f->OnError = [&env](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) { restore_mode(env, c); };
    }

    if (TFunction* f = module.find("ConfigureDigitizer"))
        f->OnStart = [this, &env](TFunction&, bool& e) {
            // Without a button table or a dialog hook the form cannot open, so the command is
            // refused with an error.
            if (!buttons || !config_dialog) {
                env.reporter().refuse("No scripted input left for: Digitizer", Shown::error);
                e = true;
                return;
            }
            // The StopMouseEvent object lives for the whole modal dialog and goes out of scope
            // when Start returns.
            StopMouseEvent stop(env.shell);
            // When no lists hook is set, the combos open with empty lists.
            TConfigDigitizer form(*buttons, tablet, lists ? lists() : ConfigDigitizerLists{});
            // Cancel is reported as an error on the command.
            if (!config_dialog(form)) e = true;
        };

    if (TFunction* f = module.find("HPGLSettings"))
        f->OnStart = [&env](TFunction&, bool&) {
            // Does nothing when no plotter form is attached.
            if (env.plotter_form) env.plotter_form->ShowModal();
        };

    if (TFunction* f = module.find("NameObject"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) {
            object* o = picked_object(one);
            if (!o) e = true;
            else ask_name(env, *o->data(), "Object Name", e);
        };
    if (TFunction* f = module.find("NameGroup"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) {
            object* o = picked_object(one);
            // A set a macro filled may hold an object of no group.
            GroupListType* g = o && o->data()->groups() ? (o->data()->groups()->head() ? o->data()->groups()->head()->item : nullptr) : nullptr;
            if (!g) e = true;
            else ask_name(env, *g, "Group Name", e);
        };
    if (TFunction* f = module.find("NamePoint"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) {
            point* p = picked_point(one);
            if (!p) e = true;
            else ask_name(env, *p->data, "Point Name", e);
        };

    if (TFunction* f = module.find("CreateSymbol")) {
        f->OnStart = [this, &env](TFunction& c, bool& e) {
            StopMouseEvent stop(env.shell);
            std::vector<std::string> names;
            // The names of the existing definitions, in the drawing's symbol order, are offered to
            // the dialog.
            for (block* b = env.drawing.first_symbol; b; b = b->next) names.push_back(b->get_name());
            // Loops until a usable name is given or the dialog is cancelled. A refused name or a
            // declined redefinition asks again with a freshly proposed name.
            for (;;) {
                std::string proposed = unique_symbol_name(env.drawing);
                std::optional<std::string> typed;
                if (symbol_dialog) {
                    // the hook answers Cancel by an empty name
                    typed = symbol_dialog(names, proposed);
                    if (typed->empty()) typed.reset();
                } else {
                    BlockDialogForm form(BlockDialogForm::Kind::symbol);
                    for (const std::string& n : names) form.add(n);
                    typed = symbol_dialog_run(env, form, proposed);
                }
                if (!typed) {
                    e = true;
                    return;
                }
                // Compared and kept as it will be stored; an empty name is no name.
                std::string name = clean_name(*typed);
                if (!begins_with_letter(name)) {
                    env.reporter().refuse(kNameLetterRefusal, Shown::message);
                    continue;
                }
                // An existing definition of that name is replaced only when the user agrees to
                // redefine it. Declining returns to the dialog.
                if (find_symbol_def(env.drawing, name) &&
                    !env.reporter().ask_yes_no(strprintf("Redefine symbol %s?", name.c_str())))
                    continue;
                // The accepted name is carried in MovingThreePrompt to OnInputOne, which passes it
                // to make_symbol_def.
                c.MovingThreePrompt = name;
                return;
            }
        };
        f->OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool& e) {
            // Oldest first: the set keeps its newest item at the head.
            std::vector<object*> objects;
            if (one.selection)
                for (Select* s : one.selection->items)
                    if (s->item_object) objects.push_back(s->item_object);
            std::reverse(objects.begin(), objects.end());
            // The input point becomes the definition's base point. A failed definition ends the
            // command with an error.
            if (!make_symbol_def(env.drawing, objects, c.MovingThreePrompt, x, y)) e = true;
        };
    }
}

}  // namespace kes
