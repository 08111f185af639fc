#pragma once
// A symbol "Button" of one open line, and an insertion of it: the placed symbol that the
// library tests' drawings hold.
#include <memory>

#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"

namespace kes::testing {

inline object* place_button(Drawing& d, Reporter& reporter, XY at) {
    block* def = new_symbol_def(d);
    def->set_name("Button", reporter);
    object* m = alloc_object(d, kClassOutline);
    add_point(m, 0, 0, kPointVertex);
    add_point(m, 1, 1, kPointOpen);
    def->append(m);
    object* ins = append_new_object(d, kClassOutline);
    ins->data()->set_kind(kKindInsert);
    auto rec = std::make_unique<instance_data>();
    rec->definition = def;
    ins->data()->set_insertion(std::move(rec));
    add_point(ins, at.x, at.y, kPointInsert);
    return ins;
}

}  // namespace kes::testing
