// The stored definition of TDraftFunctions: drawing, vertex and object editing, grading,
// seam allowance, symbols and groups, settings and identification.
#include "commands/draft_functions.h"

namespace kes {

namespace {

// Strings used by the Grid row through string_table. They are read by position, so their order
// matters.
constexpr const char* kGridPrompts[] = {
    "Grid", "%f Grid Spacing:", "Grid set to", "cm", "inches", "Grid must be between .001 and 10,000 ",
};

// One row per draft command. Each row gives a name, an input flow, flags and a number, and the
// chained calls add hide options, what each selection step picks, and the prompt for each step.
// moving(n, text) sets the prompt for the nth point input and sel_prompt(n, text) the prompt for
// the nth selection, so n has to match a step that the flow has. Scale and Resize share the same
// flow, options and prompts and differ only in name and number. The Load rows use "*" as their
// moving prompts, and the settings rows use fDone with no selection or point steps.
constexpr CommandRow kDraftRows[] = {
    // Drawing.
    command_row("Rect", fMoveMove, kRCP, 2040),
    command_row("Text", fMove, kRCP, 2020),
    command_row("Dim", fMoveMoveMove, kRCP, 2010).moving(3, "Location for label:"),
    command_row("Line", fMoveMove, kRCP, 2050),
    command_row("Circle", fMoveMove, kRCP, 2060).moving(2, "Radius or point on perimeter of circle:"),
    command_row("Dot", fMove, kRCP, 2070),
    command_row("Poly", fMoveMoveMove, kRCP, 2030)
        .moving(1, "Enter first point:")
        .moving(2, "Enter point:")
        .moving(3, "Enter point:"),
    // Vertices.
    command_row("AddVertex", fSelMove, kRCP, 4010)
        .options({fHideNoObj, fHideNoPoly})
        .select(fSelectOneSegment)
        .sel_prompt(1, "Select object to add vertex to:")
        .moving(1, "Location for new vertex:"),
    command_row("DelVertex", fSel, kRCP, 4020).options({fHideNoObj, fHideNoPoly}).select(fSelectPoint),
    command_row("MoveVertex", rSelMoveMove, kRCP, 4030)
        .options({fHideNoObj})
        .select(fSelectPoint)
        .moving(1, "Base point?:")
        .moving(2, "Destination (ESC to quit):"),
    command_row("RotateVertex", rSelMoveMoveMove, kRCP, 4040)
        .options({fHideNoObj})
        .select(fSelectPoint)
        .moving(1, "Rotate about what point?")
        .moving(2, "Rotation (angle or base point of rotation):")
        .moving(3, "Distance or end point of rotation:"),
    command_row("DeleteSegment", fSel, kRCP, 4050)
        .options({fHideNoObj, fHideNoPoly, fSelNoDot})
        .select(fSelectOneSegment)
        .sel_prompt(1, "Select segment to delete:"),
    command_row("CornerVertex", fSel, kRCP, 4060)
        .options({fHideNoObj, fHideNoPoly})
        .select(fSelectPoint)
        .sel_prompt(1, "Select arc corner point(s) to straighten: "),
    command_row("RoundVertex", fSel, kRCP, 4070)
        .options({fHideNoObj, fHideNoPoly})
        .select(fSelectPoint)
        .sel_prompt(1, "Select corner(s) to be converted to curves:"),
    command_row("AlignX", rSelSel, kRCP, 4080)
        .options({fHideNoObj})
        .select(fSelectOnePoint, fSelectPoint)
        .sel_prompt(1, "Align on vertical line with what point?")
        .sel_prompt(2, "Select points to align:"),
    command_row("AlignY", rSelSel, kRCP, 4090)
        .options({fHideNoObj})
        .select(fSelectOnePoint, fSelectPoint)
        .sel_prompt(1, "Align on horizontal line with what point?")
        .sel_prompt(2, "Select points to align:"),
    command_row("Dist", fSel, kRCP, 4100).options({fHideNoObj, fSelNoDot}).select(fSelectSegment),
    command_row("Notch", fSel, kRCP, 4110).options({fHideNoObj, fHideNoPoly}).select(fSelectPoint),
    command_row("NotchDir", fSel, kRCP, 4120).options({fHideNoObj, fHideNoPoly, fHideNoNotch}).select(fSelectPoint),
    // Objects.
    command_row("Copy", rSelMoveMove, kRCP, 3030).options({fHideNoObj}).select(fSelectObj),
    command_row("Mirror", rSelMoveMove, kRCP, 3040)
        .options({fHideNoObj})
        .select(fSelectObj)
        .moving(1, "Start of line to reflect across:")
        .moving(2, "Second point of reflection line:"),
    command_row("CloseObj", fSel, kRCP, 3100)
        .options({fHideNoObj, fHideNoPoly})
        .select(fSelectOneObj)
        .sel_prompt(1, "Select open polygons to be converted to closed:"),
    command_row("Cut", rSelSel, kRCP, 3110)
        .options({fHideNoPoly, fHideNoTwoPoly})
        .select(fSelectOneObj, fSelectOneObj)
        .sel_prompt(1, "Select object to cut:")
        .sel_prompt(2, "Select object to cut with:"),
    command_row("Join", rSelSel, kRCP, 3120)
        .options({fHideNoPoly, fHideNoTwoPoly})
        .select(fSelectOneObj, fSelectOneObj)
        .sel_prompt(1, "Select first object to join:")
        .sel_prompt(2, "Select second object to join:"),
    command_row("ChangeObject", fSel, kRCP, 3081).options({fHideNoObj}).select(fSelectObj),
    command_row("ChangeFont", fSel, kRCP, 3082).options({fHideNoText}).select(fSelectObj),
    command_row("ChangeText", fSel, kRCP, 3083).options({fHideNoText}).select(fSelectOneObj),
    command_row("ToFront", fSel, kRCP, 5090).options({fHideNoTwoPoly}).select(fSelectObj),
    command_row("ToBack", fSel, kRCP, 5100).options({fHideNoTwoObj}).select(fSelectObj),
    // Scaling.
    command_row("Scale", fResize, kRCP, 3070)
        .options({fHideNoObj})
        .select(fSelectObj)
        .moving(1, "Enter resize point (C/P = center, F = scale factor, X/Y = measure)")
        .moving(2, "Enter new center point:")
        .moving(3, "Take measurement between which two points?")
        .moving(4, "Second point for measurement:"),
    command_row("Resize", fResize, kRCP, 3060)
        .options({fHideNoObj})
        .select(fSelectObj)
        .moving(1, "Enter resize point (C/P = center, F = scale factor, X/Y = measure)")
        .moving(2, "Enter new center point:")
        .moving(3, "Take measurement between which two points?")
        .moving(4, "Second point for measurement:"),
    // Grading and seam allowance.
    command_row("Grade", fSel, kRCP, 7010)
        .options({fHideNoObj, fHideNoArrow})
        .select(fSelectObj)
        .sel_prompt(1, "Select objects to grade:"),
    command_row("SeamAllowance", rSelSel, kRCP, 2090)
        .options({fHideNoObj, fHideNoPoly, fSelNoXarcCorner})
        .select(fSelectSegment, fSelectSegment)
        .sel_prompt(1, "Please select first point")
        .sel_prompt(2, "Select point to offset to"),
    // Symbols, groups and libraries.
    command_row("InsertSymbol", fMove, kRCP, 6020).options({fHideNoSymbol}),
    command_row("Explode", fSel, kRCP, 6070).options({fHideNoPolyOrSymbol}).select(fSelectObj),
    command_row("Group", fSel, kRCP, 6080).options({fHideNoObj}).select(fSelectObj).done_prompt("Group created."),
    command_row("UnGroup", fSel, kRCP, 6090)
        .options({fHideNoGroup})
        .select(fSelectOneGroup)
        .done_prompt("Objects ungrouped."),
    // The library's run and the placement own the prompt line, as a macro's run does.
    command_row("LoadSymbol", fMacroMove, kRC, 6051).options({fHideNoSymbolLib}).moving(1, "*").moving(2, "*"),
    command_row("LoadObject", fMacroMove, kRC, 6052).options({fHideNoSymbolLib}).moving(1, "*").moving(2, "*"),
    command_row("LoadGroup", fMacroMove, kRC, 6053).options({fHideNoSymbolLib}).moving(1, "*").moving(2, "*"),
    // Settings, measuring and identification.
    command_row("Layer", fDone, kRC, 9041),
    command_row("SetColor", fDone, kNoFlags, 9042),
    command_row("Pattern", fDone, kNoFlags, 9043),
    command_row("SetLine", fDone, kNoFlags, 9044),
    command_row("Font", fDone, kNoFlags, 9045),
    command_row("DimSettings", fDone, kRC, 9046),
    command_row("SnapMode", fDone, kNoFlags, 9010),
    command_row("Grid", fDone, kRefresh, 9030).string_table(kGridPrompts),
    command_row("SelectLibrary", fDone, kNoFlags, 6040),
    command_row("Purge", fDone, kChanged, 6060).options({fHideNoSymbol}),
    command_row("IdObject", fSel, kChanged | kRepeat, 5110)
        .options({fHideNoObj})
        .select(fSelectOneObj)
        .sel_prompt(1, "Select object to identify:"),
    command_row("IdPoint", fSel, kChanged | kRepeat, 5120)
        .options({fHideNoObj})
        .select(fSelectOnePoint)
        .sel_prompt(1, "Select point to identify:"),
};

}  // namespace

// The span points to the static array, so it stays valid for the whole run of the program.
std::span<const CommandRow> draft_function_rows() { return kDraftRows; }

}  // namespace kes
