#pragma once
// Hand-over of work from another thread to the main thread.
#include <functional>

namespace kes {

using MainThreadDispatcher = std::function<void(std::function<void()>)>;

// Runs `fn` on the main thread, after the caller's current event.
void post_to_main(std::function<void()> fn);

// The Qt application installs its dispatcher at start-up. Without one (tests),
// posted work queues until run_posted() drains it.
void set_main_dispatcher(MainThreadDispatcher d);
// Runs the queued work; returns how many were run.
int run_posted();

}  // namespace kes
