/*
 * Builds the tool buttons from a fixed table and groups them into nine icon sets, one of which is
 * shown. make_tool_buttons copies each table row into a ToolButton. ToolButtonSets then owns that
 * vector, and build fills each set with pointers into it, so the vector must not be resized after
 * build. show hides the old set's buttons, and relayout places the new set's enabled ones left to
 * right, wrapping at the panel width; is_accelerator looks up keys only in the shown set.
 */
#include "shell/tool_buttons.h"

#include <algorithm>

namespace kes {

namespace {

using A = MainAction;

// kViewSets and kViewSetsNoLast differ only in fLastMarkerMoveIcon, so the grid snap button, which
// uses the latter, is absent from that set.
constexpr IconListSet kViewSets{fRunIcon,    fSelectObjectIcon, fSelectPointIcon,   fResizeIcon,
                                fZoomIcon,   fMarkerMoveIcon,   fLastMarkerMoveIcon};
constexpr IconListSet kViewSetsNoLast{fRunIcon,  fSelectObjectIcon, fSelectPointIcon,
                                      fResizeIcon, fZoomIcon,       fMarkerMoveIcon};
// Narrower groups for the select, marker-move, pack, main and arrange sets; the rows using
// kMainAndArrange (Save, Print, Zoom, Help, Undo) also stay in marker mode's idle set.
constexpr IconListSet kSelectSets{fSelectObjectIcon, fSelectPointIcon};
constexpr IconListSet kMarkerMoveSets{fMarkerMoveIcon};
constexpr IconListSet kPackSets{fMarkerMoveIcon, fLastMarkerMoveIcon};
constexpr IconListSet kMain{fMainIcon};
constexpr IconListSet kArrange{fArrangeMarkerIcon};
constexpr IconListSet kMainAndArrange{fMainIcon, fArrangeMarkerIcon};

// One table row, copied field for field into a ToolButton; size and layout fields keep
// ToolButton's defaults.
struct Row {
    const char* name;
    const char* hint;
    // Several rows share a key, such as 'A' for Zoom All and Select All; those rows sit in sets
    // that don't overlap, and lookups search the shown set only.
    char accel;
    const char* command;
    // Empty for the two last rows, which build therefore puts in no set, so they never show.
    IconListSet list;
    const char* glyph;
    // ZoomAllButton has this action as well as a key and a command; starts_command and
    // feeds_accelerator both require action none, so neither applies to it.
    MainAction action;
};

// Component order of the stored form.
const Row kRows[] = {
    // View and snap buttons of every set a command shows.
    {"NoSnapButton", "No Snap", 0, "", kViewSets, "SnapOff.bmp", A::snap_off},
    {"SnapGridButton", "Snap To Grid", 0, "", kViewSetsNoLast, "SnapGrid.bmp", A::snap_grid},
    {"SnapOrtho", "Snap Orthonormal", 0, "", kViewSets, "SnapOrtho.bmp", A::snap_ortho},
    {"SnapEndButton", "Snap End Point", 0, "", kViewSets, "SnapEnd.bmp", A::snap_end},
    {"SnapCenterButton", "Snap Mid-Point", 0, "", kViewSets, "SnapMid.bmp", A::snap_midpoint},
    {"SnapNearestButton", "Snap Nearest", 0, "", kViewSets, "SnapNearest.bmp", A::snap_nearest},
    {"SnapIntersectButton", "Snap Intersection", 0, "", kViewSets, "SnapIntersect.bmp", A::snap_intersection},
    {"SnapOffsetButton", "Snap Offset", 0, "", kViewSets, "SnapOffset.bmp", A::snap_offset},
    {"SnapMeasureButton", "Snap Measured Distance", 0, "", kViewSets, "SnapMeasure.bmp", A::snap_measured},
    {"PanUpButton", "Pan Up", 0, "", kViewSets, "PanUp.bmp", A::pan_up},
    {"PanDownButton", "Pan Down", 0, "", kViewSets, "PanDown.bmp", A::pan_down},
    {"SnapLeftButton", "Pan Left", 0, "", kViewSets, "PanLeft.bmp", A::pan_left},
    {"SnapRightButton", "Pan Right", 0, "", kViewSets, "PanRight.bmp", A::pan_right},
    {"ZoomInButton", "Zoom In", 0, "", kViewSets, "ZoomIn.bmp", A::zoom_in},
    {"ZoomOutButton", "Zoom Out", 0, "", kViewSets, "ZoomOut.bmp", A::zoom_out},
    // Further buttons of the view sets; most feed their key to the running command.
    {"ZoomAllButton", "Zoom All", 'A', "ZoomAll", {fRunIcon, fZoomIcon, fMarkerMoveIcon, fLastMarkerMoveIcon},
     "ZoomAll.bmp", A::zoom_extents},
    {"ZoomWindow", "Zoom to Window", 'W', "", {fRunIcon, fZoomIcon}, "ZoomWindow.bmp", A::none},
    {"SelectAllButton", "Select All", 'A', "", kSelectSets, "SelectAll.bmp", A::none},
    {"SelectWindow", "Select Window", 'W', "", kSelectSets, "SelectWindow.bmp", A::none},
    {"ScaleCenterButton", "Scale Center", 'P', "", {fResizeIcon}, "ScaleCenter.bmp", A::none},
    {"ScaleFactorButton", "Scale Factor", 'F', "", {fResizeIcon}, "ScaleFactor.bmp", A::none},
    {"ScalePointButton", "Scale Point", 'C', "", {fResizeIcon}, "ScalePoint.bmp", A::none},
    {"ScaleHorizontalButton", "Scale Horizontal", 'X', "", {fResizeIcon}, "ScaleHorizontal.bmp", A::none},
    {"KesButton49", "Scale Vertical", 'Y', "", {fResizeIcon}, "ScaleVertical.bmp", A::none},
    {"PanPrevButton", "Zoom to Previous Location", 'P', "", {fZoomIcon}, "ZoomPrevious.bmp", A::none},
    {"ZoomFactorButton", "Zoom by Scale Factor", 'F', "", {fZoomIcon}, "ZoomFactor.bmp", A::none},
    {"PanMouseButton", "Pan to Mouse", 'N', "", {fZoomIcon}, "PanMouse.bmp", A::none},
    {"KesButton38", "Flip Vertical", '-', "", kMarkerMoveSets, "FlipVertical.bmp", A::none},
    {"KesButton39", "Flip Horizontal", '+', "", kMarkerMoveSets, "FlipHorizontal.bmp", A::none},
    {"KesButton50", "Rotate 1 Degree Left", '1', "", kMarkerMoveSets, "Rotate1Left.bmp", A::none},
    {"KesButton51", "Rotate 1 Degree Right", '2', "", kMarkerMoveSets, "Rotate1Right.bmp", A::none},
    {"KesButton54", "Rotate 45 Left", 'X', "", kMarkerMoveSets, "Rotate45Left.bmp", A::none},
    {"KesButton53", "Rotate 45 Right", 'C', "", kMarkerMoveSets, "Rotate45Right.bmp", A::none},
    {"KesButton10", "Pack Up", 'U', "", kPackSets, "PackUp.bmp", A::none},
    {"KesButton7", "Pack Down", 'D', "", kPackSets, "PackDown.bmp", A::none},
    {"KesButton8", "Pack Left", 'L', "", kPackSets, "PackLeft.bmp", A::none},
    // The idle set of marker mode.
    {"ArrangeButton", "Arrange", 0, "Arrange", kArrange, "Arrange.bmp", A::none},
    {"PackDownButton", "Pack Down", 0, "PackDown", kArrange, "PackDown.bmp", A::none},
    {"PackUpButton", "Pack Up", 0, "PackUp", kArrange, "PackUp.bmp", A::none},
    {"PackLeftButton", "Pack Left", 0, "PackLeft", kArrange, "PackLeft.bmp", A::none},
    // The main set.
    {"PolyButton", "Polygon", 0, "Poly", kMain, "Poly.bmp", A::none},
    {"LineButton", "Line", 0, "Line", kMain, "Line.bmp", A::none},
    {"RectButton", "Rectangle", 0, "RECT", kMain, "Rect.bmp", A::none},
    {"CircleButton", "Circle", 0, "Circle", kMain, "Circle.bmp", A::none},
    {"KesButton1", "Dim", 0, "Dim", kMain, "Dim.bmp", A::none},
    {"KesButton2", "Text", 0, "Text", kMain, "Text.bmp", A::none},
    {"KesButton3", "Color", 0, "SetColor", kMain, "Color.bmp", A::none},
    {"KesButton4", "Pattern", 0, "Pattern", kMain, "Pattern.bmp", A::none},
    {"MoveButton", "Move", 0, "Move", kMain, "Move.bmp", A::none},
    {"KesButton5", "Copy", 0, "Copy", kMain, "Copy.bmp", A::none},
    {"EraseButton", "Erase", 0, "Erase", kMain, "Erase.bmp", A::none},
    {"RotateButton", "Rotate Object", 0, "Rotate", kMain, "Rotate.bmp", A::none},
    {"KesButton6", "Draw Offset", 0, "Offset", kMain, "Offset.bmp", A::none},
    {"KesButton19", "Resize", 0, "resize", kMain, "Resize.bmp", A::none},
    {"KesButton20", "Cut", 0, "Cut", kMain, "Cut.bmp", A::none},
    {"KesButton21", "Join", 0, "Join", kMain, "Join.bmp", A::none},
    {"KesButton22", "Grade", 0, "Grade", kMain, "Grade.bmp", A::none},
    {"KesButton23", "Add Arrow", 0, "AddArrow", kMain, "AddArrow.bmp", A::none},
    {"KesButton24", "Edit Arrow", 0, "EditArrow", kMain, "EditArrow.bmp", A::none},
    // No module registers "DeleteVertex"; the vertex command is DelVertex.
    {"KesButton25", "Delete Vertex", 0, "DelVertex", kMain, "DelVertex.bmp", A::none},
    {"KesButton26", "Align X", 0, "AlignX", kMain, "AlignX.bmp", A::none},
    {"KesButton27", "Align Y", 0, "AlignY", kMain, "AlignY.bmp", A::none},
    {"KesButton28", "Create Symbol", 0, "CreateSymbol", kMain, "CreateSymbol.bmp", A::none},
    {"KesButton29", "Insert Symbol", 0, "InsertSymbol", kMain, "InsertSymbol.bmp", A::none},
    {"KesButton30", "Explode", 0, "Explode", kMain, "Explode.bmp", A::none},
    {"OpenButton", "Open File", 0, "Open", kMain, "Open.bmp", A::none},
    {"SaveButton", "Save File", 0, "Save", kMainAndArrange, "Save.bmp", A::none},
    {"PrintButton", "Print", 0, "print", kMainAndArrange, "Print.bmp", A::none},
    {"KesButton34", "Macro", 0, "Macro", kMain, "Macro.bmp", A::none},
    {"ZoomButton", "Zoom", 0, "Zoom", kMainAndArrange, "Zoom.bmp", A::none},
    {"HelpButton", "Help", 0, "help", kMainAndArrange, "Help.bmp", A::none},
    {"UndoButton", "Undo", 0, "Undo", kMainAndArrange, "Undo.bmp", A::none},
    // In no set.
    {"KesButton41", "Rotate", 0, "", {}, "Rotate.bmp", A::none},
    {"KesButton52", "Rotate", 0, "", {}, "Rotate.bmp", A::none},
};

}  // namespace

// One ToolButton per row, in table order, which is the component order the sets keep.
std::vector<ToolButton> make_tool_buttons() {
    std::vector<ToolButton> out;
    out.reserve(std::size(kRows));
    for (const Row& r : kRows) {
        ToolButton b;
        b.Name = r.name;
        b.Hint = r.hint;
        b.AccelKey = r.accel;
        b.Command = r.command;
        b.List = r.list;
        b.GlyphFile = r.glyph;
        b.action = r.action;
        out.push_back(std::move(b));
    }
    return out;
}

ToolButtonSets::ToolButtonSets(std::vector<ToolButton> buttons) : buttons_(std::move(buttons)) {}

// Linear search by exact name: the first match wins, and nullptr is returned when none matches.
ToolButton* ToolButtonSets::find(std::string_view name) {
    for (auto& b : buttons_)
        if (b.Name == name) return &b;
    return nullptr;
}

void ToolButtonSets::build() {
    // Clearing first lets build run again without duplicate pointers in the sets.
    for (auto& s : sets_) s.clear();
    for (auto& b : buttons_) {
        b.visible = false;
        // This is overwritten for each button, so the last button decides it: with the default 25
        // and these constants, 2 * (25 + 1 + 0) = 52 pixels. With no buttons it keeps its old
        // value.
        panel_width = 2 * (b.width + kBevelWidth + kBorderWidth);
        // A button goes into every set its List names, so one button can appear in several sets.
        for (int n = 0; n < kIconSetCount; ++n)
            if (b.List.has(n)) sets_[static_cast<std::size_t>(n)].push_back(&b);
    }
    built_ = true;
}

int ToolButtonSets::show(int requested, bool marker_mode) {
    // An out-of-range set changes nothing (no hiding, no layout) and returns the set still shown.
    if (requested < 0 || requested >= kIconSetCount) return current_;
    // Marker mode swaps the main set for the arrange set first, so the returned value is the set
    // actually shown.
    if (marker_mode && requested == fMainIcon) requested = fArrangeMarkerIcon;
    // Only the old set's buttons are hidden; relayout makes a button shared with the new set
    // visible again.
    for (ToolButton* b : sets_[static_cast<std::size_t>(current_)]) b->visible = false;
    current_ = requested;
    relayout();
    return current_;
}

void ToolButtonSets::relayout() {
    // Buttons flow left to right and start a new row when the next one would pass panel_width.
    // With width 52 and 25-pixel buttons, the first two go at x 0 and 25 (25 + 25 = 50 fits), and
    // the third, needing 75, goes to x 0, y 25.
    int x = 0, y = 0, row_height = 0;
    for (ToolButton* b : sets_[static_cast<std::size_t>(current_)]) {
        // A disabled button is hidden and takes no place, so the buttons after it close up.
        if (!b->enabled) {
            b->visible = false;
            continue;
        }
        if (x + b->width > panel_width) {
            x = 0;
            y += row_height;
            row_height = 0;
        }
        b->x = x;
        b->y = y;
        b->visible = true;
        x += b->width;
        // A row advances by its tallest button, so buttons of mixed heights don't overlap.
        row_height = std::max(row_height, b->height);
    }
}

bool ToolButtonSets::is_accelerator(char upper_key) const {
    // Key 0 marks a button with no accelerator, so it must never match.
    if (upper_key == 0) return false;
    // Disabled buttons of the shown set count too, and keys are compared exactly, with no case
    // folding.
    for (const ToolButton* b : sets_[static_cast<std::size_t>(current_)])
        if (b->AccelKey == upper_key) return true;
    return false;
}

}  // namespace kes
