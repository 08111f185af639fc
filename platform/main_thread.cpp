/*
 * Sends work to the main thread through the application's dispatcher, or queues it for
 * run_posted() while none is set.
 */
#include "platform/main_thread.h"

#include <deque>
#include <mutex>

namespace kes {

namespace {
std::mutex g_mutex;
MainThreadDispatcher g_dispatcher;
std::deque<std::function<void()>> g_queue;
}  // namespace

void set_main_dispatcher(MainThreadDispatcher d) {
    std::lock_guard lock(g_mutex);
    g_dispatcher = std::move(d);
}

void post_to_main(std::function<void()> fn) {
    MainThreadDispatcher d;
    {
        std::lock_guard lock(g_mutex);
        if (!g_dispatcher) {
            g_queue.push_back(std::move(fn));
            return;
        }
        // The dispatcher is called outside the lock, so it may post again without deadlock.
        d = g_dispatcher;
    }
    d(std::move(fn));
}

int run_posted() {
    int n = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(g_mutex);
            if (g_queue.empty()) break;
            // Work posted while draining also runs in this call.
            fn = std::move(g_queue.front());
            g_queue.pop_front();
        }
        fn();
        ++n;
    }
    return n;
}

}  // namespace kes
