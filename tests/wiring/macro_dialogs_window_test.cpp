// Every dialog a macro raises, run by the Macro command in the real window and by a batch
// run: each takes its answer from the command-input queue in both, nothing is shown, and
// both leave the same drawing, settings and files. What a command leaves in the queue goes
// when it ends, also inside a running macro.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "commands/attribute_dialogs.h"
#include "commands/seam_allowance.h"
#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/point.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "shell/dialogs.h"
#include "tests/wiring/program_window.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

struct DialogCase {
    const char* kind;  // of dialog_kinds()
    const char* what;
    std::string body;  // "@" stands for the run's folder
    const char* made;  // what the drawing, settings or files then hold
};

const std::string kSegments =
    "  s = newselection(\"SEGMENT\"); select(s, a, p0); select(s, a, p1); sel_push(s);\n";
const std::string kSquare = "  s = newselection(\"OBJECT\"); select(s, a); sel_push(s);\n";

std::vector<DialogCase> dialog_cases() {
    return {
        {"file", "Merge", "  var_push(\"@/one.kes\"); run_command(\"Merge\");\n", "addpoint(20.000000,20.000000"},
        {"file", "Save As", "  var_push(\"@/inner.kes\"); run_command(\"SaveAs\");\n", "inner.kes"},
        {"file", "Select Library", "  var_push(\"@/lib.kes\"); run_command(\"SelectLibrary\");\n", "lib.kes"},
        {"list", "Units", "  var_push(\"Centimeters\"); run_command(\"Units\");\n", "units 4"},
        {"list", "pop_up",
         "  var_push(2); w = pop_up(\"Size\", \"Small\", \"Medium\", \"Large\");\n"
         "  newobject(\"POLY\"); addpoint(w, 9, \"LINE\"); addpoint(5, 5, \"OPEN\");\n",
         "addpoint(1.000000,9.000000"},
        {"list", "read_table's person",
         "  var_push(\"@/people.tbl\"); var_push(\"Jane Doe\"); r = read_table();\n"
         "  newobject(\"POLY\"); addpoint(r, 7, \"LINE\"); addpoint(5, 5, \"OPEN\");\n",
         "addpoint(30.000000,30.000000"},
        {"value", "dialog_box",
         "  w = 1; var_push(3); dialog_box(\"Width\", \"w\", w);\n"
         "  newobject(\"POLY\"); addpoint(w, 8, \"LINE\"); addpoint(5, 5, \"OPEN\");\n",
         "addpoint(3.000000,8.000000"},
        {"value", "Offset", kSquare + "  var_push(0.5); run_command(\"Offset\");\n", "addpoint(-0.500000,-0.500000"},
        {"name", "Group", "  s = newselection(\"OBJECT\"); select(s, a); select(s, b); sel_push(s);\n"
                          "  var_push(\"Front\"); run_command(\"Group\");\n",
         "\"Front\""},
        {"colour", "Set Color", "  var_push(2); run_command(\"SetColor\");\n", "colour 2"},
        {"pattern", "Pattern", "  var_push(2); run_command(\"Pattern\");\n", "pattern 2"},
        {"line", "Set Line", "  var_push(3); run_command(\"SetLine\");\n", "line 3"},
        {"seam allowance", "Seam Allowance", kSegments + "  var_push(0.625); var_push(3); run_command(\"SeamAllowance\");\n",
         "addpoint(-0.625000"},
        // What a command leaves goes as it ends: Offset's pick finds its own set, not "extra".
        {"file", "Merge leaving a text",
         "  var_push(\"@/one.kes\"); var_push(\"extra\"); run_command(\"Merge\");\n" + kSquare +
             "  var_push(0.5); run_command(\"Offset\");\n",
         "addpoint(-0.500000,-0.500000"},
        {"seam allowance", "Seam Allowance leaving a number",
         kSegments + "  var_push(0.625); var_push(3); var_push(9); run_command(\"SeamAllowance\");\n"
                     "  var_push(60); var_push(44); var_push(0); var_push(0); var_push(0); run_command(\"SetMarkerArea\");\n",
         "marker_width(60"},
    };
}

std::string macro_text(const std::string& body, const std::filesystem::path& folder) {
    std::string b;
    for (char c : body) b += c == '@' ? folder.string() : std::string(1, c);
    return "\nobject a, b;\npoint p0, p1, p2, p3;\nselection s;\ndouble r, w;\nmain()\n{\n"
           "  a = newobject(\"POLY\"); p0 = addpoint(0, 0, \"LINE\"); p1 = addpoint(10, 0, \"LINE\");\n"
           "  p2 = addpoint(10, 10, \"LINE\"); p3 = addpoint(0, 10, \"LINE\");\n"
           "  b = newobject(\"POLY\"); addpoint(12, 0, \"LINE\"); addpoint(14, 2, \"OPEN\");\n" +
           b + "}\n";
}

// The files a case reads, in the run's folder.
void write_inputs(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(write_file_atomic(folder / "one.kes",
                                  "\nmain()\n{\n newobject(\"POLY\"); addpoint(20, 20, \"LINE\"); addpoint(21, 21, \"OPEN\");\n}\n"));
    ASSERT_TRUE(write_file_atomic(folder / "lib.kes", "\nloadobjectone()\n{\n newobject(\"POLY\"); addpoint(0, 0, \"LINE\");\n}\n"));
    ASSERT_TRUE(write_file_atomic(folder / "people.tbl",
                                  "\ntjane_doe()\n{\n newobject(\"POLY\"); addpoint(30, 30, \"LINE\"); addpoint(31, 31, \"OPEN\");\n}\n"
                                  "tjohn_roe()\n{\n newobject(\"POLY\"); addpoint(40, 40, \"LINE\");\n}\n"));
}

// What a run leaves: the drawing, the settings a dialog changes and the folder's files.
std::string snapshot(const Drawing& d, const ProgramState& s, const std::filesystem::path& folder) {
    std::string out = native_drawing_text(d, NativeView{}).value_or("(none)");
    out += "\nunits " + format_int(s.settings.units) + "\ncolour " + format_int(d.current_colour) + "\npattern " +
           format_int(d.current_fill_pattern) + "\nline " + format_int(d.current_line_type) + "\nlibrary " +
           std::filesystem::path(s.symbol_library).filename().string() + "\n";
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.insert(e.path().filename().string());
    for (const std::string& f : files) out += f + "\n";
    return out;
}

class LineReporter : public BatchReporter {
public:
    std::vector<std::string> lines;

private:
    void say(const char*, std::string_view t) override { lines.emplace_back(t); }
};

struct MacroDialogsWindow : ProgramWindow {
    ScriptedAttributeDialogs attributes;
    ScriptedSeamDialog seam;
    MacroDialogsWindow() { open({.dialogs = dialogs, .attribute_dialogs = &attributes, .seam_dialog = &seam}); }
    void settle(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // A macro that has run to its end finishes its command on the next move.
        while (current_command(ctx()) && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            move_to({-5, -5});
        }
    }
};

TEST_F(MacroDialogsWindow, EveryDialogTakesTheQueueInTheWindowAsInTheBatchTool) {
    const std::vector<DialogCase> cases = dialog_cases();
    // Every kind of dialog a macro answers is in the table.
    for (const DialogKind& k : dialog_kinds()) {
        if (!k.takes_queue) continue;
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const DialogCase& c) { return c.kind == std::string(k.name); }))
            << k.name;
    }
    int fresh_units = 0;  // as a run starts
    {
        LineReporter reporter;
        BatchSession session{reporter};
        fresh_units = session.state.settings.units;
    }
    int n = 0;
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        // by --run
        const std::filesystem::path batch_folder = dir.path / ("batch" + format_int(n));
        write_inputs(batch_folder);
        const std::string batch_text = macro_text(c.body, batch_folder);
        std::string by_batch;
        {
            LineReporter reporter;
            BatchSession session{reporter};
            BatchCommands commands{session};
            session.state.global.drawing_folder = batch_folder;
            EXPECT_EQ(session.run_text(batch_text), 1) << ::testing::PrintToString(reporter.lines);
            by_batch = snapshot(session.drawing, session.state, batch_folder);
        }
        EXPECT_NE(by_batch.find(c.made), std::string::npos) << by_batch;

        // by the window's Macro command: its own file dialog is the only one shown
        const std::filesystem::path window_folder = dir.path / ("window" + format_int(n));
        write_inputs(window_folder);
        const std::filesystem::path file = dir.path / ("case" + format_int(n) + ".mac");
        ASSERT_TRUE(write_file_atomic(file, macro_text(c.body, window_folder)));
        delete_all_objects(drawing());
        state().settings.units = fresh_units;
        drawing().current_colour = 0;
        drawing().current_fill_pattern = 0;
        drawing().current_line_type = 0;
        state().symbol_library.clear();
        state().global.drawing_folder = window_folder;
        dialogs.clear();
        attributes.shown.clear();
        seam.shown_distances.clear();
        dialogs.file_answers = {file};
        dialogs.yes_no_cancel_answers = {YesNoCancel::no};
        prompt_log.clear();
        run("MACRO");
        settle(30);
        EXPECT_EQ(current_command(ctx()), nullptr) << ::testing::PrintToString(prompt_log);
        EXPECT_EQ(dialogs.texts("file").size(), 1u) << "only the Macro's own file";
        EXPECT_TRUE(dialogs.texts("list").empty());
        EXPECT_TRUE(dialogs.texts("fields").empty());
        EXPECT_TRUE(dialogs.texts("error").empty()) << ::testing::PrintToString(dialogs.texts("error"));
        EXPECT_TRUE(attributes.shown.empty()) << ::testing::PrintToString(attributes.shown);
        EXPECT_TRUE(seam.shown_distances.empty());
        std::string by_window = snapshot(drawing(), state(), window_folder);
        // The folders differ by name only.
        const std::string from = window_folder.string(), to = batch_folder.string();
        for (std::size_t at = by_window.find(from); at != std::string::npos; at = by_window.find(from, at + to.size()))
            by_window.replace(at, from.size(), to);
        EXPECT_EQ(by_window, by_batch) << ::testing::PrintToString(prompt_log);
        ctx().input_queue.clear();
    }
}

// The layer editor is the user's: a macro's queued value does not answer it, and goes
// with the command.
TEST_F(MacroDialogsWindow, TheLayerEditorTakesNothingFromTheQueue) {
    const auto file = dir.path / "layer.mac";
    ASSERT_TRUE(write_file_atomic(file, "\nmain()\n{\n var_push(2); run_command(\"Layer\");\n}\n"));
    dialogs.file_answers = {file};
    run("MACRO");
    settle(30);
    EXPECT_EQ(attributes.shown, std::vector<std::string>{"Set/Edit Layers"});
    EXPECT_TRUE(ctx().input_queue.empty());
}

// A command the macro started that refuses what it was given stops the macro in the window
// as in the batch tool: the next line of the macro is never run, the reason is shown
// again as the Macro command ends, and no "Done" comes.
TEST_F(MacroDialogsWindow, ACommandThatRefusesStopsTheMacroAsInTheBatchTool) {
    struct Refusal {
        const char* what;
        std::string body;
        const char* reason;
    };
    const std::vector<Refusal> refusals = {
        {"Set Marker Area", "  var_push(0); var_push(0); var_push(0); var_push(0); var_push(0); run_command(\"SetMarkerArea\");\n",
         "Marker height must be greater than 0"},
        {"Group", kSquare + "  var_push(\"1H\"); run_command(\"Group\");\n", "Name must begin with a letter"},
        {"Corner Vertex", "  s = newselection(\"POINT\"); select(s, a, p1); sel_push(s); run_command(\"CornerVertex\");\n",
         "Can't alter vertex"},
        {"Units", "  var_push(\"Furlongs\"); run_command(\"Units\");\n", "Not an item of Units: Furlongs"},
    };
    const std::string after = "  newobject(\"POLY\"); addpoint(50, 50, \"LINE\"); addpoint(51, 51, \"OPEN\");\n";
    int n = 0;
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        const std::string text = macro_text(c.body + after, dir.path);
        {
            LineReporter reporter;
            BatchSession session{reporter};
            BatchCommands commands{session};
            EXPECT_EQ(session.run_text(text), -2);
            ASSERT_FALSE(reporter.lines.empty());
            EXPECT_NE(reporter.lines.back().find(c.reason), std::string::npos) << ::testing::PrintToString(reporter.lines);
        }
        const auto file = dir.path / ("refused" + format_int(++n) + ".mac");
        ASSERT_TRUE(write_file_atomic(file, text));
        delete_all_objects(drawing());
        dialogs.clear();
        dialogs.file_answers = {file};
        prompt_log.clear();
        run("MACRO");
        settle(30);
        EXPECT_EQ(current_command(ctx()), nullptr);
        const std::string drawn = native_drawing_text(drawing(), NativeView{}).value_or("");
        EXPECT_EQ(drawn.find("addpoint(50.000000"), std::string::npos) << "the macro went on";
        EXPECT_EQ(std::find(prompt_log.begin(), prompt_log.end(), "Done"), prompt_log.end())
            << ::testing::PrintToString(prompt_log);
        auto last = std::find_if(prompt_log.rbegin(), prompt_log.rend(),
                                 [](const std::string& l) { return l != "Command: " && !l.empty(); });
        ASSERT_NE(last, prompt_log.rend());
        EXPECT_NE(last->find(c.reason), std::string::npos) << ::testing::PrintToString(prompt_log);
    }
}

// A point typed in Arrange is a point, as in every other point step: a turn key pressed on
// the empty field turns at once, but once the typing goes on the digits are the field's,
// and Enter takes back the turn the first of them made and uses the point.
TEST_F(MacroDialogsWindow, APointTypedInArrangeMovesThePieceWithoutTurningIt) {
    object* piece = append_new_object(drawing(), kClassOutline);
    for (XY p : {XY{0, 0}, XY{10, 0}, XY{10, 10}, XY{0, 10}}) add_point(piece, p.x, p.y, kPointVertex);
    type_line("MarkerPiece");
    pick({0, 5});
    ASSERT_EQ(piece->class_letter(), kClassMarker);
    auto type_text = [this](const std::string& t) {
        for (char c : t) {
            const int k = c == '.' ? Qt::Key_Period : c == ' ' ? Qt::Key_Space : Qt::Key_0 + (c - '0');
            key(k, QString(QChar(c)));
        }
        key(Qt::Key_Return, "\r");
    };
    type_line("Arrange");
    pick({0, 5});
    ASSERT_EQ(prompt()[0], "Base point?:") << ::testing::PrintToString(prompt_log);
    type_text("1.25 4");
    EXPECT_EQ(prompt()[0], "Destination (ESC to quit):") << ::testing::PrintToString(prompt_log);
    type_text("12 8");
    key(Qt::Key_Escape);
    move_to({30, 30});
    EXPECT_EQ(current_command(ctx()), nullptr) << ::testing::PrintToString(prompt_log);
    std::vector<XY> now;
    for (const point* p = piece->first_point(); p; p = p->next) now.push_back(p->xy());
    const std::vector<XY> moved = {{10.75, 4}, {20.75, 4}, {20.75, 14}, {10.75, 14}};
    ASSERT_EQ(now.size(), moved.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        EXPECT_NEAR(now[i].x, moved[i].x, 1e-9) << i;
        EXPECT_NEAR(now[i].y, moved[i].y, 1e-9) << i;
    }
    // A turn key on the empty field still turns at once.
    type_line("Arrange");
    pick({10.75, 9});
    key(Qt::Key_2, "2");
    EXPECT_TRUE(shown("Rotating 1 degree to the right (clockwise)")) << ::testing::PrintToString(prompt_log);
    key(Qt::Key_Escape);
    move_to({30, 30});
}

}  // namespace
}  // namespace kes
