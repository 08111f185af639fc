/*
 * Presents the colour, fill-pattern and line-type pickers, the layer editor and the symbol/group
 * name dialog, and writes their answers back to the program state. Each picker runs through
 * run_chooser: a queued macro answer is tried first, and only when the queue says to ask does the
 * AttributeDialogs seam show the ChooserForm, with a StopMouseEvent held meanwhile.
 * LayerEditSession changes the layer table directly, and its snapshot is copied back on any close
 * but OK. ScriptedAttributeDialogs pops one queued script per dialog and logs each caption and the
 * stop flag. AttributeStatus copies uncancelled choices into the drawing's current attributes.
 */
#include "commands/attribute_dialogs.h"

#include "render/form_graphics.h"
#include "shell/dialogs.h"
#include "shell/stop_mouse_event.h"

namespace kes {

namespace {

// Entries run in index order with the column cycling fastest, so index 9 is column 2, row 3.
constexpr ColourPanel kPanels[] = {
    {1, 1, 0},  {2, 1, 1},  {3, 1, 2},  {4, 1, 3},  {1, 2, 4},  {2, 2, 5},  {3, 2, 6},  {4, 2, 7},
    {1, 3, 8},  {2, 3, 9},  {3, 3, 10}, {4, 3, 11}, {1, 4, 12}, {2, 4, 13}, {3, 4, 14}, {4, 4, 15},
};

// Paint box names do not follow pattern numbers: pattern 0 uses PaintBox2 and pattern 1 uses
// PaintBox1.
constexpr PatternCell kPatternCells[] = {
    {0, "PaintBox2", "Empty", BrushStyle::clear},
    {1, "PaintBox1", "Solid", BrushStyle::solid},
    {2, "PaintBox3", "Backwards Diagonal", BrushStyle::bdiagonal},
    {3, "PaintBox4", "Cross", BrushStyle::cross},
    {4, "PaintBox5", "Diagonal Cross", BrushStyle::diag_cross},
    {5, "PaintBox6", "Forwards Diagonal", BrushStyle::fdiagonal},
    {6, "PaintBox7", "Horizontal Bar", BrushStyle::horizontal},
    {7, "PaintBox8", "Vertical Bar", BrushStyle::vertical},
};

constexpr LineCell kLineCells[] = {
    {0, "Line1", "Solid", PenStyle::solid},
    {1, "Line2", "Dashed", PenStyle::dash},
    {2, "Line3", "Dotted", PenStyle::dot},
    {3, "Line4", "Dash Dotted", PenStyle::dash_dot},
    {4, "Line5", "Dash Dot Dotted", PenStyle::dash_dot_dot},
};

// An out-of-range current layer falls back to palette entry 0 rather than indexing the table.
ColorRef layer_palette_colour(const ProgramState& s) {
    int layer = s.current_layer;
    if (layer < 0 || layer >= kLayerCount) return palette_colour(0);
    return palette_colour(s.global.layers[static_cast<std::size_t>(layer)].colour);
}

// The palette colour of an attribute's colour index, 0 standing for the current layer's.
ColorRef attribute_colour(const ProgramState& s, int colour) {
    return colour == 0 ? layer_palette_colour(s) : palette_colour(colour);
}

// The result starts as the start value marked cancelled, and every early return keeps that. With
// from_queue false the queue is never consulted and the dialog is always asked.
AttributeChoice run_chooser(CommandEnv& env, ChooserKind kind, int start, int colour, bool from_queue = true) {
    AttributeChoice r{start, true};
    // Pattern and line cells are drawn in the attribute's colour, and panel 0 shows the current
    // layer's colour.
    ChooserForm form(kind, start, attribute_colour(env.state, colour), layer_palette_colour(env.state));
    // A macro's queued number is the value of its cell.
    int cell = 0;
    const Queued queued =
        from_queue ? queued_cell(env.shell, form.caption(), form.cell_count(), cell) : Queued::ask;
    if (queued == Queued::refused) return r;
    if (queued == Queued::taken) {
        // A queued cell outside the form's range is ignored by click, so the answer is then the
        // start value, not cancelled.
        form.click(cell);
        return {form.chosen(), false};
    }
    // Without a dialog seam the answer is cancelled and the start value is returned.
    if (!env.attribute_dialogs) return r;
    StopMouseEvent guard(env.shell);
    // The guard lives until return, so mouse events stay stopped only while the dialog is showing.
    if (env.attribute_dialogs->run_chooser(form)) r = {form.chosen(), false};
    return r;
}

// Compares the five fields that changed() treats as the layer's content.
bool same_layer(const layer_record& a, const layer_record& b) {
    return a.number == b.number && a.name == b.name && a.colour == b.colour && a.on == b.on &&
           a.cut_ratio == b.cut_ratio;
}

}  // namespace

std::span<const ColourPanel> colour_panels() { return kPanels; }

std::string colour_panel_name(int index) {
    // The bound is kPaletteSize, so kPanels must hold at least that many entries.
    if (index < 0 || index >= kPaletteSize) return {};
    const ColourPanel& p = kPanels[index];
    return "Panel" + std::to_string(p.column) + std::to_string(p.row);
}

std::span<const PatternCell> pattern_cells() { return kPatternCells; }
std::span<const LineCell> line_cells() { return kLineCells; }

// ---- ChooserForm ----

ChooserForm::ChooserForm(ChooserKind kind, int start, ColorRef draw_colour, ColorRef layer_colour)
    : kind_(kind), start_(start), chosen_(start), draw_colour_(draw_colour), layer_colour_(layer_colour) {}

// The caption is both the window title and the key handed to the macro queue lookup.
const char* ChooserForm::caption() const {
    switch (kind_) {
    case ChooserKind::colour: return "Color";
    case ChooserKind::pattern: return "Fill Pattern";
    case ChooserKind::line: return "Line Type";
    }
    // Reached only for a value outside the enum.
    return "";
}

int ChooserForm::cell_count() const {
    switch (kind_) {
    case ChooserKind::colour: return kPaletteSize;
    case ChooserKind::pattern: return static_cast<int>(std::size(kPatternCells));
    case ChooserKind::line: return static_cast<int>(std::size(kLineCells));
    }
    return 0;
}

ColorRef ChooserForm::panel_colour(int index) const { return index == 0 ? layer_colour_ : palette_colour(index); }

void ChooserForm::click(int index) {
    // An out-of-range index is ignored, and the accept flag is left untouched.
    if (index >= 0 && index < cell_count()) chosen_ = index;
}

// Sets the accept flag, which both the view and the scripted dialogs treat as OK.
void ChooserForm::double_click(int index) {
    if (index < 0 || index >= cell_count()) return;
    chosen_ = index;
    accept_requested_ = true;
}

// ---- LayerEditSession ----

LayerEditSession::LayerEditSession(ProgramState& state, Reporter& reporter)
    : state_(state), reporter_(reporter), saved_layers_(state.global.layers), saved_current_(state.current_layer) {
    // Fills the name cells for rows 1..9 at position 0.
    load_names();
}

// Clamps the layer index into the table. With position 15, row 9 is layer 23, and a row 10 would
// also give 23.
layer_record& LayerEditSession::layer(int row) const {
    int i = row_layer(row);
    if (i < 0) i = 0;
    if (i >= kLayerCount) i = kLayerCount - 1;
    return state_.global.layers[static_cast<std::size_t>(i)];
}

std::string LayerEditSession::current_text(int row) const {
    // Uses the unclamped layer number, so only a row showing the current layer gets the star.
    return row_layer(row) == state_.current_layer ? " * " : "   ";
}
std::string LayerEditSession::on_text(int row) const { return layer(row).on ? " On " : " Off "; }
std::string LayerEditSession::ratio_text(int row) const { return " " + std::to_string(layer(row).cut_ratio) + " "; }
int LayerEditSession::colour_index(int row) const { return layer(row).colour; }
ColorRef LayerEditSession::colour(int row) const { return palette_colour(layer(row).colour); }

const std::string& LayerEditSession::name_cell(int row) const {
    static const std::string none;
    // Rows outside 1..9 get a shared empty string, so the reference stays valid.
    if (row < 1 || row > kRows) return none;
    return names_[static_cast<std::size_t>(row - 1)];
}

void LayerEditSession::set_name_cell(int row, std::string text) {
    if (row >= 1 && row <= kRows) names_[static_cast<std::size_t>(row - 1)] = std::move(text);
}

void LayerEditSession::click_current(int row) { state_.current_layer = row_layer(row); }

void LayerEditSession::click_on(int row) {
    layer_record& r = layer(row);
    // The on flag is stored as 0 or 1.
    r.on = r.on ? 0 : 1;
}

void LayerEditSession::click_colour(int row) {
    if (!pick_colour) return;
    layer_record& r = layer(row);
    // The picker opens on the layer's own colour. On Cancel the layer keeps its colour.
    AttributeChoice c = pick_colour(r.colour);
    if (!c.cancelled) r.colour = c.value;
}

void LayerEditSession::ratio_up(int row) {
    layer_record& r = layer(row);
    // Any ratio of 9 or more wraps to 1, so 9 becomes 1 and 4 becomes 5.
    r.cut_ratio = r.cut_ratio >= 9 ? 1 : r.cut_ratio + 1;
}

void LayerEditSession::ratio_down(int row) {
    layer_record& r = layer(row);
    // Any ratio of 1 or less wraps to 9.
    r.cut_ratio = r.cut_ratio <= 1 ? 9 : r.cut_ratio - 1;
}

void LayerEditSession::scroll(int position) {
    // Stores the names first so typed edits reach the layers the rows showed before the move. The
    // position is clamped, so -3 becomes 0 and 20 becomes 15. The new rows' names are then loaded.
    store_names();
    position_ = position < 0 ? 0 : position > kMaxPosition ? kMaxPosition : position;
    load_names();
}

bool LayerEditSession::reset() {
    // The snapshot is not replaced, so a later Cancel still undoes the reset.
    if (!reporter_.ask_yes_no("Reset Layers to Defaults?")) return false;
    reset_layers(state_);
    load_names();
    return true;
}

// Storing again is harmless: the same names are written to the same layers.
void LayerEditSession::ok() { store_names(); }

void LayerEditSession::restore() {
    // Unstored name edits live only in the cells, so reloading them drops those edits too.
    state_.global.layers = saved_layers_;
    state_.current_layer = saved_current_;
    load_names();
}

// Compares the current layer, then every layer field by field against the snapshot.
bool LayerEditSession::changed() const {
    if (state_.current_layer != saved_current_) return true;
    for (std::size_t i = 0; i < saved_layers_.size(); ++i)
        if (!same_layer(saved_layers_[i], state_.global.layers[i])) return true;
    return false;
}

void LayerEditSession::load_names() {
    for (int row = 1; row <= kRows; ++row) names_[static_cast<std::size_t>(row - 1)] = layer(row).name;
}

void LayerEditSession::store_names() {
    for (int row = 1; row <= kRows; ++row) layer(row).set_name(names_[static_cast<std::size_t>(row - 1)]);
}

// ---- BlockDialogForm ----

void BlockDialogForm::click_item(int index) {
    // A 0-based index outside the list leaves the edit unchanged.
    if (index >= 0 && index < static_cast<int>(items.size())) text = items[static_cast<std::size_t>(index)];
}

// ---- ScriptedAttributeDialogs ----

ScriptedAttributeDialogs::BlockScript ScriptedAttributeDialogs::type(std::string text) {
    // The text is moved into the closure, and each run overwrites the edit and answers OK.
    return [text = std::move(text)](BlockDialogForm& f) {
        f.text = text;
        return true;
    };
}

bool ScriptedAttributeDialogs::run_block_dialog(BlockDialogForm& form) {
    // The caption, stop flag and items are logged before the queue is checked, so dialogs answered
    // Cancel by an empty queue are recorded too.
    shown.emplace_back(form.caption());
    // With no stop flag attached, every dialog is logged as not stopped.
    mouse_stopped.push_back(stop_flag && *stop_flag != 0);
    last_block_items = form.items;
    if (blocks.empty()) return false;
    BlockScript s = std::move(blocks.front());
    blocks.pop_front();
    return s(form);
}

ScriptedAttributeDialogs::ChooserScript ScriptedAttributeDialogs::choose(int index) {
    // click ignores out-of-range indices, so choose(99) answers OK with the start value.
    return [index](ChooserForm& f) {
        f.click(index);
        return true;
    };
}

ScriptedAttributeDialogs::ChooserScript ScriptedAttributeDialogs::cancel() {
    return [](ChooserForm&) { return false; };
}

bool ScriptedAttributeDialogs::run_chooser(ChooserForm& form) {
    shown.emplace_back(form.caption());
    mouse_stopped.push_back(stop_flag && *stop_flag != 0);
    if (choosers.empty()) return false;
    ChooserScript s = std::move(choosers.front());
    choosers.pop_front();
    // A script that double-clicks a valid cell counts as OK even when it returns false.
    return s(form) || form.accept_requested();
}

bool ScriptedAttributeDialogs::run_layers(LayerEditSession& session) {
    shown.emplace_back("Set/Edit Layers");
    mouse_stopped.push_back(stop_flag && *stop_flag != 0);
    if (layers.empty()) return false;
    LayerScript s = std::move(layers.front());
    layers.pop_front();
    return s(session);
}

// ---- The dialogs as the commands call them ----

AttributeChoice pick_color(CommandEnv& env, int start) {
    // The start value is also used as the form's colour, so it comes from the same palette index.
    return run_chooser(env, ChooserKind::colour, start, start);
}

AttributeChoice choose_fill_pattern(CommandEnv& env, int colour, int current) {
    return run_chooser(env, ChooserKind::pattern, current, colour);
}

AttributeChoice choose_line_style(CommandEnv& env, int colour, int current) {
    return run_chooser(env, ChooserKind::line, current, colour);
}

bool show_layer_dialog(CommandEnv& env) {
    // Without dialogs, the layer table is never touched and false is returned.
    if (!env.attribute_dialogs) return false;
    StopMouseEvent guard(env.shell);
    LayerEditSession session(env.state, env.reporter());
    // The layer editor is the user's: its palette takes nothing from the queue either.
    session.pick_colour = [&env](int start) { return run_chooser(env, ChooserKind::colour, start, start, false); };
    bool ok = env.attribute_dialogs->run_layers(session);
    // On OK the names are stored once more. On any other close the snapshot is copied back before
    // changed() is checked, so Cancel always yields false.
    if (ok) session.ok();
    else session.restore();
    bool changed = session.changed();
    // The listener is told after either kind of close.
    if (env.state.listener) env.state.listener->layers_changed();
    return ok && changed;
}

std::optional<std::string> symbol_dialog_run(CommandEnv& env, BlockDialogForm& form, std::string text) {
    std::string queued;
    // A taken queue entry returns its text, a refused one returns nothing, and only an ask shows
    // the dialog.
    if (Queued q = queued_text(env.shell, form.caption(), queued); q != Queued::ask)
        return q == Queued::taken ? std::optional<std::string>(queued) : std::nullopt;
    if (!env.attribute_dialogs) return std::nullopt;
    StopMouseEvent guard(env.shell);
    // The initial text is placed in the edit only when the dialog is actually shown.
    form.text = std::move(text);
    if (!env.attribute_dialogs->run_block_dialog(form)) return std::nullopt;
    return form.text;
}

// ---- AttributeStatus ----

void AttributeStatus::pick_colour() {
    // Nothing happens until attach has given an environment.
    if (!env_) return;
    AttributeChoice c = pick_color(*env_, env_->drawing.current_colour);
    // A cancelled pick leaves the current colour alone. The pattern and line pickers below follow
    // the same rule.
    if (!c.cancelled) env_->drawing.current_colour = c.value;
}

void AttributeStatus::choose_pattern() {
    if (!env_) return;
    Drawing& d = env_->drawing;
    AttributeChoice c = choose_fill_pattern(*env_, d.current_colour, d.current_fill_pattern);
    if (!c.cancelled) d.current_fill_pattern = c.value;
}

void AttributeStatus::choose_line() {
    if (!env_) return;
    Drawing& d = env_->drawing;
    AttributeChoice c = choose_line_style(*env_, d.current_colour, d.current_line_type);
    if (!c.cancelled) d.current_line_type = c.value;
}

void AttributeStatus::show_layers() {
    if (!env_) return;
    // The drawing is marked modified only when the dialog returns OK and the table or current
    // layer differs from the snapshot.
    if (show_layer_dialog(*env_)) env_->shell.modified = true;
}

}  // namespace kes
