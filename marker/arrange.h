#pragma once
// Automatic arrangement: a first column down the left edge, then the free corners of the
// placed pieces filled one at a time with the largest piece that fits there.
namespace kes {

class ArrangeState;
class MarkerRect;
struct MarkerArea;

// Arranges the whole arrange list (its rects staged above the marker, see
// build_arrange_list); pieces that fit nowhere stay where they were staged. Returns 1.
int auto_arrange(ArrangeState& state);

// The unplaced rect of largest area whose height is at most `room`; ties keep the one
// nearer the head of the list. Null when none.
MarkerRect* largest_fitting_piece(const ArrangeState& state, double room);
// The placed rect whose first free corner (1 bottom-left, 2 top-right, 3 bottom-right)
// is leftmost, the higher one on a tie; null when every corner is used.
MarkerRect* next_free_corner(const ArrangeState& state);
// Whether the rect's box overlaps the box of a placed rect of the list.
bool overlaps_placed(const MarkerRect& rect, const ArrangeState& state);
// Whether the rect's box reaches past the left, bottom or top edge.
bool out_of_marker_area(const MarkerRect& rect, const MarkerArea& area);

}  // namespace kes
