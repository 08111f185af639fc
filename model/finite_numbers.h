#pragma once
// Whether an object's numbers are all finite: what no drawing may hold, since nothing can
// draw, measure or save an infinity.
namespace kes {

class object;
class Drawing;

// Points, grading arrows, plaid points, the text's angle and sizes, the insertion record.
bool object_numbers_finite(const object* o);
// Every object of the drawing (not its symbol definitions).
bool drawing_objects_finite(const Drawing& drawing);

}  // namespace kes
