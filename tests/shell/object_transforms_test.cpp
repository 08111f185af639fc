/*
 * Tests translate_copy, which sets each point of a target object to the matching point of a source
 * object plus an offset, and does the same for plaid points. The two chains are walked in step,
 * and the walk ends at the shorter one. The fixture builds objects in one drawing with piece and
 * reads positions back with coords and plaid. The cases cover moving an object onto itself,
 * copying from another object without its attributes, chains of unequal length, null objects, a
 * zero move and the refreshed bounding box.
 */
#include "shell/object_transforms.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"

namespace kes {
namespace {

// The members are built in the order they are declared, and each needs the one before it: state
// takes the reporter and drawing takes the state. Reordering them would hand a constructor an
// object that is not yet built.
class TranslateCopyTest : public ::testing::Test {
protected:
    RecordingReporter reporter;
    ProgramState state{reporter};
    Drawing drawing{state};

    // Appends a new object with the given class letter and adds every coordinate to it as a plain
    // vertex, in the order given.
    object* piece(std::vector<XY> pts, char letter = 'P') {
        object* o = append_new_object(drawing, letter);
        for (XY p : pts) add_point(o, p.x, p.y, kPointVertex);
        return o;
    }
    // Reads positions in chain order, from first_point along next.
    static std::vector<XY> coords(const object* o) {
        std::vector<XY> out;
        for (const point* p = o->first_point(); p; p = p->next) out.push_back(p->xy());
        return out;
    }
    // Reads plaid point positions in the order of the plaid entry list.
    static std::vector<XY> plaid(const object* o) {
        std::vector<XY> out;
        for (const PointList* e : o->data()->plaid_entries()) out.push_back(e->pt->xy());
        return out;
    }
};

void expect_coords(const std::vector<XY>& got, const std::vector<XY>& want) {
    // ASSERT rather than EXPECT, so that a size mismatch returns before the loop indexes past the
    // shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << "point " << i;
        EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << "point " << i;
    }
}

TEST_F(TranslateCopyTest, MovesPointsAndPlaidPointsOfTheObjectItself) {
    object* o = piece({{0, 0}, {4, 0}, {4, 3}}, kClassMarker);
    add_plaid_point(o, 1, 1);
    add_plaid_point(o, 2, 2)->active = 1;
    // Source and target are the same object, so every point moves by (1.5, -2): (4, 3) becomes
    // (5.5, 1).
    translate_copy(o, o, 1.5, -2.0);
    expect_coords(coords(o), {{1.5, -2}, {5.5, -2}, {5.5, 1}});
    expect_coords(plaid(o), {{2.5, -1}, {3.5, 0}});
    // The active plaid point is still the second entry's point, so the move changes positions
    // without replacing the point objects.
    EXPECT_EQ(o->data()->active_plaid(), o->data()->plaid_entries().head()->next->item->pt);
}

TEST_F(TranslateCopyTest, CopiesFromSourceLeavingSourceAndAttributesAlone) {
    object* src = piece({{0, 0}, {2, 0}, {2, 2}});
    src->first_point()->data->set_notch(kNotchDouble);
    src->first_point()->data->set_notch_direction(1);
    src->first_point()->data->new_arrow(0.25, -0.5, "A1", reporter);
    object* dst = piece({{9, 9}, {9, 9}, {9, 9}});
    // The target's three placeholder points are overwritten with source plus (10, 20): (2, 2)
    // becomes (12, 22).
    translate_copy(dst, src, 10, 20);
    expect_coords(coords(dst), {{10, 20}, {12, 20}, {12, 22}});
    expect_coords(coords(src), {{0, 0}, {2, 0}, {2, 2}});
    // Only positions are written; the source's arrow and notch stay with the source.
    EXPECT_EQ(dst->first_point()->arrow(), nullptr);
    EXPECT_EQ(dst->first_point()->data->get_notch(), 0);
    EXPECT_DOUBLE_EQ(src->first_point()->arrow()->get_dx(0), 0.25);
}

TEST_F(TranslateCopyTest, StopsAtTheShorterChain) {
    struct Case {
        const char* name;
        std::vector<XY> target;
        std::vector<XY> source;
        std::vector<XY> want;
    };
    // With an offset of (1, 2): two target points take only the first two source points, (1, 1) to
    // (2, 3) and (2, 2) to (3, 4). A target point with no source partner keeps (7, 7), and an
    // empty source changes nothing.
    const std::vector<Case> cases = {
        {"shorter target", {{0, 0}, {0, 0}}, {{1, 1}, {2, 2}, {3, 3}}, {{2, 3}, {3, 4}}},
        {"shorter source", {{0, 0}, {0, 0}, {7, 7}}, {{1, 1}, {2, 2}}, {{2, 3}, {3, 4}, {7, 7}}},
        {"empty source", {{5, 5}}, {}, {{5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object* dst = piece(c.target);
        object* src = piece(c.source);
        translate_copy(dst, src, 1, 2);
        expect_coords(coords(dst), c.want);
    }
}

TEST_F(TranslateCopyTest, PlaidPointsWalkInStepToo) {
    object* src = piece({{0, 0}}, kClassMarker);
    add_plaid_point(src, 1, 1);
    add_plaid_point(src, 2, 2);
    object* dst = piece({{0, 0}}, kClassMarker);
    add_plaid_point(dst, 0, 0);
    // The target has one plaid point, so only the first source plaid point is used: (1, 1) + (-1,
    // -1) = (0, 0). No entry is added for the second one.
    translate_copy(dst, src, -1, -1);
    expect_coords(plaid(dst), {{0, 0}});
}

TEST_F(TranslateCopyTest, NullObjectsAndZeroMoveChangeNothing) {
    object* o = piece({{1, 2}, {3, 4}});
    // A null target or a null source returns without touching anything. A zero offset applied to
    // itself leaves every position as it was.
    translate_copy(nullptr, o, 1, 1);
    translate_copy(o, nullptr, 1, 1);
    translate_copy(o, o, 0, 0);
    expect_coords(coords(o), {{1, 2}, {3, 4}});
}

TEST_F(TranslateCopyTest, BoxFollowsTheMove) {
    object* o = piece({{0, 0}, {1, 0}, {1, 1}});
    // The box is computed before the move, so the checks below show that translate_copy refreshes
    // it. Here it is 200 times the coordinates: x from 2 to 3 gives 400 and 600.
    o->box();
    translate_copy(o, o, 2, 0);
    EXPECT_EQ(o->box_min_x(), 400);
    EXPECT_EQ(o->box_max_x(), 600);
}

}  // namespace
}  // namespace kes
