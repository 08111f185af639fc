#pragma once
// Splitting an outline into its segments and joining two outlines at coinciding open
// ends: the pieces the cut and join of outlines and the Explode command work with.
namespace kes {

class CreatedObjectSink;
class object;

// One open piece per segment of the outline, in point order, listed right after it: a
// vertex 'L' gives the two-point piece to the next point, an arc start 'X' the three
// points of its arc; the last point of each piece is an open end. The outline itself is
// not changed. Every piece goes to the sink when one is given. 0 (and no pieces left)
// when a piece cannot be made.
int split_object_at_corners(object* obj, CreatedObjectSink* sink);

// Joins the piece to the target at the first open end of the target that one of the
// piece's ends meets (either way round, at the open end or at the point after it); a
// closed piece is put in front of the target's points. The target receives copies; the
// piece is not changed. 0 when no end matches or a copy cannot be made.
int join_objects(object* piece, object* target);

}  // namespace kes
