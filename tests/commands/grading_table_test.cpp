/*
 * Unit tests for the grading-table reader, the line scanner, the arrow writer and the save and
 * load helpers below the grade table commands. parse_grade_table runs over a table of texts, each
 * giving the expected result, description, records and an optional prompt. records_of flattens the
 * records to "name:dx,dy,size|" so that a whole table compares as one string. The save tests give
 * save_grade_text a replacement writer to act out a refused create or a disk that fills. They
 * check that the target changes only when the write completes or the user keeps the partial file.
 */
#include "commands/grading_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/point.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "tests/support/test_dir.h"

namespace kes {
namespace {

// %g prints the shortest form, so 0.125 stays 0.125 and whole values such as 1 lose their
// decimals.
std::string records_of(const GradeTable& t) {
    std::string out;
    for (const Grading& g : t.records) out += strprintf("%s:%g,%g,%d|", g.name.c_str(), g.dx, g.dy, g.size);
    return out;
}

TEST(GradingTable, ReaderCases) {
    // Only 39 characters of a description are kept; of these 45, the 6 left over become the first
    // arrow name, "dddddd", as a case below expects.
    const std::string long_desc(45, 'd');
    const std::string long_name = "N" + std::string(50, 'n');
    // Exactly 40 characters, one more than the 39 kept for a name.
    const std::string first40 = "FrontBodiceLeftSideSeamGradingPoint_1234";
    // Cut in 39-character pieces, its third piece would start with a number.
    const std::string first100 = std::string(78, 'W') + "2" + std::string(21, 'w');
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::string description;
        std::string records;
        const char* prompt;  // a prompt line it must show, or null
    };
    // In the mixed case, "0.5" keeps dy -0.0625 and size 5 from the line before, the blank line
    // repeats the last record, and "1 2" gives size 0. Sizes 24 and -5 are dropped, and only the
    // first bad line is named in a prompt. An overflowing value adds no record, yet the result
    // stays 1.
    const Case cases[] = {
        {"header only", "Kestrune Grading Table\n", 1, "Invalid size table", "", nullptr},
        {"two lines", "Kestrune Grading Table extra words\r\nShirt\r\n", 1, "Shirt", "", nullptr},
        {"byte-order mark", "\xEF\xBB\xBFKestrune Grading Table\r\nShirt\r\n", 1, "Shirt", "", nullptr},
        {"lower-case header", "Kestrune grading table\nx\n", 0, "", "", "Error: Unrecognized file type."},
        {"short header", "Kestrune Grading\n", 0, "", "", "Load error, couldn't understand: Kestrune Grading"},
        {"empty file", "", 0, "", "", nullptr},
        {"0/1/2/3 values and a blank line",
         "Kestrune Grading Table\nD\nWaist\n0.125 0 0\n0.25 -0.0625 5\n0.5\n\n1 2\nHip\n0 0 0\n", 1, "D",
         "Waist:0.125,0,0|Waist:0.25,-0.0625,5|Waist:0.5,-0.0625,5|Waist:0.5,-0.0625,5|Waist:1,2,0|Hip:0,0,0|",
         nullptr},
        {"CR LF", "Kestrune Grading Table\r\nD\r\nA\r\n1 2 0\r\n3 4 7\r\n", 1, "D", "A:1,2,0|A:3,4,7|", nullptr},
        {"long description spills into the first name",
         "Kestrune Grading Table\n" + long_desc + "\n1 1 0\n", 1, std::string(39, 'd'), "dddddd:1,1,0|", nullptr},
        {"description of exactly 39 characters", "Kestrune Grading Table\n" + std::string(39, 'e') + "\r\nA\n1 1 0\n", 1,
         std::string(39, 'e'), "A:1,1,0|", nullptr},
        {"first name of 40 characters is cut",
         "Kestrune Grading Table\nD\n" + first40 + "\n0 0 0\n0.5 0 3\nB\n1 1 0\n", 1, "D",
         first40.substr(0, 39) + ":0,0,0|" + first40.substr(0, 39) + ":0.5,0,3|B:1,1,0|", nullptr},
        {"first name of 100 characters is cut", "Kestrune Grading Table\r\nD\r\n" + first100 + "\r\n1 1 0\r\n", 1, "D",
         first100.substr(0, 39) + ":1,1,0|", nullptr},
        {"long name is cut", "Kestrune Grading Table\nD\nX\n" + long_name + "\n1 1 0\n", 1, "D",
         long_name.substr(0, 39) + ":1,1,0|", nullptr},
        {"second arrow without size 0", "Kestrune Grading Table\nD\nA\n0 0 0\nB\n1 1 3\n", 1, "D", "A:0,0,0|B:1,1,3|",
         nullptr},
        {"names that look like infinities", "Kestrune Grading Table\nD\nInfo\n1 0 0\nnan\n2 0 0\nInfinity\n3 0 0\n", 1,
         "D", "Info:1,0,0|nan:2,0,0|Infinity:3,0,0|", nullptr},
        {"hex is not a number", "Kestrune Grading Table\nD\nA\n0x10 1 0\n", 1, "D", "A:0,0,0|", nullptr},
        {"size out of range", "Kestrune Grading Table\nD\nA\n1 1 0\n2 2 24\n3 3 -5\n4\n", 1, "D", "A:1,1,0|A:4,1,0|",
         "Load error, couldn't understand: 2 2 24"},
        {"overflowing value", "Kestrune Grading Table\nD\nA\n1e999 1 3\n", 1, "D", "",
         "Load error, couldn't understand: 1e999 1 3"},
    };
    // A fresh reporter and table for each case keep one case's prompts and records out of the
    // next.
    for (const Case& c : cases) {
        RecordingReporter r;
        GradeTable t;
        EXPECT_EQ(parse_grade_table(t, c.text, r), c.result) << c.what;
        EXPECT_EQ(t.description, c.description) << c.what;
        EXPECT_EQ(records_of(t), c.records) << c.what;
        if (c.prompt) {
            EXPECT_TRUE(r.has("prompt", c.prompt)) << c.what;
        }
        // Every read that returns 0, the empty file included, also shows the general load warning.
        if (c.result == 0) {
            EXPECT_TRUE(r.has("message", "Warning: File load error.")) << c.what;
        }
    }
}

TEST(GradingTable, StrictScanner) {
    struct Case {
        const char* line;
        int count;
        double dx, dy;
        int size;
    };
    // count is -1 for a blank or whitespace-only line and is otherwise the number of leading
    // fields that parse. Scanning stops at the first bad token, so "inf" ends it after one field
    // and "1e 2 3" gives only dx 1. A size of 3.9 is cut to 3.
    const Case cases[] = {
        {"", -1, 0, 0, 0},          {"   \t", -1, 0, 0, 0},      {"Info 1 2", 0, 0, 0, 0},
        {"-.5", 1, -0.5, 0, 0},     {"1e2 3", 2, 100, 3, 0},    {"+1 -2 +7 junk", 3, 1, -2, 7},
        {"1.5 2.5 3.9", 3, 1.5, 2.5, 3}, {"1 inf 3", 1, 1, 0, 0}, {"1 2 x", 2, 1, 2, 0},
        {"1e 2 3", 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        ScannedLine v = scan_size_line(c.line);
        EXPECT_EQ(v.count, c.count) << c.line;
        // Fields past count are left out of the comparison, since the scanner need not set them.
        EXPECT_EQ(v.count >= 1 ? v.dx : 0.0, c.dx) << c.line;
        EXPECT_EQ(v.count >= 2 ? v.dy : 0.0, c.dy) << c.line;
        EXPECT_EQ(v.count >= 3 ? v.size : 0, c.size) << c.line;
    }
}

// Sizes set in the order 10, 0, 5 are written as 0, 5, 10, and 1.0625 is written as 1.06. This
// text uses LF; the file that save_grade_text writes ends each line with CR LF.
TEST(GradingTable, WriterListsSizesInOrderAtThreeDigits) {
    RecordingReporter r;
    arrow_point a;
    a.set_name("Waist", r);
    a.set(10, 1.0625, 0);
    a.set(0, 0.125, 0);
    a.set(5, 0.25, -0.0625);
    std::string out;
    append_grade_arrow(out, a);
    EXPECT_EQ(out, "Waist\n0.125 0 0\n0.25 -0.0625 5\n1.06 0 10\n");

    arrow_point unnamed;  // no entries at all: a size-0 line of zeros
    out.clear();
    append_grade_arrow(out, unnamed);
    EXPECT_EQ(out, "No_name\n0 0 0\n");
}

TEST(GradingTable, LongFirstNameSurvivesSaveAndRead) {
    TestDir dir;
    // The 100-character name ends in a digit, and after cutting to 39 the reader must still take
    // the following line as numbers rather than as more name.
    for (const std::string& name : {std::string("FrontBodiceLeftSideSeamGradingPoint_1234"), std::string(99, 'L') + "7"}) {
        RecordingReporter r;
        arrow_point first, second;
        first.set_name(name, r);
        first.set(0, 0.25, 0);
        first.set(4, 0.5, 0.125);
        second.set_name("Hem", r);
        second.set(0, 1, 2);
        std::string text = grade_table_head("Shirt");
        append_grade_arrow(text, first);
        append_grade_arrow(text, second);
        const auto file = dir.path / "long.grd";
        ASSERT_EQ(save_grade_text(r, file, text), 1) << name;
        GradeTable t;
        ASSERT_EQ(load_grade_table(t, file, r), 1) << name;
        const std::string cut = name.substr(0, 39);
        EXPECT_EQ(records_of(t), cut + ":0.25,0,0|" + cut + ":0.5,0.125,4|Hem:1,2,0|") << name;
    }
}

// A missing file returns 0, reports the full path and adds no record.
TEST(GradingTable, LoadReportsAMissingFile) {
    TestDir dir;
    RecordingReporter r;
    GradeTable t;
    EXPECT_EQ(load_grade_table(t, dir.path / "none.grd", r), 0);
    EXPECT_TRUE(r.has("message", "Error -- can't open file " + (dir.path / "none.grd").string()));
}

// A FIFO would block and /dev/zero never ends: both are refused before a byte is read.
TEST(GradingTable, LoadRefusesAnythingButARegularFileAtOnce) {
    TestDir dir;
    const auto fifo = dir.path / "pipe.grd", zero = dir.path / "zero.grd", folder = dir.path / "folder.grd";
    // POSIX-only setup: a named pipe, a symlink to an endless device and a directory, each given a
    // .grd name.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directory(folder);
    for (const auto& file : {fifo, zero, folder}) {
        RecordingReporter r;
        GradeTable t;
        EXPECT_EQ(load_grade_table(t, file, r), 0) << file;
        EXPECT_TRUE(r.has("message", "Error -- can't open file " + file.string())) << file;
        EXPECT_TRUE(t.records.empty()) << file;
    }
}

// save_grade_text returns 1 for a complete write, 2 when the write fails part way and 0 when the
// file cannot be created.
TEST(GradingTable, SavingReplacesOnlyWithACompleteFile) {
    TestDir dir;
    const auto target = dir.path / "t.grd";
    const std::string text = grade_table_head("D") + "A\n1 2 0\n";
    {
        RecordingReporter r;
        EXPECT_EQ(save_grade_text(r, target, text), 1);
        EXPECT_EQ(*read_file(target, kSettingsFileBytes), "Kestrune Grading Table\r\nD\r\nA\r\n1 2 0\r\n");
        EXPECT_TRUE(r.has("prompt", "Data saved in file " + target.string() + " "));
        RecordingReporter rr;
        GradeTable t;
        EXPECT_EQ(load_grade_table(t, target, rr), 1);
        EXPECT_EQ(records_of(t), "A:1,2,0|");
    }
    // A disk that fills half-way: the partial text goes to the temporary only.
    auto half = [](const std::filesystem::path& p, std::string_view bytes) {
        write_file_atomic(p, bytes.substr(0, bytes.size() / 2));
        return GradeWrite::write_failed;
    };
    // Counts the directory's entries, so a temporary or backup file left behind shows up as an
    // extra file.
    auto files_in = [&] {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path)) (void)e, ++n;
        return n;
    };
    const std::string good = *read_file(target, kSettingsFileBytes);
    {
        RecordingReporter r;
        r.yes_no_answers = {false};
        // Answering No keeps the good target, and the count of 1 shows that the half-written
        // temporary was removed.
        EXPECT_EQ(save_grade_text(r, target, text + "B\n3 4 0\n", half), 2);
        EXPECT_TRUE(r.has("ask", "Error on save--disk possibly full.  Keep file anyway? "));
        EXPECT_EQ(*read_file(target, kSettingsFileBytes), good);
        EXPECT_EQ(files_in(), 1);
    }
    {
        RecordingReporter r;
        r.yes_no_answers = {true};
        // Answering Yes keeps the partial text in the target and moves the old contents to t.bak,
        // so two files remain; the size check shows that the target holds only part of the longer
        // text.
        EXPECT_EQ(save_grade_text(r, target, text + "B\n3 4 0\n", half), 2);
        EXPECT_EQ(*read_file(dir.path / "t.bak", kSettingsFileBytes), good);
        EXPECT_LT(read_file(target, kSettingsFileBytes)->size(), good.size() + 10);
        EXPECT_EQ(files_in(), 2);
    }
    {
        RecordingReporter r;
        auto refuse = [](const std::filesystem::path&, std::string_view) { return GradeWrite::cannot_create; };
        EXPECT_EQ(save_grade_text(r, dir.path / "u.grd", text, refuse), 0);
        EXPECT_TRUE(r.has("message", "Can't write to file"));
    }
}

}  // namespace
}  // namespace kes
