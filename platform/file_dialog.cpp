/*
 * Parses the program's "|"-separated filter strings into descriptions and pattern lists, matches
 * file names against them with a case-insensitive glob, and adds a default extension to a chosen
 * name that has none.
 */
#include "platform/file_dialog.h"

#include <cctype>

namespace kes {

namespace {
// Only spaces are trimmed; tabs stay.
std::string trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// Every separator makes a field, so "a||b" gives three parts and an empty string gives one empty
// part.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = s.find(sep, start);
        out.push_back(std::string(s.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// "*" any run, "?" one character, case ignored. Only the latest star is ever retried, and
// each retry moves on by one character: no backtracking into earlier stars, so a pattern
// of many stars costs at most pattern length times name length.
bool glob(std::string_view p, std::string_view s) {
    std::size_t pi = 0, si = 0;
    // star is the latest '*' in the pattern; mark is where in the name that star's run currently
    // ends.
    std::size_t star = std::string_view::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (pi < p.size() && (p[pi] == '?' || lower(p[pi]) == lower(s[si]))) {
            ++pi;
            ++si;
        } else if (star != std::string_view::npos) {
            // After a mismatch the star takes one more character and matching restarts past it.
            // Example: "*.chr" against "a.b.chr" fails at 'b', then the star takes "a.b" and the
            // rest matches.
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}
}  // namespace

std::vector<FileFilter> parse_file_filter(std::string_view filter) {
    std::vector<FileFilter> out;
    if (filter.empty()) return out;
    std::vector<std::string> parts = split(filter, '|');
    // Parts go in pairs; an odd last part becomes a description with the catch-all pattern.
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        FileFilter f;
        f.description = trim(parts[i]);
        if (i + 1 < parts.size())
            for (const auto& p : split(parts[i + 1], ';'))
                if (!trim(p).empty()) f.patterns.push_back(trim(p));
        if (f.patterns.empty()) f.patterns.push_back("*");
        out.push_back(std::move(f));
    }
    return out;
}

bool matches_file_filter(const FileFilter& f, std::string_view name) {
    for (const auto& p : f.patterns) {
        // Accepted without matching, so "*.*" also takes names without a dot.
        if (p == "*.*" || p == "*") return true;
        if (glob(p, name)) return true;
    }
    return false;
}

std::filesystem::path with_default_extension(const std::filesystem::path& p, std::string_view ext) {
    // Any existing extension is kept, and an empty path stays empty.
    if (ext.empty() || p.empty() || p.has_extension()) return p;
    std::filesystem::path out = p;
    out += ".";
    out += std::string(ext);
    return out;
}

}  // namespace kes
