#pragma once
// TAdvancedFunctions: the digitizer, naming and symbol-creation commands, the grading
// arrows and the grading tables.
#include <span>

#include "commands/arrow_commands.h"
#include "commands/command_env.h"
#include "commands/command_table.h"
#include "commands/digitizer_commands.h"
#include "commands/grade_table_commands.h"

namespace kes {

class CommandModules;

// The module: its components come from the rows; the handlers that exist are bound,
// the other rows stay unbound (and unavailable) until their handlers come.
class TAdvancedFunctions {
public:
    explicit TAdvancedFunctions(CommandEnv& env) : grade_tables(env), env_(env) {}
    // Adds the rows to the module and binds the handlers.
    void install(CommandModule& module);
    void install(CommandModules& modules);

    // The edit-arrows dialog; app/ sets the Qt form, tests a scripted one.
    EditArrowDialog edit_arrow_dialog;
    GradeTableCommands grade_tables;
    // The tablet, the button table and the forms of the digitizer and symbol commands.
    DigitizerCommands digitizer;

private:
    CommandEnv& env_;
};

// The module's rows in component order.
std::span<const CommandRow> advanced_function_rows();

}  // namespace kes
