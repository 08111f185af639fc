// Every reason by which a command refuses a value, a pick or a point, each given to the
// command by a batch run: the run fails with the reason its last line and no "Done". The
// rows are checked against the refusals in the sources, so a refusal added later without
// a row here fails this test. The answers that are no failure are the table's exceptions.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "shell/engine.h"
#include "test_dir.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

struct Line {
    std::string kind, text;
};

class TableReporter : public BatchReporter {
public:
    std::vector<Line> lines;

private:
    void say(const char* kind, std::string_view t) override { lines.push_back({kind, std::string(t)}); }
};

// A square sq (corners p0..p3), an open line ln (l0, l1), marker pieces mp and mq, a dot dt,
// a text tx, a symbol SYM and a straight line st of three points; s, t and u are free.
constexpr const char* kDrawing =
    "\nobject sq, ln, mp, mq, dt, tx, g1, st;\npoint p0, p1, p2, p3, l0, l1;\nselection s, t, u;\nmain()\n{\n"
    "  sq = newobject(\"POLY\"); p0 = addpoint(0, 0, \"LINE\"); p1 = addpoint(4, 0, \"LINE\");\n"
    "  p2 = addpoint(4, 4, \"LINE\"); p3 = addpoint(0, 4, \"LINE\");\n"
    "  ln = newobject(\"POLY\"); l0 = addpoint(10, 0, \"LINE\"); l1 = addpoint(12, 2, \"OPEN\");\n"
    "  mp = newobject(\"POLY\"); addpoint(20, 0, \"LINE\"); addpoint(22, 0, \"LINE\"); addpoint(22, 2, \"LINE\");\n"
    "  mp = marker_piece(mp, 1);\n"
    "  mq = newobject(\"POLY\"); addpoint(24, 0, \"LINE\"); addpoint(26, 0, \"LINE\"); addpoint(26, 2, \"LINE\");\n"
    "  mq = marker_piece(mq, 1);\n"
    "  st = newobject(\"POLY\"); addpoint(50, 0, \"LINE\"); addpoint(51, 0, \"LINE\"); addpoint(52, 0, \"OPEN\");\n"
    "  dt = newobject(\"POLY\"); addpoint(30, 30, \"LINE\");\n"
    "  tx = newobject(\"TEXT\", \"Hi\", 0, 1, 1, \"LITTLE.CHR\");\n"
    "  g1 = newobject(\"POLY\"); addpoint(40, 0, \"LINE\"); addpoint(41, 0, \"LINE\"); addpoint(41, 1, \"LINE\");\n"
    "  s = newselection(\"OBJECT\"); select(s, g1); symbol(s, \"SYM\", 40, 0);\n";

constexpr const char* kGroupRefusal = "Sorry-this object is part of a group.\nUNGROUP it before using this function.";
// sq and dt grouped
const std::string kGrouped = "  t = newselection(\"OBJECT\"); select(t, sq); select(t, dt); group(t);\n";

struct Row {
    const char* command;  // the command the row starts
    const char* reason;   // the run's last line
    std::string queued;   // the macro's lines before run_command
    std::vector<XY> clicks = {};
    std::deque<bool> answers = {};  // to the yes/no questions (yes when none is left)
};

std::string objects(const char* names) { return std::string("  s = newselection(\"OBJECT\"); select(s, ") + names + "); sel_push(s);\n"; }

const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"CornerVertex", "Can't alter vertex ", "  s = newselection(\"POINT\"); select(s, sq, p1); sel_push(s);\n"},
        {"SetMarkerArea", "Marker height must be greater than 0",
         "  var_push(0); var_push(0); var_push(0); var_push(0); var_push(0);\n"},
        {"SetMarkerArea", "Marker step x value must be greater than 0",
         "  var_push(50); var_push(-1); var_push(0); var_push(0); var_push(0);\n"},
        {"SetMarkerArea", "Marker step y value must be greater than 0",
         "  var_push(50); var_push(0); var_push(-1); var_push(0); var_push(0);\n"},
        {"Group", " # Name must begin with a letter #", objects("sq") + "  var_push(\"1H\");\n"},
        {"NameObject", "Name must begin with a letter", objects("ln") + "  var_push(\"1H\");\n"},
        {"ChangeText", "Text object must have a size greater than zero",
         objects("tx") + "  var_push(\"Bye\"); var_push(0); var_push(0);\n"},
        {"Text", "Can't draw text.  No font files (*.CHR) available.", ""},
        {"Line", "Turn the current layer on", "  set_layer(0, \"OFF\");\n"},
        {"Line", "Use draw mode to draw new objects", "  run_command(\"MarkerMode\");\n"},
        {"Offset", "Can't offset an object with one point", objects("dt") + "  var_push(1);\n", {{31, 31}}},
        {"Open", "Unknown file type: ", "  var_push(\"notes.txt\");\n", {}, {false}},
        {"Open", "Warning: file only partially loaded.", "  var_push(\"cut.dxf\");\n", {}, {false}},
        {"Open", "No file name queued for saving the drawing before Open", "  var_push(\"empty.kes\");\n"},
        {"Open", "No file name queued for saving the drawing before Open", "  var_push(\"empty.kes\");\n" + objects("sq")},
        {"Grade", "Max size interval is +/-", objects("sq") + "  var_push(2); var_push(40);\n"},
        {"Grade", "Size interval can't be zero", objects("sq") + "  var_push(2); var_push(0);\n"},
        {"ReadGradeTable", "Warning: File load error.", "  var_push(\"bad.grd\");\n"},
        // an open dialog gives only a file that is there
        {"ReadGradeTable", "Error - File not found: missing.grd", "  var_push(\"missing.grd\");\n"},
        {"Merge", "Error - File not found: nothere.kes", "  var_push(\"nothere.kes\");\n"},
        {"Merge", "Not merged: ", "  var_push(\"cut.dxf\");\n"},
        // what a save cannot replace; the question whether to write over it answered Yes
        {"SaveAs", "Error: can't open file ", "  var_push(\"ro.kes\");\n"},
        {"SaveGradeTable", "Can't write to file", objects("sq") + "  var_push(\"no/such/t.grd\"); var_push(\"sizes\");\n"},
        {"LoadSymbol", "No library has been chosen.", "  var_push(\"one\");\n"},
        {"LoadSymbol", "There aren't any Symbols in this library",
         "  var_push(\"empty.kes\"); run_command(\"SelectLibrary\"); var_push(\"one\");\n"},
        {"Poly", "Place a point before selecting automatic arcs", "  var_push(\"Automatic Arc (Y)\");\n"},

        {"Resize", "Nothing to scale", "  s = newselection(\"OBJECT\"); select(s, tx); sel_push(s);\n", {{10, 0}}},

        {"SelectLibrary", "Error - File not found", "  var_push(\"missing.kes\");\n"},
        {"Macro", "Too many macros running inside one another: ", "  var_push(\"self.mac\");\n"},
        {"Merge", "No answer given for: Redefine symbol SYM?", "  var_push(\"sym.kes\");\n"},
        {"Macro", "Error - File not found", "  var_push(\"missing.mac\");\n"},
        {"Macro", "The file must start with a carriage return", "  var_push(\"first.mac\");\n"},
        {"Macro", "Error: main not found", "  var_push(\"nomain.mac\");\n"},
        {"Grid", "Grid must be between .001 and 10,000 inches", "  var_push(0);\n"},
        {"InsertSymbol", "Couldn't find symbol NOPE ", "  var_push(\"NOPE\");\n"},
        {"Group", "You can't group marker pieces together.", objects("mp); select(s, mq") + "  var_push(\"H\");\n"},
        {"RoundVertex", "This point can't be turned into a curve!",
         "  s = newselection(\"POINT\"); select(s, ln, l0); sel_push(s);\n"},
        {"Dist", "Can't make the section\n   that short!",
         "  s = newselection(\"SEGMENT\"); select(s, sq, p0); select(s, sq, p2); sel_push(s); var_push(1);\n"},
        {"Dist", "Can't make the section\n   that long!",
         "  s = newselection(\"SEGMENT\"); select(s, st, first_point(st)); select(s, st, next_point(next_point(first_point(st))));"
         " sel_push(s); var_push(5);\n"},
        {"ChangeFont", "No font files (*.CHR) available.", objects("tx")},
        {"PrintMarker", "Printing is not available.", ""},
        {"Circle", "Not done: the result holds a number that is not finite", "", {{1e308, -1e308}, {0, 0}}},
        {"Mirror", "Not done: the result holds a number that is not finite", objects("ln"), {{1e308, 0}, {-1e308, 1}}},
        // the line's corner goes to the click, the tall text's height past the largest number
        {"Scale", "Not done: the result holds a number that is not finite",
         "  tx = newobject(\"TEXT\", \"Tall\", 0, 100, 100, \"LITTLE.CHR\");\n" + objects("ln); select(s, tx"),
         {{1e308, 1e308}}},
        {"MarkerPiece", "Object already grouped with a marker piece",
         objects("sq); select(s, mp") + "  var_push(\"H\"); run_command(\"Group\");\n" +
             "  t = newselection(\"OBJECT\"); select(t, sq); sel_push(t);\n"},
        {"Join", "Make sure they overlap but don't cross themselves.",
         objects("sq") + "  t = newselection(\"OBJECT\"); select(t, dt); sel_push(t);\n"},
        // what the dialogs and the pick and point steps refuse
        {"Units", "Not an item of Units: abc", "  var_push(\"abc\");\n"},
        {"Grid", "Not a number for ", "  var_push(\"wide\");\n"},
        {"NameObject", "Not a text for ", objects("ln") + "  var_push(5);\n"},
        {"SetColor", "Not an item of ", "  var_push(99);\n"},
        {"SaveAs", "Not a file name for ", "  var_push(5);\n"},
        {"SaveAs", "No scripted input left for: ", ""},
        {"SaveAs", "Not a file name for file dialog: ", "  var_push(\"\");\n"},
        // names that hold no name: each would write a hidden or blank-named file
        {"SaveAs", "Not a file name for file dialog:  ", "  var_push(\" \");\n"},
        {"SaveAs", "Not a file name for file dialog: .kes", "  var_push(\".kes\");\n"},
        {"SaveAs", "Not a file name for file dialog: .", "  var_push(\".\");\n"},
        {"SaveAs", "Not a file name for file dialog: sub/", "  var_push(\"sub/\");\n"},
        {"SaveGradeTable", "Not a file name for file dialog: folder.grd",
         objects("sq") + "  var_push(\"folder.grd\"); var_push(\"sizes\");\n"},
        {"Erase", "The queued selection holds nothing for: Erase", "  s = newselection(\"OBJECT\"); sel_push(s);\n"},
        {"Line", "No scripted point left for: ", ""},
        {"SeamAllowance", "Not a number for Seam Allowance: wide",
         "  s = newselection(\"SEGMENT\"); select(s, sq, p0); select(s, sq, p1); sel_push(s);"
         " var_push(\"wide\"); var_push(3);\n"},
        {"Poly", "Not an item of Poly: Nothing", "  var_push(\"Nothing\");\n"},
        // a pick refused in a box: a grouped object, with a free one and alone
        {"ToFront", kGroupRefusal, kGrouped + "  s = newselection(\"OBJECT\"); select(s, sq); select(s, ln); sel_push(s);\n"},
        {"ToFront", kGroupRefusal, kGrouped + objects("sq")},
        // an empty name is no name, not the dialog's Cancel
        {"Group", "Name must begin with a letter", objects("ln") + "  var_push(\"\");\n"},
        {"InsertSymbol", "Name must begin with a letter", "  var_push(\"\");\n"},
        {"CreateSymbol", "Name must begin with a letter", "  var_push(\"\");\n" + objects("ln")},
        {"Poly", "No scripted point left for: Enter first point:", "  var_push(\"Done (Closed)\");\n"},
        {"AddVertex", "Can't add a vertex after the end of an open line",
         "  s = newselection(\"SEGMENT\"); select(s, ln, l1); sel_push(s);\n"},
        {"DimSettings", "Text size, line offset and arrow size must be lengths of more than 0 and at most 1000 inches.",
         "  var_push(5000); var_push(-1); var_push(0);\n"},
        // the symbol's members are kept relative to its base point, which takes them past the largest number
        {"CreateSymbol", "Not done: the result holds a number that is not finite",
         "  dt = newobject(\"POLY\"); addpoint(1e308, 0, \"LINE\"); addpoint(1.5e308, 0, \"LINE\");"
         " addpoint(1.5e308, 1, \"LINE\");\n  var_push(\"FAR\");\n" + objects("dt"),
         {{-1.5e308, 0}}},
        {"SeamAllowance", "Not an option of Seam Allowance: 4",
         "  s = newselection(\"SEGMENT\"); select(s, sq, p0); select(s, sq, p1); sel_push(s); var_push(0.5); var_push(4);\n"},
    };
    return r;
}

// Refusals that a batch run cannot reach, and why.
const std::set<std::string>& unreachable() {
    static const std::set<std::string> u = {
        // the tablet's configuration dialog: no tablet without a window
        "Scale and Rotation must be numbers, the scale above 0.",
        "No scripted input left for: Digitizer",
        // a close or rename that fails (a full disk); a folder in the way is refused by the dialog first
        "Error closing grading table file ",
        // a file the open dialog found and that cannot be read (no read permission, a device)
        "Error -- can't open file ",
        "Error:  Can't load file: ",
        // a macro whose functions cannot be listed once it has been read
        "Error:  Can't load file",
        // a drawing past the bound of what its insertions may draw: the readers' tests
        "Error -- can't read file ",
        // an older drawing's name past that format's length
        "Bad file name.",
        // the segment pick offers no point but a segment's start (a guard for others)
        "Can't add a vertex after this point: no segment starts there",
        // the help pages and the browser: no help without a window
        "Can't show the help: ",
        "Can't show the help: no web browser found. The help pages are in ",
        // nothing lets a number that is not finite into the drawing: each command is refused first
        "Error: not saved, the drawing holds a number that is not finite",
        // a backup named as the file itself
        "Unable to create backup file",
        "Unable to create backup file. ",
        // answers to the F, X and Y keys and a typed chord: a script neither presses keys nor types
        "Scaling factors can't be equal to 0",
        "Scaling factor can't be equal to 0",
        "Try again! Zero distance! ",
        "Can't rotate that far! ",
        // a layer's cut ratio outside 1 to 9: the layer built-in, the editor and the readers never set one
        "Cut ratio ",
        // the pick of an arrow's second point passes over a point already picked
        "Points must be different",
    };
    return u;
}

// The file names a row queues are the folder's. An earlier test may have left the working
// directory in a folder that is gone; this one comes back to a folder that exists.
struct InFolder {
    std::filesystem::path was;
    explicit InFolder(const std::filesystem::path& p) {
        std::error_code ec;
        was = std::filesystem::current_path(ec);
        if (ec) was = std::filesystem::temp_directory_path();
        std::filesystem::current_path(p);
    }
    ~InFolder() {
        std::error_code ec;
        std::filesystem::current_path(was, ec);
    }
};

struct Outcome {
    int r = 0;
    std::vector<Line> lines;
    std::string shown;
    std::string drawing;  // as saved
};

// An empty `command` runs the row's lines alone.
Outcome run_row(const TestDir& dir, const std::string& queued, const std::string& command, const std::vector<XY>& clicks,
                std::deque<bool> answers = {}) {
    Outcome o;
    TableReporter reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
    session.state.global.drawing_folder = dir.path;
    session.scripted_points.assign(clicks.begin(), clicks.end());
    reporter.yes_no_answers = std::move(answers);
    o.r = session.run_text(std::string(kDrawing) + queued +
                           (command.empty() ? std::string() : "  run_command(\"" + command + "\");\n") + "}\n");
    o.lines = reporter.lines;
    o.drawing = native_drawing_text(session.drawing, NativeView{}).value_or("");
    for (const Line& l : o.lines) o.shown += l.kind + ": " + l.text + "\n";
    return o;
}

void make_files(const TestDir& dir) {
    std::ofstream(dir.path / "notes.txt") << "not a drawing\n";
    std::ofstream(dir.path / "cut.dxf") << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n0\nLINE\n8\n0\n10\n";
    std::ofstream(dir.path / "bad.grd") << "Something Else Entirely\n";
    std::ofstream(dir.path / "self.mac") << "\nmain()\n{\n  var_push(\"self.mac\"); run_command(\"Macro\");\n}\n";
    std::ofstream(dir.path / "empty.kes") << "\nmain()\n{\n}\n";
    std::ofstream(dir.path / "sym.kes") << "\nobject o;\nselection s;\nmain()\n{\n  o = newobject(\"POLY\"); "
                                           "addpoint(0, 0, \"LINE\");\n  s = newselection(\"OBJECT\"); select(s, o); "
                                           "symbol(s, \"SYM\", 0, 0);\n}\n";
    std::filesystem::create_directories(dir.path / "folder.grd" / "in");
    std::ofstream(dir.path / "first.mac") << "main()\n{\n}\n";
    std::ofstream(dir.path / "nomain.mac") << "\nother()\n{\n}\n";
    std::ofstream(dir.path / "ro.kes") << "\nmain()\n{\n}\n";
    std::filesystem::permissions(dir.path / "ro.kes", std::filesystem::perms::owner_read);
}

TEST(RefusalTable, EveryRefusalFailsTheRunWithItsReasonLast) {
    TestDir dir;
    make_files(dir);
    InFolder in(dir.path);
    for (const Row& row : rows()) {
        SCOPED_TRACE(std::string(row.command) + ": " + row.reason);
        Outcome o = run_row(dir, row.queued, row.command, row.clicks, row.answers);
        EXPECT_EQ(o.r, -2) << o.shown;
        ASSERT_FALSE(o.lines.empty());
        EXPECT_EQ(o.lines.back().text.rfind(shown_in_terminal(row.reason), 0), 0u) << o.shown;
        // what ran before the row's command may have finished
        std::size_t started = 0;
        for (std::size_t i = 0; i < o.lines.size(); ++i)
            if (o.lines[i].text == row.command) started = i;
        for (std::size_t i = started; i < o.lines.size(); ++i) EXPECT_NE(o.lines[i].text, kDefaultDonePrompt) << o.shown;
    }
}

// A result refused for a number that is not finite leaves the drawing as the row's lines made it.
TEST(RefusalTable, AResultThatIsNotFiniteLeavesTheDrawingAsItWas) {
    TestDir dir;
    make_files(dir);
    InFolder in(dir.path);
    int checked = 0;
    for (const Row& row : rows()) {
        if (std::string_view(row.reason) != "Not done: the result holds a number that is not finite") continue;
        SCOPED_TRACE(row.command);
        ++checked;
        const Outcome before = run_row(dir, row.queued, "", {});
        const Outcome after = run_row(dir, row.queued, row.command, row.clicks, row.answers);
        EXPECT_EQ(after.r, -2) << after.shown;
        EXPECT_EQ(after.drawing, before.drawing);
    }
    EXPECT_EQ(checked, 4);
}

// The answers that are no failure: a question answered No, a command with nothing to do,
// and a value the command takes in part, saying so.
TEST(RefusalTable, WhatTheScriptAnsweredIsNoFailure) {
    TestDir dir;
    make_files(dir);
    InFolder in(dir.path);
    struct Exception {
        const char* what;
        const char* command;
        std::string queued;
        std::deque<bool> answers;
        const char* said = "";
    } cases[] = {
        {"Undo with no undo record", "Undo", "", {}},
        {"a section measured that cannot be changed", "Dist",
         "  s = newselection(\"SEGMENT\"); select(s, sq, p0); select(s, sq, p1); sel_push(s);\n", {}},
        {"a changed drawing not saved before Open", "Open", "  var_push(\"empty.kes\");\n", {false}},
        {"more sizes than a grading makes", "Grade", objects("sq") + "  var_push(99); var_push(1);\n", {},
         "No more than 24 new sizes allowed"},
    };
    for (const Exception& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = run_row(dir, c.queued, c.command, {{10, 0}}, c.answers);
        EXPECT_EQ(o.r, 1) << o.shown;
        EXPECT_NE(o.shown.find(c.said), std::string::npos) << o.shown;
    }
}

// A macro's own dialogs and built-ins that refuse, and the lines that make them.
struct OwnCase {
    const char* reason;
    const char* body;
};
const std::vector<OwnCase>& own_cases() {
    static const std::vector<OwnCase> c = {
        {"No scripted input left for: file dialog", "read_table();"},
        {"Not an item of Person: Nobody", "var_push(\"people.tbl\"); var_push(\"Nobody\"); read_table();"},
        {" # Name must begin with a letter #", "name_object(sq, \"1H\");"},
        // the error lines of the built-ins and the readers
        {"Error - File not found: nothere.tbl", "var_push(\"nothere.tbl\"); var_push(\"Jane Doe\"); read_table();"},
        {"Error - File not found: people", "var_push(\"people\"); var_push(\"Jane Doe\"); read_table();"},
        {"Error -- can't open file nothere.old", "open_drawing(\"nothere.old\");"},
        {"Warning: file only partially loaded.", "open_drawing(\"garbage.old\");"},
        {"Error: Unrecognized file type.  Is it from another program?", "open_drawing(\"notes.txt\");"},
    };
    return c;
}

// A macro's own dialog or built-in that refuses (nobody answered, a queued value it has not)
// lets the macro go on as in the window, where it hears a cancel; the run fails when it ends.
TEST(RefusalTable, AMacrosOwnRefusalFailsTheRunWhenItEnds) {
    TestDir dir;
    make_files(dir);
    std::ofstream(dir.path / "people.tbl") << "\ndouble waist;\nTjane_doe()\n{\n  waist = 28;\n}\n";
    std::ofstream(dir.path / "garbage.old") << "Kestrune\nVIEW 0 0 1\nZZZ not a record\n";
    InFolder in(dir.path);
    for (const OwnCase& c : own_cases()) {
        SCOPED_TRACE(c.reason);
        TableReporter reporter;
        BatchSession session{reporter};
        BatchCommands commands{session};
        const int r = session.run_text(std::string(kDrawing) + "  " + c.body + " prompt(\"after\");\n}\n");
        std::string shown;
        bool said = false;
        for (const Line& l : reporter.lines) {
            shown += l.kind + ": " + l.text + "\n";
            said |= l.text == c.reason;
        }
        EXPECT_EQ(r, -2) << shown;
        EXPECT_TRUE(said) << shown;
        ASSERT_FALSE(reporter.lines.empty());
        EXPECT_EQ(reporter.lines.back().text, "after") << shown;
    }
}

// The literal reasons given to refuse() in the program's sources, each up to its first
// formatted part.
std::vector<std::string> refusals_in_sources() {
    std::vector<std::string> found;
    // (a reason formatted by strprintf counts by its format)
    const std::regex call(R"re(refuse(?:_prompt)?\((?:[A-Za-z_.()]+,\s*)?(?:strprintf\()?"((?:[^"\\]|\\.)*)")re");
    for (const char* folder : {"commands", "model", "shell", "files", "macro", "wiring", "marker", "output"}) {
        const std::filesystem::path root = std::filesystem::path(KES_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(root)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (e.path().extension() != ".cpp") continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (auto it = std::sregex_iterator(s.begin(), s.end(), call); it != std::sregex_iterator(); ++it) {
                std::string literal = (*it)[1].str();
                for (std::size_t at; (at = literal.find("\\n")) != std::string::npos;) literal.replace(at, 2, "\n");
                found.push_back(literal.substr(0, literal.find('%')));
            }
        }
    }
    return found;
}

TEST(RefusalTable, EveryRefusalOfTheProgramHasARow) {
    const std::vector<std::string> found = refusals_in_sources();
    ASSERT_GT(found.size(), 30u);
    for (const std::string& literal : found) {
        if (unreachable().count(literal)) continue;
        bool listed = false;
        for (const Row& row : rows()) listed |= std::string_view(row.reason).substr(0, literal.size()) == literal;
        for (const OwnCase& c : own_cases()) listed |= std::string_view(c.reason).substr(0, literal.size()) == literal;
        EXPECT_TRUE(listed) << "no row refuses with \"" << literal << "\"";
    }
}

}  // namespace
}  // namespace kes
