#pragma once
// The quarter arc: start S ('X'), corner C ('C') and end E, a quarter of the ellipse
// inscribed in the parallelogram spanned at C by S and E:
// P(t) = O + (S - C)·cos t + (E - C)·sin t with O = S + E - C, t from -π/2 (S) to -π (E).
#include <array>

#include "model/geometry.h"

namespace kes {

class object;
struct point;

inline constexpr int kArcSamples = 12;  // 11 chords everywhere an arc is approximated

struct ArcSampleEntry {
    double c;
    double s;
};
// (cos tᵢ, sin tᵢ) for tᵢ = -π/2 - i·(π/2)/11.
const std::array<ArcSampleEntry, kArcSamples>& arc_table();
// The table is filled on first use and never changes; calling this fills it early.
inline void init_arc_table() { arc_table(); }
// 'X' -π/2, 'C' -π, else 0.
double arc_kind_angle(char kind);

// The map of one arc, computed once for all its samples.
class ArcFrame {
public:
    ArcFrame(XY s, XY c, XY e);
    XY map(double u, double v) const;
    // False for a degenerate arc (its three points on a line).
    bool unmap(XY w, XY& uv) const;
    bool degenerate() const { return degenerate_; }
    // Sample i, 0 and 11 exactly S and E.
    XY sample(int i) const;
    XY s, c, e;

private:
    XY a_, b_, o_;
    double det_;
    bool degenerate_;
};

// The corner's successor in the object: the arc's end.
const point* arc_end(const object* obj, const point* corner);

void arc_map(double& u, double& v, const point* s, const point* c, const point* e);
void arc_map_point(point* p, const point* s, const point* c, const point* e);
void arc_point_from_unit(const object* obj, point* p, const point* s, const point* c);
void arc_sample(double& x, double& y, const point* s, const point* c, const point* e, int i);
// 0 for a degenerate arc, the point then unchanged.
int arc_unmap(double& x, double& y, const point* s, const point* c, const point* e);
int arc_to_unit(double& u, double& v, const object* obj, const point* s, const point* c);
// Moves the point radially onto the arc's ellipse.
void arc_unit_direction(const point* s, const point* c, const point* e, point* p);
// The arc starting at s nearest to P; returns the distance.
double arc_nearest_point(const object* obj, const point* s, XY p, XY& q);
// A second point of the tangent at P; 0 when the tangent is the vertical line of the end.
int arc_tangent_at(const object* obj, const point* s, const point* c, XY p, XY& q);
int arc_tangent_point(const object* obj, const point* s, const point* c, const point* p, point* q);
int arc_tangent_at_xy(XY s, XY c, XY e, XY p, XY& q);
// Re-places the corner of arc 2 so that it follows the curve of arc 1.
void fix_arc_corner(const object* obj1, const point* s1, object* obj2, point* s2);
// The same on coordinates: the corner of arc 2 (s2, c2, e2), both ends on arc 1.
XY fix_arc_corner_xy(XY s1, XY c1, XY e1, XY s2, XY c2, XY e2);
// The corner that makes the arc from S to E pass through M at its midpoint.
XY corner_from_through_point(XY s, XY e, XY m);

// Modes: 0 hits at the line's ends that coincide with the arc's ends do not count,
// 1 hits at the line's ends count, 2 as 1 with the line unbounded.
int line_arc_intersections(const object* arc_obj, const point* s, const object* line_obj, const point* l1,
                           XY& p1, XY& p2, int mode);
int line_arc_intersections_xy(XY s, XY c, XY e, XY l1, XY l2, XY& p1, XY& p2, int mode);
// At most four points are stored and counted.
int arc_arc_intersections(const object* obj1, const point* s1, const object* obj2, const point* s2, XY out[4],
                          int mode);
// A point where two arcs meet, from a point near it (one of arc_arc_intersections_xy's,
// which lie on the second arc's chords), brought onto both curves; false when they do not
// meet near it.
bool refine_arc_arc_intersection(XY s1, XY c1, XY e1, XY s2, XY c2, XY e2, XY& p);
// The same for two arcs given by start, corner and end (start 'X', corner 'C').
int arc_arc_intersections_xy(XY s1, XY c1, XY e1, XY s2, XY c2, XY e2, XY out[4], int mode);

}  // namespace kes
