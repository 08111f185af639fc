/*
 * Checks the command object on its own, without a window. It covers the step row each flow value
 * produces, both through step_table_for and through Init. It checks which fields Create and Init
 * reset and which only Start clears, and the fallback rules of the prompt getters. It also checks
 * that event dispatch hands handlers copies and reports missing handlers, and that the registry
 * looks commands up in module order. It ends with how a CommandDef is copied onto a TFunction.
 */
#include "shell/function.h"

#include <gtest/gtest.h>

#include <vector>

namespace kes {
namespace {

// Returns the leading run of a flow's step table up to its first 0, so a row stored as {4, 12, 0,
// ...} comes back as {4, 12}.
std::vector<int> table_of(int flow) {
    StepTable t = step_table_for(flow);
    std::vector<int> out;
    for (auto e : t) {
        if (e == 0) break;
        out.push_back(e);
    }
    return out;
}

TEST(StepTable, EveryFlowBuildsItsRow) {
    struct Case {
        int flow;
        std::vector<int> steps;
    };
    // 12 appears in every row, and only fMacroMove has a step after it. Values outside the enum
    // (-1, 13, 200) must give the same single-step row as fDone. The fResize row shows that a step
    // number may repeat within a row.
    const Case cases[] = {
        {fDone, {12}},
        {fMove, {4, 12}},
        {fMoveMove, {4, 6, 12}},
        {fMoveMoveMove, {4, 6, 8, 12}},
        {fMoveMoveMoveMove, {4, 6, 8, 10, 12}},
        {fSel, {2, 12}},
        {fSelMove, {2, 4, 12}},
        {rSelMoveMove, {2, 4, 6, 12}},
        {rSelMoveMoveMove, {2, 4, 6, 8, 12}},
        {rSelSel, {2, 16, 12}},
        {rSelSelSel, {2, 16, 17, 12}},
        {fMacroMove, {6, 6, 4, 12, 13}},
        {fResize, {2, 4, 12, 6, 4, 12, 8, 10, 12}},
        {-1, {12}},
        {13, {12}},
        {200, {12}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table_of(c.flow), c.steps) << "flow " << c.flow;
        // Init on a real TFunction must fill steps with the same row, even for the out-of-range
        // values cast into the enum. Here zero entries are skipped wherever they are, instead of
        // ending the scan.
        TFunction f("X");
        f.Flow = static_cast<TMoveEnumType>(c.flow);
        f.Init();
        std::vector<int> got;
        for (auto e : f.steps)
            if (e) got.push_back(e);
        EXPECT_EQ(got, c.steps) << "Init of flow " << c.flow;
    }
}

// Create runs OnCreate before Init. Init rewinds the run, but error and scratch survive it; only
// Start clears error.
TEST(TFunction, InitResetsTheRunButNotErrorOrScratch) {
    TFunction f("Move");
    f.Flow = fMoveMove;
    int seen_state = -1;
    // Captures step_state as OnCreate sees it; the 7 set below proves Init has not yet reset it to
    // kStart.
    f.OnCreate = [&](TFunction& s) { seen_state = s.step_state; };
    f.step_state = 7;
    f.step_index = 5;
    f.recovery = 3;
    f.error = true;
    f.scratch.reals[0] = 2.5;
    f.SelOne.handled = true;
    f.Create();
    EXPECT_EQ(seen_state, 7) << "OnCreate runs before Init";
    EXPECT_EQ(f.step_state, step::kStart);
    EXPECT_EQ(f.step_index, 0);
    EXPECT_EQ(f.recovery, 0);
    EXPECT_EQ(f.work_object, nullptr);
    EXPECT_TRUE(f.error) << "Start clears it, not Init";
    EXPECT_EQ(f.scratch.reals[0], 2.5);
    f.Start();
    EXPECT_FALSE(f.error);
}

TEST(TFunction, PromptRules) {
    struct Case {
        std::string value;
        std::string shown;
    };
    // For the second-point prompt, "*" shows nothing, an empty value falls back to the built-in
    // text, and any other value is shown as it is.
    const Case moving_two[] = {{"*", ""}, {"", "Second point, <ESC> to cancel: "}, {"Pick it", "Pick it"}};
    for (const auto& c : moving_two) {
        TFunction f;
        f.MovingTwoPrompt = c.value;
        EXPECT_EQ(f.moving_prompt(1), c.shown) << "'" << c.value << "'";
    }
    TFunction f;
    EXPECT_EQ(f.moving_prompt(0), "Enter a point, <ESC> to cancel: ");
    EXPECT_EQ(f.moving_prompt(2), "Third point, <ESC> to cancel: ");
    EXPECT_EQ(f.moving_prompt(3), "Forth point, <ESC> to cancel: ");
    EXPECT_EQ(effective_prompt("", kDefaultDonePrompt), "Done");
    EXPECT_EQ(effective_prompt("*", kDefaultErrorPrompt), "");
    EXPECT_EQ(effective_prompt("", kDefaultErrorPrompt), "*Cancel*");
    // The start and pick prompts have no default and no "*" rule.
    f.StartPrompt = "*";
    f.SelTwoPrompt = "*";
    // The pick prompt shows "*" literally, unlike the point, done and error prompts.
    EXPECT_EQ(f.sel_prompt(1), "*");
    EXPECT_EQ(f.sel_prompt(0), "");
}

TEST(TFunction, EventsGetCopiesAndReportMissingHandlers) {
    TFunction f;
    // Index 1 dispatches to OnSingleInputTwo; with that handler unbound, SingleInput returns
    // false.
    EXPECT_FALSE(f.SingleInput(1, 3.0));
    double got = 0;
    f.OnSingleInputTwo = [&](TFunction&, double& v, SelBackup&, SelBackup&, SelBackup&, bool&) {
        got = v;
        v = 99;
    };
    // The handler's write of 99 goes to a copy, so value stays 3.0 while got proves the handler
    // saw 3.
    double value = 3.0;
    EXPECT_TRUE(f.SingleInput(1, value));
    EXPECT_EQ(got, 3.0);
    EXPECT_EQ(value, 3.0);

    double mx = 0, my = 0;
    f.OnMovingThree = [&](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
        mx = x;
        my = y;
        x = y = -1;
        e = true;
    };
    double x = 1, y = 2;
    // Index 2 reaches OnMovingThree. The handler's changes to x and y are lost, but the error flag
    // it sets lands on f.error.
    f.Moving(2, x, y);
    EXPECT_EQ(mx, 1);
    EXPECT_EQ(my, 2);
    EXPECT_EQ(x, 1);
    EXPECT_TRUE(f.error);

    bool processed = true;
    // processed starts true so that any reset by Accel would show up as false.
    f.Accel(0, 'A', processed);
    EXPECT_TRUE(processed) << "no handler leaves Processed as the caller set it";
}

TEST(CommandRegistry, FirstMatchInModuleOrderWins) {
    CommandModule general("TGeneralFunctions"), draft("TDraftFunctions");
    // Designated initializers: any CommandDef field left out keeps its default.
    TFunction& macro_general = general.add({.name = "Macro", .flow = fMacroMove});
    TFunction& open = general.add({.name = "Open", .flow = fMacroMove});
    TFunction& macro_draft = draft.add({.name = "Macro"});
    TFunction& line = draft.add({.name = "Line", .flow = fMoveMove, .repeat = true});
    // Open is deliberately left without any handler, so the registry cannot see it yet.
    for (TFunction* f : {&macro_general, &macro_draft, &line}) f->OnCreate = [](TFunction&) {};
    CommandRegistry reg;
    reg.register_module(general);
    reg.register_module(draft);
    // A command without handlers is not found until something binds it.
    EXPECT_EQ(reg.find("OPEN"), nullptr);
    open.OnStart = [](TFunction&, bool&) {};
    EXPECT_EQ(reg.find("OPEN"), &open);
    EXPECT_EQ(reg.find("MACRO"), &macro_general);
    EXPECT_NE(reg.find("MACRO"), &macro_draft);
    EXPECT_EQ(reg.find("LINE"), &line);
    // The registry stores each command's name upper-cased, and find matches only whole names in
    // upper case.
    EXPECT_EQ(line.command_name, "LINE");
    EXPECT_EQ(reg.find("LIN"), nullptr);
    EXPECT_EQ(reg.find("line"), nullptr) << "callers upper-case the name";
    EXPECT_TRUE(line.Repeat);
    EXPECT_EQ(line.Flow, fMoveMove);
    // The module's own find matches the lower-case name that the registry rejects.
    EXPECT_EQ(draft.find("line"), &line);
    // An unbound command of the first module leaves the name to the next one's.
    macro_general.OnCreate = nullptr;
    EXPECT_EQ(reg.find("MACRO"), &macro_draft);
}

TEST(CommandDef, CopiesEverySetting) {
    // Four moving prompts fill MovingOne to MovingFour, and three pick prompts fill SelOne to
    // SelThree; the test reads the last of each.
    CommandDef def{.name = "Offset",
                   .flow = rSelMoveMove,
                   .option = {fHideNoObj, fSelNoDot},
                   .sel_one = fSelectObj,
                   .refresh_when_done = true,
                   .changed_when_done = true,
                   .help = 42,
                   .tag = 1,
                   .start_prompt = "Go",
                   .done_prompt = "*",
                   .error_prompt = "Oops",
                   .moving_prompts = {"a", "b", "c", "d"},
                   .sel_prompts = {"x", "y", "z"}};
    TFunction f;
    apply_definition(f, def);
    EXPECT_EQ(f.Name, "Offset");
    EXPECT_TRUE(f.Option.has(fHideNoObj));
    EXPECT_TRUE(f.Option.has(fSelNoDot));
    EXPECT_FALSE(f.Option.has(fHideNoText));
    EXPECT_EQ(f.SelOneType, fSelectObj);
    EXPECT_TRUE(f.RefreshWhenDone && f.ChangedWhenDone);
    EXPECT_EQ(f.Help, 42u);
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(f.StartPrompt, "Go");
    // The stored DonePrompt keeps "*" as given; the "*" rule is applied only when a prompt is
    // shown.
    EXPECT_EQ(f.DonePrompt, "*");
    EXPECT_EQ(f.ErrorPrompt, "Oops");
    EXPECT_EQ(f.MovingFourPrompt, "d");
    EXPECT_EQ(f.SelThreePrompt, "z");
}

}  // namespace
}  // namespace kes
