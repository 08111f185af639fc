/*
 * Tests the file-dialog helpers: parse_file_filter splits a "description|patterns|…" string into
 * entries whose patterns are split on ';', matches_file_filter tests a whole name against any of
 * an entry's wildcard patterns without regard to case, and with_default_extension appends an
 * extension only to names that lack one.
 */
#include "platform/file_dialog.h"

#include <gtest/gtest.h>

namespace kes {
namespace {

TEST(FileFilter, PairsPatternsAndMatching) {
    auto f = parse_file_filter("Font File (*.chr)|*.CHR|Drawings|*.kes;*.bak|All (*.*)|*.*");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].description, "Font File (*.chr)");
    EXPECT_EQ(f[0].patterns, std::vector<std::string>{"*.CHR"});
    EXPECT_EQ(f[1].patterns, (std::vector<std::string>{"*.kes", "*.bak"}));
    struct Case {
        int filter;
        const char* name;
        bool match;
    };
    const Case cases[] = {{0, "LITTLE.CHR", true}, {0, "little.chr", true}, {0, "little.chrx", false},
                          {1, "Coat.BAK", true},   {1, "coat.dxf", false},  {2, "anything", true}};
    for (auto c : cases) EXPECT_EQ(matches_file_filter(f[static_cast<size_t>(c.filter)], c.name), c.match) << c.name;
    // An empty string gives no entries, and a description without patterns gets "*".
    EXPECT_TRUE(parse_file_filter("").empty());
    EXPECT_EQ(parse_file_filter("Lonely").at(0).patterns, std::vector<std::string>{"*"});
}

TEST(FileFilter, StarsAndQuestionMarks) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.KES", "shirt.kes", true}, {"*.KES", "shirt.kes.bak", false}, {"s*t.*", "shirt.kes", true},
        {"?hirt*", "shirt", true},    {"?hirt*", "hirt", false},         {"**a**", "xay", true},
        {"a*b*c", "abxbxc", true},    {"a*b*c", "abxbx", false},         {"*", "", true},
        {"*?", "", false},            {"*a", "bab", false},              {"*ab", "aab", true},
    };
    for (const Case& c : cases) {
        FileFilter f{"x", {c.pattern}};
        EXPECT_EQ(matches_file_filter(f, c.name), c.match) << c.pattern << " " << c.name;
    }
    // Many stars against a long name that almost matches: once exponential, now at once.
    std::string many;
    for (int i = 0; i < 30; ++i) many += "*a";
    many += "*b";  // 62 characters
    FileFilter hard{"x", {many}};
    // 200 a's with no 'b' can only fail after every star has been tried against every split.
    EXPECT_FALSE(matches_file_filter(hard, std::string(200, 'a')));
    EXPECT_TRUE(matches_file_filter(hard, std::string(200, 'a') + "b"));
}

TEST(FileFilter, DefaultExtension) {
    EXPECT_EQ(with_default_extension("/tmp/coat", "kes"), "/tmp/coat.kes");
    // The existing ".DXF" is kept whatever its case, and an empty default leaves the name alone.
    EXPECT_EQ(with_default_extension("/tmp/coat.DXF", "kes"), "/tmp/coat.DXF");
    EXPECT_EQ(with_default_extension("/tmp/coat", ""), "/tmp/coat");
}

}  // namespace
}  // namespace kes
