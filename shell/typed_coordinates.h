#pragma once
// Typed numbers and points: one number, an absolute point, "@" relative to the last input
// point, "<" polar (length and angle in degrees). Lengths are typed in the display unit.
#include <string_view>

#include "model/geometry.h"
#include "model/names.h"

namespace kes {

class ShellContext;

inline constexpr std::size_t kTypedLineMax = text_limit(TextLimit::typed_line);  // characters

struct TypedCoordinates {
    double x = 0;
    double y = 0;
    // 1 a number (in x), 2 a point, 3 or 4 more numbers (x, y the first two), or minus
    // the text's length when the text is not numeric (x, y the snapped cursor).
    int count = 0;
};

// Updates `last_input` to the result (to the cursor for a text that is not numeric).
TypedCoordinates parse_coordinates(std::string_view text, XY snapped_cursor, XY& last_input, bool metric);
// With the context's cursor, last input point and display unit.
TypedCoordinates parse_coordinates(ShellContext& ctx, std::string_view text);

}  // namespace kes
