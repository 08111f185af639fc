/*
 * Checks the number formatting and parsing helpers against fixed byte strings. The checks run
 * first in the C locale and then with a comma-decimal locale switched on, so the output must not
 * follow the process locale. check_formats holds the expectations both runs share. The
 * comma-locale tests get a locale from use_comma_locale, skip when there is none, and set
 * LC_NUMERIC back to "C" afterwards.
 */
#include "platform/numbers.h"

#include "comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kes {
namespace {

struct Fmt {
    double v;
    const char* fixed;
    const char* general;
};
// Each row pairs a value with its six-decimal fixed form and its six-significant-digit general
// form. For example, 12.3456789 rounds to "12.345679" and "12.3457", 1234567.0 switches to
// exponent form, and 2.5e-7 rounds to "0.000000" in fixed form.
const Fmt kFormats[] = {
    {0.5, "0.500000", "0.5"},
    {-3.0, "-3.000000", "-3"},
    {12.3456789, "12.345679", "12.3457"},
    {1234567.0, "1234567.000000", "1.23457e+06"},
    {0.0001, "0.000100", "0.0001"},
    {0.00001234, "0.000012", "1.234e-05"},
    {46.0, "46.000000", "46"},
    {2.5e-7, "0.000000", "2.5e-07"},
};

void check_formats() {
    for (const auto& f : kFormats) {
        EXPECT_EQ(format_fixed(f.v), f.fixed) << f.v;
        EXPECT_EQ(format_general(f.v), f.general) << f.v;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", f.v);
        // snprintf follows the current locale, so its bytes are a fair reference only while the
        // decimal point is "."; under a comma locale only the table is checked.
        if (std::string(std::localeconv()->decimal_point) == ".") {
            EXPECT_EQ(format_general(f.v), buf);
        }
    }
    EXPECT_EQ(format_fixed(1.25, 2), "1.25");
    EXPECT_EQ(format_int(-42), "-42");
    EXPECT_EQ(parse_double("1.5"), 1.5);
    // The comma ends the leading number, so the result is 2.75 even under a comma locale.
    EXPECT_EQ(leading_double("2.75,0"), 2.75);
}

TEST(Numbers, FormatsLikePrintfInTheCLocale) { check_formats(); }

TEST(Numbers, StrictParse) {
    struct P {
        const char* text;
        std::optional<double> v;
    } cases[] = {
        {"1.5", 1.5}, {"  -2 ", -2.0}, {"+3.25", 3.25}, {".5", 0.5}, {"5.", 5.0},
        {"1e3", 1000.0}, {"", std::nullopt}, {"abc", std::nullopt}, {"1.5x", std::nullopt},
        {"1,5", std::nullopt}, {"--1", std::nullopt}, {"+-1", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e999", std::nullopt},
    };
    // The whole string must be a number, though blanks around it are allowed. A trailing
    // character, a comma, a doubled sign, inf, nan and an out-of-range exponent all give no value.
    for (const auto& c : cases) EXPECT_EQ(parse_double(c.text), c.v) << '"' << c.text << '"';
    EXPECT_EQ(parse_int(" 17 "), 17);
    EXPECT_EQ(parse_int("17.0"), std::nullopt);
    EXPECT_EQ(parse_int("99999999999999999999"), std::nullopt);
    EXPECT_EQ(leading_int("12abc"), 12);
    // With no leading digits the answer is 0, not a failure.
    EXPECT_EQ(leading_int("x"), 0);
    EXPECT_EQ(leading_double("  -1.5e1rest"), -15.0);
}

TEST(Numbers, SameBytesUnderACommaLocale) {
    std::string why;
    std::string name = use_comma_locale(why);
    if (name.empty()) GTEST_SKIP() << why;
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "locale " << name << " did not take effect";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%f", 0.5);
    EXPECT_STREQ(buf, "0,500000");  // the C library really switched
    check_formats();
    EXPECT_EQ(parse_double("0.25"), 0.25);
    std::setlocale(LC_NUMERIC, "C");
}

TEST(Numbers, SystemDecimalSeparator) {
    std::string why;
    std::string name = use_comma_locale(why);
    // The locale name is only wanted for LC_ALL. LC_NUMERIC is reset first, so
    // system_decimal_separator can only take its answer from the environment.
    std::setlocale(LC_NUMERIC, "C");
    if (name.empty()) GTEST_SKIP() << why;
    const char* old = std::getenv("LC_ALL");
    std::string saved = old ? old : "";
    ::setenv("LC_ALL", name.c_str(), 1);
    EXPECT_EQ(system_decimal_separator(), ',');
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(system_decimal_separator(), '.');
    if (old) ::setenv("LC_ALL", saved.c_str(), 1);
    else ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace kes
