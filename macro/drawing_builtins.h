#pragma once
// The built-ins that build, change and set up drawings, and that work with selections.
#include "macro/builtins.h"
#include "macro/world.h"

namespace kes {

// Objects, points, arrows, notches, plaid points, names, groups, symbols, marker pieces,
// bias partners and layers of objects.
void add_object_builtins(BuiltinTable& table);
// Drawing-wide settings, layers and the marker area.
void add_settings_builtins(BuiltinTable& table);
// Selection sets.
void add_selection_builtins(BuiltinTable& table);

// All three families bound on a copy of the core table.
BuiltinTable drawing_builtin_table();

}  // namespace kes
