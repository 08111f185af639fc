/*
 * Builds the main window's menu model as a tree of MenuItem nodes owned through unique_ptr, plus
 * the polyline popup and the table of action names. Small factory helpers set the fields each kind
 * of entry needs, and `menu` nests them in argument order. The constructor pushes eleven top
 * menus, with the hidden hot-key menu last; show_all_items and tidy both skip that last entry.
 * show_all_items resets leaf visibility from stored_hidden, after which tidy recomputes submenu
 * and separator visibility from the leaves. enable_menu_items then decides what can be clicked
 * from the two tests and whether a command is running.
 */
#include "shell/menus.h"


namespace kes {

namespace {

using A = MainAction;
using Item = std::unique_ptr<MenuItem>;

// A plain command entry; `shortcut` is a key text such as "Ctrl+N", and an empty one means no key.
// Its role stays at the MenuItem default.
Item cmd(const char* name, const char* caption, const char* shortcut = "") {
    auto m = std::make_unique<MenuItem>();
    m->Name = name;
    m->Caption = caption;
    m->ShortCut = shortcut;
    return m;
}

// The caption is "-" and the role is separator; tidy_items and enable_menu_items skip separators
// through is_separator.
Item sep() {
    auto m = std::make_unique<MenuItem>();
    m->Caption = "-";
    m->role = MenuRole::separator;
    return m;
}

// A submenu with no children yet; `menu` fills it.
Item sub(const char* name, const char* caption) {
    auto m = std::make_unique<MenuItem>();
    m->Name = name;
    m->Caption = caption;
    m->role = MenuRole::submenu;
    return m;
}

template <class... I>
Item menu(const char* name, const char* caption, I&&... children) {
    // The fold adds children left to right, so the menu shows them in argument order, and each
    // child's ownership moves into the parent.
    Item m = sub(name, caption);
    (m->add(std::forward<I>(children)), ...);
    return m;
}

// Tag 1 keeps an item enabled while a command runs, provided the `landed` test passes (see
// enable_menu_items).
Item tagged(Item m) {
    m->Tag = 1;
    return m;
}

// Group 0 means no radio group. Items sharing a nonzero group uncheck one another in set_checked.
Item checkable(Item m, int group = 0) {
    m->checkable = true;
    m->GroupIndex = group;
    return m;
}

// A direct item carries the MainAction it fires instead of only a command name.
Item direct(const char* name, const char* caption, A action, const char* key = "") {
    Item m = cmd(name, caption, key);
    m->role = MenuRole::direct;
    m->action = action;
    return m;
}

// A hot key is a direct item that is also tagged, so it still works while a command runs.
Item hot(const char* name, const char* caption, const char* key, A action) {
    return tagged(direct(name, caption, action, key));
}

// A tagged hot key with no action; its role says what it does.
Item hot_role(const char* name, const char* caption, const char* key, MenuRole role) {
    Item m = tagged(cmd(name, caption, key));
    m->role = role;
    return m;
}

// A popup entry. A notch of -1 means the entry sets no notch. The notch entries pass A::none and
// carry a notch number from 0 to 5 plus the text that goes with it.
Item poly(const char* name, const char* caption, A action, int notch = -1, const char* text = "") {
    Item m = cmd(name, caption);
    m->role = MenuRole::poly_option;
    m->action = action;
    m->poly_notch = notch;
    m->poly_text = text;
    return m;
}

// Visits in pre-order, so a parent is seen before its children.
void walk(MenuItem& m, const std::function<void(MenuItem&)>& fn) {
    fn(m);
    for (auto& c : m.items) walk(*c, fn);
}

// Pre-order search that may match `m` itself. With a duplicate name, the first one in menu order
// wins.
MenuItem* find_in(MenuItem& m, std::string_view name) {
    if (m.Name == name) return &m;
    for (auto& c : m.items)
        if (MenuItem* f = find_in(*c, name)) return f;
    return nullptr;
}

// Touches only the descendants, not `m`; the caller sets the top item itself. Items with
// stored_hidden, such as Arrange Marker, stay hidden.
void show_all(MenuItem& m) {
    for (auto& c : m.items) {
        c->Visible = !c->stored_hidden;
        show_all(*c);
    }
}

// Innermost submenus first, so a submenu's visibility is known before its parent's
// separators are decided.
void tidy_items(MenuItem& m) {
    // A submenu with no children keeps its Visible flag as it is. Any other submenu is shown only
    // when some non-separator child is visible, so a submenu whose children are all separators is
    // hidden too.
    for (auto& c : m.items)
        if (!c->items.empty()) {
            tidy_items(*c);
            bool any = false;
            for (auto& cc : c->items) any = any || (cc->Visible && !cc->is_separator());
            c->Visible = any;
        }
    // A separator is shown only when a visible item follows it before the next separator or the
    // end. For [A, -, B hidden, -, C], the first separator is hidden and the second is shown; a
    // trailing separator is always hidden.
    auto& v = m.items;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i]->is_separator()) continue;
        bool shown = false;
        for (std::size_t j = i + 1; j < v.size() && !v[j]->is_separator(); ++j) shown = shown || v[j]->Visible;
        v[i]->Visible = shown;
    }
}

}  // namespace

// The returned reference stays valid after later adds, because the item lives on the heap and only
// the pointer moves when the vector grows.
MenuItem& MenuItem::add(std::unique_ptr<MenuItem> item) {
    items.push_back(std::move(item));
    return *items.back();
}

// The top menus go in this order: File, Draw, Edit, Point, View, Symbol, Grade, Marker, Settings,
// Help, then the hot keys.
MainMenu::MainMenu() {
    top.push_back(menu("pFile", "&File", cmd("New", "&New", "Ctrl+N"), cmd("Open", "&Open...", "Ctrl+O"),
                       cmd("Save", "&Save", "Ctrl+S"), cmd("SaveAs", "Save &As..."), cmd("Merge", "Me&rge..."), sep(),
                       cmd("Print", "&Print...", "Ctrl+P"),
                       menu("PrintArea1", "Print Area", checkable(cmd("TogglePrintArea", "Toggle")), cmd("SetPrintArea", "Set"),
                            cmd("PrintPrintArea", "Print"), cmd("PrintAll", "PrintAll")),
                       cmd("SelPrint", "Print Se&lect"), cmd("PrintRegion", "Print Re&gion"),
                       cmd("PrintMarker", "Print Mar&ker"), cmd("PrintMarkerReport", "Pr&int Marker Report"),
                       cmd("PrintSetup", "Print Se&tup..."), cmd("HPGLSettings", "&HPGL Print Settings"), sep(),
                       cmd("Macro", "&Macro...", "Ctrl+M"), sep(), cmd("Quit", "E&xit")));
    top.push_back(menu("Draw", "&Draw", cmd("Dim", "&Dim"), cmd("Text", "&Text"), cmd("Poly", "&Poly"), sep(),
                       cmd("Rect", "&Rectangle"), cmd("Line", "&Line"), cmd("Circle", "&Circle"), cmd("Dot", "D&ot"),
                       sep(), cmd("Offset", "O&ffset"), cmd("SeamAllowance", "Seam &Allowance")));
    top.push_back(menu("Edit", "&Edit", cmd("Undo", "&Undo", "Ctrl+Z"), cmd("Move", "&Move"), cmd("Copy", "&Copy"),
                       cmd("Mirror", "M&irror"), cmd("Rotate", "&Rotate"), sep(), cmd("Scale", "&Scale"),
                       cmd("Resize", "Resi&ze"),
                       menu("EditChange", "C&hange", cmd("ChangeObject", "&Object"), cmd("ChangeFont", "&Font"),
                            cmd("ChangeText", "&Text")),
                       cmd("Erase", "&Erase"), cmd("CloseObj", "C&lose Obj."), sep(), cmd("Cut", "C&ut"),
                       cmd("Join", "&Join")));
    top.push_back(menu("Point", "&Point", cmd("AddVertex", "&Add Vertex"), cmd("DelVertex", "&Delete Vertex"),
                       cmd("MoveVertex", "&Move Vertex"), cmd("RotateVertex", "&Rotate Vertex"),
                       cmd("DeleteSegment", "Delete &Segment"), sep(), cmd("CornerVertex", "&Corner Vertex"),
                       cmd("RoundVertex", "Round &Vertex"), sep(), cmd("AlignX", "Align &X"),
                       cmd("AlignY", "Align &Y"), sep(), cmd("Dist", "S&et/Measure Dist."), cmd("Notch", "&Notch"),
                       cmd("NotchDir", "N&otch Direction")));
    // Made direct, so this item fires toggle_point_names itself rather than running a command.
    Item show_name = checkable(cmd("ShowPointName", "Show Name"));
    show_name->role = MenuRole::direct;
    show_name->action = A::toggle_point_names;
    // The three arrow entries share group 1, so checking one through set_checked unchecks the
    // other two. Grid is tagged so F4 works during a command.
    top.push_back(menu(
        "View1", "&View", checkable(tagged(cmd("ToggleGrid", "&Grid", "F4"))),
        menu("Points1", "Points", tagged(cmd("ShowVertex", "Show &Vertex", "F5")), std::move(show_name)),
        menu("ArrowsOnNameOff1", "&Arrows (On/Name/Off)", checkable(cmd("ArrowOn", "On"), 1),
             checkable(cmd("ArrowOff", "Off"), 1), checkable(cmd("ShowArrowName", "Name"), 1)),
        checkable(cmd("ToggleMarkerArea", "&Marker Area")), checkable(cmd("TogglePlaidPoint", "P&laid points")), sep(),
        menu("MiscZoom", "&Zoom", cmd("Pan", "&Pan"), cmd("Zoom", "&Zoom"), cmd("ZoomAll", "Zoom &All"),
             cmd("ZoomPrevious", "Zoom Pre&vious")),
        sep(), cmd("Refresh", "&Refresh"), sep(), cmd("ToFront", "To &Front"), cmd("ToBack", "To &Back"), sep(),
        cmd("IdObject", "Id &Object"), cmd("IdPoint", "Id &Point")));
    top.push_back(menu("Symbol", "&Symbol", cmd("CreateSymbol", "&Create Symbol"),
                       cmd("InsertSymbol", "&Insert Symbol"), cmd("SelectLibrary", "&Select Library..."),
                       menu("SymbolLoadFromLibrary", "&Load From Library", cmd("LoadSymbol", "&Symbol"),
                            cmd("LoadObject", "&Object"), cmd("LoadGroup", "&Group")),
                       cmd("Purge", "&Purge"), cmd("Explode", "&Explode"), sep(), cmd("Group", "&Group"),
                       cmd("Ungroup", "&Ungroup"), sep(), cmd("NameGroup", "&Name Group"),
                       cmd("NameObject", "Name &Object"), cmd("NamePoint", "Name &Point")));
    top.push_back(menu("GradeMenu", "&Grade", cmd("Grade", "&Grade"), cmd("ReadGradeTable", "&Read Table..."),
                       cmd("SaveGradeTable", "&Save Table..."), sep(), cmd("AddArrow", "&Add Arrow"),
                       cmd("AddTack", "Add &Tack"), cmd("CopyArrow", "&Copy Arrow"), cmd("MoveArrow", "&Move Arrow"),
                       sep(), cmd("InterpArrow", "&Interp Arrow"), cmd("DeleteArrow", "&Delete Arrow"),
                       cmd("EditArrow", "&Edit Arrow")));
    // Hidden both now and in stored_hidden, so show_all_items keeps it out of view; tidy still
    // places the separators around it correctly.
    Item arrange = cmd("Arrange", "&Arrange Marker");
    arrange->stored_hidden = true;
    arrange->Visible = false;
    top.push_back(menu("Marker", "&Marker", std::move(arrange), cmd("MarkerPiece", "Define &Piece"),
                       cmd("UndoPiece", "U&ndo Piece"), cmd("CutRatio", "&Cut Ratio"), sep(),
                       menu("Plaid1", "&Plaid", cmd("AddPlaid", "&Add Plaid Pt "), cmd("ActivePlaid", "Acti&ve Plaid Pt"),
                            cmd("ErasePlaid", "&Erase Plaid Pt"), cmd("NoPlaid", "&No Plaid")),
                       sep(), cmd("PackLeft", "Pack &Left"), cmd("PackUp", "Pack &Up"), cmd("PackDown", "Pack &Down"),
                       sep(), cmd("MarkerReport", "Marker &Report..."), cmd("MarkerSettings", "Marker Settin&gs..."),
                       cmd("SetMarkerArea", "&Set Marker Area"), cmd("MarkerMode", "&Marker Mode")));
    // Snap Mode is tagged so F6 still works while a command runs.
    top.push_back(menu("Settings1", "Se&ttings", tagged(cmd("SnapMode", "Snap &Mode...", "F6")),
                       cmd("Units", "&Units..."), cmd("Grid", "&Grid..."), sep(),
                       menu("MiscSettings", "&Set Defaults", cmd("Layer", "La&yer"), cmd("SetColor", "&Color"),
                            cmd("Pattern", "&Pattern"), cmd("SetLine", "&Line"), cmd("Font", "&Font"),
                            cmd("DimSettings", "&Dim")),
                       menu("MiscDigitizer", "&Digitizer", cmd("DrawAlign", "Draw &Align"),
                            cmd("ToggleDigitizer", "Toggle Mo&de", "F8"), cmd("SetDigitizerOrigin", "&Set Origin"),
                            cmd("ConfigureDigitizer", "&Configure"))));
    top.push_back(menu("Help1", "&Help", cmd("Help", "&Contents"), sep(), cmd("About", "&About...")));

    // The hot keys. The arrow keys and the two line keys get their keys when the window is
    // first shown. F8 belongs to the Settings item: one key on two live items fires neither.
    Item hk = menu(
        "HotKeys1", "HotKeys", hot("ZoomOut1", "ZoomOut", "F1", A::zoom_out), hot("ZoomIn1", "ZoomIn", "F2", A::zoom_in),
        hot("Z", "ZoomCenter", "F3", A::zoom_about_mouse), hot("ToggleArrow1", "ToggleArrow", "F7", A::cycle_arrow_mode),
        hot_role("ToggleDigitzer1", "ToggleDigitzer", "", MenuRole::nothing),
        hot("QuickPan1", "QuickPan", "F9", A::pan_to_mouse), hot("snapoff1", "SnapOff", "Ctrl+F1", A::snap_off),
        hot("SnapGrid1", "SnapGrid", "Ctrl+F2", A::snap_grid),
        hot("SnapEndPoint1", "Snap EndPoint", "Ctrl+F3", A::snap_end),
        hot("SnapNearest1", "Snap Nearest", "Ctrl+F4", A::snap_nearest),
        hot("SnapOrtho1", "Snap Ortho", "Ctrl+F5", A::snap_ortho),
        hot("SnapMidPoint2", "Snap MidPoint", "Ctrl+F6", A::snap_midpoint),
        hot("SnapIntersection1", "Snap Intersection", "Ctrl+F7", A::snap_intersection),
        hot("SnapOffset1", "Snap Offset", "Ctrl+F8", A::snap_offset),
        hot("SnapNearestDist1", "Snap NearestDist", "Ctrl+F9", A::snap_measured),
        hot_role("ToggleMarkerArea1", "Toggle Marker Area", "Ctrl+F10", MenuRole::run_command),
        hot("Panup1", "Panup", "", A::pan_up), hot("PanRight1", "PanRight", "", A::pan_right),
        hot("PanLeft1", "PanLeft", "", A::pan_left), hot("PanDown1", "PanDown", "", A::pan_down),
        hot("ZoomCenter1", "ZoomCenter", "", A::zoom_about_mouse), hot("ZoomAll1", "ZoomAll", "", A::zoom_extents));
    // The hot-key menu is never shown. show_all_items and tidy skip the last top entry, so nothing
    // turns it visible again.
    hk->Visible = false;
    // The Ctrl+F10 key has the run_command role and names the View menu's ToggleMarkerArea item as
    // its target. The lookup always succeeds because that name was added to `hk` just above.
    find_in(*hk, "ToggleMarkerArea1")->target = "ToggleMarkerArea";
    top.push_back(std::move(hk));
}

// Searches the top menus in order, including the hot keys, and returns null for an unknown name.
MenuItem* MainMenu::find(std::string_view name) {
    for (auto& t : top)
        if (MenuItem* f = find_in(*t, name)) return f;
    return nullptr;
}

// Compares exact captions among the direct children of the hot-key menu only. "ZoomCenter" returns
// the F3 item named "Z", because it comes before ZoomCenter1.
MenuItem* MainMenu::hot_key_by_caption(std::string_view caption) {
    for (auto& c : hot_keys().items)
        if (c->Caption == caption) return c.get();
    return nullptr;
}

void MainMenu::for_each(const std::function<void(MenuItem&)>& fn) {
    for (auto& t : top) walk(*t, fn);
}

// `i + 1 < size` leaves out the last entry, the hot keys, and cannot underflow when `top` is
// empty.
void MainMenu::show_all_items() {
    for (std::size_t i = 0; i + 1 < top.size(); ++i) {
        top[i]->Visible = true;
        show_all(*top[i]);
    }
}

// Same bounds as show_all_items. A top menu with no visible non-separator child, including one
// with no children at all, is hidden.
void MainMenu::tidy() {
    for (std::size_t i = 0; i + 1 < top.size(); ++i) {
        tidy_items(*top[i]);
        bool any = false;
        for (auto& c : top[i]->items) any = any || (c->Visible && !c->is_separator());
        top[i]->Visible = any;
    }
}

// An unknown name is ignored. Checking an item with a nonzero group walks every menu and unchecks
// the others in that group; unchecking leaves the rest as they are.
void MainMenu::set_checked(std::string_view name, bool checked) {
    MenuItem* m = find(name);
    if (!m) return;
    if (checked && m->GroupIndex != 0)
        for_each([&](MenuItem& o) {
            if (&o != m && o.GroupIndex == m->GroupIndex) o.Checked = false;
        });
    m->Checked = checked;
}

// Recurses first, then enables a submenu when any non-separator child is enabled. A submenu is
// thus disabled when all of its children are disabled.
void enable_menu_items(MenuItem& item, bool command_running, const MenuTest& landed, const MenuTest& available) {
    for (auto& c : item.items) {
        if (c->is_separator()) continue;
        if (!c->items.empty()) {
            enable_menu_items(*c, command_running, landed, available);
            bool any = false;
            for (auto& cc : c->items) any = any || (!cc->is_separator() && cc->Enabled);
            c->Enabled = any;
            continue;
        }
        // A leaf must pass `landed` in every case. While a command runs, only Tag 1 items pass;
        // otherwise `available` decides. So with command_running true, an untagged item is
        // disabled whatever `available` says.
        c->Enabled = landed(*c) && (c->Tag != 0 || (!command_running && available(*c)));
    }
}

// Separators split the popup into shape options, notch options, and the finish, cancel and undo
// entries.
std::unique_ptr<MenuItem> make_poly_menu() {
    return menu("PolyMenu", "PolyMenu", poly("PolyLine", "&Line", A::poly_line),
                poly("PolyTan", "&Tangent Line", A::poly_tangent),
                poly("PerpLine", "&Perpendicular Line", A::poly_perpendicular),
                poly("PolyXarc", "Arc (&X)", A::poly_arc), poly("PolyAutoArc", "Automatic Arc (&Y)", A::poly_auto_arc),
                poly("PolyZarc", "Arc through point (&Z)", A::poly_arc_through), sep(),
                poly("PolyNoNotch", "No notch (&0)", A::none, 0, " *No notch* "),
                poly("PolyNotch", "Notch (&1)", A::none, 1, " *Notch* "),
                poly("PolyDblNotch", "Dbl. notch (&2)", A::none, 2, " *Dbl. notch* "),
                poly("PolyTab", "Tab (&3)", A::none, 3, " *Tab* "),
                poly("PolyWideTab", "Wide Tab (&4)", A::none, 4, " *Wide tab* "),
                poly("PolyButtonHole", "&Buttonhole (&5)", A::none, 5, " *Buttonhole* "), sep(),
                poly("PolyDone", "&Done (Closed)", A::poly_done_closed),
                poly("PolyOpen", "&Open (Done)", A::poly_done_open), poly("PolyCancel", "&Cancel", A::poly_cancel),
                poly("PolyUndo", "&Undo Last Point", A::poly_undo));
}

// Maps an action to its name by its position in the enum.
std::string_view main_action_name(MainAction a) {
    static constexpr std::string_view kNames[] = {
        "none",          "set_snap_off",      "set_snap_grid",   "set_snap_ortho",     "set_snap_end",
        "set_snap_midpoint", "set_snap_nearest", "set_snap_intersection", "set_snap_offset", "set_snap_measured",
        "pan_up",        "pan_down",          "pan_left",        "pan_right",          "zoom_in",
        "zoom_out",      "zoom_extents",      "zoom_about_mouse", "pan_to_mouse",      "cycle_arrow_mode",
        "toggle_show_point_names", "poly_option_line", "poly_option_tangent", "poly_option_perpendicular",
        "poly_option_arc", "poly_option_auto_arc", "poly_option_arc_through", "poly_done_closed",
        "poly_done_open", "poly_cancel",     "poly_undo",
    };
    // The build fails if MainAction gains or loses an enumerator without this table changing in
    // step.
    static_assert(std::size(kNames) == static_cast<std::size_t>(MainAction::count_));
    auto i = static_cast<std::size_t>(a);
    // A value outside the enum, for example one cast from an integer, gives "none" instead of
    // reading past the table.
    return i < std::size(kNames) ? kNames[i] : std::string_view("none");
}

}  // namespace kes
