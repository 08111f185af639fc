/*
 * Reads the serial-line settings from a profile file and sends one plot file to a PlotPort. Every
 * byte goes through send_plot_byte, which waits in sleep steps until the port has room and CTS is
 * up. send_plot_file opens the file before the port, may send a leading "FR;", and streams the
 * file in 16 KiB reads. It then flushes after a stop and sends a trailing "FR;" when more entries
 * wait. The stop flag is read both between bytes and during every wait.
 */
#include "output/plot_port.h"

#include <cctype>
#include <fstream>
#include <vector>

#include "model/state.h"
#include "platform/numbers.h"
#include "platform/profile.h"

namespace kes {

SerialLineSettings load_serial_line_settings(const std::filesystem::path& settings_file) {
    SerialLineSettings s;
    ProfileFile p;
    // A profile that cannot be loaded leaves every field at its default.
    if (!p.load(settings_file)) return s;
    auto value = [&p](const char* key) { return p.get(kSettingsSection, key, ""); };
    for (int i = 0; i < 4; ++i) {
        std::string v = value(("ComDevice" + std::to_string(i + 1)).c_str());
        // ",,," counts as unset, just like an empty value.
        if (!v.empty() && v != ",,,") s.devices[i] = v;
    }
    // Baud must be 1 to 4000000 and data bits 5 to 8; any other number keeps the default.
    if (auto n = parse_int(value("ComBaud")); n && *n > 0 && *n <= 4000000) s.baud = static_cast<int>(*n);
    if (auto n = parse_int(value("ComDataBits")); n && *n >= 5 && *n <= 8) s.data_bits = static_cast<int>(*n);
    std::string parity = value("ComParity");
    if (parity.size() == 1) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(parity[0])));
        // Parity is one letter, matched case-insensitively, from N, E, O, M and S.
        if (c == 'N' || c == 'E' || c == 'O' || c == 'M' || c == 'S') s.parity = c;
    }
    if (auto n = parse_int(value("ComStopBits")); n && (*n == 1 || *n == 2)) s.stop_bits = static_cast<int>(*n);
    return s;
}

bool send_plot_byte(PlotPort& port, char byte, const PlotJobControl& control, const PlotSleep& sleep) {
    while (port.output_free() <= 0 || !port.cts()) {
        // A dead line is not a plotter holding CTS low: waiting would never end.
        if (port.write_failed()) return false;
        sleep(kPlotWaitMs);
        // Stop is checked after each sleep, so a stop while waiting takes effect within one
        // kPlotWaitMs step.
        if (control.stop.load()) return false;
    }
    port.put_char(byte);
    // put_char itself can set the failure, so this answer reflects the byte just sent.
    return !port.write_failed();
}

PlotSendResult send_plot_file(PlotPort& port, const std::filesystem::path& file, int port_number,
                              PlotJobControl& control, const PlotSleep& sleep) {
    // The file is opened first, so an unreadable file never opens the port.
    std::ifstream in(file, std::ios::binary);
    if (!in) return PlotSendResult::unreadable;
    port.set_port_number(port_number);
    if (!port.open()) return PlotSendResult::port_failed;

    bool stopped = false;
    // A failed lead byte marks the job stopped, so none of the file's bytes are sent, though the
    // remaining lead bytes are still tried.
    if (control.lead_frame)
        for (char c : {'F', 'R', ';'})
            if (!send_plot_byte(port, c, control, sleep)) stopped = true;
    std::vector<char> buf(1 << 14);
    while (!stopped && in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        // gcount gives the bytes actually read, so the short last read at end of file is sent
        // whole; the failed stream then ends the loop.
        const std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i) {
            if (control.stop.load() || !send_plot_byte(port, buf[static_cast<size_t>(i)], control, sleep)) {
                stopped = true;
                break;
            }
        }
    }
    // A write failure outranks a stop: the port is closed without a flush or a trailing frame.
    if (port.write_failed()) {
        port.close();
        return PlotSendResult::write_failed;
    }
    if (stopped) port.flush_output();
    // The trailing frame is sent even after a stop whenever entries still wait.
    if (control.more_waiting.load() > 0) {
        for (char c : {'F', 'R', ';'}) send_plot_byte(port, c, control, sleep);
        control.frame_sent = true;
    }
    port.close();
    // What was still buffered when the line died never reached the plotter.
    if (!stopped && port.write_failed()) return PlotSendResult::write_failed;
    return stopped ? PlotSendResult::stopped : PlotSendResult::sent;
}

}  // namespace kes
