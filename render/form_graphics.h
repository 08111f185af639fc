#pragma once
// The output device: the one path by which every picture of a drawing is made (screen,
// preview, printer pages, and through subclasses the DXF writer and the plotter). It keeps
// the attributes of a classic graphics kernel (write mode, colour index, line style, pen
// width, fill index) and maps world inches (y up) to device pixels (y down) through the
// draw window's current view.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "model/geometry.h"
#include "platform/canvas.h"
#include "render/stroke_font.h"

namespace kes {

class Drawing;
class MyFormGraphics;
struct point;

inline constexpr int kPaletteSize = 16;
inline constexpr int kLineStyleCount = 6;
inline constexpr int kFillPatternCount = 13;
inline constexpr int kSelectedLineStyle = 5;

// Palette entry i: 0x00BBGGRR colour and its name (the names are also a file format).
ColorRef palette_colour(int index);  // black outside 0..15
std::string_view palette_name(int index);  // empty outside 0..15
std::string_view line_style_name(int index);  // empty outside 0..5
std::string_view fill_name(int index);  // empty outside 0..12

// The view numbers a device maps with. The scale lives on the drawing, where the picks,
// the files and the macros read it; the rest is the draw window's.
class DrawView {
public:
    explicit DrawView(Drawing& drawing) : drawing_(&drawing) {}

    double scale() const;  // pixels per inch
    void set_scale(double s);

    double aspect = 1.0;  // vertical factor, world to device only
    double origin_x = 0.0;  // the world point at the drawing area's bottom-left pixel
    double origin_y = 0.0;
    // The drawing area's pixel bounds (pages set their own while they are printed).
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    double notch_scale = 1.0;
    // While a page is printed, white (15) draws black.
    bool printing = false;
    // The screen device; vertex marks and plaid crosses go only there. Not owned.
    MyFormGraphics* screen = nullptr;

    // What a page borrows and puts back.
    struct Numbers {
        double scale = 14.3;
        double aspect = 1.0;
        double origin_x = 0.0;
        double origin_y = 0.0;
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Numbers numbers() const;
    void set_numbers(const Numbers& n);

private:
    Drawing* drawing_;
};

class MyFormGraphics : public StrokeSink {
public:
    // `canvas` may be null: every drawing operation then does nothing. `fonts` may be
    // null: texts then show as boxes. Neither is owned.
    MyFormGraphics(const DrawView& view, Canvas* canvas, StrokeFontTable* fonts = nullptr,
                   bool own_resolution = false);
    ~MyFormGraphics() override = default;
    MyFormGraphics(const MyFormGraphics&) = delete;
    MyFormGraphics& operator=(const MyFormGraphics&) = delete;

    // Prepares the canvas for one primitive from the attributes, and puts the saved copy
    // mode back after it.
    virtual void begin();
    virtual void end();
    // "MyFormGraphics"; subclasses answer their own names and the printing code tells
    // devices apart by them.
    virtual std::string name() const;
    // World to pixel: clamped to the int range, then truncated toward zero.
    virtual void to_device(double x, double y, int& px, int& py) const;
    virtual void to_world(int px, int py, double& x, double& y) const;
    // The pixel position before clamping and truncation. A subclass with a mapping of its
    // own overrides this as well as to_device.
    virtual DoublePoint device_point(double x, double y) const;
    // One filled polygon of world points, closed by repeating the first.
    virtual void polygon(std::span<const XY> points);
    virtual void circle(int px, int py, int r);
    virtual void dot(int px, int py);
    // A line between pixels; the end pixel is not set.
    virtual void device_line(int px1, int py1, int px2, int py2);
    virtual void line(double x1, double y1, double x2, double y2);
    virtual void vertex_circle(const point* p, int r);
    virtual void vertex_line(const point* a, const point* b);
    // Stroke-font text: mode 0 glyphs in copy mode, 3 glyphs in XOR, anything else the
    // text's box in XOR with the "Selected" pen. Slot -1 is the label font. The text is
    // drawn as it stands (never a format) and cut to 87 characters.
    virtual void text(double x, double y, double angle, double height, double width, int mode, int slot,
                      std::string_view text);
    virtual void vertex_dot(const point* p);

    // Glyph strokes arrive here and go out through `line`.
    void stroke_line(double x1, double y1, double x2, double y2) override { line(x1, y1, x2, y2); }

    void set_fill_style(int index) { fill_ = index; }
    void set_color(int index) { colour_ = index; }
    void set_line_width(int w) { width_ = w; }
    // 1 on, 0 off; any other value leaves the flag alone.
    void set_xor_mode(int m);
    // Resets the width to 1; style 5 ("Selected") is kept as style 0 at width 2.
    void set_line_style(int s);

    int fill_style() const { return fill_; }
    int color() const { return colour_; }
    int line_width() const { return width_; }
    int line_style() const { return style_; }
    bool xor_mode() const { return xor_; }

    ColorRef get_pixel(int px, int py) const;
    ColorRef get_pixel_world(double x, double y) const;
    ColorRef put_pixel(int px, int py, ColorRef c);
    ColorRef put_pixel_world(double x, double y, ColorRef c);

    const DrawView& view() const { return view_; }
    Canvas* canvas() const { return canvas_; }
    void set_canvas(Canvas* c) { canvas_ = c; }
    StrokeFontTable* fonts() const { return fonts_; }
    bool own_resolution() const { return own_resolution_; }
    bool is_screen() const { return view_.screen == this; }
    // Pixel width of text in the main window's own font, for the box of a text without a
    // stroke font; the view fills it in, headless it is a fixed 8 pixels a character.
    UiTextWidth ui_text_width = [](std::string_view t) { return 8 * static_cast<int>(t.size()); };

    // Asked every few hundred symbol members while a picture is drawn: true (Esc in the
    // window) ends that picture there. Unset, every picture is drawn whole.
    std::function<bool()> stop_check;
    // Counts one member; true once the picture is to end, until the next begins.
    bool stop_requested() {
        if (!stopped_ && stop_check && (++members_ & 255) == 0) stopped_ = stop_check();
        return stopped_;
    }
    bool stopped() const { return stopped_; }
    void start_picture() { stopped_ = false; }

protected:
    // The pen colour of the colour index, with white printed black.
    ColorRef resolved_colour() const;

private:
    void text_box(double x, double y, double angle, double height, double width, int slot, std::string_view text);

    const DrawView& view_;
    Canvas* canvas_;
    StrokeFontTable* fonts_;
    bool own_resolution_;
    int saved_copy_mode_ = 0;
    bool xor_ = false;
    int fill_ = 0;
    int style_ = 0;
    int width_ = 1;
    int colour_ = 15;
    bool stopped_ = false;
    unsigned members_ = 0;
};

}  // namespace kes
