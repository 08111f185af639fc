/*
 * Reads an object's serial from its node's own stamp, and confirms that a recorded object is still
 * listed with that stamp.
 */
#include "shell/object_serials.h"

#include "model/drawing.h"
#include "model/object.h"

namespace kes {

std::uint64_t ObjectSerials::serial_of(const object* o) const { return o ? o->stamp() : 0; }

bool ObjectSerials::alive(const Drawing& d, const object* o, std::uint64_t serial) const {
    return o && serial != 0 && d.lists(o) && o->stamp() == serial;
}

}  // namespace kes
