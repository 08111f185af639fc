#pragma once
// Loops of an outline: the places where it comes back to where it has passed (a crossing,
// a point on an earlier segment or arc, a stretch run twice), as an offset outline makes
// them past a notch or a dart narrower than its width.

namespace kes {

class object;

// Takes the loops out of an outline. An open one (last point 'O') loses what lies between
// the two visits of each return, its ends staying; a closed one is split at every return
// and keeps the largest part whose signed area has the sign of `sign` (> 0 clockwise,
// < 0 counter-clockwise), starting at its first point kept. A cut point left on the line
// of its neighbours goes; an arc cut at a return keeps its other end and gets its corner
// from the curve it was cut from. Returns the number of returns taken out (the outline
// unchanged when 0), -1 when out of memory (the outline unchanged).
int remove_outline_loops(object* obj, int sign);

}  // namespace kes
