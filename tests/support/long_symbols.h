#pragma once
// Symbols L0 .. L(levels-1) built straight into a drawing: L0 one outline of a thousand
// points, every level above a hundred insertions of the one below, and one insertion of
// the top level in the drawing. L1 draws 100,300 objects and points, L2 10,030,200.
#include <memory>
#include <string>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"

namespace kes::testing {

// Makes the object an insertion of the definition at (x, 0).
inline object* long_symbol_insertion(object* o, block* def, double x) {
    o->data()->set_kind(kKindInsert);
    auto rec = std::make_unique<instance_data>();
    rec->definition = def;
    o->data()->set_insertion(std::move(rec));
    add_point(o, x, 0, kPointInsert);
    return o;
}

inline block* add_long_symbols(Drawing& d, Reporter& r, int levels) {
    block* below = nullptr;
    for (int k = 0; k < levels; ++k) {
        block* def = new_symbol_def(d);
        def->set_name("L" + std::to_string(k), r);
        if (!below) {
            object* o = alloc_object(d, kClassOutline);
            for (int i = 0; i < 1000; ++i) add_point(o, i, 0, kPointVertex);
            def->append(o);
        } else {
            for (int i = 0; i < 100; ++i) def->append(long_symbol_insertion(alloc_object(d, kClassOutline), below, i));
        }
        below = def;
    }
    long_symbol_insertion(append_new_object(d, kClassOutline), below, 0);
    return below;
}

}  // namespace kes::testing
