#pragma once
// The serial line to the plotter as the plot queue uses it, and what runs on the sending
// thread: one plot file, byte by byte, with CTS flow control.
#include <atomic>
#include <filesystem>

#include "platform/serial_line.h"

namespace kes {

// "ComDevice1".."ComDevice4", "ComBaud", "ComDataBits", "ComParity", "ComStopBits" of
// [Kes Trune]; a missing or unusable value keeps the default.
SerialLineSettings load_serial_line_settings(const std::filesystem::path& settings_file);

// Shared by the queue (main thread) and the sending thread.
struct PlotJobControl {
    std::atomic<bool> stop{false};
    // Queue entries waiting behind the file being sent.
    std::atomic<int> more_waiting{0};
    // Set before the thread starts: the previous file ended without its frame advance
    // because nothing was waiting yet when it ended.
    bool lead_frame = false;
    // The thread sent "FR;" after the file.
    std::atomic<bool> frame_sent{false};
};

enum class PlotSendResult { sent, stopped, unreadable, port_failed, write_failed };

// Waits in steps for room and CTS, then puts the byte; false without sending when told
// to stop while waiting, and false when a write has failed.
bool send_plot_byte(PlotPort& port, char byte, const PlotJobControl& control, const PlotSleep& sleep);

// Sends one file: opens it, opens the port, sends exactly its bytes in order (after a
// stop, flushes the output), sends "FR;" when more entries wait, and closes the port.
// With lead_frame it sends "FR;" first. A failed write ends it at once with the port closed.
PlotSendResult send_plot_file(PlotPort& port, const std::filesystem::path& file, int port_number,
                              PlotJobControl& control, const PlotSleep& sleep);

}  // namespace kes
