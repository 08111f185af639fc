#pragma once
// The vertex commands: delete, add (splitting a quarter arc through the new vertex), move,
// rotate and align points, corners to arcs and back, deleting a segment, notches, and
// setting the length of a section of an outline.
#include "commands/command_env.h"

namespace kes {

class CommandModule;
class object;
struct point;

// The live preview of AddVertex on a quarter arc: the arc S ('X'), C, E and the five
// points S, C1, V, C2, E of the two arcs through the new vertex V.
struct ArcSplit {
    XY s, c, e;
    XY c1, v, c2;
};
// Places C1, V and C2 for a cursor position: V is the cursor itself, C1 and C2 the
// corners that make S-V and V-E follow the arc.
void split_arc_at_point(ArcSplit& state, double x, double y);

// An arc corner 'C' after an arc start 'X' of an outline of more than two points: both
// become vertices ("Xarc curve converted to line "); anything else prints "Can't alter
// vertex ". True when it was straightened.
bool straighten_arc_corner(Reporter& reporter, object* obj, point* p);

// Binds the twelve vertex commands found in the module.
void bind_vertex_commands(CommandEnv& env, CommandModule& module);

}  // namespace kes
