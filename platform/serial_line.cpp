/*
 * Resolves a port number to the serial device path it opens.
 */
#include "platform/serial_line.h"

namespace kes {

std::filesystem::path SerialLineSettings::device(int port_number) const {
    if (port_number < 1 || port_number > 4) port_number = 1;
    const std::string& named = devices[port_number - 1];
    if (!named.empty()) return named;
    // Com 3 with no configured device gives /dev/ttyS2.
    return "/dev/ttyS" + std::to_string(port_number - 1);
}

}  // namespace kes
