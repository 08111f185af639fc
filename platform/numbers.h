#pragma once
// Locale-free numbers for files and settings: the same bytes whatever the user's locale.
#include <optional>
#include <string>
#include <string_view>

namespace kes {

// "%.*f": fixed notation, `decimals` digits after the point (default six, as "%f").
std::string format_fixed(double v, int decimals = 6);
// "%.*g": `significant` significant digits (default six, as "%g").
std::string format_general(double v, int significant = 6);
std::string format_int(long long v);

// A number as the user reads it in a field, a prompt or a message: the shortest decimal
// that reads back the same, never in exponent form unless past 1e15 or below 1e-6 (so the
// text stays short: 1e308 is not 309 digits).
std::string format_decimal(double v);

// Strict parsers: the whole text (blanks around it allowed) must be one number.
// Accepts an optional sign, digits with an optional point, and an exponent.
std::optional<double> parse_double(std::string_view text);
std::optional<long long> parse_int(std::string_view text);

// Lenient readers in the manner of atof/atoi: the longest leading number, else 0. The
// double is strtod's in the C locale (hexadecimal, inf and nan, inf past the range).
double leading_double(std::string_view text);
long long leading_int(std::string_view text);

// The decimal separator of the user's locale (from the environment), for the one place
// where a typed number goes through the platform's own conversion.
char system_decimal_separator();

}  // namespace kes
