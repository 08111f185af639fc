/*
 * Builds the general module's components from general_function_rows(), then binds the edit and
 * view handlers onto them; the CommandModules overload installs into modules.general().
 */
#include "commands/general_functions.h"

#include "commands/edit_commands.h"
#include "commands/view_commands.h"
#include "shell/command_modules.h"

namespace kes {

void TGeneralFunctions::install(CommandModule& module) {
    build_module(module, general_function_rows());
    bind_edit_commands(env_, module, marker_usage_);
    bind_view_commands(env_, module);
}

void TGeneralFunctions::install(CommandModules& modules) { install(modules.general()); }

}  // namespace kes
