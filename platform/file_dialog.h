#pragma once
// File dialog helpers that do not need the toolkit: the filter list in the form the
// program writes it ("Font File (*.chr)|*.CHR|All (*.*)|*.*") and the default extension.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;  // "*.CHR", "*.*"
};

// Pairs of description and ";"-separated patterns; a description without patterns gets "*".
std::vector<FileFilter> parse_file_filter(std::string_view filter);
// Whether a file name matches one of the patterns, ignoring case ("*.*" matches all).
bool matches_file_filter(const FileFilter& f, std::string_view file_name);
// The chosen name with the default extension when it has none (and one is given).
std::filesystem::path with_default_extension(const std::filesystem::path& p, std::string_view ext);

}  // namespace kes
