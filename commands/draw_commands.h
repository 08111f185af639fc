#pragma once
// The creating commands Rect, Line, Dot, Circle, Text and Dim: each builds the command's
// temporary work object on the first click and drags it as an XOR rubber band; the
// engine commits it at done and discards it on cancel.
#include "commands/command_env.h"

namespace kes {

class TFunction;

// The refusals every drawing command starts with: a hidden current layer, marker mode.
// Only the first that applies is shown. Sets `error` and answers false on refusal.
bool refuse_drawing(CommandEnv& env, bool& error);

// Creates the command's work object of that class at the tail of the drawing when it has
// none yet, marks it temporary and appends `count` vertices at (x, y). Sets `error` on
// failure and answers the work object, or null.
object* start_new_object(CommandEnv& env, TFunction& f, int count, char class_letter, double x, double y,
                         bool& error);

// The eight points of a circle through (cx + r, cy): arc starts on the axes, corners at
// the corners of the enclosing square, counter-clockwise.
void set_circle_points(object& o, double cx, double cy, double r);

// Binds the handlers of Rect, Line, Dot, Circle, Text and Dim found in the module.
void bind_draw_commands(CommandEnv& env, CommandModule& module);

}  // namespace kes
