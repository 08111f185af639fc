/*
 * Checks length formatting and parsing over five display units: units 0 to 2 hold inches and 3 and
 * 4 are metric. The formatting tables pin spacing, signs and fractions to the character, and the
 * parsing tables show which partial inputs still give a number. Round trips and the dual-length
 * record tie both directions and both unit systems together.
 */
#include "model/lengths.h"

#include <gtest/gtest.h>

#include <clocale>

#include "platform/reporting.h"

namespace kes {
namespace {

// In unit 2, values round to the nearest 1/32 inch: 12.999 becomes 1'1", 11.99 becomes a whole
// foot, and 1/64 shows as 1/32; no whole inches with a fraction gives 1'-1/4".
TEST(Lengths, FormatFeetAndInches) {
    struct Case {
        double inches;
        const char* text;
    } cases[] = {
        {14.5, "1'2-1/2\""}, {0, "0'"},      {0.5, "1/2\""},   {24, "2'"},        {12.999, "1'1\""},
        {1.0 / 64, "1/32\""}, {11.99, "1'"}, {3, "3\""},       {12.25, "1'-1/4\""}, {-14.5, "-1'2-1/2\""},
        {35.99, "3'"},       {0.03125, "1/32\""}, {100.75, "8'4-3/4\""},
    };
    for (const Case& c : cases) EXPECT_EQ(format_length(c.inches, 2), c.text) << c.inches;
}

TEST(Lengths, FormatOtherUnits) {
    struct Case {
        int units;
        double inches;
        const char* text;
    } cases[] = {
        {3, 39.37, " 1.000 m"}, {4, 1, "   2.5 cm"}, {0, 1.5, " 1.500"}, {1, 1.5, " 1.500\""},
        {0, -12.25, "-12.250"}, {0, 1234.5, "1234.500"}, {5, 1, ""}, {-1, 1, ""},
        // Tiny negatives and -0 show no sign in any unit.
        {0, -0.0004, " 0.000"}, {1, -0.0, " 0.000\""}, {2, -0.001, "0'"}, {2, -0.0, "0'"},
        {3, -0.0001, " 0.000 m"}, {4, -0.01, "   0.0 cm"}, {0, -0.0006, "-0.001"}, {2, -0.02, "-1/32\""},
    };
    for (const Case& c : cases) EXPECT_EQ(format_length(c.inches, c.units), c.text) << c.units << " " << c.inches;
    // The locale never reaches the numbers.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale may return null, so "C" stands in to keep a name to restore.
    std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(format_length(1.5, 0), " 1.500");
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
}

TEST(Lengths, FeetFractionPieces) {
    RecordingReporter r;
    FeetFraction f;
    // 13.75 inches splits into 1 foot, 1 inch and 12/16, reduced to 3/4.
    ASSERT_TRUE(inch_to_feet_fraction(r, 13.75, f, 16));
    EXPECT_EQ(f.feet, 1);
    EXPECT_EQ(f.inches, 1);
    EXPECT_EQ(f.numerator, 3);
    EXPECT_EQ(f.denominator, 4);
    // A negative input fails, leaves every field at 7 and records one error.
    f = {7, 7, 7, 7};
    EXPECT_FALSE(inch_to_feet_fraction(r, -1, f, 32));
    EXPECT_EQ(f.feet, 7);
    EXPECT_EQ(r.texts("error"), (std::vector<std::string>{"System error: file=tools line=1374"}));
    // The flag adds a minus sign even to 0'.
    EXPECT_EQ(format_feet_fraction({0, 0, 0, 1}, true), "-0'");
    EXPECT_EQ(format_feet_fraction({2, 0, 1, 8}, false), "2'-1/8\"");
}

// Parsing stops at junk and keeps what it read ("7abc" is 7), and "5'6\"1" adds the trailing 1 to
// make 67.
TEST(Lengths, Parse) {
    struct Case {
        const char* text;
        double inches;
    } cases[] = {
        {"12", 12},      {"-3.5", -3.5},   {"12\"", 12},       {"1/2", 0.5},         {"3-1/2", 3.5},
        {"3 1/2", 3.5},  {"5'", 60},       {"5'6", 66},        {"1'2-1/2\"", 14.5},  {"-1'2-1/2\"", -14.5},
        {"2/0", 0},      {"abc", 0},       {"", 0},            {".5", 0.5},          {"x-2", -2},
        {"1' 6\"", 18},  {"2.25\"", 2.25}, {"7abc", 7},        {"5'6\"1", 67},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(parse_length(c.text), c.inches) << c.text;
}

TEST(Lengths, FormatThenParseRoundTrips) {
    // Steps of 7/32 inch up to 72 inches, each value a multiple of 1/32, must survive format then
    // parse with either sign.
    for (int k = 0; k <= 32 * 12 * 6; k += 7) {
        double x = k / 32.0;
        EXPECT_DOUBLE_EQ(parse_length(format_length(x, 2)), x) << x;
        EXPECT_DOUBLE_EQ(parse_length(format_length(-x, 2)), -x) << x;
    }
}

// Plain numbers take exponents and spaces, "5'6" falls back to feet and inches, and "inf" gives 0.
TEST(Lengths, NumberOrLength) {
    EXPECT_EQ(parse_number_or_length("1.25"), 1.25);
    EXPECT_EQ(parse_number_or_length(" -2e1 "), -20);
    EXPECT_EQ(parse_number_or_length("5'6"), 66);
    EXPECT_EQ(parse_number_or_length(""), 0);
    EXPECT_EQ(parse_number_or_length("inf"), 0);
}

TEST(Lengths, TypedLengthsInEveryUnit) {
    // Inches of what is typed: a foot or inch mark means feet and inches in every unit,
    // anything else is a number of the display unit (centimetres in both metric units).
    struct Case {
        const char* text;
        double in_inch_units;  // units 0 to 2
        double in_metric_units;  // units 3 and 4
    } cases[] = {
        {"5'6", 66, 66},
        {"12\"", 12, 12},
        {"1'2-1/2\"", 14.5, 14.5},
        {"-1'", -12, -12},
        {"3 1/2\"", 3.5, 3.5},
        {"2.54", 2.54, 1},
        {"1/2", 0.5, 0.5 / 2.54},
        {"-3.5", -3.5, -3.5 / 2.54},
        {"3-1/2", 3.5, 3.5 / 2.54},
        {"1e1", 10, 10 / 2.54},
        {"", 0, 0},
    };
    for (const Case& c : cases)
        for (int u = 0; u <= 4; ++u) {
            const double want = is_metric_units(u) ? c.in_metric_units : c.in_inch_units;
            DualLength d;
            set_dual_length(d, std::string_view(c.text), u);
            EXPECT_DOUBLE_EQ(d.inches, want) << c.text << " in unit " << u;
            EXPECT_DOUBLE_EQ(d.cm, want * 2.54) << c.text << " in unit " << u;
            // typed_length gives the result in the display unit: centimetres in metric units,
            // inches otherwise.
            EXPECT_DOUBLE_EQ(typed_length(c.text, u), inch_to_cm(want, u)) << c.text << " in unit " << u;
        }
}

TEST(Lengths, UnitsAndDualLength) {
    for (int u = 0; u <= 4; ++u) {
        bool metric = u >= 3;
        EXPECT_EQ(is_metric_units(u), metric);
        // The converters change values only in metric units and pass them through unchanged in the
        // others.
        EXPECT_DOUBLE_EQ(cm_to_inch(2.54, u), metric ? 1.0 : 2.54);
        EXPECT_DOUBLE_EQ(inch_to_cm(1, u), metric ? 2.54 : 1.0);
    }
    EXPECT_EQ(units_name(2), "Feet & Inches");
    EXPECT_EQ(units_name(4), "Centimeters");
    DualLength d;
    // A number set in unit 4 is taken as centimetres, so 1 cm holds 0.3937 inches; reading back
    // picks inches for unit 2 and centimetres for unit 3.
    set_dual_length(d, 1.0, 4);
    EXPECT_EQ(d.cm, 1.0);
    EXPECT_NEAR(d.inches, 0.3937007874, 1e-10);
    EXPECT_NEAR(dual_length_value(d, 2), 0.3937007874, 1e-10);
    EXPECT_EQ(dual_length_value(d, 3), 1.0);
    set_dual_length(d, 2.0, 1);
    EXPECT_EQ(d.inches, 2.0);
    EXPECT_DOUBLE_EQ(d.cm, 5.08);
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

TEST(Lengths, FixedNotationPrecisionFourTwoDecimals) {
    struct Case {
        double v;
        const char* text;
    };
    // Four significant digits, then padded to two decimals: 123.456 gives 123.50 and 12345.6 gives
    // 12350.00, while 1e20 prints in full.
    const Case cases[] = {
        {12.3456, "12.35"}, {123.456, "123.50"}, {1234.56, "1235.00"}, {12345.6, "12350.00"},
        {3.828427, "3.83"}, {0.0, "0.00"},      {-2.71828, "-2.72"},  {0.001234, "0.00"},
        {1e20, "100000000000000000000.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixed_4_2_text(c.v), c.text) << c.v;
        EXPECT_DOUBLE_EQ(fixed_4_2_value(c.v), std::stod(c.text)) << c.v;
    }
}

}  // namespace
}  // namespace kes
