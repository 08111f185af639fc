/*
 * Handlers for the drawing commands Rect, Line, Dot, Circle, Text and Dim, plus shared helpers for
 * starting a new object. Each command builds a temporary work object whose points all start at the
 * first click. The moving handlers then erase it, reposition its points from the cursor and draw
 * it again with XOR. Circle keeps its centre in scratch slots that later steps read, and Text asks
 * for its text, size and angle at the first point and keeps the size and angle in the settings.
 * Adapters wrap the plain handler functions into the event signatures that carry selection sets
 * and an error flag.
 */
#include "commands/draw_commands.h"

#include <cmath>
#include <string>

#include "commands/command_helpers.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/point.h"
#include "shell/dialogs.h"
#include "shell/function.h"
#include "render/stroke_font.h"

namespace kes {

namespace {

// Radians in one degree, used to convert between stored radians and the degrees shown in dialogs.
constexpr double kDegree = 0.017453292519943295;

// The point before the last one, or null for fewer than two points.
point* point_before_tail(object& o) {
    // Keeps the last point that still has a successor. For points A, B, C the loop sets prev to A,
    // then B, and stops at C, so the result is B. With one point the body never runs and the
    // result is null.
    point* prev = nullptr;
    for (point* p = o.first_point(); p && p->next; p = p->next) prev = p;
    return prev;
}

// ---- Rect ----

void rect_start(CommandEnv& env, TFunction&, bool& error) { refuse_drawing(env, error); }

void rect_input_one(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    // Four points, all at the first click. The fourth one stays at that click and anchors the
    // rectangle.
    object* o = start_new_object(env, f, 4, kClassOutline, x, y, error);
    if (o) env.screen.xor_object(*o);
}

void rect_corner(CommandEnv& env, TFunction& f, double cx, double cy) {
    object* o = f.work_object;
    if (!o || point_count(o) < 4) return;
    env.screen.xor_object(*o);
    point* p0 = o->first_point();
    point* p1 = p0->next;
    point* p2 = p1->next;
    point* p3 = p2->next;
    // The anchor is the fourth point, and the other three are built from it and the cursor. Anchor
    // (0,0) with cursor (3,2) gives (3,0), (3,2), (0,2).
    double x0 = p3->x(), y0 = p3->y();
    p0->data->set_xy(cx, y0);
    p1->data->set_xy(cx, cy);
    p2->data->set_xy(x0, cy);
    env.screen.xor_object(*o);
}

// ---- Line ----

void line_input_one(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    object* o = start_new_object(env, f, 2, kClassOutline, x, y, error);
    if (!o) return;
    // Only the last point is marked open.
    o->last_point()->data->set_kind(kPointOpen);
    env.screen.xor_object_from(*o, *o->first_point());
}

void line_tail(CommandEnv& env, TFunction& f, double x, double y) {
    object* o = f.work_object;
    if (!o || !o->last_point()) return;
    point* from = point_before_tail(*o);
    // With a two-point line there is no earlier point, so redrawing starts from the first point.
    if (!from) from = o->first_point();
    // Only the part from the point before the tail is XORed, so the fixed part of the line is not
    // redrawn.
    env.screen.xor_object_from(*o, *from);
    o->last_point()->data->set_xy(x, y);
    env.screen.xor_object_from(*o, *from);
}

// ---- Dot ----

void dot_input_one(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    if (object* o = start_new_object(env, f, 1, kClassOutline, x, y, error)) env.screen.xor_object(*o);
}

// ---- Circle ----

void circle_input_one(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    // The centre goes into scratch slots 0 and 1, which circle_to and circle_radius read on later
    // steps.
    f.scratch.reals[0] = x;
    f.scratch.reals[1] = y;
    object* o = start_new_object(env, f, 8, kClassOutline, x, y, error);
    if (!o) return;
    int i = 0;
    // Even positions become arc starts and odd positions corners, matching the order
    // set_circle_points uses.
    for (point* p = o->first_point(); p; p = p->next, ++i) p->data->set_kind(i % 2 == 0 ? kPointArcStart : kPointCorner);
    env.screen.xor_object(*o);
}

void circle_radius(CommandEnv& env, TFunction& f, double r) {
    object* o = f.work_object;
    if (!o) return;
    env.screen.xor_object(*o);
    set_circle_points(*o, f.scratch.reals[0], f.scratch.reals[1], r);
    env.screen.xor_object(*o);
}

void circle_to(CommandEnv& env, TFunction& f, double x, double y) {
    // The radius is the distance from the stored centre to the cursor.
    circle_radius(env, f, distance_xy(f.scratch.reals[0], f.scratch.reals[1], x, y));
}

// ---- Text ----

void text_start(CommandEnv& env, TFunction&, bool& error) {
    if (!refuse_drawing(env, error)) return;
    // Text needs at least one listed font, so with none the command ends before any object is
    // made.
    if (!env.fonts || env.fonts->listed() == 0) {
        env.reporter().refuse("Can't draw text.  No font files (*.CHR) available.", Shown::message);
        error = true;
    }
}

std::string current_font_name(CommandEnv& env) {
    if (env.fonts) {
        // The font in the text slot is used, falling back to the drawing's current font when there
        // is no font list or the slot's name is empty.
        std::string name = env.fonts->font_name(env.fonts->text_font_slot);
        if (!name.empty()) return name;
    }
    return env.drawing.current_font;
}

void text_input_one(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    // A one-point text object gets the current size and font before the dialog opens, so it
    // already has usable values while the user types.
    object* o = start_new_object(env, f, 1, kClassText, x, y, error);
    if (!o) return;
    Settings& s = env.state.settings;
    generic_object& t = *o->data();
    t.set_height(s.text_size);
    t.set_size2(s.text_size);
    t.set_font(current_font_name(env));
    t.set_text("-");

    std::string text = "Temp";
    double size = s.text_size;
    // Half away from zero, so a negative default does not creep by a degree per use.
    double angle = std::round(s.text_angle / kDegree);
    // Cancelling the dialog ends the command with an error.
    if (!enter_text_info(env, text, size, angle)) {
        error = true;
        return;
    }
    t.set_height(size);
    t.set_size2(size);
    // The dialog works in degrees, while the object stores radians.
    t.set_angle(angle * kDegree);
    t.set_text(text);
    // The next text starts from these, as far as the settings file keeps them.
    keep_setting(s, &Settings::text_size, t.height());
    keep_setting(s, &Settings::text_angle, t.angle());
    env.screen.xor_object(*o);
}

// ---- Dim ----

int dim_colour(CommandEnv& env) {
    // A current colour of 0 is replaced by the current layer's colour, but only for a layer index
    // inside 0..kLayerCount-1. Otherwise 0 is kept.
    int c = env.drawing.current_colour;
    if (c == 0) {
        int layer = env.state.current_layer;
        if (layer >= 0 && layer < kLayerCount) c = env.state.global.layers[static_cast<std::size_t>(layer)].colour;
    }
    return c;
}

// Only the first two points are drawn, as an arrowed line whose arrow size is dim_size times
// dim_arrow_size. With fewer than two points nothing is drawn.
void dim_measuring_line(CommandEnv& env, object& o) {
    point* p1 = o.first_point();
    point* p2 = p1 ? p1->next : nullptr;
    if (!p2) return;
    const Settings& s = env.state.settings;
    env.screen.xor_arrow_line(p1->xy(), p2->xy(), s.dim_size * s.dim_arrow_size, dim_colour(env),
                              env.drawing.current_line_type);
}

void dim_input_one(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    // Three points at the click: the two ends of the measured distance and the label point.
    object* o = start_new_object(env, f, 3, kClassOutline, x, y, error);
    if (!o) return;
    o->data()->set_kind(kKindDimension);
    o->data()->set_dimension_type('A');
    for (point* p = o->first_point(); p; p = p->next) p->data->set_kind(kKindDimension);
    dim_measuring_line(env, *o);
}

void dim_moving_two(CommandEnv& env, TFunction& f, double x, double y) {
    object* o = f.work_object;
    if (!o || !o->first_point()) return;
    // Only the measuring line is shown while it is stretched. Its first point follows the cursor
    // while the second stays at the first click.
    dim_measuring_line(env, *o);
    o->first_point()->data->set_xy(x, y);
    dim_measuring_line(env, *o);
}

void dim_input_two(CommandEnv& env, TFunction& f, double x, double y) {
    object* o = f.work_object;
    if (!o || point_count(o) < 3) return;
    dim_measuring_line(env, *o);
    // The first point and the label point both go to the click. The preview arrow is erased first,
    // and the whole dimension is then drawn, which the label step erases and redraws.
    o->first_point()->data->set_xy(x, y);
    nth_point(o, 2)->data->set_xy(x, y);
    env.screen.xor_object(*o);
}

void dim_label(CommandEnv& env, TFunction& f, double x, double y) {
    object* o = f.work_object;
    if (!o || point_count(o) < 3) return;
    env.screen.xor_object(*o);
    // Only the label point follows the cursor.
    nth_point(o, 2)->data->set_xy(x, y);
    env.screen.xor_object(*o);
}

// Handler adapters: the events pass everything by reference.
PointEvent point_event(CommandEnv& env, void (*h)(CommandEnv&, TFunction&, double, double, bool&)) {
    // Passes the references on as values and drops the three selection sets, which drawing
    // handlers do not use.
    return [&env, h](TFunction& f, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
        h(env, f, x, y, e);
    };
}
// Same as above, but for handlers that cannot fail. The error flag is left untouched.
PointEvent point_event(CommandEnv& env, void (*h)(CommandEnv&, TFunction&, double, double)) {
    return [&env, h](TFunction& f, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
        h(env, f, x, y);
    };
}
ErrorFlagEvent start_event(CommandEnv& env, void (*h)(CommandEnv&, TFunction&, bool&)) {
    return [&env, h](TFunction& f, bool& e) { h(env, f, e); };
}

}  // namespace

// Returns false and sets the error flag when the current layer is off or the drawing is in marker
// mode, checked in that order.
bool refuse_drawing(CommandEnv& env, bool& error) {
    if (!layer_is_on(env.state, env.state.current_layer)) {
        env.reporter().refuse("Turn the current layer on", Shown::error);
        error = true;
        return false;
    }
    if (env.drawing.marker_mode) {
        env.reporter().refuse("Use draw mode to draw new objects", Shown::error);
        error = true;
        return false;
    }
    return true;
}

object* start_new_object(CommandEnv& env, TFunction& f, int count, char class_letter, double x, double y,
                         bool& error) {
    // A work object left from an earlier step is reused, so its new points are appended after the
    // ones it already has.
    if (!f.work_object) {
        f.work_object = append_new_object(env.drawing, class_letter);
        if (!f.work_object) {
            error = true;
            return nullptr;
        }
    }
    object* o = f.work_object;
    // The object is marked temporary even when it was reused.
    o->set_temporary();
    for (int i = 0; i < count; ++i) {
        // Every new point starts at (x, y). When an add fails, the points already added stay in
        // the work object.
        if (!add_point(o, x, y, kPointVertex)) {
            out_of_memory(env.reporter());
            error = true;
            return nullptr;
        }
    }
    return o;
}

void set_circle_points(object& o, double x, double y, double r) {
    // Points alternate between the circle's axis points and the corners of its bounding square, in
    // counterclockwise order from (x + r, y). With centre (0,0) and r 1, the first three are
    // (1,0), (1,1), (0,1).
    const XY at[8] = {{x + r, y}, {x + r, y + r}, {x, y + r}, {x - r, y + r},
                      {x - r, y}, {x - r, y - r}, {x, y - r}, {x + r, y - r}};
    int i = 0;
    // An object with fewer than eight points has only its existing points moved.
    for (point* p = o.first_point(); p && i < 8; p = p->next, ++i) p->data->set_xy(at[i].x, at[i].y);
}

void bind_draw_commands(CommandEnv& env, CommandModule& module) {
    if (TFunction* f = module.find("Rect")) {
        // Rect, Line, Dot, Circle and Dim all reuse rect_start, which only runs the layer and
        // marker checks.
        f->OnStart = start_event(env, rect_start);
        f->OnInputOne = point_event(env, rect_input_one);
        f->OnMovingTwo = point_event(env, rect_corner);
        // The same handler serves the preview and the final click, so the stored corner is exactly
        // the one last shown.
        f->OnInputTwo = point_event(env, rect_corner);
    }
    if (TFunction* f = module.find("Line")) {
        f->OnStart = start_event(env, rect_start);
        f->OnInputOne = point_event(env, line_input_one);
        f->OnMovingTwo = point_event(env, line_tail);
        f->OnInputTwo = point_event(env, line_tail);
    }
    if (TFunction* f = module.find("Dot")) {
        f->OnStart = start_event(env, rect_start);
        f->OnInputOne = point_event(env, dot_input_one);
    }
    if (TFunction* f = module.find("Circle")) {
        f->OnStart = start_event(env, rect_start);
        f->OnInputOne = point_event(env, circle_input_one);
        f->OnMovingTwo = point_event(env, circle_to);
        f->OnInputTwo = point_event(env, circle_to);
        // The engine has already converted the typed radius to inches.
        f->OnSingleInputTwo = [&env](TFunction& c, double& r, SelBackup&, SelBackup&, SelBackup&, bool&) {
            circle_radius(env, c, r);
        };
    }
    if (TFunction* f = module.find("Text")) {
        f->OnStart = start_event(env, text_start);
        f->OnInputOne = point_event(env, text_input_one);
    }
    if (TFunction* f = module.find("Dim")) {
        f->OnStart = start_event(env, rect_start);
        f->OnInputOne = point_event(env, dim_input_one);
        f->OnMovingTwo = point_event(env, dim_moving_two);
        f->OnInputTwo = point_event(env, dim_input_two);
        f->OnMovingThree = point_event(env, dim_label);
        f->OnInputThree = point_event(env, dim_label);
    }
}

}  // namespace kes
