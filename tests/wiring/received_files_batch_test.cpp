// Drawings and libraries received from others, merged and placed by a batch run with the
// whole program: what they bring is added, and the drawing's own settings stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "model/symbols.h"
#include "test_dir.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

class LineReporter : public BatchReporter {
public:
    std::vector<std::string> lines;
    bool said(std::string_view t) const { return std::find(lines.begin(), lines.end(), t) != lines.end(); }

private:
    void say(const char*, std::string_view t) override { lines.emplace_back(t); }
};

struct Session {
    LineReporter reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
    int run(const std::string& body) { return session.run_text("\nobject o;\nselection q, s;\nmain()\n{\n" + body + "\n}\n"); }
    const layer_record& layer(int n) const { return session.state.global.layers[static_cast<std::size_t>(n)]; }
};

std::string quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

// A saved drawing of one line whose program, as every saved one does, ends by writing all
// 24 layers and the settings; it also names layers 5 and 7, and switches them off.
std::filesystem::path saved_line(const TestDir& dir) {
    const std::filesystem::path file = dir.path / "b.kes";
    Session s;
    EXPECT_EQ(s.run("o = newobject(\"POLY\"); addpoint(100, 0, \"LINE\"); addpoint(102, 0, \"OPEN\");\n"
                    "set_layer(5, \"OFF\", \"Sleeve\", \"BLUE\"); set_layer(7, \"OFF\", \"Cuff\", \"BLUE\");"),
              1);
    EXPECT_EQ(save_native_drawing(s.session.drawing, NativeView{}, file), kWriteDone);
    return file;
}

TEST(ReceivedFiles, AMergeKeepsTheDrawingsLayersAndSettings) {
    TestDir dir;
    const std::filesystem::path b = saved_line(dir);
    Session s;
    const int r = s.run(
        "o = newobject(\"POLY\", \"USELAYERCOLOR\", \"NONE\", \"SOLID_LINE\", 3);\n"
        "addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"LINE\"); addpoint(4, 3, \"LINE\");\n"
        "o = newobject(\"POLY\", \"USELAYERCOLOR\", \"NONE\", \"SOLID_LINE\", 7); addpoint(9, 9, \"LINE\");\n"
        "set_layer(3, \"OFF\", \"Front\", \"YELLOW\"); name_layer(0, \"Base\"); marker_width(58);\n"
        "marker_style(\"Shirt 2024\"); color(\"GREEN\");\n"
        "var_push(" + quoted(b) + "); run_command(\"Merge\");");
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(s.reporter.said("Done"));
    EXPECT_EQ(s.session.drawing.object_count(), 3);
    EXPECT_EQ(s.session.drawing.last_object->first_point()->x(), 100);
    EXPECT_EQ(s.layer(3).name, "Front");
    EXPECT_EQ(s.layer(3).colour, 14);
    EXPECT_EQ(s.layer(3).on, 0);
    EXPECT_EQ(s.layer(0).name, "Base");
    EXPECT_EQ(s.session.drawing.marker_area.width, 58);
    EXPECT_EQ(s.session.drawing.marker_area.style(), "Shirt 2024");
    EXPECT_EQ(s.session.drawing.current_colour, 2);
    // A layer the drawing left as it was reset takes the merged name and state, not its
    // colour; one with the drawing's objects on it stays the drawing's.
    EXPECT_EQ(s.layer(5).name, "Sleeve");
    EXPECT_EQ(s.layer(5).on, 0);
    EXPECT_EQ(s.layer(5).colour, 6);
    EXPECT_EQ(s.layer(7).name, "Layer7");
    EXPECT_EQ(s.layer(7).on, 1);
}

// A merge that fails, whatever stops it, leaves the drawing as it was, and the run fails:
// a question nobody answered, a DXF file that breaks off.
TEST(ReceivedFiles, AFailedMergeLeavesTheDrawingAsItWas) {
    TestDir dir;
    const auto write = [&](const char* name, const std::string& text) {
        const std::filesystem::path f = dir.path / name;
        std::ofstream(f, std::ios::binary) << text;
        return f;
    };
    const std::filesystem::path files[] = {
        write("table.kes", "\nobject o;\nmain()\n{\no = newobject(\"POLY\"); addpoint(5, 5, \"LINE\");\nread_table();\n"
                           "o = newobject(\"POLY\"); addpoint(6, 6, \"LINE\");\n}\n"),
        write("cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n0\nCIRCLE\n10\n1\n20\n1\n40\n\n"
                         "0\nENDSEC\n0\nEOF\n"),
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        Session s;
        EXPECT_NE(s.run("o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"OPEN\");\n"
                        "var_push(" + quoted(file) + "); run_command(\"Merge\");"),
                  1);
        EXPECT_FALSE(s.reporter.said("Done"));
        EXPECT_EQ(s.session.drawing.object_count(), 1);
    }
}

// A macro's own file dialog, person list and pick take what the script queued, as a
// command's do; a received drawing's program never takes it.
TEST(ReceivedFiles, AMacrosOwnDialogsTakeTheQueueAndAReceivedProgramsNever) {
    TestDir dir;
    const std::filesystem::path table = dir.path / "people.tbl";
    std::ofstream(table, std::ios::binary) << "\ndouble bust, waist;\nTjane_doe()\n{\nbust = 36; waist = 28;\n}\n"
                                              "Tjohn_smith()\n{\nbust = 40; waist = 34;\n}\n";
    {
        Session s;
        EXPECT_EQ(s.session.run_text("\ndouble bust, waist, r;\nobject o;\nmain()\n{\nvar_push(" + quoted(table) +
                                     "); var_push(\"Jane Doe\"); r = read_table();\n"
                                     "o = newobject(\"POLY\"); addpoint(0, r, \"LINE\"); addpoint(waist + 1, r, \"OPEN\");\n}\n"),
                  1);
        EXPECT_EQ(s.session.drawing.last_object->last_point()->x(), 29);
        EXPECT_EQ(s.session.drawing.last_object->last_point()->y(), 1);  // read_table's answer
    }
    {
        Session s;
        EXPECT_EQ(s.run("o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"OPEN\");\n"
                        "q = newselection(\"OBJECT\"); select(q, o); sel_push(q);\n"
                        "s = newselection(\"OBJECT\"); get_user_selection(s); erase(s);"),
                  1);
        EXPECT_EQ(s.session.drawing.object_count(), 0);
        EXPECT_TRUE(s.session.shell.input_queue.empty());
    }
    {
        // A merged drawing's own read_table finds nothing queued: the Merge fails and the
        // drawing is as it was (taken, the texts would have merged a 29-inch line).
        const std::filesystem::path got = dir.path / "got.kes";
        std::ofstream(got, std::ios::binary) << "\ndouble bust, waist, r;\nobject o;\nmain()\n{\nr = read_table();\n"
                                                "o = newobject(\"POLY\"); addpoint(0, r, \"LINE\"); addpoint(waist + 1, r, \"OPEN\");\n}\n";
        Session s;
        EXPECT_EQ(s.run("o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"OPEN\");\n"
                        "var_push(" + quoted(got) + "); var_push(" + quoted(table) + "); var_push(\"Jane Doe\");\n"
                        "run_command(\"Merge\"); prompt(\"after\");"),
                  -2);
        EXPECT_EQ(s.reporter.lines.back(), "No scripted input left for: file dialog");
        EXPECT_EQ(s.session.drawing.object_count(), 1);
    }
    {
        Session s;
        EXPECT_EQ(s.run("s = newselection(\"OBJECT\"); get_user_selection(s); prompt(\"after\");"), -2);
        EXPECT_EQ(s.reporter.lines.back(), "No scripted selection left for: get_user_selection");
    }
}


// A client's measurement table is a received file: its person function sets the caller's
// measurements, and whatever else it tries on the drawing or the files is refused.
TEST(ReceivedFiles, AMeasurementTableOnlySetsItsMeasurements) {
    TestDir dir;
    const std::filesystem::path table = dir.path / "people.tbl", victim = dir.path / "victim.kes";
    std::ofstream(table, std::ios::binary)
        << "\ndouble chest, waist;\nselection s;\nobject o;\nTjane_doe()\n{\nchest = 36; waist = 28;\n"
           "s = newselection(\"OBJECT\"); o = first_obj(); while (o != 0) { select(s, o); o = next_obj(o); }\n"
           "sel_push(s); run_command(\"Erase\"); var_push(" + quoted(victim) + "); run_command(\"SaveAs\");\n}\n";
    Session s;
    s.reporter.yes_no_answers = {true, true};
    const int r = s.session.run_text(
        "\ndouble chest, r;\nobject o;\nmain()\n{\nfor (r = 0; r < 6; r = r + 1) { o = newobject(\"POLY\"); "
        "addpoint(r, 0, \"LINE\"); addpoint(r, 1, \"OPEN\"); }\n"
        "var_push(" + quoted(table) + "); var_push(\"Jane Doe\"); r = read_table(); debug(chest);\n}\n");
    EXPECT_TRUE(s.reporter.said("chest=36"));
    EXPECT_TRUE(s.reporter.said("run_command is not available in a drawing or library"));
    EXPECT_FALSE(s.reporter.said(" - Erased - "));
    // the refused call stops the table's function; the caller goes on and the run fails
    EXPECT_EQ(r, -2);
    EXPECT_EQ(s.session.drawing.object_count(), 6);
    EXPECT_FALSE(std::filesystem::exists(victim));
    EXPECT_TRUE(s.session.shell.input_queue.empty());
}

// A question a received file asks, with no answer given, never consents: the Merge or the
// placement stops, naming it, and the drawing is as it was. The user's own question keeps
// its default Yes, and a Yes the user gave is taken.
TEST(ReceivedFiles, AnUnansweredQuestionOfAReceivedFileNeverConsents) {
    TestDir dir;
    const auto write = [&](const char* name, const std::string& text) {
        const std::filesystem::path f = dir.path / name;
        std::ofstream(f, std::ios::binary) << text;
        return f;
    };
    const std::string define = "o = newobject(\"POLY\"); addpoint(77, 77, \"LINE\"); addpoint(78, 78, \"OPEN\");\n"
                               "s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"SQ\", 0, 0);\n";
    const auto sq = write("sq.kes", "\nobject o;\nselection s;\nmain()\n{\n" + define + "}\n");
    const auto dxf = write("sq.dxf", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nSQ\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n"
                                     "11\n77\n21\n77\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n");
    const auto lib = write("lib.kes", "\nobject o;\nselection s;\nloadsymbolSQ()\n{\n" + define + "}\n");
    const std::string routes[] = {
        "var_push(" + quoted(sq) + "); run_command(\"Merge\");",
        "var_push(" + quoted(dxf) + "); run_command(\"Merge\");",
        "var_push(" + quoted(lib) + "); run_command(\"SelectLibrary\"); var_push(\"SQ\"); run_command(\"LoadSymbol\");",
        define,  // the user's own
    };
    const std::string user_sq = "o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 1, \"OPEN\");\n"
                                "s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"SQ\", 0, 0);\n";
    for (bool yes : {false, true})
        for (const std::string& route : routes) {
            SCOPED_TRACE(route + (yes ? " --yes" : ""));
            Session s;
            if (yes) s.reporter.yes_no_answers = {true};
            const int r = s.run(user_sq + route + "\nprompt(\"after\");");
            const block* def = find_symbol_def(s.session.drawing, "SQ");
            ASSERT_TRUE(def && def->first_object);
            const double x = def->first_object->first_point()->next ? def->first_object->first_point()->next->x()
                                                                      : def->first_object->first_point()->x();
            const bool users = &route == &routes[3];
            if (yes || users) {
                EXPECT_EQ(r, 1);
                EXPECT_NE(x, 1);
                EXPECT_TRUE(s.reporter.said("after"));
            } else {
                EXPECT_NE(r, 1);
                EXPECT_EQ(x, 1);
                EXPECT_TRUE(s.reporter.said("No answer given for: Redefine symbol SQ?"));
                EXPECT_FALSE(s.reporter.said("after"));
            }
        }
}

// What the batch tool prints never drives the terminal: every control character but the
// tab is shown as \xHH, C1 ones also as a stray byte, and other text is left as it is.
TEST(ReceivedFiles, EveryLineIsShownNotObeyed) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"A\x1b]0;PWNED\x07" "B\x1b[2J", "A\\x1B]0;PWNED\\x07B\\x1B[2J"},
        {"tab\tkept, line\nend\r, nul", "tab\tkept, line\\x0Aend\\x0D, nul"},
        {std::string("zero\0one", 8), "zero\\x00one"},
        {"del\x7f, c1 \xc2\x80\xc2\x9f, not c1 \xc2\xa0", "del\\x7F, c1 \\x80\\x9F, not c1 \xc2\xa0"},
        {"stray \x9b" "1m and \xff, cut \xe2\x82", "stray \\x9B1m and \xff, cut \xe2\\x82"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_in_terminal(c.in), c.out);
    // whatever printed it: a received drawing's prompt, and the refusal that names a queued text
    Session s;
    EXPECT_EQ(s.run("prompt(\"x\x1b[31my\"); var_push(\"a\x1b" "b\"); run_command(\"Units\");"), -2);
    EXPECT_TRUE(s.reporter.said("x\\x1B[31my"));
    EXPECT_TRUE(s.reporter.said("Not an item of Units: a\\x1Bb"));
    for (const std::string& l : s.reporter.lines) EXPECT_EQ(l.find('\x1b'), std::string::npos) << l;
}

}  // namespace
}  // namespace kes
