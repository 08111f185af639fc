#pragma once
// Copy transforms: a transformed copy of a source object computed into a target of the
// same shape (often the object itself). Points and plaid points are walked in step, and
// a walk stops at the end of the shorter list.
#include <vector>

#include "model/geometry.h"

namespace kes {

class SelectType;

class Drawing;
class object;
struct point;

// Every target point and plaid point := the source's + (dx, dy). Grading offsets, notch
// directions, insertion records and text angles do not change under a translation. The
// object's box is recomputed by whoever reads it next (object::box), so nothing is cached
// here. Null target or source does nothing.
void translate_copy(object* target, const object* source, double dx, double dy);

// The transforms below read every source value before they write the target, so source
// and target may be the same object. Boxes are recomputed on reading, as above.

// Every point pair, then every plaid-point pair, through rotate_point_copy; a text's
// angle and an insertion's rotation turn by `angle` once.
void rotate_copy(object* target, const object* source, double angle, XY centre);
// The target point := centre + R(angle)(source point - centre); every grading step of
// the target's own sizes := R(angle) applied to the source's step of that size. With
// both objects given, a text's angle or an insertion's rotation := the source's + angle.
void rotate_point_copy(object* target_obj, point* target, const object* source_obj, const point* source,
                       double angle, XY centre);
// Mode 0 scales (uniformly, by sx, unless sy = -sx mirrors), mode 1 stretches; other
// modes do nothing. Grading steps are not scaled but change sign with the axis they lie
// on; a mirror swaps notch directions 0 and 1.
void scale_copy(object* target, const object* source, XY centre, double sx, double sy, int mode);
// A copy of the object appended to the drawing and offset at the program-wide offset
// distance, on the outside whichever way the outline runs. Null when it cannot be made.
object* make_offset_copy(object* obj);
// Flag 0 moves the objects, in the order given, to the end of the drawing's list (drawn
// last, on top); flag 1 to its start (drawn first, beneath).
void move_objects_front_or_back(Drawing& drawing, const std::vector<object*>& objects, int flag);
// The same for the objects of a selection set, in the set's order; an object picked
// more than once (through several of its points) moves once.
void move_selection_front_or_back(Drawing& drawing, const SelectType& selection, int flag);

}  // namespace kes
