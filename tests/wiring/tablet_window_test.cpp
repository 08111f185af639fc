// The real main window offscreen with a scripted tablet, wired as the program wires the
// real one: the tablet's status box, F8 switching the mode, and a digitizer alignment
// traced with the puck.
#include <gtest/gtest.h>

#include "shell/status_boxes.h"
#include "shell/tablet_routing.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

struct TabletWindow : ProgramWindow {
    ScriptedTablet backend;

    TabletWindow() { open({.dialogs = dialogs, .tablet = &backend}); }
};

TEST_F(TabletWindow, StatusBoxModeKeyAndAnAlignmentTracedWithThePuck) {
    TWinTab& tab = program->tablet;
    ASSERT_TRUE(tab.Present());
    EXPECT_TRUE(backend.grabbed);
    std::string box;
    for (const auto& b : program->controller.status_pane().boxes())
        if (b->text() == "Relative" || b->text() == "Absolute") box = b->text();
    EXPECT_EQ(box, "Relative");

    key(Qt::Key_F8);
    EXPECT_FALSE(tab.RelativeMode());
    EXPECT_FALSE(backend.grabbed) << "the desktop has the tablet again";
    key(Qt::Key_F8);
    EXPECT_TRUE(tab.RelativeMode());

    // The puck's button 2 clicks; the screen line is drawn with the mouse.
    program->controller.digit_buttons().entries[2] = {"Left Button", kDigitMouse};
    XY h = world(300, 300), e = world(300, 200);
    type_line("DrawAlign");
    EXPECT_FALSE(tab.RelativeMode());
    click(h);
    XY screen_start = ctx().snapped_cursor;  // the click, as the drawing area delivered it
    click(e);
    EXPECT_TRUE(tab.RelativeMode());
    auto puck = [&](long x, long y) {
        backend.send({0, x, y});
        backend.send({tablet_buttons_word(2, kTabletButtonDown), x, y});
        backend.send({tablet_buttons_word(2, kTabletButtonUp), x, y});
    };
    puck(1000, 1000);
    puck(4000, 1000);
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_TRUE(tab.RelativeMode());
    XY start = tablet_to_world({1.0, 1.0}, tab.Scale, tab.get_rot(), {tab.OriginX, tab.OriginY});
    EXPECT_NEAR(start.x, screen_start.x, 1e-9);
    EXPECT_NEAR(start.y, screen_start.y, 1e-9);
}

}  // namespace
}  // namespace kes
