#pragma once
// The serial line to the plotter as the program uses it: the port, its line parameters
// and the thread that sends on it. The Qt form lives in platform/qt/serial_plot_line.h.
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
    // A write failed since the port was opened: the device went away (a cable pulled, an
    // adaptor unplugged). Nothing more goes out until it is opened again.
    virtual bool write_failed() { return false; }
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
// Waits about `ms` milliseconds; the serial backend drains its buffer meanwhile.
using PlotSleep = std::function<void(int ms)>;
inline constexpr int kPlotWaitMs = 500;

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
