#pragma once
// Dimensions ('A' aligned, 'H' horizontal, 'V' vertical) and the arrow primitive that
// also draws the grading arrows of points. Sizes come from the "Dim..." settings, text
// from the label font.
#include <string_view>

#include "model/geometry.h"

namespace kes {

class MyFormGraphics;
class ProgramState;

// Arrowhead length of a grading arrow of size 1.0.
inline constexpr double kArrowGlyphHead = 0.3;

// The whole dimension; an empty text means the measured length in the display unit.
// p1 and p2 are taken left to right. Another kind reports a system error.
void draw_dimension(MyFormGraphics& dev, const ProgramState& state, XY p1, XY p2, XY p3, std::string_view text,
                    int kind, bool xor_draw);
// The dimension line from q1 to q2 with its arrows and text.
void draw_dimension_line(MyFormGraphics& dev, const ProgramState& state, XY q1, XY q2, std::string_view text,
                         bool xor_draw);
// A line with a head at its end (mode 2: at both ends); nothing when both ends fall on
// one pixel.
void draw_arrow_line(MyFormGraphics& dev, XY start, XY end, double head, int mode);
// Type 1: an arrow from p to p + (dx, dy), a tack when that has no length; type 3: a tack.
void draw_arrow_glyph(MyFormGraphics& dev, XY p, double dx, double dy, double size, int type);

}  // namespace kes
