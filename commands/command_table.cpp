/*
 * Builds command modules from their row tables, tells whether a built command has any handler
 * bound, and finds a row by name.
 */
#include "commands/command_table.h"

namespace kes {

void build_module(CommandModule& module, std::span<const CommandRow> rows) {
    for (const CommandRow& row : rows) {
        TFunction& f = module.add(row.def);
        for (const char* p : row.prompts) f.Prompts.emplace_back(p);
    }
}

bool command_bound(const TFunction& f) {
    if (f.OnSelOne || f.OnSelTwo || f.OnSelThree || f.OnCleanUp || f.OnStart || f.OnCreate || f.OnDone || f.OnError)
        return true;
    // All four slots of each per-step handler array are checked.
    for (std::size_t i = 0; i < 4; ++i)
        if (f.OnMoving[i] || f.OnInput[i] || f.OnTypedInput[i] || f.OnSingleInput[i] || f.OnAccel[i]) return true;
    return false;
}

const CommandRow* find_row(std::span<const CommandRow> rows, std::string_view name) {
    // Both sides are upper-cased, so "line" and "LINE" find the same row; the first match in row
    // order wins.
    std::string up = upper_case(name);
    for (const CommandRow& row : rows)
        if (upper_case(row.def.name) == up) return &row;
    return nullptr;
}

}  // namespace kes
