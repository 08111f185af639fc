// Every command of the four modules, started from a macro in a batch session on a small
// drawing with nothing queued: each run does its work or says why it could not.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "macro/batch.h"
#include "model/object.h"
#include "model/point.h"
#include "files/native_writer.h"
#include "platform/numbers.h"
#include "test_dir.h"
#include "shell/engine.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

// Drives every registered command of the four modules through a batch session with no window, by
// building macro text that queues values, selections and clicks and then calls run_command.
// WalkReporter records each line the session says, and Session or run_row gives every run a fresh
// session over a known drawing, so no two runs share state. Snapshot strings of the drawing, the
// settings and the folder are taken before and after a command to tell whether it did its work,
// and the walks table pairs each command with its queue, clicks and expected outcome. Further
// tests pin SeamAllowance's steps, how queued texts are read as numbers, and that screen-only
// commands stop the run.
struct Line {
    std::string kind, text;
};

// Records what a batch run says, in order, with its kind; lines keeps growing across runs until a
// caller clears it.
class WalkReporter : public BatchReporter {
public:
    std::vector<Line> lines;

private:
    // A string_view only borrows its text, so the text is copied into the stored line.
    void say(const char* kind, std::string_view t) override { lines.push_back({kind, std::string(t)}); }
};

// A square, an open line and a marker piece.
constexpr const char* kSmallDrawing =
    "\nobject o;\n\nmain()\n{\n"
    "  o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"LINE\"); addpoint(4, 4, \"LINE\");\n"
    "  addpoint(0, 4, \"LINE\");\n"
    "  o = newobject(\"POLY\"); addpoint(10, 0, \"LINE\"); addpoint(12, 2, \"OPEN\");\n"
    "  o = newobject(\"POLY\"); addpoint(20, 0, \"LINE\"); addpoint(22, 0, \"LINE\"); addpoint(22, 2, \"LINE\");\n"
    "  o = marker_piece(o, 1);\n"
    "}\n";

// Wraps statements in the main() body that the session runs; "  run_command(\"Erase\");" becomes
// "\nmain()\n{\n  run_command(\"Erase\");\n}\n".
std::string run_command_macro(const std::string& body) { return "\nmain()\n{\n" + body + "\n}\n"; }

// Fields are built in declaration order, so reporter exists before session takes it and session
// before commands; reordering them would hand over an object not yet constructed.
struct Session {
    WalkReporter reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};

    // Every Session starts from kSmallDrawing; a result other than 1 is recorded as a failure but
    // construction goes on.
    Session() { EXPECT_EQ(session.run_text(kSmallDrawing), 1); }
    // The lines the run printed and its result.
    std::pair<int, std::vector<Line>> run(const std::string& body) {
        // Drops what drawing kSmallDrawing said, so the returned lines are this run's alone.
        reporter.lines.clear();
        int r = session.run_text(run_command_macro(body));
        return {r, reporter.lines};
    }
};

// A cancel is bare when nothing was said between the command's start and it.
TEST(BatchWalk, NoCommandEndsInABareCancel) {
    std::vector<std::pair<std::string, std::string>> commands;  // name, start prompt
    {
        // Names are gathered in a throwaway session; each command below then gets a fresh Session,
        // so one command's effects cannot reach the next.
        Session s;
        CommandModules& m = s.commands.modules();
        for (CommandModule* module : {&m.general(), &m.draft(), &m.advanced(), &m.layout()})
            for (const auto& f : module->components()) commands.emplace_back(f->Name, f->StartPrompt);
    }
    // A floor on the count catches modules that register nothing, where the loop below would pass
    // with no checks made.
    ASSERT_GT(commands.size(), 100u);
    for (const auto& [name, start] : commands) {
        Session s;
        auto [r, lines] = s.run("  run_command(\"" + name + "\");");
        std::string shown;
        for (const Line& l : lines) shown += l.kind + ": " + l.text + "\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Only cancel lines are checked; each needs something said between the command's start
            // and it.
            if (lines[i].text != "*Cancel*") continue;
            // A cancel as the very first line has nothing before it and counts as bare.
            ASSERT_GT(i, 0u) << name << "\n" << shown;
            const std::string& before = lines[i - 1].text;
            // The lines a command shows before it asks anything are its name, its start prompt and
            // "Processing..."; for example "Move" followed directly by "*Cancel*" fails here.
            EXPECT_TRUE(before != name && before != start && before != "Processing...") << name << "\n" << shown;
        }
    }
}

// ---- every command with what it asks for queued ----

// A square with two arrows and a notch, an open line, a marker piece with a plaid point, a
// group of two triangles named G, a symbol SYM, a square over the first, a second marker
// piece and a text.
constexpr const char* kWalkDrawing =
    "\nobject sq, ln, mp, b1, b2, ov, mq, tx;\npoint p;\nselection g;\nmain()\n{\n"
    "  sq = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); addarrow(p, sq, 0.5, 0.5, \"A\");\n"
    "  p = addpoint(4, 0, \"LINE\"); notch_type(p, \"NOTCH\", 0); p = addpoint(4, 4, \"LINE\"); addarrow(p, sq, 1, 1, \"B\"); addpoint(0, 4, \"LINE\");\n"
    "  ln = newobject(\"POLY\"); addpoint(10, 0, \"LINE\"); addpoint(12, 2, \"OPEN\");\n"
    "  mp = newobject(\"POLY\"); addpoint(20, 0, \"LINE\"); addpoint(22, 0, \"LINE\"); addpoint(22, 2, \"LINE\");\n"
    "  plaid_point(mp, 21, 1); mp = marker_piece(mp, 1);\n"
    "  b1 = newobject(\"POLY\"); addpoint(30, 0, \"LINE\"); addpoint(31, 0, \"LINE\"); addpoint(31, 1, \"LINE\");\n"
    "  b2 = newobject(\"POLY\"); addpoint(33, 0, \"LINE\"); addpoint(34, 0, \"LINE\"); addpoint(34, 1, \"LINE\");\n"
    "  g = newselection(\"OBJECT\"); select(g, b1); select(g, b2); group(g); name_group(b1, \"G\");\n"
    "  g = newselection(\"OBJECT\"); select(g, b2); symbol(g, \"SYM\", 33, 0);\n"
    "  ov = newobject(\"POLY\"); addpoint(2, 2, \"LINE\"); addpoint(6, 2, \"LINE\"); addpoint(6, 6, \"LINE\");\n"
    "  addpoint(2, 6, \"LINE\");\n"
    "  mq = newobject(\"POLY\"); addpoint(24, 0, \"LINE\"); addpoint(26, 0, \"LINE\"); addpoint(26, 2, \"LINE\");\n"
    "  mq = marker_piece(mq, 1);\n"
    "  tx = newobject(\"TEXT\", \"Hi\", 0, 1, 1, \"LITTLE.CHR\");\n"
    "}\n";

// The names a command's macro finds the drawing by: the objects in order, the square's
// corners p0..p3 and the line's ends l0, l1.
constexpr const char* kWalkPrelude =
    "\nobject sq, ln, mp, b1, b2, ov, mq, tx;\npoint p0, p1, p2, p3, l0, l1;\nselection s, t;\nmain()\n{\n"
    "  sq = first_obj(); ln = next_obj(sq); mp = next_obj(ln); b1 = next_obj(mp); b2 = next_obj(b1);\n"
    "  ov = next_obj(b2); mq = next_obj(ov); tx = next_obj(mq);\n"
    "  p0 = first_point(sq); p1 = next_point(p0); p2 = next_point(p1); p3 = next_point(p2);\n"
    "  l0 = first_point(ln); l1 = next_point(l0);\n";

// Splits a comma list into one selection of objects and pushes it; "sq,ln" gives "  s =
// newselection(\"OBJECT\"); select(s, sq); select(s, ln); sel_push(s);\n". The macro variable s is
// reused, so two calls in one queue push two selections in order, as Cut and Join need.
std::string objects(const std::string& names) {
    std::string r = "  s = newselection(\"OBJECT\");";
    std::size_t from = 0;
    while (from < names.size()) {
        std::size_t to = names.find(',', from);
        if (to == std::string::npos) to = names.size();
        r += " select(s, " + names.substr(from, to - from) + ");";
        from = to + 1;
    }
    // An empty list still pushes a selection, one with nothing selected.
    return r + " sel_push(s);\n";
}
// Same as objects but for points of one object, with the selection kind given; points("SEGMENT",
// "sq", "p0,p1") selects sq's p0 and p1 in one SEGMENT selection.
std::string points(const char* kind, const std::string& object, const std::string& names) {
    std::string r = std::string("  s = newselection(\"") + kind + "\");";
    std::size_t from = 0;
    while (from < names.size()) {
        std::size_t to = names.find(',', from);
        if (to == std::string::npos) to = names.size();
        r += " select(s, " + object + ", " + names.substr(from, to - from) + ");";
        from = to + 1;
    }
    return r + " sel_push(s);\n";
}

// What the drawing, the settings and the files of the folder are.
std::string snapshot(BatchSession& s, BatchCommands& c, const std::filesystem::path& dir) {
    // A drawing that yields no text is written as "(none)", so snapshots still compare.
    std::string out = native_drawing_text(s.drawing, c.document().native_view()).value_or("(none)");
    const Settings& st = s.state.settings;
    // Flags and counts are cast to double so every setting goes through the same format_general
    // call with 9, each followed by a space.
    for (double v : {double(st.arrows_on), double(st.units), st.dim_size, st.dim_offset, st.dim_away, st.dim_overshoot,
                     st.dim_arrow_size, st.text_angle, st.text_size, double(s.state.view.show_point_names),
                     double(s.state.view.show_vertices), double(s.state.view.plaid_points_shown),
                     s.state.offset_distance.inches, double(s.state.current_layer), double(s.drawing.marker_mode)})
        out += format_general(v, 9) + " ";
    out += s.state.symbol_library + "\n";
    // File names end the text, so a command that writes a file, like Save creating saved.kes,
    // changes the snapshot even when the drawing does not.
    for (const auto& e : std::filesystem::directory_iterator(dir)) out += e.path().filename().string() + "\n";
    return out;
}

// Setup for LoadSymbol, LoadObject and LoadGroup: choosing lib.kes happens in a run of its own,
// before the before snapshot, so only the load itself has to change what is seen.
const std::string kChooseLibrary = "  var_push(\"lib.kes\"); run_command(\"SelectLibrary\");\n";

// How the everything-queued row is judged: changes needs the after snapshot to differ and contain
// detail; says needs a line containing detail; undoes needs detail said and the snapshot
// unchanged; refused needs exit -2 with detail as the last line.
enum class Work { changes, says, undoes, refused };
// One row per command; every field after queued has a default, so a table row can stop early.
struct Walk {
    const char* name;
    std::string queued;  // before run_command
    Work work = Work::changes;
    const char* detail = "";  // changes: in the snapshot after; says: a line; refused: the last line
    // Fed to session.scripted_points as the positions a command asks for; Move with (10,0) then
    // (11,1) expects ln's first point at 11,1.
    std::vector<XY> clicks = {};
    std::string setup = "";  // run before, in a run of its own
    std::deque<bool> answers = {};  // to the yes/no questions (yes when none is left)
};

// The queue with its first value of the other kind: a number becomes a text, a text the
// number 99 (no item, no file, no name); a queue of selections gets a text before them.
std::string wrong_kind(const std::string& queued) {
    // Only the first var_push( is changed; later values stay as they were.
    const std::size_t at = queued.find("var_push(");
    if (at == std::string::npos) return "  var_push(\"abc\");\n" + queued;
    // 9 is the length of "var_push(", so from is the first character of the value.
    const std::size_t from = at + 9;
    const bool text = queued[from] == '"';
    // A text ends just after its closing quote, a number at the next comma or closing parenthesis.
    const std::size_t to = text ? queued.find('"', from + 1) + 1 : queued.find_first_of(",)", from);
    // "  var_push(1);\n" becomes "  var_push(\"abc\");\n", and ReadGradeTable's "
    // var_push(\"t.grd\");" becomes "  var_push(99);".
    return queued.substr(0, from) + (text ? "99" : "\"abc\"") + queued.substr(to);
}

// Commands that leave their queued value unread: Scale and Resize take it after a key a
// script cannot press, CutRatio reads the layer's ratio.
bool takes_either_kind(const std::string& name) { return name == "Scale" || name == "Resize" || name == "CutRatio"; }

// Undo with no undo record: nothing happens, as in the window.
bool may_do_nothing(const std::string& name) { return name == "Undo"; }

// A function-local static is built once on first call and shared by the coverage check and the
// walk loop.
const std::vector<Walk>& walks() {
    // Rows fill Walk's fields in order: name, queued, work, detail, clicks, setup, answers. An
    // empty detail passes every contains check, since find("") returns 0, so such rows check only
    // that the snapshot changes. Open's one false is its first yes/no answer; any question after
    // it gets yes.
    static const std::vector<Walk> w = {
        // general
        {"New", "  var_push(\"before.kes\");\n", Work::changes, "before.kes"},
        {"Open", "  var_push(\"drawn.kes\");\n", Work::changes, "addpoint(7.000000,7.000000", {}, "", {false}},
        {"Merge", "  var_push(\"drawn.kes\");\n", Work::changes, "addpoint(7.000000,7.000000"},
        {"Save", "  var_push(\"saved.kes\");\n", Work::changes, "saved.kes"},
        {"SaveAs", "  var_push(\"other.kes\");\n", Work::changes, "other.kes"},
        {"Macro", "  var_push(\"draw.mac\");\n", Work::changes, "addpoint(7.000000,7.000000"},
        {"Quit", "", Work::refused, "Not available without a window: Quit"},
        {"Move", objects("ln"), Work::changes, "addpoint(11.000000,1.000000", {{10, 0}, {11, 1}}},
        {"Rotate", objects("ln"), Work::changes, "", {{10, 0}, {11, 0}, {10, 1}}},
        {"Erase", objects("ln"), Work::changes, ""},
        {"Offset", objects("sq") + "  var_push(1);\n", Work::changes, "", {{-1, -1}}},
        {"Undo", objects("ln") + "  run_command(\"Erase\");\n", Work::undoes, " - Erased - "},
        {"ZoomAll", "", Work::refused, "Not available without a window: ZoomAll"},
        {"ZoomPrevious", "", Work::refused, "Not available without a window: ZoomPrevious"},
        {"ZoomOut", "", Work::refused, "Not available without a window: ZoomOut"},
        {"ZoomIn", "", Work::refused, "Not available without a window: ZoomIn"},
        {"ZoomCenter", "", Work::refused, "Not available without a window: ZoomCenter"},
        {"Zoom", "", Work::refused, "Not available without a window: Zoom"},
        {"Pan", "", Work::refused, "Not available without a window: Pan"},
        {"Refresh", "", Work::refused, "Not available without a window: Refresh"},
        {"ToggleGrid", "", Work::changes, "grid(\"ON\")"},
        {"ShowVertex", "", Work::changes, ""},
        {"ShowPointName", "", Work::changes, ""},
        {"Units", "  var_push(5);\n", Work::changes, ""},
        {"Print", "", Work::refused, "Printing is not available."},
        {"PrintAll", "", Work::refused, "Printing is not available."},
        {"SelPrint", "", Work::refused, "Printing is not available."},
        {"PrintRegion", "", Work::refused, "Printing is not available."},
        {"TogglePrintArea", "", Work::refused, "Printing is not available."},
        {"SetPrintArea", "", Work::refused, "Printing is not available."},
        {"PrintPrintArea", "", Work::refused, "Printing is not available."},
        {"PrintSetup", "", Work::refused, "Printing is not available."},
        {"Help", "", Work::refused, "Not available without a window: Help"},
        {"About", "", Work::refused, "Not available without a window: About"},
        // draft
        {"Rect", "", Work::changes, "addpoint(6.000000,6.000000", {{5, 5}, {6, 6}}},
        {"Text", "", Work::refused, "Can't draw text.  No font files (*.CHR) available."},
        {"Dim", "", Work::changes, "", {{0, 10}, {4, 10}, {2, 12}}},
        {"Line", "", Work::changes, "addpoint(6.000000,7.000000", {{5, 5}, {6, 7}}},
        {"Circle", "", Work::changes, "", {{5, 5}, {6, 5}}},
        {"Dot", "", Work::changes, "addpoint(5.000000,5.000000", {{5, 5}}},
        {"Poly", "  var_push(\"Arc (X)\"); var_push(\"Line\"); var_push(\"Done (Closed)\");\n", Work::changes,
         "addpoint(8.000000,5.000000,\"LINE\")", {{5, 5}, {6, 7}, {8, 5}}},
        {"AddVertex", objects("sq") + "  var_push(1);\n", Work::changes, "addpoint(2.000000,-1.000000", {{2, -1}}},
        {"DelVertex", points("POINT", "sq", "p1"), Work::changes, ""},
        {"MoveVertex", points("POINT", "sq", "p1"), Work::changes, "addpoint(5.000000,0.000000", {{4, 0}, {5, 0}}},
        {"RotateVertex", points("POINT", "sq", "p1"), Work::changes, "", {{0, 0}, {4, 0}, {0, 4}}},
        {"DeleteSegment", points("ONESEGMENT", "sq", "p0"), Work::changes, ""},
        {"CornerVertex", points("POINT", "sq", "p1"), Work::changes, "", {}, points("POINT", "sq", "p1") + "  run_command(\"RoundVertex\");\n"},
        {"RoundVertex", points("POINT", "sq", "p1"), Work::changes, "XARC"},
        {"AlignX", points("ONEPOINT", "sq", "p1") + points("POINT", "ln", "l0"), Work::changes, "addpoint(4.000000,0.000000"},
        {"AlignY", points("ONEPOINT", "sq", "p2") + points("POINT", "ln", "l0"), Work::changes, "addpoint(10.000000,4.000000"},
        {"Dist", points("SEGMENT", "sq", "p0,p1"), Work::says, "Section Length=4"},
        {"Notch", points("POINT", "sq", "p2") + "  var_push(3);\n", Work::changes, "\"TAB\""},
        {"NotchDir", points("POINT", "sq", "p1"), Work::changes, ""},
        {"Copy", objects("ln"), Work::changes, "addpoint(11.000000,1.000000", {{10, 0}, {11, 1}}},
        {"Mirror", objects("ln"), Work::changes, "", {{0, 0}, {0, 1}}},
        {"CloseObj", objects("ln"), Work::changes, ""},
        {"Cut", objects("sq") + objects("ln"), Work::changes, ""},
        {"Join", objects("sq") + objects("ov"), Work::changes, ""},
        {"ChangeObject", objects("ln") + "  var_push(1); var_push(2);\n", Work::changes, ""},
        {"ChangeFont", "", Work::refused, "No font files (*.CHR) available."},
        {"ChangeText", objects("tx") + "  var_push(\"Bye\"); var_push(2); var_push(0);\n", Work::changes, "\"Bye\""},
        {"ToFront", objects("sq"), Work::changes, ""},
        {"ToBack", objects("ln"), Work::changes, ""},
        {"Scale", objects("ln") + "  var_push(2); var_push(2);\n", Work::changes, "", {{10, 0}}},
        {"Resize", objects("ln") + "  var_push(4);\n", Work::changes, "", {{10, 0}}},
        {"Grade", objects("sq") + "  var_push(2); var_push(1);\n", Work::changes, "addpoint(5.000000,5.000000"},
        {"SeamAllowance", points("SEGMENT", "sq", "p0,p1") + "  var_push(0.5); var_push(2);\n", Work::changes,
         "addpoint(-0.500000,-0.500000"},
        {"InsertSymbol", "  var_push(\"SYM\");\n", Work::changes, "\"SYMBOL\",\"SYM\"", {{40, 40}}},
        {"Explode", objects("sq"), Work::changes, ""},
        {"Group", objects("sq,ln") + "  var_push(\"H\");\n", Work::changes, "\"H\""},
        {"UnGroup", objects("b1"), Work::changes, ""},
        {"LoadSymbol", "  var_push(\"LIBSYM\");\n", Work::changes, "LIBSYM", {{40, 40}}, kChooseLibrary},
        {"LoadObject", "  var_push(\"one\");\n", Work::changes, "", {{40, 40}}, kChooseLibrary},
        {"LoadGroup", "  var_push(\"one\");\n", Work::changes, "", {{40, 40}}, kChooseLibrary},
        {"Layer", "", Work::refused, "No scripted input left for: Set/Edit Layers"},
        {"SetColor", "  var_push(2);\n", Work::changes, ""},
        {"Pattern", "  var_push(2);\n", Work::changes, ""},
        {"SetLine", "  var_push(2);\n", Work::changes, ""},
        {"Font", "", Work::refused, "No font files (*.CHR) available."},
        {"DimSettings", "  var_push(1); var_push(2); var_push(3);\n", Work::changes, ""},
        {"SnapMode", "  var_push(\"GRID\");\n", Work::says, "*Snap to grid*"},
        {"Grid", "  var_push(0.5);\n", Work::says, "Grid set to"},
        {"SelectLibrary", "  var_push(\"lib.kes\");\n", Work::changes, "lib.kes"},
        {"Purge", "", Work::changes, ""},
        {"IdObject", objects("ln"), Work::says, "Type Polygon starts at (10.000000,0.000000)"},
        {"IdPoint", points("ONEPOINT", "ln", "l1"), Work::says, "12"},
        // advanced
        {"ToggleDigitizer", "", Work::refused, "Not available without a tablet: ToggleDigitizer"},
        {"DrawAlign", "", Work::refused, "Not available without a tablet: DrawAlign"},
        {"SetDigitizerOrigin", "", Work::refused, "Not available without a tablet: SetDigitizerOrigin"},
        {"ConfigureDigitizer", "", Work::refused, "Not available without a tablet: ConfigureDigitizer"},
        {"NameObject", objects("ln") + "  var_push(\"Edge\");\n", Work::changes, "\"Edge\""},
        {"NameGroup", objects("b1") + "  var_push(\"K\");\n", Work::changes, "\"K\""},
        {"NamePoint", points("ONEPOINT", "ln", "l1") + "  var_push(\"Tip\");\n", Work::changes, "\"Tip\""},
        {"HPGLSettings", "", Work::refused, "Not available without a window: HPGLSettings"},
        {"CreateSymbol", "  var_push(\"NEW\");\n" + objects("ln"), Work::changes, "NEW", {{10, 0}}},
        {"AddTack", points("ONEPOINT", "ln", "l1"), Work::changes, ""},
        {"AddArrow", points("ONEPOINT", "ln", "l1"), Work::changes, "", {{13, 3}}},
        {"CopyArrow", points("ONEPOINT", "sq", "p0") + points("ONEPOINT", "ln", "l1"), Work::changes, ""},
        {"MoveArrow", points("ONEPOINT", "sq", "p0") + points("ONEPOINT", "sq", "p1"), Work::changes, ""},
        {"InterpArrow", points("ONEPOINT", "sq", "p1") + points("ONEPOINT", "sq", "p0") + points("ONEPOINT", "sq", "p2"),
         Work::changes, ""},
        {"DeleteArrow", points("POINT", "sq", "p0"), Work::changes, ""},
        {"EditArrow", points("ONEPOINT", "sq", "p0"), Work::refused, "Not available without a window: EditArrow"},
        {"ArrowOn", "", Work::changes, "", {}, "  run_command(\"ArrowOff\");\n"},
        {"ShowArrowName", "", Work::changes, ""},
        {"ArrowOff", "", Work::changes, ""},
        {"SaveGradeTable", objects("sq") + "  var_push(\"t.grd\"); var_push(\"sizes\");\n", Work::changes, "t.grd"},
        {"ReadGradeTable", "  var_push(\"t.grd\");\n" + points("ONEPOINT", "ln", "l0") + points("ONEPOINT", "ln", "l1"), Work::changes, "", {}, objects("sq") + "  var_push(\"t.grd\"); var_push(\"sizes\"); run_command(\"SaveGradeTable\");\n"},
        // layout
        {"MarkerPiece", objects("ln"), Work::changes, ""},
        {"UndoPiece", objects("mp"), Work::changes, ""},
        {"CutRatio", objects("mp") + "  var_push(3);\n", Work::changes, ""},
        {"MarkerReport", "", Work::refused, "Printing is not available."},
        {"ActivePlaid", objects("mp"), Work::changes, ""},
        {"AddPlaid", objects("mp"), Work::changes, "", {{21, 0.5}}},
        {"MarkerSettings", "  var_push(\"Style\"); var_push(\"Cloth\"); var_push(\"a\"); var_push(\"b\"); var_push(\"c\");\n",
         Work::changes, "Cloth"},
        {"SetMarkerArea", "  var_push(50); var_push(0); var_push(0); var_push(0); var_push(0);\n", Work::changes, "50"},
        {"MarkerMode", "", Work::changes, ""},
        {"ToggleMarkerArea", "", Work::changes, ""},
        {"ErasePlaid", objects("mp"), Work::changes, ""},
        {"TogglePlaidPoint", "", Work::changes, ""},
        {"SetBias", objects("mp") + objects("mq"), Work::changes, ""},
        {"PrintMarker", "", Work::refused, "Printing is not available."},
        {"PrintMarkerReport", "", Work::refused, "Printing is not available."},
        {"NoPlaid", objects("mp"), Work::changes, "", {}, objects("mp") + "  run_command(\"ActivePlaid\");\n"},
        {"AutoArrange", objects("mp"), Work::changes, "", {{20, 0}, {40, 10}, {40, 10}}},
        {"SelectArrange", "", Work::changes, ""},
        {"Arrange", objects("mp"), Work::changes, "", {{20, 0}, {40, 10}, {40, 10}}},
        {"PackLeft", objects("mp"), Work::changes, ""},
        {"PackDown", objects("mp"), Work::changes, "", {}, objects("mp") + "  run_command(\"PackUp\");\n"},
        {"PackUp", objects("mp"), Work::changes, ""},
    };
    return w;
}

// Three rows a command: with nothing queued, with everything it asks for, and with a value
// of the wrong kind where it asks for one. Each ends with exit 1, no "Done" and its reason
// last, or with exit 0 and its work seen in the drawing, the settings or the folder.
TEST(BatchWalk, EveryCommandFailsWithItsReasonOrDoesItsWork) {
    // The directory serves as the drawing folder and, through InFolder, as the working directory
    // of every row.
    TestDir dir;
    // a drawing, a macro and a library for the commands that read files
    std::ofstream(dir.path / "drawn.kes") << "\nmain()\n{\n newobject(\"POLY\"); addpoint(7, 7, \"LINE\"); addpoint(8, 8, \"OPEN\");\n}\n";
    std::ofstream(dir.path / "draw.mac") << "\nmain()\n{\n newobject(\"POLY\"); addpoint(7, 7, \"LINE\"); addpoint(8, 8, \"OPEN\");\n}\n";
    // The functions' names end in one, the name LoadObject and LoadGroup queue, and the symbol
    // function defines LIBSYM, the name LoadSymbol queues.
    std::ofstream(dir.path / "lib.kes")
        << "\nobject lo;\nselection ls;\nloadsymbolone()\n{\n lo = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 1, \"OPEN\");\n"
           " ls = newselection(\"OBJECT\"); select(ls, lo); symbol(ls, \"LIBSYM\", 0, 0);\n}\nloadobjectone()\n{\n newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 1, \"OPEN\");\n}\n"
           "loadgroupone()\n{\n newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 1, \"OPEN\");\n}\n";
    // Registered names come from a throwaway session, the same four modules the first test walks.
    std::vector<std::string> all;
    {
        Session s;
        CommandModules& m = s.commands.modules();
        for (CommandModule* module : {&m.general(), &m.draft(), &m.advanced(), &m.layout()})
            for (const auto& f : module->components()) all.push_back(f->Name);
    }
    // every command once
    std::vector<std::string> walked;
    // Every walk's name is compared against every registered name so that a new command without a
    // row fails the test.
    for (const Walk& w : walks()) walked.push_back(w.name);
    std::sort(walked.begin(), walked.end());
    std::sort(all.begin(), all.end());
    std::vector<std::string> missing, extra;
    // set_difference needs both ranges sorted, hence the sorts; missing gets registered names with
    // no row and extra gets rows for names not registered.
    std::set_difference(all.begin(), all.end(), walked.begin(), walked.end(), std::back_inserter(missing));
    std::set_difference(walked.begin(), walked.end(), all.begin(), all.end(), std::back_inserter(extra));
    // gtest evaluates the streamed message only when the check fails, so front() is called only on
    // a non-empty vector.
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_TRUE(extra.empty()) << extra.front();
    // Counts must also agree, so a name listed twice in walks shows up.
    EXPECT_EQ(walked.size(), all.size());
    // The file names a macro queues are the folder's.
    struct InFolder {
        // The old working directory is saved before the constructor changes it, and the destructor
        // puts it back at the end of the test, even when an ASSERT returns early.
        std::filesystem::path was = std::filesystem::current_path();
        explicit InFolder(const std::filesystem::path& p) { std::filesystem::current_path(p); }
        ~InFolder() { std::filesystem::current_path(was); }
    } in_folder(dir.path);
    // One run of one command: its exit, its lines, the snapshots around it, the lines joined for
    // failure messages, and the command's prompts from the registry.
    struct Row {
        int r = 0;
        std::vector<Line> lines;
        std::string before, after, shown;
        std::string done_prompt, cancel_prompt, start_prompt;
    };
    // Each row builds its own reporter, session and commands, so nothing one row did carries into
    // the next.
    auto run_row = [&](const Walk& w, const std::string& queued, const std::vector<XY>& clicks) {
        Row row;
        WalkReporter reporter;
        BatchSession session{reporter};
        BatchCommands commands{session};
        // Set before anything runs, so file reads and writes of the row resolve in the test
        // folder.
        session.state.global.drawing_folder = dir.path;
        EXPECT_EQ(session.run_text(kWalkDrawing), 1) << reporter.lines.back().text;
        // Setup is its own macro run first, such as RoundVertex before CornerVertex or ArrowOff
        // before ArrowOn, so the command has state to act on.
        if (!w.setup.empty()) {
            EXPECT_EQ(session.run_text(std::string(kWalkPrelude) + w.setup + "}\n"), 1) << reporter.lines.back().text;
        }
        // The registry is keyed by upper-case name; a name not found leaves all three prompts
        // empty.
        if (TFunction* f = session.shell.registry.find(upper_case(w.name))) {
            row.done_prompt = std::string(effective_prompt(f->DonePrompt, kDefaultDonePrompt));
            row.cancel_prompt = std::string(effective_prompt(f->ErrorPrompt, kDefaultErrorPrompt));
            row.start_prompt = f->StartPrompt;
        }
        // Taken after setup, so the setup's own changes never count as the command's work.
        row.before = snapshot(session, commands, dir.path);
        // Only the command's run should be in row.lines, not what the drawing or setup said.
        reporter.lines.clear();
        // Positions from clicks and yes/no answers are armed just before the run that reads them.
        session.scripted_points.assign(clicks.begin(), clicks.end());
        reporter.yes_no_answers = w.answers;
        // kWalkPrelude opens main and binds the drawing's names; this line adds the queue and the
        // command, then closes main.
        row.r = session.run_text(std::string(kWalkPrelude) + queued + "  run_command(\"" + w.name + "\");\n}\n");
        row.lines = reporter.lines;
        for (const Line& l : reporter.lines) row.shown += l.kind + ": " + l.text + "\n";
        row.after = snapshot(session, commands, dir.path);
        return row;
    };
    // Failed: no "Done" and a reason last; else done, with the work seen.
    auto failed_or_done = [](const Walk& w, const Row& row) {
        // An exit of -2 is a failed run: no line may be the command's done prompt.
        if (row.r == -2) {
            for (const Line& l : row.lines) EXPECT_NE(l.text, row.done_prompt) << row.shown;
            ASSERT_FALSE(row.lines.empty());
            const std::string& last = row.lines.back().text;
            // Ending on the cancel prompt, the command prompt, the command's name, its start
            // prompt or "Processing..." means no reason was given.
            for (const std::string& bare :
                 {row.cancel_prompt, std::string(kCommandPrompt), std::string(w.name), row.start_prompt, std::string("Processing...")})
                EXPECT_NE(last, bare) << row.shown;
        } else {
            // Any exit other than -2 must be 1, a finished run.
            ASSERT_EQ(row.r, 1) << row.shown;
            // A says command that printed its detail is done even when nothing changed; Undo may
            // find no record and leave everything as it was.
            const bool said = w.work == Work::says && row.shown.find(w.detail) != std::string::npos;
            if (!may_do_nothing(w.name) && !said) {
                EXPECT_NE(row.after, row.before) << row.shown;
            }
        }
    };
    for (const Walk& w : walks()) {
        SCOPED_TRACE(w.name);
        {
            SCOPED_TRACE("nothing queued");
            // Nothing queued also means no clicks, so a command must either stop at its first
            // request with a reason or do work that needs no input.
            failed_or_done(w, run_row(w, "", {}));
        }
        {
            SCOPED_TRACE("a value of the wrong kind: " + wrong_kind(w.queued));
            // Where a queue has no var_push, a text is pushed in front of its selections, which a
            // command may never read, so only the shared check applies to such rows.
            const Row row = run_row(w, wrong_kind(w.queued), w.clicks);
            // A value the command asks for, given in the other kind, is refused.
            if (w.queued.find("var_push(") != std::string::npos && !takes_either_kind(w.name)) {
                // A number given as "abc", or a name or file given as 99, must end the run with -2
                // unless the command never reads that value.
                EXPECT_EQ(row.r, -2) << row.shown;
            }
            failed_or_done(w, row);
        }
        // This trace has no braces of its own and lasts to the end of the iteration.
        SCOPED_TRACE("everything queued");
        const Row row = run_row(w, w.queued, w.clicks);
        const int r = row.r;
        const std::string& shown = row.shown;
        const std::string& before = row.before;
        const std::string& after = row.after;
        switch (w.work) {
            // A refused command must fail with exactly its stated reason as the last line, which
            // also satisfies the bare-ending check.
            case Work::refused:
                EXPECT_EQ(r, -2) << shown;
                EXPECT_EQ(row.lines.empty() ? "" : row.lines.back().text, w.detail) << shown;
                failed_or_done(w, row);
                break;
            case Work::says:
            case Work::undoes:
            case Work::changes: {
                EXPECT_EQ(r, 1) << shown;
                // Flags over all lines: any cancel, any error-kind line, and whether detail
                // appears in any text.
                bool cancelled = false, error = false, said = false;
                for (const Line& l : row.lines) {
                    cancelled |= l.text == "*Cancel*";
                    error |= l.kind == "error";
                    said |= l.text.find(w.detail) != std::string::npos;
                }
                // (a measure is shown, then the command ends as cancelled: nothing changes)
                EXPECT_FALSE((cancelled && w.work != Work::says) || error) << shown;
                // Only the printed detail matters here; a snapshot may stay the same.
                if (w.work == Work::says) {
                    EXPECT_TRUE(said) << shown;
                } else if (w.work == Work::undoes) {
                    // Undo's queue erases ln in the same run, so before is taken ahead of the
                    // erase and the undo must bring the snapshot back to it.
                    EXPECT_TRUE(said) << shown;
                    EXPECT_EQ(after, before) << shown;
                } else {
                    // The work must show and contain detail, e.g. Rect with clicks (5,5) and (6,6)
                    // puts "addpoint(6.000000,6.000000" in the drawing text.
                    EXPECT_NE(after, before) << shown;
                    EXPECT_NE(after.find(w.detail), std::string::npos) << after << shown;
                }
                break;
            }
        }
    }
}

// The points of the drawing's newest object: "x,y" and its kind, one a line.
std::string newest_outline(const Drawing& d) {
    // Empty when the drawing has no last_object, as when nothing was drawn.
    std::string out;
    // A point at (10.5,-0.5) whose kind() is "L" adds "10.5,-0.5 L\n".
    if (d.last_object)
        for (const point* p = d.last_object->first_point(); p; p = p->next)
            out += format_general(p->xy().x, 6) + "," + format_general(p->xy().y, 6) + " " + p->kind() + "\n";
    return out;
}

// A 10 x 10 square p, q, r, t (or with a quarter arc from q by the corner r to t); s names
// its first edge, u the second, b the first walked back from q to p, v the arc walked back.
TEST(BatchWalk, SeamAllowanceRunsEveryStepFromTheQueue) {
    // Each case queues a selection, a width and option numbers, then checks the exit, the newest
    // object's points and the last line said; with width 0.5 and option 2, "closed at once" moves
    // each corner 0.5 outward, so (10,0) becomes (10.5,-0.5).
    struct Case {
        const char* what;
        const char* queued;
        int result;
        const char* outline;  // the newest object afterwards
        const char* last_line;
        // With arc set, q and r are added as XARC_START and XARC_CORNER instead of LINE points.
        bool arc = false;
    } cases[] = {
        {"closed at once", "sel_push(s); var_push(0.5); var_push(2);", 1,
         "10.5,-0.5 L\n10.5,10.5 L\n-0.5,10.5 L\n-0.5,-0.5 L\n", "Command: "},
        {"continued, then open", "sel_push(s); var_push(0.5); var_push(1); sel_push(u); var_push(1); var_push(3);", 1,
         "-0.5,-0.5 L\n11,-0.5 L\n11,11 O\n", "Command: "},
        {"continued, then closed at the queued width",
         "sel_push(s); var_push(0.5); var_push(1); sel_push(u); var_push(1); var_push(2); var_push(2);", 1,
         "11,-0.5 L\n11,12 L\n-2,12 L\n-2,-0.5 L\n", "Command: "},
        {"an option the dialog has not", "sel_push(s); var_push(0.5); var_push(4);", -2, "0,0 L\n10,0 L\n10,10 L\n0,10 L\n",
         "Not an option of Seam Allowance: 4"},
        {"no closing width", "sel_push(s); var_push(0.5); var_push(1); sel_push(u); var_push(1); var_push(2);", -2,
         "0,0 L\n10,0 L\n10,10 L\n0,10 L\n", "No scripted input left for: Offset"},
        {"a width in a fraction", "sel_push(s); var_push(\"3/8\"); var_push(2);", 1,
         "10.375,-0.375 L\n10.375,10.375 L\n-0.375,10.375 L\n-0.375,-0.375 L\n", "Command: "},
        {"a width in inches and a fraction", "sel_push(s); var_push(\"1 1/4\"); var_push(2);", 1,
         "11.25,-1.25 L\n11.25,11.25 L\n-1.25,11.25 L\n-1.25,-1.25 L\n", "Command: "},
        {"a closing width in a fraction",
         "sel_push(s); var_push(0.5); var_push(1); sel_push(u); var_push(1); var_push(2); var_push(\"5/8in\");", 1,
         "11,-0.5 L\n11,10.625 L\n-0.625,10.625 L\n-0.625,-0.5 L\n", "Command: "},
        {"a width that is no number", "sel_push(s); var_push(\"wide\"); var_push(3);", -2,
         "0,0 L\n10,0 L\n10,10 L\n0,10 L\n", "Not a number for Seam Allowance: wide"},
        {"an infinite width", "sel_push(s); var_push(1e308 * 1e308); var_push(3);", -2,
         "0,0 L\n10,0 L\n10,10 L\n0,10 L\n", "Not a number for Seam Allowance: inf"},
        {"the one edge walked back", "sel_push(b); var_push(0.5); var_push(3);", 1, "10.5,-0.5 L\n-0.5,-0.5 O\n",
         "Command: "},
        {"the one edge walked back on a piece with an arc", "sel_push(b); var_push(0.5); var_push(3);", 1,
         "10.5,-0.5 L\n-0.5,-0.5 O\n", "Command: ", true},
        {"the arc walked back", "sel_push(v); var_push(0.5); var_push(3);", 1,
         "-0.5,10.5 L\n0,10.5 X\n10.5,10.5 C\n10.5,0 L\n10.5,-0.5 O\n", "Command: ", true},
    };
    // A failing case expects the newest object to still be the square a itself, corners unchanged,
    // so no outline was added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds the square and the four SEGMENT selections; b selects q before p and v selects t
        // before q, the reverse of s and u.
        const std::string piece =
            std::string("  a = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); q = addpoint(10, 0, \"") +
            (c.arc ? "XARC_START" : "LINE") + "\");\n  r = addpoint(10, 10, \"" + (c.arc ? "XARC_CORNER" : "LINE") +
            "\"); t = addpoint(0, 10, \"LINE\");\n"
            "  s = newselection(\"SEGMENT\"); select(s, a, p); select(s, a, q);\n"
            "  u = newselection(\"SEGMENT\"); select(u, a, q); select(u, a, r);\n"
            "  b = newselection(\"SEGMENT\"); select(b, a, q); select(b, a, p);\n"
            "  v = newselection(\"SEGMENT\"); select(v, a, t); select(v, a, q);\n";
        // A fresh session per case with no other drawing, so a is the newest object until the
        // command adds one.
        WalkReporter reporter;
        BatchSession session{reporter};
        BatchCommands commands{session};
        int r = session.run_text("\nobject a;\npoint p, q, r, t;\nselection s, u, b, v;\nmain()\n{\n" + piece + "  " +
                                 c.queued + "\n  run_command(\"SeamAllowance\");\n}\n");
        // 1 for a finished run, -2 where the queue runs out, names an option 4 the dialog lacks,
        // or gives a width that is no number or is infinite.
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(newest_outline(session.drawing), c.outline);
        ASSERT_FALSE(reporter.lines.empty());
        // A finished run ends back at "Command: "; a failed one ends with its reason.
        EXPECT_EQ(reporter.lines.back().text, c.last_line);
    }
}

// A queued text reads as the window's field reads what is typed; a plain number as ever.
TEST(BatchWalk, QueuedTextsReadAsTheFieldsReadThem) {
    // Each queued width text and the inches SetMarkerArea must store from it.
    struct Case {
        const char* width;
        double inches;
    } cases[] = {{"44 1/2", 44.5}, {"3'", 36}, {"44.25", 44.25}, {"40", 40}};
    // "3'" read as feet gives 36 inches, "44 1/2" as whole and fraction gives 44.5, and plain
    // numbers read as they are.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Session s;
        // SetMarkerArea takes five values; the width comes first and the other four are zero.
        auto [r, lines] = s.run(std::string("  var_push(\"") + c.width +
                                "\"); var_push(0); var_push(0); var_push(0); var_push(0); run_command(\"SetMarkerArea\");");
        EXPECT_EQ(r, 1);
        // Only the width is checked; the exact doubles 44.5, 36, 44.25 and 40 are compared.
        EXPECT_DOUBLE_EQ(s.session.drawing.marker_area.width, c.inches);
    }
}

// Each screen-only command is run with a prompt after it, in a fresh session.
TEST(BatchWalk, CommandsThatNeedAScreenSaySoAndFailTheRun) {
    for (const char* name : {"ZoomAll", "ZoomPrevious", "ZoomOut", "ZoomIn", "ZoomCenter", "Zoom", "Pan", "Refresh"}) {
        Session s;
        // prompt("after") after the command shows whether the macro went on past it.
        auto [r, lines] = s.run(std::string("  run_command(\"") + name + "\");\n  prompt(\"after\");");
        EXPECT_EQ(r, -2) << name;
        bool said = false, went_on = false;
        for (const Line& l : lines) {
            // The reason must come as an error-kind line naming the command.
            said |= l.kind == "error" && l.text == std::string("Not available without a window: ") + name;
            went_on |= l.text == "after";
        }
        EXPECT_TRUE(said) << name;
        EXPECT_FALSE(went_on) << name << ": the run stops at the command";
        // After the failure no command is left current in the shell.
        EXPECT_EQ(current_command(s.session.shell), nullptr) << name;
    }
}

}  // namespace
}  // namespace kes
