#include "platform/profile.h"

#include <gtest/gtest.h>

#include "platform/text_file.h"
#include "test_dir.h"

namespace kes {
namespace {

const char* kIni =
    "; settings\r\n"
    "[Other]\r\n"
    "Units=9\r\n"
    "\r\n"
    "[Kes Trune]\r\n"
    "  Units =  3  \r\n"
    "DimSize=0.5\r\n"
    "Quoted=\"a b\"\r\n"
    "\r\n"
    "[Last]\n"
    "x=1\n";

TEST(Profile, ReadsIgnoringCaseAndBlanks) {
    ProfileFile p;
    p.load_text(kIni);
    struct {
        const char *section, *key, *expect;
    } cases[] = {
        {"Kes Trune", "Units", "3"},   {"KES TRUNE", "units", "3"}, {"kes trune", "DIMSIZE", "0.5"},
        {"Other", "Units", "9"},       {"Kes Trune", "Quoted", "a b"}, {"Kes Trune", "Missing", "def"},
        {"Nowhere", "Units", "def"},   {"last", "X", "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(p.get(c.section, c.key, "def"), c.expect) << c.section << "/" << c.key;
}

// A byte-order mark, as Windows editors leave one, is no part of the first line.
TEST(Profile, AByteOrderMarkIsPassedOver) {
    ProfileFile p;
    p.load_text("\xEF\xBB\xBF[Kes Trune]\r\nUnits=3\r\n");
    EXPECT_EQ(p.get("Kes Trune", "Units", "def"), "3");
}

TEST(Profile, WritesKeepEverythingElse) {
    ProfileFile p;
    p.load_text(kIni);
    p.set("kes trune", "UNITS", "4");          // existing key keeps its spelling and place
    p.set("Kes Trune", "PrintFile", ",,,");    // new key at the end of its section
    p.set("New Section", "A", "1");            // new section at the end of the file
    p.remove("Last", "x");
    EXPECT_EQ(p.text(),
              "; settings\r\n"
              "[Other]\r\n"
              "Units=9\r\n"
              "\r\n"
              "[Kes Trune]\r\n"
              "Units=4\r\n"
              "DimSize=0.5\r\n"
              "Quoted=\"a b\"\r\n"
              "PrintFile=,,,\r\n"
              "\r\n"
              "[Last]\r\n"
              "[New Section]\r\n"
              "A=1\r\n");
}

TEST(Profile, SaveAndLoadRoundTrip) {
    TestDir dir;
    auto file = dir.path / "sub" / "pattern.ini";
    ProfileFile p;
    EXPECT_FALSE(p.load(file));  // missing: empty profile
    p.set("Kes Trune", "Units", "2");
    ASSERT_TRUE(p.save(file));
    ProfileFile q;
    ASSERT_TRUE(q.load(file));
    EXPECT_EQ(q.get("Kes Trune", "Units", ""), "2");
}

// What a start reads, a save may write, and nothing larger: the bound is the same at both
// ends, to the byte.
TEST(Profile, ASettingsFileIsNeverWrittenLargerThanAStartReads) {
    TestDir dir;
    auto file = dir.path / "pattern.ini";
    const std::string at_bound(kSettingsFileBytes, 'x');
    std::string error;
    ASSERT_TRUE(write_settings_file(file, at_bound, &error)) << error;
    EXPECT_TRUE(read_file(file, kSettingsFileBytes));
    EXPECT_FALSE(write_settings_file(file, at_bound + "x", &error));
    EXPECT_EQ(error, "they would be larger than 4 MB, so it is left as it is");
    EXPECT_EQ(read_file(file, kSettingsFileBytes)->size(), kSettingsFileBytes);
}

}  // namespace
}  // namespace kes
