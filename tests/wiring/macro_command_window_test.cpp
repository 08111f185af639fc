// A macro started by the window's Macro command runs as the batch tool runs it: run_macro,
// debug, read_table and a Macro inside it give the same outcome, lines and drawing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "shell/engine.h"
#include "tests/wiring/program_window.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

std::string main_of(const std::string& body) { return "\nobject o;\ndouble ease, result, r, bust, waist;\nmain()\n{\n" + body + "\n}\n"; }

std::string piece_text() {
    return main_of("ease = 0.75; run_macro(\"tools.mac\", \"addease\");\n"
                   "o = newobject(\"POLY\"); addpoint(0, 5, \"LINE\"); addpoint(result, 5, \"OPEN\");");
}

void write_tools(const std::filesystem::path& folder) {
    write(folder / "tools.mac",
          "\ndouble ease, result;\naddease()\n{\n\tobject o;\n\tresult = 30 + ease * 2;\n"
          "\to = newobject(\"POLY\");\n\taddpoint(0, 0, \"LINE\");\n\taddpoint(result, 0, \"OPEN\");\n}\n");
}

struct Outcome {
    bool ok = false;
    std::vector<std::string> lines;   // the prompt lines the macro showed
    std::vector<std::string> boxes;   // the errors and messages it showed
    std::vector<std::string> points;  // the drawing's addpoint lines
};

// What belongs to the command around the macro, not to the macro.
bool command_line(const std::string& l) {
    return l.empty() || l == "Processing..." || l == "Macro" || l == "Merge" || l == "Done" || l == "Command: " || l == "*Cancel*" ||
           l.starts_with("Point input at");
}

std::vector<std::string> addpoints(const Drawing& d) {
    std::vector<std::string> out;
    std::istringstream in(native_drawing_text(d, NativeView{}).value_or(""));
    for (std::string line; std::getline(in, line);)
        if (line.find("addpoint(") != std::string::npos) out.push_back(line);
    return out;
}

class LineReporter : public BatchReporter {
public:
    Outcome seen;

private:
    void say(const char* kind, std::string_view t) override {
        const std::string k = kind;
        if (k == "append" && !seen.lines.empty()) seen.lines.back() += t;
        else if (k == "prompt" || k == "append") seen.lines.emplace_back(t);
        else seen.boxes.emplace_back(t);
    }
};

// The batch tool's route: the file run by --run.
Outcome by_run(const std::filesystem::path& file) {
    LineReporter reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
    Outcome o;
    o.ok = session.run_file(file) == 1;
    for (const std::string& l : reporter.seen.lines)
        if (!command_line(l)) o.lines.push_back(l);
    o.boxes = reporter.seen.boxes;
    o.points = addpoints(session.drawing);
    return o;
}

struct Row {
    const char* name;
    std::string text;
    // What the user answers in the window where the batch tool takes the queue.
    std::vector<std::string> files;
    std::vector<int> picks;
    // Shown or drawn by both, so that two routes doing nothing alike do not pass.
    const char* holds;
    // False where the window shows a dialog (Open's save question) that the batch tool prints.
    bool same_lines = true;
};

struct MacroCommandWindow : ProgramWindow {
    // The window's route: the Macro command, its file chosen in the dialog; a debug stop is
    // answered with a click.
    Outcome by_window(const std::filesystem::path& file, const Row& row) {
        window.reset();
        program.reset();
        dialogs.events.clear();
        dialogs.file_answers = {file};
        for (const std::string& f : row.files) dialogs.file_answers.push_back(dir.path / f);
        dialogs.list_answers = row.picks;
        open();
        prompt_log.clear();
        dialogs.events.clear();
        bool failed = false;
        ctx().command_failed = [&failed](TFunction& f) { failed = failed || f.Name == "Macro"; };
        type_line("Macro");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::size_t answered = 0;
        while (current_command(ctx()) && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            // debug shows "<expression>=<value>" and waits for the second input
            const TFunction* f = current_command(ctx());
            if (f && prompt_log.size() > answered &&
                prompt_log.back().find('=') != std::string::npos) {
                answered = prompt_log.size();
                click({1, 1});
            }
        }
        EXPECT_EQ(current_command(ctx()), nullptr) << row.name << " still runs " << ::testing::PrintToString(prompt_log);
        Outcome o;
        o.ok = !failed && !current_command(ctx());
        for (const std::string& l : prompt_log)
            if (!command_line(l) && !l.starts_with("Command:") && l != " ") o.lines.push_back(l);
        // The pane shows a failed run's reason once more as the command ends, to keep it in sight.
        if (o.lines.size() > 1 && std::find(o.lines.begin(), o.lines.end() - 1, o.lines.back()) != o.lines.end() - 1)
            o.lines.pop_back();
        for (const auto& e : dialogs.events)
            if (e.kind == "error" || e.kind == "message") o.boxes.push_back(e.text);
        o.points = addpoints(drawing());
        return o;
    }
};

TEST_F(MacroCommandWindow, RunsAsTheBatchToolRunsIt) {
    write_tools(dir.path);
    write(dir.path / "people.tbl",
          "\ndouble bust, waist;\nTjane_doe()\n{\n\tbust = 36; waist = 28;\n}\n"
          "Tjohn_smith()\n{\n\tbust = 40; waist = 34;\n}\n");
    write(dir.path / "line.mac", main_of("o = newobject(\"POLY\"); addpoint(1, 1, \"LINE\"); addpoint(2, 2, \"OPEN\");"));
    write(dir.path / "helpers.tbl",
          "\ndouble ease, result, waist;\nTjane_doe()\n{\n\twaist = 28; ease = 1; run_macro(\"tools.mac\", \"addease\");\n}\n");
    write(dir.path / "deep.mac", "\ndouble r;\nmain()\n{\n\tr = r + 1; run_macro(\"deep.mac\", \"main\");\n}\n");
    write(dir.path / "line.kes", main_of("o = newobject(\"POLY\"); addpoint(7, 7, \"LINE\"); addpoint(8, 8, \"OPEN\");"));
    const std::string self = (dir.path / "self.mac").string();
    const Row rows[] = {
        {"piece",
         piece_text(),
         {},
         {},
         "addpoint(31.500000,5.000000"},
        {"debugging", main_of("r = 2; debug(r); prompt(\"after\");"), {}, {}, "after"},
        {"table",
         main_of("var_push(\"people.tbl\"); var_push(\"Jane Doe\"); r = read_table();\n"
                 "o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(waist + 1, 0, \"OPEN\");"),
         {"people.tbl"},
         {2},
         "addpoint(29.000000,0.000000"},
        {"nested", main_of("var_push(\"line.mac\"); run_command(\"Macro\"); prompt(\"after\");"), {"line.mac"}, {},
         "addpoint(2.000000,2.000000"},
        {"failing", main_of("r = 1 / 0; prompt(\"after\");"), {}, {}, "value out of range in line 6"},
        {"self",
         main_of("r = r + 1; o = newobject(\"POLY\"); addpoint(r, 0, \"LINE\"); addpoint(r, 1, \"OPEN\");\n"
                 "var_push(\"" + self + "\"); run_command(\"Macro\");\n"
                 // each caller goes on once the run it started has stopped
                 "o = newobject(\"POLY\"); addpoint(5, 5, \"LINE\"); addpoint(6, 6, \"OPEN\");"),
         std::vector<std::string>(80, "self.mac"),
         {},
         "Too many macros running inside one another"},
        // a table's function that would run a macro of its own: a table is a received file,
        // so its function stops there, its measurements set, and the caller goes on
        {"table running a macro",
         main_of("var_push(\"helpers.tbl\"); var_push(\"Jane Doe\"); r = read_table();\n"
                 "o = newobject(\"POLY\"); addpoint(0, 1, \"LINE\"); addpoint(result + waist, 1, \"OPEN\");"),
         {"helpers.tbl"},
         {1},
         "addpoint(28.000000,1.000000"},
        {"missing helper", main_of("run_macro(\"nope.mac\", \"f\"); run_macro(\"tools.mac\", \"nope\"); prompt(\"after\");"),
         {}, {}, "after"},
        {"running itself", main_of("run_macro(\"deep.mac\", \"main\"); prompt(\"after\");"), {}, {}, "after"},
        {"opening",
         main_of("o = newobject(\"POLY\"); addpoint(1, 1, \"LINE\"); addpoint(2, 2, \"OPEN\");\n"
                 "var_push(\"saved.kes\"); var_push(\"line.kes\"); run_command(\"Open\"); prompt(\"after\");\n"
                 "o = newobject(\"POLY\"); addpoint(3, 3, \"LINE\"); addpoint(4, 4, \"OPEN\");"),
         {"saved.kes", "line.kes"},
         {},
         "addpoint(7.000000,7.000000",
         false},
        {"new drawing",
         main_of("o = newobject(\"POLY\"); addpoint(1, 1, \"LINE\"); addpoint(2, 2, \"OPEN\"); new_drawing();\n"
                 "o = newobject(\"POLY\"); addpoint(3, 3, \"LINE\"); addpoint(4, 4, \"OPEN\");"),
         {},
         {},
         "addpoint(4.000000,4.000000"},
        {"merging", main_of("var_push(\"line.kes\"); run_command(\"Merge\"); prompt(\"after\");"), {"line.kes"}, {},
         "addpoint(8.000000,8.000000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path file = dir.path / (std::string(row.name) + ".mac");
        write(file, row.text);
        std::filesystem::current_path(dir.path);
        const Outcome batch = by_run(file);
        const Outcome shown = by_window(file, row);
        EXPECT_EQ(shown.ok, batch.ok);
        if (row.same_lines) {
            EXPECT_EQ(shown.lines, batch.lines);
            EXPECT_EQ(shown.boxes, batch.boxes);
        }
        EXPECT_EQ(shown.points, batch.points);
        std::string all;
        for (const auto* part : {&shown.lines, &shown.boxes, &shown.points})
            for (const std::string& l : *part) all += l + "\n";
        EXPECT_NE(all.find(row.holds), std::string::npos) << all;
        if (std::string(row.name) == "piece") {
            // both lines, 31.5 long
            EXPECT_EQ(shown.points.size(), 4u);
            if (shown.points.size() < 4) continue;
            EXPECT_NE(shown.points[1].find("31.5"), std::string::npos) << shown.points[1];
            EXPECT_NE(shown.points[3].find("31.5"), std::string::npos) << shown.points[3];
        }
    }
}

// Esc while a macro that run_macro started waits: the command ends with all its runs, and
// the next Macro runs from a clean start.
TEST_F(MacroCommandWindow, EscInsideANestedRunEndsTheWholeRun) {
    write(dir.path / "slow.mac", "\ndouble result;\nwait()\n{\n\tpause(600); result = 5;\n}\n");
    const auto outer = dir.path / "outer.mac";
    write(outer, main_of("run_macro(\"slow.mac\", \"wait\"); o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\");"));
    write_tools(dir.path);
    write(dir.path / "piece.mac", piece_text());
    std::filesystem::current_path(dir.path);
    open();
    dialogs.file_answers = {outer};
    QTimer::singleShot(400, window.get(), [this] {
        QApplication::postEvent(window->drawing_area(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    type_line("Macro");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (current_command(ctx()) && std::chrono::steady_clock::now() < until) QApplication::processEvents();
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_EQ(drawing().object_count(), 0) << "the run went on after the Esc";
    const Outcome again = by_window(dir.path / "piece.mac", {"piece", "", {}, {}, ""});
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.points.size(), 4u);
}

// A debug stop waits for the click without keeping a core busy; the click goes on.
TEST_F(MacroCommandWindow, ADebugStopWaitsWithoutSpinning) {
    const auto file = dir.path / "dbg.mac";
    write(file, main_of("r = 2; debug(r); prompt(\"after\");"));
    open();
    dialogs.file_answers = {file};
    type_line("Macro");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown("r=2") && std::chrono::steady_clock::now() < until) QApplication::processEvents();
    ASSERT_TRUE(shown("r=2"));
    const std::clock_t cpu = std::clock();
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_LT(static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC, 0.3);
    EXPECT_FALSE(shown("after"));
    click({1, 1});
    while (current_command(ctx()) && std::chrono::steady_clock::now() < until) QApplication::processEvents();
    EXPECT_TRUE(shown("after"));
    EXPECT_EQ(current_command(ctx()), nullptr);
}

}  // namespace
}  // namespace kes
