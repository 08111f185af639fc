#pragma once
// The DXF reader: ASCII DXF into the drawing. Lines and points become outlines, arcs,
// circles and polyline bulges quarter-arc spans, texts text objects, blocks symbol
// definitions and INSERTs symbol insertions (with a placeholder definition for a block
// defined later, which that block then fills).
#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/dxf_text.h"
#include "platform/memory_budget.h"

namespace kes {

class Drawing;
class block;
class object;

// One value slot: the last value read for any of its codes.
struct DxfSlot {
    double value = 0.0;
    bool present = false;
    void set(double v) {
        value = v;
        present = true;
    }
};

// One BLOCK as the read met it: what it inserts, and the record as it stood where its
// entities begin, so that it can be read again from there.
struct DxfBlockRead {
    std::string name;                  // upper-cased
    std::vector<std::string> inserts;  // the names it inserts, upper-cased
    bool defined = false;              // it made a definition
    std::size_t pos = 0;
    long line = 0;
    std::string name0, prev_name0, name2, raw_name2;
    double base_x = 0.0, base_y = 0.0;
};

// A definition the drawing held before the read, whose objects a block of the file
// replaced: they come back when the read fails.
struct DxfKept {
    block* def = nullptr;
    object* first = nullptr;
    object* last = nullptr;
};

// A symbol of a block scaled unevenly, which an insertion rotated (or one inside a block)
// takes with the rotation alone: the drawing rotates an insertion before it scales it, DXF
// the other way round. Filled from its block once the read is done.
struct DxfScaled {
    block* def = nullptr;
    block* source = nullptr;
    double sx = 1.0, sy = 1.0;
    int state = 0;  // 0 to fill, 1 being filled, 2 filled
};

// The reader record of one file; all zero when made.
struct DXF {
    DXF() = default;
    DXF(const DXF&) = delete;
    DXF& operator=(const DXF&) = delete;
    ~DXF();

    // Every block read, in the file's order; those read again are not counted twice.
    std::vector<DxfBlockRead> blocks;
    bool rereading = false;
    std::size_t charged = 0;  // what the block records take of the memory budget
    std::unordered_set<const block*> earlier;  // the drawing's definitions before the read
    std::unordered_map<std::string, block*> defs;  // the drawing's definitions by upper-cased name
    std::vector<DxfKept> kept;
    // Upper-cased names of definitions the drawing had whose redefinition the user
    // declined: blocks of these names are not read, and inserts of them take the drawing's.
    std::unordered_set<std::string> declined;
    // Which block of the file each name's definition holds now (upper-cased name to its
    // place in `blocks`), and what the other blocks of a name defined twice hold, set aside
    // while another holds the name.
    std::unordered_map<std::string, std::size_t> holder;
    std::unordered_map<std::size_t, std::unique_ptr<block>> parked;
    std::size_t rereading_index = 0;
    // The objects and points the definitions have taken, read first and again, and the
    // most they may: a file the count misjudges still stops there.
    double defined = 0.0;
    double most_defined = 1e300;

    // The input: the whole file. A view, so that reading blocks again needs no copy of the
    // text; `owned` holds it when the record read the file itself.
    std::string_view data;
    std::string owned;
    std::size_t pos = 0;
    char eol = '\n';  // what ends the file's lines
    bool open = false;
    std::string carry;  // the rest of a code line after a comma
    bool has_carry = false;

    int code = 0;
    long line = 0;

    bool has_layer = false;
    bool has_colour = false;
    double base_x = 0.0;
    double base_y = 0.0;
    std::string block_name;

    std::string value;
    std::string line_type;   // group 6
    std::string text_style;  // group 7
    std::string layer;       // group 8
    std::string name0;       // the current group-0 name
    std::string prev_name0;

    DxfSlot s10, s11, s20, s21, s30, s31, s49, s50, s51;
    // The extrusion (210, 220, 230): arcs, circles, texts, insertions and 2-D polylines give
    // their coordinates in a system of their own about it.
    DxfSlot s210, s220, s230;
    bool polyline_mirrored = false;  // the vertices of the polyline being read
    // 40 to 42 each their own: a text's height (40) is not its width factor (41), and an
    // insertion's x scale (41) not its y scale (42), nor a vertex's bulge (42) its widths.
    DxfSlot s40, s41, s42;
    DxfSlot s44, s45;  // an insertion grid's column and row spacing
    bool in_block = false;

    std::string text1;
    bool has_text1 = false;
    std::string name2;      // cleaned
    std::string raw_name2;  // as in the file, for the layout blocks
    // The file's names (group 2) that need no cleaning, upper-cased; and each name that
    // cleaning changed, upper-cased, with the name it is kept under, and those kept names.
    BudgetSet<std::string> plain_names;
    BudgetMap<std::string, std::string> kept_names;
    BudgetSet<std::string> kept_taken;
    BudgetMap<std::string, int> next_suffix;  // per cleaned name, upper-cased: many alike stay linear
    bool has_name2 = false;
    // 70 to 78 each their own: a polyline's flags (70) are not its mesh counts or its
    // curve type (71 to 75), nor a text's justification (72, 73).
    struct IntSlot {
        int value = 0;
        bool present = false;
    };
    std::array<IntSlot, 9> s7x;
    int colour = 0;
    double bulge = 0.0;

    DxfEncoding encoding = DxfEncoding::guess;  // from the header, for texts and layer names
    bool value_cut = false;  // the last value was longer than a value may be
    // the LAYER table's names, in its order (a file's table can be as long as the file)
    BudgetVector<std::string> layer_table;
    BudgetVector<char> layer_table_off;  // the entry's colour is negative: the layer is off
    std::vector<std::pair<int, std::string>> layer_plan;  // layer and the table name it is to take
    std::vector<int> layers_off;  // layers the table switches off once the read has succeeded
    BudgetSet<std::string> unplaced;  // upper-cased names of layers that got no layer
    std::array<bool, 24> layer_free{};  // layers a name of the file may take
    std::array<bool, 24> layer_renamed{};  // layers a name of the file is to take
    long long on_layer_0 = 0;  // entities of those layers, put on layer 0
    bool merging = false;  // the drawing held objects when the read began
    std::map<std::string, int> passed_over;  // entity kinds not built, by count
    std::vector<DxfScaled> scaled;
    std::map<std::tuple<const block*, double, double>, std::size_t> scaled_by_key;
    std::unordered_map<const block*, std::size_t> scaled_index;
    std::unordered_map<const block*, std::vector<std::size_t>> scaled_by_source;
    long long flattened = 0;  // insertions that no symbol could draw as the file does
    long long passed_over_others = 0;  // entities of kinds past the ones named
};

// The entity kinds the reader builds.
inline constexpr std::string_view kDxfBuiltKinds[] = {"LINE",   "POINT",    "TEXT",  "CIRCLE",
                                                      "ARC",    "VERTEX",   "POLYLINE", "INSERT"};

// A file that would make more than this many objects and points is refused unread.
inline constexpr double kDxfMaxPoints = 10'000'000.0;

// Reads the whole file: -1 when the EOF group was reached, 0 on an error or when the
// file cannot be opened.
int dxf_read_file(DXF& dxf, Drawing& d, const std::filesystem::path& path);
void dxf_close(DXF& dxf);
// One group into the record: 1 read, -1 the end of the file, 0 an error.
int dxf_read_group(DXF& dxf, Drawing& d);

// Reads DXF text held in memory, which must outlive the read: -1 at the EOF group, 0 on
// an error.
int dxf_read_text(DXF& dxf, Drawing& d, std::string_view text);

// Open or Merge of a DXF file: one pass over the file, then the blocks whose inserts
// named a block defined later read again, each once, after what they insert. The
// objects and definitions that were in the drawing before stay. True when the file could
// be opened and read; false, with the drawing as it was, for a file that would make more
// objects and points than `max_points` or that runs out of memory ("Out of memory",
// once). Tells on the prompt line what kinds of entity it passed over. A file that breaks
// off before its EOF group is a failed read too, but what was read before the break stays
// in the drawing ("Warning: file only partially loaded.") and `partial` is set; with
// DxfCut::take_back (a Merge) such a read leaves the drawing as it was.
enum class DxfCut { keep, take_back };
bool read_dxf_drawing(Drawing& d, const std::filesystem::path& path, double max_points = kDxfMaxPoints,
                      bool* partial = nullptr, DxfCut cut = DxfCut::keep);
// The same over text held in memory.
bool read_dxf_data(Drawing& d, const std::string& text, double max_points = kDxfMaxPoints,
                   bool* partial = nullptr, DxfCut cut = DxfCut::keep);

}  // namespace kes
