#pragma once
// Lengths are held in inches and shown in the display unit ("Units" setting):
// 0 "Inches, no fractions", 1 "Inches", 2 "Feet & Inches", 3 "Meters", 4 "Centimeters".
#include <string>
#include <string_view>

namespace kes {

class Reporter;

enum : int {
    kUnitsDecimalInches = 0,
    kUnitsInches = 1,
    kUnitsFeetInches = 2,
    kUnitsMeters = 3,
    kUnitsCentimeters = 4,
};
// The name of a display unit as the units dialog lists it; empty outside 0 to 4.
std::string_view units_name(int units);

// A dialog length kept in both unit systems.
struct DualLength {
    double inches = 0.0;
    double cm = 0.0;
};

bool is_metric_units(int units);
// A number of the display unit: centimetres in both metric units; otherwise unchanged.
double cm_to_inch(double value, int units);
double inch_to_cm(double value, int units);
double dual_length_value(const DualLength& d, int units);
void set_dual_length(DualLength& d, double value, int units);

// Every typed or dialog length follows one rule: a text with a foot (') or inch (") mark
// is feet and inches whatever the display unit; any other text is a number of the display
// unit ("1/2" in centimetres is half a centimetre).
bool has_feet_inch_mark(std::string_view text);
// The typed length as a number of the display unit.
double typed_length(std::string_view text, int units);
// The typed length into the pair; feet and inches are kept exactly on the inch side.
void set_dual_length(DualLength& d, std::string_view text, int units);

// The length as the display unit shows it; empty for a unit outside 0 to 4. A negative
// length in feet and inches gets a leading "-".
std::string format_length(double inches, int units);

struct FeetFraction {
    int feet = 0;
    int inches = 0;
    int numerator = 0;
    int denominator = 1;
};
// Splits a non-negative length, rounding to the nearest 1/denominator inch and carrying
// into inches and feet. A negative length is a system error and gives false.
bool inch_to_feet_fraction(Reporter& reporter, double inches, FeetFraction& out, int denominator);
std::string format_feet_fraction(const FeetFraction& f, bool negative);

// Fixed notation with precision 4 and 2 decimals: rounded to 4 significant digits, then
// shown with exactly two decimals, never in exponent form (123.456 gives "123.50",
// 12345.6 gives "12350.00"). The value is what the text reads back as.
std::string fixed_4_2_text(double v);
double fixed_4_2_value(double v);

// Reads a typed length in inches: plain numbers, feet ('), inches ("), fractions and a
// leading minus ("5'6", "3-1/2", "1'2-1/2\"").
double parse_length(std::string_view text);
// A plain number in the user's decimal form first, else parse_length.
double parse_number_or_length(std::string_view text);

}  // namespace kes
