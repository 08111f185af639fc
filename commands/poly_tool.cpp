/*
 * Runs the Poly command. Its engine handlers grow the work object point by point, and the options
 * on its popup menu change how the next segment is drawn. The last point of the object, the tail,
 * is an open rubber-band end that follows the cursor, and the points before it are vertices. An
 * arc is marked by an arc-start point followed by a corner point. Handlers and options share the
 * FuncPolyData record: the mode, the notch, the through point, the undo lock, the cancel flag and
 * the step that was waiting when Esc opened the menu. The options reach the command only through
 * `running`, and they jump between steps with `go_to_step`.
 */
#include "commands/poly_tool.h"

#include <cmath>

#include "commands/command_helpers.h"
#include "commands/draw_commands.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "shell/curve_input.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/stop_mouse_event.h"

namespace kes {

namespace {

// Step indices of the Poly table: point one, point two, point three, done.
constexpr int kPointTwoIndex = 1;
constexpr int kPointThreeIndex = 2;
constexpr int kDoneIndex = 3;

// The only Poly state there is: every handler and option reads and writes this one record, so a
// new run must reset it in poly_start.
FuncPolyData& poly(CommandEnv& env) { return env.state.poly; }

// The Poly command when it is the one receiving input.
TFunction* running(CommandEnv& env) {
    // Null unless Poly is both the recorded run and the current command, so popup options do
    // nothing while another command has the input.
    TFunction* f = poly(env).running;
    return f && current_command(env.shell) == f ? f : nullptr;
}

object* work(CommandEnv& env) {
    TFunction* f = running(env);
    return f ? f->work_object : nullptr;
}

// A linear scan from the first point. It gives null for the first point and for a point not in the
// list, and the last point when p is null.
point* before(object& o, const point* p) {
    for (point* q = o.first_point(); q; q = q->next)
        if (q->next == p) return q;
    return nullptr;
}

point* tail(object& o) { return o.last_point(); }
// The last vertex: the point before the tail.
point* last_vertex(object& o) { return before(o, tail(o)); }

// Where the rubber band starts: the last vertex, or the start of the arc whose corner
// stands before the tail.
point* band_from(object& o) {
    // With only the tail there is no last vertex, so the band starts at the first point.
    point* b = last_vertex(o);
    if (!b) return o.first_point();
    // A moving corner reshapes the whole arc, so redrawing must start at the arc start or the old
    // arc would stay on screen.
    if (b->kind() == kPointCorner)
        if (point* s = before(o, b)) return s;
    return b;
}

void xor_band(CommandEnv& env, object& o, point* from) {
    // XOR drawing erases on the second pass, so callers draw once before changing points and once
    // after, with the same start point.
    if (from) env.screen.xor_object_from(o, *from);
}

void remove_tail(object& o) {
    if (point* t = tail(o)) delete_point(&o, t);
}

void set_kind(point* p, char k) {
    if (p) p->data->set_kind(k);
}

// Goes to a waiting step directly, keeping the step index one past its table entry as
// the engine does, so that a later Esc repeats this step.
void go_to_step(TFunction& f, int index) {
    // For example, go_to_step(f, kPointTwoIndex) sets state step::kPointTwo and step index 2.
    static constexpr int kStates[] = {step::kPointOne, step::kPointTwo, step::kPointThree, step::kDone};
    f.step_state = static_cast<std::int8_t>(kStates[index]);
    f.step_index = index + 1;
}

void echo(CommandEnv& env, std::string_view text) { env.reporter().append_prompt(text); }

// The tail in tangent or perpendicular mode; false with fewer than three points, where
// the point before the last vertex would be the tail itself.
bool directed_tail(object& o, int mode, XY c, XY& out) {
    // With the points A, B and the tail, B is the last vertex and A is the point before it.
    if (point_count(&o) < 3) return false;
    point* b = last_vertex(o);
    point* a = b ? before(o, b) : nullptr;
    if (!a) return false;
    out = mode == kPolyTangent ? poly_tangent_point(a->xy(), b->xy(), c) : poly_perpendicular_point(a->xy(), b->xy(), c);
    return true;
}

// The corner of the automatic arc starting at S, for the cursor c: on S's tangent.
void place_auto_corner(object& o, point* corner, XY c) {
    point* s = before(o, corner);
    // The corner first goes to the cursor, and auto_arc_point then moves it to follow the
    // direction from prev to S.
    corner->data->set_xy(c.x, c.y);
    point* prev = s ? before(o, s) : nullptr;
    // An arc started at the first point has no tangent to follow.
    if (s && prev) auto_arc_point(prev->xy(), s->xy(), corner);
}

void set_vertex_notch(object& o, point* p, int notch) {
    if (!p) return;
    // The direction comes from the outline so far; a closed result is fixed at done.
    set_notch(&o, p, notch);
}

// ---- handlers ----

void poly_start(CommandEnv& env, TFunction& f, bool& error) {
    FuncPolyData& d = poly(env);
    // When refuse_drawing returns false, the run is only marked cancelled, so poly_on_done reports
    // an error.
    if (!refuse_drawing(env, error)) {
        d.cancel = 1;
        return;
    }
    // Recorded so the popup options can find this run through `running`.
    d.running = &f;
    d.undo_lock = 0;
    d.notch = 0;
    d.mode = kPolyLine;
    // Nothing of an earlier run may steer this one.
    d.recorded_step = kPointTwoIndex;
    d.cancel = 0;
    d.arc_start = nullptr;
}

void poly_input_one(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    object* o = start_new_object(env, f, 2, kClassOutline, x, y, error);
    if (!o) return;
    tail(*o)->data->set_kind(kPointOpen);
    env.screen.xor_object(*o);
}

// The rubber band for the next vertex. In auto-arc mode the corner follows the cursor along with
// the tail.
void poly_moving_two(CommandEnv& env, TFunction& f, double x, double y) {
    object* o = f.work_object;
    if (!o || !tail(*o)) return;
    FuncPolyData& d = poly(env);
    point* from = band_from(*o);
    xor_band(env, *o, from);
    XY c{x, y}, t = c;
    if (d.mode == kPolyTangent || d.mode == kPolyPerpendicular) {
        // With fewer than three points there is no direction to follow, so the tail stays at the
        // cursor.
        if (!directed_tail(*o, d.mode, c, t)) t = c;
    } else if (d.mode == kPolyAutoArc) {
        if (point* corner = last_vertex(*o); corner && corner->kind() == kPointCorner) place_auto_corner(*o, corner, c);
    }
    tail(*o)->data->set_xy(t.x, t.y);
    xor_band(env, *o, from);
}

void poly_input_two(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    object* o = f.work_object;
    if (!o || !tail(*o)) {
        error = true;
        return;
    }
    FuncPolyData& d = poly(env);
    // The notch and the undo lock belong to this one click, so both are cleared before the point
    // is placed.
    int notch = d.notch;
    d.notch = 0;
    d.undo_lock = 0;
    // The click is kept as the through point, which arc-through uses at point three.
    d.through->data->set_xy(x, y);
    env.screen.xor_object(*o);

    XY p{x, y};
    if (d.mode == kPolyTangent || d.mode == kPolyPerpendicular) {
        // One segment only; fewer than three points fall back to a plain line.
        XY t;
        if (directed_tail(*o, d.mode, p, t)) p = t;
        d.mode = kPolyLine;
    } else if (d.mode == kPolyAutoArc) {
        if (point* corner = last_vertex(*o); corner && corner->kind() == kPointCorner) place_auto_corner(*o, corner, p);
    }
    // The tail becomes a fixed vertex at the click, and a new open tail starts on top of it.
    point* t = tail(*o);
    t->data->set_xy(p.x, p.y);
    t->data->set_kind(kPointVertex);
    if (!add_point(o, p.x, p.y, kPointVertex)) {
        out_of_memory(env.reporter());
        error = true;
        return;
    }
    point* clicked = last_vertex(*o);
    switch (d.mode) {
    // Leaves the list ending in arc start (the click), corner and open tail, so the next move
    // draws an automatic arc, and Poly stays on point two.
    case kPolyAutoArc:
        d.arc_start = clicked;
        set_kind(clicked, kPointArcStart);
        set_kind(tail(*o), kPointCorner);
        if (!add_point(o, p.x, p.y, kPointOpen)) {
            out_of_memory(env.reporter());
            error = true;
            return;
        }
        f.step_index = kPointTwoIndex;
        break;
    case kPolyArc:
    // The click becomes the corner and the vertex before it the arc start, so point three delivers
    // the arc's end.
    case kPolyArcThrough:
        set_kind(clicked, kPointCorner);
        set_kind(before(*o, clicked), kPointArcStart);
        f.step_index = kPointThreeIndex;
        break;
    // Line, tangent and perpendicular all loop on point two.
    default:
        f.step_index = kPointTwoIndex;
        break;
    }
    set_vertex_notch(*o, clicked, notch);
    env.screen.xor_object(*o);
}

void poly_moving_three(CommandEnv& env, TFunction& f, double x, double y) {
    object* o = f.work_object;
    if (!o || !tail(*o)) return;
    FuncPolyData& d = poly(env);
    point* from = band_from(*o);
    xor_band(env, *o, from);
    tail(*o)->data->set_xy(x, y);
    point* corner = last_vertex(*o);
    if (d.mode == kPolyArcThrough && corner && corner->kind() == kPointCorner) {
        if (point* s = before(*o, corner)) {
            // The corner is derived from the arc start, the cursor as end and the through point
            // clicked at point two.
            XY c = corner_from_through_point(s->xy(), {x, y}, d.through->xy());
            corner->data->set_xy(c.x, c.y);
        }
    }
    xor_band(env, *o, from);
}

void poly_input_three(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    object* o = f.work_object;
    if (!o || !tail(*o)) {
        error = true;
        return;
    }
    FuncPolyData& d = poly(env);
    int notch = d.notch;
    d.notch = 0;
    d.undo_lock = 0;
    env.screen.xor_object(*o);
    point* t = tail(*o);
    t->data->set_xy(x, y);
    // A typed end gets its corner through the through point too, not the mouse's.
    point* corner = last_vertex(*o);
    if (d.mode == kPolyArcThrough && corner && corner->kind() == kPointCorner)
        if (point* s = before(*o, corner)) {
            XY c = corner_from_through_point(s->xy(), {x, y}, d.through->xy());
            corner->data->set_xy(c.x, c.y);
        }
    // The end of the arc becomes a vertex, and without an error Poly goes back to point two for
    // the next segment.
    t->data->set_kind(kPointVertex);
    set_vertex_notch(*o, t, notch);
    // When start_new_object succeeds, the tail of the work object is marked open.
    if (start_new_object(env, f, 1, kClassOutline, x, y, error)) tail(*o)->data->set_kind(kPointOpen);
    env.screen.xor_object(*o);
    if (!error) f.step_index = kPointTwoIndex;
}

void poly_error(CommandEnv& env, TFunction& f, bool& error) {
    // Where nothing can be drawn, or there is no popup menu, Esc ends the command with an error
    // instead of showing the options.
    if (!layer_is_on(env.state, env.state.current_layer) || env.drawing.marker_mode || !env.poly_menu) {
        // An earlier Esc left "go on" behind, which would keep the command from ever
        // ending; a Line, Done or Open choice (finish) stays as it is.
        if (f.recovery == 2) f.recovery = 0;
        error = true;
        return;
    }
    FuncPolyData& d = poly(env);
    {
        // Mouse events stay stopped until the menu returns and the guard leaves this block.
        StopMouseEvent guard(env.shell);
        std::function<void()> on_hide;
        // A digitizer in relative mode is switched over while the menu shows, and switched back
        // when the menu hides.
        if (env.digitizer && env.digitizer->present() && env.digitizer->relative_mode()) {
            toggle_digitizer_mode(env);
            on_hide = [&env] { toggle_digitizer_mode(env); };
        }
        env.poly_menu->popup_poly_menu(std::move(on_hide));
    }
    // Undoes the engine's step advance so that the interrupted step repeats. For example, Esc at
    // point two finds index 2, and recorded_step becomes 1.
    --f.step_index;
    // After an undo the step was already set by poly_undo, so it must not be overwritten here.
    if (!d.undo_lock) d.recorded_step = f.step_index;
    f.recovery = 2;
}

void poly_on_done(CommandEnv& env, bool& error) {
    // The cancel flag from poly_start, poly_done or poly_cancel decides whether the run ends as an
    // error.
    if (poly(env).cancel) error = true;
}

}  // namespace

XY poly_tangent_point(XY a, XY b, XY c) { return continue_direction(a, b, c); }

XY poly_perpendicular_point(XY a, XY b, XY c) {
    // Coincident points give no direction, so angle 0 is used.
    double angle = near_equal(a.x, b.x) && near_equal(a.y, b.y) ? 0.0 : vector_angle(b.x, b.y, a.x, a.y);
    // The new segment goes to the side of the cursor.
    if (!turn_less_than_pi(b.x, b.y, a.x, a.y, c.x, c.y)) angle += kPi;
    double d = distance_xy(b.x, b.y, c.x, c.y);
    // The result lies at distance |bc| from b. For example, with angle 0 and d = 2 it is 2 above
    // b, and with pi added it is 2 below.
    return {b.x - d * std::sin(angle), b.y + d * std::cos(angle)};
}

void poly_drop_pending_arc(CommandEnv& env) {
    FuncPolyData& d = poly(env);
    TFunction* f = running(env);
    object* o = work(env);
    // Only an unfinished arc qualifies: point three waiting, or an auto-arc corner at the end.
    if (!f || !o || (d.recorded_step != kPointThreeIndex && d.mode != kPolyAutoArc)) return;
    if (point_count(o) < 3) return;
    env.screen.xor_object(*o);
    // The list ending in S, C and T loses the corner C, and S turns back into a plain vertex,
    // leaving S and T. The mode itself is left for the caller to set.
    delete_point(o, last_vertex(*o));
    set_kind(last_vertex(*o), kPointVertex);
    env.screen.xor_object(*o);
    go_to_step(*f, kPointTwoIndex);
    d.recorded_step = kPointTwoIndex;
}

namespace {
// Tangent and perpendicular need two segments to follow; with fewer they draw lines.
void choose_poly_mode(CommandEnv& env, int mode, bool needs_segments, std::string_view text) {
    if (!running(env)) return;
    // Dropping the unfinished arc first keeps a dangling corner out of the next segment.
    poly_drop_pending_arc(env);
    object* o = work(env);
    // For example, tangent chosen with only two points gives line mode.
    poly(env).mode = !needs_segments || (o && point_count(o) >= 3) ? mode : kPolyLine;
    echo(env, text);
}
}  // namespace

void poly_option_line(CommandEnv& env) { choose_poly_mode(env, kPolyLine, false, " Option: Line"); }
void poly_option_tangent(CommandEnv& env) { choose_poly_mode(env, kPolyTangent, true, " Option: Tangent line"); }
void poly_option_perpendicular(CommandEnv& env) {
    choose_poly_mode(env, kPolyPerpendicular, true, " Option: Perpendicular Line");
}
void poly_option_arc(CommandEnv& env) { choose_poly_mode(env, kPolyArc, false, " Option: Arc (X)"); }

void poly_option_auto_arc(CommandEnv& env) {
    if (!running(env)) return;
    object* o = work(env);
    if (!o || !o->first_point()) {
        env.reporter().refuse("Place a point before selecting automatic arcs");
        return;
    }
    poly_drop_pending_arc(env);
    FuncPolyData& d = poly(env);
    d.mode = kPolyAutoArc;
    env.screen.xor_object(*o);
    point* s = last_vertex(*o);
    // With only the tail there is nothing to start an arc from, so the object is redrawn and left
    // unchanged.
    if (!s) {
        env.screen.xor_object(*o);
        return;
    }
    d.arc_start = s;
    // The last vertex starts the arc, the old tail becomes its corner and a new open tail is
    // appended.
    set_kind(s, kPointArcStart);
    set_kind(tail(*o), kPointCorner);
    // The new end starts at the cursor; the next move puts it there anyway.
    add_point(o, env.shell.snapped_cursor.x, env.shell.snapped_cursor.y, kPointOpen);
    env.screen.xor_object(*o);
    echo(env, " Option: Automatic arc (Y)");
}

void poly_option_arc_through(CommandEnv& env) {
    if (!running(env)) return;
    poly_drop_pending_arc(env);
    poly(env).mode = kPolyArcThrough;
    echo(env, " Option: Arc through point (Z)");
}

void poly_done(CommandEnv& env, bool closed) {
    TFunction* f = running(env);
    if (!f) return;
    FuncPolyData& d = poly(env);
    object* o = f->work_object;
    // An empty object ends the command as cancelled.
    if (!o || !o->first_point()) {
        poly_drop_pending_arc(env);
        go_to_step(*f, kDoneIndex);
        d.cancel = 1;
        return;
    }
    env.screen.xor_object(*o);
    bool arc_mode = d.mode == kPolyArc || d.mode == kPolyArcThrough;
    // recorded_step tells whether the arc's end was awaited when Esc opened the menu.
    bool waiting_end = d.recorded_step == kPointThreeIndex;
    // A closed shape with an unfinished arc keeps its corner, so that arc closes onto the first
    // point; the other line and arc cases lose only the open tail.
    if (d.mode <= kPolyPerpendicular || (arc_mode && !waiting_end) || (arc_mode && waiting_end && closed))
        remove_tail(*o);
    // An open result drops both the tail and the unfinished corner.
    if (d.mode == kPolyAutoArc || (arc_mode && waiting_end && !closed)) {
        remove_tail(*o);
        remove_tail(*o);
    }
    if (point* t = tail(*o)) {
        if (t->kind() != kPointCorner) {
            // The end of a closed result is a vertex; the end of an open one stays open.
            t->data->set_kind(closed ? kPointVertex : kPointOpen);
        } else if (d.mode == kPolyArcThrough && closed) {
            // The last arc closes on the first point through the through point.
            if (point* s = before(*o, t)) {
                XY c = corner_from_through_point(s->xy(), o->first_point()->xy(), d.through->xy());
                t->data->set_xy(c.x, c.y);
            }
        }
    }
    env.screen.xor_object(*o);
    echo(env, " Done");
    // Notch directions are fixed only here, once the outline is final.
    fix_notch_directions(o);
    go_to_step(*f, kDoneIndex);
    // Cleared so poly_on_done reports no error.
    d.cancel = 0;
}

void poly_cancel(CommandEnv& env) {
    TFunction* f = running(env);
    if (!f) return;
    poly_drop_pending_arc(env);
    go_to_step(*f, kDoneIndex);
    poly(env).cancel = 1;
}

void poly_undo(CommandEnv& env) {
    TFunction* f = running(env);
    if (!f) return;
    FuncPolyData& d = poly(env);
    object* o = f->work_object;
    // With fewer than three points there is nothing left to undo, so the whole run is cancelled
    // and a point input is sent to the shell.
    if (!o || point_count(o) < 3) {
        poly_cancel(env);
        dispatch_input(env.shell, kInputPoint);
        return;
    }
    // Keeps the next Esc from overwriting the step that this undo sets.
    d.undo_lock = 1;
    point* v = last_vertex(*o);
    // When the last vertex is a corner, v becomes its arc start.
    if (v && v->kind() == kPointCorner)
        if (point* p = before(*o, v)) v = p;
    env.screen.xor_object(*o);
    remove_tail(*o);
    bool arc_mode = d.mode == kPolyArc || d.mode == kPolyArcThrough;
    if (d.mode <= kPolyPerpendicular) {
        // An arc start left behind turns back, with the point after it, into plain vertices.
        if (v && v->kind() != kPointVertex) {
            set_kind(v, kPointVertex);
            set_kind(v->next, kPointVertex);
        }
    } else if (d.mode == kPolyAutoArc) {
        // The auto-arc tail and the corner both go. If the three points before them do not form an
        // arc start and a corner, the mode falls back to line.
        remove_tail(*o);
        point* s = tail(*o);
        point* c = s ? before(*o, s) : nullptr;
        point* start = c ? before(*o, c) : nullptr;
        d.arc_start = start;
        if (!start || start->kind() != kPointArcStart || c->kind() != kPointCorner) d.mode = kPolyLine;
    } else if (arc_mode && d.recorded_step == kPointThreeIndex) {
        set_kind(v, kPointVertex);
        go_to_step(*f, kPointTwoIndex);
        d.recorded_step = kPointTwoIndex;
    } else if (arc_mode) {
        go_to_step(*f, kPointThreeIndex);
        d.recorded_step = kPointThreeIndex;
        point* e = tail(*o);
        point* c = e ? before(*o, e) : nullptr;
        point* s = c ? before(*o, c) : nullptr;
        if (!c || c->kind() != kPointCorner || !s) {
            d.mode = kPolyLine;
        } else if (d.mode == kPolyArcThrough) {
            // The inverse of corner_from_through_point.
            const double k = 1 - std::sqrt(2.0) / 2;
            const double kc = 1 - std::sqrt(2.0);
            // For example, s (0,0), e (2,0) and corner (1,1) give the through point (1, 0.414),
            // the middle of that quarter arc.
            d.through->data->set_xy(k * (s->x() + e->x()) - kc * c->x(), k * (s->y() + e->y()) - kc * c->y());
        }
    }
    set_kind(tail(*o), kPointOpen);
    env.screen.xor_object(*o);
    echo(env, " Undo last point");
}

// Relies on the poly actions standing together in MainAction, from poly_line to poly_undo.
bool is_poly_action(MainAction a) { return a >= MainAction::poly_line && a <= MainAction::poly_undo; }

void run_poly_action(CommandEnv& env, MainAction a) {
    switch (a) {
    case MainAction::poly_line: poly_option_line(env); break;
    case MainAction::poly_tangent: poly_option_tangent(env); break;
    case MainAction::poly_perpendicular: poly_option_perpendicular(env); break;
    case MainAction::poly_arc: poly_option_arc(env); break;
    case MainAction::poly_auto_arc: poly_option_auto_arc(env); break;
    case MainAction::poly_arc_through: poly_option_arc_through(env); break;
    case MainAction::poly_done_closed: poly_done(env, true); break;
    case MainAction::poly_done_open: poly_done(env, false); break;
    case MainAction::poly_cancel: poly_cancel(env); break;
    case MainAction::poly_undo: poly_undo(env); break;
    default: break;
    }
}

void bind_poly_command(CommandEnv& env, CommandModule& module) {
    // Without a Poly entry in the module nothing is bound.
    TFunction* f = module.find("Poly");
    if (!f) return;
    // Each handler captures env by reference, so env must outlive the module's functions. The
    // SelBackup arguments go unused.
    f->OnStart = [&env](TFunction& c, bool& e) { poly_start(env, c, e); };
    f->OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
        poly_input_one(env, c, x, y, e);
    };
    f->OnMovingTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
        poly_moving_two(env, c, x, y);
    };
    f->OnInputTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
        poly_input_two(env, c, x, y, e);
    };
    f->OnMovingThree = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
        poly_moving_three(env, c, x, y);
    };
    f->OnInputThree = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
        poly_input_three(env, c, x, y, e);
    };
    f->OnError = [&env](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool& e) { poly_error(env, c, e); };
    f->OnDone = [&env](TFunction&, SelBackup&, SelBackup&, SelBackup&, bool& e) { poly_on_done(env, e); };
}

}  // namespace kes
