#pragma once
// The handlers that tool buttons, hot keys and the polyline popup call directly instead of
// starting a command: snap setters, zoom and pan, the arrow display, point names and the
// polyline tool's options. The draw window and the drawing commands provide them; the
// main window asks whether each has landed before it offers it.
#include <string_view>

namespace kes {

enum class MainAction : int {
    none = 0,
    snap_off,
    snap_grid,
    snap_ortho,
    snap_end,
    snap_midpoint,
    snap_nearest,
    snap_intersection,
    snap_offset,
    snap_measured,
    pan_up,
    pan_down,
    pan_left,
    pan_right,
    zoom_in,
    zoom_out,
    zoom_extents,
    zoom_about_mouse,  // factor 2 about the last mouse position
    pan_to_mouse,
    cycle_arrow_mode,
    toggle_point_names,
    poly_line,
    poly_tangent,
    poly_perpendicular,
    poly_arc,
    poly_auto_arc,
    poly_arc_through,
    poly_done_closed,
    poly_done_open,
    poly_cancel,
    poly_undo,
    count_,
};

// The name the handler has in the program ("set_snap_off", "zoom_in").
std::string_view main_action_name(MainAction a);

}  // namespace kes
