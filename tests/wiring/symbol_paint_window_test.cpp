// The real main window offscreen: a picture of deeply nested symbols ends on Esc, and the
// window goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <string>

#include "files/legacy_reader.h"
#include "model/drawing.h"
#include "model/object.h"
#include "shell/engine.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

struct SymbolPaintWindow : ProgramWindow {
    SymbolPaintWindow() {
        make_program({.dialogs = dialogs});
        open_window({1000, 700});
    }
    // L0 is a line; each level above inserts the one below twice; `copies` insertions of
    // the top level and a plain line follow in the drawing.
    void nested_drawing(int levels, int copies) {
        std::string s = "Kestrune\nVIEW 0 0 20\nN " + std::to_string(levels) + "\nB L0\nS 80 0 0 0 0 0 l\nP 0 0 76\nP 1 0 79\n";
        for (int k = 1; k < levels; ++k) {
            const std::string below = "R 0 1 1 L" + std::to_string(k - 1) + "\n";
            s += "B L" + std::to_string(k) + "\nS 73 0 0 0 0 0 a\nP 0 0 73\n" + below + "S 73 0 0 0 0 0 b\nP 0.001 1 73\n" +
                 below;
        }
        for (int i = 0; i < copies; ++i)
            s += "O 73 0 0 0 0 0 top\nP " + std::to_string(i) + " 0 73\nI 0 1 1 L" + std::to_string(levels - 1) + "\n";
        s += "O 80 0 0 0 0 0 last\nP 0 0 76\nP 5 5 79\n";
        LegacyView view;
        ASSERT_EQ(read_legacy_text(drawing(), view, s), 1);
    }
};

TEST_F(SymbolPaintWindow, EscEndsALongPictureAndTheWindowGoesOn) {
    nested_drawing(14, 2);
    object* second = drawing().first_object->next();
    second->set_on_screen();
    drawing().last_object->set_on_screen();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::postEvent(window->drawing_area(), esc.clone());
    window->drawing_area()->mark_dirty();
    window->drawing_area()->render_if_dirty();
    EXPECT_FALSE(second->is_on_screen()) << "the picture ended in the first insertion";
    EXPECT_FALSE(drawing().last_object->is_on_screen());
    // The window takes commands and paints again.
    type_line("LINE");
    EXPECT_NE(program->ctx.command_stack.top(), nullptr);
    key(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(program->ctx.command_stack.top(), nullptr);
}

}  // namespace
}  // namespace kes
