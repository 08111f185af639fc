#include "model/names.h"

#include <gtest/gtest.h>

#include "platform/reporting.h"

namespace kes {
namespace {

TEST(Names, SetNameRules) {
    struct Case {
        const char* start;
        std::string text;
        const char* stored;
        bool refused;
    } cases[] = {
        {"Old", "No_name", "", false},
        {"Old", "", "", false},
        {"Old", "no_name", "no_name", false},  // the comparison keeps case
        {"Old", "1abc", "Old", true},
        {"Old", "_x", "Old", true},
        {"", "Front piece (A)", "FrontpieceA", false},
        {"", "a_b.c?d", "a_b.c?d", false},
        {"", "A`~@#$&\\|{}:\"", "A`~@#$&\\|{}:\"", false},
        {"", "Cut;one!two,+-<>'/*%^=()[]\t\r\nx", "Cutonetwox", false},
        {"", std::string("Ab\xC3\xA9z"), "Abz", false},
        {"Old", std::string("\xC3\xA9t"), "Old", true},
    };
    for (const Case& c : cases) {
        RecordingReporter r;
        NameType n;
        n.set_name(c.start, r);
        n.set_name(c.text, r);
        EXPECT_EQ(n.name(), c.stored) << c.text;
        EXPECT_EQ(r.has("prompt", " # Name must begin with a letter #"), c.refused) << c.text;
        EXPECT_EQ(n.get_name(), *c.stored ? std::string(c.stored) : std::string("No_name"));
    }
}

TEST(Names, TextCharsAndBoundedCopy) {
    for (char c : std::string("aZ09 `~!@#$%^&*()-_=+\\|[]{};:'\",<.>/?")) EXPECT_TRUE(is_text_char(c)) << c;
    for (char c : std::string("\t\r\n\x7f\x01")) EXPECT_FALSE(is_text_char(c));
    EXPECT_FALSE(is_text_char(static_cast<char>(0xE9)));
    EXPECT_EQ(copy_bounded("abcdef", 4), "abc");
    EXPECT_EQ(copy_bounded("ab", 10), "ab");
    EXPECT_EQ(copy_bounded("ab", 1), "");
}

TEST(Flags, SelectModes) {
    struct Case {
        unsigned mode;
        unsigned flags;
    } cases[] = {{0, 0x03}, {1, 0x09}, {2, 0x11}, {0x24, 0x46}, {4, 0x07}, {0x10, 0x23}, {0x13, 0x31}};
    for (const Case& c : cases) {
        DrawFlags f;
        f.set(0x7F | 0x80);
        f.select(c.mode);
        EXPECT_EQ(f.flags(), c.flags | 0x80) << c.mode;  // non-selection bits stay
    }
    DrawFlags f;
    f.set(0x3FF);
    f.unselect();
    EXPECT_EQ(f.flags(), 0x380);
    EXPECT_EQ(f.test(0x180), 0x180);
}

}  // namespace
}  // namespace kes
