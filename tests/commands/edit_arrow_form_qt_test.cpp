// The edit-arrows form under the offscreen platform.
#include "commands/edit_arrow_form_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"

namespace kes {
namespace {

// The state is in inches with arrow edit mode 1, and the arrow named "Waist" gets one value set at
// index 0 before each form is built.
struct ArrowForm : ::testing::Test {
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
    RecordingReporter reporter;
    ProgramState state{reporter};
    arrow_point arrow;
    ArrowForm() {
        state.settings.units = kUnitsDecimalInches;
        state.settings.edit_arrow_mode = 1;
        arrow.set_name("Waist", reporter);
        arrow.set(0, 1.0, 2.0);
    }
    // selectAll makes the first key replace the cell's text. The keys go straight to the editor,
    // which keeps the focus, so no editing-finished signal fires before OK.
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
        }
    }
    // Only a press is sent, with no release, at the widget's centre in both local and global
    // coordinates.
    static void press(QWidget* w) {
        QPointF at = QRectF(w->rect()).center();
        QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(ArrowForm, ATypedValueIsInTheArrowAfterOk) {
    EditArrowModel model(arrow, state, reporter);
    TEditArrowForm form(model);
    EXPECT_EQ(form.windowTitle(), "Edit Grading Arrows");
    EXPECT_EQ(form.x_label()->text(), "dX");
    EXPECT_EQ(form.mode_list()->currentText(), "X-Y");
    EXPECT_EQ(form.unit_list()->count(), 6);
    EXPECT_EQ(form.name_edit()->text(), "Waist");
    EXPECT_EQ(form.row(0).x->text(), "1.00");
    EXPECT_EQ(form.row(0).brk->text(), "B");
    // An empty row shows a single space.
    EXPECT_EQ(form.row(4).x->text(), " ");

    // Typed and confirmed with OK while the cell still has the focus.
    type(form.row(4).x, "0.75");
    form.name_edit()->setText("Hip");
    form.ok_button()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(arrow.is_break(4));
    EXPECT_DOUBLE_EQ(arrow.get_dx(4), 0.75);
    EXPECT_EQ(arrow.name(), "Hip");
}

TEST_F(ArrowForm, RowsFollowTheScrollBarNudgesAndBreaks) {
    EditArrowModel model(arrow, state, reporter);
    TEditArrowForm form(model);
    form.scroll_bar()->setValue(form.scroll_bar()->maximum());
    // At the maximum of 15, visible row 8 shows entry 23 (15 + 8), so its layer label is layer
    // 23's name.
    EXPECT_EQ(form.scroll_bar()->maximum(), 15);
    EXPECT_EQ(model.row(8).size, 23);
    EXPECT_EQ(form.row(8).layer->text().toStdString(), state.global.layers[23].name);
    form.scroll_bar()->setValue(0);
    // The up nudge changes both the stored dx and the shown text. Pressing the break label then
    // toggles "B" to blank and clears the break.
    form.row(2).x_up->click();
    EXPECT_DOUBLE_EQ(arrow.get_dx(2), 2.0);
    EXPECT_EQ(form.row(2).x->text(), "2.00");
    EXPECT_EQ(form.row(2).brk->text(), "B");
    press(form.row(2).brk);
    EXPECT_EQ(form.row(2).brk->text(), " ");
    EXPECT_FALSE(arrow.is_break(2));

    // Relative mode shows the base row in aqua.
    form.mode_list()->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the form's
    // mode handler.
    emit form.mode_list()->activated(3);
    EXPECT_EQ(form.x_label()->text(), "dX");
    // Pressing row 5's layer label sets it as the base layer, and only that row's cell turns aqua
    // (0,255,255).
    press(form.row(5).layer);
    EXPECT_EQ(state.settings.arrow_about_layer, 5);
    EXPECT_EQ(form.row(5).x->palette().color(QPalette::Base), QColor(0, 255, 255));
    EXPECT_NE(form.row(4).x->palette().color(QPalette::Base), QColor(0, 255, 255));

    form.cancel_button()->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace kes
