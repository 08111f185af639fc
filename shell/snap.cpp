/*
 * Turns a cursor position in world units into a snapped one under the mode in force, and runs the
 * commands that choose that mode. snap_point sets the tolerance from a fixed pixel count and lets
 * the mode's compute propose a point. It keeps that point only when within_tolerance accepts it,
 * and otherwise returns the cursor unchanged. Markers are drawn in XOR, so a second draw at the
 * same place and colour erases them. make_snap_mode builds each mode and asks the offset and
 * measured modes for their distances at once; the set_ and choose_ commands install the result and
 * report it in the prompt.
 */
#include "shell/snap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/drawing.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "model/state.h"
#include "shell/dialogs.h"
#include "shell/draw_window.h"
#include "render/renderer.h"
#include "shell/view.h"

namespace kes {

namespace {

// Objects the snaps look at: not a command's temporary, and inside the view at the last
// extents pass.
bool is_candidate(const object* o) { return o->is_not_temporary() && o->is_on_screen(); }

// Every point lies on the first one: such an object offers no vertex.
bool is_collapsed(const object* o) {
    const point* first = o->first_point();
    // An object with no points or a single point is not counted as collapsed, so a lone point can
    // still be snapped to.
    if (!first || !first->next) return false;
    for (const point* p = first->next; p; p = p->next)
        if (!same_xy(first->x(), first->y(), p->x(), p->y())) return false;
    return true;
}

double euclid(XY a, XY b) { return distance_xy(a.x, a.y, b.x, b.y); }
double manhattan(XY a, XY b) { return manhattan_distance(a.x, a.y, b.x, b.y); }

// The arc starting at s, if its corner follows.
bool arc_points(const object* o, const point* s, const point*& c, const point*& e) {
    // The arc runs start, corner, end in cyclic order. False when the next point is not a corner
    // or no end follows; c or e may then be unusable.
    c = cyclic_next_point(o, s);
    if (!c || c->kind() != kPointCorner) return false;
    e = cyclic_next_point(o, c);
    return e != nullptr;
}

// Start and end of the segment that distance_to_object reported.
void segment_ends(const object* o, const point* seg, const point*& start, const point*& end) {
    // A corner reports the whole arc around it, from its previous point to its next one. An arc
    // start without a following corner falls back to its plain next point. Any other kind leaves
    // both ends at seg.
    start = end = seg;
    switch (seg->kind()) {
    case kPointVertex:
        end = cyclic_next_point(o, seg);
        break;
    case kPointArcStart: {
        const point* c = nullptr;
        if (!arc_points(o, seg, c, end)) end = cyclic_next_point(o, seg);
        break;
    }
    case kPointCorner:
        start = cyclic_prev_point(o, seg);
        end = cyclic_next_point(o, seg);
        break;
    default:
        break;
    }
}

// By address alone: the object may have been freed.
bool is_listed(const Drawing& d, const object* wanted) {
    for (const object* o = d.first_object; o; o = o->next())
        if (o == wanted) return true;
    return false;
}

// A null point counts as not snappable, so a segment whose end look-up failed is skipped.
bool snappable(const point* p) { return p && p->data->snappable(); }

// A length for a dialog, and back; a non-finite answer keeps the old value.
DualLength shown(double inches) {
    DualLength d;
    set_dual_length(d, inches, kUnitsInches);
    return d;
}
void store(const DualLength& d, double& inches) {
    if (std::isfinite(d.inches)) inches = d.inches;
}

}  // namespace

// choose_snap_mode finds the mode in force by comparing these strings with the installed mode's
// display_name, so each kind's string must stay distinct.
std::string_view snap_display_name(SnapKind kind) {
    switch (kind) {
    case SnapKind::off: return "None";
    case SnapKind::grid: return "grid";
    case SnapKind::end: return "end point";
    case SnapKind::nearest: return "nearest object";
    case SnapKind::ortho: return "ortho";
    case SnapKind::midpoint: return "midpoint";
    case SnapKind::intersection: return "intersection";
    case SnapKind::offset: return "offset";
    case SnapKind::measured: return "measured dist.";
    }
    // Reached only for values outside the enumeration.
    return "None";
}

bool ask_offset_distances(ShellContext& ctx, int units, SnapDistances& d) {
    DualLength v1 = shown(d.offset_in), v2 = shown(d.offset_out);
    if (!win_type_dialog(ctx, "Snap to Offset", "%fDistance:%fDistance:",
                         {DialogLength{&v1, units}, DialogLength{&v2, units}}))
        return false;
    // Reached only when the dialog was accepted; a cancel returns false above with both distances
    // untouched.
    store(v1, d.offset_in);
    store(v2, d.offset_out);
    return true;
}

bool ask_measured_distance(ShellContext& ctx, int units, SnapDistances& d) {
    DualLength v = shown(d.measured);
    if (!win_type_dialog(ctx, "Snap to Measured Distance", "%fDistance:", {DialogLength{&v, units}})) return false;
    store(v, d.measured);
    return true;
}

// ---- base ----

int SnapType::marker_colour() const { return window_.state().settings.background_color != 0 ? 6 : 14; }

// Manhattan distance, strictly less than tolerance_, which snap_point sets first. With tolerance
// 0.1, a candidate 0.06 across and 0.05 up sums to 0.11 and is refused.
bool SnapType::within_tolerance(XY p, XY q) const {
    return std::fabs(q.x - p.x) + std::fabs(q.y - p.y) < tolerance_;
}

bool SnapType::compute(XY p, XY& q) {
    q = p;
    return true;
}

// With a screen, the tolerance is the world width of kSnapTolerancePixels pixels measured from the
// device origin. Without one, it is that pixel count divided by the view scale. A zero scale gives
// zero, and since the test is strict, nothing snaps.
double SnapType::compute_tolerance() const {
    if (const MyFormGraphics* s = window_.screen()) {
        double x0, y0, x1, y1;
        s->to_world(0, 0, x0, y0);
        s->to_world(kSnapTolerancePixels, kSnapTolerancePixels, x1, y1);
        return x1 - x0;
    }
    double scale = window_.view().scale();
    return scale != 0.0 ? kSnapTolerancePixels / scale : 0.0;
}

// A mode may write q even when it fails, so q is reset to the cursor before returning 0.
int SnapType::snap_point(XY p, XY& q) {
    tolerance_ = compute_tolerance();
    q = p;
    if (compute(p, q) && within_tolerance(p, q)) return 1;
    q = p;
    return 0;
}

void SnapType::draw_snap_marker() {
    MyFormGraphics* s = window_.screen();
    if (!s) return;
    // The caller's XOR mode and line width are restored, so the marker leaves the screen state as
    // it found it.
    bool was_xor = s->xor_mode();
    int width = s->line_width();
    s->set_xor_mode(1);
    s->set_line_width(1);
    draw_x_mark(*s, marker_x_, marker_y_, kSnapMarkerHalfSize);
    s->set_line_width(width);
    s->set_xor_mode(was_xor ? 1 : 0);
}

void SnapType::show_marker() {
    marker_shown_ = true;
    marker_x_ = window_.ctx().snapped_pixel.x;
    marker_y_ = window_.ctx().snapped_pixel.y;
    // The colour is kept so that the erasing redraw uses the same one, even if marker_colour would
    // now answer differently.
    marker_colour_ = marker_colour();
    if (MyFormGraphics* s = window_.screen()) s->set_color(marker_colour_);
    draw_snap_marker();
}

void SnapType::hide_marker() {
    if (!marker_shown_) return;
    // The second XOR draw at the stored place erases the marker.
    redraw_marker();
    marker_shown_ = false;
}

void SnapType::redraw_marker() {
    if (!marker_shown_) return;
    if (MyFormGraphics* s = window_.screen()) s->set_color(marker_colour_);
    draw_snap_marker();
}

void SnapType::redraw_marker_at_cursor() {
    if (!marker_shown_) return;
    if (const MyFormGraphics* s = window_.screen()) {
        ShellContext& ctx = window_.ctx();
        // The pixel position is derived again from the snapped world point, for example after the
        // view has changed. It is written back into the context as well as into the marker.
        s->to_device(ctx.snapped_cursor.x, ctx.snapped_cursor.y, ctx.snapped_pixel.x, ctx.snapped_pixel.y);
        marker_x_ = ctx.snapped_pixel.x;
        marker_y_ = ctx.snapped_pixel.y;
    }
    redraw_marker();
}

// ---- the modes ----

bool SnapTypeOff::compute(XY p, XY& q) {
    // Returning false makes snap_point always give the cursor back with 0.
    q = p;
    return false;
}

// Rounds each coordinate to the nearest multiple of the spacing. With g = 0.5, x = 1.3 gives
// floor(3.1) = 3, so 1.5; x = -0.25 gives floor(0) = 0, so 0. A spacing that is not positive or
// not finite gives no snap.
bool SnapTypeGrid::compute(XY p, XY& q) {
    double g = cm_to_inch(window_.grid_spacing, window_.state().units());
    if (!(g > 0.0) || !std::isfinite(g)) return false;
    q = {g * std::floor(p.x / g + 0.5), g * std::floor(p.y / g + 0.5)};
    return true;
}

// Lines the point up with the last input along the axis of the larger move: last input (0,0) and
// cursor (3,1) give (3,0).
bool SnapTypeOrtho::compute(XY p, XY& q) {
    XY r = window_.ctx().last_input;
    if (std::fabs(p.x - r.x) >= std::fabs(p.y - r.y)) q = {p.x, r.y};
    else q = {r.x, p.y};
    return true;
}

// Tested per axis instead of by sum. As compute keeps one coordinate, the mode snaps only when the
// cursor lies within tolerance of the horizontal or vertical line through the last input.
bool SnapTypeOrtho::within_tolerance(XY p, XY q) const {
    if (near_equal(q.x, p.x) && std::fabs(q.y - p.y) < tolerance()) return true;
    return near_equal(q.y, p.y) && std::fabs(q.x - p.x) < tolerance();
}

// Looks at every snappable point of every candidate, non-collapsed object. Because the test is
// strict, the earliest point wins a tie. best_object and best_distance are left as members for the
// intersection and measured modes to read; with no point found, q is untouched.
bool SnapTypeEnd::nearest_vertex(XY p, XY& q, char& kind) {
    best_object = nullptr;
    best_distance = kLargestReal;
    for (object* o = window_.drawing().first_object; o; o = o->next()) {
        if (!is_candidate(o) || is_collapsed(o)) continue;
        for (const point* v = o->first_point(); v; v = v->next) {
            if (!snappable(v)) continue;
            double d = euclid(p, v->xy());
            if (d < best_distance) {
                best_distance = d;
                best_object = o;
                q = v->xy();
                kind = v->kind();
            }
        }
    }
    return best_object != nullptr;
}

bool SnapTypeEnd::compute(XY p, XY& q) {
    char kind = 0;
    return nearest_vertex(p, q, kind);
}

// Takes the closest point on any candidate object, earliest winning a tie. A segment is skipped
// when it is missing or either of its ends is not snappable.
bool SnapTypeNearest::compute(XY p, XY& q) {
    double best = kLargestReal;
    bool found = false;
    for (object* o = window_.drawing().first_object; o; o = o->next()) {
        if (!is_candidate(o)) continue;
        XY at;
        point* seg = nullptr;
        double d = distance_to_object(p, o, at, seg);
        if (!seg || !(d < best)) continue;
        const point *start = nullptr, *end = nullptr;
        segment_ends(o, seg, start, end);
        if (!snappable(start) || !snappable(end)) continue;
        best = d;
        q = at;
        found = true;
    }
    return found;
}

bool SnapTypeMidPoint::compute(XY p, XY& q) {
    // Outlines only. A straight edge offers the average of its vertex and the cyclically next
    // point. An arc start offers the point ArcFrame maps from the cosine and sine of the fixed
    // angle.
    const double half_c = std::cos(-0.75 * kPi), half_s = std::sin(-0.75 * kPi);
    double best = kLargestReal;
    bool found = false;
    auto offer = [&](XY m) {
        double d = euclid(p, m);
        if (d < best) {
            best = d;
            q = m;
            found = true;
        }
    };
    for (object* o = window_.drawing().first_object; o; o = o->next()) {
        if (!is_candidate(o) || o->kind() != kKindOutline) continue;
        for (const point* v = o->first_point(); v; v = v->next) {
            if (v->kind() == kPointVertex) {
                const point* n = cyclic_next_point(o, v);
                // When no next point is given, the edge offers nothing.
                if (n) offer({(v->x() + n->x()) / 2.0, (v->y() + n->y()) / 2.0});
            } else if (v->kind() == kPointArcStart) {
                const point *c = nullptr, *e = nullptr;
                if (arc_points(o, v, c, e)) offer(ArcFrame(v->xy(), c->xy(), e->xy()).map(half_c, half_s));
            }
        }
    }
    return found;
}

bool SnapTypeInter::compute(XY p, XY& q) {
    // Only objects passing within tolerance of the cursor are paired. The intersections of every
    // point pair of every two such objects are then searched for the one nearest the cursor, at
    // most four per pair.
    const double tol = compute_tolerance();
    std::vector<object*> near;
    for (object* o = window_.drawing().first_object; o; o = o->next()) {
        if (!is_candidate(o)) continue;
        XY at;
        point* seg = nullptr;
        if (distance_to_object(p, o, at, seg) < tol) near.push_back(o);
    }
    double best = kLargestReal;
    XY crossing;
    for (std::size_t i = 0; i < near.size(); ++i) {
        for (std::size_t j = i + 1; j < near.size(); ++j) {
            for (const point* a = near[i]->first_point(); a; a = a->next) {
                for (const point* b = near[j]->first_point(); b; b = b->next) {
                    XY out[4];
                    int n = segment_intersections(near[i], a, near[j], b, out, 0);
                    if (n < 0) return false;  // the geometry gave up: no candidate at all
                    for (int k = 0; k < n && k < 4; ++k) {
                        double d = euclid(p, out[k]);
                        if (d < best) {
                            best = d;
                            crossing = out[k];
                        }
                    }
                }
            }
        }
    }
    // The nearest vertex is both the fallback and the yardstick. A crossing replaces it only when
    // strictly closer, so with no vertex at all nothing is returned even if a crossing was found.
    // With a vertex at 0.2 and a crossing at 0.05, the crossing wins.
    char kind = 0;
    if (!nearest_vertex(p, q, kind)) return false;
    if (best < best_distance) q = crossing;
    return true;
}

// Offers the corner that offsetting each outline vertex gives, on both sides. The vertex is taken
// with the in and out distances, and again swapped when they differ. Outlines with fewer than two
// points are skipped, and the nearest corner wins.
bool SnapTypeOffset::compute(XY p, XY& q) {
    const double d1 = window_.snap_distances.offset_in, d2 = window_.snap_distances.offset_out;
    // Corners of sharp turns lie up to ten times the distance from their vertex, and the
    // slide along the incoming edge up to ten times the difference.
    const double radius =
        std::sqrt(2.0) * (compute_tolerance() + 10.0 * std::max(std::fabs(d1), std::fabs(d2)) + 10.0 * std::fabs(d1 - d2));
    // With d1 = 0.1, d2 = 0.3 and a tolerance of 0.05, the radius is 1.414 × (0.05 + 3 + 2), about
    // 7.14, and two passes are run.
    const int passes = d1 == d2 ? 1 : 2;
    double best = kLargestReal;
    bool found = false;
    for (object* o = window_.drawing().first_object; o; o = o->next()) {
        if (!is_candidate(o) || o->kind() != kKindOutline || point_count(o) < 2) continue;
        for (int side = 0; side < 2; ++side) {
            for (int pass = 0; pass < passes; ++pass) {
                double din = pass == 0 ? d1 : d2, dout = pass == 0 ? d2 : d1;
                for (const point* v = o->first_point(); v; v = v->next) {
                    // Manhattan distance is at most √2 times the Euclidean one, which the factor
                    // in the radius allows for. This makes the test a cheap prefilter that keeps
                    // every vertex whose corner could lie within tolerance.
                    if (!(manhattan(p, v->xy()) < radius)) continue;
                    const point* a = cyclic_prev_point(o, v);
                    const point* b = cyclic_next_point(o, v);
                    if (!a || !b) continue;
                    XY c;
                    offset_corner(a->xy(), v->xy(), b->xy(), din, dout, side, c);
                    double d = euclid(p, c);
                    if (d < best) {
                        best = d;
                        q = c;
                        found = true;
                    }
                }
            }
        }
    }
    return found;
}

void SnapTypeOffset::ask_distances() {
    // A cancelled dialog leaves the distances as they were; dialog_accepted records 1 or 0.
    dialog_accepted = ask_offset_distances(window_.ctx(), window_.state().units(), window_.snap_distances) ? 1 : 0;
}

void SnapTypeMeasuredDist::ask_distance() {
    dialog_accepted = ask_measured_distance(window_.ctx(), window_.state().units(), window_.snap_distances) ? 1 : 0;
}

// Until a reference point is chosen the marker has its own colour, showing which stage the mode is
// in.
int SnapTypeMeasuredDist::marker_colour() const { return reference_state_ == 0 ? 4 : SnapType::marker_colour(); }

// Two-stage clicks. A click with a reference set drops it and returns 1. Otherwise the cursor is
// snapped to a vertex; on success that point and the object nearest_vertex found become the
// reference, and 0 is returned.
int SnapTypeMeasuredDist::click_hook() {
    if (reference_state_ == 1) {
        reference_state_ = 0;
        reference_object_ = nullptr;
        return 1;
    }
    XY q;
    if (!snap_point(window_.ctx().raw_cursor, q)) return 1;
    reference_ = q;
    reference_object_ = best_object;
    reference_state_ = 1;
    window_.ctx().reporter.append_prompt(" *reference point selected* ");
    return 0;
}

// Walks segment by segment from the vertex, subtracting each length until the rest fits in one
// segment, then places the point on it. With lengths 2 then 3 ahead and a distance of 4, the first
// step leaves 2, which lands 2 into the second segment. Backward, the offset from the segment's
// start is len minus the rest.
bool SnapTypeMeasuredDist::walk(const object* obj, const point* from, double distance, bool forward, XY& q) const {
    double remaining = distance;
    const point* v = from;
    // Each vertex is passed at most once: the distance was reduced to one circuit.
    const int limit = point_count(obj) + 2;
    for (int step = 0; step < limit && v; ++step) {
        const point* seg = forward ? v : prev_vertex(obj, v);
        if (!seg) return false;
        double len = segment_length(obj, seg);
        if (!(len > 0.0)) return false;  // an open end or a zero-length segment stops the walk
        // A rest nearly equal to the length stays on this segment, so landing on a vertex gives
        // that segment's end.
        if (len < remaining && !near_equal(len, remaining)) {
            remaining -= len;
            v = forward ? next_vertex(obj, v) : seg;
            continue;
        }
        double along = forward ? remaining : len - remaining;
        const point* end = next_vertex(obj, seg);
        if (near_equal(along, 0.0) || along <= 0.0) q = seg->xy();
        else if (near_equal(along, len) || !point_along_segment(obj, seg, along, q)) q = end ? end->xy() : seg->xy();
        return true;
    }
    return false;
}

bool SnapTypeMeasuredDist::compute(XY p, XY& q) {
    if (reference_state_ == 0) {
        char kind = 0;
        if (!nearest_vertex(p, q, kind)) return false;
        // nearest_vertex picks among all point kinds. A corner nearest the cursor therefore gives
        // no snap rather than the next-best vertex.
        return kind == kPointVertex || kind == kPointOpen || kind == kPointArcStart;
    }
    // The object may have gone since the reference was chosen; only its address is kept.
    if (!is_listed(window_.drawing(), reference_object_)) return false;
    const object* obj = reference_object_;
    const point* from = nullptr;
    double best = kLargestReal;
    // The walk starts at the non-corner point of the reference object nearest the stored reference
    // position.
    for (const point* v = obj->first_point(); v; v = v->next) {
        if (v->kind() == kPointCorner) continue;
        double d = euclid(reference_, v->xy());
        if (d < best) {
            best = d;
            from = v;
        }
    }
    if (!from) return false;

    // The sign of the entered distance is ignored.
    double distance = std::fabs(window_.snap_distances.measured);
    if (!std::isfinite(distance)) return false;
    // Around a closed outline a distance past the perimeter lands where its remainder does.
    double perimeter = 0.0;
    const point* v = from;
    // Sums segments from the start until the walk returns to it. A missing or zero-length segment
    // zeroes the sum, so an open outline never wraps. With a perimeter of 10, a distance of 23
    // becomes 3.
    for (int i = 0, n = point_count(obj); i <= n && v; ++i) {
        double len = segment_length(obj, v);
        if (!(len > 0.0)) {
            perimeter = 0.0;
            break;
        }
        perimeter += len;
        v = next_vertex(obj, v);
        if (v == from) break;
    }
    if (v == from && perimeter > 0.0 && distance > perimeter) distance = std::fmod(distance, perimeter);

    XY ahead, behind;
    bool has_ahead = walk(obj, from, distance, true, ahead);
    bool has_behind = walk(obj, from, distance, false, behind);
    // Between the two walks, the one landing nearer the cursor in Manhattan distance is taken; a
    // tie goes to the backward walk.
    if (has_ahead && has_behind) q = manhattan(p, ahead) < manhattan(p, behind) ? ahead : behind;
    else if (has_ahead) q = ahead;
    else if (has_behind) q = behind;
    else return false;
    return true;
}

// ---- making and installing ----

std::unique_ptr<SnapType> make_snap_mode(MyDrawWindow& w, SnapKind kind) {
    // Choosing grid shows and draws the grid if it is hidden. The offset and measured modes ask
    // for their distances while being made, and dialog_accepted keeps the answer.
    switch (kind) {
    case SnapKind::off:
        return std::make_unique<SnapTypeOff>(w);
    case SnapKind::grid:
        if (!w.grid_shown()) {
            w.set_grid(true);
            draw_grid(w);
        }
        return std::make_unique<SnapTypeGrid>(w);
    case SnapKind::end:
        return std::make_unique<SnapTypeEnd>(w);
    case SnapKind::nearest:
        return std::make_unique<SnapTypeNearest>(w);
    case SnapKind::ortho:
        return std::make_unique<SnapTypeOrtho>(w);
    case SnapKind::midpoint:
        return std::make_unique<SnapTypeMidPoint>(w);
    case SnapKind::intersection:
        return std::make_unique<SnapTypeInter>(w);
    case SnapKind::offset: {
        auto m = std::make_unique<SnapTypeOffset>(w);
        m->ask_distances();
        return m;
    }
    case SnapKind::measured: {
        auto m = std::make_unique<SnapTypeMeasuredDist>(w);
        m->ask_distance();
        return m;
    }
    }
    // Values outside the enumeration get the off mode.
    return std::make_unique<SnapTypeOff>(w);
}

namespace {

int set_named(MyDrawWindow& w, SnapKind kind) {
    w.install_snap_mode(make_snap_mode(w, kind));
    // The prompt names the installed mode by its display_name.
    append_prompt_text(w.ctx().reporter, " *Snap to %s* ", std::string(w.snap_mode()->display_name()).c_str());
    return 1;
}

}  // namespace

int set_snap_off(MyDrawWindow& w) {
    w.install_snap_mode(make_snap_mode(w, SnapKind::off));
    w.ctx().reporter.append_prompt(" *Snap OFF* ");
    return 12;
}

int set_snap_grid(MyDrawWindow& w) { return set_named(w, SnapKind::grid); }
int set_snap_ortho(MyDrawWindow& w) { return set_named(w, SnapKind::ortho); }
int set_snap_end(MyDrawWindow& w) { return set_named(w, SnapKind::end); }
int set_snap_midpoint(MyDrawWindow& w) { return set_named(w, SnapKind::midpoint); }
int set_snap_nearest(MyDrawWindow& w) { return set_named(w, SnapKind::nearest); }
int set_snap_intersection(MyDrawWindow& w) { return set_named(w, SnapKind::intersection); }

int set_snap_measured(MyDrawWindow& w) {
    std::unique_ptr<SnapType> m = make_snap_mode(w, SnapKind::measured);
    // A cancelled dialog drops the new mode and keeps the one in force.
    if (!m->dialog_accepted) return 1;
    w.install_snap_mode(std::move(m));
    return 12;
}

int set_snap_offset(MyDrawWindow& w) {
    // Unlike measured, the offset mode is installed even when its dialog is cancelled, with its
    // previous distances.
    set_named(w, SnapKind::offset);
    return 12;
}

std::optional<SnapKind> pick_snap_kind(ShellContext& ctx, SnapKind in_force) {
    // The items are in SnapKind order, and the list is counted from 1, so kind k sits at k + 1.
    // The enumeration must keep this order.
    static constexpr std::string_view kItems[] = {"NONE",  "GRID",         "END-POINT", "NEAREST",          "ORTHO",
                                                  "MID-POINT", "INTERSECTION", "OFFSET", "MEASURED DISTANCE"};
    list_dialog_open(ctx, "SNAP");
    for (std::string_view item : kItems) list_dialog_add(ctx, item);
    list_dialog_select(ctx, static_cast<int>(in_force) + 1);
    int choice = list_dialog_choose(ctx);
    // Any answer outside the list, such as a cancel, gives no kind.
    if (choice < 1 || choice > static_cast<int>(std::size(kItems))) return std::nullopt;
    return static_cast<SnapKind>(choice - 1);
}

int choose_snap_mode(MyDrawWindow& w) {
    SnapKind in_force = SnapKind::off;
    // The kind is recovered by display name. Without an installed mode or a match, off is shown as
    // the current choice.
    for (int k = 0; k <= static_cast<int>(SnapKind::measured); ++k)
        if (w.snap_mode() && snap_display_name(static_cast<SnapKind>(k)) == w.snap_mode()->display_name())
            in_force = static_cast<SnapKind>(k);
    std::optional<SnapKind> kind = pick_snap_kind(w.ctx(), in_force);
    if (!kind) return 1;
    w.install_snap_mode(make_snap_mode(w, *kind));
    return 12;
}

int snap_mode_command(MyDrawWindow& w) {
    int r = choose_snap_mode(w);
    if (r != 12) return r;
    // The prompt reports what was installed: the mode's name when it is active, "Snap OFF"
    // otherwise.
    if (w.snap_mode()->is_active())
        append_prompt_text(w.ctx().reporter, " *Snap to %s* ", std::string(w.snap_mode()->display_name()).c_str());
    else
        w.ctx().reporter.append_prompt(" *Snap OFF* ");
    return 12;
}

}  // namespace kes
