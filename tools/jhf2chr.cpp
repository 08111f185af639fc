// Converts one Hershey font in the James Hurt text format (".jhf", as Debian's
// hershey-fonts-data ships them) into a stroke-font file in the "*.CHR" layout the
// program reads.
//
//   kes_jhf2chr <input.jhf> <output.CHR> <4-letter name>
//
// Records are glyphs in character order from 0x20. Each record: columns 1-5 a glyph
// number, 6-8 the count of coordinate pairs (the margin pair included), then the pairs,
// each coordinate a character offset from 'R'; " R" lifts the pen. Records may run on
// over several lines. Hershey's y grows downward with the baseline at +9.
//
// The Hershey faces stop at 0x7F; the characters of Windows-1252 from 0x80 to 0xFF are
// made here from each face's own strokes: a letter with a mark is its base letter with
// the mark taken from ' ` ^ . ~ o , or /, and the rest are put together from one or two
// glyphs or drawn as simple shapes in units of the face's cap height.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A point in font units; once converted, y grows upward from the baseline at 0.
struct Pt {
    double x = 0;
    double y = 0;
};
using Line = std::vector<Pt>;

// One character of the face: its advance, the encoded stroke bytes that build_chr copies into the
// output, the vertical extent used for the cap height and descender, and the same strokes as
// polylines for the Composer to reuse.
struct Glyph {
    int advance = 0;
    std::vector<std::uint8_t> strokes;  // byte pairs, ending with the end pair
    // min_y and max_y mean something only once has_points is set; the first point seeds both, and
    // build_chr checks has_points before reading them.
    int min_y = 0;
    int max_y = 0;
    bool has_points = false;
    std::vector<Line> lines;  // the same strokes in font units, y up
};

// Glyph index i stands for character code kFirstCode + i. read_jhf, Composer::glyph and build_chr
// all map codes this way, and the font header records it as the first code.
constexpr int kFirstCode = 0x20;

// Prints the message and ends the process with status 1, so every caller can treat a bad input as
// final without passing errors back.
[[noreturn]] void fail(const std::string& what) {
    std::cerr << "kes_jhf2chr: " << what << "\n";
    std::exit(1);
}

// Packs a flag into bit 7 and a signed 7-bit coordinate into bits 0-6 (two's complement). For
// example, op 1 with v -3 gives 0x80 | 0x7D = 0xFD. Values outside -64..63 stop the run instead of
// wrapping.
std::uint8_t coordinate_byte(int op, int v, const std::string& where) {
    if (v < -64 || v > 63) fail(where + ": coordinate " + std::to_string(v) + " does not fit in 7 bits");
    return static_cast<std::uint8_t>((op << 7) | (v & 0x7F));
}

// The first pair holds the left and right margins, and the advance is their difference. Each later
// pair is shifted so the left margin is x 0, and flipped so Hershey's +9 becomes y 0 with y
// growing upward. For example, with left 'M' (-5), the pair "[E" gives x = 9 + 5 = 14 and y = 9 -
// (-13) = 22.
Glyph convert_record(const std::string& pairs, const std::string& where) {
    Glyph g;
    if (pairs.size() < 2) fail(where + ": record without margins");
    int left = pairs[0] - 'R';
    int right = pairs[1] - 'R';
    g.advance = right - left;
    if (g.advance < 0 || g.advance > 127) fail(where + ": advance out of range");
    // Starts raised, so the first point of the record is encoded as a move and opens a new line.
    bool pen_up = true;
    for (size_t i = 2; i + 1 < pairs.size(); i += 2) {
        // The pen-lift pair yields no point; it only makes the next point a move.
        if (pairs[i] == ' ' && pairs[i + 1] == 'R') {
            pen_up = true;
            continue;
        }
        int x = (pairs[i] - 'R') - left;
        int y = 9 - (pairs[i + 1] - 'R');
        // The x byte always carries flag 1. The y byte's flag tells a move (0) from a draw (1).
        g.strokes.push_back(coordinate_byte(1, x, where));
        g.strokes.push_back(coordinate_byte(pen_up ? 0 : 1, y, where));
        // A new polyline starts on each move, so lines follows the same stroke starts as the byte
        // list.
        if (pen_up) g.lines.emplace_back();
        g.lines.back().push_back({static_cast<double>(x), static_cast<double>(y)});
        pen_up = false;
        if (!g.has_points || y < g.min_y) g.min_y = y;
        if (!g.has_points || y > g.max_y) g.max_y = y;
        g.has_points = true;
    }
    // Two zero bytes, with both flags clear, end the glyph's strokes.
    g.strokes.push_back(0);
    g.strokes.push_back(0);
    return g;
}

// Columns 1-5 of each record are ignored. The count in columns 6-8 includes the margin pair, so a
// count of 9 wants 18 characters: the 2 margins and 8 points.
std::vector<Glyph> read_jhf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot open " + path + ": " + std::strerror(errno));
    std::vector<Glyph> glyphs;
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // Lines that are empty or all spaces sit between records and are skipped.
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        std::string where = path + ":" + std::to_string(line_no);
        if (line.size() < 8) fail(where + ": record too short");
        // atoi yields 0 for a field that is not a number, which the next check rejects.
        int count = std::atoi(line.substr(5, 3).c_str());
        if (count < 1) fail(where + ": bad pair count");
        std::string pairs = line.substr(8);
        const size_t wanted = 2 * static_cast<size_t>(count);
        // A record longer than its first line keeps taking whole following lines until it has the
        // characters its count asks for.
        while (pairs.size() < wanted && std::getline(in, line)) {
            ++line_no;
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            pairs += line;
        }
        if (pairs.size() < wanted) fail(where + ": record ends early");
        // Anything past the counted pairs, such as trailing spaces, is dropped.
        pairs.resize(wanted);
        glyphs.push_back(convert_record(pairs, where));
    }
    if (glyphs.empty()) fail(path + ": no glyphs");
    // At most 96 glyphs, so the face ends by 0x7F and the composed codes can follow from index
    // 0x60.
    if (glyphs.size() > 0x80 - kFirstCode) fail(path + ": more glyphs than 0x20..0x7F");
    return glyphs;
}

// ---- the characters 0x80..0xFF --------------------------------------------------------

struct Box {
    // Coordinates are only meaningful when empty is false. Callers test empty before using width,
    // height or the middles.
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool empty = true;
    double width() const { return max_x - min_x; }
    double height() const { return max_y - min_y; }
    double mid_x() const { return (min_x + max_x) / 2; }
    double mid_y() const { return (min_y + max_y) / 2; }
};

struct Shape {
    double advance = 0;
    std::vector<Line> lines;

    // The first point seeds all four bounds; a shape with no points returns an empty box.
    Box box() const {
        Box b;
        for (const Line& l : lines)
            for (const Pt& p : l) {
                if (b.empty) {
                    b = {p.x, p.y, p.x, p.y, false};
                    continue;
                }
                b.min_x = std::min(b.min_x, p.x);
                b.min_y = std::min(b.min_y, p.y);
                b.max_x = std::max(b.max_x, p.x);
                b.max_y = std::max(b.max_y, p.y);
            }
        return b;
    }
    Shape& move(double dx, double dy) {
        for (Line& l : lines)
            for (Pt& p : l) {
                p.x += dx;
                p.y += dy;
            }
        return *this;
    }
    // About the point (cx, cy); the advance scales with x.
    Shape& scale(double sx, double sy, double cx = 0, double cy = 0) {
        for (Line& l : lines)
            for (Pt& p : l) {
                p.x = cx + (p.x - cx) * sx;
                p.y = cy + (p.y - cy) * sy;
            }
        // Only the magnitude of sx scales the advance, so a mirrored shape (sx -1) keeps a
        // positive advance.
        advance *= std::fabs(sx);
        return *this;
    }
    // Takes over the other shape's lines but keeps this shape's advance; callers that need a wider
    // advance set it themselves.
    Shape& add(const Shape& o) {
        lines.insert(lines.end(), o.lines.begin(), o.lines.end());
        return *this;
    }
    Shape& line(std::initializer_list<Pt> pts) {
        lines.emplace_back(pts);
        return *this;
    }
};

// Builds the shapes for 0x80..0xFF from the face's own polylines. It holds a reference to the
// glyph vector, so that vector must outlive it. The cap height, x-height and ascender, measured
// once here, size every mark and every drawn shape.
class Composer {
public:
    explicit Composer(const std::vector<Glyph>& glyphs) : glyphs_(glyphs) {
        // Cap height is the top of 'H', or 21 if 'H' is missing. x-height is the top of 'x', or
        // 65% of the cap (13.65 for a cap of 21). The ascender is the top of 'l', but never below
        // the x-height.
        cap_ = height_of('H', 21);
        xh_ = height_of('x', cap_ * 0.65);
        asc_ = std::max(height_of('l', cap_), xh_);
    }

    // Every code from 0x80 to 0xFF; the code page's five gaps stay empty.
    std::vector<Shape> high() {
        std::vector<Shape> out;
        // Index i of the result is code 0x80 + i, so all 128 codes are present; gaps are empty
        // shapes.
        for (int code = 0x80; code <= 0xFF; ++code) out.push_back(make(code));
        return out;
    }

private:
    // Falls back when the glyph is missing, has no points, or does not rise above the baseline.
    double height_of(char c, double fallback) const {
        const Shape s = glyph(c);
        const Box b = s.box();
        return b.empty || b.max_y <= 0 ? fallback : b.max_y;
    }
    // Returns a copy, so callers may move or scale it freely. A code outside the face gives an
    // empty shape with advance 0, and the compositions built on it lose only that part.
    Shape glyph(char c) const {
        Shape s;
        const int i = c - kFirstCode;
        if (i < 0 || i >= static_cast<int>(glyphs_.size())) return s;
        const Glyph& g = glyphs_[static_cast<size_t>(i)];
        s.advance = g.advance;
        s.lines = g.lines;
        return s;
    }
    // Converts cap-height units to font units; with a cap of 21, u(0.12) is 2.52.
    double u(double v) const { return v * cap_; }

    // A shape drawn in cap-height units.
    Shape drawn(double advance, std::initializer_list<std::initializer_list<Pt>> lines) const {
        // Both the advance and every point are multiplied by the cap height, so drawn shapes
        // follow the face's size.
        Shape s;
        s.advance = u(advance);
        for (const auto& l : lines) {
            Line line;
            for (Pt p : l) line.push_back({u(p.x), u(p.y)});
            s.lines.push_back(line);
        }
        return s;
    }

    // The mark scaled to fit w x h (keeping its proportions), centred on x with its
    // bottom at y.
    static Shape fit(Shape m, double w, double h, double x, double y) {
        // The smaller ratio keeps the mark's proportions. A zero width or height is left out of
        // the choice through 1e9, and a single point (both zero) stays at size 1. For example, a
        // mark 10 wide and 5 high fitted into 4 by 4 gets f = min(0.4, 0.8) = 0.4, so it ends 4 by
        // 2.
        const Box b = m.box();
        if (b.empty) return m;
        double f = std::min(b.width() > 0 ? w / b.width() : 1e9, b.height() > 0 ? h / b.height() : 1e9);
        if (f > 1e8) f = 1;
        // Scaling about the bottom middle leaves that point in place, so the move then puts it
        // exactly at (x, y).
        m.scale(f, f, b.mid_x(), b.min_y);
        return m.move(x - b.mid_x(), y - b.min_y);
    }

    // Takes the first polyline of '^' that has at least three points and lies wholly in the upper
    // half of the glyph; if none qualifies, the whole '^' is used.
    Shape caret() const {
        // The part of '^' in its upper half: the caret of an up arrow without its stem.
        const Shape s = glyph('^');
        const Box all = s.box();
        Shape c;
        for (const Line& l : s.lines) {
            Shape one;
            one.lines.push_back(l);
            const Box b = one.box();
            if (l.size() >= 3 && b.min_y >= all.mid_y()) {
                c.lines.push_back(l);
                break;
            }
        }
        if (c.lines.empty()) c = s;
        return c;
    }

    // Shears the shape by each point's height above or below the box middle. With by 0.8, a point
    // 2 units above the middle moves 1.6 to the right, so positive values tip the top rightward.
    static Shape leant(Shape s, double by) {
        const Box b = s.box();
        for (Line& l : s.lines)
            for (Pt& p : l) p.x += (p.y - b.mid_y()) * by;
        return s;
    }

    enum Mark { acute, grave, circumflex, diaeresis, tilde, ring, cedilla, caron, slash };

    Shape mark(Mark m) const {
        switch (m) {
            // Leant so that the two marks point their own ways.
            case acute: return leant(glyph('\''), 0.8);
            case grave: return leant(glyph('`'), -0.8);
            case circumflex: return caret();
            case caron: {
                Shape c = caret();
                const Box b = c.box();
                // The caron is the caret flipped upside down about its own middle height.
                return c.scale(1, -1, 0, b.mid_y());
            }
            case diaeresis: {
                // One period fitted into a 0.12-cap square, then placed twice, 0.13 cap each side
                // of x 0, so the two dots are 0.26 cap apart centre to centre.
                Shape dot = fit(glyph('.'), u(0.12), u(0.12), 0, 0);
                Shape two = dot;
                two.move(-u(0.13), 0);
                dot.move(u(0.13), 0);
                return two.add(dot);
            }
            case tilde: return glyph('~');
            case ring: return glyph('o');
            case cedilla: return glyph(',');
            case slash: return glyph('/');
        }
        // Gives an empty shape for a value outside the enumeration.
        return {};
    }

    // The base letter with the mark above it (below for the cedilla, across for the slash).
    Shape marked(Shape base, Mark m) const {
        // An empty base, as mark_alone passes, is treated as reaching the x-height with its middle
        // at half its advance.
        const Box b = base.box();
        const double top = b.empty ? xh_ : b.max_y;
        const double mid = b.empty ? base.advance / 2 : b.mid_x();
        const double gap = u(0.12);
        Shape k = mark(m);
        switch (m) {
            case cedilla: {
                // The cedilla is fitted below the middle, then moved so its top sits 0.05 cap
                // above the baseline, leaving nearly all of it under the letter.
                k = fit(k, u(0.3), u(0.3), mid, 0);
                const Box kb = k.box();
                k.move(0, -kb.max_y + u(0.05));
                break;
            }
            case slash: {
                const Box kb = k.box();
                if (kb.empty || b.empty) break;
                // The slash is stretched to the base's box plus 0.1 cap in each direction, about
                // its own middle; the max with 1.0 keeps a flat slash from dividing by zero.
                k.scale((b.width() + u(0.1)) / std::max(kb.width(), 1.0), (b.height() + u(0.1)) / std::max(kb.height(), 1.0),
                        kb.mid_x(), kb.mid_y());
                // Scaling about its own middle left that middle in place, so this move centres the
                // slash on the base.
                k.move(b.mid_x() - kb.mid_x(), b.mid_y() - kb.mid_y());
                break;
            }
            // Marks above the letter sit one gap (0.12 cap) over its top, each fitted into its own
            // box size.
            case ring: k = fit(k, u(0.25), u(0.25), mid, top + gap); break;
            case tilde: k = fit(k, u(0.45), u(0.15), mid, top + gap); break;
            case diaeresis: k = fit(k, u(0.4), u(0.12), mid, top + gap); break;
            default: k = fit(k, u(0.4), u(0.22), mid, top + gap); break;
        }
        // The base's advance is kept, so a marked letter spaces like its base.
        return base.add(k);
    }
    // A mark on its own, as a spacing character.
    Shape mark_alone(Mark m, double top) const {
        // The mark is placed on an empty base 0.6 cap wide, then raised so its bottom sits 0.12
        // cap above top. The cedilla keeps its place under the baseline.
        Shape base;
        base.advance = u(0.6);
        Shape k = marked(base, m);
        if (m != cedilla) {
            const Box b = k.box();
            k.move(0, top + u(0.12) - b.min_y);
        }
        return k;
    }
    // Keeps only the polylines whose lowest point is at or below the x-height, which drops the dot
    // that lies wholly above it.
    Shape dotless_i() const {
        Shape i = glyph('i');
        Shape out;
        out.advance = i.advance;
        for (const Line& l : i.lines) {
            Shape one;
            one.lines.push_back(l);
            if (one.box().min_y <= xh_) out.lines.push_back(l);
        }
        return out;
    }
    // b after a, their boxes `gap` apart.
    static Shape beside(Shape a, Shape b, double gap) {
        const Box ba = a.box(), bb = b.box();
        const double dx = (ba.empty ? a.advance : ba.max_x) + gap - (bb.empty ? 0 : bb.min_x);
        b.move(dx, 0);
        a.advance = dx + b.advance;
        return a.add(b);
    }
    // Scaled by f about the origin, then moved so that its box's top is at `top`.
    static Shape small(Shape s, double f, double top) {
        // Scaled about the origin, so the left side bearing shrinks along with the shape.
        s.scale(f, f);
        const Box b = s.box();
        if (!b.empty) s.move(0, top - b.max_y);
        return s;
    }
    // Turned half round about its box's centre, then moved so that its top is at `top`.
    static Shape turned(Shape s, double top) {
        const Box b = s.box();
        if (b.empty) return s;
        // Mirroring both axes about the box centre is a half turn.
        s.scale(-1, -1, b.mid_x(), b.mid_y());
        s.advance = std::fabs(s.advance);
        const Box t = s.box();
        return s.move(0, top - t.max_y);
    }
    Shape fraction(char num, char den) const {
        // Numerator and denominator are half size, their tops at the cap height and at half of it.
        Shape n = small(glyph(num), 0.5, cap_);
        Shape d = small(glyph(den), 0.5, cap_ * 0.5);
        Shape sl = glyph('/');
        const Box sb = sl.box();
        if (!sb.empty) {
            // The slash is stretched to 0.35 cap wide and a full cap high about its bottom left;
            // the move then puts its bottom on the baseline.
            sl.scale(u(0.35) / std::max(sb.width(), 1.0), cap_ / std::max(sb.height(), 1.0), sb.min_x, sb.min_y);
            sl.move(0, -sb.min_y);
        }
        Shape f = beside(n, sl, u(0.02));
        return beside(f, d, u(0.02));
    }
    // A bar at the height of '-', at least `length` cap heights long and longer than '-'
    // by `over`.
    Shape dash(double length, double over) const {
        const Shape minus = glyph('-');
        const Box b = minus.box();
        const double y = b.empty ? xh_ / 2 : b.mid_y();
        const double margin = b.empty ? u(0.1) : b.min_x;
        // For example, with a cap of 21 and a '-' 8 units wide, dash(0.5, 1.15) gives max(10.5,
        // 9.2) = 10.5, and dash(1.0, 1.8) gives max(21, 14.4) = 21.
        const double l = std::max(u(length), (b.empty ? 0 : b.width()) * over);
        Shape s;
        // The advance adds the '-' glyph's left bearing on both sides of the bar.
        s.advance = l + 2 * margin;
        return s.line({{margin, y}, {margin + l, y}});
    }
    Shape quote(bool left) const {
        Shape q = glyph('\'');
        // The left quote is the apostrophe turned half round, keeping the apostrophe's top height.
        return left ? turned(q, q.box().empty ? cap_ : q.box().max_y) : q;
    }
    Shape pair(Shape s, double gap) const { return beside(s, s, gap); }
    Shape angle(char c) const {
        Shape s = glyph(c);
        const Box b = s.box();
        if (b.empty) return s;
        // Shrunk to 0.6 about its left middle, then centred on half the x-height.
        s.scale(0.6, 0.6, b.min_x, b.mid_y());
        return s.move(0, xh_ / 2 - b.mid_y());
    }
    Shape circled(char inner) const {
        Shape o = glyph('O');
        const Box ob = o.box();
        Shape i = glyph(inner);
        const Box ib = i.box();
        if (ob.empty || ib.empty) return o;
        // The inner glyph is scaled to half of the O's height and centred on the O's box.
        const double f = 0.5 * ob.height() / std::max(ib.height(), 1.0);
        i.scale(f, f, ib.mid_x(), ib.mid_y());
        i.move(ob.mid_x() - ib.mid_x(), ob.mid_y() - ib.mid_y());
        return o.add(i);
    }

    // Codes drawn a special way are handled in the switch. The rest either come from the table of
    // marked-letter runs below, or stay empty as gaps in the code page.
    Shape make(int code) const {
        switch (code) {
            case 0x80: {  // euro: a C with two bars
                Shape c = glyph('C');
                const Box b = c.box();
                // Both bars start 0.15 cap left of the C and run 60% of the way across it, at 0.42
                // and 0.58 cap.
                const double x0 = b.min_x - u(0.15), x1 = b.min_x + b.width() * 0.6;
                return c.line({{x0, u(0.42)}, {x1, u(0.42)}}).line({{x0, u(0.58)}, {x1, u(0.58)}});
            }
            case 0x82: return glyph(',');
            case 0x83: return glyph('f');
            case 0x84: return pair(glyph(','), u(0.12));
            case 0x85: return beside(pair(glyph('.'), u(0.25)), glyph('.'), u(0.25));
            case 0x86: return drawn(0.6, {{{0.3, -0.15}, {0.3, 1.0}}, {{0.08, 0.68}, {0.52, 0.68}}});
            case 0x87:
                return drawn(0.6, {{{0.3, -0.15}, {0.3, 1.0}}, {{0.08, 0.72}, {0.52, 0.72}}, {{0.08, 0.18}, {0.52, 0.18}}});
            case 0x88: return mark_alone(circumflex, xh_);
            case 0x89: {  // per mille: the percent sign and one more small circle
                Shape o = glyph('o');
                o.scale(0.45, 0.45);
                return beside(glyph('%'), o, u(0.05));
            }
            case 0x8A: return marked(glyph('S'), caron);
            case 0x8B: return angle('<');
            case 0x8C: return beside(glyph('O'), glyph('E'), -u(0.1));
            case 0x8E: return marked(glyph('Z'), caron);
            case 0x91: return quote(true);
            case 0x92: return quote(false);
            case 0x93: return pair(quote(true), u(0.1));
            case 0x94: return pair(quote(false), u(0.1));
            case 0x95: {
                Shape o = glyph('o');
                const Box b = o.box();
                if (b.empty) return o;
                // A circle at half the size of 'o', with another at a quarter inside it. The outer
                // one keeps the advance of 'o'.
                o.scale(0.5, 0.5, b.mid_x(), b.mid_y());
                Shape inner = o;
                inner.scale(0.5, 0.5, b.mid_x(), b.mid_y());
                o.advance = glyph('o').advance;
                return o.add(inner);
            }
            case 0x96: return dash(0.5, 1.15);
            case 0x97: return dash(1.0, 1.8);
            case 0x98: return mark_alone(tilde, xh_);
            case 0x99: return beside(small(glyph('T'), 0.45, cap_), small(glyph('M'), 0.45, cap_), u(0.03));
            case 0x9A: return marked(glyph('s'), caron);
            case 0x9B: return angle('>');
            case 0x9C: return beside(glyph('o'), glyph('e'), -u(0.05));
            case 0x9E: return marked(glyph('z'), caron);
            case 0x9F: return marked(glyph('Y'), diaeresis);
            case 0xA0: return glyph(' ');
            case 0xA1: return turned(glyph('!'), xh_);
            case 0xA2: {
                Shape c = glyph('c');
                const Box b = c.box();
                return c.line({{b.mid_x(), b.min_y - u(0.15)}, {b.mid_x(), b.max_y + u(0.15)}});
            }
            case 0xA3:
                return drawn(0.8, {{{0.62, 0.85}, {0.55, 0.97}, {0.42, 1.0}, {0.3, 0.95}, {0.24, 0.82}, {0.24, 0.1},
                                    {0.1, 0.0}, {0.7, 0.0}},
                                   {{0.08, 0.5}, {0.5, 0.5}}});
            case 0xA4: {
                Shape o = glyph('o');
                const Box b = o.box();
                if (b.empty) return o;
                o.scale(0.6, 0.6, b.mid_x(), b.mid_y());
                const Box s = o.box();
                const double d = u(0.1);
                return o.line({{s.min_x, s.min_y}, {s.min_x - d, s.min_y - d}})
                    .line({{s.max_x, s.min_y}, {s.max_x + d, s.min_y - d}})
                    .line({{s.min_x, s.max_y}, {s.min_x - d, s.max_y + d}})
                    .line({{s.max_x, s.max_y}, {s.max_x + d, s.max_y + d}});
            }
            case 0xA5: {
                Shape y = glyph('Y');
                const Box b = y.box();
                const double x0 = b.mid_x() - b.width() * 0.3, x1 = b.mid_x() + b.width() * 0.3;
                return y.line({{x0, u(0.35)}, {x1, u(0.35)}}).line({{x0, u(0.2)}, {x1, u(0.2)}});
            }
            case 0xA6: return drawn(0.4, {{{0.2, -0.15}, {0.2, 0.4}}, {{0.2, 0.6}, {0.2, 1.0}}});
            case 0xA7: {
                Shape s = glyph('s');
                Shape top = small(s, 0.7, cap_);
                Shape low = small(s, 0.7, cap_ * 0.55);
                top.advance = std::max(top.advance, low.advance);
                return top.add(low);
            }
            case 0xA8: return mark_alone(diaeresis, cap_);
            case 0xA9: return circled('c');
            case 0xAA:
            case 0xBA: {
                Shape s = small(glyph(code == 0xAA ? 'a' : 'o'), 0.55, cap_);
                const Box b = s.box();
                return s.line({{b.min_x, b.min_y - u(0.12)}, {b.max_x, b.min_y - u(0.12)}});
            }
            case 0xAB: return pair(angle('<'), -u(0.1));
            case 0xAC: return drawn(0.8, {{{0.1, 0.45}, {0.7, 0.45}, {0.7, 0.25}}});
            case 0xAD: return glyph('-');
            case 0xAE: return circled('R');
            case 0xAF: return drawn(0.6, {{{0.1, 1.1}, {0.5, 1.1}}});
            case 0xB0: return small(glyph('o'), 0.45, cap_);
            case 0xB1: {
                Shape p = glyph('+');
                const Box b = p.box();
                return p.line({{b.min_x, b.min_y - u(0.15)}, {b.max_x, b.min_y - u(0.15)}});
            }
            case 0xB2: return small(glyph('2'), 0.55, cap_);
            case 0xB3: return small(glyph('3'), 0.55, cap_);
            case 0xB4: return mark_alone(acute, cap_);
            case 0xB5: {
                Shape m = glyph('u');
                const Box b = m.box();
                return m.line({{b.min_x, b.max_y}, {b.min_x, -u(0.33)}});
            }
            case 0xB6:
                return drawn(0.8, {{{0.45, 0.0}, {0.45, 1.0}},
                                   {{0.65, 0.0}, {0.65, 1.0}, {0.45, 1.0}, {0.28, 0.96}, {0.16, 0.86}, {0.14, 0.74},
                                    {0.18, 0.62}, {0.3, 0.54}, {0.45, 0.52}}});
            case 0xB7: {
                Shape d = glyph('.');
                const Box b = d.box();
                return b.empty ? d : d.move(0, xh_ / 2 - b.mid_y());
            }
            case 0xB8: return mark_alone(cedilla, 0);
            case 0xB9: return small(glyph('1'), 0.55, cap_);
            case 0xBB: return pair(angle('>'), -u(0.1));
            case 0xBC: return fraction('1', '4');
            case 0xBD: return fraction('1', '2');
            case 0xBE: return fraction('3', '4');
            case 0xBF: return turned(glyph('?'), xh_);
            case 0xC6: {
                Shape a = glyph('A');
                return beside(a, glyph('E'), -a.box().width() * 0.25);
            }
            case 0xC7: return marked(glyph('C'), cedilla);
            case 0xD0:
            case 0xF0: {
                if (code == 0xF0) {
                    // eth: a round bowl with a crossed stroke rising from it
                    Shape o = glyph('o');
                    const Box b = o.box();
                    if (b.empty) return o;
                    const Pt from{b.max_x - b.width() * 0.1, b.max_y - b.height() * 0.2};
                    const Pt to{b.mid_x() - b.width() * 0.15, asc_};
                    const Pt c{(from.x + to.x) / 2, (from.y + to.y) / 2};
                    return o.line({from, to}).line({{c.x - u(0.15), c.y - u(0.08)}, {c.x + u(0.15), c.y + u(0.08)}});
                }
                Shape d = glyph('D');
                const Box b = d.box();
                return d.line({{b.min_x - u(0.1), cap_ / 2}, {b.min_x + u(0.3), cap_ / 2}});
            }
            case 0xD7: return drawn(0.7, {{{0.15, 0.1}, {0.55, 0.5}}, {{0.15, 0.5}, {0.55, 0.1}}});
            case 0xD8: return marked(glyph('O'), slash);
            case 0xDE:
                return drawn(0.8, {{{0.15, 0.0}, {0.15, 1.0}},
                                   {{0.15, 0.75}, {0.5, 0.75}, {0.64, 0.7}, {0.7, 0.6}, {0.7, 0.4}, {0.64, 0.3},
                                    {0.5, 0.25}, {0.15, 0.25}}});
            case 0xDF: {
                Shape s = drawn(0.75, {{{0.12, 0.0}, {0.12, 0.78}, {0.17, 0.9}, {0.27, 0.97}, {0.42, 0.98}, {0.52, 0.93},
                                        {0.58, 0.84}, {0.56, 0.74}, {0.48, 0.66}, {0.36, 0.62}, {0.52, 0.58},
                                        {0.62, 0.48}, {0.66, 0.34}, {0.62, 0.18}, {0.54, 0.06}, {0.44, 0.0},
                                        {0.32, 0.02}}});
                return s.scale(1, asc_ / cap_);
            }
            case 0xE6: return beside(glyph('a'), glyph('e'), -u(0.12));
            case 0xE7: return marked(glyph('c'), cedilla);
            case 0xF7: {
                Shape m = glyph('-');
                const Box b = m.box();
                if (b.empty) return m;
                Shape d = glyph('.');
                const Box db = d.box();
                Shape up = d, down = d;
                up.move(b.mid_x() - db.mid_x(), b.mid_y() + u(0.25) - db.mid_y());
                down.move(b.mid_x() - db.mid_x(), b.mid_y() - u(0.25) - db.mid_y());
                return m.add(up).add(down);
            }
            case 0xF8: return marked(glyph('o'), slash);
            case 0xFF: return marked(glyph('y'), diaeresis);
            case 0xFE: {
                Shape p = glyph('p');
                const Box b = p.box();
                return p.line({{b.min_x, xh_}, {b.min_x, asc_}});
            }
            default: break;
        }
        // The letters with marks, in the code page's order.
        static const struct {
            int from;
            const char* bases;
            Mark marks[6];
        } kRuns[] = {
            {0xC0, "AAAAAA", {grave, acute, circumflex, tilde, diaeresis, ring}},
            {0xC8, "EEEEIIII", {grave, acute, circumflex, diaeresis}},
            {0xD1, "NOOOOO", {tilde, grave, acute, circumflex, tilde, diaeresis}},
            {0xD9, "UUUUY", {grave, acute, circumflex, diaeresis, acute}},
            {0xE0, "aaaaaa", {grave, acute, circumflex, tilde, diaeresis, ring}},
            {0xE8, "eeeeiiii", {grave, acute, circumflex, diaeresis}},
            {0xF1, "nooooo", {tilde, grave, acute, circumflex, tilde, diaeresis}},
            {0xF9, "uuuuy", {grave, acute, circumflex, diaeresis, acute}},
        };
        for (const auto& run : kRuns) {
            const int n = static_cast<int>(std::strlen(run.bases));
            if (code < run.from || code >= run.from + n) continue;
            const int k = code - run.from;
            const char base = run.bases[k];
            // The E and I runs share their four marks; the Y of the U run is Y-acute.
            const Mark m = n == 8 ? run.marks[k % 4] : run.marks[k];
            // Lower-case i uses the dotless form, so the mark replaces the dot rather than sitting
            // on it.
            return marked(base == 'i' ? dotless_i() : glyph(base), m);
        }
        return {};  // a gap in the code page
    }

    const std::vector<Glyph>& glyphs_;
    // These defaults are replaced in the constructor, by measurement or by its fallbacks.
    double cap_ = 21;
    double xh_ = 14;
    double asc_ = 21;
};

// The shape as a stroke list; one that does not fit the 7-bit coordinates is shrunk
// about the origin until it does.
Glyph encode_shape(Shape s, const std::string& where) {
    const Box b = s.box();
    double f = 1.0;
    if (!b.empty) {
        // f is the largest factor, at most 1, that brings every bound within -64..63. For example,
        // a max_x of 80 gives f = 63/80 = 0.7875.
        for (double v : {b.min_x, b.min_y})
            if (v < -64) f = std::min(f, -64 / v);
        for (double v : {b.max_x, b.max_y})
            if (v > 63) f = std::min(f, 63 / v);
    }
    // The advance has to fit in its byte (0..127) as well.
    if (s.advance * f > 127) f = std::min(f, 127 / s.advance);
    if (f < 1.0) s.scale(f, f);
    Glyph g;
    g.advance = static_cast<int>(std::lround(s.advance));
    for (const Line& l : s.lines)
        for (size_t i = 0; i < l.size(); ++i) {
            const int x = static_cast<int>(std::lround(l[i].x));
            const int y = static_cast<int>(std::lround(l[i].y));
            g.strokes.push_back(coordinate_byte(1, x, where));
            // As in convert_record, the first point of each polyline is a move and the others
            // draw.
            g.strokes.push_back(coordinate_byte(i == 0 ? 0 : 1, y, where));
        }
    g.strokes.push_back(0);
    g.strokes.push_back(0);
    return g;
}

// The face's glyphs from 0x20 up to 0xFF.
std::vector<Glyph> with_high_codes(std::vector<Glyph> glyphs, const std::string& path) {
    while (glyphs.size() < 0x80 - kFirstCode) glyphs.push_back(encode_shape({}, path));
    // The Composer reads the glyph list before the high codes are appended, and is gone before
    // that append happens.
    std::vector<Shape> high = Composer(glyphs).high();
    for (size_t i = 0; i < high.size(); ++i)
        glyphs.push_back(encode_shape(high[i], path + ": code " + std::to_string(0x80 + i)));
    return glyphs;
}

// Writes a 16-bit value little-endian into bytes that already exist in s.
void put16(std::string& s, size_t at, int v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Layout: a 128-byte text header; then, from offset 128, a 16-byte font header; then one 16-bit
// stroke offset per glyph, one advance byte per glyph, and the stroke bytes. With n = 224, the
// strokes start at byte 144 + 672 = 816.
std::string build_chr(const std::vector<Glyph>& glyphs, const std::string& name, const std::string& source) {
    const int n = static_cast<int>(glyphs.size());
    auto glyph_of = [&](char c) -> const Glyph* {
        int i = c - kFirstCode;
        return i >= 0 && i < n ? &glyphs[static_cast<size_t>(i)] : nullptr;
    };
    // Cap height from 'H', the descender from the lowest lower-case letter.
    int cap = 21;
    // The cap height is the top of 'H'. The descender is the most negative bottom among 'a'..'z',
    // or 0 when no letter goes below the baseline.
    if (const Glyph* h = glyph_of('H'); h && h->has_points) cap = h->max_y;
    int descender = 0;
    for (char c = 'a'; c <= 'z'; ++c)
        if (const Glyph* g = glyph_of(c); g && g->has_points && g->min_y < descender) descender = g->min_y;
    if (cap <= 0 || cap > 127) fail("cap height out of range");

    std::string strokes;
    std::vector<int> offsets;
    for (const Glyph& g : glyphs) {
        // Each offset is where that glyph's bytes start within the stroke data. The offsets only
        // grow, so checking the last one covers them all.
        offsets.push_back(static_cast<int>(strokes.size()));
        strokes.append(reinterpret_cast<const char*>(g.strokes.data()), g.strokes.size());
    }
    if (offsets.back() > 0xFFFF) fail("stroke data too long for 16-bit offsets");

    std::string out(144 + 3 * static_cast<size_t>(n), '\0');
    // Text header as the format has it: signature, description, ^Z, then the header
    // size, font name, data size and format version.
    std::string text = "PK\x08\x08" "BGI Stroked font " + name + " converted from public Hershey data (" + source +
                       ")\r\nSee HERSHEY-NOTICE.txt\r\n\x1A";
    // Limiting the text to 110 bytes keeps the twelve bytes of fields written after it before
    // offset 128.
    if (text.size() > 110) text = text.substr(0, 109) + "\x1A";
    out.replace(0, text.size(), text);
    size_t at = text.size();
    put16(out, at, 0x80);
    // The name is padded with spaces or cut to exactly four characters.
    std::string name4 = (name + "    ").substr(0, 4);
    out.replace(at + 2, 4, name4);
    // Counts every byte from offset 128 to the end of the file: the font header, the tables and
    // the strokes.
    put16(out, at + 6, static_cast<int>(out.size() - 128 + strokes.size()) & 0xFFFF);
    out[at + 8] = 1;   // format version 1.0
    out[at + 9] = 0;
    out[at + 10] = 1;  // readable by version 1.0 readers
    out[at + 11] = 0;

    out[128] = '+';
    put16(out, 129, n);
    out[131] = 0;
    out[132] = static_cast<char>(kFirstCode);
    // The stroke data's offset counted from byte 128: the 16-byte header plus 3 bytes per glyph.
    put16(out, 133, 16 + 3 * n);
    out[135] = 0;
    out[136] = static_cast<char>(cap);
    out[137] = 0;
    // The descender is zero or negative and is stored as a signed byte.
    out[138] = static_cast<char>(static_cast<std::int8_t>(descender));
    out.replace(139, 4, name4);
    out[143] = 0;
    for (int i = 0; i < n; ++i) {
        put16(out, 144 + 2 * static_cast<size_t>(i), offsets[static_cast<size_t>(i)]);
        out[144 + 2 * static_cast<size_t>(n) + static_cast<size_t>(i)] =
            static_cast<char>(glyphs[static_cast<size_t>(i)].advance);
    }
    return out + strokes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: kes_jhf2chr <input.jhf> <output.CHR> <4-letter name>\n";
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    // The input's base name without ".jhf" goes into the header text.
    std::string source = input.substr(input.find_last_of('/') == std::string::npos ? 0 : input.find_last_of('/') + 1);
    if (source.size() > 4 && source.substr(source.size() - 4) == ".jhf") source.resize(source.size() - 4);

    // Reading, composing and encoding all stop through fail on a bad input, before anything is
    // written.
    std::string bytes = build_chr(with_high_codes(read_jhf(input), input), argv[3], source);

    // Written beside the target and renamed, so a failed run leaves no half file.
    const std::string tmp = output + ".tmp";
    {
        // Only the temporary file is opened, so the output path is untouched until the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            fail("cannot write " + tmp);
        }
    }
    // If the rename fails, the temporary file is removed and the output keeps whatever it held
    // before.
    if (std::rename(tmp.c_str(), output.c_str()) != 0) {
        std::remove(tmp.c_str());
        fail("cannot rename " + tmp + " to " + output + ": " + std::strerror(errno));
    }
    return 0;
}
