// The real main window offscreen, wired as the program wires it, with scripted attribute
// dialogs: the status boxes set the current colour, fill and line type, the layer box
// renames and hides a layer, and the identify commands report on the prompt pane.
#include <gtest/gtest.h>

#include <fstream>

#include "commands/attribute_dialogs.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "shell/status_pane_view.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

using Strings = std::vector<std::string>;

struct AttributeWindow : ProgramWindow {
    ScriptedAttributeDialogs attribute_dialogs;

    AttributeWindow() {
        open({.dialogs = dialogs, .attribute_dialogs = &attribute_dialogs});
        // The scripted dialogs get a pointer to the context's mouse_events_stopped flag rather
        // than a value, so they see the flag as the running window changes it.
        attribute_dialogs.stop_flag = &ctx().mouse_events_stopped;
    }

    // Finds the first status box whose hint matches and sends a move, then a left-button release,
    // at its centre; no press is sent, so the release alone must act as the click. If no box has
    // the hint, the test is marked failed but goes on.
    void click_box(const std::string& hint) {
        for (const auto& b : program->controller.status_pane().boxes()) {
            if (b->hint() != hint) continue;
            // The centre is taken in floating point, so a box from 10 to 31 across is clicked at
            // 20.5, not truncated.
            QPointF at((b->rect.left + b->rect.right) / 2.0, (b->rect.top + b->rect.bottom) / 2.0);
            QWidget* v = window->status_view();
            QMouseEvent move(QEvent::MouseMove, at, v->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(v, &move);
            QMouseEvent up(QEvent::MouseButtonRelease, at, v->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
            QApplication::sendEvent(v, &up);
            return;
        }
        ADD_FAILURE() << "no box " << hint;
    }
    // A square outline of four vertices from `at`, going +x, then +y, then back along -x, appended
    // to the drawing; size 3 at (5, 5) gives corners up to (8, 8).
    object* square(XY at, double size) {
        object* o = append_new_object(drawing(), kClassOutline);
        for (XY c : {at, XY{at.x + size, at.y}, XY{at.x + size, at.y + size}, XY{at.x, at.y + size}})
            add_point(o, c.x, c.y, kPointVertex);
        return o;
    }
};

TEST_F(AttributeWindow, StatusBoxesLayersAndIdentify) {
    Drawing& d = drawing();
    ProgramState& s = state();
    // The choosers are taken one per dialog in the order the boxes are clicked below: 9 for the
    // colour, 3 for the fill pattern, 2 for the line type.
    attribute_dialogs.choosers = {ScriptedAttributeDialogs::choose(9), ScriptedAttributeDialogs::choose(3),
                        ScriptedAttributeDialogs::choose(2)};
    click_box("Color");
    click_box("Pattern");
    click_box("Line");
    EXPECT_EQ(d.current_colour, 9);
    EXPECT_EQ(d.current_fill_pattern, 3);
    EXPECT_EQ(d.current_line_type, 2);
    // The scripted dialogs record each title they show, so this checks both which dialogs opened
    // and their order.
    EXPECT_EQ(attribute_dialogs.shown, (Strings{"Color", "Fill Pattern", "Line Type"}));

    // The layer dialog's cells count from 1 while the layers count from 0: naming cell 1 renames
    // layers[0], and clicking cell 2 turns layers[1] off.
    attribute_dialogs.layers.push_back([](LayerEditSession& session) {
        session.set_name_cell(1, "Front");
        session.click_on(2);
        return true;
    });
    click_box("Layer");
    EXPECT_EQ(s.global.layers[0].name, "Front");
    EXPECT_EQ(s.global.layers[1].on, 0);
    EXPECT_TRUE(program->draw_window.modified()) << "a change through the layer box is offered for saving";
    // Status box 4 shows the current layer's name, so the rename must reach the status pane as
    // well as the layer table.
    EXPECT_EQ(program->controller.status_pane().boxes()[4]->text(), "Front");

    // A square around the origin of the drawing area, picked on its right edge.
    object* o = append_new_object(d, kClassOutline);
    XY a{0, 0};
    // The square's corner is the world point under pixel (450, 300), so it lies inside the drawing
    // area that pick() reaches.
    program->draw_window.screen()->to_world(450, 300, a.x, a.y);
    for (XY c : {XY{a.x, a.y}, XY{a.x + 10, a.y}, XY{a.x + 10, a.y + 10}, XY{a.x, a.y + 10}})
        add_point(o, c.x, c.y, kPointVertex);
    o->data()->set_colour(9);
    type_line("IdObject");
    pick({a.x + 10, a.y + 5});
    // strprintf with %lf writes six decimals, the form the identify report uses for the
    // coordinates.
    EXPECT_TRUE(shown(strprintf("Type Polygon starts at (%lf,%lf), 4 points ", a.x, a.y)))
        << ::testing::PrintToString(prompt_log);
    EXPECT_TRUE(shown("Layer: Front (0) Color: LIGHTBLUE (9) Name: No_name Fill: LTSLASH (3) "))
        << ::testing::PrintToString(prompt_log);
    EXPECT_EQ(current_command(ctx()), nullptr);

    type_line("IdPoint");
    // The third vertex added, (a.x + 10, a.y + 10), is reported as point 3 of 4.
    pick({a.x + 10, a.y + 10});
    EXPECT_TRUE(shown(strprintf("Point=\"No_name\", Polygon, point type 76 (L), 3 of 4 at (%lf, %lf)", a.x + 10,
                                a.y + 10)))
        << ::testing::PrintToString(prompt_log);
    EXPECT_EQ(current_command(ctx()), nullptr);
}

TEST_F(AttributeWindow, EscStopsAMacroThatLoopsForever) {
    std::filesystem::path loop = dir.path / "loop.mac";
    // The macro is written with CRLF line ends; its while (1) never ends by itself, so only Esc
    // can stop it.
    std::ofstream(loop, std::ios::binary) << "\r\ndouble i;\r\nmain()\r\n{\r\n while (1) i = i + 1;\r\n}\r\n";
    dialogs.file_answers = {loop};
    type_line("Macro");
    ASSERT_NE(current_command(ctx()), nullptr);
    // An empty answer list shows the command took the file path it was offered.
    EXPECT_TRUE(dialogs.file_answers.empty()) << "the macro file was asked for";
    // The idle ticks run slice after slice; events still come through between them.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    ASSERT_NE(current_command(ctx()), nullptr) << ::testing::PrintToString(prompt_log);
    EXPECT_TRUE(current_command(ctx())->macro_running) << "the loop is still running";
    key(Qt::Key_Escape);
    // A few event rounds after Esc let the stop reach the running macro before the command is
    // checked.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(current_command(ctx()), nullptr) << ::testing::PrintToString(prompt_log);
    EXPECT_FALSE(program->controller.idle()) << "nothing left to run";
}

TEST_F(AttributeWindow, SymbolsGroupsLibraryAndScale) {
    Drawing& d = drawing();
    // A symbol named Button whose one member is an open two-point line; the member goes into the
    // definition, not straight into the drawing's list.
    block* def = new_symbol_def(d);
    def->set_name("Button", program->reporter);
    object* member = alloc_object(d, kClassOutline);
    add_point(member, 0, 0, kPointVertex);
    add_point(member, 1, 0, kPointOpen);
    def->append(member);

    // InsertSymbol from its typed name asks; a click in the drawing repeats it without asking.
    attribute_dialogs.blocks.push_back(ScriptedAttributeDialogs::type("Button"));
    type_line("InsertSymbol");
    XY p1 = world(300, 300), p2 = world(320, 320);
    click(p1);
    EXPECT_EQ(current_command(ctx()), nullptr);
    click(p2);
    EXPECT_EQ(current_command(ctx()), nullptr);
    // Only one dialog was shown for two clicks, so the second insert reused the typed name.
    EXPECT_EQ(attribute_dialogs.shown, (Strings{"Select a Symbol"}));
    ASSERT_EQ(d.object_count(), 2);
    EXPECT_EQ(d.last_object->kind(), kKindInsert);
    EXPECT_EQ(d.last_object->first_point()->x(), p2.x);
    EXPECT_TRUE(shown("Symbol Button inserted. "));

    // Two pieces grouped, then ungrouped.
    XY a = world(500, 200), b = world(600, 200);
    object* first = square(a, 3);
    object* second = square(b, 3);
    // The group dialog is answered with the name Pair; one Group command takes both squares, the
    // first by click and the second by pick.
    attribute_dialogs.blocks.push_back(ScriptedAttributeDialogs::type("Pair"));
    type_line("Group");
    click(a);
    pick(b);
    ASSERT_NE(group_at(first, 1), nullptr);
    EXPECT_EQ(group_at(first, 1)->name(), "Pair");
    EXPECT_EQ(group_at(first, 1), group_at(second, 1));
    type_line("UnGroup");
    pick(a);
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_EQ(group_at(first, 1), nullptr);
    EXPECT_EQ(group_at(second, 1), nullptr);

    // An object from a library file, placed by its lower-left corner.
    std::filesystem::path lib = dir.path / "lib.kes";
    // The function is named loadobject3Cuff, yet the list shows Cuff, the name the loader derives
    // from it.
    std::ofstream(lib, std::ios::binary) << "\nobject o;\nloadobject3Cuff()\n{\no = newobject(\"POLY\");\n"
                                            "addpoint(1, 1, \"LINE\");\naddpoint(2, 1, \"OPEN\");\n}\n";
    ASSERT_TRUE(set_symbol_library(state(), lib));
    dialogs.list_answers = {1};
    type_line("LoadObject");
    EXPECT_EQ(dialogs.last_list_items, (Strings{"Cuff"}));
    // The cursor moves between x 100 and 101 so each event is a real change of position, up to 50
    // times, until the command waits for its placing point.
    for (int i = 0; i < 50 && current_command(ctx()) && current_command(ctx())->step_state != step::kPointThree; ++i)
        mouse(QEvent::MouseMove, {100 + i % 2, 100}, Qt::NoButton);
    ASSERT_NE(current_command(ctx()), nullptr);
    XY at = world(200, 400);
    click(at);
    EXPECT_EQ(current_command(ctx()), nullptr);
    object* cuff = d.last_object;
    // The first point lands on the snapped cursor, which can differ from the raw click position.
    EXPECT_EQ(cuff->first_point()->x(), ctx().snapped_cursor.x) << "its lower-left corner is where the click was";
    EXPECT_EQ(cuff->first_point()->y(), ctx().snapped_cursor.y);
    EXPECT_EQ(ctx().undo_record, nullptr);

    // Listed by the name the object holds, not by its function's ASCII name.
    std::ofstream(lib, std::ios::binary) << "\nobject o;\nloadobject1Kn__pfe()\n{\no = newobject(\"POLY\");\n"
                                            "addpoint(1, 1, \"LINE\");\naddpoint(2, 1, \"OPEN\");\n"
                                            "name_object(o, \"Kn\xC3\xB6pfe\");\n}\n";
    dialogs.list_answers = {1};
    type_line("LoadObject");
    EXPECT_EQ(dialogs.last_list_items, (Strings{"Kn\xC3\xB6pfe"}));
    for (int i = 0; i < 50 && current_command(ctx()) && current_command(ctx())->step_state != step::kPointThree; ++i)
        mouse(QEvent::MouseMove, {100 + i % 2, 100}, Qt::NoButton);
    click(world(250, 400));
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_EQ(d.last_object->data()->name(), "Kn\xC3\xB6pfe");

    // Scale a piece by typed factors: the F key of the resize buttons.
    dialogs.field_answers.push_back(Strings{"2", "2"});
    type_line("Scale");
    pick(a);
    key(Qt::Key_F, "F");
    EXPECT_EQ(current_command(ctx()), nullptr);
    // A side of 3 scaled by 2 is 6, so the second corner's x moves from a.x + 3 to a.x + 6 and the
    // third corner's y to a.y + 6.
    EXPECT_NEAR(first->first_point()->next->x(), a.x + 6, 1e-9);
    EXPECT_NEAR(first->first_point()->next->next->y(), a.y + 6, 1e-9);
}

}  // namespace
}  // namespace kes
