#pragma once
// The attribute dialogs: the colour palette, the fill-pattern and line-type pickers and
// the layer editor. Each is a plain form (or, for the layers, an edit session) that a
// view shows; AttributeDialogs is the seam to the views: Qt dialogs in the program,
// scripted answers in tests.
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/command_env.h"
#include "model/state.h"
#include "platform/canvas.h"
#include "shell/status_boxes.h"

namespace kes {

// ---- Cell tables ----

// Panel<c><r> of the colour grid (column c, row r, both 1..4) stands for index
// (r - 1) * 4 + (c - 1).
struct ColourPanel {
    int column;
    int row;
    int index;
};
// The sixteen panels in index order.
std::span<const ColourPanel> colour_panels();
std::string colour_panel_name(int index);  // "Panel23" for 9; empty outside 0..15

struct PatternCell {
    int pattern;
    const char* cell;  // the paint box
    const char* name;
    BrushStyle brush;
};
// The eight cells in pattern order 0..7; the grid shows them in this order, left to
// right, top row first.
std::span<const PatternCell> pattern_cells();

struct LineCell {
    int style;
    const char* cell;
    const char* name;
    PenStyle pen;
};
// The five cells top to bottom, style 0..4.
std::span<const LineCell> line_cells();

// ---- The three pickers ----

enum class ChooserKind { colour, pattern, line };

// A picker's state: what it shows and the choice so far. A click chooses a cell, a
// double click chooses it and closes the dialog with OK.
class ChooserForm {
public:
    // `draw_colour` is what the pattern and line cells are drawn in, `layer_colour` what
    // colour panel 0 shows.
    ChooserForm(ChooserKind kind, int start, ColorRef draw_colour, ColorRef layer_colour);

    ChooserKind kind() const { return kind_; }
    const char* caption() const;  // "Color", "Fill Pattern", "Line Type"
    int cell_count() const;       // 16, 8, 5
    int start() const { return start_; }
    int chosen() const { return chosen_; }
    ColorRef draw_colour() const { return draw_colour_; }
    // The colour a panel shows; panel 0 is the layer's colour.
    ColorRef panel_colour(int index) const;

    void click(int index);
    void double_click(int index);
    // Set by a double click: the view closes with OK.
    bool accept_requested() const { return accept_requested_; }

private:
    ChooserKind kind_;
    int start_;
    int chosen_;
    ColorRef draw_colour_;
    ColorRef layer_colour_;
    bool accept_requested_ = false;
};

// What a picker answered: the chosen value on OK; the start value, with `cancelled`,
// otherwise.
struct AttributeChoice {
    int value = 0;
    bool cancelled = true;
};

// ---- The layer editor ----

// The layer dialog's logic: nine rows over the 24 layers. Every change goes to the layer
// table at once; the snapshot taken at the start puts everything back when the dialog is
// closed any way but OK.
class LayerEditSession {
public:
    static constexpr int kRows = 9;
    static constexpr int kMaxPosition = kLayerCount - kRows;  // 15

    // Takes the snapshot; the rows show layers 0..8.
    LayerEditSession(ProgramState& state, Reporter& reporter);

    int position() const { return position_; }
    // Rows are 1..9; row n shows layer position + n - 1.
    int row_layer(int row) const { return position_ + row - 1; }
    std::string current_text(int row) const;  // " * " or three blanks
    std::string on_text(int row) const;       // " On " or " Off "
    std::string ratio_text(int row) const;    // " 5 "
    int colour_index(int row) const;
    ColorRef colour(int row) const;

    // The name edits as typed; stored into their layers on scroll and on OK.
    const std::string& name_cell(int row) const;
    void set_name_cell(int row, std::string text);

    void click_current(int row);
    void click_on(int row);
    // Opens the colour picker on the row's layer colour.
    void click_colour(int row);
    // Up wraps 9 to 1, down 1 to 9.
    void ratio_up(int row);
    void ratio_down(int row);
    // Stores the name cells, then shows the rows from the new position (0..15).
    void scroll(int position);
    // Asks "Reset Layers to Defaults?"; Yes resets the table. True when reset.
    bool reset();
    // OK: stores the name cells.
    void ok();
    // Any other close: the snapshot back.
    void restore();
    // The table or the current layer differs from the snapshot.
    bool changed() const;

    // The nested colour picker; without one the colour cell does nothing.
    std::function<AttributeChoice(int start)> pick_colour;

private:
    layer_record& layer(int row) const;
    void load_names();
    void store_names();

    ProgramState& state_;
    Reporter& reporter_;
    int position_ = 0;
    std::array<std::string, kRows> names_;
    std::array<layer_record, kLayerCount> saved_layers_;
    int saved_current_ = 0;
};

// ---- The symbol and group name dialog ----

// "Select a Symbol" (labels "Symbol List", "New Symbol") or "Group" ("Add to Group",
// "New Group"): an edit and a list; a click in the list copies the item into the edit.
class BlockDialogForm {
public:
    enum class Kind { symbol, group };
    explicit BlockDialogForm(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const char* caption() const { return kind_ == Kind::symbol ? "Select a Symbol" : "Group"; }
    const char* list_label() const { return kind_ == Kind::symbol ? "Symbol List" : "Add to Group"; }
    const char* new_label() const { return kind_ == Kind::symbol ? "New Symbol" : "New Group"; }

    std::vector<std::string> items;
    std::string text;  // the edit
    void add(std::string name) { items.push_back(std::move(name)); }
    // 0-based; outside the list nothing changes.
    void click_item(int index);

private:
    Kind kind_;
};

// ---- The seam to the views ----

class AttributeDialogs {
public:
    virtual ~AttributeDialogs() = default;
    // Shows the picker modally; true for OK. The form holds the choice.
    virtual bool run_chooser(ChooserForm& form) = 0;
    // Shows the layer editor modally over the session; true for OK.
    virtual bool run_layers(LayerEditSession& session) = 0;
    // Shows the name dialog modally; true for OK, with the edit's text in the form.
    virtual bool run_block_dialog(BlockDialogForm& form) {
        (void)form;
        return false;
    }
};

// Scripted dialogs for tests: each script acts on the form as a user would and answers
// OK (true) or Cancel. An empty queue answers Cancel.
class ScriptedAttributeDialogs : public AttributeDialogs {
public:
    using ChooserScript = std::function<bool(ChooserForm&)>;
    using LayerScript = std::function<bool(LayerEditSession&)>;
    using BlockScript = std::function<bool(BlockDialogForm&)>;
    std::deque<ChooserScript> choosers;
    std::deque<LayerScript> layers;
    std::deque<BlockScript> blocks;
    // What the last name dialog listed.
    std::vector<std::string> last_block_items;
    std::vector<std::string> shown;  // captions, in order
    // Whether the mouse-events-stopped flag was set while each dialog showed.
    std::vector<bool> mouse_stopped;
    const int* stop_flag = nullptr;

    // Clicks the cell and answers OK.
    static ChooserScript choose(int index);
    static ChooserScript cancel();
    // Types the text into the name dialog's edit and answers OK.
    static BlockScript type(std::string text);

    bool run_chooser(ChooserForm& form) override;
    bool run_layers(LayerEditSession& session) override;
    bool run_block_dialog(BlockDialogForm& form) override;
};

// ---- The dialogs as the commands call them ----
// Each holds a StopMouseEvent while it shows. Without dialogs they answer as cancelled.

// The palette with `start` chosen.
AttributeChoice pick_color(CommandEnv& env, int start);
// Drawn in the palette colour of `colour` (the current layer's colour for 0).
AttributeChoice choose_fill_pattern(CommandEnv& env, int colour, int current);
AttributeChoice choose_line_style(CommandEnv& env, int colour, int current);
// The layer editor; true when it closed with OK and changed something.
bool show_layer_dialog(CommandEnv& env);
// symbol_dialog_run: shows the name dialog with `text` in its edit; the edited text on
// OK (which may be empty), nothing on Cancel (and without dialogs).
std::optional<std::string> symbol_dialog_run(CommandEnv& env, BlockDialogForm& form, std::string text);
// The reason an empty name is refused: it is no name, not the dialog's Cancel.
inline constexpr const char* kNameLetterRefusal = "Name must begin with a letter";

// The status boxes' source with the attribute boxes' clicks going to the dialogs. The
// commands' environment comes later than the main window, so it is attached afterwards.
class AttributeStatus : public ForwardingStatusSource {
public:
    explicit AttributeStatus(StatusSource& base) : ForwardingStatusSource(base) {}
    void attach(CommandEnv* env) { env_ = env; }

    void pick_colour() override;
    void choose_pattern() override;
    void choose_line() override;
    // A change made here is a change of the drawing: it is offered for saving.
    void show_layers() override;

private:
    CommandEnv* env_ = nullptr;
};

}  // namespace kes
