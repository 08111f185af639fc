/*
 * A MarkerRect keeps its piece's box in two parts: the box coordinates change at once, and a
 * pending offset waits until apply hands it to translate_copy and to the outline in one step.
 * ArrangeState owns the rects and pushes new ones at the front, so the list runs opposite to the
 * drawing's object order. build_arrange_list fills it with the marker-class objects and can stage
 * each one above the top edge.
 */
#include "marker/marker_rect.h"

#include <algorithm>
#include <cmath>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/object.h"
#include "shell/object_transforms.h"

namespace kes {

MarkerRect::MarkerRect(object* p) : piece(p) {
    // An empty outline leaves every bound, and so the area, at zero.
    compute_bounds();
    width = right - left;
    height = top - bottom;
    area = width * height;
}

void MarkerRect::shift(double dx, double dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    // Offsets add up: shift(2, -1) done twice leaves pending (4, -2).
    pending_dx += dx;
    pending_dy += dy;
}

void MarkerRect::move_to(double x, double y) {
    double w = right - left, h = top - bottom;
    // The offset from the current top-left is added, so moves made before an apply are kept.
    pending_dx += x - left;
    pending_dy += y - top;
    left = x;
    right = x + w;
    top = y;
    bottom = y - h;
}

void MarkerRect::apply() {
    if (pending_dx != 0.0 || pending_dy != 0.0) {
        translate_copy(piece, piece, pending_dx, pending_dy);
        outline.translate(pending_dx, pending_dy);
    }
    pending_dx = 0.0;
    pending_dy = 0.0;
}

void MarkerRect::compute_bounds() {
    // Any pending move is dropped here, so this belongs after apply.
    pending_dx = 0.0;
    pending_dy = 0.0;
    outline.build(piece);
    if (outline.empty()) {
        left = right = top = bottom = 0.0;
        return;
    }
    left = bottom = kLargestReal;
    right = top = -kLargestReal;
    // The bounds come from each segment's first point, (x1, y1).
    for (const VirtualPoint& s : outline.segments()) {
        left = std::min(left, s.x1);
        right = std::max(right, s.x1);
        bottom = std::min(bottom, s.y1);
        top = std::max(top, s.y1);
    }
}

bool MarkerRect::is_plaid() const { return piece && piece->data()->active_plaid() != nullptr; }

const MarkerArea& ArrangeState::area() const { return drawing.marker_area; }

MarkerRect* ArrangeState::push(object* piece) {
    // A rect pushed later goes in front of earlier ones, so ties in largest_fitting_piece favour
    // objects later in the drawing.
    rects.insert(rects.begin(), std::make_unique<MarkerRect>(piece));
    return rects.front().get();
}

MarkerRect* ArrangeState::find(const object* piece) const {
    for (const auto& r : rects)
        if (r->piece == piece) return r.get();
    return nullptr;
}

std::unique_ptr<MarkerRect> remove_marker_rect(ArrangeState& state, MarkerRect* rect, bool destroy) {
    auto it = std::find_if(state.rects.begin(), state.rects.end(), [rect](const auto& r) { return r.get() == rect; });
    if (it == state.rects.end()) return nullptr;
    std::unique_ptr<MarkerRect> owned = std::move(*it);
    state.rects.erase(it);
    // With destroy the rect is freed, and null is returned.
    if (destroy) owned.reset();
    return owned;
}

namespace {

// The shift that puts the rect's bottom on the marker's top edge, never a rounding above
// it: a piece left there has its bottom inside the marker, so the usage reports it as
// partly out rather than counting it as a piece that was never meant to be in.
double stage_shift(const MarkerRect& r, double top_edge) {
    double dy = top_edge - r.bottom;
    while (r.bottom + dy > top_edge) dy = std::nextafter(dy, -kLargestReal);
    return dy;
}

}  // namespace

int build_arrange_list(ArrangeState& state, bool stage_above) {
    int n = 0;
    const MarkerArea& a = state.area();
    for (object* o = state.drawing.first_object; o; o = o->next()) {
        if (o->class_letter() != kClassMarker) continue;
        MarkerRect* r = state.push(o);
        // A piece with no outline keeps its place.
        if (stage_above && r->has_outline()) r->shift(0.0, stage_shift(*r, a.origin_y + a.width));
        ++n;
    }
    return n;
}

}  // namespace kes
