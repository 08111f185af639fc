#include "files/dxf_text.h"

#include <iconv.h>

#include <array>
#include <cstdint>

#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "render/stroke_font.h"

namespace kes {

namespace {

// The UTF-8 sequence at i: its character and length, or length 0 when it is none.
std::size_t take_utf8(std::string_view s, std::size_t i, char32_t& c) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t >> 6) != 2) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

// Valid UTF-8; in a value cut short, an incomplete sequence at the very end is forgiven.
bool is_utf8(std::string_view s, bool cut) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t c;
        const std::size_t n = take_utf8(s, i, c);
        if (n == 0) {
            const auto b = static_cast<unsigned char>(s[i]);
            const std::size_t want = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
            if (!cut || want == 0 || i + want <= s.size()) return false;
            for (std::size_t k = i + 1; k < s.size(); ++k)
                if ((static_cast<unsigned char>(s[k]) >> 6) != 2) return false;
            return true;
        }
        i += n;
    }
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "\U+XXXX" at i: its code unit, or -1.
long escape_at(std::string_view s, std::size_t i) {
    if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+') return -1;
    long v = 0;
    for (std::size_t k = i + 3; k < i + 7; ++k) {
        const int h = hex_digit(s[k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

void put_escape(std::string& out, unsigned v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\U+";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

// The characters of bytes 0x80 to 0xFF in the Windows code pages 1250 to 1258 (1252 has its
// own table), from the C library's converters; a byte a page leaves out stays itself.
using HighHalf = std::array<char32_t, 128>;

HighHalf high_half(const char* page) {
    HighHalf t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char32_t>(0x80 + i);
    iconv_t cd = iconv_open("UTF-32LE", page);
    if (cd == reinterpret_cast<iconv_t>(-1)) return t;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char in = static_cast<char>(0x80 + i);
        unsigned char out[16] = {};
        char* ip = &in;
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = 1, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Some pages hold a letter back for a mark that may follow: flushed, it comes out.
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1) && sizeof out - ol >= 4)
            t[i] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24);
    }
    iconv_close(cd);
    return t;
}

const HighHalf* windows_page(DxfEncoding enc) {
    static const std::array<HighHalf, 8> pages = {high_half("CP1250"), high_half("CP1251"), high_half("CP1253"),
                                                  high_half("CP1254"), high_half("CP1255"), high_half("CP1256"),
                                                  high_half("CP1257"), high_half("CP1258")};
    const int at = static_cast<int>(enc) - static_cast<int>(DxfEncoding::cp1250);
    return at >= 0 && at < static_cast<int>(pages.size()) ? &pages[static_cast<std::size_t>(at)] : nullptr;
}

}  // namespace

DxfEncoding dxf_encoding(std::string_view codepage, std::string_view acadver) {
    // From AutoCAD 2007 (AC1021) on, texts are UTF-8 whatever the code page says.
    if (acadver.size() == 6 && iequals(acadver.substr(0, 2), "AC") && acadver.substr(2) >= "1021")
        return DxfEncoding::utf8;
    if (iequals(codepage, "ANSI_1252")) return DxfEncoding::cp1252;
    static constexpr std::pair<std::string_view, DxfEncoding> kPages[] = {
        {"ANSI_1250", DxfEncoding::cp1250}, {"ANSI_1251", DxfEncoding::cp1251}, {"ANSI_1253", DxfEncoding::cp1253},
        {"ANSI_1254", DxfEncoding::cp1254}, {"ANSI_1255", DxfEncoding::cp1255}, {"ANSI_1256", DxfEncoding::cp1256},
        {"ANSI_1257", DxfEncoding::cp1257}, {"ANSI_1258", DxfEncoding::cp1258}};
    for (const auto& [name, enc] : kPages)
        if (iequals(codepage, name)) return enc;
    if (iequals(codepage, "UTF-8") || iequals(codepage, "UTF8")) return DxfEncoding::utf8;
    return DxfEncoding::guess;
}

std::string dxf_encode_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // ASCII, most of any text, is the same in both.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            std::size_t e = i + 1;
            while (e < s.size() && static_cast<unsigned char>(s[e]) < 0x80) ++e;
            out.append(s, i, e - i);
            i = e;
            continue;
        }
        char32_t c;
        std::size_t n = take_utf8(s, i, c);
        if (n == 0) {
            // Not UTF-8: the byte is taken as the Windows-1252 character it already is.
            out += s[i++];
            continue;
        }
        i += n;
        const int b = cp1252_byte(c);
        if (b >= 0) {
            out += static_cast<char>(b);
        } else if (c < 0x10000) {
            put_escape(out, static_cast<unsigned>(c));
        } else {
            const char32_t v = c - 0x10000;
            put_escape(out, static_cast<unsigned>(0xD800 + (v >> 10)));
            put_escape(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

std::string dxf_name_key(std::string_view name) {
    std::string key = dxf_encode_text(name);
    for (char& ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) ch = static_cast<char>(c + 0x20);
        else if (c == 0x8A || c == 0x8C || c == 0x8E) ch = static_cast<char>(c + 0x10);  // Š Œ Ž
        else if (c == 0x9F) ch = static_cast<char>(0xFF);                                // Ÿ
    }
    return key;
}

std::string dxf_decode_text(std::string_view raw, DxfEncoding enc, bool cut) {
    const bool utf8 = (enc == DxfEncoding::utf8 || enc == DxfEncoding::guess) && is_utf8(raw, cut);
    // A file that is UTF-8 by its version or code page keeps its letters around a stray byte.
    const bool mostly_utf8 = !utf8 && enc == DxfEncoding::utf8;
    const HighHalf* page = windows_page(enc);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        long e = escape_at(raw, i);
        if (e >= 0) {
            char32_t c = static_cast<char32_t>(e);
            i += 7;
            if (c >= 0xD800 && c < 0xDC00) {
                const long lo = escape_at(raw, i);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + static_cast<char32_t>(lo - 0xDC00);
                    i += 7;
                }
            }
            // A NUL ends the text, as it ends a value; a lone surrogate is no character.
            if (c == 0) break;
            append_utf8(out, c >= 0xD800 && c < 0xE000 ? char32_t{0xFFFD} : c);
            continue;
        }
        if (utf8 || mostly_utf8) {
            char32_t c;
            const std::size_t n = take_utf8(raw, i, c);
            if (n == 0 && (utf8 || (cut && is_utf8(raw.substr(i), true)))) break;  // the cut-off tail of a value
            if (n == 0) {
                append_utf8(out, cp1252_char(static_cast<unsigned char>(raw[i++])));
                continue;
            }
            out.append(raw, i, n);
            i += n;
            continue;
        }
        const auto b = static_cast<unsigned char>(raw[i++]);
        append_utf8(out, page && b >= 0x80 ? (*page)[b - 0x80] : cp1252_char(b));
    }
    return out;
}

}  // namespace kes
