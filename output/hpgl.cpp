/*
 * Builds an HPGL plot in memory and writes it to disk once, at finish(). World coordinates are
 * shifted by the origin and scaled by the units per inch into clamped integer plotter units.
 * line() keeps a pen-down list open across segments that share an end with the last point, while
 * polygon(), plot_x() and next_plot_page() end any open list first through close_list(). Each page
 * is one IW frame, and next_plot_page moves the origin right by a paper width. finish() appends
 * the trailer, refuses a symbolic link at the file's name and writes the text atomically.
 */
#include "output/hpgl.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/geometry.h"
#include "model/state.h"
#include "output/output_pages.h"
#include "platform/text_file.h"
#include "render/draw_root.h"

namespace kes {

namespace {

// Plotter numbers stay far inside what a plotter or a long long can hold.
constexpr double kPlotLimit = 1.0e15;

// Truncates toward zero; NaN gives 0, and infinities or huge products clamp to plus or minus 1e15,
// so the cast cannot overflow. Example: 1000 units per inch and 2.5 inches give 2500.
long long plot_units(double units, double v) {
    const double f = std::trunc(units * v);
    if (std::isnan(f)) return 0;
    return static_cast<long long>(std::clamp(f, -kPlotLimit, kPlotLimit));
}

}  // namespace

HPGL::HPGL(const DrawView& view, std::filesystem::path file, int units_per_inch, double paper_width,
           double paper_length)
    : MyFormGraphics(view, nullptr),
      file_(std::move(file)),
      units_(units_per_inch),
      paper_width_(paper_width),
      width_(plot_units(units_per_inch, paper_width)),
      height_(plot_units(units_per_inch, paper_length)) {
    out_.reserve(1 << 16);
    // The header initializes the plotter and selects pen 1 before the first frame.
    out_ += "IN;SP1";
    write_frame();
}

HPGL::HPGL(const OutputContext& c, std::filesystem::path file)
    : HPGL(c.root.view, std::move(file), plotter_units_per_inch(c), c.root.state.settings.com_page_size_x,
           c.root.state.settings.com_page_size_y) {}

HPGL::~HPGL() { finish(); }

// A long long needs at most 20 characters with its sign, so the 24-character buffer always holds
// the result.
void HPGL::number(long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void HPGL::pair(long long x, long long y) {
    number(x);
    out_ += ',';
    number(y);
}

// IW sets the plotting window from (0,0) to the frame's width and height in plotter units.
void HPGL::write_frame() {
    out_ += "IW0,0,";
    pair(width_, height_);
    out_ += ";\r\n";
}

// Ends an open or dangling pen-down list with ';'. With neither open it writes nothing, so
// repeated calls add nothing.
void HPGL::close_list() {
    if (!pen_down_ && !dangling_) return;
    out_ += ';';
    pen_down_ = false;
    dangling_ = false;
}

long long HPGL::plot_x(double x) {
    close_list();
    return unit_x(x);
}

// Unlike plot_x, it leaves an open list alone, which line() needs in order to extend that list.
long long HPGL::unit_x(double x) const { return plot_units(units_, x - origin_x_); }

long long HPGL::plot_y(double y) const { return plot_units(units_, y - origin_y_); }

// A bounding-box test in plotter units: the box meets the frame when it overlaps on both axes.
bool HPGL::box_on_page(long long ax, long long ay, long long bx, long long by) const {
    return std::max(ax, bx) >= 0 && std::min(ax, bx) <= width_ && std::max(ay, by) >= 0 &&
           std::min(ay, by) <= height_;
}

bool HPGL::segment_on_page(double x1, double y1, double x2, double y2) {
    const long long ax = plot_x(x1), bx = plot_x(x2);
    return box_on_page(ax, plot_y(y1), bx, plot_y(y2));
}

void HPGL::line(double x1, double y1, double x2, double y2) {
    const bool was_down = pen_down_;
    // Cleared up front, so every early return leaves the pen up unless this segment is written.
    pen_down_ = false;
    const long long px1 = unit_x(x1), py1 = plot_y(y1), px2 = unit_x(x2), py2 = plot_y(y2);
    // A segment off the page is dropped. Because pen_down_ is now false, the next segment starts a
    // new list.
    if (!box_on_page(px1, py1, px2, py2)) {
        // The list stays open until whatever comes next ends it with its ";".
        if (was_down) dangling_ = true;
        return;
    }
    // Joins when the segment starts where the list ended, so only its end point is appended.
    // Example: after (0,0)-(1,0), the segment (1,0)-(1,1) adds only the plotter pair of (1,1).
    if (was_down && near_equal(x1, last_x_) && near_equal(y1, last_y_)) {
        out_ += ',';
        pair(px2, py2);
        last_x_ = x2;
        last_y_ = y2;
    } else if (was_down && near_equal(x2, last_x_) && near_equal(y2, last_y_)) {
        out_ += ',';
        pair(px1, py1);
        last_x_ = x1;
        last_y_ = y1;
    } else {
        // The leading ';' ends any open list; a new PD list then starts at the first point.
        dangling_ = false;
        out_ += ";PU";
        pair(px1, py1);
        out_ += ";PD";
        pair(px1, py1);
        out_ += ',';
        pair(px2, py2);
        last_x_ = x2;
        last_y_ = y2;
    }
    pen_down_ = true;
}

void HPGL::polygon(std::span<const XY> p) {
    if (p.empty()) return;
    const size_t n = p.size();
    // The closing edge is tested first, then each edge until one meets the frame; a polygon wholly
    // off the page writes nothing.
    bool on_page = segment_on_page(p[0].x, p[0].y, p[n - 1].x, p[n - 1].y);
    for (size_t i = 1; i < n && !on_page; ++i) on_page = segment_on_page(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
    if (!on_page) return;
    const long long x0 = plot_x(p[0].x), y0 = plot_y(p[0].y);
    out_ += "PU";
    pair(x0, y0);
    out_ += ";PD";
    // Every vertex, the first included, is followed by a comma, and the first vertex is repeated
    // to close the outline.
    for (const XY& q : p) {
        const long long x = plot_x(q.x), y = plot_y(q.y);
        pair(x, y);
        out_ += ',';
    }
    pair(x0, y0);
    out_ += ";\r\n";
}

void HPGL::next_plot_page() {
    close_list();
    out_ += "FR;";
    write_frame();
    // Pages advance to the right: the next frame plots the strip of the world one paper width
    // further along x.
    origin_x_ += paper_width_;
}

bool HPGL::finish(std::string* error) {
    if (finished_) return true;
    // Set before writing, so a failed write is not tried again by the destructor or by a second
    // call.
    finished_ = true;
    close_list();
    out_ += "PU";
    number(width_);
    out_ += ",0;\r\n";
    // A link planted under the plot's name since it was chosen is not followed.
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file_, ec))) {
        if (error) *error = "a link has taken its name";
        return false;
    }
    return write_file_atomic(file_, out_, error);
}

std::filesystem::path make_plot_file_name(const std::filesystem::path& folder, std::string_view drawing_name) {
    // The name part: everything before the last dot, so ".kes" has none.
    std::string base = std::filesystem::path(drawing_name).filename().string();
    if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    if (base.empty()) base = "NoName";
    // A name is taken by anything of that name, a dangling link included: the plot would
    // be written wherever the link points.
    auto taken = [](const std::filesystem::path& p) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
    };
    std::filesystem::path candidate = folder / (base + ".plt");
    // Suffixes count up from 2 until a name is free: with Plan.plt taken, Plan(2).plt is tried
    // next.
    for (int k = 2; taken(candidate); ++k) candidate = folder / (base + "(" + std::to_string(k) + ").plt");
    return candidate;
}

std::filesystem::path make_plot_file_name(const ProgramState& s) {
    return make_plot_file_name(s.global.drawing_folder, s.global.file_name);
}

}  // namespace kes
