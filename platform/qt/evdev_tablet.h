#pragma once
// The tablet on Linux: an input device (/dev/input/event*) read through libevdev. It is
// the device the "DigitizerDevice" setting names (a path or a device name), or else the
// first absolute-axis device with a resolution and puck buttons that is neither a
// touchpad nor a touchscreen, so the user's own pointer is never taken. In digitizing
// mode the device is grabbed and its events come to the program; in system-cursor mode
// it is let go, so the desktop moves the pointer with it. The kernel drops a grab when
// the process ends, however it ends.
#include <QObject>

#include <memory>
#include <optional>
#include <string>

#include "platform/tablet.h"

class QSocketNotifier;
struct libevdev;

namespace kes {

class EvdevTablet : public QObject, public TabletBackend {
public:
    // Looks for the device; `device_setting` empty means discovery.
    explicit EvdevTablet(std::string device_setting);
    ~EvdevTablet() override;

    bool open(bool digitizing) override;
    void close() override;
    bool present() const override { return !path_.empty(); }
    std::string error_string() const override { return error_; }
    const std::string& device_path() const { return path_; }

private:
    void read_events();
    void emit_packets(std::vector<TabletPacket>& packets);

    std::string path_;
    std::string error_;
    int fd_ = -1;
    libevdev* dev_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::optional<TabletDecoder> decoder_;
};

// The capabilities of every readable input device, and why none could be read.
std::vector<InputDeviceCaps> scan_input_devices(std::string& unreadable_reason);

}  // namespace kes
