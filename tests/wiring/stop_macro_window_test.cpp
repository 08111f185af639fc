// A macro that keeps asking, in the real window offscreen: every box and dialog it raises
// offers "Stop macro", which ends it in one click by its command's own cancel path, while
// the box's own answers stay what the macro sees; and the window's close button ends a
// running macro before it asks about saving.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <deque>
#include <functional>

#include "commands/attribute_dialogs_view.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/symbols.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/text_file.h"
#include "shell/engine.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

// The window's own boxes and dialogs; the files the commands open come from the script
// until it is used up, and the real file dialog shows after that.
class BoxesAfterScriptedFiles : public QtDialogs {
public:
    std::deque<std::filesystem::path> files;
    std::optional<std::filesystem::path> choose_file(const FileRequest& r) override {
        if (files.empty()) return QtDialogs::choose_file(r);
        std::filesystem::path f = files.front();
        files.pop_front();
        return f;
    }
};

struct StopMacroWindow : ProgramWindow {
    BoxesAfterScriptedFiles boxes;
    QtAttributeDialogs forms;
    QTimer answer;
    int answered = 0;
    StopMacroWindow() {
        open({.dialogs = boxes, .attribute_dialogs = &forms});
        answer.setInterval(10);
    }

    void settle(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // A macro that has run to its end finishes its command on the next move.
        while (current_command(ctx()) && !gave_up && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            move_to({1, 1});
        }
    }
    std::filesystem::path file(const char* name, const std::string& text) {
        const auto f = dir.path / name;
        EXPECT_TRUE(write_file_atomic(f, text));
        return f;
    }
    // The user's rectangle, changed since it was saved.
    void rectangle() {
        boxes.files.push_back(file("rect.kes", "\nmain()\n{\nnewobject(\"POLY\"); addpoint(0, 0, \"LINE\"); "
                                               "addpoint(4, 0, \"LINE\"); addpoint(4, 3, \"LINE\"); addpoint(0, 3, \"LINE\");\n}\n"));
        run("OPEN");
        settle(10);
        ctx().modified = true;
    }
    // Each modal dialog that comes is answered by the function, given how many came before.
    void answer_with(std::function<void(QWidget*, int)> act) {
        QObject::connect(&answer, &QTimer::timeout, [this, act] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w->property("answered").toBool()) return;
            w->setProperty("answered", true);
            act(w, answered++);
        });
        answer.start();
    }
    static void press(QWidget* w, int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Without the button the box is rejected and the test gives up, so that a loop that
    // cannot be stopped fails at once instead of asking for ever.
    bool gave_up = false;
    void stop(QWidget* w) {
        auto* b = w->findChild<QPushButton*>("StopMacro");
        if (b) {
            b->click();
            return;
        }
        ADD_FAILURE() << "no Stop macro button";
        gave_up = true;
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    }
    // The rectangle alone, the merge gone, still to be saved.
    void expect_rectangle_alone() {
        EXPECT_EQ(current_command(ctx()), nullptr) << ::testing::PrintToString(prompt_log);
        ASSERT_EQ(drawing().object_count(), 1);
        EXPECT_EQ(drawing().first_object->first_point()->x(), 0);
        EXPECT_EQ(find_symbol_def(drawing(), "A"), nullptr);
        EXPECT_TRUE(ctx().modified);
    }
};

// The received drawing asks "Redefine symbol A?" for ever: Esc is its No and the next box
// comes; Stop macro ends it, and the merge is taken back.
TEST_F(StopMacroWindow, StopMacroEndsALoopOfQuestions) {
    rectangle();
    boxes.files.push_back(file("evil.kes",
                               "\nobject a;\nselection s;\nmain()\n{\na = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); "
                               "addpoint(1, 1, \"LINE\");\ns = newselection(\"OBJECT\"); select(s, a); symbol(s, \"A\", 0, 0);\n"
                               "while (1) {\nsymbol(s, \"A\", 0, 0);\n}\n}\n"));
    answer_with([this](QWidget* w, int n) {
        ASSERT_NE(qobject_cast<QMessageBox*>(w), nullptr);
        if (n < 2 || gave_up) press(w, Qt::Key_Escape);
        else stop(w);
    });
    run("MERGE");
    settle(20);
    answer.stop();
    EXPECT_EQ(answered, 3);
    expect_rectangle_alone();
}

// A rectangle drawn, then a merge stopped by Stop macro in its loop of questions: the merge
// is taken back, and Edit > Undo still takes back the rectangle.
TEST_F(StopMacroWindow, AStoppedMergeKeepsTheUndoOfTheCommandBefore) {
    run("RECT");
    click({2, 2});
    click({6, 5});
    ASSERT_EQ(current_command(ctx()), nullptr);
    ASSERT_EQ(drawing().object_count(), 1);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    QAction* undo = window->action("Undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    boxes.files.push_back(file("evil.kes",
                               "\nobject a;\nselection s;\nmain()\n{\na = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); "
                               "addpoint(1, 1, \"LINE\");\ns = newselection(\"OBJECT\"); select(s, a); symbol(s, \"A\", 0, 0);\n"
                               "while (1) {\nsymbol(s, \"A\", 0, 0);\n}\n}\n"));
    answer_with([this](QWidget* w, int) { stop(w); });
    run("MERGE");
    settle(20);
    answer.stop();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_EQ(drawing().object_count(), 1);
    EXPECT_EQ(find_symbol_def(drawing(), "A"), nullptr);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    EXPECT_TRUE(undo->isEnabled()) << "Edit > Undo is greyed";
    undo->trigger();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    EXPECT_EQ(drawing().object_count(), 0) << "Undo did not take back the rectangle";
}

// A table asked for in a loop: Cancel in the file dialog is 0.0 and the loop goes on; Stop
// macro ends it.
TEST_F(StopMacroWindow, StopMacroEndsALoopOfFileDialogs) {
    rectangle();
    boxes.files.push_back(file("tables.kes", "\ndouble r;\nmain()\n{\nnewobject(\"POLY\"); addpoint(9, 9, \"LINE\");\n"
                                             "while (1) {\nr = read_table();\n}\n}\n"));
    answer_with([this](QWidget* w, int n) {
        ASSERT_NE(qobject_cast<QFileDialog*>(w), nullptr);
        if (n < 2 || gave_up) static_cast<QDialog*>(w)->reject();
        else stop(w);
    });
    run("MERGE");
    settle(20);
    answer.stop();
    EXPECT_EQ(answered, 3);
    expect_rectangle_alone();
}

// The window's own "Stop macro", shown only while a macro runs.
QPushButton* stop_button(QWidget* window) {
    auto* b = window->findChild<QPushButton*>("StopMacro", Qt::FindDirectChildrenOnly);
    if (b) return b;
    for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* inner = w->findChild<QPushButton*>("StopMacro", Qt::FindDirectChildrenOnly)) return inner;
    return nullptr;
}

// A pick asked for in a loop, by the macro itself or by a command it started: Esc ends the
// pick and the loop asks again; the window's Stop macro (its button, or Shift+Esc) ends the
// macro in one action.
struct PickLoop {
    const char* name;
    const char* command;  // MERGE of a received drawing, or MACRO of the user's own
    const char* file;
    const char* program;
    bool shift_esc;
};

struct StopMacroPicks : StopMacroWindow, ::testing::WithParamInterface<PickLoop> {
    // The macro goes on as the pointer moves, up to its next pick.
    void until_pick() {
        for (int i = 0; i < 200 && !ctx().active_selection && current_command(ctx()); ++i) {
            QApplication::processEvents();
            move_to({1, 1});
        }
    }
};

TEST_P(StopMacroPicks, TheWindowsStopMacroEndsALoopOfPicks) {
    const PickLoop& c = GetParam();
    rectangle();
    QPushButton* button = stop_button(window.get());
    ASSERT_NE(button, nullptr) << "the window has no Stop macro";
    EXPECT_FALSE(button->isVisible());
    boxes.files.push_back(file(c.file, c.program));
    run(c.command);
    for (int n = 0; n < 2; ++n) {
        until_pick();
        ASSERT_NE(ctx().active_selection, nullptr) << "no pick asked for";
        key(Qt::Key_Escape);
    }
    until_pick();
    ASSERT_NE(ctx().active_selection, nullptr) << "Esc ended more than the pick";
    EXPECT_TRUE(button->isVisible());
    if (c.shift_esc) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
        QApplication::sendEvent(window->drawing_area(), &e);
    } else {
        button->click();
    }
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    expect_rectangle_alone();
    EXPECT_EQ(ctx().active_selection, nullptr);
    EXPECT_FALSE(button->isVisible());
}

const char* const kPickLoop =
    "\nselection s;\nmain()\n{\nnewobject(\"POLY\"); addpoint(9, 9, \"LINE\");\n"
    "s = newselection(\"OBJECT\");\nwhile (1) {\nget_user_selection(s);\n}\n}\n";

INSTANTIATE_TEST_SUITE_P(
    Loops, StopMacroPicks,
    ::testing::Values(PickLoop{"MergedPickButton", "MERGE", "picks.kes", kPickLoop, false},
                      PickLoop{"MergedPickShiftEsc", "MERGE", "picks.kes", kPickLoop, true},
                      PickLoop{"CommandsPickButton", "MACRO", "erase.mac",
                               "\nmain()\n{\nwhile (1) {\nrun_command(\"Erase\");\n}\n}\n", false}),
    [](const ::testing::TestParamInfo<PickLoop>& i) { return std::string(i.param.name); });

// A box a command started by the macro raises in a later step, after the user's click:
// Cancel answers the command and the loop goes on; Stop macro there ends the macro.
TEST_F(StopMacroWindow, ABoxOfACommandTheMacroStartedOffersStopMacro) {
    rectangle();
    boxes.files.push_back(file("texts.mac", "\nmain()\n{\nwhile (1) {\nrun_command(\"Text\");\n}\n}\n"));
    answer_with([this](QWidget* w, int n) {
        if (n < 1 || gave_up) static_cast<QDialog*>(w)->reject();
        else stop(w);
    });
    run("MACRO");
    for (int n = 0; n < 2; ++n) {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        ASSERT_NE(current_command(ctx()), nullptr);
        ASSERT_EQ(upper_case(current_command(ctx())->Name), "TEXT");
        click({2, 2});
    }
    settle(20);
    answer.stop();
    EXPECT_EQ(answered, 2);
    expect_rectangle_alone();
}

// A form of the program's own (the layer table) that a command the macro started shows,
// again and again: Cancel gives the next one; Stop macro there ends the macro.
TEST_F(StopMacroWindow, StopMacroEndsALoopOfForms) {
    rectangle();
    boxes.files.push_back(file("layers.mac", "\nmain()\n{\nwhile (1) {\nrun_command(\"Layer\");\n}\n}\n"));
    answer_with([this](QWidget* w, int n) {
        if (n < 1 || gave_up) static_cast<QDialog*>(w)->reject();
        else stop(w);
    });
    run("MACRO");
    settle(20);
    answer.stop();
    EXPECT_EQ(answered, 2);
    expect_rectangle_alone();
}

// The user's macro merges the received drawing again and again: Stop macro in the merged
// program's question ends the merge and the macro that started it, in one click.
TEST_F(StopMacroWindow, StopMacroEndsTheMacroThatStartedTheMergeToo) {
    rectangle();
    boxes.files.push_back(file("again.mac", "\nmain()\n{\nwhile (1) {\nrun_command(\"Merge\");\n}\n}\n"));
    const auto evil = file("evil.kes", "\nobject a;\nselection s;\nmain()\n{\na = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); "
                                       "addpoint(1, 1, \"LINE\");\ns = newselection(\"OBJECT\"); select(s, a); "
                                       "symbol(s, \"A\", 0, 0);\nsymbol(s, \"A\", 0, 0);\n}\n");
    for (int i = 0; i < 3; ++i) boxes.files.push_back(evil);
    answer_with([this](QWidget* w, int) {
        if (gave_up) static_cast<QDialog*>(w)->reject();
        else stop(w);
    });
    run("MACRO");
    settle(20);
    answer.stop();
    EXPECT_EQ(answered, 1);
    expect_rectangle_alone();
}

// A macro that holds the window in a pause, again and again: a click on the window's Stop
// macro during the pause ends it (Esc, the fallback here, would too).
TEST_F(StopMacroWindow, TheWindowsStopMacroEndsALoopOfPauses) {
    rectangle();
    QPushButton* button = stop_button(window.get());
    ASSERT_NE(button, nullptr);
    boxes.files.push_back(file("pauses.mac", "\nmain()\n{\nwhile (1) {\npause(0.1);\n}\n}\n"));
    bool clicked = false, escaped = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (!clicked && button->isVisible()) {
            clicked = true;
            const QPointF at(button->width() / 2.0, button->height() / 2.0);
            for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent e(t, at, button->mapToGlobal(at), Qt::LeftButton,
                              t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(button, &e);
            }
        } else if (clicked && !escaped) {
            escaped = true;  // the click did not stop it: Esc ends the test
            key(Qt::Key_Escape);
        }
    });
    press.start(150);
    run("MACRO");
    settle(10);
    press.stop();
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(escaped) << "the click on Stop macro was lost";
    expect_rectangle_alone();
}

// A pick asked for in a loop: the close button ends the merge by its cancel path, then
// asks about saving; Cancel there keeps the window, with the rectangle to save.
TEST_F(StopMacroWindow, TheCloseButtonEndsARunningMacroBeforeItAsks) {
    rectangle();
    boxes.files.push_back(file("picks.kes", "\nselection s;\nmain()\n{\nnewobject(\"POLY\"); addpoint(9, 9, \"LINE\");\n"
                                            "s = newselection(\"OBJECT\");\nwhile (1) {\nget_user_selection(s);\n}\n}\n"));
    run("MERGE");
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    ASSERT_NE(current_command(ctx()), nullptr);
    std::string asked;
    answer_with([&](QWidget* w, int) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        asked = box->text().toStdString();
        // Nothing of the merge is left when the question comes.
        EXPECT_EQ(current_command(ctx()), nullptr);
        EXPECT_EQ(drawing().object_count(), 1);
        box->button(QMessageBox::Cancel)->click();
    });
    window->close();
    for (int i = 0; i < 50 && asked.empty(); ++i) QApplication::processEvents();
    answer.stop();
    EXPECT_EQ(asked, "Save file " + state().global.file_name + "?");
    EXPECT_TRUE(state().global.file_name.ends_with("rect.kes"));
    EXPECT_TRUE(window->isVisible());
    expect_rectangle_alone();
}

// The same through the window's own event path: the press and the release posted to the
// top-level window reach the busy filter before any widget, as a real click does; so does
// the title bar's close, which ends the run first and then asks about saving.
TEST_F(StopMacroWindow, StopMacroAndCloseReachTheWindowDuringAPause) {
    rectangle();
    QPushButton* button = stop_button(window.get());
    ASSERT_NE(button, nullptr);
    for (const char* how : {"click", "close"}) {
        SCOPED_TRACE(how);
        const bool close = std::string(how) == "close";
        boxes.files.push_back(file("pauses.mac", "\nmain()\n{\nwhile (1) {\npause(0.5);\n}\n}\n"));
        bool sent = false, escaped = false;
        std::string asked;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text().toStdString();
                EXPECT_EQ(current_command(ctx()), nullptr) << "the run ended before the question";
                box->button(QMessageBox::Cancel)->click();
                return;
            }
            if (!sent && button->isVisible()) {
                sent = true;
                QWindow* top = window->windowHandle();
                if (close) {
                    QApplication::postEvent(top, new QCloseEvent);
                    return;
                }
                const QPointF at = QPointF(button->mapTo(window.get(), QPoint(button->width() / 2, button->height() / 2)));
                for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QApplication::postEvent(top, new QMouseEvent(t, at, window->mapToGlobal(at), Qt::LeftButton,
                                                                 t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                 Qt::NoModifier));
            } else if (sent && !escaped && current_command(ctx())) {
                escaped = true;  // it did not stop it: Esc ends the test
                key(Qt::Key_Escape);
            }
        });
        press.start(1500);
        run("MACRO");
        settle(10);
        for (int i = 0; i < 200 && close && asked.empty(); ++i) QApplication::processEvents();
        press.stop();
        EXPECT_TRUE(sent);
        EXPECT_FALSE(escaped) << "lost on its way to the window";
        if (close) {
            EXPECT_EQ(asked, "Save file " + state().global.file_name + "?");
            EXPECT_TRUE(window->isVisible());
        }
        expect_rectangle_alone();
    }
}

}  // namespace
}  // namespace kes
