#pragma once
// Sliding marker pieces against the marker's edges and their neighbours. Only placed
// rects obstruct the packs; move_piece is obstructed by every other rect. A piece never
// ends overlapping a piece it did not overlap before, nor beyond an edge it was inside.
namespace kes {

class ArrangeState;
class MarkerRect;
struct MarkerArea;

// Slide the piece to the left edge, the bottom edge or the top edge, or until it meets a
// placed neighbour; the distance moved comes back (negative when a piece that stuck out
// over that edge was brought inward). Callers pass nested = 0.
double pack_left(ArrangeState& state, MarkerRect& rect, int nested);
double pack_down(ArrangeState& state, MarkerRect& rect, int nested);
double pack_up(ArrangeState& state, MarkerRect& rect, int nested);

// Moves the piece by at most (dx, dy), clipped at the left, bottom and top edges and
// stopped where it would meet another piece; returns the distance moved. A plaid piece
// moves in whole stripe steps or not at all.
double move_piece(ArrangeState& state, MarkerRect& rect, double dx, double dy);

// Up to five rounds of pack_up, else pack_left, while a round gains more than the pack step.
void compact_piece(ArrangeState& state, MarkerRect& rect);

// Rounds each coordinate to the stripe grid of an axis whose step is not zero:
// n = trunc((v - base) / step + 0.5), v = base + n·step.
void plaid_snap(const MarkerArea& area, double& x, double& y);

}  // namespace kes
