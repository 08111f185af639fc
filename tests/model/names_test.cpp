/*
 * Tests three small helpers. NameType applies its naming rules and reports refusals through a
 * RecordingReporter. is_text_char and copy_bounded sort and cut text. DrawFlags maps a selection
 * mode to bits while keeping the bits outside the selection.
 */
#include "model/names.h"

#include <gtest/gtest.h>

#include "platform/reporting.h"

namespace kes {
namespace {

// Each case first sets a starting name and then the text under test, so a refused text shows as
// the starting name surviving. Digits and underscores may not lead. "No_name" is stored as empty,
// but "no_name" is kept as given. Spaces and some punctuation are dropped while the rest are kept.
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
        // Windows-1252 letters, in UTF-8, are letters; other bytes of 128 and above go.
        {"", "Ab\xC3\xA9z", "Ab\xC3\xA9z", false},
        {"Old", "\xC3\xA9t", "\xC3\xA9t", false},
        {"", "R\xC3\xBC" "ckenteil", "R\xC3\xBC" "ckenteil", false},
        {"", "\xC3\x84rmel", "\xC3\x84rmel", false},
        {"", "\xC5\x92uvre \xC5\xA1\xC5\xBE\xC5\xB8\xC3\x9F\xC3\xBF\xC2\xAA\xC2\xB5\xC2\xBA\xC6\x92",
         "\xC5\x92uvre\xC5\xA1\xC5\xBE\xC5\xB8\xC3\x9F\xC3\xBF\xC2\xAA\xC2\xB5\xC2\xBA\xC6\x92", false},
        {"", "A\xE2\x82\xAC" "b\xC3\x97" "c\xC3\xB7" "d\xC2\xA7" "e\xE9" "f\xC3", "Abcdef", false},
        {"Old", "\xE2\x82\xAC" "uro", "Old", true},
        {"Old", "\xC3\x97x", "Old", true},
        {"Old", "\xC3", "Old", true},
        {"Old", "\xE9t", "Old", true},
    };
    for (const Case& c : cases) {
        RecordingReporter r;
        NameType n;
        n.set_name(c.start, r);
        n.set_name(c.text, r);
        EXPECT_EQ(n.name(), c.stored) << c.text;
        // Only refused texts record the prompt. Accepted texts that lose characters, such as
        // "Front piece (A)", record nothing.
        EXPECT_EQ(r.has("prompt", " # Name must begin with a letter #"), c.refused) << c.text;
        // get_name reads an empty stored name back as "No_name", so setting "No_name" and setting
        // "" look the same to a caller.
        EXPECT_EQ(n.get_name(), *c.stored ? std::string(c.stored) : std::string("No_name"));
    }
}

// copy_bounded keeps at most bound minus one characters: a bound of 4 gives "abc", and a bound of
// 1 gives "".
TEST(Names, TextCharsAndBoundedCopy) {
    for (char c : std::string("aZ09 `~!@#$%^&*()-_=+\\|[]{};:'\",<.>/?")) EXPECT_TRUE(is_text_char(c)) << c;
    for (char c : std::string("\t\r\n\x7f\x01")) EXPECT_FALSE(is_text_char(c));
    EXPECT_FALSE(is_text_char(static_cast<char>(0xE9)));
    EXPECT_EQ(copy_bounded("abcdef", 4), "abc");
    EXPECT_EQ(copy_bounded("ab", 10), "ab");
    EXPECT_EQ(copy_bounded("ab", 1), "");
}

// Every case starts from all seven low bits plus 0x80, so each expected value shows exactly which
// low bits select keeps for that mode. The 0x80 bit must survive every mode.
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
    // unselect on 0x3FF leaves 0x380: the seven low bits clear, and the bits from 0x80 to 0x200
    // stay. test returns the masked bits that are set.
    f.set(0x3FF);
    f.unselect();
    EXPECT_EQ(f.flags(), 0x380);
    EXPECT_EQ(f.test(0x180), 0x180);
}

}  // namespace
}  // namespace kes
