#pragma once
// Operations on whole outlines: walking the chain, orientation, reversal, lengths,
// intersections, the nearest segment, offset corners, extents and splitting.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "model/geometry.h"

namespace kes {

class object;
struct point;
class CreatedObjectSink;

// Cyclic neighbours (the successor of the last point is the first); null with a system
// error for a point that is not in the object.
point* cyclic_next_point(const object* obj, const point* p);
point* cyclic_prev_point(const object* obj, const point* p);
// The same, stepping over one arc corner.
point* next_vertex(const object* obj, const point* p);
point* prev_vertex(const object* obj, const point* p);

// The positions of an outline's points, for many look-ups in a row without walking the
// chain each time. Valid until the chain changes.
class OutlineIndex {
public:
    explicit OutlineIndex(const object* obj);
    bool has(const point* p) const { return at_.count(p) != 0; }
    // 1-based; one past the last position for a point that is not in the outline.
    int position(const point* p) const;
    // As cyclic_prev_point.
    point* prev(const point* p) const;

private:
    const object* obj_;
    std::vector<point*> points_;
    std::unordered_map<const point*, std::size_t> at_;
};

// Positive for an outline running clockwise (y up), negative counter-clockwise; arcs by
// their 11 chords, an open outline without its closing edge.
double signed_area(const object* obj);
// The same with every open end's closing edge counted: the turning sense of the shape,
// whatever its position. The side to offset an open chain to.
double outline_orientation(const object* obj);
// Reverses the chain; every arc keeps its shape and an open outline stays open.
void reverse_object(object* obj);
double segment_length(const object* obj, const point* p);
// The point at `distance` along the segment starting at p; 1 when it lies inside it.
int point_along_segment(const object* obj, const point* p, double distance, XY& q);

// Straight segments A-A2 and B-B2 crossing strictly inside both; touching ends do not count.
int segment_intersection(XY a, XY a2, XY b, XY b2, XY& p);
// The segments starting at p1 and p2, by their kinds; at most four points, the count
// of those stored.
int segment_intersections(const object* obj1, const point* p1, const object* obj2, const point* p2,
                          XY out[4], int mode);

// The nearest segment of the object to P, searching segments within 100 pixels of it.
// Returns the distance (the largest real when nothing was tested, with q = (0, 0) and a
// null segment point).
double distance_to_object(XY p, const object* obj, XY& q, point*& segment);
double project_onto_object(XY p, const object* obj, point* q, point*& segment);

// The corner at P of an outline offset by d1 along A-P and d2 along P-B; `side` is 0 or
// 1 and picks the side of the outline.
int offset_corner(XY a, XY p, XY b, double d1, double d2, int side, XY& q);
// Moves c to where the line through q parallel to p1->p0 meets the line through b
// parallel to p2->p1; parallel lines leave c where it is.
void corner_lines(XY p0, XY p1, XY p2, XY q, XY& c, XY b);

// Extents in inches.
struct Extents {
    double min_x = 0.0;
    double max_x = 0.0;
    double max_y = 0.0;
    double min_y = 0.0;
    void include(double x, double y);
    void include(const Extents& e);
};
// False (and `e` untouched) when there is nothing to measure.
bool object_extents(const object* obj, Extents& e);
bool insert_extents(const object* obj, Extents& e);
// Outlines and marker pieces with their arcs sampled; other classes as object_extents.
bool object_extents_exact(const object* obj, Extents& e);
void offset_box(Extents& e, double dx, double dy);
void scale_box(Extents& e, double sx, double sy);
void rotate_box(Extents& e, double angle);
// Integer boxes, each pair in any order; boxes that only touch do not overlap.
bool boxes_overlap(int ax1, int bx1, int ax2, int bx2, int ay1, int by1, int ay2, int by2);

// Splits an outline at its inner open points into separate outlines in front of it, the
// original destroyed; the new ones go to the sink when one is given.
int split_at_open_points(object* obj, CreatedObjectSink* sink);

}  // namespace kes
