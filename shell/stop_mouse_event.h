#pragma once
// The guard of the mouse-events-stopped flag: message boxes, dialogs and handlers that
// open one hold it, so mouse, tablet and cancel input is ignored meanwhile.
#include "shell/context.h"

namespace kes {

// Sets the flag for its lifetime and puts back what was there, so guards nest.
class StopMouseEvent {
public:
    explicit StopMouseEvent(int& flag) : flag_(flag), saved_(flag) { flag_ = 1; }
    explicit StopMouseEvent(ShellContext& ctx) : StopMouseEvent(ctx.mouse_events_stopped) {}
    StopMouseEvent(const StopMouseEvent&) = delete;
    StopMouseEvent& operator=(const StopMouseEvent&) = delete;
    ~StopMouseEvent() { flag_ = saved_; }

private:
    int& flag_;
    int saved_;
};

}  // namespace kes
