// Every command of the four modules, started from a macro in a batch session on a small
// drawing with nothing queued: each run does its work or says why it could not.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "macro/batch.h"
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
