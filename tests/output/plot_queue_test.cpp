/*
 * Checks the plotter queue owned by the serial line settings form. Files are enqueued on the main
 * thread and sent one after another by FakePlotLine's thread through FakePlotPort. A frame advance
 * separates them, and each file is deleted once sent. Tests use pump_until to run posted
 * main-thread work until the queue empties or pauses. They then compare the bytes the port
 * recorded, its open, close and flush counts, the reported errors and which files remain. A port
 * that will not open or stops taking bytes pauses the queue and keeps its files. The form's OK
 * button stays disabled while entries wait.
 */
#include "output/plot_queue.h"

#include <gtest/gtest.h>

#include "output/io_line_settings.h"
#include "output_fixture.h"
#include "platform/text_file.h"

namespace kes::testing {
namespace {

struct PlotQueueTest : ::testing::Test, OutputRoot {
    TestDir dir;
    FakePlotPort port;
    FakePlotLine line{port};
    TIoLineSettingsForm form{root.state, root.output, reporter, line};
    // A reference into the form, so the Delete and OK buttons act on this same queue.
    PlotQueue& queue = form.QueList;

    std::filesystem::path plot_file(const std::string& name, const std::string& bytes) {
        std::filesystem::path p = dir.path / name;
        write_file_atomic(p, bytes);
        return p;
    }
    // Used after a pause so the sending thread has finished before its counts and files are read.
    bool idle() { return pump_until([this] { return !queue.sending(); }); }
};

TEST_F(PlotQueueTest, TwoFilesGoOutWithAFrameAdvanceBetween) {
    // For setting 2 the port is expected to receive port number 3.
    root.state.settings.printer_com_port = 2;
    // The second file holds a NUL and other non-text bytes. It is built with an explicit length of
    // 7 so the NUL is not cut off, and the port must receive these bytes unchanged.
    const std::string one = "IN;SP1IW0,0,10,10;\r\nPU10,0;\r\n", two = std::string("\0\x1b\xff two", 7);
    auto f1 = plot_file("a.plt", one), f2 = plot_file("b.plt", two);
    form.EnqueuePlotFile(f1);
    form.EnqueuePlotFile(f2);
    EXPECT_FALSE(form.OkButtonEnabled) << "settings wait for the queue";
    EXPECT_TRUE(form.DeleteButtonEnabled);
    ASSERT_TRUE(pump_until([&] { return queue.empty(); }));
    // Exactly one FR; goes between the two files and none after the last.
    EXPECT_EQ(port.sent(), one + "FR;" + two);
    EXPECT_FALSE(std::filesystem::exists(f1));
    EXPECT_FALSE(std::filesystem::exists(f2));
    // Each file opens and closes the port once.
    EXPECT_EQ(port.opens, 2);
    EXPECT_EQ(port.closes, 2);
    EXPECT_EQ(port.port_number, 3);
    EXPECT_TRUE(form.OkButtonEnabled);
    EXPECT_FALSE(form.DeleteButtonEnabled);
    EXPECT_TRUE(errors().empty());
}

TEST_F(PlotQueueTest, AFileQueuedAfterTheLastByteWentOutStillGetsItsFrameAdvance) {
    const std::string one = "PU0,0;", two = "PU5,5;", three = "PU9,9;";
    auto f1 = plot_file("a.plt", one), f2 = plot_file("b.plt", two);
    form.EnqueuePlotFile(f1);
    // The thread has closed the port before the main thread learns of it.
    while (port.close_count() == 0) std::this_thread::yield();
    // Enqueued after the port has already closed: the queue must still put FR; ahead of this file
    // because a plot went out before it.
    form.EnqueuePlotFile(f2);
    ASSERT_TRUE(pump_until([&] { return queue.empty(); }));
    EXPECT_EQ(port.sent(), one + "FR;" + two);
    // A later plot on an empty queue starts where the last ended, as before.
    form.EnqueuePlotFile(plot_file("c.plt", three));
    ASSERT_TRUE(pump_until([&] { return queue.empty(); }));
    EXPECT_EQ(port.sent(), one + "FR;" + two + three);
}

TEST_F(PlotQueueTest, LowClearToSendWaitsInSteps) {
    // Three low CTS answers, then high. Each low answer is expected to cost one 500 ms wait
    // through the line's wait callback, which FakePlotLine records but sleeps only 1 ms for.
    port.cts_script = {false, false, false};
    auto f = plot_file("a.plt", "PU0,0;");
    form.EnqueuePlotFile(f);
    ASSERT_TRUE(pump_until([&] { return queue.empty(); }));
    EXPECT_EQ(port.sent(), "PU0,0;");
    EXPECT_EQ(line.waits, (std::vector<int>{500, 500, 500}));
}

TEST_F(PlotQueueTest, DeletingTheFileBeingSentFlushesAndStartsTheNext) {
    const std::string big(20000, 'x');
    auto f1 = plot_file("a.plt", big), f2 = plot_file("b.plt", "second"), f3 = plot_file("c.plt", "third");
    // Hold the line after 100 bytes of the first file until Delete has been pressed.
    std::atomic<bool> held{false}, deleted{false};
    // Runs on the sending thread, under the port lock, at the 100th byte. It spins until the main
    // thread has pressed Delete, so the delete falls in the middle of the first file.
    port.on_put = [&](size_t n) {
        if (n != 100) return;
        held = true;
        while (!deleted) std::this_thread::yield();
    };
    form.EnqueuePlotFile(f1);
    form.EnqueuePlotFile(f2);
    form.EnqueuePlotFile(f3);
    ASSERT_TRUE(pump_until([&] { return held.load(); }));
    // Delete the first (being sent) and the third (waiting).
    form.selected = {true, false, true};
    form.DeleteButtonClick();
    deleted = true;
    ASSERT_TRUE(pump_until([&] { return queue.empty(); }));
    // Stopping the file being sent shows as exactly one flush_output call.
    EXPECT_EQ(port.flushes, 1);
    EXPECT_EQ(port.sent(), big.substr(0, 100) + "FR;second") << "the frame still advances";
    EXPECT_FALSE(std::filesystem::exists(f1)) << "the stopped file is deleted";
    EXPECT_FALSE(std::filesystem::exists(f2));
    EXPECT_TRUE(std::filesystem::exists(f3)) << "a removed waiting entry keeps its file";
}

TEST_F(PlotQueueTest, AFailedPortPausesAndSettingsWaitForTheQueue) {
    port.fail_open = true;
    auto f1 = plot_file("a.plt", "one"), f2 = plot_file("b.plt", "two");
    form.EnqueuePlotFile(f1);
    form.EnqueuePlotFile(f2);
    // Pump until paused, then until idle, so the sending thread has returned before opens, errors
    // and files are checked.
    ASSERT_TRUE(pump_until([&] { return queue.paused(); }));
    ASSERT_TRUE(idle());
    // Two files wait, yet there is a single open attempt and a single error: the first failure
    // pauses the queue instead of retrying each entry.
    EXPECT_EQ(errors(), (std::vector<std::string>{"Can not open Com 1"})) << "one message, no burst";
    EXPECT_EQ(port.opens, 1);
    EXPECT_EQ(queue.entries().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(f1));
    EXPECT_FALSE(form.OkButtonEnabled) << "the waiting plots were made for these settings";

    // OK is refused by any route while plots wait: the queued plot is HPGL, so is the next.
    port.fail_open = false;
    // FormShow loads the fields from the settings. Changing the port and mode fields and pressing
    // OK must leave hpgl2 and printer_com_port as stored.
    form.FormShow();
    form.ComPortGroup = 1;
    form.ModeGroup = 1;
    EXPECT_FALSE(form.OkButtonClick());
    EXPECT_EQ(root.state.settings.hpgl2, 0);
    EXPECT_EQ(root.state.settings.printer_com_port, 0);

    // The entries deleted, the settings can change; the next plot goes out on them.
    form.selected = {true, true};
    form.DeleteButtonClick();
    ASSERT_TRUE(queue.empty());
    EXPECT_TRUE(form.OkButtonEnabled);
    // ComPortGroup 1 is expected to reach the port as number 2 on the next plot.
    form.ComPortGroup = 1;
    ASSERT_TRUE(form.OkButtonClick());
    // f2 still exists because a failed open keeps its files, so it can be queued again.
    form.EnqueuePlotFile(f2);
    ASSERT_TRUE(pump_until([&] { return queue.empty(); }));
    EXPECT_EQ(port.sent(), "two");
    EXPECT_EQ(port.port_number, 2);
}

TEST_F(PlotQueueTest, ALineThatGoesAwayIsReportedAndThePlotSentWholeOnceItIsBack) {
    root.state.settings.printer_com_port = 1;
    const std::string one(9000, 'a'), two = "second";
    auto f1 = plot_file("a.plt", one), f2 = plot_file("b.plt", two);
    {
        std::lock_guard l(port.m);
        // Set under the port's mutex because the sending thread reads these fields. From byte 5000
        // on, put_char drops every byte, output_free reports 0 and write_failed reports true.
        port.gone_at = 5000;
    }
    form.EnqueuePlotFile(f1);
    form.EnqueuePlotFile(f2);
    ASSERT_TRUE(pump_until([&] { return queue.paused(); })) << "never a silent wait on a dead line";
    ASSERT_TRUE(idle());
    EXPECT_EQ(errors(), (std::vector<std::string>{"Can not write to Com 2"}));
    EXPECT_EQ(port.close_count(), 1) << "the port is let go";
    EXPECT_EQ(queue.entries().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(f1)) << "the plot is kept";

    // The device is back under the same name: the next plot is the next try, and it
    // opens the port again.
    {
        std::lock_guard l(port.m);
        // Clearing gone brings the device back, and gone_at 0 keeps it from going away again.
        port.gone = false;
        port.gone_at = 0;
    }
    // A new enqueue starts the paused queue again. The first file is then resent from its start,
    // not from byte 5000.
    form.EnqueuePlotFile(plot_file("c.plt", "third"));
    ASSERT_TRUE(pump_until([&] { return queue.empty(); }));
    // The 5000 bytes that got out before the failure stay in what the port saw. Then come the
    // whole first file and the two later files, each with a frame advance before it.
    EXPECT_EQ(port.sent(), one.substr(0, 5000) + one + "FR;" + two + "FR;third");
    // Four opens: the run that failed, then one for each of the three files sent.
    EXPECT_EQ(port.opens, 4);
    EXPECT_FALSE(std::filesystem::exists(f1));
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(PlotQueueTest, AnUnreadableFileIsDroppedButKept) {
    auto missing = dir.path / "gone.plt";
    auto locked = plot_file("locked.plt", "secret");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // can_lock is false when removing every permission still lets the file be read; the locked
    // file is then left out of the test.
    const bool can_lock = !read_file(locked, kSettingsFileBytes);  // root reads anything
    auto good = plot_file("good.plt", "good");
    form.EnqueuePlotFile(missing);
    if (can_lock) form.EnqueuePlotFile(locked);
    form.EnqueuePlotFile(good);
    ASSERT_TRUE(pump_until([&] { return queue.empty(); }));
    EXPECT_EQ(port.sent(), "good");
    // Each file that cannot be read gives one error naming its path, in queue order, and sending
    // goes on with the next entry.
    std::vector<std::string> want = {"Problem with print file " + missing.string()};
    if (can_lock) want.push_back("Problem with print file " + locked.string());
    EXPECT_EQ(errors(), want);
    // An unreadable entry leaves the queue, but its file is not deleted.
    EXPECT_TRUE(std::filesystem::exists(locked));
}

TEST_F(PlotQueueTest, OkTakesTheFieldsOverAndRefusesBadFrames) {
    root.state.settings.printer_com_port = 5;  // LPT2 in an old file
    form.FormShow();
    // Setting 5 is shown as port choice 3 and sent as port number 4. The frame fields show the
    // stored 46 x 60 without decimals.
    EXPECT_EQ(form.ComPortGroup, 3);
    EXPECT_EQ(form.FrameX, "46");
    EXPECT_EQ(form.FrameY, "60");
    EXPECT_EQ(form.port_number(), 4);

    // Nothing the settings file would not keep: a frame in plotter units, one that the
    // file's six decimals make 0.
    for (const char* bad : {"0", "-3", "abc", "", "-1'", "46000", "0.0000004", "834'"}) {
        // Every value here must be refused by OK: zero, negative, not a number, empty, a negative
        // length in feet, 46000 inches (over 10000), one that six decimals round to 0, and 834
        // feet (10008 inches).
        form.FrameX = bad;
        EXPECT_FALSE(form.OkButtonClick()) << bad;
    }
    EXPECT_EQ(errors().back(), "Frame X and FrameY must be lengths of more than 0 and at most 10000 inches.");
    // A refused OK leaves the stored frame as it was.
    EXPECT_DOUBLE_EQ(root.state.settings.com_page_size_x, 46.0);
    // What OK takes is what the file keeps, and the form shows it so.
    form.FrameX = "46.12345678";
    ASSERT_TRUE(form.OkButtonClick());
    form.FormShow();
    // OK stored 46.12345678 rounded to six decimals, and FormShow shows that stored value.
    EXPECT_EQ(form.FrameX, "46.123457");
    form.FrameX = "36.5";
    // A trailing ' reads as feet, so 4' is stored as 48 inches.
    form.FrameY = "4'";  // a length
    form.ModeGroup = 1;
    form.ComPortGroup = 1;
    // CurrentPrinter turns plotter output on when OK is taken.
    form.CurrentPrinter = true;
    ASSERT_TRUE(form.OkButtonClick());
    EXPECT_DOUBLE_EQ(root.state.settings.com_page_size_x, 36.5);
    EXPECT_DOUBLE_EQ(root.state.settings.com_page_size_y, 48.0);
    EXPECT_EQ(root.state.settings.hpgl2, 1);
    EXPECT_EQ(root.state.settings.printer_com_port, 1);
    EXPECT_TRUE(root.output.plotter_output);
}

TEST_F(PlotQueueTest, ShowingTheFormStopsMouseEvents) {
    int stopped = 0;
    // stopped is expected to be 1 after FormShow and back to 0 after FormHide.
    TIoLineSettingsForm f(root.state, root.output, reporter, line, &stopped);
    f.FormShow();
    EXPECT_EQ(stopped, 1);
    f.FormHide();
    EXPECT_EQ(stopped, 0);
}

TEST(SerialLineSettings, ReadFromTheSettingsFile) {
    TestDir dir;
    auto ini = dir.path / "pattern.ini";
    // Only port 2 gets a device from the file. Ports 1 and 4 fall back to /dev/ttyS followed by
    // the port number minus one.
    write_file_atomic(ini, "[Kes Trune]\r\nComDevice2=/dev/ttyUSB0\r\nComBaud=19200\r\nComParity=e\r\n"
                           "ComDataBits=9\r\nComStopBits=2\r\n");
    SerialLineSettings s = load_serial_line_settings(ini);
    EXPECT_EQ(s.device(1), "/dev/ttyS0");
    EXPECT_EQ(s.device(2), "/dev/ttyUSB0");
    EXPECT_EQ(s.device(4), "/dev/ttyS3");
    EXPECT_EQ(s.baud, 19200);
    // A lower-case parity letter is read as upper case.
    EXPECT_EQ(s.parity, 'E');
    EXPECT_EQ(s.data_bits, 8) << "9 is no data size";
    EXPECT_EQ(s.stop_bits, 2);
}

}  // namespace
}  // namespace kes::testing
