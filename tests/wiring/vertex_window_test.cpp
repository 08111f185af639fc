// The vertex commands, Grade and SeamAllowance in the real main window offscreen, wired
// as the program wires it: typed command names, clicks and keys on the drawing area,
// scripted list and value dialogs, the real seam-allowance dialog, and Undo.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

#include "commands/seam_allowance_view.h"
#include "commands/vertex_commands.h"
#include "model/object.h"
#include "model/point.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

using Strings = std::vector<std::string>;

// Opens the program window with the real seam-allowance dialog and gives each test outlines placed
// around one world point, read back relative to it.
struct VertexWindow : ProgramWindow {
    // Built before the window exists, so it is handed to the program first and parented to the
    // window only once open_window has made one.
    QtSeamDialog seam_dialog;
    XY origin;  // the world point at the middle of the drawing area

    VertexWindow() {
        make_program({.dialogs = dialogs, .seam_dialog = &seam_dialog});
        open_window();
        seam_dialog.set_parent(window.get());
        // The drawing area's pixel (450, 300) becomes the origin that at(), outline() and points()
        // all offset from.
        program->draw_window.screen()->to_world(450, 300, origin.x, origin.y);
    }

    XY at(double x, double y) const { return {origin.x + x, origin.y + y}; }
    // An outline of "kind x y" points relative to the middle of the drawing area.
    object* outline(std::initializer_list<std::tuple<char, double, double>> pts) {
        // Each kind letter goes to add_point as it stands, so 'X', 'C', 'L' and 'O' give the
        // shapes the tests then expect.
        object* o = append_new_object(drawing(), kClassOutline);
        for (auto [k, x, y] : pts) add_point(o, origin.x + x, origin.y + y, k);
        return o;
    }
    object* square() { return outline({{'L', 0, 0}, {'L', 10, 0}, {'L', 10, 10}, {'L', 0, 10}}); }
    // The points relative to the middle, rounded to 1e-6.
    Strings points(const object* o) const {
        Strings out;
        for (const point* p = o ? o->first_point() : nullptr; p; p = p->next) {
            // Rounding keeps tiny float noise out of the strings; the q == 0 test also turns -0.0
            // into 0.0, so -1e-8 prints "0", not "-0".
            auto r = [](double v) {
                double q = std::round(v * 1e6) / 1e6;
                return q == 0 ? 0.0 : q;
            };
            char b[96];
            // %.6g keeps six significant digits, so 5·sqrt(3) = 8.660254 prints as 8.66025.
            std::snprintf(b, sizeof b, "%c(%.6g,%.6g)", p->kind(), r(p->x() - origin.x), r(p->y() - origin.y));
            out.emplace_back(b);
        }
        return out;
    }
    // Each end is clicked and closed with Esc, then the mouse moves, with no button down, one
    // pixel right of the last end; the SeamAllowance test below spells out the same steps.
    void pick_run(XY from, XY to) {
        click(from);
        key(Qt::Key_Escape);
        click(to);
        key(Qt::Key_Escape);
        mouse(QEvent::MouseMove, pixel(to) + QPoint(1, 0), Qt::NoButton);
    }
    void undo() { type_line("Undo"); }
};

TEST_F(VertexWindow, AddVertexOnASegmentAndOnAQuarterArc) {
    object* sq = square();
    const Strings before = points(sq);
    type_line("AddVertex");
    ASSERT_NE(current_command(ctx()), nullptr);
    // The pick lands 0.1 above the bottom edge, so it takes the segment from (0,0) to (10,0); the
    // list answer is queued before the click that asks for it.
    pick(at(5, 0.1));
    dialogs.list_answers = {6};
    click(at(5, -2));
    const XY v = ctx().snapped_cursor;  // what the click delivered
    EXPECT_EQ(current_command(ctx()), nullptr);
    // Four corners plus the new one; it sits second, between (0,0) and (10,0).
    ASSERT_EQ(point_count(sq), 5);
    EXPECT_NEAR(sq->first_point()->next->x(), v.x, 1e-9) << "the vertex is where the click landed";
    EXPECT_NEAR(sq->first_point()->next->y(), v.y, 1e-9);
    EXPECT_EQ(objects().size(), 1u) << "no preview left";
    undo();
    EXPECT_EQ(points(sq), before);

    // A quarter arc from (-15,0) to (-25,10) about (-25,0), radius 10; its 45° point is (-25 +
    // 10·cos45°, 10·sin45°) = (-17.93, 7.07).
    object* arc = outline({{'X', -15, 0}, {'C', -15, 10}, {'L', -25, 10}, {'L', -25, 0}});
    type_line("AddVertex");
    pick(at(-17.9, 7.1));
    move_to(at(-25 + 7.0710678, 7.0710678));
    dialogs.list_answers = {6};
    click(at(-25 + 7.0710678, 7.0710678));
    const XY c = ctx().snapped_cursor;
    // One arc split in two needs a corner for each half: X, C1, the new vertex, C2, then the two
    // lines, six points.
    ASSERT_EQ(point_count(arc), 6);
    const point* c1 = arc->first_point()->next;
    const point* nv = c1->next;
    EXPECT_EQ(c1->kind(), kPointCorner);
    EXPECT_EQ(nv->kind(), kPointArcStart) << "two arcs meet at the new vertex";
    EXPECT_EQ(nv->next->kind(), kPointCorner);
    EXPECT_NEAR(nv->x(), c.x, 1e-9);
    EXPECT_NEAR(nv->y(), c.y, 1e-9);
    // The expected corners come from split_arc_at_point with the same three arc points and the
    // click as delivered, not from the typed coordinates.
    ArcSplit expected{at(-15, 0), at(-15, 10), at(-25, 10), {}, {}, {}};
    split_arc_at_point(expected, c.x, c.y);
    EXPECT_NEAR(c1->x(), expected.c1.x, 1e-9);
    EXPECT_NEAR(c1->y(), expected.c1.y, 1e-9);
    EXPECT_NEAR(nv->next->x(), expected.c2.x, 1e-9);
    EXPECT_NEAR(nv->next->y(), expected.c2.y, 1e-9);
    undo();
    EXPECT_EQ(points(arc), (Strings{"X(-15,0)", "C(-15,10)", "L(-25,10)", "L(-25,0)"}));
}

// Rounding (10,0) makes the point before it an arc start and the picked point its corner;
// CornerVertex turns both back into lines.
TEST_F(VertexWindow, RoundACornerStraightenItAndUndo) {
    object* sq = square();
    type_line("RoundVertex");
    pick(at(10, 0));
    EXPECT_EQ(points(sq), (Strings{"X(0,0)", "C(10,0)", "L(10,10)", "L(0,10)"}));
    type_line("CornerVertex");
    pick(at(10, 0));
    EXPECT_EQ(points(sq), (Strings{"L(0,0)", "L(10,0)", "L(10,10)", "L(0,10)"}));
    // Undo takes back only CornerVertex, so the rounded corner returns.
    undo();
    EXPECT_EQ(points(objects().at(0)), (Strings{"X(0,0)", "C(10,0)", "L(10,10)", "L(0,10)"}));
}

TEST_F(VertexWindow, DeleteASegmentOfAClosedAndOfAnOpenOutline) {
    square();
    outline({{'L', -25, 0}, {'L', -15, 0}, {'L', -15, 10}, {'O', -25, 10}});
    type_line("DeleteSegment");
    // Picking (10,5) removes the right side of the closed square: it opens, starting at (10,10)
    // and ending with an open point at (10,0).
    pick(at(10, 5));
    auto all = objects();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(points(all[0]), (Strings{"L(10,10)", "L(0,10)", "L(0,0)", "O(10,0)"}));
    undo();
    EXPECT_EQ(points(objects().at(0)), (Strings{"L(0,0)", "L(10,0)", "L(10,10)", "L(0,10)"}));

    type_line("DeleteSegment");
    // Removing the middle segment of an open outline leaves two open pieces, so the drawing holds
    // three objects.
    pick(at(-15, 5));
    all = objects();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(points(all[1]), (Strings{"L(-25,0)", "O(-15,0)"}));
    EXPECT_EQ(points(all[2]), (Strings{"L(-15,10)", "O(-25,10)"}));
    undo();
    all = objects();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(points(all[1]), (Strings{"L(-25,0)", "L(-15,0)", "L(-15,10)", "O(-25,10)"}));
}

TEST_F(VertexWindow, NotchAPointWithEachType) {
    square();
    // Choices 1 to 5 are stored as the notch value itself; choice 6 clears the notch.
    for (int choice = 1; choice <= 6; ++choice) {
        dialogs.list_answers = {choice};
        type_line("Notch");
        pick(at(10, 0));
        EXPECT_EQ(dialogs.last_list_items.size(), 6u);
        EXPECT_EQ(objects().at(0)->first_point()->next->data->get_notch(), choice == 6 ? kNotchNone : choice);
    }
    // Undo takes back only the sixth pass, leaving what choice 5 set.
    undo();
    EXPECT_EQ(objects().at(0)->first_point()->next->data->get_notch(), kNotchButtonhole) << "the last change undone";
}

TEST_F(VertexWindow, SetATwoSegmentSectionToAnExactLength) {
    // Two halves of sqrt(50) ≈ 7.07 each; for 20 each must be 10, so the apex rises from 5 to
    // sqrt(100 - 25) = 8.66 while the ends stay put.
    object* o = outline({{'L', 0, 0}, {'L', 5, 5}, {'O', 10, 0}});
    dialogs.field_answers = {Strings{"20"}};
    type_line("Dist");
    pick_run(at(0, 0), at(10, 0));
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_EQ(dialogs.last_form.caption, "Section Length");
    EXPECT_EQ(points(o), (Strings{"L(0,0)", "L(5,8.66025)", "O(10,0)"})) << "scaled by sqrt(3) about (5, 0)";
    undo();
    EXPECT_EQ(points(o), (Strings{"L(0,0)", "L(5,5)", "O(10,0)"}));
}

TEST_F(VertexWindow, GradeIntoThreeSizesThenASeamAllowanceThroughTheDialog) {
    object* sq = square();
    sq->first_point()->data->new_arrow(0, 0, "A", program->reporter);
    sq->first_point()->next->next->data->new_arrow(0.5, 0.5, "B", program->reporter);
    // Both answers fill the one Grading info form, queued before Grade asks.
    dialogs.field_answers = {Strings{"3", "1"}};
    type_line("Grade");
    pick(at(10, 5));
    EXPECT_EQ(dialogs.last_form.caption, "Grading info");
    auto all = objects();
    ASSERT_EQ(all.size(), 4u);
    // Arrow B moves (10,10) by 0.5 each way, and size 3 takes it to 10 + 3 × 0.5 = 11.5.
    EXPECT_EQ(points(all[2]), (Strings{"L(0,0)", "L(11.5,0)", "L(11.5,11.5)", "L(0,11.5)"})) << "size 3";
    EXPECT_EQ(all[2]->data()->layer(), 3);
    // The graded copies come first and the original outline stays last.
    EXPECT_EQ(all[3], sq);

    // The real dialog: a width typed, Done/Closed chosen, OK.
    bool answered = false;
    // A zero timer fires inside the dialog's own modal loop, which is why the dialog can be found
    // as the active modal widget and answered there.
    QTimer::singleShot(0, [&] {
        auto* v = dynamic_cast<SeamAllowanceDialogView*>(QApplication::activeModalWidget());
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->windowTitle(), "Seam Allowance");
        v->distance()->setText("0.5");
        v->radio(SeamAllowanceForm::kDoneClosed)->click();
        EXPECT_TRUE(v->picture(SeamAllowanceForm::kClosedImage)->isVisible());
        EXPECT_FALSE(v->picture(SeamAllowanceForm::kDoneImage)->isVisible());
        v->ok_button()->click();
        answered = true;
    });
    type_line("SeamAllowance");
    click(at(0, 0));
    key(Qt::Key_Escape);
    click(at(10, 10));
    key(Qt::Key_Escape);
    mouse(QEvent::MouseMove, pixel(at(10, 10)) + QPoint(1, 0), Qt::NoButton);
    EXPECT_TRUE(answered);
    EXPECT_EQ(current_command(ctx()), nullptr);
    all = objects();
    ASSERT_EQ(all.size(), 5u);
    // A fifth object, the square pushed out by the 0.5 width on every side.
    EXPECT_EQ(points(all[4]), (Strings{"L(10.5,-0.5)", "L(10.5,10.5)", "L(-0.5,10.5)", "L(-0.5,-0.5)"}));
    EXPECT_EQ(state().offset_distance.inches, 0.5);
    undo();
    // Undo removes only the allowance and leaves the three sizes.
    EXPECT_EQ(objects().size(), 4u);
}

TEST_F(VertexWindow, TheSeamDialogsPicturesAndDoubleClick) {
    // The view is driven alone, without the program, so its defaults and the form it edits can be
    // checked directly.
    SeamAllowanceForm form;
    form.distance = "1";
    SeamAllowanceDialogView v(form);
    v.show();
    EXPECT_EQ(v.distance()->objectName(), "Distance");
    EXPECT_TRUE(v.radio(SeamAllowanceForm::kContinue)->isChecked()) << "Continue by default";
    EXPECT_TRUE(v.picture(SeamAllowanceForm::kDoneImage)->isVisible());
    v.radio(SeamAllowanceForm::kDoneOpen)->click();
    EXPECT_TRUE(v.picture(SeamAllowanceForm::kOpenImage)->isVisible());
    EXPECT_FALSE(v.picture(SeamAllowanceForm::kDoneImage)->isVisible());
    EXPECT_EQ(form.option(), SeamAllowanceForm::kDoneOpen);
    v.distance()->setText("2");
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(v.picture(SeamAllowanceForm::kOpenImage), &dbl);
    // The distance typed after the radio choice reaches the form.
    EXPECT_EQ(v.result(), QDialog::Accepted) << "a double click on the picture is OK";
    EXPECT_EQ(form.distance, "2");
}

}  // namespace
}  // namespace kes
