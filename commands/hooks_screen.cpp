/*
 * Gives the commands temporary XOR drawing on the drawing area. Objects are drawn through the
 * engine hooks' renderer with mode -2; arrows and arrow glyphs are drawn on the screen device that
 * the constructor's callback answers. Each arrow method saves the device state it changes, draws,
 * then puts that state back. Because the drawing is XOR, drawing the same thing twice erases it.
 */
#include "commands/hooks_screen.h"

#include "model/object.h"
#include "model/point.h"
#include "render/dimensions.h"
#include "render/form_graphics.h"

namespace kes {

namespace {
// The renderer's per-pass marks of a vertex: segment drawn, notch drawn.
constexpr std::uint16_t kPassMarks = 0x300;
}  // namespace

void HooksScreen::xor_object(object& o) { ctx_.hooks().draw_object(&o, -2, nullptr); }

// This works in two passes, each starting at `from`. If `from` is not one of the object's points,
// neither pass does anything.
void HooksScreen::xor_object_from(object& o, point& from) {
    bool started = false;
    for (point* p = o.first_point(); p; p = p->next) {
        if (p == &from) started = true;
        // Clears the segment-drawn and notch-drawn marks from here to the end of the list.
        if (started) p->data->clear(kPassMarks);
    }
    // Reset so that the drawing pass also starts at `from` rather than at the first point.
    started = false;
    for (point* p = o.first_point(); p; p = p->next) {
        if (p == &from) started = true;
        // A corner is drawn with the arc that its start draws.
        if (started && p->kind() != kPointCorner) ctx_.hooks().draw_object(&o, -2, p);
    }
}

void HooksScreen::xor_arrow_line(XY a, XY b, double head_length, int colour, int line_type) {
    // With no callback, or a callback that answers null, nothing is drawn.
    MyFormGraphics* dev = device_ ? device_() : nullptr;
    if (!dev) return;
    bool was_xor = dev->xor_mode();
    int old_colour = dev->color(), old_style = dev->line_style();
    dev->set_xor_mode(1);
    dev->set_color(colour);
    dev->set_line_style(line_type);
    draw_arrow_line(*dev, a, b, head_length, 2);
    // Restoring in reverse order leaves the caller's style, colour and XOR mode as they were.
    dev->set_line_style(old_style);
    dev->set_color(old_colour);
    dev->set_xor_mode(was_xor ? 1 : 0);
}

void HooksScreen::xor_arrow_glyph(XY p, double dx, double dy, int colour) {
    MyFormGraphics* dev = device_ ? device_() : nullptr;
    if (!dev) return;
    bool was_xor = dev->xor_mode();
    int old_colour = dev->color();
    dev->set_xor_mode(1);
    dev->set_color(colour);
    draw_arrow_glyph(*dev, p, dx, dy, 1.0, 1);
    dev->set_color(old_colour);
    dev->set_xor_mode(was_xor ? 1 : 0);
}

}  // namespace kes
