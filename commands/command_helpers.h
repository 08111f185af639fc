#pragma once
// Helpers several commands, keys and status boxes call.
#include "commands/command_env.h"

namespace kes {

// Switches the tablet between digitizing (relative) and system-cursor mode: 12 after
// flipping it, 1 without a tablet.
int toggle_digitizer_mode(CommandEnv& env);

}  // namespace kes
