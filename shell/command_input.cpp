/*
 * Keeps the registry that maps selection sets to integer handles, and builds queue entries of each
 * kind. Each push helper makes one entry and passes it to push, which marks whether a drawing's
 * own program queued it. A selection travels only as its handle, which find resolves later.
 */
#include "shell/command_input.h"

namespace kes {

// A set that is already listed keeps its id, so one set never holds two handles.
std::int32_t SelectionHandles::add(SelectType* set) {
    for (const auto& [id, s] : sets_)
        if (s == set) return id;
    std::int32_t id = next_++;
    sets_[id] = set;
    return id;
}

// Erases every id that maps to the set. Assigning from erase keeps the walk valid while entries
// are removed.
void SelectionHandles::remove(SelectType* set) {
    for (auto it = sets_.begin(); it != sets_.end();) {
        if (it->second == set) it = sets_.erase(it);
        else ++it;
    }
}

SelectType* SelectionHandles::find(std::int32_t id) const {
    auto it = sets_.find(id);
    return it == sets_.end() ? nullptr : it->second;
}

void CommandInputQueue::push_point(double x, double y) {
    auto e = std::make_unique<PassToFuncType>(PassToFuncType::kPoint);
    e->x = x;
    e->y = y;
    push(std::move(e));
}

void CommandInputQueue::push_text(std::string text) {
    push(std::make_unique<PassToFuncType>(PassToFuncType::kText, std::move(text)));
}

void CommandInputQueue::push_ask() { push(std::make_unique<PassToFuncType>(PassToFuncType::kAsk)); }

void CommandInputQueue::push_selection(std::int32_t handle) {
    auto e = std::make_unique<PassToFuncType>(PassToFuncType::kSelection);
    e->value = handle;
    push(std::move(e));
}

void CommandInputQueue::clear() {
    while (!list_.empty()) pop();
}

}  // namespace kes
