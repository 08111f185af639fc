/*
 * Checks parse_coordinates, which turns typed text into a count and an x, y pair, against a table
 * of inputs with the cursor at (10, 20) and a last input point that the call updates. A positive
 * count means a point was read and the last point follows it. A zero or negative count leaves x, y
 * at the cursor and moves the last point there. A second test shows relative input chaining off
 * that updated last point, and input past 127 characters being dropped.
 */
#include "shell/typed_coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kes {
namespace {

// Metric cases scale typed numbers by 0.3937007874, so "2.54" reads as 1. "@1,0" adds to the last
// point (1, 1) to give (2, 1). "<2,90" is length 2 at 90 degrees, so (0, 2), and "@<2,90" adds
// that to (1, 1) to give (1, 3). "5" gives count 1, with y taken from the cursor. Five numbers
// still give a count of 4. Bad text gives negative counts.
TEST(ParseCoordinates, TypedForms) {
    struct Case {
        std::string text;
        bool metric;
        int count;
        double x, y;
    };
    // The cursor stands at (10, 20); the last input point at (1, 1).
    const Case cases[] = {
        {"3 4", false, 2, 3, 4},
        {"3 4", true, 2, 3 * 0.3937007874, 4 * 0.3937007874},
        {"1,5", false, 2, 1, 5},
        {" 3 4", false, 2, 3, 4},
        {"-.5,2.", false, 2, -0.5, 2},
        {"1-2", false, 2, 1, -2},
        {"@1,0", false, 2, 2, 1},
        {"@5", false, -2, 10, 20},
        {"<2,90", false, 2, 0, 2},
        {"@<2,90", false, 2, 1, 3},
        {"<@2,90", false, 2, 1, 3},
        {"<2,90", true, 2, 0, 2 * 0.3937007874},
        {"5", false, 1, 5, 20},
        {"2.54", true, 1, 1, 20},
        {"1 2 3", false, 3, 1, 2},
        {"1 2 3 4 5", false, 4, 1, 2},
        {"abc", false, -3, 10, 20},
        {"x5", false, -2, 10, 20},
        {"+", false, -1, 10, 20},
        {"", false, 0, 10, 20},
        {"5'6", false, 2, 5, 6},  // feet and inches are not read here
    };
    for (const auto& c : cases) {
        // Reset for every case, because each call rewrites the last point it is handed.
        XY last{1, 1};
        TypedCoordinates t = parse_coordinates(c.text, {10, 20}, last, c.metric);
        EXPECT_EQ(t.count, c.count) << "'" << c.text << "'";
        EXPECT_NEAR(t.x, c.x, 1e-9) << "'" << c.text << "'";
        EXPECT_NEAR(t.y, c.y, 1e-9) << "'" << c.text << "'";
        // Only a positive count carries the parsed point into last; anything else leaves the
        // cursor there.
        if (c.count > 0) {
            EXPECT_NEAR(last.x, t.x, 1e-12);
            EXPECT_NEAR(last.y, t.y, 1e-12);
        } else {
            EXPECT_EQ(last.x, 10) << "a text resets the last input point to the cursor";
            EXPECT_EQ(last.y, 20);
        }
    }
}

TEST(ParseCoordinates, RelativeInputChainsAndLongLinesAreCut) {
    XY last{0, 0};
    // Sets the last point to (2, 2) so that the relative inputs below have a known base: (2+1,
    // 2+1) = (3, 3), then (4, 4).
    parse_coordinates("2 2", {}, last, false);
    TypedCoordinates t = parse_coordinates("@1,1", {}, last, false);
    EXPECT_EQ(t.x, 3);
    EXPECT_EQ(t.y, 3);
    t = parse_coordinates("@1,1", {}, last, false);
    EXPECT_EQ(t.x, 4);

    // 126 spaces and "12" make 128 characters; keeping 127 leaves only "1", so one number, x = 1.
    std::string longline(126, ' ');
    longline += "12";  // the second digit lies past the 127 characters kept
    t = parse_coordinates(longline, {}, last, false);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.x, 1);
}

}  // namespace
}  // namespace kes
