#pragma once
// The digitizer tablet as the program sees it: a backend that opens the device in
// digitizing mode (packets come to us, the device is ours) or in system-cursor mode (the
// tablet moves the desktop pointer), and reports packets of a buttons word and a position
// in thousandths of an inch. The Linux input-device backend is in platform/qt/; a null
// backend stands in when there is no tablet, a scripted one in tests. The decoding of
// input events into packets and the choice of the device are plain functions here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

// Buttons word: low 16 bits the button number, high 16 bits 1 up, 2 down, 0 no change.
inline constexpr std::uint32_t kTabletButtonUp = 1;
inline constexpr std::uint32_t kTabletButtonDown = 2;
constexpr std::uint32_t tablet_buttons_word(int button, std::uint32_t change) {
    return (change << 16) | (static_cast<std::uint32_t>(button) & 0xFFFF);
}

struct TabletPacket {
    std::uint32_t buttons = 0;
    long x = 0;  // thousandths of an inch
    long y = 0;
    bool operator==(const TabletPacket&) const = default;
};

class TabletBackend {
public:
    virtual ~TabletBackend() = default;
    // Opens the device in digitizing mode or in system-cursor mode; false when it cannot.
    virtual bool open(bool digitizing) = 0;
    virtual void close() = 0;
    // A tablet is there (it may still be closed).
    virtual bool present() const = 0;
    // Why there is no tablet, in plain words; empty when there is one.
    virtual std::string error_string() const = 0;

    std::function<void(const TabletPacket&)> on_packet;
};

// No tablet on this machine.
class NullTablet : public TabletBackend {
public:
    explicit NullTablet(std::string why = "no tablet device found") : why_(std::move(why)) {}
    bool open(bool) override { return false; }
    void close() override {}
    bool present() const override { return false; }
    std::string error_string() const override { return why_; }

private:
    std::string why_;
};

// A tablet whose packets the test sends.
class ScriptedTablet : public TabletBackend {
public:
    bool open(bool digitizing) override {
        ++opens;
        is_open = is_present;
        grabbed = is_present && digitizing;
        return is_present;
    }
    void close() override {
        is_open = false;
        grabbed = false;
    }
    bool present() const override { return is_present; }
    std::string error_string() const override { return is_present ? std::string() : "no tablet device found"; }
    void send(const TabletPacket& p) {
        if (is_open && on_packet) on_packet(p);
    }

    bool is_present = true;
    bool is_open = false;
    bool grabbed = false;
    int opens = 0;
};

// ---- The Linux input-device side, as plain data ----

// Event types and codes of <linux/input.h> that the decoder reads.
namespace input_codes {
inline constexpr int kEvSyn = 0x00, kEvKey = 0x01, kEvAbs = 0x03;
inline constexpr int kSynReport = 0, kSynDropped = 3;
inline constexpr int kAbsX = 0x00, kAbsY = 0x01;
inline constexpr int kBtn0 = 0x100, kBtnLeft = 0x110, kBtnTask = 0x117, kBtnA = 0x130, kBtnZ = 0x135;
inline constexpr int kBtnToolFinger = 0x145;
inline constexpr int kPropDirect = 0x01, kPropButtonpad = 0x02;
}  // namespace input_codes

struct InputEvent {
    int type = 0;
    int code = 0;
    int value = 0;
};

// The puck button (0 to 15) of a key code: BTN_0..BTN_9 are 0-9 and BTN_A, B, C, X, Y, Z
// are 10-15; a puck that reports mouse buttons has BTN_LEFT..BTN_TASK as 0-7. -1 otherwise.
int puck_button(int code);

struct TabletAxis {
    int minimum = 0;
    int maximum = 0;
    int resolution = 0;  // units per millimetre, as the kernel reports it
};

// Thousandths of an inch from the axis minimum. Resolutions are per millimetre; a
// resolution of `per_cm` units per centimetre gives 1000 / (2.54 r) per unit.
long counts_to_thousandths(long counts, int resolution, bool per_cm = false);

// Turns the device's events into packets: one per button change and one for a move
// without a change, each made when a report (SYN_REPORT) closes the frame. After a
// dropped-events marker the frame is discarded until the next report; the caller then
// hands in the device's present state with resync(). Y is turned so that it grows away
// from the user, as on the drawing.
class TabletDecoder {
public:
    TabletDecoder(TabletAxis x, TabletAxis y) : x_(x), y_(y) {}
    void feed(const InputEvent& e, std::vector<TabletPacket>& out);
    // The device's state after a drop: the axes and which puck buttons are down.
    void resync(int x, int y, std::uint32_t buttons_down, std::vector<TabletPacket>& out);
    bool dropping() const { return dropping_; }

private:
    TabletPacket at(std::uint32_t buttons) const;
    void flush(std::vector<TabletPacket>& out);

    TabletAxis x_, y_;
    int raw_x_ = 0, raw_y_ = 0;
    int pending_x_ = 0, pending_y_ = 0;
    bool moved_ = false;
    std::uint32_t down_ = 0;     // reported state, one bit per button
    std::uint32_t pending_ = 0;  // state in the open frame
    bool dropping_ = false;
};

// A device as discovery sees it.
struct InputDeviceCaps {
    std::string path;  // /dev/input/eventN
    std::string name;
    bool abs_x = false, abs_y = false;
    TabletAxis x, y;
    bool prop_direct = false;     // a touchscreen or a screen tablet
    bool prop_buttonpad = false;  // a touchpad
    std::vector<int> keys;        // key codes it has
};

// Why the device is no digitizer, or empty when it is one.
std::string digitizer_refusal(const InputDeviceCaps& d);
// The device to open: the one the "DigitizerDevice" setting names (a device name compared
// exactly, or a path, a link such as /dev/input/by-id/... meaning the device it points
// to), else the first that is a digitizer. nullopt with the reason.
struct TabletChoice {
    std::optional<std::size_t> index;
    std::string reason;
};
TabletChoice choose_tablet(const std::vector<InputDeviceCaps>& devices, std::string_view setting);

}  // namespace kes
