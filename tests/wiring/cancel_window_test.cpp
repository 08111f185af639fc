// The real main window offscreen, wired as the program wires it: a command cancelled at
// any step leaves Undo as it was, and a command that runs out of memory ends with the
// window going on; closing with a save that cannot be done keeps the window open.
#include <gtest/gtest.h>

#include <QApplication>

#include <cctype>
#include <fstream>
#include <new>

#include "commands/seam_allowance.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/memory_budget.h"
#include "platform/text_file.h"
#include "shell/menus.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

struct CancelWindow : ProgramWindow {
    ScriptedSeamDialog seam;

    CancelWindow() {
        open({.dialogs = dialogs, .seam_dialog = &seam});
        program->root.state.global.file_name = "NONAME.KES";
    }

    // Types a line on the drawing area as the keyboard would, then Return.
    void type_text(const std::string& s) {
        for (char ch : s) {
            const auto u = static_cast<unsigned char>(ch);
            if (std::isalpha(u)) key(Qt::Key_A + (std::toupper(u) - 'A'), QString(QChar(ch)));
            else if (std::isdigit(u)) key(Qt::Key_0 + (ch - '0'), QString(QChar(ch)));
            else if (ch == ' ') key(Qt::Key_Space, " ");
            else if (ch == '.') key(Qt::Key_Period, ".");
        }
        key(Qt::Key_Return, "\r");
    }
    void esc() { key(Qt::Key_Escape); }
    bool undo_enabled() {
        program->controller.update_buttons();
        const MenuItem* undo = program->controller.menu().find("Undo");
        return undo && undo->Enabled;
    }
    std::string points_of(const object* o) const {
        std::string out;
        for (const point* p = o->first_point(); p; p = p->next)
            out += strprintf("%c(%g,%g) ", p->kind(), p->x(), p->y());
        return out;
    }
    // A new drawing with the rectangle (20, 0) to (24, 4) drawn by typed corners.
    void rectangle() {
        type_line("New");
        type_line("rect");
        type_text("20 0");
        type_text("24 4");
        ASSERT_EQ(current_command(ctx()), nullptr);
        ASSERT_EQ(objects().size(), 1u);
        ASSERT_TRUE(undo_enabled());
    }
};

// Move picked by a typed point and cancelled at its base point; Notch cancelled at its
// "Notch Type" list; Edit Arrow cancelled in its dialog after a seam allowance: each
// time Undo still takes back the command before.
TEST_F(CancelWindow, ACancelledCommandKeepsTheUndoOfTheOneBefore) {
    rectangle();
    const std::string rect = points_of(objects()[0]);
    type_line("move");
    type_text("20 0");  // picks the rectangle
    esc();              // ends picking
    ASSERT_NE(current_command(ctx()), nullptr);
    EXPECT_EQ(prompt()[0], "Base point?:");
    esc();
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_TRUE(shown("*Cancel*"));
    EXPECT_TRUE(undo_enabled()) << "the Undo button stays";
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(points_of(objects()[0]), rect);
    type_line("undo");
    EXPECT_TRUE(objects().empty()) << "Undo took the rectangle back";

    rectangle();
    type_line("notch");
    dialogs.list_answers = {0};  // Cancel in the "Notch Type" list
    pick({24, 4});
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_EQ(dialogs.texts("list").size(), 1u);
    EXPECT_TRUE(undo_enabled());
    type_line("undo");
    EXPECT_TRUE(objects().empty());

    rectangle();
    for (point* p = objects()[0]->first_point(); p; p = p->next)
        if (p->x() == 24 && p->y() == 4) p->data->new_arrow(0.5, 0.5, "A", dialogs);
    seam.answers.push_back(ScriptedSeamDialog::answer("0.5", SeamAllowanceForm::kDoneClosed));
    type_line("seamallowance");
    click({20, 0});
    esc();
    click({24, 4});
    esc();
    move_to({24.1, 4});
    ASSERT_EQ(current_command(ctx()), nullptr);
    ASSERT_EQ(objects().size(), 2u) << "the allowance";
    int forms = 0;
    program->commands.advanced().edit_arrow_dialog = [&](EditArrowModel&) {
        ++forms;
        return false;  // Cancel
    };
    type_line("editarrow");
    pick({24, 4});
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_TRUE(undo_enabled()) << "the allowance can still be undone";
    type_line("undo");
    EXPECT_EQ(objects().size(), 1u);
}

// Explode of a rectangle while nothing more can be had: the command ends as cancelled with
// the reason on the prompt line, the rectangle is as it was, and the window takes the next
// command.
TEST_F(CancelWindow, ACommandOutOfMemoryEndsAndTheWindowGoesOn) {
    rectangle();
    const std::string rect = points_of(objects()[0]);
    type_line("explode");
    click({22, 0});
    const std::size_t limit = memory_budget().limit();
    memory_budget().set_limit(memory_budget().used());
    esc();
    mouse(QEvent::MouseMove, pixel({22, 0}) + QPoint(1, 0), Qt::NoButton);
    memory_budget().set_limit(limit);
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_FALSE(ctx().command_box.active) << "the status box shows no command";
    EXPECT_TRUE(shown("Out of memory") || dialogs.has("error", "Out of memory")) << "the reason is given";
    EXPECT_EQ(prompt()[0], "Command: ");
    ASSERT_EQ(objects().size(), 1u) << "no piece of the explosion is left";
    EXPECT_EQ(points_of(objects()[0]), rect);
    EXPECT_TRUE(undo_enabled());
    type_line("rect");
    EXPECT_NE(current_command(ctx()), nullptr) << "typed commands start again";
    esc();
    type_line("undo");
    EXPECT_TRUE(objects().empty());
}

// Yes to "Save file ...?" while the save runs out of memory: the window says so and stays
// open with the drawing; the next Yes saves it.
TEST_F(CancelWindow, YesOnClosingSavesOrKeepsTheWindowOpen) {
    rectangle();
    const auto file = dir.path / "skirt.kes";
    std::ofstream(file) << "\nmain()\n{\n}\n";
    program->root.state.global.file_name = file.string();
    std::function<bool()> saver = program->hooks.saver;
    int tries = 0;
    program->hooks.saver = [&] {
        if (++tries == 1) throw std::bad_alloc();
        return saver();
    };
    dialogs.yes_no_cancel_answers = {YesNoCancel::yes, YesNoCancel::yes};
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible()) << "not closed without saving";
    EXPECT_TRUE(dialogs.has("error", "Out of memory"));
    EXPECT_EQ(objects().size(), 1u);
    EXPECT_EQ(read_file(file, 1 << 20).value_or(""), "\nmain()\n{\n}\n") << "the file is as it was";
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_NE(read_file(file, 1 << 20).value_or("").find("addpoint(24.000000,4.000000"), std::string::npos);
}

// The user's own NONAME.KES and NONAME.bak in the folder the dialogs use, and an unnamed
// drawing with a change: Yes to "Save file NONAME.KES?" and Esc in the dialog for its name
// cancel New, Open and the closing alike. Nothing is cleared or closed, and both files are
// byte for byte as they were.
TEST_F(CancelWindow, YesThenEscInTheSaveDialogTouchesNoFileAndCancels) {
    struct InFolder {
        std::filesystem::path was = std::filesystem::current_path();
        explicit InFolder(const std::filesystem::path& p) { std::filesystem::current_path(p); }
        ~InFolder() { std::filesystem::current_path(was); }
    } in_folder(dir.path);
    program->root.state.global.drawing_folder = dir.path;
    const auto kes = dir.path / "NONAME.KES", bak = dir.path / "NONAME.bak";
    ASSERT_TRUE(write_file_atomic(kes, "\nmain()\n{\nnewobject(\"POLY\"); addpoint(1, 1, \"LINE\");\n}\n"));
    ASSERT_TRUE(write_file_atomic(bak, "\nmain()\n{\n}\n"));
    const std::string kes_was = *read_file(kes, 1 << 20), bak_was = *read_file(bak, 1 << 20);
    rectangle();
    for (const char* how : {"new", "open", "close"}) {
        SCOPED_TRACE(how);
        prompt_log.clear();
        dialogs.yes_no_cancel_answers = {YesNoCancel::yes};
        dialogs.file_answers = {std::nullopt, dir.path / "NONAME.KES"};
        if (std::string(how) == "close") window->close();
        else type_line(how);
        QApplication::processEvents();
        EXPECT_EQ(dialogs.texts("ask3").back(), "Save file NONAME.KES?");
        EXPECT_EQ(current_command(ctx()), nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(objects().size(), 1u);
        EXPECT_EQ(program->root.state.global.file_name, "NONAME.KES");
        EXPECT_TRUE(ctx().modified);
        EXPECT_FALSE(shown("Done"));
        EXPECT_FALSE(shown("Creating backup NONAME.bak"));
        EXPECT_EQ(read_file(kes, 1 << 20).value_or("(gone)"), kes_was);
        EXPECT_EQ(read_file(bak, 1 << 20).value_or("(gone)"), bak_was);
    }
}

}  // namespace
}  // namespace kes
