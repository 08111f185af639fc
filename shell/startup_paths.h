#pragma once
// The three folders the program keeps: where it started, where its installed files are,
// and where the file dialogs open. Paths are resolved against these explicitly; the
// process working directory is changed only where a caller asks for it.
#include <filesystem>
#include <string>
#include <vector>

namespace kes {

struct GlobalArray;

// Start-up folder := the working directory now; install folder := the configured install
// folder (made absolute against the start-up folder); drawing folder := the start-up folder.
void init_startup_paths(GlobalArray& g);
// The configured install folder, made absolute against the start-up folder `start`.
std::filesystem::path startup_install_folder(const std::filesystem::path& start);
// The warnings a start in `start` gives before anything else, as the window gives them: a
// config folder found without HOME, an install folder that is not there.
std::vector<std::string> startup_warnings(const std::filesystem::path& start);

// Makes the folder the working directory: 1 done, 0 (nothing changed) for an empty path
// or a folder that cannot be entered.
int change_to_path_dir(const std::filesystem::path& folder);

// The working directory as a full path; empty when it cannot be read.
std::filesystem::path current_folder_text();

// A name as the user gave it, read in a folder: an absolute name stays as it is.
std::filesystem::path resolve_in_folder(const std::filesystem::path& folder, const std::filesystem::path& name);

}  // namespace kes
