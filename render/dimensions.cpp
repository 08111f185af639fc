/*
 * Draws dimensions in world coordinates on a form graphics device. draw_dimension lays the
 * extension lines for a horizontal, vertical or aligned kind and finds the two ends q1, q2 of the
 * dimension line; draw_dimension_line then draws the arrows and the label between or outside them.
 * All sizes are multiples of the dimension size setting.
 */
#include "render/dimensions.h"

#include <cmath>
#include <string>
#include <utility>

#include "model/lengths.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "render/form_graphics.h"

namespace kes {

namespace {

XY along(XY p, double d, double a) { return {p.x + d * std::cos(a), p.y + d * std::sin(a)}; }

void world_line(MyFormGraphics& dev, XY a, XY b) { dev.line(a.x, a.y, b.x, b.y); }

// Two strokes back from the tip toward `from`, at +-30 degrees. The first runs into the
// tip and the second out of it, so an XOR head sets the tip pixel once.
void arrow_head(MyFormGraphics& dev, XY tip, XY from, double head) {
    const double back = vector_angle(tip.x, tip.y, from.x, from.y);
    world_line(dev, along(tip, head, back + kPi / 6.0), tip);
    world_line(dev, tip, along(tip, head, back - kPi / 6.0));
}

}  // namespace

void draw_arrow_line(MyFormGraphics& dev, XY start, XY end, double head, int mode) {
    int sx, sy, ex, ey;
    dev.to_device(start.x, start.y, sx, sy);
    dev.to_device(end.x, end.y, ex, ey);
    // Compared in device pixels, so a short line at a small scale draws nothing at all.
    if (sx == ex && sy == ey) return;
    world_line(dev, start, end);
    arrow_head(dev, end, start, head);
    // Mode 2 adds a head at the start, pointing back at it; any other mode draws only the end
    // head.
    if (mode == 2) arrow_head(dev, start, end, head);
}

void draw_arrow_glyph(MyFormGraphics& dev, XY p, double dx, double dy, double size, int type) {
    if (type == 1 && dx == 0.0 && dy == 0.0) type = 3;
    if (type == 1) {
        draw_arrow_line(dev, p, {p.x + dx, p.y + dy}, kArrowGlyphHead * size, 1);
    } else if (type == 3) {
        // The tack: a stem of h up from p, then strokes 2h wide at y+h and y+3h joined by crossing
        // diagonals. Size 1 gives h = 0.6 and a top at y + 1.8.
        const double h = 0.6 * size;
        const double x = p.x, y = p.y;
        dev.line(x, y, x, y + h);
        dev.line(x - h, y + 3 * h, x + h, y + 3 * h);
        dev.line(x - h, y + h, x + h, y + h);
        dev.line(x - h, y + 3 * h, x + h, y + h);
        dev.line(x - h, y + h, x + h, y + 3 * h);
    }
}

void draw_dimension_line(MyFormGraphics& dev, const ProgramState& state, XY q1, XY q2, std::string_view text,
                         bool xor_draw) {
    const Settings& st = state.settings;
    const double s = st.dim_size;
    const double g = vector_angle(q1.x, q1.y, q2.x, q2.y);
    const double length = distance_xy(q1.x, q1.y, q2.x, q2.y);
    StrokeFontTable* fonts = dev.fonts();
    // The text's width in the label font plus one s of margin; with no font table only the margin
    // counts.
    const double w = s + (fonts ? fonts->font_text_width(text, s, -1) : 0.0);
    const double head = st.dim_arrow_size * s;
    XY start;
    // E.g. s = 0.1 and a text 0.5 wide give w = 0.6, so a line shorter than 0.8 gets outside
    // arrows.
    if (2 * s + w > length) {
        // No room inside: the arrows come from outside and point in.
        XY out2 = along(q2, 2 * s, g);
        draw_arrow_line(dev, out2, q2, head, 1);
        draw_arrow_line(dev, along(q1, -2 * s, g), q1, head, 1);
        start = out2;
    } else {
        // The heads sit on the measured ends, the text in the gap between the two halves.
        const double half = (length - w) / 2.0;
        // E.g. length 2 and w 0.6 give half 0.7: each arrow runs 0.7 in from its end, leaving 0.6
        // for the text, which starts at a2.
        XY a = along(q2, -half, g);
        XY a2 = along(q1, half, g);
        draw_arrow_line(dev, a, q2, head, 1);
        draw_arrow_line(dev, a2, q1, head, 1);
        start = a2;
    }
    // From start, s/2.1 to the right of the direction q1 to q2, then s/2 along it.
    XY anchor = along(along(start, -s / 2.1, g + kPi / 2.0), s / 2.0, g);
    // In XOR the text goes as mode 1, which text() draws as its outline box, not as strokes.
    dev.text(anchor.x, anchor.y, g, s, s, xor_draw ? 1 : 0, -1, text);
}

void draw_dimension(MyFormGraphics& dev, const ProgramState& state, XY p1, XY p2, XY p3, std::string_view text,
                    int kind, bool xor_draw) {
    if (kind != 'A' && kind != 'H' && kind != 'V') {
        system_error(state.reporter, "draw", 761);
        return;
    }
    if (StrokeFontTable* fonts = dev.fonts()) fonts->ensure_font(-1);
    // With p1 left of p2, the aligned direction g points rightward.
    if (p2.x < p1.x) std::swap(p1, p2);
    const Settings& st = state.settings;
    const double s = st.dim_size;
    // away is the gap between a measured point and its extension line; over is how far that line
    // runs past the dimension line.
    const double away = s * st.dim_away;
    const double over = s * st.dim_overshoot;
    XY q1, q2;
    double measured = 0.0;
    if (kind == 'H') {
        // Each extension line runs up or down from its point toward p3's height, chosen separately
        // for each end.
        const double a1 = p3.y < p1.y ? -kPi / 2.0 : kPi / 2.0;
        const double a2 = p3.y < p2.y ? -kPi / 2.0 : kPi / 2.0;
        q1 = {p1.x, p3.y};
        q2 = {p2.x, p3.y};
        world_line(dev, along(p1, away, a1), along(q1, over, a1));
        world_line(dev, along(p2, away, a2), along(q2, over, a2));
        measured = std::fabs(p2.x - p1.x);
    } else if (kind == 'V') {
        const double a1 = p3.x < p1.x ? kPi : 0.0;
        const double a2 = p3.x < p2.x ? kPi : 0.0;
        q1 = {p3.x, p1.y};
        q2 = {p3.x, p2.y};
        world_line(dev, along(p1, away, a1), along(q1, over, a1));
        world_line(dev, along(p2, away, a2), along(q2, over, a2));
        measured = std::fabs(p2.y - p1.y);
    } else {
        const double g = vector_angle(p1.x, p1.y, p2.x, p2.y);
        const double a = turn_less_than_pi(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y) ? g + kPi / 2.0 : g - kPi / 2.0;
        // The distance of p3 from the line through p1 and p2. E.g. p1 (0,0), p2 (4,0), p3 (1,2):
        // the square root of 5 times the sine of the angle of (1,2), that is 2.
        const double e = std::fabs(distance_xy(p1.x, p1.y, p3.x, p3.y) *
                                   std::sin(vector_angle(p1.x, p1.y, p3.x, p3.y) - g));
        if (over > e) {
            // The label point hugs the line: the extension lines straddle the measured points.
            world_line(dev, along(p1, -over, a), along(p1, over, a));
            world_line(dev, along(p2, -over, a), along(p2, over, a));
        } else {
            world_line(dev, along(p1, away, a), along(p1, e + over, a));
            world_line(dev, along(p2, away, a), along(p2, e + over, a));
        }
        q1 = along(p1, e, a);
        q2 = along(p2, e, a);
        measured = distance_xy(p1.x, p1.y, p2.x, p2.y);
    }
    std::string label = text.empty() ? format_length(measured, state.units()) : std::string(text);
    draw_dimension_line(dev, state, q1, q2, label, xor_draw);
}

}  // namespace kes
