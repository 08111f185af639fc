/*
 * Tests the tablet support in three parts. First, axis counts are converted to thousandths of an
 * inch. Second, TabletDecoder turns a stream of input events into packets of buttons word and
 * position; each frame ends at a synchronisation report, and after a dropped frame the decoder
 * waits for resync with a fresh reading. Third, a tablet is chosen among input devices by refusal
 * reason, by name or path, and through symbolic links.
 */
#include "platform/tablet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_dir.h"

namespace kes {
namespace {

using namespace input_codes;

TEST(TabletUnits, CountsToThousandthsOfAnInch) {
    struct Case {
        long counts;
        int resolution;
        bool per_cm;
        long thousandths;
    };
    const Case cases[] = {
        {254, 10, false, 1000},   // 10 units per mm: 254 counts are an inch
        {2540, 100, false, 1000},
        {100, 40, false, 98},     // 2.5 mm
        {254, 100, true, 1000},   // 100 per cm
        {10, 0, false, 0},        // no resolution: nothing
    };
    // Resolution is counts per millimetre unless per_cm is set. For example, 100 counts at 40 per
    // mm are 2.5 mm, 98.4 thousandths, which comes out as 98.
    for (const Case& c : cases)
        EXPECT_EQ(counts_to_thousandths(c.counts, c.resolution, c.per_cm), c.thousandths) << c.counts;
}

TEST(TabletDecoder, EventStreamsBecomePackets) {
    // Axis counts run from 0 to the maximum at 10 counts per mm, so 50800 counts are 5080 mm, or
    // 200 inches.
    TabletAxis x{0, 50800, 10}, y{0, 25400, 10};  // 200 by 100 inches at 10 per mm
    TabletDecoder d(x, y);
    std::vector<TabletPacket> out;
    auto ev = [&](int type, int code, int value) { d.feed({type, code, value}, out); };

    ev(kEvAbs, kAbsX, 2540);
    // Y is measured down from the axis maximum: 25400 - 5080 leaves 5080 counts, or 20 inches, so
    // the packet's y is 20000. X at 2540 gives 10000.
    ev(kEvAbs, kAbsY, 25400 - 5080);
    ev(kEvSyn, kSynReport, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (TabletPacket{0, 10000, 20000}));

    out.clear();
    ev(kEvKey, kBtn0 + 3, 1);
    ev(kEvAbs, kAbsX, 5080);
    // The button press and the move come in one frame and give a single packet at the new x.
    ev(kEvSyn, kSynReport, 0);
    ev(kEvKey, kBtn0 + 3, 2);  // auto-repeat: no change
    ev(kEvSyn, kSynReport, 0);
    ev(kEvKey, kBtn0 + 3, 0);
    // A release and a press in the same frame give one packet each. kBtnA + 5 comes out as button
    // 15, so kBtnA counts as button 10.
    ev(kEvKey, kBtnA + 5, 1);  // Z is button F
    ev(kEvSyn, kSynReport, 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], (TabletPacket{tablet_buttons_word(3, kTabletButtonDown), 20000, 20000}));
    EXPECT_EQ(out[1], (TabletPacket{tablet_buttons_word(3, kTabletButtonUp), 20000, 20000}));
    EXPECT_EQ(out[2], (TabletPacket{tablet_buttons_word(15, kTabletButtonDown), 20000, 20000}));

    // A drop: the broken frame is thrown away; the state read afterwards is reported.
    out.clear();
    ev(kEvAbs, kAbsX, 100);
    // After a drop, no packet comes out until resync, even for a complete report.
    ev(kEvSyn, kSynDropped, 0);
    EXPECT_TRUE(d.dropping());
    ev(kEvKey, kBtn0, 1);
    ev(kEvSyn, kSynReport, 0);
    EXPECT_TRUE(out.empty());
    // resync takes raw x, raw y and a button bitmap. With bit 0 set, button 0 is reported down,
    // and raw y 25400, the maximum, gives y 0.
    d.resync(2540, 25400, (1u << 15) | (1u << 0), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (TabletPacket{tablet_buttons_word(0, kTabletButtonDown), 10000, 0}));
}

TEST(TabletDiscovery, TouchpadsAndTouchscreensAreSkipped) {
    auto device = [](std::string path, std::string name) {
        InputDeviceCaps d;
        d.path = std::move(path);
        d.name = std::move(name);
        d.abs_x = d.abs_y = true;
        d.x = {0, 50000, 40};
        d.y = {0, 50000, 40};
        return d;
    };
    InputDeviceCaps touchpad = device("/dev/input/event3", "Touchpad");
    touchpad.prop_buttonpad = true;
    touchpad.keys = {kBtnLeft, kBtnToolFinger};
    InputDeviceCaps screen = device("/dev/input/event4", "Touchscreen");
    screen.prop_direct = true;
    screen.keys = {kBtnLeft};
    InputDeviceCaps keyboard;
    keyboard.path = "/dev/input/event0";
    InputDeviceCaps no_res = device("/dev/input/event5", "Cheap tablet");
    no_res.x.resolution = 0;
    no_res.keys = {kBtn0};
    InputDeviceCaps tablet = device("/dev/input/event6", "Digitizer Puck");
    tablet.keys = {kBtn0, kBtn0 + 1, kBtnA};

    // A touchpad is recognised by the buttonpad property and a touchscreen by the direct one. A
    // device without both absolute axes, or with an axis of resolution zero, is also refused; an
    // empty reason means the device is accepted.
    EXPECT_EQ(digitizer_refusal(touchpad), "a touchpad");
    EXPECT_EQ(digitizer_refusal(screen), "a touchscreen");
    EXPECT_EQ(digitizer_refusal(keyboard), "no absolute X and Y axes");
    EXPECT_EQ(digitizer_refusal(no_res), "its axes report no resolution");
    EXPECT_EQ(digitizer_refusal(tablet), "");

    const std::vector<InputDeviceCaps> all = {keyboard, touchpad, screen, no_res, tablet};
    // With no name set, the first acceptable device is chosen, here the last one in the list.
    EXPECT_EQ(choose_tablet(all, "").index, 4u);
    EXPECT_EQ(choose_tablet({keyboard, touchpad, screen}, "").reason, "no tablet device found");
    // Named in the settings, by path or by name.
    EXPECT_EQ(choose_tablet(all, "/dev/input/event6").index, 4u);
    EXPECT_EQ(choose_tablet(all, "Digitizer Puck").index, 4u);
    // A named device that is refused is not replaced by another, and the reason carries its path.
    TabletChoice named = choose_tablet(all, "Cheap tablet");
    EXPECT_FALSE(named.index);
    EXPECT_EQ(named.reason, "/dev/input/event5: its axes report no resolution");
    EXPECT_EQ(choose_tablet(all, "/dev/input/event9").reason, "the tablet device \"/dev/input/event9\" was not found");
}

// Linux keeps a tablet's name for good in its link under /dev/input/by-id; the event
// number behind it changes from boot to boot.
TEST(TabletDiscovery, ALinkFindsTheDeviceItPointsTo) {
    TestDir dir;
    std::filesystem::create_directories(dir.path / "by-id");
    std::ofstream(dir.path / "event3").put('x');
    std::ofstream(dir.path / "event7").put('x');
    // The link target is relative, so it is resolved from the link's own folder, by-id, to reach
    // event7.
    std::filesystem::create_symlink("../event7", dir.path / "by-id" / "usb-Acme_Puck-event-mouse");
    std::filesystem::create_symlink(dir.path / "by-id" / "usb-Acme_Puck-event-mouse", dir.path / "again");
    auto device = [](std::filesystem::path path) {
        InputDeviceCaps d;
        d.path = path.string();
        d.abs_x = d.abs_y = true;
        d.x = d.y = {0, 50000, 40};
        return d;
    };
    const std::vector<InputDeviceCaps> all = {device(dir.path / "event3"), device(dir.path / "event7")};
    EXPECT_EQ(choose_tablet(all, (dir.path / "by-id" / "usb-Acme_Puck-event-mouse").string()).index, 1u);
    EXPECT_EQ(choose_tablet(all, (dir.path / "again").string()).index, 1u) << "a link to a link";
    // A ".." in the named path is resolved as well.
    EXPECT_EQ(choose_tablet(all, (dir.path / "by-id" / ".." / "event7").string()).index, 1u);
    std::filesystem::remove(dir.path / "event7");
    EXPECT_FALSE(choose_tablet(all, (dir.path / "again").string()).index) << "a dangling link finds nothing";
}

}  // namespace
}  // namespace kes
