/*
 * Tests the DXF export by building drawings in a fresh DrawRoot, turning them into DXF text or
 * files, and checking the result three ways: against exact group text, against what the program's
 * own DXF reader rebuilds, and against what the ezdxf library reports when run under Python. Each
 * fixture owns a RecordingReporter that the root reports to, so tests can check prompts such as
 * write errors. Most entity checks go through entities(), which splits the output into code/value
 * pairs and keeps only the ENTITIES section, so changes to the header and tables do not disturb
 * them. File tests write into a TestDir. Some inject a write fault to check that a failed write
 * leaves the old file in place.
 */
#include "files/dxf_writer.h"

#include "files/dxf_reader.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>
#include <fstream>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "render/draw_root.h"
#include "test_dir.h"

namespace kes {
namespace {

// One DXF group: the group code line and the value line that follows it, both kept as raw text.
struct Pair {
    std::string code, value;
};

// Pairs lines two by two. A trailing line with no partner is dropped, because the loop needs i + 1
// inside the vector. For example, five lines give two pairs.
std::vector<Pair> pairs_of(const std::string& text) {
    std::vector<std::string> lines = split_lines(text);
    std::vector<Pair> out;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) out.push_back({lines[i], lines[i + 1]});
    return out;
}

// The groups of the ENTITIES section, "code=value" joined by blanks.
std::string entities(const std::string& text) {
    std::string out;
    // Set by the 2=ENTITIES pair that names the section, so groups before it, such as HEADER and
    // TABLES, are skipped.
    bool in = false;
    for (const Pair& p : pairs_of(text)) {
        if (p.code == "2" && p.value == "ENTITIES") {
            in = true;
            continue;
        }
        // Only the first 0=ENDSEC after the section start ends the scan. ENDSEC pairs of earlier
        // sections are passed over because in is still false. An empty section gives an empty
        // string.
        if (in && p.code == "0" && p.value == "ENDSEC") break;
        if (!in) continue;
        if (!out.empty()) out += ' ';
        out += p.code + "=" + p.value;
    }
    return out;
}

// Each test gets its own drawing root. d aliases the root's drawing, so objects added through d
// are what text() exports. Members initialise in declaration order, so r exists before root takes
// it, and root exists before d refers into it.
class DxfWriterTest : public ::testing::Test {
public:
    RecordingReporter r;
    DrawRoot root{r};
    Drawing& d = root.drawing;

    // Appends an outline on the given layer and adds its points in order. Each tuple is x, y and
    // the point kind letter. The object is returned so a test can name its points or change it
    // further.
    object* outline(std::initializer_list<std::tuple<double, double, char>> pts, int layer = 0) {
        object* o = append_new_object(d, kClassOutline);
        o->data()->set_layer(layer);
        for (auto [x, y, k] : pts) add_point(o, x, y, k);
        return o;
    }
    // Renders the whole drawing as DXF text through the root's view, without touching the file
    // system.
    std::string text() { return dxf_drawing_text(d, root.view); }
};

// Pins the exact output for a drawing with no objects: a header with $ACADVER AC1009 and the code
// page, one CONTINUOUS line type, 24 layer entries, and an ENTITIES section with nothing between
// its start and ENDSEC. Every line ends in CR LF.
TEST_F(DxfWriterTest, EmptyDrawingIsTheHeaderTheTablesAndAnEmptyEntitiesSection) {
    std::string want = "0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\nAC1009\r\n9\r\n$DWGCODEPAGE\r\n3\r\nANSI_1252\r\n"
                       "0\r\nENDSEC\r\n"
                       "0\r\nSECTION\r\n2\r\nTABLES\r\n0\r\nTABLE\r\n2\r\nLTYPE\r\n70\r\n1\r\n0\r\nLTYPE\r\n2\r\n"
                       "CONTINUOUS\r\n70\r\n64\r\n3\r\nSolid line\r\n72\r\n65\r\n73\r\n0\r\n40\r\n0\r\n0\r\nENDTAB\r\n"
                       "0\r\nTABLE\r\n2\r\nLAYER\r\n70\r\n24\r\n";
    // Each default layer is named Layer plus its index from 0 to 23, with colour 7 and the
    // CONTINUOUS line type.
    for (int n = 0; n < 24; ++n)
        want += "0\r\nLAYER\r\n2\r\nLayer" + std::to_string(n) + "\r\n70\r\n0\r\n62\r\n7\r\n6\r\nCONTINUOUS\r\n";
    want += "0\r\nENDTAB\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
    EXPECT_EQ(text(), want);
}

// Doubles are printed with six significant digits in the shortest form: 12.3456789 rounds to
// 12.3457, 1234567 needs an exponent, trailing zeros vanish so 2.0 is 2, and -0.0 keeps its sign.
TEST_F(DxfWriterTest, NumbersInTheGeneralForm) {
    DXFOut dev(root.view);
    struct Case {
        double v;
        const char* text;
    };
    for (Case c : {Case{12.3456789, "12.3457"}, {1234567, "1.23457e+06"}, {0.1, "0.1"}, {-0.0, "-0"}, {1e-05, "1e-05"},
                   {2.0, "2"}}) {
        // A fresh writer for each case, so text_out() holds only this one group.
        DXFOut one(root.view);
        one.dxf_write_group_double(10, c.v);
        EXPECT_EQ(one.text_out(), std::string("10\r\n") + c.text + "\r\n") << c.v;
    }
}

// Each case clears the drawing, builds a few objects and compares only the ENTITIES groups, so no
// case can leak into the next.
TEST_F(DxfWriterTest, EntitiesByKind) {
    struct Case {
        const char* what;
        std::function<void(DxfWriterTest&)> build;
        std::string want;
    };
    // The cases show how the entity type is chosen. Two points ending open make a LINE. Three or
    // more closed points make a POLYLINE whose first vertex is repeated at the end. A single point
    // makes a POINT with z 0.1. A text object makes a TEXT with height in group 40 and angle in
    // degrees in group 50.
    const std::vector<Case> cases = {
        {"open outline: LINE in the standard group order",
         [](DxfWriterTest& t) { t.outline({{1, 2, 'L'}, {3, 4, 'O'}}); },
         "0=LINE 8=Layer0 10=1 20=2 30=0 11=3 21=4 31=0"},
        {"closed triangle: flagged closed, four vertices, the last the first",
         [](DxfWriterTest& t) { t.outline({{0, 0, 'L'}, {4, 0, 'L'}, {0, 3, 'L'}}, 5); },
         "0=POLYLINE 8=Layer5 66=1 70=1 10=0 20=0 30=0 0=VERTEX 8=Layer5 10=0 20=0 30=0 0=VERTEX 8=Layer5 10=4 20=0 30=0 "
         "0=VERTEX 8=Layer5 10=0 20=3 30=0 0=VERTEX 8=Layer5 10=0 20=0 30=0 0=SEQEND"},
        {"no repeated vertex, not even one that differs past the sixth digit",
         [](DxfWriterTest& t) { t.outline({{0, 0, 'L'}, {12, 2, 'L'}, {12.0000001, 2, 'L'}, {0, 3, 'L'}, {0, 0, 'L'}}); },
         "0=POLYLINE 8=Layer0 66=1 70=1 10=0 20=0 30=0 0=VERTEX 8=Layer0 10=0 20=0 30=0 0=VERTEX 8=Layer0 10=12 20=2 30=0 "
         "0=VERTEX 8=Layer0 10=0 20=3 30=0 0=VERTEX 8=Layer0 10=0 20=0 30=0 0=SEQEND"},
        {"no zero-length LINE", [](DxfWriterTest& t) { t.outline({{15, 35, 'L'}, {15, 35, 'L'}, {16, 35, 'O'}}); },
         "0=LINE 8=Layer0 10=15 20=35 30=0 11=16 21=35 31=0"},
        {"texts in Windows-1252, other characters escaped",
         [](DxfWriterTest& t) {
             // The text's insertion comes from its first point. The expected value shows
             // characters outside the code page written as a \U+ code point escape.
             object* o = append_new_object(t.d, kClassText);
             add_point(o, 0, 0, 'L');
             o->data()->set_text("Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xCE\xA9");  // Größe € Ω
         },
         "0=TEXT 1=Gr\xF6\xDF" "e \x80 \\U+03A9 8=Layer0 10=0 20=0 30=0 40=1 50=0"},
        {"one point: a POINT mark", [](DxfWriterTest& t) { t.outline({{1, 2, 'L'}}); },
         "0=POINT 8=Layer0 10=1 20=2 30=0.1"},
        {"layer -1 goes out on layer 0", [](DxfWriterTest& t) { t.outline({{1, 2, 'L'}}, -1); },
         "0=POINT 8=Layer0 10=1 20=2 30=0.1"},
        {"text at a quarter turn, line ends blanked",
         [](DxfWriterTest& t) {
             // The angle kPi / 2 radians is written as 50=90, and CR and LF inside the text each
             // become one blank.
             object* o = append_new_object(t.d, kClassText);
             add_point(o, 2, 3, 'L');
             o->data()->set_text("a\rb\nc");
             o->data()->set_height(0.5);
             o->data()->set_angle(kPi / 2);
         },
         "0=TEXT 1=a b c 8=Layer0 10=2 20=3 30=0 40=0.5 50=90"},
    };
    for (const Case& c : cases) {
        // Clearing drops the previous case's objects but keeps the fixture's layers and reporter.
        d.clear();
        c.build(*this);
        // The case description is printed on failure, to tell which build went wrong.
        EXPECT_EQ(entities(text()), c.want) << c.what;
    }
}

TEST_F(DxfWriterTest, ShownPointNamesBecomeTexts) {
    object* o = outline({{1, 2, 'L'}, {3, 4, 'O'}});
    o->first_point()->data->set_name("Neck", r);
    set_show_point_names(root.state, true);
    EXPECT_EQ(entities(text()), "0=LINE 8=Layer0 10=1 20=2 30=0 11=3 21=4 31=0 "
                                "0=TEXT 1=Neck 8=Layer0 10=1.2 20=2 30=0 40=0.5 50=0");
    set_show_point_names(root.state, false);
    EXPECT_EQ(entities(text()), "0=LINE 8=Layer0 10=1 20=2 30=0 11=3 21=4 31=0");
}

// A write into a directory that does not exist must return false and report a prompt containing
// "can't open". A later write to a valid path must give the file exactly the bytes that text()
// returns.
TEST_F(DxfWriterTest, WriteFailureIsReportedAndTheOldFileStays) {
    TestDir dir;
    outline({{1, 2, 'L'}, {3, 4, 'O'}});
    EXPECT_FALSE(write_dxf_file(d, root.view, dir.path / "missing" / "x.dxf"));
    bool told = false;
    // Every recorded event is scanned, since other events may follow the prompt.
    for (const auto& e : r.events) told = told || (e.kind == "prompt" && e.text.find("can't open") != std::string::npos);
    EXPECT_TRUE(told);
    const auto file = dir.path / "x.dxf";
    ASSERT_TRUE(write_dxf_file(d, root.view, file));
    EXPECT_EQ(*read_file(file, kSettingsFileBytes), text());
}

// 300 outlines of 100 points each, with every tenth point notched, give text over 1 MiB. The size
// assertion further down confirms that the multi-piece path really runs.
TEST_F(DxfWriterTest, ABigDrawingGoesToTheFileInPiecesExactlyAsItsText) {
    // Over a megabyte: the file gets the text in several pieces.
    for (int i = 0; i < 300; ++i) {
        object* o = append_new_object(d, kClassOutline);
        for (int k = 0; k < 100; ++k) {
            // Within outline i, x steps by 0.001 per point and y by 0.5, so no two consecutive
            // points coincide.
            point* p = add_point(o, i + 0.001 * k, k * 0.5, 'L');
            if (k % 10 == 0) p->data->set_notch(kNotchSingle);
        }
    }
    TestDir dir;
    const auto file = dir.path / "big.dxf";
    // An existing file with known content, to show that a failed write does not replace it.
    ASSERT_TRUE(write_file_atomic(file, "old"));
    // The second piece cannot be written: the old file stays and no temporary is left.
    inject_write_fault({WriteStep::write, EIO, 1});
    EXPECT_FALSE(write_dxf_file(d, root.view, file));
    // Cleared right after the failing call so that the later write succeeds.
    clear_write_fault();
    // The last prompt must carry the full path and the system message for EIO.
    EXPECT_EQ(r.texts("prompt").back(), "Error: can't write file " + file.string() + ": Input/output error");
    EXPECT_EQ(*read_file(file, SIZE_MAX), "old");
    // Only the old file may remain in the directory; a leftover temporary would make the count
    // two.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 1);

    ASSERT_TRUE(write_dxf_file(d, root.view, file));
    const std::string whole = text();
    ASSERT_GT(whole.size(), std::size_t{1} << 20);
    // Comparing with == inside EXPECT_TRUE avoids printing over a megabyte of text on failure.
    EXPECT_TRUE(*read_file(file, SIZE_MAX) == whole);
}

// What ezdxf lists of our file, strictly read and after recovery with its audit.
std::string ezdxf_listing(const std::filesystem::path& file) {
    // The script reads the file twice: strictly with readfile, and through recover, whose auditor
    // error count is printed first. Each model-space entity becomes one line with numbers in %g
    // form, matching the writer's six digits. The last line counts layers whose names start with
    // Layer.
    const std::string script = R"(
import sys, ezdxf
from ezdxf import recover
strict = ezdxf.readfile(sys.argv[1])
doc, auditor = recover.readfile(sys.argv[1])
print("errors", len(auditor.errors))
r = lambda v: "%g" % v
for e in strict.modelspace():
    t = e.dxftype()
    if t == "LINE":
        print(t, e.dxf.layer, r(e.dxf.start.x), r(e.dxf.start.y), r(e.dxf.end.x), r(e.dxf.end.y))
    elif t == "POLYLINE":
        print(t, e.dxf.layer, " ".join(r(v.dxf.location.x) + "," + r(v.dxf.location.y) for v in e.vertices))
    elif t == "TEXT":
        print(t, e.dxf.layer, e.dxf.text, r(e.dxf.insert.x), r(e.dxf.insert.y), r(e.dxf.height), r(e.dxf.rotation))
    elif t == "POINT":
        print(t, e.dxf.layer, r(e.dxf.location.x), r(e.dxf.location.y), r(e.dxf.location.z))
    else:
        print(t)
print("layers", len([l for l in strict.layers if l.dxf.name.startswith("Layer")]))
)";
    TestDir dir;
    const auto py = dir.path / "list.py";
    std::ofstream(py) << script;
    // stderr is merged into the pipe, so a Python traceback shows up in the returned text and in
    // the test's failure message.
    const std::string cmd = "/usr/bin/python3 " + py.string() + " " + file.string() + " 2>&1";
    std::string out;
    // If popen fails the result stays empty, which makes every later expectation fail.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        // fgets fills at most 511 characters per call, so longer lines arrive in several chunks,
        // appended in order.
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// Builds one object of each kind the writer handles: a line, a closed outline, an arc, a lone
// point on layer -1, a rotated text, a named point, an angle dimension and a symbol insertion. It
// then checks that ezdxf finds no audit errors and lists the expected entities.
TEST_F(DxfWriterTest, EzdxfReadsEveryKindStrictlyWithoutAuditErrors) {
    TestDir dir;
    outline({{1.23456789, 2, 'L'}, {3, 4, 'O'}}, 2);                           // line
    outline({{0, 0, 'L'}, {4, 0, 'L'}, {0, 3, 'L'}}, 3);                       // closed
    outline({{0, 0, 'X'}, {0, 1, 'C'}, {1, 1, 'O'}});                          // arc
    object* dot = outline({{7, 8, 'L'}}, -1);                                  // vertex mark
    object* t = append_new_object(d, kClassText);
    add_point(t, 2, 3, 'L');
    t->data()->set_text("Front");
    t->data()->set_height(0.75);
    t->data()->set_angle(kPi / 2);
    object* named = outline({{10, 10, 'L'}, {12, 10, 'O'}}, 4);
    named->first_point()->data->set_name("Hem", r);
    object* dim = append_new_object(d, kClassOutline);
    dim->data()->set_kind(kKindDimension);
    dim->data()->set_dimension_type('A');
    add_point(dim, 0, 20, 'L');
    add_point(dim, 10, 20, 'L');
    add_point(dim, 5, 22, 'L');
    object* member = outline({{0, 0, 'L'}, {1, 0, 'O'}});
    std::vector<object*> sel{member};
    // The one-member definition of BUTTON must give 1, with base point 0,0. The member is
    // destroyed afterwards, so only the insertion can produce its line, expected shifted to run
    // from 30,30 to 31,30.
    ASSERT_EQ(make_symbol_def(d, sel, "BUTTON", 0, 0), 1);
    destroy_object(d, member);
    object* ins = append_new_object(d, kClassOutline);
    auto rec = std::make_unique<instance_data>();
    rec->definition = find_symbol_def(d, "BUTTON");
    ins->data()->set_kind(kKindInsert);
    ins->data()->set_insertion(std::move(rec));
    add_point(ins, 30, 30, kPointInsert);
    (void)dot;

    const auto file = dir.path / "all.dxf";
    ASSERT_TRUE(write_dxf_file(d, root.view, file));
    const std::string listing = ezdxf_listing(file);
    // rfind at position 0 checks that the listing starts with the error count, so any traceback
    // printed before it also fails.
    EXPECT_EQ(listing.rfind("errors 0\n", 0), 0u) << listing;
    // 1.23456789 comes back as 1.23457, the writer's six significant digits.
    EXPECT_NE(listing.find("LINE Layer2 1.23457 2 3 4\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("POLYLINE Layer3 0,0 4,0 0,3 0,0\n"), std::string::npos) << listing;
    // The point on layer -1 comes out on Layer0 with z 0.1.
    EXPECT_NE(listing.find("POINT Layer0 7 8 0.1\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("TEXT Layer0 Front 2 3 0.75 90\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("TEXT Layer4 Hem 10.2 10 0.5 0\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("LINE Layer0 30 30 31 30\n"), std::string::npos) << listing;  // the exploded insertion
    EXPECT_NE(listing.find("layers 24"), std::string::npos) << listing;
    // The arc goes out as its drawn segments, and the dimension as lines and its text.
    EXPECT_NE(listing.find("LINE Layer0 0 0 "), std::string::npos) << listing;
}

// What a Python script run by Debian's interpreter prints about a file.
std::string python_says(const std::string& script, const std::filesystem::path& file) {
    // Same runner as ezdxf_listing, but for any script. The file path is the script's only
    // argument.
    TestDir dir;
    const auto py = dir.path / "say.py";
    std::ofstream(py) << script;
    std::string out;
    if (FILE* p = popen(("/usr/bin/python3 " + py.string() + " " + file.string() + " 2>&1").c_str(), "r")) {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// A layer switched off is exported with what it holds, as a layer that is off: another
// program hides it as we did, and our reader switches it off again.
TEST_F(DxfWriterTest, ObjectsOfLayersThatAreOffGoOutOnALayerThatIsOff) {
    // Layer 2 is switched off and holds both an outline and a symbol insertion; layer 1 stays on.
    TestDir dir;
    root.state.global.layers[1].name = "Sichtbar";
    root.state.global.layers[2].name = "Versteckt";
    root.state.global.layers[2].on = 0;
    outline({{0, 0, 'L'}, {4, 0, 'L'}, {4, 3, 'L'}}, 1);
    outline({{10, 0, 'L'}, {14, 0, 'L'}, {14, 3, 'L'}}, 2);
    object* member = outline({{0, 0, 'L'}, {1, 0, 'O'}});
    std::vector<object*> sel{member};
    ASSERT_EQ(make_symbol_def(d, sel, "KNOPF", 0, 0), 1);
    destroy_object(d, member);
    object* ins = outline({{20, 20, kPointInsert}}, 2);
    auto rec = std::make_unique<instance_data>();
    rec->definition = find_symbol_def(d, "KNOPF");
    ins->data()->set_kind(kKindInsert);
    ins->data()->set_insertion(std::move(rec));
    const auto file = dir.path / "off.dxf";
    ASSERT_TRUE(write_dxf_file(d, root.view, file));
    const std::string script = R"(
import sys, ezdxf
from ezdxf import recover
strict = ezdxf.readfile(sys.argv[1])
_, auditor = recover.readfile(sys.argv[1])
print("errors", len(auditor.errors))
for name in ("Layer0", "Sichtbar", "Versteckt"):
    print(name, "off" if strict.layers.get(name).is_off() else "on")
print(" ".join(e.dxftype() + ":" + e.dxf.layer for e in strict.modelspace()))
)";
    // ezdxf must see Versteckt off and the other two layers on. The polyline and the exploded
    // symbol line must both be on Versteckt.
    EXPECT_EQ(python_says(script, file), "errors 0\nLayer0 on\nSichtbar on\nVersteckt off\n"
                                         "POLYLINE:Sichtbar POLYLINE:Versteckt LINE:Versteckt\n");

    RecordingReporter r2;
    ProgramState s2{r2};
    Drawing back{s2};
    // Reading back into a fresh state must restore the layer indices 1, 2, 2 and layer 2's name
    // and off flag.
    ASSERT_TRUE(read_dxf_drawing(back, file));
    std::vector<int> layers;
    for (const object* o = back.first_object; o; o = o->next()) layers.push_back(o->data()->layer());
    EXPECT_EQ(layers, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(s2.global.layers[2].name, "Versteckt");
    EXPECT_EQ(s2.global.layers[2].on, 0);
    EXPECT_EQ(s2.global.layers[1].on, 1);
    EXPECT_EQ(s2.global.layers[0].on, 1);
}

// Layer names DXF refuses are written so that every reader takes them, each once; the
// drawing keeps its own.
TEST_F(DxfWriterTest, LayerNamesEveryReaderTakes) {
    TestDir dir;
    // Slash, <, > and ? become underscores. FRONT clashes with Front when case is ignored. The
    // empty name falls back to its layer's default name. Layer6 is already the default name of
    // layer 6. Each clash makes the later name take _2.
    const char* names[] = {"Vorne/Hinten", "a<b>:c?",   "Front",          "FRONT",           "",
                           "Gr\xC3\xB6\xC3\x9F" "e 38", "Layer6", "\xC3\xA4rmel", "\xC3\x84RMEL"};
    // Layer i + 1 gets names[i] and one line, so the nine names land on layers 1 to 9 in order.
    for (int i = 0; i < 9; ++i) {
        root.state.global.layers[static_cast<std::size_t>(i + 1)].name = names[i];
        outline({{0, 0, 'L'}, {1.0 + i, 1, 'O'}}, i + 1);
    }
    const auto file = dir.path / "layers.dxf";
    ASSERT_TRUE(write_dxf_file(d, root.view, file));
    const std::string script = R"(
import sys, ezdxf
from ezdxf import recover
strict = ezdxf.readfile(sys.argv[1])
_, auditor = recover.readfile(sys.argv[1])
print("errors", len(auditor.errors))
print("|".join(l.dxf.name for l in strict.layers if l.dxf.name not in ("0", "Defpoints")))
print("|".join(e.dxf.layer for e in strict.modelspace()))
)";
    const auto py = dir.path / "layers.py";
    std::ofstream(py) << script;
    std::string out;
    if (FILE* p = popen(("/usr/bin/python3 " + py.string() + " " + file.string() + " 2>&1").c_str(), "r")) {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    // "Layer6" is layer 6's own default name: layer 7 does not take it.
    const std::string written = "Vorne_Hinten|a_b__c_|Front|FRONT_2|Layer5|Gr\xC3\xB6\xC3\x9F" "e 38|Layer6_2|"
                                "\xC3\xA4rmel|\xC3\x84RMEL_2";
    // The table lists Layer0, the nine written names, then the default names of the unused layers
    // 10 to 23. The entity line lists only layers 1 to 9.
    std::string table = "Layer0|" + written;
    for (int n = 10; n < 24; ++n) table += "|Layer" + std::to_string(n);
    EXPECT_EQ(out, "errors 0\n" + table + "\n" + written + "\n");
    // Renaming happens only in the file; the drawing's own layer names are unchanged, the empty
    // one included.
    EXPECT_EQ(root.state.global.layers[1].name, "Vorne/Hinten");
    EXPECT_EQ(root.state.global.layers[5].name, "");
}

// Names differing only in blanks around them, a name that is blanks, and another layer's
// default name: every object comes back on its own layer, through our reader and ezdxf.
TEST_F(DxfWriterTest, EveryObjectComesBackOnItsOwnLayer) {
    TestDir dir;
    auto& layers = root.state.global.layers;
    layers[1].name = "Vorne";
    layers[2].name = "Vorne ";
    layers[3].name = " ";
    layers[4].name = " Hinten";
    layers[5].name = "Hinten";
    layers[9].name = "Layer10";  // layer 10 keeps its default name
    // Vorne and "Vorne " collide, so the second gets _2. A name of one blank falls back to Layer3.
    // " Hinten" and Hinten collide. Layer 9 asks for layer 10's default name, which stays with
    // layer 10, so layer 9 gets Layer10_2.
    const std::vector<int> used = {1, 2, 3, 4, 5, 9, 10};
    for (int l : used) outline({{0, 0, 'L'}, {1.0 + l, 1, 'O'}}, l);
    const auto file = dir.path / "names.dxf";
    ASSERT_TRUE(write_dxf_file(d, root.view, file));
    RecordingReporter r2;
    ProgramState s2{r2};
    Drawing back{s2};
    ASSERT_TRUE(read_dxf_drawing(back, file));
    std::vector<int> got;
    for (const object* o = back.first_object; o; o = o->next()) got.push_back(o->data()->layer());
    // Our reader must give each object its original layer index, in order.
    EXPECT_EQ(got, used);
    const std::string script = R"(
import sys, ezdxf
from ezdxf import recover
strict = ezdxf.readfile(sys.argv[1])
_, auditor = recover.readfile(sys.argv[1])
print("errors", len(auditor.errors))
print("|".join(e.dxf.layer for e in strict.modelspace()))
)";
    EXPECT_EQ(python_says(script, file), "errors 0\nVorne|Vorne_2|Layer3|Hinten|Hinten_2|Layer10_2|Layer10\n");
}

// A text of any length comes back whole.
TEST_F(DxfWriterTest, ALongTextComesBackWhole) {
    std::string long_text;
    while (long_text.size() < 133) long_text += "Vorderteil 2x im Bruch zuschneiden, ";
    long_text.resize(133);
    object* t = append_new_object(d, kClassText);
    add_point(t, 1, 1, 'L');
    t->data()->set_text(long_text);
    RecordingReporter r2;
    ProgramState s2{r2};
    Drawing back{s2};
    // read_dxf_data parses the exported text directly, without a file, and the first object must
    // carry the whole text.
    ASSERT_TRUE(read_dxf_data(back, text()));
    ASSERT_NE(back.first_object, nullptr);
    EXPECT_EQ(back.first_object->data()->text(), long_text);
}

// Closed and open pieces on named layers and a text outside ASCII, back through our
// reader into a fresh drawing and through strict ezdxf.
TEST_F(DxfWriterTest, RoundTripKeepsClosedPiecesLayersAndTexts) {
    TestDir dir;
    root.state.global.layers[3].name = "Front";
    root.state.global.layers[5].name = "Back";
    // A four-point and a three-point closed outline, and an open one with three points. The open
    // outline comes back as two two-point pieces that share the point 22,1.
    outline({{0, 0, 'L'}, {4, 0, 'L'}, {4, 3, 'L'}, {0, 3, 'L'}}, 3);
    outline({{10, 0, 'L'}, {14, 0, 'L'}, {12, 5, 'L'}}, 5);
    outline({{20, 0, 'L'}, {22, 1, 'L'}, {24, 0, 'O'}}, 5);
    object* t = append_new_object(d, kClassText);
    t->data()->set_layer(3);
    add_point(t, 1, 1, 'L');
    t->data()->set_text("Gr\xC3\xB6\xC3\x9F" "e 38");
    const auto file = dir.path / "shirt.dxf";
    ASSERT_TRUE(write_dxf_file(d, root.view, file));

    // Read into a fresh drawing, whose layers have only their default names.
    RecordingReporter r2;
    ProgramState s2{r2};
    Drawing back{s2};
    ASSERT_TRUE(read_dxf_drawing(back, file));
    // Layer names are restored from the file into the fresh state.
    EXPECT_EQ(s2.global.layers[3].name, "Front");
    EXPECT_EQ(s2.global.layers[5].name, "Back");
    std::vector<std::string> got;
    for (const object* o = back.first_object; o; o = o->next()) {
        // An outline is open when its last point is an open end.
        const bool text = o->class_letter() == kClassText;
        const bool open = o->last_point() && o->last_point()->kind() == kPointOpen;
        // Each object becomes its layer, its kind and its point coordinates truncated to integers,
        // followed by the text for text objects.
        std::string one = std::to_string(o->data()->layer()) + (text ? " text" : open ? " open" : " closed");
        for (const point* p = o->first_point(); p; p = p->next)
            one += " " + std::to_string(static_cast<int>(p->x())) + "," + std::to_string(static_cast<int>(p->y()));
        if (text) one += " " + std::string(o->data()->text());
        got.push_back(one);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"3 closed 0,0 4,0 4,3 0,3", "5 closed 10,0 14,0 12,5", "5 open 20,0 22,1",
                                             "5 open 22,1 24,0", "3 text 1,1 Gr\xC3\xB6\xC3\x9F" "e 38"}));

    const std::string script = R"(
import sys, ezdxf
from ezdxf import recover
doc = ezdxf.readfile(sys.argv[1])
_, auditor = recover.readfile(sys.argv[1])
print("errors", len(auditor.errors))
for e in doc.modelspace():
    if e.dxftype() == "POLYLINE":
        print("POLYLINE", e.dxf.layer, e.is_closed, len(list(e.vertices)))
    elif e.dxftype() == "TEXT":
        print("TEXT", e.dxf.layer, e.dxf.text.encode("utf-8").hex())
    else:
        print(e.dxftype(), e.dxf.layer)
)";
    const auto py = dir.path / "check.py";
    std::ofstream(py) << script;
    std::string out;
    if (FILE* p = popen(("/usr/bin/python3 " + py.string() + " " + file.string() + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    // "Größe 38" in UTF-8, as ezdxf decodes it.
    EXPECT_EQ(out, "errors 0\nPOLYLINE Front True 5\nPOLYLINE Back True 4\nLINE Back\nLINE Back\n"
                   "TEXT Front 4772c3b6c39f65203338\n");
}

// Names alike (a reader compares them without case, accented capitals too) take a suffix
// within the 15 characters a layer name keeps: what the file holds comes back whole, and
// the next export writes the same names.
TEST_F(DxfWriterTest, SuffixedLayerNamesFitAndSurviveRoundTrips) {
    TestDir dir;
    const std::string upper = "\xC3\x84rmel Gr\xC3\xB6\xC3\x9F" "e 36", lower = "\xC3\xA4rmel gr\xC3\xB6\xC3\x9F" "e 36";
    auto& layers = root.state.global.layers;
    layers[1].name = upper;
    layers[2].name = upper;
    layers[3].name = lower;
    for (int l = 1; l <= 3; ++l) outline({{0, 0, 'L'}, {1.0 + l, 1, 'O'}}, l);
    // Layers 1 and 2 have the same name and layer 3 differs only in case, so the second and third
    // get _2 and _3. Characters are dropped at the end so that name and suffix together stay
    // within the limit.
    const std::vector<std::string> written = {upper, "\xC3\x84rmel Gr\xC3\xB6\xC3\x9F" "e 3_2",
                                              "\xC3\xA4rmel gr\xC3\xB6\xC3\x9F" "e 3_3"};
    const auto first = dir.path / "first.dxf";
    ASSERT_TRUE(write_dxf_file(d, root.view, first));
    RecordingReporter r2;
    DrawRoot back{r2};
    ASSERT_TRUE(read_dxf_drawing(back.drawing, first));
    std::vector<std::string> got;
    for (const object* o = back.drawing.first_object; o; o = o->next())
        got.push_back(back.state.global.layers[static_cast<std::size_t>(o->data()->layer())].name);
    EXPECT_EQ(got, written);
    // Each name read back must be no longer than kLayerNameMax as measured by char_count.
    for (const std::string& n : got) EXPECT_LE(char_count(n), kLayerNameMax);
    // Stable from here on.
    const auto second = dir.path / "second.dxf";
    // Exporting the read-back drawing must reproduce the suffixed names unchanged instead of
    // suffixing them again.
    ASSERT_TRUE(write_dxf_file(back.drawing, back.view, second));
    const std::string script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print("|".join(e.dxf.layer for e in doc.modelspace()))
)";
    EXPECT_EQ(python_says(script, second), written[0] + "|" + written[1] + "|" + written[2] + "\n");
}

}  // namespace
}  // namespace kes
