// The stored definition of TLayoutFunctions: the 22 marker and arrange commands.
#include "commands/layout_functions.h"

namespace kes {

namespace {

// Builds the row shared by the arrange and pack commands. The row is hidden when there is no
// marker and uses the kRCP flags. It has the piece prompt at step 1 and the base, destination and
// pack-function prompts at moving steps 1 to 3.
constexpr CommandRow arrange_row(const char* name, TMoveEnumType flow, std::uint32_t help, bool pick) {
    CommandRow r = command_row(name, flow, kRCP, help)
                       .options({fHideNoMarker})
                       .sel_prompt(1, "Select marker piece to pack")
                       .moving(1, "Base point?:")
                       .moving(2, "Destination (ESC to quit):")
                       .moving(3, "Select pack function or ESC to finish");
    // Only when `pick` is set does the row select a single marker piece. SelectArrange passes
    // false, so it keeps the prompts but gets no selection type.
    return pick ? r.select(fSelectOneMarkerPiece) : r;
}

// The rows are kept in component order, and layout_function_rows hands them out unchanged.
// Inserting or reordering a row therefore changes that order for the module.
constexpr CommandRow kLayoutRows[] = {
    command_row("MarkerPiece", fSel, kRCP, 8020)
        .options({fHideNoPoly})
        .select(fSelectObj)
        .sel_prompt(1, "Select marker piece(s):")
        .done_prompt("Object declared as marker piece."),
    arrange_row("AutoArrange", rSelMoveMoveMove, 0, true),
    arrange_row("SelectArrange", fDone, 0, false),
    arrange_row("Arrange", rSelMoveMoveMove, 0, true),
    command_row("UndoPiece", fSel, kRC, 8030)
        .options({fHideNoMarker})
        .select(fSelectObj)
        .sel_prompt(1, "Select marker piece(s):")
        .done_prompt("Marker pieces changed to ordinary objects."),
    command_row("CutRatio", fSel, kRCP, 8040)
        .options({fHideNoMarker})
        .select(fSelectObj)
        .done_prompt("Duplicate marker pieces created."),
    arrange_row("PackLeft", fSel, 0, true),
    arrange_row("PackDown", fSel, 8050, true),
    arrange_row("PackUp", fSel, 0, true),
    command_row("MarkerReport", fDone, kNoFlags, 8060),
    command_row("ActivePlaid", fSel, kRCP, 8120)
        .options({fHideNoMarker, fHideNoPlaid})
        .select(fSelectOnePlaid)
        .done_prompt("Active plaid point selected"),
    command_row("AddPlaid", fSelMove, kRCP, 8100)
        .options({fHideNoMarker})
        .select(fSelectOneObj)
        .done_prompt("Plaid point added"),
    command_row("MarkerSettings", fDone, kChanged, 8070),
    command_row("SetMarkerArea", fDone, kChanged, 8080),
    command_row("MarkerMode", fDone, kRefresh, 8090),
    command_row("ToggleMarkerArea", fDone, kRefresh, 5040),
    command_row("ErasePlaid", fSel, kChanged, 8110).options({fHideNoMarker, fHideNoPlaid}).select(fSelectPlaid),
    command_row("TogglePlaidPoint", fDone, kRefresh, 5050).options({fHideNoPlaid}),
    command_row("SetBias", rSelSel, kChanged | kRepeat, 0)
        .options({fHideNoMarker})
        .select(fSelectOneObj, fSelectOneObj),
    command_row("PrintMarker", fDone, kNoFlags, 1080).options({fHideNoMarker}),
    command_row("PrintMarkerReport", fDone, kNoFlags, 1090).options({fHideNoMarker}),
    command_row("NoPlaid", fSel, kChanged | kRepeat, 0)
        .options({fHideNoPlaid})
        .select(fSelectOneMarkerPiece)
        .sel_prompt(1, "Select Object to clear active plaid points"),
};

}  // namespace

// The array has static storage, so the returned span over all 22 rows stays valid for the whole
// run.
std::span<const CommandRow> layout_function_rows() { return kLayoutRows; }

}  // namespace kes
