// Macros and drawing files that run in the real main window, offscreen: a long pause, a
// loop inside a built-in's argument and a loop of message boxes end on Esc and take no other input meanwhile, a macro that keeps making sets stops at the
// memory budget, a merged file cannot clear the drawing, New from a macro leaves its sets
// nothing freed, and the saved form of nested DXF blocks opens again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <limits>

#include "files/dxf_reader.h"
#include "files/native_writer.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/memory_budget.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/text_file.h"
#include "shell/engine.h"
#include "shell/prompt_pane.h"
#include "shell/view.h"
#include "tests/support/nested_blocks.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

// Commands started and the event loop turned until they end.
struct RunningWindow : ProgramWindow {
    // Event loop turns until no command runs (at most `seconds`).
    void settle(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (current_command(ctx()) && std::chrono::steady_clock::now() < until) QApplication::processEvents();
    }
    void post_key(int k, const QString& text, int after_ms) {
        QTimer::singleShot(after_ms, window.get(), [this, k, text] {
            QApplication::postEvent(window->drawing_area(), new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, text));
        });
    }
};

struct MacroWindow : RunningWindow {
    MacroWindow() { open(); }
};

// A drawing whose program fails at its sixth line, opened, run or merged: whatever follows the report, the
// pane still shows why, and the wheel over it reads the rest back.
TEST_F(MacroWindow, TheReasonAnOpenFailedStaysInSight) {
    const auto file = dir.path / "broken.kes";
    ASSERT_TRUE(write_file_atomic(file, "\nmain()\n{\n newobject(\"POLY\");\n addpoint(1, 1, \"LINE\");\n"
                                        " no_such_builtin(3);\n}\n"));
    for (const char* command : {"OPEN", "MACRO", "MERGE"}) {
        SCOPED_TRACE(command);
        dialogs.file_answers = {file};
        dialogs.yes_no_cancel_answers = {YesNoCancel::no};
        run(command);
        settle(30);
        ASSERT_EQ(current_command(ctx()), nullptr);
        const auto reason = std::find_if(prompt_log.rbegin(), prompt_log.rend(), [](const std::string& l) {
            return l.find(" in line 6") != std::string::npos;
        });
        ASSERT_NE(reason, prompt_log.rend()) << ::testing::PrintToString(prompt_log);
        const auto& shown = program->pane.lines;
        EXPECT_NE(std::find(shown.begin(), shown.end(), *reason), shown.end()) << ::testing::PrintToString(shown);

        // The source line went out of the three; the wheel brings it back.
        QWidget* pane = window->findChild<QWidget*>("PromptPane");
        ASSERT_NE(pane, nullptr);
        bool seen = false;
        for (int notch = 0; notch < 8 && !seen; ++notch) {
            QWheelEvent wheel(QPointF(5, 5), pane->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(pane, &wheel);
            for (int row = 0; row < 3; ++row) seen = seen || program->pane.shown(row).find("no_such_builtin(3);") != std::string::npos;
        }
        EXPECT_TRUE(seen);
        key(Qt::Key_L, "L");
        EXPECT_EQ(program->pane.shown(2), program->pane.lines[0]) << "typing shows the newest again";
        key(Qt::Key_Escape);
        ctx().typed_line.clear();
    }
}

TEST_F(MacroWindow, EscEndsAPauseAndNothingElseGetsThrough) {
    const auto file = dir.path / "pause.kes";
    ASSERT_TRUE(write_file_atomic(file, "\nmain()\n{\n pause(600);\n}\n"));
    dialogs.file_answers = {file};
    // Typed during the pause, then Esc.
    post_key(Qt::Key_L, "L", 100);
    post_key(Qt::Key_Escape, {}, 400);
    auto start = std::chrono::steady_clock::now();
    run("OPEN");
    settle(60);
    EXPECT_EQ(current_command(ctx()), nullptr) << ::testing::PrintToString(prompt_log);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.4)
        << "ended before the Esc";
    EXPECT_EQ(ctx().typed_line, "");
    EXPECT_FALSE(program->controller.idle()) << "nothing left to run";
    // The window takes keys again.
    key(Qt::Key_L, "L");
    EXPECT_EQ(ctx().typed_line, "L");
}

// The loop runs inside one step of the run, so only the loop itself can look for Esc.
TEST_F(MacroWindow, EscEndsALoopInsideABuiltinsArgument) {
    const auto file = dir.path / "count.kes";
    ASSERT_TRUE(write_file_atomic(file, "\ndouble x;\ncnt(double n)\n{\n double i;\n while (i < n) i = i + 1;\n"
                                        " return i;\n}\nmain()\n{\n x = sqrt(cnt(100000000000));\n"
                                        " newobject(\"POLY\"); addpoint(5, 5, \"LINE\");\n}\n"));
    dialogs.file_answers = {file};
    post_key(Qt::Key_L, "L", 100);
    post_key(Qt::Key_Escape, {}, 400);
    run("OPEN");
    settle(60);
    EXPECT_EQ(current_command(ctx()), nullptr) << ::testing::PrintToString(prompt_log);
    EXPECT_EQ(drawing().object_count(), 0) << "the run went past the loop";
    EXPECT_EQ(ctx().typed_line, "");
    key(Qt::Key_L, "L");
    EXPECT_EQ(ctx().typed_line, "L");
}

TEST_F(MacroWindow, AMacroThatKeepsSetsOrUndoItemsStopsAtTheBudgetAndTheDrawingStays) {
    object* mine = append_new_object(drawing(), kClassOutline);
    for (XY p : {XY{0, 0}, XY{4, 0}, XY{4, 3}}) add_point(mine, p.x, p.y, kPointVertex);
    for (const char* loop : {"while (1) s = newselection(\"OBJECT\");", "o = first_obj(); while (1) mark_new_for_undo(o);"}) {
        SCOPED_TRACE(loop);
        const auto file = dir.path / "keep.mac";
        ASSERT_TRUE(write_file_atomic(file, std::string("\nselection s;\nobject o;\nmain()\n{\n ") + loop + "\n}\n"));
        dialogs.file_answers = {file};
        prompt_log.clear();
        memory_budget().set_limit(memory_budget().used() + (std::size_t{8} << 20));
        type_line("Macro");
        settle(120);
        memory_budget().set_limit(std::numeric_limits<std::size_t>::max());
        EXPECT_EQ(current_command(ctx()), nullptr);
        EXPECT_TRUE(shown("not enough memory to run this macro in line 6")) << ::testing::PrintToString(prompt_log);
        ASSERT_EQ(drawing().object_count(), 1);
        EXPECT_EQ(point_count(mine), 3);
    }
}

TEST_F(MacroWindow, AMergedFileCannotClearTheDrawing) {
    object* mine = append_new_object(drawing(), kClassOutline);
    for (XY p : {XY{0, 0}, XY{4, 0}, XY{4, 3}}) add_point(mine, p.x, p.y, kPointVertex);
    state().global.file_name = (dir.path / "Mine.kes").string();
    set_window_title(program->draw_window, state().global.file_name);
    const QString caption = window->windowTitle();
    const auto file = dir.path / "wipe.kes";
    ASSERT_TRUE(write_file_atomic(file, "\nmain()\n{\n newobject(\"POLY\"); addpoint(5, 5, \"LINE\");\n new_drawing();\n}\n"));
    dialogs.file_answers = {file};
    program->draw_window.set_modified(false);
    run("MERGE");
    settle(60);
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_TRUE(shown("new_drawing is not available in a drawing or library")) << ::testing::PrintToString(prompt_log);
    // The refused merge takes back its line, and the next Open has nothing to offer for saving.
    EXPECT_FALSE(program->draw_window.modified());
    ASSERT_EQ(drawing().object_count(), 1);
    EXPECT_EQ(drawing().first_object, mine);
    EXPECT_EQ(point_count(mine), 3);
    EXPECT_EQ(state().global.file_name, (dir.path / "Mine.kes").string());
    EXPECT_EQ(window->windowTitle(), caption);
}

// The window's own message boxes; the file dialog answers from the script.
class BoxesWithScriptedFiles : public QtDialogs {
public:
    std::optional<std::filesystem::path> file;
    std::optional<std::filesystem::path> choose_file(const FileRequest&) override { return file; }
};

struct MessageBoxWindow : RunningWindow {
    BoxesWithScriptedFiles boxes;
    MessageBoxWindow() { open({.dialogs = boxes}); }
};

// A macro's message box in a loop: Return answers a box and the next comes, Esc ends the
// run silently, as a cancelled pop-up does, and the window goes on.
TEST_F(MessageBoxWindow, EscOnAMacrosMessageBoxEndsTheRun) {
    const auto file = dir.path / "boxes.kes";
    ASSERT_TRUE(write_file_atomic(file, "\ndouble i;\nmain()\n{\n while (i < 20) {\n  i = i + 1;\n"
                                        "  dialog_box(\"again\");\n }\n newobject(\"POLY\"); addpoint(5, 5, \"LINE\");\n}\n"));
    boxes.file = file;
    // One key a box: Return, Return, Esc, then Return for any box that still comes.
    const std::vector<int> keys = {Qt::Key_Return, Qt::Key_Return, Qt::Key_Escape};
    std::size_t answered = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        const int k = answered < keys.size() ? keys[answered] : Qt::Key_Return;
        ++answered;
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Return ? QString("\r") : QString());
        QApplication::sendEvent(box, &press);
    });
    answer.start();
    run("OPEN");
    settle(60);
    answer.stop();
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_EQ(answered, 3u) << "boxes shown";
    EXPECT_EQ(drawing().object_count(), 0) << "the run went past the loop";
    EXPECT_FALSE(std::any_of(prompt_log.begin(), prompt_log.end(),
                             [](const std::string& l) { return l.find("user cancel") != std::string::npos; }))
        << ::testing::PrintToString(prompt_log);
    key(Qt::Key_L, "L");
    EXPECT_EQ(ctx().typed_line, "L");
}

// New, run from a macro, frees the objects the macro's set holds: the set and its cursor
// let go of them, and the window goes on.
TEST_F(MacroWindow, NewFromAMacroLeavesItsSetNothingFreed) {
    object* mine = append_new_object(drawing(), kClassOutline);
    for (XY p : {XY{0, 0}, XY{4, 0}, XY{4, 3}}) add_point(mine, p.x, p.y, kPointVertex);
    program->draw_window.set_modified(false);
    const auto file = dir.path / "new.mac";
    ASSERT_TRUE(write_file_atomic(file,
                                  "\nobject c;\nselection s;\ndouble r;\nmain()\n{\n"
                                  " s = newselection(\"OBJECT\"); select(s, first_obj()); r = loop_sel(s);\n"
                                  " run_command(\"New\");\n"
                                  " while (loop_sel(s)) prompt(\"an item\");\n"
                                  " c = get_sel_obj(); if (c == 0) prompt(\"no object\");\n}\n"));
    dialogs.file_answers = {file};
    dialogs.yes_no_answers = {false};
    dialogs.yes_no_cancel_answers = {YesNoCancel::no};
    type_line("Macro");
    settle(60);
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_TRUE(shown("no object")) << ::testing::PrintToString(prompt_log);
    EXPECT_FALSE(shown("an item"));
    EXPECT_EQ(drawing().object_count(), 0);
    type_line("LINE");
    EXPECT_NE(program->ctx.command_stack.top(), nullptr);
    key(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(program->ctx.command_stack.top(), nullptr);
}

// Esc part way through File > Open of a big drawing: what was read stays, under no name,
// and no number of Saves writes it over the file.
TEST_F(MacroWindow, EscDuringOpenLeavesAnUnnamedDrawingAndTheFileUntouched) {
    for (int i = 0; i < 3000; ++i) {
        object* o = append_new_object(drawing(), kClassOutline);
        for (int k = 0; k < 100; ++k) add_point(o, i * 10 + k * 0.05, (k % 7) * 0.3, kPointVertex);
    }
    const auto file = dir.path / "big.kes";
    ASSERT_EQ(save_native_drawing(drawing(), NativeView{}, file), kWriteDone);
    const std::optional<std::string> before = read_file(file, std::size_t{1} << 30);
    ASSERT_TRUE(before);
    drawing().clear();
    program->draw_window.set_modified(false);
    dialogs.file_answers = {file};
    post_key(Qt::Key_Escape, {}, 300);
    window->action("Open")->trigger();
    settle(120);
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_GT(drawing().object_count(), 0);
    EXPECT_LT(drawing().object_count(), 3000) << "Esc came too late to cut the read short";
    EXPECT_TRUE(shown("*Cancel*"));
    EXPECT_TRUE(shown("Warning: file only partially loaded.")) << ::testing::PrintToString(prompt_log);
    EXPECT_EQ(window->windowTitle(), "Kestrune:[NONAME.KES]");
    const std::size_t asked = dialogs.texts("file").size();
    for (int i = 0; i < 3; ++i) window->action("Save")->trigger();
    EXPECT_EQ(dialogs.texts("file").size(), asked + 3) << "each Save asks for a name";
    EXPECT_EQ(read_file(file, std::size_t{1} << 30), before);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "big.bak"));
}

// Nested DXF blocks are flattened level by level, so their saved drawing holds long symbol
// loaders; File > Open of it makes the same definitions, and the window goes on.
TEST_F(MacroWindow, TheSavedFormOfNestedBlocksOpensAgain) {
    const int depth = 14;
    const auto dxf_file = dir.path / "nested.dxf", saved = dir.path / "nested.kes";
    ASSERT_TRUE(write_file_atomic(dxf_file, nested_blocks_dxf(depth)));
    ASSERT_TRUE(read_dxf_drawing(drawing(), dxf_file));
    const std::string first = native_drawing_text(drawing(), NativeView{}).value_or("");
    ASSERT_EQ(save_native_drawing(drawing(), NativeView{}, saved), kWriteDone);
    ASSERT_EQ(find_symbol_def(drawing(), "L0")->object_count(), 1 << (depth - 1));
    drawing().clear();
    program->draw_window.set_modified(false);
    dialogs.file_answers = {saved};
    type_line("Open");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (current_command(ctx()) && std::chrono::steady_clock::now() < until) QApplication::processEvents();
    EXPECT_EQ(current_command(ctx()), nullptr);
    ASSERT_NE(find_symbol_def(drawing(), "L0"), nullptr) << ::testing::PrintToString(prompt_log);
    EXPECT_EQ(find_symbol_def(drawing(), "L0")->object_count(), 1 << (depth - 1));
    EXPECT_EQ(native_drawing_text(drawing(), NativeView{}).value_or("-"), first);
    window->drawing_area()->mark_dirty();
    window->drawing_area()->render_if_dirty();
    type_line("LINE");
    EXPECT_NE(program->ctx.command_stack.top(), nullptr);
    key(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(program->ctx.command_stack.top(), nullptr);
}

}  // namespace
}  // namespace kes
