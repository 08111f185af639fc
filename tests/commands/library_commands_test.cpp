// The library commands with a library file written by the test, the real interpreter and
// the Macro command's steps.
#include "commands/library_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "command_fixture.h"
#include "commands/file_commands.h"
#include "files/native_writer.h"
#include "macro/query_builtins.h"
#include "macro/world.h"
#include "model/groups.h"
#include "model/point.h"
#include "model/symbols.h"
#include "platform/memory_budget.h"
#include "test_dir.h"
#include "tests/support/placed_symbol.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

// Library source for the fixture: the globals s and o, then five functions. Only
// loadobject12Sleeve and LoadObjectCollar begin with the object key in any case, so LoadObject
// lists two entries; myloadobjectX contains the key but does not start with it. The lower-left
// corner of Sleeve is (2,3), the point the placement step puts at the cursor.
constexpr const char* kLibrary =
    "\nselection s;\nobject o;\n"
    "loadsymbolButton()\n{\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\naddpoint(1, 1, \"OPEN\");\n"
    "s = newselection(\"OBJECT\");\nselect(s, o);\nsymbol(s, \"Button\", 0, 0);\n}\n"
    "myloadobjectX()\n{\no = newobject(\"POLY\");\naddpoint(9, 9, \"LINE\");\n}\n"
    "loadobject12Sleeve()\n{\no = newobject(\"POLY\");\naddpoint(2, 3, \"LINE\");\naddpoint(6, 3, \"LINE\");\n"
    "addpoint(6, 5, \"LINE\");\n}\n"
    "LoadObjectCollar()\n{\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\naddpoint(1, 0, \"OPEN\");\n}\n"
    "loadgroupPair()\n{\ns = newselection(\"OBJECT\");\no = newobject(\"POLY\");\naddpoint(1, 1, \"LINE\");\n"
    "addpoint(2, 1, \"OPEN\");\nselect(s, o);\no = newobject(\"POLY\");\naddpoint(3, 2, \"LINE\");\n"
    "addpoint(4, 2, \"OPEN\");\nselect(s, o);\ngroup(s);\n}\n";

// Acts as its own file-command services and drawing document, so the FileCommands it builds send
// document(), macro_world(), builtins() and the modified flag back into the fixture's drawing and
// driver context.
struct LibraryFixture : CommandFixture, FileCommandServices, DrawingDocument {
    TestDir dir;
    BuiltinTable table = full_builtin_table();
    // Built over the same drawing and driver context the commands use, so a macro run changes the
    // drawing the tests inspect.
    MacroWorld world{CommandFixture::drawing, &drv.ctx};
    // Declared last: members are built in declaration order, so table and world already exist when
    // files is built over *this.
    FileCommands files{env, *this};

    LibraryFixture() {
        // Registers the file commands, which is what lets the Macro command be started by name
        // further down.
        files.install(modules);
        state.global.file_name = "NONAME.KES";
        std::filesystem::path lib = dir.path / "lib.kes";
        // Binary mode writes each \n unchanged, so the interpreter reads the library with exactly
        // these line breaks.
        std::ofstream(lib, std::ios::binary) << kLibrary;
        set_symbol_library(state, lib);
    }
    ~LibraryFixture() override {
        // Runs before any member is destroyed, so every macro run a component still holds is
        // dropped while world and the drawing still exist.
        for (const auto& f : modules.general().components()) f->macro_runs.clear();
        for (const auto& f : modules.draft().components()) f->macro_runs.clear();
    }
    DrawingDocument& document() override { return *this; }
    MacroWorld* macro_world() override { return &world; }
    const BuiltinTable& builtins() override { return table; }
    void request_close() override {}
    Drawing& drawing() override { return CommandFixture::drawing; }
    Reporter& reporter() override { return drv.reporter; }
    // Either flag counts as modified; set_modified writes both flags so they never disagree.
    bool modified() const override { return drv.ctx.modified || CommandFixture::drawing.modified; }
    void set_modified(bool on) override { drv.ctx.modified = CommandFixture::drawing.modified = on; }

    void settle() {
        // All the work is in the condition: idle ticks repeat while drv.idle() reports more to do,
        // capped at 1000 so an endless run cannot hang the test.
        for (int i = 0; i < 1000 && drv.idle(); ++i) {
        }
    }
    // Starts the command, picks list entry n and lets the run go.
    void load(const char* command, int n) {
        // Queued before start because the list is asked while the command starts. Answers count
        // from 1: with kLibrary, 2 picks Sleeve, the second item, and 0 cancels, as
        // RefusalsWithoutLibraryEntriesOrChoice shows.
        drv.reporter.list_answers.push_back(n);
        start(command);
        // One cursor event before the idle ticks; settle then lets the macro run until it finishes
        // or waits for input.
        drv.move(0, 0);
        settle();
    }
};

// The fixture comes first among the bases, so it is constructed before testing::Test.
struct LibraryCommands : LibraryFixture, ::testing::Test {};

// Matching ignores case (LoadObjectCollar matches the key loadobject) but needs the key at the
// very start, so myloadobjectX, loadgroupPair and loadsymbolButton are dropped. With the last
// argument true, the shown name also loses its leading digits: loadobject12Sleeve shows Sleeve.
// The call keeps those digits after the given prefix, as LoadObject12Sleeve.
TEST(LibraryEntries, OnlyNamesThatBeginWithTheKey) {
    Strings names = {"loadgroupPair", "LoadObjectCollar", "loadobject12Sleeve", "myloadobjectX", "loadsymbolButton"};
    auto e = library_entries(names, "loadobject", "LoadObject", true);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].shown, "Collar");
    EXPECT_EQ(e[1].shown, "Sleeve");
    EXPECT_EQ(e[1].call, "LoadObject12Sleeve");
    // With false the digits stay: loadsymbol7Snap is shown as 7Snap.
    auto s = library_entries({"loadsymbol7Snap"}, "loadsymbol", "LoadSymbol", false);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].shown, "7Snap") << "symbols keep their digits";
}

// An Erase first leaves an undo record. After the library placement that record is gone and Undo
// changes nothing, so the erased outline stays erased.
TEST_F(LibraryCommands, LoadObjectListsRunsAndPlacesByTheLowerLeftCorner) {
    object* keep = add_outline({{-10, -10}, {-9, -10}, {-9, -9}});
    start("Erase");
    pick({{-9.5, -10}});
    ASSERT_NE(drv.ctx.undo_record, nullptr);
    keep = add_outline({{-20, -20}, {-19, -20}, {-19, -19}});

    // Picks the second listed entry, Sleeve.
    load("LoadObject", 2);
    EXPECT_TRUE(drv.reporter.has("list", "Object Library"));
    // kLibrary defines Sleeve before Collar, so the list runs from the last function to the first.
    EXPECT_EQ(drv.reporter.last_list_items, (Strings{"Collar", "Sleeve"})) << "last function first";
    EXPECT_TRUE(drv.reporter.has("prompt", "Library=" + get_symbol_library(state)));
    ASSERT_NE(drv.top(), nullptr);
    // The run is done and the command waits in its placement step for a point.
    EXPECT_EQ(drv.top()->step_state, step::kPointThree);
    EXPECT_TRUE(drv.reporter.has("prompt", "Input point:"));
    ASSERT_EQ(objects().size(), 2u);
    // Index 0 is the second outline, since the first one was erased.
    object* made = objects()[1];
    drv.move(10, 10);
    // The lower-left corner (2,3) follows the cursor: an offset of (8,7) moves (2,3),(6,3),(6,5)
    // to (10,10),(14,10),(14,12).
    EXPECT_EQ(points_of(made), (Strings{"L(10,10)", "L(14,10)", "L(14,12)"}));
    click(20, 30);
    EXPECT_EQ(drv.top(), nullptr);
    // The click fixes the object with an offset of (18,27) from its library coordinates.
    EXPECT_EQ(points_of(made), (Strings{"L(20,30)", "L(24,30)", "L(24,32)"}));
    EXPECT_EQ(points_of(keep), (Strings{"L(-20,-20)", "L(-19,-20)", "L(-19,-19)"}));
    EXPECT_EQ(drv.ctx.undo_record, nullptr) << "nothing to undo after a library placement";
    start("Undo");
    // Still two objects: Undo restores neither the placement nor the earlier erase.
    EXPECT_EQ(objects().size(), 2u);
}

// The first click answers the function's own prompt and builds (3,4)-(4,4). Only then does the
// placement prompt appear, and it stays through cursor moves until the second click.
TEST_F(LibraryCommands, ThePlacementPromptStaysUntilItsPointIsGiven) {
    // A function that asks for a point of its own, so its run ends on a click.
    std::filesystem::path lib = dir.path / "pin.kes";
    std::ofstream(lib, std::ios::binary) << "\nobject o;\nloadobjectPin()\n{\nprompt_point(\"Where is the pin?\");\n"
                                            "o = newobject(\"POLY\");\naddpoint(getresultx(), getresulty(), \"LINE\");\n"
                                            "addpoint(getresultx() + 1, getresulty(), \"OPEN\");\n}\n";
    set_symbol_library(state, lib);
    load("LoadObject", 1);
    EXPECT_EQ(drv.prompts().back(), "Where is the pin?");
    click(3, 4);
    ASSERT_NE(drv.top(), nullptr);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(drv.prompts().back(), "Input point:");
    drv.move(10, 10);
    EXPECT_EQ(drv.prompts().back(), "Input point:");
    // The corner (3,4) now sits at the cursor (10,10), so every point has moved by (7,6).
    EXPECT_EQ(points_of(objects()[0]), (Strings{"L(10,10)", "O(11,10)"}));
    click(20, 30);
    EXPECT_EQ(drv.top(), nullptr);
    EXPECT_EQ(points_of(objects()[0]), (Strings{"L(20,30)", "O(21,30)"}));
}

// Esc during placement removes the object the run made and leaves no undo record, while the
// outline drawn by the test stays.
TEST_F(LibraryCommands, EscWhilePlacingRemovesOnlyWhatTheRunBuilt) {
    object* keep = add_outline({{-20, -20}, {-19, -20}, {-19, -19}});
    load("LoadObject", 1);
    ASSERT_EQ(objects().size(), 2u);
    drv.move(5, 5);
    drv.esc();
    EXPECT_EQ(drv.top(), nullptr);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0], keep);
    EXPECT_EQ(drv.ctx.undo_record, nullptr);
}

// The group's lower-left corner is (1,1), so a click at (0,0) moves both pieces by (-1,-1). Both
// members share one group at level 1.
TEST_F(LibraryCommands, LoadGroupPlacesTheGroupAndLoadSymbolBuildsADefinition) {
    load("LoadGroup", 1);
    EXPECT_EQ(drv.reporter.last_list_items, (Strings{"Pair"}));
    ASSERT_EQ(objects().size(), 2u);
    click(0, 0);
    EXPECT_EQ(points_of(objects()[0]), (Strings{"L(0,0)", "O(1,0)"}));
    EXPECT_EQ(points_of(objects()[1]), (Strings{"L(2,1)", "O(3,1)"}));
    EXPECT_NE(group_at(objects()[0], 1), nullptr);
    EXPECT_EQ(group_at(objects()[0], 1), group_at(objects()[1], 1));

    // LoadSymbol has no placement step: the definition exists and the command is over once the run
    // ends.
    load("LoadSymbol", 1);
    EXPECT_EQ(drv.reporter.last_list_items, (Strings{"Button"}));
    EXPECT_NE(find_symbol_def(CommandFixture::drawing, "Button"), nullptr);
    EXPECT_EQ(drv.top(), nullptr) << "LoadSymbol ends with its run";
}

// Each entry fails on nosuch after building, grouping or defining a symbol. Each time the drawing
// is left with only keep, no group on it and no symbol definition. The Macro command, by contrast,
// keeps the object its failing macro made.
TEST_F(LibraryCommands, ARunThatFailsPartWayLeavesTheDrawingAsItWas) {
    // Each entry builds something, then calls a function the library does not have.
    std::filesystem::path lib = dir.path / "broken.kes";
    std::ofstream(lib, std::ios::binary)
        << "\nselection s;\nobject o;\n"
           "loadobjectHalf()\n{\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\naddpoint(1, 1, \"OPEN\");\n"
           "nosuch(1);\n}\n"
           "loadgroupHalf()\n{\ns = newselection(\"OBJECT\");\no = newobject(\"POLY\");\naddpoint(1, 1, \"LINE\");\n"
           "addpoint(2, 1, \"OPEN\");\nselect(s, o);\ngroup(s);\nnosuch(1);\n}\n"
           "loadsymbolHalf()\n{\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\naddpoint(1, 1, \"OPEN\");\n"
           "s = newselection(\"OBJECT\");\nselect(s, o);\nsymbol(s, \"Half\", 0, 0);\n"
           "o = newobject(\"POLY\");\naddpoint(5, 5, \"LINE\");\naddpoint(6, 6, \"OPEN\");\nnosuch(1);\n}\n";
    set_symbol_library(state, lib);
    object* keep = add_outline({{-20, -20}, {-19, -20}, {-19, -19}});
    for (const char* command : {"LoadObject", "LoadGroup", "LoadSymbol"}) {
        SCOPED_TRACE(command);
        // Cleared on each pass so the error prompt checked comes from this command's run.
        drv.reporter.clear();
        load(command, 1);
        EXPECT_EQ(drv.top(), nullptr);
        // The failing source line is part of the error prompt.
        EXPECT_TRUE(drv.reporter.has("prompt", "nosuch(1);")) << "the macro error shows its line";
        ASSERT_EQ(objects().size(), 1u);
        EXPECT_EQ(objects()[0], keep);
        EXPECT_EQ(group_count(keep), 0);
        EXPECT_EQ(CommandFixture::drawing.first_symbol, nullptr);
    }

    // The Macro command keeps what its failed macro made.
    std::filesystem::path mac = dir.path / "half.mac";
    std::ofstream(mac, std::ios::binary)
        << "\nmain()\n{\nnewobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\naddpoint(1, 0, \"OPEN\");\nnosuch(1);\n}\n";
    // Answers the Macro command's file dialog before the command starts.
    drv.reporter.file_answers.push_back(mac);
    start("Macro");
    drv.move(0, 0);
    settle();
    EXPECT_EQ(drv.top(), nullptr);
    // keep plus the macro's object: a plain macro gets no rollback.
    EXPECT_EQ(objects().size(), 2u);
}

// An outline with a grading arrow, a named group of two pieces (the second the outline's
// bias partner), a named layer and a placed symbol.
struct RollbackFixture : LibraryFixture {
    // Four objects in order: a, b, c and the placed Button, which AFailedRunGivesBackWhatItChanged
    // indexes as 0 to 3.
    RollbackFixture() {
        Drawing& d = CommandFixture::drawing;
        object* a = add_outline({{0, 0}, {4, 0}, {4, 3}});
        // The grading arrow goes on a's first point.
        a->first_point()->data->new_arrow(0.5, 0.25, "Hem", drv.reporter);
        object* b = add_outline({{10, 0}, {12, 0}, {11, 2}});
        object* c = add_outline({{20, 0}, {22, 0}, {21, 2}});
        GroupListType* g = new_group();
        g->set_name("Pair", drv.reporter);
        add_to_group(b, g, false);
        add_to_group(c, g, false);
        // Links a to c; the rollback checks expect the link to read back in both directions.
        a->set_link(c);
        state.global.layers[1].set_name("Front");
        place_button(d, drv.reporter, {30, 0});
    }
    // The drawing's full native text, or none when the writer gives no value; two equal strings
    // mean nothing in the drawing differs.
    std::string saved() { return native_drawing_text(CommandFixture::drawing, NativeView{}).value_or("none"); }
    void use_library(const std::string& body) {
        std::filesystem::path lib = dir.path / "changes.kes";
        // Every library begins with the globals s, o and c, so each case's body can use them
        // without declaring them.
        std::ofstream(lib, std::ios::binary) << "\nselection s;\nobject o, c;\n" << body;
        set_symbol_library(state, lib);
    }
};

struct LibraryRollback : RollbackFixture, ::testing::Test {};

// What each function changes comes back when it fails, however it fails.
TEST_F(LibraryRollback, AFailedRunGivesBackWhatItChanged) {
    // How a run ends: a macro error, Esc from the user, or the memory budget running out.
    enum class End { error, esc, budget };
    struct Case {
        const char* what;
        const char* command;
        const char* function;
        End end;
    } cases[] = {
        {"erase, then a bad layer", "LoadObject",
         "loadobjectA()\n{\ns = newselection(\"OBJECT\");\nselect(s, first_obj());\nerase(s);\n"
         "o = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\naddpoint(1, 0, \"OPEN\");\nlayer(o, 99);\n}\n",
         End::error},
        {"a point moved and a layer renamed", "LoadObject",
         "loadobjectA()\n{\nset_x(first_point(first_obj()), 200);\nname_layer(1, \"Touched\");\nnosuch(1);\n}\n",
         End::error},
        {"a symbol redefined", "LoadSymbol",
         "loadsymbolButton()\n{\no = newobject(\"POLY\");\naddpoint(5, 5, \"LINE\");\naddpoint(7, 7, \"OPEN\");\n"
         "s = newselection(\"OBJECT\");\nselect(s, o);\nsymbol(s, \"Button\", 0, 0);\nerase(s);\nnosuch(1);\n}\n",
         End::error},
        {"a group member's point taken, its partner relinked", "LoadGroup",
         "loadgroupA()\n{\nc = next_obj(next_obj(first_obj()));\nremove_point(c, first_point(c));\n"
         "setbias(next_obj(first_obj()), first_obj());\naddarrow(first_point(c), c, 1, 1, \"Side\");\n"
         "addpoint(9, 9, \"LINE\");\nnosuch(1);\n}\n",
         End::error},
        {"a group renamed and erased", "LoadGroup",
         "loadgroupA()\n{\no = next_obj(first_obj());\nname_group(o, \"Other\");\n"
         "s = newselection(\"OBJECT\");\nselect(s, o);\nerase(s);\ncolor(\"RED\");\nscale(3);\nnosuch(1);\n}\n",
         End::error},
        {"a point moved into another object, a plaid point added", "LoadObject",
         "loadobjectA()\n{\npoint p;\no = first_obj();\np = first_point(o);\nremove_point(o, p);\n"
         "insert_point(p, next_obj(o), 0);\nplaid_point(next_obj(o), 1, 2, 1);\nnosuch(1);\n}\n",
         End::error},
        {"points erased, an arrow broken, layers set", "LoadObject",
         "loadobjectA()\n{\no = first_obj();\narrow_break(first_point(o), 3, 1, 1);\n"
         "s = newselection(\"POINT\");\nselect(s, o, next_point(first_point(o)));\nerase(s);\n"
         "set_layer(2, \"OFF\", \"Back\", \"RED\");\nset_layer_cutratio(1, 3);\nnosuch(1);\n}\n",
         End::error},
        {"marked for undo, then moved", "LoadObject",
         "loadobjectA()\n{\nmark_for_undo(first_obj());\nset_x(first_point(first_obj()), 200);\nnosuch(1);\n}\n",
         End::error},
        {"a new group and a marker piece, ended by Esc", "LoadObject",
         "loadobjectA()\n{\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\naddpoint(1, 0, \"OPEN\");\n"
         "s = newselection(\"OBJECT\");\nselect(s, o);\ngroup(s);\nname_object(o, \"Cuff\");\nmarker_piece(o, 2);\n"
         "color(\"RED\");\nwhile (1) {\n}\n}\n",
         End::esc},
        {"endless objects, ended by the budget", "LoadObject",
         "loadobjectA()\n{\nname_layer(2, \"Touched\");\n"
         "while (1) {\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\n}\n}\n",
         End::budget},
    };
    // Taken once: every case must restore this exact text, and each later case starts from the
    // drawing the earlier one gave back.
    const std::string before = saved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_library(c.function);
        drv.reporter.clear();
        if (c.end == End::budget) {
            // Allows 4 MiB (4 << 20 = 4,194,304 bytes) above what is already in use, so the
            // endless newobject loop soon runs out of budget.
            memory_budget().set_limit(memory_budget().used() + (std::size_t{4} << 20));
            load(c.command, 1);
            // Casting -1 to size_t gives its largest value, which lifts the limit again before the
            // checks.
            memory_budget().set_limit(static_cast<std::size_t>(-1));
            const Strings shown = drv.reporter.texts("prompt");
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& t) {
                return t.starts_with("not enough memory to run this macro");
            }));
        } else if (c.end == End::esc) {
            drv.reporter.list_answers.push_back(1);
            start(c.command);
            // Three cursor moves let the run reach its endless loop; the command must still be
            // running when Esc arrives.
            for (int i = 0; i < 3; ++i) drv.move(0, 0);
            ASSERT_NE(drv.top(), nullptr);
            drv.esc();
        } else {
            load(c.command, 1);
        }
        EXPECT_EQ(drv.top(), nullptr);
        // Besides the text, the links, the group shared by b and c and the insert's symbol
        // definition must all point at the restored objects.
        EXPECT_EQ(saved(), before);
        ASSERT_EQ(objects().size(), 4u);
        EXPECT_EQ(objects()[0]->link(), objects()[2]);
        EXPECT_EQ(objects()[2]->link(), objects()[0]);
        EXPECT_EQ(group_at(objects()[1], 1), group_at(objects()[2], 1));
        EXPECT_EQ(objects()[3]->data()->insertion()->definition, CommandFixture::drawing.first_symbol);
    }
}

// A library is a file received from others: its function adds to the drawing and may not
// move what the user drew.
TEST_F(LibraryRollback, ALibraryFunctionOnlyAdds) {
    // A library function that moves an existing point fails: it shows the offending line, never
    // reports Done, and leaves the drawing text unchanged. LoadObject1EVIL is still listed, since
    // the key matches in any case.
    const std::string before = saved();
    use_library("LoadObject1EVIL()\n{\nset_x(first_point(first_obj()), 77);\n}\n");
    load("LoadObject", 1);
    EXPECT_EQ(drv.top(), nullptr);
    EXPECT_FALSE(drv.reporter.has("prompt", "Done"));
    EXPECT_TRUE(drv.reporter.has("prompt", "set_x(first_point(first_obj()), 77);"));
    EXPECT_EQ(saved(), before);

    use_library("loadobjectA()\n{\no = newobject(\"POLY\");\naddpoint(0, 0, \"LINE\");\naddpoint(1, 0, \"OPEN\");\n}\n");
    // Esc while placing cancels the whole command.
    load("LoadObject", 1);
    drv.move(5, 5);
    drv.esc();
    EXPECT_EQ(drv.top(), nullptr);
    EXPECT_EQ(saved(), before);

    // A finished placement adds a fifth object: (0,0),(1,0) moved so its lower-left corner is at
    // (50,50).
    load("LoadObject", 1);
    click(50, 50);
    EXPECT_EQ(drv.top(), nullptr);
    ASSERT_EQ(objects().size(), 5u);
    EXPECT_EQ(points_of(objects()[4]), (Strings{"L(50,50)", "O(51,50)"}));
}

// Answer 0 to the list cancels the command.
TEST_F(LibraryCommands, RefusalsWithoutLibraryEntriesOrChoice) {
    drv.reporter.list_answers.push_back(0);
    start("LoadObject");
    EXPECT_EQ(drv.top(), nullptr);
    EXPECT_TRUE(drv.reporter.has("prompt", "*Cancel*"));

    std::filesystem::path empty = dir.path / "empty.kes";
    // A library with only main has no entries for any key, so LoadGroup and LoadSymbol each refuse
    // with a message and start nothing.
    std::ofstream(empty, std::ios::binary) << "\nmain()\n{\n}\n";
    set_symbol_library(state, empty);
    start("LoadGroup");
    start("LoadSymbol");
    EXPECT_EQ(drv.reporter.texts("message"),
              (Strings{"There aren't any named Groups in this library", "There aren't any Symbols in this library"}));

    // With no library chosen, LoadObject refuses before asking anything.
    state.symbol_library.clear();
    drv.reporter.clear();
    start("LoadObject");
    EXPECT_EQ(drv.reporter.texts("message"), (Strings{"No library has been chosen."}));
    EXPECT_EQ(drv.top(), nullptr);
}


// run_command is refused inside a library function, so its Quit never runs and the command ends.
TEST_F(LibraryCommands, ALibraryFunctionStartsNoCommand) {
    std::filesystem::path lib = dir.path / "quit.kes";
    std::ofstream(lib, std::ios::binary) << "\nloadobjectQuit()\n{\nrun_command(\"Quit\");\n}\n";
    set_symbol_library(state, lib);
    load("LoadObject", 1);
    EXPECT_TRUE(drv.reporter.has("prompt", "run_command is not available in a drawing or library"));
    EXPECT_EQ(drv.top(), nullptr);
}

}  // namespace
}  // namespace kes::testing
