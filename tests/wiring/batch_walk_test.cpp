// Every command of the four modules, started from a macro in a batch session on a small
// drawing with nothing queued: each run does its work or says why it could not.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "macro/batch.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/numbers.h"
#include "shell/engine.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

struct Line {
    std::string kind, text;
};

class WalkReporter : public BatchReporter {
public:
    std::vector<Line> lines;

private:
    void say(const char* kind, std::string_view t) override { lines.push_back({kind, std::string(t)}); }
};

// A square, an open line and a marker piece.
constexpr const char* kSmallDrawing =
    "\nobject o;\n\nmain()\n{\n"
    "  o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(4, 0, \"LINE\"); addpoint(4, 4, \"LINE\");\n"
    "  addpoint(0, 4, \"LINE\");\n"
    "  o = newobject(\"POLY\"); addpoint(10, 0, \"LINE\"); addpoint(12, 2, \"OPEN\");\n"
    "  o = newobject(\"POLY\"); addpoint(20, 0, \"LINE\"); addpoint(22, 0, \"LINE\"); addpoint(22, 2, \"LINE\");\n"
    "  o = marker_piece(o, 1);\n"
    "}\n";

std::string run_command_macro(const std::string& body) { return "\nmain()\n{\n" + body + "\n}\n"; }

struct Session {
    WalkReporter reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};

    Session() { EXPECT_EQ(session.run_text(kSmallDrawing), 1); }
    // The lines the run printed and its result.
    std::pair<int, std::vector<Line>> run(const std::string& body) {
        reporter.lines.clear();
        int r = session.run_text(run_command_macro(body));
        return {r, reporter.lines};
    }
};

// A cancel is bare when nothing was said between the command's start and it.
TEST(BatchWalk, NoCommandEndsInABareCancel) {
    std::vector<std::pair<std::string, std::string>> commands;  // name, start prompt
    {
        Session s;
        CommandModules& m = s.commands.modules();
        for (CommandModule* module : {&m.general(), &m.draft(), &m.advanced(), &m.layout()})
            for (const auto& f : module->components()) commands.emplace_back(f->Name, f->StartPrompt);
    }
    ASSERT_GT(commands.size(), 100u);
    for (const auto& [name, start] : commands) {
        Session s;
        auto [r, lines] = s.run("  run_command(\"" + name + "\");");
        std::string shown;
        for (const Line& l : lines) shown += l.kind + ": " + l.text + "\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text != "*Cancel*") continue;
            ASSERT_GT(i, 0u) << name << "\n" << shown;
            const std::string& before = lines[i - 1].text;
            EXPECT_TRUE(before != name && before != start && before != "Processing...") << name << "\n" << shown;
        }
    }
}

// The points of the drawing's newest object: "x,y" and its kind, one a line.
std::string newest_outline(const Drawing& d) {
    std::string out;
    if (d.last_object)
        for (const point* p = d.last_object->first_point(); p; p = p->next)
            out += format_general(p->xy().x, 6) + "," + format_general(p->xy().y, 6) + " " + p->kind() + "\n";
    return out;
}

// A 10 x 10 square; s names its first edge, u the second.
TEST(BatchWalk, SeamAllowanceRunsEveryStepFromTheQueue) {
    const std::string square =
        "  a = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\"); q = addpoint(10, 0, \"LINE\");\n"
        "  r = addpoint(10, 10, \"LINE\"); addpoint(0, 10, \"LINE\");\n"
        "  s = newselection(\"SEGMENT\"); select(s, a, p); select(s, a, q);\n"
        "  u = newselection(\"SEGMENT\"); select(u, a, q); select(u, a, r);\n  sel_push(s);\n";
    struct Case {
        const char* what;
        const char* queued;  // after the first run's selection
        int result;
        const char* outline;  // the newest object afterwards
        const char* last_line;
    } cases[] = {
        {"closed at once", "var_push(0.5); var_push(2);", 1,
         "10.5,-0.5 L\n10.5,10.5 L\n-0.5,10.5 L\n-0.5,-0.5 L\n", "Command: "},
        {"continued, then open", "var_push(0.5); var_push(1); sel_push(u); var_push(1); var_push(3);", 1,
         "-0.5,-0.5 L\n11,-0.5 L\n11,11 O\n", "Command: "},
        {"continued, then closed at the queued width",
         "var_push(0.5); var_push(1); sel_push(u); var_push(1); var_push(2); var_push(2);", 1,
         "11,-0.5 L\n11,12 L\n-2,12 L\n-2,-0.5 L\n", "Command: "},
        {"an option the dialog has not", "var_push(0.5); var_push(4);", -2, "0,0 L\n10,0 L\n10,10 L\n0,10 L\n",
         "Not an option of Seam Allowance: 4"},
        {"no closing width", "var_push(0.5); var_push(1); sel_push(u); var_push(1); var_push(2);", -2,
         "0,0 L\n10,0 L\n10,10 L\n0,10 L\n", "No scripted input left for: Offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkReporter reporter;
        BatchSession session{reporter};
        BatchCommands commands{session};
        int r = session.run_text("\nobject a;\npoint p, q, r;\nselection s, u;\nmain()\n{\n" + square + "  " + c.queued +
                                 "\n  run_command(\"SeamAllowance\");\n}\n");
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(newest_outline(session.drawing), c.outline);
        ASSERT_FALSE(reporter.lines.empty());
        EXPECT_EQ(reporter.lines.back().text, c.last_line);
    }
}

TEST(BatchWalk, CommandsThatNeedAScreenSaySoAndFailTheRun) {
    for (const char* name : {"ZoomAll", "ZoomPrevious", "ZoomOut", "ZoomIn", "ZoomCenter", "Zoom", "Pan", "Refresh"}) {
        Session s;
        auto [r, lines] = s.run(std::string("  run_command(\"") + name + "\");\n  prompt(\"after\");");
        EXPECT_EQ(r, -2) << name;
        bool said = false, went_on = false;
        for (const Line& l : lines) {
            said |= l.kind == "error" && l.text == std::string("Not available without a window: ") + name;
            went_on |= l.text == "after";
        }
        EXPECT_TRUE(said) << name;
        EXPECT_FALSE(went_on) << name << ": the run stops at the command";
        EXPECT_EQ(current_command(s.session.shell), nullptr) << name;
    }
}

}  // namespace
}  // namespace kes
