/*
 * Adds the layout rows to a module and binds the marker and arrange handlers to them. The
 * CommandModules overload passes in the draft module so that handlers can be borrowed from it.
 */
#include "commands/layout_functions.h"

#include "commands/arrange_commands.h"
#include "commands/marker_commands.h"
#include "shell/command_modules.h"

namespace kes {

void TLayoutFunctions::install(CommandModule& module, CommandModule* draft) {
    build_module(module, layout_function_rows());
    bind_marker_commands(env_, module, draft);
    bind_arrange_commands(env_, module);
}

void TLayoutFunctions::install(CommandModules& modules) { install(modules.layout(), &modules.draft()); }

}  // namespace kes
