/*
 * Maps world coordinates to pixels through a DrawView and draws lines, polygons, circles, texts
 * and pixels on a canvas, with the palette, line-style and fill tables behind the attribute
 * fields. Each drawing call sets pen and brush from those fields in begin(), draws, and restores
 * the copy mode in end(); with no canvas nothing is drawn. Points far outside the window are
 * clipped in double precision to a square of 1e9 each way before they become ints.
 */
#include "render/form_graphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/drawing.h"
#include "model/point.h"

namespace kes {

namespace {

struct PaletteEntry {
    ColorRef colour;
    const char* name;
};
constexpr std::array<PaletteEntry, kPaletteSize> kPalette = {{
    {0x000000, "USELAYERCOLOR"},
    {0xC00000, "BLUE"},
    {0x00C000, "GREEN"},
    {0xC0C000, "CYAN"},
    {0x0000C0, "RED"},
    {0xC000C0, "MAGENTA"},
    {0x008080, "BROWN"},
    {0xC0C0C0, "LIGHTGRAY"},
    {0x808080, "DARKGRAY"},
    {0xFF0000, "LIGHTBLUE"},
    {0x00FF00, "LIGHTGREEN"},
    {0xFFFF00, "LIGHTCYAN"},
    {0x0000FF, "LIGHTRED"},
    {0xFF00FF, "LIGHTMAGENTA"},
    {0x00FFFF, "YELLOW"},
    {0xFFFFFF, "WHITE"},
}};

struct LineStyleEntry {
    const char* name;
    PenStyle pen;
};
// set_line_style turns the Selected style into style 0 at width 2.
constexpr std::array<LineStyleEntry, kLineStyleCount> kLineStyles = {{
    {"Solid", PenStyle::solid},
    {"Dashed", PenStyle::dash},
    {"Dotted", PenStyle::dot},
    {"Dash Dotted", PenStyle::dash_dot},
    {"Dash Dot Dotted", PenStyle::dash_dot_dot},
    {"Selected", PenStyle::solid},
}};

constexpr std::array<const char*, kFillPatternCount> kFillNames = {
    "NONE",  "SOLID", "LINE",       "LTSLASH",  "SLASH",     "BKSLASH",  "LTBKSLASH",
    "HATCH", "XHATCH", "INTERLEAVE", "WIDE_DOT", "CLOSE_DOT", "USER_FILL",
};
// The hatches do not follow the names ("LINE" is a diagonal); fills 8 and up keep
// whatever brush the canvas has.
constexpr std::array<BrushStyle, 8> kFillBrushes = {
    BrushStyle::clear, BrushStyle::solid,     BrushStyle::bdiagonal,  BrushStyle::cross,
    BrushStyle::diag_cross, BrushStyle::fdiagonal, BrushStyle::horizontal, BrushStyle::vertical,
};

// truncate_pixel clamps into plus or minus this before the cast, since converting an out-of-range
// double to int is undefined.
constexpr double kIntLimit = 2147483647.0;
// Pixel coordinates beyond this are cut off in double precision before they become ints,
// so a long line keeps its direction however far its ends lie outside the window.
constexpr double kSafeLimit = 1.0e9;

// NaN gives 0; infinities and huge values clamp to the int limits.
int truncate_pixel(double f) {
    if (std::isnan(f)) return 0;
    return static_cast<int>(std::clamp(f, -kIntLimit, kIntLimit));
}

bool safe(DoublePoint p) { return std::fabs(p.x) <= kSafeLimit && std::fabs(p.y) <= kSafeLimit; }
bool finite(DoublePoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

const ClipRect kSafeRect{-kSafeLimit, -kSafeLimit, kSafeLimit, kSafeLimit};

}  // namespace

ColorRef palette_colour(int index) {
    return index >= 0 && index < kPaletteSize ? kPalette[static_cast<size_t>(index)].colour : 0;
}
std::string_view palette_name(int index) {
    return index >= 0 && index < kPaletteSize ? kPalette[static_cast<size_t>(index)].name : "";
}
std::string_view line_style_name(int index) {
    return index >= 0 && index < kLineStyleCount ? kLineStyles[static_cast<size_t>(index)].name : "";
}
std::string_view fill_name(int index) {
    return index >= 0 && index < kFillPatternCount ? kFillNames[static_cast<size_t>(index)] : "";
}

// The scale is kept in the drawing, so set_numbers writes it there while the other numbers stay in
// the view.
double DrawView::scale() const { return drawing_->view_scale; }
void DrawView::set_scale(double s) { drawing_->view_scale = s; }

DrawView::Numbers DrawView::numbers() const {
    return {scale(), aspect, origin_x, origin_y, left, top, right, bottom};
}

void DrawView::set_numbers(const Numbers& n) {
    set_scale(n.scale);
    aspect = n.aspect;
    origin_x = n.origin_x;
    origin_y = n.origin_y;
    left = n.left;
    top = n.top;
    right = n.right;
    bottom = n.bottom;
}

MyFormGraphics::MyFormGraphics(const DrawView& view, Canvas* canvas, StrokeFontTable* fonts, bool own_resolution)
    : view_(view), canvas_(canvas), fonts_(fonts), own_resolution_(own_resolution) {}

ColorRef MyFormGraphics::resolved_colour() const {
    // While printing, entry 15, WHITE, is drawn as colour 0.
    if (view_.printing && colour_ == 15) return 0;
    return palette_colour(colour_);
}

void MyFormGraphics::begin() {
    if (!canvas_) return;
    saved_copy_mode_ = canvas_->copy_mode();
    canvas_->set_pen_mode(xor_ ? PenMode::xor_pen : PenMode::copy);
    const ColorRef c = resolved_colour();
    Pen pen;
    pen.color = c;
    // A style outside the table falls back to a solid pen.
    pen.style = style_ >= 0 && style_ < kLineStyleCount ? kLineStyles[static_cast<size_t>(style_)].pen : PenStyle::solid;
    pen.width = width_;
    canvas_->set_pen(pen);
    Brush brush = canvas_->brush();
    brush.color = c;
    if (fill_ >= 0 && fill_ < static_cast<int>(kFillBrushes.size())) brush.style = kFillBrushes[static_cast<size_t>(fill_)];
    // In XOR mode shapes are drawn unfilled.
    if (xor_) brush.style = BrushStyle::clear;
    canvas_->set_brush(brush);
}

void MyFormGraphics::end() {
    if (canvas_) canvas_->set_copy_mode(saved_copy_mode_);
}

std::string MyFormGraphics::name() const { return "MyFormGraphics"; }

DoublePoint MyFormGraphics::device_point(double x, double y) const {
    const double s = view_.scale();
    // x grows right from left and y up from bottom, y scaled by aspect. E.g. scale 10, aspect 1,
    // origins 0, left 0, bottom 400: world (2, 3) gives (20.5, 369.5), pixel (20, 369).
    return {view_.left + 0.5 + (x - view_.origin_x) * s, view_.bottom - ((y - view_.origin_y) * s * view_.aspect + 0.5)};
}

void MyFormGraphics::to_device(double x, double y, int& px, int& py) const {
    DoublePoint f = device_point(x, y);
    px = truncate_pixel(f.x);
    py = truncate_pixel(f.y);
}

void MyFormGraphics::to_world(int px, int py, double& x, double& y) const {
    const double s = view_.scale();
    // A zero scale would divide by zero; the result is (0, 0).
    if (s == 0.0) {
        x = y = 0.0;
        return;
    }
    x = (px - view_.left) / s + view_.origin_x;
    y = (view_.bottom - py) / s + view_.origin_y;
}

void MyFormGraphics::polygon(std::span<const XY> points) {
    if (!canvas_ || points.empty()) return;
    std::vector<DoublePoint> f;
    f.reserve(points.size());
    bool all_safe = true;
    for (const XY& p : points) {
        f.push_back(device_point(p.x, p.y));
        // Any non-finite corner drops the whole polygon.
        if (!finite(f.back())) return;
        all_safe = all_safe && safe(f.back());
    }
    std::vector<PixelPoint> px;
    // Inside the square the corners go through to_device as a line's ends would; otherwise the
    // clipped polygon is used, and if clipping leaves nothing, nothing is drawn.
    if (all_safe) {
        px.reserve(points.size() + 1);
        for (const XY& p : points) {
            PixelPoint q;
            to_device(p.x, p.y, q.x, q.y);
            px.push_back(q);
        }
    } else {
        for (const DoublePoint& q : clip_polygon(f, kSafeRect)) px.push_back({truncate_pixel(q.x), truncate_pixel(q.y)});
        if (px.empty()) return;
    }
    // The first corner is repeated to close the outline.
    px.push_back(px.front());
    begin();
    canvas_->polygon(px);
    end();
}

void MyFormGraphics::circle(int px, int py, int r) {
    if (!canvas_) return;
    begin();
    canvas_->ellipse(px - r, py - r, px + r, py + r);
    end();
}

void MyFormGraphics::dot(int px, int py) { circle(px, py, 2); }

void MyFormGraphics::device_line(int px1, int py1, int px2, int py2) {
    if (!canvas_) return;
    begin();
    canvas_->move_to(px1, py1);
    canvas_->line_to(px2, py2);
    end();
}

void MyFormGraphics::line(double x1, double y1, double x2, double y2) {
    DoublePoint a = device_point(x1, y1);
    DoublePoint b = device_point(x2, y2);
    if (!finite(a) || !finite(b)) return;
    if (safe(a) && safe(b)) {
        int px1, py1, px2, py2;
        to_device(x1, y1, px1, py1);
        to_device(x2, y2, px2, py2);
        device_line(px1, py1, px2, py2);
        return;
    }
    // Far ends are cut back along the segment onto the square, keeping its direction; when
    // clip_segment refuses it nothing is drawn.
    if (!clip_segment(a, b, kSafeRect)) return;
    device_line(truncate_pixel(a.x), truncate_pixel(a.y), truncate_pixel(b.x), truncate_pixel(b.y));
}

void MyFormGraphics::vertex_circle(const point* p, int r) {
    if (!p) return;
    int px, py;
    to_device(p->x(), p->y(), px, py);
    circle(px, py, r);
}

void MyFormGraphics::vertex_line(const point* a, const point* b) {
    if (a && b) line(a->x(), a->y(), b->x(), b->y());
}

void MyFormGraphics::vertex_dot(const point* p) {
    if (!p) return;
    int px, py;
    to_device(p->x(), p->y(), px, py);
    dot(px, py);
}

void MyFormGraphics::text(double x, double y, double angle, double height, double width, int mode, int slot,
                          std::string_view text) {
    if (!canvas_) return;
    text = screen_text(text);
    if (text.empty()) return;
    // With no font table, or a slot whose font is not ready, the text falls back to its box.
    if (!fonts_ || !fonts_->ensure_font(slot)) mode = 1;
    // Modes 0 and 3 draw strokes, 3 in XOR; every other mode draws the box. The XOR setting and
    // style 0 stay on the device afterwards.
    if (mode == 0 || mode == 3) {
        set_xor_mode(mode == 3 ? 1 : 0);
        set_line_style(0);
        fonts_->draw_text(*this, text, x, y, angle, height, width, slot);
        return;
    }
    text_box(x, y, angle, height, width, slot, text);
}

void MyFormGraphics::text_box(double x, double y, double angle, double height, double width, int slot,
                              std::string_view text) {
    // The box is always XOR, solid and 2 pixels wide.
    set_xor_mode(1);
    set_line_style(kSelectedLineStyle);
    TextBoxOffsets box;
    if (fonts_) {
        box = fonts_->text_box_offsets(text, angle, height, width, slot, view_.scale(), ui_text_width);
    } else {
        // No font table at all: as wide as the text in the window's font, a "W" being s * width.
        double l = ui_text_width ? ui_text_width(text) : 0.0;
        int w_width = ui_text_width ? ui_text_width("W") : 0;
        // Scales the window width so a "W" measures scale times width pixels; a zero W width
        // leaves it unscaled.
        if (w_width > 0) l *= view_.scale() * width / w_width;
        box = text_box_corners(l, height * view_.scale(), angle);
    }
    int ax, ay;
    to_device(x, y, ax, ay);
    // Offsets from the anchor pixel; starting and ending at the baseline end closes all four
    // sides.
    const PixelPoint corners[] = {box.baseline_end, box.diagonal, box.up, box.origin, box.baseline_end};
    for (int i = 0; i + 1 < 5; ++i)
        device_line(ax + corners[i].x, ay + corners[i].y, ax + corners[i + 1].x, ay + corners[i + 1].y);
}

void MyFormGraphics::set_xor_mode(int m) {
    if (m == 1) xor_ = true;
    else if (m == 0) xor_ = false;
}

void MyFormGraphics::set_line_style(int s) {
    // Each call resets the width to 1, so only the selected style is wider.
    width_ = 1;
    if (s == kSelectedLineStyle) {
        style_ = 0;
        width_ = 2;
    } else {
        style_ = s;
    }
}

// Without a canvas a read gives 0, and put_pixel draws nothing but still returns c.
ColorRef MyFormGraphics::get_pixel(int px, int py) const { return canvas_ ? canvas_->pixel(px, py) : 0; }

ColorRef MyFormGraphics::get_pixel_world(double x, double y) const {
    int px, py;
    to_device(x, y, px, py);
    return get_pixel(px, py);
}

ColorRef MyFormGraphics::put_pixel(int px, int py, ColorRef c) {
    if (canvas_) canvas_->set_pixel(px, py, c);
    return c;
}

ColorRef MyFormGraphics::put_pixel_world(double x, double y, ColorRef c) {
    int px, py;
    to_device(x, y, px, py);
    return put_pixel(px, py, c);
}

}  // namespace kes
