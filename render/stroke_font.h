#pragma once
// Stroke fonts: every text of a drawing is made of lines from "*.CHR" stroke-font files,
// so text scales, rotates and plots like the rest of the line work.
//
// The table has 15 slots listed from the install folder at start-up; a font is read on
// first use. Two slots are program-wide: the text font (new text objects, the font
// command) and the label font (dimension texts, names, and the stand-in for any font
// that cannot be loaded).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/drawing.h"
#include "platform/canvas.h"
#include "platform/text_encoding.h"

namespace kes {

class Reporter;

inline constexpr int kFontSlotCount = 15;
// Longest text the screen and page devices draw; longer texts are cut.
inline constexpr size_t kScreenTextLimit = 87;
inline constexpr const char* kDefaultFontName = "LITTLE.CHR";


// Texts are UTF-8, or bytes of Windows-1252 in older drawings. The glyph of a character
// is its Windows-1252 byte: each byte that is no part of valid UTF-8 stands for its own
// Windows-1252 character, and a character the code page lacks is shown as "?".
unsigned char next_glyph_code(std::string_view text, size_t& at);
// The first kScreenTextLimit characters of a text: the part that the devices draw.
std::string_view screen_text(std::string_view text);

// A point of a glyph in font units: x from the pen position, y up from the baseline.
struct FontPoint {
    int x = 0;
    int y = 0;
    bool operator==(const FontPoint&) const = default;
};
using FontPolyline = std::vector<FontPoint>;

struct StrokeGlyph {
    std::uint16_t offset = 0;  // into the file's stroke data
    std::int8_t advance = 0;   // font units
    // Byte pairs as in the file; the end pair is always the last.
    std::vector<std::uint8_t> strokes;
};

struct StrokeFont {
    std::int16_t count = 0;
    std::int8_t first = 0;
    std::int8_t cap_height = 0;  // baseline to the top of a capital, font units; never 0
    std::int8_t baseline = 0;
    std::int8_t descender = 0;
    double inv_cap_x = 0.0;  // both 1 / cap height
    double inv_cap_y = 0.0;
    std::vector<StrokeGlyph> glyphs;

    // The glyph of a Windows-1252 code, null when the font has none.
    const StrokeGlyph* glyph(unsigned char code) const;
    // The glyph drawn for the code: its own, else the font's "?".
    const StrokeGlyph* shown_glyph(unsigned char code) const;
    int advance(unsigned char code) const;
    int text_advance(std::string_view text) const;
    // The glyph's strokes as polylines in font units (single points left out).
    std::vector<FontPolyline> polylines(unsigned char code) const;
};

// Decodes a 7-bit two's-complement stroke coordinate (bit 7, the operation, ignored).
int stroke_coordinate(std::uint8_t b);

// Reads a font from the bytes of a file. Null with the reason in `why` when the data is
// not a usable font: too short, a character count outside 1..256, a cap height of 0,
// stroke data not where the header puts it, or a stroke list cut short.
std::unique_ptr<StrokeFont> parse_stroke_font(std::string_view bytes, std::string* why = nullptr);
// Reads a font file. An empty name is refused with a message; a missing file, an
// unreadable or a malformed one give null and the reason.
std::unique_ptr<StrokeFont> read_stroke_font(const std::filesystem::path& file, Reporter& r, std::string* why = nullptr);

// Where drawn glyphs go: lines in world coordinates. The output device implements it.
class StrokeSink {
public:
    virtual ~StrokeSink() = default;
    virtual void stroke_line(double x1, double y1, double x2, double y2) = 0;
};

// Draws one character (a Windows-1252 code) with its baseline-left point at (x, y),
// turned by `angle` (radians), `height` and `width` the world sizes of the cap height
// across and along the baseline; k is 1 / cap height. Returns the advance in world
// units, 0 when the font has neither the character's glyph nor a "?".
double draw_glyph(StrokeSink& out, const StrokeFont& font, unsigned char code, double x, double y, double angle,
                  double height, double width, double k);

// The width of a text in the main window's own font, for boxes drawn without a font.
using UiTextWidth = std::function<int(std::string_view)>;

// Pixel offsets of a text's box corners from its anchor pixel (y down).
struct TextBoxOffsets {
    PixelPoint up;            // top of the height above the anchor
    PixelPoint diagonal;      // the corner opposite the anchor
    PixelPoint baseline_end;  // end of the baseline
    PixelPoint origin;        // the anchor itself, (0, 0)
};

// The corners of a box `l` pixels long and `hh` high, turned by `angle`.
TextBoxOffsets text_box_corners(double l, double hh, double angle);

class StrokeFontTable {
public:
    explicit StrokeFontTable(Reporter& r);
    StrokeFontTable(const StrokeFontTable&) = delete;
    StrokeFontTable& operator=(const StrokeFontTable&) = delete;

    // Clears the slots and lists the "*.CHR" files of the folder (any case, by name,
    // at most 15). Both program-wide slots become "LITTLE.CHR", else slot 0. Returns
    // the number listed; with none a warning says that no text can be drawn.
    int list_stroke_fonts(const std::filesystem::path& folder);

    // The listed font of that exact name, read when not yet loaded; null when there is
    // none or its file failed to load (not retried until unload_font).
    const StrokeFont* load_font_by_name(std::string_view name);
    // 1 when the slot (-1: the label font) has a font afterwards: its own, or else the
    // label font's, shared; 0 when not even the label font can be loaded.
    int ensure_font(int slot);
    // The slot's font after ensure_font, or null.
    const StrokeFont* ready_font(int slot);
    // The first slot of that exact name (its font loaded once when missing), or -1.
    int font_index(std::string_view name);
    // The slot's file name; empty for a slot that is not listed.
    std::string font_name(int slot) const;
    // World width of a text at a height; 0 when no font can be made ready.
    double font_text_width(std::string_view text, double height, int slot);
    // Frees the slot's font and every slot sharing it; clears its load-failed flag.
    // -1 for a slot outside 0..14, 0 when it has no name or no font, else 1.
    int unload_font(int slot);
    void unload_all();

    // The font command: picks a listed font file as the text font. 1 when there are no
    // fonts, the dialog is cancelled or the font cannot be loaded; else 12.
    int choose_font(FileChooser& chooser);

    // Glyph text (the device's modes 0 and 3) starting at the anchor; false when no
    // font can be made ready, and the caller shows the box instead.
    bool draw_text(StrokeSink& out, std::string_view text, double x, double y, double angle, double height,
                   double width, int slot);
    double draw_glyph(StrokeSink& out, unsigned char code, double x, double y, double angle, double height,
                      double width, int slot);

    // Corners of a text's box in pixels at view scale s. Without a font the box is as
    // wide as the text in the main window's font, scaled so that a "W" is s * width.
    TextBoxOffsets text_box_offsets(std::string_view text, double angle, double height, double width, int slot,
                                    double scale, const UiTextWidth& ui_width);

    int listed() const { return static_cast<int>(slots_.size()); }
    bool has_font(int slot) const;
    bool load_failed(int slot) const;
    const std::filesystem::path& folder() const { return folder_; }

    int text_font_slot = 0;
    int label_font_slot = 0;

private:
    struct Slot {
        std::string name;             // upper case, as drawings name it
        std::filesystem::path file;   // the file as found
        std::shared_ptr<const StrokeFont> font;
        int load_failed = 0;
    };
    bool valid(int slot) const { return slot >= 0 && slot < listed(); }
    int resolve(int slot) const { return slot == -1 ? label_font_slot : slot; }

    Reporter& reporter_;
    std::filesystem::path folder_;
    std::vector<Slot> slots_;
};

// Text widths for the model's text boxes, picks and extents, from the real fonts.
// A font name that is not listed measures with the label font.
class StrokeFontMetrics : public ITextMetrics {
public:
    explicit StrokeFontMetrics(StrokeFontTable& fonts) : fonts_(fonts) {}
    double text_width(std::string_view text, std::string_view font, double height) const override;

private:
    StrokeFontTable& fonts_;
};

}  // namespace kes
