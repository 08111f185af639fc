// The stored definition of TAdvancedFunctions: the digitizer, naming and symbol-creation
// commands, the grading-arrow commands and the grading tables.
#include "commands/advanced_functions.h"

namespace kes {

namespace {

// Each row chains its hide options, selection kinds and prompts onto command_row. The number given
// to moving or sel_prompt is the step that the prompt belongs to; DrawAlign, for example, has
// moving prompts for steps 1 to 4, two on the screen and then two on the digitizer. Rows whose
// options include fHideNoDigitizer, fHideNoObj, fHideNoArrow and the like carry those conditions
// with them. The order of rows is the order of the module's components, so inserting a row moves
// every later component.
constexpr CommandRow kAdvancedRows[] = {
    // Digitizer, naming and symbols.
    command_row("ToggleDigitizer", fDone, kRepeat, 9052).options({fHideNoDigitizer}),
    command_row("DrawAlign", fMoveMoveMoveMove, kRefresh, 9051)
        .options({fHideNoDigitizer})
        .moving(1, "Select starting point of line on screen")
        .moving(2, "Select ending point on screen")
        .moving(3, "Select matching starting point on digitizer")
        .moving(4, "Select end of line on digiziter"),
    command_row("SetDigitizerOrigin", fMoveMove, kNoFlags, 9053)
        .options({fHideNoDigitizer})
        .moving(1, "Select point on screen")
        .moving(2, "Select matching point on digitizer"),
    command_row("ConfigureDigitizer", fDone, kNoFlags, 9054).options({fHideNoDigitizer}),
    command_row("NameObject", fSel, kRC, 6110).options({fHideNoObj}).select(fSelectOneObj),
    command_row("NameGroup", fSel, kRC, 6100).options({fHideNoGroup}).select(fSelectOneGroup),
    command_row("NamePoint", fSel, kRCP, 6120).options({fHideNoObj}).select(fSelectOnePoint),
    command_row("HPGLSettings", fDone, kNoFlags, 1100),
    command_row("CreateSymbol", fSelMove, kRCP, 6010)
        .options({fHideNoObj})
        .select(fSelectObj)
        .start_prompt("Name of new symbol?")
        .moving(1, "Insertion point:")
        .done_prompt("Symbol created."),
    // Grading arrows.
    command_row("AddTack", fSel, kRCP, 7050)
        .options({fHideNoObj})
        .select(fSelectOnePoint)
        .sel_prompt(1, "Point to attach tack to:"),
    command_row("AddArrow", fSelMove, kRCP, 7040)
        .options({fHideNoObj})
        .select(fSelectOnePoint)
        .sel_prompt(1, "Point to attach arrow to:")
        .moving(1, "Select end point for arrow:"),
    command_row("CopyArrow", rSelSel, kRCP, 7060)
        .options({fHideNoObj, fHideNoArrow})
        .select(fSelectOnePoint, fSelectOnePoint, fSelectOnePoint)
        .sel_prompt(1, "Select arrow to copy:")
        .sel_prompt(2, "Select point to add arrow to:"),
    command_row("MoveArrow", rSelSel, kRCP, 7070)
        .options({fHideNoObj, fHideNoArrow})
        .select(fSelectOnePoint, fSelectOnePoint, fSelectOnePoint)
        .sel_prompt(1, "Select arrow to move:")
        .sel_prompt(2, "Destination for arrow:"),
    command_row("InterpArrow", rSelSelSel, kRCP, 7080)
        .options({fHideNoObj, fHideNoAutoArrow})
        .select(fSelectOnePoint, fSelectOnePoint, fSelectOnePoint)
        .sel_prompt(1, "Point to add interpolated arrow to:")
        .sel_prompt(2, "First control point:")
        .sel_prompt(3, "Second control point:")
        .error_prompt("Unable to create interpolated arrow."),
    command_row("DeleteArrow", fSel, kRCP, 7090)
        .options({fHideNoObj, fHideNoArrow})
        .select(fSelectPoint)
        .sel_prompt(1, "Select arrow or tack to remove:")
        .done_prompt(" - Erased -"),
    command_row("EditArrow", fSel, kRCP, 7100)
        .options({fHideNoObj, fHideNoArrow})
        .select(fSelectOnePoint)
        .sel_prompt(1, "Select arrow:"),
    command_row("ArrowOn", fDone, kRefresh, 5030),
    command_row("ShowArrowName", fDone, kRefresh, 5030),
    command_row("ArrowOff", fDone, kRefresh, 5030),
    // Grading tables.
    command_row("SaveGradeTable", fSel, kRepeat, 7030).options({fHideNoObj, fHideNoArrow}).select(fSelectObj),
    command_row("ReadGradeTable", fSel, kRC, 7020).options({fHideNoObj}).select(fSelectOnePoint),
};

}  // namespace

// The span views a constexpr array of static storage, so it stays valid for the whole run and
// keeps the order of the rows.
std::span<const CommandRow> advanced_function_rows() { return kAdvancedRows; }

}  // namespace kes
