/*
 * Derives the start-up, install and drawing folders from the working directory and the configured
 * install folder, and gathers the start-up warnings about them. The filesystem calls use their
 * error_code forms, so a working directory that cannot be read or entered gives an empty path or 0
 * instead of an exception.
 */
#include "shell/startup_paths.h"

#include <system_error>

#include "model/state.h"
#include "platform/paths.h"

namespace kes {

namespace fs = std::filesystem;

fs::path startup_install_folder(const fs::path& start) {
    fs::path install = install_folder(find_config_folder(start).folder);
    // A relative configured folder is read against the start folder, e.g. "kes" from "/home/u"
    // becomes "/home/u/kes"; an empty one stays empty.
    if (!install.empty() && install.is_relative() && !start.empty()) install = start / install;
    return install.lexically_normal();
}

std::vector<std::string> startup_warnings(const fs::path& start) {
    std::vector<std::string> out;
    if (std::string note = config_folder_note(find_config_folder(start)); !note.empty()) out.push_back(note);
    if (std::string missing = missing_install_folder_warning(startup_install_folder(start)); !missing.empty())
        out.push_back(missing);
    return out;
}

void init_startup_paths(GlobalArray& g) {
    fs::path start = current_folder_text();
    g.startup_folder = start;
    g.drawing_folder = start;
    g.install_folder = startup_install_folder(start);
}

int change_to_path_dir(const fs::path& folder) {
    if (folder.empty()) return 0;
    std::error_code ec;
    fs::current_path(folder, ec);
    return ec ? 0 : 1;
}

fs::path current_folder_text() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? fs::path() : p;
}

fs::path resolve_in_folder(const fs::path& folder, const fs::path& name) {
    if (name.empty() || name.is_absolute() || folder.empty()) return name;
    return folder / name;
}

}  // namespace kes
