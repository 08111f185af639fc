// The real main window offscreen, wired as the program wires it: library functions that
// change the drawing and then fail leave the saved drawing as it was; one that succeeds
// keeps its change.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "platform/memory_budget.h"
#include "tests/support/placed_symbol.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

// Fixture with an outline of three vertices, layer 1 named Front and a placed button symbol at (8,
// 0), giving two objects under the file name piece.kes. save() writes it and returns the bytes,
// and run() loads a one-function library and starts a library command with it.
struct LibraryWindow : ProgramWindow {
    std::filesystem::path file;

    // An outline, a named layer and a placed symbol, saved under a name.
    LibraryWindow() {
        open();
        Drawing& d = drawing();
        object* o = append_new_object(d, kClassOutline);
        for (XY c : {XY{0, 0}, XY{4, 0}, XY{4, 3}}) add_point(o, c.x, c.y, kPointVertex);
        state().global.layers[1].set_name("Front");
        testing::place_button(d, dialogs, {8, 0});
        file = dir.path / "piece.kes";
        state().global.file_name = file.string();
    }
    // Saves through the typed Save command and reads the file back in binary, so two saves compare
    // byte for byte.
    std::string save() {
        type_line("Save");
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Chooses the library's only function and moves the mouse until the run is over.
    void run(const char* command, const std::string& function) {
        // The library declares the globals s and o that the functions use. List answer 1 chooses
        // the first listed function.
        std::filesystem::path lib = dir.path / "lib.kes";
        std::ofstream(lib, std::ios::binary) << "\nselection s;\nobject o;\n" << function;
        ASSERT_TRUE(set_symbol_library(state(), lib));
        dialogs.list_answers = {1};
        type_line(command);
        // The mouse alternates between x 100 and 101 so every move is a new position. This
        // continues for at most 1000 moves, until no command is left or the command waits at
        // kPointThree for the placing click.
        for (int i = 0; i < 1000 && current_command(ctx()) && current_command(ctx())->step_state != step::kPointThree;
             ++i)
            mouse(QEvent::MouseMove, {100 + i % 2, 100}, Qt::NoButton);
    }
};

// Each failing function changes the drawing, its layers or its symbols before it fails. After each
// one the command has ended, *Cancel* is shown and a save gives the same bytes as before.
TEST_F(LibraryWindow, FailedFunctionsLeaveTheSavedDrawingAsItWas) {
    const struct {
        const char* command;
        const char* function;
    } failing[] = {
        {"LoadObject",
         "loadobjectA()\n{\ns = newselection(\"OBJECT\");\nselect(s, first_obj());\nerase(s);\n"
         "o = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\naddpoint(1, 0, \"OPEN\");\nlayer(o, 99);\n}\n"},
        {"LoadObject", "loadobjectA()\n{\nset_x(first_point(first_obj()), 200);\nname_layer(1, \"Touched\");\nnosuch(1);\n}\n"},
        {"LoadSymbol",
         "loadsymbolButton()\n{\no = newobject(\"POLY\");\naddpoint(5, 5, \"LINE\");\naddpoint(7, 7, \"OPEN\");\n"
         "s = newselection(\"OBJECT\");\nselect(s, o);\nsymbol(s, \"Button\", 0, 0);\nerase(s);\nnosuch(1);\n}\n"},
    };
    const std::string before = save();
    ASSERT_FALSE(before.empty());
    for (const auto& c : failing) {
        SCOPED_TRACE(c.function);
        run(c.command, c.function);
        EXPECT_EQ(current_command(ctx()), nullptr);
        EXPECT_TRUE(shown("*Cancel*"));
        EXPECT_EQ(save(), before);
    }
    // Only the LoadSymbol case defines Button, which the fixture already placed, so the question
    // comes exactly once.
    EXPECT_EQ(dialogs.texts("ask"), std::vector<std::string>{"Redefine symbol Button?"});

    // One that only adds is placed where the user clicks.
    run("LoadObject", "loadobjectA()\n{\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\naddpoint(1, 0, \"OPEN\");\n}\n");
    // The function that succeeds leaves the command waiting for a place. The click places it,
    // giving the fixture's two objects plus the new one.
    ASSERT_NE(current_command(ctx()), nullptr);
    click(world(200, 400));
    EXPECT_EQ(current_command(ctx()), nullptr);
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_NE(save(), before);
}

TEST_F(LibraryWindow, ARunOutOfMemoryEndsByItselfAndTheWindowGoesOn) {
    const std::string before = save();
    struct Budget {
        std::size_t old = memory_budget().limit();
        ~Budget() { memory_budget().set_limit(old); }
    } budget;
    // An 8 MiB margin above current use, which the endless newobject loop runs through.
    memory_budget().set_limit(memory_budget().used() + (std::size_t{8} << 20));
    run("LoadObject", "loadobjectA()\n{\nname_layer(1, \"Touched\");\n"
                      "while (1) {\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\n}\n}\n");
    EXPECT_EQ(current_command(ctx()), nullptr) << "no Esc needed";
    EXPECT_TRUE(std::any_of(prompt_log.begin(), prompt_log.end(), [](const std::string& l) {
        return l.starts_with("not enough memory to run this macro");
    }));
    // None of the loop's objects stay, and the fixture's two remain.
    EXPECT_EQ(objects().size(), 2u);
    // The limit goes back before saving, so the save runs with the usual budget.
    memory_budget().set_limit(budget.old);
    EXPECT_EQ(save(), before);

    type_line("Line");
    click(world(300, 300));
    click(world(400, 300));
    EXPECT_EQ(objects().size(), 3u) << "the window goes on";
}

TEST_F(LibraryWindow, EscEndsALoopInsideABuiltinsArgumentAndTheDrawingIsAsItWas) {
    const std::string before = save();
    // After 300 ms, Esc is posted to the drawing area while the run is inside cnt's endless loop,
    // which is sqrt's argument.
    QTimer::singleShot(300, window.get(), [this] {
        QApplication::postEvent(window->drawing_area(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    run("LoadObject", "cnt()\n{\n while (1) o = first_obj();\n}\nloadobjectA()\n{\n"
                      "double x;\nset_x(first_point(first_obj()), 200);\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\n"
                      "x = sqrt(cnt());\n}\n");
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_EQ(objects().size(), 2u);
    EXPECT_EQ(save(), before);
}

// The error dialog shows Out of memory only once however often it is reported within one command.
// Other errors still show, and a new command shows Out of memory again.
TEST_F(LibraryWindow, OutOfMemoryIsShownOncePerCommandAndEscStillEndsIt) {
    type_line("Line");
    click(world(300, 300));
    ASSERT_NE(current_command(ctx()), nullptr);
    // What a failing allocation says on every mouse move and repaint.
    for (int i = 0; i < 3; ++i) {
        out_of_memory(program->reporter);
        mouse(QEvent::MouseMove, {320 + i, 310}, Qt::NoButton);
    }
    program->reporter.show_error("Cannot read the file");
    EXPECT_EQ(dialogs.texts("error"), (std::vector<std::string>{"Out of memory", "Cannot read the file"}));
    key(Qt::Key_Escape);
    EXPECT_EQ(current_command(ctx()), nullptr);
    type_line("Line");
    out_of_memory(program->reporter);
    EXPECT_EQ(dialogs.texts("error").size(), 3u) << "the next command says it again";
}

}  // namespace
}  // namespace kes
