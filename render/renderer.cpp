/*
 * Draws a drawing's objects through a MyFormGraphics device and measures what that drawing covers.
 * draw_object_at filters an object, sets the device's write mode, colour and line style, then
 * dispatches by kind: dimensions, texts, outlines, and symbol insertions, whose members are copied
 * into temporary objects, drawn and destroyed, nested up to kMaxInsertDepth. Outlines become one
 * list of world points from vertex_entries, which expands each vertex into its notch shape and
 * each arc start into arc samples. Partial redraws from one vertex draw in XOR, and the
 * kNotchDrawn point flag keeps a notch from being drawn twice. drawn_extents runs the same drawing
 * code through ExtentsDevice, which records a box instead of pixels.
 */
#include "render/renderer.h"

#include <cmath>
#include <cstdint>

#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/reporting.h"
#include "render/dimensions.h"
#include "render/form_graphics.h"

namespace kes {

namespace {

// Indexed by notch type; vertex_entry_count adds the value to a vertex's entry count, and any type
// outside the table adds 0.
constexpr int kNotchPart[6] = {0, 2, 5, 2, 3, 6};
// An object counts as selected when it is in any of the three selection sets.
constexpr std::uint16_t kSelectedFlags = kFlagFirstSel | kFlagSecondSel | kFlagThirdSel;
// Set on a point once a partial redraw has drawn its notch; draw_polygon_object reads it to skip
// that notch on later partial redraws.
constexpr std::uint16_t kNotchDrawn = kFlagRender2;
// Symbols inside symbols, as deep as their extents are found.
constexpr int kMaxInsertDepth = 32;

// The point d inches from p in direction a, in radians; a negative d goes the opposite way.
XY along(XY p, double d, double a) { return {p.x + d * std::cos(a), p.y + d * std::sin(a)}; }

// The vertex, its bisector and its entry and exit points.
struct NotchFrame {
    // The vertex's notch type, as read from the point.
    int type = 0;
    // Entry and exit are offset along the edges toward the previous and next vertex; with a zero
    // offset both stay on v.
    XY v, entry, exit;
    // The direction the notch points, in radians, already turned by pi when the notch direction
    // asks for it.
    double bisector = 0.0;
};

// `prev` is p's cyclic predecessor when the caller walks the outline and knows it; null
// has it looked up, which walks the outline.
bool has_notch_shape(int type) { return type >= kNotchSingle && type <= kNotchButtonhole; }

// Returns false for a type without a shape, or when either neighbour cannot be found; f is then
// only partly filled.
bool notch_frame(const object* obj, const point* p, const point* prev, double ns, NotchFrame& f) {
    f.type = p->data->get_notch();
    if (!has_notch_shape(f.type)) return false;
    if (!prev) prev = cyclic_prev_point(obj, p);
    const point* next = cyclic_next_point(obj, p);
    if (!prev || !next) return false;
    f.v = p->xy();
    const double a1 = vector_angle(f.v.x, f.v.y, prev->x(), prev->y());
    const double a2 = vector_angle(f.v.x, f.v.y, next->x(), next->y());
    // The mean of the two edge angles, plus pi when a1 <= a2. Example: prev straight up (a1 =
    // pi/2) and next to the right (a2 = 0) give pi/4; with the two swapped the result is 5pi/4.
    f.bisector = a1 > a2 ? (a1 + a2) / 2.0 : (a1 + a2) / 2.0 + kPi;
    const int dir = p->data->notch_direction();
    // Types up to kNotchDouble turn when the direction is 0, later types up to kNotchWideTab turn
    // when it is not, and types above that never turn.
    const bool turned = f.type <= kNotchDouble ? dir == 0 : f.type <= kNotchWideTab ? dir != 0 : false;
    if (turned) f.bisector += kPi;
    const double u = 0.25 * ns;
    // The offset of entry and exit along the edges. Example: ns = 1 gives u = 0.25, so a double or
    // tab notch sits 0.1667 inch along each edge and a wide tab 0.25.
    const double d = f.type == kNotchDouble || f.type == kNotchTab ? 2.0 * u / 3.0 : f.type == kNotchWideTab ? u : 0.0;
    f.entry = d != 0.0 ? along(f.v, d, a1) : f.v;
    f.exit = d != 0.0 ? along(f.v, d, a2) : f.v;
    return true;
}

// For notch types in this range, vertex_entries_after pulls nearby arc samples back onto the
// notch's entry or exit.
bool cuts_arc(int type) { return type >= kNotchDouble && type <= kNotchWideTab; }

void world_line(MyFormGraphics& dev, XY a, XY b) { dev.line(a.x, a.y, b.x, b.y); }

int layer_colour(const ProgramState& s, int layer) {
    if (layer >= 0 && layer < kLayerCount) return s.global.layers[static_cast<size_t>(layer)].colour;
    return default_pen_colour(s);  // temporary objects (layer -1) have no table entry
}

// Temporary objects on layer -1 are drawn even when not visible; all others only when visible.
bool drawable(const object* obj) { return obj->data()->layer() == -1 || obj->is_visible(); }

// Declared ahead because drawing an insertion draws its members through this function.
void draw_object_at(MyFormGraphics& dev, object* obj, int colour, bool xor_flag, point* from, bool skip_text,
                    bool force, int depth);

// Each symbol member is instantiated into a fresh outline-class object, drawn, and destroyed at
// once. The loop ends quietly past the depth limit, on a stop request, on a failed allocation, or
// on a failed instantiation, which destroys the copy first.
void draw_insertion_members_at(MyFormGraphics& dev, object* insertion, int colour, bool xor_flag, bool skip_text,
                               bool force, int depth) {
    if (depth > kMaxInsertDepth) return;
    Drawing& d = insertion->drawing();
    // The insertion's selection bits, so a selected insertion draws its members selected and
    // therefore in XOR.
    const std::uint16_t marks = insertion->data()->test(kSelectedFlags);
    for (const object* member = insert_first_member(insertion); member; member = member->next()) {
        if (dev.stop_requested()) return;
        object* m = alloc_object(d, kClassOutline);
        if (!m) return;
        if (instantiate_insert_member(insertion, m, member) != 1) {
            destroy_object(d, m);
            return;
        }
        generic_object& g = *m->data();
        // The member is selected exactly when its insertion is: its own bits are cleared before
        // the insertion's are set.
        g.clear(kSelectedFlags);
        g.set(marks);
        // Visibility and the layer colour are taken from the insertion's layer, not from the
        // member's.
        g.set_layer(insertion->data()->layer());
        // A member's own nonzero colour wins over the insertion's. The depth is passed unchanged
        // because the caller has already added one.
        draw_object_at(dev, m, g.colour() != 0 ? g.colour() : colour, xor_flag, nullptr, skip_text, force, depth);
        destroy_object(d, m);
    }
}

// The order is: filters, write mode and pen, the kind's picture, plaid crosses, then vertex marks.
// `from` asks for a partial redraw from one vertex. `force` overrides both skip_text and the
// visibility test.
void draw_object_at(MyFormGraphics& dev, object* obj, int colour, bool xor_flag, point* from, bool skip_text,
                    bool force, int depth) {
    if (!obj || !obj->first_point()) return;
    generic_object& g = *obj->data();
    const char kind = obj->kind();
    if (!force && skip_text && kind == kKindText) return;
    // A corner point is replaced by its predecessor, the arc start that owns it.
    if (from && from->kind() == kPointCorner) from = cyclic_prev_point(obj, from);
    if (!force && !drawable(obj)) return;
    ProgramState& state = obj->drawing().state;

    const bool selected = g.test(kSelectedFlags) != 0;
    // A selected object is drawn in XOR, so drawing it a second time takes it away.
    if (selected) xor_flag = true;
    if (xor_flag) {
        dev.set_xor_mode(1);
    } else {
        dev.set_xor_mode(0);
        // The fill is set only for non-XOR drawing of a nonzero pattern; dimensions never fill.
        if (g.fill_pattern() != 0 && kind != kKindDimension) dev.set_fill_style(g.fill_pattern());
    }
    const int c = resolve_object_colour(obj, colour);
    dev.set_color(c);
    // Only outlines use their line type; a selected outline gets the "Selected" style. Every other
    // kind draws with style 0.
    dev.set_line_style(kind == kKindOutline ? (selected ? kSelectedLineStyle : g.line_type()) : 0);

    const point* first = obj->first_point();
    switch (kind) {
    case kKindDimension: {
        const point* p2 = first->next;
        const point* p3 = p2 ? p2->next : nullptr;
        // A dimension needs three points; with fewer, nothing is drawn, not even the vertex marks.
        if (!p3) return;
        draw_dimension(dev, state, first->xy(), p2->xy(), p3->xy(), "", g.dimension_type(), xor_flag);
        break;
    }
    case kKindInsert:
        if (g.insertion()) {
            // Vertex marks are turned off while members are drawn, so the temporary member objects
            // show no marks; the setting is restored afterwards.
            const bool shown = state.view.show_vertices;
            state.view.show_vertices = false;
            draw_insertion_members_at(dev, obj, c, xor_flag, skip_text, force, depth + 1);
            state.view.show_vertices = shown;
        }
        break;
    case kKindOutline:
        // A single-point outline shows as a dot.
        if (!first->next) dev.vertex_dot(first);
        else draw_polygon_object(dev, obj, from, c, xor_flag);
        break;
    case kKindText:
        if (first->next) {
            // A text object has exactly one point; any more is reported and nothing further is
            // drawn.
            system_error(state.reporter, "draw", 223);
            return;
        }
        // Mode 1 draws a selected or XOR text as its box in XOR; mode 0 draws its glyphs in copy
        // mode.
        draw_text_object(dev, obj, selected || xor_flag ? 1 : 0);
        break;
    default:
        system_error(state.reporter, "draw", 255);
        return;
    }

    // Plaid crosses go to the screen only, in XOR. The active entry uses colour 14 and the others
    // colour 4.
    if (plaid_points_shown(state) && dev.is_screen()) {
        const point* active = g.active_plaid();
        for (const PointList* e : g.plaid_entries()) {
            if (!e->pt) continue;
            dev.set_xor_mode(1);
            dev.set_color(e->pt == active ? 14 : 4);
            draw_cross_world(dev, e->pt->x(), e->pt->y(), 3, 0);
        }
    }

    if (!from) {
        // A whole draw marks every vertex. A partial draw marks only `from` and, when `from` is an
        // arc start, its corner, with mode -1 so that no option-2 segment highlight follows.
        for (point* p = obj->first_point(); p; p = p->next) draw_vertex(p, dev, obj, selected ? 1 : 0, xor_flag);
    } else {
        draw_vertex(from, dev, obj, -1, true);
        if (from->kind() == kPointArcStart)
            if (point* corner = cyclic_next_point(obj, from)) draw_vertex(corner, dev, obj, -1, true);
    }
}

}  // namespace

namespace {

// Draws nothing and keeps the box, in world inches, of every line, polygon and glyph
// stroke it is given.
class ExtentsDevice : public MyFormGraphics {
public:
    // A null canvas makes every base drawing operation do nothing; only the overrides below record
    // points.
    ExtentsDevice(const DrawView& view, StrokeFontTable* fonts) : MyFormGraphics(view, nullptr, fonts) {}

    // Glyph strokes also arrive here, through stroke_line.
    void line(double x1, double y1, double x2, double y2) override {
        add(x1, y1);
        add(x2, y2);
    }
    void polygon(std::span<const XY> points) override {
        for (const XY& p : points) add(p.x, p.y);
    }
    void vertex_dot(const point* p) override {
        if (p) add(p->x(), p->y());
    }
    void text(double x, double y, double angle, double height, double width, int, int slot,
              std::string_view text) override {
        text = screen_text(text);
        // Only glyph strokes count. A text whose font slot cannot be loaded adds nothing here;
        // drawn_extents_at then relies on object_extents.
        if (!text.empty() && fonts() && fonts()->ensure_font(slot))
            fonts()->draw_text(*this, text, x, y, angle, height, width, slot);
    }

    bool any = false;
    Extents box;

private:
    void add(double x, double y) {
        // Non-finite coordinates are ignored, so a degenerate mapping cannot spoil the box.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!any) {
            box = {x, x, y, y};
            any = true;
        } else {
            box.include(x, y);
        }
    }
};

// Outlines use their exact extents; insertions union their members' extents; texts and dimensions
// union object_extents with what drawing produces; other kinds return false. `e` is written only
// when the result is true.
bool drawn_extents_at(const object* obj, StrokeFontTable* fonts, Extents& e, int depth) {
    if (!obj || !obj->first_point()) return false;
    const char kind = obj->kind();
    if (kind == kKindOutline) return object_extents_exact(obj, e);
    bool any = false;
    auto add = [&](const Extents& b) {
        if (!any) {
            e = b;
            any = true;
        } else {
            e.include(b);
        }
    };
    if (kind == kKindInsert) {
        // The members as the renderer makes them, each measured as what it is.
        if (depth > kMaxInsertDepth || !obj->data()->insertion()) return false;
        Drawing& d = obj->drawing();
        for (const object* member = insert_first_member(obj); member; member = member->next()) {
            object* m = alloc_object(d, kClassOutline);
            // A failed allocation ends the loop but keeps the members already measured.
            if (!m) break;
            Extents me;
            // A member that fails to instantiate or to measure is skipped, not fatal.
            if (instantiate_insert_member(obj, m, member) == 1 && drawn_extents_at(m, fonts, me, depth + 1)) add(me);
            destroy_object(d, m);
        }
        return any;
    }
    if (kind != kKindText && kind != kKindDimension) return false;
    Extents box;
    if (object_extents(obj, box)) add(box);
    // A fresh view over the drawing with no screen device, so the screen-only vertex marks and
    // plaid crosses add nothing.
    DrawView view(obj->drawing());
    ExtentsDevice dev(view, fonts);
    // Colour -2 with force on, so hidden objects and texts are measured too, drawn in copy mode
    // with no partial redraw.
    draw_object_at(dev, const_cast<object*>(obj), -2, false, nullptr, false, true, depth);
    if (dev.any) add(dev.box);
    return any;
}

}  // namespace

// The top level, at insertion depth 0.
bool drawn_extents(const object* obj, StrokeFontTable* fonts, Extents& e) {
    return drawn_extents_at(obj, fonts, e, 0);
}

// Colour -2 gives the object's own nonzero colour or else its layer's, and ignores the special
// flag. Colour 0 gives the layer colour, and any other value is used as given; in both cases the
// special flag forces colour 4. Example: colour 0 on a layer of colour 9 gives 9, or 4 when the
// object is special.
int resolve_object_colour(const object* obj, int colour) {
    const generic_object& g = *obj->data();
    const ProgramState& s = obj->drawing().state;
    if (colour == -2) return g.colour() != 0 ? g.colour() : layer_colour(s, g.layer());
    int c = colour == 0 ? layer_colour(s, g.layer()) : colour;
    if (g.test(kFlagSpecial)) c = 4;
    return c;
}

// Corners add no entries; arc starts add 13 plus the table value when notched, 12 otherwise; any
// other vertex adds the table value plus 1. Example: an unnotched arc start adds 12.
int vertex_entry_count(char kind, int notch) {
    if (kind == kPointCorner) return 0;
    const int part = notch >= 0 && notch <= kNotchButtonhole ? kNotchPart[notch] : 0;
    if (kind == kPointArcStart) return part + (part ? 13 : 12);
    return part + 1;
}

namespace {

// Every shape except the tab returns to its start point, so it draws as a spike or cross within
// the outline's run of points.
std::vector<XY> notch_shape_after(const object* obj, const point* p, const point* prev, double ns) {
    NotchFrame f;
    if (!obj || !p || !notch_frame(obj, p, prev, ns, f)) return {};
    const double u = 0.25 * ns;
    const double b = f.bisector;
    switch (f.type) {
    // A single notch is a fixed 0.25-inch spike along the bisector; it is not scaled by ns.
    case kNotchSingle: return {f.v, along(f.v, 0.25, b), f.v};
    case kNotchDouble:
        // Two spikes of length u, one at the entry and one at the exit.
        return {f.entry, along(f.entry, u, b), f.entry, f.exit, along(f.exit, u, b), f.exit};
    // The tab replaces the vertex: entry, a tip 0.25 inch out from v, then exit.
    case kNotchTab: return {f.entry, along(f.v, 0.25, b), f.exit};
    case kNotchWideTab: {
        const XY m = along(f.v, 2.0 * u / 3.0, b);
        const double hd = vector_angle(f.entry.x, f.entry.y, f.exit.x, f.exit.y);
        const double h = 0.15 * ns;
        // A bar 2h long, centred 2u/3 out along the bisector and parallel to the entry-to-exit
        // line. Example: ns = 1 gives a bar 0.3 inch long, centred 0.1667 inch from v.
        return {f.entry, along(m, -h, hd), along(m, h, hd), f.exit};
    }
    default:
        // Buttonholes and any other shaped type get two strokes through v, each reaching u inch
        // either way, at 45 degrees to the bisector on each side.
        return {f.v, along(f.v, u, b + kPi / 4.0), along(f.v, -u, b + kPi / 4.0), f.v,
                along(f.v, u, b - kPi / 4.0), along(f.v, -u, b - kPi / 4.0), f.v};
    }
}

// The notch shape comes first, and first_kind is set to the index of its last entry. For an arc
// start, the arc's samples follow.
VertexEntries vertex_entries_after(const object* obj, const point* p, const point* prev, double ns) {
    VertexEntries out;
    const char k = p->kind();
    if (k == kPointCorner) return out;
    out.points = notch_shape_after(obj, p, prev, ns);
    if (!out.points.empty()) out.first_kind = static_cast<int>(out.points.size()) - 1;
    const point* c = k == kPointArcStart ? cyclic_next_point(obj, p) : nullptr;
    const point* e = c ? cyclic_next_point(obj, c) : nullptr;
    // e == p when the cycle holds only the arc start and its corner.
    if (!e || e == p) {
        // Not an arc start, or one without its corner and end: the vertex itself.
        if (out.points.empty()) out.points.push_back(p->xy());
        return out;
    }
    ArcFrame arc(p->xy(), c->xy(), e->xy());
    XY samples[kArcSamples];
    for (int i = 0; i < kArcSamples; ++i) samples[i] = arc.sample(i);
    // Samples that fall inside a notch are pulled back onto the notch's end.
    NotchFrame f;
    XY centre, cut;
    bool cutting = false;
    // Only one cut applies. A notch on the arc start cuts at its exit; failing that, a notch on
    // the arc end cuts at its entry, with the corner as the end's predecessor.
    if (cuts_arc(p->data->get_notch()) && notch_frame(obj, p, prev, ns, f)) {
        centre = f.v;
        cut = f.exit;
        cutting = true;
    } else if (cuts_arc(e->data->get_notch()) && notch_frame(obj, e, c, ns, f)) {
        centre = f.v;
        cut = f.entry;
        cutting = true;
    }
    if (cutting) {
        // Manhattan distance from the notch vertex. Example: centre (0,0) and cut (0.1,0.05) give
        // a limit of 0.15, so a sample at (0.05,0.05), at distance 0.1, becomes (0.1,0.05).
        const double limit = manhattan_distance(centre.x, centre.y, cut.x, cut.y);
        for (XY& s : samples)
            if (manhattan_distance(centre.x, centre.y, s.x, s.y) < limit) s = cut;
    }
    out.points.insert(out.points.end(), samples, samples + kArcSamples);
    return out;
}

}  // namespace

// A null predecessor makes notch_frame look it up.
std::vector<XY> notch_shape(const object* obj, const point* p, double ns) {
    return notch_shape_after(obj, p, nullptr, ns);
}

VertexEntries vertex_entries(const object* obj, const point* p, double ns) {
    return vertex_entries_after(obj, p, nullptr, ns);
}

// With no `from`, draws the whole outline; with a `from`, draws in XOR only the segment from that
// vertex to the next.
void draw_polygon_object(MyFormGraphics& dev, object* obj, point* from, int colour, bool xor_flag) {
    if (!obj || !obj->first_point()) return;
    const double ns = dev.view().notch_scale;
    dev.set_color(colour);
    if (!from) {
        std::vector<XY> pts;
        std::vector<size_t> open_ends;  // no segment leads on from these entries
        // One walk, each point's predecessor carried along for its notch.
        const point* prev = obj->last_point();
        for (const point* p = obj->first_point(); p; prev = p, p = p->next) {
            if (p->kind() == kPointCorner) continue;
            if (p->kind() != kPointArcStart && !has_notch_shape(p->data->get_notch())) {
                pts.push_back(p->xy());  // a plain vertex is its own single entry
            } else {
                VertexEntries v = vertex_entries_after(obj, p, prev, ns);
                pts.insert(pts.end(), v.points.begin(), v.points.end());
            }
            // Records the index of the open vertex's last entry; no segment leads on from it.
            if (p->kind() == kPointOpen) open_ends.push_back(pts.size() - 1);
        }
        if (pts.empty()) return;
        dev.set_xor_mode(xor_flag ? 1 : 0);
        if (open_ends.empty()) {
            // With no open end the outline is a closed polygon, filled with the object's pattern,
            // or unfilled in XOR.
            dev.set_fill_style(xor_flag ? 0 : obj->data()->fill_pattern());
            dev.polygon(pts);
            return;
        }
        size_t next_open = 0;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            if (next_open < open_ends.size() && open_ends[next_open] == i) {
                ++next_open;
                continue;
            }
            world_line(dev, pts[i], pts[i + 1]);
        }
        return;
    }

    if (from->kind() == kPointCorner) from = cyclic_prev_point(obj, from);
    if (!from) return;
    // Always XOR, so the same call made again erases the segment.
    dev.set_xor_mode(1);
    point* q = next_vertex(obj, from);
    VertexEntries ep = vertex_entries(obj, from, ns);
    std::vector<XY> pts = ep.points;
    // Start at the notch's last entry when the notch is already flagged, so its strokes are
    // skipped.
    const size_t start = from->data->test(kNotchDrawn) ? static_cast<size_t>(ep.first_kind) : 0;
    size_t end = pts.size() - 1;
    // An open end leads nowhere: only its own notch is drawn.
    const bool to_next = from->kind() != kPointOpen && q && q != from;
    if (to_next) {
        VertexEntries eq = vertex_entries(obj, q, ns);
        const size_t upto = q->data->test(kNotchDrawn) ? 0 : static_cast<size_t>(eq.first_kind);
        if (!eq.points.empty()) {
            pts.insert(pts.end(), eq.points.begin(), eq.points.begin() + static_cast<std::ptrdiff_t>(upto + 1));
            end = ep.points.size() + upto;
        }
    }
    for (size_t i = start; i < end; ++i) world_line(dev, pts[i], pts[i + 1]);
    // Both notches are flagged, so later partial redraws skip them.
    from->data->set(kNotchDrawn);
    if (to_next) q->data->set(kNotchDrawn);
}

void draw_object(MyFormGraphics& dev, object* obj, int colour, bool xor_flag, point* from, bool skip_text,
                 bool force) {
    draw_object_at(dev, obj, colour, xor_flag, from, skip_text, force, 0);
}

void draw_insertion_members(MyFormGraphics& dev, object* insertion, int colour, bool xor_flag, bool skip_text,
                            bool force) {
    // The members are one level below the insertion.
    if (insertion) draw_insertion_members_at(dev, insertion, colour, xor_flag, skip_text, force, 1);
}

namespace {
// The colour of a vertex's marks by the selection set it is in.
int marker_colour(const static_point& d) {
    // Special points take the dark entry, i - 8, of the same hue as their set's colour: 12, 10 or
    // 11.
    const bool special = d.test(kFlagSpecial) != 0;
    if (d.test(kFlagFirstSel)) return special ? 4 : 12;
    if (d.test(kFlagSecondSel)) return special ? 2 : 10;
    return special ? 3 : 11;
}

// Yellow shows as itself on the black background and, in XOR, as blue on the white one;
// no marker colour is of its hue.
constexpr int kSecondHighlightColour = 14;

// The picked segments in the marker colour, unless the object is drawn in the hue the
// highlight shows in (a red piece under the red highlight), where it could not be seen.
// On the white background the XOR highlight shows as its complement: light red as light
// cyan, the light colours c and 23 - c being each other's complement. Palette entries i
// and i + 8 are the dark and the light of one hue.
int highlight_colour(const object* obj, const static_point& d) {
    const int mc = marker_colour(d);
    // Example: marker 12 on a white background shows as 23 - 12 = 11.
    const int shown = obj->drawing().state.settings.background_color != 0 ? 23 - (mc | 8) : mc;
    const int own = resolve_object_colour(obj, -2);
    // Hues are compared by the low three bits. Example: an object of colour 3 under marker 11 on
    // black matches, so colour 14 is used instead.
    const bool same_hue = own >= 0 && own < 16 && (own & 7) == (shown & 7);
    return same_hue ? kSecondHighlightColour : mc;
}
}  // namespace

// The device's line style is saved and restored around a "Selected" XOR draw of the segment from
// `from`.
void draw_segment_highlight(MyFormGraphics& dev, object* obj, point* from) {
    if (!obj || !from || !drawable(obj)) return;
    const int style = dev.line_style();
    dev.set_line_style(kSelectedLineStyle);
    draw_polygon_object(dev, obj, from, highlight_colour(obj, *from->data), true);
    dev.set_line_style(style);
}

// Mode 1 is a selected object, -1 a partial redraw, and 0 anything else.
void draw_vertex(point* p, MyFormGraphics& dev, object* obj, int mode, bool xor_draw) {
    if (!p || !obj || !drawable(obj)) return;
    const ProgramState& s = obj->drawing().state;
    const static_point& d = *p->data;
    const int mc = marker_colour(d);

    // Marks belong to the screen; a page or a file never gets them.
    if (dev.is_screen()) {
        int px, py;
        dev.to_device(p->x(), p->y(), px, py);
        // A selected point without option 1 gets the larger X, 5 pixels or 7 for an insertion
        // point. Otherwise, with vertex display on, a smaller X is drawn, corners in colour 2.
        if (d.test(kFlagSelected) && !d.test(kFlagOption1)) {
            dev.set_xor_mode(1);
            dev.set_color(mc);
            draw_x_mark(dev, px, py, p->kind() == kPointInsert ? 7 : 5);
        } else if (s.view.show_vertices) {
            dev.set_xor_mode(1);
            dev.set_color(p->kind() == kPointCorner ? 2 : mc);
            draw_x_mark(dev, px, py, p->kind() == kPointInsert ? 6 : 4);
            // Restores the marker colour after a corner's mark.
            dev.set_color(mc);
        }
    }

    // Names and arrows follow the write mode of the object they belong to, so an XOR
    // redraw takes them away again.
    const int t = mode == 1 ? 1 : (xor_draw ? 3 : 0);
    const double size = s.settings.dim_size;
    if (s.view.show_point_names && d.has_name()) {
        dev.set_color(mc);
        // The name sits 0.2 inch to the right, in the label font at dim_size for both height and
        // width.
        dev.text(p->x() + 0.2, p->y(), 0.0, size, size, t, -1, d.name());
    }
    const arrow_point* arrow = d.arrow();
    // Arrows mode 2 hides arrows; mode 0 also writes the arrow's name 0.8 inch to the right.
    if (arrow && get_arrows_mode(s) != 2) {
        // Option 1 colours the arrow like the marks; otherwise colour 6 on a non-black background
        // and 14 on black.
        const int ac = d.test(kFlagOption1) ? mc : (s.settings.background_color != 0 ? 6 : 14);
        dev.set_color(ac);
        dev.set_xor_mode(xor_draw ? 1 : 0);
        dev.set_line_style(mode == 1 ? kSelectedLineStyle : 0);
        const int layer = obj->data()->layer();
        draw_arrow_glyph(dev, p->xy(), arrow->get_dx(layer), arrow->get_dy(layer), 1.0, 1);
        if (get_arrows_mode(s) == 0) dev.text(p->x() + 0.8, p->y(), 0.0, size, size, t, -1, arrow->get_name());
    }
    // The partial redraw path passes -1, so this highlight is not drawn from there.
    if (d.test(kFlagOption2) && mode != -1) {
        // Only the segments: the vertex's own marks are already shown.
        dev.set_line_style(kSelectedLineStyle);
        draw_polygon_object(dev, obj, p, highlight_colour(obj, d), true);
    }
}

void draw_text_object(MyFormGraphics& dev, const object* obj, int mode) {
    if (!obj || !obj->first_point()) return;
    const generic_object& g = *obj->data();
    // Empty text or zero height draws nothing; the height also serves as the width.
    if (g.text().empty() || g.height() == 0.0) return;
    int slot = -1;
    if (StrokeFontTable* fonts = dev.fonts()) slot = fonts->font_index(g.font());
    const point* p = obj->first_point();
    dev.text(p->x(), p->y(), g.angle(), g.height(), g.height(), mode, slot, g.text());
}

void draw_marker_area_frame(const MarkerArea& area, MyFormGraphics& dev) {
    const DrawView& v = dev.view();
    dev.set_xor_mode(1);
    dev.set_line_style(0);
    int sx, yb, ex, yt;
    dev.to_device(area.origin_x, area.origin_y, sx, yb);
    // World y grows upward, so the far edge at origin_y + width gives the upper pixel row yt.
    dev.to_device(area.end_x, area.origin_y + area.width, ex, yt);
    // The horizontal edges always run to the drawing area's right edge, whatever end_x is.
    const int w = v.right;
    const bool left_shown = sx >= v.left && sx < v.right;
    // When the area's start is off screen, the lines begin at the left edge and no left edge is
    // drawn.
    const int lx = left_shown ? sx : v.left;
    const bool end_shown = ex >= v.left && ex < v.right && area.end_x > area.origin_x;

    // Edges meet without sharing a pixel, so the XOR frame shows every corner.
    dev.set_color(12);
    dev.device_line(lx, yb, w, yb);
    dev.device_line(lx, yt, w, yt);
    if (left_shown) dev.device_line(lx, yt + 1, lx, yb);
    dev.set_color(2);
    if (end_shown) dev.device_line(ex, yt + 1, ex, yb);
    dev.set_color(8);
    const int shadow_from = lx + (left_shown ? 1 : 0);
    // A three-pixel shadow in colour 8 lies below each horizontal edge and right of each vertical
    // one. Vertical shadows start at yt + 4 to clear the rows yt + 1 to yt + 3. Example: yt = 100
    // puts the top shadows on rows 101 to 103 and starts the vertical ones at row 104.
    for (int i = 1; i <= 3; ++i) {
        dev.device_line(shadow_from, yb + i, w, yb + i);
        dev.device_line(shadow_from, yt + i, w, yt + i);
        if (left_shown) dev.device_line(lx + i, yt + 4, lx + i, yb);
        if (end_shown) dev.device_line(ex + i, yt + 4, ex + i, yb);
    }
}

void toggle_show_vertices(ProgramState& s) {
    const bool on = !get_show_vertices(s);
    set_show_vertices_flag(s, on);
    // Unlike the point-name toggle, this one writes a prompt and asks for a repaint.
    s.reporter.append_prompt(on ? "*Show vertices is on*" : "*Show vertices is off*");
    s.reporter.request_repaint();
}

void toggle_show_point_names(ProgramState& s) { set_show_point_names(s, !get_show_point_names(s)); }

void draw_x_mark(MyFormGraphics& dev, int px, int py, int c) {
    const int style = dev.line_style(), width = dev.line_width();
    dev.set_line_style(0);
    // The end pixel is never set, so each diagonal goes one pixel further. Example: c = 4 at
    // (10,10) sets (6,6) through (14,14).
    dev.device_line(px - c, py - c, px + c + 1, py + c + 1);
    dev.device_line(px - c, py + c, px + c + 1, py - c - 1);
    // Style is restored before width, because set_line_style resets the width to 1.
    dev.set_line_style(style);
    dev.set_line_width(width);
}

void draw_plus_mark(MyFormGraphics& dev, int px, int py, int c, int style) {
    const int saved_style = dev.line_style(), saved_width = dev.line_width();
    dev.set_line_style(style);
    // The same one-pixel extension as the X mark, with the caller's style.
    dev.device_line(px, py - c, px, py + c + 1);
    dev.device_line(px - c, py, px + c + 1, py);
    dev.set_line_style(saved_style);
    dev.set_line_width(saved_width);
}

void draw_cross_world(MyFormGraphics& dev, double x, double y, int c, int style) {
    int px, py;
    dev.to_device(x, y, px, py);
    draw_plus_mark(dev, px, py, c, style);
}

}  // namespace kes
