#include "shell/object_serials.h"

#include "model/drawing.h"
#include "model/object.h"

namespace kes {

std::uint64_t ObjectSerials::serial_of(const object* o) {
    if (!o) return 0;
    auto [it, inserted] = serials_.try_emplace(o, next_);
    if (inserted) ++next_;
    return it->second;
}

bool ObjectSerials::same(const object* o, std::uint64_t serial) const {
    if (!o || serial == 0) return false;
    auto it = serials_.find(o);
    return it != serials_.end() && it->second == serial;
}

bool ObjectSerials::alive(const Drawing& d, const object* o, std::uint64_t serial) const {
    return same(o, serial) && d.lists(o);
}

void destroy_tracked(ObjectSerials& serials, Drawing& d, object* o) {
    if (!o) return;
    serials.forget(o);
    destroy_object(d, o);
}

}  // namespace kes
