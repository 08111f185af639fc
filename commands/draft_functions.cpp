/*
 * Fills the draft command module. The module's rows are built first from the stored table, and
 * then each command family attaches its handlers. Every bind function finds its commands by name,
 * so build_module has to run before them, or they would find nothing to bind.
 */
#include "commands/draft_functions.h"

#include "commands/draw_commands.h"
#include "commands/grade_command.h"
#include "commands/object_commands.h"
#include "commands/poly_tool.h"
#include "commands/scale_commands.h"
#include "commands/seam_allowance.h"
#include "commands/settings_commands.h"
#include "commands/symbol_commands.h"
#include "commands/vertex_commands.h"
#include "shell/command_modules.h"

namespace kes {

void TDraftFunctions::install(CommandModule& module) {
    // Creates the functions named in the draft table. The binds below only look them up.
    build_module(module, draft_function_rows());
    bind_draw_commands(env_, module);
    bind_object_commands(env_, module);
    bind_poly_command(env_, module);
    bind_settings_commands(env_, module);
    bind_scale_commands(env_, module);
    bind_symbol_commands(env_, module);
    bind_vertex_commands(env_, module);
    bind_grade_command(env_, module);
    bind_seam_allowance(env_, module);
}

// Installs into the draft module of the shell's module set.
void TDraftFunctions::install(CommandModules& modules) { install(modules.draft()); }

}  // namespace kes
