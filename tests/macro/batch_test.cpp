// The batch runner answering prompt_point from scripted points, and reading those points.
#include <gtest/gtest.h>

#include <fstream>

#include "drawing_fixture.h"
#include "test_dir.h"

namespace kes::test {
namespace {

// Macro body that asks for two points and builds one open two-point POLY from them. The first
// answer is copied into r and n before the second prompt_point replaces the result point. So
// scripted {1,2} then {3.5,-4} give point 0 at (1,2) and point 1 at (3.5,-4).
const std::string kTwoPointLine =
    "prompt_point(\"First point\");\nr = getresultx(); n = getresulty();\n"
    "prompt_point(\"Second point\");\no = newobject(\"POLY\");\naddpoint(r, n, \"LINE\");\n"
    "addpoint(getresultx(), getresulty(), \"OPEN\");";

TEST(BatchPoints, PromptPointTakesTheScriptedPointsInOrder) {
    DrawingFixture f;
    f.session.scripted_points = {{1, 2}, {3.5, -4}};
    // A run that ends normally returns 1. The error text is printed only when the assertion fails.
    ASSERT_EQ(f.run(kTwoPointLine), 1) << f.error();
    object* o = f.object_at(0);
    ASSERT_NE(o, nullptr);
    // Exactly one object and exactly two points are expected, so a repeated prompt or a repeated
    // addpoint would show here.
    EXPECT_EQ(f.object_at(1), nullptr);
    point* a = f.point_at(o, 0);
    point* b = f.point_at(o, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(f.point_at(o, 2), nullptr);
    EXPECT_DOUBLE_EQ(a->x(), 1);
    EXPECT_DOUBLE_EQ(a->y(), 2);
    EXPECT_DOUBLE_EQ(b->x(), 3.5);
    EXPECT_DOUBLE_EQ(b->y(), -4);
    // Scripted points are taken off the queue as each prompt is answered, so a finished run leaves
    // it empty.
    EXPECT_TRUE(f.session.scripted_points.empty());
    // The user would have seen both prompts and each point taken.
    std::string p = f.prompts();
    // The prompts log joins entries with '|'. Each prompt is followed by a report of the point
    // taken, with six decimals per coordinate.
    EXPECT_NE(p.find("First point|Point input at 1.000000,2.000000"), std::string::npos) << p;
    EXPECT_NE(p.find("Second point|Point input at 3.500000,-4.000000"), std::string::npos) << p;
}

TEST(BatchPoints, RunningOutOfPointsStopsTheMacroWithAMessage) {
    DrawingFixture f;
    f.session.scripted_points = {{1, 2}};
    // With one point queued, the second prompt_point has nothing to take, and the run returns -2.
    // newobject comes after that prompt, so no object exists.
    EXPECT_EQ(f.run(kTwoPointLine), -2);
    EXPECT_EQ(f.object_at(0), nullptr);
    auto errors = f.reporter.texts("error");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "No scripted point left for: Second point");
}

// A point is exactly two numbers joined by one comma. Spaces around them, a sign, a leading dot
// and an exponent are allowed. A missing part, a third field, another separator, letters, nan and
// empty text are refused.
TEST(BatchPoints, ParsePoint) {
    struct Case {
        const char* text;
        bool ok;
        double x, y;
    } cases[] = {
        {"1,2", true, 1, 2},
        {" 1.5 , -2 ", true, 1.5, -2},
        {"+3,.25", true, 3, 0.25},
        {"1e1,0", true, 10, 0},
        {"1", false, 0, 0},
        {"1,", false, 0, 0},
        {",2", false, 0, 0},
        {"1,2,3", false, 0, 0},
        {"1;2", false, 0, 0},
        {"a,b", false, 0, 0},
        {"1,5,2", false, 0, 0},  // a comma decimal is not a point
        {"nan,1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::optional<XY> p = BatchSession::parse_point(c.text);
        // ASSERT rather than EXPECT: reading p after a wrong acceptance result would be
        // meaningless, so the loop stops at the first such case.
        ASSERT_EQ(p.has_value(), c.ok) << c.text;
        if (!p) continue;
        EXPECT_DOUBLE_EQ(p->x, c.x) << c.text;
        EXPECT_DOUBLE_EQ(p->y, c.y) << c.text;
    }
}

TEST(BatchPoints, PointsFile) {
    TestDir dir;
    DrawingFixture f;
    auto file = dir.path / "clicks.txt";
    // CRLF endings, a '#' comment, an empty line and a whitespace-only line are all skipped. The
    // last line has no newline and still counts, so exactly two points are queued.
    std::ofstream(file, std::ios::binary) << "# the two ends\r\n1,2\r\n\r\n   \n3,4";
    ASSERT_TRUE(f.session.add_points_file(file));
    ASSERT_EQ(f.session.scripted_points.size(), 2u);
    ASSERT_EQ(f.run(kTwoPointLine), 1) << f.error();
    // The second queued point (3,4) became point 1, so its x is 3.
    EXPECT_DOUBLE_EQ(f.point_at(f.object_at(0), 1)->x(), 3);

    // One bad line queues nothing of the file and says which line.
    std::ofstream(file, std::ios::binary) << "5,6\nseven\n8,9\n";
    EXPECT_FALSE(f.session.add_points_file(file));
    EXPECT_TRUE(f.session.scripted_points.empty());
    auto errors = f.reporter.texts("error");
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("line 2"), std::string::npos) << errors.back();

    // A file that cannot be opened also returns false and queues nothing.
    EXPECT_FALSE(f.session.add_points_file(dir.path / "missing.txt"));
    EXPECT_TRUE(f.session.scripted_points.empty());
}

// Sessions share one built table; what a session binds is its own alone.
TEST(BatchTable, ARowOneSessionBindsIsNotAnotherSessions) {
    RecordingReporter r;
    BatchSession mine(r), other(r);
    // bind replaces the existing getresultx row in this session's table only. add appends a row
    // under a new name. In mine, r is therefore 7 + 1 = 8.
    mine.table.bind("getresultx", {kArgNone}, [](MacroClass&, InternFunc&) { return Value::number(7); });
    mine.table.add("test_extra", {kArgNone}, [](MacroClass&, InternFunc&) { return Value::number(1); });
    EXPECT_EQ(mine.run_text("\ndouble r;\nmain()\n{\n r = getresultx() + test_extra();\n}\n"), 1);
    EXPECT_EQ(mine.last_run()->find_global("r")->elems[0].num, 8);
    EXPECT_EQ(other.run_text("\ndouble r;\nmain()\n{\n r = getresultx();\n}\n"), 1);
    // other keeps the stock getresultx, which reads 0 because no result point was set.
    EXPECT_EQ(other.last_run()->find_global("r")->elems[0].num, 0);
    EXPECT_EQ(other.table.index_of("test_extra"), -1);
    // A freshly built session also lacks the added row, so add changed no table that sessions
    // share.
    EXPECT_EQ(BatchSession(r).table.index_of("test_extra"), -1);
}

}  // namespace
}  // namespace kes::test
