#pragma once
// One run of the macro interpreter (`MacroClass`): the loaded text, functions, globals,
// locals and the explicit node stack that lets a macro stop after any step (to wait for
// the user) and go on in a later slice.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "macro/lexer.h"
#include "macro/run_origin.h"
#include "macro/value.h"
#include "platform/memory_budget.h"
#include "platform/reporting.h"
#include "platform/text_encoding.h"

namespace kes {

class MacroClass;
class BuiltinTable;
class MacroWorld;
class RunRollback;
struct BuiltinRow;
class InternFunc;
struct CompiledFunction;

// Macro error codes.
enum MacroErrorCode : int {
    kErrSyntax = 170, kErrParentheses = 171, kErrNoExpression = 172, kErrEqualsExpected = 173,
    kErrNotVariable = 174, kErrParameter = 175, kErrSemicolon = 176, kErrBraces = 177,
    kErrFunctionUndefined = 178, kErrTypeExpected = 179, kErrReturnWithoutCall = 181,
    kErrParenExpected = 182, kErrWhileExpected = 183, kErrClosingQuote = 184, kErrNotString = 185,
    kErrTooManyLocals = 186, kErrRange = 187, kErrMemory = 188, kErrLayerName = 189,
    kErrColor = 190, kErrArgCount = 191, kErrUserCancel = 192, kErrNotAvailable = 193,
};
// The fixed message of a code; empty for a code that has none.
std::string_view macro_error_message(int code);

// Thrown by macro_error; the slice (or macro_begin) catches it and stops the run.
struct MacroError {
    int code;
};

// A char element holds one character: its Windows-1252 code where the code page has one
// (ä is 228, as in the macros written where texts were Windows-1252), else its Unicode
// code point (256 and above). The character of an element's value: its code truncated;
// a value that is no such code is taken modulo 256.
char32_t macro_char_slow(double d);
inline char32_t macro_code_of(double d) {
    // nearly every element of a text already holds a character code
    if (d >= 0.0 && d < 256.0) return static_cast<unsigned char>(d);
    return macro_char_slow(d);
}
// The element value of a character of a text.
inline double macro_code_for(char32_t c) {
    const int b = cp1252_byte(c);
    return b >= 0 ? b : static_cast<double>(c);
}
// The UTF-8 text of the element codes.
void append_macro_char(std::string& out, char32_t code);

// Storage for nodes, kept by size for the next ones: a loop makes and drops millions.
class NodePool {
public:
    NodePool() = default;
    ~NodePool();
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    // Inline: a loop takes and gives a node on nearly every step.
    void* take(std::size_t bytes) {
        std::size_t u = units(bytes);
        if (u < kPooledUnits && free_[u]) {
            void* b = free_[u];
            free_[u] = next_free(b);
            return b;
        }
        return ::operator new(u * 16);
    }
    void give(void* block, std::size_t bytes) {
        std::size_t u = units(bytes);
        if (u >= kPooledUnits) {
            ::operator delete(block);
            return;
        }
        next_free(block) = free_[u];
        free_[u] = block;
    }

    static constexpr std::size_t kPooledUnits = 256;  // bigger blocks are not kept
    // Each block starts with the pool it came from (null: the heap), keeping 16-byte alignment.
    static constexpr std::size_t kHeader = 16;

private:
    static std::size_t units(std::size_t bytes) { return (bytes + kHeader + 15) / 16; }
    static void*& next_free(void* block) { return *static_cast<void**>(block); }
    // By size in units of 16 bytes: each free block holds the next free block of its size.
    std::array<void*, kPooledUnits> free_{};
};

// One step-wise piece of work on the node stack.
class Node {
public:
    virtual ~Node() = default;
    // Advances by one step; true when finished.
    virtual bool step(MacroClass& m) = 0;
    int counter = 0;
    // An expression or a statement: one level of the text's nesting.
    bool nests = false;

    // A node made in a pool goes back to it; one made with plain new to the heap.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, NodePool& pool) {
        void* b = pool.take(size);
        *static_cast<NodePool**>(b) = &pool;
        return static_cast<char*>(b) + NodePool::kHeader;
    }
    static void operator delete(void* p, std::size_t size) {
        if (!p) return;
        void* b = static_cast<char*>(p) - NodePool::kHeader;
        NodePool* pool = *static_cast<NodePool**>(b);
        if (pool) pool->give(b, size);
        else ::operator delete(b);
    }
    static void operator delete(void* p, NodePool& pool);
};

// The elements of a variable. A char or double array of more than one element holds
// bare numbers, bytes or doubles, in one zeroed block, and makes its values as they are
// read; a value that does not fit (a reference, or in a char array a number that is not
// a character code) turns the whole array into full values first.
class Elements {
public:
    enum Form : std::uint8_t { kValues, kDoubles, kBytes };
    Elements() = default;
    Elements(const Elements&) = delete;
    Elements& operator=(const Elements&) = delete;

    // `count` null elements, held as `type` allows.
    void assign(std::size_t count, int type) {
        if (count == 1 && form_ == kValues && values_.size() == 1) {
            // a record reused for one value, as locals are call after call
            values_[0] = Value{};
            size_ = 1;
            return;
        }
        Form f = count > 1 && type == kTypeDouble ? kDoubles : count > 1 && type == kTypeChar ? kBytes : kValues;
        block_.reset();
        if (f == kValues) {
            values_.assign(count, Value{});
        } else {
            values_.clear();
            void* b = std::calloc(count, f == kDoubles ? sizeof(double) : 1);
            if (!b) throw std::bad_alloc();
            block_.reset(static_cast<unsigned char*>(b));
        }
        form_ = f;
        size_ = count;
    }
    std::size_t size() const { return size_; }
    Form form() const { return form_; }
    // Bytes held for `count` elements of `type`.
    static std::size_t bytes_for(std::size_t count, int type) {
        if (count > 1 && type == kTypeDouble) return count * sizeof(double);
        if (count > 1 && type == kTypeChar) return count;
        return count * sizeof(Value);
    }
    std::size_t bytes_held() const {
        return form_ == kValues ? size_ * sizeof(Value) : form_ == kDoubles ? size_ * sizeof(double) : size_;
    }

    double num(std::size_t i) const {
        if (form_ == kDoubles) return doubles()[i];
        if (form_ == kBytes) return bytes()[i];
        return values_[i].num;
    }
    Value operator[](std::size_t i) const {
        if (form_ == kValues) return values_[i];
        return Value::number(num(i));
    }
    // False when the value does not fit the form (the caller widens the array first).
    bool try_set(std::size_t i, const Value& v) {
        if (form_ == kValues) {
            values_[i] = v;
            return true;
        }
        if (v.ref || v.kind != RefKind::none) return false;
        return try_set_number(i, v.num);
    }
    bool try_set_number(std::size_t i, double x) {
        switch (form_) {
            case kDoubles: doubles()[i] = x; return true;
            case kBytes:
                if (!is_code(x)) return false;
                bytes()[i] = static_cast<unsigned char>(x);
                return true;
            default: values_[i] = Value::number(x); return true;
        }
    }
    // Every element as a full value.
    void widen() {
        if (form_ == kValues) return;
        std::vector<Value> v(size_);
        for (std::size_t i = 0; i < size_; ++i) v[i].num = num(i);
        values_ = std::move(v);
        block_.reset();
        form_ = kValues;
    }
    // A number a char array holds as a byte: a character code, not -0.
    static bool is_code(double x) {
        return x >= 0.0 && x <= 255.0 && x == static_cast<double>(static_cast<int>(x)) && !std::signbit(x);
    }

    // The storage of each form.
    Value* values() { return values_.data(); }
    const Value* values() const { return values_.data(); }
    double* doubles() { return reinterpret_cast<double*>(block_.get()); }
    const double* doubles() const { return reinterpret_cast<const double*>(block_.get()); }
    unsigned char* bytes() { return block_.get(); }
    const unsigned char* bytes() const { return block_.get(); }

    // Element by element, as values.
    class const_iterator {
    public:
        const_iterator(const Elements* e, std::size_t i) : e_(e), i_(i) {}
        Value operator*() const { return (*e_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const Elements* e_;
        std::size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    // A huge array is not kept for the next record that reuses this one.
    void drop_if_large(std::size_t keep) {
        if (values_.capacity() > keep) std::vector<Value>().swap(values_);
        block_.reset();
    }
    std::size_t capacity() const { return form_ == kValues ? values_.capacity() : size_; }

private:
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::vector<Value> values_;
    std::unique_ptr<unsigned char, Free> block_;
    std::size_t size_ = 0;
    Form form_ = kValues;
};

struct Variable {
    std::string name;
    std::string key;  // upper-cased name
    int sym = -1;     // the run's number for `key` (-1: look up by key)
    int type = 0;
    std::size_t charged = 0;  // bytes counted against the memory budget
    Elements elems;
};

// The globals of a run. A run started from inside another (a command a macro starts) sees
// the outer run's globals through `outer` and declares only the ones it misses.
class GlobalScope {
public:
    explicit GlobalScope(GlobalScope* outer = nullptr) : outer_(outer) {}
    Variable* find(const std::string& key);
    Variable* declare(std::string name, std::string key, int type, std::size_t count);
    GlobalScope* outer() const { return outer_; }

private:
    GlobalScope* outer_;
    std::vector<std::unique_ptr<Variable>> vars_;
    std::unordered_map<std::string, Variable*> by_key_;  // newest declaration wins
};

// What a run needs from the program around it. The shell fills it in; every member has a
// harmless default so tests override only what they watch.
class MacroHost {
public:
    virtual ~MacroHost() = default;
    // The running command's macro flag: while set, idle time keeps driving the run.
    virtual void set_macro_running(bool /*on*/) {}
    // A run has started: the drawing counts as modified and, unless the run is taken back
    // when it stops (a Merge, a library placement), its undo record is discarded.
    virtual void macro_started() {}
    // The drawing the drawing built-ins work on; without one they answer error 193.
    virtual MacroWorld* world() { return nullptr; }
    // The program around the run wants it to stop (a time limit, a signal): work that
    // keeps one step busy ends its slice so that the driver can stop the run.
    virtual bool stop_requested() { return false; }
};

// What a family of built-ins keeps for the length of one run; freed with the run.
class RunExtension {
public:
    virtual ~RunExtension() = default;
};

// Bounds that keep any input from exhausting memory or hanging the program.
struct MacroLimits {
    int slice_steps = 5000;
    // User-function calls inside one another, whichever form runs them; the call that goes
    // past it stops the run with error 188 at its line.
    int max_call_depth = 50000;
    std::size_t max_nodes = 2000000;      // node stack depth, a bound far past the calls'
    // Expressions and statements nested in one function's text that the compiler reads (it
    // recurses); deeper text runs from the text, bounded by the memory budget.
    int max_nesting = 200;
    // Runs of run_macro inside one another (a macro that runs itself); one more is error 188.
    int max_macro_runs = 64;
    // Bytes one run may hold in its arrays, strings and local and global records together;
    // beyond it the run stops with error 188.
    std::size_t memory_budget = std::size_t{1} << 30;
    // Steps of one slice while a built-in runs, or of an evaluation that cannot stop; 0: no
    // bound (a loop needs no memory: the time limit stops one that never ends).
    long long builtin_steps = 0;
    // Functions run in their compiled form where their text allows it (off: always from
    // the text, which tests compare against).
    bool compile = true;
};

// What a variable of `count` elements of `type` counts against the memory budget.
inline std::size_t variable_cost(std::size_t count, int type) {
    return sizeof(Variable) + 64 + Elements::bytes_for(count, type);
}

struct FunctionRecord {
    std::string name;
    std::size_t pos;  // just after the '(' that follows the name
    std::size_t end = 0;  // just after the body's closing brace
};

class MacroClass {
public:
    explicit MacroClass(Reporter& reporter, MacroHost* host = nullptr, const BuiltinTable* table = nullptr,
                        GlobalScope* shared_globals = nullptr);
    ~MacroClass();
    MacroClass(const MacroClass&) = delete;
    MacroClass& operator=(const MacroClass&) = delete;

    // macro_begin: loads the file, prescans it and calls `entry` with no arguments.
    // 1 when the run is ready, 0 when it is not (the reason has been shown).
    int begin(const std::filesystem::path& file, std::string_view entry);
    // The same from the file's bytes (the first character is the one the file must start with).
    int begin_text(std::string file_bytes, std::string_view entry);
    // macro_run_slice: 1 finished, -1 more to do or waiting, -2 stopped by an error
    // (0 or -1 at once while the run is not loaded).
    int run_slice();

    bool loaded() const { return loaded_; }
    void set_loaded(bool on) { loaded_ = on; }
    bool failed() const { return failed_; }
    int error_code() const { return error_code_; }
    // The reason the run stopped, as its report showed it ("... in line 6"); empty when
    // it has not stopped on an error.
    const std::string& error_text() const { return error_text_; }
    MacroLimits& limits() { return limits_; }
    // Where the run comes from; set before the run is loaded. A received file's program may
    // not start commands, other macros or drawings (run_command, run_macro, open_drawing
    // refuse), and keeps to globals of its own (a table's sets the caller's measurements),
    // even when a macro's run_command started it: a received file must not reach the
    // macro's variables. What the drawing held when it began is not its to change.
    RunOrigin origin() const { return origin_; }
    void set_origin(RunOrigin origin);
    bool drawing_program() const { return drawing_program_; }
    const std::string& file_name() const { return file_name_; }

    // Input state shared with the command that drives the run.
    double result_x = 0.0, result_y = 0.0;  // the result point
    bool second_input = false;
    const std::string& string_result() const { return string_result_; }
    void set_string_result(std::string_view text) { string_result_.assign(text); }  // macro_set_string_result

    // Inspection (batch tool and tests).
    Variable* find_global(std::string_view name);
    GlobalScope& globals() { return *globals_; }
    std::weak_ptr<GlobalScope> globals_handle() const { return globals_; }
    // What the shared-globals pointer was before a waiting built-in of this run set it to
    // this run's globals.
    std::weak_ptr<GlobalScope> globals_lent_over;
    const std::vector<FunctionRecord>& functions() const { return functions_; }  // in text order
    std::size_t node_count() const { return stack_.size(); }
    std::size_t local_count() const { return locals_.size(); }
    // Bytes counted against the memory budget so far.
    std::size_t memory_used() const { return memory_used_; }
    // Steps the last slice made (node steps and compiled instructions).
    long long last_slice_steps() const { return last_slice_steps_; }

    // ---- used by the nodes and the built-ins ----
    Reporter& reporter() { return reporter_; }
    MacroHost& host() { return *host_; }
    const BuiltinTable& builtins() const { return *table_; }

    const Token& tok() const { return *tok_; }
    void set_tok(const Token& t) { tok_ = &t; }
    void next_token() {  // macro_get_token
        const Token* t = tok_;
        const Token* n = t->next;
        if (t->end == pos_ && n && n->start == pos_) {
            tok_ = n;
            pos_ = n->end;
            return;
        }
        next_token_slow();
    }
    const Token& peek();  // the token the next macro_get_token would read
    const Token& token_at(std::size_t p);  // the token scanned from `p`; the position stays
    void putback() { pos_ = tok_->start; }  // macro_putback: the token is read again next
    std::size_t pos() const { return pos_; }
    void set_pos(std::size_t p) { pos_ = p; }
    char char_at(std::size_t p) const { return lexer_->char_at(p); }
    const std::string& text() const { return text_; }

    [[noreturn]] void error(int code);  // macro_error
    // Stops the run silently for a reason already shown (a command it started refused):
    // the reason is the run's error text, shown again as its command ends.
    [[noreturn]] void stop_for(std::string reason);

    void push(std::unique_ptr<Node> node);  // macro_push
    // The nesting of the running function's text so far; a call starts its own.
    int nesting() const { return nesting_; }
    void set_nesting(int n) { nesting_ = n; }
    template <class N, class... A>
    void push_new(A&&... a) { push(make<N>(std::forward<A>(a)...)); }
    // A node in the run's pool.
    template <class N, class... A>
    std::unique_ptr<Node> make(A&&... a) { return std::unique_ptr<Node>(new (pool_) N(std::forward<A>(a)...)); }

    // Variables. Lookup: the running function's locals (top down to the frame mark), then globals.
    Variable* find_var(const std::string& key);
    Variable* find_var(const Token& name);  // the same by the token's name number
    Value read_var(const std::string& key, long long index);          // 174, 187
    void write_var(const std::string& key, long long index, const Value& v);
    Value read_var(const Variable* v, long long index);               // null v: 174; 187
    void write_var(Variable* v, long long index, const Value& value);
    std::string read_string(const std::string& key);                   // 174, 187
    void write_string(const std::string& key, std::string_view text);  // 174, 187
    Variable* declare_local(const std::string& name, const std::string& key, int type, std::size_t count);
    Variable* declare_local(const Token& name, int type, std::size_t count);
    Variable* declare_local(const std::string& name, const std::string& key, int sym, int type, std::size_t count);
    Variable* local_at(std::size_t i) const { return locals_[i].get(); }
    std::string read_string(const Variable* v);                // null v: 174; 187
    void read_string(const Variable* v, std::string& into);    // the same into a kept string
    // The characters of a char array before its 0; 174, 187.
    std::size_t text_elements(const Variable* v) {
        if (!v) error(kErrNotVariable);
        const Elements& e = v->elems;
        const std::size_t n = e.size();
        if (e.form() == Elements::kBytes) {
            const void* z = std::memchr(e.bytes(), 0, n);
            if (!z) error(kErrRange);
            return static_cast<std::size_t>(static_cast<const unsigned char*>(z) - e.bytes());
        }
        auto first_zero = [&](auto at) -> std::size_t {
            for (std::size_t i = 0; i < n; ++i) {
                double d = at(i);
                if (d >= 1.0 && d < 256.0) continue;  // a character, without converting it
                if (macro_code_of(d) == 0) return i;
            }
            error(kErrRange);
        };
        if (e.form() == Elements::kDoubles) return first_zero([p = e.doubles()](std::size_t i) { return p[i]; });
        return first_zero([p = e.values()](std::size_t i) { return p[i].num; });
    }
    // Element `i` (in range) of `v` takes `value`; an array whose form cannot hold it
    // becomes one of full values, counted against the budget.
    void store(Variable* v, std::size_t i, const Value& value) {
        if (!v->elems.try_set(i, value)) store_widened(v, i, value);
    }
    void store_number(Variable* v, std::size_t i, double x) {
        if (!v->elems.try_set_number(i, x)) store_widened(v, i, Value::number(x));
    }
    void store_widened(Variable* v, std::size_t i, const Value& value);
    void write_string(Variable* v, std::string_view text);
    Variable* declare_global(std::string name, std::string key, int type, std::size_t count);
    void pop_locals(std::size_t to) {
        if (locals_.size() > to) pop_locals_slow(to);
    }
    void pop_locals_slow(std::size_t to);
    std::size_t frame() const { return frame_; }
    void set_frame(std::size_t f) { frame_ = f; }
    // Array size rule: truncated, negative 170, 0 gives 1; one that could never fit 188.
    std::size_t check_size(double size, int type = 0);
    // Counts bytes against the memory budget (188 beyond it) and gives them back.
    // The values count against the program's one budget as well (see reserve_for_values).
    void charge(std::size_t bytes) {
        if (bytes > limits_.memory_budget || memory_used_ > limits_.memory_budget - bytes) error(kErrMemory);
        memory_used_ += bytes;
        if (memory_used_ > reserved_) reserve_for_values(bytes);
    }
    void release(std::size_t bytes) {
        memory_used_ -= std::min(bytes, memory_used_);
        if (reserved_ > memory_used_ + 4 * kReserveStep) give_back_reserve();
    }

    // Functions found by the prescan; the last definition of a name wins.
    const FunctionRecord* find_function(const std::string& key) const;
    bool is_user_function(const Token& t) const {
        if (t.user_function < 0) t.user_function = find_function(t.key) ? 1 : 0;
        return t.user_function == 1;
    }

    Value return_value;

    // Built-in bookkeeping: while one is active the slice is not cut.
    void builtin_enter() { ++builtin_depth_; }
    void builtin_leave() { if (builtin_depth_ > 0) --builtin_depth_; }
    // A built-in waits for the user: the slice ends after this step.
    void wait();
    bool waiting() const { return waiting_; }

    // The built-ins' own state for this run (null until a family sets it).
    RunExtension* extension() const { return extension_.get(); }
    void set_extension(std::unique_ptr<RunExtension> e) { extension_ = std::move(e); }
    // Slices started so far; between two slices the program around the run may change anything.
    long long slice_count() const { return slice_count_; }

    // Passing over a statement (false branches, loops not entered, else after a taken branch).
    // The text never changes while the run lives, so a statement is passed over by its
    // tokens once; later passes over it, and over the blocks inside it, go straight to
    // where it ends (a recursion passing over a long branch at every level stays linear).
    void pass_over_statement();

    // Checks the first character, keeps the text and prescans it (no entry call).
    int load_text(std::string file_bytes, bool show_processing);

    // ---- compiled functions ----
    Lexer* lexer() const { return lexer_.get(); }
    // The compiled form of function `index`, read at its first call; null when the
    // function runs from its text.
    const CompiledFunction* compiled(std::size_t index) {
        if (index < compile_state_.size() && compile_state_[index] == 1) return compiled_[index].get();
        return compile(index);
    }
    // One step of compiled code: false when the slice is used up and may end here.
    bool take_step(long long steps = 1) {
        if (budget_ >= steps) {
            budget_ -= steps;
            return true;
        }
        return overdrawn_step();
    }
    long long budget() const { return budget_; }
    void set_budget(long long steps) { budget_ = steps; }
    // A user function is entered from the call that ends at `pos`: past the depth limit,
    // error 188 there. Both forms count their calls here.
    void enter_call(std::size_t pos) {
        if (call_depth_ >= limits_.max_call_depth) {
            set_pos(pos);
            error(kErrMemory);
        }
        ++call_depth_;
    }
    bool can_call() const { return call_depth_ < limits_.max_call_depth; }
    void leave_call() {
        if (call_depth_ > 0) --call_depth_;
    }
    int call_depth() const { return call_depth_; }
    // The node a built-in run in place by compiled code is given (one per row, reused).
    InternFunc& inline_call(const BuiltinRow& row);

private:
    bool prescan();
    void next_token_slow();
    bool overdrawn_step();  // the budget does not cover the next step
    void poll_stop(long long steps);  // a long evaluation asks whether to stop
    const CompiledFunction* compile(std::size_t index);
    void stop(int code);
    void run_nested(std::unique_ptr<Node> node);  // evaluates to completion, no waiting
    void report(int code);
    void clear_stack();
    void pop_node() {
        if (stack_.back()->nests && --nesting_ >= kFreeNesting) release(kNestingBytes);
        stack_.pop_back();
    }
    // Text nested deeper than ordinary text is counts against the memory budget, a level
    // at a time: its nodes wait on the stack (nothing recurses).
    static constexpr int kFreeNesting = 200;
    static constexpr std::size_t kNestingBytes = 256;

    Reporter& reporter_;
    MacroHost default_host_;
    MacroHost* host_;
    const BuiltinTable* table_;
    MacroLimits limits_;

    std::string file_name_;
    std::string text_;
    std::optional<MemoryCharge> text_charge_;  // the text read by begin, while the run keeps it
    char first_char_ = ' ';
    std::unique_ptr<Lexer> lexer_;
    const Token* tok_;
    Token empty_token_;
    std::size_t pos_ = 0;
    std::optional<std::size_t> error_pos_;
    // Where a statement passed over ends, by its first token's place: the start of its
    // last token (the '}' or ';', or the end of the text). Passing over needed no memory
    // of the run, so this cache is bounded and not charged to the budget: it must not stop
    // a program that used to fit.
    static constexpr std::size_t kPassedOverKept = 1 << 14;
    std::unordered_map<std::size_t, std::size_t> passed_over_;

    std::shared_ptr<GlobalScope> globals_;
    std::vector<FunctionRecord> functions_;
    std::unordered_map<std::string, std::size_t> function_index_;
    std::vector<std::unique_ptr<Variable>> locals_;
    std::vector<std::unique_ptr<Variable>> spare_locals_;  // popped records, reused by calls
    // For each name number, the positions in locals_ of the records of that name, newest
    // last: a lookup is one look at the newest, however many records a loop declared.
    // (As long as the text has names, so counted with the run.)
    BudgetVector<std::vector<std::size_t>> local_by_sym_;
    std::size_t memory_used_ = 0;
    // What the run holds of the program's budget for its values, taken and given back in
    // steps, so that making or freeing a value touches no shared counter.
    static constexpr std::size_t kReserveStep = std::size_t{1} << 20;
    std::size_t reserved_ = 0;
    void reserve_for_values(std::size_t bytes);
    void give_back_reserve() noexcept;
    Variable* push_local(std::unique_ptr<Variable> v);
    std::unique_ptr<Variable> fresh_local(std::size_t count, int type);
    // Globals by name number: null until looked up, then the variable or &no_global_
    // (counted: as long as the text has names).
    BudgetVector<Variable*> global_by_sym_;
    Variable no_global_;
    std::size_t frame_ = 0;
    NodePool pool_;  // before the stack: every node goes back to it
    std::vector<std::unique_ptr<Node>> stack_;

    std::string string_result_;
    int builtin_depth_ = 0;
    bool waiting_ = false;
    bool nested_ = false;
    bool loaded_ = false;
    RunOrigin origin_ = RunOrigin::macro_command;
    bool drawing_program_ = false;
    // A received run that began with nothing guarding the drawing guards it itself.
    void guard_received();
    std::unique_ptr<RunRollback> own_guard_;
    MacroWorld* guarded_world_ = nullptr;
    bool failed_ = false;
    int error_code_ = 0;
    std::string error_text_;
    long long slice_count_ = 0;
    long long budget_ = 0;        // steps left in this slice
    long long active_steps_ = 0;  // steps past the budget while a built-in is active
    long long next_poll_ns_ = 0;  // when a long evaluation next looks for Esc
    long long last_slice_steps_ = 0;
    int call_depth_ = 0;
    int nesting_ = 0;
    std::vector<std::unique_ptr<CompiledFunction>> compiled_;
    std::vector<unsigned char> compile_state_;  // 0 not tried, 1 compiled, 2 runs from its text
    std::vector<std::unique_ptr<InternFunc>> inline_calls_;
    std::unique_ptr<RunExtension> extension_;  // last, so it goes first
};

// macro_list_functions in one pass: the names of the file's functions that contain `key`
// (without case), from the last in the file to the first, each without its first
// key.size() characters. nullopt when the file cannot be loaded or prescanned.
std::optional<std::vector<std::string>> macro_list_functions(Reporter& reporter, const std::filesystem::path& file,
                                                             std::string_view key, const BuiltinTable* table = nullptr);
// The same with each function's text (from its parameters to its closing brace).
struct ListedFunction {
    std::string name;
    std::string text;
};
std::optional<std::vector<ListedFunction>> macro_list_function_texts(Reporter& reporter,
                                                                     const std::filesystem::path& file,
                                                                     std::string_view key,
                                                                     const BuiltinTable* table = nullptr);

}  // namespace kes
