#pragma once
// Serial numbers of drawing objects, so that an undo record or a selection can tell its
// own object from a new one that the pool handed out at the same address after the first
// was freed. The serial is the node's own stamp, so it holds however the object went.
#include <cstdint>

namespace kes {

class Drawing;
class object;

class ObjectSerials {
public:
    // The serial of a live object; 0 for none.
    std::uint64_t serial_of(const object* o) const;
    // The object recorded with this serial is still in the drawing's list. Never reads
    // through `o` before the drawing has said it is one of its nodes.
    bool alive(const Drawing& d, const object* o, std::uint64_t serial) const;
};

}  // namespace kes
