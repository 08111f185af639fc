/*
 * Reads DXF text that the tests write, or that ezdxf writes through a Python script, and checks
 * what the reader builds. That covers point lists of each entity kind, layers, colours, decoded
 * texts and names, and block definitions read again until their inserts resolve. It also covers
 * the limits that refuse files making too many objects, and how broken or cut files fail. groups
 * and entities put tokens one to a line; num, points_of, objects_of, drawing_of and
 * definitions_and_objects turn results into strings. The last tests read every sample DXF file in
 * a child process and compare boxes with ezdxf's.
 */
#include "files/dxf_reader.h"
#include "files/dxf_writer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/memory_budget.h"
#include "platform/numbers.h"
#include "platform/reporting.h"
#include "render/draw_root.h"
#include "test_dir.h"
#include "tests/support/long_symbols.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// Rounds to six decimals so that tiny arithmetic errors print alike. A rounded -0 compares equal
// to 0.0, so assigning 0.0 gives positive zero before formatting: -1e-9 prints as 0, and
// 0.70710678 as 0.707107.
std::string num(double v) {
    v = std::round(v * 1e6) / 1e6;
    if (v == 0.0) v = 0.0;  // no "-0"
    return format_general(v);
}

// Each point as "(x,y)" followed by its kind letter, blank-separated. Points added with
// kPointVertex show L and kPointOpen show O, as the tests' own objects confirm.
std::string points_of(const object* o) {
    std::string out;
    for (const point* p = o->first_point(); p; p = p->next) {
        if (!out.empty()) out += ' ';
        out += "(" + num(p->x()) + "," + num(p->y()) + ")" + p->kind();
    }
    return out;
}

// Objects joined by " | ". An empty list gives the empty string, which the tests use for "nothing
// was made".
std::string objects_of(object* first) {
    std::string out;
    for (const object* o = first; o; o = o->next()) {
        if (!out.empty()) out += " | ";
        out += points_of(o);
    }
    return out;
}

// Blank-separated code and value tokens, one line each; "~" stands for a blank in a value.
std::string groups(std::string_view tokens) {
    std::istringstream in{std::string(tokens)};
    std::string t, out;
    while (in >> t) {
        for (char& c : t)
            if (c == '~') c = ' ';
        out += t + "\n";
    }
    return out;
}

// Wraps entity tokens in an ENTITIES section and the EOF group, with no header, tables or blocks.
std::string entities(std::string_view tokens) { return groups("0 SECTION 2 ENTITIES " + std::string(tokens) + " 0 ENDSEC 0 EOF"); }

// Each test gets a fresh reporter, a program state and drawing bound to it, and a temporary
// directory for the files it writes.
class DxfReaderTest : public ::testing::Test {
protected:
    RecordingReporter r;
    ProgramState state{r};
    Drawing d{state};
    TestDir dir;

    // Written in binary mode so that the line ends a test builds, CR, LF or CR LF, reach the
    // reader unchanged.
    fs::path file(const std::string& text, const char* name = "in.dxf") {
        fs::path p = dir.path / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Goes through dxf_read_file rather than read_dxf_drawing. The tests expect -1 for a whole
    // read and 0 for a failed one, and dxf_close runs after every read, failed or not.
    int read_text(const std::string& text) {
        DXF x;
        int res = dxf_read_file(x, d, file(text));
        dxf_close(x);
        return res;
    }
    // True when any prompt contains the text, so a test may match the start or middle of a longer
    // message.
    bool prompted(std::string_view text) const {
        for (const auto& e : r.events)
            if (e.kind == "prompt" && e.text.find(text) != std::string::npos) return true;
        return false;
    }
};

// Each case reads one ENTITIES section into a cleared drawing and compares the point lists. In the
// circle case, centre (5,5) and radius 2 give four quarter arcs starting at (3,5), (5,7), (7,5)
// and (5,3). Each start is followed by a C point off the circle, (3,7) for the first, and the list
// has no O point.
TEST_F(DxfReaderTest, EntitiesToPointLists) {
    struct Case {
        const char* what;
        std::string tokens;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"circle", "0 CIRCLE 10 5 20 5 40 2", "(3,5)X (3,7)C (5,7)X (7,7)C (7,5)X (7,3)C (5,3)X (3,3)C"},
        {"arc 0 to 90", "0 ARC 10 0 20 0 40 1 50 0 51 90", "(1,0)X (1,1)C (0,1)O"},
        {"arc 0 to 45: two short spans through their midpoints", "0 ARC 10 0 20 0 40 1 50 0 51 45",
         "(1,0)X (1.00744,0.200392)C (0.92388,0.382683)X (0.854064,0.570667)C (0.707107,0.707107)O"},
        {"arc 90 to 0: three quarter turns", "0 ARC 10 0 20 0 40 1 50 90 51 0",
         "(0,1)X (-1,1)C (-1,0)X (-1,-1)C (0,-1)X (1,-1)C (1,0)O"},
        {"angle before y", "0 ARC 10 0 50 0 20 0 40 1 51 90", "(1,0)X (1,1)C (0,1)O"},
        {"line", "0 LINE 10 1 20 2 11 3 21 4", "(1,2)L (3,4)O"},
        {"point", "0 POINT 10 1 20 2", "(1,2)L"},
        {"comma on the code line", "0 POINT 10,2.5 20 1", "(2.5,1)L"},
        {"entity without its groups", "0 LINE 10 1 20 2 11 3", ""},
        {"polyline", "0 POLYLINE 66 1 0 VERTEX 10 0 20 0 0 VERTEX 10 1 20 0 0 VERTEX 10 1 20 1 0 SEQEND",
         "(0,0)L (1,0)L (1,1)O"},
        {"bulge 1: a half circle below the chord",
         "0 POLYLINE 0 VERTEX 10 0 20 0 42 1 0 VERTEX 10 2 20 0 0 SEQEND", "(0,0)X (0,-1)C (1,-1)X (2,-1)C (2,0)O"},
        {"bulge above 1: three quarters of a turn counterclockwise",
         "0 POLYLINE 0 VERTEX 10 1 20 0 42 2.41421356237 0 VERTEX 10 0 20 -1 0 SEQEND",
         "(1,0)X (1,1)C (0,1)X (-1,1)C (-1,0)X (-1,-1)C (0,-1)O"},
        {"negative bulge: clockwise", "0 POLYLINE 0 VERTEX 10 0 20 0 42 -1 0 VERTEX 10 2 20 0 0 SEQEND",
         "(0,0)X (0,1)C (1,1)X (2,1)C (2,0)O"},
        {"widths are no bulge", "0 POLYLINE 0 VERTEX 10 0 20 0 40 0.5 41 0.5 0 VERTEX 10 2 20 0 0 SEQEND",
         "(0,0)L (2,0)O"},
        {"bulge between coincident vertices is straight",
         "0 POLYLINE 0 VERTEX 10 1 20 1 42 1 0 VERTEX 10 1 20 1 0 SEQEND", "(1,1)L (1,1)O"},
        {"closed polyline", "0 POLYLINE 70 1 0 VERTEX 10 0 20 0 0 VERTEX 10 1 20 0 0 VERTEX 10 1 20 1 0 SEQEND",
         "(0,0)L (1,0)L (1,1)L"},
        {"closed polyline ending on its start",
         "0 POLYLINE 70 1 0 VERTEX 10 0 20 0 0 VERTEX 10 1 20 0 0 VERTEX 10 0 20 0 0 SEQEND", "(0,0)L (1,0)L"},
        {"closed polyline whose last vertex has a bulge",
         "0 POLYLINE 70 1 0 VERTEX 10 0 20 0 0 VERTEX 10 2 20 0 42 1 0 SEQEND", "(0,0)L (2,0)X (2,1)C (1,1)X (0,1)C"},
        {"text value starting with EOF is no end", "0 TEXT 10 1 20 2 1 EOFFICE 0 POINT 10 3 20 4", "(1,2)L | (3,4)L"},
        {"a long value keeps codes and values paired",
         "0 TEXT 10 1 20 2 1 " + std::string(300, 'x') + " 0 POINT 10 3 20 4", "(1,2)L | (3,4)L"},
        {"a vertex outside a polyline touches nothing", "0 VERTEX 10 5 20 5 0 POINT 10 3 20 4", "(3,4)L"},
    };
    // A case with a missing group, such as the LINE without its 21, still returns -1 but makes no
    // object.
    for (const Case& c : cases) {
        d.clear();
        EXPECT_EQ(read_text(entities(c.tokens)), -1) << c.what;
        EXPECT_EQ(objects_of(d.first_object), c.want) << c.what;
    }
}

// Arcs and bulges of every sweep stay on their circle: the largest radial error of the
// drawn samples, in parts of the radius. A sweep over a full turn is cut back to one.
TEST_F(DxfReaderTest, ArcsStayOnTheirCircle) {
    // Bulge cases put a vertex at (r, 0) with bulge tan(sweep/4), the usual DXF definition, and
    // the next vertex on the circle at the sweep's end. Both kinds of case therefore describe an
    // arc of radius 10 about the origin.
    struct Case {
        const char* what;
        double start, end;  // degrees; the ARC's angles, or the bulge's from 0 to end - start
        bool bulge;
    };
    std::vector<Case> cases;
    // Sweeps from 10 to 350 degrees in steps of 10: 35 arcs starting at 30 degrees and 35 bulges
    // starting at 0.
    for (int sweep = 10; sweep <= 350; sweep += 10) {
        cases.push_back({"arc", 30.0, 30.0 + sweep, false});
        cases.push_back({"bulge", 0.0, static_cast<double>(sweep), true});
    }
    // fmod brings both of these within one turn. 57,000,000 degrees is 158,333 turns and 120
    // degrees, and 820 - 10 = 810 is two turns and 90 degrees, so the arcs must end 120 and 90
    // degrees past their start.
    cases.push_back({"arc of 57,000,000 degrees", 0.0, 57000000.0, false});
    cases.push_back({"arc of two turns and a quarter", 10.0, 820.0, false});
    const double r = 10.0;
    for (const Case& c : cases) {
        d.clear();
        const double sweep = c.bulge ? c.end - c.start : std::fmod(c.end - c.start, 360.0);
        std::string tokens;
        if (c.bulge) {
            // For a sweep of 180 degrees the bulge is tan(45°) = 1, the half circle of the
            // EntitiesToPointLists cases.
            const double a = sweep * kPi / 180.0;
            tokens = "0 POLYLINE 0 VERTEX 10 " + num(r) + " 20 0 42 " + format_general(std::tan(a / 4.0)) +
                     " 0 VERTEX 10 " + format_general(r * std::cos(a)) + " 20 " + format_general(r * std::sin(a)) +
                     " 0 SEQEND";
        } else {
            tokens = "0 ARC 10 0 20 0 40 " + num(r) + " 50 " + format_general(c.start) + " 51 " + format_general(c.end);
        }
        ASSERT_EQ(read_text(entities(tokens)), -1) << c.what << " " << c.end;
        ASSERT_NE(d.first_object, nullptr) << c.what << " " << c.end;
        const object* o = d.first_object;
        double worst = 0.0;
        int spans = 0;
        // Each arc-start point with two more points after it begins a span. arc_sample gives
        // kArcSamples points of the curve through those three, and each sample's distance from the
        // origin is compared with r.
        for (const point* p = o->first_point(); p && p->next && p->next->next; p = p->next) {
            if (p->kind() != kPointArcStart) continue;
            ++spans;
            for (int i = 0; i < kArcSamples; ++i) {
                double x, y;
                arc_sample(x, y, p, p->next, p->next->next, i);
                worst = std::max(worst, std::fabs(std::hypot(x, y) - r) / r);
            }
        }
        // The worst radial error must stay under 0.1 % of the radius, 0.01 for r = 10, and no arc
        // may use more than 16 spans.
        EXPECT_LT(worst, 0.001) << c.what << " " << c.end;
        EXPECT_LE(spans, 16) << c.what << " " << c.end;
        // The arc ends where its sweep says, never a turn further.
        const point* last = o->last_point();
        // The end angle uses the reduced sweep. For the 57,000,000 degree arc that is 0 + 120
        // degrees, so the last point must lie at (r cos 120°, r sin 120°) = (-5, 8.660).
        const double end = (c.start + sweep) * kPi / 180.0;
        EXPECT_NEAR(last->x(), r * std::cos(end), 1e-5) << c.what << " " << c.end;
        EXPECT_NEAR(last->y(), r * std::sin(end), 1e-5) << c.what << " " << c.end;
    }
}

TEST_F(DxfReaderTest, AttributesAndTexts) {
    // With the current layer 0, an entity whose group 8 names no known layer goes to layer 0, as
    // the ARC on Nowhere checks.
    state.current_layer = 0;
    read_text(entities("0 LINE 8 Layer5 62 19 10 0 20 0 11 1 21 1 "
                       "0 LINE 62 -5 10 0 20 0 11 1 21 1 "
                       "0 ARC 8 layer3 62 2 10 0 20 0 40 1 50 0 51 90 "
                       "0 ARC 8 Nowhere 10 0 20 0 40 1 50 0 51 90 "
                       "0 TEXT 10 1 20 2 40 0.5 50 90 1 Front~Panel "
                       "0 TEXT 10 1 20 2 1 Plain"));
    std::vector<const object*> o;
    for (const object* p = d.first_object; p; p = p->next()) o.push_back(p);
    ASSERT_EQ(o.size(), 6u);
    // Expected values as read: colour 19 gives 3, and the negative colour -5 gives 5. "layer3" in
    // lower case finds layer 3, and group 50's 90 degrees is stored as π/2 radians. A TEXT without
    // groups 40 and 50 gets height 1 and angle 0.
    EXPECT_EQ(o[0]->data()->colour(), 3);
    EXPECT_EQ(o[0]->data()->layer(), 5);
    EXPECT_EQ(o[1]->data()->colour(), 5);
    EXPECT_EQ(o[2]->data()->layer(), 3);
    EXPECT_EQ(o[2]->data()->colour(), 2);
    EXPECT_EQ(o[3]->data()->layer(), 0);
    EXPECT_EQ(o[4]->kind(), kKindText);
    EXPECT_EQ(o[4]->data()->text(), "Front Panel");
    EXPECT_DOUBLE_EQ(o[4]->data()->height(), 0.5);
    EXPECT_NEAR(o[4]->data()->angle(), kPi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(o[5]->data()->height(), 1.0);
    EXPECT_DOUBLE_EQ(o[5]->data()->angle(), 0.0);
}

// Texts by the file's code page; with none named, UTF-8 when valid, else Windows-1252.
TEST_F(DxfReaderTest, TextsDecodedByTheCodePage) {
    const std::string utf8 = "Gr\xC3\xB6\xC3\x9F" "e";  // Größe
    struct Case {
        const char* what;
        std::string header, raw, want;
    } cases[] = {
        {"no code page, valid UTF-8", "", utf8, utf8},
        {"no code page, not UTF-8", "", "Gr\xF6\xDF" "e", utf8},
        {"ANSI_1252", "9 $DWGCODEPAGE 3 ANSI_1252", "Gr\xF6\xDF" "e", utf8},
        {"ANSI_1252 with an escape", "9 $DWGCODEPAGE 3 ANSI_1252", "\x80~\\U+03A9", "\xE2\x82\xAC \xCE\xA9"},
        {"UTF-8 from AC1021 on", "9 $ACADVER 1 AC1027 9 $DWGCODEPAGE 3 ANSI_1252", utf8, utf8},
        {"UTF-8 from AC1021 on, one stray byte", "9 $ACADVER 1 AC1021", "Gr\xC3\xB6\xDF" "e", utf8},
        {"UTF-8 by its code page, one stray byte", "9 $DWGCODEPAGE 3 UTF-8", "\xA0Gr\xC3\xB6\xC3\x9F" "e",
         "\xC2\xA0" + utf8},
        {"a NUL ends the value", "", std::string("A\0B", 3), "A"},
        {"an escaped NUL ends the text", "", "A\\U+0000B", "A"},
        {"no code page, Windows-1252 in the last byte", "", "Piqu\xE9", "Piqu\xC3\xA9"},
        {"no code page, Windows-1252 inside", "", "Piqu\xE9~coton", "Piqu\xC3\xA9 coton"},
        {"a long UTF-8 text whole", "", std::string(79, 'a') + "\xC3\xA9", std::string(79, 'a') + "\xC3\xA9"},
        {"ANSI_1251", "9 $DWGCODEPAGE 3 ANSI_1251", "\xC0\xC1", "\xD0\x90\xD0\x91"},
        {"ANSI_1250", "9 $DWGCODEPAGE 3 ANSI_1250", "\xB9", "\xC4\x85"},
        {"ANSI_1258", "9 $ACADVER 1 AC1009 9 $DWGCODEPAGE 3 ANSI_1258", "\xC3", "\xC4\x82"},
        {"a code page not known: as with none", "9 $DWGCODEPAGE 3 ANSI_932", "Gr\xF6\xDF" "e", utf8},
    };
    // Each case puts its header groups in a HEADER section ahead of a single TEXT whose value is
    // the raw bytes, and only the stored text is compared. Blanks inside raw values are written as
    // "~" for groups().
    for (const Case& c : cases) {
        d.clear();
        read_text(groups("0 SECTION 2 HEADER " + c.header + " 0 ENDSEC 0 SECTION 2 ENTITIES 0 TEXT 10 0 20 0 1 " +
                         c.raw + " 0 ENDSEC 0 EOF"));
        ASSERT_NE(d.first_object, nullptr) << c.what;
        EXPECT_EQ(d.first_object->data()->text(), c.want) << c.what;
    }
}

// Every kind of entity goes to the layer its group 8 names, or to layer 0.
TEST_F(DxfReaderTest, EveryKindTakesItsLayer) {
    // Layers 4 and 7 are named so that a group 8 can find them; every other layer keeps its
    // default name.
    state.current_layer = 0;
    state.global.layers[4].name = "Front";
    state.global.layers[7].name = "Back";
    // Each entry is a complete entity. In the POLYLINE entry the vertices carry 8 Back, yet the
    // expected layers show that the polyline's own group 8 decides.
    for (const char* kind : {"0 LINE 10 0 20 0 11 1 21 1", "0 POINT 10 1 20 2", "0 CIRCLE 10 5 20 5 40 2",
                             "0 ARC 10 0 20 0 40 1 50 0 51 90", "0 TEXT 10 1 20 2 1 T",
                             "0 POLYLINE 66 1 0 VERTEX 8 Back 10 0 20 0 0 VERTEX 8 Back 10 1 20 0 0 SEQEND",
                             "0 INSERT 2 B 10 0 20 0"}) {
        d.clear();
        const std::string k(kind);
        const std::string head = k.substr(0, k.find(' ', 2)) + " 8 ";
        const std::string tail = k.substr(k.find(' ', 2));
        read_text(entities(head + "FRONT" + tail + " " + head + "Nowhere" + tail + " " + k));
        std::vector<int> layers;
        for (const object* o = d.first_object; o; o = o->next()) layers.push_back(o->data()->layer());
        EXPECT_EQ(layers, (std::vector<int>{4, 0, 0})) << kind;
    }
}

// The LAYER table's names go to layers still called by their default names: on a fresh
// Open the n-th entry's own layer, on a Merge none that holds objects or has a name.
TEST_F(DxfReaderTest, LayerNamesFromTheLayerTable) {
    // Our own table lists 24 layers in order with two renamed, Front at 5 and Back at 7, so on an
    // Open each entry takes the layer of its own position.
    std::string ours = "0 SECTION 2 TABLES 0 TABLE 2 LAYER 70 24 ";
    for (int n = 0; n < 24; ++n)
        ours += "0 LAYER 2 " + std::string(n == 5 ? "Front" : n == 7 ? "Back" : "Layer" + std::to_string(n)) + " 70 0 ";
    ours += "0 ENDTAB 0 ENDSEC ";
    // A table in another program's style: an LTYPE table first, then layers "0", Walls and WALLS,
    // the last differing from Walls only in case.
    const std::string walls = "0 SECTION 2 TABLES 0 TABLE 2 LTYPE 0 LTYPE 2 CONTINUOUS 0 ENDTAB 0 TABLE 2 LAYER "
                              "0 LAYER 2 0 70 0 0 LAYER 2 Walls 70 0 0 LAYER 2 WALLS 70 0 0 ENDTAB 0 ENDSEC ";
    // One POINT at (0,0) on the given layer.
    auto on = [](const char* layer) { return "0 POINT 8 " + std::string(layer) + " 10 0 20 0 "; };
    // In the second case "0" lands on layer 0 and Walls on layer 1, which WALLS and an entity
    // naming walls also find. Roof, absent from the table, is made on layer 2. In the merge case
    // layers 0 and 1 have names and layer 2 holds an object, so the file's layers start at 3.
    struct Case {
        const char* what;
        bool merge;
        std::string text;
        std::vector<int> layers;  // of the objects read
        std::vector<std::string> names;  // layers 0 to 7 afterwards
    } cases[] = {
        {"our own file, opened", false, ours + "0 SECTION 2 ENTITIES " + on("Front") + on("Back") + on("Layer3") + "0 ENDSEC 0 EOF",
         {5, 7, 3}, {"Layer0", "Layer1", "Layer2", "Layer3", "Layer4", "Front", "Layer6", "Back"}},
        {"another program's, opened", false, walls + "0 SECTION 2 ENTITIES " + on("0") + on("walls") + on("Roof") +
                                                 "0 ENDSEC 0 EOF",
         {0, 1, 2}, {"0", "Walls", "Roof", "Layer3", "Layer4", "Layer5", "Layer6", "Layer7"}},
        {"merged into named and used layers", true,
         walls + "0 SECTION 2 ENTITIES " + on("0") + on("Walls") + "0 ENDSEC 0 EOF",
         {3, 4}, {"Base", "Mine", "Layer2", "0", "Walls", "Layer5", "Layer6", "Layer7"}},
    };
    for (const Case& c : cases) {
        d.clear();
        reset_layers(state);
        object* mine = nullptr;
        // mine ends as the second object, the one on layer 2; only the objects after it are
        // counted as read.
        if (c.merge) {
            state.global.layers[0].name = "Base";
            state.global.layers[1].name = "Mine";
            for (int l : {0, 2}) {
                mine = append_new_object(d, kClassOutline);
                mine->data()->set_layer(l);
            }
        }
        ASSERT_TRUE(read_dxf_drawing(d, file(groups(c.text)))) << c.what;
        std::vector<int> layers;
        for (const object* o = mine ? mine->next() : d.first_object; o; o = o->next()) layers.push_back(o->data()->layer());
        EXPECT_EQ(layers, c.layers) << c.what;
        std::vector<std::string> names;
        for (int n = 0; n < 8; ++n) names.push_back(state.global.layers[static_cast<std::size_t>(n)].name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// A negative colour in the LAYER table is a layer switched off: on an Open for every
// layer the table reaches, on a Merge only for the layers it names.
TEST_F(DxfReaderTest, ALayerOffInTheTableIsSwitchedOff) {
    // Colour 7 leaves Layer0 on, while -7 and -3 switch Layer1 and Hidden off. Shown has a
    // positive colour and no 70 group.
    const std::string text = groups("0 SECTION 2 TABLES 0 TABLE 2 LAYER 0 LAYER 2 Layer0 70 0 62 7 "
                                    "0 LAYER 2 Layer1 70 0 62 -7 0 LAYER 2 Hidden 70 0 62 -3 0 LAYER 2 Shown 62 3 "
                                    "0 ENDTAB 0 ENDSEC 0 SECTION 2 ENTITIES 0 POINT 8 Hidden 10 0 20 0 0 ENDSEC 0 EOF");
    struct Case {
        const char* what;
        bool merge;
        std::vector<int> off;  // the layers off afterwards
    } cases[] = {{"opened", false, {1, 2}}, {"merged", true, {2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        reset_layers(state);
        // One object in the drawing before the read makes it a Merge rather than an Open.
        if (c.merge) add_point(append_new_object(d, kClassOutline), 7, 7, kPointVertex);
        ASSERT_TRUE(read_dxf_drawing(d, file(text)));
        std::vector<int> off;
        for (int n = 0; n < kLayerCount; ++n)
            if (!state.global.layers[static_cast<std::size_t>(n)].on) off.push_back(n);
        EXPECT_EQ(off, c.off);
        // Hidden lands on layer 2 in both cases, and the point on it follows it there.
        EXPECT_EQ(state.global.layers[2].name, "Hidden");
        EXPECT_EQ(d.last_object->data()->layer(), 2);
    }
}

// The drawing has 24 layers: what a table's layers past them hold goes to layer 0, and
// the read says how much in one line.
TEST_F(DxfReaderTest, EntitiesOfLayersPastThe24thGoToLayer0AndTheReadSaysSo) {
    // 27 table entries, L0 to L26, for 24 layers: L24, L25 and L26 have no layer of their own.
    std::string text = "0 SECTION 2 TABLES 0 TABLE 2 LAYER ";
    for (int n = 0; n < 27; ++n) text += "0 LAYER 2 L" + std::to_string(n) + " 70 0 62 7 ";
    text += "0 ENDTAB 0 ENDSEC 0 SECTION 2 BLOCKS 0 BLOCK 2 B 10 0 20 0 0 POINT 8 L26 10 0 20 0 0 ENDBLK 0 ENDSEC "
            "0 SECTION 2 ENTITIES ";
    // Entities on L24 and L25 go to layer 0, L3 to layer 3 and Nowhere to 0, as the expected list
    // shows.
    for (const char* l : {"L24", "L3", "L25", "L24", "Nowhere"}) text += "0 POINT 8 " + std::string(l) + " 10 0 20 0 ";
    ASSERT_TRUE(read_dxf_drawing(d, file(groups(text + "0 ENDSEC 0 EOF"))));
    std::vector<int> layers;
    for (const object* o = d.first_object; o; o = o->next()) layers.push_back(o->data()->layer());
    EXPECT_EQ(layers, (std::vector<int>{0, 3, 0, 0, 0}));
    // However many entities fall past the 24th layer, a single prompt line carries their count.
    int lines = 0;
    for (const auto& e : r.events)
        if (e.kind == "prompt" && e.text.find("past the 24th") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(prompted("5 entities of layers past the 24th put on layer 0"));
}

// A layer keeps the first 15 bytes of a name: the same file merged again finds its layers
// by what they kept and names no more of them.
TEST_F(DxfReaderTest, LongLayerNamesFoundAgainByWhatTheLayerKept) {
    // Both names share their first 15 bytes, FrontPieceOuter, yet the first read gives them layers
    // 0 and 1.
    const std::string text = groups(
        "0 SECTION 2 TABLES 0 TABLE 2 LAYER 0 LAYER 2 FrontPieceOuterLine 70 0 0 LAYER 2 FrontPieceOuterSeam 70 0 "
        "0 ENDTAB 0 ENDSEC 0 SECTION 2 ENTITIES 0 POINT 8 FrontPieceOuterLine 10 0 20 0 "
        "0 POINT 8 FrontPieceOuterSeam 10 0 20 0 0 ENDSEC 0 EOF");
    ASSERT_TRUE(read_dxf_drawing(d, file(text)));
    // The second read is a Merge of the same file. Both its entities find layer 0 by the kept name
    // and no new layer is named, so layer 2 keeps its default name.
    ASSERT_TRUE(read_dxf_drawing(d, file(text)));
    std::vector<int> layers;
    for (const object* o = d.first_object; o; o = o->next()) layers.push_back(o->data()->layer());
    EXPECT_EQ(layers, (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(state.global.layers[0].name, "FrontPieceOuter");
    EXPECT_EQ(state.global.layers[1].name, "FrontPieceOuter");
    EXPECT_EQ(state.global.layers[2].name, "Layer2");
}

// None of the three space blocks is found, by its own name or with a letter in front. The block
// named 1ST is stored as a1ST.
TEST_F(DxfReaderTest, BlocksInsertsAndPasses) {
    // OUTER inserts INNER, which comes later in the file; x scaled by 2 (41), y by 3 (42).
    const std::string text = groups(
        "0 SECTION 2 BLOCKS "
        "0 BLOCK 2 *Model_Space 10 0 20 0 0 LINE 10 9 20 9 11 8 21 8 0 ENDBLK "
        "0 BLOCK 2 $MODEL_SPACE 10 0 20 0 0 ENDBLK 0 BLOCK 2 $PAPER_SPACE 10 0 20 0 0 ENDBLK "
        "0 BLOCK 2 OUTER 10 0 20 0 0 INSERT 2 INNER 10 1 20 1 0 ENDBLK "
        "0 BLOCK 2 INNER 10 0 20 0 0 LINE 10 0 20 0 11 1 21 0 0 ENDBLK "
        "0 BLOCK 2 1ST 10 0 20 0 0 POINT 10 0 20 0 0 ENDBLK "
        "0 ENDSEC 0 SECTION 2 ENTITIES "
        "0 INSERT 2 OUTER 10 5 20 5 41 2 42 3 "
        "0 ENDSEC 0 EOF");
    ASSERT_TRUE(read_dxf_drawing(d, file(text)));
    EXPECT_EQ(find_symbol_def(d, "Model_Space"), nullptr);
    EXPECT_EQ(find_symbol_def(d, "a$Model_Space"), nullptr);
    EXPECT_EQ(find_symbol_def(d, "a$Paper_Space"), nullptr);
    ASSERT_NE(find_symbol_def(d, "a1ST"), nullptr);
    block* outer = find_symbol_def(d, "OUTER");
    ASSERT_NE(outer, nullptr);
    // After the re-read OUTER holds INNER's line, moved to the insertion point.
    ASSERT_NE(outer->first_object, nullptr);
    EXPECT_EQ(objects_of(outer->first_object), "(1,1)L (2,1)O");
    // The blocks add no top-level objects: only the INSERT of OUTER at (5, 5) is in the drawing,
    // stored as a single point of kind I.
    ASSERT_EQ(d.object_count(), 1);
    const instance_data* ins = d.first_object->data()->insertion();
    ASSERT_NE(ins, nullptr);
    EXPECT_EQ(ins->definition, outer);
    // The record's second scale multiplies x offsets, its first y offsets.
    EXPECT_DOUBLE_EQ(ins->scale_y, 2.0);
    EXPECT_DOUBLE_EQ(ins->scale_x, 3.0);
    EXPECT_EQ(points_of(d.first_object), "(5,5)I");
}

// Blocks whose names clean to the same name stay apart: each insertion draws its own.
TEST_F(DxfReaderTest, BlocksWhoseNamesCleanAlikeStayApart) {
    // Each block holds one POINT at (i+1, 0), so an insertion's drawn x shows which block it took.
    struct Case {
        const char* what;
        std::vector<std::string> names;  // "~" a blank
    } cases[] = {{"a blank dropped", {"A~B", "AB"}},
                 {"the name itself first", {"AB", "A~B"}},
                 {"three alike", {"A-B", "A~B", "AB"}},
                 {"a letter put in front", {"1x", "a1x"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        std::string blocks, inserts;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            blocks += "0 BLOCK 2 " + c.names[i] + " 10 0 20 0 0 POINT 10 " + std::to_string(i + 1) + " 20 0 0 ENDBLK ";
            inserts += "0 INSERT 2 " + c.names[i] + " 10 0 20 0 ";
        }
        // The inserts appear once before the BLOCKS section and once after it. An insert read
        // before its block and one read after must both find their own definition.
        ASSERT_TRUE(read_dxf_drawing(d, file(groups("0 SECTION 2 ENTITIES " + inserts + "0 ENDSEC 0 SECTION 2 BLOCKS " +
                                                    blocks + "0 ENDSEC 0 SECTION 2 ENTITIES " + inserts +
                                                    "0 ENDSEC 0 EOF"))));
        int symbols = 0;
        for (const block* b = d.first_symbol; b; b = b->next) ++symbols;
        // One symbol per block, although the names clean to the same text.
        EXPECT_EQ(symbols, static_cast<int>(c.names.size()));
        std::vector<std::string> drawn;
        for (const object* o = d.first_object; o; o = o->next())
            drawn.push_back(points_of(o->data()->insertion()->definition->first_object));
        std::vector<std::string> want;
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < c.names.size(); ++i) want.push_back("(" + std::to_string(i + 1) + ",0)L");
        EXPECT_EQ(drawn, want);
    }
}

// 41 scales an insertion in x and 42 in y, each 1 when absent; LibreCAD writes column and
// row spacing (44, 45) as 0. The record's second scale is the one for x.
TEST_F(DxfReaderTest, InsertScaleFrom41And42) {
    // Each case adds its groups to an INSERT of the undefined block B at (1, 1). 43 is the z scale
    // and changes nothing, as 43 5 giving 1 and 1 shows; a 44 of 0 changes nothing either.
    struct Case {
        const char* groups;
        double x, y;
    } cases[] = {{"41 2 42 3", 2.0, 3.0}, {"42 3 41 2", 2.0, 3.0}, {"41 -1", -1.0, 1.0}, {"42 0.5", 1.0, 0.5},
                 {"41 2 42 2 43 1 44 0 45 0", 2.0, 2.0}, {"", 1.0, 1.0}, {"43 5 44 0", 1.0, 1.0}};
    for (const Case& c : cases) {
        d.clear();
        read_text(entities(std::string("0 INSERT 2 B 10 1 20 1 ") + c.groups));
        const object* ins = nullptr;
        for (const object* o = d.first_object; o; o = o->next())
            if (o->kind() == kKindInsert) ins = o;
        ASSERT_NE(ins, nullptr) << c.groups;
        EXPECT_DOUBLE_EQ(ins->data()->insertion()->scale_y, c.x) << c.groups;
        EXPECT_DOUBLE_EQ(ins->data()->insertion()->scale_x, c.y) << c.groups;
    }
}

// An insertion with columns and rows (70, 71) and their spacing (44, 45) places one
// insertion per copy of the grid, where ezdxf's multi_insert puts them: along the
// insertion's rotated axes, mirrored with it, and one copy where a spacing is 0.
TEST_F(DxfReaderTest, InsertGridPlacesEveryCopyAsEzdxfDoes) {
    // KNOPF is placed at (10, 5) with 3 columns 3 apart and 5 rows 2 apart. The trailing LINE is
    // not an insertion and is left out of the list.
    read_text(groups("0 SECTION 2 BLOCKS 0 BLOCK 2 KNOPF 10 0 20 0 0 CIRCLE 10 0 20 0 40 0.5 0 LINE 10 0 20 0 11 1 21 0 "
                     "0 ENDBLK 0 ENDSEC 0 SECTION 2 ENTITIES 0 INSERT 2 KNOPF 10 10 20 5 70 3 71 5 44 3 45 2 "
                     "0 LINE 10 0 20 0 11 1 21 1 0 ENDSEC 0 EOF"));
    std::vector<std::string> at;
    for (const object* o = d.first_object; o; o = o->next())
        if (o->kind() == kKindInsert) at.push_back(std::to_string(static_cast<int>(o->first_point()->x())) + "," +
                                                   std::to_string(static_cast<int>(o->first_point()->y())));
    std::vector<std::string> want;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 3; ++i) want.push_back(std::to_string(10 + 3 * i) + "," + std::to_string(5 + 2 * j));
    EXPECT_EQ(at, want);

    // The script writes five grid insertions to a file and prints, per INSERT, where multi_insert
    // puts each copy in world coordinates. Values are rounded to four decimals, with +0.0 to clear
    // negative zeros.
    const std::string script = R"PY(
import sys, ezdxf
doc = ezdxf.new("R12")
msp = doc.modelspace()
blk = doc.blocks.new("KNOPF")
blk.add_circle((0, 0), 0.5)
blk.add_line((0, 0), (1, 0))
def grid(at, cols, rows, cs, rs, **more):
    a = dict(column_count=cols, row_count=rows, column_spacing=cs, row_spacing=rs)
    a.update(more)
    msp.add_blockref("KNOPF", at, dxfattribs=a)
grid((10, 5), 3, 5, 3, 2)
grid((0, 0), 2, 3, 1.5, -1, rotation=30)
grid((5, 5), 4, 2, 0, 2)
grid((-3, 1), 2, 2, 1, 1, rotation=45, extrusion=(0, 0, -1))
grid((1, 1), 3, 1, 2, 0, xscale=2, yscale=2)
doc.saveas(sys.argv[1])
def f(v):
    return "%.4f" % (round(v, 4) + 0.0)
for ref in msp.query("INSERT"):
    at = [i.ocs().to_wcs(i.dxf.insert) for i in ref.multi_insert()]
    print(" ".join("(%s,%s)" % (f(p.x), f(p.y)) for p in at))
)PY";
    const fs::path py = dir.path / "grid.py", out = dir.path / "grid.dxf";
    std::ofstream(py) << script;
    std::string theirs;
    // If the script cannot be run, theirs stays empty and no file is written, so the read below
    // fails.
    if (FILE* p = popen(("/usr/bin/python3 " + py.string() + " " + out.string()).c_str(), "r")) {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) theirs += buf;
        pclose(p);
    }
    d.clear();
    ASSERT_TRUE(read_dxf_drawing(d, out));
    // Our insertions in file order, a line per INSERT of the file (15, 6, 2, 4 and 3 copies).
    std::string ours;
    // The third grid has 4 columns but a column spacing of 0, so it yields one column of 2 rows: 2
    // copies, not 8.
    const int counts[] = {15, 6, 2, 4, 3};
    const object* o = d.first_object;
    for (int n : counts) {
        std::string line;
        // Walks the objects in file order, taking n of them for each INSERT. o ends at the first
        // object not consumed, which must be none.
        for (int k = 0; k < n && o; ++k, o = o->next()) {
            char buf[64];
            // Rounded as the script's output is, with +0.0 turning -0.0 into 0.0 before %.4f.
            auto r4 = [](double v) { return std::round(v * 1e4) / 1e4 + 0.0; };
            std::snprintf(buf, sizeof buf, "(%.4f,%.4f)", r4(o->first_point()->x()), r4(o->first_point()->y()));
            line += (line.empty() ? "" : " ") + std::string(buf);
        }
        ours += line + "\n";
    }
    EXPECT_EQ(o, nullptr) << "one insertion per copy";
    EXPECT_EQ(ours, theirs);
}

// Mirrored and unevenly scaled insertions draw where ezdxf explodes them: the members'
// points of each insertion, as ours places them and as ezdxf's virtual entities hold them.
TEST_F(DxfReaderTest, InsertionsDrawAsEzdxfExplodesThem) {
    // Four FLAG insertions: mirrored in x with a rotation, scaled unevenly, mirrored in x with
    // uneven scales, and mirrored in y with a quarter turn. For each, the script prints its text's
    // height on a line of its own, then the points of the exploded lines and text.
    const std::string script = R"PY(
import sys, ezdxf
doc = ezdxf.new("R12")
msp = doc.modelspace()
blk = doc.blocks.new("FLAG")
blk.add_line((0, 0), (2, 0))
blk.add_line((2, 0), (2, 1))
blk.add_text("F", dxfattribs={"insert": (1, 3), "height": 0.5})
msp.add_blockref("FLAG", (10, 5), dxfattribs={"xscale": -1, "rotation": 30})
msp.add_blockref("FLAG", (20, 5), dxfattribs={"xscale": 2, "yscale": 3})
msp.add_blockref("FLAG", (30, 5), dxfattribs={"xscale": -2, "yscale": 0.5})
msp.add_blockref("FLAG", (40, 5), dxfattribs={"yscale": -1, "rotation": 90})
doc.saveas(sys.argv[1])
for ref in msp.query("INSERT"):
    out = []
    for e in ref.virtual_entities():
        if e.dxftype() == "LINE":
            out += [e.dxf.start, e.dxf.end]
        else:  # a mirrored text is held in its own coordinate system
            out += [e.ocs().to_wcs(e.dxf.insert)]
            print("height %.4f" % e.dxf.height)
    print(" ".join("(%.4f,%.4f)" % (p.x, p.y) for p in out))
)PY";
    const fs::path py = dir.path / "explode.py", out = dir.path / "flags.dxf";
    std::ofstream(py) << script;
    std::string theirs;
    if (FILE* p = popen(("/usr/bin/python3 " + py.string() + " " + out.string()).c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) theirs += buf;
        pclose(p);
    }
    ASSERT_TRUE(read_dxf_drawing(d, out));
    std::string ours;
    for (object* o = d.first_object; o; o = o->next()) {
        ASSERT_EQ(o->kind(), kKindInsert);
        std::string line;
        int n = 0;
        // Members are instantiated by their index n in the definition, one at a time, into a
        // temporary object of a matching class that is destroyed afterwards.
        for (const object* m = o->data()->insertion()->definition->first_object; m; m = m->next(), ++n) {
            object* tmp = alloc_object(d, m->class_letter() == kClassText ? kClassText : kClassOutline);
            // 1 means the member was placed.
            ASSERT_EQ(instantiate_insert_member(o, tmp, n), 1);
            // (A text mirrored top to bottom gets a negative height, ezdxf a flipped one.)
            if (tmp->class_letter() == kClassText) ours += strprintf("height %.4f\n", std::fabs(tmp->data()->height()));
            for (const point* p = tmp->first_point(); p; p = p->next)
                line += strprintf("%s(%.4f,%.4f)", line.empty() ? "" : " ", p->x() + 0.0, p->y() + 0.0);
            destroy_object(d, tmp);
        }
        ours += line + "\n";
    }
    // Removes the minus from each -0.0000, so that a value rounding to zero compares equal
    // whichever sign it carried.
    auto no_negative_zero = [](std::string t) {
        for (std::size_t at; (at = t.find("-0.0000")) != std::string::npos;) t.erase(at, 1);
        return t;
    };
    EXPECT_EQ(no_negative_zero(ours), no_negative_zero(theirs));
}

// A text's height is group 40 alone: LibreCAD writes the width factor (41) after it.
TEST_F(DxfReaderTest, TextHeightFrom40Alone) {
    // 40 gives the height whether it comes before or after 41, and whatever 42 and 43 hold.
    for (const char* groups : {"40 30 41 0.8", "41 0.8 40 30", "40 30 42 2 43 1"}) {
        d.clear();
        read_text(entities(std::string("0 TEXT 10 1 20 2 1 Hem ") + groups));
        ASSERT_NE(d.first_object, nullptr) << groups;
        EXPECT_DOUBLE_EQ(d.first_object->data()->height(), 30.0) << groups;
    }
}

// Blocks L0 .. L(depth-1), each inserting the next twice, the last holding one LINE;
// the entities insert L0.
std::string block_bomb(int depth) {
    // Each level doubles the lines: Li flattened holds 2^(depth-1-i) lines. Depth 10 puts 512 in
    // L0 and 1023 in all ten definitions; depth 40 puts 2^39 in L0.
    std::string t = "0 SECTION 2 BLOCKS ";
    for (int i = 0; i < depth; ++i) {
        t += "0 BLOCK 2 L" + std::to_string(i) + " 10 0 20 0 ";
        if (i + 1 < depth) {
            const std::string next = "0 INSERT 2 L" + std::to_string(i + 1) + " 10 0 20 0 ";
            t += next + next;
        } else {
            t += "0 LINE 10 0 20 0 11 1 21 1 ";
        }
        t += "0 ENDBLK ";
    }
    return groups(t + "0 ENDSEC 0 SECTION 2 ENTITIES 0 INSERT 2 L0 10 0 20 0 0 ENDSEC 0 EOF");
}

// Each case reads block_bomb(depth) under its bound and expects either a whole read or a refusal
// that leaves the drawing as it was. Depth 10 is refused under 1000 and read under 100,000: its
// ten flattened definitions hold 1023 lines, though L0 alone holds 512.
TEST_F(DxfReaderTest, AFileThatWouldMakeTooMuchIsRefusedUnread) {
    struct Case {
        int depth;
        double bound;
        bool read;
        enum Form { plain, commas, broken } form;  // commas: every group on one line, "code,value"
    } cases[] = {{40, kDxfMaxPoints, false, Case::plain}, {10, 1000, false, Case::plain},
                 {10, 100000, true, Case::plain},        {40, kDxfMaxPoints, false, Case::commas},
                 {10, 100000, true, Case::commas},
                 // a line lost inside the definitions: the count sees nothing, the blocks read again deepen
                 {40, kDxfMaxPoints, false, Case::broken}};
    for (const Case& c : cases) {
        d.clear();
        // A point at (7, 7) before the read makes it a Merge, and afterwards it shows that a
        // refused read changed nothing.
        add_point(append_new_object(d, kClassOutline), 7, 7, kPointVertex);
        r.events.clear();
        std::string text = block_bomb(c.depth);
        // The 16 bytes INSERT, 2, L34 and 10, with their line ends, become the single line
        // INSERTxx0. That breaks one insert inside L33's definition.
        if (c.form == Case::broken) text.replace(text.find("INSERT\n2\nL34\n10\n"), 16, "INSERTxx0\n");
        // Turns every other line end, the one after each code, into a comma, so each group becomes
        // one line "code,value". at is moved past the value's line end inside the loop, and the
        // for step finds the next code's.
        if (c.form == Case::commas)
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
                text[at] = ',';
                at = text.find('\n', at + 1);
                if (at == std::string::npos) break;
            }
        const fs::path p = file(text, "bomb.dxf");
        // c.bound replaces kDxfMaxPoints as the limit on what the read may make.
        EXPECT_EQ(read_dxf_drawing(d, p, c.bound), c.read) << c.depth;
        EXPECT_EQ(prompted("Error -- can't read file " + p.string() + ": too many objects"), !c.read) << c.depth;
        if (c.read) {
            // Every definition flattened: L0 holds 2^9 lines.
            ASSERT_NE(find_symbol_def(d, "L0"), nullptr);
            EXPECT_EQ(find_symbol_def(d, "L0")->object_count(), 512);
        } else {
            EXPECT_EQ(objects_of(d.first_object), "(7,7)L") << c.depth;
            EXPECT_EQ(d.first_symbol, nullptr) << c.depth;
        }
    }
}

// Blocks L0 .. L(depth): L0 holds one LINE and inserts L(depth), every other Lk inserts
// L(k-1) twice. L0 is read first, with a placeholder for L(depth), and read again once
// the others are: 2^depth lines in L(depth) and one more in L0.
std::string block_cycle(int depth) {
    // L0 holds a line and inserts L(depth) at (5,5); each Lk from 1 up inserts L(k-1) at x 0 and
    // again at x 9.
    std::string t = "0 SECTION 2 BLOCKS 0 BLOCK 2 L0 10 0 20 0 0 LINE 10 0 20 0 11 1 21 1 0 INSERT 2 L" +
                    std::to_string(depth) + " 10 5 20 5 0 ENDBLK ";
    for (int k = 1; k <= depth; ++k) {
        const std::string below = "0 INSERT 2 L" + std::to_string(k - 1) + " 10 ";
        t += "0 BLOCK 2 L" + std::to_string(k) + " 10 0 20 0 " + below + "0 20 0 " + below + "9 20 0 0 ENDBLK ";
    }
    return groups(t + "0 ENDSEC 0 SECTION 2 ENTITIES 0 INSERT 2 L" + std::to_string(depth) + " 10 0 20 0 0 ENDSEC 0 EOF");
}

// The count follows the cycle as the reader will: a cycle that would make too much is
// refused before a definition is built (within a small budget, so that building it would
// run out of memory first), a small one reads as before.
TEST_F(DxfReaderTest, ACycleOfBlocksIsCountedAsItWillBeRead) {
    // The budget's limit is changed for each read and restored right after, so later reads and
    // tests run with the original limit.
    const std::size_t old_limit = memory_budget().limit();
    struct Case {
        int depth;
        bool read;
    } cases[] = {{10, true}, {22, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        d.clear();
        add_point(append_new_object(d, kClassOutline), 7, 7, kPointVertex);
        r.events.clear();
        const fs::path p = file(block_cycle(c.depth), "cycle.dxf");
        // Allows 64 MiB more than is in use now. That is enough for depth 10 but far too little to
        // build depth 22, where L22 would hold 2^23 objects, so the read must refuse before
        // building.
        memory_budget().set_limit(memory_budget().used() + (64 << 20));
        const bool read = read_dxf_drawing(d, p);
        memory_budget().set_limit(old_limit);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(prompted("too many objects"), !c.read);
        // An out-of-memory error would mean a definition was being built before the refusal.
        EXPECT_FALSE(r.has("error", "Out of memory"));
        if (c.read) {
            ASSERT_NE(find_symbol_def(d, "L10"), nullptr);
            // L0 is first read with its line and a placeholder for L10, two objects, and every
            // level doubles them: L1 holds 4 and L10 holds 2^11 = 2048. L0, read again, holds its
            // line plus L10's 2048, which is 2049.
            EXPECT_EQ(find_symbol_def(d, "L10")->object_count(), 2048);
            EXPECT_EQ(find_symbol_def(d, "L0")->object_count(), 2049);
        } else {
            EXPECT_EQ(objects_of(d.first_object), "(7,7)L");
            EXPECT_EQ(d.first_symbol, nullptr);
        }
    }
}

// The kinds passed over are named with their counts; a file that made nothing says so.
TEST_F(DxfReaderTest, TellsWhatWasNotRead) {
    // LWPOLYLINE and SPLINE are kinds the reader does not build; the LINE and the one-vertex
    // POLYLINE are not among those named.
    ASSERT_TRUE(read_dxf_drawing(d, file(entities("0 LWPOLYLINE 10 0 20 0 0 SPLINE 0 LWPOLYLINE 0 LINE 10 0 20 0 "
                                                  "11 1 21 1 0 LWPOLYLINE 0 POLYLINE 0 VERTEX 10 0 20 0 0 SEQEND"))));
    EXPECT_TRUE(prompted("Not read: 3 LWPOLYLINE, 1 SPLINE"));
    EXPECT_FALSE(prompted("Nothing read"));
    d.clear();
    r.events.clear();
    const fs::path p = file(entities("0 SPLINE 0 MTEXT"), "empty.dxf");
    ASSERT_TRUE(read_dxf_drawing(d, p));
    EXPECT_TRUE(prompted("Not read: 1 MTEXT, 1 SPLINE"));
    // The second file makes no object at all, so the read also says "Nothing read" with the file's
    // path.
    EXPECT_TRUE(prompted("Nothing read from " + p.string()));
}

// A file can give each entity a kind of its own: the kinds that fit on the line are named,
// the rest counted.
TEST_F(DxfReaderTest, NamesAFewOfManyKindsNotRead) {
    // K00 is written twice and K01 to K99 once each: 100 kinds in 101 entities. The line names
    // seven kinds and counts the rest, 100 - 7 = 93.
    std::string groups = "0 K00 0 K00";
    for (int i = 1; i < 100; ++i) groups += " 0 K" + std::to_string(i / 10) + std::to_string(i % 10);
    ASSERT_TRUE(read_dxf_drawing(d, file(entities(groups))));
    EXPECT_TRUE(prompted("Not read: 2 K00, 1 K01, 1 K02, 1 K03, 1 K04, 1 K05, 1 K06, 93 more"));
}

// Every definition in the drawing's order, "NAME: points | points", then the objects.
std::string definitions_and_objects(const Drawing& d) {
    // Definitions in the drawing's symbol order, which need not be the file's. Each insertion
    // object is followed by the name of the block it takes.
    std::string out;
    for (const block* b = d.first_symbol; b; b = b->next) out += b->get_name() + ": " + objects_of(b->first_object) + "\n";
    for (const object* o = d.first_object; o; o = o->next()) {
        out += points_of(o);
        if (const instance_data* rec = o->data()->insertion()) out += " " + rec->definition->get_name();
        out += "\n";
    }
    return out;
}

// Blocks D0 .. D(n-1), D0 holding a line and each other inserting the one before it one
// step to the right; first to last in the file, or last to first (every insert then
// names a block defined later).
std::string chained_blocks(int n, bool reversed) {
    std::string t = "0 SECTION 2 BLOCKS ";
    for (int k = 0; k < n; ++k) {
        // reversed writes D(n-1) first, so each insert names a block defined only further on.
        const int i = reversed ? n - 1 - k : k;
        t += "0 BLOCK 2 D" + std::to_string(i) + " 10 0 20 0 ";
        // D0 holds a line from (0,0) to (0,1), and every other Di inserts D(i-1) at (1, 0), so Di
        // flattened holds that line moved i steps right.
        t += i == 0 ? "0 LINE 10 0 20 0 11 0 21 1 " : "0 INSERT 2 D" + std::to_string(i - 1) + " 10 1 20 0 ";
        t += "0 ENDBLK ";
    }
    return groups(t + "0 ENDSEC 0 SECTION 2 ENTITIES 0 INSERT 2 D" + std::to_string(n - 1) + " 10 0 20 0 0 ENDSEC 0 EOF");
}

// What reading the whole file again until nothing changes made of blocks inserting
// blocks, in the same order of definitions, each block now read again at most once.
TEST_F(DxfReaderTest, BlocksThatInsertBlocksEndAsTheFileDefinesThem) {
    std::string forward, backward;
    // Forward, Dk ends as a line from (k,0) to (k,1), and the definitions keep file order.
    for (int k = 0; k < 100; ++k) forward += strprintf("D%d: (%d,0)L (%d,1)O\n", k, k, k);
    // Backward, the expected symbol order starts with D98 and D99, then runs from D97 down to D0.
    backward = "D98: (98,0)L (98,1)O\nD99: (99,0)L (99,1)O\n";
    for (int k = 97; k >= 0; --k) backward += strprintf("D%d: (%d,0)L (%d,1)O\n", k, k, k);
    const std::string b = "0 SECTION 2 BLOCKS ", e = " 0 ENDSEC 0 EOF";
    // In the name-defined-twice case, Z inserts N at (10,0) before either N is defined and takes
    // the last N, (2,2), giving (12,2). X comes after the first N and gives (1,1). Y comes after
    // the second, giving (2,2), plus X at (0,5) as (1,6).
    struct Case {
        const char* what;
        std::string text, want;
    } cases[] = {
        {"a chain, each block after the one it inserts", chained_blocks(100, false), forward + "(0,0)I D99\n"},
        {"a chain, each block before the one it inserts", chained_blocks(100, true), backward + "(0,0)I D99\n"},
        {"two blocks below one, the one below them last",
         groups(b + "0 BLOCK 2 T 10 0 20 0 0 INSERT 2 L 10 1 20 0 0 INSERT 2 R 10 2 20 0 0 ENDBLK "
                    "0 BLOCK 2 L 10 0 20 0 0 INSERT 2 B 10 0 20 1 0 ENDBLK 0 BLOCK 2 R 10 0 20 0 0 INSERT 2 B 10 0 20 2 "
                    "0 ENDBLK 0 BLOCK 2 B 10 0 20 0 0 POINT 10 0 20 0 0 ENDBLK" + e),
         "L: (0,1)L\nR: (0,2)L\nT: (1,1)L | (2,2)L\nB: (0,0)L\n"},
        {"a name defined twice: the last before the insert, else the last of all",
         groups(b + "0 BLOCK 2 Z 10 0 20 0 0 INSERT 2 N 10 10 20 0 0 ENDBLK 0 BLOCK 2 N 10 0 20 0 0 POINT 10 1 20 1 "
                    "0 ENDBLK 0 BLOCK 2 X 10 0 20 0 0 INSERT 2 N 10 0 20 0 0 ENDBLK 0 BLOCK 2 N 10 0 20 0 0 POINT 10 2 "
                    "20 2 0 ENDBLK 0 BLOCK 2 Y 10 0 20 0 0 INSERT 2 N 10 0 20 0 0 INSERT 2 X 10 0 20 5 0 ENDBLK" + e),
         "N: (2,2)L\nZ: (12,2)L\nX: (1,1)L\nY: (2,2)L | (1,6)L\n"},
        {"a block read again while the name it inserts holds another block of that name",
         groups(b + "0 BLOCK 2 A 10 0 20 0 0 POINT 10 1 20 1 0 ENDBLK 0 BLOCK 2 P 10 0 20 0 0 INSERT 2 Q 10 0 20 0 "
                    "0 INSERT 2 A 10 0 20 0 0 ENDBLK 0 BLOCK 2 A 10 0 20 0 0 POINT 10 2 20 2 0 ENDBLK "
                    "0 BLOCK 2 Q 10 0 20 0 0 POINT 10 5 20 5 0 ENDBLK 0 BLOCK 2 P 10 0 20 0 0 INSERT 2 A 10 0 20 0 "
                    "0 ENDBLK" + e),
         "A: (2,2)L\nQ: (5,5)L\nP: (2,2)L\n"},
        {"a block inserting itself", groups(b + "0 BLOCK 2 A 10 0 20 0 0 INSERT 2 A 10 1 20 0 0 POINT 10 0 20 0 0 ENDBLK "
                                                "0 ENDSEC 0 SECTION 2 ENTITIES 0 INSERT 2 A 10 0 20 0" + e),
         "A: (0,0)L\n(0,0)I A\n"},
        {"names defined nowhere: a placeholder at the base point of the block being read",
         groups(b + "0 BLOCK 2 A 10 5 20 5 0 INSERT 2 Q 10 1 20 0 0 POINT 10 0 20 0 0 ENDBLK 0 ENDSEC "
                    "0 SECTION 2 ENTITIES 0 INSERT 2 Q 10 0 20 0 0 INSERT 2 R 10 0 20 0" + e),
         "Q: (-5,-5)L\nA: (-9,-10)L | (-5,-5)L\nR: (-5,-5)L\n(0,0)I Q\n(0,0)I R\n"},
        {"the name as first met", groups(b + "0 BLOCK 2 X 10 0 20 0 0 INSERT 2 d0 10 1 20 0 0 ENDBLK 0 BLOCK 2 D0 10 0 "
                                             "20 0 0 POINT 10 3 20 3 0 ENDBLK" + e),
         "d0: (3,3)L\nX: (4,3)L\n"},
        {"the entities before the blocks",
         groups("0 SECTION 2 ENTITIES 0 INSERT 2 T 10 0 20 0 0 POINT 10 9 20 9 0 ENDSEC " + b +
                "0 BLOCK 2 T 10 0 20 0 0 INSERT 2 U 10 1 20 0 0 ENDBLK 0 BLOCK 2 U 10 0 20 0 0 LINE 10 0 20 0 11 2 21 2 "
                "0 ENDBLK" + e),
         "T: (1,0)L (3,2)O\nU: (0,0)L (2,2)O\n(0,0)I T\n(9,9)L\n"},
        // Reading again until nothing changed never ended here; each is read again once.
        {"two blocks inserting each other",
         groups(b + "0 BLOCK 2 A 10 0 20 0 0 INSERT 2 B 10 1 20 0 0 POINT 10 0 20 0 0 ENDBLK 0 BLOCK 2 B 10 0 20 0 "
                    "0 INSERT 2 A 10 0 20 1 0 LINE 10 0 20 0 11 1 21 1 0 ENDBLK 0 ENDSEC 0 SECTION 2 ENTITIES "
                    "0 INSERT 2 A 10 0 20 0" + e),
         "B: (1,1)L | (0,1)L | (0,0)L (1,1)O\nA: (2,1)L | (1,1)L | (1,0)L (2,1)O | (0,0)L\n(0,0)I A\n"},
    };
    // In the placeholder case block A has base point (5,5), so its own POINT at (0,0) is stored as
    // (-5,-5). Its insert of Q at (1,0) adds Q's placeholder (-5,-5), shifted by (1,0) and by
    // -(5,5), to give (-9,-10). Q and R, defined nowhere, each end with a definition holding the
    // placeholder.
    for (const Case& c : cases) {
        d.clear();
        ASSERT_TRUE(read_dxf_drawing(d, file(c.text))) << c.what;
        EXPECT_EQ(definitions_and_objects(d), c.want) << c.what;
    }
}

// The drawing's own object stays first and unchanged through the re-reads of A. The blocks make no
// top-level objects, so only the file's POINT follows it.
TEST_F(DxfReaderTest, MergeKeepsTheDrawingThroughEveryPass) {
    object* mine = append_new_object(d, kClassOutline);
    add_point(mine, 7, 7, kPointVertex);
    const std::string text = groups(
        "0 SECTION 2 BLOCKS 0 BLOCK 2 A 10 0 20 0 0 INSERT 2 B 10 0 20 0 0 ENDBLK "
        "0 BLOCK 2 B 10 0 20 0 0 POINT 10 1 20 1 0 ENDBLK 0 ENDSEC "
        "0 SECTION 2 ENTITIES 0 POINT 10 3 20 3 0 ENDSEC 0 EOF");
    ASSERT_TRUE(read_dxf_drawing(d, file(text)));
    EXPECT_EQ(objects_of(d.first_object), "(7,7)L | (3,3)L");
    EXPECT_EQ(d.first_object, mine);
}

// A block of a name the drawing has as a symbol replaces it only after Yes, asked once per
// name before anything is read; No keeps the drawing's definition, and every insert of the
// name, in the file's entities and in its blocks (before and after the block), takes it.
TEST_F(DxfReaderTest, ABlockOfASymbolsNameRedefinesItOnlyAfterYes) {
    const std::string text = groups(
        "0 SECTION 2 BLOCKS 0 BLOCK 2 A 10 0 20 0 0 INSERT 2 KNOPF 10 5 20 0 0 ENDBLK "
        "0 BLOCK 2 KNOPF 10 0 20 0 0 LINE 10 0 20 0 11 3 21 3 0 ENDBLK "
        "0 BLOCK 2 Knopf 10 0 20 0 0 LINE 10 0 20 0 11 3 21 3 0 ENDBLK "
        "0 BLOCK 2 NEU 10 0 20 0 0 INSERT 2 KNOPF 10 0 20 0 0 ENDBLK 0 ENDSEC "
        "0 SECTION 2 ENTITIES 0 INSERT 2 KNOPF 10 30 20 0 0 INSERT 2 NEU 10 40 20 0 0 ENDSEC 0 EOF");
    const struct {
        bool yes;
        const char* want;
    } cases[] = {
        {false,
         "KNOPF: (0,0)L (2,0)O | (1,1)L\nA: (5,0)L (7,0)O | (6,1)L\nNEU: (0,0)L (2,0)O | (1,1)L\n"
         "(10,0)I KNOPF\n(20,0)I KNOPF\n(30,0)I KNOPF\n(40,0)I NEU\n"},
        {true,
         "KNOPF: (0,0)L (3,3)O\nA: (5,0)L (8,3)O\nNEU: (0,0)L (3,3)O\n"
         "(10,0)I KNOPF\n(20,0)I KNOPF\n(30,0)I KNOPF\n(40,0)I NEU\n"},
    };
    // A inserts KNOPF at (5,0). With No it holds the drawing's bar and dot moved there,
    // (5,0)-(7,0) and (6,1). With Yes it holds the file's line moved to (5,0)-(8,3).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yes);
        d.clear();
        // The drawing gets its own KNOPF, a bar from (0,0) to (2,0) and a dot at (1,1), plus two
        // insertions at x 10 and 20 built by long_symbol_insertion.
        block* knopf = new_symbol_def(d);
        knopf->set_name("KNOPF", r);
        object* bar = alloc_object(d, kClassOutline);
        add_point(bar, 0, 0, kPointVertex);
        add_point(bar, 2, 0, kPointOpen);
        knopf->append(bar);
        object* dot = alloc_object(d, kClassOutline);
        add_point(dot, 1, 1, kPointVertex);
        knopf->append(dot);
        for (double x : {10.0, 20.0}) testing::long_symbol_insertion(append_new_object(d, kClassOutline), knopf, x);
        r.events.clear();
        r.yes_no_answers = {c.yes};
        ASSERT_TRUE(read_dxf_drawing(d, file(text)));
        // The file defines both KNOPF and Knopf, yet exactly one question is asked, naming KNOPF,
        // so a single answer suffices.
        EXPECT_EQ(r.texts("ask"), std::vector<std::string>{"Redefine symbol KNOPF?"});
        EXPECT_EQ(definitions_and_objects(d), c.want);
        // Either way the drawing's own symbol object stays first, so a Yes redefines it in place.
        EXPECT_EQ(d.first_symbol, knopf);
    }
    // A drawing without the name is not asked.
    d.clear();
    r.events.clear();
    ASSERT_TRUE(read_dxf_drawing(d, file(text)));
    // With no KNOPF symbol in the drawing, the file's KNOPF is read without a question.
    EXPECT_TRUE(r.texts("ask").empty());
}

// A block that inserts a symbol of the drawing holds that symbol's nested insertions: what
// it draws through every level is bounded as any symbol is.
TEST_F(DxfReaderTest, ABlockInsertingTheDrawingsNestedSymbolIsBoundedThroughEveryLevel) {
    // 99 copies of L1 in BIG are read and 100 are refused; the refusal leaves the drawing with its
    // one object and no BIG.
    for (int copies : {99, 100}) {
        SCOPED_TRACE(copies);
        d.clear();
        testing::add_long_symbols(d, r, 2);  // L1 draws 100,300
        std::string t = "0 SECTION 2 BLOCKS 0 BLOCK 2 BIG 10 0 20 0 ";
        for (int i = 0; i < copies; ++i) t += "0 INSERT 2 L1 10 " + std::to_string(i) + " 20 0 ";
        t += "0 ENDBLK 0 ENDSEC 0 SECTION 2 ENTITIES 0 INSERT 2 BIG 10 0 20 0 0 ENDSEC 0 EOF";
        r.events.clear();
        const bool read = read_dxf_drawing(d, file(groups(t), "big.dxf"));
        EXPECT_EQ(read, copies == 99);
        EXPECT_EQ(find_symbol_def(d, "BIG") != nullptr, read);
        EXPECT_EQ(d.object_count(), read ? 2 : 1);
        EXPECT_EQ(prompted("too many objects"), !read);
    }
}

TEST_F(DxfReaderTest, EndOfFileAndReadErrors) {
    // The smallest whole file, an empty ENTITIES section, returns -1.
    EXPECT_EQ(read_text("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"), -1);
    // a last line without its line end is still the end group: the file is whole
    for (const char* end : {"EOF", "EOF\r", "eof  "}) {
        SCOPED_TRACE(end);
        r.events.clear();
        // Lower case and trailing blanks or a CR after EOF still end the file.
        EXPECT_EQ(read_text(std::string("0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n1\n0\nENDSEC\n0\n") + end), -1);
        EXPECT_FALSE(prompted("Error - input string not read"));
    }
    r.events.clear();
    // A file cut right after a code: the read returns 0 and reports both the unread input and the
    // line.
    EXPECT_EQ(read_text("0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n"), 0);
    EXPECT_TRUE(prompted("Error - input string not read"));
    EXPECT_TRUE(prompted("Can't read line"));
    // A value that is no number ends the read there: no later section is read.
    d.clear();
    // The first POINT is kept. abc in place of x ends the read, so the second ENTITIES section
    // with (2,2) is never reached.
    EXPECT_EQ(read_text(groups("0 SECTION 2 ENTITIES 0 POINT 10 1 20 1 0 POINT 10 abc 20 1 0 ENDSEC "
                               "0 SECTION 2 ENTITIES 0 POINT 10 2 20 2 0 ENDSEC 0 EOF")),
              0);
    EXPECT_EQ(objects_of(d.first_object), "(1,1)L");
    // A missing file fails to open and is reported.
    EXPECT_FALSE(read_dxf_drawing(d, dir.path / "none.dxf"));
    EXPECT_TRUE(prompted("can't open file"));
}

// A value that does not read as a number ends the read where it stands, as a file cut
// short does: the line on the prompt line, what came before kept, the read failed.
TEST_F(DxfReaderTest, AValueThatIsNoNumberFailsTheReadAndSaysWhere) {
    // Builds a file whose CIRCLE carries an extra group with the given code and value, optionally
    // after a LINE, and returns the text with the 1-based number of the value's line.
    auto text_with = [](const std::string& code, const std::string& value, bool first) {
        std::vector<std::string> lines = {"0", "SECTION", "2", "ENTITIES"};
        if (!first) lines.insert(lines.end(), {"0", "LINE", "10", "0", "20", "0", "11", "1", "21", "1"});
        lines.insert(lines.end(), {"0", "CIRCLE", "10", "5", "20", "5", "40", "1", code, value});
        const std::size_t at = lines.size();  // the line that does not read, from 1
        lines.insert(lines.end(), {"0", "LINE", "10", "2", "20", "2", "11", "3", "21", "3", "0", "ENDSEC", "0", "EOF"});
        std::string out;
        for (const std::string& l : lines) out += l + "\n";
        return std::pair{out, at};
    };
    std::vector<std::pair<std::string, std::string>> cases;  // code, value
    // Every numeric code the reader takes, each with values that are empty, not finite, out of
    // range, or not numbers at all.
    for (const char* code : {"10", "20", "30", "11", "21", "31", "40", "41", "42", "49", "50", "51", "62", "70"})
        for (const char* value : {"", "nan", "1e309", ".", "abc", "--1", "inf"}) {
            // "%d" reads 1 from "1e309"
            if ((code == std::string("62") || code == std::string("70")) && value == std::string("1e309")) continue;
            cases.push_back({code, value});
        }
    // Two cases where the code line itself does not read: a code starting with a letter, and an
    // empty code.
    cases.push_back({"x1", "5"});  // a code line that is no number
    cases.push_back({"", "5"});
    for (const auto& [code, value] : cases) {
        for (bool first : {false, true}) {
            SCOPED_TRACE(code + " = \"" + value + "\"" + (first ? ", nothing before it" : ""));
            auto [text, at] = text_with(code, value, first);
            // When the code line is the one that fails, the reported line is the code's, one
            // before the value's: 13 instead of 14 when nothing comes before the CIRCLE.
            if (!code.empty() && (code[0] < '0' || code[0] > '9')) --at;
            if (code.empty()) --at;
            d.clear();
            r.events.clear();
            // Starts false, so the check after the read needs the reader to set it.
            bool partial = false;
            const fs::path p = file(text);
            EXPECT_FALSE(read_dxf_drawing(d, p, kDxfMaxPoints, &partial));
            EXPECT_TRUE(partial);
            EXPECT_TRUE(prompted("Can't read line " + std::to_string(at)));
            ASSERT_FALSE(r.events.empty());
            EXPECT_EQ(r.events.back().text, "Warning: file only partially loaded.");
            // The CIRCLE with the bad group is not kept; only the LINE before it is, when there is
            // one.
            EXPECT_EQ(objects_of(d.first_object), first ? "" : "(0,0)L (1,1)O");
            // "Nothing read" is said only when no object was made before the failure.
            EXPECT_EQ(prompted("Nothing read from " + p.string()), first);
        }
    }
}

// Texts and names of any length are read whole.
TEST_F(DxfReaderTest, LongTextsAndBlockNamesAreReadWhole) {
    // A 133-byte text and two 84-byte block names that differ only in their last character.
    const std::string text(133, 't');
    const std::string a = std::string(83, 'N') + "A", b = std::string(83, 'N') + "B";
    ASSERT_TRUE(read_dxf_drawing(d, file(groups("0 SECTION 2 BLOCKS 0 BLOCK 2 " + a + " 10 0 20 0 0 POINT 10 1 20 1 "
                                                "0 ENDBLK 0 BLOCK 2 " + b + " 10 0 20 0 0 POINT 10 2 20 2 0 ENDBLK "
                                                "0 ENDSEC 0 SECTION 2 ENTITIES 0 TEXT 10 0 20 0 1 " + text +
                                                " 0 INSERT 2 " + a + " 10 0 20 0 0 INSERT 2 " + b +
                                                " 10 0 20 0 0 ENDSEC 0 EOF"))));
    ASSERT_NE(d.first_object, nullptr);
    EXPECT_EQ(d.first_object->data()->text(), text);
    EXPECT_EQ(definitions_and_objects(d), a + ": (1,1)L\n" + b + ": (2,2)L\n(0,0)L\n(0,0)I " + a + "\n(0,0)I " + b + "\n");
    // An entity finds the table's layer of a long name by the whole name.
    d.clear();
    // A layer name of 102 bytes. The entity naming it must find table entry 1, since layer 0 goes
    // to the entry named 0.
    const std::string layer = "Schnittteile" + std::string(90, 'x');
    ASSERT_TRUE(read_dxf_drawing(d, file(groups("0 SECTION 2 TABLES 0 TABLE 2 LAYER 0 LAYER 2 0 0 LAYER 2 " + layer +
                                                " 0 ENDTAB 0 ENDSEC 0 SECTION 2 ENTITIES 0 POINT 8 " + layer +
                                                " 10 0 20 0 0 ENDSEC 0 EOF"))));
    EXPECT_EQ(d.first_object->data()->layer(), 1);
}

// CR, LF and CR LF all end a line.
TEST_F(DxfReaderTest, EveryLineEndReads) {
    // The same file with each LF replaced by CR LF or by a lone CR must read to the same line and
    // text.
    const std::string lf = groups("0 SECTION 2 ENTITIES 0 LINE 10 1 20 2 11 3 21 4 0 TEXT 10 0 20 0 1 Hem 0 ENDSEC 0 EOF");
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end == std::string("\r") ? "CR" : end == std::string("\n") ? "LF" : "CR LF");
        std::string text;
        for (char c : lf) text += c == '\n' ? std::string(end) : std::string(1, c);
        d.clear();
        r.events.clear();
        ASSERT_TRUE(read_dxf_drawing(d, file(text)));
        EXPECT_EQ(objects_of(d.first_object), "(1,2)L (3,4)O | (0,0)L");
        EXPECT_EQ(d.last_object->data()->text(), "Hem");
    }
}

// A file that breaks off before its end group is a failed read; what was read before the
// break stays, as the Open command keeps it, and the reader says it is only part.
TEST_F(DxfReaderTest, AFileThatBreaksOffIsAFailedReadThatKeepsWhatWasRead) {
    // Block B has a point at (1,1). The entities are points at (2,2) and (4,4) around an insertion
    // of B at (3,3), and the file is cut in the places below.
    const std::string whole = groups("0 SECTION 2 BLOCKS 0 BLOCK 2 B 10 0 20 0 0 POINT 10 1 20 1 0 ENDBLK 0 ENDSEC "
                                     "0 SECTION 2 ENTITIES 0 POINT 10 2 20 2 0 INSERT 2 B 10 3 20 3 0 POINT 10 4 "
                                     "20 4 0 ENDSEC 0 EOF");
    struct Case {
        const char* what;
        std::string text;
        bool read;
        const char* want;
    } cases[] = {
        {"whole", whole, true, "B: (1,1)L\n(7,7)L\n(2,2)L\n(3,3)I B\n(4,4)L\n"},
        {"cut in the entities", whole.substr(0, whole.find("INSERT") + 9), false, "B: (1,1)L\n(7,7)L\n(2,2)L\n"},
        {"cut in a block", whole.substr(0, whole.find("ENDBLK")), false, "(7,7)L\n"},
        {"cut after the last section", whole.substr(0, whole.rfind("0\nEOF")), false,
         "B: (1,1)L\n(7,7)L\n(2,2)L\n(3,3)I B\n(4,4)L\n"},
    };
    // The entities cut falls nine bytes into the first INSERT, just after its code 2, so B and
    // (2,2) stay and the insert is lost. The block cut ends before ENDBLK, so B is never stored.
    // The last cut drops only the EOF group: everything is kept, yet the read fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        add_point(append_new_object(d, kClassOutline), 7, 7, kPointVertex);
        r.events.clear();
        bool partial = !c.read;
        // The fourth argument is the flag for a read that kept only part of its file.
        EXPECT_EQ(read_dxf_drawing(d, file(c.text), kDxfMaxPoints, &partial), c.read);
        EXPECT_EQ(partial, !c.read);
        EXPECT_EQ(prompted("Warning: file only partially loaded."), !c.read);
        EXPECT_EQ(definitions_and_objects(d), c.want);
    }
}

// Files that ezdxf writes as R12 read back to the points the entities describe.
// What a read made, in full: points, layer, colour, text and insertion record of each object.
std::string drawing_of(const Drawing& d) {
    // One line per object: points, then l and the layer, c and the colour. Texts add the quoted
    // text, h height and a angle; insertions add the two scales, r rotation and the definition's
    // name, or ? without one.
    std::string out;
    for (const object* o = d.first_object; o; o = o->next()) {
        const generic_object* g = o->data();
        out += points_of(o) + " l" + std::to_string(g->layer()) + " c" + std::to_string(g->colour());
        if (o->class_letter() == kClassText) out += " '" + std::string(g->text()) + "' h" + num(g->height()) + " a" + num(g->angle());
        if (const instance_data* rec = o->kind() == kKindInsert ? g->insertion() : nullptr)
            out += " s" + num(rec->scale_x) + "," + num(rec->scale_y) + " r" + num(rec->rotation) + " " +
                   (rec->definition ? rec->definition->get_name() : "?");
        out += "\n";
    }
    return out;
}

// Each entity kind the reader builds reads the same whatever the order of its groups after
// the group 0: 70 to 78 each in their own slot, as 40 to 42 are.
TEST_F(DxfReaderTest, EveryKindReadsItsGroupsInAnyOrder) {
    struct Sample {
        std::string head, tail;      // around the groups that are put in every order
        std::vector<std::string> groups;
        const char* want;            // the first object, as drawing_of gives it
    };
    const std::string block = "0 SECTION 2 BLOCKS 0 BLOCK 2 F 10 0 20 0 0 LINE 10 0 20 0 11 1 21 0 0 ENDBLK 0 ENDSEC ";
    // Layer 0 is named Cut before each read, so 8 Cut gives l0, and LINE's 62 3 gives c3. The
    // INSERT sample's head carries a BLOCKS section defining F, and its 41 2 and 42 3 print as
    // s3,2.
    const std::map<std::string, Sample> samples = {
        {"LINE", {"0 LINE", "", {"8 Cut", "62 3", "10 1", "20 2", "11 3", "21 4"}, "(1,2)L (3,4)O l0 c3"}},
        {"POINT", {"0 POINT", "", {"8 Cut", "10 1", "20 2", "70 4"}, "(1,2)L l0 c0"}},
        {"TEXT", {"0 TEXT", "", {"10 1", "20 2", "40 0.5", "1 Hi", "50 90", "72 1", "73 2"},
                  "(1,2)L l0 c0 'Hi' h0.5 a1.5708"}},
        {"CIRCLE", {"0 CIRCLE", "", {"8 Cut", "10 5", "20 5", "40 2", "62 2"},
                    "(3,5)X (3,7)C (5,7)X (7,7)C (7,5)X (7,3)C (5,3)X (3,3)C l0 c0"}},
        {"ARC", {"0 ARC", "", {"8 Cut", "10 0", "20 0", "40 1", "50 0", "51 90"}, "(1,0)X (1,1)C (0,1)O l0 c0"}},
        {"VERTEX", {"0 POLYLINE 66 1 0 VERTEX 10 0 20 0 0 VERTEX", "0 VERTEX 10 2 20 2 0 SEQEND",
                    {"8 Cut", "10 2", "20 0", "42 0", "70 0", "71 1"}, "(0,0)L (2,0)L (2,2)O l0 c0"}},
        {"POLYLINE", {"0 POLYLINE", "0 VERTEX 10 0 20 0 0 VERTEX 10 1 20 0 0 VERTEX 10 1 20 1 0 VERTEX 10 0 20 1 0 SEQEND",
                      {"66 1", "70 1", "75 0", "71 0", "72 0", "8 Cut"}, "(0,0)L (1,0)L (1,1)L (0,1)L l0 c0"}},
        {"INSERT", {block + "0 SECTION 2 ENTITIES 0 INSERT", "",
                    {"2 F", "10 1", "20 2", "41 2", "42 3", "70 1", "71 1"}, "(1,2)I l0 c0 s3,2 r0 F"}},
    };
    // kDxfBuiltKinds lists the kinds the reader builds, and each must have a sample here.
    for (std::string_view kind : kDxfBuiltKinds) {
        SCOPED_TRACE(std::string(kind));
        auto it = samples.find(std::string(kind));
        ASSERT_NE(it, samples.end()) << "no sample for a kind the reader builds";
        const Sample& c = it->second;
        // order starts sorted, so next_permutation visits every order once before returning false:
        // 720 for LINE's six groups, 5040 for TEXT's seven.
        std::vector<std::size_t> order(c.groups.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        int orders = 0;
        do {
            std::string g;
            for (std::size_t i : order) g += c.groups[i] + " ";
            std::string text = c.head + " " + g + c.tail;
            // The INSERT sample already opens its ENTITIES section after the BLOCKS one, so it
            // only needs closing.
            if (kind == "INSERT") text += " 0 ENDSEC 0 EOF";
            else text = "0 SECTION 2 ENTITIES " + text + " 0 ENDSEC 0 EOF";
            d.clear();
            // Renamed after every clear, so 8 Cut always finds layer 0.
            state.global.layers[0].name = "Cut";
            ASSERT_TRUE(read_dxf_data(d, groups(text))) << g;
            const std::string got = drawing_of(d);
            ASSERT_EQ(got.substr(0, got.find('\n')), c.want) << g;
            ++orders;
        } while (std::next_permutation(order.begin(), order.end()));
        // Every sample has more than one group, so at least two orders were read.
        EXPECT_GT(orders, 1);
    }
}

// A UTF-8 byte-order mark before a file is no part of it.
TEST_F(DxfReaderTest, AByteOrderMarkIsPassedOver) {
    // The UTF-8 byte-order mark, placed in front of a file with no header, one with an AC1009
    // header and one with an AC1021 header.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string line = "0 SECTION 2 ENTITIES 0 LINE 10 0 20 0 11 1 21 1 0 ENDSEC 0 EOF";
    for (const std::string& text :
         {groups(line), groups("0 SECTION 2 HEADER 9 $ACADVER 1 AC1009 0 ENDSEC " + line),
          groups("0 SECTION 2 HEADER 9 $ACADVER 1 AC1021 0 ENDSEC " + line)}) {
        d.clear();
        r.events.clear();
        ASSERT_TRUE(read_dxf_data(d, bom + text)) << text;
        EXPECT_EQ(objects_of(d.first_object), "(0,0)L (1,1)O");
        // The mark must not show up as an unread kind.
        EXPECT_FALSE(prompted("not read"));
    }
}

// Block names are decoded as texts and layer names are: by the code page, else as UTF-8
// where they are valid UTF-8 and as Windows-1252 otherwise.
TEST_F(DxfReaderTest, BlockNamesDecodedByTheCodePage) {
    // The names as they must be stored, in UTF-8; each case writes its own raw bytes into the
    // file.
    const std::string knoepfe = "Kn\xC3\xB6pfe", aermel = "\xC3\x84rmel";
    struct Case {
        const char* what;
        std::string header, raw, want;
    } cases[] = {
        {"ANSI_1252", "9 $DWGCODEPAGE 3 ANSI_1252", "Kn\xF6pfe", knoepfe},
        {"no code page", "", "\xC4rmel", aermel},
        {"R12 without a code page", "9 $ACADVER 1 AC1009", "\xC4rmel", aermel},
        {"no code page, UTF-8", "", aermel, aermel},
        {"UTF-8 from AC1021 on", "9 $ACADVER 1 AC1021", knoepfe, knoepfe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        while (d.first_symbol) free_symbol_def(d, d.first_symbol);
        // Definitions are freed as well as objects, so find_symbol_def sees only this case's
        // block. The BLOCK and the INSERT use the same raw name, and the insert must find the
        // block by its decoded name.
        ASSERT_TRUE(read_dxf_data(d, groups("0 SECTION 2 HEADER " + c.header + " 0 ENDSEC 0 SECTION 2 BLOCKS 0 BLOCK 2 " +
                                            c.raw + " 10 0 20 0 0 LINE 10 0 20 0 11 1 21 0 0 ENDBLK 0 ENDSEC "
                                            "0 SECTION 2 ENTITIES 0 INSERT 2 " + c.raw + " 10 5 20 5 0 ENDSEC 0 EOF")));
        block* def = find_symbol_def(d, c.want);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->get_name(), c.want);
        ASSERT_NE(d.first_object, nullptr);
        EXPECT_EQ(d.first_object->data()->insertion()->definition, def);
    }
}

// A layer name of 14 characters with letters of two bytes is kept whole, and the three
// sizes stay three layers through Save As and a Merge of what was saved.
TEST_F(DxfReaderTest, LayerNamesKeepTheirCharacters) {
    // Three names that differ only in their last two characters, each used as a table layer and as
    // an entity's layer.
    const std::vector<std::string> names = {"\xC3\x84rmel Gr\xC3\xB6\xC3\x9F" "e 36", "\xC3\x84rmel Gr\xC3\xB6\xC3\x9F" "e 38",
                                            "\xC3\x84rmel Gr\xC3\xB6\xC3\x9F" "e 40"};
    std::string text = "0 SECTION 2 TABLES 0 TABLE 2 LAYER ";
    for (const std::string& n : names) text += "0 LAYER 2 " + n + " 70 0 62 7 ";
    text += "0 ENDTAB 0 ENDSEC 0 SECTION 2 ENTITIES ";
    for (const std::string& n : names) text += "0 LINE 8 " + n + " 10 0 20 0 11 1 21 1 ";
    text += "0 ENDSEC 0 EOF";
    // groups() splits at blanks: the names' blanks go in as "~".
    std::string spaced = text;
    for (const std::string& n : names) {
        std::string tilde = n;
        for (char& ch : tilde)
            if (ch == ' ') ch = '~';
        for (std::size_t at; (at = spaced.find(n)) != std::string::npos;) spaced.replace(at, n.size(), tilde);
    }
    ASSERT_TRUE(read_dxf_data(d, groups(spaced)));
    std::vector<std::string> got;
    for (const object* o = d.first_object; o; o = o->next())
        got.push_back(state.global.layers[static_cast<std::size_t>(o->data()->layer())].name);
    // Each entity's layer is looked up and must carry its full name.
    EXPECT_EQ(got, names);
    RecordingReporter r2;
    DrawRoot root{r2};
    // dxf_drawing_text writes the drawing as DXF text using a second DrawRoot's view, and that
    // text is read into the second drawing.
    const std::string saved = dxf_drawing_text(d, root.view);
    Drawing& d2 = root.drawing;
    // The object already in d2 makes the read a Merge; it is skipped when the layers read are
    // gathered.
    add_point(append_new_object(d2, kClassOutline), 9, 9, kPointVertex);  // a Merge
    ASSERT_TRUE(read_dxf_data(d2, saved));
    std::set<int> layers;
    for (const object* o = d2.first_object->next(); o; o = o->next()) layers.insert(o->data()->layer());
    // Three distinct layers: the saved names did not collapse into one.
    EXPECT_EQ(layers.size(), 3u);
}

// The drawn length and box of an object, insertions by their members, arcs finely sampled.
struct Drawn {
    // Length of everything drawn, plus its bounding box. The box starts inverted at ±1e300, so the
    // first point added sets it.
    double length = 0.0;
    double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
    void add(XY p) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
    }
    std::string text() const { return strprintf("%.6f %.6f %.6f %.6f %.6f", length, min_x, min_y, max_x, max_y); }
};

// Insertions are drawn by instantiating each member into a temporary object and recursing, with
// nesting capped at ten levels. Other objects add each straight span from a vertex to the point
// after it, and each quarter arc sampled in 2000 steps.
void draw_into(const object* o, Drawn& out, int depth = 0) {
    if (o->kind() == kKindInsert) {
        ASSERT_LT(depth, 10);
        for (const object* m = insert_first_member(o); m; m = m->next()) {
            object* tmp = alloc_object(o->drawing(), m->class_letter() == kClassText ? kClassText : kClassOutline);
            ASSERT_EQ(instantiate_insert_member(o, tmp, m), 1);
            draw_into(tmp, out, depth + 1);
            destroy_object(o->drawing(), tmp);
        }
        return;
    }
    for (const point* p = o->first_point(); p; p = p->next) {
        // When n is null, p starts no span.
        const point* n = cyclic_next_point(o, p);
        if (p->kind() == kPointVertex && n) {
            out.add(p->xy());
            out.add(n->xy());
            out.length += point_distance(p, n);
        } else if (p->kind() == kPointArcStart && n && cyclic_next_point(o, n)) {
            // The frame is built from the arc's start, the next point and the point after that:
            // the three that make one quarter arc.
            const ArcFrame f(p->xy(), n->xy(), cyclic_next_point(o, n)->xy());
            XY prev = p->xy();
            // t runs over (0, π/2] in 2000 equal steps. prev starts at the arc's start, so the
            // first chord joins it to the first sample.
            for (int i = 1; i <= 2000; ++i) {
                const double t = kPi / 2 * i / 2000;
                const XY q = f.map(-std::sin(t), -std::cos(t));
                out.add(q);
                out.length += distance_xy(prev.x, prev.y, q.x, q.y);
                prev = q;
            }
        }
    }
}

// Rotated insertions with unequal scales, nested too, draw what the file's transforms give
// (for one level, what ezdxf's exploded geometry holds).
TEST_F(DxfReaderTest, RotatedUnevenInsertionsDrawAsEzdxfExplodesThem) {
    // Seven insertions of F: directly, through NEST, and through TURN, which itself holds F and
    // NEST. The script composes every transform as a matrix and prints, per insertion, the total
    // drawn length and the box, with arcs finely flattened.
    const std::string script = R"PY(
import sys, math, ezdxf
doc = ezdxf.new("R12")
msp = doc.modelspace()
f = doc.blocks.new("F")
f.add_line((0, 0), (3, 0))
f.add_line((0, 0), (0, 1))
f.add_line((0, 1), (1, 1))
f.add_arc((2, 1), 0.5, 0, 90)
nest = doc.blocks.new("NEST")
nest.add_blockref("F", (1, 0), dxfattribs={"xscale": 2, "yscale": 0.5, "rotation": 90})
turn = doc.blocks.new("TURN")
turn.add_blockref("F", (0, 0), dxfattribs={"xscale": 2, "yscale": 1})
turn.add_blockref("NEST", (1, 1), dxfattribs={"xscale": 1, "yscale": 3, "rotation": 20})
msp.add_blockref("F", (10, 5), dxfattribs={"xscale": 2, "yscale": 3, "rotation": 90})
msp.add_blockref("F", (10, 5), dxfattribs={"xscale": 2, "yscale": 3, "rotation": 45})
msp.add_blockref("F", (10, 5), dxfattribs={"xscale": -1, "yscale": -2, "rotation": 30})
msp.add_blockref("NEST", (10, 5), dxfattribs={"xscale": 3, "yscale": 1})
msp.add_blockref("NEST", (10, 5), dxfattribs={"xscale": 3, "yscale": 1, "rotation": 60})
msp.add_blockref("TURN", (0, 0), dxfattribs={"xscale": 1.5, "yscale": 1.5, "rotation": 90})
msp.add_blockref("TURN", (0, 0), dxfattribs={"xscale": 1, "yscale": -2, "rotation": 200})
doc.saveas(sys.argv[1])
from ezdxf.entities import Ellipse
# The nested transforms composed as matrices (ezdxf's own explode of a nested insertion
# takes its scales along the world's axes, not along the insertion's own).
def walk(ref, m, out):
    m = ref.matrix44() @ m
    for e in doc.blocks[ref.dxf.name]:
        t = e.dxftype()
        if t == "INSERT":
            walk(e, m, out)
        elif t == "LINE":
            out.append([m.transform(e.dxf.start), m.transform(e.dxf.end)])
        elif t == "ARC":
            out.append(list(Ellipse.from_arc(e).transform(m).flattening(0.000001)))
for ref in msp.query("INSERT"):
    polys = []
    walk(ref, ezdxf.math.Matrix44(), polys)
    pts = [p for poly in polys for p in poly]
    length = sum(math.dist((a[0], a[1]), (b[0], b[1])) for poly in polys for a, b in zip(poly, poly[1:]))
    print("%.6f %.6f %.6f %.6f %.6f" % (length, min(p[0] for p in pts), min(p[1] for p in pts),
                                        max(p[0] for p in pts), max(p[1] for p in pts)))
)PY";
    const fs::path py = dir.path / "explode.py", out = dir.path / "inserts.dxf";
    std::ofstream(py) << script;
    std::vector<std::string> theirs;
    if (FILE* p = popen(("/usr/bin/python3 " + py.string() + " " + out.string()).c_str(), "r")) {
        // Each line is stored without its final newline.
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) theirs.emplace_back(buf, std::strlen(buf) - 1);
        pclose(p);
    }
    // One line per top-level insertion, seven in all.
    ASSERT_EQ(theirs.size(), 7u);
    ASSERT_TRUE(read_dxf_drawing(d, out));
    std::size_t i = 0;
    for (const object* o = d.first_object; o; o = o->next(), ++i) {
        ASSERT_LT(i, theirs.size());
        Drawn ours;
        draw_into(o, ours);
        double t[5];
        ASSERT_EQ(std::sscanf(theirs[i].c_str(), "%lf %lf %lf %lf %lf", &t[0], &t[1], &t[2], &t[3], &t[4]), 5);
        // Tolerance 1e-4, relative: the length against ezdxf's length, and each box edge against
        // the larger side of ezdxf's box.
        const double size = std::max(t[3] - t[1], t[4] - t[2]);
        const double o5[5] = {ours.length, ours.min_x, ours.min_y, ours.max_x, ours.max_y};
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(o5[k], t[k], 1e-4 * (k == 0 ? t[0] : size)) << "insertion " << i << ": ours " << ours.text()
                                                                     << ", ezdxf " << theirs[i];
    }
    // Our drawing must have exactly as many objects as ezdxf printed lines.
    EXPECT_EQ(i, theirs.size());
}

// Arcs, circles, texts, insertions and 2-D polylines of a mirrored extrusion come into the
// drawing's plane where ezdxf puts them; one tilted out of it is not read.
TEST_F(DxfReaderTest, AMirroredExtrusionIsBroughtIntoThePlane) {
    // Extrusion (0,0,-1) mirrors an entity's own coordinates in x. The ARC at (5,0) draws about
    // (-5,0), and the TEXT's 30° becomes 330°, 5.75959 radians. The insertion comes to (-4,1) with
    // its rotation and its x scale, held in scale_y, negated. LINE and the 3-D polyline, flag 70
    // 8, keep world coordinates.
    const std::string z = " 210 0 220 0 230 -1";
    struct Case {
        const char* what;
        std::string tokens, want;
    } cases[] = {
        {"arc", "0 ARC 10 5 20 0 40 1 50 0 51 90" + z, "(-5,1)X (-6,1)C (-6,0)O l0 c0"},
        {"circle", "0 CIRCLE 10 3 20 3 40 1" + z, "(-4,3)X (-4,4)C (-3,4)X (-2,4)C (-2,3)X (-2,2)C (-3,2)X (-4,2)C l0 c0"},
        {"along +z, as written", "0 CIRCLE 10 3 20 3 40 1 210 0 220 0 230 2",
         "(2,3)X (2,4)C (3,4)X (4,4)C (4,3)X (4,2)C (3,2)X (2,2)C l0 c0"},
        {"text", "0 TEXT 10 1 20 2 40 0.5 50 30 1 T" + z, "(-1,2)L l0 c0 'T' h0.5 a5.75959"},
        {"polyline with a bulge",
         "0 POLYLINE 66 1" + z + " 0 VERTEX 10 0 20 0 42 1 0 VERTEX 10 2 20 0 0 SEQEND",
         "(0,0)X (0,-1)C (-1,-1)X (-2,-1)C (-2,0)O l0 c0"},
        {"3-D polyline: world coordinates", "0 POLYLINE 66 1 70 8" + z + " 0 VERTEX 10 1 20 0 0 VERTEX 10 2 20 0 0 SEQEND",
         "(1,0)L (2,0)O l0 c0"},
        {"insert", "0 INSERT 2 F 10 4 20 1 41 2 42 2 50 30" + z, "(-4,1)I l0 c0 s2,-2 r-0.523599 F"},
        {"line: world coordinates", "0 LINE 10 1 20 1 11 2 21 2" + z, "(1,1)L (2,2)O l0 c0"},
        {"tilted arc: not read", "0 ARC 10 5 20 0 40 1 50 0 51 90 210 1 220 0 230 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        r.events.clear();
        ASSERT_TRUE(read_dxf_data(d, groups("0 SECTION 2 BLOCKS 0 BLOCK 2 F 10 0 20 0 0 POINT 10 1 20 0 0 ENDBLK 0 ENDSEC " +
                                            std::string("0 SECTION 2 ENTITIES ") + c.tokens + " 0 ENDSEC 0 EOF")));
        const std::string got = drawing_of(d);
        EXPECT_EQ(got.substr(0, got.find('\n')), c.want);
        if (c.want.empty()) {
            // A tilted extrusion leaves the ARC counted as unread.
            EXPECT_TRUE(prompted("Not read: 1 ARC"));
        }
    }
}

// An entity's layer that the table does not list (or a file without a table) is a layer of
// that name.
TEST_F(DxfReaderTest, LayersTheTableDoesNotListAreMade) {
    // Without a table, Front and Back become layers of those names, and FRONT finds the Front
    // layer made just before.
    ASSERT_TRUE(read_dxf_data(d, groups("0 SECTION 2 ENTITIES 0 LINE 8 Front 10 0 20 0 11 1 21 1 "
                                        "0 LINE 8 Back 10 0 20 0 11 1 21 1 0 LINE 8 FRONT 10 0 20 0 11 1 21 1 "
                                        "0 ENDSEC 0 EOF")));
    std::vector<std::string> got;
    for (const object* o = d.first_object; o; o = o->next())
        got.push_back(state.global.layers[static_cast<std::size_t>(o->data()->layer())].name);
    EXPECT_EQ(got, (std::vector<std::string>{"Front", "Back", "Front"}));
}

TEST_F(DxfReaderTest, EzdxfR12Files) {
    // The script writes a bulged 2-D polyline, a closed one, a rotated text, an arc, a circle and
    // an insertion of DOT.
    const std::string script = R"(
import sys, ezdxf
doc = ezdxf.new("R12")
msp = doc.modelspace()
msp.add_polyline2d([(0, 0, 0, 0, 1), (2, 0)], format="xyseb")
msp.add_polyline2d([(0, 0), (4, 0), (4, 3)], close=True)
msp.add_text("Hi", dxfattribs={"height": 0.5, "insert": (1, 2), "rotation": 45})
msp.add_arc((0, 0), 1, 0, 90)
msp.add_circle((5, 5), 2)
blk = doc.blocks.new("DOT")
blk.add_line((0, 0), (1, 0))
msp.add_blockref("DOT", (10, 10))
doc.saveas(sys.argv[1])
)";
    const fs::path py = dir.path / "make.py", out = dir.path / "r12.dxf";
    std::ofstream(py) << script;
    // std::system returns 0 only when python3 ran the script and it exited with 0.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + py.string() + " " + out.string()).c_str()), 0);
    ASSERT_TRUE(read_dxf_drawing(d, out));
    EXPECT_EQ(objects_of(d.first_object),
              "(0,0)X (0,-1)C (1,-1)X (2,-1)C (2,0)O | (0,0)L (4,0)L (4,3)L | (1,2)L | (1,0)X (1,1)C (0,1)O | "
              "(3,5)X (3,7)C (5,7)X (7,7)C (7,5)X (7,3)C (5,3)X (3,3)C | (10,10)I");
    // The third object read is the text.
    object* t = d.first_object->next()->next();
    EXPECT_EQ(t->data()->text(), "Hi");
    EXPECT_DOUBLE_EQ(t->data()->height(), 0.5);  // ezdxf writes no width factor here
    block* dot = find_symbol_def(d, "DOT");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(objects_of(dot->first_object), "(0,0)L (1,0)O");
}

// Reads one file in a child process; true when it finished in time without a crash.
bool reads_in_child(const fs::path& p, int seconds) {
    // The child reads the file with its own reporter, state and drawing, so a crash or hang stays
    // in the child; the parent only waits.
    pid_t pid = fork();
    if (pid == 0) {
        // After the given seconds, SIGALRM, whose default action ends the process, stops a read
        // that hangs, and the parent sees a signal instead of exit 0.
        alarm(static_cast<unsigned>(seconds));
        RecordingReporter r;
        ProgramState s{r};
        Drawing d{s};
        read_dxf_drawing(d, p);
        // _exit skips destructors and atexit handlers, so the child ends with status 0 straight
        // after a read that returns, whatever its result.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // True only for a normal exit with status 0; a crash or the alarm leaves WIFEXITED false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Directory of installed sample DXF files for the DxfLibreCadData tests, which stop at once when
// it is missing.
const fs::path kLibreCad = "/usr/share/librecad";

// Every .dxf or .DXF file below the directory, 1335 of them, is read in its own child with 60
// seconds each, and the failed paths are gathered for the message.
TEST(DxfLibreCadData, EveryFileReadsWithoutCrashOrHang) {
    ASSERT_TRUE(fs::is_directory(kLibreCad)) << "librecad-data is not installed (scripts/install-deps)";
    int files = 0;
    std::vector<std::string> failed;
    for (const auto& e : fs::recursive_directory_iterator(kLibreCad)) {
        std::string ext = e.path().extension().string();
        if (ext != ".dxf" && ext != ".DXF") continue;
        ++files;
        if (!reads_in_child(e.path(), 60)) failed.push_back(e.path().string());
    }
    EXPECT_EQ(files, 1335);
    EXPECT_TRUE(failed.empty()) << failed.size() << " failed, first " << failed.front();
}

// Each file's bounding box of the entity kinds the reader builds, by ezdxf: "minx miny
// maxx maxy" a line, "none" for a file with nothing of those kinds. Texts count by their
// insertion point, as their drawn size depends on the font.
std::vector<std::string> ezdxf_boxes(const std::vector<fs::path>& files) {
    // The script recovers each file and collects the listed kinds from model space and from
    // insertions exploded up to 40 levels deep, plus text insertion points. It prints one line per
    // file: four numbers, "none", or "error" with the exception's type.
    const std::string script = R"(
import sys, ezdxf
from ezdxf import bbox, recover
KINDS = {"LINE", "POINT", "CIRCLE", "ARC", "POLYLINE"}
def walk(entities, found, points, depth):
    for e in entities:
        t = e.dxftype()
        if t in KINDS:
            found.append(e)
        elif t == "TEXT":
            points.append(e.dxf.insert)
        elif t == "INSERT" and depth < 40:
            try:
                walk(list(e.virtual_entities()), found, points, depth + 1)
            except Exception:
                pass
for name in sys.argv[1:]:
    try:
        doc, _ = recover.readfile(name)
        found, points = [], []
        walk(doc.modelspace(), found, points, 0)
        box = bbox.extents(found, fast=False)
        box.extend(points)
    except Exception as e:
        print("error", type(e).__name__)
        continue
    print("%.9g %.9g %.9g %.9g" % (box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y) if box.has_data else "none")
)";
    TestDir dir;
    const fs::path py = dir.path / "boxes.py";
    std::ofstream(py) << script;
    std::string cmd = "/usr/bin/python3 " + py.string();
    // Each path is wrapped in single quotes for the shell.
    for (const fs::path& f : files) cmd += " '" + f.string() + "'";
    std::vector<std::string> out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        // Newlines are stripped, so each entry is exactly the printed box or word.
        while (std::fgets(buf, sizeof buf, p)) {
            std::string line(buf);
            while (!line.empty() && line.back() == '\n') line.pop_back();
            out.push_back(line);
        }
        pclose(p);
    }
    return out;
}

// Our drawing's box in the same terms: insertions by their transformed members, texts by
// their point, outlines with their arcs sampled.
void include_object(const object* o, Extents& e, bool& any, int depth) {
    // Mirrors the script: insertions by their instantiated members up to depth 40, texts by their
    // first point, other objects by object_extents_exact. The first object found sets the box, and
    // later ones widen it.
    Extents one;
    if (o->kind() == kKindInsert) {
        const instance_data* rec = o->data()->insertion();
        // An insertion without a record or definition adds nothing.
        if (!rec || !rec->definition || depth > 40) return;
        int n = 0;
        for (const object* m = rec->definition->first_object; m; m = m->next(), ++n) {
            object* tmp = alloc_object(o->drawing(), m->class_letter() == kClassText ? kClassText : kClassOutline);
            // A member that cannot be instantiated is passed over.
            if (instantiate_insert_member(o, tmp, n) == 1) include_object(tmp, e, any, depth + 1);
            destroy_object(o->drawing(), tmp);
        }
        return;
    }
    if (o->class_letter() == kClassText) {
        if (!o->first_point()) return;
        one.min_x = one.max_x = o->first_point()->x();
        one.min_y = one.max_y = o->first_point()->y();
    } else if (!object_extents_exact(o, one)) {
        return;
    }
    if (any) e.include(one);
    else e = one;
    any = true;
}

// "none" when no object contributed, matching the script's word.
std::string our_box(const Drawing& d) {
    Extents e;
    bool any = false;
    for (const object* o = d.first_object; o; o = o->next()) include_object(o, e, any, 0);
    return any ? strprintf("%.9g %.9g %.9g %.9g", e.min_x, e.min_y, e.max_x, e.max_y) : "none";
}

// Within 2 % of the larger side of ezdxf's box, edge by edge.
bool boxes_agree(const std::string& ours, const std::string& theirs) {
    // "none" on either side agrees only with "none" on the other. An error line fails to parse and
    // disagrees.
    if (ours == "none" || theirs == "none") return ours == theirs;
    double a[4], b[4];
    if (std::sscanf(ours.c_str(), "%lf %lf %lf %lf", &a[0], &a[1], &a[2], &a[3]) != 4 ||
        std::sscanf(theirs.c_str(), "%lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]) != 4)
        return false;
    // Tolerance is 2 % of ezdxf's larger side: for a box 0 0 100 50, each of our edges may be off
    // by 2. The 1e-9 lets boxes of zero size agree when they are equal.
    const double size = std::max(b[2] - b[0], b[3] - b[1]);
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > 0.02 * size + 1e-9) return false;
    return true;
}

// Reads nine chosen sample files, pins their object and symbol counts, and compares each box with
// ezdxf's.
TEST(DxfLibreCadData, PinnedCounts) {
    ASSERT_TRUE(fs::is_directory(kLibreCad)) << "librecad-data is not installed (scripts/install-deps)";
    struct Case {
        const char* file;
        int objects;
        int symbols;
        bool box = true;
    };
    const std::vector<Case> cases = {
        {"patterns/square.dxf", 4, 0},
        {"patterns/arcs.dxf", 10, 0},
        {"library/elektro/lamp/l1.dxf", 8, 0},
        // Insertions that LibreCAD writes with 44 and 45 (spacing) as 0.
        {"library/elektro/transistor/vt31.dxf", 2, 1},
        {"library/plan/architect/Complete-Lib-E.dxf", 15, 15},
        {"library/elektro/transistor/vt41.dxf", 2, 1},
        {"library/elektro/opto/ve14.dxf", 9, 2},
        {"library/plan/architect/Complete-Lib-V.dxf", 40, 14},
        // Mirrored by 41 = -1, 42 = 1.
        {"library/elektro/opto/ve16.dxf", 1, 1},
    };
    std::vector<fs::path> files;
    for (const Case& c : cases) files.push_back(kLibreCad / c.file);
    // All boxes come from one script run, which must print one line per file.
    const std::vector<std::string> boxes = ezdxf_boxes(files);
    ASSERT_EQ(boxes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        RecordingReporter r;
        ProgramState s{r};
        Drawing d{s};
        ASSERT_TRUE(read_dxf_drawing(d, kLibreCad / c.file)) << c.file;
        int symbols = 0;
        for (const block* b = d.first_symbol; b; b = b->next) ++symbols;
        EXPECT_EQ(d.object_count(), c.objects) << c.file;
        EXPECT_EQ(symbols, c.symbols) << c.file;
        const std::string ours = our_box(d);
        if (c.box) {
            EXPECT_TRUE(boxes_agree(ours, boxes[i])) << c.file << ": ours " << ours << ", ezdxf " << boxes[i];
        }
    }
}

}  // namespace
}  // namespace kes
