// What the window shows is what it holds: the real list and value dialogs of the program,
// offscreen, answered by keys as a user would.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTimer>

#include <cctype>
#include <cstdio>
#include <functional>

#include "model/point.h"
#include "platform/qt/qt_dialogs.h"
#include "shell/menus.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

struct ShownValuesWindow : ProgramWindow {
    QtDialogs real;
    ShownValuesWindow() {
        make_program({.dialogs = real});
        open_window();
        real.set_parent(window.get());
    }

    // The next modal dialog of type D gets `act`; the test never hangs on it.
    template <class D>
    void on_dialog(std::function<void(D&)> act, bool* seen) {
        QTimer::singleShot(0, [act, seen] {
            auto* d = dynamic_cast<D*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            *seen = true;
            act(*d);
            if (d->isVisible()) d->reject();
        });
    }
    static void press(QWidget* w, int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(ShownValuesWindow, UnitsOpensOnTheUnitInForce) {
    bool seen = false;
    on_dialog<QtListDialog>(
        [](QtListDialog& d) {
            for (int i = 0; i < 4; ++i) press(d.list(), Qt::Key_Down);
            press(d.list(), Qt::Key_Return);
        },
        &seen);
    type_line("Units");
    ASSERT_TRUE(seen);
    EXPECT_EQ(state().settings.units, kUnitsCentimeters);

    QString opened_on;
    seen = false;
    on_dialog<QtListDialog>(
        [&opened_on](QtListDialog& d) {
            opened_on = d.list()->currentItem() ? d.list()->currentItem()->text() : QString();
            press(d.list(), Qt::Key_Return);
        },
        &seen);
    type_line("Units");
    ASSERT_TRUE(seen);
    EXPECT_EQ(opened_on.toStdString(), "Centimeters");
    EXPECT_EQ(state().settings.units, kUnitsCentimeters) << "Enter alone keeps the unit";
}

TEST_F(ShownValuesWindow, MarkerAreaShowsTheWidthAsTyped) {
    state().settings.units = kUnitsDecimalInches;
    for (const char* typed : {"60", "100", "36"}) {
        bool seen = false;
        on_dialog<QtFieldsDialog>(
            [typed](QtFieldsDialog& d) {
                type_into(d.edit(0), typed);
                press(d.edit(0), Qt::Key_Return);
            },
            &seen);
        type_line("SetMarkerArea");
        ASSERT_TRUE(seen);
        EXPECT_EQ(drawing().marker_area.width, std::stod(typed));

        QString shown;
        seen = false;
        on_dialog<QtFieldsDialog>([&shown](QtFieldsDialog& d) { shown = d.edit(0)->text(); }, &seen);
        type_line("SetMarkerArea");
        ASSERT_TRUE(seen);
        EXPECT_EQ(shown.toStdString(), typed);
    }
}

// The user's hands on the scripted program: every printable key typed as it comes.
struct TypingWindow : ProgramWindow {
    TypingWindow() { open(); }
    void type(const std::string& s) {
        for (char ch : s) {
            if (ch == '\n') {
                key(Qt::Key_Return, "\r");
                continue;
            }
            int k = Qt::Key_unknown;
            if (std::isalpha(static_cast<unsigned char>(ch))) k = Qt::Key_A + (std::toupper(static_cast<unsigned char>(ch)) - 'A');
            else if (std::isdigit(static_cast<unsigned char>(ch))) k = Qt::Key_0 + (ch - '0');
            else if (ch == ' ') k = Qt::Key_Space;
            key(k, QString(QChar(ch)));
        }
    }
    std::vector<std::string> outline_points() {
        std::vector<std::string> out;
        for (object* o : objects())
            for (point* p = o->first_point(); p; p = p->next)
                out.push_back(std::to_string(static_cast<int>(p->x())) + "," + std::to_string(static_cast<int>(p->y())));
        return out;
    }
};

// Typed quickly after a New: a Poly refused in marker mode and the points meant for it;
// the next Poly, drawn in full in draw mode, holds its own points only.
TEST_F(TypingWindow, APolyRefusedInMarkerModeLeavesNothingForTheNext) {
    dialogs.yes_no_cancel_answers = {YesNoCancel::no};
    type("new\nmarkermode\npoly\n0 0\n9 0\n9 14\n");
    ASSERT_EQ(current_command(ctx()), nullptr);
    EXPECT_TRUE(drawing().marker_mode);
    type("markermode\npoly\n0 0\n9 0\n9 14\n");
    ASSERT_NE(current_command(ctx()), nullptr);
    for (auto& m : program->controller.poly_menu().items)
        if (m->Name == "PolyDone") program->controller.poly_menu_click(*m);
    ASSERT_EQ(current_command(ctx()), nullptr) << ::testing::PrintToString(prompt_log);
    EXPECT_EQ(outline_points(), (std::vector<std::string>{"0,0", "9,0", "9,14"}))
        << ::testing::PrintToString(prompt_log);
}

}  // namespace
}  // namespace kes
