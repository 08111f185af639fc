#pragma once
// TGeneralFunctions: the file, edit (move, rotate, erase, offset, undo), view and print
// commands.
#include <functional>
#include <span>

#include "commands/command_env.h"
#include "commands/command_table.h"

namespace kes {

class CommandModules;

// The module: its components come from the rows; the handlers that exist are bound,
// the other rows stay unbound (and unavailable) until their handlers come.
class TGeneralFunctions {
public:
    // `marker_usage` reports the material usage after an undo in marker mode.
    explicit TGeneralFunctions(CommandEnv& env, std::function<void()> marker_usage = {})
        : env_(env), marker_usage_(std::move(marker_usage)) {}
    void install(CommandModule& module);
    void install(CommandModules& modules);

private:
    CommandEnv& env_;
    std::function<void()> marker_usage_;
};

// The module's rows in component order.
std::span<const CommandRow> general_function_rows();

}  // namespace kes
