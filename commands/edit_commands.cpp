/*
 * Binds the Move, Rotate, Erase, Offset and Undo handlers onto the commands a module holds. Move
 * and Rotate keep their state in the command's scratch reals. The two scratch sets reuse slots 0
 * to 2, and each command reads only its own. Both draw a preview object with XOR and rebuild the
 * live items from the pick's saved copies on every step. Rotate's steps are: the centre, then a
 * base point that fixes the base angle and radius, then a third point or a typed chord or angle
 * that sets the turn. Erase hands the pick's backup to the shell, and Offset adds a new copy to
 * it.
 */
#include "commands/edit_commands.h"

#include <cmath>

#include "commands/command_helpers.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/point.h"
#include "shell/backup.h"
#include "shell/dialogs.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/object_transforms.h"

namespace kes {

namespace {

// parse_coordinates multiplies a typed number by this in a metric display unit.
constexpr double kTypedCmToInch = 0.3937007874;

using namespace move_scratch;
using namespace rotate_scratch;

// Returns a reference, so handlers both read and write the slot through it.
double& real(TFunction& f, int i) { return f.scratch.reals[static_cast<std::size_t>(i)]; }

// A pick without a selection has nothing highlighted, so nothing is redrawn.
void redraw_selection(SelBackup& sel) {
    if (sel.selection) sel.selection->redraw();
}

// Each picked item paired with its saved copy.
template <class ObjectFn, class PointFn>
void for_each_saved(SelBackup& sel, ObjectFn on_object, PointFn on_point) {
    // Without a backup there are no saved copies to transform from, so nothing changes.
    if (!sel.backup) return;
    int index = 0;
    // Point selections are walked point by point along with each point's owning object; any other
    // pick is walked object by object.
    if (sel.selection && sel.selection->is_point_selection()) {
        point *saved = nullptr, *live = nullptr;
        object* obj = nullptr;
        while (sel.backup->next_point_item(saved, live, index, &obj, 0)) on_point(obj, live, saved);
    } else {
        object *saved = nullptr, *live = nullptr;
        while (sel.backup->next_object_item(saved, live, index, 0)) on_object(live, saved);
    }
}

// ---- Rotate ----

XY centre_of(TFunction& f) { return {real(f, kCentreX), real(f, kCentreY)}; }

void rotate_input_one(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    real(f, kCentreX) = x;
    real(f, kCentreY) = y;
    // The marker has three points, all starting at the centre: point 0 follows the base point and
    // point 2 marks the turned end.
    object* o = make_preview(env, f, "DEMO-ANGLE", {kPointVertex, kPointVertex, kPointOpen}, {x, y});
    // A preview that could not be made stops the command as out of memory.
    if (!o) {
        out_of_memory(env.reporter());
        error = true;
        return;
    }
    env.screen.xor_object(*o);
}

void rotate_moving_two(CommandEnv& env, TFunction& f, double x, double y) {
    object* o = f.preview_object;
    if (!o) return;
    // Drawing with XOR twice erases, so the marker is drawn once before it moves and once after.
    env.screen.xor_object(*o);
    o->first_point()->data->set_xy(x, y);
    env.screen.xor_object(*o);
}

void rotate_input_two(CommandEnv& env, TFunction& f, double x, double y, SelBackup& one) {
    rotate_moving_two(env, f, x, y);
    XY c = centre_of(f);
    // The base angle is measured from the centre to the second point; later angles are differences
    // from it.
    real(f, kBaseAngle) = vector_angle(c.x, c.y, x, y);
    real(f, kRadius) = distance_xy(x, y, c.x, c.y);
    if (one.selection) one.selection->mark_objects(0);
}

void rotate_single_input_two(CommandEnv& env, TFunction& f, double value, SelBackup& one) {
    // The engine read the number as a length; an angle is taken as typed, in degrees.
    double degrees = env.shell.hooks().metric_units() ? value / kTypedCmToInch : value;
    // Stored in radians, the unit rotate_selection_by applies.
    real(f, kAngle) = degrees * kPi / 180.0;
    redraw_selection(one);
    rotate_selection_by(f, one);
    redraw_selection(one);
    f.step_index = 4;
}

void set_marker_end(CommandEnv& env, TFunction& f, XY end) {
    object* o = f.preview_object;
    // A marker with fewer than three points leaves nothing to move.
    point* p = nth_point(o, 2);
    if (!p) return;
    env.screen.xor_object(*o);
    p->data->set_xy(end.x, end.y);
    env.screen.xor_object(*o);
}

void rotate_moving_three(CommandEnv& env, TFunction& f, double x, double y, SelBackup& one) {
    XY c = centre_of(f);
    real(f, kCursorAngle) = vector_angle(c.x, c.y, x, y);
    real(f, kAngle) = real(f, kCursorAngle) - real(f, kBaseAngle);
    // The radius is re-measured from the marker's base point, so the end mark stays on the same
    // circle as the cursor turns.
    if (point* base = nth_point(f.preview_object, 0)) real(f, kRadius) = distance_xy(base->x(), base->y(), c.x, c.y);
    XY end;
    // The end mark lies on that circle at the cursor's angle, not at the cursor itself.
    polar_offset(c.x, c.y, real(f, kRadius), real(f, kCursorAngle), end.x, end.y);
    set_marker_end(env, f, end);
    redraw_selection(one);
    rotate_selection_by(f, one);
    redraw_selection(one);
}

void rotate_input_three(CommandEnv& env, TFunction& f, double x, double y, SelBackup& one) {
    XY c = centre_of(f);
    // The final click places the end mark exactly at the clicked point.
    set_marker_end(env, f, {x, y});
    real(f, kAngle) = vector_angle(c.x, c.y, x, y) - real(f, kBaseAngle);
    rotate_selection_by(f, one);
}

void rotate_single_input_three(CommandEnv& env, TFunction& f, double length, SelBackup& one, bool& error) {
    // The chord arrives in inches already: parse_coordinates converted it once.
    XY c = centre_of(f);
    double r = real(f, kRadius);
    if (point* base = nth_point(f.preview_object, 0)) r = distance_xy(base->x(), base->y(), c.x, c.y);
    // A base point on the centre gives no circle to measure along.
    if (near_equal(r, 0.0) || std::fabs(length) > 2 * r) {
        env.reporter().refuse("Can't rotate that far! ");
        error = true;
        return;
    }
    // This is the chord-to-angle relation. For r = 2 and a chord of 2, asin(0.5) is π/6, so the
    // turn is π/3 (60°). A negative chord turns the other way.
    real(f, kAngle) = 2 * std::asin(length / (2 * r));
    rotate_selection_by(f, one);
}

// ---- Erase, Offset, Undo ----

void erase_sel_one(CommandEnv& env, SelBackup& one) {
    if (one.selection) {
        one.selection->delete_items(true, 0);
        // Clearing the active selection first keeps the shell from pointing at the selection that
        // is being reset.
        if (env.shell.active_selection == one.selection.get()) env.shell.active_selection = nullptr;
        one.selection.reset();
    }
    // The backup is moved into the shell, so `one` holds no backup afterwards.
    make_current(env.shell, std::move(one.backup));
    env.reporter().request_repaint();
}

void offset_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    object *saved = nullptr, *live = nullptr;
    int index = 0;
    // Only the first picked object is offset; a missing item or live object fails the command.
    if (!one.backup || !one.backup->next_object_item(saved, live, index, 0) || !live) {
        error = true;
        return;
    }
    // Matching first and last points mean a one-point object, which has no direction to offset
    // along.
    if (live->first_point() == live->last_point()) {
        env.reporter().refuse("Can't offset an object with one point", Shown::error);
        error = true;
        return;
    }
    DualLength value = env.state.offset_distance;
    // The dialog starts from the last offset distance. A cancelled dialog fails the command and
    // leaves the stored distance unchanged.
    if (!win_type_dialog(env.shell, "Offset", "%fOffset Distance:", {DialogLength{&value, env.units()}})) {
        error = true;
        return;
    }
    env.state.offset_distance = value;
    object* copy = make_offset_copy(live);
    if (!copy) {
        error = true;
        return;
    }
    // The copy looks like a freshly drawn object, not like its source.
    if (object* fresh = alloc_object(env.drawing, copy->class_letter())) {
        copy->copy_attributes(*fresh);
        destroy_object(env.drawing, fresh);
    }
    // If the backup does not take the copy, the copy is destroyed here so that nothing owns a
    // stray object.
    if (!one.backup->add_created(copy)) {
        env.shell.hooks().destroy_object(copy);
        error = true;
    }
}

}  // namespace

// Each item is set from its saved copy, not moved from where it is now. Calling this repeatedly
// with growing deltas therefore never adds up.
void move_selection_by(SelBackup& sel, double dx, double dy, bool redraw) {
    if (redraw) redraw_selection(sel);
    for_each_saved(
        sel, [&](object* live, object* saved) { translate_copy(live, saved, dx, dy); },
        [&](object*, point* live, point* saved) { live->data->set_xy(saved->x() + dx, saved->y() + dy); });
    if (redraw) redraw_selection(sel);
}

void rotate_selection_by(TFunction& f, SelBackup& sel) {
    // The angle is in radians about the centre that input one stored.
    double angle = real(f, kAngle);
    XY c = centre_of(f);
    for_each_saved(
        sel, [&](object* live, object* saved) { rotate_copy(live, saved, angle, c); },
        [&](object* obj, point* live, point* saved) { rotate_point_copy(obj, live, nullptr, saved, angle, c); });
}

// Only a Move bound with a rubber line sets this flag at its start; input one checks the flag
// before drawing a line.
void move_start(TFunction& f) { real(f, kRubberLine) = 1.0; }

void move_input_one(CommandEnv& env, TFunction& f, double x, double y, SelBackup& one, bool& error) {
    if (real(f, kRubberLine) != 0.0) {
        object* line = make_preview(env, f, "MoveLine", {kPointVertex, kPointOpen}, {x, y});
        if (!line) {
            error = true;
            return;
        }
        env.screen.xor_object(*line);
    }
    // Later deltas are measured from this base point.
    real(f, kBaseX) = x;
    real(f, kBaseY) = y;
    if (one.selection) one.selection->mark_objects(0);
}

void move_moving_two(CommandEnv& env, TFunction& f, double x, double y, SelBackup& one) {
    if (object* line = f.preview_object; line && real(f, kRubberLine) != 0.0) {
        env.screen.xor_object(*line);
        line->last_point()->data->set_xy(x, y);
        env.screen.xor_object(*line);
    }
    // The delta is taken from the base point each time, so the pick follows the cursor absolutely.
    move_selection_by(one, x - real(f, kBaseX), y - real(f, kBaseY));
}

void move_input_two(TFunction& f, double x, double y, SelBackup& one) {
    if (object* line = f.preview_object; line && real(f, kRubberLine) != 0.0) line->last_point()->data->set_xy(x, y);
    // The final placement skips the XOR and the highlight redraw that the dragging steps use.
    move_selection_by(one, x - real(f, kBaseX), y - real(f, kBaseY), false);
}

void bind_move(CommandEnv& env, TFunction& f, bool rubber_line) {
    if (rubber_line) f.OnStart = [](TFunction& c, bool&) { move_start(c); };
    // The handlers hold `env` by reference, so the environment must outlive the commands bound
    // here.
    f.OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool& e) {
        move_input_one(env, c, x, y, one, e);
    };
    f.OnMovingTwo = [&env](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool&) {
        move_moving_two(env, c, x, y, one);
    };
    f.OnInputTwo = [](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool&) {
        move_input_two(c, x, y, one);
    };
}

void bind_rotate(CommandEnv& env, TFunction& f) {
    f.OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
        rotate_input_one(env, c, x, y, e);
    };
    f.OnMovingTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
        rotate_moving_two(env, c, x, y);
    };
    f.OnInputTwo = [&env](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool&) {
        rotate_input_two(env, c, x, y, one);
    };
    f.OnSingleInputTwo = [&env](TFunction& c, double& v, SelBackup& one, SelBackup&, SelBackup&, bool&) {
        rotate_single_input_two(env, c, v, one);
    };
    f.OnMovingThree = [&env](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool&) {
        rotate_moving_three(env, c, x, y, one);
    };
    f.OnInputThree = [&env](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool&) {
        rotate_input_three(env, c, x, y, one);
    };
    f.OnSingleInputThree = [&env](TFunction& c, double& v, SelBackup& one, SelBackup&, SelBackup&, bool& e) {
        rotate_single_input_three(env, c, v, one, e);
    };
}

void bind_edit_commands(CommandEnv& env, CommandModule& module, std::function<void()> marker_usage) {
    // A command missing from the module is skipped and keeps whatever handlers it had.
    if (TFunction* f = module.find("Move")) bind_move(env, *f, true);
    if (TFunction* f = module.find("Rotate")) bind_rotate(env, *f);
    if (TFunction* f = module.find("Erase")) {
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool&) { erase_sel_one(env, one); };
        // The record is the drawing's already: committing again would replace it.
        f->OnDone = [](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) { c.recovery = 3; };
    }
    if (TFunction* f = module.find("Offset"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { offset_sel_one(env, one, e); };
    if (TFunction* f = module.find("Undo"))
        f->OnStart = [&env, usage = std::move(marker_usage)](TFunction&, bool&) { undo_last(env, usage); };
}

}  // namespace kes
