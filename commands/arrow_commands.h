#pragma once
// The grading-arrow commands: tacks and arrows, copying, moving, interpolating and
// deleting arrows, their display, and the edit-arrows dialog.
#include <functional>

#include "commands/command_env.h"

namespace kes {

class CommandModule;
class EditArrowModel;

// Shows the edit-arrows dialog modally over the model; true when it was closed with OK
// (the model's ok() has then run).
using EditArrowDialog = std::function<bool(EditArrowModel&)>;

// The colour grading arrows are drawn in by the commands: 6 on a dark background, else 14.
int arrow_xor_colour(const ProgramState& state);

// Binds the commands found in the module. `dialog` is read when EditArrow runs; an
// empty one cancels the edit.
void bind_arrow_commands(CommandEnv& env, CommandModule& module, const EditArrowDialog& dialog);

}  // namespace kes
