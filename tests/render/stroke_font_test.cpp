/*
 * Exercises the stroke-font reader, glyph drawing, text decoding and the font slot table. `encode`
 * builds font bytes from `FixtureFont` descriptions, so a test controls the header fields, the
 * offset and advance tables and the stroke lists the parser reads. `RefusesMalformedFiles` then
 * edits single bytes of a good encoding. Drawing goes through `StrokeSink`, which `LineRecorder`
 * implements to keep each stroke as a line for exact comparison. The table tests write files into
 * a `TestDir`, list them, and check slot order, fallback to the label font, and what the reporter
 * receives.
 */
#include "render/stroke_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/reporting.h"
#include "platform/text_file.h"
#include "test_dir.h"

namespace kes {
namespace {

// --- A tiny font writer for fixtures ------------------------------------------------

enum Op { M, D, N };  // move, draw, no-op
// One stroke command. `coord` keeps 7 bits of each value, so `x` and `y` must stay within -64 to
// 63.
struct Stroke {
    Op op;
    int x, y;
};
struct FixtureGlyph {
    int advance = 0;
    std::vector<Stroke> strokes;
    bool no_list = false;  // offset 0 and nothing in the file
};
// `first` is the code of `glyphs[0]`; `cap` becomes the header's cap height and may be negative to
// build a mirrored font.
struct FixtureFont {
    int first = 'A';
    int cap = 10;
    std::vector<FixtureGlyph> glyphs;
};

// Bit 7 holds the op bit and bits 0 to 6 the low bits of `v`; for example, -64 becomes 0x40 and 63
// becomes 0x3F, which the parser reads back as signed.
std::uint8_t coord(int op_bit, int v) { return static_cast<std::uint8_t>((op_bit << 7) | (v & 0x7F)); }

std::string encode(const FixtureFont& f) {
    const int n = static_cast<int>(f.glyphs.size());
    // 144 header bytes, then two offset bytes and one advance byte per glyph; the stroke lists are
    // appended after.
    std::string out(144 + 3 * static_cast<size_t>(n), '\0');
    // Leading bytes the reader accepts; installed fonts are checked for the same first four bytes
    // and the `'+'` at 128.
    out.replace(0, 8, "PK\x08\x08" "BGI ");
    out[128] = '+';
    // Glyph count, low byte first.
    out[129] = static_cast<char>(n & 0xFF);
    out[130] = static_cast<char>(n >> 8);
    out[132] = static_cast<char>(f.first);
    // The stroke data's offset counted from byte 128: 16 field bytes plus 3n table bytes. For five
    // glyphs that is 31, so stroke data begins at 159.
    out[133] = static_cast<char>((16 + 3 * n) & 0xFF);
    out[134] = static_cast<char>((16 + 3 * n) >> 8);
    out[136] = static_cast<char>(f.cap);
    // Descender -3, stored as one byte and read back as -3.
    out[138] = static_cast<char>(-3);
    std::string strokes;
    for (int i = 0; i < n; ++i) {
        const FixtureGlyph& g = f.glyphs[static_cast<size_t>(i)];
        // Offsets count from the start of the stroke data; a `no_list` glyph stores 0 and writes
        // no bytes.
        int off = g.no_list ? 0 : static_cast<int>(strokes.size());
        out[144 + 2 * static_cast<size_t>(i)] = static_cast<char>(off & 0xFF);
        out[145 + 2 * static_cast<size_t>(i)] = static_cast<char>(off >> 8);
        out[144 + 2 * static_cast<size_t>(n) + static_cast<size_t>(i)] = static_cast<char>(g.advance);
        if (g.no_list) continue;
        for (const Stroke& s : g.strokes) {
            // The x byte's op bit is clear only for a no-op and the y byte's only for a move, so a
            // draw sets both.
            strokes += static_cast<char>(coord(s.op == N ? 0 : 1, s.x));
            strokes += static_cast<char>(coord(s.op == M ? 0 : 1, s.y));
        }
        // Two zero bytes, both op bits clear, end every list.
        strokes += std::string(2, '\0');
    }
    return out + strokes;
}

// 'A' a caret with a bar, 'B' a glyph starting with a draw, 'C' a space, 'D' without a list,
// 'E' the extreme coordinates and a no-op pair.
FixtureFont sample_font(int cap = 10) {
    FixtureFont f;
    f.cap = cap;
    f.glyphs = {
        {10, {{M, 0, 0}, {D, 4, 10}, {D, 8, 0}, {M, 2, 5}, {D, 6, 5}}},
        {6, {{D, 5, 0}}},
        {7, {}},
        {9, {}, true},
        {20, {{M, -64, 63}, {N, 1, 1}, {D, 63, -64}}},
    };
    return f;
}

void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Line {
    double x1, y1, x2, y2;
};
// Keeps each stroke in call order for comparison.
struct LineRecorder : StrokeSink {
    std::vector<Line> lines;
    void stroke_line(double x1, double y1, double x2, double y2) override { lines.push_back({x1, y1, x2, y2}); }
};

// Asserts the count first so the loop never indexes past either vector; coordinates match to
// 1e-12.
void expect_lines(const std::vector<Line>& got, const std::vector<Line>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-12) << what << " line " << i;
        EXPECT_NEAR(got[i].y1, want[i].y1, 1e-12) << what << " line " << i;
        EXPECT_NEAR(got[i].x2, want[i].x2, 1e-12) << what << " line " << i;
        EXPECT_NEAR(got[i].y2, want[i].y2, 1e-12) << what << " line " << i;
    }
}

// --- Reading --------------------------------------------------------------------------

TEST(StrokeFontReadTest, ReadsTheTablesAndStrokeListsInSequence) {
    std::string why;
    auto f = parse_stroke_font(encode(sample_font()), &why);
    ASSERT_TRUE(f) << why;
    EXPECT_EQ(f->count, 5);
    EXPECT_EQ(f->first, 'A');
    EXPECT_EQ(f->cap_height, 10);
    EXPECT_EQ(f->descender, -3);
    // Both are 1 / cap height, 0.1 for cap 10.
    EXPECT_DOUBLE_EQ(f->inv_cap_x, 0.1);
    EXPECT_DOUBLE_EQ(f->inv_cap_y, 0.1);
    EXPECT_EQ(f->advance('A'), 10);
    EXPECT_EQ(f->advance('@'), 0);  // below the first code
    EXPECT_EQ(f->advance('F'), 0);  // past the last
    EXPECT_EQ(f->advance(0xC1), 0);  // past the last
    // `Z` lies past the last glyph `E` and this font has no `'?'`, so it adds 0: 10 + 6 + 7 + 9 +
    // 0.
    EXPECT_EQ(f->text_advance("ABCDZ"), 10 + 6 + 7 + 9);

    // Each move opens a new polyline and each draw extends the current one.
    EXPECT_EQ(f->polylines('A'), (std::vector<FontPolyline>{{{0, 0}, {4, 10}, {8, 0}}, {{2, 5}, {6, 5}}}));
    // A list starting with a draw begins its polyline at (0, 0).
    EXPECT_EQ(f->polylines('B'), (std::vector<FontPolyline>{{{0, 0}, {5, 0}}}));
    EXPECT_TRUE(f->polylines('C').empty());
    EXPECT_TRUE(f->polylines('D').empty());
    // A glyph with offset 0 after the first reads as an empty list holding only the end pair.
    EXPECT_EQ(f->glyph('D')->strokes, (std::vector<std::uint8_t>{0, 0}));
    // The extremes -64 and 63 read back exactly, and the no-op pair adds no point.
    EXPECT_EQ(f->polylines('E'), (std::vector<FontPolyline>{{{-64, 63}, {63, -64}}}));
    // Every stored list, empty ones included, ends with a pair whose op bits are both clear.
    for (char c : std::string("ABCDE")) {
        const auto& s = f->glyph(c)->strokes;
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s[s.size() - 2] & 0x80, 0);
        EXPECT_EQ(s.back() & 0x80, 0);
    }
}

TEST(StrokeFontReadTest, RefusesMalformedFiles) {
    const std::string good = encode(sample_font());
    // Copies the good encoding and overwrites bytes from position `at` onward.
    auto with = [&](size_t at, std::initializer_list<int> bytes) {
        std::string s = good;
        for (int b : bytes) s[at++] = static_cast<char>(b);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // For example, 0xFFFF at 129 reads as a negative count. "stroke data elsewhere" claims 64
    // instead of 31, "tables cut" stops before byte 159, and glyph 1's offset at 146 is set to
    // 0x7F, not where glyph 0's list ends.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"header cut", good.substr(0, 140)},
        {"count 0", with(129, {0, 0})},
        {"count negative", with(129, {0xFF, 0xFF})},
        {"count 257", with(129, {0x01, 0x01})},
        {"cap height 0", with(136, {0})},
        {"stroke data elsewhere", with(133, {0x40, 0})},
        {"tables cut", good.substr(0, 144 + 10)},
        {"stroke list without its end pair", good.substr(0, good.size() - 1)},
        {"offset out of place", with(144 + 2, {0x7F, 0})},
        {"offset of the first not 0", with(144, {2, 0})},
    };
    for (const Case& k : cases) {
        std::string why;
        EXPECT_FALSE(parse_stroke_font(k.bytes, &why)) << k.what;
        // Every refusal must come with a reason.
        EXPECT_FALSE(why.empty()) << k.what;
    }
    // A negative cap height is a font (drawn mirrored), and trailing bytes are ignored.
    EXPECT_TRUE(parse_stroke_font(with(136, {0xF6})));
    EXPECT_TRUE(parse_stroke_font(good + std::string(7, '\x55')));
}

TEST(StrokeFontReadTest, FileErrorsGiveNullAndTheReason) {
    TestDir dir;
    RecordingReporter r;
    std::string why;
    // An empty name is reported to the user directly, unlike the missing file below.
    EXPECT_FALSE(read_stroke_font("", r, &why));
    EXPECT_TRUE(r.has("message", "Error: attempt to open no-name font."));
    r.clear();
    EXPECT_FALSE(read_stroke_font(dir.path / "MISSING.CHR", r, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(r.events.empty());  // the caller says what failed
    write_bytes(dir.path / "GOOD.CHR", encode(sample_font()));
    EXPECT_TRUE(read_stroke_font(dir.path / "GOOD.CHR", r, &why));
}

// --- Glyph geometry ---------------------------------------------------------------------

TEST(StrokeFontDrawTest, GlyphsScaleTurnAndAdvanceExactly) {
    auto f = parse_stroke_font(encode(sample_font()));
    ASSERT_TRUE(f);
    struct Case {
        const char* what;
        char c;
        double x, y, angle, h, w;
        std::vector<Line> want;
        double advance;
    };
    // 1 / cap height for the sample font.
    const double k = 0.1;
    // Upright 'A' at (1, 2) with height 2 and width 1 scales x by 0.1 and y by 0.2, so (4, 10)
    // goes to (1.4, 4) and the advance is 10 × 0.1 = 1.0. The quarter turn sends (4, 10) to (-1,
    // 0.4).
    const std::vector<Case> cases = {
        {"upright", 'A', 1, 2, 0, 2, 1,
         {{1, 2, 1 + 0.4, 2 + 2}, {1.4, 4, 1 + 0.8, 2}, {1 + 0.2, 2 + 1, 1 + 0.6, 3}}, 1.0},
        {"wide", 'A', 0, 0, 0, 1, 3, {{0, 0, 1.2, 1}, {1.2, 1, 2.4, 0}, {0.6, 0.5, 1.8, 0.5}}, 3.0},
        {"quarter turn", 'A', 0, 0, std::numbers::pi / 2, 1, 1,
         {{0, 0, -1, 0.4}, {-1, 0.4, 0, 0.8}, {-0.5, 0.2, -0.5, 0.6}}, 1.0},
        {"starts with a draw: from the anchor", 'B', 5, 5, 0, 1, 1, {{5, 5, 5.5, 5}}, 0.6},
        {"space", 'C', 0, 0, 0, 1, 1, {}, 0.7},
        {"no glyph", 'Z', 0, 0, 0, 1, 1, {}, 0.0},
        {"past the last", static_cast<char>(0xB0), 0, 0, 0, 1, 1, {}, 0.0},
        {"no-op pairs are skipped", 'E', 0, 0, 0, 10, 10, {{-64, 63, 63, -64}}, 20.0},
    };
    for (const Case& c : cases) {
        LineRecorder rec;
        // Returns the advance along the baseline and emits one line per drawn stroke.
        double adv = draw_glyph(rec, *f, c.c, c.x, c.y, c.angle, c.h, c.w, k);
        EXPECT_NEAR(adv, c.advance, 1e-12) << c.what;
        expect_lines(rec.lines, c.want, c.what);
    }

    // A negative cap height mirrors through the anchor: scale and advance change sign.
    auto m = parse_stroke_font(encode(sample_font(-10)));
    ASSERT_TRUE(m);
    LineRecorder rec;
    // With cap -10 the scale is -0.1, so the advance is -1 and every point is mirrored through the
    // anchor.
    EXPECT_NEAR(draw_glyph(rec, *m, 'A', 0, 0, 0, 1, 1, m->inv_cap_x), -1.0, 1e-12);
    expect_lines(rec.lines, {{0, 0, -0.4, -1}, {-0.4, -1, -0.8, 0}, {-0.2, -0.5, -0.6, -0.5}}, "mirrored");
}

TEST(StrokeFontDrawTest, TextsAreReadAsCharactersOfWindows1252) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> codes;
    };
    // Valid UTF-8 maps to the code-page byte and characters the code page lacks give `'?'`.
    // Malformed UTF-8 (cut short, overlong or surrogate) is taken byte by byte, as is an older
    // drawing's raw byte text.
    const Case cases[] = {
        {"UTF-8 letters", "Gr\u00f6\u00dfe", {'G', 'r', 0xF6, 0xDF, 'e'}},
        {"three-byte characters of the code page", "\u2013\u20ac\u00bd", {0x96, 0x80, 0xBD}},
        {"outside the code page", "\u0416\u2713\U0001F600\u0081", {'?', '?', '?', '?'}},
        {"bytes of an older drawing", "Gr\xF6\xDF" "e", {'G', 'r', 0xF6, 0xDF, 'e'}},
        {"a byte the code page lacks", "\x81\x9D", {'?', '?'}},
        {"a sequence cut short", "a\xC3", {'a', 0xC3}},
        {"an overlong form", "\xC0\xAF", {0xC0, 0xAF}},
        {"an encoded surrogate", "\xED\xA0\x80", {0xED, 0xA0, 0x80}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        // Each call returns one code and moves `at` past the bytes it used, so the loop ends at
        // the text's end.
        for (size_t at = 0; at < c.text.size();) got.push_back(next_glyph_code(c.text, at));
        EXPECT_EQ(got, c.codes) << c.what;
    }
    // The devices draw the first 87 characters, not bytes.
    std::string long_text;
    for (int i = 0; i < 100; ++i) long_text += "\u00e9";
    // Each é is two bytes in UTF-8, so the limit in characters gives twice as many bytes.
    EXPECT_EQ(screen_text(long_text).size(), 2u * kScreenTextLimit);
}

TEST(StrokeFontDrawTest, ACharacterWithoutAGlyphIsDrawnAsTheQuestionMark) {
    FixtureFont font;
    font.first = '?';
    // First code `'?'`: `'?'` a vertical stroke with advance 4, `'@'` empty with advance 5, `'A'`
    // a diagonal with advance 10.
    font.glyphs = {{4, {{M, 0, 0}, {D, 0, 10}}}, {5, {}}, {10, {{M, 0, 0}, {D, 4, 10}}}};  // '?', '@', 'A'
    auto f = parse_stroke_font(encode(font));
    ASSERT_TRUE(f);
    RecordingReporter r;
    StrokeFontTable fonts(r);
    LineRecorder rec;
    const std::string text = "A\u0416A\xC4";  // 'A', a Cyrillic letter, 'A', a letter past the font's last
    double d = 0.0;
    // Each glyph is drawn at x = `d` and its advance added. 'A' gives 1.0 and '?' 0.4, so the four
    // glyphs start at 0, 1.0, 1.4 and 2.4.
    for (size_t at = 0; at < text.size();) d += draw_glyph(rec, *f, next_glyph_code(text, at), d, 0, 0, 1, 1, 0.1);
    expect_lines(rec.lines, {{0, 0, 0.4, 1}, {1, 0, 1, 1}, {1.4, 0, 1.8, 1}, {2.4, 0, 2.4, 1}}, "A ? A ?");
    EXPECT_NEAR(d, 2.8, 1e-12);
    // In font units: 10 + 4 + 10 + 4, the two characters without a glyph counting as `'?'`.
    EXPECT_EQ(f->text_advance(text), 28);
}

// --- The slot table ---------------------------------------------------------------------

struct FontFolder {
    // Fresh folder, reporter and table per test; `add` defaults to the sample font's bytes.
    TestDir dir;
    RecordingReporter reporter;
    StrokeFontTable fonts{reporter};

    void add(const std::string& name, const std::string& bytes) { write_bytes(dir.path / name, bytes); }
    void add(const std::string& name) { add(name, encode(sample_font())); }
};

TEST(StrokeFontTableTest, ListsAtMostFifteenFilesByNameAndPicksLittle) {
    FontFolder ff;
    for (int i = 0; i < 15; ++i) ff.add("F" + std::string(1, static_cast<char>('a' + i)) + ".chr");
    ff.add("LITTLE.CHR");  // sorts after "Fa".."Fo": the sixteenth is ignored
    ff.add("readme.txt", "not a font");
    // A directory with the extension is not listed.
    std::filesystem::create_directory(ff.dir.path / "DIR.CHR");
    EXPECT_EQ(ff.fonts.list_stroke_fonts(ff.dir.path), 15);
    EXPECT_EQ(ff.fonts.font_name(0), "FA.CHR");   // names in upper case
    EXPECT_EQ(ff.fonts.font_name(14), "FO.CHR");
    EXPECT_EQ(ff.fonts.font_name(15), "");
    EXPECT_EQ(ff.fonts.font_name(-1), "");
    // With `LITTLE.CHR` not listed, both the text and the label slot fall to 0.
    EXPECT_EQ(ff.fonts.text_font_slot, 0);
    EXPECT_EQ(ff.fonts.label_font_slot, 0);
    EXPECT_EQ(ff.fonts.font_index("LITTLE.CHR"), -1);
    EXPECT_EQ(ff.fonts.font_index("FC.CHR"), 2);
    EXPECT_TRUE(ff.fonts.has_font(2));  // loaded by font_index
    EXPECT_EQ(ff.fonts.font_index("fc.chr"), -1);  // names compare exactly
    // Listing and loading good fonts report nothing.
    EXPECT_TRUE(ff.reporter.events.empty());

    FontFolder few;
    few.add("b.CHR");
    few.add("Little.chr");
    few.add("LITTLE.CHR");  // the same name in another case: listed once
    EXPECT_EQ(few.fonts.list_stroke_fonts(few.dir.path), 2);
    EXPECT_EQ(few.fonts.font_name(0), "B.CHR");
    EXPECT_EQ(few.fonts.font_name(1), "LITTLE.CHR");
    // When listed, `LITTLE.CHR` becomes both the text and the label font.
    EXPECT_EQ(few.fonts.text_font_slot, 1);
    EXPECT_EQ(few.fonts.label_font_slot, 1);
    EXPECT_FALSE(few.fonts.has_font(1));  // read on first use only
    EXPECT_TRUE(few.fonts.load_font_by_name("LITTLE.CHR"));
    // Loading by name is exact too: the lower-case name fails.
    EXPECT_FALSE(few.fonts.load_font_by_name("little.chr"));
}

TEST(StrokeFontTableTest, NoFontsWarnsAndDrawsNothing) {
    FontFolder ff;
    // An empty folder lists nothing and warns that text can't be drawn.
    EXPECT_EQ(ff.fonts.list_stroke_fonts(ff.dir.path), 0);
    EXPECT_EQ(ff.reporter.texts("message"),
              std::vector<std::string>{"Warning: No font files (*.chr) found in " + ff.dir.path.string() +
                                       ".  Can't draw text!!"});
    ff.reporter.clear();
    // The folder searched is named, and that it is not there.
    EXPECT_EQ(ff.fonts.list_stroke_fonts(ff.dir.path / "missing"), 0);
    EXPECT_EQ(ff.reporter.texts("message"),
              std::vector<std::string>{"Warning: The install folder " + (ff.dir.path / "missing").string() +
                                       " does not exist: no fonts, tool-button pictures or help.  Can't draw text!!"});
    // With nothing listed every slot, -1 included, has no font, no width and draws nothing.
    for (int slot : {-1, 0, 3}) {
        EXPECT_EQ(ff.fonts.ensure_font(slot), 0);
        EXPECT_EQ(ff.fonts.font_text_width("ABC", 1, slot), 0.0);
        LineRecorder rec;
        EXPECT_FALSE(ff.fonts.draw_text(rec, "ABC", 0, 0, 0, 1, 1, slot));
        EXPECT_TRUE(rec.lines.empty());
    }
    // Unloading slot 0 of an empty table returns 0.
    EXPECT_EQ(ff.fonts.unload_font(0), 0);
}

TEST(StrokeFontTableTest, ABrokenFontFallsBackToTheLabelFontAndIsNotRetried) {
    FontFolder ff;
    ff.add("LITTLE.CHR");
    std::string broken = encode(sample_font());
    broken[136] = 0;  // cap height 0
    ff.add("BROKEN.CHR", broken);
    ff.add("GONE.CHR");
    ASSERT_EQ(ff.fonts.list_stroke_fonts(ff.dir.path), 3);
    // Removed after listing, so its later load fails on opening.
    std::filesystem::remove(ff.dir.path / "GONE.CHR");
    const int label = ff.fonts.label_font_slot;
    ASSERT_EQ(ff.fonts.font_name(label), "LITTLE.CHR");
    const int broken_slot = ff.fonts.font_index("BROKEN.CHR");
    const int gone_slot = ff.fonts.font_index("GONE.CHR");
    ASSERT_GE(broken_slot, 0);
    ASSERT_GE(gone_slot, 0);
    // `font_index` loads the slot, which marks both failures.
    EXPECT_TRUE(ff.fonts.load_failed(broken_slot));
    EXPECT_TRUE(ff.fonts.load_failed(gone_slot));
    // Each failure said once, on the prompt line, with the file's name.
    auto prompts = ff.reporter.texts("prompt");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[0].find("BROKEN.CHR"), std::string::npos);
    EXPECT_NE(prompts[0].find("cap height"), std::string::npos);
    EXPECT_NE(prompts[1].find("GONE.CHR"), std::string::npos);

    // A failed slot reports 1 from `ensure_font` and shares the label font object, so widths and
    // strokes match it.
    for (int slot : {broken_slot, gone_slot}) {
        EXPECT_EQ(ff.fonts.ensure_font(slot), 1);
        EXPECT_EQ(ff.fonts.ready_font(slot), ff.fonts.ready_font(label));  // shared
        // 'A' 10 + 'B' 6 units at height 2 over cap 10: 3.2.
        EXPECT_DOUBLE_EQ(ff.fonts.font_text_width("AB", 2.0, slot), (10 + 6) * 2.0 / 10);
        LineRecorder a, b;
        ff.fonts.draw_text(a, "AB", 0, 0, 0.3, 1, 1, slot);
        ff.fonts.draw_text(b, "AB", 0, 0, 0.3, 1, 1, label);
        EXPECT_EQ(a.lines.size(), b.lines.size());
    }
    EXPECT_TRUE(ff.fonts.load_failed(broken_slot));
    // A failed slot is not read again, so no new prompt appears.
    EXPECT_EQ(ff.reporter.texts("prompt").size(), 2u);  // not read again

    // Unloading a slot that shares the label font empties the label slot too.
    EXPECT_EQ(ff.fonts.unload_font(broken_slot), 1);
    EXPECT_FALSE(ff.fonts.has_font(label));
    EXPECT_FALSE(ff.fonts.has_font(gone_slot));
    EXPECT_FALSE(ff.fonts.load_failed(broken_slot));  // its own flag is cleared
    EXPECT_TRUE(ff.fonts.load_failed(gone_slot));
    EXPECT_EQ(ff.fonts.ensure_font(-1), 1);  // the label font is read again on next use
    EXPECT_TRUE(ff.fonts.has_font(label));

    // Slots outside 0 to 14 give -1; an unlisted slot inside that range gives 0.
    for (int slot : {15, -1, 99}) EXPECT_EQ(ff.fonts.unload_font(slot), -1);
    EXPECT_EQ(ff.fonts.unload_font(7), 0);  // not listed
    ff.fonts.unload_all();
    for (int i = 0; i < ff.fonts.listed(); ++i) EXPECT_FALSE(ff.fonts.has_font(i));
}

TEST(StrokeFontTableTest, WithoutALoadableLabelFontNothingIsReady) {
    FontFolder ff;
    std::string broken = encode(sample_font());
    // Cutting two bytes drops the last list's end pair, so both files are refused.
    broken.resize(broken.size() - 2);
    ff.add("LITTLE.CHR", broken);
    ff.add("OTHER.CHR", broken);
    ASSERT_EQ(ff.fonts.list_stroke_fonts(ff.dir.path), 2);
    // With the label font unreadable there is nothing to fall back to.
    EXPECT_EQ(ff.fonts.ensure_font(ff.fonts.font_index("OTHER.CHR")), 0);
    EXPECT_EQ(ff.fonts.ensure_font(-1), 0);
    EXPECT_EQ(ff.fonts.ready_font(0), nullptr);
}

TEST(StrokeFontTableTest, TextAdvancesAlongItsAngle) {
    FontFolder ff;
    ff.add("LITTLE.CHR");
    ff.fonts.list_stroke_fonts(ff.dir.path);
    LineRecorder rec;
    const double a = std::numbers::pi / 6;
    // Label font (-1), angle 30°, height 1, width 2; each 'B' is one stroke.
    ASSERT_TRUE(ff.fonts.draw_text(rec, "BB", 1, 1, a, 1, 2, -1));
    ASSERT_EQ(rec.lines.size(), 2u);
    const double d = 6 * 2 * 0.1;  // the first B's advance uses the width
    EXPECT_NEAR(rec.lines[1].x1, 1 + d * std::cos(a), 1e-12);
    EXPECT_NEAR(rec.lines[1].y1, 1 + d * std::sin(a), 1e-12);
    // Widths use the height, whatever the second size.
    EXPECT_DOUBLE_EQ(ff.fonts.font_text_width("BB", 3.0, -1), 12 * 3.0 / 10);
    // Looks fonts up by name and falls back to the label font for an unknown one.
    StrokeFontMetrics metrics(ff.fonts);
    EXPECT_DOUBLE_EQ(metrics.text_width("BB", "LITTLE.CHR", 3.0), 3.6);
    EXPECT_DOUBLE_EQ(metrics.text_width("BB", "NOT-SHIPPED.CHR", 3.0), 3.6);  // the label font stands in
}

TEST(StrokeFontTableTest, TextBoxCornersInPixels) {
    FontFolder ff;
    ff.add("LITTLE.CHR");
    ff.fonts.list_stroke_fonts(ff.dir.path);
    // "AB": 16 units; scale 10, width 1, cap 10: l = 16 px; height 2: hh = 20 px.
    TextBoxOffsets b = ff.fonts.text_box_offsets("AB", 0, 2, 1, -1, 10, nullptr);
    // Up is -20 in y: 20 pixels upward.
    EXPECT_EQ(b.baseline_end, (PixelPoint{16, 0}));
    EXPECT_EQ(b.diagonal, (PixelPoint{16, -20}));
    EXPECT_EQ(b.up, (PixelPoint{0, -20}));
    EXPECT_EQ(b.origin, (PixelPoint{0, 0}));
    // A quarter turn moves the baseline upward and "up" to the left.
    b = ff.fonts.text_box_offsets("AB", std::numbers::pi / 2, 2, 1, -1, 10, nullptr);
    EXPECT_EQ(b.baseline_end, (PixelPoint{0, -16}));
    EXPECT_EQ(b.diagonal, (PixelPoint{-20, -16}));
    EXPECT_EQ(b.up, (PixelPoint{-20, 0}));

    // Without a font: the UI width, scaled so that a "W" is scale * width pixels.
    FontFolder none;
    none.fonts.list_stroke_fonts(none.dir.path);
    auto ui = [](std::string_view t) { return static_cast<int>(t.size()) * 8; };
    // The UI gives 4 × 8 = 32 px, and a 'W' is 8 px that should be 20 × 0.5 = 10 px. The baseline
    // is therefore 32 × 10 / 8 = 40 px, and up is height 1 × scale 20.
    b = none.fonts.text_box_offsets("ABCD", 0, 1, 0.5, -1, 20, ui);
    EXPECT_EQ(b.baseline_end, (PixelPoint{40, 0}));
    EXPECT_EQ(b.up, (PixelPoint{0, -20}));
}

// Records what the table passes and returns `answer`; an empty `answer` stands for a cancelled
// dialog.
struct ScriptedChooser : FileChooser {
    std::optional<std::filesystem::path> answer;
    std::string filter, extension;
    std::filesystem::path folder;
    int calls = 0;
    std::optional<std::filesystem::path> choose_open_file(std::string_view f, std::string_view ext,
                                                          const std::filesystem::path& dir) override {
        ++calls;
        filter = f;
        extension = ext;
        folder = dir;
        return answer;
    }
};

TEST(StrokeFontTableTest, TheFontCommandPicksAListedFontAsTheTextFont) {
    FontFolder ff;
    ff.add("AAA.CHR");
    ff.add("LITTLE.CHR");
    std::string broken = encode(sample_font());
    // Count 0 makes `ZED.CHR` unreadable.
    broken[129] = 0;
    broken[130] = 0;
    ff.add("ZED.CHR", broken);
    ff.fonts.list_stroke_fonts(ff.dir.path);
    // Sorted, the slots are `AAA.CHR` 0, `LITTLE.CHR` 1 and `ZED.CHR` 2.
    ASSERT_EQ(ff.fonts.text_font_slot, 1);

    ScriptedChooser chooser;
    EXPECT_EQ(ff.fonts.choose_font(chooser), 1);  // cancelled
    EXPECT_EQ(chooser.filter, "Font File (*.chr)|*.CHR");
    EXPECT_EQ(chooser.extension, "CHR");
    EXPECT_EQ(chooser.folder, ff.dir.path);
    // A cancel shows the prompt and then says nothing was chosen.
    EXPECT_EQ(ff.reporter.texts("prompt"), (std::vector<std::string>{"Enter font name:", "No font file selected."}));

    struct Case {
        std::string chosen;
        int result;
        int text_font;
    };
    // Only the chosen path's file name is matched against the listed names, whatever its case,
    // folder, drive prefix or backslashes. An unlisted name still returns 12 and leaves the text
    // font as it was; an unreadable font returns 1.
    for (const Case& k : std::vector<Case>{{(ff.dir.path / "aaa.chr").string(), 12, 0},
                                           {"C:\\FONTS\\Little.Chr", 12, 1},
                                           {"A:AAA.CHR", 12, 0},
                                           {"/elsewhere/UNLISTED.CHR", 12, 0},
                                           {"/x/ZED.CHR", 1, 0}}) {
        ff.reporter.clear();
        chooser.answer = k.chosen;
        EXPECT_EQ(ff.fonts.choose_font(chooser), k.result) << k.chosen;
        EXPECT_EQ(ff.fonts.text_font_slot, k.text_font) << k.chosen;
    }
    EXPECT_TRUE(ff.reporter.has("message", "Can't load font ZED.CHR "));
    EXPECT_EQ(ff.fonts.label_font_slot, 1);  // the label font never changes

    FontFolder empty;
    empty.fonts.list_stroke_fonts(empty.dir.path);
    ScriptedChooser unused;
    EXPECT_EQ(empty.fonts.choose_font(unused), 1);
    // With no fonts listed the dialog is never opened.
    EXPECT_TRUE(empty.reporter.has("prompt", "No Fonts File to Load!"));
    EXPECT_EQ(unused.calls, 0);
}

// --- The fonts the build installs -------------------------------------------------------

TEST(InstalledStrokeFontsTest, EveryShippedFontReadsBackAndLittleIsTheDefault) {
    const std::filesystem::path data = KES_DATA_DIR;
    ASSERT_TRUE(std::filesystem::exists(data / "LITTLE.CHR")) << "build the kes_data target first";
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(data)) {
        // Only the upper-case extension is counted.
        if (e.path().extension() != ".CHR") continue;
        ++count;
        std::string why;
        auto bytes = read_file(e.path(), kSettingsFileBytes);
        ASSERT_TRUE(bytes);
        auto f = parse_stroke_font(*bytes, &why);
        ASSERT_TRUE(f) << e.path() << ": " << why;
        // Each font covers 0x20 to 0xFF: 224 glyphs.
        EXPECT_EQ(f->first, 0x20) << e.path();
        EXPECT_EQ(f->count, 0x100 - 0x20) << e.path();
        EXPECT_GT(f->cap_height, 0) << e.path();
        EXPECT_GT(f->advance('M'), 0) << e.path();
        EXPECT_FALSE(f->polylines('A').empty()) << e.path();
        EXPECT_TRUE(f->polylines(' ').empty()) << e.path();
        // Every printable character of Windows-1252 past ASCII has strokes; the code
        // page's gaps and the no-break space have none.
        for (int code = 0x80; code <= 0xFF; ++code) {
            const bool blank = code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D || code == 0xA0;
            EXPECT_EQ(f->polylines(static_cast<unsigned char>(code)).empty(), blank) << e.path() << " code " << code;
        }
        // A letter with a mark is its letter and more.
        for (auto [marked, base] : {std::pair{0xF6, 'o'}, {0xC4, 'A'}, {0xE9, 'e'}, {0xD1, 'N'}, {0xC7, 'C'}}) {
            const auto with = f->polylines(static_cast<unsigned char>(marked)), plain = f->polylines(base);
            EXPECT_GT(with.size(), plain.size()) << e.path() << " code " << marked;
            // The marked letter's polylines begin with the plain letter's, in the same order.
            EXPECT_TRUE(std::equal(plain.begin(), plain.end(), with.begin())) << e.path() << " code " << marked;
            EXPECT_EQ(f->advance(static_cast<unsigned char>(marked)), f->advance(base)) << e.path();
        }
        EXPECT_EQ(bytes->substr(0, 4), "PK\x08\x08") << e.path();
        EXPECT_EQ((*bytes)[128], '+') << e.path();
    }
    EXPECT_GE(count, 4);
    // The notice file must ship beside the fonts and keep its attribution text.
    auto notice = read_file(data / "HERSHEY-NOTICE.txt", kSettingsFileBytes);
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("The Hershey Fonts were originally created by Dr."), std::string::npos);
    EXPECT_NE(notice->find("James Hurt"), std::string::npos);

    RecordingReporter r;
    StrokeFontTable fonts(r);
    EXPECT_EQ(fonts.list_stroke_fonts(data), count);
    EXPECT_EQ(fonts.font_name(fonts.label_font_slot), "LITTLE.CHR");
    // In the installed folder `LITTLE.CHR` is both the label and the text font.
    EXPECT_EQ(fonts.text_font_slot, fonts.label_font_slot);
    const StrokeFont* little = fonts.ready_font(-1);
    ASSERT_TRUE(little);
    EXPECT_EQ(little->cap_height, 21);
    // 'H' stands on the baseline and reaches the cap height.
    int lo = 100, hi = -100;
    for (const auto& pl : little->polylines('H'))
        for (const FontPoint& p : pl) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 21);
    // At height 1 the width is the advance over the cap height of 21.
    EXPECT_NEAR(fonts.font_text_width("H", 1.0, -1), little->advance('H') / 21.0, 1e-12);
    EXPECT_TRUE(r.events.empty());
}

}  // namespace
}  // namespace kes
