#pragma once
// The print preview's logic ("Print Preview"): the extents to print, their tiling into
// pages of the output page size, the overlay objects (page labels, alignment marks,
// marker labels) that live in the drawing while the preview is shown, the picture of all
// tiles, and Print to the printer or to a plot file for the plotter queue.
#include <memory>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "output/output_pages.h"
#include "platform/canvas.h"

namespace kes {

class MyFormGraphics;
class TIoLineSettingsForm;
class TPrintForm;
class PageIndex;
class object;

inline constexpr const char* kPreviewCaption = "Print Preview";
inline constexpr const char* kNothingToPrint = "Nothing to print";
inline constexpr double kPageLabelHeight = 0.125;
inline constexpr double kPageLabelSpacing = 0.16;
inline constexpr int kMaxPreviewPages = 10000;
inline constexpr const char* kTooManyPages = "Too many pages to preview: %d x %d";

enum class VerticalAlign { top, middle, bottom, print_area };
enum class HorizontalAlign { left, center, right };

// The tiling of extents into pages. With print-area mode and tiling, the extents snap to
// the grid of pages through the print origin.
struct PrintLayout {
    double origin_x = 0.0, origin_y = 0.0;  // lower-left corner of the top-left tile
    int rows = 1, cols = 1;
    bool tiled = false;
    double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;  // after snapping
};
PrintLayout layout_pages(double min_x, double min_y, double max_x, double max_y, double pw, double ph,
                         VerticalAlign v, HorizontalAlign h, bool print_area_mode, bool tiled, double origin_x,
                         double origin_y);

struct PrintPageData {
    int row = 0;
    int column = 0;
    bool selected = false;
};

// What the preview needs of the toolkit: its modal window, the printing of its pages
// with the status form, and the printer set-up dialog.
class PrintHost {
public:
    virtual ~PrintHost() = default;
    // Shows the preview modally; its handlers end it through `modal_result`.
    virtual void show_preview(TPrintForm& form) = 0;
    // Prints every tile on the printer: 1 printed, 2 cancelled.
    virtual int print_pages(TPrintForm& form) = 0;
    virtual void printer_setup() = 0;
};

// What the print commands and the marker's print reach.
struct PrintServices {
    OutputContext ctx;
    PrintHost* host = nullptr;
    TIoLineSettingsForm* plotter = nullptr;  // the plot queue
    int* mouse_events_stopped = nullptr;
    // The print-area frame is shown on every repaint (the TogglePrintArea check mark).
    bool print_area_shown = false;
};

class TPrintForm {
public:
    explicit TPrintForm(const PrintServices& services);
    ~TPrintForm();
    TPrintForm(const TPrintForm&) = delete;
    TPrintForm& operator=(const TPrintForm&) = delete;

    // The extents; each also shows or hides the Marker Labels item.
    void print_extents_of_region(double x1, double y1, double x2, double y2);
    // The visible objects on a layer; the caller clears its selection.
    void print_extents_of_selection(const std::vector<object*>& objects);
    void print_extents_of_drawing();
    // Runs the marker usage first (it sets the marker's end x).
    void print_extents_of_marker();
    bool extents_empty() const { return !(min_x <= max_x && min_y <= max_y); }

    // Shows the preview modally and returns its result: 1 printed or plotted, else 2.
    // Empty extents say "Nothing to print" and give 2 without a preview.
    int ShowModal();

    // Handlers.
    void FormShow();
    void FormHide();
    void layout_print_pages();
    // The picture's size in pixels at the given resolution.
    PixelPoint size_print_preview(int dpi_x, int dpi_y) const;
    void build_print_overlays();
    void place_page_labels();
    void place_alignment_marks();
    void clear_print_overlays();
    void refresh_print_overlays();
    bool print_filter_visible(const object* o) const;
    bool print_filter_overlay(const object* o) const;
    // The picture of every tile, on a device with the own-resolution flag.
    void PaintBox1Paint(MyFormGraphics& device);
    // The part of the picture in `area` (the picture's pixels, edges included): only the
    // objects and tiles that meet it are drawn. The device's canvas may hold just that
    // part, translated.
    void PaintBox1Paint(MyFormGraphics& device, const ClipRect& area);
    // A layout this large is refused before it is built.
    bool too_many_pages() const;
    // Print Pages: the printer through the host, or a plot file queued for the plotter.
    void OnPrint();
    // One printer page of the job: tile (r, c) with its overlays, rendered on `device`.
    void print_page(MyFormGraphics& device, int r, int c);
    // The pages printed between these two are of one job: what each can reach is found
    // once for all of them (the drawing does not change in between).
    void begin_page_job();
    void end_page_job();
    void SettingsClick();
    void ExitClick() { modal_result = 2; }
    void AlignMenuClick(VerticalAlign v);
    void AlignMenuClick(HorizontalAlign h);
    enum class Toggle { alignment_marks, label_pages, marker_labels };
    void ToggleMenuClick(Toggle t);
    void ZoomInClick();
    void ZoomOutClick();

    // The tile's lower-left corner.
    XY tile_corner(int r, int c) const;
    double page_width() const { return page_width_inches(ctx_); }
    double page_height() const { return page_height_inches(ctx_); }
    const OutputContext& context() const { return ctx_; }
    // Every overlay object that exists now.
    std::vector<object*> overlays() const;

    // Menu state.
    bool AlignmentMarks = true;
    bool LabelPage = true;
    bool MarkerLabels = true;
    bool MarkerLabelsVisible = false;
    VerticalAlign valign = VerticalAlign::middle;
    HorizontalAlign halign = HorizontalAlign::center;

    // Form state.
    std::vector<PrintPageData> pages;
    int first_row = 0, rows = 1, first_column = 0, columns = 1;
    int current_row = 0, current_column = 0;
    bool tiled = false;
    bool print_area_mode = false;
    double min_x = kLargestReal, min_y = kLargestReal, max_x = -kLargestReal, max_y = -kLargestReal;
    double factor = 1.0;
    int modal_result = 0;
    bool shown() const { return shown_; }

private:
    PrintLayout planned_layout() const;
    object* new_overlay(char letter, bool first_in_list);
    void destroy_overlay(object*& o);
    void build_marker_labels();

    PrintServices services_;
    OutputContext ctx_;
    bool shown_ = false;
    bool building_ = false;
    bool requested_ = false;
    bool tile_request_ = false;
    int saved_stop_ = 0;
    double saved_origin_x_ = 0.0, saved_origin_y_ = 0.0;
    object* labels_[3] = {};
    object* marks_[4] = {};
    object* marker_texts_[3] = {};
    object* marker_frame_ = nullptr;
    bool page_job_ = false;
    std::unique_ptr<PageIndex> page_index_;
};

}  // namespace kes
