/*
 * Drives the SaveGradeTable and ReadGradeTable commands through the command fixture. Arrows are
 * built on one square outline, saved to a grading file, and read back by picking points on a
 * second square. Each file, description and yes/no answer is queued on the reporter before the
 * command that asks for it is started. The checks cover the saved CR LF text, the prompts,
 * replacing or skipping an arrow already on a point, a single Undo for all arrows placed, and
 * saving that is cancelled or fails while the old file stays as it was.
 */
#include "commands/grade_table_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "command_fixture.h"
#include "platform/text_file.h"
#include "tests/support/test_dir.h"

namespace kes::testing {
namespace {

// Two 4-by-4 squares ten apart: piece, at x 0 to 4, carries the arrows to save, and other, at x 10
// to 14, receives them when a table is read.
struct Tables : CommandFixture, ::testing::Test {
    TestDir dir;
    object* piece = nullptr;
    object* other = nullptr;
    Tables() {
        piece = add_outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        other = add_outline({{10, 0}, {14, 0}, {14, 4}, {10, 4}});
    }
    // Follows next i times from the first point with no bound check, so i must stay below the
    // outline's point count, which is 4 here.
    static point* nth(object* o, int i) {
        point* p = o->first_point();
        while (i-- > 0) p = p->next;
        return p;
    }
    // Matches a substring of any transcript line, so a prompt still counts when more text
    // surrounds it.
    bool said(const std::string& text) const {
        const auto t = transcript();
        return std::any_of(t.begin(), t.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Queues the file and the description answers, then picks the piece's corner at (0,0) to say
    // which drawing to save.
    void save_table(const std::filesystem::path& file, const char* description) {
        drv.reporter.file_answers = {file};
        drv.reporter.field_answers = {std::vector<std::string>{description}};
        start("SaveGradeTable");
        pick({{0, 0}});
    }
    // Lets a test hand-write a table, including one with bare LF line endings.
    void write(const std::string& name, const std::string& text) { write_file_atomic(dir.path / name, text); }
};

TEST_F(Tables, SavedArrowsReadBackOntoAnotherPiece) {
    nth(piece, 0)->data->new_arrow(0.125, 0, "Waist", drv.reporter);
    nth(piece, 0)->arrow()->set(5, 0.25, -0.0625);
    nth(piece, 0)->arrow()->set(10, 1.0625, 0);
    nth(piece, 2)->data->new_arrow(-1, 2, "Hip", drv.reporter);
    nth(piece, 2)->arrow()->set(3, 0.5, 0.5);
    // A change before saving stays the one that Undo takes back.
    start("AddTack");
    pick({{0, 4}});
    // The record left by AddTack; it is compared after the save to show that saving records
    // nothing new for Undo.
    BackupType* before = drv.ctx.undo_record.get();
    ASSERT_NE(before, nullptr);

    const auto file = dir.path / "shirt.grd";
    save_table(file, "Shirt");
    EXPECT_EQ(drv.reporter.last_file_request.filter, "Grading File (*.grd)|*.GRD");
    EXPECT_EQ(drv.reporter.last_form.caption, "Description of Grading Table");
    // Each arrow's sizes come out in ascending order, and 1.0625 is written as 1.06.
    EXPECT_EQ(*read_file(file, kSettingsFileBytes),
              "Kestrune Grading Table\r\nShirt\r\nWaist\r\n0.125 0 0\r\n0.25 -0.0625 5\r\n1.06 0 10\r\n"
              "Hip\r\n-1 2 0\r\n0.5 0.5 3\r\nARROW\r\n0 0 0\r\n");
    EXPECT_TRUE(said("Data saved in file " + file.string() + " "));
    EXPECT_EQ(drv.ctx.undo_record.get(), before);

    drv.reporter.file_answers = {file};
    start("ReadGradeTable");
    EXPECT_TRUE(said("Loading grading table " + file.string()));
    // Reading asks for one point per arrow, in file order; the picks at (10,0) and (14,4) are
    // other's points 0 and 2.
    EXPECT_EQ(transcript().back(), "Select point for Waist, or <esc> to ignore: ");
    pick({{10, 0}});
    EXPECT_EQ(transcript().back(), "Select point for Hip, or <esc> to ignore: ");
    pick({{14, 4}});
    drv.esc();  // ARROW is ignored
    drv.move(0, 0);
    EXPECT_EQ(drv.depth(), 0u);
    const arrow_point* w = nth(other, 0)->arrow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->name(), "Waist");
    // The values read back are the saved ones, with 1.06 in place of 1.0625; sizes between breaks
    // give the value at the nearest size below, so size 7 returns size 5's dy and size 12 returns
    // size 10's dx.
    EXPECT_EQ(w->get_dx(0), 0.125);
    EXPECT_EQ(w->get_dy(7), -0.0625);
    EXPECT_EQ(w->get_dx(12), 1.06);
    const arrow_point* h = nth(other, 2)->arrow();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->get_dx(0), -1.0);
    EXPECT_EQ(h->get_dy(4), 0.5);
    // Point 3 was never picked, so it has no arrow.
    EXPECT_EQ(nth(other, 3)->arrow(), nullptr);

    // One Undo takes every placed arrow away.
    start("Undo");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nth(other, i)->arrow(), nullptr) << i;
    EXPECT_EQ(point_count(other), 4);
}

// The table holds arrows A, B and C, and the yes/no answers are used in order: No for A at (14,0),
// which already carries Old, then Yes when C lands on the point that B has just taken.
TEST_F(Tables, ReplacingSkippingAndPickingAPointTwice) {
    write("t.grd", "Kestrune Grading Table\nD\nA\n1 0 0\nB\n2 0 0\nC\n3 0 0\n");
    nth(other, 1)->data->new_arrow(9, 9, "Old", drv.reporter);
    drv.reporter.file_answers = {dir.path / "t.grd"};
    drv.reporter.yes_no_answers = {false, true};
    start("ReadGradeTable");
    pick({{14, 0}});  // No: A is skipped, the old arrow stays
    EXPECT_TRUE(drv.reporter.has("ask", "Replace arrow?"));
    EXPECT_EQ(nth(other, 1)->arrow()->name(), "Old");
    pick({{10, 0}});  // B
    pick({{10, 0}});  // C on the same point: Yes
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(nth(other, 0)->arrow()->name(), "C");
    // Undo removes C from point 0 and leaves Old on point 1 untouched, since A was never placed
    // there.
    start("Undo");
    EXPECT_EQ(point_count(other), 4);
    EXPECT_EQ(nth(other, 0)->arrow(), nullptr);
    EXPECT_EQ(nth(other, 1)->arrow()->name(), "Old");

    // Esc at the last arrow finishes: what was placed stays, and one Undo restores the
    // point picked twice exactly once.
    drv.reporter.file_answers = {dir.path / "t.grd"};
    start("ReadGradeTable");
    pick({{10, 0}});
    pick({{10, 0}});
    drv.esc();
    drv.move(0, 0);
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(nth(other, 0)->arrow()->name(), "B");
    start("Undo");
    EXPECT_EQ(point_count(other), 4);
    EXPECT_EQ(nth(other, 0)->arrow(), nullptr);
}

// With only a header and a description there is no arrow to place, so reading ends at once with
// *Cancel*.
TEST_F(Tables, FilesThatGiveNothingToPlace) {
    write("two.grd", "Kestrune Grading Table\nOnly a description\n");
    drv.reporter.file_answers = {dir.path / "two.grd"};
    start("ReadGradeTable");
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_TRUE(said("*Cancel*"));

    // The header is matched case by case, so a lower-case grading table is refused with both an
    // error and a warning.
    write("bad.grd", "Kestrune grading table\n");
    drv.reporter.file_answers = {dir.path / "bad.grd"};
    start("ReadGradeTable");
    EXPECT_TRUE(said("Error: Unrecognized file type."));
    EXPECT_TRUE(drv.reporter.has("message", "Warning: File load error."));
    EXPECT_EQ(drv.depth(), 0u);
}

// Three saves that leave the file's old bytes in place: no file chosen, the description cancelled,
// and a failed write with No given to keeping it.
TEST_F(Tables, SavingCancelledOrFailingKeepsTheOldTable) {
    nth(piece, 0)->data->new_arrow(1, 0, "Waist", drv.reporter);
    const auto file = dir.path / "keep.grd";
    write("keep.grd", "Kestrune Grading Table\r\nOld\r\n");
    const std::string old = *read_file(file, kSettingsFileBytes);

    drv.reporter.file_answers = {std::nullopt};
    start("SaveGradeTable");
    pick({{0, 0}});
    EXPECT_TRUE(said("No file selected -- grading table not saved "));

    drv.reporter.file_answers = {file};
    drv.reporter.field_answers = {std::nullopt};
    start("SaveGradeTable");
    pick({{0, 0}});
    EXPECT_EQ(*read_file(file, kSettingsFileBytes), old);
    EXPECT_EQ(drv.depth(), 0u);

    // A writer that always reports failure brings up the keep-anyway question without filling a
    // real disk.
    advanced.grade_tables.writer = [](const std::filesystem::path&, std::string_view) {
        return GradeWrite::write_failed;
    };
    drv.reporter.yes_no_answers = {false};
    save_table(file, "New");
    EXPECT_TRUE(drv.reporter.has("ask", "Error on save--disk possibly full.  Keep file anyway? "));
    EXPECT_EQ(*read_file(file, kSettingsFileBytes), old);
    EXPECT_EQ(drv.depth(), 0u);
}

}  // namespace
}  // namespace kes::testing
