#pragma once
// The words a native drawing file uses for colours, fill patterns, line types, point
// kinds and notch types. The writer and whatever reads the files share these tables.
#include <string_view>

namespace kes {

inline constexpr int kColourNameCount = 16;   // 0 "USELAYERCOLOR", then the palette 1-15
inline constexpr int kPatternNameCount = 13;  // 0-12
inline constexpr int kLineNameCount = 5;      // 0-4

// An index outside the table gives the table's first name.
std::string_view color_name(int index);
std::string_view pattern_name(int index);
std::string_view line_name(int index);
// 'L' "LINE", 'O' "OPEN", 'X' "XARC_START", 'C' "XARC_CORNER", anything else "NO_TYPE".
std::string_view point_kind_name(char kind);
// 1-5 "NOTCH" .. "BTN"; anything else (no notch) "NONE".
std::string_view notch_type_name(int type);

// The reverse lookups, without regard to case; -1 for an unknown name.
int color_index(std::string_view name);
int pattern_index(std::string_view name);
int line_index(std::string_view name);
// The kind character of "LINE" .. "XARC_CORNER"; 0 for "NO_TYPE"; -1 for an unknown name.
int point_kind_from_name(std::string_view name);
// 0 for "NONE", 1-5 for the notch types, -1 for an unknown name.
int notch_type_index(std::string_view name);

}  // namespace kes
