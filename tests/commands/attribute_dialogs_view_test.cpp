// The Qt forms of the attribute dialogs under the offscreen platform.
#include "commands/attribute_dialogs_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "render/form_graphics.h"

namespace kes {
namespace {

// Each test gets its own QApplication built from a one-entry argv. argc, name and argv are
// declared before app so they are set up first, and they live as long as it does, because
// QApplication keeps references to them.
struct AttributeViews : ::testing::Test {
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};

    // Sends one synthetic left-button event at the widget's centre straight to the widget with
    // sendEvent, so no event loop has to run. A release reports no buttons still held, as a real
    // release does.
    static void mouse(QWidget* w, QEvent::Type type) {
        QPointF at = QRectF(w->rect()).center();
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void click(QWidget* w) {
        mouse(w, QEvent::MouseButtonPress);
        mouse(w, QEvent::MouseButtonRelease);
    }
    // Sends press, release and then the double-click event, which is the order Qt delivers for a
    // real double click.
    static void double_click(QWidget* w) {
        click(w);
        mouse(w, QEvent::MouseButtonDblClick);
    }
    // Dark pixels inside the cell's frame.
    static int ink(QWidget* w) {
        // Renders the widget off screen and skips a 2-pixel border. A pixel counts as ink when its
        // gray level is below 128 of 255.
        QImage img = w->grab().toImage();
        int n = 0;
        for (int y = 2; y < img.height() - 2; ++y)
            for (int x = 2; x < img.width() - 2; ++x)
                if (qGray(img.pixel(x, y)) < 128) ++n;
        return n;
    }
};

// The object name Panel23 belongs to cell 9. Panel 0 shows the colour passed last to the form,
// palette_colour(15), not a palette entry of its own.
TEST_F(AttributeViews, ColourGridShowsThePaletteAndAClickChooses) {
    ChooserForm form(ChooserKind::colour, 2, 0, palette_colour(15));
    ChooserDialogView v(form);
    v.show();
    QApplication::processEvents();
    EXPECT_EQ(v.windowTitle(), "Color");
    AttributeCell* panel = v.findChild<AttributeCell*>("Panel23");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel, v.cell(9));
    QImage grid = v.grab().toImage();
    QPoint centre = panel->mapTo(&v, panel->rect().center());
    // Only the low 24 RGB bits are compared, so an alpha difference between the grab and the
    // converted colour cannot fail the check.
    EXPECT_EQ(grid.pixel(centre) & 0xFFFFFF, colorref_to_argb(palette_colour(9)) & 0xFFFFFF);
    QPoint zero = v.cell(0)->mapTo(&v, v.cell(0)->rect().center());
    EXPECT_EQ(grid.pixel(zero) & 0xFFFFFF, colorref_to_argb(palette_colour(15)) & 0xFFFFFF)
        << "panel 0 shows the layer's colour";
    click(panel);
    EXPECT_EQ(form.chosen(), 9);
    v.ok_button()->click();
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(form.chosen(), 9);
}

TEST_F(AttributeViews, DoubleClickAcceptsAndCancelRejects) {
    ChooserForm form(ChooserKind::colour, 2, 0, 0);
    ChooserDialogView v(form);
    v.show();
    // The double click on Panel41 accepts the dialog without OK, and the choice it records is 3.
    double_click(v.findChild<AttributeCell*>("Panel41"));
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(form.chosen(), 3);

    ChooserForm other(ChooserKind::line, 1, palette_colour(14), 0);
    ChooserDialogView w(other);
    w.show();
    // A choice made by a click is still followed by Rejected when the dialog is cancelled.
    click(w.cell(4));
    w.cancel_button()->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(AttributeViews, PatternAndLineCellsChooseTheirValues) {
    struct Case {
        ChooserKind kind;
        const char* caption;
        const char* cell;
        int value;
    };
    // Each case pairs a cell's object name with the value it must choose. PaintBox6 gives 5 and
    // PaintBox2 gives 0, so the number in a name is not the value.
    const Case cases[] = {
        {ChooserKind::pattern, "Fill Pattern", "PaintBox6", 5},
        {ChooserKind::pattern, "Fill Pattern", "PaintBox2", 0},
        {ChooserKind::line, "Line Type", "Line3", 2},
    };
    for (const Case& c : cases) {
        ChooserForm form(c.kind, 1, palette_colour(14), 0);
        ChooserDialogView v(form);
        v.show();
        QApplication::processEvents();
        EXPECT_EQ(v.windowTitle(), c.caption);
        auto* cell = v.findChild<AttributeCell*>(c.cell);
        ASSERT_NE(cell, nullptr) << c.cell;
        click(cell);
        v.ok_button()->click();
        EXPECT_EQ(v.result(), QDialog::Accepted);
        EXPECT_EQ(form.chosen(), c.value) << c.cell;
    }
    // A clear cell is the window colour only; a solid one is the drawing colour.
    ChooserForm form(ChooserKind::pattern, 0, palette_colour(14), 0);
    ChooserDialogView v(form);
    v.show();
    QApplication::processEvents();
    QImage clear = v.findChild<AttributeCell*>("PaintBox2")->grab().toImage();
    QImage solid = v.findChild<AttributeCell*>("PaintBox1")->grab().toImage();
    // Only pixel (10,10) is sampled. Its RGB must be 0 in the clear cell and the drawing colour in
    // the solid one.
    EXPECT_EQ(clear.pixel(10, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(solid.pixel(10, 10) & 0xFFFFFF, colorref_to_argb(palette_colour(14)) & 0xFFFFFF);
}

TEST_F(AttributeViews, LayerDialogRowsScrollAndEdit) {
    RecordingReporter reporter;
    ProgramState state{reporter};
    reset_layers(state);
    state.current_layer = 3;
    LayerEditSession session(state, reporter);
    LayerDialogView v(session);
    v.show();
    QApplication::processEvents();
    EXPECT_EQ(v.windowTitle(), "Set/Edit Layers");
    // Row r shows layer r−1 plus the scroll position, so current layer 3 is marked in row 4. After
    // scrolling to 15, the rows map like this: on_cell(9) is layer 23, button 8 is layer 22,
    // current_cell(2) is layer 16 and name_edit(3) is layer 17.
    EXPECT_GT(ink(v.current_cell(4)), 0) << "\" * \" in the current layer's row";
    EXPECT_EQ(ink(v.current_cell(1)), 0);
    EXPECT_EQ(v.name_edit(1)->text(), "Layer0");

    // The edit in row 2 (layer 1) must be written to the state before scrolling refills the rows,
    // or the new name is lost.
    v.name_edit(2)->setText("Front");
    v.scroll_bar()->setValue(15);
    EXPECT_EQ(state.global.layers[1].name, "Front") << "stored on scroll";
    EXPECT_EQ(v.name_edit(1)->text(), "Layer15");
    EXPECT_EQ(ink(v.current_cell(4)), 0);
    click(v.on_cell(9));
    EXPECT_EQ(state.global.layers[23].on, 0);
    state.global.layers[22].cut_ratio = 9;
    // Up from 9 gives 1 and down from 1 gives 9, so the cut ratio wraps within 1 to 9.
    v.up_button(8)->click();
    EXPECT_EQ(state.global.layers[22].cut_ratio, 1);
    v.down_button(8)->click();
    EXPECT_EQ(state.global.layers[22].cut_ratio, 9);
    click(v.current_cell(2));
    EXPECT_EQ(state.current_layer, 16);
    v.name_edit(3)->setText("Cuff");
    v.ok_button()->click();
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(state.global.layers[17].name, "Cuff") << "stored on OK";

    // Reset asks a yes/no question, answered yes here. It restores default names and turns layer
    // 23 back on, while the rows stay scrolled at 15.
    reporter.yes_no_answers = {true};
    v.reset_button()->click();
    EXPECT_EQ(v.name_edit(3)->text(), "Layer17");
    EXPECT_EQ(state.global.layers[23].on, 1);
}

TEST_F(AttributeViews, BlockDialogInBothForms) {
    BlockDialogForm form(BlockDialogForm::Kind::symbol);
    form.add("Button");
    form.add("Zip");
    form.text = "Start";
    BlockDialogView v(form);
    v.show();
    QApplication::processEvents();
    EXPECT_EQ(v.windowTitle(), "Select a Symbol");
    EXPECT_EQ(v.findChild<QLabel*>("List")->text(), "Symbol List");
    EXPECT_EQ(v.findChild<QLabel*>("New")->text(), "New Symbol");
    EXPECT_EQ(v.text_box()->text(), "Start");
    QListWidget* list = v.list_box();
    // The item rectangle is in viewport coordinates, so the press and release go to the viewport,
    // which handles the list's mouse input.
    QRect r = list->visualItemRect(list->item(1));
    QPointF at = QRectF(r).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QApplication::sendEvent(list->viewport(), &release);
    EXPECT_EQ(v.text_box()->text(), "Zip") << "a click copies the item into the edit";
    v.text_box()->setText("Zipper");
    v.ok_button()->click();
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(form.text, "Zipper");

    BlockDialogForm group(BlockDialogForm::Kind::group);
    // The view is never shown, so the title and labels must already be set when it is constructed.
    BlockDialogView g(group);
    EXPECT_EQ(g.windowTitle(), "Group");
    EXPECT_EQ(g.findChild<QLabel*>("List")->text(), "Add to Group");
    EXPECT_EQ(g.findChild<QLabel*>("New")->text(), "New Group");
}

}  // namespace
}  // namespace kes
