/*
 * Implements the status boxes and the pane that lays them out and picks which to repaint. Each box
 * reads its values from the StatusSource and ShellContext; paint goes through common_paint, which
 * records the text, text colour and shown key, and update compares those records with the current
 * values to return only changed pictures. Clicks reach the hovered box, whose handler changes the
 * source and asks the reporter to refresh the status.
 */
#include "shell/status_boxes.h"

#include "platform/reporting.h"
#include "shell/context.h"

namespace kes {

namespace {
std::string colour_key(ColorRef c) { return std::to_string(c); }
constexpr double kInchToCm = 2.54;
}  // namespace

void StatusBoxType::remember() {
    last_text = text();
    last_text_colour = text_colour();
    last_key = shown_key();
}

std::string StatusBoxType::shown_key() const { return text() + "|" + colour_key(text_colour()); }

ColorRef StatusBoxType::box_colour() const {
    // Colour index 0 falls back to the current layer's colour index before the palette lookup.
    int c = source_.current_colour();
    return source_.palette(c != 0 ? c : source_.layer_colour());
}

BoxPaint StatusBoxType::common_paint() {
    // remember runs first so that the next update compares against this paint, and the drawn text
    // is the remembered one rather than a second read of text().
    remember();
    BoxPaint p;
    p.rect = rect;
    p.fill = kMainWindowColour;
    p.brush = brush_style();
    p.text = last_text;
    p.text_colour = last_text_colour;
    return p;
}

BoxPaint StatusBoxType::paint() { return common_paint(); }

std::string ModeBox::text() const { return source_.marker_mode() ? "Marker Mode" : "Draw Mode"; }

void ModeBox::click() {
    source_.toggle_marker_mode();
    ctx_.reporter.update_status(true);
    ctx_.reporter.request_repaint();
}

BoxPaint ColorBox::paint() {
    BoxPaint p = common_paint();
    p.fill = box_colour();
    return p;
}

// The box colour joins the key because the box text stays the same when only the colour changes,
// and the box would otherwise not repaint.
std::string ColorBox::shown_key() const { return StatusBoxType::shown_key() + "|" + colour_key(box_colour()); }

void ColorBox::click() {
    source_.pick_colour();
    ctx_.reporter.update_status(true);
}

BrushStyle pattern_box_brush(int pattern) {
    switch (pattern) {
    case 1: return BrushStyle::solid;
    case 2: return BrushStyle::bdiagonal;
    case 3: return BrushStyle::cross;
    case 4: return BrushStyle::diag_cross;
    case 5: return BrushStyle::fdiagonal;
    case 6: return BrushStyle::horizontal;
    case 7: return BrushStyle::vertical;
    default: return BrushStyle::clear;
    }
}

BoxPaint PatternBox::paint() {
    BoxPaint p = common_paint();
    p.swatch = Brush{box_colour(), pattern_box_brush(source_.current_pattern())};
    return p;
}

std::string PatternBox::shown_key() const {
    return StatusBoxType::shown_key() + "|" + colour_key(box_colour()) + "|" +
           std::to_string(static_cast<int>(pattern_box_brush(source_.current_pattern())));
}

void PatternBox::click() {
    source_.choose_pattern();
    ctx_.reporter.update_status(true);
}

PenStyle line_box_pen_style(int line_type) {
    switch (line_type) {
    case 1: return PenStyle::dash;
    case 2: return PenStyle::dot;
    case 3: return PenStyle::dash_dot;
    case 4: return PenStyle::dash_dot_dot;
    default: return PenStyle::solid;
    }
}

BoxPaint LineBox::paint() {
    BoxPaint p = common_paint();
    BoxPaint::Line l;
    l.y = (rect.top + rect.bottom) / 2;
    l.from_x = rect.right;
    l.to_x = rect.left;
    l.pen = Pen{box_colour(), line_box_pen_style(source_.current_line()), 1};
    p.line = l;
    return p;
}

std::string LineBox::shown_key() const {
    return StatusBoxType::shown_key() + "|" + colour_key(box_colour()) + "|" +
           std::to_string(static_cast<int>(line_box_pen_style(source_.current_line())));
}

void LineBox::click() {
    source_.choose_line();
    ctx_.reporter.update_status(true);
}

ColorRef LayerBox::text_colour() const { return source_.palette(source_.layer_colour()); }
std::string LayerBox::text() const { return source_.layer_name(); }

void LayerBox::click() {
    source_.show_layers();
    ctx_.reporter.update_status(true);
    ctx_.reporter.request_repaint();
}

std::string MouseBox::text() const {
    double x = ctx_.snapped_cursor.x, y = ctx_.snapped_cursor.y;
    // Coordinates are kept in inches and scaled only for display, e.g. x 1.5 shows as 3.81cm.
    if (source_.metric_units()) return strprintf(" %3.2lf,%3.2lfcm ", x * kInchToCm, y * kInchToCm);
    return strprintf(" %3.2lf,%3.2lfin ", x, y);
}

void MouseBox::click() {
    source_.choose_units();
    ctx_.reporter.update_status(true);
}

ColorRef CommandBox::text_colour() const { return ctx_.command_box.active ? kStatusGreen : kStatusMagenta; }
std::string CommandBox::text() const { return ctx_.command_box.command_text; }

void CommandBox::click() {
    // The repeatable command is not restarted while any command is on the stack.
    if (!ctx_.command_stack.empty()) return;
    source_.restart_repeatable();
}

std::string DigitBox::text() const { return source_.tablet_relative() ? "Relative" : "Absolute"; }

BoxPaint DigitBox::paint() {
    BoxPaint p = common_paint();
    // The text is dropped; on a black fill the box shows image 1 for relative tablet mode or image
    // 0 for absolute.
    p.text.clear();
    p.fill = make_colorref(0, 0, 0);
    p.image = source_.tablet_relative() ? 1 : 0;
    return p;
}

void DigitBox::click() {
    source_.toggle_digitizer();
    ctx_.reporter.update_status(false);
}

void StatusPane::create_boxes(bool tablet_present) {
    boxes_.clear();
    boxes_.push_back(std::make_unique<ModeBox>(ctx_, source_));
    boxes_.push_back(std::make_unique<ColorBox>(ctx_, source_));
    boxes_.push_back(std::make_unique<PatternBox>(ctx_, source_));
    boxes_.push_back(std::make_unique<LineBox>(ctx_, source_));
    boxes_.push_back(std::make_unique<LayerBox>(ctx_, source_));
    boxes_.push_back(std::make_unique<MouseBox>(ctx_, source_));
    boxes_.push_back(std::make_unique<CommandBox>(ctx_, source_));
    if (tablet_present) boxes_.push_back(std::make_unique<DigitBox>(ctx_, source_));
}

void StatusPane::layout(int width, int height) {
    int total = 0;
    for (const auto& b : boxes_) total += b->weight();
    // With no boxes, or all weights zero, nothing is laid out, which also avoids dividing by zero.
    if (total == 0) return;
    double unit = static_cast<double>(width) / total;
    double x = 0;
    for (const auto& b : boxes_) {
        // Each width is truncated to whole pixels and x advances by that truncated width, so
        // leftover pixels gather at the right; e.g. width 75 over seven boxes of weight 10 gives
        // unit about 1.07, each box 10 pixels wide and 5 pixels unused.
        int w = static_cast<int>(b->weight() * unit);
        b->rect = {static_cast<int>(x), 0, static_cast<int>(x + w), height};
        x += w;
    }
}

std::vector<BoxPaint> StatusPane::update(bool forced) {
    std::vector<BoxPaint> out;
    for (const auto& b : boxes_) {
        // Any difference from the last remembered paint, or forced, repaints the box, and its
        // paint call refreshes that record.
        if (forced || b->text() != b->last_text || b->text_colour() != b->last_text_colour ||
            b->shown_key() != b->last_key)
            out.push_back(b->paint());
    }
    return out;
}

std::vector<BoxPaint> StatusPane::paint_all() { return update(true); }

std::string StatusPane::mouse_move(int x) {
    std::string hint;
    for (const auto& b : boxes_) {
        // Strict comparisons leave a box's edge pixels in no box; every box's hover flag is
        // rewritten on each move.
        b->hover = b->rect.left < x && x < b->rect.right;
        if (b->hover) hint = b->hint();
    }
    return hint;
}

void StatusPane::click() {
    // Only boxes marked by the latest mouse_move receive the click, so a click relies on that call
    // having run first.
    for (const auto& b : boxes_)
        if (b->hover) b->click();
}

}  // namespace kes
