#pragma once
// LoadSymbol, LoadObject and LoadGroup: list the symbol library's functions of one kind,
// run the chosen one through the macro interpreter inside the command and, for objects
// and groups, let the user place what it built by its lower-left corner. No undo record
// is left behind.
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_env.h"

namespace kes {

class CommandModule;
class FileCommands;
struct ListedFunction;

// The library entries of a kind as the list shows them and as they are called: the
// functions whose names begin with the key (case ignored), from the last in the file to
// the first. `shown` drops leading digits when asked.
struct LibraryEntry {
    std::string call;   // "LoadObject12Sleeve"
    std::string shown;  // "Sleeve"
};
std::vector<LibraryEntry> library_entries(const std::vector<std::string>& names_last_first, std::string_view key,
                                          std::string_view call_prefix, bool hide_digits);
// The same, each item shown by the name its definition holds: the text argument of the
// last call of `naming_call` ("symbol", "name_object", "name_group") in its function, else
// as above; two that would show alike (without case) show the later as name_2, name_3...
std::vector<LibraryEntry> library_entries(const std::vector<ListedFunction>& functions_last_first,
                                          std::string_view key, std::string_view call_prefix, bool hide_digits,
                                          std::string_view naming_call);

// Binds the three commands found in the module; their macro steps are the Macro
// command's.
void bind_library_commands(CommandEnv& env, FileCommands& files, CommandModule& module);

}  // namespace kes
