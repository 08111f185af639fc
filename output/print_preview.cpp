#include "output/print_preview.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <vector>

#include "marker/usage.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/state.h"
#include "output/hpgl.h"
#include "output/io_line_settings.h"
#include "platform/long_work.h"
#include "platform/reporting.h"
#include "render/draw_root.h"
#include "render/form_graphics.h"
#include "render/renderer.h"

namespace kes {

namespace {

constexpr int kOverlayColour = 15;
constexpr int kMarkerFrameColour = 4;
constexpr double kMarkerLabelRoom = 0.8;
constexpr double kMarkerLabelHeight = 0.2;
constexpr const char* kMarkerLabelFont = "LITTLE.CHR";
constexpr size_t kMarkerLayerTextMax = 257;

// A quotient that is a whole number but for rounding counts as that number, so an
// extent of a whole number of pages adds no band beyond them.
double whole_or_quotient(double a, double b) {
    const double q = a / b;
    const double n = std::round(q);
    return near_equal(q, n) ? n : q;
}

// The bands of `size` a length needs (may be 0 or not finite).
double bands_over(double length, double size) { return std::ceil(whole_or_quotient(length, size)); }

// Bands of `size` over a length: at least one.
int band_count(double length, double size) {
    const double n = bands_over(length, size);
    if (!(n >= 1.0)) return 1;
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// Whole bands below the top one, so an exact multiple still covers the lowest band.
double bands_below_top(double length, double size) { return std::max(0.0, bands_over(length, size) - 1.0); }

// The bands of `size` through `origin` that meet [lo, hi]: the index of the first and
// how many (at least one, also when lo and hi are one point on a grid line).
struct GridBands {
    double first = 0.0;
    int count = 1;
};
GridBands grid_bands(double lo, double hi, double origin, double size) {
    GridBands b;
    // An extent ending on a grid line adds no band beyond it.
    const double first = std::floor(whole_or_quotient(lo - origin, size));
    const double last = std::ceil(whole_or_quotient(hi - origin, size));
    if (!std::isfinite(first) || !std::isfinite(last)) return b;
    b.first = first;
    const double n = last - first;
    b.count = !(n >= 1.0) ? 1 : n > INT_MAX ? INT_MAX : static_cast<int>(n);
    return b;
}

// Records the pixel box of everything drawn on it, pen widths included, and draws
// nothing: what the renderer puts down for an object, without the cost of painting.
class BoundsCanvas : public Canvas {
public:
    void reset() { empty_ = true; }
    // Whether anything drawn since the reset meets `r` (pixels, edges included).
    bool meets(const ClipRect& r) const {
        return !empty_ && box_.right >= r.left && box_.left <= r.right && box_.bottom >= r.top && box_.top <= r.bottom;
    }
    // The box of what was drawn since the reset; false when nothing was.
    bool box(ClipRect& b) const {
        if (empty_) return false;
        b = box_;
        return true;
    }

    ColorRef pixel(int, int) const override { return 0xFFFFFF; }
    void set_pixel(int x, int y, ColorRef) override { add(x, y, 0); }
    int width() const override { return INT_MAX; }
    int height() const override { return INT_MAX; }
    int dpi_x() const override { return 96; }
    int dpi_y() const override { return 96; }

protected:
    void draw_line(PixelPoint from, PixelPoint to, long long) override {
        add(from.x, from.y, pen_reach());
        add(to.x, to.y, pen_reach());
    }
    void draw_polygon(std::span<const PixelPoint> points) override {
        for (const PixelPoint& p : points) add(p.x, p.y, pen_reach());
    }
    void draw_ellipse(int left, int top, int right, int bottom) override {
        add(left, top, pen_reach());
        add(right, bottom, pen_reach());
    }

private:
    double pen_reach() const { return std::max(1, pen().width) / 2.0 + 1.0; }
    void add(double x, double y, double reach) {
        const ClipRect p{x - reach, y - reach, x + reach, y + reach};
        if (empty_) {
            box_ = p;
            empty_ = false;
            return;
        }
        box_.left = std::min(box_.left, p.left);
        box_.top = std::min(box_.top, p.top);
        box_.right = std::max(box_.right, p.right);
        box_.bottom = std::max(box_.bottom, p.bottom);
    }
    bool empty_ = true;
    ClipRect box_;
};

// Whether what the renderer draws for `o` through the current view meets `area`
// (device pixels). Grading arrows, point and arrow names, notches and texts reach beyond
// an outline's points. An outline's reach is bounded from its points; texts (names, text
// objects) and other kinds are drawn onto a canvas that only measures.
class DrawnExtents {
public:
    DrawnExtents(const DrawView& view, const MyFormGraphics& like)
        : like_(like), device_(view, &canvas_, like.fonts(), like.own_resolution()) {
        device_.ui_text_width = like.ui_text_width;
    }
    bool meets(const object* o, const ClipRect& area) {
        bool names = false;
        Extents e;
        if (o->kind() != kKindOutline || !reach(o, e, names)) return measured(o, area);
        int x0, y0, x1, y1;
        like_.to_device(e.min_x, e.max_y, x0, y0);
        like_.to_device(e.max_x, e.min_y, x1, y1);
        constexpr int kPen = 3;  // the widest pen and a vertex dot
        if (x1 + kPen >= area.left && x0 - kPen <= area.right && y1 + kPen >= area.top && y0 - kPen <= area.bottom)
            return true;
        return names && measured(o, area);
    }
    // The pixels `o` may reach through the current view (a bound, as meets() tests it);
    // false when it draws nothing.
    bool box(const object* o, ClipRect& b) {
        bool names = false;
        Extents e;
        if (o->kind() != kKindOutline || !reach(o, e, names)) return measured_box(o, b);
        int x0, y0, x1, y1;
        like_.to_device(e.min_x, e.max_y, x0, y0);
        like_.to_device(e.max_x, e.min_y, x1, y1);
        constexpr int kPen = 3;
        b = {static_cast<double>(std::min(x0, x1) - kPen), static_cast<double>(std::min(y0, y1) - kPen),
             static_cast<double>(std::max(x0, x1) + kPen), static_cast<double>(std::max(y0, y1) + kPen)};
        ClipRect t;
        if (names && measured_box(o, t))
            b = {std::min(b.left, t.left), std::min(b.top, t.top), std::max(b.right, t.right), std::max(b.bottom, t.bottom)};
        return true;
    }

private:
    bool measured_box(const object* o, ClipRect& b) {
        canvas_.reset();
        draw_object(device_, const_cast<object*>(o), -2, false);
        return canvas_.box(b);
    }
    // The outline's points with its notches and arrows; `names` when it draws texts.
    bool reach(const object* o, Extents& e, bool& names) const {
        const ProgramState& s = o->drawing().state;
        const bool point_names = s.view.show_point_names;
        const int arrows = get_arrows_mode(s);
        const int layer = o->data()->layer();
        const double notch = 0.5 * std::max(1.0, std::fabs(device_.view().notch_scale));
        bool any = false;
        auto add = [&](double x, double y, double r) {
            if (!any) {
                e.min_x = x - r;
                e.min_y = y - r;
                e.max_x = x + r;
                e.max_y = y + r;
                any = true;
                return;
            }
            e.min_x = std::min(e.min_x, x - r);
            e.min_y = std::min(e.min_y, y - r);
            e.max_x = std::max(e.max_x, x + r);
            e.max_y = std::max(e.max_y, y + r);
        };
        for (const point* p = o->first_point(); p; p = p->next) {
            const static_point& d = *p->data;
            add(p->x(), p->y(), d.get_notch() != 0 ? notch : 0.0);
            if (point_names && d.has_name()) names = true;
            if (const arrow_point* a = d.arrow(); a && arrows != 2) {
                // The arrow with its head, or the tack of an arrow without length.
                constexpr double kGlyph = 1.8;
                add(p->x(), p->y(), kGlyph);
                add(p->x() + a->get_dx(layer), p->y() + a->get_dy(layer), kGlyph);
                if (arrows == 0) names = true;
            }
        }
        return any;
    }
    bool measured(const object* o, const ClipRect& area) {
        canvas_.reset();
        draw_object(device_, const_cast<object*>(o), -2, false);
        return canvas_.meets(area);
    }

    const MyFormGraphics& like_;
    BoundsCanvas canvas_;
    MyFormGraphics device_;
};

// The page's pixels as the page renderer has set the view for it.
ClipRect page_pixels(const DrawView& v) {
    return {static_cast<double>(std::min(v.left, v.right)), static_cast<double>(std::min(v.top, v.bottom)),
            static_cast<double>(std::max(v.left, v.right)), static_cast<double>(std::max(v.top, v.bottom))};
}

}  // namespace

// The pixel box of every object a print job may draw, found once at its first page and
// kept in a grid of page-sized cells: a page then walks only what can reach it, so a job
// costs the drawing and its pages, not their product. Pages differ only by where the view's
// origin is, so a box moves from page to page by the shift of one point.
class PageIndex {
public:
    PageIndex(const Drawing& d, const MyFormGraphics& like, DrawnExtents& drawn, const ClipRect& page,
              const std::function<bool(const object*)>& wanted) {
        like.to_device(0.0, 0.0, ref_x_, ref_y_);
        cell_w_ = std::max(1.0, page.right - page.left);
        cell_h_ = std::max(1.0, page.bottom - page.top);
        const auto total = static_cast<std::size_t>(d.object_count());
        std::size_t done = 0;
        for (object* o = d.first_object; o; o = o->next()) {
            if ((++done & 255) == 0) check_stop(done, total);
            if (!wanted(o)) continue;
            ClipRect b;
            if (!drawn.box(o, b)) continue;
            const double cl = std::floor(b.left / cell_w_), cr = std::floor(b.right / cell_w_);
            const double ct = std::floor(b.top / cell_h_), cb = std::floor(b.bottom / cell_h_);
            // (one that spans many pages is a candidate of every page)
            if (!((cr - cl + 1) * (cb - ct + 1) <= kMaxCells) || std::fabs(cl) > 1e9 || std::fabs(cr) > 1e9 ||
                std::fabs(ct) > 1e9 || std::fabs(cb) > 1e9) {
                wide_.push_back(o);
                continue;
            }
            for (auto x = static_cast<long long>(cl); x <= static_cast<long long>(cr); ++x)
                for (auto y = static_cast<long long>(ct); y <= static_cast<long long>(cb); ++y) cells_[key(x, y)].push_back(o);
        }
    }
    // What may reach `page` (the pixels of the current view on `device`, the job's).
    std::vector<object*> meeting(const MyFormGraphics& device, const ClipRect& page) const {
        int x, y;
        device.to_device(0.0, 0.0, x, y);
        // back into the first page's pixels, with room for the rounding of both
        constexpr double kRoom = 4;
        const double dx = x - ref_x_, dy = y - ref_y_;
        const ClipRect r{page.left - dx - kRoom, page.top - dy - kRoom, page.right - dx + kRoom, page.bottom - dy + kRoom};
        std::vector<object*> out = wide_;
        const auto cl = static_cast<long long>(std::floor(r.left / cell_w_)), cr = static_cast<long long>(std::floor(r.right / cell_w_));
        const auto ct = static_cast<long long>(std::floor(r.top / cell_h_)), cb = static_cast<long long>(std::floor(r.bottom / cell_h_));
        for (long long cx = cl; cx <= cr && cx - cl < kMaxCells; ++cx)
            for (long long cy = ct; cy <= cb && cy - ct < kMaxCells; ++cy)
                if (auto it = cells_.find(key(cx, cy)); it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
        return out;
    }

private:
    static constexpr double kMaxCells = 64;
    static std::uint64_t key(long long x, long long y) {
        return (static_cast<std::uint64_t>(x) << 32) ^ (static_cast<std::uint64_t>(y) & 0xFFFFFFFFu);
    }
    int ref_x_ = 0, ref_y_ = 0;
    double cell_w_ = 1, cell_h_ = 1;
    std::unordered_map<std::uint64_t, std::vector<object*>> cells_;
    std::vector<object*> wide_;
};

namespace {

int clamp_pixels(double v) {
    if (!(v >= 100.0)) return 100;
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

}  // namespace

PrintLayout layout_pages(double min_x, double min_y, double max_x, double max_y, double pw, double ph,
                         VerticalAlign v, HorizontalAlign h, bool print_area_mode, bool tiled, double origin_x,
                         double origin_y) {
    PrintLayout l;
    l.origin_x = origin_x;
    l.origin_y = origin_y;
    if (!(pw > 0.0) || !(ph > 0.0)) return l;
    const double width = max_x - min_x, height = max_y - min_y;
    if (print_area_mode && tiled) {
        // The grid of pages through the print origin. The bands are counted from their
        // indices on the extents as given: counting them again on snapped extents would
        // round a whole number of pages up to one more.
        const GridBands ys = grid_bands(min_y, max_y, origin_y, ph);
        const GridBands xs = grid_bands(min_x, max_x, origin_x, pw);
        min_y = origin_y + ph * ys.first;
        max_y = origin_y + ph * (ys.first + ys.count);
        min_x = origin_x + pw * xs.first;
        max_x = origin_x + pw * (xs.first + xs.count);
        l.origin_x = min_x;
        l.origin_y = origin_y + ph * (ys.first + ys.count - 1);
        l.rows = ys.count;
        l.cols = xs.count;
    } else {
        if (!print_area_mode) {
            if (v == VerticalAlign::bottom) l.origin_y = ph * bands_below_top(height, ph) + min_y;
            if (h == HorizontalAlign::right) l.origin_x = max_x - pw * bands_over(width, pw);
            if (v == VerticalAlign::top) l.origin_y = max_y - ph;
            if (h == HorizontalAlign::left) l.origin_x = min_x;
            if (v == VerticalAlign::middle) l.origin_y = (ph * bands_below_top(height, ph) + min_y + max_y - ph) * 0.5;
            if (h == HorizontalAlign::center) l.origin_x = (min_x + max_x - pw * bands_over(width, pw)) * 0.5;
        }
        l.rows = band_count(height, ph);
        l.cols = band_count(width, pw);
    }
    l.tiled = !(l.rows == 1 && l.cols == 1);
    l.min_x = min_x;
    l.min_y = min_y;
    l.max_x = max_x;
    l.max_y = max_y;
    return l;
}

TPrintForm::TPrintForm(const PrintServices& services) : services_(services), ctx_(services.ctx) {
    ctx_.root.output.preview_zoom = 0.25;
}

TPrintForm::~TPrintForm() {
    if (shown_) FormHide();
    clear_print_overlays();
}

// ---- extents ----

void TPrintForm::print_extents_of_region(double x1, double y1, double x2, double y2) {
    min_x = std::min(x1, x2);
    max_x = std::max(x1, x2);
    min_y = std::min(y1, y2);
    max_y = std::max(y1, y2);
    MarkerLabelsVisible = false;
}

void TPrintForm::print_extents_of_selection(const std::vector<object*>& objects) {
    min_x = min_y = kLargestReal;
    max_x = max_y = -kLargestReal;
    for (object* o : objects) {
        Extents e;
        if (!o || !o->is_visible() || o->data()->layer() == -1 || !drawn_extents(o, &ctx_.root.fonts, e)) continue;
        min_x = std::min(min_x, e.min_x);
        min_y = std::min(min_y, e.min_y);
        max_x = std::max(max_x, e.max_x);
        max_y = std::max(max_y, e.max_y);
    }
    MarkerLabelsVisible = false;
}

void TPrintForm::print_extents_of_drawing() {
    std::vector<object*> all;
    for (object* o = ctx_.root.drawing.first_object; o; o = o->next()) all.push_back(o);
    print_extents_of_selection(all);
}

void TPrintForm::print_extents_of_marker() {
    Drawing& d = ctx_.root.drawing;
    marker_usage(d, false);
    const MarkerArea& m = d.marker_area;
    min_x = m.origin_x;
    max_x = m.end_x;
    min_y = m.origin_y;
    max_y = m.origin_y + m.width;
    MarkerLabelsVisible = true;
}

// ---- showing ----

int TPrintForm::ShowModal() {
    modal_result = 0;
    if (extents_empty()) {
        ctx_.root.reporter.show_prompt(kNothingToPrint);
        return 2;
    }
    if (!(page_width() > 0.0) || !(page_height() > 0.0)) {
        ctx_.root.reporter.show_error("The output page has no size.");
        return 2;
    }
    if (too_many_pages()) {
        const PrintLayout l = planned_layout();
        print_prompt(ctx_.root.reporter, kTooManyPages, l.cols, l.rows);
        return 2;
    }
    FormShow();
    if (services_.host && modal_result == 0) services_.host->show_preview(*this);
    FormHide();
    return modal_result == 1 ? 1 : 2;
}

void TPrintForm::FormShow() {
    if (shown_) return;
    shown_ = true;
    if (services_.mouse_events_stopped) {
        saved_stop_ = *services_.mouse_events_stopped;
        *services_.mouse_events_stopped = 1;
    }
    factor = 1.0;
    // The command's tiling request; the layout's own verdict must not change it on a rebuild.
    if (!requested_) {
        requested_ = true;
        tile_request_ = tiled;
    }
    saved_origin_x_ = ctx_.root.output.print_origin_x;
    saved_origin_y_ = ctx_.root.output.print_origin_y;
    layout_print_pages();
    if (pages.empty()) {
        // A rebuild (the marker labels' room) can grow past the limit: the preview ends.
        print_prompt(ctx_.root.reporter, kTooManyPages, columns, rows);
        modal_result = 2;
        return;
    }
    building_ = true;
    build_print_overlays();
    building_ = false;
    current_row = current_column = 0;
    place_page_labels();
    place_alignment_marks();
}

void TPrintForm::FormHide() {
    if (!shown_) return;
    shown_ = false;
    if (services_.mouse_events_stopped) *services_.mouse_events_stopped = saved_stop_;
    // Alignment never moves the user's print origin.
    ctx_.root.output.print_origin_x = saved_origin_x_;
    ctx_.root.output.print_origin_y = saved_origin_y_;
    clear_print_overlays();
    pages.clear();
}

PrintLayout TPrintForm::planned_layout() const {
    const OutputValues& out = ctx_.root.output;
    double lx = min_x;
    // Room for the marker labels left of the marker, for the tiling only.
    if (MarkerLabelsVisible && MarkerLabels) lx -= kMarkerLabelRoom;
    return layout_pages(lx, min_y, max_x, max_y, page_width(), page_height(), valign, halign, print_area_mode,
                        requested_ ? tile_request_ : tiled, out.print_origin_x, out.print_origin_y);
}

bool TPrintForm::too_many_pages() const {
    const PrintLayout l = planned_layout();
    return static_cast<long long>(l.rows) * l.cols > kMaxPreviewPages;
}

void TPrintForm::layout_print_pages() {
    OutputValues& out = ctx_.root.output;
    const PrintLayout l = planned_layout();
    out.print_origin_x = l.origin_x;
    out.print_origin_y = l.origin_y;
    first_row = first_column = 0;
    rows = l.rows;
    columns = l.cols;
    tiled = l.tiled;
    pages.clear();
    if (static_cast<long long>(rows) * columns > kMaxPreviewPages) return;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) pages.push_back({r, c, false});
}

PixelPoint TPrintForm::size_print_preview(int dpi_x, int dpi_y) const {
    const double zoom = ctx_.root.output.preview_zoom;
    return {clamp_pixels(std::trunc(dpi_x * page_width() * zoom * factor * columns)),
            clamp_pixels(std::trunc(dpi_y * page_height() * zoom * factor * rows))};
}

XY TPrintForm::tile_corner(int r, int c) const {
    const OutputValues& out = ctx_.root.output;
    return {out.print_origin_x + page_width() * c, out.print_origin_y - page_height() * r};
}

// ---- overlays ----

object* TPrintForm::new_overlay(char letter, bool first_in_list) {
    Drawing& d = ctx_.root.drawing;
    object* o = append_new_object(d, letter);
    if (!o) return nullptr;
    o->data()->set_layer(-1);
    o->data()->set_colour(kOverlayColour);
    o->data()->set_fill_pattern(0);
    o->data()->set_line_type(0);
    if (first_in_list) move_object_before(d, o, d.first_object);
    return o;
}

void TPrintForm::destroy_overlay(object*& o) {
    if (!o) return;
    Drawing& d = ctx_.root.drawing;
    unlink_object(d, o);
    destroy_object(d, o);
    o = nullptr;
}

void TPrintForm::build_print_overlays() {
    if (!tiled) return;
    if (LabelPage)
        for (object*& t : labels_) {
            t = new_overlay(kClassText, false);
            if (!t) continue;
            add_point(t, 0, 0, kPointVertex);
            t->data()->set_height(kPageLabelHeight);
        }
    if (AlignmentMarks)
        for (object*& m : marks_) {
            m = new_overlay(kClassOutline, false);
            if (!m) continue;
            for (int i = 0; i < 8; ++i) add_point(m, 0, 0, kPointVertex);
        }
    if (MarkerLabelsVisible && MarkerLabels) build_marker_labels();
}

void TPrintForm::build_marker_labels() {
    const Drawing& d = ctx_.root.drawing;
    const MarkerArea& m = d.marker_area;
    std::array<int, kLayerCount> pieces{};
    for (const object* o = d.first_object; o; o = o->next())
        if (o->data()->class_letter() == kClassMarker) {
            const int layer = o->data()->layer();
            if (layer >= 0 && layer < kLayerCount) ++pieces[static_cast<size_t>(layer)];
        }
    std::string layers = "Layer/# pieces: ";
    for (int i = 0; i < kLayerCount && layers.size() < kMarkerLayerTextMax; ++i)
        if (pieces[static_cast<size_t>(i)] > 0)
            layers += strprintf("%s/%d ", d.state.global.layers[static_cast<size_t>(i)].name.c_str(),
                                pieces[static_cast<size_t>(i)]);
    const std::string texts[3] = {m.style(), strprintf("Width: %.2f in.  Length: %.2f in.", m.width, m.end_x - m.origin_x),
                                  layers};
    const double xs[3] = {m.origin_x - 0.1, m.origin_x - 0.35, m.origin_x - 0.6};
    // Texts in front of the list, in their order.
    for (int i = 2; i >= 0; --i) {
        object* t = new_overlay(kClassText, true);
        marker_texts_[i] = t;
        if (!t) continue;
        add_point(t, xs[i], m.origin_y, kPointVertex);
        generic_object& g = *t->data();
        g.set_text(texts[i]);
        g.set_height(kMarkerLabelHeight);
        g.set_angle(kPi / 2);
        g.set_font(kMarkerLabelFont);
    }
    marker_frame_ = new_overlay(kClassOutline, false);
    if (marker_frame_) {
        marker_frame_->data()->set_colour(kMarkerFrameColour);
        const double top = m.origin_y + m.width;
        for (XY p : {XY{m.origin_x, m.origin_y}, XY{m.origin_x, top}, XY{m.end_x, top}, XY{m.end_x, m.origin_y}})
            add_point(marker_frame_, p.x, p.y, kPointVertex);
    }
}

void TPrintForm::place_page_labels() {
    if (!LabelPage || !tiled || !labels_[0]) return;
    const XY c = tile_corner(current_row, current_column);
    const std::string name = std::filesystem::path(ctx_.root.state.global.file_name).filename().string();
    const std::string texts[3] = {"File " + name, strprintf("row    %d of %d", current_row + 1, rows),
                                  strprintf("column %d of %d", current_column + 1, columns)};
    for (int i = 0; i < 3; ++i) {
        object* t = labels_[i];
        if (!t || !t->first_point()) continue;
        t->data()->set_text(texts[i]);
        t->first_point()->data->set_xy(c.x + 0.5, c.y + 0.5 - kPageLabelSpacing * i);
    }
}

void TPrintForm::place_alignment_marks() {
    if (!AlignmentMarks || !tiled) return;
    const XY c = tile_corner(current_row, current_column);
    const XY corners[4] = {{c.x, c.y}, {c.x + page_width(), c.y}, {c.x, c.y + page_height()},
                           {c.x + page_width(), c.y + page_height()}};
    constexpr double q = 0.25;
    constexpr XY shape[8] = {{-q, -q}, {-q, q}, {q, q}, {q, -q}, {-q, -q}, {q, q}, {q, -q}, {-q, q}};
    for (int k = 0; k < 4; ++k) {
        point* p = marks_[k] ? marks_[k]->first_point() : nullptr;
        for (int i = 0; i < 8 && p; ++i, p = p->next)
            p->data->set_xy(corners[k].x + shape[i].x, corners[k].y + shape[i].y);
    }
}

void TPrintForm::clear_print_overlays() {
    for (object*& o : labels_) destroy_overlay(o);
    for (object*& o : marks_) destroy_overlay(o);
    for (object*& o : marker_texts_) destroy_overlay(o);
    destroy_overlay(marker_frame_);
}

void TPrintForm::refresh_print_overlays() {
    clear_print_overlays();
    build_print_overlays();
    place_page_labels();
    place_alignment_marks();
}

std::vector<object*> TPrintForm::overlays() const {
    std::vector<object*> out;
    for (object* o : labels_) if (o) out.push_back(o);
    for (object* o : marks_) if (o) out.push_back(o);
    for (object* o : marker_texts_) if (o) out.push_back(o);
    if (marker_frame_) out.push_back(marker_frame_);
    return out;
}

bool TPrintForm::print_filter_visible(const object* o) const { return o->is_visible(); }

bool TPrintForm::print_filter_overlay(const object* o) const {
    if (o->data()->layer() != -1) return false;  // every overlay is on layer -1
    for (object* v : labels_) if (v == o) return true;
    for (object* v : marks_) if (v == o) return true;
    for (object* v : marker_texts_) if (v == o) return true;
    return o == marker_frame_;
}

// ---- painting and printing ----

void TPrintForm::PaintBox1Paint(MyFormGraphics& device) {
    constexpr double kAll = 1e300;
    PaintBox1Paint(device, {-kAll, -kAll, kAll, kAll});
}

void TPrintForm::PaintBox1Paint(MyFormGraphics& device, const ClipRect& area) {
    if (pages.empty()) return;
    const OutputValues& out = ctx_.root.output;
    clear_print_overlays();
    // Every rendering of the picture is the page at the print origin: one view serves all.
    const PageView page(ctx_, device, out.print_origin_x, out.print_origin_y, factor);
    if (!page.usable()) return;
    DrawnExtents drawn(ctx_.root.view, device);
    for (object* o = ctx_.root.drawing.first_object; o; o = o->next())
        if (print_filter_visible(o) && drawn.meets(o, area)) draw_object(device, o, -2, false);
    if (!tiled) return;
    // The overlays are made once and moved to every tile in turn; each is drawn where it
    // meets the area, in the drawing's order.
    build_print_overlays();
    std::vector<object*> overlay;
    for (object* o = ctx_.root.drawing.first_object; o; o = o->next())
        if (print_filter_overlay(o)) overlay.push_back(o);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            current_row = r;
            current_column = c;
            place_page_labels();
            place_alignment_marks();
            for (object* o : overlay)
                if (drawn.meets(o, area)) draw_object(device, o, -2, false);
        }
}

void TPrintForm::print_page(MyFormGraphics& device, int r, int c) {
    current_row = r;
    current_column = c;
    refresh_print_overlays();
    const XY corner = tile_corner(r, c);
    // A printer page need not carry what the other pages hold. The plotter keeps its own
    // page test.
    const bool cull = device.name() != kHpglDeviceName;
    const DrawView& view = ctx_.root.view;
    DrawnExtents drawn(view, device);
    auto filter = [&](const object* o) {
        if (!print_filter_visible(o)) return false;
        if (!cull) return true;
        return drawn.meets(o, page_pixels(view));
    };
    if (!page_job_) {
        render_page(ctx_, device, filter, corner.x, corner.y, factor);
        return;
    }
    // In a job, each page walks only what can reach it: the overlays (they move from page
    // to page) and what the job's index finds.
    render_page(ctx_, device, filter, corner.x, corner.y, factor, [&] {
        const Drawing& d = ctx_.root.drawing;
        if (!page_index_)
            page_index_ = std::make_unique<PageIndex>(d, device, drawn, page_pixels(view), [this](const object* o) {
                return print_filter_visible(o) && !print_filter_overlay(o);
            });
        std::vector<object*> objects = page_index_->meeting(device, page_pixels(view));
        for (object* o : overlays())
            if (print_filter_visible(o)) objects.push_back(o);
        std::sort(objects.begin(), objects.end(),
                  [&d](const object* a, const object* b) { return d.place_of(a) < d.place_of(b); });
        objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
        return objects;
    });
}

void TPrintForm::begin_page_job() {
    page_job_ = true;
    page_index_.reset();
}

void TPrintForm::end_page_job() {
    page_job_ = false;
    page_index_.reset();
}

void TPrintForm::OnPrint() {
    begin_page_job();
    struct JobEnds {
        TPrintForm& form;
        ~JobEnds() { form.end_page_job(); }
    } job_ends{*this};
    double& zoom = ctx_.root.output.preview_zoom;
    const double saved_zoom = zoom;
    zoom = 1.0;
    const int saved_row = current_row, saved_column = current_column;
    if (!plotter_output_selected(ctx_)) {
        if (services_.host && services_.host->print_pages(*this) == 1) modal_result = 1;
    } else {
        const std::filesystem::path file = make_plot_file_name(ctx_.root.state);
        HPGL plot(ctx_, file);
        marker_usage(ctx_.root.drawing, false);
        bool stopped = false;
        try {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    print_page(plot, r, c);
                    plot.next_plot_page();
                }
        } catch (const RunStopped&) {
            // Esc: no plot file at all rather than a part of one
            plot.abandon();
            stopped = true;
        }
        std::string error;
        if (stopped) {
            // (nothing was written)
        } else if (!plot.finish(&error)) {
            ctx_.root.reporter.show_error(
                strprintf("The plot file %s could not be written: %s", file.string().c_str(), error.c_str()));
        } else {
            if (services_.plotter) services_.plotter->EnqueuePlotFile(file);
            // Plotting ends the preview as printing does.
            modal_result = 1;
        }
    }
    current_row = saved_row;
    current_column = saved_column;
    if (shown_) refresh_print_overlays();
    zoom = saved_zoom;
}

void TPrintForm::SettingsClick() {
    if (services_.host) services_.host->printer_setup();
    FormHide();
    FormShow();
}

void TPrintForm::AlignMenuClick(VerticalAlign v) {
    valign = v;
    FormHide();
    FormShow();
}

void TPrintForm::AlignMenuClick(HorizontalAlign h) {
    halign = h;
    FormHide();
    FormShow();
}

void TPrintForm::ToggleMenuClick(Toggle t) {
    bool& flag = t == Toggle::alignment_marks ? AlignmentMarks : t == Toggle::label_pages ? LabelPage : MarkerLabels;
    flag = !flag;
    FormHide();
    FormShow();
}

void TPrintForm::ZoomInClick() {
    ctx_.root.output.preview_zoom *= 1.5;
    FormHide();
    FormShow();
}

void TPrintForm::ZoomOutClick() {
    ctx_.root.output.preview_zoom *= 2.0 / 3.0;
    FormHide();
    FormShow();
}

}  // namespace kes
