/*
 * Runs a plot body on its own QThread against a serial port built on that thread.
 * SerialPlotLine::start joins any earlier thread, then an IOPrintThread constructs a
 * QSerialPlotPort from the settings and hands the body the port and a wait step. The port opens
 * write-only and sets its line parameters after opening. It keeps write failures in a flag that
 * outlives the port's own error, and reports free space as a fixed buffer less the queued bytes.
 * SerialPlotLine::wait, also run by the destructor, joins the thread before it is freed.
 */
#include "platform/qt/serial_plot_line.h"

#include <QElapsedTimer>

#include <algorithm>

namespace kes {

namespace {

// Any letter other than E, O, M or S gives no parity.
QSerialPort::Parity parity_of(char p) {
    switch (p) {
    case 'E': return QSerialPort::EvenParity;
    case 'O': return QSerialPort::OddParity;
    case 'M': return QSerialPort::MarkParity;
    case 'S': return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

// Any count other than 5, 6 or 7 gives eight data bits.
QSerialPort::DataBits data_bits_of(int n) {
    switch (n) {
    case 5: return QSerialPort::Data5;
    case 6: return QSerialPort::Data6;
    case 7: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}

class IOPrintThread : public QThread {
public:
    IOPrintThread(SerialLineSettings settings, PlotLine::Body body)
        : settings_(std::move(settings)), body_(std::move(body)) {}

protected:
    // The port is constructed inside run so that it belongs to this thread; the wait callback lets
    // the body pause between writes through QSerialPlotPort::wait.
    void run() override {
        QSerialPlotPort port(settings_);
        body_(port, [&port](int ms) { port.wait(ms); });
    }

private:
    SerialLineSettings settings_;
    PlotLine::Body body_;
};

}  // namespace

QSerialPlotPort::QSerialPlotPort(SerialLineSettings settings) : settings_(std::move(settings)) {}

// The kept failure and the port's error are cleared first, so a new open starts from no failure;
// the line parameters are set only once the open has succeeded.
bool QSerialPlotPort::open() {
    failed_ = false;
    port_.clearError();
    port_.setPortName(QString::fromStdString(settings_.device(port_number_).string()));
    if (!port_.open(QIODevice::WriteOnly)) return false;
    port_.setBaudRate(settings_.baud);
    port_.setDataBits(data_bits_of(settings_.data_bits));
    port_.setParity(parity_of(settings_.parity));
    port_.setStopBits(settings_.stop_bits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void QSerialPlotPort::close() {
    if (!port_.isOpen()) return;
    // What is buffered goes out before the port closes; a dead line gives up in time.
    for (int tries = 0; !write_failed() && port_.bytesToWrite() > 0 && tries < 60; ++tries)
        port_.waitForBytesWritten(500);
    // Called once more so that an error from the last wait is latched in failed_ before close
    // clears it from the port. The drain above gives up after 60 waits of up to 500 ms each, about
    // 30 seconds.
    write_failed();
    port_.close();
}

// Timeouts and unsupported operations do not count as failures; any other port error latches
// failed_ until the next open.
bool QSerialPlotPort::write_failed() {
    switch (port_.error()) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError: break;  // a pty has no modem lines
    default: failed_ = true;  // kept: closing the port forgets the error
    }
    return failed_;
}

// For example, 1000 queued bytes leave 3096 free, while 5000 queued bytes are capped at the buffer
// size and leave 0.
int QSerialPlotPort::output_free() {
    return kBufferSize - static_cast<int>(std::min<qint64>(port_.bytesToWrite(), kBufferSize));
}

// The error is checked after pinoutSignals, the call that can raise it. It is then cleared so that
// later error checks start from none.
bool QSerialPlotPort::cts() {
    const QSerialPort::PinoutSignals s = port_.pinoutSignals();
    if (port_.error() == QSerialPort::UnsupportedOperationError) {
        // A line without modem signals (a pty) never holds the data back.
        port_.clearError();
        return true;
    }
    return (s & QSerialPort::ClearToSendSignal) != 0;
}

void QSerialPlotPort::put_char(char c) { port_.putChar(c); }

void QSerialPlotPort::flush_output() { port_.clear(QSerialPort::Output); }

// Example: with 100 bytes queued and ms = 50, the step returns at once if any of them went out. If
// none did, it sleeps for whatever part of the 50 ms the write wait did not use.
void QSerialPlotPort::wait(int ms) {
    QElapsedTimer t;
    t.start();
    const qint64 before = port_.isOpen() ? port_.bytesToWrite() : 0;
    if (before > 0) port_.waitForBytesWritten(ms);
    // Room was made: go on at once. Otherwise (CTS low, a stuck line) the step lasts its time.
    if (port_.isOpen() && port_.bytesToWrite() < before) return;
    const qint64 rest = ms - t.elapsed();
    if (rest > 0) QThread::msleep(static_cast<unsigned long>(rest));
}

// Joins the sending thread so that it is never destroyed while its body still runs.
SerialPlotLine::~SerialPlotLine() { SerialPlotLine::wait(); }

// Only one sending thread exists at a time: the previous one is joined before the new one replaces
// it.
void SerialPlotLine::start(Body body) {
    wait();
    thread_ = std::make_unique<IOPrintThread>(settings_, std::move(body));
    thread_->start();
}

// Blocks until the body returns; with no thread started it only resets the empty pointer.
void SerialPlotLine::wait() {
    if (thread_) thread_->wait();
    thread_.reset();
}

}  // namespace kes
