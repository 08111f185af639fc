/*
 * Classifies characters and cleans names for everything in the drawing that has a name. Two
 * 256-entry tables, built at compile time, decide which bytes are text and which a name may keep;
 * letter_length also accepts a fixed set of two-byte UTF-8 letters. set_name checks the first
 * letter with begins_with_letter and then stores what clean_name keeps, so a stored name always
 * begins with a letter. DrawFlags::select turns a selection mode word into flag bits.
 */
#include "model/names.h"

#include <array>

#include "platform/reporting.h"

namespace kes {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

namespace {

// Only ASCII letters, digits, space and the listed punctuation count as text; every byte of 128
// and above is false.
constexpr bool text_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return true;
    return std::string_view("`~!@#$%^&*()-_=+\\|[]{};:'\",<.>/?").find(c) != std::string_view::npos;
}

// Looked up, not searched for: every name read or made passes through here.
struct CharTables {
    std::array<bool, 256> text{}, name{};
    constexpr CharTables() {
        // A name character is a text character not in `refused`, so a name keeps letters, digits
        // and marks such as _ and . but loses blanks and operators.
        constexpr std::string_view refused = "; !,+-<>'/*%^=()[]\t\r\n";
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            text[static_cast<std::size_t>(i)] = text_char(c);
            name[static_cast<std::size_t>(i)] = text_char(c) && refused.find(c) == std::string_view::npos;
        }
    }
};
constexpr CharTables kChars;

}  // namespace

bool is_text_char(char c) { return kChars.text[static_cast<unsigned char>(c)]; }

std::size_t letter_length(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    if (is_ascii_letter(text[at])) return 1;
    // A two-byte letter needs a byte after its lead; a lone lead byte at the end gives 0.
    if (at + 1 >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[at]), next = static_cast<unsigned char>(text[at + 1]);
    switch (lead) {
        case 0xC2: return next == 0xAA || next == 0xB5 || next == 0xBA ? 2 : 0;   // ª µ º
        case 0xC3: return next >= 0x80 && next <= 0xBF && next != 0x97 && next != 0xB7 ? 2 : 0;  // À to ÿ but × ÷
        case 0xC5:  // Œ œ Š š Ÿ Ž ž
            return next == 0x92 || next == 0x93 || next == 0xA0 || next == 0xA1 || next == 0xB8 || next == 0xBD ||
                           next == 0xBE
                       ? 2
                       : 0;
        case 0xC6: return next == 0x92 ? 2 : 0;  // ƒ
        default: return 0;
    }
}

std::string upper_char_at(std::string_view text, std::size_t at) {
    std::string out(text);
    if (at >= text.size()) return out;
    std::size_t n = 1;
    const char32_t c = utf8_char_at(text, at, n);
    char32_t up = c;
    if (c >= 'a' && c <= 'z') up = c - 'a' + 'A';
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) up = c - 0x20;
    else if (c == 0xFF) up = 0x178;
    else if (c == 0x161 || c == 0x153 || c == 0x17E) up = c - 1;
    // The text stays as it is when no mapping applies, or when the decode took one byte for a
    // value of 0x80 or above. Otherwise the new character's UTF-8 replaces the n bytes at `at`,
    // e.g. 0xE9 becomes 0xC9.
    if (up == c || (n == 1 && c >= 0x80)) return out;
    std::string u;
    append_utf8(u, up);
    out.replace(at, n, u);
    return out;
}

bool begins_with_letter(std::string_view text) { return letter_length(text, 0) > 0; }

std::string clean_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Two-byte letters are copied whole; every single byte, ASCII letters included, goes
        // through the name table, so "a b;c" becomes "abc".
        if (const std::size_t n = letter_length(text, i); n > 1) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        if (kChars.name[static_cast<unsigned char>(text[i])]) out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::string copy_bounded(std::string_view source, std::size_t size) {
    // Without this, size - 1 would wrap to the largest value and the whole source would be copied;
    // "abcdef" with size 4 gives "abc".
    if (size == 0) return {};
    return std::string(source.substr(0, size - 1));
}

const std::string& NameType::set_name(std::string_view text, Reporter& reporter) {
    if (text == name_.str() && !text.empty()) return name_.str();
    if (text.empty() || text == kNoName) {
        name_.clear();
        return name_.str();
    }
    if (!begins_with_letter(text)) {
        reporter.refuse(" # Name must begin with a letter #");
        return name_.str();
    }
    name_.assign(clean_name(text));
    return name_.str();
}

// unselect first clears the bits under kSelectionBits, so no earlier mark lingers, while
// kFlagNoSnap and the render bits stay. Mode 0x21 gives kFlagSecondSel and kFlagOption2 but not
// kFlagSelected, which is set only when 0x20 is absent.
void DrawFlags::select(unsigned mode) {
    unselect();
    if (mode & 0x04) set(kFlagSpecial);
    if (mode & 0x02) set(kFlagThirdSel);
    else if (mode & 0x01) set(kFlagSecondSel);
    else set(kFlagFirstSel);
    if (mode & 0x10) set(kFlagOption1);
    if (mode & 0x20) set(kFlagOption2);
    else set(kFlagSelected);
}

}  // namespace kes
