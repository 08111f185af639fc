#pragma once
// A text the drawing keeps (a name, the letters of a text object) whose storage counts
// against the memory budget: a macro can hand out texts of any length without end.
#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "platform/memory_budget.h"

namespace kes {

class ChargedText {
public:
    ChargedText() = default;
    ChargedText(const ChargedText& other) { assign(other.text_); }
    ChargedText& operator=(const ChargedText& other) {
        if (this != &other) assign(other.text_);
        return *this;
    }
    ~ChargedText() { memory_budget().release(charged_); }

    const std::string& str() const { return text_; }
    bool empty() const { return text_.empty(); }

    // Throws std::bad_alloc past the budget, the text as it was.
    void assign(std::string_view text) {
        const std::size_t need = heap_bytes(text.size());
        if (need) memory_budget().charge(need);
        std::string fresh;
        try {
            fresh.assign(text);
        } catch (...) {
            memory_budget().release(need);
            throw;
        }
        text_.swap(fresh);
        memory_budget().release(charged_);
        charged_ = need;
    }
    void clear() {
        std::string().swap(text_);
        memory_budget().release(charged_);
        charged_ = 0;
    }

private:
    // A short text lives inside the string itself; a longer one takes its letters, the
    // end mark and what the allocator adds.
    static constexpr std::size_t heap_bytes(std::size_t size) { return size < 16 ? 0 : size + 1 + 16; }

    std::string text_;
    std::size_t charged_ = 0;
};

}  // namespace kes
