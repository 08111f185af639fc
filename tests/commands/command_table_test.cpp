/*
 * Checks the command tables behind the general, draft and advanced modules. It tests each module's
 * command names in order, a sample of rows for their flow, hide options, selection kinds,
 * done-flags and help id, and the prompts that build_module puts on each component. It also tests
 * the order register_all gives the modules in a CommandRegistry and when a component counts as
 * bound. Rows come from the *_function_rows spans; build_module turns them into TFunction
 * components held by a CommandModule, and register_all then adds every module's components to one
 * registry.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/advanced_functions.h"
#include "commands/draft_functions.h"
#include "commands/general_functions.h"
#include "shell/command_modules.h"

namespace kes {
namespace {

// Keeps each row's command name, in table order, so a whole table can be compared with an expected
// list.
std::vector<std::string> names_of(std::span<const CommandRow> rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.emplace_back(r.def.name);
    return out;
}

// The expected lists fix both membership and order. The order matters because it is the order
// components are built and registered in.
TEST(CommandTables, ComponentOrderOfBothModules) {
    const std::vector<std::string> general = {
        "New", "Open", "Merge", "Save", "SaveAs", "Macro", "Quit", "Move", "Rotate", "Erase", "Offset", "Undo",
        "ZoomAll", "ZoomPrevious", "ZoomOut", "ZoomIn", "ZoomCenter", "Zoom", "Pan", "Refresh", "ToggleGrid",
        "ShowVertex", "ShowPointName", "Units", "Print", "PrintAll", "SelPrint", "PrintRegion", "TogglePrintArea",
        "SetPrintArea", "PrintPrintArea", "PrintSetup", "Help", "About"};
    const std::vector<std::string> draft = {
        "Rect", "Text", "Dim", "Line", "Circle", "Dot", "Poly", "AddVertex", "DelVertex", "MoveVertex",
        "RotateVertex", "DeleteSegment", "CornerVertex", "RoundVertex", "AlignX", "AlignY", "Dist", "Notch",
        "NotchDir", "Copy", "Mirror", "CloseObj", "Cut", "Join", "ChangeObject", "ChangeFont", "ChangeText",
        "ToFront", "ToBack", "Scale", "Resize", "Grade", "SeamAllowance", "InsertSymbol", "Explode", "Group",
        "UnGroup", "LoadSymbol", "LoadObject", "LoadGroup", "Layer", "SetColor", "Pattern", "SetLine", "Font",
        "DimSettings", "SnapMode", "Grid", "SelectLibrary", "Purge", "IdObject", "IdPoint"};
    EXPECT_EQ(names_of(general_function_rows()), general);
    EXPECT_EQ(names_of(draft_function_rows()), draft);
    // The draft table holds 52 rows; the general list above holds 34.
    ASSERT_EQ(draft.size(), 52u);

    // Within a module a name occurs once, compared as the registry compares.
    for (auto rows : {general_function_rows(), draft_function_rows()}) {
        std::set<std::string> seen;
        for (const auto& r : rows) EXPECT_TRUE(seen.insert(upper_case(r.def.name)).second) << r.def.name;
    }
}

// The expected settings of one row in the general or draft table. Here sel_three is expected to be
// fNone throughout.
struct Expect {
    const char* name;
    TMoveEnumType flow;
    FuncOptions option;
    FuncSelEnum one, two;
    bool refresh, changed, repeat;
    std::uint32_t help;
};

TEST(CommandTables, SettingsOfASampleOfRows) {
    // The help values are numeric ids; "ZoomCenter" is sampled with help 0.
    const Expect cases[] = {
        {"New", fDone, {}, fNone, fNone, true, false, false, 1010},
        {"Merge", fMacroMove, {}, fNone, fNone, true, true, false, 1050},
        {"Save", fDone, {}, fNone, fNone, false, false, false, 1030},
        {"Move", rSelMoveMove, {fHideNoObj}, fSelectObj, fNone, true, true, true, 3020},
        {"Offset", fSel, {fHideNoObj, fHideNoPoly}, fSelectObj, fNone, true, true, true, 2080},
        {"Undo", fDone, {fHideNoUndo}, fNone, fNone, true, true, false, 3010},
        {"Zoom", fMoveMoveMoveMove, {}, fNone, fNone, true, false, false, 5070},
        {"ZoomCenter", fDone, {}, fNone, fNone, true, false, false, 0},
        {"Poly", fMoveMoveMove, {}, fNone, fNone, true, true, true, 2030},
        {"DeleteSegment", fSel, {fHideNoObj, fHideNoPoly, fSelNoDot}, fSelectOneSegment, fNone, true, true, true, 4050},
        {"AlignY", rSelSel, {fHideNoObj}, fSelectOnePoint, fSelectPoint, true, true, true, 4090},
        {"NotchDir", fSel, {fHideNoObj, fHideNoPoly, fHideNoNotch}, fSelectPoint, fNone, true, true, true, 4120},
        {"Cut", rSelSel, {fHideNoPoly, fHideNoTwoPoly}, fSelectOneObj, fSelectOneObj, true, true, true, 3110},
        {"ToBack", fSel, {fHideNoTwoObj}, fSelectObj, fNone, true, true, true, 5100},
        {"Resize", fResize, {fHideNoObj}, fSelectObj, fNone, true, true, true, 3060},
        {"Grade", fSel, {fHideNoObj, fHideNoArrow}, fSelectObj, fNone, true, true, true, 7010},
        {"SeamAllowance", rSelSel, {fHideNoObj, fHideNoPoly, fSelNoXarcCorner}, fSelectSegment, fSelectSegment, true,
         true, true, 2090},
        {"Explode", fSel, {fHideNoPolyOrSymbol}, fSelectObj, fNone, true, true, true, 6070},
        {"UnGroup", fSel, {fHideNoGroup}, fSelectOneGroup, fNone, true, true, true, 6090},
        {"LoadGroup", fMacroMove, {fHideNoSymbolLib}, fNone, fNone, true, true, false, 6053},
        {"SetColor", fDone, {}, fNone, fNone, false, false, false, 9042},
        {"Grid", fDone, {}, fNone, fNone, true, false, false, 9030},
        {"Purge", fDone, {fHideNoSymbol}, fNone, fNone, false, true, false, 6060},
        {"IdPoint", fSel, {fHideNoObj}, fSelectOnePoint, fNone, false, true, true, 5120},
    };
    for (const auto& c : cases) {
        // Looks in the general table first and then the draft table. The test never checks which
        // table a name came from, only its settings.
        const CommandRow* r = find_row(general_function_rows(), c.name);
        if (!r) r = find_row(draft_function_rows(), c.name);
        ASSERT_NE(r, nullptr) << c.name;
        const CommandDef& d = r->def;
        EXPECT_EQ(d.flow, c.flow) << c.name;
        EXPECT_EQ(d.option, c.option) << c.name;
        EXPECT_EQ(d.sel_one, c.one) << c.name;
        EXPECT_EQ(d.sel_two, c.two) << c.name;
        EXPECT_EQ(d.sel_three, fNone) << c.name;
        EXPECT_EQ(d.refresh_when_done, c.refresh) << c.name;
        EXPECT_EQ(d.changed_when_done, c.changed) << c.name;
        EXPECT_EQ(d.repeat, c.repeat) << c.name;
        EXPECT_EQ(d.help, c.help) << c.name;
    }
}

TEST(CommandTables, PromptsReachTheComponents) {
    CommandModule general("TGeneralFunctions");
    CommandModule draft("TDraftFunctions");
    build_module(general, general_function_rows());
    build_module(draft, draft_function_rows());

    // Lookup by component name works here with "rotate" in lower case as well as with names
    // written as in the table.
    TFunction* rotate = general.find("rotate");
    ASSERT_NE(rotate, nullptr);
    // moving_prompt(n) is the prompt for the nth point step. Rotate has four steps, and its last
    // falls back to a generic "Forth point" line.
    EXPECT_EQ(rotate->moving_prompt(0), "Rotate about what point?");
    EXPECT_EQ(rotate->moving_prompt(1), "Rotation (angle or base point of rotation):");
    EXPECT_EQ(rotate->moving_prompt(2), "Distance or end point of rotation:");
    EXPECT_EQ(rotate->moving_prompt(3), "Forth point, <ESC> to cancel: ");

    TFunction* erase = general.find("Erase");
    EXPECT_EQ(erase->DonePrompt, " - Erased - ");
    EXPECT_EQ(general.find("Offset")->SelOnePrompt, "Select object to offset: ");

    // "*" silences a macro command's point prompts and, for Macro, its cancel line.
    TFunction* macro = general.find("Macro");
    EXPECT_EQ(macro->moving_prompt(0), "");
    EXPECT_EQ(macro->moving_prompt(1), "");
    // effective_prompt returns kDefaultErrorPrompt when a component's own error prompt is empty.
    // For Macro the result is empty, while Open gives "*Cancel*".
    EXPECT_EQ(effective_prompt(macro->ErrorPrompt, kDefaultErrorPrompt), "");
    EXPECT_EQ(effective_prompt(general.find("Open")->ErrorPrompt, kDefaultErrorPrompt), "*Cancel*");

    TFunction* poly = draft.find("Poly");
    EXPECT_EQ(poly->moving_prompt(0), "Enter first point:");
    EXPECT_EQ(poly->moving_prompt(1), "Enter point:");
    // Poly repeats "Enter point:" for every step after the first.
    EXPECT_EQ(poly->moving_prompt(2), "Enter point:");
    EXPECT_EQ(draft.find("Circle")->moving_prompt(1), "Radius or point on perimeter of circle:");
    EXPECT_EQ(draft.find("Circle")->moving_prompt(0), "Enter a point, <ESC> to cancel: ");
    EXPECT_EQ(draft.find("Dim")->moving_prompt(2), "Location for label:");
    EXPECT_EQ(draft.find("Line")->moving_prompt(1), "Second point, <ESC> to cancel: ");
    EXPECT_EQ(draft.find("Scale")->moving_prompt(3), "Second point for measurement:");
    EXPECT_EQ(draft.find("AlignX")->SelTwoPrompt, "Select points to align:");
    EXPECT_EQ(draft.find("CornerVertex")->SelOnePrompt, "Select arc corner point(s) to straighten: ");
    EXPECT_EQ(draft.find("Group")->DonePrompt, "Group created.");

    // Grid keeps its extra texts in order in Prompts. Layer, which has none, gets an empty list.
    const std::vector<std::string> grid = {"Grid",   "%f Grid Spacing:", "Grid set to",
                                           "cm",     "inches",           "Grid must be between .001 and 10,000 "};
    EXPECT_EQ(draft.find("Grid")->Prompts, grid);
    EXPECT_TRUE(draft.find("Layer")->Prompts.empty());
}

TEST(CommandTables, RegistryFindsTheFirstModulesCommand) {
    CommandModules modules;
    build_module(modules.general(), general_function_rows());
    build_module(modules.draft(), draft_function_rows());
    for (const auto& m : modules.all())
        for (const auto& f : m->components()) f->OnCreate = [](TFunction&) {};
    CommandRegistry registry;
    modules.register_all(registry);

    // MACRO and MERGE exist only in the general module, and the registry returns that module's
    // very component object.
    for (const char* name : {"MACRO", "MERGE"}) {
        TFunction* f = registry.find(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f, modules.general().find(name)) << name;
        EXPECT_EQ(modules.draft().find(name), nullptr) << name;
    }
    EXPECT_EQ(registry.find("LINE"), modules.draft().find("Line"));
    // Lookup needs the whole name: the prefix "LIN" finds nothing.
    EXPECT_EQ(registry.find("LIN"), nullptr);
    // The registry holds one entry per row of the two tables, so none is dropped or merged across
    // modules.
    EXPECT_EQ(registry.commands().size(), general_function_rows().size() + draft_function_rows().size());
}

TEST(CommandTables, TheAdvancedModule) {
    const std::vector<std::string> advanced = {
        "ToggleDigitizer", "DrawAlign",  "SetDigitizerOrigin", "ConfigureDigitizer", "NameObject",  "NameGroup",
        "NamePoint",       "HPGLSettings", "CreateSymbol",     "AddTack",            "AddArrow",    "CopyArrow",
        "MoveArrow",       "InterpArrow", "DeleteArrow",       "EditArrow",          "ArrowOn",     "ShowArrowName",
        "ArrowOff",        "SaveGradeTable", "ReadGradeTable"};
    EXPECT_EQ(names_of(advanced_function_rows()), advanced);

    // Like Expect, but with a third selection kind, and with the three done-flags packed into one
    // bitmask that the loop below checks bit by bit.
    struct Case {
        const char* name;
        TMoveEnumType flow;
        FuncOptions option;
        FuncSelEnum one, two, three;
        unsigned flags;
        std::uint32_t help;
    };
    const Case cases[] = {
        {"ToggleDigitizer", fDone, {fHideNoDigitizer}, fNone, fNone, fNone, kRepeat, 9052},
        {"DrawAlign", fMoveMoveMoveMove, {fHideNoDigitizer}, fNone, fNone, fNone, kRefresh, 9051},
        {"NameGroup", fSel, {fHideNoGroup}, fSelectOneGroup, fNone, fNone, kRC, 6100},
        {"HPGLSettings", fDone, {}, fNone, fNone, fNone, kNoFlags, 1100},
        {"CreateSymbol", fSelMove, {fHideNoObj}, fSelectObj, fNone, fNone, kRCP, 6010},
        {"CopyArrow", rSelSel, {fHideNoObj, fHideNoArrow}, fSelectOnePoint, fSelectOnePoint, fSelectOnePoint, kRCP,
         7060},
        {"InterpArrow", rSelSelSel, {fHideNoObj, fHideNoAutoArrow}, fSelectOnePoint, fSelectOnePoint,
         fSelectOnePoint, kRCP, 7080},
        {"DeleteArrow", fSel, {fHideNoObj, fHideNoArrow}, fSelectPoint, fNone, fNone, kRCP, 7090},
        {"ArrowOff", fDone, {}, fNone, fNone, fNone, kRefresh, 5030},
        {"SaveGradeTable", fSel, {fHideNoObj, fHideNoArrow}, fSelectObj, fNone, fNone, kRepeat, 7030},
        {"ReadGradeTable", fSel, {fHideNoObj}, fSelectOnePoint, fNone, fNone, kRC, 7020},
    };
    for (const auto& c : cases) {
        const CommandRow* r = find_row(advanced_function_rows(), c.name);
        ASSERT_NE(r, nullptr) << c.name;
        const CommandDef& d = r->def;
        EXPECT_EQ(d.flow, c.flow) << c.name;
        EXPECT_EQ(d.option, c.option) << c.name;
        EXPECT_EQ(d.sel_one, c.one) << c.name;
        EXPECT_EQ(d.sel_two, c.two) << c.name;
        EXPECT_EQ(d.sel_three, c.three) << c.name;
        EXPECT_EQ(d.refresh_when_done, (c.flags & kRefresh) != 0) << c.name;
        EXPECT_EQ(d.changed_when_done, (c.flags & kChanged) != 0) << c.name;
        EXPECT_EQ(d.repeat, (c.flags & kRepeat) != 0) << c.name;
        EXPECT_EQ(d.help, c.help) << c.name;
    }

    CommandModules modules;
    build_module(modules.general(), general_function_rows());
    build_module(modules.draft(), draft_function_rows());
    build_module(modules.advanced(), advanced_function_rows());
    TFunction* align = modules.advanced().find("DrawAlign");
    // The expected prompt is matched exactly as the table spells it.
    EXPECT_EQ(align->moving_prompt(3), "Select end of line on digiziter");
    EXPECT_EQ(modules.advanced().find("CreateSymbol")->StartPrompt, "Name of new symbol?");
    EXPECT_EQ(modules.advanced().find("DeleteArrow")->DonePrompt, " - Erased -");
    EXPECT_EQ(modules.advanced().find("InterpArrow")->SelThreePrompt, "Second control point:");
    // Registered third, after the draft module's commands.
    CommandRegistry registry;
    modules.register_all(registry);
    const auto& all = registry.commands();
    ASSERT_EQ(all.size(), general_function_rows().size() + draft_function_rows().size() + advanced.size());
    // The first advanced command sits right after the last draft one, at index 34 + 52 = 86.
    EXPECT_EQ(all[general_function_rows().size() + draft_function_rows().size()], modules.advanced().find("ToggleDigitizer"));
}

// A component with only a name has no handlers and counts as unbound. Setting a single handler,
// OnInputTwo or OnStart, is enough for it to count as bound.
TEST(CommandTables, ACommandWithoutHandlersIsUnbound) {
    TFunction f("Rect");
    EXPECT_FALSE(command_bound(f));
    f.OnInputTwo = [](TFunction&, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool&) {};
    EXPECT_TRUE(command_bound(f));
    TFunction g("Undo");
    g.OnStart = [](TFunction&, bool&) {};
    EXPECT_TRUE(command_bound(g));
}

}  // namespace
}  // namespace kes
