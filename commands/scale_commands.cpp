/*
 * Implements the Scale and Resize commands over one shared FuncResizeData. The combined extents of
 * the picked objects become two temporary boxes, a saved one and a preview one. Each drag, typed
 * factor or measurement then sets the working factors and rebuilds every live object from its
 * saved copy about the anchor. start resets the state, and sel_one must run before any handler
 * that reads the box extents. accel_one and ask_factors move the command to another step through
 * step_index, and clean_up destroys both boxes.
 */
#include "commands/scale_commands.h"

#include <cmath>
#include <limits>

#include "model/lengths.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "shell/dialogs.h"
#include "shell/function.h"
#include "shell/icon_list.h"
#include "shell/object_transforms.h"

namespace kes {

namespace {

// A distance at or below this counts as zero, both when testing whether the anchor sits on the max
// edge and when rejecting a measurement.
constexpr double kFlat = 1e-10;
constexpr int kSavedBoxColour = 3;
constexpr int kPreviewBoxColour = 2;
constexpr int kMeasureColour = 3;

void redraw_selection(SelBackup& one) {
    if (one.selection) one.selection->redraw();
}

template <class Fn>
void for_each_pair(SelBackup& one, Fn fn) {
    if (!one.backup) return;
    object *saved = nullptr, *live = nullptr;
    int index = 0;
    // The backup pairs each saved copy with its live object, and a pair missing either side is
    // skipped.
    while (one.backup->next_object_item(saved, live, index, 0))
        if (live && saved) fn(live, saved);
}

// Geometry stretched per axis; text sizes and insertion scales as the uniform mode
// gives them for the X factor (keeping the mirror of the Y axis).
void stretch_keeping_sizes(object* target, const object* source, XY centre, double fx, double fy) {
    scale_copy(target, source, centre, fx, fy, 1);
    // The X factor carries the sign that the Y mirror needs. For fx=2, fy=-3 this gives -2; for
    // fx=2, fy=3 it gives 2.
    const double fy0 = (fx < 0.0) != (fy < 0.0) ? -fx : fx;
    if (target->kind() == kKindInsert) {
        instance_data* ti = target->data()->insertion();
        const instance_data* si = source->data()->insertion();
        if (ti && si) {
            // Insert scales are recomputed from the source's scales rather than compounded onto
            // the target's.
            ti->scale_x = fy0 * si->scale_x;
            ti->scale_y = fx * si->scale_y;
        }
    }
    if (target->class_letter() == kClassText && source->class_letter() == kClassText) {
        // With fx=2, fy=-3 and h=0.5, the height becomes -1 and size2 becomes 1.
        const double h = source->data()->height();
        target->data()->set_height(fy0 * h);
        target->data()->set_size2(fx * h);
    }
}

}  // namespace

// ---- The virtual operations ----

void FuncResizeData::prepare_factors() {
    // Only Scale (separate_axes true) is made uniform.
    if (!separate_axes) return;
    // For factor_x=-2 and factor_y=0.5, m is 2, so the factors become -2 and 2.
    const double m = std::max(std::fabs(factor_x), std::fabs(factor_y));
    factor_x = factor_x < 0.0 ? -m : m;
    factor_y = factor_y < 0.0 ? -m : m;
}

int FuncResizeData::ask_factors(TFunction& f, SelBackup& one) {
    // The step is set before the dialog, so the command moves on even after Cancel.
    f.step_index = 2;
    Reporter& r = env_.reporter();
    if (separate_axes) {
        r.show_prompt("Enter the factors to expand by in X and Y directions:");
        double x = typed_x, y = typed_y;
        if (!win_type_dialog(env_.shell, "Scaling Factors", "%fX Factor:%fY Factor:", {&x, &y})) return 0;
        typed_x = x;
        typed_y = y;
        // A zero factor is refused and reset to 1, so the apply below redraws at 1.
        if (typed_x == 0.0 || typed_y == 0.0) {
            r.refuse("Scaling factors can't be equal to 0", Shown::message);
            typed_x = typed_y = 1.0;
        }
    } else {
        r.show_prompt("Enter the factor to expand by: ");
        double x = typed_x;
        if (!win_type_dialog(env_.shell, "Enter Scaling Factor", "%fFactor:", {&x})) return 0;
        typed_x = x;
        if (typed_x == 0.0) {
            r.refuse("Scaling factor can't be equal to 0", Shown::message);
            typed_x = 1.0;
        }
        typed_y = typed_x;
    }
    apply_to_selection(one);
    return 1;
}

int FuncResizeData::apply_to_selection(SelBackup& one) {
    if (typed_x == 0.0 || typed_y == 0.0) return 0;
    factor_x = typed_x;
    // Without separate_axes, the Y factor copies the X factor.
    factor_y = separate_axes ? typed_y : typed_x;
    show_scaled(one, true);
    return 1;
}

void FuncResizeData::transform_object(object* target, const object* source, XY centre, double fx, double fy,
                                      bool typed) {
    // Scale drags are uniform. Typed or measured Scale factors stretch the geometry per axis but
    // keep sizes, while Resize stretches with the last argument 0.
    if (!separate_axes) scale_copy(target, source, centre, fx, fy, 1);
    else if (typed) stretch_keeping_sizes(target, source, centre, fx, fy);
    else scale_copy(target, source, centre, fx, fy, 0);
}

// ---- Helpers ----

object* FuncResizeData::make_box(const char* name, int colour) {
    object* o = append_new_object(env_.drawing, kClassOutline);
    if (!o) return nullptr;
    o->data()->set_colour(colour);
    o->data()->set_layer(-1);
    o->data()->set_name(name, env_.reporter());
    o->set_temporary();
    // The four corners of the box are given in turn, starting at the lower-left.
    const XY corners[4] = {{min_x, min_y}, {max_x, min_y}, {max_x, max_y}, {min_x, max_y}};
    for (XY c : corners)
        if (!add_point(o, c.x, c.y, kPointVertex)) {
            // A half-built box is destroyed instead of left in the drawing.
            env_.shell.hooks().destroy_object(o);
            return nullptr;
        }
    return o;
}

void FuncResizeData::show_scaled(SelBackup& one, bool typed) {
    if (preview_box && saved_box) {
        // XOR drawing twice erases, so the old preview is removed before it is rebuilt from the
        // saved box and drawn again.
        env_.screen.xor_object(*preview_box);
        scale_copy(preview_box, saved_box, anchor, factor_x, factor_y, 1);
        env_.screen.xor_object(*preview_box);
    }
    redraw_selection(one);
    // Objects are rebuilt from their saved copies, so factors are absolute and never compound
    // between moves.
    for_each_pair(one, [&](object* live, object* saved) {
        transform_object(live, saved, anchor, factor_x, factor_y, typed);
    });
    redraw_selection(one);
}

void FuncResizeData::reset_shapes(SelBackup& one) {
    // Factors of 1 restore every object to its saved shape.
    factor_x = factor_y = 1.0;
    show_scaled(one, false);
}

void FuncResizeData::xor_measure_line() {
    env_.screen.xor_arrow_line(measure_first, measure_second, env_.state.settings.dim_arrow_size, kMeasureColour, 0);
}

int FuncResizeData::ask_new_measurement(double x, double y) {
    const int units = env_.units();
    // The shown value is the full distance between the two points, not its component along the
    // axis.
    double shown = inch_to_cm(distance_xy(measure_first.x, measure_first.y, x, y), units);
    env_.reporter().show_prompt(axis == 'X' ? "Enter new horizontal distance: " : "Enter new vertical distance: ");
    std::string caption = strprintf("Original measurement is %f", shown);
    DualLength value;
    set_dual_length(value, shown, units);
    if (!win_type_dialog(env_.shell, caption, "%fNew measurement:", {DialogLength{&value, units}})) return 0;
    // The value is kept in inches whatever unit the dialog showed.
    new_length = value.inches;
    return 1;
}

// ---- The handlers ----

void FuncResizeData::start(TFunction& f, bool separate) {
    running_ = &f;
    separate_axes = separate;
    saved_box = preview_box = nullptr;
    centre_mode = false;
    typed_x = typed_y = 1.0;
    factor_x = factor_y = 1.0;
    anchor = {};
    line_shown_ = false;
}

void FuncResizeData::sel_one(TFunction&, SelBackup& one, bool& error) {
    constexpr double kBig = std::numeric_limits<double>::max();
    // The extents start at the double limits so that the first included object replaces them.
    Extents box{kBig, -kBig, -kBig, kBig};
    bool any = false;
    for_each_pair(one, [&](object* live, object*) {
        Extents e;
        // Objects without extents (a text without points) add nothing.
        if (object_extents(live, e)) {
            box.include(e);
            any = true;
        }
    });
    if (!any) {
        env_.reporter().refuse("Nothing to scale");
        error = true;
        return;
    }
    min_x = box.min_x;
    max_x = box.max_x;
    min_y = box.min_y;
    max_y = box.max_y;
    // A width or height may be 0, for example when every point lies on one line; moving_one guards
    // against this.
    width = max_x - min_x;
    height = max_y - min_y;
    saved_box = make_box("BOUNDARY-BOX", kSavedBoxColour);
    preview_box = make_box("BOUNDARY-BOX-1", kPreviewBoxColour);
    if (!saved_box || !preview_box) {
        out_of_memory(env_.reporter());
        error = true;
        return;
    }
    env_.screen.xor_object(*saved_box);
    env_.screen.xor_object(*preview_box);
    print_prompt(env_.reporter(), "Width of selected set is %f, height is %f", width, height);
    // The anchor defaults to the lower-left corner; the C key lets a new centre be set instead.
    anchor = {min_x, min_y};
    env_.reporter().show_icon_set(fResizeIcon);
    if (one.selection) one.selection->mark_objects(0);
}

void FuncResizeData::moving_one(double x, double y, SelBackup& one) {
    // The dragged edge is the one opposite the anchor. For a box from 0 to 4 with the anchor at 0,
    // a pointer at 6 gives factor 6/4=1.5. With the anchor at 2, a pointer at 3 gives
    // (3-2)/(4-2)=0.5.
    double ex = std::fabs(max_x - anchor.x) <= kFlat ? min_x : max_x;
    double ey = std::fabs(max_y - anchor.y) <= kFlat ? min_y : max_y;
    // A flat box, or an edge on the anchor, keeps factor 1 rather than dividing by zero.
    factor_x = width == 0.0 || ex == anchor.x ? 1.0 : (x - anchor.x) / (ex - anchor.x);
    factor_y = height == 0.0 || ey == anchor.y ? 1.0 : (y - anchor.y) / (ey - anchor.y);
    prepare_factors();
    show_scaled(one, false);
}

void FuncResizeData::accel_one(TFunction& f, char key, SelBackup& one, bool& processed) {
    Reporter& r = env_.reporter();
    switch (key) {
    case 'C':
        // Starting over from a new centre first undoes any scaling shown so far.
        reset_shapes(one);
        typed_x = typed_y = 1.0;
        r.show_prompt("Expand around new center point ");
        centre_mode = true;
        f.step_index = 3;
        break;
    case 'P':
        r.show_prompt("Expand around corner ");
        centre_mode = false;
        // P restores the corner anchor but leaves the current shapes as they are.
        anchor = {min_x, min_y};
        f.step_index = 1;
        break;
    case 'F':
        ask_factors(f, one);
        break;
    case 'X':
    case 'Y':
        reset_shapes(one);
        axis = key;
        r.show_prompt(key == 'X' ? "Measure horizontal " : "Measure vertical ");
        typed_x = typed_y = 1.0;
        // Their points can be snapped to while measuring.
        if (one.selection) one.selection->mark_objects(1);
        f.step_index = 6;
        break;
    // Other keys are left unprocessed for the caller.
    default: return;
    }
    processed = true;
}

void FuncResizeData::input_two(double x, double y) { anchor = {x, y}; }

void FuncResizeData::input_three(double x, double y) {
    // A zero-length line is drawn and flagged as shown, so that the next move erases it by XOR
    // before drawing the new one.
    measure_first = measure_second = {x, y};
    xor_measure_line();
    line_shown_ = true;
}

void FuncResizeData::moving_four(double x, double y) {
    if (line_shown_) xor_measure_line();
    measure_second = {x, y};
    xor_measure_line();
    line_shown_ = true;
}

bool FuncResizeData::end_measure(double x2, double y2, double& along) {
    // The line is erased only if it is on screen, since a second XOR would draw it again.
    if (line_shown_) xor_measure_line();
    line_shown_ = false;
    const double x1 = measure_first.x, y1 = measure_first.y;
    // For first point (1,1), end (4,5) and axis X, along is 3.
    along = axis == 'X' ? std::fabs(x2 - x1) : std::fabs(y2 - y1);
    if (along <= kFlat) {
        env_.reporter().refuse("Try again! Zero distance! ");
        return false;
    }
    return ask_new_measurement(x2, y2) != 0;
}

void FuncResizeData::scale_input_four(double x2, double y2, SelBackup& one, bool& error) {
    const double x1 = measure_first.x, y1 = measure_first.y;
    const bool horizontal = axis == 'X';
    // This is the component at right angles to the axis, which the new length keeps fixed.
    const double across = horizontal ? std::fabs(y1 - y2) : std::fabs(x1 - x2);
    double along = 0.0;
    if (!end_measure(x2, y2, along)) {
        error = true;
        return;
    }
    const double l = new_length;
    // Also when the new length is shorter than the fixed component.
    if (across > l) {
        env_.reporter().refuse("Try again! Zero distance! ");
        error = true;
        return;
    }
    // For (0,0) to (3,4) on X, along is 3 and across is 4. A new length of 10 gives
    // sqrt(100-16)/3, about 3.055, so the end moves to (9.165,4), 10 from the first point.
    const double f = std::sqrt(l * l - across * across) / along;
    typed_x = horizontal ? f : 1.0;
    typed_y = horizontal ? 1.0 : f;
    // This is the typed path, so Scale stretches the geometry while keeping sizes.
    apply_to_selection(one);
}

void FuncResizeData::resize_input_four(double x2, double y2, SelBackup& one, bool& error) {
    double along = 0.0;
    if (!end_measure(x2, y2, along)) {
        error = true;
        return;
    }
    // d is nonzero here because end_measure rejected an along component of kFlat or less.
    const double d = distance_xy(measure_first.x, measure_first.y, x2, y2);
    // For (0,0) to (3,4) and a new length of 10, both factors are 10/5=2.
    typed_x = typed_y = new_length / d;
    apply_to_selection(one);
}

void FuncResizeData::clean_up() {
    for (object** box : {&saved_box, &preview_box})
        if (*box) {
            // Pointers are nulled so that a repeated clean_up does nothing.
            env_.shell.hooks().destroy_object(*box);
            *box = nullptr;
        }
    line_shown_ = false;
    running_ = nullptr;
}

void bind_scale_commands(CommandEnv& env, CommandModule& module) {
    // One instance serves both commands and lives as long as any bound lambda holds a copy of the
    // pointer.
    auto data = std::make_shared<FuncResizeData>(env);
    for (const char* name : {"Scale", "Resize"}) {
        TFunction* f = module.find(name);
        if (!f) continue;
        // Scale runs with separate_axes true, which prepare_factors then makes uniform.
        const bool scale = std::string_view(name) == "Scale";
        f->OnStart = [data, scale](TFunction& c, bool&) { data->start(c, scale); };
        f->OnSelOne = [data](TFunction& c, SelBackup& one, bool& e) { data->sel_one(c, one, e); };
        f->OnCleanUp = [data](TFunction&, bool&) { data->clean_up(); };
        f->OnMovingOne = [data](TFunction&, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool&) {
            data->moving_one(x, y, one);
        };
        f->OnAccelOne = [data](TFunction& c, char& key, bool& processed, bool&) {
            // Keys act on the command's first selection.
            data->accel_one(c, key, c.SelOne, processed);
        };
        f->OnInputTwo = [data](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            data->input_two(x, y);
        };
        f->OnInputThree = [data](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            data->input_three(x, y);
        };
        f->OnMovingFour = [data](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            data->moving_four(x, y);
        };
        // The two commands differ only in how the second measuring point becomes factors.
        if (scale)
            f->OnInputFour = [data](TFunction&, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&,
                                    bool& e) { data->scale_input_four(x, y, one, e); };
        else
            f->OnInputFour = [data](TFunction&, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&,
                                    bool& e) { data->resize_input_four(x, y, one, e); };
    }
}

}  // namespace kes
