/*
 * Turns an arrow_point's per-size offsets into the rows of the grading-arrow editor and applies
 * edits back to it. Stored values are inches; dx and dy convert them to the drawing's display
 * units on every read, and the chosen unit sets a denominator for fraction text and nudge steps.
 * The mode decides what a row shows: polar length and angle, plain dX/dY, the step toward the base
 * (Scaled) or the total from the base (the default case). Scaled and default-mode changes go
 * through shift, which adjusts neighbouring sizes. ok stores the name and rounds the stored
 * values.
 */
#include "commands/edit_arrow_model.h"

#include <algorithm>
#include <cmath>

#include "model/geometry.h"
#include "model/lengths.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/numbers.h"

namespace kes {

namespace {

// Indexed by unit_code: 0 decimal, 1 to 5 the inch fractions 1/2 to 1/32, 6 mm (tenths of the cm
// display unit) and 7 cm.
constexpr int kDenominators[8] = {1, 2, 4, 8, 16, 32, 10, 1};

bool tiny(double v) { return std::fabs(v) < 1e-12; }

// A vector below 1e-12 on both axes counts as zero and answers direction 0.
double direction(double dx, double dy) { return tiny(dx) && tiny(dy) ? 0.0 : std::atan2(dy, dx); }

// ASCII case-insensitive equality; only a to z are folded, and lengths must match.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

EditArrowModel::EditArrowModel(arrow_point& arrow, ProgramState& state, Reporter& reporter)
    : arrow_(arrow), state_(state), reporter_(reporter) {
    name = arrow.get_name();
    if (is_metric_units(state.units())) units_ = {"mm", "cm"};
    else units_ = {"Decimal", "1/2\"", "1/4\"", "1/8\"", "1/16\"", "1/32\""};
    // Both come from an editable settings file: anything else is the default.
    int u = state.settings.edit_arrow_unit;
    // The index is kept even when it exceeds the current list, e.g. 5 with the two metric units;
    // unit_code then falls back to 0.
    unit_index_ = u >= 0 && u <= 7 ? u : 0;
    int m = state.settings.edit_arrow_mode;
    // Settings may hold 0 to 4, while set_mode accepts only 0 to 3.
    mode_ = m >= 0 && m <= 4 ? m : kXY;
}

const std::vector<std::string>& EditArrowModel::mode_items() {
    static const std::vector<std::string> items = {"Polar", "X-Y", "Scaled", "Relative"};
    return items;
}

void EditArrowModel::set_mode(int list_index) {
    if (list_index >= 0 && list_index <= 3) mode_ = list_index;
}

// Metric lists map index 0 and 1 to codes 6 and 7; inch lists use the index itself. Example:
// metric, index 1 gives code 7 and denominator 1.
int EditArrowModel::unit_code() const {
    bool metric = is_metric_units(state_.units());
    int n = static_cast<int>(units_.size());
    if (unit_index_ < 0 || unit_index_ >= n) return 0;
    return metric ? 6 + unit_index_ : unit_index_;
}

int EditArrowModel::denominator() const { return kDenominators[unit_code()]; }

void EditArrowModel::set_scroll(int position) { scroll_ = std::clamp(position, 0, kScrollMax); }

std::string EditArrowModel::x_label() const { return polar() ? "Distance" : "dX"; }
std::string EditArrowModel::y_label() const { return polar() ? "Angle" : "dY"; }

// The base comes from the shared settings, so it is the same for every arrow edited later; an
// out-of-range value counts as size 1.
int EditArrowModel::base_size() const {
    int b = state_.settings.arrow_about_layer;
    return b >= 0 && b < kSizeCount ? b : 1;
}

double EditArrowModel::dx(int s) const { return inch_to_cm(arrow_.get_dx(s), state_.units()); }
double EditArrowModel::dy(int s) const { return inch_to_cm(arrow_.get_dy(s), state_.units()); }

// Sums the size deltas from the base outwards. With base 1, size 3 gives dx(2) + dx(3), size 0
// gives dx(0), and the base itself gives 0.
double EditArrowModel::cumulative(int s, bool y) const {
    int b = base_size();
    double sum = 0.0;
    if (s > b)
        for (int c = b + 1; c <= s; ++c) sum += y ? dy(c) : dx(c);
    else if (s < b)
        for (int c = s; c <= b - 1; ++c) sum += y ? dy(c) : dx(c);
    return sum;
}

// Difference to the neighbour toward the base, which works out to the size's own delta: with base
// 1, size 3 gives (dx2 + dx3) - dx2 = dx3.
double EditArrowModel::step_of(int s, bool y) const {
    int b = base_size();
    if (s == b) return 0.0;
    int toward = s > b ? s - 1 : s + 1;
    return cumulative(s, y) - cumulative(toward, y);
}

// Blank when both steps repeat those of the neighbour toward the base, so only changes in the
// grade show. The base is never blank, and the size next to it is blank only when its own step is
// near zero.
bool EditArrowModel::scaled_blank(int s) const {
    int b = base_size();
    if (s == b) return false;
    int toward = s > b ? s - 1 : s + 1;
    return near_equal(step_of(s, false), step_of(toward, false)) && near_equal(step_of(s, true), step_of(toward, true));
}

// Mm text multiplies the cm display value by ten. Fractions are built from the magnitude and
// signed afterwards, with no minus for a value that rounds to zero; if the conversion fails,
// decimal text is used instead.
std::string EditArrowModel::value_text(double v) const {
    int code = unit_code();
    if (code == 0 || code == 7) return fixed_4_2_text(v);
    if (code == 6) return fixed_4_2_text(v * 10.0);
    FeetFraction f;
    if (!inch_to_feet_fraction(reporter_, std::fabs(v), f, kDenominators[code])) return fixed_4_2_text(v);
    bool zero = f.feet == 0 && f.inches == 0 && f.numerator == 0;
    return format_feet_fraction(f, v < 0.0 && !zero);
}

std::string EditArrowModel::angle_text(double x, double y) const {
    double a = direction(x, y);
    // In polar-from-base mode the angle is measured from the base size's direction.
    if (mode_ == kPolarFromBase) a -= direction(dx(base_size()), dy(base_size()));
    a = std::fmod(a, 2.0 * kPi);
    if (a < 0.0) a += 2.0 * kPi;
    // Rounding to nine decimals turns 359.9999999999 into 360, which then folds back to 0. Adding
    // 0.0 turns -0 into 0. Trailing zeros are stripped afterwards, so 90.000000000 shows as 90.
    double deg = std::round(a * 180.0 / kPi * 1e9) / 1e9;
    if (deg >= 360.0) deg -= 360.0;
    std::string t = format_fixed(deg + 0.0, 9);
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
}

std::string EditArrowModel::x_text(int s) const {
    switch (mode_) {
        case kPolar:
        case kPolarFromBase: {
            // Polar and X-Y modes show values only for sizes where is_break holds; the other sizes
            // stay blank.
            if (!arrow_.is_break(s)) return " ";
            double len = std::hypot(dx(s), dy(s));
            // Polar-from-base shows the length difference to the base size, not the absolute
            // length.
            if (mode_ == kPolarFromBase) len -= std::hypot(dx(base_size()), dy(base_size()));
            return value_text(len);
        }
        case kXY:
            return arrow_.is_break(s) ? value_text(dx(s)) : " ";
        case kScaled:
            return scaled_blank(s) ? " " : value_text(step_of(s, false));
        default:
            return value_text(cumulative(s, false));
    }
}

std::string EditArrowModel::y_text(int s) const {
    switch (mode_) {
        case kPolar:
        case kPolarFromBase:
            return arrow_.is_break(s) ? angle_text(dx(s), dy(s)) : " ";
        case kXY:
            return arrow_.is_break(s) ? value_text(dy(s)) : " ";
        case kScaled:
            return scaled_blank(s) ? " " : value_text(step_of(s, true));
        default:
            return value_text(cumulative(s, true));
    }
}

EditArrowModel::Row EditArrowModel::row(int r) const {
    Row out;
    int s = row_size(r);
    out.size = s;
    // Row sizes index the global layer table directly.
    const layer_record& layer = state_.global.layers[static_cast<std::size_t>(s)];
    out.layer = layer.name;
    out.colour = layer.colour;
    out.x = x_text(s);
    out.y = y_text(s);
    out.is_break = arrow_.is_break(s);
    // Only the modes that measure from a base highlight it.
    out.base = (mode_ == kScaled || mode_ == kRelative) && s == base_size();
    return out;
}

void EditArrowModel::make_base(int row) {
    int s = row_size(row);
    // Writes the shared setting that every later base_size reads.
    if (s >= 0 && s < kSizeCount) state_.settings.arrow_about_layer = s;
}

void EditArrowModel::toggle_break(int row) {
    int s = row_size(row);
    // Size 0 is where every arrow starts: it always keeps its entry.
    if (s <= 0 || s >= kSizeCount) return;
    // A size with its own entry loses it; otherwise it gets an entry holding the values it
    // currently reports.
    if (arrow_.entry_of(s)) arrow_.remove_size(s);
    else arrow_.set(s, arrow_.get_dx(s), arrow_.get_dy(s));
}

void EditArrowModel::store(int s, double dx_display, double dy_display) {
    if (s < 0 || s >= kSizeCount) return;
    int u = state_.units();
    // Values are converted back to inches, and set_size_if_valid decides whether to accept them.
    arrow_.set_size_if_valid(cm_to_inch(dx_display, u), cm_to_inch(dy_display, u), s);
}

// Example in the non-Scaled branch, base 1, size 3, amount 0.25: dx(3) rises by 0.25 and dx(4)
// falls by 0.25. Cumulative(3) therefore grows while cumulative(4) stays the same, and dx(5) is
// restored from its pin.
void EditArrowModel::shift(int s, bool y, double amount) {
    int b = base_size();
    if (s == b || s < 0 || s >= kSizeCount) return;
    struct Former {
        int size;
        double dx, dy;
    };
    std::vector<Former> pins;
    auto former = [&](int c) {
        if (c >= 0 && c < kSizeCount) pins.push_back({c, arrow_.get_dx(c), arrow_.get_dy(c)});
    };
    auto add = [&](int c, double v) {
        if (c < 0 || c >= kSizeCount) return;
        if (y) arrow_.set_dy(arrow_.get_dy(c) + v, c);
        else arrow_.set_dx(arrow_.get_dx(c) + v, c);
    };
    // What stays where it was is pinned first, from the values before the change.
    int other = -1;  // Relative mode: the neighbour that gives the amount back
    // In Scaled mode only size s gets the amount; the next size, and also the previous one when s
    // is below the base, are written back afterwards.
    if (mode_ == kScaled) {
        former(s + 1);
        if (s < b) former(s - 1);
    } else {
        other = s > b ? s + 1 : s - 1;
        former(s > b ? s + 2 : s + 1);
    }
    double other_value = 0.0;
    bool has_other = other >= 0 && other < kSizeCount;
    // Read before s is changed, so the neighbour is set to its former value minus the amount.
    if (has_other) other_value = y ? arrow_.get_dy(other) : arrow_.get_dx(other);
    add(s, amount);
    if (has_other) {
        if (y) arrow_.set_dy(other_value - amount, other);
        else arrow_.set_dx(other_value - amount, other);
    }
    // The neighbour already holds its new value, so a pin on it is skipped.
    for (const Former& f : pins)
        if (f.size != other) arrow_.set(f.size, f.dx, f.dy);
}

void EditArrowModel::nudge(int row, bool y_column, bool up) {
    int s = row_size(row);
    if (s < 0 || s >= kSizeCount) return;
    // One unit of the denominator: 1/8" gives 0.125, mm gives 0.1 (a millimetre in cm), and
    // decimal and cm give 1.
    double step = (up ? 1.0 : -1.0) / denominator();
    switch (mode_) {
        case kPolar:
        case kPolarFromBase: {
            double len = std::hypot(dx(s), dy(s));
            double a = direction(dx(s), dy(s));
            // The angle column turns by one degree per press, whatever unit is chosen.
            if (y_column) a += (up ? 1.0 : -1.0) * kPi / 180.0;
            else len += step;
            store(s, len * std::cos(a), len * std::sin(a));
            break;
        }
        case kXY:
            store(s, dx(s) + (y_column ? 0.0 : step), dy(s) + (y_column ? step : 0.0));
            break;
        default:
            // The other modes convert the step to inches and move the neighbours through shift.
            shift(s, y_column, cm_to_inch(step, state_.units()));
            break;
    }
}

double EditArrowModel::typed_value(std::string_view text) const {
    if (has_feet_inch_mark(text)) return typed_length(text, state_.units());
    double v = parse_length(text);
    // Display values are in cm, so plain numbers typed in mm are divided by ten.
    return unit_code() == 6 ? v / 10.0 : v;
}

void EditArrowModel::edit(int row, bool y_column, std::string_view text) {
    int s = row_size(row);
    if (s < 0 || s >= kSizeCount) return;
    int b = base_size();
    // In Scaled mode below a base without its own entry, the base first gets one, unless a size in
    // between already has an entry.
    if (mode_ == kScaled && s < b && !arrow_.entry_of(b)) {
        bool between = false;
        for (int c = s + 1; c < b; ++c) between = between || arrow_.entry_of(c) != nullptr;
        if (!between) arrow_.set(b, arrow_.get_dx(b), arrow_.get_dy(b));
    }
    // Text equal to what is already shown, ignoring case, changes nothing, so an untouched cell is
    // never rewritten from its rounded text.
    if (same_text(text, y_column ? y_text(s) : x_text(s))) return;
    switch (mode_) {
        case kPolar:
        case kPolarFromBase: {
            double len = std::hypot(dx(s), dy(s));
            double a = direction(dx(s), dy(s));
            double v = parse_number_or_length(text);
            // Angles are typed in degrees.
            if (y_column) a = v * kPi / 180.0;
            else if (has_feet_inch_mark(text)) len = typed_length(text, state_.units());
            else len = unit_code() == 6 ? v / 10.0 : v;
            store(s, len * std::cos(a), len * std::sin(a));
            break;
        }
        case kXY: {
            double v = typed_value(text);
            store(s, y_column ? dx(s) : v, y_column ? v : dy(s));
            break;
        }
        default: {
            // The typed value replaces the size's own value, also where the cell was blank.
            double shown = mode_ == kScaled ? step_of(s, y_column) : cumulative(s, y_column);
            // Example in Scaled mode: shown 0.5 and typed 0.75 shift the size by 0.25, converted
            // to inches.
            shift(s, y_column, cm_to_inch(typed_value(text) - shown, state_.units()));
            break;
        }
    }
}

// For u 6 the value is truncated to a tenth, and for u 7 it is rounded to nine decimals. Other
// values are rounded through fraction text at the current denominator and parsed back, keeping the
// sign; if the conversion fails, v is returned unchanged.
double EditArrowModel::round_by_setting(double v, int u) const {
    if (u == 6) return std::trunc(v * 10.0) / 10.0;
    if (u == 7) return std::round(v * 1e9) / 1e9;
    FeetFraction f;
    if (!inch_to_feet_fraction(reporter_, std::fabs(v), f, denominator())) return v;
    double r = parse_length(format_feet_fraction(f, false));
    return v < 0.0 ? -r : r;
}

void EditArrowModel::ok() {
    arrow_.set_name(name, reporter_);
    int u = state_.settings.edit_arrow_unit;
    // A unit setting of 0 or one out of range leaves the values unrounded.
    if (u <= 0 || u > 7) return;
    int units = state_.units();
    for (int s = 0; s < kSizeCount; ++s) {
        if (!arrow_.entry_of(s)) continue;
        double x = arrow_.get_dx(s), y = arrow_.get_dy(s);
        // Polar modes round the length in inches and keep the direction; the others round each
        // component in display units and convert it back.
        if (polar()) {
            double len = round_by_setting(std::hypot(x, y), u);
            double a = direction(x, y);
            arrow_.set(s, len * std::cos(a), len * std::sin(a));
        } else {
            arrow_.set(s, cm_to_inch(round_by_setting(inch_to_cm(x, units), u), units),
                       cm_to_inch(round_by_setting(inch_to_cm(y, units), u), units));
        }
    }
}

}  // namespace kes
