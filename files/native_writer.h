#pragma once
// The native drawing file: a macro program whose main() rebuilds the drawing. Besides
// main it holds one function per group object, named object, named group and symbol, so
// that every saved drawing also serves as a library of them.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kes {

class Drawing;
class block;
class object;

// Results of the writer and its helpers; callers test for these two values.
inline constexpr int kWriteDone = 12;
inline constexpr int kWriteFailed = 1;

// The view settings a drawing file carries besides the drawing itself (the draw window
// holds them; the scale is the drawing's).
struct NativeView {
    bool grid_shown = false;
    double origin_x = 0.0;
    double origin_y = 0.0;
};

// A text as it goes between double quotes: a backslash before every double quote and
// backslash, and before every CR and LF; a byte the reader would stop at or read as another
// text (NUL, Ctrl-Z and the other control bytes, a byte that is not part of a UTF-8
// character) as \xHH. The lexer reads it back byte for byte.
std::string escape_quotes(std::string_view text);

// The strings the writer puts between double quotes. The user's come back as they were:
// free texts byte for byte, names as the name rule cleans them; attribute names are the
// program's own.
enum class WrittenString {
    attribute_name,
    text,
    font,
    arrow_name,
    point_name,
    object_name,
    layer_name,
    group_name,
    symbol_name,
    marker_fabric,
    marker_style,
    marker_note,
};
struct WrittenStringKind {
    WrittenString kind;
    const char* what;
    bool users;  // set by the user (or a file or macro), not one of the program's names
    bool name;   // kept as the name rule cleans it
};
inline constexpr WrittenStringKind kWrittenStrings[] = {
    {WrittenString::attribute_name, "attribute name", false, false},
    {WrittenString::text, "text", true, false},
    {WrittenString::font, "font", true, false},
    {WrittenString::arrow_name, "arrow name", true, false},
    {WrittenString::point_name, "point name", true, true},
    {WrittenString::object_name, "object name", true, true},
    {WrittenString::layer_name, "layer name", true, false},
    {WrittenString::group_name, "group name", true, true},
    {WrittenString::symbol_name, "symbol name", true, true},
    {WrittenString::marker_fabric, "fabric", true, false},
    {WrittenString::marker_style, "marker style", true, false},
    {WrittenString::marker_note, "marker note", true, false},
};
// The part of a function name made from a name: every character outside letters, digits,
// "_" and "." becomes "_".
std::string function_name_part(std::string_view name);

// Builds the text of one file. Each write_* appends to the text and answers 12 or 1.
class NativeWriter {
public:
    NativeWriter(const Drawing& drawing, const NativeView& view);
    NativeWriter(const NativeWriter&) = delete;
    NativeWriter& operator=(const NativeWriter&) = delete;

    // The whole program (the drawing must have objects or symbols).
    int write_drawing();
    // One object's body: the calls that create it with its points, plaid points and name.
    int write_object(const object* obj);
    // The set_layer line of layer n and, for a cut ratio other than 1, its cut ratio.
    int write_layer(int n);
    // The calls that rebuild the groups headed by the object (only when it is the first
    // member of its first group); in_function adds the loading of members not yet loaded.
    int write_group(const object* obj, bool in_function);

    const std::string& text() const { return out_; }
    // With a sink, the text made so far goes to it whenever it has grown past about a
    // megabyte (after an object), and text() holds only the rest; a sink answering false
    // stops the writing. spill_rest() hands over what is left.
    void spill_to(std::function<bool(std::string_view)> sink) { sink_ = std::move(sink); }
    bool spill_rest();

    // The object's position in the drawing's list, its position among the group objects,
    // and the function-name part of a symbol (made unique within the file); -1 or empty
    // for what the drawing does not hold.
    int object_index(const object* obj) const;
    int group_object_index(const object* obj) const;
    std::string symbol_function_name(const block* def) const;
    // The name a symbol is saved under: its own, or for an unnamed one or a later one of a
    // name alike, a numbered name no other symbol of the file has.
    std::string symbol_saved_name(const block* def) const;

    // How far the writing is: the objects written of those the drawing and its symbols
    // hold (a grouped object is written twice, so the count stops at the whole).
    std::size_t objects_written() const { return written_ < objects_total_ ? written_ : objects_total_; }
    std::size_t objects_total() const { return objects_total_; }
    // Whether a string of the kind went into the text.
    bool wrote(WrittenString kind) const { return (written_kinds_ >> static_cast<unsigned>(kind)) & 1u; }

private:
    unsigned written_kinds_ = 0;
    std::size_t written_ = 0;
    std::size_t objects_total_ = 0;
    void lit(std::string_view text);  // our own text: "\n" is a line end
    void raw(std::string_view text);  // written as it is
    // Escaped, between double quotes.
    void quoted(std::string_view text, WrittenString kind = WrittenString::symbol_name);
    void num(double v);
    void integer(long long v);
    void end_line() { out_ += "\r\n"; }
    bool spill();
    void attributes(const object* obj);
    std::string symbol_name_of(const object* insertion) const;
    std::string symbol_function_of(const object* insertion) const;

    const Drawing& drawing_;
    NativeView view_;
    std::string out_;
    std::function<bool(std::string_view)> sink_;
    std::unordered_map<const object*, int> object_index_;
    std::unordered_map<const object*, int> group_index_;
    std::unordered_map<const block*, std::string> symbol_functions_;
    std::unordered_map<const block*, std::string> symbol_names_;
    int group_object_count_ = 0;
};

// Whether every number the file would hold is finite (points, arrows, plaid points, texts,
// insertions, view and marker header).
bool drawing_numbers_finite(const Drawing& drawing, const NativeView& view);

// The file's bytes, or nullopt with the prompt line that says why nothing can be written
// ("Nothing to save. " for an empty drawing, or a number that is not finite).
std::optional<std::string> native_drawing_text(const Drawing& drawing, const NativeView& view);

// Writes the drawing to the path through a temporary beside it that replaces the file only
// when complete, so a failure leaves the old file (and its backup) as it was. 12 done, 1
// failed (with a prompt line that gives the reason). A link is followed; a target that is
// not a regular file or has no write bit for its owner (a read-only drawing) is refused.
// With `backup` set, the old file becomes it once the new one is complete. An empty
// drawing is not written over an existing file; a missing one is created holding a single
// line end.
int save_native_drawing(const Drawing& drawing, const NativeView& view, const std::filesystem::path& path,
                        const std::filesystem::path& backup = {});

}  // namespace kes
