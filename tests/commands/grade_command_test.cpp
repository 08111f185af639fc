// Grade: the graded copies' layers and points, the dialog's rules, the order of the
// copies and one undo for all of them.
#include "commands/grade_command.h"

#include <gtest/gtest.h>

#include "command_fixture.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

struct Arrow {
    int size;
    double dx, dy;
};

// Built in place, not copied through a pair: GCC 12 warns of a null memmove when an empty
// vector is copied in an optimised build.
struct PiecePoint {
    XY at;
    std::vector<Arrow> arrow;
};

struct GradeBase : CommandFixture {
    // A closed outline; each point may carry an arrow of several breaks.
    object* piece(std::initializer_list<PiecePoint> pts, int layer = 0) {
        object* o = append_new_object(drawing, kClassOutline);
        for (const auto& [at, arrow] : pts) {
            point* p = add_point(o, at.x, at.y, kPointVertex);
            for (std::size_t i = 0; i < arrow.size(); ++i) {
                if (i == 0) p->data->new_arrow(arrow[i].dx, arrow[i].dy, "A", drv.reporter);
                if (arrow[i].size != 0 || i > 0) p->arrow()->set(arrow[i].size, arrow[i].dx, arrow[i].dy);
            }
        }
        o->data()->set_layer(layer);
        return o;
    }
    void grade(object* o, const char* sizes, const char* interval) {
        drv.reporter.field_answers = {Strings{sizes, interval}};
        start("Grade");
        XY at = o->first_point()->xy();
        pick({at});
    }
    // The objects other than the source, in drawing order, as "layer: points".
    Strings copies(const object* source) const {
        Strings out;
        for (object* o : objects()) {
            if (o == source) continue;
            std::string s = std::to_string(o->data()->layer()) + ":";
            for (const std::string& p : points_of(o)) s += " " + p;
            out.push_back(s);
        }
        return out;
    }
};

struct Grade : GradeBase, ::testing::Test {};

TEST_F(Grade, ARigidPieceMovesByItsArrowOverTheSizesCrossed) {
    struct Case {
        int layer;
        std::vector<Arrow> arrow;
        const char* sizes;
        const char* interval;
        Strings copies;
    };
    const std::vector<Arrow> constant = {{0, 0.25, 0}};
    const std::vector<Arrow> breaks = {{0, 0.1, 0}, {5, 0.3, 0}};
    const Case cases[] = {
        {0, constant, "3", "1", {"1: L(0.25,0) L(10.25,0)", "2: L(0.5,0) L(10.5,0)", "3: L(0.75,0) L(10.75,0)"}},
        {0, constant, "2", "2", {"2: L(0.5,0) L(10.5,0)", "4: L(1,0) L(11,0)"}},
        {3, breaks, "1", "4", {"7: L(0.8,0) L(10.8,0)"}},
        {3, breaks, "1", "-4", {"23: L(-0.6,0) L(9.4,0)"}},    // sizes 2, 1, 0, 23
        {22, breaks, "1", "3", {"1: L(0.7,0) L(10.7,0)"}},     // sizes 22, 23, 0
        {0, breaks, "1", "-1", {"23: L(-0.3,0) L(9.7,0)"}},    // size 23
        {0, breaks, "1", "1.4", {"1: L(0.1,0) L(10.1,0)"}},    // rounds to 1
        {3, breaks, "2.7", "-1.5", {"1: L(-0.2,0) L(9.8,0)", "23: L(-0.6,0) L(9.4,0)"}},  // 2 copies, -2
        {0, constant, "0", "1", {"1: L(0.25,0) L(10.25,0)"}},  // at least one copy
    };
    for (const Case& c : cases) {
        GradeBase f;
        object* o = f.piece({{{0, 0}, c.arrow}, {{10, 0}, {}}}, c.layer);
        f.grade(o, c.sizes, c.interval);
        EXPECT_EQ(f.copies(o), c.copies) << c.layer << " " << c.sizes << " " << c.interval;
        EXPECT_EQ(f.drv.depth(), 0u);
    }
}

TEST_F(Grade, InBetweenPointsFollowTheArrowsAroundThem) {
    // The square with arrows at (0,0) and (10,10): a uniform scale by 1.05 per size.
    object* sq = piece({{{0, 0}, {{0, 0, 0}}}, {{10, 0}, {}}, {{10, 10}, {{0, 0.5, 0.5}}}, {{0, 10}, {}}});
    grade(sq, "2", "1");
    EXPECT_EQ(copies(sq), (Strings{"1: L(0,0) L(10.5,0) L(10.5,10.5) L(0,10.5)", "2: L(0,0) L(11,0) L(11,11) L(0,11)"}));
    EXPECT_EQ(objects().back(), sq) << "copies go directly before their source, in size order";
    EXPECT_EQ(points_of(sq), (Strings{"L(0,0)", "L(10,0)", "L(10,10)", "L(0,10)"}));
    start("Undo");
    ASSERT_EQ(objects().size(), 1u) << "one undo removes every copy";
    EXPECT_EQ(points_of(objects()[0]), (Strings{"L(0,0)", "L(10,0)", "L(10,10)", "L(0,10)"}));

    // One term between A (step 0) and B (step (1, 0)): the offset across the line scales too.
    GradeBase f;
    object* t = f.piece({{{0, 0}, {{0, 0, 0}}}, {{5, 2}, {}}, {{10, 0}, {{0, 1, 0}}}});
    f.grade(t, "1", "1");
    EXPECT_EQ(f.copies(t), Strings{"1: L(0,0) L(5.5,2.2) L(11,0)"});

    // Coinciding arrow points with different steps: the points between them move with
    // the one before, never onto it.
    GradeBase g;
    object* u = g.piece({{{0, 0}, {{0, 1, 0}}}, {{5, 0}, {}}, {{5, 5}, {}}, {{0, 0}, {{0, 2, 0}}}});
    g.grade(u, "1", "1");
    EXPECT_EQ(g.copies(u), Strings{"1: L(1,0) L(6,0) L(6,5) L(2,0)"});
}

TEST_F(Grade, PiecesWithoutArrowsAndOtherObjectsChangeOnlyTheirLayer) {
    object* plain = add_outline({{0, 0}, {4, 0}, {4, 4}}, 0, 5);
    grade(plain, "2", "-3");
    EXPECT_EQ(copies(plain), (Strings{"2: L(0,0) L(4,0) L(4,4)", "23: L(0,0) L(4,0) L(4,4)"}));
}

TEST_F(Grade, DialogRules) {
    struct Case {
        const char* sizes;
        const char* interval;
        std::size_t copies;
        const char* error;
        const char* message;
    };
    const Case cases[] = {
        {"1", "0.4", 0, "Size interval can't be zero", nullptr},
        {"1", "25", 0, nullptr, "Max size interval is +/-24"},
        {"1", "24.5", 0, nullptr, "Max size interval is +/-24"},  // would round to 25
        {"1", "-1e20", 0, nullptr, "Max size interval is +/-24"},
        {"1", "24.4", 1, nullptr, nullptr},
        {"30", "1", 24, nullptr, "No more than 24 new sizes allowed"},
        {"-3", "1", 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        GradeBase f;
        object* o = f.piece({{{0, 0}, {{0, 0.1, 0}}}, {{1, 0}, {}}});
        f.grade(o, c.sizes, c.interval);
        EXPECT_EQ(f.objects().size(), c.copies + 1) << c.sizes << " " << c.interval;
        EXPECT_EQ(f.drv.reporter.texts("error"), c.error ? Strings{c.error} : Strings{}) << c.interval;
        EXPECT_EQ(f.drv.reporter.texts("message"), c.message ? Strings{c.message} : Strings{}) << c.interval;
        EXPECT_EQ(f.drv.reporter.last_form.caption, "Grading info");
    }
    GradeBase g;
    g.piece({{{0, 0}, {{0, 0.1, 0}}}, {{1, 0}, {}}});
    g.drv.reporter.field_answers = {std::nullopt};
    g.start("Grade");
    g.pick({{0, 0}});
    EXPECT_EQ(g.objects().size(), 1u) << "cancelled";
}

TEST(GradeLayers, TheIntervalAddedOnceForEachCopy) {
    EXPECT_EQ(graded_layer(0, 1, 3), 3);
    EXPECT_EQ(graded_layer(22, 3, 1), 1);
    EXPECT_EQ(graded_layer(0, -1, 1), 23);
    EXPECT_EQ(graded_layer(3, -4, 2), 19);
    EXPECT_EQ(graded_layer(5, -24, 3), 5);
}

}  // namespace
}  // namespace kes::testing
