// A scripted tablet drives the main window through the tablet component: the puck's
// buttons act on their way up by the button table.
#include <gtest/gtest.h>

#include "main_controller_fixture.h"
#include "shell/engine.h"
#include "shell/tablet_routing.h"
#include "shell/win_tab.h"

namespace kes::testing {
namespace {

const CommandDef kLine{.name = "Line", .flow = fMoveMove, .changed_when_done = true, .repeat = true, .help = 2050};

struct PuckTablet : MainFixture {
    kes::ScriptedTablet backend;
    TWinTab tab{backend};
    PuckTablet() {
        tab.OpenDigitizer();
        route_tablet(tab, *c);
    }
    // A press and release at counts (thousandths of an inch): one inch is one pixel here.
    void press(int button, long x = 0, long y = 0) {
        backend.send({tablet_buttons_word(button, kTabletButtonDown), x, y});
        backend.send({tablet_buttons_word(button, kTabletButtonUp), x, y});
    }
};

TEST_F(PuckTablet, GroupsFireThePolyMenuStartCommandsAndClick) {
    TFunction& l = add(kLine);
    TFunction& poly = add({.name = "Poly", .flow = fMoveMove});
    show();
    auto& t = c->digit_buttons().entries;
    t[0] = {"Line", kDigitFunction};
    t[2] = {"Left Button", kDigitMouse};
    t[3] = {"Right Button", kDigitMouse};
    t[4] = {"PolyNotch", kDigitPoly};
    t[5] = {"Poly", kDigitFunction};

    press(0);
    EXPECT_EQ(top(), &l);
    c->key_press(27);
    EXPECT_EQ(top(), nullptr);
    press(5);
    EXPECT_EQ(top(), &poly);
    press(4);
    EXPECT_EQ(state.poly.notch, 1) << "a Poly button fires the menu item while Poly runs";
    press(2, 5000, 6000);
    EXPECT_EQ(poly.step_state, step::kPointTwo) << "the left button clicked";
    EXPECT_EQ(ctx.raw_cursor.x, 5);
    EXPECT_EQ(ctx.raw_cursor.y, 6);
    press(3, 8000, 9000);
    EXPECT_EQ(top(), nullptr) << "the right button cancels";
    EXPECT_EQ(ctx.raw_cursor.x, 8);
}

TEST_F(PuckTablet, NothingWhileMouseEventsAreStopped) {
    TFunction& l = add(kLine);
    show();
    c->digit_buttons().entries[0] = {"Line", kDigitFunction};
    ctx.mouse_events_stopped = 1;
    press(0);
    EXPECT_EQ(top(), nullptr);
    ctx.mouse_events_stopped = 0;
    press(0);
    EXPECT_EQ(top(), &l);
}

}  // namespace
}  // namespace kes::testing
