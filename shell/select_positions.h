#pragma once
// The point positions a point set borrows while a walk over its items leaves the outlines
// unchanged; for the files of the point sets only.
#include <memory>
#include <unordered_map>

#include "model/outline_tools.h"
#include "shell/selection.h"

namespace kes {

struct SelectPoint::Positions {
    std::unordered_map<const object*, std::unique_ptr<OutlineIndex>> outlines;
    const OutlineIndex& of(const object* o) {
        std::unique_ptr<OutlineIndex>& i = outlines[o];
        if (!i) i = std::make_unique<OutlineIndex>(o);
        return *i;
    }
};

// Lends the set positions for the scope (an enclosing scope's stay).
class SelectPoint::PositionsScope {
public:
    explicit PositionsScope(SelectPoint& set) : set_(set), outer_(set.positions_) {
        if (!outer_) set_.positions_ = &mine_;
    }
    ~PositionsScope() { set_.positions_ = outer_; }
    PositionsScope(const PositionsScope&) = delete;
    PositionsScope& operator=(const PositionsScope&) = delete;

private:
    SelectPoint& set_;
    Positions* outer_;
    Positions mine_;
};

}  // namespace kes
