// The real main window offscreen, wired as the program wires it: arrows are added to a
// piece, edited size by size in the Qt form, saved as a grading table and read onto
// another piece.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>

#include "commands/edit_arrow_form_qt.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/text_file.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

struct ArrowWindow : ProgramWindow {
    ArrowWindow() { open(); }
};

TEST_F(ArrowWindow, ArrowsAddedEditedSavedAndReadOntoAnotherPiece) {
    Drawing& d = drawing();
    state().settings.units = kUnitsDecimalInches;
    state().settings.edit_arrow_mode = 1;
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
    EXPECT_EQ(current_command(ctx()), nullptr);
    point* pa = piece->first_point();
    ASSERT_NE(pa->arrow(), nullptr);
    EXPECT_NEAR(pa->arrow()->get_dx(0), end.x - a.x, 1e-9);

    // A tack on the second, then both edited size by size in the form.
    type_line("AddTack");
    pick(b);
    ASSERT_NE(pa->next->arrow(), nullptr);
    int forms = 0;
    program->commands.advanced().edit_arrow_dialog = [&](EditArrowModel& m) {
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
    EXPECT_DOUBLE_EQ(tack->get_dx(3), 0.5);
    EXPECT_DOUBLE_EQ(tack->get_dy(4), -0.25);
    EXPECT_DOUBLE_EQ(tack->get_dx(7), 1.5);

    // Saved as a table...
    const auto file = dir.path / "body.grd";
    dialogs.file_answers = {file};
    dialogs.field_answers = {std::vector<std::string>{"Body"}};
    type_line("SaveGradeTable");
    pick(c);
    EXPECT_EQ(current_command(ctx()), nullptr);
    std::string text = read_file(file, kSettingsFileBytes).value_or("");
    EXPECT_EQ(text.rfind("Kestrune Grading Table\r\nBody\r\nArrow\r\n", 0), 0u) << text;

    // ... and read onto the other piece.
    dialogs.file_answers = {file};
    type_line("ReadGradeTable");
    pick(e);
    pick({e.x + 5, e.y});
    EXPECT_EQ(current_command(ctx()), nullptr);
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

TEST_F(ArrowWindow, WithoutATabletTheDigitizerCommandsAreHidden) {
    object* o = append_new_object(drawing(), kClassOutline);
    add_point(o, 0, 0, kPointVertex);
    add_point(o, 1, 0, kPointVertex);
    program->controller.update_buttons();
    int seen = 0;
    program->controller.menu().for_each([&](MenuItem& m) {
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
    EXPECT_GE(seen, 4);
    // Typed, a tablet command does nothing harmful.
    type_line("ToggleDigitizer");
    EXPECT_EQ(current_command(ctx()), nullptr);
}

}  // namespace
}  // namespace kes
