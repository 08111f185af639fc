/*
 * Carries out helpers the command modules share, each working through the CommandEnv's drawing,
 * program state, reporter and shell. New objects are appended at the drawing's tail.
 * explode_insert therefore treats everything after the object that was last before it started as
 * its own work, and removes exactly that run on failure. The dialog helpers show lengths in the
 * display unit, read them back in inches and store nothing until every answer passes. Most helpers
 * return 1. choose_units and dimension_settings return 0 when nothing was stored, and
 * toggle_digitizer_mode returns 12 after a switch.
 */
#include "commands/command_helpers.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <string>

#include "model/lengths.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "marker/usage.h"
#include "shell/backup.h"
#include "shell/dialogs.h"
#include "shell/engine.h"
#include "shell/function.h"

namespace kes {

int explode_insert(Drawing& drawing, object* insertion, BackupType& record) {
    if (!insertion) return 0;
    // The tail before any member is made. Everything after it, or the whole list when the drawing
    // was empty, belongs to this call, and that is what fail and the catch remove.
    object* remembered = drawing.last_object;
    auto made_after = [&] { return remembered ? remembered->next() : drawing.first_object; };
    // Reports out of memory, then destroys every object made so far, one at a time from just after
    // the remembered tail, and yields 0 for the caller to return.
    auto fail = [&] {
        out_of_memory(drawing.reporter);
        while (object* o = made_after()) destroy_object(drawing, o);
        return 0;
    };
    try {
        // Members are walked until instantiate_insert_member answers 0. The outline appended for
        // that last round is empty and is destroyed before the loop ends. A negative answer fails
        // the whole explode.
        for (const object* member = insert_first_member(insertion);; member = member->next()) {
            object* o = append_new_object(drawing, kClassOutline);
            if (!o) return fail();
            int r = instantiate_insert_member(insertion, o, member);
            if (r == 0) {
                destroy_object(drawing, o);
                break;
            }
            if (r < 0) return fail();
            // A member of colour 0 takes the insertion's colour: under an insertion of colour 5 it
            // becomes 5, while a member of colour 2 stays 2.
            if (o->data()->colour() == 0) o->data()->set_colour(insertion->data()->colour());
        }
        // Objects are recorded as created only after all of them were built, so a failure while
        // building never touches the record.
        for (object* o = made_after(); o; o = o->next())
            if (!record.add_created(o)) {
                // The items recorded so far would name objects that are gone.
                for (object* c = made_after(); c && c != o; c = c->next()) record.forget_object(c);
                return fail();
            }
    } catch (const std::bad_alloc&) {
        // Out of memory past what the steps above test for: no part is left behind.
        for (object* c = made_after(); c; c = c->next()) record.forget_object(c);
        while (object* o = made_after()) destroy_object(drawing, o);
        // Rethrown after the clean-up, so the caller's own handler still sees the failure.
        throw;
    }
    return 1;
}

// Any null pointer makes this do nothing. Only c is written: its current coordinates are passed
// in, and whatever the XY form leaves in them is stored back into c.
void corner_lines(const point* p0, const point* p1, const point* p2, const point* q, point* c, const point* b) {
    if (!p0 || !p1 || !p2 || !q || !c || !b) return;
    XY at = c->xy();
    corner_lines(p0->xy(), p1->xy(), p2->xy(), q->xy(), at, b->xy());
    c->data->set_xy(at.x, at.y);
}

object* make_preview(CommandEnv& env, TFunction& f, std::string_view name, const std::vector<char>& kinds, XY at) {
    constexpr int kPreviewColour = 3;
    object* o = append_new_object(env.drawing, kClassOutline);
    if (!o) return nullptr;
    o->data()->set_colour(kPreviewColour);
    o->data()->set_layer(-1);
    o->data()->set_name(name, env.reporter());
    o->set_temporary();
    // If a point of any kind cannot be added, the half-built outline is destroyed through the
    // shell hooks and the command's previous preview stays as it was.
    for (char k : kinds)
        if (!add_point(o, at.x, at.y, k)) {
            env.shell.hooks().destroy_object(o);
            return nullptr;
        }
    // The old preview is destroyed only once the new one is complete, so a failure leaves
    // f.preview_object unchanged.
    if (f.preview_object) env.shell.hooks().destroy_object(f.preview_object);
    f.preview_object = o;
    return o;
}

point* nth_point(object* o, int n) {
    point* p = o ? o->first_point() : nullptr;
    // n of 0 gives the first point; a negative n also gives the first point, since the loop never
    // runs.
    for (int i = 0; p && i < n; ++i) p = p->next;
    return p;
}

int toggle_digitizer_mode(CommandEnv& env) {
    DigitizerControl* d = env.digitizer;
    if (!d || !d->present()) return 1;
    bool entering = !d->relative_mode();
    if (entering) {
        // XOR erases by drawing again, so a cross still on the screen is drawn once more at its
        // old place before the new one is drawn at the cursor.
        if (d->cross_shown) d->xor_cross(d->cross_at);
        d->cross_at = d->cursor();
        d->xor_cross(d->cross_at);
        d->cross_shown = true;
    } else if (d->cross_shown) {
        d->xor_cross(d->cross_at);
        d->cross_shown = false;
    }
    d->set_relative_mode(entering);
    d->repaint_status();
    return 12;
}

int cycle_arrow_mode(CommandEnv& env) {
    static constexpr const char* kTexts[] = {" *Arrows and Arrow Text On*", " *Arrows On*", " *Arrows Off*"};
    // Steps 0 to 1 to 2 and back to 0; from 2, (2+1)%3 is 0, which brings arrows and their text
    // back. The correction below matters only for a negative stored mode: -2 gives (-1)%3 = -1,
    // which becomes 2.
    int mode = (get_arrows_mode(env.state) + 1) % 3;
    if (mode < 0) mode += 3;
    set_arrow_display(env.state, mode);
    env.reporter().append_prompt(kTexts[mode]);
    env.reporter().request_repaint();
    return 1;
}

int arrows_on(CommandEnv& env) {
    if (get_arrows_mode(env.state) != 2) return 1;
    env.reporter().show_prompt("Turning arrows on...");
    set_arrow_display(env.state, 1);
    env.reporter().request_repaint();
    return 1;
}

int undo_last(CommandEnv& env, const std::function<void()>& marker_usage) {
    // Nothing more happens when there was nothing to undo or the drawing is not in marker mode.
    if (!undo_last_command(env.shell) || !env.drawing.marker_mode) return 1;
    // The usage and the marker's end follow what the undo put back, in every host.
    if (marker_usage) marker_usage();
    else {
        // Without the host's callback, the usage is worked out from the drawing and a repaint is
        // requested.
        kes::marker_usage(env.drawing, true);
        env.reporter().request_repaint();
    }
    return 1;
}

bool enter_text_info(CommandEnv& env, std::string& text, double& size, double& angle) {
    DualLength length;
    // The dialog shows the size in the display unit. Its inches field is read back afterwards, so
    // the caller's size stays in inches whatever unit was shown.
    set_dual_length(length, inch_to_cm(size, env.units()), env.units());
    if (!win_type_dialog(env.shell, "Enter Text Info", "%30sText:%fSize:%fAngle:",
                         {&text, DialogLength{&length, env.units()}, &angle}))
        return false;
    size = length.inches;
    // Written as !(size > 0) so that a NaN size is refused as well, which size <= 0 would let
    // through.
    if (!(size > 0)) {
        env.reporter().refuse("Text object must have a size greater than zero", Shown::message);
        return false;
    }
    return true;
}

int choose_units(CommandEnv& env) {
    list_dialog_open(env.shell, "Units");
    // List positions are 1-based and unit indices start at 0. Selecting units + 1 highlights the
    // current unit, and the chosen position k maps back to unit k - 1.
    for (int u = kUnitsDecimalInches; u <= kUnitsCentimeters; ++u) list_dialog_add(env.shell, units_name(u));
    list_dialog_select(env.shell, env.state.settings.units + 1);
    int k = list_dialog_choose(env.shell);
    // Any answer outside 1 to 5 leaves the units unchanged.
    if (k < 1 || k > 5) return 0;
    std::string name(units_name(k - 1));
    print_prompt(env.reporter(), "Selected units = %s ", name.c_str());
    env.state.settings.units = k - 1;
    env.reporter().request_repaint();
    env.reporter().update_status(true);
    // A change of unit marks the program state as modified.
    env.shell.modified = true;
    return 1;
}

int purge_symbols(CommandEnv& env) {
    free_unused_symbol_defs(env.drawing);
    // An undo could bring back insertions of what is gone.
    discard_undo_record(env.shell);
    env.reporter().show_prompt("All unused symbol definitions deleted. ");
    return 1;
}

int dimension_settings(CommandEnv& env) {
    Settings& s = env.state.settings;
    int units = env.units();
    // All three are lengths, shown and read in the display unit.
    double Settings::*const fields[] = {&Settings::dim_size, &Settings::dim_away, &Settings::dim_arrow_size};
    DualLength answers[3];
    // Each stored value in inches is converted for display. answers[i].inches is what the checks
    // and the store read afterwards.
    for (int i = 0; i < 3; ++i) set_dual_length(answers[i], inch_to_cm(s.*fields[i], units), units);
    if (!win_type_dialog(env.shell, "DIMENSION LINE SETTINGS", "%fText Size:%fLine Offset:%fArrow Size",
                         {DialogLength{&answers[0], units}, DialogLength{&answers[1], units},
                          DialogLength{&answers[2], units}}))
        return 0;
    // A value the settings file would not keep is refused, and none of the three is stored.
    for (int i = 0; i < 3; ++i) {
        // Each answer is checked against the key the settings file uses for that field, and the
        // refusal quotes that key's range.
        const SettingKey& k = setting_key(fields[i]);
        if (!kept_setting_value(k, answers[i].inches)) {
            env.reporter().refuse(strprintf("Text size, line offset and arrow size must be lengths of %s inches.",
                                            setting_range_text(k).c_str()),
                                  Shown::message);
            return 0;
        }
    }
    // keep_setting writes through the member pointer, so fields[i] and answers[i] stay paired by
    // index.
    for (int i = 0; i < 3; ++i) keep_setting(s, fields[i], answers[i].inches);
    // The prompt prints the values as stored, in inches, not in the display unit.
    print_prompt(env.reporter(), "Text size %g Line Offset %g Arrow Size %g", s.dim_size, s.dim_away,
                 s.dim_arrow_size);
    return 1;
}

}  // namespace kes
