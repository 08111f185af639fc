/*
 * Drives TWinTab through a ScriptedTablet whose send delivers a packet at once, so each handler's
 * effect is visible right after the call. Packets become world coordinates through scale, rotation
 * and origin; button callbacks fire only when a button's state changes, and an OnPacket handler
 * can swallow a packet whole. The last test covers opening, the mode switch, the grab and release,
 * and a NullTablet that only reports why it is absent.
 */
#include "shell/win_tab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kes {
namespace {

TEST(WinTab, PacketTransform) {
    struct Case {
        long x, y;
        double scale, degrees, ox, oy;
        double wx, wy;
    };
    // With no rotation, world = raw * 0.001 * scale + origin: 1000 * 0.001 * 2 + 0.5 = 2.5 and
    // 2000 * 0.001 * 2 - 1 = 3. The rotated cases fit x' = x cos r + y sin r and y' = -x sin r + y
    // cos r.
    const Case cases[] = {
        {1000, 2000, 1, 0, 0, 0, 1, 2},
        {1000, 2000, 2, 0, 0.5, -1, 2.5, 3},
        // Rotation 90 with pi taken as 3.1415: r = 1.570750.
        {1000, 0, 1, 90, 0, 0, 4.6326794e-05, -0.9999999989},
        {0, 1000, 1, 90, 0, 0, 0.9999999989, 4.6326794e-05},
    };
    for (const Case& c : cases) {
        ScriptedTablet backend;
        TWinTab tab(backend);
        tab.Scale = c.scale;
        tab.set_rot(c.degrees);
        tab.OriginX = c.ox;
        tab.OriginY = c.oy;
        tab.OpenDigitizer();
        std::vector<XY> moves;
        // The handler must be set before send, which calls it synchronously.
        tab.OnDigitizerMove = [&](double x, double y) { moves.push_back({x, y}); };
        backend.send({0, c.x, c.y});
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_NEAR(moves[0].x, c.wx, 1e-10) << c.degrees;
        EXPECT_NEAR(moves[0].y, c.wy, 1e-10) << c.degrees;
        EXPECT_EQ(tab.last_raw().x, c.x * 0.001);
    }
    EXPECT_DOUBLE_EQ(kTabletDegree, 0.01745277777777778);
}

TEST(WinTab, ButtonsOnlyOnChangesAndButtonOneMovesNothing) {
    ScriptedTablet backend;
    TWinTab tab(backend);
    tab.OpenDigitizer();
    std::vector<std::string> log;
    tab.OnDigitizerMove = [&](double, double) { log.push_back("move"); };
    tab.OnDigitizerButtonDown = [&](int b) { log.push_back("down " + std::to_string(b)); };
    tab.OnDigitizerButtonUp = [&](int b) { log.push_back("up " + std::to_string(b)); };
    // The first packet gives a move and "down 3", the repeat only a move; the first up gives a
    // move and "up 3", its repeat a move. The button 1 packets log nothing yet set button_down(1),
    // and button 20 gives a move without a down.
    backend.send({tablet_buttons_word(3, kTabletButtonDown), 0, 0});
    backend.send({tablet_buttons_word(3, kTabletButtonDown), 0, 0});
    backend.send({tablet_buttons_word(3, kTabletButtonUp), 0, 0});
    backend.send({tablet_buttons_word(3, kTabletButtonUp), 0, 0});
    backend.send({tablet_buttons_word(1, kTabletButtonDown), 5, 5});
    EXPECT_TRUE(tab.button_down(1));
    backend.send({tablet_buttons_word(1, kTabletButtonUp), 5, 5});
    backend.send({tablet_buttons_word(20, kTabletButtonDown), 0, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"move", "down 3", "move", "move", "up 3", "move", "move"}));
    EXPECT_FALSE(tab.button_down(1));

    // A packet the first handler takes goes no further.
    log.clear();
    tab.OnPacket = [](const TabletPacket& p, bool& processed) { processed = p.x == 7; };
    backend.send({tablet_buttons_word(4, kTabletButtonDown), 7, 0});
    // The packet at x 7 was swallowed before the button state was updated, so this one still
    // reports "down 4" as a change.
    backend.send({tablet_buttons_word(4, kTabletButtonDown), 8, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"move", "down 4"}));
}

TEST(WinTab, ModesOpenAndGrab) {
    ScriptedTablet backend;
    {
        TWinTab tab(backend);
        tab.OpenDigitizer();
        EXPECT_TRUE(tab.Present());
        EXPECT_TRUE(backend.grabbed);
        // SetMode(false) leaves relative mode and releases the grab, but the device stays open.
        tab.SetMode(false);
        EXPECT_FALSE(tab.RelativeMode());
        EXPECT_TRUE(backend.is_open);
        EXPECT_FALSE(backend.grabbed);
    }
    EXPECT_FALSE(backend.is_open);  // closed with the component

    NullTablet none("no permission to read /dev/input");
    TWinTab absent(none);
    absent.OpenDigitizer();
    EXPECT_FALSE(absent.Present());
    EXPECT_EQ(absent.ErrorString(), "no permission to read /dev/input");
}

}  // namespace
}  // namespace kes
