// The real main window of the program, wired as app/ wires it, under the offscreen
// platform: a piece cut with a drawn line, two pieces joined, pieces copied and
// mirrored, and each undone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "shell/engine.h"
#include "shell/main_window_view.h"
#include "test_dir.h"
#include "wiring/program.h"

namespace kes {
namespace {

struct ObjectWindow : ::testing::Test {
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
    TestDir dir;
    RecordingReporter dialogs;
    std::unique_ptr<Program> program;
    std::unique_ptr<MainWindowView> window;

    ObjectWindow() {
        MainPaths paths;
        paths.config_folder = dir.path / "config";
        paths.settings_file = paths.config_folder / "pattern.ini";
        paths.install_folder = dir.path / "install";
        std::filesystem::create_directories(paths.config_folder);
        std::filesystem::create_directories(paths.install_folder);
        program = std::make_unique<Program>(ProgramBackends{.dialogs = dialogs, .paths = paths});
        window = std::make_unique<MainWindowView>(program->controller,
                                                  std::filesystem::path(KES_DATA_DIR) / "glyphs");
        window->resize(900, 640);
        window->show();
        QApplication::processEvents();
    }
    ~ObjectWindow() override {
        window.reset();
        QApplication::processEvents();
    }

    void key(int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(window->drawing_area(), &press);
    }
    void type_line(const std::string& s) {
        for (char ch : s)
            if (std::isalpha(static_cast<unsigned char>(ch)))
                key(Qt::Key_A + (std::toupper(ch) - 'A'), QString(QChar(ch)));
        key(Qt::Key_Return, "\r");
    }
    void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b) {
        QWidget* area = window->drawing_area();
        QMouseEvent e(t, QPointF(p), area->mapToGlobal(QPointF(p)), b, t == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                      Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    }
    void click(QPoint p) {
        mouse(QEvent::MouseMove, p, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    QPoint pixel(XY w) {
        int x = 0, y = 0;
        program->draw_window.screen()->to_device(w.x, w.y, x, y);
        return {x, y};
    }
    XY world(QPoint p) {
        XY w;
        program->draw_window.screen()->to_world(p.x(), p.y(), w.x, w.y);
        return w;
    }
    // Picks at the world point, ends picking with Esc and moves, so the pick completes.
    void pick(XY at) {
        QPoint p = pixel(at);
        click(p);
        key(Qt::Key_Escape);
        mouse(QEvent::MouseMove, p + QPoint(1, 0), Qt::NoButton);
    }
    std::vector<object*> objects() const {
        std::vector<object*> out;
        for (object* o = program->root.drawing.first_object; o; o = o->next()) out.push_back(o);
        return out;
    }
    // A square of side `size` inches with its first corner at `at`.
    object* square(XY at, double size) {
        object* o = append_new_object(program->root.drawing, kClassOutline);
        for (XY c : {at, XY{at.x, at.y + size}, XY{at.x + size, at.y + size}, XY{at.x + size, at.y}})
            add_point(o, c.x, c.y, kPointVertex);
        return o;
    }
    static double area(const object* o) { return std::fabs(signed_area(o)); }
};

TEST_F(ObjectWindow, CutAPieceWithADrawnLineAndJoinTwoPieces) {
    const XY a = world({300, 300});
    object* piece = square(a, 10.0);
    // A line drawn across the piece with the Line command.
    type_line("Line");
    click({371, 340});
    click({371, 110});
    ASSERT_EQ(current_command(program->ctx), nullptr);
    ASSERT_EQ(objects().size(), 2u);
    object* line = objects()[1];
    EXPECT_EQ(line->last_point()->kind(), kPointOpen);

    type_line("Cut");
    pick(a);
    pick(world({371, 340}));
    ASSERT_EQ(current_command(program->ctx), nullptr);
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_EQ(objects()[2], line);
    EXPECT_NEAR(area(objects()[0]) + area(objects()[1]), 100.0, 1e-9);
    EXPECT_GT(area(objects()[0]), 1.0);
    EXPECT_GT(area(objects()[1]), 1.0);

    type_line("Undo");
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_NEAR(area(objects()[0]), 100.0, 1e-9);
    EXPECT_EQ(objects()[0]->first_point()->x(), a.x);
    (void)piece;

    // Two overlapping pieces become their union; Undo brings both back.
    type_line("Erase");
    pick(world({371, 340}));
    const XY b{a.x + 5.0, a.y + 5.0};
    square(b, 10.0);
    ASSERT_EQ(objects().size(), 2u);
    type_line("Join");
    pick(a);
    pick({b.x + 10.0, b.y + 10.0});
    ASSERT_EQ(current_command(program->ctx), nullptr);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_NEAR(area(objects()[0]), 175.0, 1e-9);
    type_line("Undo");
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_NEAR(area(objects()[0]) + area(objects()[1]), 200.0, 1e-9);
}

TEST_F(ObjectWindow, CopyAndMirrorPiecesAndUndoEach) {
    const XY a = world({300, 300});
    object* piece = square(a, 10.0);

    type_line("Copy");
    pick(a);
    click({300, 300});
    mouse(QEvent::MouseMove, {450, 280}, Qt::NoButton);
    click({500, 300});
    ASSERT_EQ(current_command(program->ctx), nullptr);
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects()[1], piece);
    const XY d{world({500, 300}).x - a.x, 0.0};
    EXPECT_NEAR(objects()[0]->first_point()->x(), a.x + d.x, 1e-9);
    EXPECT_NEAR(objects()[0]->first_point()->y(), a.y, 1e-9);
    EXPECT_EQ(piece->first_point()->x(), a.x);
    type_line("Undo");
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0]->first_point()->x(), a.x);

    // Across the vertical through pixel column 600.
    piece = objects()[0];
    const double m = world({600, 300}).x;
    type_line("Mirror");
    pick(a);
    click({600, 300});
    mouse(QEvent::MouseMove, {600, 250}, Qt::NoButton);
    click({600, 200});
    ASSERT_EQ(current_command(program->ctx), nullptr);
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects()[1], piece);
    EXPECT_NEAR(objects()[0]->first_point()->x(), 2.0 * m - a.x, 1e-9);
    EXPECT_NEAR(objects()[0]->first_point()->y(), a.y, 1e-9);
    EXPECT_NEAR(area(objects()[0]), 100.0, 1e-9);
    for (object* o : objects()) EXPECT_NE(o->data()->name(), "DEMO-ANGLE");
    type_line("Undo");
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0]->first_point()->x(), a.x);
}

}  // namespace
}  // namespace kes
