// The real main window offscreen, wired as the program wires it: arrows are added to a
// piece, edited size by size in the Qt form, saved as a grading table and read onto
// another piece.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "commands/command_library.h"
#include "commands/edit_arrow_form_qt.h"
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

// Builds the main window the way the program does, with no digitizer, poly menu, attribute dialogs
// or plotter form. The tests drive it only through synthetic Qt events.
struct ArrowWindow : ::testing::Test {
    // argc and argv are members declared before app because QApplication keeps references to them
    // for its whole life.
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
    TestDir dir;
    RecordingReporter modal;
    MainWindowReporter backend{modal};
    PromptPane pane;
    ShellReporter reporter{pane, backend};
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

    ArrowWindow() {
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
        // Modal questions reach the controller through backend, which the destructor detaches
        // again.
        backend.attach(controller.get());
        MyDrawWindow* w = draw_window.get();
        commands = std::make_unique<CommandLibrary>(CommandLibrary::Parts{.shell = ctx,
                                                                          .drawing = root.drawing,
                                                                          .state = root.state,
                                                                          .fonts = &root.fonts,
                                                                          .screen_device = [w] { return w->screen(); },
                                                                          .poly_menu = nullptr,
                                                                          .digitizer = nullptr,
                                                                          .marker_usage = {},
                                                                          .attribute_dialogs = nullptr,
                                                                          .draw_window = w,
                                                                          .plotter_form = nullptr});
        commands->installer()(modules);
        // Sized and shown, with pending events processed, before any test converts between pixels
        // and world points.
        window = std::make_unique<MainWindowView>(*controller, std::filesystem::path(KES_DATA_DIR) / "glyphs");
        window->resize(900, 640);
        window->show();
        QApplication::processEvents();
    }
    ~ArrowWindow() override {
        // The window goes first and its pending events are processed. Then backend is detached,
        // since members are destroyed in reverse order and controller, declared after backend, is
        // destroyed before it.
        window.reset();
        QApplication::processEvents();
        backend.attach(nullptr);
    }

    void key(int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(window->drawing_area(), &press);
    }
    void type_line(const std::string& s) {
        // Each character is treated as a letter: 'd' gives Qt::Key_A + 3, that is Qt::Key_D, with
        // the character as its text. Return ends the line.
        for (char ch : s) key(Qt::Key_A + (std::toupper(ch) - 'A'), QString(QChar(ch)));
        key(Qt::Key_Return, "\r");
    }
    void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b) {
        QWidget* area = window->drawing_area();
        // A release reports no buttons still held; a press or move reports the button given.
        QMouseEvent e(t, QPointF(p), area->mapToGlobal(QPointF(p)), b, t == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                      Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    }
    QPoint pixel(XY world) {
        int x = 0, y = 0;
        draw_window->screen()->to_device(world.x, world.y, x, y);
        return {x, y};
    }
    void click(XY at) {
        QPoint p = pixel(at);
        mouse(QEvent::MouseMove, p, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    // A click, then Esc to end picking, then a one-pixel move so the pick completes.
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
    // selectAll first so the typed text replaces the field. Each event has key code 0 and carries
    // only the character.
    static void type_into(QLineEdit* e, const std::string& text) {
        e->setFocus();
        e->selectAll();
        for (char c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(e, &press);
        }
    }
};

// Edits a piece's arrows through the real form, saves them as a grading table and reads that table
// onto a second piece.
TEST_F(ArrowWindow, ArrowsAddedEditedSavedAndReadOntoAnotherPiece) {
    Drawing& d = root.drawing;
    root.state.settings.units = kUnitsDecimalInches;
    root.state.settings.edit_arrow_mode = 1;
    // Corners are chosen from pixels so each click maps back to the same world point; e starts a
    // second, 5-unit piece further right.
    XY a = world(300, 300), b = world(380, 300), c = world(380, 220), e = world(600, 300);
    object* piece = append_new_object(d, kClassOutline);
    for (XY p : {a, b, c}) add_point(piece, p.x, p.y, kPointVertex);
    object* other = append_new_object(d, kClassOutline);
    for (XY p : {e, XY{e.x + 5, e.y}, XY{e.x + 5, e.y + 5}}) add_point(other, p.x, p.y, kPointVertex);

    // An arrow on the first corner, its end clicked.
    type_line("AddArrow");
    pick(a);
    XY end = world(320, 300);
    click(end);
    EXPECT_EQ(current_command(ctx), nullptr);
    point* pa = piece->first_point();
    ASSERT_NE(pa->arrow(), nullptr);
    // At size 0 the arrow's dx is the clicked end's offset from the corner, 20 pixels to the right
    // in world units.
    EXPECT_NEAR(pa->arrow()->get_dx(0), end.x - a.x, 1e-9);

    // A tack on the second, then both edited size by size in the form.
    type_line("AddTack");
    pick(b);
    // pa->next is the point at b.
    ASSERT_NE(pa->next->arrow(), nullptr);
    int forms = 0;
    // Replaces the dialog with the real form, driven by hand: two typed cells, an up click on row
    // 7's x, then OK. It returns true only when the form was accepted.
    commands->advanced().edit_arrow_dialog = [&](EditArrowModel& m) {
        TEditArrowForm form(m, window.get());
        ++forms;
        type_into(form.row(3).x, "0.5");
        type_into(form.row(3).y, "-0.25");
        form.row(7).x_up->click();
        form.ok_button()->click();
        return form.result() == QDialog::Accepted;
    };
    type_line("EditArrow");
    pick(b);
    EXPECT_EQ(forms, 1);
    const arrow_point* tack = pa->next->arrow();
    // The form's edits come out as dx(3)=0.5, dy(4)=-0.25 and dx(7)=1.5.
    EXPECT_DOUBLE_EQ(tack->get_dx(3), 0.5);
    EXPECT_DOUBLE_EQ(tack->get_dy(4), -0.25);
    EXPECT_DOUBLE_EQ(tack->get_dx(7), 1.5);

    // Saved as a table...
    const auto file = dir.path / "body.grd";
    // Queued answers for the file dialog and the table-name field that SaveGradeTable asks for.
    modal.file_answers = {file};
    modal.field_answers = {std::vector<std::string>{"Body"}};
    type_line("SaveGradeTable");
    pick(c);
    EXPECT_EQ(current_command(ctx), nullptr);
    std::string text = read_file(file).value_or("");
    // rfind at position 0 only matches at the start, so this checks the header, the name Body and
    // the first arrow's name.
    EXPECT_EQ(text.rfind("Kestrune Grading Table\r\nBody\r\nArrow\r\n", 0), 0u) << text;

    // ... and read onto the other piece.
    modal.file_answers = {file};
    type_line("ReadGradeTable");
    // Two picks, on other's first two points. The first gets the arrow named Arrow; the second
    // gets the tack as ARROW, with the edited values and no break at size 6.
    pick(e);
    pick({e.x + 5, e.y});
    EXPECT_EQ(current_command(ctx), nullptr);
    const arrow_point* first = other->first_point()->arrow();
    const arrow_point* second = other->first_point()->next->arrow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->name(), "Arrow");
    EXPECT_EQ(second->name(), "ARROW");
    EXPECT_DOUBLE_EQ(second->get_dx(3), 0.5);
    EXPECT_DOUBLE_EQ(second->get_dy(5), -0.25);
    EXPECT_DOUBLE_EQ(second->get_dx(7), 1.5);
    EXPECT_FALSE(second->is_break(6));
}

// No digitizer was wired in, so the tablet commands are never both visible and enabled, while
// NamePoint stays enabled.
TEST_F(ArrowWindow, WithoutATabletTheDigitizerCommandsAreHidden) {
    object* o = append_new_object(root.drawing, kClassOutline);
    add_point(o, 0, 0, kPointVertex);
    add_point(o, 1, 0, kPointVertex);
    controller->update_buttons();
    int seen = 0;
    controller->menu().for_each([&](MenuItem& m) {
        for (const char* t : {"DrawAlign", "ToggleDigitizer", "SetDigitizerOrigin", "ConfigureDigitizer"})
            if (m.Name == t) {
                ++seen;
                EXPECT_FALSE(m.Visible && m.Enabled) << t;
            }
        if (m.Name == "NamePoint") {
            ++seen;
            EXPECT_TRUE(m.Enabled) << "naming works without a tablet";
        }
    });
    // At least four of the names must be found, so the checks cannot pass by matching nothing.
    EXPECT_GE(seen, 4);
    // Typed, a tablet command does nothing harmful.
    type_line("ToggleDigitizer");
    EXPECT_EQ(current_command(ctx), nullptr);
}

}  // namespace
}  // namespace kes
