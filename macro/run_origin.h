#pragma once
// Where a run comes from. Every run is given its origin when it starts, and what it may do
// follows from the origin alone, whichever route started it: a program the user chose to
// run acts for the user; one that came in a file from someone else (a drawing opened or
// merged, a library, a measurement table) only adds to the drawing, starts nothing and
// leaves the user's settings and questions alone.
#include <cstdint>

namespace kes {

enum class RunOrigin : std::uint8_t {
    // the user's
    macro_command,  // the Macro command's file (the window's, or one a user's macro asks for)
    batch_run,      // the batch tool's --run
    user_request,   // run_macro of a user's macro
    // received
    open,              // Open's program
    merge,             // Merge's program
    batch_open,        // the batch tool's --open
    library,           // a library function (LoadSymbol, LoadObject, LoadGroup)
    table,             // a measurement table's person function
    received_request,  // whatever a received program asks to run
};

// Every origin, for the tests that walk them.
inline constexpr RunOrigin kRunOrigins[] = {
    RunOrigin::macro_command, RunOrigin::batch_run, RunOrigin::user_request, RunOrigin::open,
    RunOrigin::merge,         RunOrigin::batch_open, RunOrigin::library,     RunOrigin::table,
    RunOrigin::received_request,
};

constexpr bool is_received(RunOrigin o) {
    switch (o) {
        case RunOrigin::macro_command:
        case RunOrigin::batch_run:
        case RunOrigin::user_request: return false;
        case RunOrigin::open:
        case RunOrigin::merge:
        case RunOrigin::batch_open:
        case RunOrigin::library:
        case RunOrigin::table:
        case RunOrigin::received_request: return true;
    }
    return true;
}

// An opened drawing's program rebuilds the drawing's own colours, view and layers: its
// settings are its own. Every other received program leaves them as the user had them.
constexpr bool keeps_users_settings(RunOrigin o) {
    return is_received(o) && o != RunOrigin::open && o != RunOrigin::batch_open;
}

// A table's person function sets the caller's measurement variables; every other received
// program keeps to globals of its own.
constexpr bool shares_callers_globals(RunOrigin o) { return !is_received(o) || o == RunOrigin::table; }

// The origin of a run that `asker` asks for: by read_table (`table`) or by run_macro.
constexpr RunOrigin requested_origin(RunOrigin asker, bool table) {
    if (is_received(asker)) return RunOrigin::received_request;
    return table ? RunOrigin::table : RunOrigin::user_request;
}


}  // namespace kes
