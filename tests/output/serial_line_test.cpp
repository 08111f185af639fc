// The QSerialPort backend end to end: a plot file through a pty pair made by socat.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output/plot_queue.h"
#include "platform/qt/serial_plot_line.h"
#include "output_fixture.h"
#include "platform/text_file.h"

// Passed to posix_spawnp so each socat child gets this process's environment.
extern char** environ;

namespace kes::testing {
namespace {

// A pty pair joined by socat, standing in for a cable: `a` is the program's end.
struct PtyPair {
    // Link paths socat makes for the two pty ends: `a` goes into the line settings and `b` is
    // opened by the test as the plotter.
    std::string a, b;
    // Zero means no socat is running; stop() puts it back to zero so a later start() and the
    // destructor see a stopped pair.
    pid_t pid = 0;
    PtyPair(std::string a_, std::string b_) : a(std::move(a_)), b(std::move(b_)) {}
    ~PtyPair() { stop(); }
    // Spawns socat joining two raw, non-echoing ptys and polls up to 200 times at 10 ms (about 2
    // s) for both links; false if the spawn fails or a link never shows up, in which case pid
    // stays set and the destructor still stops socat.
    bool start() {
        const std::string left = "pty,raw,echo=0,link=" + a, right = "pty,raw,echo=0,link=" + b;
        char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(left.c_str()),
                        const_cast<char*>(right.c_str()), nullptr};
        if (posix_spawnp(&pid, "socat", nullptr, nullptr, argv, environ) != 0) return false;
        for (int i = 0; i < 200 && !(std::filesystem::exists(a) && std::filesystem::exists(b)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(a) && std::filesystem::exists(b);
    }
    // The cable pulled: both ends and their names go.
    void stop() {
        // Makes stop() idempotent, so the destructor after an explicit stop does nothing.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        // Waiting for the child reaps it, so socat has exited before start() is called again with
        // the same names.
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
};

// Reads the plotter's end until `want` bytes came or the time is up, running posted work.
std::string read_plotter(int fd, std::size_t want, int seconds) {
    // Polls a non-blocking fd: a read with no data sleeps 2 ms instead of failing, and
    // run_posted() runs on every pass so the sending side keeps moving while this thread waits; on
    // timeout the short result is returned and callers compare sizes.
    std::string got;
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        run_posted();
    }
    return got;
}

// Starts a plot with no reader on the plotter end, pulls the cable mid-send, checks the one error
// and that the job and its file are kept, then plugs in again and checks every byte arrives once.
TEST(SerialLine, ALineThatGoesAwayMidPlotIsReportedAndThePlotGoesWholeOnceItIsBack) {
    TestDir dir;
    PtyPair cable((dir.path / "com2").string(), (dir.path / "plotter").string());
    ASSERT_TRUE(cable.start()) << "socat is needed";
    // Far more than the ptys buffer: nobody reads yet, so the line stalls mid-plot.
    std::string file_bytes = "IN;";
    while (file_bytes.size() < (std::size_t{192} << 10)) file_bytes += "PU1234,5678;PD8765,4321;";
    const auto plot = dir.path / "job.plt";
    write_file_atomic(plot, file_bytes);

    RecordingReporter reporter;
    SerialLineSettings settings;
    // Slot 1 is what the selector's 2 picks and what the error names "Com 2".
    settings.devices[1] = cable.a;
    SerialPlotLine line(settings);
    PlotQueue queue(reporter, line, [] { return 2; });
    queue.EnqueuePlotFile(plot);
    // Gives the queue time to start sending and fill the pty buffers before socat is killed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cable.stop();
    ASSERT_TRUE(pump_until([&] { return queue.paused(); })) << "a dead line is reported";
    ASSERT_EQ(reporter.texts("error"), std::vector<std::string>{"Can not write to Com 2"});
    EXPECT_EQ(queue.entries().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(plot));

    // Plugged in again under the same name: the next try sends the plot whole.
    ASSERT_TRUE(cable.start());
    // Opened before resume() so reading can begin as soon as the retry sends; O_NONBLOCK lets
    // read_plotter poll against its deadline.
    const int fd = ::open(cable.b.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    queue.resume();
    const std::string got = read_plotter(fd, file_bytes.size(), 30);
    ASSERT_TRUE(pump_until([&] { return queue.empty(); }));
    ::close(fd);
    EXPECT_EQ(got.size(), file_bytes.size());
    // Compared with == so a mismatch does not print two 196 KB strings.
    EXPECT_TRUE(got == file_bytes);
    EXPECT_FALSE(std::filesystem::exists(plot));
    // Still the one error from the pulled cable: the retry reported nothing new.
    EXPECT_EQ(reporter.texts("error").size(), 1u);
}

TEST(SerialLine, APlotFileArrivesThroughAPtyPair) {
    TestDir dir;
    const std::string a = (dir.path / "com1").string(), b = (dir.path / "plotter").string();
    const std::string left = "pty,raw,echo=0,link=" + a, right = "pty,raw,echo=0,link=" + b;
    char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(left.c_str()), const_cast<char*>(right.c_str()),
                    nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "socat", nullptr, nullptr, argv, environ), 0) << "socat is needed";
    // Declared right after a successful spawn, so every later ASSERT that returns early still
    // kills and reaps socat.
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reap{pid};
    for (int i = 0; i < 200 && !(std::filesystem::exists(a) && std::filesystem::exists(b)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(a) && std::filesystem::exists(b));

    const int fd = ::open(b.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string file_bytes = "IN;SP1IW0,0,46000,60000;\r\n";
    // 2000 pen-up/pen-down pairs with growing numbers make each chunk of the stream distinct, so a
    // dropped or repeated block shows in the comparison.
    for (int i = 0; i < 2000; ++i) file_bytes += ";PU" + std::to_string(i) + ",0;PD" + std::to_string(i) + ",1000";
    file_bytes += "PU46000,0;\r\n";  // more than the 4096-byte buffer, so the sender waits for room
    const auto plot = dir.path / "job.plt";
    write_file_atomic(plot, file_bytes);

    RecordingReporter reporter;
    SerialLineSettings settings;
    settings.devices[0] = a;
    SerialPlotLine line(settings);
    PlotQueue queue(reporter, line, [] { return 1; });
    queue.EnqueuePlotFile(plot);

    std::string got;
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The same poll-and-run-posted loop as read_plotter, with a 20 s deadline.
    while (got.size() < file_bytes.size() && std::chrono::steady_clock::now() < until) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        run_posted();
    }
    ASSERT_TRUE(pump_until([&] { return queue.empty(); }));
    ::close(fd);
    EXPECT_EQ(got.size(), file_bytes.size());
    EXPECT_TRUE(got == file_bytes);
    EXPECT_FALSE(std::filesystem::exists(plot)) << "sent files are deleted";
    // Streams each unexpected error's text so a failure shows what was reported.
    for (const auto& e : reporter.events) EXPECT_NE(e.kind, "error") << e.text;
}

}  // namespace
}  // namespace kes::testing
