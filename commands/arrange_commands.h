#pragma once
// The arrange commands of TLayoutFunctions: AutoArrange, SelectArrange, Arrange, PackLeft,
// PackDown and PackUp. They share one arrange state from the common start to the clean-up.
#include "commands/command_env.h"

namespace kes {

class CommandModule;

void bind_arrange_commands(CommandEnv& env, CommandModule& module);

}  // namespace kes
