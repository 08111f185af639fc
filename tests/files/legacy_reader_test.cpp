/*
 * Tests for read_legacy_drawing. Each test writes a text file into a temporary folder through the
 * fixture's read helper, which clears the recorded events first. It then checks three things: the
 * result (1 when the whole file was read, 0 when it was not), the exact messages the
 * RecordingReporter received, and what landed in the Drawing, the ProgramState's layers and
 * settings, and the view. Preset yes/no answers in the reporter decide how the "Display anyway?"
 * question is answered. Several tests also save what the read kept with native_drawing_text,
 * reopen it in a BatchSession, and require the same text again.
 */
#include "files/legacy_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/memory_budget.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "render/draw_root.h"
#include "test_dir.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// Hands the reader its own OutputValues, so the print origin and preview zoom set by "V" records
// can be checked after the read.
class TestView : public LegacyView {
public:
    OutputValues values;
    OutputValues* output() override { return &values; }
};

// The reporter, state and drawing are built in declaration order, since the state takes the
// reporter and the drawing takes the state. Table-driven tests reuse one fixture across cases, so
// each case resets what it checks.
class LegacyReaderTest : public ::testing::Test {
public:
    RecordingReporter r;
    ProgramState state{r};
    Drawing d{state};
    TestView view;
    TestDir dir;

    // Every call without a name overwrites the same "old.txt". The temporary ofstream writes in
    // binary mode, so CR and CR LF line ends reach the reader unchanged, and it is closed at the
    // end of its statement, before the reader opens the file.
    int read(const std::string& text, const char* name = "old.txt") {
        fs::path p = dir.path / name;
        std::ofstream(p, std::ios::binary) << text;
        // Cleared after writing and before reading, so told() and r.has() see only this read's
        // events.
        r.events.clear();
        return read_legacy_drawing(d, view, p);
    }
    // What the user was told, without cursor changes.
    std::vector<std::string> told() const {
        std::vector<std::string> out;
        // rfind with position 0 is a starts-with test, so only the reader's own "Reading file..."
        // prompt is dropped; any other prompt is kept.
        for (const auto& e : r.events)
            if (e.kind != "busy" && e.kind != "normal" && !(e.kind == "prompt" && e.text.rfind("Reading file", 0) == 0))
                out.push_back(e.kind + ": " + e.text);
        return out;
    }
};

// The VIEW values 1.5, 2.5 and 20 are the ones the "view line" case checks as origin x, origin y
// and scale.
const std::string kHead = "Kestrune\nVIEW   1.5 2.5 20\n";

// Each case is a whole file. The test expects the read's result, the full list of messages in
// order, and, when check is set, the state the file leaves behind.
TEST_F(LegacyReaderTest, OneRecordFiles) {
    using Check = std::function<void(LegacyReaderTest&)>;
    struct Case {
        const char* what;
        std::string file;
        int result;
        std::vector<std::string> messages;
        Check check;
    };
    // A failing read asks this question, then after the preset yes reports the partial load. Lines
    // the reader cannot understand also add load_error before the question.
    const std::string ask = "ask: File error.  Display anyway?";
    const std::string partial = "prompt: Warning: file only partially loaded.";
    const std::string load_error = "message: Warning: File load error.";
    const std::vector<Case> cases = {
        {"older header word", "Gownline\nVIEW 0 0 14.3\n", 1, {}, nullptr},
        {"header word case counts", "kestrune\nVIEW 0 0 14.3\n", 0,
         {"prompt: Error: Unrecognized file type.  Is it from another program?", ask, partial}, nullptr},
        {"view line", kHead, 1, {},
         [](LegacyReaderTest& t) {
             EXPECT_DOUBLE_EQ(t.view.origin_x, 1.5);
             EXPECT_DOUBLE_EQ(t.view.origin_y, 2.5);
             EXPECT_DOUBLE_EQ(t.d.view_scale, 20.0);
         }},
        {"view scale 0 is 1", "Kestrune\nVIEW 0 0 0\n", 1, {},
         [](LegacyReaderTest& t) { EXPECT_DOUBLE_EQ(t.d.view_scale, 1.0); }},
        {"short view line", "Kestrune\nVIEW 0 0\n", 0,
         {"prompt: Load error, couldn't understand: VIEW 0 0", load_error, ask, partial}, nullptr},
        {"comment and ignored records", kHead + "/ note\nC note\nM x\nm x\ni x\nn x\n", 1, {}, nullptr},
        {"text defaults", kHead + "ASIZE      0.25 1.5\n", 1, {},
         [](LegacyReaderTest& t) {
             EXPECT_DOUBLE_EQ(t.state.settings.text_size, 0.25);
             EXPECT_DOUBLE_EQ(t.state.settings.text_angle, 1.5);
         }},
        {"layer", kHead + "LAYER  3 AVeryLongLayerNameIndeed 4 0\n", 1, {},
         [](LegacyReaderTest& t) {
             const layer_record& l = t.state.global.layers[3];
             // The name in the file is longer, and only its first 15 characters are kept.
             EXPECT_EQ(l.name, "AVeryLongLayerN");
             EXPECT_EQ(l.colour, 4);
             EXPECT_EQ(l.on, 0);
         }},
        {"layer out of range goes on", kHead + "LAYER  30 Far 4 1\n", 1, {"prompt: Bad layer number 30 (max=23)"},
         nullptr},
        {"object and points", kHead + "OBJECT 80 3 5 0 2 1 Front\nP      1 2 76\nX      3 4 79\n", 1, {},
         [](LegacyReaderTest& t) {
             object* o = t.d.first_object;
             ASSERT_NE(o, nullptr);
             EXPECT_EQ(o->data()->get_name(), "Front");
             // The last point is the one from the X record, which follows the P record.
             EXPECT_EQ(o->kind(), 'P');
             EXPECT_EQ(o->data()->colour(), 3);
             EXPECT_EQ(o->data()->layer(), 5);
             EXPECT_EQ(o->data()->fill_pattern(), 2);
             EXPECT_EQ(o->data()->line_type(), 1);
             ASSERT_NE(o->last_point(), nullptr);
             EXPECT_EQ(o->last_point()->kind(), 'O');
             EXPECT_DOUBLE_EQ(o->last_point()->x(), 3.0);
         }},
        {"object, short form; dimension subtype; layer 40 is 0", kHead + "OBJECT 68 3 40 0 65 Dim\n", 1, {},
         [](LegacyReaderTest& t) {
             object* o = t.d.first_object;
             ASSERT_NE(o, nullptr);
             // This short OBJECT line has one field fewer. It leaves line type and fill pattern 0,
             // puts 65 in the dimension type, and layer 40 reads as layer 0.
             EXPECT_EQ(o->data()->line_type(), 0);
             EXPECT_EQ(o->data()->dimension_type(), 65);
             EXPECT_EQ(o->data()->fill_pattern(), 0);
             EXPECT_EQ(o->data()->layer(), 0);
         }},
        {"bad object line", kHead + "OBJECT 80 x\n", 0, {"prompt: Load Error: Bad object input line=OBJECT 80 x ", ask, partial},
         nullptr},
        {"point before any object", kHead + "P      1 2 76\n", 0,
         {"prompt: Load Error: Can't add another point", ask, partial}, nullptr},
        {"short point", kHead + "OBJECT 80 3 5 0 2 1 F\nP      1 2\n", 0,
         {"prompt: Load Error reading point", "append: 1.000000, 2.000000", ask, partial}, nullptr},
        {"grading arrow named by the text part", kHead + "OBJECT 80 3 5 0 2 1 F\nP      1 2 76\nG      0 0.5 -0.25 Hem line\n",
         1, {},
         [](LegacyReaderTest& t) {
             // The G record hangs its arrow on the last point read. Its free text is joined into
             // the name without blanks.
             const arrow_point* a = t.d.first_object->last_point()->arrow();
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->get_name(), "Hemline");  // a name holds no blanks
             EXPECT_DOUBLE_EQ(a->get_dx(0), 0.5);
             EXPECT_DOUBLE_EQ(a->get_dy(0), -0.25);
         }},
        {"text with font and point", kHead + "OBJECT 80 3 5 0 0 0 T1\nTEXT   0.5 1.25 1 Size 12 shirt\nFONT   little.chr\nP      4 5 76\n",
         1, {},
         [](LegacyReaderTest& t) {
             object* o = t.d.first_object;
             ASSERT_NE(o, nullptr);
             EXPECT_EQ(o->kind(), kKindText);
             EXPECT_EQ(o->data()->text(), "Size 12 shirt");
             EXPECT_DOUBLE_EQ(o->data()->angle(), 0.5);
             EXPECT_DOUBLE_EQ(o->data()->height(), 1.25);
             // The font name given in lower case is kept upper-cased.
             EXPECT_EQ(o->data()->font(), "LITTLE.CHR");
             EXPECT_DOUBLE_EQ(o->first_point()->x(), 4.0);
         }},
        {"text without its point line", kHead + "OBJECT 80 3 5 0 0 0 T1\nTEXT   0 1 1 Hello there\nFONT   little.chr\n", 0,
         {"prompt: Load Error: Bad point", "prompt: Unable to load text \"Hello there\"", ask, partial},
         [](LegacyReaderTest& t) { EXPECT_EQ(t.d.first_object, nullptr); }},
        {"text before any object", kHead + "TEXT   0 1 1 Hello\n", 0,
         {"prompt: Load Error: Text without an object TEXT   0 1 1 Hello.", ask, partial}, nullptr},
        {"insertion object without its I record", kHead + "OBJECT 73 0 0 0 0 0 Ins\nP      5 5 73\nOBJECT 80 3 5 0 0 0 B\n", 0,
         {"prompt: Load Error: Bad object input line=OBJECT 73 0 0 0 0 0 Ins ", ask, partial},
         [](LegacyReaderTest& t) { EXPECT_EQ(t.d.first_object, nullptr); }},
        {"insertion object last in the file", kHead + "OBJECT 80 3 5 0 0 0 A\nP      1 2 76\nOBJECT 73 0 0 0 0 0 Ins\n", 0,
         {"prompt: Load Error: Bad object input line=OBJECT 73 0 0 0 0 0 Ins ", ask, partial},
         [](LegacyReaderTest& t) { EXPECT_EQ(t.d.object_count(), 1); }},
        {"view variables", kHead + "V GRIDON 1 0\nV PRINTORIGINX 0 2.5\nV PRINTORIGINY 0 3.5\nV PRINTSCALE 0 0.5\nV OTHER 1 1\n",
         1, {},
         [](LegacyReaderTest& t) {
             // GRIDON sets the view's grid. PRINTSCALE lands in preview_zoom. The unknown OTHER
             // variable is passed over, since this case expects no messages.
             EXPECT_TRUE(t.view.grid);
             EXPECT_DOUBLE_EQ(t.view.values.print_origin_x, 2.5);
             EXPECT_DOUBLE_EQ(t.view.values.print_origin_y, 3.5);
             EXPECT_DOUBLE_EQ(t.view.values.preview_zoom, 0.5);
         }},
        {"blank line ends the drawing", kHead + "OBJECT 80 3 5 0 0 0 A\n\nZ garbage\n", 1, {},
         [](LegacyReaderTest& t) { EXPECT_EQ(t.d.object_count(), 1); }},
        {"hash ends the drawing", kHead + "#\nZ garbage\n", 1, {}, nullptr},
        {"unknown record", kHead + "Zap 1 2\n", 0,
         {"prompt: Load error, couldn't understand: Zap 1 2", load_error, ask, partial}, nullptr},
        {"symbol without a count", kHead + "BLOCK  S1\n", 0, {"error: Load: number of symbols is unknown.", ask, partial},
         nullptr},
        {"too many symbols goes on", kHead + "N      0\nBLOCK  s1\n", 1,
         {"prompt: Load error: too many symbols, expected 0.", "error: Load error: too many symbols"},
         [](LegacyReaderTest& t) { EXPECT_NE(find_symbol_def(t.d, "S1"), nullptr); }},
        {"duplicate symbol", kHead + "N      2\nBLOCK  s1\nBLOCK  S1\n", 1,
         {"prompt: Duplicate symbol S1 overwritten", "error: Duplicate symbol overwritten"}, nullptr},
        {"bad symbol description", kHead + "N      1\nBLOCK\n", 0, {"prompt: Bad symbol description ", ask, partial}, nullptr},
        {"unknown block reference", kHead + "OBJECT 73 0 0 0 0 0 Ins\nINSERT 0 1 1 nothing\n", 0,
         {"prompt: Bad block reference INSERT 0 1 1 nothing", "error: Bad block reference", ask, partial},
         [](LegacyReaderTest& t) { EXPECT_EQ(t.d.first_object, nullptr); }},
        {"short symbol reference", kHead + "OBJECT 73 0 0 0 0 0 Ins\nINSERT 0.5 2\n", 0,
         {"prompt: Bad symbol reference ", "append:   INSERT 0.500000 2.000000...", "error: Bad symbol reference ", ask, partial},
         nullptr},
        {"an overlong line loses its rest", kHead + "/" + std::string(298, ' ') + "Zap\n", 1, {}, nullptr},
    };
    // The fixture outlives the cases. Drawing, layers and view are reset before each case, and
    // each case gets a single yes, so a failing file takes the "display anyway" path and ends with
    // the partial-load prompt.
    for (const Case& c : cases) {
        d.clear();
        reset_layers(state);
        // A fresh TestView also zeroes the OutputValues that a previous case's V records set.
        view = TestView();
        r.yes_no_answers = {true};
        EXPECT_EQ(read(c.file), c.result) << c.what;
        EXPECT_EQ(told(), c.messages) << c.what;
        // Cases without a check leave it null and are judged by result and messages alone.
        if (c.check) c.check(*this);
    }
}

// Names come in as UTF-8 from a file in Windows-1252 as from one in UTF-8, a byte-order
// mark before the header passed over; fields measured in bytes are cut before a whole character.
TEST_F(LegacyReaderTest, NamesDecodedFromTheFilesCodePage) {
    // The names as UTF-8, which is the form expected after reading whichever encoding the file
    // used.
    const std::string groesse = "Gr\xC3\xB6\xC3\x9F" "e", ruecken = "R\xC3\xBC" "ckenteil", knoepf = "KN\xC3\x96PF";
    // Builds a file with a layer named g, one symbol k with a two-point member, a top-level
    // insertion of k, and an object named r, closed by "#".
    auto body = [&](const std::string& g, const std::string& r, const std::string& k) {
        return kHead + "L 1 " + g + " 2 1\nN 1\nB " + k + "\nS 80 0 1 0 0 0 Knopf\nP 0 0 76\nP 1 0 79\n"
               "O 73 0 1 0 0 0 Ins\nP 5 5 73\nI 0 1 1 " + k + "\nO 80 0 1 0 0 0 " + r + "\nP 0 0 76\nP 1 0 79\n#\n";
    };
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"Windows-1252", body("Gr\xF6\xDF" "e", "R\xFC" "ckenteil", "KN\xD6PF")},
        {"UTF-8", body(groesse, ruecken, knoepf)},
        {"UTF-8 after a byte-order mark", "\xEF\xBB\xBF" + body(groesse, ruecken, knoepf)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        while (d.first_symbol) free_symbol_def(d, d.first_symbol);
        ASSERT_EQ(read(c.text), 1);
        EXPECT_EQ(told(), std::vector<std::string>{});
        EXPECT_EQ(state.global.layers[1].name, groesse);
        block* def = find_symbol_def(d, knoepf);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->get_name(), knoepf);
        ASSERT_NE(d.first_object, nullptr);
        // The insertion must point at the very definition found by its UTF-8 name, not at a copy
        // or a differently decoded one.
        EXPECT_EQ(d.first_object->data()->insertion()->definition, def);
        ASSERT_NE(d.last_object, nullptr);
        EXPECT_EQ(d.last_object->data()->name(), ruecken);
    }
    // A name read as "%79s" keeps 79 characters, whatever their bytes.
    d.clear();
    // 78 letters and two two-byte characters make 80 characters in 82 bytes. Keeping 79 characters
    // keeps the letters and the first two-byte character whole, 80 bytes in all.
    ASSERT_EQ(read(kHead + "O 80 0 1 0 0 0 " + std::string(78, 'a') + "\xC3\xA4\xC3\xA4" + "\nP 0 0 76\n#\n"), 1);
    EXPECT_EQ(d.last_object->data()->name(), std::string(78, 'a') + "\xC3\xA4");
}

// The file name's and the line's limits count characters: 61 "ä" and ".txt" (126 bytes)
// are a name the reader takes, and a line of 200 "ä" keeps them all in either code page.
TEST_F(LegacyReaderTest, LimitsCountCharacters) {
    // 61 two-byte characters plus ".txt" are 126 bytes but 65 characters. FileNameAndOpenFailures
    // shows 126 one-byte characters refused, so this name passes only if the limit counts
    // characters.
    std::string name, ae, ae1252;
    for (int i = 0; i < 61; ++i) name += "\xC3\xA4";
    for (int i = 0; i < 200; ++i) ae += "\xC3\xA4", ae1252 += "\xE4";
    {
        // The guard makes the temporary folder current until the closing brace, so the long name
        // is passed as a relative name with no folder in front.
        CurrentFolderGuard here(dir.path);
        std::ofstream(name + ".txt", std::ios::binary) << kHead + "#\n";
        r.events.clear();
        EXPECT_EQ(read_legacy_drawing(d, view, name + ".txt"), 1);
        EXPECT_FALSE(r.has("prompt", "Bad file name."));
    }
    // 200 characters are 400 bytes in UTF-8 and 200 bytes in the single-byte form, and both must
    // come back as the same 200-character UTF-8 text.
    for (const std::string& text : {ae, ae1252}) {
        d.clear();
        ASSERT_EQ(read(kHead + "O 84 0 1 0 0 0 T\nTEXT   0 1 1 " + text + "\nFONT simplex.chr\nP 0 0 76\n#\n"), 1);
        ASSERT_NE(d.last_object, nullptr);
        EXPECT_EQ(std::string(d.last_object->data()->text()), ae);
    }
}

TEST_F(LegacyReaderTest, FileNameAndOpenFailures) {
    // This name is refused as a name, and the last event reports it.
    EXPECT_EQ(read_legacy_drawing(d, view, std::string(126, 'a')), 0);
    EXPECT_EQ(r.events.back().text, "Bad file name.");
    EXPECT_EQ(read_legacy_drawing(d, view, dir.path / "none.txt"), 0);
    bool told = false;
    // The open failure message carries more text after this start, so only the start is compared.
    for (const auto& e : r.events) told = told || e.text.rfind("Error -- can't open file", 0) == 0;
    EXPECT_TRUE(told);
}

// OUTER's REF names INNER before INNER is defined. The reference must be bound once INNER exists,
// leaving no pending name. Lower-case names in the file find the upper-case definitions.
TEST_F(LegacyReaderTest, ForwardSubSymbolReferencesResolveAfterReading) {
    const std::string file = kHead +
                             "N      2\n"
                             "BLOCK  outer\n"
                             "SUB    73 0 0 0 0 0 Ref\n"
                             "P      0 0 73\n"
                             "REF    0.5 2 3 inner\n"
                             "SUB    80 0 0 0 0 0 Label\n"
                             "WTEXT  0 1 1 Back piece\n"
                             "FONT   simplex.chr\n"
                             "BLOCK  INNER\n"
                             "SUB    80 0 0 0 0 0 Line\n"
                             "P      0 0 76\n"
                             "P      1 0 79\n"
                             "OBJECT 73 0 0 0 0 0 Use\n"
                             "P      5 5 73\n"
                             "INSERT 0 1 1 Outer\n";
    ASSERT_EQ(read(file), 1);
    block* outer = find_symbol_def(d, "OUTER");
    block* inner = find_symbol_def(d, "INNER");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    // The forward reference is the only thing reported; resolving it later adds no message.
    EXPECT_EQ(told(), std::vector<std::string>{"prompt: Reference to sub-symbol INNER"});
    const instance_data* ref = outer->first_object->data()->insertion();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->definition, inner);
    EXPECT_TRUE(ref->pending_name.empty());
    EXPECT_DOUBLE_EQ(ref->scale_y, 3.0);
    EXPECT_EQ(outer->last_object->data()->text(), "Back piece");
    EXPECT_EQ(outer->last_object->data()->font(), "SIMPLEX.CHR");
    // INNER keeps its one line member, and the top level holds only the one insertion of OUTER.
    EXPECT_EQ(inner->object_count(), 1);
    ASSERT_EQ(d.object_count(), 1);
    EXPECT_EQ(d.first_object->data()->insertion()->definition, outer);
}

// Found by fuzzing: a failed text on a symbol member, and points after the definition of
// the current member was emptied, must not touch freed objects.
TEST_F(LegacyReaderTest, FailuresInsideSymbolsLeaveNothingDangling) {
    r.yes_no_answers = {true};
    // The text member's point never comes, so the read fails. The symbol stays, and the failed
    // member is removed from it.
    EXPECT_EQ(read(kHead + "N      2\nBLOCK  S1\nSUB    80 0 0 0 0 0 A\nTEXT   0 1 1 Hello\nFONT   x.chr\n"), 0);
    ASSERT_NE(find_symbol_def(d, "S1"), nullptr);
    EXPECT_EQ(find_symbol_def(d, "S1")->object_count(), 0);
    d.clear();
    r.yes_no_answers = {true};
    // The second BLOCK S1 replaces S1 while its member A is current. The following point must then
    // be refused instead of being added to the replaced member.
    EXPECT_EQ(read(kHead + "N      2\nBLOCK  S1\nSUB    80 0 0 0 0 0 A\nBLOCK  S1\nP      1 2 76\n"), 0);
    // Index 2 is the third message, after the two that the duplicate definition reports.
    EXPECT_EQ(told()[2], "prompt: Load Error: Can't add another point");
}

// What a read keeps saves, and the saved file opens to a drawing that saves the same.
void expect_saves_and_opens_again(const Drawing& d) {
    if (!d.first_object && !d.first_symbol) return;  // nothing to save
    std::optional<std::string> first = native_drawing_text(d, NativeView{});
    ASSERT_TRUE(first);
    RecordingReporter r;
    BatchSession s(r);
    // The saved text is printed on failure, to show which line would not open.
    ASSERT_EQ(s.run_text(*first), 1) << *first;
    std::optional<std::string> second = native_drawing_text(s.drawing, NativeView{});
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);
    EXPECT_TRUE(r.texts("ask").empty()) << "nothing asked while the file opens";
}

// Found by hostile files: a symbol inside itself made a saved file that loads itself
// without end, and an insertion member without its record made every later save fail.
TEST_F(LegacyReaderTest, SymbolMembersThatCouldNotBeSavedAreNotMade) {
    const std::string ask = "ask: File error.  Display anyway?";
    const std::string partial = "prompt: Warning: file only partially loaded.";
    const std::string itself = "error: A symbol can't contain itself!";
    const std::string load_error = "message: Warning: File load error.";
    const std::string line = "S 80 0 0 0 0 0 l\nP 0 0 76\nP 1 0 79\n";
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> messages;
        const char* symbol;
        // The number of members the symbol must keep after the failed read.
        int members;
    } cases[] = {
        {"A in A", kHead + "N 1\nB A\n" + line + "S 73 0 0 0 0 0 self\nP 0 0 73\nR 0 1 1 A\n#\n",
         {itself, "prompt: Load error, couldn't understand: R 0 1 1 A", load_error, ask, partial}, "A", 1},
        {"A in B in A, B named before it is defined",
         kHead + "N 2\nB A\nS 73 0 0 0 0 0 tob\nP 0 0 73\nR 0 1 1 B\nB B\n" + line +
             "S 73 0 0 0 0 0 toa\nP 0 0 73\nR 0 1 1 a\n",
         {"prompt: Reference to sub-symbol B", itself, "prompt: Load error, couldn't understand: R 0 1 1 a", load_error,
          ask, partial},
         "B", 1},
        {"an I record on a member naming its own symbol", kHead + "N 1\nB A\nS 73 0 0 0 0 0 m\nP 0 0 73\nI 0 1 1 A\n",
         {itself, "prompt: Load error, couldn't understand: I 0 1 1 A", load_error, ask, partial}, "A", 0},
        {"an insertion member without its R record", kHead + "N 1\nB TWO\nS 73 0 0 0 0 0 sub\nP 0 0 73\n#\n",
         {"prompt: Load Error: Bad object input line=S 73 0 0 0 0 0 sub ", ask, partial}, "TWO", 0},
        {"an insertion member, then a record that fails",
         kHead + "N 1\nB TWO\n" + line + "S 73 0 0 0 0 0 sub\nP 0 0 73\nZap\n",
         {"prompt: Load error, couldn't understand: Zap", load_error, ask, partial}, "TWO", 1},
    };
    // Every case here fails, and the yes answer keeps the partial drawing. That partial drawing
    // must then save and reopen unchanged, which the bad members would otherwise have prevented.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        r.yes_no_answers = {true};
        EXPECT_EQ(read(c.file), 0);
        EXPECT_EQ(told(), c.messages);
        const block* def = find_symbol_def(d, c.symbol);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->object_count(), c.members);
        expect_saves_and_opens_again(d);
    }
}

// Found by fuzzing the save of what a read keeps: each of these saved a file that did not
// open, or opened to a drawing that saved differently.
TEST_F(LegacyReaderTest, WhatAReadKeepsIsSavedAsItWillOpenAgain) {
    using Check = std::function<void(LegacyReaderTest&)>;
    // A two-point member with a G record after its first point, so arrows take part in the round
    // trip.
    const std::string line = "S 80 0 0 0 0 0 Line\nP 0 0 76\nG 0 0.5 0.5 up\nP 1 0 79\n";
    struct Case {
        const char* what;
        std::string file;
        int result;
        Check check;
    } cases[] = {
        {"a symbol used before it is defined, its members named in the file",
         kHead + "N 2\nB OUTER\nS 73 0 0 0 0 0 Ref\nP 0 0 73\nR 0.5 2 3 inner\nB INNER\n" + line, 1,
         [](LegacyReaderTest& t) {
             ASSERT_NE(t.d.first_symbol, nullptr);
             // INNER, defined after OUTER referred to it, is the first symbol in the drawing's
             // list.
             EXPECT_EQ(t.d.first_symbol->get_name(), "INNER");
             EXPECT_EQ(t.d.first_symbol->first_object->data()->get_name(), "INNER_OBJ#1");
         }},
        {"a reference to a symbol the file never defines", kHead + "N 1\nB OUTER\n" + line +
             "S 73 0 0 0 0 0 Ref\nP 0 0 73\nR 0.5 2 3 nowhere\n", 0,
         [](LegacyReaderTest& t) {
             EXPECT_TRUE(t.r.has("prompt", "Bad block reference NOWHERE"));
             // The read fails on the unknown name, and OUTER keeps only its line member.
             EXPECT_EQ(find_symbol_def(t.d, "OUTER")->object_count(), 1);
         }},
        {"a symbol name that does not begin with a letter", kHead + "N 1\nB 1st\n" + line, 1,
         [](LegacyReaderTest& t) { EXPECT_NE(find_symbol_def(t.d, "A1ST"), nullptr); }},
        {"a NUL byte ends its line", kHead + "O 80 0 0 0 0 0 Fr" + std::string(3, '\0') + "ont\nP 1 1 76\n", 1,
         [](LegacyReaderTest& t) { EXPECT_EQ(t.d.first_object->data()->get_name(), "Fr"); }},
        {"an insertion point of another kind",
         kHead + "N 1\nB INNER\n" + line + "O 73 0 0 0 0 0 Use\nP 5 5 67\nI 0 1 1 inner\n", 1,
         [](LegacyReaderTest& t) { EXPECT_EQ(t.d.first_object->first_point()->kind(), kPointInsert); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        reset_layers(state);
        r.yes_no_answers = {true};
        EXPECT_EQ(read(c.file), c.result);
        // Every case here has a check.
        c.check(*this);
        expect_saves_and_opens_again(d);
    }
}

// A symbol whose name does not begin with a letter is kept under a name with a letter in
// front that no other symbol has; the file's insertions of it, before and after its
// definition, find it by that name.
TEST_F(LegacyReaderTest, SymbolNamesThatAreNoNamesAreKeptUnderACleanedName) {
    const std::string line = "S 80 0 0 0 0 0 l\nP 0 0 76\nP 1 0 79\n";
    struct Case {
        const char* what;
        std::string file;
        std::string symbols;  // the definitions afterwards, "NAME:members" in the drawing's order
        int used = 0;         // when not 0, the members of what the file's insertion draws
    } cases[] = {
        {"the symbol first", kHead + "N 1\nB 2ND\n" + line + "O 73 0 0 0 0 0 use\nP 5 5 73\nI 0 1 1 2nd\n#\n",
         "A2ND:1"},
        {"only the symbol", kHead + "N 1\nB 2ND\n" + line, "A2ND:1"},
        {"a name that cleans to nothing", kHead + "N 1\nB ()\n" + line + "O 73 0 0 0 0 0 use\nP 5 5 73\nI 0 1 1 ()\n",
         "A:1"},
        {"blanks and signs in the name", kHead + "N 1\nB (B)\n" + line + "O 73 0 0 0 0 0 use\nP 5 5 73\nI 0 1 1 (b)\n",
         "B:1"},
        {"the cleaned name taken", kHead + "N 2\nB A2ND\n" + line + "B 2ND\n" + line + line +
             "O 73 0 0 0 0 0 use\nP 5 5 73\nI 0 1 1 2ND\n",
         "A2ND:1 A2ND_2:2"},
        {"named by a reference before its definition",
         kHead + "N 2\nB OUTER\nS 73 0 0 0 0 0 ref\nP 0 0 73\nR 0 1 1 2nd\nB 2ND\n" + line +
             "O 73 0 0 0 0 0 use\nP 5 5 73\nI 0 1 1 outer\n",
         "A2ND:1 OUTER:1"},
        {"defined twice", kHead + "N 2\nB 2ND\n" + line + "B 2ND\n" + line + line, "A2ND:2"},
        // A name the file gives further on is that symbol's: the cleaned name yields.
        {"the cleaned name the file's next symbol", kHead + "N 2\nB 2ND\n" + line + line + "B A2ND\n" + line +
             "O 73 0 0 0 0 0 use\nP 5 5 73\nI 0 1 1 2ND\n",
         "A2ND_2:2 A2ND:1", 2},
        {"cleaned to the file's next symbol", kHead + "N 2\nB (B)\n" + line + line + "B B\n" + line +
             "O 73 0 0 0 0 0 use\nP 5 5 73\nI 0 1 1 (b)\n",
         "B_2:2 B:1", 2},
    };
    // Worked case "the cleaned name taken": A2ND already exists with one member, so 2ND cleans to
    // A2ND, finds it taken, and becomes A2ND_2 with its two members. In the "next symbol" cases
    // the file defines the cleaned name later, so the earlier symbol takes the _2 name instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        // No answers are preset, because every case must read whole and never ask.
        r.yes_no_answers = {};
        EXPECT_EQ(read(c.file), 1);
        std::string symbols;
        for (const block* b = d.first_symbol; b; b = b->next)
            symbols += (symbols.empty() ? "" : " ") + b->get_name() + ":" + std::to_string(b->object_count());
        EXPECT_EQ(symbols, c.symbols);
        // Every top-level object in these files is an insertion, and each must end bound to a
        // definition.
        for (const object* o = d.first_object; o; o = o->next()) {
            ASSERT_NE(o->data()->insertion(), nullptr);
            EXPECT_NE(o->data()->insertion()->definition, nullptr);
        }
        // Used only where two symbols compete for a name. The insertion must draw the renamed
        // symbol, which has two members, and not the file's own A2ND or B, which has one.
        if (c.used) {
            EXPECT_EQ(d.last_object->data()->insertion()->definition->object_count(), c.used);
        }
        EXPECT_TRUE(r.texts("ask").empty());
        expect_saves_and_opens_again(d);
    }
}

// CR, LF and CR LF all end a line; a Ctrl-Z ends the file, as on the system the format
// comes from.
TEST_F(LegacyReaderTest, LineEndsAndCtrlZ) {
    // Written with LF, and the loop swaps each LF for the case's line end, the header lines
    // included.
    const std::string lf = kHead + "O 80 0 0 0 0 0 Front\nP 1 2 76\nP 3 4 79\n";
    struct Case {
        const char* what;
        const char* end;
        std::string tail;
    } cases[] = {{"LF", "\n", ""}, {"CR LF", "\r\n", ""}, {"CR", "\r", ""}, {"Ctrl-Z at the end", "\r\n", "\x1A"},
                 {"Ctrl-Z and what follows it", "\r\n", "\x1A" "garbage\r\nZap\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (char ch : lf) text += ch == '\n' ? std::string(c.end) : std::string(1, ch);
        d.clear();
        EXPECT_EQ(read(text + c.tail), 1);
        // The stream part runs only when the expectation fails, so told() is not empty there.
        EXPECT_TRUE(told().empty()) << told().front();
        ASSERT_EQ(d.object_count(), 1);
        EXPECT_EQ(d.first_object->data()->get_name(), "Front");
        // The y of the second P record, which shows the line after the first point was read too.
        EXPECT_EQ(d.first_object->last_point()->y(), 4.0);
    }
}

// Each level inserts the one below twice: a few lines that would draw 2^levels lines.
std::string doubling_levels(int levels) {
    // L0 is one two-point line, and the count record N equals the number of levels.
    std::string s = kHead + "N " + std::to_string(levels) + "\nB L0\nS 80 0 0 0 0 0 line\nP 0 0 76\nP 1 0 79\n";
    // Each level Lk holds two insertions of L(k-1), so L2 draws 4 lines and Lk draws 2^k.
    for (int k = 1; k < levels; ++k) {
        const std::string below = "R 0 1 1 L" + std::to_string(k - 1) + "\n";
        s += "B L" + std::to_string(k) + "\nS 73 0 0 0 0 0 a\nP 0 0 73\n" + below + "S 73 0 0 0 0 0 b\nP 0 1 73\n" + below;
    }
    return s + "O 73 0 0 0 0 0 top\nP 0 0 73\nI 0 1 1 L" + std::to_string(levels - 1) + "\n#\n";
}

TEST_F(LegacyReaderTest, SymbolsThatWouldDrawPastTheBoundAreNotKept) {
    // An object made before the read shows that a refused read leaves the drawing as it was.
    object* mine = append_new_object(d, kClassOutline);
    add_point(mine, 1, 1, kPointVertex);
    r.yes_no_answers = {true};
    // At 30 levels the top insertion would draw 2^29 = 536,870,912 lines, so the read is refused
    // whole, with one message and no question.
    EXPECT_EQ(read(doubling_levels(30), "levels.txt"), 0);
    const std::vector<std::string> refused = {"prompt: Error -- can't read file " + (dir.path / "levels.txt").string() +
                                              ": too many objects"};
    EXPECT_EQ(told(), refused);
    EXPECT_EQ(d.first_symbol, nullptr);
    EXPECT_EQ(d.first_object, mine);
    EXPECT_EQ(d.last_object, mine);
    // Twenty levels draw about four million objects and points: within the bound.
    EXPECT_EQ(read(doubling_levels(20)), 1);
    // The earlier object plus the one insertion read from the file.
    EXPECT_EQ(d.object_count(), 2);
}

// An outline of a thousand points, inserted a hundred times a level: the third level
// draws 10,030,200 objects and points, one less 100,300.
TEST_F(LegacyReaderTest, SymbolsOfLongOutlinesCountEveryPoint) {
    auto levels = [](int n) {
        // L0 is one outline of 1000 points. Each level above holds 100 insertions of the level
        // below, each with its own point.
        std::string s = kHead + "N " + std::to_string(n) + "\nB L0\nS 80 0 0 0 0 0 long\n";
        for (int i = 0; i < 1000; ++i) s += "P " + std::to_string(i) + " 0 76\n";
        for (int k = 1; k < n; ++k) {
            s += "B L" + std::to_string(k) + "\n";
            for (int i = 0; i < 100; ++i)
                s += "S 73 0 0 0 0 0 a\nP " + std::to_string(i) + " 0 73\nR 0 1 1 L" + std::to_string(k - 1) + "\n";
        }
        return s + "O 73 0 0 0 0 0 top\nP 0 0 73\nI 0 1 1 L" + std::to_string(n - 1) + "\n#\n";
    };
    EXPECT_EQ(read(levels(3), "long.txt"), 0);
    EXPECT_EQ(told(), std::vector<std::string>{"prompt: Error -- can't read file " + (dir.path / "long.txt").string() +
                                               ": too many objects"});
    EXPECT_EQ(d.first_symbol, nullptr);
    // After the refused read the drawing is empty, so the two-level file leaves only its top
    // insertion.
    EXPECT_EQ(read(levels(2)), 1);
    EXPECT_EQ(d.object_count(), 1);
}

// Past the budget the read stops at once: one "Out of memory", no question, nothing kept.
TEST_F(LegacyReaderTest, AnObjectPastTheBudgetEndsTheRead) {
    std::string objects = kHead;
    // 100000 lines of 17 bytes each, about 1.7 MB of text.
    for (int i = 0; i < 100000; ++i) objects += "O 80 0 0 0 0 0 o\n";
    object* mine = append_new_object(d, kClassOutline);
    add_point(mine, 1, 1, kPointVertex);
    const std::size_t limit = memory_budget().limit();
    // The budget allows what is already used plus the file's size and 1 MiB more, so the objects
    // run past it before the file ends.
    memory_budget().set_limit(memory_budget().used() + objects.size() + (1 << 20));
    const int result = read(objects);
    // Restored at once, before any check, so later tests run under the usual limit.
    memory_budget().set_limit(limit);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(told(), std::vector<std::string>{"error: Out of memory"});
    EXPECT_EQ(d.first_object, mine);
    EXPECT_EQ(d.last_object, mine);
}

TEST_F(LegacyReaderTest, NoToDisplayAnywayLeavesTheDrawingAsBefore) {
    object* mine = append_new_object(d, kClassOutline);
    add_point(mine, 1, 1, kPointVertex);
    // An existing symbol, which must still be the only one after a refused read.
    block* old = new_symbol_def(d);
    old->set_name("KEEP", r);
    const std::string file = kHead + "N      1\nBLOCK  NEW\nSUB    80 0 0 0 0 0 A\nP      0 0 76\n"
                                     "OBJECT 80 0 0 0 0 0 B\nP      0 0 76\nZap\n";
    // Answering no must undo the new symbol and object, leaving exactly the earlier object and
    // symbol.
    r.yes_no_answers = {false};
    EXPECT_EQ(read(file), 0);
    EXPECT_EQ(d.first_object, mine);
    EXPECT_EQ(d.object_count(), 1);
    EXPECT_EQ(d.first_symbol, old);
    EXPECT_EQ(old->next, nullptr);
    // Yes keeps the partial drawing.
    r.yes_no_answers = {true};
    // Answering yes keeps the object B read before the unknown record, so there are two objects.
    EXPECT_EQ(read(file), 0);
    EXPECT_EQ(d.object_count(), 2);
    EXPECT_EQ(told().back(), "prompt: Warning: file only partially loaded.");
}

}  // namespace
}  // namespace kes
