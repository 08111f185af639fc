/*
 * Checks check::pieces_overlap on a table of outline pairs that the fixture turns into pieces.
 * Each pair is asked in both argument orders, so the answer must not depend on which piece comes
 * first.
 */
#include "overlap_checker.h"

#include <gtest/gtest.h>

#include <vector>

#include "marker_fixture.h"

namespace kes {
namespace {

class OverlapCheckerTest : public MarkerTest {};

// The checker stands behind every "no overlap" claim of the other tests, so it must see
// overlaps where edges never cross properly.
TEST_F(OverlapCheckerTest, FindsOverlapsAndAcceptsContacts) {
    struct Case {
        const char* name;
        std::vector<V> a, b;
        bool want;
    };
    // Returns a w by h axis-aligned rectangle whose lower-left corner is (x, y).
    auto sq = [](double x, double y, double w, double h) {
        return std::vector<V>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    };
    // Contacts must read as no overlap, including the overlap only 0.00005 deep. In the L rows the
    // upright arm is the strip x ≤ 1, so the square from x 0.2 to 0.7 lies inside it, while the
    // one from (2, 2) to (3, 3) sits in the empty notch. In the arc row, 'X' starts an arc at (3,
    // 0) and 'C' gives its corner at (8, 0).
    const std::vector<Case> cases = {
        {"flush faces", sq(0, 0, 2, 1), sq(2, 0, 2, 1), false},
        {"shared corner", sq(0, 0, 1, 1), sq(1, 1, 1, 1), false},
        {"apart", sq(0, 0, 1, 1), sq(1.5, 0, 1, 1), false},
        {"overlap 0.00005 deep is contact", sq(0, 0, 2, 1), sq(1.99995, 0.2, 2, 0.5), false},
        {"aligned rectangles overlapping", sq(0, 0, 2, 1), sq(1, 0, 2, 1), true},
        {"identical", sq(0, 0, 2, 1), sq(0, 0, 2, 1), true},
        {"contained", sq(1, 1, 1, 1), sq(0, 0, 4, 4), true},
        {"crossing bars", sq(0, 1, 4, 1), sq(1, 0, 1, 4), true},
        {"square in an L's arm", sq(0.2, 5, 0.5, 0.5), {{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}}, true},
        {"square in an L's notch", sq(2, 2, 1, 1), {{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}}, false},
        {"arc bulging into a square", {{0, 0}, {3, 0, 'X'}, {8, 0, 'C'}, {4, 3}, {0, 3}}, sq(5, 1, 1, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object* a = piece(c.a);
        object* b = piece(c.b);
        EXPECT_EQ(check::pieces_overlap(a, b), c.want);
        // The expectation is the same with the arguments swapped.
        EXPECT_EQ(check::pieces_overlap(b, a), c.want);
    }
}

}  // namespace
}  // namespace kes
