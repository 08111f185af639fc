/*
 * Walks the drawing's object chain once to collect facts, then checks a command's options against
 * them. Each hide option is paired with one fact, and a command is hidden as soon as any option it
 * carries has an unmet fact. The outline count and the marker flag include hidden objects, while
 * every other fact comes from visible objects only. The undo record and tablet facts stay false
 * here until the caller sets them.
 */
#include "shell/availability.h"

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"

namespace kes {

AvailabilityFacts gather_availability(const Drawing& d) {
    AvailabilityFacts f;
    f.symbol_definition = d.first_symbol != nullptr;
    f.symbol_library = !d.state.symbol_library.empty();
    for (const object* o = d.first_object; o; o = o->next()) {
        char k = o->kind();
        if (k == kKindOutline) ++f.outlines;
        if (o->class_letter() == kClassMarker) f.marker_piece = true;
        // Hidden objects stop here, after they have added to the outline count and the marker
        // flag.
        if (!o->is_visible()) continue;
        f.visible_object = true;
        ++f.visible_objects;
        if (k == kKindText) f.visible_text = true;
        if (k == kKindOutline) f.visible_outline = true;
        if (k == kKindOutline || k == kKindInsert) f.visible_outline_or_insert = true;
        // A null group list and an empty one both count as not grouped.
        if (o->data()->groups() && !o->data()->groups()->empty()) f.visible_grouped = true;
        if (!o->data()->plaid_entries().empty()) f.visible_plaid = true;
        int points = 0, arrowed = 0;
        for (const point* p = o->first_point(); p; p = p->next) {
            ++points;
            if (p->arrow()) arrowed++;
            if (p->data->get_notch() != 0) f.visible_notch = true;
        }
        // An object with exactly one point counts as a dot.
        if (points == 1) f.visible_dot = true;
        if (arrowed > 0) f.visible_arrow = true;
        // This needs two or more arrowed points and at least one point without an arrow. So 3
        // points with 2 arrows qualifies, but 2 points that both carry arrows do not.
        if (arrowed > 1 && arrowed < points) f.visible_auto_arrow = true;
    }
    return f;
}

bool command_hidden(const AvailabilityFacts& f, FuncOptions o) {
    struct Need {
        EFuncOptions option;
        bool met;
    };
    // The printer requirement is always met, so it never hides a command. The two-outline need
    // counts hidden outlines, while the two-object need counts visible ones only.
    const Need needs[] = {
        {fHideNoObj, f.visible_object},
        {fHideNoSymbol, f.symbol_definition},
        {fHideNoPrinter, true},  // a printer object can always be had
        {fHideNoSymbolLib, f.symbol_library},
        {fHideNoUndo, f.undo_record},
        {fHideNoArrow, f.visible_arrow},
        {fHideNoText, f.visible_text},
        {fHideNoPoly, f.visible_outline},
        {fHideNoDot, f.visible_dot},
        {fHideNoMarker, f.marker_piece},
        {fHideNoGroup, f.visible_grouped},
        {fHideNoTwoPoly, f.outlines >= 2},
        {fHideNoTwoObj, f.visible_objects >= 2},
        {fHideNoAutoArrow, f.visible_auto_arrow},
        {fHideNoPolyOrSymbol, f.visible_outline_or_insert},
        {fHideNoPlaid, f.visible_plaid},
        {fHideNoNotch, f.visible_notch},
        {fHideNoDigitizer, f.tablet_present},
    };
    // Options the command does not carry are skipped, so a command with no options is never
    // hidden.
    for (const Need& n : needs)
        if (o.has(n.option) && !n.met) return true;
    return false;
}

}  // namespace kes
