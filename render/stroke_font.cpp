/*
 * Reads stroke fonts from the bytes of "*.CHR" files, turns text into glyph codes and glyph codes
 * into world lines, and keeps the slot table that lists font files and loads each on first use.
 * Text is decoded one glyph code at a time by next_glyph_code, and the font, table and metrics
 * paths all go through it, so widths and drawn strokes agree. A parsed StrokeFont holds each
 * glyph's byte pairs up to its end pair, and draw_glyph and polylines both read those pairs. Slots
 * share a font through shared_ptr when one falls back to the label font, so unloading must reset
 * every sharer.
 */
#include "render/stroke_font.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <optional>
#include <system_error>

#include "platform/paths.h"
#include "platform/reporting.h"
#include "platform/text_file.h"

namespace kes {

namespace {

constexpr size_t kHeaderSize = 144;  // text header, then the 16-byte font header
constexpr int kMaxCharacters = 256;

bool is_end_pair(std::uint8_t b1, std::uint8_t b2) { return (b1 & 0x80) == 0 && (b2 & 0x80) == 0; }
bool is_move(std::uint8_t b1, std::uint8_t b2) { return (b1 & 0x80) != 0 && (b2 & 0x80) == 0; }
bool is_draw(std::uint8_t b1, std::uint8_t b2) { return (b1 & 0x80) != 0 && (b2 & 0x80) != 0; }

int read16(std::string_view b, size_t at) {
    return static_cast<int>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}
std::int8_t read8s(std::string_view b, size_t at) { return static_cast<std::int8_t>(b[at]); }


// NaN fails v == v and gives 0; other values are clamped into the int range before rounding, so
// huge or infinite offsets cannot overflow the cast.
int to_pixel_offset(double v) {
    if (!(v == v)) return 0;
    v = std::clamp(v, -2147483647.0, 2147483647.0);
    return static_cast<int>(std::lround(v));
}

// Bytes below 0x80 and from 0xA0 up pass as they are; a byte in 0x80..0x9F passes only when
// cp1252_char maps it to something other than the byte itself.
bool is_cp1252_byte(unsigned char b) { return b < 0x80 || b >= 0xA0 || cp1252_char(b) != b; }

unsigned char cp1252_code(char32_t c) {
    const int b = cp1252_byte(c);
    return b < 0 ? '?' : static_cast<unsigned char>(b);
}

// The length of the valid UTF-8 sequence at `at` with its character, or 0.
size_t utf8_sequence(std::string_view s, size_t at, char32_t& c) {
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4,
    // and any other lead is rejected; e.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    const auto b = static_cast<unsigned char>(s[at]);
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || at + n > s.size()) return 0;
    c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[at + k]);
        if ((t >> 6) != 2) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    // The smallest code point each length may carry, so overlong forms fail: C0 80 decodes to 0,
    // below 0x80, and returns 0; surrogates and values past 0x10FFFF fail too.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

unsigned char next_glyph_code(std::string_view text, size_t& at) {
    char32_t c = 0;
    const size_t n = utf8_sequence(text, at, c);
    // A byte that starts no valid sequence is consumed alone and shown as its own Windows-1252
    // character, or '?' when it has none; advancing by one keeps the loop moving on any input.
    if (n == 0) {
        const auto b = static_cast<unsigned char>(text[at++]);
        return is_cp1252_byte(b) ? b : '?';
    }
    at += n;
    return cp1252_code(c);
}

std::string_view screen_text(std::string_view text) {
    size_t at = 0;
    // Counts glyphs, not bytes: a two-byte UTF-8 character uses one of the kScreenTextLimit
    // characters, and the cut never splits a sequence.
    for (size_t n = 0; n < kScreenTextLimit && at < text.size(); ++n) next_glyph_code(text, at);
    return text.substr(0, at);
}

const StrokeGlyph* StrokeFont::glyph(unsigned char code) const {
    // The first code is a byte like the codes, whatever sign the header's byte has.
    const int i = code - static_cast<std::uint8_t>(first);
    // E.g. a first byte of 0x20 puts 'A' (65) at index 33; codes below the first or at or past
    // count have no glyph, and the size check covers a glyph vector shorter than count.
    if (i < 0 || i >= count) return nullptr;
    return static_cast<size_t>(i) < glyphs.size() ? &glyphs[static_cast<size_t>(i)] : nullptr;
}

const StrokeGlyph* StrokeFont::shown_glyph(unsigned char code) const {
    const StrokeGlyph* g = glyph(code);
    return g ? g : glyph('?');
}

int StrokeFont::advance(unsigned char code) const {
    const StrokeGlyph* g = shown_glyph(code);
    return g ? g->advance : 0;
}

int StrokeFont::text_advance(std::string_view text) const {
    int sum = 0;
    for (size_t at = 0; at < text.size();) sum += advance(next_glyph_code(text, at));
    return sum;
}

std::vector<FontPolyline> StrokeFont::polylines(unsigned char code) const {
    std::vector<FontPolyline> out;
    const StrokeGlyph* g = glyph(code);
    if (!g) return out;
    FontPoint cur{0, 0};
    FontPolyline line;
    // A polyline of one point (a move with no draw after it) is dropped, so only drawable lines
    // are returned.
    auto flush = [&] {
        if (line.size() >= 2) out.push_back(std::move(line));
        line.clear();
    };
    for (size_t i = 0; i + 1 < g->strokes.size(); i += 2) {
        std::uint8_t b1 = g->strokes[i], b2 = g->strokes[i + 1];
        // A pair with the high bit only on the second byte is neither move nor draw and is
        // skipped.
        if (is_end_pair(b1, b2)) break;
        FontPoint p{stroke_coordinate(b1), stroke_coordinate(b2)};
        if (is_move(b1, b2)) {
            flush();
            line.push_back(p);
            cur = p;
        } else if (is_draw(b1, b2)) {
            // A draw with no open line starts from the pen position, which is the origin before
            // any move.
            if (line.empty()) line.push_back(cur);
            line.push_back(p);
            cur = p;
        }
    }
    flush();
    return out;
}

int stroke_coordinate(std::uint8_t b) {
    // Bit 6 is the sign of the 7-bit value: 0x05 gives 5, 0x7F gives 0x3F - 64 = -1.
    int v = b & 0x7F;
    return (v & 0x40) ? (v & 0x3F) - 64 : v;
}

std::unique_ptr<StrokeFont> parse_stroke_font(std::string_view b, std::string* why) {
    auto refuse = [&](std::string reason) -> std::unique_ptr<StrokeFont> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    if (b.size() < kHeaderSize) return refuse("the file is too short for a font header");
    auto font = std::make_unique<StrokeFont>();
    // Read as a signed 16-bit value, so a count with the top bit set is negative and refused.
    int count = static_cast<std::int16_t>(read16(b, 129));
    if (count < 1 || count > kMaxCharacters) return refuse(strprintf("character count %d is out of range", count));
    font->count = static_cast<std::int16_t>(count);
    font->first = read8s(b, 132);
    const size_t n = static_cast<size_t>(count);
    // The strokes are read in sequence right after the tables, so they must start there.
    if (read16(b, 133) != static_cast<int>(16 + 3 * n))
        return refuse("the stroke data is not where the header says");
    font->cap_height = read8s(b, 136);
    font->baseline = read8s(b, 137);
    font->descender = read8s(b, 138);
    // Refused because its inverse is the scale of every glyph drawn.
    if (font->cap_height == 0) return refuse("its cap height is 0");
    font->inv_cap_x = 1.0 / font->cap_height;
    font->inv_cap_y = font->inv_cap_x;
    const size_t strokes_at = kHeaderSize + 3 * n;
    if (b.size() < strokes_at) return refuse("the character tables are cut short");
    const size_t data_size = b.size() - strokes_at;

    // The tables follow the header: count 16-bit offsets, then count one-byte advances, then the
    // stroke data at kHeaderSize + 3 * count.
    font->glyphs.resize(n);
    for (size_t i = 0; i < n; ++i) {
        font->glyphs[i].offset = static_cast<std::uint16_t>(read16(b, kHeaderSize + 2 * i));
        font->glyphs[i].advance = read8s(b, kHeaderSize + 2 * n + i);
    }
    size_t pos = 0;  // into the stroke data
    for (size_t i = 0; i < n; ++i) {
        StrokeGlyph& g = font->glyphs[i];
        // A later glyph with offset 0 gets only an end pair, so it draws nothing but still has its
        // advance.
        if (i > 0 && g.offset == 0) {  // no strokes in the file
            g.strokes = {0, 0};
            continue;
        }
        // Each stroke list must start exactly where the previous one ended: if glyph 0 holds three
        // pairs including its end pair, pos is 6 and the next glyph with strokes must have offset
        // 6.
        if (g.offset != pos)
            return refuse(strprintf("the strokes of character %d are not where its offset says", static_cast<int>(i)));
        for (;;) {
            if (pos + 2 > data_size)
                return refuse(strprintf("the strokes of character %d are cut short", static_cast<int>(i)));
            std::uint8_t b1 = static_cast<std::uint8_t>(b[strokes_at + pos]);
            std::uint8_t b2 = static_cast<std::uint8_t>(b[strokes_at + pos + 1]);
            g.strokes.push_back(b1);
            g.strokes.push_back(b2);
            pos += 2;
            // The end pair is stored too, so every parsed glyph's list ends with one.
            if (is_end_pair(b1, b2)) break;
        }
    }
    return font;
}

std::unique_ptr<StrokeFont> read_stroke_font(const std::filesystem::path& file, Reporter& r, std::string* why) {
    if (file.empty() || file.filename().empty()) {
        r.refuse("Error: attempt to open no-name font.", Shown::message);
        if (why) *why = "no file name";
        return nullptr;
    }
    try {
        std::optional<std::string> bytes = read_file(file, kSettingsFileBytes);
        if (!bytes) {
            if (why) *why = "the file cannot be read";
            return nullptr;
        }
        return parse_stroke_font(*bytes, why);
    } catch (const std::bad_alloc&) {
        out_of_memory(r);
        if (why) *why = "out of memory";
        return nullptr;
    }
}

double draw_glyph(StrokeSink& out, const StrokeFont& font, unsigned char code, double x, double y, double angle,
                  double height, double width, double k) {
    const StrokeGlyph* g = font.shown_glyph(code);
    if (!g) return 0.0;
    const double ca = std::cos(angle);
    const double sa = std::sin(angle);
    // The pen starts at the anchor, so a list that begins with a draw stays on the glyph.
    double cx = x, cy = y;
    for (size_t i = 0; i + 1 < g->strokes.size(); i += 2) {
        std::uint8_t b1 = g->strokes[i], b2 = g->strokes[i + 1];
        if (is_end_pair(b1, b2)) break;
        bool move = is_move(b1, b2);
        if (!move && !is_draw(b1, b2)) continue;
        double vx = width * stroke_coordinate(b1);
        double vy = height * stroke_coordinate(b2);
        // The glyph point is scaled by width and height, turned by angle, and scaled by k; a
        // coordinate equal to the cap height thus lands width (or height) world units from the
        // anchor.
        double qx = x + k * (ca * vx - sa * vy);
        double qy = y + k * (sa * vx + ca * vy);
        if (!move) out.stroke_line(cx, cy, qx, qy);
        cx = qx;
        cy = qy;
    }
    // The advance in font units scaled the same way along the baseline, so the caller's next glyph
    // starts there.
    return g->advance * k * width;
}

StrokeFontTable::StrokeFontTable(Reporter& r) : reporter_(r) {}

int StrokeFontTable::list_stroke_fonts(const std::filesystem::path& folder) {
    // Resets everything first, so any slot number and any loaded font from an earlier listing are
    // gone.
    slots_.clear();
    folder_ = folder;
    text_font_slot = 0;
    label_font_slot = 0;

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // A folder that cannot be opened or read ends the loop without error, and the empty list leads
    // to the warning below.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        if (has_extension(it->path(), ".chr")) files.push_back(it->path());
    }
    // By name, ignoring case, so the same fifteen win whatever order the folder lists them in.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        std::string na = a.filename().string(), nb = b.filename().string();
        std::string ua = to_upper(na), ub = to_upper(nb);
        return ua != ub ? ua < ub : na < nb;
    });
    for (const auto& f : files) {
        // Stops at kFontSlotCount slots after sorting, so the earliest names in the case-blind
        // order are kept.
        if (listed() == kFontSlotCount) break;
        std::string name = to_upper(f.filename().string());
        // Drawings name fonts in upper case; "a.chr" beside "A.CHR" would be the same font.
        bool taken = std::any_of(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.name == name; });
        if (taken) continue;
        slots_.push_back(Slot{name, f, nullptr, 0});
    }
    if (slots_.empty()) {
        // Said with the folder: a mistyped KESTRUNE_INSTALL_DIR is otherwise a riddle (the
        // tool-button pictures and the help live there too).
        if (std::string missing = missing_install_folder_warning(folder); !missing.empty())
            reporter_.show_message("Warning: " + missing);
        else
            reporter_.show_message("Warning: No font files (*.chr) found in " + folder.string() +
                                   ".  Can't draw text!!");
        return 0;
    }
    // Without the default font both program-wide slots stay 0, the first listed font.
    for (int i = 0; i < listed(); ++i)
        if (iequals(slots_[static_cast<size_t>(i)].name, kDefaultFontName)) {
            text_font_slot = label_font_slot = i;
            break;
        }
    return listed();
}

const StrokeFont* StrokeFontTable::load_font_by_name(std::string_view name) {
    for (Slot& s : slots_) {
        if (s.name != name) continue;
        if (s.font) return s.font.get();
        // A file that failed once is not read again on every draw, which would repeat the warning;
        // unload_font clears the flag.
        if (s.load_failed) return nullptr;
        std::string why;
        std::unique_ptr<StrokeFont> f = read_stroke_font(s.file, reporter_, &why);
        if (!f) {
            s.load_failed = 1;
            reporter_.warn(strprintf("Can't load font %s: %s", s.name.c_str(), why.c_str()));
            return nullptr;
        }
        s.font = std::move(f);
        return s.font.get();
    }
    return nullptr;
}

int StrokeFontTable::ensure_font(int slot) {
    slot = resolve(slot);
    if (!valid(slot)) {
        // A slot number that names no listed font (an old drawing, no fonts at all).
        return slot != label_font_slot && valid(label_font_slot) ? ensure_font(label_font_slot) : 0;
    }
    Slot& s = slots_[static_cast<size_t>(slot)];
    if (s.font) return 1;
    if (load_font_by_name(s.name)) return 1;
    if (slot == label_font_slot || !valid(label_font_slot)) return 0;
    Slot& label = slots_[static_cast<size_t>(label_font_slot)];
    if (!label.font && !load_font_by_name(label.name)) return 0;
    // The slot shares the label font's pointer, so later draws find it loaded without trying its
    // own file again.
    s.font = label.font;
    return 1;
}

const StrokeFont* StrokeFontTable::ready_font(int slot) {
    if (!ensure_font(slot)) return nullptr;
    // ensure_font does not return which slot it settled on, so the same resolution is repeated
    // here: -1 and unlisted slots fall to the label font.
    slot = resolve(slot);
    if (!valid(slot)) slot = label_font_slot;
    return valid(slot) ? slots_[static_cast<size_t>(slot)].font.get() : nullptr;
}

int StrokeFontTable::font_index(std::string_view name) {
    for (int i = 0; i < listed(); ++i) {
        Slot& s = slots_[static_cast<size_t>(i)];
        if (s.name != name) continue;
        if (!s.font) load_font_by_name(s.name);
        return i;
    }
    return -1;
}

std::string StrokeFontTable::font_name(int slot) const {
    return valid(slot) ? slots_[static_cast<size_t>(slot)].name : std::string();
}

double StrokeFontTable::font_text_width(std::string_view text, double height, int slot) {
    const StrokeFont* f = ready_font(slot);
    if (!f) return 0.0;
    return f->text_advance(text) * height * f->inv_cap_x;
}

int StrokeFontTable::unload_font(int slot) {
    if (slot < 0 || slot >= kFontSlotCount) return -1;
    if (!valid(slot)) return 0;
    Slot& s = slots_[static_cast<size_t>(slot)];
    s.load_failed = 0;
    if (!s.font) return 0;
    std::shared_ptr<const StrokeFont> f = s.font;
    // Compares pointers, so slots that took the label font as fallback lose it too, and the next
    // ensure_font tries their own files again.
    for (Slot& other : slots_)
        if (other.font == f) other.font.reset();
    return 1;
}

void StrokeFontTable::unload_all() {
    for (int i = 0; i < listed(); ++i) unload_font(i);
}

int StrokeFontTable::choose_font(FileChooser& chooser) {
    if (slots_.empty()) {
        reporter_.show_prompt("No Fonts File to Load!");
        return 1;
    }
    reporter_.show_prompt("Enter font name:");
    std::optional<std::filesystem::path> chosen = chooser.choose_open_file("Font File (*.chr)|*.CHR", "CHR", folder_);
    if (!chosen || chosen->empty()) {
        reporter_.show_prompt("No font file selected.");
        return 1;
    }
    std::string path = chosen->string();
    // Keeps the part after the last '/', '\\' or ':', upper-cased, to match slot names however the
    // chooser writes the path.
    size_t cut = path.find_last_of("/\\:");
    std::string name = to_upper(cut == std::string::npos ? path : path.substr(cut + 1));
    for (int i = 0; i < listed(); ++i) {
        Slot& s = slots_[static_cast<size_t>(i)];
        if (!iequals(s.name, name)) continue;
        if (!s.font && !load_font_by_name(s.name)) {
            reporter_.refuse(strprintf("Can't load font %s ", name.c_str()), Shown::message);
            return 1;
        }
        // The loop goes on past a match; with no matching slot nothing changes and 12 is still
        // returned.
        text_font_slot = i;
    }
    return 12;
}

bool StrokeFontTable::draw_text(StrokeSink& out, std::string_view text, double x, double y, double angle,
                                double height, double width, int slot) {
    const StrokeFont* f = ready_font(slot);
    if (!f) return false;
    const double ca = std::cos(angle);
    const double sa = std::sin(angle);
    double d = 0.0;
    for (size_t at = 0; at < text.size();) {
        const unsigned char code = next_glyph_code(text, at);
        // d is the distance along the baseline so far, so each glyph's anchor moves along the
        // text's angle.
        d += kes::draw_glyph(out, *f, code, x + d * ca, y + d * sa, angle, height, width, f->inv_cap_x);
    }
    return true;
}

double StrokeFontTable::draw_glyph(StrokeSink& out, unsigned char code, double x, double y, double angle,
                                   double height, double width, int slot) {
    const StrokeFont* f = ready_font(slot);
    return f ? kes::draw_glyph(out, *f, code, x, y, angle, height, width, f->inv_cap_x) : 0.0;
}

TextBoxOffsets StrokeFontTable::text_box_offsets(std::string_view text, double angle, double height, double width,
                                                 int slot, double scale, const UiTextWidth& ui_width) {
    double l = 0.0;
    if (const StrokeFont* f = ready_font(slot)) {
        // Font units times scale * width / cap height give pixels along the baseline.
        l = f->text_advance(text) * (scale * width * f->inv_cap_x);
    } else if (ui_width) {
        int w_width = ui_width("W");
        l = ui_width(text);
        // Without a font the main window's width is scaled so a "W" spans scale * width pixels;
        // when "W" measures 0 the width stays unscaled.
        if (w_width > 0) l *= scale * width / w_width;
    }
    return text_box_corners(l, height * scale, angle);
}

TextBoxOffsets text_box_corners(double l, double hh, double angle) {
    TextBoxOffsets box;
    // The angle is negated because pixel y grows down: at angle 0, l = 100 and hh = 20 give
    // baseline_end (100, 0), diagonal (100, -20) and up (0, -20).
    box.baseline_end = {to_pixel_offset(l * std::cos(-angle)), to_pixel_offset(l * std::sin(-angle))};
    const double diag = std::sqrt(l * l + hh * hh);
    const double diag_angle = std::atan2(-hh, l) - angle;
    box.diagonal = {to_pixel_offset(diag * std::cos(diag_angle)), to_pixel_offset(diag * std::sin(diag_angle))};
    const double up_angle = -angle - std::numbers::pi / 2.0;
    box.up = {to_pixel_offset(hh * std::cos(up_angle)), to_pixel_offset(hh * std::sin(up_angle))};
    box.origin = {0, 0};
    return box;
}

bool StrokeFontTable::has_font(int slot) const { return valid(slot) && slots_[static_cast<size_t>(slot)].font; }

bool StrokeFontTable::load_failed(int slot) const {
    return valid(slot) && slots_[static_cast<size_t>(slot)].load_failed != 0;
}

double StrokeFontMetrics::text_width(std::string_view text, std::string_view font, double height) const {
    // font_index gives -1 for an unlisted name, and ready_font takes -1 as the label font, so such
    // text is measured with it.
    return fonts_.font_text_width(text, height, fonts_.font_index(font));
}

}  // namespace kes
