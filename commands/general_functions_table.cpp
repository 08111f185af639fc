// The stored definition of TGeneralFunctions: file, edit, view and print commands.
#include "commands/general_functions.h"

namespace kes {

namespace {

// Each row gives a component's name, its step kind, its flags and a number, and the chained calls
// add step prompts, select modes and options. The row order is the component order. The file
// commands' handlers are bound to components by these name strings, so renaming a row unbinds its
// handler. Rows whose handlers are not bound stay unavailable. Rows of the same step kind may
// carry a different count of moving prompts; for example, Zoom (fMoveMoveMoveMove) sets two.
constexpr CommandRow kGeneralRows[] = {
    // Files.
    command_row("New", fDone, kRefresh, 1010),
    command_row("Open", fMacroMove, kRefresh, 1020).moving(1, "*").moving(2, "*"),
    command_row("Merge", fMacroMove, kRC, 1050).moving(1, "*").moving(2, "*"),
    command_row("Save", fDone, kNoFlags, 1030),
    command_row("SaveAs", fDone, kNoFlags, 1040),
    command_row("Macro", fMacroMove, kRC, 1110).error_prompt("*").moving(1, "*").moving(2, "*"),
    command_row("Quit", fDone, kNoFlags, 1120),
    // Editing.
    command_row("Move", rSelMoveMove, kRCP, 3020)
        .options({fHideNoObj})
        .select(fSelectObj)
        .moving(1, "Base point?:")
        .moving(2, "Destination (ESC to quit):"),
    command_row("Rotate", rSelMoveMoveMove, kRCP, 3050)
        .options({fHideNoObj})
        .select(fSelectObj)
        .moving(1, "Rotate about what point?")
        .moving(2, "Rotation (angle or base point of rotation):")
        .moving(3, "Distance or end point of rotation:"),
    command_row("Erase", fSel, kRCP, 3090).options({fHideNoObj}).select(fSelectObj).done_prompt(" - Erased - "),
    command_row("Offset", fSel, kRCP, 2080)
        .options({fHideNoObj, fHideNoPoly})
        .select(fSelectObj)
        .sel_prompt(1, "Select object to offset: "),
    command_row("Undo", fDone, kRC, 3010).options({fHideNoUndo}),
    // View.
    command_row("ZoomAll", fDone, kRefresh, 5072).options({fHideNoObj}),
    command_row("ZoomPrevious", fDone, kRefresh, 5073),
    command_row("ZoomOut", fDone, kRefresh, 5075),
    command_row("ZoomIn", fDone, kRefresh, 5074),
    command_row("ZoomCenter", fDone, kRefresh, 0),
    command_row("Zoom", fMoveMoveMoveMove, kRefresh, 5070)
        .moving(1, "Enter first corner of zoom window:")
        .moving(2, "Enter second corner of zoom window:"),
    command_row("Pan", fMove, kRefresh, 5060).moving(1, "New coordinate for center of screen:"),
    command_row("Refresh", fDone, kNoFlags, 5080),
    command_row("ToggleGrid", fDone, kNoFlags, 5010),
    command_row("ShowVertex", fDone, kNoFlags, 5020),
    command_row("ShowPointName", fDone, kNoFlags, 0),
    command_row("Units", fDone, kNoFlags, 9020),
    // Printing and help.
    command_row("Print", fDone, kRefresh, 1060).options({fHideNoObj}),
    command_row("PrintAll", fDone, kNoFlags, 0),
    command_row("SelPrint", fSel, kRefresh, 0)
        .options({fHideNoObj})
        .select(fSelectObj)
        .sel_prompt(1, "Select Objects to Print"),
    command_row("PrintRegion", fMoveMove, kRefresh, 0).options({fHideNoObj}),
    command_row("TogglePrintArea", fDone, kNoFlags, 0),
    command_row("SetPrintArea", fMove, kNoFlags, 0),
    command_row("PrintPrintArea", fDone, kNoFlags, 0),
    command_row("PrintSetup", fDone, kNoFlags, 1070),
    command_row("Help", fDone, kNoFlags, 0),
    command_row("About", fDone, kNoFlags, 0),
};

}  // namespace

// The span views the constexpr array itself, so no row is copied and the rows live for the whole
// program. It holds all 34 rows: 7 file, 5 edit, 12 view and 10 print and help.
std::span<const CommandRow> general_function_rows() { return kGeneralRows; }

}  // namespace kes
