/*
 * Maps colour and fill indexes and object kinds to display names, with a fixed fallback text
 * outside the known range.
 */
#include "render/attribute_names.h"

#include "model/object.h"
#include "render/form_graphics.h"

namespace kes {

std::string color_display_name(int index) {
    return index >= 0 && index < kPaletteSize ? std::string(palette_name(index)) : "BAD COLOR NUMBER";
}

std::string fill_pattern_name(int index) {
    return index >= 0 && index < kFillPatternCount ? std::string(fill_name(index)) : "BAD PATTERN NUMBER";
}

std::string object_type_name(const object* obj) {
    // A null object is switched on as kind 0.
    switch (obj ? obj->kind() : 0) {
    case kKindText: return "Text";
    case kKindDimension: return "Dimension";
    case kKindOutline: return "Polygon";
    case kKindInsert: return "Block Insertion";
    default: return "Unknown Type";
    }
}

}  // namespace kes
