#pragma once
// The multi-mode polyline Poly and the options of its popup menu. Poly loops on point
// two and point three; only the options send it to its done step. Its state is the
// program-wide FuncPolyData record.
#include "commands/command_env.h"
#include "shell/main_actions.h"

namespace kes {

class CommandModule;
class TFunction;

// The modes of FuncPolyData::mode.
enum PolyMode : int {
    kPolyLine = 1,
    kPolyTangent = 2,
    kPolyPerpendicular = 3,
    kPolyArc = 4,
    kPolyAutoArc = 5,
    kPolyArcThrough = 6,
};

// The rubber-band point in tangent and perpendicular mode: B the last vertex, A the one
// before it, c the point delivered.
XY poly_tangent_point(XY a, XY b, XY c);
XY poly_perpendicular_point(XY a, XY b, XY c);

// The options. Each acts on the running Poly and echoes its text on the newest prompt line.
void poly_drop_pending_arc(CommandEnv& env);
void poly_option_line(CommandEnv& env);
void poly_option_tangent(CommandEnv& env);
void poly_option_perpendicular(CommandEnv& env);
void poly_option_arc(CommandEnv& env);
void poly_option_auto_arc(CommandEnv& env);
void poly_option_arc_through(CommandEnv& env);
void poly_done(CommandEnv& env, bool closed);
void poly_cancel(CommandEnv& env);
void poly_undo(CommandEnv& env);

// The option behind a polyline popup item (the main window adds the recovery mode and
// the re-run of the engine for Line, Done, Open and Cancel). False for another action.
bool is_poly_action(MainAction a);
void run_poly_action(CommandEnv& env, MainAction a);

void bind_poly_command(CommandEnv& env, CommandModule& module);

}  // namespace kes
