/*
 * Parses a typed line into a number, or into an absolute, relative or polar point. All characters
 * other than digits, signs and points are blanked first, then scan_number reads up to four
 * numbers. The result starts as the snapped cursor and falls back to it for text that isn't
 * numeric. Each call also moves the shared last input point that the next relative entry is
 * measured from.
 */
#include "shell/typed_coordinates.h"

#include <charconv>
#include <cmath>
#include <string>

#include "model/lengths.h"
#include "platform/text_encoding.h"
#include "shell/context.h"

namespace kes {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One number in the manner of "%lf" on a text of digits, signs, points and blanks:
// blanks skipped, an optional sign, digits with an optional point, at least one digit.
bool scan_number(std::string_view s, std::size_t& pos, double& out) {
    std::size_t i = pos;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    // The sign is taken here and applied after conversion, because from_chars doesn't accept a
    // leading plus.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::size_t start = i;
    int digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    std::string body(s.substr(start, i - start));
    // A body such as ".5" becomes "0.5", and "3." becomes "3"; a lone point has no digit and was
    // already refused above.
    if (body.front() == '.') body.insert(body.begin(), '0');
    if (body.back() == '.') body.pop_back();
    double v = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), v);
    if (r.ec != std::errc()) return false;
    out = negative ? -v : v;
    pos = i;
    return true;
}

}  // namespace

TypedCoordinates parse_coordinates(std::string_view text, XY snapped, XY& last_input, bool metric) {
    text = text.substr(0, keep_chars(text, kTypedLineMax).size());
    TypedCoordinates r{snapped.x, snapped.y, 2};
    bool relative = text.find('@') != std::string_view::npos;
    bool polar = text.find('<') != std::string_view::npos;

    bool numeric = text.find_first_of("+-.0123456789") != std::string_view::npos &&
                   std::string_view("0123456789+-.,'\"@< ").find(text.front()) != std::string_view::npos;
    double v[4] = {0, 0, 0, 0};
    int count = 0;
    if (numeric) {
        std::string work(text);
        // Commas, quotes, "@" and "<" turn into blanks, so "@2,3" reads as the numbers 2 and 3.
        for (char& c : work)
            if (!is_digit(c) && c != '.' && c != '+' && c != '-') c = ' ';
        std::size_t pos = 0;
        while (count < 4 && scan_number(work, pos, v[count])) ++count;
        // Nothing readable ("+", "-.") gives no value at all.
        if (count == 0 || ((relative || polar) && count != 2)) numeric = false;
    }
    if (!numeric) {
        r.count = -static_cast<int>(text.size());
        last_input = snapped;
        return r;
    }
    r.count = count;
    // The same conversion as every length typed into a dialog.
    auto length = [metric](double value) { return metric ? cm_to_inch(value, kUnitsCentimeters) : value; };
    r.x = length(v[0]);
    if (count >= 2) {
        if (polar) {
            // The angle is in degrees from the x axis and is not unit-converted: "10<90" gives
            // about (0, 10).
            double a = v[1] * kPi / 180.0;
            r.y = r.x * std::sin(a);
            r.x = r.x * std::cos(a);
        } else {
            r.y = length(v[1]);
        }
    }
    // With last input (1, 1), "@2,3" gives (3, 4). A single number leaves y as the snapped
    // cursor's y, and that y is stored as the last input.
    if (relative) {
        r.x += last_input.x;
        r.y += last_input.y;
    }
    last_input = {r.x, r.y};
    return r;
}

TypedCoordinates parse_coordinates(ShellContext& ctx, std::string_view text) {
    return parse_coordinates(text, ctx.snapped_cursor, ctx.last_input, ctx.hooks().metric_units());
}

}  // namespace kes
