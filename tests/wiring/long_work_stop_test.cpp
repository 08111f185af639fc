// Long work told to stop (Esc in the window, the time limit or a signal in the batch tool)
// while a command does it: the command asks the stop check as it goes, and ends as a
// cancel does, with the drawing as it was before it started, and tells how far it is (in
// the window the prompt line shows it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/drawing.h"
#include "model/object.h"
#include "platform/long_work.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "shell/engine.h"
#include "shell/selection.h"
#include "tests/wiring/program_window.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

enum class Given {
    pieces,     // marker pieces staged right of the marker, nothing picked
    one_piece,  // the same, the first one picked
    outlines,   // outlines, all picked
    symbols,    // outlines and as many unused symbols, nothing picked
};

struct Route {
    const char* command;
    Given given;
    std::vector<double> values = {};  // queued after the pick
};

// Every loop that may run past a second on a large drawing, by the command that runs it.
const Route kRoutes[] = {
    {"SelectArrange", Given::pieces},
    {"AutoArrange", Given::one_piece},
    {"PackLeft", Given::one_piece},
    {"PackDown", Given::one_piece},
    {"PackUp", Given::one_piece},
    {"Grade", Given::outlines, {2, 1}},
    {"Explode", Given::outlines},
    {"Purge", Given::symbols},
};

constexpr int kPieces = 300;
constexpr int kOutlines = 3000;

std::string drawing_macro(Given g, int pieces = kPieces) {
    if (g == Given::symbols)
        return "\nobject o;\nselection s;\ndouble i;\nmain()\n{\n i = 0;\n while (i < " + std::to_string(kOutlines) +
               ") {\n  o = newobject(\"POLY\"); addpoint(i, 0, \"LINE\"); addpoint(i + 1, 0, \"LINE\"); addpoint(i, 1, \"LINE\");\n"
               "  s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"\", 0, 0); erase(s);\n"
               "  o = newobject(\"POLY\"); addpoint(i, 0, \"LINE\"); addpoint(i + 1, 0, \"LINE\"); addpoint(i, 1, \"LINE\");\n"
               "  i = i + 1;\n }\n}\n";
    if (g == Given::outlines)
        return "\nobject o;\ndouble i;\nmain()\n{\n i = 0;\n while (i < " + std::to_string(kOutlines) +
               ") {\n  o = newobject(\"POLY\"); addpoint(i, 0, \"LINE\"); addpoint(i + 1, 0, \"LINE\"); addpoint(i, 1, \"LINE\");\n"
               "  i = i + 1;\n }\n}\n";
    return "\nobject o;\ndouble i;\nmain()\n{\n marker_width(40);\n marker_origin(0, 0);\n i = 0;\n while (i < " +
           std::to_string(pieces) +
           ") {\n  o = newobject(\"POLY\"); addpoint(200 + i * 7, 0, \"LINE\"); addpoint(205 + i * 7, 0, \"LINE\");\n"
           "  addpoint(205 + i * 7, 3 + i % 5, \"LINE\"); addpoint(200 + i * 7, 2, \"LINE\");\n"
           "  marker_piece(o, 1);\n  i = i + 1;\n }\n}\n";
}

TEST(LongWork, EveryLongCommandToldToStopEndsAsACancelWithTheDrawingAsItWas) {
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.command);
        RecordingReporter r;
        BatchSession session(r);
        BatchCommands commands(session);
        ASSERT_EQ(session.run_text(drawing_macro(route.given)), 1);
        std::unique_ptr<SelectType> picked;
        if (route.given != Given::pieces && route.given != Given::symbols) {
            picked = make_selection(session.shell, session.drawing, fSelectObj, FuncOptions{});
            for (object* o = session.drawing.first_object; o; o = o->next()) {
                picked->add(o, nullptr, false, 0, {});
                if (route.given == Given::one_piece) break;
            }
            session.shell.input_queue.push_selection(session.shell.selection_handles.add(picked.get()));
        }
        for (double v : route.values) session.shell.input_queue.push_number(v);
        const std::optional<std::string> before = native_drawing_text(session.drawing, NativeView{});
        ASSERT_TRUE(before);

        // Only the command's own checks count (the macro that starts it asks too); once
        // told, the stop stands, as a time limit or a signal does.
        int checks = 0;
        bool told = false;
        WorkProgress at_stop;
        reset_work_progress();
        set_stop_check([&] {
            if (!told && current_command(session.shell) && ++checks > 2) {
                told = true;
                at_stop = work_progress();
            }
            return told;
        });
        bool stopped = false;
        try {
            session.run_text(std::string("\nmain()\n{\n run_command(\"") + route.command + "\");\n}\n");
        } catch (const RunStopped&) {
            stopped = true;
        }
        set_stop_check({});
        EXPECT_TRUE(stopped) << "the command never asked the check past its second time (" << checks << ")";
        EXPECT_GT(at_stop.total, 0u) << "the work does not tell how far it is";
        EXPECT_EQ(current_command(session.shell), nullptr);
        EXPECT_EQ(native_drawing_text(session.drawing, NativeView{}), before);
        if (picked) {
            session.shell.selection_handles.remove(picked.get());
            picked->clear(false);
        }
    }
}

struct LongWorkWindow : ProgramWindow {
    LongWorkWindow() { open(); }
    void settle(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (current_command(ctx()) && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            move_to({1, 1});
        }
    }
    std::vector<int> pieces_at() const {
        std::vector<int> out;
        for (const object* o = program->root.drawing.first_object; o; o = o->next())
            if (o->class_letter() == kClassMarker) out.push_back(o->box_min_x());
        return out;
    }
};

// The user's SelectArrange of many pieces: the prompt line shows how far it is, and Esc
// ends it as a cancel does, every piece back where it stood.
TEST_F(LongWorkWindow, ArrangingShowsHowFarItIsAndEscPutsEveryPieceBack) {
    const std::filesystem::path file = dir.path / "pieces.kes";
    ASSERT_TRUE(write_file_atomic(file, drawing_macro(Given::pieces, 400)));
    dialogs.file_answers.push_back(file);
    run("Open");
    settle(60);
    ASSERT_EQ(current_command(ctx()), nullptr);
    const std::vector<int> staged = pieces_at();
    ASSERT_EQ(staged.size(), 400u);

    // At the first look the work takes at the window: what the prompt line shows, then Esc.
    std::string shown;
    QTimer::singleShot(0, window.get(), [&] {
        shown = program->pane.shown(2);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window->drawing_area(), &esc);
    });
    run("SelectArrange");
    settle(60);
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_NE(shown.find('%'), std::string::npos) << shown;
    EXPECT_TRUE(program->pane.progress.empty());
    EXPECT_EQ(pieces_at(), staged);
}

}  // namespace
}  // namespace kes
