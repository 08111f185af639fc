/*
 * Converts lengths held in inches to and from display units and text. Inch and centimetre values
 * are related by 2.54 (written as 50/127), and DualLength keeps both sides of a dialog value in
 * step. Formatting pads, rounds and drops the sign of a value that shows as zero; feet and inches
 * are rounded to 1/32 inch through split_feet. Parsing takes a feet-and-inches reading whenever a
 * foot or inch mark is present; otherwise it tries a plain number in the user's decimal form and
 * falls back to the fraction reader.
 */
#include "model/lengths.h"

#include <charconv>
#include <cmath>

#include "platform/numbers.h"
#include "platform/reporting.h"

namespace kes {

namespace {

std::string pad_left(std::string s, std::size_t width) {
    // Strings already at the width or longer come back unchanged.
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

// Feet, inches and 1/n inch of a non-negative length (see inch_to_feet_fraction).
FeetFraction split_feet(double x, int n) {
    FeetFraction f;
    f.feet = static_cast<int>(x * (1.0 / 12.0));
    double rest = x - 12.0 * f.feet;
    f.inches = static_cast<int>(rest);
    // Adding 0.5 before truncating rounds to the nearest 1/n for non-negative input.
    f.numerator = static_cast<int>(n * (rest - f.inches) + 0.5);
    f.denominator = n;
    // Halves while even; a zero numerator reduces to 0/1. Example x = 11.99, n = 32: feet 0,
    // inches 11, numerator int(31.68 + 0.5) = 32, reduced 32/32 to 1/1, then carried to 12 inches
    // and so to 1 foot, 0 inches.
    while (f.numerator % 2 == 0 && f.denominator > 1) {
        f.numerator /= 2;
        f.denominator /= 2;
    }
    if (f.numerator >= f.denominator) {
        f.inches += f.numerator / f.denominator;
        f.numerator %= f.denominator;
        f.feet += f.inches / 12;
        f.inches %= 12;
    }
    return f;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool starts_number(std::string_view t, std::size_t i) {
    // A dot counts only when a digit follows, so a lone "." never starts a number.
    return i < t.size() && (is_digit(t[i]) || (t[i] == '.' && i + 1 < t.size() && is_digit(t[i + 1])));
}

// Digits with an optional decimal point, from i; i moves past them.
double read_number(std::string_view t, std::size_t& i) {
    std::size_t start = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i;
    }
    double v = 0.0;
    // from_chars ignores the locale, so "." is always the decimal point here.
    std::from_chars(t.data() + start, t.data() + i, v);
    return v;
}

}  // namespace

std::string_view units_name(int units) {
    switch (units) {
        case kUnitsDecimalInches: return "Inches, no fractions";
        case kUnitsInches: return "Inches";
        case kUnitsFeetInches: return "Feet & Inches";
        case kUnitsMeters: return "Meters";
        case kUnitsCentimeters: return "Centimeters";
        default: return {};
    }
}

bool is_metric_units(int units) { return units == kUnitsMeters || units == kUnitsCentimeters; }

double cm_to_inch(double value, int units) { return is_metric_units(units) ? value * 50.0 / 127.0 : value; }

double inch_to_cm(double value, int units) { return is_metric_units(units) ? value * 2.54 : value; }

double dual_length_value(const DualLength& d, int units) { return is_metric_units(units) ? d.cm : d.inches; }

void set_dual_length(DualLength& d, double value, int units) {
    // The side given is stored exactly and the other derived from it.
    if (is_metric_units(units)) {
        d.cm = value;
        d.inches = value * 50.0 / 127.0;
    } else {
        d.inches = value;
        d.cm = value * 2.54;
    }
}

namespace {

// A value that shows as zero at this many decimals shows without a sign ("0.000", not "-0.000").
double unsigned_zero(double v, int decimals) {
    // Example v = -0.0004, decimals 3: scaled -0.4, under 0.5, so 0.0 is shown instead of a
    // negative zero.
    double scaled = v * std::pow(10.0, decimals);
    return std::fabs(scaled) < 0.5 ? 0.0 : v;
}

}  // namespace

std::string format_length(double x, int units) {
    switch (units) {
        case kUnitsDecimalInches: return pad_left(format_fixed(unsigned_zero(x, 3), 3), 6);
        case kUnitsInches: return pad_left(format_fixed(unsigned_zero(x, 3), 3), 6) + "\"";
        case kUnitsFeetInches: {
            double a = std::fabs(x);
            // Beyond the int range of the pieces (and for NaN) only the decimal form is left.
            if (!(a < 2.0e10)) return format_fixed(x, 3) + "\"";
            FeetFraction f = split_feet(a, 32);
            // A small negative that rounds to nothing, such as -0.01, shows with no minus.
            bool zero = f.feet == 0 && f.inches == 0 && f.numerator == 0;
            return format_feet_fraction(f, x < 0.0 && !zero);
        }
        // Inches divided by 39.37 give metres; centimetres multiply by another 100 and show one
        // decimal.
        case kUnitsMeters: return pad_left(format_fixed(unsigned_zero(x * 100.0 / 3937.0, 3), 3), 6) + " m";
        case kUnitsCentimeters:
            return pad_left(format_fixed(unsigned_zero(x * 100.0 * 100.0 / 3937.0, 1), 1), 6) + " cm";
        default: return {};
    }
}

bool inch_to_feet_fraction(Reporter& reporter, double inches, FeetFraction& out, int denominator) {
    if (inches < 0.0) {
        system_error(reporter, "tools", 1374);
        return false;
    }
    // Non-finite or huge lengths and a denominator under 1 fail without a report, and out is
    // untouched.
    if (!(inches < 2.0e10) || denominator < 1) return false;
    out = split_feet(inches, denominator);
    return true;
}

std::string format_feet_fraction(const FeetFraction& f, bool negative) {
    std::string s;
    if (negative) s += '-';
    // Feet show when non-zero or when every part is zero ("0'"). Example {5, 6, 1, 2} gives
    // 5'6-1/2", and {0, 0, 3, 8} gives 3/8".
    if (f.feet != 0 || (f.inches == 0 && f.numerator == 0)) s += format_int(f.feet) + "'";
    if (f.inches != 0) s += format_int(f.inches);
    if (f.numerator != 0 && (f.inches != 0 || f.feet != 0)) s += '-';
    if (f.numerator != 0) s += format_int(f.numerator) + "/" + format_int(f.denominator);
    if (f.inches != 0 || f.numerator != 0) s += '"';
    return s;
}

double parse_length(std::string_view t) {
    std::size_t i = 0;
    bool negative = false;
    // Any '-' before the first number makes the whole result negative.
    while (i < t.size() && !starts_number(t, i)) {
        if (t[i] == '-') negative = true;
        ++i;
    }
    double sum = 0.0;
    // Example "1'2-1/2\"": 1 then ' gives 12, 2 then '-' gives 14, 1 then '/' reads 2 and adds
    // 0.5, ending at 14.5. For "5'6" the 6 meets the end and is added as inches, giving 66.
    while (starts_number(t, i)) {
        double v = read_number(t, i);
        char c = i < t.size() ? t[i] : '\0';
        bool go_on = true;
        if (c == '\'') {
            sum += 12.0 * v;
            ++i;
        } else if (c == '"') {
            sum += v;
            ++i;
        } else if (c == '/') {
            ++i;
            double den = starts_number(t, i) ? read_number(t, i) : 0.0;
            // A zero or missing denominator drops the fraction's value and ends the reading.
            if (den != 0.0) sum += v / den;
            go_on = false;
        } else if (c == '-' || c == ' ') {
            sum += v;
            ++i;
        } else {
            // Any other character after a number ends the reading with that number added.
            sum += v;
            go_on = false;
        }
        if (!go_on) break;
        while (i < t.size() && !starts_number(t, i)) ++i;
    }
    return negative ? -sum : sum;
}

bool has_feet_inch_mark(std::string_view text) { return text.find_first_of("'\"") != std::string_view::npos; }

double typed_length(std::string_view text, int units) {
    // Marked text is read as inches and converted to the display number, centimetres for both
    // metric units.
    return has_feet_inch_mark(text) ? inch_to_cm(parse_length(text), units) : parse_number_or_length(text);
}

void set_dual_length(DualLength& d, std::string_view text, int units) {
    // Marked text goes in as Inches, so the inch side is stored exactly and centimetres follow
    // from it.
    if (has_feet_inch_mark(text)) set_dual_length(d, parse_length(text), kUnitsInches);
    else set_dual_length(d, parse_number_or_length(text), units);
}

double parse_number_or_length(std::string_view text) {
    std::string t(text);
    char sep = system_decimal_separator();
    bool usable = true;
    // With ',' as separator, "2,5" becomes "2.5" for parse_double, while "2.5" skips it and
    // reaches parse_length.
    if (sep != '.') {
        // The user's own conversion knows only its separator.
        if (t.find('.') != std::string::npos) usable = false;
        for (char& c : t)
            if (c == sep) c = '.';
    }
    if (usable)
        if (auto v = parse_double(t)) return *v;
    // Text parse_double gives no value for is read by parse_length.
    return parse_length(text);
}

std::string fixed_4_2_text(double v) {
    if (!std::isfinite(v)) return format_fixed(v, 2);
    // Four significant digits through the exponent form, read back, then two decimals.
    char buf[64];
    // Scientific form with 3 digits after the point rounds to four significant digits: 0.0123456
    // becomes "1.235e-02", read back as 0.01235, shown as "0.01".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 3);
    double rounded = v;
    std::from_chars(buf, r.ptr, rounded);
    // Adding 0.0 turns a negative zero into a positive one.
    return format_fixed(rounded + 0.0, 2);
}

double fixed_4_2_value(double v) {
    std::optional<double> back = parse_double(fixed_4_2_text(v));
    // The value is the text read back, so it matches what is shown; v itself is kept if the text
    // does not parse.
    return back ? *back : v;
}

}  // namespace kes
