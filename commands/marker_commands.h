#pragma once
// The marker commands of TLayoutFunctions: marker mode and the display toggles, the
// marker area and its texts, declaring marker pieces, the cut-ratio copies, plaid points
// and bias partners.
#include "commands/command_env.h"

namespace kes {

class CommandModule;
class object;
struct MarkerReportModel;

// The report form's preview and printing (Letter, portrait, half-inch margins).
class MarkerReportHost {
public:
    virtual ~MarkerReportHost() = default;
    // The modal preview, captioned "Preview Marker Report".
    virtual void preview(const MarkerReportModel& report) = 0;
    // False when cancelled or not printed.
    virtual bool print(const MarkerReportModel& report) = 0;
};

// Another marker piece in the first group of the object, or null.
object* grouped_marker_piece(const object* obj);

// Binds the marker commands found in the module; ErasePlaid takes DelVertex's pick
// handler from `draft` when it is given.
void bind_marker_commands(CommandEnv& env, CommandModule& module, CommandModule* draft);

}  // namespace kes
