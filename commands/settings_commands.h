#pragma once
// The one-step settings commands of TDraftFunctions (Layer, SetColor, Pattern, SetLine,
// Font, DimSettings, SnapMode, Grid, SelectLibrary, Purge) and the two identify commands
// (IdObject, IdPoint), which report on the prompt line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_env.h"
#include "model/drawing.h"

namespace kes {

class CommandModule;

// The file choosers of the model (fonts, libraries) through the reporter's file dialog.
class ReporterFileChooser : public FileChooser {
public:
    explicit ReporterFileChooser(Reporter& r) : r_(r) {}
    std::optional<std::filesystem::path> choose_open_file(std::string_view filter, std::string_view default_extension,
                                                          const std::filesystem::path& folder) override;

private:
    Reporter& r_;
};

// The identify texts, as the prompt pane shows them (cut to 78 characters).
std::string id_object_line(const CommandEnv& env, const object& o);
std::string id_object_attributes(const CommandEnv& env, const object& o);
std::string id_object_extra(const object& o);  // empty for a dimension
std::string id_point_line(const object& o, const point& p);
std::string id_arrow_line(const point& p);  // empty without a named arrow

// Binds the handlers of the commands found in the module.
void bind_settings_commands(CommandEnv& env, CommandModule& module);

}  // namespace kes
