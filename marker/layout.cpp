#include "marker/layout.h"

#include <algorithm>
#include <cmath>

#include "marker/marker_rect.h"
#include "model/geometry.h"
#include "model/state.h"
#include "platform/long_work.h"

namespace kes {

namespace {

// Box margin below which a contact cannot be nearer than the gap between two boxes;
// covers rounding between a box and its outline.
constexpr double kBoxSlack = 1e-9;

// Moves along an axis: (ux, uy) is one of (±1, 0), (0, ±1). Boxes are taken where the
// outlines are (without pending moves), since contacts are measured on the outlines.
bool wholly_behind(const MarkerRect& r, const MarkerRect& o, double ux, double uy) {
    if (ux < 0) return o.left - o.pending_dx >= r.right - r.pending_dx;
    if (ux > 0) return o.right - o.pending_dx <= r.left - r.pending_dx;
    if (uy < 0) return o.bottom - o.pending_dy >= r.top - r.pending_dy;
    return o.top - o.pending_dy <= r.bottom - r.pending_dy;
}

double gap_ahead(const MarkerRect& r, const MarkerRect& o, double ux, double uy) {
    if (ux < 0) return (r.left - r.pending_dx) - (o.right - o.pending_dx);
    if (ux > 0) return (o.left - o.pending_dx) - (r.right - r.pending_dx);
    if (uy < 0) return (r.bottom - r.pending_dy) - (o.top - o.pending_dy);
    return (o.bottom - o.pending_dy) - (r.top - r.pending_dy);
}

// The largest slide along the axis direction, at most `limit` (>= 0), before the piece
// meets a placed neighbour. Any neighbour on the cross axis that is not wholly behind
// obstructs, whatever the position of its far edge. With `stepped` the slide is a whole
// number of stripe steps (the greatest not beyond the nearest contact). `in_way` tells
// whether any neighbour's outline lies along the path at all.
double free_slide(ArrangeState& st, MarkerRect& r, double ux, double uy, double limit, bool stepped, double step,
                  bool& in_way) {
    in_way = false;
    double n0 = 0.0;
    double d = limit;
    if (stepped) {
        n0 = std::trunc(limit / step);
        d = step * n0;
    }
    double nearest = kLargestReal;
    std::size_t seen = 0;
    for (const auto& up : st.rects) {
        MarkerRect& o = *up;
        if ((++seen & 63) == 0) check_stop();
        if (!o.placed || &o == &r || !o.has_outline()) continue;
        if (!(ux != 0.0 ? r.overlaps_y(o) : r.overlaps_x(o))) continue;
        if (wholly_behind(r, o, ux, uy)) continue;
        // A contact is never nearer than the gap between the boxes.
        if (!near_equal(d, 0.0) && gap_ahead(r, o, ux, uy) > d + kBoxSlack) continue;
        double out = 0.0;
        if (!r.outline.distance(o.outline, ux, uy, out, st.contact_rule)) continue;
        in_way = true;
        if (stepped) nearest = std::min(nearest, out);
        else if (out < d) d = out;
    }
    if (stepped && nearest < d) {
        double k = std::clamp(std::floor(nearest / step), 0.0, n0);
        while (k > 0.0 && k * step > nearest) k -= 1.0;
        while (k < n0 && (k + 1.0) * step <= nearest) k += 1.0;
        d = k * step;
    }
    return d;
}

// Whether moving the piece by (ox, oy) from where its box is would make it overlap a
// rect it does not overlap there already.
bool creates_overlap(const ArrangeState& st, const MarkerRect& r, double ox, double oy, bool placed_only) {
    const double ax = r.pending_dx + ox, ay = r.pending_dy + oy;
    std::size_t seen = 0;
    for (const auto& up : st.rects) {
        const MarkerRect& o = *up;
        if ((++seen & 63) == 0) check_stop();
        if (&o == &r || !o.has_outline() || (placed_only && !o.placed)) continue;
        double ol = o.left - o.pending_dx, orr = o.right - o.pending_dx;
        double ob = o.bottom - o.pending_dy, ot = o.top - o.pending_dy;
        if (r.left + ox >= orr || ol >= r.right + ox || r.top + oy <= ob || ot <= r.bottom + oy) continue;
        if (outlines_overlap(r.outline, o.outline, ax, ay) &&
            !outlines_overlap(r.outline, o.outline, r.pending_dx, r.pending_dy))
            return true;
    }
    return false;
}

double pack(ArrangeState& st, MarkerRect& r, int nested, double ux, double uy) {
    const MarkerArea& a = st.area();
    double room = ux < 0 ? r.left - a.origin_x : uy < 0 ? r.bottom - a.origin_y : a.origin_y + a.width - r.top;
    const double step = std::fabs(ux != 0.0 ? a.plaid_step_x : a.plaid_step_y);
    const bool stepped = r.is_plaid() && !near_equal(step, 0.0);
    bool in_way = false;

    if (room < 0.0 && !near_equal(room, 0.0)) {
        // Sticking out over the edge: bring it inward, as far as the neighbours allow.
        double d = free_slide(st, r, -ux, -uy, -room, stepped, step, in_way);
        r.shift(-d * ux, -d * uy);
        r.apply();
        return -d;
    }
    room = std::max(room, 0.0);
    double d = free_slide(st, r, ux, uy, room, stepped, step, in_way);
    if (in_way && near_equal(d, 0.0) && nested == 0) {
        // Resting on a neighbour: a small step may free the piece to slide on. A plaid
        // piece steps a whole stripe so that it stays on its stripes; the step never
        // crosses the edge or enters a neighbour.
        const double nudge = stepped ? step : std::min(kPackStep, room);
        if (nudge > room + kContactTolerance || nudge <= kContactTolerance ||
            creates_overlap(st, r, nudge * ux, nudge * uy, true))
            return 0.0;
        r.shift(nudge * ux, nudge * uy);
        r.apply();
        double got = pack(st, r, 1, ux, uy);
        if (!near_equal(got, 0.0)) return got + nudge;
        r.shift(-nudge * ux, -nudge * uy);
        r.apply();
        return 0.0;
    }
    r.shift(d * ux, d * uy);
    r.apply();
    return d;
}

// One stripe step nearer zero, never past it.
double step_toward_zero(double v, double step) {
    step = std::fabs(step);
    if (std::fabs(v) <= step) return 0.0;
    return v > 0.0 ? v - step : v + step;
}

enum class Part {
    whole,       // the request as given
    vertical,    // only y changes; whole steps when y has stripes
    horizontal,  // only x changes; whole steps when x has stripes
};

double move_part(ArrangeState& st, MarkerRect& r, double dx, double dy, Part part) {
    const MarkerArea& a = st.area();
    const bool plaid = r.is_plaid();
    const bool step_x = plaid && !near_equal(a.plaid_step_x, 0.0);
    const bool step_y = plaid && !near_equal(a.plaid_step_y, 0.0);
    const bool whole_steps = part == Part::whole ? plaid : part == Part::vertical ? step_y : step_x;
    int retries = 0;
    for (;;) {
        double len = std::hypot(dx, dy);
        if (len == 0.0) return 0.0;
        const double angle = near_equal(dx, 0.0) && near_equal(dy, 0.0) ? 0.0 : std::atan2(dy, dx);
        const double ux = dx / len, uy = dy / len;

        // Clip at the left, bottom and top edges; a plaid piece gives up a stripe instead.
        bool restart = false;
        if (dx < 0.0) {
            double c = -std::cos(angle), room = r.left - a.origin_x;
            if (!near_equal(c, 0.0) && len * c > room) {
                if (step_x) {
                    dx = step_toward_zero(dx, a.plaid_step_x);
                    restart = true;
                } else {
                    len = std::max(room, 0.0) / c;
                }
            }
        }
        if (!restart && dy != 0.0) {
            double s = dy < 0.0 ? -std::sin(angle) : std::sin(angle);
            double room = dy < 0.0 ? r.bottom - a.origin_y : a.origin_y + a.width - r.top;
            if (!near_equal(s, 0.0) && len * s > room) {
                if (step_y) {
                    dy = step_toward_zero(dy, a.plaid_step_y);
                    restart = true;
                } else {
                    len = std::max(room, 0.0) / s;
                }
            }
        }
        if (restart) continue;

        for (const auto& o : st.rects) o->blocked = 0;
        r.apply();
        // A first step clears contacts the piece starts from; it is taken only when it
        // runs into nothing, and not at all for requests shorter than itself.
        double pre = 0.0;
        if (len > kPackStep && !creates_overlap(st, r, kPackStep * ux, kPackStep * uy, false)) {
            pre = kPackStep;
            r.shift(pre * ux, pre * uy);
            r.apply();
        }
        len -= pre;

        bool stopped = false;
        for (;;) {
            r.shift(len * ux, len * uy);
            MarkerRect* hit = nullptr;
            double out = 0.0;
            for (const auto& up : st.rects) {
                MarkerRect& o = *up;
                if (o.blocked || &o == &r || !o.has_outline() || !r.overlaps(o)) continue;
                double h = 0.0;
                if (r.outline.distance(o.outline, ux, uy, h, st.contact_rule) && len > h) {
                    hit = &o;
                    out = h;
                    break;
                }
            }
            if (!hit) break;
            r.shift(-len * ux, -len * uy);
            if (whole_steps) {
                stopped = true;
                break;
            }
            hit->blocked = 1;
            len = out;
        }
        if (!stopped) {
            r.apply();
            return pre + len;
        }

        // A plaid piece does not stop short of its stripe: back to the start.
        r.shift(-pre * ux, -pre * uy);
        r.apply();
        if (part == Part::whole && !step_x) {
            // No stripes across x: the vertical part as a move of its own, then left.
            double v = move_part(st, r, 0.0, dy, Part::vertical);
            double e = pack_left(st, r, 0);
            return std::hypot(v, e);
        }
        if (part == Part::whole && !step_y && std::fabs(dy) >= std::fabs(dx)) {
            // No stripes across y: whole x steps first, then y freely.
            double h = move_part(st, r, dx, 0.0, Part::horizontal);
            double v = move_part(st, r, 0.0, dy, Part::vertical);
            return std::hypot(h, v);
        }
        if (std::fabs(dy) >= std::fabs(dx)) dy = step_toward_zero(dy, a.plaid_step_y);
        else dx = step_toward_zero(dx, a.plaid_step_x);
        if (++retries > 20) return 0.0;
    }
}

}  // namespace

double pack_left(ArrangeState& state, MarkerRect& rect, int nested) { return pack(state, rect, nested, -1.0, 0.0); }
double pack_down(ArrangeState& state, MarkerRect& rect, int nested) { return pack(state, rect, nested, 0.0, -1.0); }
double pack_up(ArrangeState& state, MarkerRect& rect, int nested) { return pack(state, rect, nested, 0.0, 1.0); }

double move_piece(ArrangeState& state, MarkerRect& rect, double dx, double dy) {
    return move_part(state, rect, dx, dy, Part::whole);
}

void compact_piece(ArrangeState& state, MarkerRect& rect) {
    for (int pass = 0; pass < 5; ++pass) {
        if (pack_up(state, rect, 0) > kPackStep) continue;
        if (pack_left(state, rect, 0) > kPackStep) continue;
        break;
    }
}

void plaid_snap(const MarkerArea& area, double& x, double& y) {
    if (!near_equal(area.plaid_step_x, 0.0))
        x = area.plaid_base_x + std::trunc((x - area.plaid_base_x) / area.plaid_step_x + 0.5) * area.plaid_step_x;
    if (!near_equal(area.plaid_step_y, 0.0))
        y = area.plaid_base_y + std::trunc((y - area.plaid_base_y) / area.plaid_step_y + 0.5) * area.plaid_step_y;
}

}  // namespace kes
