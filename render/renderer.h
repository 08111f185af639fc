#pragma once
// The renderer: turns drawing objects into primitives of an output device. The same code
// paints the whole drawing, draws one object or only the part next to one vertex as an
// XOR rubber band, shows selections in the "Selected" style, and feeds pages and files.
//
// Point flags read here: 0x01 marker shown (unless 0x20), 0x20 the grading arrow keeps
// the marker colour, 0x40 highlight the segments next to the point, 0x200 the point's
// notch is already drawn in this pass (set here; callers clear it before a pass).
#include <vector>

#include "model/geometry.h"

namespace kes {

class MyFormGraphics;
class ProgramState;
class StrokeFontTable;
struct Extents;
class object;
struct point;
struct MarkerArea;

// Colour -2: the object's own colour (its layer's when that is 0); other values as given,
// 0 meaning the layer colour. A null `from` draws the whole object; a point draws only
// the outline from that vertex to the next, with that vertex's marks.
void draw_object(MyFormGraphics& dev, object* obj, int colour, bool xor_flag, point* from = nullptr,
                 bool skip_text = false, bool force = false);
void draw_polygon_object(MyFormGraphics& dev, object* obj, point* from, int colour, bool xor_flag);
// Marker, name and grading arrow of one vertex. Mode 1: the object is selected; -1: part
// of a single-vertex redraw. Names and arrows are drawn in XOR when `xor_draw` is set.
void draw_vertex(point* p, MyFormGraphics& dev, object* obj, int mode, bool xor_draw);
// The picked segment from `from` to the next vertex as it is shown highlighted: XOR, two
// pixels wide, in the vertex's marker colour (yellow on an object of the hue it shows in
// over the background), so drawing it again takes it away.
void draw_segment_highlight(MyFormGraphics& dev, object* obj, point* from);
void draw_text_object(MyFormGraphics& dev, const object* obj, int mode);
void draw_insertion_members(MyFormGraphics& dev, object* insertion, int colour, bool xor_flag, bool skip_text,
                            bool force = false);
void draw_marker_area_frame(const MarkerArea& area, MyFormGraphics& dev);

// The box, in inches, of what a page shows of the object: an outline's exact box (arcs
// sampled), an insertion's members moved, turned and scaled as they are drawn (nested
// ones too), a text's box and a dimension's box with every stroke the renderer draws for
// them (labels, arrows, extension lines). False when nothing is drawn.
bool drawn_extents(const object* obj, StrokeFontTable* fonts, Extents& e);

// The colour a draw with `colour` resolves to for the object.
int resolve_object_colour(const object* obj, int colour);

// The world points one vertex of an outline contributes: its notch shape in place of the
// vertex, the 12 arc samples of an arc start, nothing for an arc corner. `first_kind` is
// the index of the first entry after the notch part.
struct VertexEntries {
    std::vector<XY> points;
    int first_kind = 0;
};
VertexEntries vertex_entries(const object* obj, const point* p, double notch_scale);
// The entries a vertex of that kind and notch type contributes.
int vertex_entry_count(char kind, int notch);
// The notch shape at p (empty without a notch).
std::vector<XY> notch_shape(const object* obj, const point* p, double notch_scale);

// Menu toggles.
void toggle_show_vertices(ProgramState& s);
void toggle_show_point_names(ProgramState& s);

// Small pixel marks (on the screen device): an "X" and a "+" of half-size c, and a "+"
// at a world point. In XOR the centre pixel is hit twice and stays clear.
void draw_x_mark(MyFormGraphics& dev, int px, int py, int c);
void draw_plus_mark(MyFormGraphics& dev, int px, int py, int c, int style);
void draw_cross_world(MyFormGraphics& dev, double x, double y, int c, int style);

}  // namespace kes
