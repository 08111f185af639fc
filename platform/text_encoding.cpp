/*
 * Converts between Windows-1252 and UTF-8 and measures UTF-8 text by characters. utf8_char_at
 * decodes one character leniently, falling back to the Windows-1252 character of a lone byte.
 * is_valid_utf8 and utf8_to_cp1252 are built on it. utf8_or_cp1252 returns valid text unchanged
 * and otherwise decodes line by line, so one file can mix both encodings.
 */
#include "platform/text_encoding.h"

namespace kes {

namespace {
// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr char32_t kHighCodes[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// Past the character at i: a lead byte and the continuation bytes after it (at most three).
std::size_t char_end(std::string_view text, std::size_t i) {
    // A stray continuation byte is one character alone; a lead byte takes up to three following
    // continuation bytes, unchecked for validity.
    const bool lead = !continuation(text[i++]);
    for (int k = 0; k < 3 && lead && i < text.size() && continuation(text[i]); ++k) ++i;
    return i;
}
}  // namespace

char32_t cp1252_char(unsigned char b) {
    // Bytes below 0x80 and from 0xA0 up are the same code point in both encodings; only 0x80 to
    // 0x9F goes through the table.
    if (b >= 0x80 && b < 0xA0) return kHighCodes[b - 0x80] ? kHighCodes[b - 0x80] : b;
    return b;
}

int cp1252_byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (unsigned i = 0; i < 32; ++i)
        if (kHighCodes[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}

char32_t utf8_char_at(std::string_view s, std::size_t at, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[at]);
    // The lead byte's high bits give the length; a continuation byte, or 0xF8 and above, gives 0.
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    length = 1;
    if (n == 0 || at + n > s.size()) return cp1252_char(b);
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[at + k]);
        if ((t >> 6) != 2) return cp1252_char(b);
        c = (c << 6) | (t & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 would give 0, below 0x80), values past 0x10FFFF and
    // surrogates; C3 A9 passes as 0xE9 with length 2.
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return cp1252_char(b);
    length = n;
    return c;
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        utf8_char_at(s, i, n);
        // Length 1 on a non-ASCII byte means utf8_char_at fell back, so the text is not valid.
        if (n == 1) return false;
        i += n;
    }
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string cp1252_to_utf8(std::string_view raw) {
    std::string out;
    out.reserve(raw.size() + raw.size() / 4);
    for (char ch : raw) append_utf8(out, cp1252_char(static_cast<unsigned char>(ch)));
    return out;
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i = char_end(text, i)) ++n;
    return n;
}

std::string keep_chars(std::string_view text, std::size_t chars) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < chars && i < text.size(); ++n) i = char_end(text, i);
    return std::string(text.substr(0, i));
}

std::size_t whole_char_bytes(std::string_view text, std::size_t bytes) {
    if (bytes >= text.size()) return text.size();
    std::size_t n = bytes;
    while (n > 0 && continuation(text[n])) --n;
    return n;
}

std::string decoded_line(std::string_view raw, std::size_t max_chars) {
    if (is_valid_utf8(raw)) return keep_chars(raw, max_chars);
    // Every Windows-1252 byte is one character, so cutting max_chars bytes before converting keeps
    // max_chars characters.
    return cp1252_to_utf8(raw.substr(0, max_chars));
}

std::string utf8_or_cp1252(std::string raw) {
    if (is_valid_utf8(raw)) return raw;
    std::string out;
    out.reserve(raw.size() + raw.size() / 4);
    const std::string_view all = raw;
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find('\n', at);
        // Each piece keeps its newline, so line ends pass through unchanged.
        end = end == std::string_view::npos ? all.size() : end + 1;
        out += decoded_line(all.substr(at, end - at));
        at = end;
    }
    return out;
}

bool utf8_to_cp1252(std::string_view utf8, std::string& out) {
    std::string r;
    r.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = 0;
        const char32_t c = utf8_char_at(utf8, i, n);
        // A one-byte result is ASCII or a byte that was not valid UTF-8; it is copied as it is,
        // while other characters go through the table.
        const int b = n == 1 ? static_cast<unsigned char>(utf8[i]) : cp1252_byte(c);
        if (b < 0) return false;
        r += static_cast<char>(b);
        i += n;
    }
    out = std::move(r);
    return true;
}

}  // namespace kes
