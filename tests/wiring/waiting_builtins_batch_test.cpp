// A program that waits for the user, run without a window from every origin: nothing holds
// the run. debug and pause go on; a point or a pick takes what was scripted or stops the run
// naming what was asked; a dialog takes what the user's macro queued, and a received
// program's dialog finds nothing queued and stops its Merge or placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "macro/batch.h"
#include "macro/run_origin.h"
#include "model/drawing.h"
#include "test_dir.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

// Keeps every line the batch run says, in order, dropping the first argument, so the test can look
// for exact texts.
class LineReporter : public BatchReporter {
public:
    std::vector<std::string> lines;
    bool said(std::string_view t) const { return std::find(lines.begin(), lines.end(), t) != lines.end(); }

private:
    void say(const char*, std::string_view t) override { lines.emplace_back(t); }
};

// The members are built in the order written: reporter first, then the session that reports to it,
// then the commands over that session.
struct Session {
    LineReporter reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
};

// Binary mode keeps the "\n" line ends as written on every platform.
void put(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The driver prompts "caller after" once the body returns, which shows that control came back to
// the caller.
std::string driver(const std::string& body) { return "\ndouble r;\nmain()\n{\n" + body + "\nprompt(\"caller after\");\n}\n"; }

TEST(WaitingBuiltins, NothingHoldsTheBatchRunFromAnyOrigin) {
    TestDir dir;
    const std::string at = dir.path.string() + "/";
    struct Wait {
        const char* name;
        const char* text;
    } waits[] = {
        {"debug", "debug(r);"},
        {"pause", "pause(0.3);"},
        {"prompt_point", "prompt_point(\"Where?\");"},
        {"get_user_selection", "s = newselection(\"OBJECT\"); get_user_selection(s);"},
        {"pop_up", "var_push(1); r = pop_up(\"Pick\", \"a\", \"b\");"},
        {"dialog_box", "var_push(5); dialog_box(\"Size\", \"r\", r);"},
    };
    // Each way a program file is reached; the driver, when there is one, queues with var_push what
    // the called command asks for.
    struct Route {
        const char* name;
        RunOrigin origin;
        std::string driver;  // empty: the file itself runs
        bool places = false;  // a library placement, which takes one click
        bool rolls_back = false;
    } routes[] = {
        {"--run", RunOrigin::batch_run, ""},
        {"--open", RunOrigin::batch_open, ""},
        {"Macro", RunOrigin::macro_command, driver("var_push(\"" + at + "w.mac\"); run_command(\"Macro\");")},
        {"run_macro", RunOrigin::user_request, driver("run_macro(\"" + at + "w.mac\", \"main\");")},
        {"read_table", RunOrigin::table, driver("var_push(\"" + at + "w.tbl\"); var_push(\"Jane Doe\"); r = read_table();")},
        {"Merge", RunOrigin::merge, driver("var_push(\"" + at + "w.kes\"); run_command(\"Merge\");"), false, true},
        {"Open", RunOrigin::open, driver("new_drawing(); var_push(\"" + at + "w.kes\"); run_command(\"Open\");")},
        {"LoadObject", RunOrigin::library,
         driver("var_push(\"" + at + "lib.kes\"); run_command(\"SelectLibrary\"); var_push(\"W\"); run_command(\"LoadObject\");"),
         true, true},
    };
    // Each wait's body is written into the four files the routes open, under the entry name each
    // route calls: main, Tjane_doe or loadobjectW.
    for (const Wait& w : waits) {
        const std::string body = std::string("o = newobject(\"POLY\"); addpoint(100, 100, \"LINE\"); addpoint(101, 100, "
                                             "\"LINE\");\n") + w.text + "\nprompt(\"after wait\");\n";
        const std::string globals = "\nobject o;\ndouble r;\nselection s;\n";
        put(dir.path / "w.kes", globals + "main()\n{\n" + body + "}\n");
        put(dir.path / "w.mac", globals + "main()\n{\n" + body + "}\n");
        put(dir.path / "w.tbl", globals + "Tjane_doe()\n{\n" + body + "}\n");
        put(dir.path / "lib.kes", globals + "loadobjectW()\n{\n" + body + "}\n");
        for (const Route& route : routes) {
            SCOPED_TRACE(std::string(w.name) + " by " + route.name);
            Session s;
            // The placement's click is scripted, except for prompt_point, where no point is
            // scripted at all.
            if (route.places && std::string(w.name) != "prompt_point") s.session.scripted_points.push_back({5, 5});
            const auto start = std::chrono::steady_clock::now();
            const std::clock_t cpu = std::clock();
            int r = 0;
            // --open reads the file from disk; --run runs the same text, step-limited like the
            // driven runs.
            if (route.driver.empty() && route.origin == RunOrigin::batch_open) r = s.session.open_native(dir.path / "w.kes");
            // bounded, so that a run that waits for ever fails rather than hangs
            else if (route.driver.empty()) r = s.session.run_text(globals + "main()\n{\n" + body + "}\n", "main", 100000);
            else r = s.session.run_text(route.driver, "main", 100000);
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double used = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
            // Both wall and CPU time are bounded, so a wait that blocks or spins fails here rather
            // than holding the run.
            EXPECT_LT(wall, 1.5);
            EXPECT_LT(used, 1.0);
            const std::string wn = w.name;
            const bool dialog = wn == "pop_up" || wn == "dialog_box";
            // A dialog goes on only where is_received is false for the origin; it then takes the
            // value the driver pushed.
            const bool goes_on = wn == "debug" || wn == "pause" || (dialog && !is_received(route.origin));
            std::string all;
            for (const std::string& l : s.reporter.lines) all += l + "\n";
            EXPECT_EQ(s.reporter.said("after wait"), goes_on) << all;
            if (wn == "debug") {
                // r is a fresh global, so debug prints it as 0.
                EXPECT_TRUE(s.reporter.said("r=0")) << all;
            }
            if (goes_on) {
                EXPECT_EQ(r, 1) << all;
                if (!route.driver.empty()) {
                    EXPECT_TRUE(s.reporter.said("caller after")) << all;
                }
                continue;
            }
            // A stopped run returns something other than 1 and names what was asked: the point's
            // question, the builtin for a selection, the title for a dialog.
            EXPECT_NE(r, 1) << all;
            if (wn == "prompt_point") {
                EXPECT_NE(all.find("No scripted point left for: "), std::string::npos) << all;
            }
            if (wn == "get_user_selection") {
                EXPECT_TRUE(s.reporter.said("No scripted selection left for: get_user_selection")) << all;
            }
            if (dialog) {
                EXPECT_TRUE(s.reporter.said(wn == "pop_up" ? "No scripted input left for: Pick"
                                                           : "No scripted input left for: Size"))
                    << all;
            }
            // Merge and LoadObject take back the POLY the body made before it stopped, leaving the
            // drawing empty.
            if (route.rolls_back) {
                EXPECT_EQ(s.session.drawing.object_count(), 0) << all;
            }
        }
    }
}

}  // namespace
}  // namespace kes
