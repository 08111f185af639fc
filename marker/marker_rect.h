#pragma once
// The engine's record of one marker piece while an arrange command runs (its outline and
// a box that can carry a move not yet made on the piece), and the arrange state that
// holds the list of them.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "marker/outline.h"

namespace kes {

class Drawing;
class TFunction;
class object;
struct MarkerArea;

// The nudge of the packs, the first step of move_piece and the gain that keeps
// compact_piece going.
inline constexpr double kPackStep = 0.1;

class MarkerRect {
public:
    // The outline built from the piece, the box computed, then width, height and area.
    explicit MarkerRect(object* piece);
    MarkerRect(const MarkerRect&) = delete;
    MarkerRect& operator=(const MarkerRect&) = delete;

    object* piece = nullptr;  // not owned
    VirtualObj outline;
    double left = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    double right = 0.0;
    double pending_dx = 0.0;
    double pending_dy = 0.0;
    int placed = 0;
    std::array<int, 3> corner_used{};  // corners 1, 2, 3
    int blocked = 0;
    // Computed once at construction.
    double width = 0.0;
    double height = 0.0;
    double area = 0.0;

    // Moves the box (not the piece) and adds the move to the pending one.
    void shift(double dx, double dy);
    // Shifts the box so that its top-left corner lies exactly on (x, y).
    void move_to(double x, double y);
    // Moves the piece and its outline by the pending move, which is then cleared.
    void apply();
    // Drops any pending move, rebuilds the outline from the piece and recomputes the box.
    void compute_bounds();

    // Strict: boxes that only touch do not overlap.
    bool overlaps_x(const MarkerRect& other) const { return !(left >= other.right || other.left >= right); }
    bool overlaps_y(const MarkerRect& other) const { return top > other.bottom && other.top > bottom; }
    bool overlaps(const MarkerRect& other) const { return overlaps_x(other) && overlaps_y(other); }

    // A piece without outline vertices takes no place in the layout.
    bool has_outline() const { return !outline.empty(); }
    // The piece has an active plaid point, so it moves in whole stripe steps.
    bool is_plaid() const;
};

enum ArrangeMode : std::uint8_t {
    kArrangeMove = 0,
    kArrangeAuto = 1,
    kArrangePackUp = 2,
    kArrangePackDown = 3,
    kArrangePackLeft = 4,
};

// Shared by the arrange commands from their common start to their clean-up.
class ArrangeState {
public:
    explicit ArrangeState(Drawing& drawing) : drawing(drawing) {}
    ArrangeState(const ArrangeState&) = delete;
    ArrangeState& operator=(const ArrangeState&) = delete;

    Drawing& drawing;
    TFunction* running = nullptr;  // not owned
    std::uint8_t mode = kArrangeMove;
    double dx = 0.0;
    double dy = 0.0;
    double angle = 0.0;  // radians
    int horizontal_flip = 0;
    int vertical_flip = 0;
    bool moved = false;
    // How contacts are judged; the box rule is the program's.
    ContactRule contact_rule = ContactRule::box;
    // The arrange list, head first; new rects go in front.
    std::vector<std::unique_ptr<MarkerRect>> rects;

    const MarkerArea& area() const;
    MarkerRect* push(object* piece);
    MarkerRect* find(const object* piece) const;
    void clear() { rects.clear(); }
};

// Unlinks the rect from the arrange list; it is destroyed when `destroy` is set, else
// handed back. Null for a rect that is not in the list.
std::unique_ptr<MarkerRect> remove_marker_rect(ArrangeState& state, MarkerRect* rect, bool destroy);

// A rect for every marker piece of the drawing, visible or not, in drawing order pushed
// at the head (so the list runs in reverse drawing order). With `stage_above`, each box
// is shifted, not applied, so that it sits just above the marker's top edge. Returns the
// number of rects made.
int build_arrange_list(ArrangeState& state, bool stage_above);

}  // namespace kes
