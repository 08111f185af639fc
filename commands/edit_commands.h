#pragma once
// Move, Rotate, Erase, Offset and Undo. Move and Rotate preview the change live and
// always transform from the pick's saved copies, so nothing drifts; their handlers also
// serve the vertex and copy commands on point selections.
#include <functional>

#include "commands/command_env.h"

namespace kes {

class CommandModule;
class TFunction;
struct SelBackup;

// Scratch slots the move and rotate handlers keep in the command.
namespace move_scratch {
inline constexpr int kBaseX = 0, kBaseY = 1, kRubberLine = 2;
}
namespace rotate_scratch {
inline constexpr int kCentreX = 0, kCentreY = 1, kBaseAngle = 2, kAngle = 3, kRadius = 4, kCursorAngle = 5;
}

// Every picked item := its saved copy shifted by (dx, dy); the highlight is erased before
// and drawn after when `redraw` is set.
void move_selection_by(SelBackup& sel, double dx, double dy, bool redraw = true);
// Every picked item := its saved copy turned about the command's centre by its angle.
void rotate_selection_by(TFunction& f, SelBackup& sel);

// The handlers, for the commands that reuse them.
void move_start(TFunction& f);
void move_input_one(CommandEnv& env, TFunction& f, double x, double y, SelBackup& one, bool& error);
void move_moving_two(CommandEnv& env, TFunction& f, double x, double y, SelBackup& one);
void move_input_two(TFunction& f, double x, double y, SelBackup& one);
// Binds Move's handlers and Rotate's seven to the component.
void bind_move(CommandEnv& env, TFunction& f, bool rubber_line);
void bind_rotate(CommandEnv& env, TFunction& f);

// Binds Move, Rotate, Erase, Offset and Undo found in the module. `marker_usage` reports
// the marker's material usage after an undo in marker mode (may be empty).
void bind_edit_commands(CommandEnv& env, CommandModule& module, std::function<void()> marker_usage);

}  // namespace kes
