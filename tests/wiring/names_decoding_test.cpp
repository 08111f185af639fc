// Every kind of file whose names come in keeps them: each reader decodes its lines as the
// others do (UTF-8, else Windows-1252), with and without a byte-order mark.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "macro/batch.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/text_encoding.h"
#include "shell/digit_buttons.h"
#include "test_dir.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

// The word under test as UTF-8 bytes: ö and ß take two bytes each.
const std::string kGroesse = "Gr\xC3\xB6\xC3\x9F" "e";  // Größe
// The same word in Windows-1252, with ö and ß as one byte each, so these bytes are not valid
// UTF-8.
const std::string kGroesse1252 = "Gr\xF6\xDF" "e";

// One names source as a test case: the file to write, the macro that makes the program read it,
// and how to fetch the name afterwards.
struct Reading {
    std::string file;  // the file's name
    std::string text;  // its text with the name as `@`
    std::string run;   // the macro that reads it
    // Called after the run; returns an empty string when the expected object is missing, so the
    // check fails instead of dereferencing null.
    std::function<std::string(BatchSession&)> name;  // the name the drawing took
};

// Sources whose text calls name_layer(1, ...) leave the name on layer 1.
std::string layer_1(BatchSession& s) { return s.state.global.layers[1].name; }

// Settings and digitizer tables come back as an empty Reading because the test parses them
// directly. The final return covers any value outside the switch.
Reading reading(NamesSource source) {
    // A macro program that names layer 1; `@` is replaced by the encoded name before the file is
    // written.
    const std::string names_layer = "\nmain()\n{\n  name_layer(1, \"@\");\n}\n";
    switch (source) {
        case NamesSource::drawing:
            return {"d.kes", names_layer, "var_push(\"d.kes\"); run_command(\"Open\");", layer_1};
        case NamesSource::macro:
            return {"m.mac", names_layer, "var_push(\"m.mac\"); run_command(\"Macro\");", layer_1};
        case NamesSource::library:
            return {"lib.kes",
                    "\nobject o;\nselection s;\nloadsymbolK()\n{\n  o = newobject(\"POLY\");\n"
                    "  addpoint(0, 0, \"LINE\");\n  addpoint(1, 0, \"OPEN\");\n  s = newselection(\"OBJECT\");\n"
                    "  select(s, o);\n  symbol(s, \"@\", 0, 0);\n  erase(s);\n}\n",
                    "var_push(\"lib.kes\"); run_command(\"SelectLibrary\"); var_push(1); run_command(\"LoadSymbol\");",
                    [](BatchSession& s) {
                        // The library defines a symbol named `@` when LoadSymbol runs;
                        // first_symbol stays null if nothing was loaded.
                        const block* b = s.drawing.first_symbol;
                        return b ? b->get_name() : std::string();
                    }};
        case NamesSource::measurement_table:
            return {"people.tbl", "\nTjane_doe()\n{\n  name_layer(1, \"@\");\n}\n",
                    "var_push(\"people.tbl\"); var_push(\"Jane Doe\"); r = read_table();", layer_1};
        case NamesSource::grading_table:
            // Here the name is the third CRLF line. It is read back as the arrow name on the
            // single point the macro selected with ONEPOINT.
            return {"g.grd", "Kestrune Grading Table\r\nJackets\r\n@\r\n0.5 0.25 0\r\n",
                    "o = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); addpoint(1, 0, \"OPEN\");\n"
                    "s = newselection(\"ONEPOINT\"); select(s, o, p); var_push(\"g.grd\"); sel_push(s);\n"
                    "run_command(\"ReadGradeTable\");",
                    [](BatchSession& s) {
                        // The macro built one object with the selected point first, so the arrow
                        // is looked for on the drawing's first point.
                        const object* o = s.drawing.first_object;
                        const point* p = o ? o->first_point() : nullptr;
                        return p && p->arrow() ? p->arrow()->name() : std::string();
                    }};
        case NamesSource::older_format:
            // The name stands in the table's L line and is checked as layer 1's name.
            return {"old.txt", "Kestrune\r\nVIEW 0 0 1\r\nL 1 @ 2 1\r\n#\r\n", "r = open_drawing(\"old.txt\");",
                    layer_1};
        case NamesSource::dxf:
            return {"d.dxf",
                    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n@\n70\n0\n62\n7\n0\nENDTAB\n0\n"
                    "ENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n@\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDSEC\n0\nEOF\n",
                    "var_push(\"d.dxf\"); run_command(\"Open\");",
                    [](BatchSession& s) {
                        // The name is both a LAYER table entry and the LINE's layer (group 8), so
                        // the layer index is taken from the object the reader placed.
                        const object* o = s.drawing.first_object;
                        return o ? s.state.global.layers[static_cast<std::size_t>(o->data()->layer())].name
                                 : std::string();
                    }};
        case NamesSource::settings:
        case NamesSource::digitizer_table:
            return {};  // below: read without a macro
    }
    return {};
}

std::string with_name(std::string text, const std::string& name) {
    // Replaces every `@`; for example, `"@"` becomes `"Gr\xF6\xDFe"` for the Windows-1252 case.
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
    return text;
}

class SayNothing : public BatchReporter {
public:
    std::string said;

private:
    // Each report is kept as "kind: text" so a failing check can print what the run said.
    void say(const char* kind, std::string_view t) override { said += std::string(kind) + ": " + std::string(t) + "\n"; }
};

TEST(NamesDecoding, EveryReaderOfNamesKeepsThem) {
    // Both encodings, each with and without a UTF-8 mark. The expected name is always the UTF-8
    // form, so the Windows-1252 bytes must be converted even behind a mark.
    const struct {
        const char* what;
        std::string bom, name;
    } encodings[] = {
        {"UTF-8", "", kGroesse},
        {"UTF-8 with a mark", "\xEF\xBB\xBF", kGroesse},
        {"Windows-1252", "", kGroesse1252},
        {"Windows-1252 behind a mark", "\xEF\xBB\xBF", kGroesse1252},
    };
    for (NamesSource source : kNamesSources) {
        for (const auto& e : encodings) {
            SCOPED_TRACE(std::string(e.what) + " in source " + std::to_string(static_cast<int>(source)));
            if (source == NamesSource::settings) {
                ProfileFile p;
                const std::string text = e.bom + "[Layers]\r\nName1=" + e.name + "\r\n";
                p.load_text(text);
                EXPECT_EQ(p.get("Layers", "Name1", ""), kGroesse);
                // Written back as it was read (a marked file is UTF-8).
                EXPECT_EQ(p.text(), e.bom + "[Layers]\r\nName1=" + (e.bom.empty() ? e.name : kGroesse) + "\r\n");
                continue;
            }
            if (source == NamesSource::digitizer_table) {
                std::string cfg = e.bom;
                // kDigitButtonCount records, each a name line followed by a "0" line; only the
                // first name is checked.
                for (int i = 0; i < kDigitButtonCount; ++i) cfg += e.name + "\r\n0\r\n";
                std::array<DigitButtonStruct, kDigitButtonCount> out;
                ASSERT_TRUE(parse_digit_config(cfg, out));
                EXPECT_EQ(out[0].name, kGroesse);
                continue;
            }
            TestDir dir;
            // The macros use bare file names, so the current folder is the test folder while the
            // run lasts.
            CurrentFolderGuard here(dir.path);
            const Reading r = reading(source);
            // Binary mode keeps the CRLF endings and the mark bytes exactly as given.
            std::ofstream(dir.path / r.file, std::ios::binary) << e.bom + with_name(r.text, e.name);
            SayNothing reporter;
            BatchSession session{reporter};
            BatchCommands commands{session};
            // The wrapper declares the globals o, p, s and r that the macros assign. A result of 1
            // means the run succeeded.
            EXPECT_EQ(session.run_text("\nobject o;\npoint p;\nselection s;\ndouble r;\nmain()\n{\n" + r.run + "\n}\n"),
                      1)
                << reporter.said;
            EXPECT_EQ(r.name(session), kGroesse) << reporter.said;
        }
    }
}

}  // namespace
}  // namespace kes
