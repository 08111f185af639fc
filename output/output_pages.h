#pragma once
// Output pages: how large one page is in inches, how many device units an inch has,
// whether an output device is usable, one page of the drawing rendered through any
// output device, and the print-area frame on the screen.
#include <functional>
#include <vector>

#include "platform/printer_metrics.h"
#include "render/form_graphics.h"

namespace kes {

class DrawRoot;
class object;


// The drawing, its view and the program-wide output values, with the printer.
struct OutputContext {
    DrawRoot& root;
    PrinterMetrics& printer;
};

using ObjectFilter = std::function<bool(const object*)>;

inline constexpr int kPlotterUnitsHpgl = 1000;
inline constexpr int kPlotterUnitsHpgl2 = 1016;

bool plotter_output_selected(const OutputContext& c);
// 1016 in "HPGL 2" mode, else 1000.
int plotter_units_per_inch(const OutputContext& c);

// Own-resolution devices (the preview) answer their canvas's resolution; else the
// plotter's units with plotter output, else the printer's.
double device_pixels_per_inch_x(const OutputContext& c, const MyFormGraphics* device);
double device_pixels_per_inch_y(const OutputContext& c, const MyFormGraphics* device);
// The plotter paper with plotter output, else the printer's page.
double page_width_inches(const OutputContext& c);
double page_height_inches(const OutputContext& c);
// Without a device: whether any output can be made. With one: with plotter output only
// the plotter device counts.
bool device_is_usable(const OutputContext& c, const MyFormGraphics* device);

// The draw window's view and printing flag, set for one page whose lower-left corner is
// (x0, y0) on `device` while this lives, and put back after. Nothing is set when no
// output device is usable.
class PageView {
public:
    PageView(const OutputContext& c, MyFormGraphics& device, double x0, double y0, double factor);
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;
    bool usable() const { return usable_; }

private:
    DrawView& view_;
    DrawView::Numbers saved_;
    bool usable_;
};

// Renders the objects the filter passes onto one page whose lower-left corner is (x0,
// y0). The draw window's view and the printing flag are borrowed and put back.
void render_page(const OutputContext& c, MyFormGraphics& device, const ObjectFilter& filter, double x0, double y0,
                 double factor);
// The same over only the objects `objects` answers once the page's view is set (in
// drawing order): those that can reach the page.
void render_page(const OutputContext& c, MyFormGraphics& device, const ObjectFilter& filter, double x0, double y0,
                 double factor, const std::function<std::vector<object*>()>& objects);

// The print-area frame with its shadow on the screen device, in XOR (twice erases it).
// 12 when drawn, 1 when nothing is usable.
int draw_print_area_frame(const OutputContext& c, MyFormGraphics& screen);

}  // namespace kes
