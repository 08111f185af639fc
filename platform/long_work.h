#pragma once
// Long work that may run past a second (an arrangement, a pack, Grade, Explode, a print or a
// plot) asks the stop check of memory_budget.h as it goes, and tells how far it is.
#include <cstddef>

#include "platform/memory_budget.h"

namespace kes {

// check_stop(), with `done` of `total` kept for the check to show. Every loop that can run
// past a second calls it (or check_stop()) at least ten times a second.
void check_stop(std::size_t done, std::size_t total);

// The last progress told (total 0: none).
struct WorkProgress {
    std::size_t done = 0, total = 0;
};
WorkProgress work_progress();
// Forgets the progress told: the work it told of has ended.
void reset_work_progress();

// What the check says now, without throwing: a stop that still stands once the work it
// stopped has ended (the batch tool's time limit or signal) ends the session as well.
bool stop_wanted();

}  // namespace kes
