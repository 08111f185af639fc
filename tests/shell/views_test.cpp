// Light checks of the Qt views under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/qt_dialogs.h"
#include "shell/context.h"
#include "shell/dialogs.h"
#include "shell/prompt_pane.h"
#include "shell/prompt_pane_view.h"
#include "shell/status_boxes.h"
#include "shell/status_pane_view.h"

namespace kes {
namespace {

// Each test builds its own QApplication from a one-entry argv. Qt keeps a reference to argc and
// the argv pointers, so they are members that outlive the app, declared ahead of it so they are
// set before it is constructed.
struct QtFixture : ::testing::Test {
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
};

TEST_F(QtFixture, FieldsDialogPlacesAndReadsItsFields) {
    // The pixel positions checked below (second edit left 169, third edit top 89, OK top 130) are
    // what win_type_layout gives for these three fields, so a change to that layout shows here.
    FieldForm form = win_type_layout("Offset", parse_field_list("%fDistance:%fDistance:%sName:"));
    // A proposal set before construction is what the first edit shows; store later copies each
    // edit's text back into form.fields by index.
    form.fields[0].text = "1.5";
    QtFieldsDialog d(form);
    EXPECT_EQ(d.windowTitle(), "Offset");
    EXPECT_EQ(d.label(2)->text(), "Name:");
    EXPECT_TRUE(d.label(0)->font().bold());
    EXPECT_EQ(d.edit(1)->geometry().left(), 169);
    EXPECT_EQ(d.edit(2)->geometry().top(), 89);
    EXPECT_EQ(d.ok_button()->geometry().top(), 130);
    EXPECT_EQ(d.edit(0)->text(), "1.5");
    d.edit(2)->setText("Front");
    d.store(form);
    EXPECT_EQ(form.fields[2].text, "Front");
}

TEST_F(QtFixture, FieldsDialogOpensReadyToTypeOverItsProposals) {
    FieldForm form = win_type_layout("Enter Text Info", parse_field_list("%30sText:%sDescript:%fAngle:"));
    form.fields[0].text = "Temp";
    form.fields[1].text = "Unnamed Grading Chart";
    QtFieldsDialog d(form);
    d.show();
    d.activateWindow();
    // Showing, activating and draining events lets focus settle on the first edit before any check
    // reads QApplication::focusWidget.
    QApplication::processEvents();
    // Sends one key press to the focused widget and drains events. A tab string becomes
    // Qt::Key_Tab; other text goes with key code 0 and only its text. The ASSERT returns from the
    // lambda alone, not from the test.
    auto type = [](QString t) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QKeyEvent press(QEvent::KeyPress, t == "\t" ? Qt::Key_Tab : 0, Qt::NoModifier, t);
        QApplication::sendEvent(to, &press);
        QApplication::processEvents();
    };
    EXPECT_EQ(QApplication::focusWidget(), d.edit(0));
    EXPECT_EQ(d.edit(0)->selectedText(), "Temp");
    for (int i : {1, 2}) EXPECT_EQ(d.edit(i)->cursorPosition(), 0) << "field " << i << " shows its start";
    type("A");
    EXPECT_EQ(d.edit(0)->text(), "A") << "typing replaces the proposal";
    // Tab moves focus to the next edit, which selects its whole proposal, so typing there would
    // replace it too.
    type("\t");
    ASSERT_EQ(QApplication::focusWidget(), d.edit(1));
    EXPECT_EQ(d.edit(1)->selectedText(), "Unnamed Grading Chart");
    EXPECT_EQ(d.edit(1)->cursorPosition(), 0) << "a long text still shows its start";
}

TEST_F(QtFixture, ListDialogAnswersTheSelectedItem) {
    QtListDialog d("Units", {"Inches", "Meters", "Centimeters"});
    // chosen answers a 1-based row: selecting list item 1, the second row, answers 2; an empty
    // list answers 0; a value in force of 3 opens on row 3, and 4 on a one-item list falls back to
    // row 1.
    EXPECT_EQ(d.chosen(), 1) << "opens on its first row";
    d.list()->item(1)->setSelected(true);
    EXPECT_EQ(d.chosen(), 2);
    EXPECT_EQ(QtListDialog("Empty", {}).chosen(), 0);
    EXPECT_EQ(QtListDialog("Units", {"Inches", "Meters", "Centimeters"}, 3).chosen(), 3) << "opens on the value in force";
    EXPECT_EQ(QtListDialog("Units", {"Inches"}, 4).chosen(), 1) << "a value past the end opens on the first row";
}

// Every list (Notch Type, Units, the libraries) comes through this one dialog: the row it
// shows as current is the one Enter and OK take; Cancel and Esc answer none.
TEST_F(QtFixture, ListDialogTakesEnterAndOkOnItsCurrentRow) {
    QWidget parent;
    QtDialogs dialogs(&parent);
    // One scripted session: keys for the list, which button to click, the expected answer, and the
    // value in force (0 opens on the first row).
    struct Case {
        const char* what;
        std::vector<int> keys;
        bool ok_button, cancel_button;
        int want;
        int current = 0;
    } cases[] = {
        {"Enter", {Qt::Key_Return}, false, false, 1},
        {"keypad Enter", {Qt::Key_Enter}, false, false, 1},
        {"OK", {}, true, false, 1},
        {"Down, Enter", {Qt::Key_Down, Qt::Key_Return}, false, false, 2},
        {"Esc", {Qt::Key_Escape}, false, false, 0},
        {"Cancel", {}, false, true, 0},
        {"Enter on the value in force", {Qt::Key_Return}, false, false, 3, 3},
        {"Up, Enter from the value in force", {Qt::Key_Up, Qt::Key_Return}, false, false, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool seen = false;
        // choose_from_list shows the dialog modally and returns only once it closes, so the checks
        // go on a zero-delay timer that fires inside that modal loop. The by-reference captures
        // hold because the loop ends before this iteration does.
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<QtListDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            d->activateWindow();
            QApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), d->list());
            for (int k : c.keys) {
                QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
                QApplication::sendEvent(d->list(), &press);
            }
            // Buttons are told apart by text with the mnemonic '&' removed; every button that is
            // not OK counts as Cancel.
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                const bool is_ok = b->text().remove('&') == "OK";
                if ((c.ok_button && is_ok) || (c.cancel_button && !is_ok)) b->click();
            }
            if (d->isVisible()) d->reject();  // never hang the test
        });
        EXPECT_EQ(dialogs.choose_from_list("Notch Type", {"Triangle", "Tab", "Slit"}, c.current), c.want);
        EXPECT_TRUE(seen);
    }
}

TEST_F(QtFixture, FileFiltersCoverBothCases) {
    // The text alternates description and pattern, split on '|'. Each pair gives one filter
    // listing the pattern in both cases, so "*.CHR" becomes "(*.CHR *.chr)", while "*.*" becomes
    // "*".
    QStringList f = qt_file_filters("Font File (*.chr)|*.CHR|All files (*.*)|*.*");
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0], "Font File (*.chr) (*.CHR *.chr)");
    EXPECT_EQ(f[1], "All files (*.*) (*)");
}

TEST_F(QtFixture, PromptPaneViewPaintsThreeLines) {
    PromptPane pane;
    PromptPaneView view(pane);
    view.resize(400, PromptPaneView::kPaneHeight);
    pane.show("Command:");
    QImage img(400, PromptPaneView::kPaneHeight, QImage::Format_RGB32);
    view.render(&img);
    // The top-right pixel is the blue background; the scan below looks for a light pixel in the
    // left 100 columns of rows 34 to 50.
    EXPECT_EQ(img.pixelColor(399, 0), QColor(0, 0, 255));
    bool white = false;
    for (int x = 0; x < 100 && !white; ++x)
        for (int y = 34; y < 51 && !white; ++y) white = img.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(white) << "the newest line is written in the bottom row";
}

TEST_F(QtFixture, PromptPaneLinesKeepTheirDescendersAndUnderscores) {
    PromptPane pane;
    PromptPaneView view(pane);
    // Only the width is set: the height stays the view's own, which must hold three lines of
    // line_height each.
    view.resize(400, view.height());
    for (int i = 0; i < 3; ++i) pane.show("No_name");
    const QFontMetrics m = view.fontMetrics();
    const int step = view.line_height();
    EXPECT_GE(step, m.lineSpacing());
    EXPECT_GE(view.height(), 3 * step) << "three whole lines";
    QImage img(400, view.height(), QImage::Format_RGB32);
    view.render(&img);
    // Under each line's baseline, where only the underscore's ink is.
    const int x0 = m.horizontalAdvance("No"), x1 = m.horizontalAdvance("No_");
    // The columns from the advance of "No" to that of "No_" hold only the underscore. Row r is
    // scanned from its baseline, r*step plus the ascent, to the next row's start, so ink there
    // means nothing below the baseline was clipped.
    for (int row = 0; row < 3; ++row) {
        bool ink = false;
        for (int y = row * step + m.ascent(); y < (row + 1) * step && !ink; ++y)
            for (int x = x0; x < x1 && !ink; ++x) ink = img.pixelColor(x, y).lightness() > 128;
        EXPECT_TRUE(ink) << "the underscore of row " << row;
    }
}

TEST_F(QtFixture, StatusPaneViewPaintsBoxes) {
    RecordingReporter r;
    ShellContext ctx(r);
    StatusSource src;
    StatusPane pane(ctx, src);
    pane.create_boxes(false);
    StatusPaneView view(pane);
    view.resize(700, StatusPaneView::kPaneHeight);
    QImage img(700, StatusPaneView::kPaneHeight, QImage::Format_RGB32);
    view.render(&img);
    // Rendering at width 700 lays the boxes out, so box 6 ends at the view's right edge.
    EXPECT_EQ(pane.boxes()[6]->rect.right, 700);
    EXPECT_EQ(img.pixelColor(100, 5), QColor(128, 128, 128)) << "gray frame";
    EXPECT_EQ(img.pixelColor(150, 8), QColor(255, 255, 255)) << "the colour box in the palette colour";
    EXPECT_EQ(pane.boxes()[0]->last_text, "Draw Mode");
}

}  // namespace
}  // namespace kes
