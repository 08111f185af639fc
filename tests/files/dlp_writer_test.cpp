/*
 * Checks what write_dlp_file produces for outlines built in memory, comparing the output with
 * stored golden files. It also checks what writing leaves in the drawing: unnamed points get
 * names, a closed outline is reordered around its start point, and clashing names are changed.
 * Each test builds objects with outline, writes through expect_golden, then reads point names and
 * kinds back through chain.
 */
#include "files/dlp_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "test_dir.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

class DlpWriterTest : public ::testing::Test {
protected:
    RecordingReporter r;
    ProgramState state{r};
    Drawing d{state};
    TestDir dir;

    // Each tuple is x, y, point kind and name. A null name leaves the point unnamed, just as a
    // null object name leaves the object unnamed.
    object* outline(const char* name, std::initializer_list<std::tuple<double, double, char, const char*>> pts) {
        object* o = append_new_object(d, kClassOutline);
        if (name) o->data()->set_name(name, r);
        for (auto [x, y, k, n] : pts) {
            point* p = add_point(o, x, y, k);
            if (n) p->data->set_name(n, r);
        }
        return o;
    }
    // Lists each point as "name:kind " with a trailing blank, so every chain string ends in a
    // blank.
    static std::string chain(const object* o) {
        std::string s;
        for (const point* p = o->first_point(); p; p = p->next) s += p->data->get_name() + ":" + p->kind() + " ";
        return s;
    }
    // The file against tests/data/dlp/<name>; KES_UPDATE_GOLDEN=1 rewrites it.
    void expect_golden(const char* name) {
        const fs::path out = dir.path / "out.dlp";
        ASSERT_TRUE(write_dlp_file(d, out));
        // Read back with kSettingsFileBytes as the size limit, the same limit used for the golden.
        const std::string got = *read_file(out, kSettingsFileBytes);
        const fs::path golden = fs::path(KES_TEST_DATA) / "dlp" / name;
        // With KES_UPDATE_GOLDEN set, the golden is overwritten with this output before it is
        // read, so the comparison below matches by construction.
        if (std::getenv("KES_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << got;
        std::optional<std::string> want = read_file(golden, kSettingsFileBytes);
        ASSERT_TRUE(want) << golden;
        EXPECT_EQ(got, *want) << name;
    }
};

// Writing names the unnamed points in place: the three become P0, P1 and No_name, as chain shows
// after the write.
TEST_F(DlpWriterTest, ThreeUnnamedPoints) {
    object* o = outline("Piece", {{1, 2, 'L', nullptr}, {4, 2, 'L', nullptr}, {4, 6, 'L', nullptr}});
    expect_golden("three_unnamed.dlp");
    EXPECT_EQ(chain(o), "P0:L P1:L No_name:L ");
}

TEST_F(DlpWriterTest, StartFollowedByEndIsReversed) {
    object* o = outline("Front", {{0, 0, 'L', "A"}, {1, 0, 'L', "Start"}, {1, 1, 'L', "end"}, {0, 1, 'L', "B"}});
    expect_golden("start_end.dlp");
    // A closed outline is rotated in the drawing.
    EXPECT_EQ(chain(o), "Start:L A:L B:L end:L ");
}

TEST_F(DlpWriterTest, OpenOutlineWithAMidChainStartKeepsItsShape) {
    object* o = outline("Yoke", {{0, 0, 'L', "A"}, {2, 0, 'X', "start"}, {3, 1, 'C', "K"}, {4, 0, 'O', "C"}});
    expect_golden("open_mid_start.dlp");
    EXPECT_EQ(chain(o), "A:L start:X K:C C:O ");
}

// After writing, the first object's A is renamed P1 while the second object keeps a and P0, as the
// expected chains show.
TEST_F(DlpWriterTest, DuplicateNames) {
    outline("One", {{0, 0, 'L', "A"}, {1, 0, 'O', "B"}});
    outline("Two", {{5, 5, 'L', "a"}, {6, 5, 'O', "P0"}});
    expect_golden("duplicates.dlp");
    EXPECT_EQ(chain(d.first_object), "P1:L B:O ");
    EXPECT_EQ(chain(d.first_object->next()), "a:L P0:O ");
}

TEST_F(DlpWriterTest, OpenFailureIsReported) {
    outline("One", {{0, 0, 'L', "A"}});
    // The parent directory does not exist, so the open fails and nothing is written.
    EXPECT_FALSE(write_dlp_file(d, dir.path / "missing" / "x.dlp"));
    // rfind with position 0 finds the text only at the start, so the last event must begin with
    // the error.
    EXPECT_EQ(r.events.back().text.rfind("Error: can't open file", 0), 0u);
}

}  // namespace
}  // namespace kes
