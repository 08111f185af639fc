#pragma once
// The serial line to the plotter as the plot queue uses it, and what runs on the sending
// thread: one plot file, byte by byte, with CTS flow control.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

namespace kes {

class PlotPort {
public:
    virtual ~PlotPort() = default;
    // "Com 1" to "Com 4".
    virtual void set_port_number(int n) = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    // Bytes the output buffer can take now.
    virtual int output_free() = 0;
    // Clear to send: the plotter can take data.
    virtual bool cts() = 0;
    virtual void put_char(char c) = 0;
    // Discards what was not sent yet.
    virtual void flush_output() = 0;
};

// The line parameters, kept in the settings file only (no form edits them).
struct SerialLineSettings {
    std::string devices[4];  // empty: /dev/ttyS<N-1>
    int baud = 9600;
    int data_bits = 8;
    char parity = 'N';  // N, E, O, M, S
    int stop_bits = 1;  // 1 or 2

    // The device of "Com n" (1 to 4; others count as 1).
    std::filesystem::path device(int port_number) const;
};
// "ComDevice1".."ComDevice4", "ComBaud", "ComDataBits", "ComParity", "ComStopBits" of
// [Kes Trune]; a missing or unusable value keeps the default.
SerialLineSettings load_serial_line_settings(const std::filesystem::path& settings_file);

// Waits about `ms` milliseconds; the serial backend drains its buffer meanwhile.
using PlotSleep = std::function<void(int ms)>;
inline constexpr int kPlotWaitMs = 500;

// Shared by the queue (main thread) and the sending thread.
struct PlotJobControl {
    std::atomic<bool> stop{false};
    // Queue entries waiting behind the file being sent.
    std::atomic<int> more_waiting{0};
};

enum class PlotSendResult { sent, stopped, unreadable, port_failed };

// Waits in steps for room and CTS, then puts the byte; false without sending when told
// to stop while waiting.
bool send_plot_byte(PlotPort& port, char byte, const PlotJobControl& control, const PlotSleep& sleep);

// Sends one file: opens it, opens the port, sends exactly its bytes in order (after a
// stop, flushes the output), sends "FR;" when more entries wait, and closes the port.
PlotSendResult send_plot_file(PlotPort& port, const std::filesystem::path& file, int port_number,
                              PlotJobControl& control, const PlotSleep& sleep);

// Makes the sending thread. The port belongs to that thread and is made on it.
class PlotLine {
public:
    using Body = std::function<void(PlotPort& port, const PlotSleep& sleep)>;
    virtual ~PlotLine() = default;
    // Runs `body` on a thread of its own; the previous body has ended (or is ending).
    virtual void start(Body body) = 0;
    // Waits until the running body has ended.
    virtual void wait() = 0;
};

}  // namespace kes
