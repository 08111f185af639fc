/*
 * Works out how big an output page is and how many device units an inch has, for either the
 * plotter or the printer, and borrows the draw window's view for the rendering of one page. Every
 * metric function chooses between the plotter settings and the printer's metrics by the
 * plotter-output flag alone. PageView builds on them: it saves the view's numbers, sets scale,
 * aspect, origin and pixel bounds for the page, and puts them back when it is destroyed. Both
 * render_page overloads walk objects inside a PageView's lifetime, and draw_print_area_frame draws
 * in XOR, restoring the screen's pen state afterwards.
 */
#include "output/output_pages.h"

#include <cmath>

#include "model/drawing.h"
#include "model/object.h"
#include "output/hpgl.h"
#include "platform/long_work.h"
#include "render/draw_root.h"
#include "render/renderer.h"

namespace kes {

bool plotter_output_selected(const OutputContext& c) { return c.root.output.plotter_output; }

int plotter_units_per_inch(const OutputContext& c) {
    return c.root.state.settings.hpgl2 != 0 ? kPlotterUnitsHpgl2 : kPlotterUnitsHpgl;
}

// The device's own canvas resolution is used only when the device is given, has its own resolution
// and has a canvas; any missing piece falls through to the plotter or printer value.
double device_pixels_per_inch_x(const OutputContext& c, const MyFormGraphics* device) {
    if (device && device->own_resolution() && device->canvas()) return device->canvas()->dpi_x();
    if (plotter_output_selected(c)) return plotter_units_per_inch(c);
    return c.printer.dpi_x();
}

double device_pixels_per_inch_y(const OutputContext& c, const MyFormGraphics* device) {
    if (device && device->own_resolution() && device->canvas()) return device->canvas()->dpi_y();
    if (plotter_output_selected(c)) return plotter_units_per_inch(c);
    return c.printer.dpi_y();
}

double page_width_inches(const OutputContext& c) {
    if (plotter_output_selected(c)) return c.root.state.settings.com_page_size_x;
    const int dpi = c.printer.dpi_x();
    // A zero or negative dpi gives 0 inches, which callers see as an unsized page; 2550 pixels at
    // 300 dpi gives 8.5 inches.
    return dpi > 0 ? static_cast<double>(c.printer.page_width_pixels()) / dpi : 0.0;
}

double page_height_inches(const OutputContext& c) {
    if (plotter_output_selected(c)) return c.root.state.settings.com_page_size_y;
    const int dpi = c.printer.dpi_y();
    return dpi > 0 ? static_cast<double>(c.printer.page_height_pixels()) / dpi : 0.0;
}

bool device_is_usable(const OutputContext& c, const MyFormGraphics* device) {
    // Without plotter output, the device argument plays no part.
    if (!plotter_output_selected(c)) return c.printer.exists();
    // With plotter output and no device given, the answer is always true.
    return !device || device->name() == kHpglDeviceName;
}

PageView::PageView(const OutputContext& c, MyFormGraphics& device, double x0, double y0, double factor)
    : view_(c.root.view), saved_(c.root.view.numbers()), usable_(device_is_usable(c, nullptr)) {
    // The destructor tests the same flag, so a view that was never changed is never restored.
    if (!usable_) return;
    DrawView& view = view_;
    view.printing = true;

    const double zoom = c.root.output.preview_zoom;
    const double dpx = device_pixels_per_inch_x(c, &device);
    const double dpy = device_pixels_per_inch_y(c, &device);
    // The scale is device units per inch times the preview zoom: 300 dpi at zoom 0.25 gives 75.
    view.set_scale(dpx * zoom);
    // A zero x resolution would divide by zero, so the aspect falls back to 1.
    view.aspect = dpx != 0.0 ? dpy / dpx : 1.0;
    view.origin_x = x0;
    view.origin_y = y0;
    if (auto* plotter = dynamic_cast<HPGL*>(&device)) plotter->set_origin(x0, y0);

    const double right = x0 + page_width_inches(c) * zoom;
    const double top = y0 + page_height_inches(c) * zoom;
    view.left = 0;
    // The bottom is in device pixels: 300 dpi, an 11 inch page, zoom 1 and factor 1 give 3300.
    const double bottom = std::trunc(dpy * page_height_inches(c) * zoom * factor);
    // A result that is not finite or lies beyond ±2e9 becomes 0, so the int conversion cannot
    // overflow.
    view.bottom = std::isfinite(bottom) && std::fabs(bottom) < 2.0e9 ? static_cast<int>(bottom) : 0;
    int px, py;
    // The far corner is converted only after the view's scale and origin have been set.
    device.to_device(right, top, px, py);
    view.right = px;
    view.top = py;
}

PageView::~PageView() {
    if (!usable_) return;
    view_.set_numbers(saved_);
    view_.printing = false;
}

void render_page(const OutputContext& c, MyFormGraphics& device, const ObjectFilter& filter, double x0, double y0,
                 double factor) {
    // The page view stays set for the whole loop and is put back even if check_stop throws.
    const PageView page(c, device, x0, y0, factor);
    if (!page.usable()) return;
    std::size_t drawn = 0;
    const auto total = static_cast<std::size_t>(c.root.drawing.object_count());
    for (object* o = c.root.drawing.first_object; o; o = o->next()) {
        // Every 256th object, the count and the total go to check_stop.
        if ((++drawn & 255) == 0) check_stop(drawn, total);
        // An empty filter draws every object.
        if (!filter || filter(o)) draw_object(device, o, -2, false);
    }
}

void render_page(const OutputContext& c, MyFormGraphics& device, const ObjectFilter& filter, double x0, double y0,
                 double factor, const std::function<std::vector<object*>()>& objects) {
    const PageView page(c, device, x0, y0, factor);
    if (!page.usable()) return;
    // The list is asked for only once the page's view is set, so it can depend on that view.
    const std::vector<object*> on_page = objects();
    std::size_t drawn = 0;
    for (object* o : on_page) {
        // Here the progress total is the length of the list, not the drawing's object count.
        if ((++drawn & 255) == 0) check_stop(drawn, on_page.size());
        if (!filter || filter(o)) draw_object(device, o, -2, false);
    }
}

int draw_print_area_frame(const OutputContext& c, MyFormGraphics& screen) {
    if (!device_is_usable(c, nullptr)) return 1;
    const OutputValues& out = c.root.output;
    // The XOR mode and pen are saved here and restored before returning, so the caller's drawing
    // state is unchanged.
    const bool was_xor = screen.xor_mode();
    const int colour = screen.color(), style = screen.line_style(), width = screen.line_width();
    screen.set_xor_mode(1);
    int px0, py0, px1, py1;
    // The frame's corners are the print origin and the origin plus the page size in inches, with
    // no preview zoom applied.
    screen.to_device(out.print_origin_x, out.print_origin_y, px0, py0);
    screen.to_device(out.print_origin_x + page_width_inches(c), out.print_origin_y + page_height_inches(c), px1, py1);
    screen.set_color(7);
    screen.set_line_style(0);
    screen.set_line_width(1);
    screen.device_line(px0, py1, px0, py0);
    screen.device_line(px1, py1, px1, py0);
    screen.device_line(px0, py1, px1, py1);
    screen.device_line(px0, py0, px1, py0);
    screen.set_color(8);
    // The shadow is three one-pixel lines beside the px1 edge and three along the py0 edge.
    for (int i = 1; i <= 3; ++i) {
        screen.device_line(px1 + i, py1, px1 + i, py0 + 4);
        screen.device_line(px0, py0 + i, px1 + 1, py0 + i);
    }
    screen.set_xor_mode(was_xor ? 1 : 0);
    screen.set_color(colour);
    screen.set_line_style(style);
    screen.set_line_width(width);
    return 12;
}

}  // namespace kes
