#pragma once
// Path helpers every folder needs. Names keep the case the user gave them;
// extensions compare ignoring case.
#include <filesystem>
#include <string>
#include <string_view>

namespace kes {

struct PathParts {
    std::filesystem::path folder;  // empty for a bare name
    std::string name;              // without extension
    std::string extension;         // with its dot, or empty
};
PathParts split_path(const std::filesystem::path& p);

// Case-insensitive: has_extension("a/B.KeS", ".kes") is true.
bool has_extension(const std::filesystem::path& p, std::string_view ext_with_dot);
// The path with its extension replaced (or added).
std::filesystem::path with_extension(const std::filesystem::path& p, std::string_view ext_with_dot);

// A name whose stem (the last part without its extension) is empty or blank names no file:
// written, it would be a hidden or blank-named file (".kes", " .dxf", "sub/", "."). Every
// file dialog and --save refuse it by this one check.
bool is_no_file_name(std::string_view name);

bool iequals(std::string_view a, std::string_view b);
std::string to_upper(std::string_view s);

// Makes a folder current and restores the previous one when it goes out of scope.
class CurrentFolderGuard {
public:
    explicit CurrentFolderGuard(const std::filesystem::path& folder);
    ~CurrentFolderGuard();
    bool ok() const { return ok_; }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

private:
    std::filesystem::path previous_;
    bool ok_ = false;
};

// The per-user config folder: $XDG_CONFIG_HOME/kestrune, else $HOME/.config/kestrune,
// else .config/kestrune. A relative one is taken in `start`, the start-up folder, so the
// files found there at start are the ones written at close, wherever the working folder
// has moved meanwhile.
struct ConfigFolder {
    std::filesystem::path folder;
    bool without_home = false;  // neither variable set: the folder is under `start`
};
ConfigFolder find_config_folder(const std::filesystem::path& start);
// What the start says of the folder: empty unless it was found without HOME.
std::string config_folder_note(const ConfigFolder& c);
// The config folder found in the working folder now (so only for the start).
std::filesystem::path config_folder();
// The settings file, pattern.ini in the config folder.
std::filesystem::path settings_file_path();

// The install folder: $KESTRUNE_INSTALL_DIR, else "InstallDir" of registry.ini in the
// config folder (read only), else ../share/kestrune beside the executable.
std::filesystem::path install_folder(const std::filesystem::path& config_folder);
std::filesystem::path install_folder();  // with config_folder()
// The warning for an install folder that is not there; empty when it is.
std::string missing_install_folder_warning(const std::filesystem::path& folder);
// The section of registry.ini that holds "InstallDir".
inline constexpr const char* kRegistrySection = "SOFTWARE\\Kestrune\\Kes32";

// Folder of the running executable.
std::filesystem::path executable_folder();

}  // namespace kes
