/*
 * Creates the four command modules empty, named from kCommandModuleNames, finds one by name
 * ignoring case, and rebuilds the registry from all four in array order.
 */
#include "shell/command_modules.h"

#include "platform/paths.h"

namespace kes {

CommandModules::CommandModules() {
    for (std::size_t i = 0; i < modules_.size(); ++i)
        modules_[i] = std::make_unique<CommandModule>(std::string(kCommandModuleNames[i]));
}

CommandModule* CommandModules::find(std::string_view module_name) {
    for (auto& m : modules_)
        if (iequals(m->name(), module_name)) return m.get();
    return nullptr;
}

void CommandModules::register_all(CommandRegistry& registry) const {
    registry.clear();
    for (const auto& m : modules_) registry.register_module(*m);
}

}  // namespace kes
