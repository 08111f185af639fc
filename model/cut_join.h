#pragma once
// Cutting a piece by another and joining pieces: a Boolean combination of two outlines on
// a planar edge graph, and the end-to-end join of two open outlines.
//
// Inside `cut_join` positions compare with an absolute tolerance: two coordinates are
// equal when they differ by at most kCutJoinTolerance. Each arc is cut into 12 chords of
// its own and rebuilt as 'X'/'C' points from the runs of chords that survive.
//
// Side 0 of an edge lies to the left of its direction, side 1 to the right; an outline
// with a positive signed area (clockwise) has its inside on side 1. Each emitted outline
// is the boundary walked with its region on the right: a piece of a clockwise A keeps A's
// direction, the outline of a union runs counter-clockwise and a gap it encloses
// clockwise.
namespace kes {

class Drawing;
class Reporter;
class object;
class CreatedObjectSink;

inline constexpr double kCutJoinTolerance = 1e-10;

// Mode 'C': the regions of A outside B and those inside both; mode 'J': the outline of
// the union and of any gap it encloses. An open outline has no inside. The new outlines
// are inserted just before A, in the order of the graph's face records (the faces of A's
// first edge, then B's, then those made by splits), and recorded in `record`.
// 1 when done; 0 on failure, with the drawing unchanged.
int cut_join(object* a, object* b, char mode, CreatedObjectSink* record);

// Cuts the open outline A into open pieces at every crossing with B (and at A's points
// where a piece of B ends); the pieces go right after A, in A's order, with A's
// attributes, and to the record. A and B are not changed. 0 when an outline is missing,
// 1 when nothing could be cut (B runs along A over a stretch, or a piece cannot be
// made; nothing is left behind), 12 when done.
int cut_with_polyline(char mode, object* a, object* b, CreatedObjectSink* record);

// Joins two open outlines whose ends meet into A, end to end; B is left without points.
// 1 when joined, 0 when they do not qualify (both outlines of two points or more, both
// ending open).
int join_open_polylines(Drawing& drawing, object* a, object* b);

// "Sorry, can't perform cut/join with these objects." and the hint line after it.
void report_cut_join_failure(Reporter& reporter);

}  // namespace kes
