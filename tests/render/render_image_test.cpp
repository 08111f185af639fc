// Whole pictures through the image canvas: the XOR erase guarantee and golden images of a
// small drawing with every object kind, notch, text, dimension and graded point.
#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>
#include <memory>

#include "golden_image.h"
#include "model/groups.h"
#include "model/symbols.h"
#include "render_fixture.h"
#include "render/renderer.h"
#include "render/stroke_font.h"

namespace kes {
namespace {

using namespace kes::testing;
using Kind = RecordingCanvas::Kind;

constexpr int kWidth = 280, kHeight = 240;
constexpr double kScale = 20.0;

// A drawing with one of everything, on a black background as the screen shows it.
class Scene {
public:
    RecordingReporter reporter;
    DrawRoot root{reporter};

    Scene() {
        root.fonts.list_stroke_fonts(KES_DATA_DIR);
        root.view.set_scale(kScale);
        root.view.origin_x = -0.5;
        root.view.origin_y = -2.0;
        root.view.right = kWidth;
        root.view.bottom = kHeight;
        ProgramState& s = root.state;
        s.settings.arrows_on = 0;
        s.settings.units = kUnitsInches;
        Drawing& d = root.drawing;

        // A piece with a notch of each type along its edges, counter-clockwise.
        piece = outline({{1, 1}, {3, 1}, {5, 1}, {5, 3}, {5, 5}, {3, 5}, {1, 5}, {1, 3}});
        const int notches[] = {0, kNotchSingle, 0, kNotchDouble, 0, kNotchTab, 0, kNotchWideTab};
        int i = 0;
        for (point* p = piece->first_point(); p; p = p->next, ++i)
            if (notches[i]) set_notch(piece, p, notches[i]);
        piece->data()->set_colour(14);
        point* graded = nth(piece, 4);
        graded->data->set_name("P1", reporter);
        graded->data->new_arrow(0.6, 0.6, "", reporter);

        // An arc piece with a buttonhole, hatched.
        arc = outline({{7, 1}, {10, 1}, {10, 4}, {7, 4}});
        arc->first_point()->data->set_kind(kPointArcStart);
        arc->first_point()->next->data->set_kind(kPointCorner);
        set_notch(arc, nth(arc, 2), kNotchButtonhole);
        arc->data()->set_colour(10);
        arc->data()->set_fill_pattern(2);

        // A dashed open line and a zero-length grading arrow (a tack).
        object* open = outline({{1, 7}, {5, 7}, {5, 9}}, kPointOpen);
        open->data()->set_line_type(1);
        open->data()->set_colour(11);
        open->first_point()->data->new_arrow(0, 0, "T", reporter);

        text = append_new_object(d, kClassText);
        add_point(text, 6.5, 6, kPointVertex);
        text->data()->set_text("Kes 50%");
        text->data()->set_height(0.6);
        text->data()->set_colour(15);

        dimension = append_new_object(d, kClassOutline);
        dimension->data()->set_kind(kKindDimension);
        dimension->data()->set_dimension_type('H');
        for (XY p : std::vector<XY>{{1, 1}, {5, 1}, {3, -0.5}}) add_point(dimension, p.x, p.y, kPointVertex);
        dimension->data()->set_colour(12);

        block* def = new_symbol_def(d);
        object* member = alloc_object(d, kClassOutline);
        for (XY p : std::vector<XY>{{0, 0}, {1.5, 0}, {0, 1}}) add_point(member, p.x, p.y, kPointVertex);
        def->append(member);
        object* ins = append_new_object(d, kClassOutline);
        ins->data()->set_kind(kKindInsert);
        add_point(ins, 10, 7, kPointInsert);
        auto rec = std::make_unique<instance_data>();
        rec->definition = def;
        rec->rotation = 0.5;
        ins->data()->set_insertion(std::move(rec));
        ins->data()->set_colour(13);
    }

    object* outline(const std::vector<XY>& pts, char last = kPointVertex) {
        object* o = append_new_object(root.drawing, kClassOutline);
        for (size_t i = 0; i < pts.size(); ++i)
            add_point(o, pts[i].x, pts[i].y, i + 1 == pts.size() ? last : static_cast<char>(kPointVertex));
        return o;
    }
    static point* nth(object* o, int i) {
        point* p = o->first_point();
        while (i-- > 0) p = p->next;
        return p;
    }
    void draw_all(MyFormGraphics& dev, bool xor_flag) {
        for (object* o = root.drawing.first_object; o; o = o->next()) draw_object(dev, o, -2, xor_flag);
    }
    int px(double x) const { return static_cast<int>(0.5 + (x + 0.5) * kScale); }
    int py(double y) const { return static_cast<int>(kHeight - ((y + 2.0) * kScale + 0.5)); }

    object* piece = nullptr;
    object* arc = nullptr;
    object* text = nullptr;
    object* dimension = nullptr;
};

bool has_line(const std::vector<RecordingCanvas::Op>& ops, PixelPoint a, PixelPoint b) {
    return std::any_of(ops.begin(), ops.end(), [&](const RecordingCanvas::Op& op) {
        return op.kind == Kind::line && ((op.points[0] == a && op.points[1] == b) || (op.points[0] == b && op.points[1] == a));
    });
}

QByteArray bytes_of(const ImageCanvas& c) {
    const QImage& img = c.image();
    return QByteArray(reinterpret_cast<const char*>(img.constBits()), static_cast<qsizetype>(img.sizeInBytes()));
}

TEST(RenderImageTest, TheScenePicturesMatchTheirNumbers) {
    // First the numbers, through the recording canvas.
    Scene scene;
    RecordingCanvas rec(kWidth, kHeight);
    MyFormGraphics dev(scene.root.view, &rec, &scene.root.fonts);
    scene.root.view.screen = &dev;
    scene.draw_all(dev, false);
    const auto& ops = rec.ops;
    // The notched piece is one polygon with the slit going 0.25 in at (3, 1).
    const auto polys = rec.of_kind(Kind::polygon);
    ASSERT_EQ(polys.size(), 3u);  // the two pieces and the inserted triangle
    const std::vector<PixelPoint>& outline = polys[0].points;
    const PixelPoint v{scene.px(3), scene.py(1)}, tip{scene.px(3), scene.py(1.25)};
    auto at = std::find(outline.begin(), outline.end(), v);
    ASSERT_NE(at, outline.end());
    EXPECT_EQ(*(at + 1), tip);
    EXPECT_EQ(*(at + 2), v);
    EXPECT_EQ(outline.size(), 1u + 3 + 1 + 6 + 1 + 3 + 1 + 4 + 1);  // entries and the closing repeat
    EXPECT_EQ(polys[0].pen.color, palette_colour(14));
    EXPECT_EQ(polys[1].brush.style, BrushStyle::bdiagonal);  // fill 2 "LINE" is a diagonal hatch
    // The dimension's extension lines, from 0.25 beyond each point to 0.5 past the line.
    EXPECT_TRUE(has_line(ops, {scene.px(1), scene.py(0.75)}, {scene.px(1), scene.py(-1.0)}));
    EXPECT_TRUE(has_line(ops, {scene.px(5), scene.py(0.75)}, {scene.px(5), scene.py(-1.0)}));
    // The graded point's arrow, from (5, 5) to (5.6, 5.6).
    EXPECT_TRUE(has_line(ops, {scene.px(5), scene.py(5)}, {scene.px(5.6), scene.py(5.6)}));
    // Text strokes: the text object, the dimension label, the point and arrow names.
    int white = 0;
    for (const auto& op : ops) white += op.kind == Kind::line && op.pen.color == palette_colour(15);
    EXPECT_GT(white, 30);
    scene.root.view.screen = nullptr;

    // Then the pictures themselves.
    ImageCanvas image(kWidth, kHeight);
    image.clear(0x000000);
    MyFormGraphics screen(scene.root.view, &image, &scene.root.fonts);
    scene.root.view.screen = &screen;
    scene.draw_all(screen, false);
    EXPECT_TRUE(matches_golden(image, "render_scene"));

    set_show_vertices_flag(scene.root.state, true);
    scene.piece->data()->set(kFlagFirstSel);
    scene.text->data()->set(kFlagFirstSel);
    image.clear(0x000000);
    scene.draw_all(screen, false);
    EXPECT_TRUE(matches_golden(image, "render_scene_selected"));
    scene.root.view.screen = nullptr;
}

TEST(RenderImageTest, DrawingTheSameXorPictureTwiceRestoresEveryByte) {
    Scene scene;
    set_show_vertices_flag(scene.root.state, true);
    scene.nth(scene.piece, 1)->data->set(kFlagSelected | kFlagFirstSel);
    add_plaid_point(scene.arc, 8, 2);
    ImageCanvas image(kWidth, kHeight);
    image.clear(0x000000);
    MyFormGraphics screen(scene.root.view, &image, &scene.root.fonts);
    scene.root.view.screen = &screen;
    scene.draw_all(screen, false);
    const QByteArray before = bytes_of(image);

    for (bool selected : {false, true}) {
        if (selected) scene.arc->data()->set(kFlagSecondSel);
        scene.draw_all(screen, true);
        EXPECT_NE(bytes_of(image), before);
        scene.draw_all(screen, true);
        EXPECT_EQ(bytes_of(image), before) << (selected ? "selected" : "plain");
    }
    // Single-vertex rubber bands, the marker frame and a huge zoom as well.
    for (point* p = scene.piece->first_point(); p; p = p->next) p->data->clear(kFlagRender2);
    for (int pass = 0; pass < 2; ++pass) {
        for (point* p = scene.piece->first_point(); p; p = p->next) {
            draw_object(screen, scene.piece, -2, true, p);
            p->data->clear(kFlagRender2);
        }
        MarkerArea area;
        area.end_x = 8;
        draw_marker_area_frame(area, screen);
    }
    EXPECT_EQ(bytes_of(image), before);
    scene.root.view.set_scale(5e6);
    scene.draw_all(screen, true);
    scene.draw_all(screen, true);
    EXPECT_EQ(bytes_of(image), before);
    scene.root.view.screen = nullptr;
}

// A text of the pattern maker's own language on the screen: every character is painted
// in its own place, and a character outside Windows-1252 shows as "?".
TEST(RenderImageTest, EveryLetterOfATextIsPainted) {
    RecordingReporter reporter;
    DrawRoot root{reporter};
    root.fonts.list_stroke_fonts(KES_DATA_DIR);
    const StrokeFont* font = root.fonts.ready_font(-1);
    ASSERT_TRUE(font);
    constexpr int kW = 1100, kH = 100;
    constexpr double kPx = 40.0, kX = 0.25, kY = 0.75;  // pixels an inch; the text's anchor
    root.view.set_scale(kPx);
    root.view.right = kW;
    root.view.bottom = kH;
    object* t = append_new_object(root.drawing, kClassText);
    add_point(t, kX, kY, kPointVertex);
    t->data()->set_height(1.0);
    t->data()->set_colour(15);
    ImageCanvas image(kW, kH);
    MyFormGraphics screen(root.view, &image, &root.fonts);
    root.view.screen = &screen;
    auto paint = [&](const std::string& text) {
        t->data()->set_text(text);
        image.clear(0x000000);
        draw_object(screen, t, -2, false);
        return bytes_of(image);
    };
    // Whether any pixel between the two x positions (inches from the anchor) is lit.
    auto inked = [&](double from, double to) {
        for (int x = static_cast<int>((kX + from) * kPx) + 1; x < static_cast<int>((kX + to) * kPx) - 1; ++x)
            for (int y = 0; y < kH; ++y)
                if (image.pixel(x, y) != 0) return true;
        return false;
    };

    const std::string text = "Gr\u00f6\u00dfe 38 \u00b7 \u00c4rmel \u2013 \u00bd \u20ac";
    paint(text);
    const std::string wanted = "\xF6\xDF\xB7\xC4\x96\xBD\x80";  // o-umlaut, sharp s, dot, A-umlaut, dash, half, euro
    double d = 0.0;
    int seen = 0;
    for (size_t at = 0; at < text.size();) {
        const unsigned char code = next_glyph_code(text, at);
        const double w = font->advance(code) / static_cast<double>(font->cap_height);
        if (wanted.find(static_cast<char>(code)) != std::string::npos) {
            EXPECT_TRUE(inked(d, d + w)) << "code " << int(code) << " at " << d;
            ++seen;
        }
        d += w;
    }
    EXPECT_EQ(seen, 7);
    EXPECT_TRUE(paint("\u00f6") != paint("o"));
    EXPECT_TRUE(paint("\xF6") == paint("\u00f6")) << "a byte of an older drawing is its Windows-1252 letter";
    EXPECT_TRUE(paint("\u0416") == paint("?")) << "a Cyrillic letter";
    root.view.screen = nullptr;
}

}  // namespace
}  // namespace kes
