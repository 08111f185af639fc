#pragma once
// The names macros use for colours, fill patterns, line types, point kinds and notch
// types (the same words a native drawing file holds).
#include <string_view>

namespace kes::macro_names {

// Without regard to case; -1 for a name not in the table.
int colour_index(std::string_view name);   // 0 "USELAYERCOLOR", 1-15 the palette
int pattern_index(std::string_view name);  // 0-12
int line_index(std::string_view name);     // 0-4
int notch_index(std::string_view name);    // 0 "NONE", 1-5

// An index outside the table gives the table's first name.
std::string_view colour_name(int index);
std::string_view pattern_name(int index);
std::string_view line_name(int index);
std::string_view notch_name(int index);

// "LINE" 'L', "OPEN" 'O', "XARC_START" 'X', "XARC_CORNER" 'C', "NO_TYPE" 0, as written;
// -1 for any other text.
int point_kind(std::string_view name);
// The reverse; any other kind is "NO_TYPE".
std::string_view point_kind_name(char kind);

inline constexpr int kPatternCount = 13;
inline constexpr int kMinCutRatio = 1;
inline constexpr int kMaxCutRatio = 9;

}  // namespace kes::macro_names
