#pragma once
// The plotter device: an output device without a canvas that writes HPGL. Segments become
// pen-up/pen-down lists (consecutive segments of an outline join into one list), filled
// polygons closed pen-down lists; texts, circles and vertex marks are not plotted. Each
// rendered page is one plotter frame.
#include <filesystem>
#include <string>
#include <string_view>

#include "render/form_graphics.h"

namespace kes {

struct OutputContext;
class ProgramState;

inline constexpr std::string_view kHpglDeviceName = "HPGL";

class HPGL : public MyFormGraphics {
public:
    // Starts the file's text with the header; nothing is on disk until finish().
    HPGL(const DrawView& view, std::filesystem::path file, int units_per_inch, double paper_width,
         double paper_length);
    // With the units and the paper of the plotter settings.
    HPGL(const OutputContext& c, std::filesystem::path file);
    // Finishes the file when finish() was not called.
    ~HPGL() override;

    std::string name() const override { return std::string(kHpglDeviceName); }
    void polygon(std::span<const XY> points) override;
    void line(double x1, double y1, double x2, double y2) override;

    // Plotter coordinates; plot_x closes an open pen-down list first.
    long long plot_x(double x);
    long long plot_y(double y) const;
    // Whether the segment's plotter box meets the frame; touching the frame counts.
    bool segment_on_page(double x1, double y1, double x2, double y2);
    // The world point that maps to plotter (0, 0).
    void set_origin(double x, double y) {
        origin_x_ = x;
        origin_y_ = y;
    }
    double origin_x() const { return origin_x_; }
    double origin_y() const { return origin_y_; }

    // Ends the frame and starts the next one.
    void next_plot_page();
    // Writes the trailer and the file (atomically). False with the reason when the file
    // could not be written; a second call does nothing.
    bool finish(std::string* error = nullptr);
    // A plot stopped short: nothing goes to disk, now or at the end.
    void abandon() { finished_ = true; }

    const std::string& plot_text() const { return out_; }
    const std::filesystem::path& file() const { return file_; }
    long long frame_width() const { return width_; }
    long long frame_height() const { return height_; }

private:
    void close_list();
    long long unit_x(double x) const;
    bool box_on_page(long long ax, long long ay, long long bx, long long by) const;
    void write_frame();
    void number(long long v);
    // "x,y"
    void pair(long long x, long long y);

    std::filesystem::path file_;
    int units_;
    double paper_width_;
    long long width_;
    long long height_;
    double origin_x_ = 0.0;
    double origin_y_ = 0.0;
    bool pen_down_ = false;
    // A list whose last segment fell off the page: not joinable, but still to be ended.
    bool dangling_ = false;
    double last_x_ = 0.0;
    double last_y_ = 0.0;
    std::string out_;
    bool finished_ = false;
};

// The name of a new plot file in `folder`: <base>.plt, else <base>(2).plt, (3), ...;
// the base is the drawing name's name part, or "NoName" when it has none.
std::filesystem::path make_plot_file_name(const std::filesystem::path& folder, std::string_view drawing_name);
// In the drawing folder, after the drawing's name.
std::filesystem::path make_plot_file_name(const ProgramState& s);

}  // namespace kes
