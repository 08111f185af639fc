/*
 * Binds the view commands (zooms, pan, refresh, grid/vertex/name toggles, units, printing, print
 * area, help and about) as handlers on the TFunction entries of a CommandModule. Every handler
 * captures the CommandEnv by reference, so the env must outlive the module. Zoom and PrintRegion
 * share a rubber rectangle kept in f.preview_object: the first input makes it, cursor moves
 * stretch it, the second input reads and drops it, and OnCleanUp drops it when the command is
 * cancelled. Screen drawing is XOR, so each shape is drawn once to show it and once more at the
 * same place to erase it. All print commands go through run_preview, which fails the command
 * unless the preview dialog returns 1.
 */
#include "commands/view_commands.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/command_helpers.h"
#include "model/geometry.h"
#include "model/object.h"
#include "model/point.h"
#include "output/output_pages.h"
#include "output/print_preview.h"
#include "render/draw_root.h"
#include "render/renderer.h"
#include "shell/command_modules.h"
#include "shell/dialogs.h"
#include "shell/draw_window.h"
#include "shell/function.h"
#include "shell/icon_list.h"
#include "shell/stop_mouse_event.h"
#include "shell/view.h"

namespace kes {

namespace {

// The pen colour of the PrintRegion rectangle; Zoom uses the default pen colour instead.
constexpr int kRegionColour = 3;
// A zoom window narrower or shorter than this many device pixels at the current scale is ignored
// by zoom_input_two.
constexpr double kMinZoomWindowPixels = 2.0;

// Zoom keeps its first corner in slots 0 and 1 between its first and second input.
double& real(TFunction& f, int i) { return f.scratch.reals[static_cast<std::size_t>(i)]; }

// ---- Zoom ----

void zoom_start(CommandEnv& env) { env.reporter().show_icon_set(fZoomIcon); }

// A rubber rectangle with four corners at the point, shown on every layer.
object* start_rectangle(CommandEnv& env, TFunction& f, XY at, int colour, bool& error) {
    // On failure error is set and nullptr returned, and any earlier preview stays in
    // f.preview_object.
    object* o = append_new_object(env.drawing, kClassOutline);
    if (!o) {
        error = true;
        return nullptr;
    }
    o->data()->set_colour(colour);
    o->data()->set_layer(-1);
    o->set_temporary();
    // All four corners start at the click, so the shape is degenerate until the first stretch.
    for (int i = 0; i < 4; ++i) add_point(o, at.x, at.y, kPointVertex);
    // The old preview is destroyed before the new one replaces it, so each command holds at most
    // one rectangle.
    if (f.preview_object) env.shell.hooks().destroy_object(f.preview_object);
    f.preview_object = o;
    env.screen.xor_object(*o);
    return o;
}

// The corner opposite the first follows the cursor; its neighbours take one coordinate each.
void stretch_rectangle(CommandEnv& env, TFunction& f, XY to) {
    object* o = f.preview_object;
    if (!o) return;
    // Erased at its old corners before they move, since an XOR shape is only removed by drawing it
    // again unchanged.
    env.screen.xor_object(*o);
    point* p0 = o->first_point();
    point* p1 = p0 ? p0->next : nullptr;
    point* p2 = p1 ? p1->next : nullptr;
    point* p3 = p2 ? p2->next : nullptr;
    // Only a shape with at least four points is reshaped; e.g. first corner (1,2) and cursor (5,7)
    // give p1 (5,2), p2 (5,7) and p3 (1,7), with p0 fixed.
    if (p3) {
        p1->data->set_xy(to.x, p0->y());
        p2->data->set_xy(to.x, to.y);
        p3->data->set_xy(p0->x(), to.y);
    }
    env.screen.xor_object(*o);
}

// Undraws, destroys and clears the preview; with no preview it does nothing, so calling it more
// than once is allowed.
void drop_rectangle(CommandEnv& env, TFunction& f) {
    if (!f.preview_object) return;
    env.screen.xor_object(*f.preview_object);
    env.shell.hooks().destroy_object(f.preview_object);
    f.preview_object = nullptr;
}

// The scales, in pixels per inch, at which the view still maps a pixel to a distinct
// world step and every drawing coordinate to a finite device one.
constexpr double kMinViewScale = 1e-9;
constexpr double kMaxViewScale = 1e9;
constexpr std::string_view kZoomScaleError = "Error: Can't zoom to that scale!";

// Keys are case-insensitive: A, F and P zoom and set step_index 4, N sets 3, W and a cancelled F
// dialog set 0, and any other key leaves processed false.
void zoom_accel_one(CommandEnv& env, TFunction& f, char key, bool& processed, bool& error) {
    MyDrawWindow* w = env.draw_window;
    processed = true;
    switch (std::toupper(static_cast<unsigned char>(key))) {
    case 'A':
        if (w) zoom_extents(*w);
        f.step_index = 4;
        break;
    case 'F': {
        // The dialog opens at the current scale relative to kStartScale, or 1 without a window.
        double factor = w ? w->view().scale() / kStartScale : 1.0;
        if (!win_type_dialog(env.shell, "Scale Factor", "%fFactor:", {&factor})) {
            f.step_index = 0;
            break;
        }
        // Refused as the factor 0 is: the command goes down its error path.
        const bool zero = !(factor > 0.0) || near_equal(factor, 0.0);
        const double scale = factor * kStartScale;
        // The range test is negated so that a NaN scale also fails; e.g. a factor of 0.5 passes
        // only if half of kStartScale lies in the range.
        if (zero || !(scale >= kMinViewScale && scale <= kMaxViewScale)) {
            env.reporter().refuse(zero ? kZoomZeroError : kZoomScaleError);
            error = true;
            processed = false;
            break;
        }
        print_prompt(env.reporter(), "Zooming to scale=%lf ", factor);
        if (w) zoom_to_scale(*w, factor);
        f.step_index = 4;
        break;
    }
    case 'N':
        env.reporter().show_icon_set(fRunIcon);
        f.step_index = 3;
        break;
    case 'P':
        if (w) zoom_previous(*w);
        f.step_index = 4;
        break;
    case 'W':
        f.step_index = 0;
        env.reporter().show_icon_set(fRunIcon);
        break;
    default:
        env.reporter().show_icon_set(fRunIcon);
        processed = false;
        break;
    }
}

// Stores the first corner and starts the rectangle in the default pen colour.
void zoom_input_one(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    env.reporter().show_icon_set(fRunIcon);
    real(f, 0) = x;
    real(f, 1) = y;
    // The flag may already be set by a refused key; only a rectangle that could not be
    // made is out of memory.
    bool failed = false;
    start_rectangle(env, f, {x, y}, default_pen_colour(env.state), failed);
    if (failed) {
        error = true;
        out_of_memory(env.reporter());
    }
}

// The window in real coordinates about its real midpoint; one under two pixels either
// way changes nothing.
void zoom_input_two(CommandEnv& env, TFunction& f, double x2, double y2) {
    stretch_rectangle(env, f, {x2, y2});
    drop_rectangle(env, f);
    f.step_index = 4;
    MyDrawWindow* w = env.draw_window;
    if (!w) return;
    const double x1 = real(f, 0), y1 = real(f, 1);
    const DrawView& v = w->view();
    const double now = v.scale();
    // E.g. at 100 pixels per inch a window 0.01 wide spans 1 pixel, under the 2-pixel minimum, so
    // the view is left as it is.
    if (std::fabs(x2 - x1) * now < kMinZoomWindowPixels || std::fabs(y2 - y1) * now < kMinZoomWindowPixels) return;
    const double width = v.right - v.left, height = v.bottom - v.top;
    // The smaller ratio makes the whole window fit: a view 800 by 600 and a window 4 by 2 give
    // min(200, 300) = 200.
    const double s = std::min(std::fabs(width / (x2 - x1)), std::fabs(height / (y2 - y1)));
    // The view centres on the window's midpoint at the new scale.
    if (s > 0.0) zoom_centered(*w, s, (x1 + x2) / 2, (y1 + y2) / 2, false);
}

// ---- Print ----

// Shows the preview of the extents; false (the command fails) unless it printed.
bool run_preview(CommandEnv& env, bool tiled, bool area_mode, const std::function<void(TPrintForm&)>& extents) {
    // Without a print environment the command fails with a message and no dialog is shown.
    if (!env.print) {
        env.reporter().refuse("Printing is not available.");
        return false;
    }
    TPrintForm form(*env.print);
    extents(form);
    form.tiled = tiled;
    form.print_area_mode = area_mode;
    return form.ShowModal() == 1;
}

void print_drawing(CommandEnv& env, bool area_mode, bool& error) {
    // Tiled preview of the whole drawing; area_mode is what separates Print from PrintAll.
    if (!run_preview(env, true, area_mode, [](TPrintForm& p) { p.print_extents_of_drawing(); })) error = true;
}

void sel_print_sel_one(CommandEnv& env, TFunction& f, SelBackup& sb, bool& error) {
    // The picked objects are copied out before the selection is freed below.
    std::vector<object*> picked;
    if (sb.selection)
        for (Select* s : sb.selection->items)
            if (s && s->item_object) picked.push_back(s->item_object);
    // The pick is only a way to name objects: it is freed here and nothing is committed,
    // so the drawing's undo record stays the previous command's.
    f.recovery = 3;
    if (sb.selection) {
        sb.selection->mark_objects(1);
        sb.selection->clear(true);
        // The shell's active pointer is cleared before the reset so that it never refers to the
        // freed selection.
        if (env.shell.active_selection == sb.selection.get()) env.shell.active_selection = nullptr;
        sb.selection.reset();
    }
    sb.backup.reset();
    sb.handled = true;
    if (!run_preview(env, true, false, [&picked](TPrintForm& p) { p.print_extents_of_selection(picked); }))
        error = true;
}

void print_region_input_two(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    // The first corner comes from the preview rectangle; without one the region collapses to the
    // clicked point.
    const XY a = f.preview_object && f.preview_object->first_point() ? f.preview_object->first_point()->xy() : XY{x, y};
    // The rubber rectangle is removed before the modal preview opens.
    drop_rectangle(env, f);
    if (!run_preview(env, true, false, [&](TPrintForm& p) { p.print_extents_of_region(a.x, a.y, x, y); }))
        error = true;
}

void print_print_area(CommandEnv& env, bool& error) {
    if (!env.print) {
        env.reporter().refuse("Printing is not available.");
        error = true;
        return;
    }
    const OutputContext& c = env.print->ctx;
    const OutputValues& o = c.root.output;
    // The region is one page, measured in inches, starting at the stored print origin; it is shown
    // untiled in area mode.
    const double w = page_width_inches(c), h = page_height_inches(c);
    if (!run_preview(env, false, true, [&](TPrintForm& p) {
            p.print_extents_of_region(o.print_origin_x, o.print_origin_y, o.print_origin_x + w, o.print_origin_y + h);
        }))
        error = true;
}

void xor_print_area(CommandEnv& env) {
    // Draws the print-area frame in XOR, so two calls in a row leave the screen unchanged.
    if (env.print && env.draw_window) draw_print_area_frame(env.print->ctx, *env.draw_window->screen());
}

void toggle_print_area(CommandEnv& env) {
    if (!env.print) return;
    env.print->print_area_shown = !env.print->print_area_shown;
    // The menu check mirrors the new flag, and the repaint shows or hides the frame.
    env.reporter().set_menu_check(kMenuTogglePrintArea, env.print->print_area_shown);
    env.reporter().request_repaint();
}

void set_print_area_moving(CommandEnv& env, double x, double y) {
    if (!env.print) return;
    // Erases the frame at the old origin, moves the origin, then draws the frame at the new one.
    xor_print_area(env);
    env.print->ctx.root.output.print_origin_x = x;
    env.print->ctx.root.output.print_origin_y = y;
    xor_print_area(env);
}

// Binds only when the module has a command of that name; otherwise nothing is bound and no error
// is given.
template <class Fn>
void on_start(CommandModule& module, const char* name, Fn fn) {
    if (TFunction* f = module.find(name)) f->OnStart = [fn](TFunction& c, bool& e) { fn(c, e); };
}

}  // namespace

void bind_view_commands(CommandEnv& env, CommandModule& module) {
    // Wraps a window operation so that the command fails (e = true) when there is no draw window.
    auto window = [&env](auto op) {
        return [&env, op](TFunction&, bool& e) {
            if (env.draw_window) op(*env.draw_window);
            else e = true;
        };
    };
    on_start(module, "ZoomAll", window([](MyDrawWindow& w) { zoom_extents(w); }));
    on_start(module, "ZoomPrevious", window([](MyDrawWindow& w) { zoom_previous(w); }));
    on_start(module, "ZoomOut", window([](MyDrawWindow& w) { zoom_out(w); }));
    on_start(module, "ZoomIn", window([](MyDrawWindow& w) { zoom_in(w); }));
    on_start(module, "ZoomCenter", [&env](TFunction&, bool& e) {
        env.reporter().show_prompt("Zooming in on mouse ");
        // Zooms by a factor of 2 about the mouse.
        if (env.draw_window) zoom_about_mouse(*env.draw_window, 2.0);
        else e = true;
    });
    if (TFunction* f = module.find("Zoom")) {
        f->OnStart = [&env](TFunction&, bool&) { zoom_start(env); };
        f->OnAccelOne = [&env](TFunction& c, char& key, bool& processed, bool& e) {
            zoom_accel_one(env, c, key, processed, e);
        };
        f->OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            zoom_input_one(env, c, x, y, e);
        };
        f->OnMovingTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            stretch_rectangle(env, c, {x, y});
        };
        f->OnInputTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            zoom_input_two(env, c, x, y);
        };
        // Recentres on the point at the unchanged scale.
        f->OnInputFour = [&env](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            if (env.draw_window) zoom_centered(*env.draw_window, env.draw_window->view().scale(), x, y, false);
            env.reporter().show_prompt("Zooming ");
        };
        // A cancelled zoom leaves no rectangle behind.
        f->OnCleanUp = [&env](TFunction& c, bool&) { drop_rectangle(env, c); };
    }
    // Pan recentres like step four of Zoom but fails without a draw window.
    if (TFunction* f = module.find("Pan"))
        f->OnInputOne = [&env](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            if (env.draw_window) zoom_centered(*env.draw_window, env.draw_window->view().scale(), x, y, false);
            else e = true;
        };
    on_start(module, "Refresh", window([](MyDrawWindow& w) { redraw_drawing(w); }));
    on_start(module, "ToggleGrid", [&env](TFunction&, bool& e) {
        if (env.draw_window) {
            toggle_grid(*env.draw_window);
        } else if (HeadlessView* v = env.headless_view) {
            // Nothing to redraw: the flag is what a saved drawing keeps.
            env.reporter().append_prompt(v->grid_shown() ? " Grid Off:" : " Grid On:");
            v->set_grid(!v->grid_shown());
        } else {
            e = true;
        }
    });
    on_start(module, "ShowVertex", [&env](TFunction&, bool&) { toggle_show_vertices(env.state); });
    on_start(module, "ShowPointName", [&env](TFunction&, bool&) { toggle_show_point_names(env.state); });
    on_start(module, "Units", [&env](TFunction&, bool&) { choose_units(env); });

    on_start(module, "Print", [&env](TFunction&, bool& e) {
        // Mouse events stay stopped for the guard's scope, which covers the whole modal preview.
        StopMouseEvent guard(env.shell);
        print_drawing(env, false, e);
    });
    on_start(module, "PrintAll", [&env](TFunction&, bool& e) { print_drawing(env, true, e); });
    // SelPrint only acts on its selection step and then prints the extents of what was picked.
    if (TFunction* f = module.find("SelPrint"))
        f->OnSelOne = [&env](TFunction& c, SelBackup& one, bool& e) { sel_print_sel_one(env, c, one, e); };
    if (TFunction* f = module.find("PrintRegion")) {
        f->OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            // start_rectangle has already set e; this only reports the out-of-memory message.
            if (!start_rectangle(env, c, {x, y}, kRegionColour, e)) out_of_memory(env.reporter());
        };
        f->OnMovingTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            stretch_rectangle(env, c, {x, y});
        };
        f->OnInputTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            print_region_input_two(env, c, x, y, e);
        };
        f->OnCleanUp = [&env](TFunction& c, bool&) { drop_rectangle(env, c); };
    }
    on_start(module, "TogglePrintArea", [&env](TFunction&, bool&) { toggle_print_area(env); });
    if (TFunction* f = module.find("SetPrintArea")) {
        f->OnStart = [&env](TFunction&, bool&) {
            // Shown while it moves; with the area hidden it stays until the next repaint.
            if (env.print && !env.print->print_area_shown) xor_print_area(env);
        };
        // Moving and clicking both move the origin, so the click leaves the area where the cursor
        // last was.
        f->OnMovingOne = [&env](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            set_print_area_moving(env, x, y);
        };
        f->OnInputOne = [&env](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            set_print_area_moving(env, x, y);
        };
    }
    on_start(module, "PrintPrintArea", [&env](TFunction&, bool& e) { print_print_area(env, e); });
    // Does nothing unless both the print environment and its host exist.
    on_start(module, "PrintSetup", [&env](TFunction&, bool&) {
        if (env.print && env.print->host) env.print->host->printer_setup();
    });
    on_start(module, "Help", [&env](TFunction&, bool&) { env.reporter().show_help_contents(); });
    // Does nothing when no about callback is set.
    on_start(module, "About", [&env](TFunction&, bool&) {
        if (env.show_about) env.show_about();
    });
}

}  // namespace kes
