#pragma once
// The built-in functions: the table that maps names to handlers, the node of one call
// (`InternFunc`) and the argument reader (`GetParam`) with its flag words.
//
// The table always knows every name of the language, in its fixed order, so a built-in
// name hides a user function of the same name whether or not its handler is bound yet.
// Calling a name whose handler is not bound is a macro error (193).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "macro/run.h"

namespace kes {

class InternFunc;

// Called once per step of the call's node, with the node's counter already advanced.
using BuiltinHandler = Value (*)(MacroClass&, InternFunc&);

// Argument flag words.
enum ArgFlags : std::uint16_t {
    kArgOpens = 0x0800,    // '(' comes first
    kArgNumber = 0x2000,   // an expression
    kArgText = 0x0020,     // a string literal, or the name of a char array
    kArgCloses = 0x1000,   // ')' follows
    kArgMayEnd = 0x4000,   // ')' may follow, ending the list
    kArgNone = 0x1800,     // exactly: "()"
    kArgOptional = 0x4800, // both bits: "()" is an empty list
};

// How compiled code may run a row: from its text (any row), or in place.
enum class BuiltinForm : std::uint8_t {
    general,
    fixed,       // a fixed list that never waits and never reads tokens itself
    strcmp_,     // strcmp and strcmpi: a fixed list compared in place
    strcpy_,     // strcpy(dest, source)
    get_string,  // get_string(dest)
};

struct BuiltinRow {
    std::string name;
    BuiltinForm form = BuiltinForm::general;
    BuiltinHandler handler = nullptr;    // own protocol
    std::vector<std::uint16_t> flags;    // or a fixed list of arguments, then `finish`
    BuiltinHandler finish = nullptr;
    // A fixed one-number row may also give its result straight from that number (the
    // same result and errors as `finish`), for compiled code.
    double (*number)(MacroClass&, double) = nullptr;
    bool bound() const { return handler || finish; }
};

class BuiltinTable {
public:
    BuiltinTable();  // every name of the language, no handler bound
    int index_of_key(const std::string& upper_name) const;  // first match, -1 when none
    int index_of(std::string_view name) const { return index_of_key(macro_upper(name)); }
    const BuiltinRow& row(int i) const { return rows_->rows[static_cast<std::size_t>(i)]; }
    std::size_t size() const { return rows_->rows.size(); }

    // Binds the first row of that name (an own-protocol handler or a fixed argument list).
    void bind(std::string_view name, BuiltinHandler handler);
    void bind(std::string_view name, std::vector<std::uint16_t> flags, BuiltinHandler finish);
    // A further row after the language's own (tests, extensions); the first match still wins.
    void add(std::string_view name, BuiltinHandler handler);
    void add(std::string_view name, std::vector<std::uint16_t> flags, BuiltinHandler finish);
    // Marks a bound row as one compiled code may run in place (the core rows).
    void set_form(std::string_view name, BuiltinForm form);
    void set_number(std::string_view name, double (*number)(MacroClass&, double));

    // The names of the language, in table order.
    static const std::vector<std::string_view>& language_names();

private:
    BuiltinRow& first_row(std::string_view name);
    struct Rows {
        std::vector<BuiltinRow> rows;
        std::unordered_map<std::string, int> index;
    };
    // Copies share their rows until one of them changes: a session's copy of a table built
    // once costs nothing, and what it binds stays its own.
    Rows& own();
    std::shared_ptr<Rows> rows_;
};

// strcmp (fold false: -1, 0 or 1) and strcmpi (fold true: the difference of the first
// characters that differ, without case) of two texts given by their character codes:
// at(i) is the i-th, 0 past the end.
template <class A, class B>
int compare_texts(const A& a, const B& b, bool fold) {
    auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (std::size_t i = 0;; ++i) {
        int ca = a(i), cb = b(i);
        if (fold) {
            ca = lower(ca);
            cb = lower(cb);
            if (ca != cb || ca == 0) return ca - cb;
        } else {
            if (ca != cb) return ca < cb ? -1 : 1;
            if (ca == 0) return 0;
        }
    }
}

// Texts compare by the codes their characters have in a char array (Windows-1252, else
// the code point): ä sorts as 228.
int compare_macro_texts(std::string_view a, std::string_view b, bool fold);

// The rows that need no drawing: texts, numbers, geometry and the result point.
void add_core_builtins(BuiltinTable& table);
// A table with exactly those rows bound (built once; never changed afterwards).
const BuiltinTable& core_builtin_table();

// The node of one built-in call.
class InternFunc : public Node {
public:
    static constexpr int kSlots = 17;
    InternFunc(MacroClass& m, const BuiltinRow& row, Value* target);
    // A call run in place by compiled code: not on the node stack, so not counted as active.
    struct InPlace {};
    InternFunc(MacroClass& m, const BuiltinRow& row, InPlace);
    ~InternFunc() override;
    bool step(MacroClass& m) override;

    // Pushes the reader of one argument into slot `slot` (value, or text when it is one).
    void param(MacroClass& m, std::uint16_t flags, int slot);
    // The slot's number; a reference where a number belongs is a parameter error.
    double number(MacroClass& m, int slot) const;
    const std::string& name() const { return row_.name; }

    bool done = false;
    bool end_of_list = false;
    int count = 0;  // arguments read by a fixed list
    std::array<Value, kSlots> args{};
    std::array<std::string, kSlots> texts{};
    std::array<bool, kSlots> is_text{};

private:
    Value fixed_step(MacroClass& m);
    MacroClass& m_;
    const BuiltinRow& row_;
    Value* target_;
    bool counted_ = true;
};

}  // namespace kes
