/*
 * Measures text, tears the drawing down and answers list questions. Widths come from the wired-in
 * metrics or else a fixed advance. Clearing removes objects and symbols from the head until none
 * remain. List places are renumbered only when they are asked for after a change.
 */
#include "model/drawing.h"

#include "model/object.h"
#include "model/symbols.h"

namespace kes {

double FixedAdvanceMetrics::text_width(std::string_view text, std::string_view, double height) const {
    // Three characters at height 10 measure 18. The font does not change the result.
    return 0.6 * height * static_cast<double>(text.size());
}

Drawing::Drawing(ProgramState& s) : state(s), reporter(s.reporter), symbol_index(std::make_unique<SymbolIndex>()) {}

Drawing::~Drawing() { clear(); }

double Drawing::text_width(std::string_view text, std::string_view font, double height) const {
    return (text_metrics ? text_metrics : &fallback_metrics_)->text_width(text, font, height);
}

void Drawing::clear() {
    // From the head, so that each node leaves the list at once.
    while (first_object) delete_chain_node(first_object);
    while (first_symbol) free_symbol_def(*this, first_symbol);
}

int Drawing::object_count() const { return static_cast<int>(listed_nodes_.size()); }

// After a change, the first call walks the list once and numbers every node from 1. Later calls
// read the stored place until the list changes again.
int Drawing::place_of(const object* o) const {
    if (places_stale_) {
        int n = 0;
        for (const object* p = first_object; p; p = p->next()) p->place_ = ++n;
        places_stale_ = false;
    }
    return o->place_;
}

}  // namespace kes
