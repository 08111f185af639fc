/*
 * Maps the numbers and kind characters of colours, fill patterns, line types, point kinds and
 * notch types to the words of a native file, and back again. Each table's position is its number.
 * name_at falls back to entry 0 for any index out of range, and index_of searches linearly with
 * iequals, so case does not matter. Point kinds have a table of their own, keyed by character
 * rather than by position.
 */
#include "model/native_names.h"

#include <array>

#include "platform/paths.h"

namespace kes {

namespace {

constexpr std::array<std::string_view, kColourNameCount> kColours = {
    "USELAYERCOLOR", "BLUE",      "GREEN",      "CYAN",     "RED",          "MAGENTA", "BROWN", "LIGHTGRAY",
    "DARKGRAY",      "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED", "LIGHTMAGENTA", "YELLOW",  "WHITE",
};
constexpr std::array<std::string_view, kPatternNameCount> kPatterns = {
    "NONE",      "SOLID", "LINE",   "LTSLASH",    "SLASH",    "BKSLASH",   "LTBKSLASH",
    "HATCH",     "XHATCH", "INTERLEAVE", "WIDE_DOT", "CLOSE_DOT", "USER_FILL",
};
constexpr std::array<std::string_view, kLineNameCount> kLines = {
    "SOLID_LINE", "DOTTED_LINE", "CENTER_LINE", "DASHED_LINE", "USERBIT_LINE",
};
constexpr std::array<std::string_view, 6> kNotches = {"NONE", "NOTCH", "DBL_NOTCH", "TAB", "DBL_TAB", "BTN"};

struct KindName {
    char kind;
    std::string_view name;
};
constexpr std::array<KindName, 5> kPointKinds = {{
    {'L', "LINE"},
    {'O', "OPEN"},
    {'X', "XARC_START"},
    {'C', "XARC_CORNER"},
    {0, "NO_TYPE"},
}};

template <std::size_t N>
std::string_view name_at(const std::array<std::string_view, N>& table, int index) {
    // For example, color_name(20) gives "USELAYERCOLOR" and notch_type_name(-1) gives "NONE".
    if (index < 0 || static_cast<std::size_t>(index) >= N) return table[0];
    return table[static_cast<std::size_t>(index)];
}

template <std::size_t N>
int index_of(const std::array<std::string_view, N>& table, std::string_view name) {
    // The first match wins, so "blue" and "BLUE" both give 1.
    for (std::size_t i = 0; i < N; ++i)
        if (iequals(table[i], name)) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::string_view color_name(int index) { return name_at(kColours, index); }
std::string_view pattern_name(int index) { return name_at(kPatterns, index); }
std::string_view line_name(int index) { return name_at(kLines, index); }

std::string_view point_kind_name(char kind) {
    for (const KindName& k : kPointKinds)
        if (k.kind == kind) return k.name;
    // An unknown kind gives the same word as kind 0, so a round trip through point_kind_from_name
    // turns it into 0.
    return "NO_TYPE";
}

std::string_view notch_type_name(int type) { return name_at(kNotches, type); }

int color_index(std::string_view name) { return index_of(kColours, name); }
int pattern_index(std::string_view name) { return index_of(kPatterns, name); }
int line_index(std::string_view name) { return index_of(kLines, name); }

int point_kind_from_name(std::string_view name) {
    for (const KindName& k : kPointKinds)
        if (iequals(k.name, name)) return k.kind;
    return -1;
}

int notch_type_index(std::string_view name) { return index_of(kNotches, name); }

}  // namespace kes
