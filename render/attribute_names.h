#pragma once
// Display names of colours, fill patterns and object kinds, as the identify command and
// the attribute dialogs show them (the palette names are also what the native file writes).
#include <string>

namespace kes {

class object;

// The palette name of 0..15, else "BAD COLOR NUMBER".
std::string color_display_name(int index);
// The fill-pattern name of 0..12, else "BAD PATTERN NUMBER".
std::string fill_pattern_name(int index);
// "Text", "Dimension", "Polygon", "Block Insertion", else "Unknown Type".
std::string object_type_name(const object* obj);

}  // namespace kes
