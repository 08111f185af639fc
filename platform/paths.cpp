/*
 * Helpers for names and paths, plus finding the per-user config folder and the install folder.
 * find_config_folder chooses the folder from the environment and fixes a relative one to the start
 * folder, and config_folder and settings_file_path pass it the working folder. install_folder
 * tries an environment variable first, then InstallDir in registry.ini read through ProfileFile,
 * then a folder beside the executable. CurrentFolderGuard changes the working folder for its own
 * lifetime.
 */
#include "platform/paths.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "platform/profile.h"

namespace kes {

namespace fs = std::filesystem;

// Example: "a/b.tar.gz" gives folder "a", name "b.tar", extension ".gz"; ".kes" gives name ".kes"
// and no extension.
PathParts split_path(const fs::path& p) {
    PathParts parts;
    parts.folder = p.parent_path();
    parts.name = p.stem().string();
    parts.extension = p.extension().string();
    return parts;
}

// Folds case byte by byte with tolower, so a multibyte UTF-8 letter does not fold.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string to_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool is_no_file_name(std::string_view name) {
    // Only '/' separates parts here; a trailing slash leaves an empty last part.
    const std::size_t slash = name.find_last_of('/');
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last == "." || last == "..") return true;
    // The stem is the text before the last dot: "sub/" and ".kes" give "", " .dxf" gives " ",
    // "...x" gives "..". Each of these counts as blank, since only spaces, tabs and dots remain.
    const std::size_t dot = last.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? last : last.substr(0, dot);
    return stem.find_first_not_of(" \t.") == std::string_view::npos;
}

bool has_extension(const fs::path& p, std::string_view ext) { return iequals(p.extension().string(), ext); }

fs::path with_extension(const fs::path& p, std::string_view ext) {
    fs::path out = p;
    // A replacement without a leading dot gets one added, and an empty one removes the extension.
    out.replace_extension(fs::path(std::string(ext)));
    return out;
}

CurrentFolderGuard::CurrentFolderGuard(const fs::path& folder) {
    std::error_code ec;
    // If the working folder cannot be read, nothing changes and ok_ stays false.
    previous_ = fs::current_path(ec);
    if (ec) return;
    fs::current_path(folder, ec);
    // The destructor restores only when this change succeeded; a failed restore is ignored.
    ok_ = !ec;
}

CurrentFolderGuard::~CurrentFolderGuard() {
    if (!ok_) return;
    std::error_code ec;
    fs::current_path(previous_, ec);
}

ConfigFolder find_config_folder(const fs::path& start) {
    ConfigFolder c;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A variable that is set but empty counts as unset.
    if (xdg && *xdg) c.folder = fs::path(xdg) / "kestrune";
    else if (home && *home) c.folder = fs::path(home) / ".config" / "kestrune";
    else {
        c.folder = fs::path(".config") / "kestrune";
        c.without_home = true;
    }
    // Taken once: a later Save As moves the working folder, and the settings must not
    // follow it there.
    if (c.folder.is_relative() && !start.empty()) c.folder = start / c.folder;
    // Collapses "." and ".." parts, e.g. "/w/./.config/kestrune" becomes "/w/.config/kestrune".
    c.folder = c.folder.lexically_normal();
    return c;
}

std::string config_folder_note(const ConfigFolder& c) {
    if (!c.without_home) return {};
    return "HOME is not set: the settings are kept in " + c.folder.string();
}

fs::path config_folder() {
    std::error_code ec;
    // If the working folder cannot be read, start is empty and a relative folder stays relative.
    return find_config_folder(fs::current_path(ec)).folder;
}

fs::path settings_file_path() { return config_folder() / "pattern.ini"; }

fs::path executable_folder() {
    std::error_code ec;
    // Linux's link to the running executable; failing that, the working folder stands in.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

fs::path install_folder(const fs::path& config) {
    const char* env = std::getenv("KESTRUNE_INSTALL_DIR");
    if (env && *env) return fs::path(env);
    ProfileFile reg;
    // A missing registry.ini, or an empty InstallDir, falls through to the executable's folder.
    if (reg.load(config / "registry.ini")) {
        std::string v = reg.get(kRegistrySection, "InstallDir", "");
        if (!v.empty()) return fs::path(v);
    }
    // Example: /opt/k/bin/kes gives /opt/k/share/kestrune.
    return (executable_folder() / ".." / "share" / "kestrune").lexically_normal();
}

fs::path install_folder() { return install_folder(config_folder()); }

std::string missing_install_folder_warning(const fs::path& folder) {
    std::error_code ec;
    // An error from is_directory answers false, so the warning is given.
    if (fs::is_directory(folder, ec)) return {};
    return "The install folder " + folder.string() +
           " does not exist: no fonts, tool-button pictures or help.  Can't draw text!!";
}

}  // namespace kes
