// The real main window, wired as app/ wires it, offscreen: Save As DXF, Open and Merge of a
// DXF file, and the marker commands by their typed names.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "commands/marker_commands.h"
#include "marker/report.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/memory_budget.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "shell/engine.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

// Fixture with the program built on scripted dialogs, the drawing named NONAME.KES and the window
// opened at 1000 by 700. Its helpers feed keys, moves and clicks to the controller itself rather
// than as Qt events, and then process pending events so that whatever a step queued has run before
// the test looks.
struct ExchangeWindow : ProgramWindow {
    ExchangeWindow() {
        make_program({.dialogs = dialogs});
        state().global.file_name = "NONAME.KES";
        open_window({1000, 700});
    }

    // After the base run, pending events are processed so that a command's queued follow-up work
    // is done before the next check.
    void run(const char* command) {
        ProgramWindow::run(command);
        QApplication::processEvents();
    }
    // Each character goes in as a key press, and 13 (Return) ends the line, as at the command
    // prompt.
    void type(const std::string& line) {
        for (char c : line) program->controller.key_press(c);
        program->controller.key_press(13);
        QApplication::processEvents();
    }
    // The drawing point is mapped to device pixels through the screen's own conversion, so a point
    // given in drawing units reaches the controller where the drawing shows it.
    void move(double x, double y) {
        int px = 0, py = 0;
        program->draw_window.screen()->to_device(x, y, px, py);
        program->controller.mouse_move_pixel(px, py);
        QApplication::processEvents();
    }
    void click_at(double x, double y) {
        move(x, y);
        program->controller.click();
        QApplication::processEvents();
    }
    // Click selects what lies under the point and 27 (Esc) ends picking; the last move gives the
    // controller a mouse event at the same place after the Esc.
    void pick(double x, double y) {
        click_at(x, y);
        program->controller.key_press(27);
        move(x, y);
    }
    // Adds an outline to the drawing directly, one vertex per given point in order, with no
    // command or mouse involved.
    object* outline(std::initializer_list<XY> pts) {
        object* o = append_new_object(drawing(), kClassOutline);
        for (XY p : pts) add_point(o, p.x, p.y, kPointVertex);
        return o;
    }
};

// Saves as DXF and checks the export is a DXF. It opens that file again, answering No to the save
// question, and finds both outlines and layer 5's name back. It then merges a one-point DXF, which
// adds a third object and marks the drawing modified.
TEST_F(ExchangeWindow, SaveAsDxfOpenItAgainAndMergeADxf) {
    outline({{0, 0}, {4, 0}, {4, 3}})->data()->set_layer(5);
    // The second outline ends in an open point rather than a vertex, so the export holds both
    // kinds of last point.
    outline({{10, 10}, {12, 10}})->last_point()->data->set_kind(kPointOpen);
    state().global.layers[5].name = "Front";
    program->draw_window.set_modified(true);
    const auto file = dir.path / "coat.dxf";
    // The file dialog takes its answers from this queue in order, so the Save As dialog returns
    // the DXF path.
    dialogs.file_answers = {file};
    run("SAVEAS");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(read_file(file, kSettingsFileBytes)->find("POLYLINE"), std::string::npos);
    // An export saves no drawing: it stays modified, and opening asks.
    EXPECT_TRUE(program->draw_window.modified());
    EXPECT_EQ(window->windowTitle().toStdString(), "Kestrune:[" + file.string() + "]");

    dialogs.file_answers = {file};
    dialogs.yes_no_cancel_answers = {YesNoCancel::no};
    run("OPEN");
    // The save question names the DXF, because after the export the drawing carries that file's
    // name.
    EXPECT_EQ(dialogs.texts("ask3"), std::vector<std::string>{"Save file " + file.string() + "?"});
    EXPECT_EQ(drawing().object_count(), 2);
    // Open starts from the default layer names; the file's LAYER table names layer 5 again.
    EXPECT_EQ(state().global.layers[5].name, "Front");
    EXPECT_EQ(drawing().first_object->data()->layer(), 5);
    EXPECT_EQ(program->ctx.command_stack.top(), nullptr);
    EXPECT_FALSE(program->draw_window.modified());

    const auto extra = dir.path / "dot.dxf";
    // One POINT entity in ENTITIES, whose group codes 10 and 20 give x 4 and y 5, as DXF writes
    // them.
    write_file_atomic(extra, "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n4\n20\n5\n0\nENDSEC\n0\nEOF\n");
    dialogs.file_answers = {extra};
    run("MERGE");
    EXPECT_EQ(drawing().object_count(), 3);
    EXPECT_TRUE(program->draw_window.modified());
}

// A DXF that breaks off, merged into an opened drawing of three outlines: the outlines
// stay alone, the drawing unchanged and under its name, and the prompt says why.
TEST_F(ExchangeWindow, ADxfMergeThatBreaksOffLeavesTheOutlinesAloneAndSaysWhy) {
    // Three outlines are saved and opened again, so the drawing is named three.kes and unmodified
    // before any merge.
    outline({{0, 0}, {2, 0}, {2, 3}});
    outline({{5, 5}, {6, 5}, {6, 6}});
    outline({{9, 9}, {10, 9}, {10, 10}});
    const auto three = dir.path / "three.kes";
    dialogs.file_answers = {three};
    run("SAVEAS");
    dialogs.file_answers = {three};
    // Open is started as if from the menu, and events are processed, at most 2000 times, until no
    // command is left running.
    program->controller.start_function(StartSender::menu_item, "Open");
    for (int i = 0; i < 2000 && current_command(program->ctx); ++i) QApplication::processEvents();
    ASSERT_EQ(drawing().object_count(), 3);
    ASSERT_FALSE(program->draw_window.modified());
    // Lists each object's point coordinates in drawing order, so two calls can be compared to show
    // that nothing moved, appeared or vanished.
    auto shapes = [this] {
        std::vector<std::vector<std::pair<double, double>>> out;
        for (object* o : objects()) {
            out.emplace_back();
            for (point* p = o->first_point(); p; p = p->next) out.back().emplace_back(p->x(), p->y());
        }
        return out;
    };
    const auto before = shapes();

    // A complete LINE comes first, so in each case something has been read before the file breaks
    // off, and the merge still must not keep it.
    const std::string line = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n";
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"a radius that is an empty line", line + "0\nCIRCLE\n10\n1\n20\n1\n40\n\n0\nENDSEC\n0\nEOF\n", "Error - "},
        {"cut short before the SEQEND", line + "0\nPOLYLINE\n0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n10\n2\n20\n2\n",
         "Can't read line"},
    };
    // Each broken file is merged into the same opened drawing. The shapes, the unmodified flag and
    // the title must all stay as they were, and the prompt log must hold *Cancel*.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto cut = dir.path / "cut.dxf";
        ASSERT_TRUE(write_file_atomic(cut, c.text));
        prompt_log.clear();
        dialogs.file_answers = {cut};
        program->controller.start_function(StartSender::menu_item, "Merge");
        for (int i = 0; i < 200 && current_command(program->ctx); ++i) QApplication::processEvents();
        EXPECT_EQ(current_command(program->ctx), nullptr);
        EXPECT_EQ(shapes(), before);
        EXPECT_FALSE(program->draw_window.modified());
        EXPECT_EQ(window->windowTitle().toStdString(), "Kestrune:[" + three.string() + "]");
        // The reason has to appear before the first *Cancel*, so any_of searches only the lines
        // ahead of it.
        const auto cancel = std::find(prompt_log.begin(), prompt_log.end(), "*Cancel*");
        ASSERT_NE(cancel, prompt_log.end()) << ::testing::PrintToString(prompt_log);
        EXPECT_FALSE(shown("Done"));
        EXPECT_TRUE(std::any_of(prompt_log.begin(), cancel,
                                [&](const std::string& l) { return l.starts_with(c.reason); }))
            << ::testing::PrintToString(prompt_log);
    }
}

// `kestrune skirt.kes`: the drawing named at start opens as File > Open opens it.
TEST_F(ExchangeWindow, ADrawingNamedAtStartOpensAsOpenWould) {
    // The saved skirt gets a second outline and the name NONAME.KES, so the drawing differs from
    // the file and the save question names NONAME.KES.
    outline({{0, 0}, {20, 0}, {16, 30}, {4, 30}});
    const auto skirt = dir.path / "skirt.kes";
    dialogs.file_answers = {skirt};
    run("SAVEAS");
    ASSERT_TRUE(std::filesystem::exists(skirt));
    outline({{40, 0}, {50, 0}});
    program->draw_window.set_modified(true);
    state().global.file_name = "NONAME.KES";

    // The save question comes first, as in Open; Cancel keeps what is there.
    dialogs.yes_no_cancel_answers = {YesNoCancel::cancel};
    // A file answer is queued only so that the check below can show it stays unused, since
    // open_at_start asks for no file.
    dialogs.file_answers = {dir.path / "not-this.kes"};
    program->controller.open_at_start(skirt);
    EXPECT_EQ(dialogs.texts("ask3"), std::vector<std::string>{"Save file NONAME.KES?"});
    EXPECT_EQ(drawing().object_count(), 2);
    EXPECT_EQ(dialogs.file_answers.size(), 1u) << "no file dialog is shown";

    dialogs.yes_no_cancel_answers = {YesNoCancel::no};
    std::error_code ec;
    // The current folder is switched so that the bare name resolves as a shell would resolve it.
    // It is restored afterwards, or set to the temp folder if the old one could not be read.
    const std::filesystem::path before = std::filesystem::current_path(ec);
    std::filesystem::current_path(dir.path);
    program->controller.open_at_start("skirt.kes");  // as typed in a shell
    std::filesystem::current_path(before.empty() ? std::filesystem::temp_directory_path() : before, ec);
    for (int i = 0; i < 2000 && current_command(program->ctx); ++i) QApplication::processEvents();
    EXPECT_EQ(current_command(program->ctx), nullptr);
    EXPECT_EQ(drawing().object_count(), 1);
    EXPECT_EQ(window->windowTitle().toStdString(), "Kestrune:[" + skirt.string() + "]");
    // The queued not-this.kes answer is still unused after the open succeeds.
    EXPECT_EQ(dialogs.file_answers.size(), 1u);
    dialogs.file_answers.clear();

    // A name Open cannot take gets Open's own word.
    program->controller.open_at_start(dir.path / "notes.txt");
    // One round of events lets the refusal reach the prompt.
    QApplication::processEvents();
    EXPECT_TRUE(shown("Unknown file type: " + (dir.path / "notes.txt").string()))
        << ::testing::PrintToString(prompt_log);
}

TEST_F(ExchangeWindow, MarkerPiecesCutRatioArrangeByTypedNames) {
    program->draw_window.view().origin_x = -5;
    program->draw_window.view().origin_y = -5;
    outline({{0, 30}, {3, 30}, {3, 32}, {0, 32}});
    // MARKERPIECE picks the outline at (0, 30) and makes it a marker piece, which changes its
    // class letter.
    type("MARKERPIECE");
    pick(0, 30);
    ASSERT_EQ(drawing().first_object->class_letter(), kClassMarker);

    // The first of the five fields sets the marker area's width to 20.
    dialogs.field_answers = {std::vector<std::string>{"20", "0", "0", "0", "0"}};
    type("SETMARKERAREA");
    EXPECT_DOUBLE_EQ(drawing().marker_area.width, 20.0);

    // Layer 0 gets a cut ratio of 2 and the yes/no question is answered No; the command then
    // leaves two objects.
    program->root.state.global.layers[0].cut_ratio = 2;
    dialogs.yes_no_answers = {false};
    type("CUTRATIO");
    pick(0, 30);
    ASSERT_EQ(drawing().object_count(), 2);

    // After Esc ends the arrangement, every box must lie between 0 and 20 * 200, since boxes are
    // in 200ths of a drawing unit, as the division by 200.0 below also assumes.
    type("AUTOARRANGE");
    program->controller.key_press(27);
    QApplication::processEvents();
    for (object* o = drawing().first_object; o; o = o->next()) {
        EXPECT_LE(o->box_max_y(), 20 * 200) << "inside the marker";
        EXPECT_GE(o->box_min_y(), 0);
    }
    EXPECT_EQ(program->ctx.command_stack.top(), nullptr);
    bool usage = false;
    // Searches the pane's text for the material usage line that the arrangement writes.
    for (const auto& line : program->pane.lines) usage = usage || line.find("of material is used") != std::string::npos;
    EXPECT_TRUE(usage);

    // Drag a piece with a quarter turn (two 45-degree keys) and a flip, and drop it in
    // free fabric below the pieces.
    object* p = drawing().first_object;
    // A quarter turn swaps a box's width and height, so these are compared swapped, within 1,
    // after the drag.
    const int w = p->box_max_x() - p->box_min_x(), h = p->box_max_y() - p->box_min_y();
    // A point just inside the piece's lowest corner, converted to drawing units, so that the pick
    // hits this piece.
    const double x = p->box_min_x() / 200.0 + 0.01, y = p->box_min_y() / 200.0 + 0.01;
    type("ARRANGE");
    pick(x, y);
    click_at(x, y);
    move(x + 10, y - 5);
    program->controller.key_press('X');
    program->controller.key_press('X');
    program->controller.key_press('+');
    QApplication::processEvents();
    // The second click drops the piece at the new place, and Esc then ends ARRANGE.
    click_at(x + 10, y - 5);
    program->controller.key_press(27);
    QApplication::processEvents();
    EXPECT_EQ(program->ctx.command_stack.top(), nullptr);
    object* turned = nullptr;
    for (object* o = drawing().first_object; o; o = o->next())
        if (std::abs(o->box_max_x() - o->box_min_x() - h) <= 1 && std::abs(o->box_max_y() - o->box_min_y() - w) <= 1)
            turned = o;
    EXPECT_NE(turned, nullptr) << "the piece lies turned a quarter";
    for (object* o = drawing().first_object; o; o = o->next()) EXPECT_NE(o->data()->name(), "MoveLine");

    // The report preview, by its typed name, with the report of this marker.
    struct PreviewHost : MarkerReportHost {
        std::vector<std::string> placed;
        void preview(const MarkerReportModel& m) override { placed.push_back(m.placed); }
        bool print(const MarkerReportModel&) override { return false; }
    } host;
    program->commands.env().marker_report = &host;
    type("MARKERREPORT");
    ASSERT_EQ(host.placed.size(), 1u);
    // Only the last four characters of the placed text are compared.
    EXPECT_EQ(host.placed[0].substr(host.placed[0].size() - 4), " / 2");
    // The local host is unhooked before it goes out of scope.
    program->commands.env().marker_report = nullptr;
}

// A drawing nested deeper than its memory budget allows stops with the memory error at
// its line, in the window's Open as in the batch tool, and the window goes on.
TEST_F(ExchangeWindow, OpenOfADeeplyNestedDrawingStopsWithTheErrorAndItsLine) {
    // Budget puts back the old limit when the test ends, unless restore() has already done so;
    // restore clears the optional so the limit is not set twice.
    std::optional<std::size_t> old_limit = memory_budget().limit();
    struct Budget {
        std::optional<std::size_t>& old;
        ~Budget() {
            if (old) memory_budget().set_limit(*old);
        }
        void restore() {
            memory_budget().set_limit(*old);
            old.reset();
        }
    } budget{old_limit};
    // Only 1 MiB more than is in use now may be taken.
    memory_budget().set_limit(memory_budget().used() + (std::size_t{1} << 20));
    const int n = 10000;
    std::string deep = "\ndouble x;\nmain()\n{\n  x = ";
    for (int i = 0; i < n; ++i) deep += "sqrt(";
    deep += "1";
    for (int i = 0; i < n; ++i) deep += ")";
    deep += ";\n}\n";
    const auto file = dir.path / "deep.kes";
    ASSERT_TRUE(write_file_atomic(file, deep));
    dialogs.file_answers = {file};
    run("OPEN");
    // Message dialogs and prompt lines are gathered together, because the error may be shown by
    // either.
    std::vector<std::string> said = dialogs.texts("message");
    for (const std::string& p : prompt_log) said.push_back(p);
    const bool told = std::any_of(said.begin(), said.end(), [](const std::string& t) {
        return t.find("not enough memory to run this macro in line 5") != std::string::npos;
    });
    EXPECT_TRUE(told) << ::testing::PrintToString(said);
    EXPECT_EQ(program->ctx.command_stack.top(), nullptr);
    // The window still takes commands, with its usual budget.
    budget.restore();
    outline({{0, 0}, {4, 0}, {4, 3}});
    EXPECT_EQ(drawing().object_count(), 1);
}

}  // namespace
}  // namespace kes
