#pragma once
// Small constructions of the polyline command's automatic curves.
#include "model/geometry.h"

namespace kes {

struct point;

// The point reached from C by going the distance |C - E| in the direction from A to C.
XY continue_direction(XY a, XY c, XY e);
// Q := C + 0.6 |C - Q| in the direction from A to C.
void auto_arc_control(XY a, XY c, XY& q);
// Moves the drawing's point P as auto_arc_control does.
void auto_arc_point(XY a, XY c, point* p);

}  // namespace kes
