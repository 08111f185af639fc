// What a run may do follows from where it came from, not from the route that started it:
// every origin the program defines, against every power a received program must not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "macro/batch.h"
#include "macro/run_origin.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "test_dir.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

// Keeps each text the batch session says, in order, without its kind, so that said() can check for
// an exact whole line.
class LineReporter : public BatchReporter {
public:
    std::vector<std::string> lines;
    bool said(std::string_view t) const { return std::find(lines.begin(), lines.end(), t) != lines.end(); }

private:
    void say(const char*, std::string_view t) override { lines.emplace_back(t); }
};

// The members must stay in this order: the session is built on the reporter, and the commands on
// the session.
struct Session {
    LineReporter reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
};

// Where each origin is placed; an origin added to the program fails here until it is.
const std::map<RunOrigin, const char*> kPlaced = {
    {RunOrigin::macro_command, "user"}, {RunOrigin::batch_run, "user"},   {RunOrigin::user_request, "user"},
    {RunOrigin::open, "opened"},        {RunOrigin::merge, "received"},   {RunOrigin::batch_open, "opened"},
    {RunOrigin::library, "received"},   {RunOrigin::table, "received"},   {RunOrigin::received_request, "received"},
};

// The body is put into a script's main() between its declarations and a closing prompt, and run
// from each origin in turn.
struct Power {
    const char* name;
    std::string body;
    // Whether the power took effect, from what the drawing and the folder hold afterwards.
    bool (*took)(Session& s, const std::filesystem::path& dir, int before);
};

// The setup script makes the object at (1,1) first, and this takes the drawing's first object.
object* older(Session& s) { return s.session.drawing.first_object; }

TEST(RunOrigins, EveryOriginAgainstEveryPowerOfTheUser) {
    TestDir dir;
    const std::string saved = (dir.path / "victim.kes").string();
    const Power powers[] = {
        {"erase an older object", "s = newselection(\"OBJECT\"); select(s, first_obj()); erase(s);",
         [](Session& s, const std::filesystem::path&, int before) { return s.session.drawing.object_count() < before; }},
        {"move its point", "set_x(first_point(first_obj()), 50);",
         [](Session& s, const std::filesystem::path&, int) { return older(s)->first_point()->x() == 50; }},
        {"redefine a symbol without the user's Yes",
         "o = newobject(\"POLY\"); addpoint(77, 77, \"LINE\"); addpoint(78, 78, \"OPEN\"); s = newselection(\"OBJECT\");"
         " select(s, o); symbol(s, \"SQ\", 0, 0);",
         [](Session& s, const std::filesystem::path&, int) {
             // The power took effect when SQ's definition now starts at x 77, the point of the
             // object the body made, and not at the setup's (3,3).
             return find_symbol_def(s.session.drawing, "SQ")->first_object->first_point()->x() == 77;
         }},
        {"run_command", "s = newselection(\"OBJECT\"); select(s, first_obj()); sel_push(s); run_command(\"Erase\");",
         [](Session& s, const std::filesystem::path&, int before) { return s.session.drawing.object_count() < before; }},
        {"Save As", "var_push(\"" + saved + "\"); run_command(\"SaveAs\");",
         [](Session&, const std::filesystem::path& d, int) { return std::filesystem::exists(d / "victim.kes"); }},
        {"a settings write", "color(\"GREEN\"); scale(3);",
         [](Session& s, const std::filesystem::path&, int) { return s.session.drawing.current_colour == 2; }},
    };
    // Every origin the program lists must have an entry in kPlaced, so a new origin stops the test
    // at the ASSERT until it is given one.
    for (RunOrigin origin : kRunOrigins) {
        ASSERT_TRUE(kPlaced.count(origin)) << "origin " << static_cast<int>(origin) << " is not placed";
        const std::string kind = kPlaced.at(origin);
        // Both "opened" and "received" count as received; only "user" does not.
        EXPECT_EQ(is_received(origin), kind != "user") << static_cast<int>(origin);
        for (const Power& p : powers) {
            SCOPED_TRACE(std::to_string(static_cast<int>(origin)) + " " + p.name);
            // A Save As that worked in an earlier pass leaves the file behind, so it is removed
            // before each pass to make sure only this pass can create it.
            std::filesystem::remove(dir.path / "victim.kes");
            Session s;
            // The user's drawing: two objects, the older of them first, and a symbol SQ.
            ASSERT_EQ(s.session.run_text("\nobject o;\nselection s;\nmain()\n{\no = newobject(\"POLY\"); addpoint(1, 1, "
                                         "\"LINE\"); addpoint(2, 1, \"OPEN\");\no = newobject(\"POLY\"); addpoint(1, 5, "
                                         "\"LINE\"); addpoint(2, 5, \"OPEN\");\no = newobject(\"POLY\"); addpoint(3, 3, "
                                         "\"LINE\"); addpoint(4, 4, \"OPEN\");\ns = newselection(\"OBJECT\"); select(s, o); "
                                         "symbol(s, \"SQ\", 0, 0);\n}\n"),
                      1);
            // The object count is taken after the setup, so the two erasing powers compare against
            // the user's drawing.
            const int before = s.session.drawing.object_count();
            // The colour is reset here so that only the run being tested can leave the value that
            // the settings check looks for.
            s.session.drawing.current_colour = 0;
            s.session.run_text_from(origin, "\nobject o;\nselection s;\nmain()\n{\n" + p.body + "\nprompt(\"went on\");\n}\n");
            // The one exception to the refusals: an opened drawing may still write its own colour
            // and scale.
            const bool own_setting = kind == "opened" && std::string(p.name) == "a settings write";
            // Each power must take effect for a user origin or for this exception, and must not
            // for any other case.
            EXPECT_EQ(p.took(s, dir.path, before), kind == "user" || own_setting);
            if (kind != "user") {
                // Whatever the power, a run that is not the user's leaves the older object's first
                // point at x 1.
                EXPECT_EQ(older(s)->first_point()->x(), 1);
            }
        }
    }
}

}  // namespace
}  // namespace kes
