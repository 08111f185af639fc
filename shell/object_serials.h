#pragma once
// Serial numbers of drawing objects, so that an undo record or a selection can tell its
// own object from a new one that happens to sit at the same address after the first was
// freed. A serial is handed out the first time an object is recorded and dropped when the
// shell destroys the object; an address that comes back gets a new serial.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "platform/memory_budget.h"

namespace kes {

class Drawing;
class object;

class ObjectSerials {
public:
    // The object's serial, handing out a new one on first sight.
    std::uint64_t serial_of(const object* o);
    // The object is going: its address no longer stands for it.
    void forget(const object* o) { serials_.erase(o); }
    // The object recorded with this serial is still in the drawing's list. Never reads
    // through `o`, which may dangle.
    bool alive(const Drawing& d, const object* o, std::uint64_t serial) const;
    // The same without the list walk: the address still stands for that object.
    bool same(const object* o, std::uint64_t serial) const;

private:
    // As large as the drawing: charged to the budget with it.
    BudgetMap<const object*, std::uint64_t> serials_;
    std::uint64_t next_ = 1;
};

// Destroys a drawing object and forgets its serial.
void destroy_tracked(ObjectSerials& serials, Drawing& d, object* o);

}  // namespace kes
