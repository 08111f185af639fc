/*
 * Tests the shell's object transforms on a small drawing: mirroring and scaling through
 * scale_copy, turning through rotate_copy and rotate_point_copy, the outward copy made by
 * make_offset_copy, and moving objects to either end of the drawing's list. It also checks the
 * display names of colours, fill patterns and object kinds. The fixture builds outline pieces,
 * texts and block insertions straight into the drawing, and compares point lists within a
 * tolerance. Each transform is checked on the points and also on what rides with them: grading
 * steps, notch directions, plaid points, text heights and angles, and insertion scales and
 * rotation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "render/attribute_names.h"
#include "shell/object_transforms.h"
#include "shell/select.h"

namespace kes {
namespace {

// Declaration order builds the reporter first, then the state over it, then the drawing over the
// state.
class TransformTest : public ::testing::Test {
protected:
    RecordingReporter reporter;
    ProgramState state{reporter};
    Drawing drawing{state};

    // Every point is a vertex except the last, which takes `last`, so passing kPointOpen makes an
    // open chain.
    object* piece(const std::vector<XY>& pts, char last = kPointVertex) {
        object* o = append_new_object(drawing, kClassOutline);
        for (size_t i = 0; i < pts.size(); ++i)
            add_point(o, pts[i].x, pts[i].y, i + 1 == pts.size() ? last : static_cast<char>(kPointVertex));
        return o;
    }
    // One vertex at (1, 1), so a mirror about the origin sends it to (-1, 1).
    object* text(double h, double angle) {
        object* t = append_new_object(drawing, kClassText);
        add_point(t, 1, 1, kPointVertex);
        t->data()->set_height(h);
        t->data()->set_angle(angle);
        t->data()->set_text("T");
        return t;
    }
    // A single insert point at the origin; the object's data takes ownership of the instance
    // record that holds the two scales and the rotation.
    object* insertion(double sx, double sy, double rot) {
        object* o = append_new_object(drawing, kClassOutline);
        o->data()->set_kind(kKindInsert);
        add_point(o, 0, 0, kPointInsert);
        auto rec = std::make_unique<instance_data>();
        rec->scale_x = sx;
        rec->scale_y = sy;
        rec->rotation = rot;
        o->data()->set_insertion(std::move(rec));
        return o;
    }
    static std::vector<XY> coords(const object* o) {
        std::vector<XY> out;
        for (const point* p = o->first_point(); p; p = p->next) out.push_back(p->xy());
        return out;
    }
    // On a size mismatch ASSERT_EQ returns only from this helper, so the coordinate loop never
    // runs over lists of different lengths.
    static void expect_coords(const std::vector<XY>& got, const std::vector<XY>& want, double tol = 1e-12) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, tol) << i;
            EXPECT_NEAR(got[i].y, want[i].y, tol) << i;
        }
    }
};

TEST_F(TransformTest, MirrorFlipsGradingXNotchDirectionsAndTextAngle) {
    object* o = piece({{1, 0}, {3, 0}, {3, 2}});
    point* p = o->first_point();
    p->data->new_arrow(0.25, 0.5, "A", reporter);
    p->arrow()->set(5, -1.0, 2.0);
    set_notch(o, p->next, kNotchSingle);
    const int dir = p->next->data->notch_direction();
    add_plaid_point(o, 2, 1);
    // A factor of -1 on x about the origin mirrors the piece. Every x and each grading step's dx
    // change sign, so set(5, -1, 2) reads back as dx 1; the notch turns to 1 - dir, and the plaid
    // point at x 2 moves to -2.
    scale_copy(o, o, {0, 0}, -1, 1, 0);
    expect_coords(coords(o), {{-1, 0}, {-3, 0}, {-3, 2}});
    EXPECT_EQ(p->arrow()->get_dx(0), -0.25);
    EXPECT_EQ(p->arrow()->get_dy(0), 0.5);
    EXPECT_EQ(p->arrow()->get_dx(5), 1.0);
    EXPECT_EQ(p->arrow()->get_dy(5), 2.0);
    EXPECT_EQ(p->next->data->notch_direction(), 1 - dir);
    EXPECT_EQ(o->data()->plaid_entries().head()->item->pt->x(), -2.0);

    object* t = text(2.0, 0.5);
    scale_copy(t, t, {0, 0}, -1, 1, 0);
    EXPECT_EQ(t->data()->angle(), -0.5 + 2 * kPi);  // a text keeps its angle in [0, 2pi)
    EXPECT_EQ(t->data()->height(), 2.0);
    EXPECT_EQ(t->first_point()->x(), -1.0);

    // An insertion's scales cross over: the first multiplies the members' y offsets.
    object* ins = insertion(2, 3, 0.25);
    scale_copy(ins, ins, {0, 0}, -1, 1, 0);
    EXPECT_EQ(ins->data()->insertion()->scale_x, 2.0);
    EXPECT_EQ(ins->data()->insertion()->scale_y, -3.0);
    EXPECT_EQ(ins->data()->insertion()->rotation, -0.25);
}

TEST_F(TransformTest, ScaleIsUniformInModeZeroAndStretchesInModeOne) {
    object* o = piece({{1, 1}, {2, 1}, {2, 2}});
    // Mode 0 uses only the first factor: from (1, 1), the point (2, 1) becomes (3, 1) and (2, 2)
    // becomes (3, 3). Mode 1 then applies 2 on x and 3 on y, giving (5, 1) and (5, 7).
    scale_copy(o, o, {1, 1}, 2, 3, 0);
    expect_coords(coords(o), {{1, 1}, {3, 1}, {3, 3}});
    scale_copy(o, o, {1, 1}, 2, 3, 1);
    expect_coords(coords(o), {{1, 1}, {5, 1}, {5, 7}});
    scale_copy(o, o, {1, 1}, 2, 3, 2);  // another mode does nothing
    expect_coords(coords(o), {{1, 1}, {5, 1}, {5, 7}});

    // Texts read their source before writing, so in place gives what a copy gives.
    object* t = text(1.5, 0.0);
    object* u = text(1.5, 0.0);
    // One text is scaled as a copy and the other in place, and both end with height 1.5 × 2 = 3.
    scale_copy(u, t, {0, 0}, 2, 2, 0);
    scale_copy(t, t, {0, 0}, 2, 2, 0);
    EXPECT_EQ(t->data()->height(), 3.0);
    EXPECT_EQ(t->data()->height(), u->data()->height());
    EXPECT_EQ(t->data()->height2(), u->data()->height2());
    object* s = text(1.5, 0.0);
    scale_copy(s, s, {0, 0}, 2, 3, 1);
    EXPECT_EQ(s->data()->height(), 1.5);  // a stretch leaves text heights alone
    // A negative y factor in mode 1 still flips the height's sign.
    scale_copy(s, s, {0, 0}, 1, -1, 1);
    EXPECT_EQ(s->data()->height(), -1.5);
    object* ins = insertion(2, 3, 0.0);
    // A stretch leaves an insertion's scales unchanged; a uniform factor of 4 then gives 2 × 4 = 8
    // and 3 × 4 = 12.
    scale_copy(ins, ins, {0, 0}, 2, 3, 1);
    EXPECT_EQ(ins->data()->insertion()->scale_x, 2.0);
    EXPECT_EQ(ins->data()->insertion()->scale_y, 3.0);
    scale_copy(ins, ins, {0, 0}, 4, 4, 0);
    EXPECT_EQ(ins->data()->insertion()->scale_x, 8.0);
    EXPECT_EQ(ins->data()->insertion()->scale_y, 12.0);
}

TEST_F(TransformTest, RotationTurnsPointsStepsAndAnglesOnce) {
    object* o = piece({{2, 0}, {2, 2}});
    o->first_point()->data->new_arrow(1.0, 0.0, "", reporter);
    o->first_point()->arrow()->set(3, 0.0, 2.0);
    add_plaid_point(o, 3, 0);
    // A quarter turn about (1, 0) sends (2, 0) to (1, 1) and (2, 2) to (-1, 1). The grading steps
    // turn as vectors, (1, 0) to (0, 1) and (0, 2) to (-2, 0), and the plaid point (3, 0) goes to
    // (1, 2).
    rotate_copy(o, o, kPi / 2, {1, 0});
    expect_coords(coords(o), {{1, 1}, {-1, 1}});
    const arrow_point* a = o->first_point()->arrow();
    EXPECT_NEAR(a->get_dx(0), 0.0, 1e-12);
    EXPECT_NEAR(a->get_dy(0), 1.0, 1e-12);
    EXPECT_NEAR(a->get_dx(3), -2.0, 1e-12);
    EXPECT_NEAR(a->get_dy(3), 0.0, 1e-12);
    EXPECT_NEAR(o->data()->plaid_entries().head()->item->pt->y(), 2.0, 1e-12);

    // A text with a plaid point still turns only once.
    object* t = text(1, 0.25);
    add_plaid_point(t, 0, 0);
    rotate_copy(t, t, kPi / 2, {7, -3});
    EXPECT_NEAR(t->data()->angle(), 0.25 + kPi / 2, 1e-12);
    object* ins = insertion(1, 1, 0.5);
    // An insertion's rotation adds the angle: 0.5 + 0.25 = 0.75.
    rotate_copy(ins, ins, 0.25, {0, 0});
    EXPECT_NEAR(ins->data()->insertion()->rotation, 0.75, 1e-12);

    // One point with its objects turns the text too; without them only the point.
    object* t2 = text(1, 0.0);
    // A half turn about the origin sends (1, 1) to (-1, -1) and the text angle from 0 to pi.
    rotate_point_copy(t2, t2->first_point(), t2, t2->first_point(), kPi, {0, 0});
    EXPECT_NEAR(t2->data()->angle(), kPi, 1e-12);
    expect_coords(coords(t2), {{-1, -1}});
    // With null objects the text angle is left at pi.
    rotate_point_copy(nullptr, t2->first_point(), nullptr, t2->first_point(), kPi, {0, 0});
    EXPECT_NEAR(t2->data()->angle(), kPi, 1e-12);
}

TEST_F(TransformTest, OffsetCopyLiesOutsideWhicheverWayThePieceRuns) {
    for (bool ccw : {true, false}) {
        object* sq = ccw ? piece({{0, 0}, {4, 0}, {4, 4}, {0, 4}}) : piece({{0, 0}, {0, 4}, {4, 4}, {4, 0}});
        // With the default distance the copy lies 1 outside each edge, is appended as the
        // drawing's last object, and leaves the source's points as they were.
        object* copy = make_offset_copy(sq);
        ASSERT_TRUE(copy);
        EXPECT_EQ(drawing.last_object, copy);
        std::vector<XY> want = ccw ? std::vector<XY>{{-1, -1}, {5, -1}, {5, 5}, {-1, 5}}
                                   : std::vector<XY>{{-1, -1}, {-1, 5}, {5, 5}, {5, -1}};
        expect_coords(coords(copy), want, 1e-9);
        expect_coords(coords(sq), ccw ? std::vector<XY>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}
                                      : std::vector<XY>{{0, 0}, {0, 4}, {4, 4}, {4, 0}});
    }
    // Halving the distance to 0.5 halves how far the copy grows.
    set_dual_length(state.offset_distance, 0.5, state.units());
    object* sq = piece({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    expect_coords(coords(make_offset_copy(sq)), {{-0.5, -0.5}, {4.5, -0.5}, {4.5, 4.5}, {-0.5, 4.5}}, 1e-9);
}

TEST_F(TransformTest, OffsetOfAnOpenChainMovesItsEndsSquareOffTheirEdge) {
    object* l = piece({{0, 0}, {4, 0}, {4, 4}}, kPointOpen);
    // The copy keeps all three points, and each end moves square to its own edge, so the first
    // point keeps x 0 and the last keeps y 4.
    object* copy = make_offset_copy(l);
    std::vector<XY> got = coords(copy);
    ASSERT_EQ(got.size(), 3u);
    // Every copied point lies one unit from the chain, all on one side.
    EXPECT_NEAR(got[0].x, 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(got[0].y), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(got[1].x - 4), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(got[1].y), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(got[2].x - 4), 1.0, 1e-9);
    EXPECT_NEAR(got[2].y, 4.0, 1e-9);
    EXPECT_EQ(got[0].y < 0, got[1].y < 0);
    EXPECT_EQ(got[1].x > 4, got[2].x > 4);
    EXPECT_EQ(got[0].y < 0, got[2].x > 4);
}

TEST_F(TransformTest, OffsetSideOfAnOpenChainIgnoresWhereItLies) {
    // The corner (4, dy) always moves away from the chain's hollow, to (5, dy - 1),
    // whichever way the chain was drawn and however far from the origin it lies.
    for (double dy : {-1000.0, 0.0, 1000.0})
        for (bool reversed : {false, true}) {
            std::vector<XY> pts{{0, dy}, {4, dy}, {4, dy + 4}};
            if (reversed) std::reverse(pts.begin(), pts.end());
            object* copy = make_offset_copy(piece(pts, kPointOpen));
            std::vector<XY> got = coords(copy);
            ASSERT_EQ(got.size(), 3u);
            EXPECT_NEAR(got[1].x, 5.0, 1e-9) << dy << " " << reversed;
            EXPECT_NEAR(got[1].y, dy - 1, 1e-9) << dy << " " << reversed;
        }
}

TEST_F(TransformTest, OffsetCopyKeepsItsWidthAlongCurvesAndNeverComesBackOverItself) {
    struct Row {
        const char* what;
        std::vector<XY> pts;
        std::string kinds;  // one letter a point
        std::vector<std::string> want;
    };
    // Each wanted entry is a kind letter followed by x and y. The square notch and the V-notch are
    // shallower than the 0.5 offset and leave no trace, so their copies keep only the four outer
    // corners. The open row's ends move square to their edges and keep x 0.
    const std::vector<Row> rows = {
        {"godet", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "LXCL",
         {"L-0.5,-0.5", "L10.5,-0.5", "X10.5,0", "C10.5,10.5", "L0,10.5", "L-0.5,10.5"}},
        {"godet clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, "LXCL",
         {"L-0.5,-0.5", "L-0.5,10.5", "X0,10.5", "C10.5,10.5", "L10.5,0", "L10.5,-0.5"}},
        {"notch", {{0, 0}, {6, 0}, {6, 4}, {3.2, 4}, {3.2, 3.8}, {2.8, 3.8}, {2.8, 4}, {0, 4}}, "LLLLLLLL",
         {"L-0.5,-0.5", "L6.5,-0.5", "L6.5,4.5", "L-0.5,4.5"}},
        {"notch clockwise", {{0, 0}, {0, 4}, {2.8, 4}, {2.8, 3.8}, {3.2, 3.8}, {3.2, 4}, {6, 4}, {6, 0}}, "LLLLLLLL",
         {"L-0.5,-0.5", "L-0.5,4.5", "L6.5,4.5", "L6.5,-0.5"}},
        {"V-notch", {{0, 0}, {6, 0}, {6, 4}, {3.2, 4}, {3, 3.7}, {2.8, 4}, {0, 4}}, "LLLLLLL",
         {"L-0.5,-0.5", "L6.5,-0.5", "L6.5,4.5", "L-0.5,4.5"}},
        {"open, ending on a curve", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "LXCO",
         {"L0,-0.5", "L10.5,-0.5", "X10.5,0", "C10.5,10.5", "O0,10.5"}},
    };
    set_dual_length(state.offset_distance, 0.5, state.units());
    for (const Row& r : rows) {
        object* o = append_new_object(drawing, kClassOutline);
        for (size_t i = 0; i < r.pts.size(); ++i) add_point(o, r.pts[i].x, r.pts[i].y, r.kinds[i]);
        object* copy = make_offset_copy(o);
        ASSERT_TRUE(copy) << r.what;
        std::vector<std::string> got;
        for (const point* p = copy->first_point(); p; p = p->next) {
            char buf[64];
            // Rounding to 1e-6 hides float noise, and adding 0.0 turns -0 into 0 so that %g never
            // prints -0.
            auto r6 = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
            std::snprintf(buf, sizeof buf, "%c%.6g,%.6g", p->kind(), r6(p->x()), r6(p->y()));
            got.push_back(buf);
        }
        EXPECT_EQ(got, r.want) << r.what;
    }
    // The godet's curve lies at the width at mid-curve.
    object* g = append_new_object(drawing, kClassOutline);
    add_point(g, 0, 0, kPointVertex);
    add_point(g, 10, 0, kPointArcStart);
    add_point(g, 10, 10, kPointCorner);
    add_point(g, 0, 10, kPointVertex);
    object* copy = make_offset_copy(g);
    const point* s = copy->first_point();
    while (s && s->kind() != kPointArcStart) s = s->next;
    ASSERT_TRUE(s && s->next && s->next->next);
    // The frame is built from the copy's arc start, its corner and the point after it; the unit
    // point (-√0.5, -√0.5) mapped through the frame must lie 10.5 from the origin.
    ArcFrame f(s->xy(), s->next->xy(), s->next->next->xy());
    XY mid = f.map(-std::sqrt(0.5), -std::sqrt(0.5));
    EXPECT_NEAR(std::hypot(mid.x, mid.y), 10.5, 1e-9);
}

TEST_F(TransformTest, FrontAndBackKeepSelectionOrder) {
    object* a = piece({{0, 0}});
    object* b = piece({{1, 0}});
    object* c = piece({{2, 0}});
    object* d = piece({{3, 0}});
    auto order = [&] {
        std::vector<object*> out;
        for (object* o = drawing.first_object; o; o = o->next()) out.push_back(o);
        return out;
    };
    // Mode 0 moves the listed objects to the end of the list in the order given, so b and d stay
    // ahead and c and a follow.
    move_objects_front_or_back(drawing, {c, a}, 0);
    EXPECT_EQ(order(), (std::vector<object*>{b, d, c, a}));
    EXPECT_EQ(drawing.last_object, a);
    // Mode 1 moves the listed objects to the head, again in the order given, so a and d lead.
    move_objects_front_or_back(drawing, {a, d}, 1);
    EXPECT_EQ(order(), (std::vector<object*>{a, d, b, c}));
    EXPECT_EQ(drawing.last_object, c);
    move_objects_front_or_back(drawing, {c, b, a, d}, 1);  // all of them, in selection order
    EXPECT_EQ(order(), (std::vector<object*>{c, b, a, d}));
    EXPECT_EQ(drawing.last_object, d);
    // An empty list changes nothing.
    move_objects_front_or_back(drawing, {}, 0);
    EXPECT_EQ(order().size(), 4u);
}

TEST_F(TransformTest, FrontOfASelectionMovesEachObjectOnceInSetOrder) {
    object* a = piece({{0, 0}});
    object* b = piece({{1, 0}, {1, 1}});
    object* c = piece({{2, 0}});
    // A SelectType subclass that only adds items directly, so that b can be picked through two of
    // its points.
    struct Set : SelectType {
        void take(object* o, point* p) {
            auto* item = new Select;  // the set owns its items
            item->item_object = o;
            item->item_point = p;
            items.add(item);
        }
    } set;
    set.take(a, nullptr);
    set.take(b, b->first_point());
    set.take(b, b->last_point());  // picked through two points: moves once
    // Mode 0 moves a and b to the end; b's second pick does not move it a second time, and c stays
    // first.
    move_selection_front_or_back(drawing, set, 0);
    std::vector<object*> out;
    for (object* o = drawing.first_object; o; o = o->next()) out.push_back(o);
    EXPECT_EQ(out, (std::vector<object*>{c, b, a}));  // newest pick first
    EXPECT_EQ(drawing.last_object, a);
}

// 13 has a colour name and 16 and -1 get a fixed error name; 12 has a pattern name and 13 does
// not. Outline objects are named by their kind letter, while an unknown letter or a null object
// gives Unknown Type, and a text object is named Text.
TEST(AttributeNamesTest, PaletteFillAndKindNames) {
    EXPECT_EQ(color_display_name(0), "USELAYERCOLOR");
    EXPECT_EQ(color_display_name(13), "LIGHTMAGENTA");
    EXPECT_EQ(color_display_name(16), "BAD COLOR NUMBER");
    EXPECT_EQ(color_display_name(-1), "BAD COLOR NUMBER");
    EXPECT_EQ(fill_pattern_name(2), "LINE");
    EXPECT_EQ(fill_pattern_name(12), "USER_FILL");
    EXPECT_EQ(fill_pattern_name(13), "BAD PATTERN NUMBER");
    RecordingReporter r;
    ProgramState s(r);
    Drawing d(s);
    object* o = append_new_object(d, kClassOutline);
    const std::pair<char, const char*> kinds[] = {
        {kKindOutline, "Polygon"}, {kKindDimension, "Dimension"}, {kKindInsert, "Block Insertion"}, {'Z', "Unknown Type"}};
    for (const auto& [k, name] : kinds) {
        o->data()->set_kind(k);
        EXPECT_EQ(object_type_name(o), name);
    }
    EXPECT_EQ(object_type_name(append_new_object(d, kClassText)), "Text");
    EXPECT_EQ(object_type_name(nullptr), "Unknown Type");
}

}  // namespace
}  // namespace kes
