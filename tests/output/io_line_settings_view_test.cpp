/*
 * Tests the Qt dialog over the IoLine plotter settings form. The port is made to fail opening, so
 * enqueued plot files stay paused in the queue. The dialog then shows the queue and the form's
 * fields, and it lets entries be deleted without removing their files. It keeps OK disabled and
 * refuses a mode change while plots wait, and it writes the fields into the settings on accept
 * only once the queue is empty and the frame size is valid.
 */
#include "output/io_line_settings_form_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>

#include "output_fixture.h"
#include "platform/text_file.h"

namespace kes::testing {
namespace {

TEST(IoLineSettingsView, ShowsTheFormAndTakesItsFieldsOnOk) {
    int argc = 0;
    // Widgets need a QApplication before any of them is made.
    QApplication app(argc, nullptr);
    OutputRoot r;
    TestDir dir;
    FakePlotPort port;
    port.fail_open = true;  // the queue stays as it is
    FakePlotLine line(port);
    TIoLineSettingsForm form(r.root.state, r.root.output, r.reporter, line);
    const auto a = dir.path / "a.plt", b = dir.path / "b.plt";
    write_file_atomic(a, "a");
    write_file_atomic(b, "b");
    form.EnqueuePlotFile(a);
    form.EnqueuePlotFile(b);
    // The queue pauses after the failed open; the dialog reads it only after that.
    ASSERT_TRUE(pump_until([&] { return form.QueList.paused(); }));

    form.FormShow();
    IoLineSettingsDialog dialog(form);
    EXPECT_EQ(dialog.windowTitle(), "IoLine Plotter Settings");
    ASSERT_EQ(dialog.queue_list()->count(), 2);
    EXPECT_EQ(dialog.queue_list()->item(1)->text().toStdString(), b.string());
    EXPECT_EQ(dialog.frame_x()->text(), "46");
    EXPECT_FALSE(dialog.ok_button()->isEnabled()) << "settings wait for the queue";
    // The first com option is the one checked.
    EXPECT_EQ(dialog.com_group()->checkedId(), 0);

    // Delete the selected second entry: its file stays.
    dialog.queue_list()->item(1)->setSelected(true);
    dialog.delete_button()->click();
    // The list count is only read back after a refresh.
    dialog.refresh_queue();
    EXPECT_EQ(dialog.queue_list()->count(), 1);
    EXPECT_TRUE(std::filesystem::exists(b));

    // HPGL 2 chosen while a plot waits: OK, Enter and accept are all refused.
    dialog.mode_group()->button(1)->setChecked(true);
    EXPECT_FALSE(dialog.ok_button()->isEnabled());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Neither Enter nor a direct accept may store the mode while a plot is queued.
    QApplication::sendEvent(&dialog, &enter);
    dialog.accept();
    EXPECT_EQ(r.root.state.settings.hpgl2, 0) << "the queued plot and the next one agree";

    dialog.queue_list()->item(0)->setSelected(true);
    dialog.delete_button()->click();
    dialog.refresh_queue();
    EXPECT_TRUE(dialog.ok_button()->isEnabled()) << "the queue is empty";
    // A zero frame height is rejected with the frame size error and nothing is stored.
    dialog.frame_y()->setText("0");
    dialog.accept();
    EXPECT_EQ(r.errors().back(), frame_size_error());
    dialog.frame_y()->setText("72");
    // With the queue empty, the same mode change now goes through, together with the new frame
    // height and the current printer choice.
    dialog.mode_group()->button(1)->setChecked(true);
    dialog.current_printer()->setChecked(true);
    dialog.accept();
    EXPECT_DOUBLE_EQ(r.root.state.settings.com_page_size_y, 72);
    EXPECT_EQ(r.root.state.settings.hpgl2, 1);
    EXPECT_TRUE(r.root.output.plotter_output);
    EXPECT_TRUE(std::filesystem::exists(a)) << "a deleted entry keeps its file";
}

TEST(IoLineSettingsView, DeleteFollowsTheSelectionWithoutAMouseMove) {
    int argc = 0;
    QApplication app(argc, nullptr);
    OutputRoot r;
    TestDir dir;
    FakePlotPort port;
    port.fail_open = true;
    FakePlotLine line(port);
    TIoLineSettingsForm form(r.root.state, r.root.output, r.reporter, line);
    for (const char* name : {"a.plt", "b.plt"}) {
        write_file_atomic(dir.path / name, "x");
        form.EnqueuePlotFile(dir.path / name);
    }
    ASSERT_TRUE(pump_until([&] { return form.QueList.paused(); }));
    form.FormShow();
    IoLineSettingsDialog dialog(form);
    QListWidget* list = dialog.queue_list();
    // A move over the list with nothing selected disables Delete.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    EXPECT_FALSE(dialog.delete_button()->isEnabled());
    // A selection by click or keyboard, no move after it.
    list->setCurrentRow(1);
    EXPECT_TRUE(dialog.delete_button()->isEnabled());
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(1)->isSelected());
    list->clearSelection();
    EXPECT_FALSE(dialog.delete_button()->isEnabled());
    // Hides the form again so the test ends with it closed.
    form.FormHide();
}

}  // namespace
}  // namespace kes::testing
