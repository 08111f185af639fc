#pragma once
// Whether an object's numbers are all finite: what no drawing may hold, since nothing can
// draw, measure or save an infinity.
#include <string_view>

namespace kes {

// The refusal of a result that would hold such a number.
inline constexpr std::string_view kNotFiniteText = "Not done: the result holds a number that is not finite";

class object;
class Drawing;

// Points, grading arrows, plaid points, the text's angle and sizes, the insertion record.
bool object_numbers_finite(const object* o);
// Every number of the drawing: its objects, its symbol definitions' objects, the view scale
// and the marker area. What a command leaves and what a file is written from are checked
// by this one walk.
bool drawing_numbers_finite(const Drawing& drawing);

}  // namespace kes
