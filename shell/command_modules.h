#pragma once
// The four command data modules, created empty in module order at start-up. The command
// libraries fill them through the installers app/ hands to the main window; the registry
// is built from them in this order, so a name in two modules finds the first one's.
#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "shell/function.h"

namespace kes {

inline constexpr std::array<std::string_view, 4> kCommandModuleNames = {
    "TGeneralFunctions", "TDraftFunctions", "TAdvancedFunctions", "TLayoutFunctions"};

class CommandModules {
public:
    CommandModules();
    CommandModules(const CommandModules&) = delete;
    CommandModules& operator=(const CommandModules&) = delete;

    CommandModule& general() { return *modules_[0]; }
    CommandModule& draft() { return *modules_[1]; }
    CommandModule& advanced() { return *modules_[2]; }
    CommandModule& layout() { return *modules_[3]; }
    // By module name; null for another name.
    CommandModule* find(std::string_view module_name);
    const std::array<std::unique_ptr<CommandModule>, 4>& all() const { return modules_; }

    // Empties the registry and appends every component, module by module.
    void register_all(CommandRegistry& registry) const;

private:
    std::array<std::unique_ptr<CommandModule>, 4> modules_;
};

// Fills the modules with a library's commands and binds their handlers. app/ passes one
// per command library, in any order: each adds to the module its commands belong to.
using CommandInstaller = std::function<void(CommandModules&)>;

}  // namespace kes
