#include "commands/advanced_functions.h"

#include "shell/command_modules.h"

namespace kes {

void TAdvancedFunctions::install(CommandModule& module) { build_module(module, advanced_function_rows()); }

void TAdvancedFunctions::install(CommandModules& modules) { install(modules.advanced()); }

}  // namespace kes
