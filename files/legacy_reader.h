#pragma once
// The legacy text drawing reader: the older line-oriented format, one record per line
// (objects, points, texts, arrows, layers, symbols and their insertions, view values).
// Reached through the macro built-in open_drawing, which clears the drawing first.
#include <filesystem>
#include <string>
#include <string_view>

namespace kes {

class Drawing;
class block;
class object;
struct OutputValues;

// What the view line and the V records set. The draw window (or a test) provides it.
class LegacyView {
public:
    virtual ~LegacyView() = default;
    // The view line: origin and scale (pixels per inch, already above 0).
    virtual void set_view(double origin_x, double origin_y, double scale);
    virtual void set_grid(bool on) { grid = on; }
    // Print origin and preview zoom; null keeps them nowhere.
    virtual OutputValues* output() { return nullptr; }

    bool grid = false;
    double origin_x = 0.0;
    double origin_y = 0.0;
    Drawing* drawing = nullptr;  // set_view puts the scale here when set
};

// Reads the file into the drawing: 1 without an error, 0 otherwise (the reason shown,
// and the partial result kept or removed as the user answers).
int read_legacy_drawing(Drawing& d, LegacyView& view, const std::filesystem::path& file);
// The records of text held in memory, as the file reader reads them after opening.
int read_legacy_text(Drawing& d, LegacyView& view, std::string text);

// A new object of the class letter at the end of the drawing's list, named, with its
// kind, colour, layer (0 to 23 or -1, else 0), fill pattern or dimension subtype and line
// type; `value` is accepted and not kept. Null when out of memory.
object* create_object(Drawing& d, std::string_view name, int kind, int colour, int layer, int value,
                      int pattern, int line_type, char class_letter);
// Unlinks the object from the drawing's list and appends it to the definition; 0 with a
// system error for a missing definition or object, or an object not in the list.
int move_object_to_symbol(Drawing& d, block* def, object* obj);
// GRIDON, PRINTORIGINX, PRINTORIGINY, PRINTSCALE; other names are ignored. 0 only
// without a name.
int set_view_variable(LegacyView& view, std::string_view name, int integer, double number);

}  // namespace kes
