/*
 * Checks whether bytes are well-formed UTF-8 and converts Windows-1252 bytes to UTF-8. When a
 * whole text is not valid UTF-8, utf8_or_cp1252 decides line by line, so lines that are valid
 * UTF-8 keep their bytes and only the others are converted.
 */
#include "render/cp1252_text.h"

#include "render/stroke_font.h"

namespace kes {

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 110xxxxx two, 1110xxxx three, 11110xxx four; a
        // continuation byte or 0xF8 and up gives 0 and fails.
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t >> 6) != 2) return false;
            c = (c << 6) | (t & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (C0 80 decodes to 0, below the two-byte least 0x80), values past
        // U+10FFFF and surrogates.
        if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

std::string cp1252_to_utf8(std::string_view raw) {
    std::string out;
    out.reserve(raw.size() + raw.size() / 4);
    for (char ch : raw) {
        const char32_t c = cp1252_char(static_cast<unsigned char>(ch));
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string utf8_or_cp1252(std::string raw) {
    if (is_valid_utf8(raw)) return raw;
    std::string out;
    out.reserve(raw.size() + raw.size() / 4);
    const std::string_view all = raw;
    for (std::size_t at = 0; at < all.size();) {
        // Each piece keeps its '\n', so the output has the input's line breaks; a final piece
        // without one runs to the end.
        std::size_t end = all.find('\n', at);
        end = end == std::string_view::npos ? all.size() : end + 1;
        const std::string_view line = all.substr(at, end - at);
        if (is_valid_utf8(line)) out.append(line);
        else out += cp1252_to_utf8(line);
        at = end;
    }
    return out;
}

}  // namespace kes
