#pragma once
// The outline of a marker piece as the layout engine sees it: a closed ring of straight
// segments (each quarter arc by its 12 samples), the ray cast that measures how far a
// vertex travels along a direction before it meets a segment, and the translational
// contact distance of two outlines built on it.
#include <cstddef>
#include <vector>

namespace kes {

class object;

// Positions closer than this (inches) count as the same in contact tests, wherever on
// the marker they lie.
inline constexpr double kContactTolerance = 1e-6;

// When a vertex's ray meets a segment inside the vertex's own segment's box, the
// outlines count as already touching there (`box`). `crossing` asks instead whether the
// two segments really meet; it frees pieces that the box rule holds at slanted edges and
// serves to measure what the box rule costs.
enum class ContactRule { box, crossing };

// One outline segment from (x1, y1) to (x2, y2) with its line y = slope·x + intercept;
// slope and intercept are unused when vertical is set.
struct VirtualPoint {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    double slope = 0.0;
    double intercept = 0.0;
    int vertical = 0;

    // The line from the two ends.
    void set_line();
};

class VirtualObj {
public:
    // Replaces the segments by the outline of the piece: 'C' adds the 12 samples of its
    // arc, 'L' and 'O' add themselves, other kinds nothing; then link().
    void build(const object* piece);
    // Closes the ring over the segment starts and drops segments of zero length.
    void link();
    void remove_segment(std::size_t index);
    // Moves every segment (both ends) and recomputes the lines.
    void translate(double dx, double dy);

    // True with the least distance in `out` when this outline, moving along the unit
    // direction (dx, dy), would touch `other`; false when no ray hits.
    bool distance(const VirtualObj& other, double dx, double dy, double& out,
                  ContactRule rule = ContactRule::box) const;

    // Segments in list order: the piece's vertices reversed, each running to the next.
    const std::vector<VirtualPoint>& segments() const { return segs_; }
    std::vector<VirtualPoint>& segments() { return segs_; }
    bool empty() const { return segs_.empty(); }

private:
    std::vector<VirtualPoint> segs_;
};

// True with the distance in `out` from T's first vertex P along (dx, dy) to segment S.
// A hit at distance 0 when the meeting point is P or lies within T's own box.
bool ray_hit(const VirtualPoint& s, const VirtualPoint& t, double dx, double dy, double& out,
             ContactRule rule = ContactRule::box);

// Whether the interiors of the two outlines overlap deeper than `depth`, outline A taken
// at an offset of (ax, ay). Touching outlines, sharing edges or vertices, do not overlap.
bool outlines_overlap(const VirtualObj& a, const VirtualObj& b, double ax = 0.0, double ay = 0.0,
                      double depth = kContactTolerance);

}  // namespace kes
