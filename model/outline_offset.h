#pragma once
// An outline offset point by point: each image is a source point with the width of the side
// arriving at it and of the side leaving it, in the order of a walk along the source. Where
// an edge meets an arc (or two arcs meet) at a corner, the offset arc keeps its own width.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "model/geometry.h"

namespace kes {

class object;
struct point;

struct OffsetImage {
    point* src;
    double d1, d2;
};

// A source outline indexed for a cyclic walk in one direction. An open end ('O') has no
// edge after it: a point there moves square off its one edge.
struct OffsetWalk {
    object* source = nullptr;
    std::vector<point*> pts;
    std::unordered_map<const point*, std::size_t> index;
    int flag = 0;  // 1 when the source turns counter-clockwise
    bool backward = false;

    void take_source(object* o);
    point* step(const point* p, bool forward) const;
    point* walk(const point* p) const { return step(p, !backward); }
    point* back(const point* p) const { return step(p, backward); }
    // The side of offset_corner that is the source's outside in this walk.
    int side() const { return backward ? (flag ? 0 : 1) : flag; }
    // The corner of the offset at p, arriving at d1 and leaving at d2.
    XY offset_at(const point* p, double d1, double d2) const;
    // The neighbours of p before and after it in the walk, past points lying on it; across
    // an open end the other one mirrored about p.
    void around(const point* p, XY& before, XY& after) const;

private:
    bool neighbour(const point* p, bool forward, XY& at) const;
};

// Replaces the points of `out` by the offset of the images, open or closed; `made` gets
// them in order. With `keep_open_ends` an image of an open end stays one. False when out
// of memory.
bool build_offset_outline(const OffsetWalk& w, const std::vector<OffsetImage>& images, bool closed, object* out,
                          std::vector<point*>& made, bool keep_open_ends);

}  // namespace kes
