/*
 * Steps from C along the direction from A to C with polar_offset, to place the polyline's
 * automatic curve points.
 */
#include "shell/curve_input.h"

#include <cmath>

#include "model/point.h"

namespace kes {

namespace {

XY along(XY from, double angle, double distance) {
    XY q;
    polar_offset(from.x, from.y, distance, angle, q.x, q.y);
    return q;
}

}  // namespace

XY continue_direction(XY a, XY c, XY e) {
    return along(c, vector_angle(a.x, a.y, c.x, c.y), distance_xy(c.x, c.y, e.x, e.y));
}

void auto_arc_control(XY a, XY c, XY& q) {
    // For example, with Q at distance 10 from C, the new Q lies 6 from C along that direction.
    q = along(c, vector_angle(a.x, a.y, c.x, c.y), 0.6 * distance_xy(c.x, c.y, q.x, q.y));
}

void auto_arc_point(XY a, XY c, point* p) {
    if (!p) return;
    XY q = p->xy();
    auto_arc_control(a, c, q);
    p->data->set_xy(q.x, q.y);
}

}  // namespace kes
