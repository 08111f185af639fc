/*
 * Exercises DigitButtons, the puck button table of kDigitButtonCount entries, each a name and a
 * group, which starts as "None" in kDigitMouse. parse_digit_config reads name-line and group-line
 * pairs and changes the table only when the whole text parses; text() writes it back in the same
 * form. load tries the config folder before the install folder. save writes Digit.cfg only after a
 * load or mark_edited and reports failures to the reporter.
 */
#include "shell/digit_buttons.h"

#include <gtest/gtest.h>

#include "platform/reporting.h"
#include "platform/text_file.h"
#include "test_dir.h"

namespace kes {
namespace {

// Builds n name/group pairs, "Cmd0\n1\nCmd1\n1\n..." by default, all with the same group text; 16
// pairs make a full table.
std::string records(int n, const char* group = "1") {
    std::string out;
    for (int i = 0; i < n; ++i) out += "Cmd" + std::to_string(i) + "\n" + group + "\n";
    return out;
}

TEST(DigitButtons, StartAsNoneInTheMouseGroup) {
    DigitButtons t;
    for (const auto& e : t.entries) {
        EXPECT_EQ(e.name, "None");
        EXPECT_EQ(e.group, kDigitMouse);
    }
    EXPECT_FALSE(t.in_use());
}

TEST(DigitButtons, ParseWholeTablesOnly) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    const Case cases[] = {
        {"sixteen records", records(16), true},
        {"CR LF ends", "Left Button\r\n2\r\n" + records(15), true},
        {"no final line end", records(16).substr(0, records(16).size() - 1), true},
        {"fifteen records", records(15), false},
        {"empty", "", false},
        {"group not a number", "Line\nx\n" + records(15), false},
        {"group out of range", "Line\n7\n" + records(15), false},
        {"a 0xFF byte", "Li\xFFne\n1\n" + records(15), false},
        {"name line missing its group", records(15) + "Line\n", false},
    };
    for (const Case& c : cases) {
        // t[0] is set to "keep" so that a failed parse can be shown to leave the whole table
        // untouched rather than half filled.
        std::array<DigitButtonStruct, kDigitButtonCount> t;
        t[0].name = "keep";
        bool ok = parse_digit_config(c.bytes, t);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (!ok) {
            EXPECT_EQ(t[0].name, "keep") << c.what << ": the table stays as it was";
        }
    }
}

TEST(DigitButtons, LongNamesAreCut) {
    std::array<DigitButtonStruct, kDigitButtonCount> t;
    // A 100-character name is cut to kDigitNameMax, and group 0 is accepted.
    ASSERT_TRUE(parse_digit_config(std::string(100, 'n') + "\n0\n" + records(15), t));
    EXPECT_EQ(t[0].name.size(), kDigitNameMax);
    EXPECT_EQ(t[0].group, 0);
}

TEST(DigitButtons, WhatIsReadWritesBackTheSame) {
    // Found by fuzzing: a name ending in CR (a CR CR LF line end) lost its CR when the table
    // was written and read again; so did a second byte-order mark at the start.
    for (std::string first : {std::string("None\r\r\n2\n"), std::string(78, 'n') + "\rtail\n1\n",
                              std::string("\xEF\xBB\xBF\xEF\xBB\xBFNone\n2\n")}) {
        // Parse, write with text(), then parse again; both tables must match, and the first name
        // must not end in CR after the trip.
        DigitButtons a, b;
        ASSERT_TRUE(parse_digit_config(first + records(15), a.entries));
        ASSERT_TRUE(parse_digit_config(a.text(), b.entries));
        EXPECT_EQ(a.entries, b.entries);
        EXPECT_NE(a.entries[0].name.back(), '\r');
    }
}

// With neither file present, load returns false and the table stays unused. The install copy is
// read when it is the only one; once the config folder has its own copy, that copy is read
// instead.
TEST(DigitButtons, ConfigFolderFirstThenInstallFolder) {
    TestDir config, install;
    DigitButtons t;
    EXPECT_FALSE(t.load(config.path, install.path));
    EXPECT_FALSE(t.in_use());
    ASSERT_TRUE(write_file_atomic(install.path / "Digit.cfg", records(16, "3")));
    EXPECT_TRUE(t.load(config.path, install.path));
    EXPECT_EQ(t.entries[5].name, "Cmd5");
    EXPECT_EQ(t.entries[5].group, 3);
    ASSERT_TRUE(write_file_atomic(config.path / "Digit.cfg", records(16, "0")));
    EXPECT_TRUE(t.load(config.path, install.path));
    EXPECT_EQ(t.entries[5].group, 0) << "the user's own table wins";
}

TEST(DigitButtons, SavedOnlyWhenReadOrEdited) {
    TestDir config;
    RecordingReporter r;
    DigitButtons t;
    // An untouched table counts as saved, returning true, though no file is written.
    EXPECT_TRUE(t.save(config.path, r));
    EXPECT_FALSE(std::filesystem::exists(config.path / "Digit.cfg")) << "a run without a tablet writes nothing";
    t.entries[3] = {"Line", kDigitFunction};
    t.entries[15] = {"Snap EndPoint", kDigitShortCut};
    t.mark_edited();
    ASSERT_TRUE(t.save(config.path, r));
    auto bytes = read_file(config.path / "Digit.cfg", kSettingsFileBytes);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find('\r'), std::string::npos) << "line feeds only";
    // Entries 0 and 1 were never edited and come out as "None" with group 2, each line ending in a
    // single line feed.
    EXPECT_EQ(bytes->substr(0, 14), "None\n2\nNone\n2\n");
    DigitButtons back;
    ASSERT_TRUE(back.load_file(config.path / "Digit.cfg"));
    EXPECT_EQ(back.entries, t.entries);
}

// A regular file stands where a folder is needed, so "file/sub" cannot be written. save returns
// false and reports exactly one error.
TEST(DigitButtons, AFailedWriteSaysSo) {
    TestDir dir;
    RecordingReporter r;
    DigitButtons t;
    t.mark_edited();
    std::filesystem::path blocked = dir.path / "file";
    ASSERT_TRUE(write_file_atomic(blocked, "x"));
    EXPECT_FALSE(t.save(blocked / "sub", r));
    EXPECT_EQ(r.texts("error").size(), 1u);
}

// The puck table is a settings file too: one the user made read-only is left.
TEST(DigitButtons, AReadOnlyTableIsLeftAsItIs) {
    TestDir config;
    const auto file = config.path / "Digit.cfg";
    ASSERT_TRUE(write_file_atomic(file, records(16)));
    // Mode 0444 makes the file read-only. After a load and an edit, save refuses with the exact
    // message below and the bytes stay as written.
    std::filesystem::permissions(file, std::filesystem::perms(0444));
    DigitButtons t;
    ASSERT_TRUE(t.load(config.path, {}));
    t.entries[0] = {"Line", kDigitFunction};
    RecordingReporter r;
    EXPECT_FALSE(t.save(config.path, r));
    EXPECT_EQ(r.texts("error"), std::vector<std::string>{"Cannot write the puck button table " + file.string() +
                                                         ": it is read-only, so it is left as it is"});
    EXPECT_EQ(read_file(file, kSettingsFileBytes), records(16));
}

}  // namespace
}  // namespace kes
