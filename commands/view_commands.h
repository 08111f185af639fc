#pragma once
// The view and print commands of TGeneralFunctions: zoom and pan, the display toggles,
// the display unit, the five print commands with the print preview, the print area,
// printer set-up, help and the about box.
#include <string_view>

#include "commands/command_env.h"

namespace kes {

class CommandModule;

inline constexpr std::string_view kMenuTogglePrintArea = "TogglePrintArea";

void bind_view_commands(CommandEnv& env, CommandModule& module);

}  // namespace kes
