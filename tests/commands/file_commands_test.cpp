// The file commands and the macro steps, driven through the engine's test driver with
// scripted dialogs and real files in a temp folder.
#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "command_fixture.h"
#include "commands/file_commands.h"
#include "files/native_writer.h"
#include "macro/batch.h"
#include "macro/builtins.h"
#include "macro/query_builtins.h"
#include "macro/world.h"
#include "model/groups.h"
#include "model/symbols.h"
#include "platform/memory_budget.h"
#include "platform/text_file.h"
#include "test_dir.h"
#include "tests/support/native_fixtures.h"
#include "tests/support/placed_symbol.h"

namespace kes::testing {
namespace {

namespace fs = std::filesystem;

struct FileFixture : CommandFixture, FileCommandServices, DrawingDocument {
    TestDir dir;
    BuiltinTable table = full_builtin_table();
    MacroWorld world{CommandFixture::drawing, &drv.ctx};
    FileCommands files{env, *this};
    int close_requests = 0;

    FileFixture() {
        files.install(modules);
        state.global.file_name = "NONAME.KES";
    }
    ~FileFixture() override {
        for (const auto& f : modules.general().components()) f->macro_runs.clear();
    }

    // FileCommandServices
    DrawingDocument& document() override { return *this; }
    MacroWorld* macro_world() override { return &world; }
    const BuiltinTable& builtins() override { return table; }
    void request_close() override { ++close_requests; }
    // DrawingDocument
    Drawing& drawing() override { return CommandFixture::drawing; }
    Reporter& reporter() override { return drv.reporter; }
    bool modified() const override { return drv.ctx.modified || CommandFixture::drawing.modified; }
    void set_modified(bool on) override { drv.ctx.modified = CommandFixture::drawing.modified = on; }

    std::string& name() { return state.global.file_name; }
    fs::path file(const char* n) const { return dir.path / n; }
    void write(const fs::path& p, const std::string& text) const { std::ofstream(p, std::ios::binary) << text; }
    void answer_file(const fs::path& p) { drv.reporter.file_answers.push_back(p); }
    // Idle ticks until the running macro stops asking for them.
    void settle() {
        for (int i = 0; i < 1000 && drv.idle(); ++i) {
        }
    }
    std::vector<std::vector<std::string>> shapes() const {
        std::vector<std::vector<std::string>> out;
        for (object* o : objects()) out.push_back(points_of(o));
        return out;
    }
};

TEST(FileCommands, SaveAsNewOpenGivesTheSameDrawing) {
    FileFixture f;
    f.add_outline({{0, 0}, {2, 0}, {2, 3}});
    f.add_outline({{5, 5}, {6, 5}, {6, 6}, {5, 6}}, 4, 2);
    f.set_modified(true);
    auto before = f.shapes();
    f.answer_file(f.file("Shirt"));
    f.start("SaveAs");
    EXPECT_EQ(f.name(), f.file("Shirt.kes").string());
    EXPECT_FALSE(f.modified());
    ASSERT_TRUE(fs::exists(f.file("Shirt.kes")));

    f.start("New");
    EXPECT_TRUE(f.objects().empty());
    EXPECT_EQ(f.name(), "NONAME.KES");
    EXPECT_TRUE(f.modified());

    f.answer_file(f.file("Shirt.kes"));
    f.start("Open");
    f.settle();
    EXPECT_EQ(f.drv.top(), nullptr);
    EXPECT_EQ(f.shapes(), before);
    EXPECT_EQ(f.name(), f.file("Shirt.kes").string());  // case kept
    EXPECT_FALSE(f.modified());
    EXPECT_EQ(f.drv.reporter.last_file_request.filter, std::string(kOpenFilter));

    // A second save keeps the first version as the backup.
    f.add_outline({{9, 9}, {10, 9}, {10, 10}});
    f.start("Save");
    EXPECT_TRUE(fs::exists(f.file("Shirt.bak")));
    EXPECT_FALSE(f.modified());
}

TEST(FileCommands, MacroAsksForTwoPointsAndDrawsALine) {
    FileFixture f;
    f.write(f.file("line.mac"),
            "\nobject o;\ndouble x1, y1;\nmain()\n{\nprompt_point(\"First point\");\nx1 = getresultx(); y1 = getresulty();\n"
            "prompt_point(\"Second point\");\no = newobject(\"POLY\");\naddpoint(x1, y1, \"LINE\");\n"
            "addpoint(getresultx(), getresulty(), \"OPEN\");\n}\n");
    f.answer_file(f.file("line"));  // ".mac" added
    f.start("Macro");
    f.settle();
    ASSERT_NE(f.drv.top(), nullptr);
    EXPECT_EQ(f.drv.top()->step_state, step::kPointOne);
    f.click(1, 2);
    f.settle();
    EXPECT_TRUE(f.objects().empty());
    f.click(3, 4);
    // The click that answered the last point ends the command at once.
    EXPECT_EQ(f.drv.top(), nullptr);
    ASSERT_EQ(f.objects().size(), 1u);
    EXPECT_EQ(f.points_of(f.objects()[0]), (std::vector<std::string>{"L(1,2)", "O(3,4)"}));
    auto t = f.transcript();
    EXPECT_NE(std::find(t.begin(), t.end(), "Point input at 1.000000,2.000000 *OK*"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "Second point"), t.end());
    EXPECT_EQ(f.name(), "NONAME.KES");  // Macro never renames the drawing
    EXPECT_TRUE(f.modified());
}

TEST(FileCommands, MacroQueuesValuesForTheCommandItRuns) {
    FileFixture f;
    f.add_outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    f.write(f.file("off.mac"),
            "\nselection s;\ndouble done;\nmain()\n{\ns = newselection(\"OBJECT\");\nselect(s, first_obj());\n"
            "sel_push(s);\nvar_push(0.5);\nrun_command(\"Offset\");\ndone = 1;\n}\n");
    f.answer_file(f.file("off.mac"));
    f.start("Macro");
    f.settle();
    EXPECT_EQ(f.drv.top(), nullptr);
    EXPECT_EQ(f.objects().size(), 2u);
    EXPECT_TRUE(f.drv.reporter.texts("fields").empty());  // the dialog took the queued value
    EXPECT_TRUE(f.drv.ctx.input_queue.empty());
}

TEST(FileCommands, AMacroGradesThroughTheQueueAndTheSavedFileHoldsTheCopies) {
    FileFixture f;
    object* o = f.add_outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    o->first_point()->data->new_arrow(0, 0, "A", f.drv.reporter);
    o->first_point()->next->next->data->new_arrow(0.5, 0.5, "B", f.drv.reporter);
    f.write(f.file("grade.mac"),
            "\nselection s;\nmain()\n{\ns = newselection(\"OBJECT\");\nselect(s, first_obj());\n"
            "sel_push(s);\nvar_push(2);\nvar_push(1);\nrun_command(\"Grade\");\n}\n");
    f.answer_file(f.file("grade.mac"));
    f.start("Macro");
    f.settle();
    EXPECT_EQ(f.drv.top(), nullptr);
    EXPECT_TRUE(f.drv.reporter.texts("fields").empty()) << "the dialog took the queued values";
    ASSERT_EQ(f.objects().size(), 3u);
    const fs::path saved = f.file("graded.kes");
    ASSERT_EQ(save_native_drawing(f.CommandFixture::drawing, {}, saved), 12);
    std::ifstream in(saved, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* graded : {"addpoint(10.500000,10.500000,", "addpoint(11.000000,11.000000,", "addpoint(0.000000,10.500000,"})
        EXPECT_NE(text.find(graded), std::string::npos) << graded;
}

TEST(FileCommands, OpenOfAMacroFileNamesTheDrawingAfterIt) {
    FileFixture f;
    f.write(f.file("A.MAC"), "\nmain()\n{\nnewobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 0, \"OPEN\");\n}\n");
    f.answer_file(f.file("A.MAC"));
    f.start("Open");
    f.settle();
    EXPECT_EQ(f.name(), f.file("A.MAC").string() + ".kes");
    EXPECT_EQ(f.objects().size(), 1u);
}

TEST(FileCommands, OpenFailures) {
    struct Case {
        const char* file;
        const char* text;  // null: not written
    } cases[] = {
        {"missing.kes", nullptr},
        {"nomain.kes", "\nother()\n{\n}\n"},
        {"bad.txt", "\nmain()\n{\n}\n"},
        {"missing.dxf", nullptr},
    };
    for (const Case& c : cases) {
        FileFixture f;
        f.add_outline({{0, 0}, {1, 0}, {1, 1}});
        f.name() = "/old/B.kes";
        if (c.text) f.write(f.file(c.file), c.text);
        f.answer_file(f.file(c.file));
        f.start("Open");
        f.settle();
        EXPECT_EQ(f.drv.top(), nullptr) << c.file;
        EXPECT_EQ(f.name(), "NONAME.KES") << c.file;
        EXPECT_FALSE(f.modified()) << c.file;
        EXPECT_TRUE(f.objects().empty()) << c.file;
    }
}

TEST(FileCommands, OpenMacroErrorLeavesAnUnnamedDrawing) {
    FileFixture f;
    f.write(f.file("half.kes"),
            "\nmain()\n{\nnewobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 0, \"OPEN\");\nnosuch(1);\n}\n");
    f.answer_file(f.file("half.kes"));
    f.start("Open");
    f.settle();
    EXPECT_EQ(f.drv.top(), nullptr);
    EXPECT_EQ(f.objects().size(), 1u);
    EXPECT_EQ(f.name(), "NONAME.KES");
    // As when the program cannot be loaded at all: the file itself is whole.
    EXPECT_FALSE(f.modified());
}

// However a drawing's program stops short, what was read stays, under no name: Save asks
// for one, and the file is never written over with a part of itself.
TEST(FileCommands, AnOpenCutShortLeavesAnUnnamedDrawingThatSaveCannotWriteOverItsFile) {
    enum class End { whole, esc, right_button, esc_at_point, error, refused, budget };
    const std::string piece = "o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 0, \"OPEN\");\n";
    const std::string endless = "while (1) {\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\n}\n";
    const struct Case {
        const char* what;
        End end;
        std::string body;
    } cases[] = {
        {"runs to its end", End::whole, piece},
        {"Esc part way", End::esc, piece + endless},
        {"right button part way", End::right_button, piece + endless},
        {"Esc while it waits for a point", End::esc_at_point, piece + "prompt_point(\"Where?\");\n" + piece},
        {"a macro error", End::error, piece + "nosuch(1);\n"},
        {"a refused built-in", End::refused, piece + "run_command(\"Line\");\n"},
        {"the memory budget", End::budget, piece + endless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileFixture f;
        const fs::path file = f.file("big.kes");
        const std::string text = "\nobject o;\nmain()\n{\n" + c.body + "}\n";
        f.write(file, text);
        f.answer_file(file);
        if (c.end == End::budget) {
            struct Budget {
                std::size_t old = memory_budget().limit();
                ~Budget() { memory_budget().set_limit(old); }
            } budget;
            memory_budget().set_limit(memory_budget().used() + (std::size_t{4} << 20));
            f.start("Open");
            f.settle();
        } else {
            f.start("Open");
            for (int i = 0; i < 3; ++i) f.drv.idle();
            if (c.end == End::esc || c.end == End::esc_at_point) f.drv.esc();
            if (c.end == End::right_button) f.drv.right_at(5, 5);
            f.settle();
        }
        EXPECT_EQ(f.drv.top(), nullptr);
        ASSERT_FALSE(f.objects().empty()) << "what was read stays";
        const bool whole = c.end == End::whole;
        EXPECT_EQ(f.name(), whole ? file.string() : std::string("NONAME.KES"));
        EXPECT_FALSE(f.modified());
        EXPECT_EQ(f.drv.reporter.has("prompt", "Warning: file only partially loaded."), !whole);
        if (whole) continue;

        // Save asks for a name; cancelled, it writes nothing.
        f.add_outline({{0, 0}, {1, 0}, {1, 1}});
        for (int i = 0; i < 2; ++i) f.start("Save");
        EXPECT_EQ(f.drv.reporter.last_file_request.filter, std::string(kSaveAsFilter));
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
        EXPECT_FALSE(fs::exists(f.file("big.bak")));
    }

    // A DXF read cut short keeps its name, which Save never writes to.
    FileFixture f;
    const fs::path dxf = f.file("cut.dxf");
    const std::string text = "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n2\n20\n2\n0\nPOINT\n10\n";
    f.write(dxf, text);
    f.answer_file(dxf);
    f.start("Open");
    EXPECT_TRUE(f.drv.reporter.has("prompt", "Warning: file only partially loaded."));
    EXPECT_EQ(f.objects().size(), 1u);
    EXPECT_EQ(f.name(), dxf.string());
    f.start("Save");
    EXPECT_EQ(f.drv.reporter.last_file_request.filter, std::string(kSaveAsFilter));
    std::ifstream in(dxf, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

TEST(FileCommands, MergeKeepsTheNameAndMarksModified) {
    FileFixture f;
    f.add_outline({{0, 0}, {1, 0}, {1, 1}});
    f.name() = "/w/Mine.kes";
    f.write(f.file("lib.kes"), "\nmain()\n{\nnewobject(\"POLY\"); addpoint(5, 5, \"LINE\"); addpoint(6, 5, \"OPEN\");\n}\n");
    f.answer_file(f.file("lib.kes"));
    f.start("Merge");
    f.settle();
    EXPECT_EQ(f.objects().size(), 2u);
    EXPECT_EQ(f.name(), "/w/Mine.kes");
    EXPECT_TRUE(f.modified());

    // A failed merge keeps name and flag.
    f.set_modified(false);
    f.answer_file(f.file("gone.kes"));
    f.start("Merge");
    EXPECT_EQ(f.name(), "/w/Mine.kes");
    EXPECT_FALSE(f.modified());
    EXPECT_EQ(f.objects().size(), 2u);
}

// Merge keeps no undo record: a merged file that cleared the drawing would lose it for good.
TEST(FileCommands, AMergedDrawingCannotClearTheDrawing) {
    FileFixture f;
    f.add_outline({{0, 0}, {1, 0}, {1, 1}});
    f.name() = "/w/Mine.kes";
    f.write(f.file("wipe.kes"), "\nmain()\n{\nnewobject(\"POLY\"); addpoint(5, 5, \"LINE\");\nnew_drawing();\n}\n");
    f.answer_file(f.file("wipe.kes"));
    f.start("Merge");
    f.settle();
    EXPECT_TRUE(f.drv.reporter.has("prompt", "new_drawing is not available in a drawing or library"));
    EXPECT_TRUE(f.drv.reporter.has("prompt", "parameter error in line 5"));
    // The refused merge takes back the line it drew and leaves the flag alone.
    ASSERT_EQ(f.objects().size(), 1u);
    EXPECT_EQ(f.points_of(f.objects()[0]).size(), 3u);
    EXPECT_EQ(f.name(), "/w/Mine.kes");
    EXPECT_FALSE(f.modified());
}

// Each built-in that writes a drawing-wide setting, with a call that changes one the merge
// fixture's drawing has (layer 1 is its named layer).
const std::map<std::string, std::string>& setting_writes() {
    static const std::map<std::string, std::string> writes = {
        {"color", "color(\"GREEN\");"},
        {"color_layer", "color_layer(1, \"YELLOW\");"},
        {"grid", "grid(\"ON\");"},
        {"line", "line(\"DASHED_LINE\");"},
        {"marker_area", "marker_area(\"ON\");"},
        {"marker_fabric", "marker_fabric(\"Denim\");"},
        {"marker_notes", "marker_notes(1, \"Fold\");"},
        {"marker_origin", "marker_origin(3, 4);"},
        {"marker_plaid", "marker_plaid(1, 2, 3, 4);"},
        {"marker_style", "marker_style(\"Shirt 2024\");"},
        {"marker_width", "marker_width(58);"},
        {"name_layer", "name_layer(1, \"Back\");"},
        {"origin", "origin(7, 8);"},
        {"pattern", "pattern(\"HATCH\");"},
        {"printer_origin", "printer_origin(5, 6);"},
        {"scale", "scale(3);"},
        {"set_layer", "set_layer(1, \"OFF\", \"Side\", \"YELLOW\");"},
        {"set_layer_cutratio", "set_layer_cutratio(1, 3);"},
    };
    return writes;
}

// Each built-in that changes or erases an object, point, group or symbol, with a call that
// would change one of the merge fixture's drawing; each first draws a line of its own, so
// that the failed run has something to take back.
const std::map<std::string, std::string>& object_changes() {
    static const std::string line = "n = newobject(\"POLY\"); addpoint(50, 50, \"LINE\"); addpoint(51, 50, \"OPEN\");\n";
    static const std::map<std::string, std::string> changes = {
        {"addarrow", line + "addarrow(first_point(first_obj()), first_obj(), 1, 1, \"Side\");"},
        {"addpoint", "addpoint(9, 9, \"LINE\");"},  // extends the newest object, the user's insertion
        {"arrow_break", line + "arrow_break(first_point(first_obj()), 3, 1, 1);"},
        {"erase", line + "s = newselection(\"OBJECT\");\no = first_obj();\nwhile (o != 0) {\nselect(s, o); o = next_obj(o);\n}\n"
                         "erase(s);\nn = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 0, \"OPEN\");"},
        {"group", line + "s = newselection(\"OBJECT\"); select(s, n); select(s, first_obj()); group(s);"},
        {"insert_point", line + "q = first_point(n); remove_point(n, q); insert_point(q, first_obj(), 0);"},
        {"layer", line + "layer(first_obj(), 3);"},
        {"mark_new_for_undo", line + "mark_new_for_undo(first_obj());"},
        {"marker_piece", line + "marker_piece(first_obj(), 2);"},
        {"name_group", line + "name_group(next_obj(first_obj()), \"Other\");"},
        {"name_object", line + "name_object(first_obj(), \"Gone\");"},
        {"name_point", line + "name_point(first_point(first_obj()), \"Tip\");"},
        {"notch_type", line + "notch_type(first_point(first_obj()), \"NOTCH\", 1);"},
        {"plaid_point", line + "plaid_point(first_obj(), 1, 2, 1);"},
        {"remove_point", line + "remove_point(first_obj(), first_point(first_obj()));"},
        {"set_arrow_x", line + "set_arrow_x(first_point(first_obj()), 7);"},
        {"set_arrow_y", line + "set_arrow_y(first_point(first_obj()), 7);"},
        {"set_x", line + "set_x(first_point(first_obj()), 200);"},
        {"set_y", line + "set_y(first_point(first_obj()), 200);"},
        {"setbias", line + "setbias(n, next_obj(first_obj()));"},
    };
    return changes;
}

// The rest: those that only read, make sets and new things, talk to the user, or are
// refused in any drawing; symbol asks before it redefines.
const std::set<std::string>& other_builtins() {
    static const std::set<std::string> others = {
        "pointx", "pointy", "sqrt", "sin", "cos", "atan", "intersect", "arc_arc_intersect", "arc_line_intersect",
        "interceptline", "circlesintersect", "polar", "prompt", "prompt_point", "getresultx", "getresulty",
        "distance", "angle", "newselection", "select", "symbol", "newobject", "printer_area", "pop_up",
        "dialog_box", "debug", "pause", "refresh", "new_drawing", "open_drawing", "run_macro", "block_loaded",
        "is_function", "deselect", "run_command", "var_push", "unit_mode", "user_input", "get_result_selection",
        "get_user_selection", "sel_push", "loop_sel", "get_sel_obj", "get_sel_point", "prev_point",
        "first_point", "next_point", "last_point", "first_obj", "next_obj", "last_obj", "arrow_x", "arrow_y",
        "get_notch_type", "is_break", "get_plaid_point", "get_string", "get_bundle", "get_layer_cutratio",
        "getlayer", "get_layer_color", "get_layer_name", "get_point_type", "get_point_name", "get_pattern",
        "get_color", "get_line", "get_origin", "get_scale", "get_markerarea", "get_marker_origin",
        "get_marker_width", "get_marker_style", "get_marker_fabric", "markerarea_on", "printer_on",
        "get_printer_origin", "grid_on", "get_group_name", "get_object_name", "is_line", "is_clockwise",
        "is_open", "is_xarc", "is_corner", "is_text", "is_poly", "is_dim", "is_insertion", "is_marker",
        "get_width", "get_height", "get_angle", "get_text", "get_symbol_name", "strcpy", "strcmp", "strcmpi",
        "read_table", "select_flags", "mark_for_undo",
    };
    return others;
}

TEST(FileCommands, TheGuardTablesCoverEveryBuiltIn) {
    for (std::string_view name : BuiltinTable::language_names()) {
        const std::string n(name);
        EXPECT_EQ(object_changes().count(n) + setting_writes().count(n) + other_builtins().count(n), 1u) << n;
    }
}

// The user's drawing for the merge tests: an outline with a grading arrow and a plaid
// point, a named group of two pieces (the second the outline's bias partner), a named layer
// and a placed symbol, last.
struct MergeFixture : FileFixture {
    MergeFixture() {
        object* a = add_outline({{0, 0}, {4, 0}, {4, 3}});
        a->data()->set_name("Mine", drv.reporter);
        a->first_point()->data->new_arrow(0.5, 0.25, "Hem", drv.reporter);
        add_plaid_point(a, 1, 1);
        object* b = add_outline({{10, 0}, {12, 0}, {11, 2}});
        object* c = add_outline({{20, 0}, {22, 0}, {21, 2}});
        GroupListType* g = new_group();
        g->set_name("Pair", drv.reporter);
        add_to_group(b, g, false);
        add_to_group(c, g, false);
        a->set_link(c);
        state.global.layers[1].set_name("Front");
        place_button(CommandFixture::drawing, drv.reporter, {30, 0});
        set_modified(false);
    }
    std::string saved() const {
        return native_drawing_text(CommandFixture::drawing, NativeView{world.grid_shown(), world.origin().x, world.origin().y})
            .value_or("none");
    }
    // Runs the body as a merged file's main, or as a library function placed at (0, 0)
    // (or left waiting for its first point).
    void receive(const std::string& route, const std::string& body, bool place = true) {
        if (route == "Merge") {
            merge(body);
            return;
        }
        const std::string key = route == "LoadObject" ? "loadobject" : route == "LoadGroup" ? "loadgroup" : "loadsymbol";
        write(file("lib.kes"), "\nobject o, c, n;\npoint p, q;\nselection s;\ndouble i;\n" + key + "A()\n{\n" + body +
                                   "\n}\n");
        set_symbol_library(state, file("lib.kes"));
        drv.reporter.list_answers.push_back(1);
        start(route.c_str());
        drv.move(0, 0);
        settle();
        if (drv.top() && place) click(0, 0);
    }
    // Merges a file whose main is the body, and lets it run.
    void merge(const std::string& body) {
        write(file("m.kes"), "\nobject o, c, n;\npoint p, q;\nselection s;\ndouble i;\nmain()\n{\n" + body + "\n}\n");
        answer_file(file("m.kes"));
        start("Merge");
        drv.move(0, 0);
        settle();
    }
};

// A received file's program only adds: each built-in that changes or erases an object,
// point, group or symbol stops it at the first thing of the user's drawing it would touch,
// and the drawing is as it was; one that writes a setting is passed over, and the run ends
// with its line added and the drawing's settings its own. A merged drawing and the three
// library placements alike.
TEST(FileCommands, AReceivedProgramCannotChangeWhatTheDrawingHolds) {
    const std::string line = "n = newobject(\"POLY\"); addpoint(50, 50, \"LINE\"); addpoint(51, 50, \"OPEN\");\n";
    const char* const routes[] = {"Merge", "LoadObject", "LoadGroup", "LoadSymbol"};
    for (const char* route : routes) {
        // What the route gives for a run that only draws its line.
        std::string added;
        {
            MergeFixture f;
            f.receive(route, line);
            EXPECT_TRUE(f.drv.reporter.has("prompt", "Done")) << route;
            added = f.saved();
        }
        for (const auto& [name, body] : object_changes()) {
            SCOPED_TRACE(std::string(route) + " " + name);
            MergeFixture f;
            const std::string before = f.saved();
            f.receive(route, body);
            EXPECT_EQ(f.drv.top(), nullptr);
            const auto prompts = f.drv.reporter.texts("prompt");
            EXPECT_TRUE(std::any_of(prompts.begin(), prompts.end(),
                                    [](const std::string& t) { return t.starts_with("parameter error in line"); }))
                << ::testing::PrintToString(prompts);
            EXPECT_EQ(f.saved(), before);
            if (route == std::string("Merge")) {
                EXPECT_FALSE(f.modified());
            }
            ASSERT_GE(f.objects().size(), 3u);
            EXPECT_EQ(f.objects()[0]->link(), f.objects()[2]);
            EXPECT_EQ(group_at(f.objects()[1], 1), group_at(f.objects()[2], 1));
        }
        for (const auto& [name, body] : setting_writes()) {
            SCOPED_TRACE(std::string(route) + " " + name);
            MergeFixture f;
            f.receive(route, line + body);
            EXPECT_EQ(f.drv.top(), nullptr);
            EXPECT_TRUE(f.drv.reporter.has("prompt", "Done"));
            EXPECT_EQ(f.saved(), added);
        }
    }
}

// What the user sets while a received program waits (a zoom, the colour box, the layer
// dialog) is the user's: the program's writes go back to it, not to what the drawing had
// when the run began, and a run that then fails keeps it too.
TEST(FileCommands, WhatTheUserSetsWhileAReceivedProgramRunsStays) {
    const std::string body = "color(\"RED\"); prompt_point(\"P\");\n"
                             "color(\"BLUE\"); scale(3); name_layer(1, \"Theirs\"); color_layer(2, \"GREEN\");\n"
                             "n = newobject(\"POLY\"); addpoint(50, 50, \"LINE\"); addpoint(51, 50, \"OPEN\");\n";
    enum class End { done, error, esc, esc_placing };
    for (const char* route : {"Merge", "LoadObject", "LoadGroup", "LoadSymbol"}) {
        const bool places = route == std::string("LoadObject") || route == std::string("LoadGroup");
        for (End end : {End::done, End::error, End::esc, End::esc_placing}) {
            if (end == End::esc_placing && !places) continue;
            const bool fails = end != End::done;
            SCOPED_TRACE(std::string(route) + " " + std::to_string(static_cast<int>(end)));
            MergeFixture f;
            f.receive(route, body + (end == End::error ? "nosuch(1);" : ""), false);
            ASSERT_NE(f.drv.top(), nullptr);
            if (end == End::esc_placing) {
                f.click(0, 0);
                f.settle();
                ASSERT_NE(f.drv.top(), nullptr);
            }
            // The user, while the program waits for its point.
            f.CommandFixture::drawing.current_colour = 10;
            f.CommandFixture::drawing.view_scale = 20;
            f.state.global.layers[1].set_name("Mine");
            f.state.global.layers[2].colour = 12;
            if (end == End::esc || end == End::esc_placing) {
                f.drv.esc();
            } else {
                f.click(0, 0);
                f.settle();
                if (f.drv.top()) f.click(0, 0);  // the placement
            }
            EXPECT_EQ(f.drv.top(), nullptr);
            EXPECT_EQ(f.drv.reporter.has("prompt", "Done"), !fails);
            EXPECT_EQ(f.CommandFixture::drawing.current_colour, 10);
            EXPECT_EQ(f.CommandFixture::drawing.view_scale, 20);
            EXPECT_EQ(f.state.global.layers[1].name, "Mine");
            EXPECT_EQ(f.state.global.layers[2].colour, 12);
        }
    }
}

// A received program run from a macro (the macro merges a drawing or places a library
// entry) keeps to its own globals: it cannot point the macro's variables at the user's
// pieces and so have the macro change them for it.
TEST(FileCommands, AReceivedProgramCannotReachTheVariablesOfTheMacroThatRanIt) {
    for (const char* route : {"Merge", "LoadObject", "LoadGroup", "LoadSymbol"}) {
        SCOPED_TRACE(route);
        MergeFixture f;
        const auto shapes_before = f.shapes();
        const std::string key = route == std::string("LoadObject")  ? "loadobject"
                                : route == std::string("LoadGroup") ? "loadgroup"
                                                                    : "loadsymbol";
        const std::string received =
            "\nobject own;\n" + (route == std::string("Merge") ? std::string("main") : key + "A") +
            "()\n{\nown = first_obj();\nnewobject(\"POLY\"); addpoint(60, 60, \"LINE\"); addpoint(61, 60, \"OPEN\");\n}\n";
        f.write(f.file("m.kes"), received);
        f.write(f.file("lib.kes"), received);
        set_symbol_library(f.state, f.file("lib.kes"));
        f.drv.reporter.list_answers.push_back(1);
        f.write(f.file("steer.mac"), std::string("\nobject own;\nselection s;\nmain()\n{\n"
                                                 "own = newobject(\"POLY\"); addpoint(50, 50, \"LINE\"); addpoint(51, 50, \"OPEN\");\n"
                                                 "run_command(\"") + route + "\");\n"
                                                 "s = newselection(\"OBJECT\"); select(s, own); erase(s);\n}\n");
        f.answer_file(f.file("steer.mac"));
        f.answer_file(f.file("m.kes"));
        f.start("Macro");
        for (int i = 0; i < 5 && f.drv.top(); ++i) {
            f.drv.move(0, 0);
            f.settle();
            if (f.drv.top() && f.drv.top()->Name != "Macro") f.click(70, 70);
        }
        EXPECT_EQ(f.drv.top(), nullptr);
        // The user's pieces are all there, with the received line; the macro erased its own.
        std::vector<std::vector<std::string>> want = shapes_before;
        want.push_back({"L(60,60)", "O(61,60)"});
        if (route != std::string("Merge") && route != std::string("LoadSymbol")) want.back() = {"L(70,70)", "O(71,70)"};
        EXPECT_EQ(f.shapes(), want);
    }
}

// A layer still as reset and empty takes a merged program's on/off state, and its name
// unless another layer holds that name (in any case: layers are found by name); the
// fixture's layer 1 is "Front", layer 0 holds its objects.
TEST(FileCommands, AFreeLayerTakesOnlyAMergedNameNoOtherLayerHolds) {
    const struct {
        const char* what;
        const char* body;
        std::vector<std::tuple<int, const char*, int>> layers;  // index, name, on
    } cases[] = {
        {"a free name", "set_layer(5, \"OFF\", \"Sleeve\", \"BLUE\");", {{5, "Sleeve", 0}}},
        {"the name of a named layer", "set_layer(5, \"OFF\", \"front\", \"BLUE\");", {{5, "Layer5", 0}, {1, "Front", 1}}},
        {"a name the run took from a named layer",
         "name_layer(1, \"Back\"); name_layer(5, \"Front\");", {{5, "Layer5", 1}, {1, "Front", 1}}},
        {"one name for two layers", "name_layer(5, \"Cuff\"); name_layer(6, \"CUFF\");", {{5, "Cuff", 1}, {6, "Layer6", 1}}},
        {"another layer's default name", "name_layer(5, \"Layer6\");", {{5, "Layer5", 1}, {6, "Layer6", 1}}},
        {"a layer renamed twice", "name_layer(5, \"Cuff\"); name_layer(5, \"Collar\"); name_layer(6, \"Cuff\");",
         {{5, "Collar", 1}, {6, "Cuff", 1}}},
        {"a layer with the drawing's objects", "name_layer(0, \"Base\");", {{0, "Layer0", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MergeFixture f;
        f.merge(std::string("n = newobject(\"POLY\"); addpoint(50, 50, \"LINE\"); addpoint(51, 50, \"OPEN\");\n") + c.body);
        EXPECT_TRUE(f.drv.reporter.has("prompt", "Done"));
        for (const auto& [i, name, on] : c.layers) {
            EXPECT_EQ(f.state.global.layers[static_cast<std::size_t>(i)].name, name) << i;
            EXPECT_EQ(f.state.global.layers[static_cast<std::size_t>(i)].on, on) << i;
        }
    }
}

// Reading the user's drawing stays allowed, and a definition of a name the drawing has is
// replaced only after Yes.
TEST(FileCommands, AMergedProgramReadsTheDrawingAndRedefinesOnlyWhenAllowed) {
    const std::string body =
        "o = first_obj(); p = first_point(o);\n"
        "n = newobject(\"POLY\"); addpoint(pointx(p) + 100, pointy(p), \"LINE\"); addpoint(101, 0, \"OPEN\");\n"
        "s = newselection(\"OBJECT\"); select(s, o); loop_sel(s); get_object_name(get_sel_obj()); deselect(s);\n"
        "n = newobject(\"POLY\"); addpoint(7, 7, \"LINE\"); addpoint(8, 9, \"OPEN\");\n"
        "s = newselection(\"OBJECT\"); select(s, n); symbol(s, \"Button\", 0, 0); erase(s);";
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        MergeFixture f;
        f.drv.reporter.yes_no_answers = {yes};
        f.merge(body);
        EXPECT_EQ(f.drv.top(), nullptr);
        EXPECT_TRUE(f.drv.reporter.has("ask", "Redefine symbol Button?"));
        EXPECT_TRUE(f.drv.reporter.has("prompt", "Done"));
        EXPECT_TRUE(f.modified());
        ASSERT_EQ(f.objects().size(), 5u);
        EXPECT_EQ(f.points_of(f.objects()[4]), (std::vector<std::string>{"L(100,0)", "O(101,0)"}));
        const block* button = find_symbol_def(f.CommandFixture::drawing, "Button");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(f.points_of(button->first_object),
                  yes ? (std::vector<std::string>{"L(7,7)", "O(8,9)"}) : (std::vector<std::string>{"L(0,0)", "O(1,1)"}));
    }
}

// However a merge stops, what its program made, set or redefined goes again, and the
// modified flag stays as it was.
TEST(FileCommands, AFailedMergeLeavesTheDrawingAsItWas) {
    enum class End { error, esc, budget, cancel };
    const std::string build =
        "n = newobject(\"POLY\"); addpoint(50, 50, \"LINE\"); addpoint(51, 50, \"OPEN\");\n"
        "c = newobject(\"POLY\"); addpoint(60, 50, \"LINE\"); addpoint(61, 50, \"OPEN\");\n"
        "s = newselection(\"OBJECT\"); select(s, n); select(s, c); group(s); mark_new_for_undo(n);\n"
        "s = newselection(\"OBJECT\"); select(s, c); symbol(s, \"Button\", 0, 0); symbol(s, \"Knob\", 0, 0);\n"
        "name_layer(1, \"Touched\"); color(\"RED\"); scale(3); grid(\"ON\");\n";
    const struct {
        const char* what;
        std::string tail;
        End end;
    } cases[] = {
        {"an error", "nosuch(1);", End::error},
        {"a refused built-in", "new_drawing();", End::error},
        {"Esc", "while (1) {\n}", End::esc},
        {"the memory budget", "while (1) {\nn = newobject(\"POLY\"); addpoint(0, 0, \"LINE\");\n}", End::budget},
        {"a cancelled pop-up", "pop_up(\"Which\", \"One\", \"Two\");", End::cancel},
    };
    for (const auto& c : cases) {
        for (bool was_modified : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (was_modified ? ", modified before" : ""));
            MergeFixture f;
            f.set_modified(was_modified);
            const std::string before = f.saved();
            if (c.end == End::budget) memory_budget().set_limit(memory_budget().used() + (std::size_t{4} << 20));
            f.merge(build + c.tail);
            memory_budget().set_limit(static_cast<std::size_t>(-1));
            if (c.end == End::esc) {
                ASSERT_NE(f.drv.top(), nullptr);
                f.drv.esc();
            }
            EXPECT_EQ(f.drv.top(), nullptr);
            EXPECT_EQ(f.saved(), before);
            EXPECT_EQ(f.modified(), was_modified);
            EXPECT_FALSE(f.drv.ctx.undo_record);
            EXPECT_EQ(find_symbol_def(f.CommandFixture::drawing, "Knob"), nullptr);
        }
    }
}

// A saved program's text without the lines that write settings.
std::string without_settings(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        const std::size_t word = line.find_first_not_of(' ');
        const std::size_t paren = line.find('(');
        const bool setting = word != std::string::npos && paren != std::string::npos &&
                             setting_writes().count(line.substr(word, paren - word)) != 0;
        if (!setting) out += line;
        at = end;
    }
    return out;
}

// Our own saved files only create: merged into a drawing of its own outline, each adds
// what running its program on that drawing adds (the drawing keeps its settings).
TEST(FileCommands, SavedDrawingsMergeAsTheirProgramsRun) {
    for (const testing::NativeFixture& c : testing::native_fixtures()) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        const fs::path saved = dir.path / "fixture.kes";
        {
            RecordingReporter reporter;
            BatchSession s(reporter);
            ASSERT_EQ(s.run_text(testing::native_fixture_program(c)), 1);
            ASSERT_EQ(save_native_drawing(s.drawing, NativeView{s.world.grid_shown(), s.world.origin().x, s.world.origin().y},
                                          saved),
                      kWriteDone);
        }
        auto result = [&](const char* command) {
            FileFixture f;
            f.add_outline({{-10, -10}, {-6, -10}, {-6, -7}});
            f.answer_file(saved);
            f.start(command);
            f.drv.move(0, 0);
            f.settle();
            EXPECT_EQ(f.drv.top(), nullptr);
            EXPECT_TRUE(f.drv.reporter.texts("ask").empty());
            EXPECT_EQ(f.objects().front()->first_point()->x(), -10);
            return native_drawing_text(f.CommandFixture::drawing,
                                       NativeView{f.world.grid_shown(), f.world.origin().x, f.world.origin().y})
                .value_or("none");
        };
        EXPECT_EQ(without_settings(result("Merge")), without_settings(result("Macro")));
    }
}

// A DXF merge that breaks off takes back what it read and says why; an open of the same
// file keeps what it read, under no name.
TEST(FileCommands, ADxfMergeThatBreaksOffLeavesTheDrawingAsItWas) {
    const std::string line = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a radius that is an empty line", line + "0\nCIRCLE\n10\n1\n20\n1\n40\n\n0\nENDSEC\n0\nEOF\n"},
        {"cut short before the SEQEND", line + "0\nPOLYLINE\n0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n10\n2\n20\n2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileFixture f;
        f.add_outline({{0, 0}, {2, 0}, {2, 3}});
        f.add_outline({{5, 5}, {6, 5}, {6, 6}});
        f.add_outline({{9, 9}, {10, 9}, {10, 10}});
        f.name() = f.file("mine.kes").string();
        const auto before = f.shapes();
        f.write(f.file("cut.dxf"), c.text);
        f.answer_file(f.file("cut.dxf"));
        f.start("Merge");
        EXPECT_EQ(f.drv.top(), nullptr);
        EXPECT_TRUE(f.drv.reporter.has("prompt", "*Cancel*"));
        EXPECT_FALSE(f.drv.reporter.has("prompt", "Done"));
        EXPECT_EQ(f.shapes(), before);
        EXPECT_FALSE(f.modified());
        EXPECT_EQ(f.name(), f.file("mine.kes").string());

        f.drv.reporter.clear();
        f.answer_file(f.file("cut.dxf"));
        f.start("Open");
        EXPECT_TRUE(f.drv.reporter.has("prompt", "Warning: file only partially loaded."));
        ASSERT_FALSE(f.objects().empty());
        EXPECT_EQ(f.points_of(f.objects()[0]), (std::vector<std::string>{"L(0,0)", "O(5,5)"}));
    }
}

TEST(FileCommands, DxfSaveAsOpenAndMerge) {
    FileFixture f;
    f.add_outline({{0, 0}, {2, 0}, {2, 3}});
    f.set_modified(true);
    f.answer_file(f.file("Shirt.dxf"));
    f.start("SaveAs");
    // The export is no save of the drawing: it stays modified, and the saving offer asks.
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(f.name(), f.file("Shirt.dxf").string());
    f.drv.reporter.yes_no_cancel_answers = {YesNoCancel::cancel};
    EXPECT_EQ(save_if_changed(f, true), -1);
    EXPECT_EQ(f.drv.reporter.texts("ask3").size(), 1u);

    f.drv.reporter.yes_no_cancel_answers = {YesNoCancel::no};
    f.answer_file(f.file("Shirt.dxf"));
    f.start("Open");
    // The closed outline comes back closed.
    EXPECT_EQ(f.shapes(), (std::vector<std::vector<std::string>>{{"L(0,0)", "L(2,0)", "L(2,3)"}}));
    EXPECT_FALSE(f.modified());
    EXPECT_EQ(f.name(), f.file("Shirt.dxf").string());
    EXPECT_EQ(f.drv.top(), nullptr);

    f.write(f.file("dot.dxf"), "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n4\n20\n5\n0\nENDSEC\n0\nEOF\n");
    f.name() = "/w/Mine.kes";
    f.answer_file(f.file("dot.dxf"));
    f.start("Merge");
    EXPECT_EQ(f.objects().size(), 2u);
    EXPECT_EQ(f.shapes().back(), std::vector<std::string>{"L(4,5)"});
    EXPECT_EQ(f.name(), "/w/Mine.kes");
    EXPECT_TRUE(f.modified());
}

TEST(FileCommands, OpenOfADxfThatBuildsNothingSaysSoBeforeDone) {
    FileFixture f;
    f.write(f.file("curves.dxf"), "0\nSECTION\n2\nENTITIES\n0\nSPLINE\n0\nLWPOLYLINE\n0\nLWPOLYLINE\n0\nENDSEC\n0\nEOF\n");
    f.answer_file(f.file("curves.dxf"));
    f.start("Open");
    const std::vector<std::string> said = f.transcript();
    auto at = [&](std::string_view text) {
        return std::find_if(said.begin(), said.end(), [&](const std::string& s) { return s.find(text) == 0; });
    };
    ASSERT_NE(at("Not read: 2 LWPOLYLINE, 1 SPLINE"), said.end());
    ASSERT_NE(at("Nothing read from"), said.end());
    ASSERT_NE(at("Done"), said.end());
    EXPECT_LT(at("Nothing read from"), at("Done"));
}

TEST(FileCommands, SavingOfferBeforeOpenAndNew) {
    struct Case {
        const char* command;
        YesNoCancel answer;
        bool dialog_name;  // the save dialog after Yes gives a name
        bool drawing_kept;
    } cases[] = {
        {"New", YesNoCancel::cancel, false, true},
        {"New", YesNoCancel::yes, false, true},  // Yes, then the save cancelled
        {"New", YesNoCancel::no, false, false},
        {"Open", YesNoCancel::cancel, false, true},
        {"Open", YesNoCancel::yes, false, true},
        {"New", YesNoCancel::yes, true, false},
    };
    for (const Case& c : cases) {
        FileFixture f;
        f.add_outline({{0, 0}, {1, 0}, {1, 1}});
        f.set_modified(true);
        f.drv.reporter.yes_no_cancel_answers = {c.answer};
        if (c.dialog_name) f.answer_file(f.file("saved.kes"));
        f.start(c.command);
        EXPECT_EQ(!f.objects().empty(), c.drawing_kept) << c.command << " " << static_cast<int>(c.answer);
        EXPECT_EQ(f.drv.top(), nullptr);
        if (c.dialog_name) {
            EXPECT_TRUE(fs::exists(f.file("saved.kes")));
        }
    }
    FileFixture clean;  // unmodified: nothing asked
    clean.add_outline({{0, 0}, {1, 0}, {1, 1}});
    clean.start("New");
    EXPECT_TRUE(clean.drv.reporter.texts("ask3").empty());
}

TEST(FileCommands, SaveOfAnUnnamedOrExchangeDrawingRunsSaveAs) {
    FileFixture f;
    f.add_outline({{0, 0}, {1, 0}, {1, 1}});
    f.set_modified(true);
    // A cancelled dialog saves nothing, and both commands say so.
    for (const char* command : {"Save", "SaveAs"}) {
        f.drv.reporter.events.clear();
        f.start(command);
        EXPECT_EQ(f.drv.top(), nullptr);
        EXPECT_TRUE(f.modified());
        EXPECT_EQ(f.name(), "NONAME.KES");
        const std::vector<std::string> said = f.transcript();
        EXPECT_EQ(said.back(), "Command: ") << command;
        EXPECT_NE(std::find(said.begin(), said.end(), "*Cancel*"), said.end()) << command;
        EXPECT_EQ(std::find(said.begin(), said.end(), "Done"), said.end()) << command;
    }

    f.name() = f.file("pattern.dxf").string();
    f.write(f.name(), "dxf");
    f.answer_file(f.file("pattern.kes"));
    f.start("Save");
    EXPECT_EQ(f.name(), f.file("pattern.kes").string());
    EXPECT_FALSE(f.modified());
    std::ifstream in(f.file("pattern.dxf"));
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "dxf");
}

TEST(FileCommands, QuitAsksTheWindowToClose) {
    FileFixture f;
    f.start("Quit");
    EXPECT_EQ(f.close_requests, 1);
    EXPECT_EQ(f.drv.top(), nullptr);
}

TEST(FileCommands, EachStartMakesAFreshRunAndTheRunEndsWithItsCommand) {
    FileFixture f;
    f.write(f.file("m.mac"), "\ndouble n;\nmain()\n{\nn = n + 1;\nprompt_point(\"P\");\n}\n");
    for (int i = 0; i < 2; ++i) {
        f.answer_file(f.file("m.mac"));
        f.start("Macro");
        f.settle();
        TFunction* top = f.drv.top();
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->macro_runs.size(), 1u);
        EXPECT_EQ(FileCommands::head_run(*top)->find_global("n")->elems[0].num, 1);
        f.drv.esc();
        EXPECT_EQ(f.drv.top(), nullptr);
        EXPECT_TRUE(f.modules.general().find("Macro")->macro_runs.empty());
    }
}


// A run that ends while a built-in of it waits with its globals lent to what it started
// (Esc on the command it started, then on the macro) leaves the next run nothing of them.
TEST(FileCommands, ARunEndedWhileItLendsItsGlobalsLeavesNoneBehind) {
    for (const char* call : {"run_command(\"Line\");", "run_macro(\"b.mac\", \"main\");"}) {
        SCOPED_TRACE(call);
        FileFixture f;
        f.write(f.file("a.mac"), std::string("\ndouble g;\nmain()\n{\n") + call + "\n}\n");
        f.write(f.file("b.mac"), "\ndouble g;\nmain()\n{\ng = 1;\nnewobject(\"POLY\"); addpoint(1, 1, \"LINE\");\n}\n");
        f.answer_file(f.file("a.mac"));
        f.start("Macro");
        f.drv.move(0, 0);
        for (int i = 0; i < 2 && f.drv.top(); ++i) f.drv.esc();
        ASSERT_EQ(f.drv.top(), nullptr);
        f.answer_file(f.file("b.mac"));
        f.start("Macro");
        f.drv.move(0, 0);
        f.settle();
        EXPECT_EQ(f.drv.top(), nullptr);
        EXPECT_EQ(f.objects().size(), 1u);
    }
}

TEST(FileCommands, ADrawingBeingOpenedOrMergedStartsNoCommandMacroOrDrawing) {
    struct Case {
        const char* command;
        const char* call;
        const char* name;
    } cases[] = {
        {"Open", "run_command(\"Save\");", "run_command"},   {"Open", "run_command(\"Quit\");", "run_command"},
        {"Merge", "run_command(\"Quit\");", "run_command"},  {"Open", "run_macro(\"d.kes\", \"main\");", "run_macro"},
        {"Merge", "open_drawing(\"x.drw\");", "open_drawing"}, {"Open", "new_drawing();", "new_drawing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.call);
        FileFixture f;
        const std::string text = std::string("\nmain()\n{\n newobject(\"POLY\"); addpoint(0, 0, \"LINE\");\n ") + c.call + "\n}\n";
        f.write(f.file("d.kes"), text);
        f.answer_file(f.file("d.kes"));
        f.start(c.command);
        f.settle();
        EXPECT_TRUE(f.drv.reporter.has("prompt", std::string(c.name) + " is not available in a drawing or library"));
        EXPECT_TRUE(f.drv.reporter.has("prompt", "parameter error in line 5"));
        EXPECT_EQ(f.close_requests, 0);
        std::ifstream in(f.file("d.kes"), std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), text);
        EXPECT_FALSE(fs::exists(f.file("d.bak")));
    }
    // The Macro command keeps them.
    FileFixture f;
    f.write(f.file("q.mac"), "\nmain()\n{\n run_command(\"Quit\");\n}\n");
    f.answer_file(f.file("q.mac"));
    f.start("Macro");
    f.settle();
    EXPECT_EQ(f.close_requests, 1);
}

// The save New or Open asked for, answered Yes, that does not happen: the dialog for its
// name cancelled, a folder that is not there, a full disk. The command stops there: the
// drawing, its name and its flag as they were, nothing read or cleared, and a failed save's
// reason the last line.
TEST(FileCommands, ASaveThatDoesNotHappenStopsNewAndOpen) {
    const struct {
        const char* what;
        const char* target;  // the name the dialog gives; none: cancelled
        int fault;           // an error at the first write
        const char* reason;
    } cases[] = {
        {"the dialog cancelled", nullptr, 0, nullptr},
        {"a folder that is not there", "nodir/piece.kes", 0, "open file %s: No such file or directory"},
        {"a full disk", "piece.kes", ENOSPC, "write file %s: No space left on device"},
    };
    for (const char* command : {"New", "Open"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << command << ", " << c.what);
            FileFixture f;
            f.add_outline({{0, 0}, {2, 0}, {2, 3}});
            f.set_modified(true);
            f.write(f.file("other.kes"), "\nmain()\n{\nnewobject(\"POLY\"); addpoint(5, 5, \"LINE\");\n}\n");
            if (c.target) f.answer_file(f.file(c.target));
            else f.drv.reporter.file_answers.push_back(std::nullopt);
            f.answer_file(f.file("other.kes"));  // Open's own dialog, never reached
            int failed = 0;
            f.drv.ctx.command_failed = [&](TFunction&) { ++failed; };
            if (c.fault) inject_write_fault({WriteStep::write, c.fault, 0});
            f.start(command);
            f.settle();
            clear_write_fault();
            EXPECT_EQ(f.drv.top(), nullptr);
            EXPECT_EQ(failed, 1);
            EXPECT_FALSE(f.drv.reporter.has("prompt", "Done"));
            EXPECT_EQ(f.shapes(), (std::vector<std::vector<std::string>>{{"L(0,0)", "L(2,0)", "L(2,3)"}}));
            EXPECT_EQ(f.name(), "NONAME.KES");
            EXPECT_TRUE(f.modified());
            EXPECT_EQ(f.drv.reporter.texts("file").size(), 1u) << "Open's own dialog came";
            if (c.reason) {
                const std::vector<std::string> prompts = f.drv.reporter.texts("prompt");
                ASSERT_FALSE(prompts.empty());
                EXPECT_EQ(prompts.back(), "Error: can't " + strprintf(c.reason, f.file(c.target).c_str()));
                EXPECT_FALSE(fs::exists(f.file(c.target)));
            } else {
                EXPECT_TRUE(f.drv.reporter.has("prompt", "*Cancel*"));
            }
        }
    }
}

}  // namespace
}  // namespace kes::testing
