/*
 * Supplies the render tests with stroke fonts built in memory, a device that captures world
 * primitives without a canvas, and a root wired to a recording screen. encode_font produces the
 * bytes, write_file_bytes puts them in a test directory, and a font table then lists that
 * directory. WorldDevice and RenderRoot each build a MyFormGraphics from a root's view, with
 * RenderRoot also passing its font table. The comparison helpers check XY values within a
 * tolerance.
 */
#pragma once
// Shared pieces of the device, renderer and dimension tests: a tiny stroke-font writer,
// a device that records what it is asked to draw in world coordinates, and a root with
// a recording screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/object.h"
#include "model/point.h"
#include "platform/recording_canvas.h"
#include "platform/reporting.h"
#include "render/draw_root.h"
#include "render/form_graphics.h"
#include "test_dir.h"

namespace kes::testing {

// --- fonts ----------------------------------------------------------------------------

struct GlyphDef {
    // The table is indexed as code − ' ', so the code must fall within the font's first count
    // codes.
    char code;
    int advance;
    std::vector<std::pair<int, int>> draws;  // a move to the first point, draws to the rest
};

// A font of first code ' ' and the given glyphs; characters not listed have no strokes.
inline std::string encode_font(const std::vector<GlyphDef>& glyphs, int cap = 10, int count = 96) {
    std::vector<const GlyphDef*> by_code(static_cast<size_t>(count), nullptr);
    for (const GlyphDef& g : glyphs) by_code[static_cast<size_t>(g.code - ' ')] = &g;
    std::string out(144 + 3 * static_cast<size_t>(count), '\0');
    out.replace(0, 8, "PK\x08\x08" "BGI ");
    out[128] = '+';
    out[129] = static_cast<char>(count & 0xFF);
    out[130] = static_cast<char>(count >> 8);
    out[132] = ' ';
    out[133] = static_cast<char>((16 + 3 * count) & 0xFF);
    out[134] = static_cast<char>((16 + 3 * count) >> 8);
    out[136] = static_cast<char>(cap);
    std::string strokes;
    // Bit 7 is the flag and the low 7 bits the value. Each x byte carries 1; the first point's y
    // byte carries 0 for a move, and later y bytes carry 1 for a draw.
    auto byte = [](int op, int v) { return static_cast<char>((op << 7) | (v & 0x7F)); };
    for (int i = 0; i < count; ++i) {
        const GlyphDef* g = by_code[static_cast<size_t>(i)];
        int off = static_cast<int>(strokes.size());
        out[144 + 2 * static_cast<size_t>(i)] = static_cast<char>(off & 0xFF);
        out[145 + 2 * static_cast<size_t>(i)] = static_cast<char>(off >> 8);
        // Characters without a glyph still advance 5.
        out[144 + 2 * static_cast<size_t>(count) + static_cast<size_t>(i)] = static_cast<char>(g ? g->advance : 5);
        if (g)
            for (size_t k = 0; k < g->draws.size(); ++k) {
                strokes += byte(1, g->draws[k].first);
                strokes += byte(k == 0 ? 0 : 1, g->draws[k].second);
            }
        // Two zero bytes end every glyph, so an unlisted glyph is just the end mark.
        strokes += std::string(2, '\0');
    }
    return out + strokes;
}

// "I" a bar, "%" a slash, "-" a dash: one line each, advance 10 at cap 10.
inline std::string bar_font() {
    return encode_font({{'I', 10, {{0, 0}, {0, 10}}}, {'%', 10, {{0, 0}, {10, 10}}}, {'-', 10, {{0, 5}, {10, 5}}}});
}

// Binary mode writes the zero bytes unchanged, and an existing file is replaced.
inline void write_file_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// --- a device that records world primitives, as the file writers see them -------------

struct WorldLine {
    double x1, y1, x2, y2;
    int colour;
    bool xor_mode;
};
struct WorldText {
    double x, y, angle, height, width;
    int mode, slot;
    std::string text;
    int colour;
};

// With no canvas the base draws nothing. These overrides record each call in world coordinates,
// with the colour, XOR mode or fill in force at the time.
class WorldDevice : public MyFormGraphics {
public:
    WorldDevice(const DrawView& v, StrokeFontTable* fonts = nullptr) : MyFormGraphics(v, nullptr, fonts) {}
    std::string name() const override { return "WorldDevice"; }
    void line(double x1, double y1, double x2, double y2) override {
        lines.push_back({x1, y1, x2, y2, color(), xor_mode()});
    }
    void polygon(std::span<const XY> pts) override {
        polygons.emplace_back(pts.begin(), pts.end());
        // Parallel to polygons, one fill per polygon.
        polygon_fills.push_back(fill_style());
    }
    void text(double x, double y, double angle, double h, double w, int mode, int slot, std::string_view t) override {
        texts.push_back({x, y, angle, h, w, mode, slot, std::string(t), color()});
    }
    void vertex_dot(const point* p) override { dots.push_back(p->xy()); }

    std::vector<WorldLine> lines;
    std::vector<std::vector<XY>> polygons;
    std::vector<int> polygon_fills;
    std::vector<WorldText> texts;
    std::vector<XY> dots;
    void clear() {
        lines.clear();
        polygons.clear();
        polygon_fills.clear();
        texts.clear();
        dots.clear();
    }
};

// --- a root with a screen on a recording canvas -----------------------------------------

struct RenderRoot {
    RecordingReporter reporter;
    DrawRoot root{reporter};
    RecordingCanvas canvas{400, 300};
    MyFormGraphics screen{root.view, &canvas, &root.fonts};

    RenderRoot() {
        root.view.right = 400;
        root.view.bottom = 300;
        root.view.screen = &screen;
    }
    // The screen member is destroyed before root, so the view's pointer to it is cleared first.
    ~RenderRoot() { root.view.screen = nullptr; }

    // Only the last point takes last_kind, so passing kPointOpen ends an open line.
    object* outline(const std::vector<XY>& pts, char last_kind = kPointVertex) {
        object* o = append_new_object(root.drawing, kClassOutline);
        for (size_t i = 0; i < pts.size(); ++i)
            add_point(o, pts[i].x, pts[i].y, i + 1 == pts.size() ? last_kind : static_cast<char>(kPointVertex));
        return o;
    }
    std::vector<RecordingCanvas::Op> lines() const { return canvas.of_kind(RecordingCanvas::Kind::line); }
};

inline void expect_xy(XY got, XY want, const std::string& what, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

// The size ASSERT returns from this helper on a mismatch, so the loop never indexes past either
// list.
inline void expect_points(const std::vector<XY>& got, const std::vector<XY>& want, const std::string& what,
                          double tol = 1e-12) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) expect_xy(got[i], want[i], what + " entry " + std::to_string(i), tol);
}

}  // namespace kes::testing
