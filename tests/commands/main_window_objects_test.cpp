// The real main window offscreen, wired as the program wires it: a piece cut with a
// drawn line, two pieces joined, pieces copied and mirrored, and each undone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

#include "commands/attribute_dialogs.h"
#include "commands/command_library.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "render/draw_root.h"
#include "shell/draw_window.h"
#include "shell/engine.h"
#include "shell/main_controller.h"
#include "shell/main_hooks.h"
#include "shell/main_window_view.h"
#include "shell/prompt_pane.h"
#include "shell/selection_hooks.h"
#include "shell/status_pane_view.h"
#include "test_dir.h"

namespace kes {
namespace {

using Strings = std::vector<std::string>;

// The prompt pane keeps three lines; the test reads every line shown.
class LoggingReporter : public ShellReporter {
public:
    using ShellReporter::ShellReporter;
    // Every non-empty prompt in the order shown, with appended text joined onto the last entry.
    // The pane keeps only three lines, so this full log is what shown() searches and what failing
    // assertions print.
    Strings lines;
    // Empty prompts are left out of the log but still reach the pane through the base class.
    void show_prompt(std::string_view t) override {
        if (!t.empty()) lines.emplace_back(t);
        ShellReporter::show_prompt(t);
    }
    // Text appended before any prompt was logged is dropped from the log, though it is still
    // forwarded to the pane.
    void append_prompt(std::string_view t) override {
        if (!lines.empty()) lines.back() += t;
        ShellReporter::append_prompt(t);
    }
};

// Members are built in declaration order, so QApplication exists before any widget and each
// reporter, context and root exists before what takes it by reference. The unique_ptr members are
// filled in the constructor body, where their order of creation is set by hand.
struct ObjectWindow : ::testing::Test {
    // QApplication keeps references to argc and argv, so both are members that live as long as the
    // application object.
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
    TestDir dir;
    RecordingReporter modal;
    MainWindowReporter backend{modal};
    PromptPane pane;
    LoggingReporter reporter{pane, backend};
    ShellContext ctx{reporter};
    CommandModules modules;
    DrawRoot root{reporter};
    SelectionHooks selections{ctx, root.drawing};
    std::unique_ptr<MyDrawWindow> draw_window;
    std::unique_ptr<DrawWindowHooks> hooks;
    std::unique_ptr<DrawWindowStatus> status;
    std::unique_ptr<AttributeStatus> attribute_status;
    std::unique_ptr<MainController> controller;
    ScriptedAttributeDialogs dialogs;
    std::unique_ptr<CommandLibrary> commands;
    std::unique_ptr<MainWindowView> window;

    // Builds the same paths from the temporary dir on every call, so the constructor and the
    // controller agree on the folders.
    MainPaths paths() const {
        MainPaths p;
        p.config_folder = dir.path / "config";
        p.settings_file = p.config_folder / "pattern.ini";
        p.install_folder = dir.path / "install";
        return p;
    }

    // The order matters: the stop flag and hooks are set before anything reports, the folders
    // exist before the controller gets the paths, and the commands are installed into modules
    // before the window is built on the controller.
    ObjectWindow() {
        reporter.set_stop_flag(ctx.mouse_events_stopped);
        ctx.set_hooks(selections);
        std::filesystem::create_directories(paths().config_folder);
        std::filesystem::create_directories(paths().install_folder);
        draw_window = std::make_unique<MyDrawWindow>(ctx, root);
        hooks = std::make_unique<DrawWindowHooks>(*draw_window, &root.fonts);
        status = std::make_unique<DrawWindowStatus>(*draw_window);
        attribute_status = std::make_unique<AttributeStatus>(*status);
        controller = std::make_unique<MainController>(ctx, pane, root.state, root.drawing, *attribute_status, *hooks,
                                                      modules, paths());
        // Routes the backend's reports to the controller until the destructor detaches it.
        backend.attach(controller.get());
        dialogs.stop_flag = &ctx.mouse_events_stopped;
        MyDrawWindow* w = draw_window.get();
        commands = std::make_unique<CommandLibrary>(CommandLibrary::Parts{.shell = ctx,
                                                                          .drawing = root.drawing,
                                                                          .state = root.state,
                                                                          .fonts = &root.fonts,
                                                                          .screen_device = [w] { return w->screen(); },
                                                                          .poly_menu = nullptr,
                                                                          .digitizer = nullptr,
                                                                          .marker_usage = {},
                                                                          .attribute_dialogs = &dialogs,
                                                                          .draw_window = w});
        // Fills modules, which the controller already holds by reference, so command names typed
        // later are found.
        commands->installer()(modules);
        attribute_status->attach(&commands->env());
        window = std::make_unique<MainWindowView>(*controller, std::filesystem::path(KES_DATA_DIR) / "glyphs");
        window->resize(900, 640);
        window->show();
        // Handles the pending show and resize events before any test input is sent.
        QApplication::processEvents();
    }
    // The window goes first, and its remaining events are handled while the controller is still
    // alive. The backend is then detached so nothing reports into members that are about to be
    // destroyed.
    ~ObjectWindow() override {
        window.reset();
        QApplication::processEvents();
        backend.attach(nullptr);
    }

    // Sends only a press, with no release, straight to the drawing area.
    void key(int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(window->drawing_area(), &press);
    }
    // Non-letters are skipped. A letter maps to its key code by offset, so 'e' gives Key_A + 4,
    // which is Key_E, while the text keeps the typed case. Return ends the line.
    void type_line(const std::string& s) {
        for (char ch : s) {
            if (std::isalpha(static_cast<unsigned char>(ch)))
                key(Qt::Key_A + (std::toupper(ch) - 'A'), QString(QChar(ch)));
        }
        key(Qt::Key_Return, "\r");
    }
    void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b) {
        QWidget* area = window->drawing_area();
        // A press or move carries b as the held button; a release holds none.
        QMouseEvent e(t, QPointF(p), area->mapToGlobal(QPointF(p)), b, t == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                      Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    }
    // Converts a world point to a device pixel through the draw window's current screen mapping.
    QPoint pixel(XY world) {
        int x = 0, y = 0;
        draw_window->screen()->to_device(world.x, world.y, x, y);
        return {x, y};
    }
    // Picks at the world point, ends picking with Esc and moves, so the pick completes.
    void pick(XY at) {
        // The pixel is worked out once, so the later move lands one pixel to the right of the same
        // spot.
        QPoint p = pixel(at);
        mouse(QEvent::MouseMove, p, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
        key(Qt::Key_Escape);
        mouse(QEvent::MouseMove, p + QPoint(1, 0), Qt::NoButton);
    }
    // Matches whole lines only, against the full log.
    bool shown(const std::string& line) const {
        return std::find(reporter.lines.begin(), reporter.lines.end(), line) != reporter.lines.end();
    }
    void click(QPoint p) {
        mouse(QEvent::MouseMove, p, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    // The inverse of pixel(): world coordinates of a device pixel, so a click there lands exactly
    // on the returned point.
    XY world(QPoint p) {
        XY w;
        draw_window->screen()->to_world(p.x(), p.y(), w.x, w.y);
        return w;
    }
    // Objects in drawing list order, from first_object along next().
    std::vector<object*> objects() const {
        std::vector<object*> out;
        for (object* o = root.drawing.first_object; o; o = o->next()) out.push_back(o);
        return out;
    }
    // A square of side `size` inches with its first corner at `at`.
    object* square(XY at, double size) {
        // Corners run from at, up to (at.x, at.y + size), across, and down to (at.x + size, at.y).
        object* o = append_new_object(root.drawing, kClassOutline);
        for (XY c : {at, XY{at.x, at.y + size}, XY{at.x + size, at.y + size}, XY{at.x + size, at.y}})
            add_point(o, c.x, c.y, kPointVertex);
        return o;
    }
    // Absolute value, so the area does not depend on the winding.
    static double area(const object* o) { return std::fabs(signed_area(o)); }
};

TEST_F(ObjectWindow, CutAPieceWithADrawnLineAndJoinTwoPieces) {
    // The square's first corner sits exactly at pixel (300, 300), so picks at a hit it.
    const XY a = world({300, 300});
    object* piece = square(a, 10.0);
    // A line drawn across the piece with the Line command.
    type_line("Line");
    // Two clicks give the Line command its two points. The command then ends, and the line's last
    // point is left open.
    click({371, 340});
    click({371, 110});
    ASSERT_EQ(current_command(ctx), nullptr);
    ASSERT_EQ(objects().size(), 2u);
    object* line = objects()[1];
    EXPECT_EQ(line->last_point()->kind(), kPointOpen);

    type_line("Cut");
    // Picks the square by its corner, then the cutting line by its start.
    pick(a);
    pick(world({371, 340}));
    ASSERT_EQ(current_command(ctx), nullptr);
    // On failure, the whole prompt log is printed.
    ASSERT_EQ(objects().size(), 3u) << ::testing::PrintToString(reporter.lines);
    // Cut keeps the line, now last, with the two pieces ahead of it.
    EXPECT_EQ(objects()[2], line);
    // The two pieces together keep the square's 10 x 10 = 100; each is larger than 1, so the line
    // really split it.
    EXPECT_NEAR(area(objects()[0]) + area(objects()[1]), 100.0, 1e-9);
    EXPECT_GT(area(objects()[0]), 1.0);
    EXPECT_GT(area(objects()[1]), 1.0);

    type_line("Undo");
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_NEAR(area(objects()[0]), 100.0, 1e-9);
    // Undo gives back the one square, with its first corner exactly where it was.
    EXPECT_EQ(objects()[0]->first_point()->x(), a.x);
    (void)piece;

    // Two overlapping pieces become their union; Undo brings both back.
    type_line("Erase");
    // Erase picks the line by its start, leaving only the square.
    pick(world({371, 340}));
    // Offset by 5 in both axes, the squares overlap in a 5 x 5 patch, so their union is 100 + 100
    // - 25 = 175.
    const XY b{a.x + 5.0, a.y + 5.0};
    square(b, 10.0);
    ASSERT_EQ(objects().size(), 2u);
    type_line("Join");
    pick(a);
    // b's far corner lies outside the first square, so this pick takes the second one.
    pick({b.x + 10.0, b.y + 10.0});
    ASSERT_EQ(current_command(ctx), nullptr);
    ASSERT_EQ(objects().size(), 1u) << ::testing::PrintToString(reporter.lines);
    EXPECT_NEAR(area(objects()[0]), 175.0, 1e-9);
    type_line("Undo");
    ASSERT_EQ(objects().size(), 2u);
    // Undo brings back both 10 x 10 squares.
    EXPECT_NEAR(area(objects()[0]) + area(objects()[1]), 200.0, 1e-9);
}

TEST_F(ObjectWindow, CopyAndMirrorPiecesAndUndoEach) {
    const XY a = world({300, 300});
    object* piece = square(a, 10.0);

    type_line("Copy");
    pick(a);
    // The base point is the square's own corner; the destination is on the same pixel row, so the
    // offset has no y part.
    click({300, 300});
    mouse(QEvent::MouseMove, {450, 280}, Qt::NoButton);
    click({500, 300});
    ASSERT_EQ(current_command(ctx), nullptr);
    ASSERT_EQ(objects().size(), 2u);
    // The copy comes first in the list, and the picked piece stays second and unmoved.
    EXPECT_EQ(objects()[1], piece);
    // The expected offset is the world x of pixel column 600 less a.x; the stray move to row 280
    // has no effect.
    const XY d{world({500, 300}).x - a.x, 0.0};
    EXPECT_NEAR(objects()[0]->first_point()->x(), a.x + d.x, 1e-9);
    EXPECT_NEAR(objects()[0]->first_point()->y(), a.y, 1e-9);
    EXPECT_EQ(piece->first_point()->x(), a.x);
    type_line("Undo");
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0]->first_point()->x(), a.x);

    // Across the vertical through pixel column 600.
    piece = objects()[0];
    // Both clicks lie in pixel column 600, so the mirror line is the vertical x = m. A corner at x
    // maps to 2m - x; with m = 20 and a.x = 5, that gives 35.
    const double m = world({600, 300}).x;
    type_line("Mirror");
    pick(a);
    click({600, 300});
    mouse(QEvent::MouseMove, {600, 250}, Qt::NoButton);
    click({600, 200});
    ASSERT_EQ(current_command(ctx), nullptr);
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects()[1], piece);
    EXPECT_NEAR(objects()[0]->first_point()->x(), 2.0 * m - a.x, 1e-9);
    EXPECT_NEAR(objects()[0]->first_point()->y(), a.y, 1e-9);
    // Mirroring keeps the area at 100.
    EXPECT_NEAR(area(objects()[0]), 100.0, 1e-9);
    for (object* o : objects()) EXPECT_NE(o->data()->name(), "DEMO-ANGLE");
    type_line("Undo");
    ASSERT_EQ(objects().size(), 1u);
    // Undo removes the mirrored copy and leaves the original where it was.
    EXPECT_EQ(objects()[0]->first_point()->x(), a.x);
}

}  // namespace
}  // namespace kes
