/*
 * Converts numbers to and from text with to_chars and from_chars, which ignore the locale, so
 * files hold the same bytes wherever they are written. trim and strip_plus prepare text for the
 * strict parsers, which reject anything left over. leading_double uses strtod_l with a C locale
 * made once, and system_decimal_separator is the only call here that reads the user's locale.
 */
#include "platform/numbers.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace kes {

namespace {

// Strips spaces, tabs, CR and LF at both ends; blanks inside the number still fail the strict
// parse.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// from_chars rejects a leading '+', which strtod and friends take.
std::string_view strip_plus(std::string_view s, bool& ok) {
    ok = true;
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // Only one '+' is removed. Without this, "+-5" would reach from_chars as "-5" and be read.
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) ok = false;
    }
    return s;
}

}  // namespace

std::string format_fixed(double v, int decimals) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Fixed notation of a double near 1e308 writes over 300 digits before the point.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string format_general(double v, int significant) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, significant);
    return std::string(buf, r.ptr);
}

std::string format_decimal(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Also true for -0.0, which therefore prints as "0" without its sign.
    if (v == 0) return "0";
    char buf[64];
    double a = std::fabs(v);
    // Inside the range the shortest fixed form is used, e.g. 0.1 gives "0.1". Outside it to_chars
    // picks the shorter form, e.g. 2.5e20 gives "2.5e+20".
    auto r = a >= 1e15 || a < 1e-6 ? std::to_chars(buf, buf + sizeof buf, v)
                                   : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string format_int(long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::optional<double> parse_double(std::string_view text) {
    bool ok;
    std::string_view s = strip_plus(trim(text), ok);
    if (!ok || s.empty()) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // A number past the range, such as "1e400", is refused rather than clamped.
    if (r.ec == std::errc::result_out_of_range) return std::nullopt;
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    // from_chars reads "inf" and "nan"; a file number never is one.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> parse_int(std::string_view text) {
    bool ok;
    std::string_view s = strip_plus(trim(text), ok);
    if (!ok || s.empty()) return std::nullopt;
    long long v = 0;
    // An integer past the range of long long sets ec, so it is refused too.
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

double leading_double(std::string_view text) {
    // strtod itself in the C locale: hexadecimal, and inf for what is past the range
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    // The copy gives strtod_l the NUL-terminated string it needs, since a string_view need not end
    // in one.
    std::string s(text);
    return strtod_l(s.c_str(), nullptr, c_locale);
}

long long leading_int(std::string_view text) {
    bool ok;
    std::string_view s = text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Only spaces and tabs are skipped before the number, and text after it is ignored: "12abc"
    // gives 12, "abc" gives 0, and an overflow gives 0.
    s = strip_plus(s, ok);
    if (!ok) return 0;
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc()) return 0;
    return v;
}

char system_decimal_separator() {
    // The empty name takes the locale from the environment. A failure, or a separator longer than
    // one byte, gives '.'.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    char c = (radix && std::strlen(radix) == 1) ? radix[0] : '.';
    freelocale(loc);
    return c;
}

}  // namespace kes
