#include "macro/attribute_names.h"

#include "model/native_names.h"

namespace kes::macro_names {

// The tables live with the model, shared with the native file writer.
int colour_index(std::string_view name) { return color_index(name); }
int pattern_index(std::string_view name) { return kes::pattern_index(name); }
int line_index(std::string_view name) { return kes::line_index(name); }
int notch_index(std::string_view name) { return notch_type_index(name); }

std::string_view colour_name(int index) { return color_name(index); }
std::string_view pattern_name(int index) { return kes::pattern_name(index); }
std::string_view line_name(int index) { return kes::line_name(index); }
std::string_view notch_name(int index) { return notch_type_name(index); }

// Point kinds are taken exactly as written.
int point_kind(std::string_view name) {
    int k = point_kind_from_name(name);
    return k >= 0 && kes::point_kind_name(static_cast<char>(k)) == name ? k : -1;
}

std::string_view point_kind_name(char kind) { return kes::point_kind_name(kind); }

}  // namespace kes::macro_names
