/*
 * Tests marker_usage, which counts pieces inside and outside the marker area, sets
 * marker_area.end_x to how far along x the pieces reach, and prompts the share of material used.
 * It also tests count_marker_pieces and count_bundles. Table rows clear the drawing and the
 * reporter between cases, and the prompts and errors the calls send are read back from the
 * fixture's reporter. Null output pointers are accepted for values a row does not check.
 */
#include "marker/usage.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "marker_fixture.h"

namespace kes {
namespace {

class UsageTest : public MarkerTest {};

TEST_F(UsageTest, EmptyMarker) {
    double percent = -1, length = -1;
    int inside = -1, outside = -1;
    // An empty marker still returns 1, writes zero to every output and prompts 0.0%.
    EXPECT_EQ(marker_usage(drawing, true, &percent, &inside, &outside, &length), 1);
    EXPECT_EQ(percent, 0.0);
    EXPECT_EQ(length, 0.0);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(reporter.texts("prompt"), std::vector<std::string>{"0.0% of material is used"});
}

TEST_F(UsageTest, InsideOutsideAndPartlyOut) {
    // result is the expected return value, and end_x is where marker_area.end_x must end up.
    struct Case {
        const char* name;
        double x, y, w, h;
        int result, inside, outside;
        double end_x;
    };
    // The rows put the marker's lower-left corner at the origin and its top edge at y = 10, with a
    // small slack: 0.0005 past the origin still counts as inside. A piece straddling the top makes
    // the call return 0 with both counts at 0. Pieces wholly out count as outside and leave end_x
    // at 0.
    const std::vector<Case> cases = {
        {"wholly inside", 1, 1, 4, 2, 1, 1, 0, 5},
        {"0.0005 left of the origin counts as inside", -0.0005, 0, 4, 2, 1, 1, 0, 3.9995},
        {"lying on the top edge", 1, 8, 2, 2, 1, 1, 0, 3},
        {"straddling the top by more than 0.001", 1, 9, 2, 2, 0, 0, 0, 3},
        {"wholly above", 1, 10.5, 2, 2, 1, 0, 1, 0},
        {"wholly left of the origin", -5, 1, 2, 2, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing.clear();
        reporter.clear();
        rect_piece(c.x, c.y, c.w, c.h);
        int inside = -1, outside = -1;
        EXPECT_EQ(marker_usage(drawing, true, nullptr, &inside, &outside, nullptr), c.result);
        EXPECT_EQ(inside, c.inside);
        EXPECT_EQ(outside, c.outside);
        EXPECT_DOUBLE_EQ(drawing.marker_area.end_x, c.end_x);
        // The partly-out prompt appears exactly when the call returns 0.
        EXPECT_EQ(reporter.has("prompt", "Piece partially out of marker area"), c.result == 0);
    }
}

TEST_F(UsageTest, PercentOfTheUsedLength) {
    rect_piece(-0.0005, 0, 4, 2);
    rect_piece(4, 0, 2, 5);
    rect_piece(0, 20, 2, 2);  // outside: no area
    object* hidden = rect_piece(0, 3, 8, 5, 5);
    state.global.layers[5].on = 0;
    (void)hidden;
    double percent = 0, length = 0;
    EXPECT_EQ(marker_usage(drawing, true, &percent, nullptr, nullptr, &length), 1);
    EXPECT_DOUBLE_EQ(length, 6.0);
    // The inside area is 4 × 2 + 2 × 5 = 18, over the used length 6 times the marker's 10, which
    // gives 30%. The piece at y = 20 is outside. The one on layer 5, which is off, adds to neither
    // area nor length, though it would reach x = 8.
    EXPECT_NEAR(percent, 18.0 * 100.0 / 60.0, 1e-12);
    EXPECT_TRUE(reporter.has("prompt", "30.0% of material is used"));
}

TEST_F(UsageTest, ArcsCountByTheirSamplesNotTheirCorner) {
    // The arc from (3, 0) to (4, 3) about the corner (8, 0) bulges to x = 5.40.
    piece({{0, 0}, {3, 0, 'X'}, {8, 0, 'C'}, {4, 3}, {0, 3}});
    marker_usage(drawing, false);
    // The arc peaks near x = 5.40 and its corner is at x = 8. end_x must stay below 5.41, so the
    // corner is not taken as an outline point. The lower bound 5.3 leaves room for samples that
    // fall short of the exact peak.
    EXPECT_GT(drawing.marker_area.end_x, 5.3);
    EXPECT_LT(drawing.marker_area.end_x, 5.41);
}

TEST_F(UsageTest, PieceWithNothingToMeasureIsASystemError) {
    // A piece whose only point is an arc corner has nothing to measure. The call still returns 1
    // and reports an error.
    piece({{1, 1, 'C'}});
    EXPECT_EQ(marker_usage(drawing, false), 1);
    EXPECT_EQ(reporter.texts("error"), std::vector<std::string>{"System error: file=marker line=1461"});
}

TEST_F(UsageTest, CountsMarkerPiecesVisibleOrNot) {
    rect_piece(0, 0, 1, 1);
    rect_piece(0, 0, 1, 1, 4);
    state.global.layers[4].on = 0;
    object* outline = append_new_object(drawing, 'P');
    add_point(outline, 0, 0, 'L');
    // Both fixture pieces count, including the one on layer 4, which is off. The bare 'P' object
    // made here does not count.
    EXPECT_EQ(count_marker_pieces(drawing), 2);
}

TEST_F(UsageTest, Bundles) {
    struct Piece {
        int layer, bundle;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        int ratio0, ratio3;
        bool layer3_on;
        int want;
    };
    // In "two sizes", layer 0 holds bundles 1 and 2 against ratio 2 and layer 3 holds bundle 5
    // against ratio 1, two pieces each, so the result is 2 + 1 = 3. One more piece in bundle 5, or
    // three bundles against ratio 2, gives 0. Bundles on a layer that is off are ignored.
    const std::vector<Case> cases = {
        {"two sizes", {{0, 1}, {0, 1}, {0, 2}, {0, 2}, {3, 5}, {3, 5}}, 2, 1, true, 3},
        {"three pieces against two", {{0, 1}, {0, 1}, {0, 2}, {0, 2}, {3, 5}, {3, 5}, {3, 5}}, 2, 1, true, 0},
        {"three bundles against a ratio of 2", {{0, 1}, {0, 2}, {0, 3}}, 2, 1, true, 0},
        {"a layer that is off is not looked at", {{0, 1}, {0, 2}, {3, 5}, {3, 5}, {3, 6}}, 2, 1, false, 2},
        {"no pieces", {}, 1, 1, true, 0},
        {"bundle 0 counts", {{0, 0}, {0, 0}}, 1, 1, true, 1},
        {"huge bundle numbers", {{0, INT_MAX}, {0, 1000000}}, 2, 1, true, 2},
        {"a negative bundle number is uneven", {{0, -1}, {0, 1}}, 2, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing.clear();
        state.global.layers[0].cut_ratio = c.ratio0;
        state.global.layers[3].cut_ratio = c.ratio3;
        state.global.layers[3].on = c.layer3_on ? 1 : 0;
        for (const Piece& p : c.pieces) rect_piece(0, 0, 1, 1, p.layer)->data()->set_class_value(p.bundle);
        EXPECT_EQ(count_bundles(drawing), c.want);
    }
}

}  // namespace
}  // namespace kes
