#pragma once
// The built-ins that read the drawing back (walking and queries) and the ones that talk to
// the user, queue command input and start commands.
#include "macro/builtins.h"
#include "macro/drawing_builtins.h"

namespace kes {

// Walking the object and point lists, object and point tests, attributes and settings.
void add_query_builtins(BuiltinTable& table);
// Prompts, point input, pop-up lists, value dialogs, pause, debug, the command-input
// queue, run_command, run_macro and read_table.
void add_interaction_builtins(BuiltinTable& table);

// The drawing table with both families bound as well: the whole language.
BuiltinTable full_builtin_table();

}  // namespace kes
