#pragma once
// The plotter line on a real serial device: a QSerialPort made and used on the sending
// thread (a QThread, so the port has its own thread's event dispatcher for waiting).
#include <QSerialPort>
#include <QThread>

#include <memory>

#include "platform/serial_line.h"

namespace kes {

// Free space is a fixed buffer less what waits to be written; waiting drains it.
class QSerialPlotPort : public PlotPort {
public:
    static constexpr int kBufferSize = 4096;
    explicit QSerialPlotPort(SerialLineSettings settings);

    void set_port_number(int n) override { port_number_ = n; }
    bool open() override;
    void close() override;
    int output_free() override;
    bool cts() override;
    void put_char(char c) override;
    void flush_output() override;
    bool write_failed() override;
    // One wait step: writes what is buffered for up to `ms`, else sleeps.
    void wait(int ms);

private:
    SerialLineSettings settings_;
    int port_number_ = 1;
    bool failed_ = false;
    QSerialPort port_;
};

class SerialPlotLine : public PlotLine {
public:
    explicit SerialPlotLine(SerialLineSettings settings) : settings_(std::move(settings)) {}
    ~SerialPlotLine() override;
    void start(Body body) override;
    void wait() override;

private:
    SerialLineSettings settings_;
    std::unique_ptr<QThread> thread_;
};

}  // namespace kes
