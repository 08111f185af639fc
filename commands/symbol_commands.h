#pragma once
// InsertSymbol, Explode, Group and UnGroup: placing and dissolving symbol insertions,
// grouping and ungrouping objects.
#include "commands/command_env.h"

namespace kes {

class CommandModule;

// Binds the handlers of the commands found in the module.
void bind_symbol_commands(CommandEnv& env, CommandModule& module);

}  // namespace kes
