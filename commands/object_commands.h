#pragma once
// The object editing commands of TDraftFunctions: Copy, Mirror, CloseObj, Cut, Join,
// ChangeObject, ChangeFont, ChangeText, ToFront and ToBack.
#include "commands/command_env.h"
#include "model/geometry.h"

namespace kes {

class CommandModule;

// A world rectangle: what the drawing area shows.
struct WorldRect {
    double left = 0.0, bottom = 0.0, right = 0.0, top = 0.0;
};

// The visible part of the drawing: the draw window's drawing area, or without one a
// drawing area of 640 x 480 pixels at the drawing's scale from the origin.
WorldRect visible_world_rect(const CommandEnv& env);

// Moves the two points onto the border of the view, inset by one pixel (1 / scale), where
// the infinite line through them crosses it, a before b along the line. When the line
// does not cross the view in two points they become two opposite corners of the view.
void clip_line_to_view(XY& a, XY& b, const WorldRect& view, double scale);

// Binds the handlers of the commands found in the module.
void bind_object_commands(CommandEnv& env, CommandModule& module);

}  // namespace kes
