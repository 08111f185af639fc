// Converts one Hershey font in the James Hurt text format (".jhf", as Debian's
// hershey-fonts-data ships them) into a stroke-font file in the "*.CHR" layout the
// program reads.
//
//   kes_jhf2chr <input.jhf> <output.CHR> <4-letter name>
//
// Records are glyphs in character order from 0x20. Each record: columns 1-5 a glyph
// number, 6-8 the count of coordinate pairs (the margin pair included), then the pairs,
// each coordinate a character offset from 'R'; " R" lifts the pen. Records may run on
// over several lines. Hershey's y grows downward with the baseline at +9.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Glyph {
    int advance = 0;
    std::vector<std::uint8_t> strokes;  // byte pairs, ending with the end pair
    int min_y = 0;
    int max_y = 0;
    bool has_points = false;
};

constexpr int kFirstCode = 0x20;

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "kes_jhf2chr: " << what << "\n";
    std::exit(1);
}

std::uint8_t coordinate_byte(int op, int v, const std::string& where) {
    if (v < -64 || v > 63) fail(where + ": coordinate " + std::to_string(v) + " does not fit in 7 bits");
    return static_cast<std::uint8_t>((op << 7) | (v & 0x7F));
}

Glyph convert_record(const std::string& pairs, const std::string& where) {
    Glyph g;
    if (pairs.size() < 2) fail(where + ": record without margins");
    int left = pairs[0] - 'R';
    int right = pairs[1] - 'R';
    g.advance = right - left;
    if (g.advance < 0 || g.advance > 127) fail(where + ": advance out of range");
    bool pen_up = true;
    for (size_t i = 2; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == ' ' && pairs[i + 1] == 'R') {
            pen_up = true;
            continue;
        }
        int x = (pairs[i] - 'R') - left;
        int y = 9 - (pairs[i + 1] - 'R');
        g.strokes.push_back(coordinate_byte(1, x, where));
        g.strokes.push_back(coordinate_byte(pen_up ? 0 : 1, y, where));
        pen_up = false;
        if (!g.has_points || y < g.min_y) g.min_y = y;
        if (!g.has_points || y > g.max_y) g.max_y = y;
        g.has_points = true;
    }
    g.strokes.push_back(0);
    g.strokes.push_back(0);
    return g;
}

std::vector<Glyph> read_jhf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot open " + path + ": " + std::strerror(errno));
    std::vector<Glyph> glyphs;
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        std::string where = path + ":" + std::to_string(line_no);
        if (line.size() < 8) fail(where + ": record too short");
        int count = std::atoi(line.substr(5, 3).c_str());
        if (count < 1) fail(where + ": bad pair count");
        std::string pairs = line.substr(8);
        const size_t wanted = 2 * static_cast<size_t>(count);
        while (pairs.size() < wanted && std::getline(in, line)) {
            ++line_no;
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            pairs += line;
        }
        if (pairs.size() < wanted) fail(where + ": record ends early");
        pairs.resize(wanted);
        glyphs.push_back(convert_record(pairs, where));
    }
    if (glyphs.empty()) fail(path + ": no glyphs");
    if (glyphs.size() > 256 - kFirstCode) fail(path + ": too many glyphs");
    return glyphs;
}

void put16(std::string& s, size_t at, int v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

std::string build_chr(const std::vector<Glyph>& glyphs, const std::string& name, const std::string& source) {
    const int n = static_cast<int>(glyphs.size());
    auto glyph_of = [&](char c) -> const Glyph* {
        int i = c - kFirstCode;
        return i >= 0 && i < n ? &glyphs[static_cast<size_t>(i)] : nullptr;
    };
    // Cap height from 'H', the descender from the lowest lower-case letter.
    int cap = 21;
    if (const Glyph* h = glyph_of('H'); h && h->has_points) cap = h->max_y;
    int descender = 0;
    for (char c = 'a'; c <= 'z'; ++c)
        if (const Glyph* g = glyph_of(c); g && g->has_points && g->min_y < descender) descender = g->min_y;
    if (cap <= 0 || cap > 127) fail("cap height out of range");

    std::string strokes;
    std::vector<int> offsets;
    for (const Glyph& g : glyphs) {
        offsets.push_back(static_cast<int>(strokes.size()));
        strokes.append(reinterpret_cast<const char*>(g.strokes.data()), g.strokes.size());
    }
    if (offsets.back() > 0xFFFF) fail("stroke data too long for 16-bit offsets");

    std::string out(144 + 3 * static_cast<size_t>(n), '\0');
    // Text header as the format has it: signature, description, ^Z, then the header
    // size, font name, data size and format version.
    std::string text = "PK\x08\x08" "BGI Stroked font " + name + " converted from public Hershey data (" + source +
                       ")\r\nSee HERSHEY-NOTICE.txt\r\n\x1A";
    if (text.size() > 110) text = text.substr(0, 109) + "\x1A";
    out.replace(0, text.size(), text);
    size_t at = text.size();
    put16(out, at, 0x80);
    std::string name4 = (name + "    ").substr(0, 4);
    out.replace(at + 2, 4, name4);
    put16(out, at + 6, static_cast<int>(out.size() - 128 + strokes.size()) & 0xFFFF);
    out[at + 8] = 1;   // format version 1.0
    out[at + 9] = 0;
    out[at + 10] = 1;  // readable by version 1.0 readers
    out[at + 11] = 0;

    out[128] = '+';
    put16(out, 129, n);
    out[131] = 0;
    out[132] = static_cast<char>(kFirstCode);
    put16(out, 133, 16 + 3 * n);
    out[135] = 0;
    out[136] = static_cast<char>(cap);
    out[137] = 0;
    out[138] = static_cast<char>(static_cast<std::int8_t>(descender));
    out.replace(139, 4, name4);
    out[143] = 0;
    for (int i = 0; i < n; ++i) {
        put16(out, 144 + 2 * static_cast<size_t>(i), offsets[static_cast<size_t>(i)]);
        out[144 + 2 * static_cast<size_t>(n) + static_cast<size_t>(i)] =
            static_cast<char>(glyphs[static_cast<size_t>(i)].advance);
    }
    return out + strokes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: kes_jhf2chr <input.jhf> <output.CHR> <4-letter name>\n";
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    std::string source = input.substr(input.find_last_of('/') == std::string::npos ? 0 : input.find_last_of('/') + 1);
    if (source.size() > 4 && source.substr(source.size() - 4) == ".jhf") source.resize(source.size() - 4);

    std::string bytes = build_chr(read_jhf(input), argv[3], source);

    // Written beside the target and renamed, so a failed run leaves no half file.
    const std::string tmp = output + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            fail("cannot write " + tmp);
        }
    }
    if (std::rename(tmp.c_str(), output.c_str()) != 0) {
        std::remove(tmp.c_str());
        fail("cannot rename " + tmp + " to " + output + ": " + std::strerror(errno));
    }
    return 0;
}
