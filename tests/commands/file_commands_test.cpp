// The file commands and the macro steps, driven through the engine's test driver with
// scripted dialogs and real files in a temp folder.
#include <gtest/gtest.h>

#include <fstream>

#include "command_fixture.h"
#include "commands/file_commands.h"
#include "macro/query_builtins.h"
#include "macro/world.h"
#include "platform/memory_budget.h"
#include "test_dir.h"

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
    ASSERT_EQ(f.objects().size(), 2u);
    EXPECT_EQ(f.points_of(f.objects()[0]).size(), 3u);
    EXPECT_EQ(f.name(), "/w/Mine.kes");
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

}  // namespace
}  // namespace kes::testing
