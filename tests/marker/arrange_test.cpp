/*
 * Tests automatic arrangement of pieces in the marker area. build_arrange_list gives each piece a
 * MarkerRect box staged above the marker, newest piece first, and auto_arrange then moves the
 * boxes, with their pieces, into the marker. marker_usage reads the result, returning 1 when every
 * piece is inside, filling percent, inside and outside counts and length, and setting
 * marker_area.end_x. Small hand-made cases pin exact boxes, the helper calls are checked on their
 * own, and seeded random sets are checked for overlap and bounds before and after further packing
 * moves.
 */
#include "marker/arrange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "marker/layout.h"
#include "marker/marker_rect.h"
#include "marker/usage.h"
#include "marker_fixture.h"
#include "overlap_checker.h"

namespace kes {
namespace {

// Adds to MarkerTest a build-then-arrange helper and bounding-box checks that read a piece's own
// points.
class ArrangeTest : public MarkerTest {
protected:
    // The order matters: auto_arrange works only on the boxes that build_arrange_list has put into
    // arrange.rects.
    void run() {
        build_arrange_list(arrange, true);
        auto_arrange(arrange);
    }
    // Seeding from the first point keeps all-negative coordinates right, but the piece needs at
    // least one point.
    static double max_x(const object* o) {
        double m = o->first_point()->x();
        for (const point* p = o->first_point(); p; p = p->next) m = std::max(m, p->x());
        return m;
    }
    static double max_y(const object* o) {
        double m = o->first_point()->y();
        for (const point* p = o->first_point(); p; p = p->next) m = std::max(m, p->y());
        return m;
    }
    // The 1e-9 tolerance absorbs rounding from shifting every point of a piece.
    void expect_box(const object* o, double x0, double x1, double y0, double y1) {
        EXPECT_NEAR(min_x(o), x0, 1e-9);
        EXPECT_NEAR(max_x(o), x1, 1e-9);
        EXPECT_NEAR(min_y(o), y0, 1e-9);
        EXPECT_NEAR(max_y(o), y1, 1e-9);
    }
};

// Worked case in a marker 10 high: b (3x4) takes [0,3]x[0,4], a (4x6) stacks above it up to the
// top edge, and c (2x2) goes to b's right. Areas 24 + 12 + 4 = 40 over a length of 5 times 10 = 50
// give 80%.
TEST_F(ArrangeTest, ThreeRectanglesByHand) {
    object* a = rect_piece(20, 20, 4, 6);
    object* b = rect_piece(30, 20, 3, 4);
    object* c = rect_piece(40, 20, 2, 2);
    run();
    expect_box(a, 0, 4, 4, 10);
    expect_box(b, 0, 3, 0, 4);
    expect_box(c, 3, 5, 2, 4);
    double percent = 0, length = 0;
    // It returns 1 because every piece is inside, and end_x becomes the rightmost edge, 5.
    EXPECT_EQ(marker_usage(drawing, true, &percent, nullptr, nullptr, &length), 1);
    EXPECT_DOUBLE_EQ(drawing.marker_area.end_x, 5.0);
    EXPECT_DOUBLE_EQ(length, 5.0);
    EXPECT_TRUE(reporter.has("prompt", "80.0% of material is used"));
}

// An object with a single point is not taken as a piece, so nothing is listed and it keeps x = 3.
TEST_F(ArrangeTest, NoPiecesMovesNothing) {
    object* text = append_new_object(drawing, 'P');
    add_point(text, 3, 3, 'L');
    run();
    EXPECT_TRUE(arrange.rects.empty());
    EXPECT_DOUBLE_EQ(text->first_point()->x(), 3.0);
}

// A 12-high piece cannot fit a marker 10 high, so it stays staged with its bottom on the top edge,
// and the 2x2 piece takes the top of the first column.
TEST_F(ArrangeTest, PieceTallerThanTheMarkerStaysAboveIt) {
    object* tall = rect_piece(5, 0, 2, 12);
    object* small = rect_piece(0, 0, 2, 2);
    run();
    expect_box(small, 0, 2, 8, 10);
    EXPECT_DOUBLE_EQ(min_y(tall), 10.0) << "staged on the top edge";
    // A piece left off is partly out, never a piece the usage leaves out of its count.
    int inside = 0, outside = 0;
    EXPECT_EQ(marker_usage(drawing, false, nullptr, &inside, &outside, nullptr), 0);
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(outside, 0);
    EXPECT_DOUBLE_EQ(drawing.marker_area.end_x, 7.0);
}

// Whatever the numbers, a staged piece's bottom lies on the edge or a rounding below it,
// never above, where the in/out test would count the piece wholly outside.
TEST_F(ArrangeTest, AStagedPieceNeverRoundsAboveTheTopEdge) {
    // Each piece is one unit taller than the marker, so it only gets staged. Awkward widths and
    // bottoms such as 7.1, 1e3/3 and 1e5/7 test the rounding, and the exact EXPECT_LE catches a
    // bottom that lands even a rounding above the edge.
    for (double width : {10.0, 20.0, 0.3, 7.1, 1e3 / 3}) {
        for (double bottom : {0.0, 0.1, -3.7, 1e5 / 7, 123.456}) {
            drawing.clear();
            drawing.marker_area.width = width;
            object* tall = rect_piece(5, bottom, 2, width + 1);
            arrange.rects.clear();
            build_arrange_list(arrange, true);
            // Applying the staged boxes, without auto_arrange, moves each piece onto its staged
            // place.
            for (const auto& r : arrange.rects) r->apply();
            EXPECT_LE(min_y(tall), width) << width << " " << bottom;
            EXPECT_NEAR(min_y(tall), width, 1e-9) << width << " " << bottom;
            EXPECT_EQ(marker_usage(drawing, false, nullptr, nullptr, nullptr, nullptr), 0) << width << " " << bottom;
        }
    }
}

// Both pieces have area 6: the later 3x2 takes [8,10] at the top and the earlier 2x3 sits below it
// at [5,8]. With origin_x 10 the same boxes move 10 to the right, so placement is measured from
// the marker origin.
TEST_F(ArrangeTest, TiesAndOrigin) {
    struct Case {
        const char* name;
        double origin_x;
    };
    for (const Case& c : {Case{"origin 0", 0.0}, Case{"origin x 10", 10.0}}) {
        SCOPED_TRACE(c.name);
        drawing.clear();
        arrange.clear();
        drawing.marker_area.origin_x = c.origin_x;
        // Equal areas: the later piece of the drawing takes the first column's top.
        object* first = rect_piece(50, 0, 2, 3);
        object* later = rect_piece(60, 0, 3, 2);
        run();
        expect_box(later, c.origin_x, c.origin_x + 3, 8, 10);
        expect_box(first, c.origin_x, c.origin_x + 2, 5, 8);
    }
}

TEST_F(ArrangeTest, HigherCornerFirstOnATie) {
    // Column: A (4x6) on top, B (4x4) below; both right-hand corners lie at x = 4. The
    // higher one (A's top-right, corner 2) takes the larger of the two remaining pieces.
    rect_piece(50, 0, 4, 6);
    rect_piece(60, 0, 4, 4);
    object* big = rect_piece(70, 0, 3, 3);
    object* small = rect_piece(80, 0, 1, 1);
    run();
    // The 3x3 piece lies flush against the top edge at x = 4 to 7; the 1x1 piece is only bounded,
    // and the two must not overlap.
    expect_box(big, 4, 7, 7, 10);
    EXPECT_LE(max_x(small), 8.0);
    EXPECT_TRUE(check::overlapping_pairs(pieces()).empty());
}

TEST_F(ArrangeTest, ArrangeListRunsInReverseDrawingOrder) {
    object* a = rect_piece(0, 0, 1, 1);
    object* outline = append_new_object(drawing, 'P');
    add_point(outline, 0, 0, 'L');
    object* b = rect_piece(2, 0, 1, 1);
    // It returns 2 because the one-point outline is skipped, and rects[0] is b, the last piece
    // drawn.
    EXPECT_EQ(build_arrange_list(arrange, true), 2);
    ASSERT_EQ(arrange.rects.size(), 2u);
    EXPECT_EQ(arrange.rects[0]->piece, b);
    EXPECT_EQ(arrange.rects[1]->piece, a);
    // Staged boxes sit above the marker; the pieces themselves have not moved.
    EXPECT_EQ(arrange.rects[0]->bottom, 10.0);
    EXPECT_DOUBLE_EQ(min_y(b), 0.0);
    // With false the removed box is handed back to the caller; with true the call returns null,
    // also for kept, which is no longer in the list.
    std::unique_ptr<MarkerRect> kept = remove_marker_rect(arrange, arrange.rects[0].get(), false);
    EXPECT_EQ(kept->piece, b);
    EXPECT_EQ(remove_marker_rect(arrange, kept.get(), true), nullptr);
    EXPECT_EQ(remove_marker_rect(arrange, arrange.rects[0].get(), true), nullptr);
    EXPECT_TRUE(arrange.rects.empty());
}

TEST_F(ArrangeTest, HelpersOnBoxes) {
    object* a = rect_piece(0, 0, 2, 2);
    object* b = rect_piece(5, 5, 3, 4);
    build(false);
    MarkerRect& ra = rect(a);
    MarkerRect& rb = rect(b);
    // The argument limits the height: at 3, b (3x4) is refused for its height 4 and a (2x2) is
    // returned; at 1 neither fits.
    EXPECT_EQ(largest_fitting_piece(arrange, 10), &rb);
    EXPECT_EQ(largest_fitting_piece(arrange, 3), &ra);
    EXPECT_EQ(largest_fitting_piece(arrange, 1), nullptr);
    // No corner is free until some box is marked placed.
    EXPECT_EQ(next_free_corner(arrange), nullptr);
    ra.placed = 1;
    EXPECT_EQ(next_free_corner(arrange), &ra);
    EXPECT_FALSE(overlaps_placed(rb, arrange));
    rb.shift(-4, -4);  // [1,4]x[1,5] over a's [0,2]x[0,2]
    EXPECT_TRUE(overlaps_placed(rb, arrange));
    // Now [2,5]x[1,5], which shares only the edge x = 2 with a; touching does not count as
    // overlap.
    rb.shift(1, 0);  // touching only
    EXPECT_FALSE(overlaps_placed(rb, arrange));
    EXPECT_FALSE(out_of_marker_area(rb, drawing.marker_area));
    // Now [2,5]x[6.5,10.5], whose top is above the marker's 10.
    rb.shift(0, 5.5);
    EXPECT_TRUE(out_of_marker_area(rb, drawing.marker_area));
}

// Random convex-ish and concave pieces: every placed piece ends inside the marker, no two
// overlap, and packing them again changes that for none.
TEST_F(ArrangeTest, RandomSetsArrangeWithoutOverlap) {
    // The fixed seed keeps all six sets the same on every run.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int set = 0; set < 6; ++set) {
        SCOPED_TRACE(set);
        drawing.clear();
        arrange.clear();
        drawing.marker_area.width = 20.0;
        for (int i = 0; i < 25; ++i) {
            // Centres 10 apart at y = 50 keep the pieces (radius 0.5 to 3, with 3 to 11 corners)
            // apart before arranging.
            double cx = 100 + 10 * i, cy = 50, r0 = 0.5 + 2.5 * u(rng);
            int n = 3 + static_cast<int>(u(rng) * 9);
            std::vector<V> pts;
            for (int k = 0; k < n; ++k) {
                double ang = 2 * kPi * k / n;
                // In odd sets every odd corner is pulled in to 45% of the radius, which makes
                // concave stars; the 0.8 to 1.2 factor jitters every corner.
                double rr = r0 * (k % 2 && set % 2 ? 0.45 : 1.0) * (0.8 + 0.4 * u(rng));
                pts.push_back({cx + rr * std::cos(ang), cy + rr * std::sin(ang)});
            }
            piece(pts);
        }
        run();
        std::vector<const object*> placed;
        for (const auto& r : arrange.rects)
            if (r->placed) placed.push_back(r->piece);
        EXPECT_GT(placed.size(), 15u);
        EXPECT_TRUE(check::overlapping_pairs(placed).empty());
        for (const object* o : placed) {
            EXPECT_GE(min_x(o), -1e-9);
            EXPECT_GE(min_y(o), -1e-9);
            EXPECT_LE(max_y(o), 20.0 + 1e-9);
        }
        // After further packing and random moves (x up to 3 left, y up to 3 either way), still no
        // two placed pieces may overlap and marker_usage must still return 1.
        for (const auto& r : arrange.rects) {
            if (!r->placed) continue;
            pack_down(arrange, *r, 0);
            pack_left(arrange, *r, 0);
            move_piece(arrange, *r, -3.0 * u(rng), 6.0 * (u(rng) - 0.5));
        }
        EXPECT_TRUE(check::overlapping_pairs(placed).empty());
        EXPECT_EQ(marker_usage(drawing, false), 1);
    }
}

}  // namespace
}  // namespace kes
