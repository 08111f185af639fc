#pragma once
#include <filesystem>

namespace kes::bench {

// Prints the marker table: generated sets, then the instance files of the folder (a line
// says so when the folder is absent).
void run_marker_table(const std::filesystem::path& data_folder);

}  // namespace kes::bench
