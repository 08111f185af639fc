// A macro run by the Macro command runs as one run by --run: the same built-ins, host and
// limits, so whatever a macro does comes out the same either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "test_dir.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

// Keeps every line the session says, whatever its kind, in the order said, so that the two routes
// can be compared line by line.
class LineReporter : public BatchReporter {
public:
    std::vector<std::string> lines;

private:
    void say(const char*, std::string_view t) override { lines.emplace_back(t); }
};

struct Outcome {
    bool ok = false;
    // Lines the Macro command adds around the macro itself are dropped, so these hold only what
    // the macro showed.
    std::vector<std::string> lines;   // what the macro showed, without the command's own lines
    std::vector<std::string> points;  // the drawing's addpoint lines
};

void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

// by_macro_command pushes the file's path and runs the Macro command from a one-line main;
// otherwise the file is run directly. ok is true only when the run answers 1.
Outcome run(const TestDir& dir, const std::filesystem::path& file, bool by_macro_command) {
    Outcome o;
    {
        LineReporter reporter;
        BatchSession session{reporter};
        BatchCommands commands{session};
        // Relative names such as tools.mac and people.tbl resolve against the test folder only
        // because the working folder is set here, before either route runs.
        std::filesystem::current_path(dir.path);
        o.ok = by_macro_command ? session.run_text("\nmain()\n{\n\tvar_push(\"" + file.string() +
                                                   "\");\n\trun_command(\"Macro\");\n}\n") == 1
                                : session.run_file(file) == 1;
        // "Processing...", "Macro", "Done" and "Command: " come from the command wrapper, not the
        // macro. Without this filter the two routes would differ even when the macro behaves the
        // same.
        for (const std::string& l : reporter.lines)
            if (l != "Processing..." && l != "Macro" && l != "Done" && l != "Command: ") o.lines.push_back(l);
        // A drawing with no native text yields no points rather than failing the read.
        std::istringstream in(native_drawing_text(session.drawing, NativeView{}).value_or(""));
        for (std::string line; std::getline(in, line);)
            if (line.find("addpoint(") != std::string::npos) o.points.push_back(line);
    }
    return o;
}

// Runs one file by both routes and compares ok, shown lines and drawn points. The name is reported
// with each mismatch so a failing row can be found.
void expect_same(const TestDir& dir, const std::string& name, const std::string& text) {
    const std::filesystem::path file = dir.path / (name + ".mac");
    write(file, text);
    const Outcome by_run = run(dir, file, false);
    const Outcome by_command = run(dir, file, true);
    EXPECT_EQ(by_command.ok, by_run.ok) << name;
    EXPECT_EQ(by_command.lines, by_run.lines) << name;
    EXPECT_EQ(by_command.points, by_run.points) << name;
}

// Every global a row's body may use is declared here, so one wrapper serves all rows.
std::string main_of(const std::string& body) { return "\nobject o;\ndouble ease, result, r, bust, waist;\nmain()\n{\n" + body + "\n}\n"; }

TEST(MacroCommandRun, RunsAsARunOfTheSession) {
    TestDir dir;
    write(dir.path / "tools.mac",
          "\ndouble ease, result;\naddease()\n{\n\tobject o;\n\tresult = 30 + ease * 2;\n"
          "\to = newobject(\"POLY\");\n\taddpoint(0, 0, \"LINE\");\n\taddpoint(result, 0, \"OPEN\");\n}\n");
    write(dir.path / "people.tbl",
          "\ndouble bust, waist;\nTjane_doe()\n{\n\tbust = 36; waist = 28;\n}\n"
          "Tjohn_smith()\n{\n\tbust = 40; waist = 34;\n}\n");
    write(dir.path / "line.mac", main_of("o = newobject(\"POLY\"); addpoint(1, 1, \"LINE\"); addpoint(2, 2, \"OPEN\");"));
    const std::string piece = main_of(
        "ease = 0.75; run_macro(\"tools.mac\", \"addease\");\n"
        "o = newobject(\"POLY\"); addpoint(0, 5, \"LINE\"); addpoint(result, 5, \"OPEN\");");
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"piece", piece},
        {"debugging", main_of("r = 2; debug(r); prompt(\"after\");")},
        {"table", main_of("var_push(\"people.tbl\"); var_push(\"Jane Doe\"); r = read_table();\n"
                          "debug(r); debug(waist);")},
        {"nested", main_of("var_push(\"line.mac\"); run_command(\"Macro\"); prompt(\"after\");")},
        {"failing", main_of("r = 1 / 0; prompt(\"after\");")},
    };
    for (const Row& row : rows) expect_same(dir, row.name, row.text);

    // Both lines of the piece, 31.5 long.
    const Outcome o = run(dir, dir.path / "piece.mac", true);
    // tools.mac sets result = 30 + 0.75 * 2 = 31.5 and draws (0,0) to (result,0). The piece then
    // draws (0,5) to (result,5), so the second and fourth points carry 31.5.
    EXPECT_TRUE(o.ok);
    ASSERT_EQ(o.points.size(), 4u);
    EXPECT_NE(o.points[1].find("31.5"), std::string::npos) << o.points[1];
    EXPECT_NE(o.points[3].find("31.5"), std::string::npos) << o.points[3];
}

// Every built-in of the session's table, called bare: whatever it answers, it answers the
// same under the Macro command.
TEST(MacroCommandRun, EveryBuiltinAnswersAsUnderARun) {
    TestDir dir;
    LineReporter reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
    for (std::size_t i = 0; i < session.table.size(); ++i) {
        const BuiltinRow& row = session.table.row(static_cast<int>(i));
        // Unbound rows are skipped. Each bound built-in gets its own file, named "b" plus its row
        // index, so the runs do not overwrite one another.
        if (!row.bound()) continue;
        expect_same(dir, "b" + std::to_string(i), main_of(row.name + "(); prompt(\"after\");"));
    }
}

}  // namespace
}  // namespace kes
