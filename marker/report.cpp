/*
 * Builds the marker report as plain texts, then places and draws them. build_report measures the
 * marker's usage, counts its pieces and bundles, formats lengths in centimetres or in yards and
 * inches by the program's units, and fills one row for each layer that is on and holds a marker
 * piece. report_columns turns text widths into the starts of the three right-hand columns.
 * render_report uses those starts and walks down the page from its top, one line step per row.
 */
#include "marker/report.h"

#include <algorithm>
#include <cstdio>

#include "marker/usage.h"
#include "model/drawing.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/state.h"
#include "platform/numbers.h"
#include "render/form_graphics.h"
#include "render/stroke_font.h"

namespace kes {

namespace {

// Text height in inches; it is both the default drawing height and the height used when measuring
// widths.
constexpr double kText = 0.12;  // inches
constexpr double kColumnGap = 0.15;

std::string fixed(double v, int digits) { return format_fixed(v, digits); }

}  // namespace

std::string report_time_text(std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char buf[64];
    // strftime returns 0 when the text does not fit the buffer; the buffer's contents are then not
    // used, and the time is left empty.
    if (std::strftime(buf, sizeof buf, "%x %X", &t) == 0) return {};
    return buf;
}

MarkerReportModel build_report(Drawing& d, std::time_t now) {
    MarkerReportModel m;
    const ProgramState& s = d.state;
    const MarkerArea& a = d.marker_area;
    double percent = 0.0, length = 0.0;
    int inside = 0, outside = 0;
    // Measured without the prompt line; marker_usage also rewrites the marker's end x as it runs.
    marker_usage(d, false, &percent, &inside, &outside, &length);
    const int total = count_marker_pieces(d);
    const int bundles = count_bundles(d);
    const int units = s.units();
    const bool metric = is_metric_units(units);

    m.printed = report_time_text(now);
    m.style = a.style();
    m.file = s.global.file_name;
    if (metric) {
        m.length = fixed(inch_to_cm(length, units), 2) + "cm";
        m.width = fixed(inch_to_cm(a.width, units), 2) + " cm";
    } else {
        // 36 inches to the yard, so a length of 72 inches reads "2.00 yds (72.00in)".
        m.length = fixed(length / 36.0, 2) + " yds (" + fixed(length, 2) + "in)";
        m.width = fixed(a.width / 36.0, 2) + " yds (" + fixed(a.width, 2) + " in)";
    }
    m.placed = std::to_string(inside) + " / " + std::to_string(total);
    m.efficiency = fixed(percent, 1) + "%";
    m.bundle_name = metric ? "meters/bundle:" : "Yds/bundle:";
    // Only when every marker piece, visible or not, was counted wholly inside. For example, 360
    // inches over 5 bundles gives 360 / 180 = "2.000".
    if (bundles != 0 && inside == total) {
        // The metric branch turns centimetres into metres before dividing by the bundles.
        m.bundle = metric ? fixed(inch_to_cm(length, units) / 100.0 / bundles, 2) : fixed(length / (36.0 * bundles), 3);
    } else {
        m.bundle = "***";
    }
    for (const object* o = d.first_object; o; o = o->next()) {
        if (o->class_letter() != kClassMarker) continue;
        const int l = o->data()->layer();
        // The row is chosen by layer number, so several pieces on one layer fill the same row
        // again.
        if (l < 0 || l >= kLayerCount || !layer_is_on(s, l)) continue;
        MarkerReportRow& r = m.rows[static_cast<std::size_t>(l)];
        r.enabled = true;
        r.layer = s.global.layers[static_cast<std::size_t>(l)].name;
        r.ratio = std::to_string(s.global.layers[static_cast<std::size_t>(l)].cut_ratio);
    }
    m.fabric = a.fabric();
    for (int i = 0; i < 3; ++i) m.notes[static_cast<std::size_t>(i)] = a.note(i);
    return m;
}

ReportColumns report_columns(const MarkerReportModel& m, const std::function<double(const std::string&)>& width) {
    auto widest = [&](std::initializer_list<std::string> texts) {
        double w = 0.0;
        for (const std::string& t : texts) w = std::max(w, width(t));
        return w;
    };
    // Layer names share the first column with these labels, so they widen it too.
    double labels = widest({"Style:", "File:", "Length:", "Peices Placed:", "Efficiency:", "Layer", "Fabric:", "Notes:"});
    for (const MarkerReportRow& r : m.rows)
        if (r.enabled) labels = std::max(labels, width(r.layer));
    ReportColumns c{};
    // Each start is the larger of its usual place and the widest text before it plus the gap.
    // Labels 1.2 wide give 0.5 + 1.2 + 0.15 = 1.85, so the usual 2.1 stays; labels 1.8 wide push
    // the start to 2.45.
    c.value = std::max(kReportMargin + 1.6, kReportMargin + labels + kColumnGap);
    // Only length and efficiency share a row with the second label column, so only they can push
    // it.
    c.second = std::max(kReportMargin + 4.0, c.value + widest({m.length, m.efficiency}) + kColumnGap);
    c.second_value = std::max(c.second + 1.2, c.second + widest({"Width:", m.bundle_name}) + kColumnGap);
    return c;
}

int render_report(MyFormGraphics& dev, const MarkerReportModel& m, int slot) {
    constexpr double kTitle = 0.28, kLine = 0.24;
    StrokeFontTable* fonts = dev.fonts();
    const ReportColumns columns = report_columns(m, [&](const std::string& t) {
        const double w = fonts && slot >= 0 ? fonts->font_text_width(t, kText, slot) : 0.0;
        // Without the font's own widths, a generous guess of a stroke letter's advance.
        return w > 0.0 ? w : 0.9 * kText * static_cast<double>(t.size());
    });
    const double kLeft = kReportMargin, kValue = columns.value, kSecond = columns.second,
                 kSecondValue = columns.second_value;
    int lines = 0;
    dev.set_color(0);
    dev.set_xor_mode(0);
    dev.set_line_style(0);
    auto text = [&](double x, double y, const std::string& t, double h = kText) {
        if (t.empty()) return;
        dev.text(x, y, 0.0, h, h, 0, slot, t);
        ++lines;
    };
    // The world runs y up, so the first line sits one title height under the top margin and each
    // later line has a smaller y.
    double y = kReportPageHeight - kReportMargin - kTitle;
    text(kLeft, y, m.title, kTitle);
    y -= kLine * 1.5;
    text(kLeft, y, m.printed);
    y -= kLine * 1.5;
    // A null label2 skips the second label, and an empty value2 draws nothing, because text
    // ignores empty strings.
    auto row = [&](const char* label, const std::string& value, const char* label2 = nullptr,
                   const std::string& value2 = {}) {
        text(kLeft, y, label);
        text(kValue, y, value);
        if (label2) text(kSecond, y, label2);
        text(kSecondValue, y, value2);
        y -= kLine;
    };
    row("Style:", m.style);
    row("File:", m.file);
    row("Length:", m.length, "Width:", m.width);
    row("Peices Placed:", m.placed);
    // The bundle label goes on the efficiency row before row() steps y down; that row passes no
    // second label and draws only the bundle figure.
    text(kSecond, y, m.bundle_name);
    row("Efficiency:", m.efficiency, nullptr, m.bundle);
    y -= kLine * 0.5;
    text(kLeft, y, "Layer");
    text(kValue, y, "Cut Ratio");
    y -= kLine;
    for (const MarkerReportRow& r : m.rows) {
        if (!r.enabled) continue;
        text(kLeft, y, r.layer);
        text(kValue, y, r.ratio);
        y -= kLine;
    }
    y -= kLine * 0.5;
    row("Fabric:", m.fabric);
    row("Notes:", m.notes[0]);
    // Empty labels draw nothing, so the second and third notes line up under the first in the
    // value column.
    row("", m.notes[1]);
    row("", m.notes[2]);
    // Only non-empty texts are counted.
    return lines;
}

}  // namespace kes
