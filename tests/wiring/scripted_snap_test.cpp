// A scripted click snaps as a click in the drawing area does, in every snap mode the SnapMode
// picker offers: the Line command's two clicks and a prompt_point after it, on a 4 x 4 square.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "macro/batch.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/numbers.h"
#include "shell/snap.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

class QuietReporter : public BatchReporter {
public:
    std::string shown;

private:
    void say(const char* kind, std::string_view t) override { shown += std::string(kind) + ": " + std::string(t) + "\n"; }
};

struct Row {
    std::string dialog;      // the mode's distance dialog, queued after the picker's item
    std::vector<XY> clicks;  // the line's two, then prompt_point's
    std::string snapped;     // the line's points and prompt_point's answer
};

// Square (0,0) (4,0) (4,4) (0,4); the clicks A (4.1,0.3), B (2.2,3.8), C (0.3,1.1).
const std::vector<XY> kClicks = {{4.1, 0.3}, {2.2, 3.8}, {0.3, 1.1}};

const std::map<SnapKind, Row>& rows() {
    static const std::map<SnapKind, Row> r = {
        {SnapKind::off, {"", kClicks, "4.1,0.3 2.2,3.8 0.3,1.1"}},
        {SnapKind::grid, {"", kClicks, "4,0 2,4 0,1"}},
        {SnapKind::end, {"", kClicks, "4,0 4,4 0,0"}},
        {SnapKind::nearest, {"", kClicks, "4,0.3 2.2,4 0,1.1"}},
        // along the last input point: the start (0,0), then each click
        {SnapKind::ortho, {"", kClicks, "4.1,0 4.1,3.8 0.3,3.8"}},
        {SnapKind::midpoint, {"", kClicks, "4,2 2,4 0,2"}},
        {SnapKind::intersection, {"", kClicks, "4,0 4,4 0,0"}},
        {SnapKind::offset, {"var_push(1); var_push(1);", kClicks, "3,1 3,3 1,1"}},
        // A click with no reference chooses the vertex under it and goes no further; the
        // next is snapped 1 along the outline from there.
        {SnapKind::measured,
         {"var_push(1);", {{4.1, 0.2}, {4.2, 1.1}, {0.1, 3.9}, {0.9, 4.1}, {3.9, 3.9}, {4.1, 3.2}}, "4,1 1,4 4,3"}},
    };
    return r;
}

std::string xy(XY p) { return format_general(p.x, 6) + "," + format_general(p.y, 6); }

TEST(ScriptedSnap, EveryModeOfThePickerSnapsTheCommandsAndPromptPointsClicks) {
    for (int k = 0; k <= static_cast<int>(SnapKind::measured); ++k) {
        const SnapKind kind = static_cast<SnapKind>(k);
        SCOPED_TRACE(std::string(snap_display_name(kind)));
        ASSERT_TRUE(rows().count(kind));
        const Row& row = rows().at(kind);
        QuietReporter reporter;
        BatchSession session{reporter};
        BatchCommands commands{session};
        session.scripted_points.assign(row.clicks.begin(), row.clicks.end());
        const int r = session.run_text(
            "\ndouble x, y;\nmain()\n{\n"
            "  newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"LINE\"); addpoint(4, 4, \"LINE\");"
            " addpoint(0, 4, \"LINE\");\n"
            "  var_push(" + format_int(k + 1) + "); " + row.dialog + " run_command(\"SnapMode\");\n"
            "  run_command(\"Line\"); prompt_point(\"where?\"); x = getresultx(); y = getresulty();\n"
            "  newobject(\"POLY\"); addpoint(x, y, \"LINE\");\n}\n");
        ASSERT_EQ(r, 1) << reporter.shown;
        const object* line = session.drawing.first_object->next();
        ASSERT_TRUE(line && line->next()) << reporter.shown;
        const point* a = line->first_point();
        ASSERT_TRUE(a && a->next);
        EXPECT_EQ(xy(a->xy()) + " " + xy(a->next->xy()) + " " + xy(line->next()->first_point()->xy()), row.snapped)
            << reporter.shown;
        EXPECT_TRUE(session.scripted_points.empty()) << reporter.shown;
    }
}

}  // namespace
}  // namespace kes
