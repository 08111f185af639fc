/*
 * Turns Linux input events into tablet packets and chooses the device to read. TabletDecoder::feed
 * gathers axis and puck-button state for each frame. At every SYN_REPORT, flush compares that
 * state with the last reported one and emits packets, with at() converting counts to thousandths.
 * After SYN_DROPPED nothing is emitted until the caller calls resync. choose_tablet prefers the
 * device a setting names, else the first one digitizer_refusal accepts.
 */
#include "platform/tablet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace kes {

using namespace input_codes;

int puck_button(int code) {
    if (code >= kBtn0 && code <= kBtn0 + 9) return code - kBtn0;
    if (code >= kBtnA && code <= kBtnZ) return 10 + (code - kBtnA);
    if (code >= kBtnLeft && code <= kBtnTask) return code - kBtnLeft;
    return -1;
}

long counts_to_thousandths(long counts, int resolution, bool per_cm) {
    if (resolution <= 0) return 0;
    // At 40 units per millimetre each count is 1000 / 1016 thousandths, so 4000 counts round to
    // 3937.
    double per_unit = per_cm ? 1000.0 / (2.54 * resolution) : 1000.0 / (25.4 * resolution);
    return std::lround(static_cast<double>(counts) * per_unit);
}

TabletPacket TabletDecoder::at(std::uint32_t buttons) const {
    TabletPacket p;
    p.buttons = buttons;
    p.x = counts_to_thousandths(raw_x_ - x_.minimum, x_.resolution);
    // Y counts down from the axis maximum: with maximum 10000, raw 9000 is 1000 counts.
    p.y = counts_to_thousandths(y_.maximum - raw_y_, y_.resolution);
    return p;
}

void TabletDecoder::flush(std::vector<TabletPacket>& out) {
    bool any = false;
    // The position is committed before the button changes are looked at, so every packet of this
    // frame carries the new position.
    if (pending_x_ != raw_x_ || pending_y_ != raw_y_) {
        raw_x_ = pending_x_;
        raw_y_ = pending_y_;
        moved_ = true;
    }
    for (int b = 0; b < 16; ++b) {
        std::uint32_t bit = 1u << b;
        // Only buttons whose pending state differs from the reported one make a packet, lowest
        // number first; pressing button 3 gives the word 0x20003.
        if ((pending_ & bit) == (down_ & bit)) continue;
        down_ ^= bit;
        out.push_back(at(tablet_buttons_word(b, (down_ & bit) ? kTabletButtonDown : kTabletButtonUp)));
        any = true;
    }
    // A pure move sends one packet with word 0 (no change), and only when no button packet already
    // carried the new position.
    if (moved_ && !any) out.push_back(at(0));
    moved_ = false;
}

void TabletDecoder::feed(const InputEvent& e, std::vector<TabletPacket>& out) {
    if (e.type == kEvSyn) {
        if (e.code == kSynDropped) {
            dropping_ = true;
        } else if (e.code == kSynReport) {
            if (dropping_) {
                // What came since the drop is incomplete; the device's state follows.
                dropping_ = false;
                // Pending state goes back to the last reported state, so partial events since the
                // drop are forgotten and no packet is made.
                pending_x_ = raw_x_;
                pending_y_ = raw_y_;
                pending_ = down_;
                return;
            }
            flush(out);
        }
        return;
    }
    if (dropping_) return;
    if (e.type == kEvAbs) {
        if (e.code == kAbsX) pending_x_ = e.value;
        else if (e.code == kAbsY) pending_y_ = e.value;
    } else if (e.type == kEvKey) {
        int b = puck_button(e.code);
        if (b < 0) return;
        // Auto-repeat (value 2) is no change.
        if (e.value == 1) pending_ |= 1u << b;
        else if (e.value == 0) pending_ &= ~(1u << b);
    }
}

void TabletDecoder::resync(int x, int y, std::uint32_t buttons_down, std::vector<TabletPacket>& out) {
    dropping_ = false;
    pending_x_ = x;
    pending_y_ = y;
    // Only 16 button bits are tracked, so higher bits are masked off. flush then reports every
    // difference from the last state: a button held before the drop and released since yields one
    // up packet.
    pending_ = buttons_down & 0xFFFF;
    flush(out);
}

std::string digitizer_refusal(const InputDeviceCaps& d) {
    auto has = [&](int code) { return std::find(d.keys.begin(), d.keys.end(), code) != d.keys.end(); };
    if (!d.abs_x || !d.abs_y) return "no absolute X and Y axes";
    if (d.prop_buttonpad || has(kBtnToolFinger)) return "a touchpad";
    if (d.prop_direct) return "a touchscreen";
    if (d.x.resolution <= 0 || d.y.resolution <= 0) return "its axes report no resolution";
    bool buttons = std::any_of(d.keys.begin(), d.keys.end(), [](int k) { return puck_button(k) >= 0; });
    if (!buttons) return "no puck buttons";
    return {};
}

namespace {

// The device a path names: links (the stable names in /dev/input/by-id and by-path) are
// followed, so a tablet is found by the name Linux keeps for it. Not a path: as it is.
std::string device_behind(std::string_view path) {
    if (path.find('/') == std::string_view::npos) return std::string(path);
    std::error_code ec;
    // A path that cannot be resolved, such as one that does not exist, is compared as written.
    std::filesystem::path real = std::filesystem::canonical(std::filesystem::path(path), ec);
    return ec ? std::string(path) : real.string();
}

}  // namespace

TabletChoice choose_tablet(const std::vector<InputDeviceCaps>& devices, std::string_view setting) {
    TabletChoice c;
    if (!setting.empty()) {
        const std::string wanted = device_behind(setting);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const InputDeviceCaps& d = devices[i];
            // A device matches by exact path, by exact name, or by resolving to the same file as
            // the setting.
            if (d.path != setting && d.name != setting && device_behind(d.path) != wanted) continue;
            // Named by the user: taken unless it cannot work as a digitizer at all.
            if (!d.abs_x || !d.abs_y) {
                c.reason = d.path + " has no absolute X and Y axes";
            } else if (d.x.resolution <= 0 || d.y.resolution <= 0) {
                c.reason = d.path + ": its axes report no resolution";
            } else {
                c.index = i;
            }
            // The first match decides even when it is refused; the touchpad and touchscreen checks
            // do not apply to a named device.
            return c;
        }
        c.reason = "the tablet device \"" + std::string(setting) + "\" was not found";
        return c;
    }
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (digitizer_refusal(devices[i]).empty()) {
            c.index = i;
            return c;
        }
    c.reason = "no tablet device found";
    return c;
}

}  // namespace kes
