#pragma once
// Helpers several commands, keys and status boxes call: exploding an insertion, the
// segment pieces and joins of outlines (model/split_join.h), the corner of two offset
// lines, the preview outline of a command, the tablet mode, the arrow display, undo, the text dialog, the display unit,
// purging symbol definitions and the dimension settings.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_env.h"
#include "model/outline_tools.h"
#include "model/split_join.h"

namespace kes {

class BackupType;
class TFunction;

// Turns the members of the insertion's symbol definition into drawing objects at the
// tail of the drawing (a member of colour 0 takes the insertion's colour), each recorded
// as created. The insertion stays; the caller deletes it. 0 with "Out of memory", and
// nothing made left, on failure.
int explode_insert(Drawing& drawing, object* insertion, BackupType& record);

// corner_lines on points (the coordinates' form is with the outline tools).
void corner_lines(const point* p0, const point* p1, const point* p2, const point* q, point* c, const point* b);

// A temporary outline of the running command, shown on every layer in the preview
// colour, with a point of each kind at `at`; it takes the place of the command's last one.
// Null, with nothing made, when out of memory.
object* make_preview(CommandEnv& env, TFunction& f, std::string_view name, const std::vector<char>& kinds, XY at = {});

// The n-th point of an outline, counted from 0; null past its end or without an outline.
point* nth_point(object* o, int n);

// Switches the tablet between digitizing (relative) and system-cursor mode, with the
// cursor cross drawn on entering and erased on leaving: 12 after flipping it, 1 without
// a tablet.
int toggle_digitizer_mode(CommandEnv& env);

// The "ArrowsOn" display: 0 arrows and their names, 1 arrows only, 2 none.
int cycle_arrow_mode(CommandEnv& env);
// Mode 2 becomes 1, with "Turning arrows on..."; other modes stay.
int arrows_on(CommandEnv& env);

// Applies the drawing's undo record and forgets it; in marker mode `marker_usage` then
// reports the material usage (the marker's own count when none is given). Nothing
// without a record.
int undo_last(CommandEnv& env, const std::function<void()>& marker_usage = {});

// "Enter Text Info": the text, its size (in inches, asked in the display unit) and its
// angle in degrees. False on Cancel, and for a size of zero or less (with "Text object
// must have a size greater than zero").
bool enter_text_info(CommandEnv& env, std::string& text, double& size, double& angle);

// The "Units" list; 1 when a unit was chosen, 0 on Cancel (nothing changes).
int choose_units(CommandEnv& env);

// Frees every symbol definition nothing uses, including those used only by unused ones,
// and discards the drawing's undo record.
int purge_symbols(CommandEnv& env);

// "DIMENSION LINE SETTINGS": the text size (in the display unit), the line offset and the
// arrow size (ratios in text sizes); an answer of 0 or less keeps its setting. 0 on Cancel.
int dimension_settings(CommandEnv& env);

}  // namespace kes
