#pragma once
// The marker report as data: every label text of the one-page report and which layer
// rows it prints. The preview and the printer only draw it.
#include <array>
#include <ctime>
#include <functional>
#include <string>

namespace kes {

class Drawing;
class MyFormGraphics;

// The page: Letter, portrait, half-inch margins, in inches from its bottom-left corner.
inline constexpr double kReportPageWidth = 8.5;
inline constexpr double kReportPageHeight = 11.0;
inline constexpr double kReportMargin = 0.5;

struct MarkerReportRow {
    bool enabled = false;  // the layer is on and holds marker pieces
    std::string layer;     // the layer's name
    std::string ratio;     // its cut ratio
};

struct MarkerReportModel {
    std::string title = "Kestrune Marker Report";
    std::string printed;  // date and time of printing
    std::string style;
    std::string file;
    std::string length;
    std::string width;
    std::string placed;
    std::string efficiency;
    std::string bundle_name;
    std::string bundle;
    std::array<MarkerReportRow, 24> rows;
    std::string fabric;
    std::array<std::string, 3> notes;
};

// The locale's short date and the time of day of `when` in local time.
std::string report_time_text(std::time_t when);

// Fills every text from the marker (its usage is measured without a prompt line).
// Lengths are plain fixed notation with the report's number of decimals: real markers
// are longer than the two significant digits a precision would allow.
MarkerReportModel build_report(Drawing& drawing, std::time_t now);

// Where the value column, the second label column and the second value column start, in
// inches from the page's left edge: at their usual places, or further right when a text of
// the column before would run into them. `width` measures a text as it is drawn.
struct ReportColumns {
    double value, second, second_value;
};
ReportColumns report_columns(const MarkerReportModel& m, const std::function<double(const std::string&)>& width);

// Draws the report on a device whose world is the page in inches (y up), the texts in the
// stroke font of `slot` (-1 the label font). Returns the number of text lines drawn.
int render_report(MyFormGraphics& dev, const MarkerReportModel& m, int slot = -1);

}  // namespace kes
