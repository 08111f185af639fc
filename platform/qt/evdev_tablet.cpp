/*
 * Finds a tablet among the /dev/input event nodes with libevdev and, in digitizing mode, grabs it
 * and turns its events into tablet packets. The constructor scans every node, lets choose_tablet
 * pick one and keeps only its path. open reopens that path, refuses axes without a resolution,
 * builds the decoder, grabs the device and only then adds a Qt socket notifier that calls
 * read_events whenever the descriptor is readable. read_events drains the queue through the
 * decoder and hands the packets to on_packet, and close undoes open in reverse order.
 */
#include "platform/qt/evdev_tablet.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kes {

namespace {

// The key codes discovery and resynchronising look at.
std::vector<int> interesting_keys() {
    std::vector<int> k;
    // Ten numbered buttons from kBtn0, then two contiguous code ranges, then the finger tool; this
    // order is the order of InputDeviceCaps::keys.
    for (int c = input_codes::kBtn0; c <= input_codes::kBtn0 + 9; ++c) k.push_back(c);
    for (int c = input_codes::kBtnLeft; c <= input_codes::kBtnTask; ++c) k.push_back(c);
    for (int c = input_codes::kBtnA; c <= input_codes::kBtnZ; ++c) k.push_back(c);
    k.push_back(input_codes::kBtnToolFinger);
    return k;
}

TabletAxis axis_of(libevdev* dev, unsigned code) {
    TabletAxis a;
    // An axis the device lacks keeps TabletAxis's default values.
    if (const input_absinfo* info = libevdev_get_abs_info(dev, code)) {
        a.minimum = info->minimum;
        a.maximum = info->maximum;
        a.resolution = info->resolution;
    }
    return a;
}

// Records name, X/Y axes, the direct and buttonpad properties and which of interesting_keys the
// device reports, for choose_tablet to judge.
InputDeviceCaps caps_of(libevdev* dev, const std::string& path) {
    InputDeviceCaps d;
    d.path = path;
    if (const char* n = libevdev_get_name(dev)) d.name = n;
    d.abs_x = libevdev_has_event_code(dev, EV_ABS, ABS_X) != 0;
    d.abs_y = libevdev_has_event_code(dev, EV_ABS, ABS_Y) != 0;
    if (d.abs_x) d.x = axis_of(dev, ABS_X);
    if (d.abs_y) d.y = axis_of(dev, ABS_Y);
    d.prop_direct = libevdev_has_property(dev, INPUT_PROP_DIRECT) != 0;
    d.prop_buttonpad = libevdev_has_property(dev, INPUT_PROP_BUTTONPAD) != 0;
    for (int k : interesting_keys())
        if (libevdev_has_event_code(dev, EV_KEY, static_cast<unsigned>(k))) d.keys.push_back(k);
    return d;
}

}  // namespace

std::vector<InputDeviceCaps> scan_input_devices(std::string& unreadable_reason) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/input", ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("event", 0) == 0) paths.push_back(e.path().string());
    }
    // Shorter names sort first, so event2 comes before event10 and discovery sees the nodes in
    // numeric order rather than plain text order.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::vector<InputDeviceCaps> out;
    int denied = 0;
    for (const std::string& p : paths) {
        int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Only permission failures are counted, so the reason below can point at permissions;
            // other open failures are skipped silently.
            if (errno == EACCES || errno == EPERM) ++denied;
            continue;
        }
        libevdev* dev = nullptr;
        // A node libevdev cannot read is skipped and does not count as denied; the descriptor is
        // closed either way.
        if (libevdev_new_from_fd(fd, &dev) == 0) {
            out.push_back(caps_of(dev, p));
            libevdev_free(dev);
        }
        ::close(fd);
    }
    // The reason is set only when no node exists or every readable failure was a permission one;
    // otherwise it is left as the caller passed it.
    if (paths.empty()) unreadable_reason = "no input devices in /dev/input";
    else if (out.empty() && denied > 0)
        unreadable_reason = "no permission to read /dev/input (join the input group or add a udev rule)";
    return out;
}

EvdevTablet::EvdevTablet(std::string device_setting) {
    std::string unreadable;
    std::vector<InputDeviceCaps> devices = scan_input_devices(unreadable);
    TabletChoice c = choose_tablet(devices, device_setting);
    // Only the path is kept; open reopens it. With no device, the scan's reason is preferred only
    // under discovery, since a named device gets choose_tablet's own reason.
    if (c.index) path_ = devices[*c.index].path;
    else error_ = !unreadable.empty() && device_setting.empty() ? unreadable : c.reason;
}

EvdevTablet::~EvdevTablet() { close(); }

bool EvdevTablet::open(bool digitizing) {
    // Reopening always starts from a closed state, so switching between digitizing and
    // system-cursor mode releases any earlier grab.
    close();
    if (path_.empty()) return false;
    // System-cursor mode: the device stays the desktop's.
    if (!digitizing) return true;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = "cannot open " + path_ + ": " + std::strerror(errno);
        return false;
    }
    if (libevdev_new_from_fd(fd_, &dev_) != 0) {
        error_ = "cannot read " + path_;
        close();
        return false;
    }
    TabletAxis x = axis_of(dev_, ABS_X), y = axis_of(dev_, ABS_Y);
    // The decoder is built from these axes; a device without a resolution on either axis is
    // refused before anything is grabbed.
    if (x.resolution <= 0 || y.resolution <= 0) {
        error_ = path_ + ": its axes report no resolution";
        close();
        return false;
    }
    decoder_.emplace(x, y);
    // On any failure after the fd is opened, close frees the libevdev handle and the descriptor
    // and drops the decoder.
    if (libevdev_grab(dev_, LIBEVDEV_GRAB) != 0) {
        error_ = "cannot take " + path_ + " (another program holds it)";
        close();
        return false;
    }
    // Created last, so read_events can only run once the device, grab and decoder all exist.
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { read_events(); });
    return true;
}

void EvdevTablet::close() {
    // The notifier goes first so no read fires on a closing descriptor; the grab is released
    // before the handle is freed and the fd closed. Calling close again does nothing more.
    notifier_.reset();
    if (dev_) {
        libevdev_grab(dev_, LIBEVDEV_UNGRAB);
        libevdev_free(dev_);
        dev_ = nullptr;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    decoder_.reset();
}

// Packets go out in decode order; with no on_packet set they are dropped. The vector is cleared
// for reuse.
void EvdevTablet::emit_packets(std::vector<TabletPacket>& packets) {
    for (const TabletPacket& p : packets)
        if (on_packet) on_packet(p);
    packets.clear();
}

void EvdevTablet::read_events() {
    // A notifier event after close has nothing to read.
    if (!dev_ || !decoder_) return;
    std::vector<TabletPacket> packets;
    // Reads until the queue is empty (-EAGAIN), so one notification handles every pending event.
    for (;;) {
        input_event ev{};
        int rc = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_NORMAL, &ev);
        if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
            decoder_->feed({ev.type, ev.code, ev.value}, packets);
            continue;
        }
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            // Events were dropped: libevdev replays the difference; the decoder takes the
            // device's state from it afterwards instead.
            decoder_->feed({input_codes::kEvSyn, input_codes::kSynDropped, 0}, packets);
            // Drains the replayed events; libevdev updates its own state from them, so the value
            // queries below return the device's current state.
            while (libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_SYNC, &ev) == LIBEVDEV_READ_STATUS_SYNC) {
            }
            // Builds a bitmask of held puck buttons: puck_button gives a negative index for keys
            // that are not buttons, and index 2 sets bit value 4.
            std::uint32_t down = 0;
            for (int k : interesting_keys()) {
                int b = puck_button(k);
                if (b >= 0 && libevdev_get_event_value(dev_, EV_KEY, static_cast<unsigned>(k))) down |= 1u << b;
            }
            decoder_->resync(libevdev_get_event_value(dev_, EV_ABS, ABS_X),
                             libevdev_get_event_value(dev_, EV_ABS, ABS_Y), down, packets);
            continue;
        }
        // Any other failure code is taken as a lost device; packets decoded so far are still
        // delivered before closing.
        if (rc != -EAGAIN) {
            error_ = "the tablet " + path_ + " was disconnected";
            emit_packets(packets);
            close();
            return;
        }
        // -EAGAIN: the queue is empty until the next notification.
        break;
    }
    emit_packets(packets);
}

}  // namespace kes
