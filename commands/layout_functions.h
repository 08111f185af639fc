#pragma once
// TLayoutFunctions: the marker commands (marker mode, marker pieces, cut-ratio copies,
// plaid points, bias partners, the marker area and its texts), the arrange commands and
// the marker output.
#include <span>

#include "commands/command_env.h"
#include "commands/command_table.h"

namespace kes {

class CommandModule;
class CommandModules;

class TLayoutFunctions {
public:
    explicit TLayoutFunctions(CommandEnv& env) : env_(env) {}
    // Adds the rows to the module and binds the handlers; ErasePlaid borrows DelVertex's
    // pick handler from the draft module.
    void install(CommandModule& module, CommandModule* draft = nullptr);
    void install(CommandModules& modules);

private:
    CommandEnv& env_;
};

// The module's rows in component order.
std::span<const CommandRow> layout_function_rows();

}  // namespace kes
