#pragma once
// The command-input queue: values a macro hands to the commands it runs, taken from the
// head by the pick steps and the value dialog. Selections travel as handles that the
// registry resolves, so a stale or made-up handle never reaches a set.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "model/lists.h"
#include "platform/memory_budget.h"

namespace kes {

class SelectType;

struct PassToFuncType {
    enum Kind : std::uint8_t { kPoint = 0, kAsk = 1, kText = 3, kSelection = 4 };

    // A macro can queue without end: each entry counts against the memory budget (with
    // its list node and the allocator's share) for as long as it lives.
    PassToFuncType(Kind k, std::optional<std::string> text = std::nullopt)
        : charge_(sizeof(PassToFuncType) + 64 + (text ? text->capacity() : 0)), queued_text(std::move(text)), kind(k) {}

private:
    MemoryCharge charge_;  // first: nothing is kept when it does not fit

public:
    double x = 0;  // a point's x, or a single queued number (queued as (x, 0))
    double y = 0;
    std::optional<std::string> queued_text;
    std::int32_t value = 0;  // selection handle
    Kind kind;
    bool from_drawing = false;  // queued by a drawing's or library's own program
};

// Handles of the selection sets a macro may queue. Ids are never reused, so a handle of
// a set that is gone stays unknown.
class SelectionHandles {
public:
    std::int32_t add(SelectType* set);
    void remove(SelectType* set);
    void remove(std::int32_t id) { sets_.erase(id); }
    SelectType* find(std::int32_t id) const;

private:
    std::map<std::int32_t, SelectType*> sets_;
    std::int32_t next_ = 1;
};

class CommandInputQueue {
public:
    CommandInputQueue() = default;
    CommandInputQueue(const CommandInputQueue&) = delete;
    CommandInputQueue& operator=(const CommandInputQueue&) = delete;
    ~CommandInputQueue() { clear(); }

    void push(std::unique_ptr<PassToFuncType> entry) {
        entry->from_drawing = pushing_from_drawing;
        list_.push(entry.get());  // the entry stays owned here when the node cannot be had
        entry.release();
    }
    void push_point(double x, double y);
    void push_number(double v) { push_point(v, 0); }
    void push_text(std::string text);
    void push_ask();
    void push_selection(std::int32_t handle);

    // While a received file's program runs, nothing queued is there for it, neither what the
    // script queued nor what it queued itself: its dialogs are the user's to answer. Every
    // reader goes through front() and pop().
    bool empty() const { return front() == nullptr; }
    std::size_t size() const { return list_.count(); }
    const PassToFuncType* front() const { return script_entries_hidden ? nullptr : list_.front(); }
    // The entry after the head, as front() sees it; null when there is none.
    const PassToFuncType* second() const {
        const auto* node = front() ? list_.head()->next : nullptr;
        return node ? node->item : nullptr;
    }
    // Takes the head entry off the queue; null when empty.
    std::unique_ptr<PassToFuncType> pop() {
        return std::unique_ptr<PassToFuncType>(front() ? list_.pop() : nullptr);
    }
    void clear();
    // Drops what a drawing's own program queued, when its run ends.
    void drop_from_drawing() {
        remove_if([](const PassToFuncType* e) { return e->from_drawing; });
    }
    // While set, each entry pushed counts as queued by a drawing's own program.
    bool pushing_from_drawing = false;
    // Set while a slice of a received file's program runs.
    bool script_entries_hidden = false;
    // Drops the entries that pass `drop`, in place (nothing is allocated).
    template <class Pred>
    void remove_if(Pred drop) {
        list_.remove_if(drop, true);
    }

private:
    TIQueueAsDoubleList<PassToFuncType> list_;
};

}  // namespace kes
