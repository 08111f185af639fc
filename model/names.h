#pragma once
// Names and flag words shared by every named or selectable thing of the drawing.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/charged_text.h"
#include "platform/reporting.h"
#include "platform/text_encoding.h"

namespace kes {

class Reporter;

// The answer for something without a name.
inline constexpr const char* kNoName = "No_name";

// ASCII letters only: characters of 128 and above are neither letters nor text characters.
bool is_ascii_letter(char c);
bool is_text_char(char c);
// The bytes of the letter at `at`: 1 for an ASCII letter, 2 for a letter of Windows-1252
// beyond ASCII in UTF-8 (as the user types it: ä, É, ß, ø, Š, œ, ...), 0 for anything else.
std::size_t letter_length(std::string_view text, std::size_t at);
// The text with its character at `at` in upper case, letters of Windows-1252 beyond ASCII
// included (é to É, ÿ to Ÿ, š to Š); any other character stays.
std::string upper_char_at(std::string_view text, std::size_t at);
// A name begins with a letter, ASCII or one of those.
bool begins_with_letter(std::string_view text);
// Drops what a name may not hold (separators, operators, blanks, control characters, bytes
// of 128 and above that are not part of one of those letters).
std::string clean_name(std::string_view text);
// `base` when `taken` lets it be, else the first of base_2, base_3, ... that it lets be.
// `next` keeps where the last search for this base stopped, so many names alike stay linear.
// With `max_chars`, a suffixed name keeps that many characters: the base is cut before its
// suffix, so the name stays whole where the limit would cut it.
template <class Taken>
std::string free_suffixed_name(const std::string& base, int& next, Taken taken,
                               std::size_t max_chars = std::string::npos) {
    if (next < 2) next = 2;
    std::string n = base;
    while (taken(n)) {
        const std::string suffix = "_" + std::to_string(next++);
        n = (max_chars == std::string::npos ? base
                                            : keep_chars(base, max_chars > suffix.size() ? max_chars - suffix.size() : 0)) +
            suffix;
    }
    return n;
}
// At most size - 1 characters of the source; size is at least 1.
std::string copy_bounded(std::string_view source, std::size_t size);

// The limits in characters on what the drawing and the program keep of a name or a text.
enum class TextLimit {
    layer_name,
    marker_text,
    grade_name,
    digit_name,
    dialog_label,
    prompt_line,
    typed_line,
    older_format_line,
    older_format_file_name,  // a longer name is refused
};
struct TextLimitEntry {
    TextLimit which;
    const char* what;
    std::size_t chars;
};
inline constexpr TextLimitEntry kTextLimits[] = {
    {TextLimit::layer_name, "layer name", 15},     {TextLimit::marker_text, "marker text", 49},
    {TextLimit::grade_name, "grading name", 39},   {TextLimit::digit_name, "digitizer button", 79},
    {TextLimit::dialog_label, "dialog label", 19},     {TextLimit::prompt_line, "prompt line", kPromptWidth},
    {TextLimit::typed_line, "typed line", 127},        {TextLimit::older_format_line, "older-format line", 299},
    {TextLimit::older_format_file_name, "older-format file name", 125},
};
constexpr std::size_t text_limit(TextLimit which) {
    for (const TextLimitEntry& e : kTextLimits)
        if (e.which == which) return e.chars;
    return 0;
}

class NameType {
public:
    // The stored name, empty when there is none.
    const std::string& name() const { return name_.str(); }
    bool has_name() const { return !name_.empty(); }
    // The name, or "No_name".
    std::string get_name() const { return name_.empty() ? std::string(kNoName) : name_.str(); }

    // Empty text or exactly "No_name" clears the name; a text that does not start with a
    // letter is refused with a prompt line and the name stays. Returns the stored name.
    const std::string& set_name(std::string_view text, Reporter& reporter);
    // Takes another thing's stored name as it is (it was checked when it was set).
    void copy_name(const NameType& other) { name_ = other.name_; }
    void clear_name() { name_.clear(); }

private:
    ChargedText name_;
};

// Selection marks of points and objects.
enum : std::uint16_t {
    kFlagSelected = 0x01,
    kFlagFirstSel = 0x02,
    kFlagSpecial = 0x04,
    kFlagSecondSel = 0x08,
    kFlagThirdSel = 0x10,
    kFlagOption1 = 0x20,
    kFlagOption2 = 0x40,
    kFlagNoSnap = 0x80,    // points only
    kFlagRender1 = 0x100,  // points only, renderer scratch
    kFlagRender2 = 0x200,  // points only, renderer scratch
    kSelectionBits = 0x7F,
};

class DrawFlags {
public:
    void set(std::uint16_t mask) { flags_ = static_cast<std::uint16_t>(flags_ | mask); }
    void clear(std::uint16_t mask) { flags_ = static_cast<std::uint16_t>(flags_ & ~mask); }
    std::uint16_t test(std::uint16_t mask) const { return static_cast<std::uint16_t>(flags_ & mask); }
    void unselect() { clear(kSelectionBits); }
    // The marks a selection leaves for the given mode (its options, its place among the
    // command's selections, 4 for the special mark).
    void select(unsigned mode);
    std::uint16_t flags() const { return flags_; }
    void set_flags(std::uint16_t f) { flags_ = f; }

private:
    std::uint16_t flags_ = 0;
};

}  // namespace kes
