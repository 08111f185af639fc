#pragma once
// The real main window of the program under the offscreen platform, built by the
// program's own wiring, and a user's hands on it: keys and typed command names on the
// drawing area, clicks and picks at world points, and the prompt pane read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/object.h"
#include "platform/reporting.h"
#include "shell/engine.h"
#include "shell/main_window_view.h"
#include "test_dir.h"
#include "wiring/program.h"

namespace kes {

class ProgramWindow : public ::testing::Test {
protected:
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
    TestDir dir;
    RecordingReporter dialogs;  // the modal dialogs, unless a fixture brings its own
    std::unique_ptr<Program> program;
    std::unique_ptr<MainWindowView> window;

    // Builds the program over `b`, its settings and install folders fresh under the
    // test's folder, and shows its window. Fixtures call it from their constructor, after
    // the backends they pass are made.
    void open(ProgramBackends b, QSize size = {900, 640}) {
        make_program(b);
        open_window(size);
    }
    void make_program(ProgramBackends b) {
        b.paths.config_folder = dir.path / "config";
        b.paths.settings_file = b.paths.config_folder / "pattern.ini";
        b.paths.install_folder = dir.path / "install";
        std::filesystem::create_directories(b.paths.config_folder);
        std::filesystem::create_directories(b.paths.install_folder);
        program = std::make_unique<Program>(b);
    }
    // The main window over the program, its caption wired as app/ wires it.
    void open_window(QSize size = {900, 640}) {
        window =
            std::make_unique<MainWindowView>(program->controller, std::filesystem::path(KES_DATA_DIR) / "glyphs");
        program->draw_window.on_caption = [this](const std::string& c) {
            window->setWindowTitle(QString::fromStdString(c));
        };
        seen_ = program->pane.lines;
        program->pane.on_repaint = [this, view_repaint = program->pane.on_repaint] {
            log_prompt();
            if (view_repaint) view_repaint();
        };
        window->resize(size);
        window->show();
        QApplication::processEvents();
    }
    void open() { open({.dialogs = dialogs}); }
    // The program goes before the fixture's own backends it was built over.
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
        program.reset();
    }

    ShellContext& ctx() { return program->ctx; }
    Drawing& drawing() { return program->root.drawing; }
    ProgramState& state() { return program->root.state; }
    std::vector<object*> objects() const {
        std::vector<object*> out;
        for (object* o = program->root.drawing.first_object; o; o = o->next()) out.push_back(o);
        return out;
    }

    // Starts a registered command by name, as its menu item does.
    void run(const char* command) {
        TFunction* f = program->ctx.registry.find(upper_case(command));
        ASSERT_NE(f, nullptr) << command;
        start_command(program->ctx, *f);
    }

    void key(int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(window->drawing_area(), &press);
    }
    // Types the letters of a command name, then Return.
    void type_line(const std::string& s) {
        for (char ch : s)
            if (std::isalpha(static_cast<unsigned char>(ch)))
                key(Qt::Key_A + (std::toupper(static_cast<unsigned char>(ch)) - 'A'), QString(QChar(ch)));
        key(Qt::Key_Return, "\r");
    }
    void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b) {
        QWidget* area = window->drawing_area();
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : b;
        QMouseEvent e(t, QPointF(p), area->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    }
    QPoint pixel(XY w) const {
        int x = 0, y = 0;
        program->draw_window.screen()->to_device(w.x, w.y, x, y);
        return {x, y};
    }
    // The world point at a pixel, so that clicks land exactly.
    XY world(int x, int y) const {
        XY w;
        program->draw_window.screen()->to_world(x, y, w.x, w.y);
        return w;
    }
    void move_to(XY w) { mouse(QEvent::MouseMove, pixel(w), Qt::NoButton); }
    void click_pixel(QPoint p) {
        mouse(QEvent::MouseMove, p, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    void click(XY w) { click_pixel(pixel(w)); }
    // Picks at the world point, ends picking with Esc and moves, so the pick completes.
    void pick(XY w) {
        click(w);
        key(Qt::Key_Escape);
        mouse(QEvent::MouseMove, pixel(w) + QPoint(1, 0), Qt::NoButton);
    }

    // The prompt pane, newest line first.
    const std::array<std::string, 3>& prompt() const { return program->pane.lines; }
    // Every line the pane showed since the window opened, oldest first, each with what was
    // appended to it: the pane itself keeps three.
    std::vector<std::string> prompt_log;
    bool shown(const std::string& line) const {
        return std::find(prompt_log.begin(), prompt_log.end(), line) != prompt_log.end();
    }

    // Replaces the text of a field of a Qt form as typed keys would.
    static void type_into(QLineEdit* e, const std::string& text) {
        e->setFocus();
        e->selectAll();
        for (char c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(e, &press);
        }
    }

private:
    std::array<std::string, 3> seen_;
    void log_prompt() {
        const auto& now = program->pane.lines;
        if (now != seen_ && now[1] == seen_[0] && now[2] == seen_[1])
            prompt_log.push_back(now[0]);  // a new line
        else if (now[0] != seen_[0] && !prompt_log.empty())
            prompt_log.back() = now[0];  // appended to
        else if (now[0] != seen_[0])
            prompt_log.push_back(now[0]);
        seen_ = now;
    }
};

}  // namespace kes
