/*
 * Records each drawing call as an Op stamped with the pen, brush and pen mode in force at the
 * time. It also keeps a sparse map of set pixels, so pixel reads reflect earlier set_pixel calls
 * over a uniform background.
 */
#include "platform/recording_canvas.h"

#include "platform/reporting.h"

namespace kes {

RecordingCanvas::RecordingCanvas(int width, int height, int dpi, ColorRef background)
    : width_(width), height_(height), dpi_(dpi), background_(background) {}

// Every recorded op takes its pen, brush and mode from here, so an op shows the state at the
// moment of its call.
RecordingCanvas::Op RecordingCanvas::make(Kind k) const {
    Op op;
    op.kind = k;
    op.pen = pen();
    op.brush = brush();
    op.mode = pen_mode();
    return op;
}

// The dash offset is not recorded.
void RecordingCanvas::draw_line(PixelPoint from, PixelPoint to, long long) {
    Op op = make(Kind::line);
    op.points = {from, to};
    ops.push_back(std::move(op));
}

void RecordingCanvas::draw_polygon(std::span<const PixelPoint> points) {
    Op op = make(Kind::polygon);
    op.points.assign(points.begin(), points.end());
    ops.push_back(std::move(op));
}

void RecordingCanvas::draw_ellipse(int left, int top, int right, int bottom) {
    Op op = make(Kind::ellipse);
    op.points = {{left, top}, {right, bottom}};
    ops.push_back(std::move(op));
}

// A point outside the canvas reads as 0; an in-range pixel that was never set reads as the
// background.
ColorRef RecordingCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    auto it = pixels_.find({x, y});
    return it == pixels_.end() ? background_ : it->second;
}

void RecordingCanvas::set_pixel(int x, int y, ColorRef c) {
    Op op = make(Kind::set_pixel);
    op.points = {{x, y}};
    op.color = c;
    ops.push_back(std::move(op));
    // Off-canvas pixels are still logged as ops but are not stored.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Stored with the top byte masked off, so a read returns only the low 24 bits, while the op
    // keeps the colour as given.
    pixels_[{x, y}] = c & 0xFFFFFF;
}

std::vector<RecordingCanvas::Op> RecordingCanvas::of_kind(Kind k) const {
    std::vector<Op> out;
    for (const Op& op : ops)
        if (op.kind == k) out.push_back(op);
    return out;
}

std::string RecordingCanvas::describe(const Op& op) {
    static const char* const kinds[] = {"line", "polygon", "ellipse", "pixel"};
    // Indexes the names by the enum's value, so they must follow the declaration order of Kind.
    std::string s = kinds[static_cast<int>(op.kind)];
    for (const PixelPoint& p : op.points) s += strprintf(" (%d,%d)", p.x, p.y);
    s += strprintf(" pen=%06X/%d/%d brush=%06X/%d %s", op.pen.color, static_cast<int>(op.pen.style), op.pen.width,
                   op.brush.color, static_cast<int>(op.brush.style), op.mode == PenMode::xor_pen ? "xor" : "copy");
    // Only set_pixel ops print their own colour.
    if (op.kind == Kind::set_pixel) s += strprintf(" color=%06X", op.color);
    return s;
}

}  // namespace kes
