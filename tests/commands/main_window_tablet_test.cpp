// The real main window offscreen with a scripted tablet, wired as the program wires the
// real one: the tablet's status box, F8 switching the mode, and a digitizer alignment
// traced with the puck.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "commands/command_library.h"
#include "shell/status_boxes.h"
#include "shell/tablet_routing.h"
#include "shell/win_tab.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/text_file.h"
#include "render/draw_root.h"
#include "shell/draw_window.h"
#include "shell/engine.h"
#include "shell/main_controller.h"
#include "shell/main_hooks.h"
#include "shell/main_window_view.h"
#include "shell/prompt_pane.h"
#include "shell/selection_hooks.h"
#include "test_dir.h"

namespace kes {
namespace {

// tab refers to backend and control to tab, so they are declared in that order and each is built
// after what it uses. All members exist before the constructor body runs.
struct TabletWindow : ::testing::Test {
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
    TestDir dir;
    RecordingReporter modal;
    MainWindowReporter main_backend{modal};
    PromptPane pane;
    ShellReporter reporter{pane, main_backend};
    ShellContext ctx{reporter};
    CommandModules modules;
    DrawRoot root{reporter};
    SelectionHooks selections{ctx, root.drawing};
    std::unique_ptr<MyDrawWindow> draw_window;
    std::unique_ptr<DrawWindowHooks> hooks;
    std::unique_ptr<DrawWindowStatus> status;
    std::unique_ptr<MainController> controller;
    std::unique_ptr<CommandLibrary> commands;
    std::unique_ptr<MainWindowView> window;
    // The scripted tablet: its grabbed flag shows whether the program holds the tablet, and send()
    // feeds it packets.
    ScriptedTablet backend;
    TWinTab tab{backend};
    WinTabControl control{tab};

    // Tablet packets are routed to the controller, and the draw window hooks get the tablet.
    // control reads the snapped cursor, draws its cross through the hooks and refreshes the status
    // through the reporter.
    TabletWindow() {
        reporter.set_stop_flag(ctx.mouse_events_stopped);
        ctx.set_hooks(selections);
        MainPaths paths;
        paths.config_folder = dir.path / "config";
        paths.settings_file = paths.config_folder / "pattern.ini";
        paths.install_folder = dir.path / "install";
        std::filesystem::create_directories(paths.config_folder);
        std::filesystem::create_directories(paths.install_folder);
        draw_window = std::make_unique<MyDrawWindow>(ctx, root);
        hooks = std::make_unique<DrawWindowHooks>(*draw_window, &root.fonts);
        status = std::make_unique<DrawWindowStatus>(*draw_window);
        controller = std::make_unique<MainController>(ctx, pane, root.state, root.drawing, *status, *hooks, modules,
                                                      paths);
        main_backend.attach(controller.get());
        hooks->tablet = &tab;
        route_tablet(tab, *controller);
        control.cursor_ = [this] { return ctx.snapped_cursor; };
        control.cross_ = [this](XY at) { hooks->draw_tablet_cross(at); };
        control.status_ = [this] { reporter.update_status(true); };
        MyDrawWindow* w = draw_window.get();
        commands = std::make_unique<CommandLibrary>(CommandLibrary::Parts{.shell = ctx,
                                                                          .drawing = root.drawing,
                                                                          .state = root.state,
                                                                          .fonts = &root.fonts,
                                                                          .screen_device = [w] { return w->screen(); },
                                                                          .poly_menu = nullptr,
                                                                          .digitizer = &control,
                                                                          .marker_usage = {},
                                                                          .attribute_dialogs = nullptr,
                                                                          .draw_window = w,
                                                                          .plotter_form = nullptr});
        commands->installer()(modules);
        // The digitizer commands get the tablet and the controller's button table once the library
        // exists.
        commands->advanced().digitizer.tablet = &tab;
        commands->advanced().digitizer.buttons = &controller->digit_buttons();
        window = std::make_unique<MainWindowView>(*controller, std::filesystem::path(KES_DATA_DIR) / "glyphs");
        window->resize(900, 640);
        window->show();
        QApplication::processEvents();
    }
    ~TabletWindow() override {
        window.reset();
        QApplication::processEvents();
        main_backend.attach(nullptr);
    }

    void key(int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(window->drawing_area(), &press);
    }
    void type_line(const std::string& s) {
        // Every character is mapped as a letter key, so only letter lines are typed here.
        for (char ch : s) key(Qt::Key_A + (std::toupper(ch) - 'A'), QString(QChar(ch)));
        key(Qt::Key_Return, "\r");
    }
    void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b) {
        QWidget* area = window->drawing_area();
        QMouseEvent e(t, QPointF(p), area->mapToGlobal(QPointF(p)), b, t == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                      Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    }
    QPoint pixel(XY world) {
        int x = 0, y = 0;
        draw_window->screen()->to_device(world.x, world.y, x, y);
        return {x, y};
    }
    // Clicks at the pixel of a world point.
    void click(XY at) {
        QPoint p = pixel(at);
        mouse(QEvent::MouseMove, p, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    // After a click, Esc ends picking and a one-pixel move completes the pick.
    void pick(XY at) {
        click(at);
        key(Qt::Key_Escape);
        mouse(QEvent::MouseMove, pixel(at) + QPoint(1, 0), Qt::NoButton);
    }
    // World point of a pixel, so clicks land exactly.
    XY world(int x, int y) {
        XY a;
        draw_window->screen()->to_world(x, y, a.x, a.y);
        return a;
    }
    static void type_into(QLineEdit* e, const std::string& text) {
        e->setFocus();
        e->selectAll();
        for (char c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(e, &press);
        }
    }
};

TEST_F(TabletWindow, StatusBoxModeKeyAndAnAlignmentTracedWithThePuck) {
    // The tablet starts present, held by the program and in relative mode.
    ASSERT_TRUE(tab.Present());
    EXPECT_TRUE(backend.grabbed);
    std::string box;
    // The status box is the one showing a mode word.
    for (const auto& b : controller->status_pane().boxes())
        if (b->text() == "Relative" || b->text() == "Absolute") box = b->text();
    EXPECT_EQ(box, "Relative");

    // F8 leaves relative mode and releases the grab; a second F8 returns to relative mode.
    key(Qt::Key_F8);
    EXPECT_FALSE(tab.RelativeMode());
    EXPECT_FALSE(backend.grabbed) << "the desktop has the tablet again";
    key(Qt::Key_F8);
    EXPECT_TRUE(tab.RelativeMode());

    // The puck's button 2 clicks; the screen line is drawn with the mouse.
    controller->digit_buttons().entries[2] = {"Left Button", kDigitMouse};
    XY h = world(300, 300), e = world(300, 200);
    // DrawAlign turns relative mode off while the screen line is drawn with the mouse, and turns
    // it back on after the second click.
    type_line("DrawAlign");
    EXPECT_FALSE(tab.RelativeMode());
    click(h);
    XY screen_start = ctx.snapped_cursor;  // the click, as the drawing area delivered it
    click(e);
    EXPECT_TRUE(tab.RelativeMode());
    // Each puck point is a move with no button, then a press and a release of button 2 at the same
    // spot.
    auto puck = [&](long x, long y) {
        backend.send({0, x, y});
        backend.send({tablet_buttons_word(2, kTabletButtonDown), x, y});
        backend.send({tablet_buttons_word(2, kTabletButtonUp), x, y});
    };
    puck(1000, 1000);
    puck(4000, 1000);
    // Two puck points finish the alignment, and the command ends.
    EXPECT_EQ(current_command(ctx), nullptr);
    EXPECT_TRUE(tab.RelativeMode());
    // The scale, rotation and origin found by the alignment must carry the first puck point, given
    // here as {1.0, 1.0}, onto the first screen click.
    XY start = tablet_to_world({1.0, 1.0}, tab.Scale, tab.get_rot(), {tab.OriginX, tab.OriginY});
    EXPECT_NEAR(start.x, screen_start.x, 1e-9);
    EXPECT_NEAR(start.y, screen_start.y, 1e-9);
}

}  // namespace
}  // namespace kes
