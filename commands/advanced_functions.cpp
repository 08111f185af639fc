/*
 * Installs the advanced command module: builds its components from the stored rows, then binds the
 * arrow, grade-table and digitizer handlers onto them.
 */
#include "commands/advanced_functions.h"

#include "commands/arrow_commands.h"
#include "shell/command_modules.h"

namespace kes {

void TAdvancedFunctions::install(CommandModule& module) {
    build_module(module, advanced_function_rows());
    bind_arrow_commands(env_, module, edit_arrow_dialog);
    grade_tables.bind(module);
    digitizer.bind(env_, module);
}

void TAdvancedFunctions::install(CommandModules& modules) { install(modules.advanced()); }

}  // namespace kes
