#include "macro/attribute_names.h"

#include <array>

#include "platform/paths.h"

namespace kes::macro_names {

namespace {

constexpr std::array<std::string_view, 16> kColours = {
    "USELAYERCOLOR", "BLUE",      "GREEN",      "CYAN",      "RED",      "MAGENTA",      "BROWN",  "LIGHTGRAY",
    "DARKGRAY",      "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED", "LIGHTMAGENTA", "YELLOW", "WHITE",
};
constexpr std::array<std::string_view, kPatternCount> kPatterns = {
    "NONE",  "SOLID",  "LINE",       "LTSLASH",  "SLASH",     "BKSLASH",   "LTBKSLASH",
    "HATCH", "XHATCH", "INTERLEAVE", "WIDE_DOT", "CLOSE_DOT", "USER_FILL",
};
constexpr std::array<std::string_view, 5> kLines = {"SOLID_LINE", "DOTTED_LINE", "CENTER_LINE", "DASHED_LINE",
                                                   "USERBIT_LINE"};
constexpr std::array<std::string_view, 6> kNotches = {"NONE", "NOTCH", "DBL_NOTCH", "TAB", "DBL_TAB", "BTN"};

struct KindName {
    char kind;
    std::string_view name;
};
constexpr std::array<KindName, 5> kPointKinds = {{
    {'O', "OPEN"},
    {'L', "LINE"},
    {'X', "XARC_START"},
    {'C', "XARC_CORNER"},
    {0, "NO_TYPE"},
}};

template <std::size_t N>
int index_in(const std::array<std::string_view, N>& table, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (iequals(table[i], name)) return static_cast<int>(i);
    return -1;
}

template <std::size_t N>
std::string_view name_in(const std::array<std::string_view, N>& table, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= N) return table[0];
    return table[static_cast<std::size_t>(index)];
}

}  // namespace

int colour_index(std::string_view name) { return index_in(kColours, name); }
int pattern_index(std::string_view name) { return index_in(kPatterns, name); }
int line_index(std::string_view name) { return index_in(kLines, name); }
int notch_index(std::string_view name) { return index_in(kNotches, name); }

std::string_view colour_name(int index) { return name_in(kColours, index); }
std::string_view pattern_name(int index) { return name_in(kPatterns, index); }
std::string_view line_name(int index) { return name_in(kLines, index); }
std::string_view notch_name(int index) { return name_in(kNotches, index); }

int point_kind(std::string_view name) {
    for (const KindName& k : kPointKinds)
        if (k.name == name) return k.kind;
    return -1;
}

std::string_view point_kind_name(char kind) {
    for (const KindName& k : kPointKinds)
        if (k.kind == kind) return k.name;
    return "NO_TYPE";
}

}  // namespace kes::macro_names
