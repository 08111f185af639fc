#pragma once
// Every change of the view (zoom, pan, fit, previous view), the grid and small window
// helpers. Results follow the commands' convention: 12 done, 1 failed (some answer 0/1).
#include <string>
#include <string_view>

namespace kes {

class MyDrawWindow;

inline constexpr std::string_view kZoomZeroError = "Error: Can't zoom to scale zero! ";
inline constexpr std::string_view kInvalidZoomArea = "Invalid zoom area.  Please try another option. ";
inline constexpr std::string_view kGridTooSmall = "Grid is too small to display (less than 8 pixels).";
inline constexpr int kGridMinPixels = 8;

int save_view(MyDrawWindow& w);
// Exchanges the current and the previous view.
int zoom_previous(MyDrawWindow& w);
// Zoom by f keeping the world point at the window centre where it is; 12 also on f = 0.
int zoom_about_centre(MyDrawWindow& w, double f);
int zoom_in(MyDrawWindow& w);
int zoom_out(MyDrawWindow& w);
// Zoom by f keeping the world point under the last mouse pixel; 1, or 0 on f = 0.
int zoom_about_mouse(MyDrawWindow& w, double f);
// Scale := r x the start-up scale, keeping the window centre; 1, or 0 on r = 0.
int zoom_to_scale(MyDrawWindow& w, double r);
// Scale := s with the window centred on (cx, cy); 1, or 0 on s = 0.
int zoom_centered(MyDrawWindow& w, double s, double cx, double cy, bool repaint);
int pan_to_mouse(MyDrawWindow& w);
// Fits the visible objects (and the marker area when shown) and marks every object on or
// off screen. Leaves the repaint to the caller: 12 done, 1 no area to fit, 0 no objects.
int zoom_extents(MyDrawWindow& w);
// zoom_extents from a hot key or button: repaints when the view changed.
int zoom_all(MyDrawWindow& w);
// By a quarter of the window: 0 down, 1 up, 2 left, 3 right; another direction does
// nothing and answers direction - 3.
int pan_quarter(MyDrawWindow& w, int direction);
int pan_right(MyDrawWindow& w);
int pan_left(MyDrawWindow& w);
int pan_down(MyDrawWindow& w);
int pan_up(MyDrawWindow& w);
int toggle_grid(MyDrawWindow& w);
// The grid dots by pixel inversion, so drawing them twice removes them. Only while the
// grid is on.
void draw_grid(MyDrawWindow& w);
void redraw_drawing(MyDrawWindow& w);

// Pixels of a text in the main window's own font; headless, a fixed cell.
inline constexpr int kFixedTextWidth = 8;
inline constexpr int kFixedTextHeight = 16;
int text_width(const MyDrawWindow& w, std::string_view text);
int text_height(const MyDrawWindow& w, std::string_view text);

// "Kestrune:[" + name + "]" as the window caption and the application title.
void set_window_title(MyDrawWindow& w, std::string_view name);
// The caption for the name, and the drawing counts as saved.
int set_drawing_name(MyDrawWindow& w, std::string_view name);
std::string window_title_for(std::string_view name);

}  // namespace kes
