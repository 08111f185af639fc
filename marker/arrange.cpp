/*
 * Places the arrange list's rects in two phases. First a column is stacked down from the marker's
 * top-left corner, each time with the largest unplaced piece that fits the height still left. Then
 * the leftmost free corner of a placed rect is taken, again and again, and given the largest piece
 * that fits there without leaving the area or overlapping a placed box. The placed flag and the
 * three corner_used flags of each rect are the state both phases share. A move is staged with
 * move_to and committed with apply before the piece is packed, because packing measures contacts
 * on the outlines.
 */
#include "marker/arrange.h"

#include "marker/layout.h"
#include "marker/marker_rect.h"
#include "model/state.h"
#include "platform/long_work.h"

namespace kes {

namespace {

// Fit tests allow for rounding in sums of box sizes, far below anything visible.
constexpr double kFitSlack = 1e-9;

// The largest single-precision value, where the corner search starts.
constexpr double kCornerStart = 3.4028234663852886e38;

struct Box {
    double left, top, bottom, right;
};

Box box_of(const MarkerRect& r) { return {r.left, r.top, r.bottom, r.right}; }

// The rect's box with its top-left corner on (x, y).
Box box_at(const MarkerRect& r, double x, double y) {
    // Top stays at y and bottom drops by the height: a rect 2 high and 3 wide put at (10, 5) gives
    // left 10, top 5, bottom 3, right 13.
    return {x, y, y - (r.top - r.bottom), x + (r.right - r.left)};
}

// Only the left, bottom and top edges bound the area; the top is origin_y + width, and no right
// edge is tested.
bool box_out_of_area(const Box& b, const MarkerArea& a) {
    return b.left < a.origin_x - kFitSlack || b.bottom < a.origin_y - kFitSlack ||
           b.top > a.origin_y + a.width + kFitSlack;
}

bool box_overlaps_placed(const Box& b, const MarkerRect* self, const ArrangeState& st) {
    for (const auto& up : st.rects) {
        const MarkerRect& o = *up;
        if (!o.placed || &o == self) continue;
        // Boxes that only touch, or overlap by less than kFitSlack, do not count.
        if (b.left < o.right - kFitSlack && o.left < b.right - kFitSlack && b.top > o.bottom + kFitSlack &&
            o.top > b.bottom + kFitSlack)
            return true;
    }
    return false;
}

// Corners 1 to 3 use corner_used[0] to [2]; the answer is 0 when all three are taken.
int first_free_corner(const MarkerRect& r) {
    for (int i = 0; i < 3; ++i)
        if (!r.corner_used[static_cast<std::size_t>(i)]) return i + 1;
    return 0;
}

// Corner 1 is (left, bottom), 2 is (right, top) and 3 is (right, bottom).
void corner_point(const MarkerRect& r, int corner, double& x, double& y) {
    x = corner == 1 ? r.left : r.right;
    y = corner == 2 ? r.top : r.bottom;
}

}  // namespace

MarkerRect* largest_fitting_piece(const ArrangeState& state, double room) {
    MarkerRect* best = nullptr;
    for (const auto& up : state.rects) {
        MarkerRect* r = up.get();
        if (r->placed || !r->has_outline() || r->height > room + kFitSlack) continue;
        // The strict comparison keeps the first of several equal areas.
        if (!best || r->area > best->area) best = r;
    }
    return best;
}

MarkerRect* next_free_corner(const ArrangeState& state) {
    // The start values make the first free corner win; on equal x the higher y wins.
    double bx = kCornerStart, by = -kCornerStart;
    MarkerRect* best = nullptr;
    for (const auto& up : state.rects) {
        MarkerRect* r = up.get();
        if (!r->placed) continue;
        int c = first_free_corner(*r);
        if (c == 0) continue;
        double x, y;
        corner_point(*r, c, x, y);
        if (x < bx || (x == bx && y > by)) {
            bx = x;
            by = y;
            best = r;
        }
    }
    return best;
}

bool overlaps_placed(const MarkerRect& rect, const ArrangeState& state) {
    return box_overlaps_placed(box_of(rect), &rect, state);
}

bool out_of_marker_area(const MarkerRect& rect, const MarkerArea& area) {
    return box_out_of_area(box_of(rect), area);
}

int auto_arrange(ArrangeState& state) {
    const MarkerArea& a = state.area();

    // First column, from the top-left corner down.
    const double cx = a.origin_x;
    // The column starts at the top edge, and each piece lowers cy by its height: with origin_y 0,
    // width 60 and a first piece 25 high, the next room is 35.
    double cy = a.origin_y + a.width;
    const std::size_t total = state.rects.size();
    std::size_t placed = 0;
    while (MarkerRect* r = largest_fitting_piece(state, cy - a.origin_y)) {
        check_stop(++placed, total);
        r->move_to(cx, cy);
        // The outline only follows on apply, so it must run before pack_up measures contacts.
        r->apply();
        pack_up(state, *r, 0);
        r->placed = 1;
        // The bottom-left corner counts as used, because the column continues below this piece.
        r->corner_used[0] = 1;
        cy -= r->height;
    }

    // Corners, leftmost first.
    while (MarkerRect* host = next_free_corner(state)) {
        check_stop(placed, total);
        int c = first_free_corner(*host);
        if (c < 1) break;  // next_free_corner promised one; never index before the array
        // The corner is marked before the search, so a corner where nothing fits is not tried
        // again and the loop ends once every corner is used.
        host->corner_used[static_cast<std::size_t>(c - 1)] = 1;
        double tx, ty;
        corner_point(*host, c, tx, ty);
        MarkerRect* best = nullptr;
        std::size_t tried = 0;
        for (const auto& up : state.rects) {
            MarkerRect* r = up.get();
            if (r->placed || !r->has_outline()) continue;
            // check_stop runs once every 64 candidates.
            if ((++tried & 63) == 0) check_stop();
            Box b = box_at(*r, tx, ty);
            if (box_out_of_area(b, a) || box_overlaps_placed(b, r, state)) continue;
            if (!best || r->area > best->area) best = r;
        }
        if (!best) continue;
        best->move_to(tx, ty);
        best->placed = 1;
        ++placed;
        best->apply();
        // After placing, the piece slides up and left as far as it will go.
        compact_piece(state, *best);
    }

    // Leftovers go to where they were staged.
    for (const auto& up : state.rects) up->apply();
    return 1;
}

}  // namespace kes
