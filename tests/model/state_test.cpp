/*
 * Tests for program state: layer records, marker area defaults, display flags and the settings
 * file. Settings load from one section of an INI-style file. Each key is range-checked, and
 * anything that cannot be read or falls outside its range keeps the default. Saving keeps the
 * lines and keys the program does not set. Many tests load, then save, then compare the bytes on
 * disk. A file that could not be read, or that must not be written, has to stay byte for byte as
 * it was, with the reason reported through the reporter.
 */
#include "model/state.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "model_fixture.h"
#include "platform/numbers.h"
#include "platform/profile.h"
#include "platform/text_file.h"
#include "test_dir.h"

namespace kes {
namespace {

using StateTest = ModelTest;

// Reads the file as raw bytes, so line endings and byte-order marks compare exactly.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes body byte for byte; binary mode keeps \n from being translated.
void write_ini(const std::filesystem::path& p, const std::string& body) { std::ofstream(p, std::ios::binary) << body; }

// Counts layer and view notifications and keeps the last arrow mode reported. arrows starts at -1,
// so a report of mode 0 would still show.
struct Listener : StateListener {
    int layers = 0, views = 0, arrows = -1;
    void layers_changed() override { ++layers; }
    void view_flags_changed() override { ++views; }
    void arrow_display_changed(int mode) override { arrows = mode; }
};

TEST_F(StateTest, ResetLayers) {
    // set_name keeps at most 15 characters, so the long name is cut after "lay".
    state.global.layers[3].on = 0;
    state.global.layers[3].set_name("A very long layer name");
    EXPECT_EQ(state.global.layers[3].name, "A very long lay");
    // Characters are counted, not bytes: a two-byte letter is one of the 15.
    state.global.layers[3].set_name("Fourteen chars\xC3\xA9x");
    EXPECT_EQ(state.global.layers[3].name, "Fourteen chars\xC3\xA9");
    // Nine one-byte characters and seven three-byte ones make 16 characters, so the last
    // three-byte character is dropped.
    state.global.layers[3].set_name("Thirteen \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
    EXPECT_EQ(state.global.layers[3].name, "Thirteen \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
    // reset_layers must notify the listener once and put current_layer back to 0.
    state.current_layer = 9;
    Listener l;
    state.listener = &l;
    reset_layers(state);
    EXPECT_EQ(l.layers, 1);
    EXPECT_EQ(state.current_layer, 0);
    const int colours[24] = {15, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 24; ++i) {
        const layer_record& r = state.global.layers[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.number, i);
        EXPECT_EQ(r.name, "Layer" + std::to_string(i));
        EXPECT_EQ(r.colour, colours[i]) << i;
        EXPECT_EQ(r.on, 1);
        EXPECT_EQ(r.cut_ratio, 1);
    }
    // find_layer ignores case. It returns -1 for a name past the last of the 24 layers and for an
    // empty name.
    EXPECT_EQ(find_layer(state, "layer5"), 5);
    EXPECT_EQ(find_layer(state, "Layer24"), -1);
    EXPECT_EQ(find_layer(state, ""), -1);

    // Background 1 sets layer 0's colour and the default pen to 0; layer 0 otherwise takes 15 from
    // the table above.
    set_background_colour(state, 1);
    EXPECT_EQ(state.global.layers[0].colour, 0);
    EXPECT_EQ(default_pen_colour(state), 0);
    reset_layers(state);  // a new drawing on a light background keeps a visible pen
    EXPECT_EQ(state.global.layers[0].colour, 0);
    // The listener lives on the stack, so it is detached before it goes out of scope.
    state.listener = nullptr;
}

TEST_F(StateTest, LayerQueries) {
    state.global.layers[4].on = 0;
    state.global.layers[4].cut_ratio = 3;
    EXPECT_FALSE(layer_is_on(state, 4));
    // Layers outside the table count as on, with a cut ratio of 1.
    EXPECT_TRUE(layer_is_on(state, -1));
    EXPECT_TRUE(layer_is_on(state, 99));
    EXPECT_EQ(layer_cut_ratio(state, 4), 3);
    EXPECT_EQ(layer_cut_ratio(state, -1), 1);
    object* o = outline({});
    o->data()->set_layer(4);
    // object_cut_ratio reads the ratio of the object's own layer.
    EXPECT_EQ(object_cut_ratio(state, o), 3);
}

TEST_F(StateTest, RecordsAtCreation) {
    // A fresh drawing's marker area holds zero origins and ends, a width of 36, placeholder text
    // for style, fabric and the three notes, and is not shown.
    const MarkerArea& m = drawing.marker_area;
    EXPECT_EQ(m.width, 36.0);
    EXPECT_EQ(m.origin_x, 0.0);
    EXPECT_EQ(m.origin_y, 0.0);
    EXPECT_EQ(m.end_x, 0.0);
    EXPECT_EQ(m.plaid_step_x, 0.0);
    EXPECT_EQ(m.style(), "Style name");
    EXPECT_EQ(m.fabric(), "Fabric name");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.note(i), " ");
    EXPECT_FALSE(m.is_shown());
    // set_fabric cuts an 80-character value to 49.
    drawing.marker_area.set_fabric(std::string(80, 'x'));
    EXPECT_EQ(drawing.marker_area.fabric().size(), 49u);
    EXPECT_NE(state.global.raw_cursor, nullptr);
    EXPECT_NE(state.poly.through, nullptr);
    EXPECT_EQ(state.poly.mode, 1);
    EXPECT_TRUE(get_show_point_names(state));
    EXPECT_FALSE(get_show_vertices(state));
    EXPECT_TRUE(plaid_points_shown(state));
    // Each of these two setters asks for one repaint. set_show_vertices_flag changes the flag
    // without asking for another.
    set_show_vertices(state, true);
    set_show_point_names(state, false);
    EXPECT_EQ(reporter.texts("repaint").size(), 2u);
    set_show_vertices_flag(state, false);
    EXPECT_EQ(reporter.texts("repaint").size(), 2u);
}

TEST_F(StateTest, SettingsWithoutSectionKeepDefaultsAndWriteAllKeys) {
    TestDir dir;
    auto ini = dir.path / "cfg" / "pattern.ini";
    // A missing file keeps every default, for example units 2 and an offset distance of 1 inch.
    load_settings(state, ini);
    EXPECT_EQ(state.settings.units, 2);
    EXPECT_EQ(state.settings.com_page_size_y, 60.0);
    EXPECT_EQ(state.offset_distance.inches, 1.0);
    // With the last argument true, every key is written in this fixed order, with CRLF endings and
    // reals to six decimals.
    ASSERT_TRUE(save_settings(state, ini, true));
    EXPECT_EQ(read_all(ini),
              "[Kes Trune]\r\nPrintFile=,,,\r\nEditArrowMode=1\r\nEditArrowUnit=0\r\nArrowsOn=1\r\n"
              "ArrowAboutLayer=1\r\nPrinterComPort=0\r\nBackGroundColor=0\r\nHPGL2=0\r\nUnits=2\r\n"
              "DimSize=0.500000\r\nDimOffset=3.000000\r\nDimAway=0.500000\r\nDimOvershoot=1.000000\r\n"
              "DimArrowSize=0.700000\r\nTextAngle=0.000000\r\nTextSize=1.000000\r\nComPageSizeX=46.000000\r\n"
              "ComPageSizeY=60.000000\r\nPrinterComPortName=COM1\r\n");
}

TEST_F(StateTest, OddValuesLoadWithoutHarm) {
    TestDir dir;
    auto ini = dir.path / "pattern.ini";
    // The section name matches regardless of case, and Units under [Other] is ignored. Where a
    // value starts with a number, that number is read and range-checked, as 12 from 12abc and 0.25
    // from 0.25in. Values with no leading number, or out of range, keep the default.
    write_ini(ini,
              "[Other]\nUnits=4\n[kes trune]\nUnits=,,,\nArrowsOn=7\nPrinterComPort=9\nArrowAboutLayer=30\n"
              "EditArrowMode=12abc\nHPGL2=abc\nBackGroundColor=1\nDimSize=0.25in\nTextSize=,,,\nDimAway=x\n"
              "ComPageSizeX=99999999999999999999999\n");
    Listener l;
    state.listener = &l;
    load_settings(state, ini);
    const Settings& s = state.settings;
    EXPECT_EQ(s.units, 2);
    EXPECT_EQ(s.arrows_on, 1);
    EXPECT_EQ(s.printer_com_port, 0);
    EXPECT_EQ(s.arrow_about_layer, 1);
    EXPECT_EQ(s.edit_arrow_mode, 1);  // 12 is no arrow mode
    EXPECT_EQ(s.hpgl2, 0);
    // BackGroundColor=1 also sets layer 0's colour to 0, and loading reports arrow display mode 1
    // to the listener.
    EXPECT_EQ(s.background_color, 1);
    EXPECT_EQ(state.global.layers[0].colour, 0);
    EXPECT_EQ(l.arrows, 1);
    EXPECT_EQ(s.dim_size, 0.25);
    EXPECT_EQ(s.text_size, 1.0);
    EXPECT_EQ(s.dim_away, 0.5);  // reads 0, which is no size
    state.listener = nullptr;
}

TEST_F(StateTest, ValuesOutsideTheirRangeKeepTheDefault) {
    TestDir dir;
    auto ini = dir.path / "pattern.ini";
    write_ini(ini,
              "[Kes Trune]\nDimSize=1e308\nDimOffset=nan\nDimAway=-2\nDimOvershoot=1000\nDimArrowSize=1e-300\n"
              "TextAngle=-1e7\nTextSize=inf\nComPageSizeX=-46\nComPageSizeY=10000\n"
              "Units=99999999999999999999\nEditArrowMode=5\nEditArrowUnit=7\nArrowAboutLayer=-1\n"
              "BackGroundColor=4294967296\nHPGL2=1e3\n");
    load_settings(state, ini);
    const Settings& s = state.settings;
    EXPECT_EQ(s.dim_size, 0.5);         // too big
    EXPECT_EQ(s.dim_offset, 0.0);       // not a number reads 0, a length may be 0
    EXPECT_EQ(s.dim_away, 0.5);         // negative size
    EXPECT_EQ(s.dim_overshoot, 1000.0);  // the upper bound itself
    EXPECT_EQ(s.dim_arrow_size, 0.7);  // written as 0.000000, which is no size
    EXPECT_EQ(s.text_angle, 0.0);
    EXPECT_EQ(s.text_size, 1.0);
    EXPECT_EQ(s.com_page_size_x, 46.0);
    EXPECT_EQ(s.com_page_size_y, 10000.0);
    EXPECT_EQ(s.units, 2);  // overflows
    EXPECT_EQ(s.edit_arrow_mode, 1);
    EXPECT_EQ(s.edit_arrow_unit, 7);
    EXPECT_EQ(s.arrow_about_layer, 1);
    EXPECT_EQ(s.background_color, 0);  // beyond an int
    EXPECT_EQ(s.hpgl2, 1);             // the leading integer

    // Saved, loaded and saved again: the same bytes.
    auto first = dir.path / "first.ini", second = dir.path / "second.ini";
    ASSERT_TRUE(save_settings(state, first));
    RecordingReporter r2;
    // A fresh state with its own reporter, so nothing from the first load carries over.
    ProgramState again(r2);
    load_settings(again, first);
    ASSERT_TRUE(save_settings(again, second));
    EXPECT_EQ(read_all(first), read_all(second));
}

TEST_F(StateTest, SettingsRoundTrip) {
    TestDir dir;
    auto ini = dir.path / "pattern.ini";
    // A comment line and a key the program does not know must survive the save.
    write_ini(ini, "; mine\r\n[Kes Trune]\r\nUnits=3\r\nMyKey=kept\r\n");
    load_settings(state, ini);
    // Units 3 switches the offset distance to 1 cm, which is 1 / 2.54 ≈ 0.3937 inches.
    EXPECT_NEAR(state.offset_distance.inches, 0.3937007874, 1e-9);
    EXPECT_EQ(state.offset_distance.cm, 1.0);
    state.settings.printer_com_port = 5;
    state.settings.dim_offset = 2.125;
    state.settings.text_angle = -1.5;
    ASSERT_TRUE(save_settings(state, ini));
    ProfileFile p;
    p.load(ini);
    EXPECT_EQ(p.get("Kes Trune", "MyKey", ""), "kept");
    // The port name is derived from the number, so port 5 is written as LPT2.
    EXPECT_EQ(p.get("Kes Trune", "PrinterComPortName", ""), "LPT2");
    // Without the last argument, save_settings does not write PrintFile.
    EXPECT_FALSE(p.find("Kes Trune", "PrintFile"));

    RecordingReporter r2;
    ProgramState again(r2);
    load_settings(again, ini);
    EXPECT_EQ(again.settings.units, 3);
    EXPECT_EQ(again.settings.printer_com_port, 5);
    EXPECT_EQ(again.settings.dim_offset, 2.125);
    EXPECT_EQ(again.settings.text_angle, -1.5);
}

// A file that is there but cannot be read is never taken for an empty one: nothing of it
// is used, the start says why, and the close leaves every byte as it was.
TEST_F(StateTest, ASettingsFileThatCannotBeReadIsNeverWrittenOver) {
    TestDir dir;
    const std::string mine = "[Kes Trune]\nUnits=4\nComDevice2=/dev/ttyUSB0\nDigitizerDevice=/dev/input/event7\n";
    // The padding puts 5 MiB in another section, past the 4 MB bound.
    const std::string big = mine + "[Other]\nPadding=" + std::string(std::size_t{5} << 20, 'x') + "\n";
    // printf '[Kes Trune]\r\nUnits=4\r\n' | iconv -t utf-16le: no mark, but NUL bytes
    std::string unmarked;
    for (char ch : std::string("[Kes Trune]\r\nUnits=4\r\n")) unmarked += std::string{ch, '\0'};
    struct Case {
        const char* what;
        std::string bytes;
        bool locked;
        const char* reason;
    } cases[] = {
        {"larger than the bound", big, false, "larger than 4 MB"},
        {"UTF-16", std::string("\xFF\xFE[\0K\0", 6), false, "UTF-16"},
        {"UTF-16 without a mark", unmarked, false, "NUL bytes, as UTF-16 does"},
        {"no permission", mine, true, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ini = dir.path / (std::string(c.what) + ".ini");
        write_ini(ini, c.bytes);
        if (c.locked) {
            // Write-only for the owner makes the read fail with permission denied.
            std::filesystem::permissions(ini, std::filesystem::perms::owner_write);
            if (read_file(ini, kSettingsFileBytes)) continue;  // root reads anything
        }
        reporter.events.clear();
        RecordingReporter r;
        ProgramState s(r);
        // Nothing from the file is used, so units stays at the default 2, and one error names the
        // file and the reason.
        load_settings(s, ini);
        EXPECT_EQ(s.settings.units, 2);
        ASSERT_EQ(r.texts("error").size(), 1u);
        EXPECT_EQ(r.texts("error")[0].rfind("The settings could not be read from " + ini.string() + ": ", 0), 0u)
            << r.texts("error")[0];
        EXPECT_NE(r.texts("error")[0].find(c.reason), std::string::npos) << r.texts("error")[0];
        // Even with a changed value, save must refuse and report a second error with the matching
        // prefix.
        s.settings.units = 3;
        EXPECT_FALSE(save_settings(s, ini, true));
        ASSERT_EQ(r.texts("error").size(), 2u);
        EXPECT_EQ(r.texts("error")[1].rfind("The settings could not be saved to " + ini.string() + ": ", 0), 0u)
            << r.texts("error")[1];
        // Read permission is restored so the bytes can be compared with what was written.
        std::filesystem::permissions(ini, std::filesystem::perms::owner_all);
        EXPECT_TRUE(read_all(ini) == c.bytes);
    }
    // Read at start but unreadable by the close: still not written over.
    auto later = dir.path / "later.ini";
    write_ini(later, mine);
    load_settings(state, later);
    EXPECT_EQ(state.settings.units, 4);
    // The file is swapped for one over the bound between load and save. Save refuses even though
    // the load had succeeded, and the large file stays as it was.
    write_ini(later, big);
    EXPECT_FALSE(save_settings(state, later, true));
    EXPECT_TRUE(read_all(later) == big);
    // A file that is missing is no loss: the defaults are written.
    RecordingReporter r;
    ProgramState fresh(r);
    // A missing file reports no error, and save then writes the defaults to it.
    load_settings(fresh, dir.path / "none" / "pattern.ini");
    EXPECT_TRUE(r.texts("error").empty());
    EXPECT_TRUE(save_settings(fresh, dir.path / "none" / "pattern.ini"));
}

// A file read at start but that the close must not write is left byte for byte, and the
// close says why: the user made it read-only (which root's writes would pass over), or
// the settings would come out larger than any start reads.
TEST_F(StateTest, AFileTheCloseMustNotWriteIsLeftAsItIs) {
    TestDir dir;
    const std::string mine = "[Kes Trune]\nUnits=4\nComDevice2=/dev/ttyUSB0\n";  // 47 bytes
    std::string full = "[Kes Trune]\nUnits=4\n;";
    // Prefix, filler and a final newline add up to exactly kSettingsFileBytes, since the filler is
    // the bound minus the prefix minus 1. A file of exactly the bound still loads, but writing
    // every key would take it past the bound.
    full += std::string(kSettingsFileBytes - full.size() - 1, 'x') + "\n";  // exactly the bound
    const struct {
        const char* what;
        std::string bytes;
        std::filesystem::perms mode;
        const char* reason;
    } cases[] = {
        {"mode 444", mine, std::filesystem::perms(0444), "it is read-only, so it is left as it is"},
        // others may write it; its owner said no
        {"mode 466", mine, std::filesystem::perms(0466), "it is read-only, so it is left as it is"},
        {"exactly 4 MB", full, std::filesystem::perms(0644), "they would be larger than 4 MB, so it is left as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ini = dir.path / "pattern.ini";
        std::filesystem::remove(ini);
        write_ini(ini, c.bytes);
        std::filesystem::permissions(ini, c.mode);
        RecordingReporter r;
        ProgramState s(r);
        // Each file loads normally and without an error; only the save is refused.
        load_settings(s, ini);
        EXPECT_EQ(s.settings.units, 4);
        EXPECT_TRUE(r.texts("error").empty()) << "read at start without a word";
        s.settings.units = 3;
        EXPECT_FALSE(save_settings(s, ini, true));
        EXPECT_EQ(r.texts("error"),
                  std::vector<std::string>{"The settings could not be saved to " + ini.string() + ": " + c.reason});
        EXPECT_TRUE(read_all(ini) == c.bytes);
        // Refusing must leave the file's mode untouched as well as its bytes.
        EXPECT_EQ(std::filesystem::status(ini).permissions(), c.mode);
        // Restored so the next case can remove and rewrite the file.
        std::filesystem::permissions(ini, std::filesystem::perms(0644));
    }
    // Made writable again, it is written, its mode kept.
    const auto ini = dir.path / "pattern.ini";
    write_ini(ini, mine);
    // A writable file is written, and its 0600 mode is kept rather than replaced.
    std::filesystem::permissions(ini, std::filesystem::perms(0600));
    EXPECT_TRUE(save_settings(state, ini, true));
    EXPECT_EQ(std::filesystem::status(ini).permissions(), std::filesystem::perms(0600));
}

// Editors mark UTF-8 files; the header behind the mark is the section, and however its
// name is spelt, saving never adds a second one.
TEST_F(StateTest, TheSectionIsFoundHoweverItsHeaderIsWritten) {
    TestDir dir;
    // The variants are: the UTF-8 mark before the header, case and spacing differences, a trailing
    // comment, a note line before the header, a doubled mark, and the section after another
    // section.
    const std::string headers[] = {"\xEF\xBB\xBF[Kes Trune]", "[kes trune]", "  [ KES TRUNE ]\t", "[Kes Trune] ; mine",
                                   "\xEF\xBB\xBF; a note\n[Kes Trune]",
                                   // marked twice, and a marked file pasted after another
                                   "\xEF\xBB\xBF\xEF\xBB\xBF[Kes Trune]", "[Other]\r\nA=1\r\n\xEF\xBB\xBF[Kes Trune]"};
    for (const std::string& h : headers) {
        SCOPED_TRACE(h);
        auto ini = dir.path / "pattern.ini";
        write_ini(ini, h + "\r\nUnits=4\r\nComDevice2=/dev/ttyUSB0\r\n");
        RecordingReporter r;
        ProgramState s(r);
        load_settings(s, ini);
        EXPECT_EQ(s.settings.units, 4);
        ASSERT_TRUE(save_settings(s, ini, true));
        const std::string text = read_all(ini);
        // The first three bytes of the header, the mark where there is one, must stay at the start
        // of the file.
        EXPECT_EQ(text.rfind(h.substr(0, 3), 0), 0u) << "the mark and the first line stay first";
        // Counts lines holding '[' other than the [Other] header; a second [Kes Trune] header
        // would make two.
        std::size_t sections = 0;
        for (const std::string& line : split_lines(text))
            if (line.find('[') != std::string::npos && line.find("Other") == std::string::npos) ++sections;
        EXPECT_EQ(sections, 1u) << text;
        ProfileFile p;
        ASSERT_TRUE(p.load(ini));
        // ComDevice2, which the program does not set, is carried through the save unchanged.
        EXPECT_EQ(p.get(kSettingsSection, "ComDevice2", ""), "/dev/ttyUSB0");
        EXPECT_EQ(p.get(kSettingsSection, "Units", ""), "4");
    }
}

// One rule at both ends: for every key, what a route may keep (keep_setting) is exactly
// what the reader keeps of the file, and what is kept reads back the same next time.
TEST_F(StateTest, EveryKeyKeepsWhatItsReaderKeepsAndReadsItBack) {
    TestDir dir;
    auto ini = dir.path / "pattern.ini";
    // setting_keys lists every key with its range and either an integer or a real member pointer.
    for (const SettingKey& k : setting_keys()) {
        SCOPED_TRACE(k.key);
        const double span = k.hi - k.lo;
        // Each key is tried at both bounds, one past each bound, a point a third into the range,
        // 46000 and 0.
        std::vector<double> tries = {k.lo, k.hi, k.hi + 1, k.lo - 1, std::floor(k.lo + span / 3), 46000, 0};
        if (!k.int_field) {
            // Offsets of 1e-7 to 6e-7 land either side of half a unit in the sixth decimal, where
            // six-decimal text rounds. 1.0000004 also tests a whole unit in from and past the
            // bounds.
            for (double d : {1e-7, 4e-7, 6e-7, 1.0000004}) {
                tries.push_back(k.lo + d);
                tries.push_back(k.hi - d);
                tries.push_back(k.hi + d);
            }
        }
        for (double v : tries) {
            SCOPED_TRACE(v);
            RecordingReporter r;
            ProgramState kept(r);
            // keep_setting reports whether the value was taken, and that must agree with
            // kept_setting_value.
            const bool took = k.int_field ? keep_setting(kept.settings, k.int_field, static_cast<long long>(v))
                                          : keep_setting(kept.settings, k.real_field, v);
            EXPECT_EQ(took, kept_setting_value(k, v).has_value());
            // The value is written with 17 significant digits, so the file holds exactly the
            // double tried.
            write_ini(ini, std::string("[Kes Trune]\n") + k.key + "=" + format_general(v, 17) + "\n");
            // A value no try holds shows whether the reader kept the one in the file.
            ProgramState read(r);
            if (k.int_field) read.settings.*k.int_field = -987654;
            else read.settings.*k.real_field = std::nan("");
            load_settings(read, ini);
            if (k.int_field) {
                EXPECT_EQ(read.settings.*k.int_field != -987654, took);
                if (took) {
                    EXPECT_EQ(read.settings.*k.int_field, kept.settings.*k.int_field);
                }
                continue;
            }
            EXPECT_EQ(!std::isnan(read.settings.*k.real_field), took);
            if (!took) continue;
            EXPECT_EQ(read.settings.*k.real_field, kept.settings.*k.real_field);
            // For reals, the kept value must also survive a save and a reload unchanged.
            ASSERT_TRUE(save_settings(kept, ini));
            ProgramState again(r);
            load_settings(again, ini);
            EXPECT_EQ(again.settings.*k.real_field, kept.settings.*k.real_field) << "the precision it was kept to";
        }
        EXPECT_FALSE(setting_range_text(k).empty());
    }
    // Examples of range text: an exclusive lower bound, and an inclusive one.
    EXPECT_EQ(setting_range_text(setting_key(&Settings::com_page_size_x)), "more than 0 and at most 10000");
    EXPECT_EQ(setting_range_text(setting_key(&Settings::units)), "from 0 to 4");
}

TEST_F(StateTest, UnwritableSettingsFileIsReported) {
    TestDir dir;
    auto blocker = dir.path / "file";
    write_ini(blocker, "x");
    // A regular file stands where the folder should be, so the path cannot be written and exactly
    // one error is reported.
    EXPECT_FALSE(save_settings(state, blocker / "pattern.ini"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("could not be saved"), std::string::npos);
    // Port numbers count from 0: 3 gives COM4, and 4 gives LPT1.
    EXPECT_EQ(printer_port_name(3), "COM4");
    EXPECT_EQ(printer_port_name(4), "LPT1");
}

}  // namespace
}  // namespace kes
