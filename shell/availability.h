#pragma once
// Availability of commands in the menus and tool buttons: a command is hidden while a
// requirement of its Option set is unmet. Only a display rule: typed names, puck buttons,
// repeat clicks and macros start a command without asking.
#include "shell/select.h"

namespace kes {

class Drawing;

// What the requirements look at, gathered from the drawing in one pass.
struct AvailabilityFacts {
    bool visible_object = false;
    bool symbol_definition = false;
    bool symbol_library = false;
    bool undo_record = false;
    bool visible_arrow = false;       // a point of a visible object carries an arrow
    bool visible_text = false;
    bool visible_outline = false;
    bool visible_dot = false;         // a visible object of exactly one point
    bool marker_piece = false;        // visible or not
    bool visible_grouped = false;
    int outlines = 0;                 // visible or not
    int visible_objects = 0;
    bool visible_auto_arrow = false;  // more than one arrowed point and one without
    bool visible_outline_or_insert = false;
    bool visible_plaid = false;
    bool visible_notch = false;
    bool tablet_present = false;
};

// The facts of a drawing; the undo record, library and tablet are the caller's to set.
AvailabilityFacts gather_availability(const Drawing& drawing);

// True when a requirement of the options is unmet.
bool command_hidden(const AvailabilityFacts& facts, FuncOptions options);

}  // namespace kes
