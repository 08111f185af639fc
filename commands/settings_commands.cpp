/*
 * Connects the one-step settings commands and the two identify commands to their handlers:
 * bind_settings_commands looks each command up by name and sets its OnStart, or for IdObject and
 * IdPoint their OnSelOne, OnDone and OnError. The settings handlers run a dialog or chooser, store
 * the choice on the drawing or view unless cancelled, and refresh the status line. The identify
 * handlers print lines about the single picked object or point, built by the exported id_*
 * functions, and free_pick then drops the pick without committing anything. Grid and SnapMode work
 * on the draw window when there is one and otherwise on the headless view.
 */
#include "commands/settings_commands.h"

#include "commands/attribute_dialogs.h"
#include "commands/command_helpers.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "platform/text_encoding.h"
#include "render/attribute_names.h"
#include "render/stroke_font.h"
#include "shell/dialogs.h"
#include "shell/draw_window.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/snap.h"

namespace kes {

namespace {

// Caps the point walks of the identify lines, so a chain longer than 500 points reports 500.
constexpr int kIdPointLimit = 500;

// The Grid command's string table, by index; the stored texts when a row has none.
std::string grid_text(const TFunction* f, std::size_t i) {
    static const char* const kDefaults[] = {
        "Grid", "%f Grid Spacing:", "Grid set to", "cm", "inches", "Grid must be between .001 and 10,000 ",
    };
    // Index 0 is the dialog caption, 1 its field text, 2 the report, 3 and 4 the metric and inch
    // unit names, 5 the range refusal; an index past both tables gives an empty text.
    if (f && i < f->Prompts.size()) return f->Prompts[i];
    return i < std::size(kDefaults) ? kDefaults[i] : "";
}

std::string layer_name_of(const ProgramState& s, int layer) {
    // Out-of-range layers, negative ones included, print an empty name instead of reading past the
    // layers array.
    if (layer < 0 || layer >= kLayerCount) return {};
    return s.global.layers[static_cast<std::size_t>(layer)].name;
}

// The one item of a single pick.
Select* picked(SelBackup& sb) {
    // Only the head item is taken; with several picks the others are ignored.
    if (!sb.selection || sb.selection->items.empty()) return nullptr;
    return sb.selection->items.head()->item;
}

// The identify commands change nothing: the pick is freed here and nothing is committed,
// so the drawing's undo record stays the previous command's.
void free_pick(CommandEnv& env, TFunction& f, SelBackup& sb) {
    f.recovery = 3;
    if (sb.selection) {
        sb.selection->mark_objects(1);
        // Quietly: the identify lines stay the newest on the prompt pane.
        sb.selection->verbose = 0;
        sb.selection->clear(true);
        // The shell's active pointer is dropped before the selection is freed, so it never names a
        // destroyed selection.
        if (env.shell.active_selection == sb.selection.get()) env.shell.active_selection = nullptr;
        sb.selection.reset();
    }
    sb.backup.reset();
    sb.handled = true;
}

void refresh_status(CommandEnv& env) { env.reporter().update_status(true); }

// ---- The settings commands ----

void layer_start(CommandEnv& env) {
    show_layer_dialog(env);
    refresh_status(env);
}

// SetColor, Pattern and SetLine share one shape: a cancelled choice keeps the current value, and
// the status line is refreshed either way.
void set_color_start(CommandEnv& env) {
    Drawing& d = env.drawing;
    AttributeChoice c = pick_color(env, d.current_colour);
    if (!c.cancelled) d.current_colour = c.value;
    refresh_status(env);
}

void pattern_start(CommandEnv& env) {
    Drawing& d = env.drawing;
    AttributeChoice c = choose_fill_pattern(env, d.current_colour, d.current_fill_pattern);
    if (!c.cancelled) d.current_fill_pattern = c.value;
    refresh_status(env);
}

void set_line_start(CommandEnv& env) {
    Drawing& d = env.drawing;
    AttributeChoice c = choose_line_style(env, d.current_colour, d.current_line_type);
    if (!c.cancelled) d.current_line_type = c.value;
    refresh_status(env);
}

void font_start(CommandEnv& env) {
    // Without a font service Font does nothing, not even a status refresh.
    if (!env.fonts) return;
    ReporterFileChooser chooser(env.reporter());
    env.fonts->choose_font(chooser);
}

void dim_settings_start(CommandEnv& env) { dimension_settings(env); }
void purge_start(CommandEnv& env) { purge_symbols(env); }

// Without a window the mode is only kept, but choosing it does what it does there: the
// grid mode switches the grid on, the distance modes ask for their distances.
void headless_snap_mode(CommandEnv& env, HeadlessView& v) {
    // The pick starts from the current snap kind; a cancelled pick changes nothing.
    std::optional<SnapKind> kind = pick_snap_kind(env.shell, v.snap);
    if (!kind) return;
    // The distance dialogs run before the kind is stored and fill v.snap_distances in place.
    if (*kind == SnapKind::grid && !v.grid_shown()) v.set_grid(true);
    if (*kind == SnapKind::offset) ask_offset_distances(env.shell, env.units(), v.snap_distances);
    if (*kind == SnapKind::measured) ask_measured_distance(env.shell, env.units(), v.snap_distances);
    v.snap = *kind;
    // Off gets its own wording; every other kind is named through snap_display_name.
    if (*kind == SnapKind::off) env.reporter().append_prompt(" *Snap OFF* ");
    else append_prompt_text(env.reporter(), " *Snap to %s* ", std::string(snap_display_name(*kind)).c_str());
}

void snap_mode_start(CommandEnv& env) {
    if (env.draw_window) snap_mode_command(*env.draw_window);
    else if (env.headless_view) headless_snap_mode(env, *env.headless_view);
}

// The grid is the draw window's, else the headless view's; one of them is there.
bool grid_on(const CommandEnv& env) {
    // Callers must make sure one of the two views exists; grid_start checks this before any use.
    return env.draw_window ? env.draw_window->grid_shown() : env.headless_view->grid_shown();
}
void switch_grid(CommandEnv& env, bool on) {
    if (env.draw_window) env.draw_window->set_grid(on);
    else env.headless_view->set_grid(on);
}
double& grid_spacing(CommandEnv& env) {
    // Returns a reference, so set_grid_spacing writes the chosen view's spacing directly.
    return env.draw_window ? env.draw_window->grid_spacing : env.headless_view->grid_spacing;
}

void select_library_start(CommandEnv& env) {
    // Keeps the file chosen: one that is not there leaves the old library, and says so.
    struct Chooser : ReporterFileChooser {
        using ReporterFileChooser::ReporterFileChooser;
        std::optional<std::filesystem::path> choose_open_file(std::string_view filter, std::string_view default_extension,
                                                              const std::filesystem::path& folder) override {
            // Recorded on the way through, so after a cancelled chooser chosen stays empty.
            chosen = ReporterFileChooser::choose_open_file(filter, default_extension, folder);
            return chosen;
        }
        std::optional<std::filesystem::path> chosen;
    } chooser(env.reporter());
    // A zero result with a chosen path is reported as a missing file; a zero result after Cancel
    // is silent.
    if (open_symbol_library(env.drawing, chooser) == 0 && chooser.chosen) {
        env.reporter().refuse("Error - File not found");
    }
}

// Refuses a spacing outside .001 to 10,000, else stores it, switches the grid on and
// reports it.
bool set_grid_spacing(CommandEnv& env, const TFunction& f, double value) {
    const bool metric = is_metric_units(env.units());
    // The unit name comes from the Grid table, 3 in metric units and 4 otherwise, and is used in
    // both the refusal and the report.
    const std::string unit = grid_text(&f, metric ? 3 : 4);
    // Written so that a NaN is refused too.
    if (!(value >= 0.001 && value <= 10000.0)) {
        // E.g. 0.0005 in metric units is refused with text 5 followed by the unit name, which with
        // the stored texts reads Grid must be between .001 and 10,000 cm.
        env.reporter().refuse(grid_text(&f, 5) + unit);
        return false;
    }
    // The grid is switched on before the spacing changes, and only when it was off.
    if (!grid_on(env)) switch_grid(env, true);
    // %g keeps the report short: 2.5 shows as 2.5 and 10000 as 10000.
    env.reporter().show_prompt(grid_text(&f, 2) + "  " + strprintf("%g", value) + " " + unit);
    // The spacing is kept in the display unit, as the grid and the grid snap read it.
    grid_spacing(env) = value;
    return true;
}

void grid_start(CommandEnv& env, TFunction& f, bool& error) {
    if (!env.draw_window && !env.headless_view) {
        error = true;
        return;
    }
    const int units = env.units();
    DualLength value;
    // The dialog opens on the current spacing, turned into a DualLength for the active units.
    set_dual_length(value, grid_spacing(env), units);
    std::string caption = grid_text(&f, 0), fields = grid_text(&f, 1);
    // Cancel fails the command with nothing changed.
    if (!win_type_dialog(env.shell, caption, fields, {DialogLength{&value, units}})) {
        error = true;
        return;
    }
    // An out-of-range answer is refused by set_grid_spacing and also ends as an error.
    if (!set_grid_spacing(env, f, dual_length_value(value, units))) error = true;
}

// ---- The identify commands ----

void id_object_sel_one(CommandEnv& env, SelBackup& sb) {
    Select* s = picked(sb);
    // A pick without an object prints nothing.
    if (!s || !s->item_object) return;
    const object& o = *s->item_object;
    Reporter& r = env.reporter();
    print_prompt(r, "%s", id_object_line(env, o).c_str());
    print_prompt(r, "%s", id_object_attributes(env, o).c_str());
    std::string extra = id_object_extra(o);
    if (!extra.empty()) append_prompt_text(r, "%s", extra.c_str());
}

void id_point_sel_one(CommandEnv& env, SelBackup& sb) {
    Select* s = picked(sb);
    if (!s || !s->item_object || !s->item_point) return;
    Reporter& r = env.reporter();
    print_prompt(r, "%s", id_point_line(*s->item_object, *s->item_point).c_str());
    std::string arrow = id_arrow_line(*s->item_point);
    // Only a point with a named arrow gets the second line.
    if (!arrow.empty()) print_prompt(r, "%s", arrow.c_str());
}

ErrorFlagEvent start_only(CommandEnv& env, void (*h)(CommandEnv&)) {
    // env is captured by reference, so it must outlive every command bound through this wrapper.
    return [&env, h](TFunction&, bool&) { h(env); };
}

}  // namespace

std::optional<std::filesystem::path> ReporterFileChooser::choose_open_file(std::string_view filter,
                                                                          std::string_view default_extension,
                                                                          const std::filesystem::path& folder) {
    // An open dialog that accepts only existing files, with the filter, default extension and
    // starting folder passed through; the reporter's answer is returned as it comes.
    FileRequest req;
    req.save = false;
    req.filter = std::string(filter);
    req.default_ext = std::string(default_extension);
    req.folder = folder;
    req.must_exist = true;
    return r_.choose_file(req);
}

std::string id_object_line(const CommandEnv&, const object& o) {
    int n = 0;
    // Counts at most kIdPointLimit points: e.g. an outline of 620 points reports 500.
    for (const point* p = o.first_point(); p && n < kIdPointLimit; p = p->next) ++n;
    // An object without points (a text a macro built) reports the origin.
    const point* first = o.first_point();
    double x = first ? first->x() : 0.0, y = first ? first->y() : 0.0;
    return strprintf("Type %s starts at (%lf,%lf), %d points ", object_type_name(&o).c_str(), x, y, n);
}

std::string id_object_attributes(const CommandEnv& env, const object& o) {
    // data() is dereferenced unchecked, so every object passed here must carry its generic data.
    const generic_object& g = *o.data();
    // print_prompt cuts the shown line, by characters.
    return strprintf("Layer: %s (%d) Color: %s (%d) Name: %s", layer_name_of(env.state, g.layer()).c_str(), g.layer(),
                     color_display_name(g.colour()).c_str(), g.colour(), g.get_name().c_str());
}

std::string id_object_extra(const object& o) {
    const generic_object& g = *o.data();
    if (o.kind() == kKindText) {
        std::string text(g.text());
        // The bracketed count is char_count of the text, not its byte size.
        return strprintf(" Text[%d]=\"%s\" ", static_cast<int>(char_count(text)), text.c_str());
    }
    // Texts report their string, dimensions nothing, and every other kind its fill pattern.
    if (o.kind() == kKindDimension) return {};
    return strprintf(" Fill: %s (%d) ", fill_pattern_name(g.fill_pattern()).c_str(), g.fill_pattern());
}

std::string id_point_line(const object& o, const point& p) {
    // i is the 1-based position of p and stays 0 when p lies past the limit or is not in o's
    // chain; e.g. the third point of a 4-point outline gives 3 of 4.
    int i = 0, n = 0;
    for (const point* q = o.first_point(); q && n < kIdPointLimit; q = q->next) {
        ++n;
        if (q == &p) i = n;
    }
    // Text objects report kind 'T' whatever their points hold; the kind is printed both as a
    // number and as a character.
    char k = o.kind() == kKindText ? 'T' : p.kind();
    return strprintf("Point=\"%s\", %s, point type %d (%c), %d of %d at (%lf, %lf)", p.data->get_name().c_str(),
                     object_type_name(&o).c_str(), static_cast<int>(k), k, i, n, p.x(), p.y());
}

std::string id_arrow_line(const point& p) {
    const arrow_point* a = p.arrow();
    if (!a || !a->has_name()) return {};
    // Only the arrow's dx and dy at index 0 are shown.
    return strprintf("Arrow=\"%s\" dx,dy=%lf,%lf", a->name().c_str(), a->get_dx(0), a->get_dy(0));
}

void bind_settings_commands(CommandEnv& env, CommandModule& module) {
    // Commands absent from the module are skipped and keep whatever handlers they had.
    if (TFunction* f = module.find("Layer")) f->OnStart = start_only(env, layer_start);
    if (TFunction* f = module.find("SetColor")) f->OnStart = start_only(env, set_color_start);
    if (TFunction* f = module.find("Pattern")) f->OnStart = start_only(env, pattern_start);
    if (TFunction* f = module.find("SetLine")) f->OnStart = start_only(env, set_line_start);
    if (TFunction* f = module.find("Font")) f->OnStart = start_only(env, font_start);
    if (TFunction* f = module.find("DimSettings")) f->OnStart = start_only(env, dim_settings_start);
    if (TFunction* f = module.find("Purge")) f->OnStart = start_only(env, purge_start);
    if (TFunction* f = module.find("SnapMode")) f->OnStart = start_only(env, snap_mode_start);
    if (TFunction* f = module.find("SelectLibrary")) f->OnStart = start_only(env, select_library_start);
    // Grid needs its own function for the prompt texts and can fail, so it is bound directly
    // rather than through start_only.
    if (TFunction* f = module.find("Grid")) f->OnStart = [&env](TFunction& c, bool& e) { grid_start(env, c, e); };
    if (TFunction* f = module.find("IdObject")) {
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool&) { id_object_sel_one(env, one); };
        // OnDone runs after OnSelOne has printed and frees the pick; nothing is committed.
        f->OnDone = [&env](TFunction& c, SelBackup& one, SelBackup&, SelBackup&, bool&) { free_pick(env, c, one); };
    }
    if (TFunction* f = module.find("IdPoint")) {
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool&) { id_point_sel_one(env, one); };
        f->OnDone = [&env](TFunction& c, SelBackup& one, SelBackup&, SelBackup&, bool&) { free_pick(env, c, one); };
        // Esc while picking: nothing to cancel or commit.
        f->OnError = [&env](TFunction& c, SelBackup& one, SelBackup&, SelBackup&, bool&) { free_pick(env, c, one); };
    }
}

}  // namespace kes
