#include "macro/run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <cmath>
#include <new>
#include <utility>

#include "macro/builtins.h"
#include "macro/compiled.h"
#include "macro/nodes.h"
#include "macro/run_rollback.h"
#include "macro/world.h"
#include "platform/memory_budget.h"
#include "platform/text_file.h"
#include "render/cp1252_text.h"
#include "shell/context.h"

namespace kes {

std::string_view macro_error_message(int code) {
    switch (code) {
        case 170: return "syntax error";
        case 171: return "unbalanced parentheses";
        case 172: return "no expression present";
        case 173: return "equals sign expected";
        case 174: return "not a variable";
        case 175: return "parameter error";
        case 176: return "semicolon expected";
        case 177: return "unbalanced braces";
        case 178: return "function undefined";
        case 179: return "type specifier expected";
        case 181: return "return without call";
        case 182: return "parentheses expected";
        case 183: return "while expected";
        case 184: return "closing quote expected";
        case 185: return "not a string";
        case 186: return "too many local variables";
        case 187: return "value out of range";
        case 188: return "not enough memory to run this macro";
        case 189: return "layer name not found";
        case 190: return "color not found";
        case 191: return "number of parameters pass doesn't match the number in declaration";
        case 192: return "user cancel";
        case 193: return "function not available in this version";
        default: return "";
    }
}

namespace {
// How often a long evaluation that cannot end its slice asks whether to stop (a mask).
constexpr long long kStopCheckSteps = (1 << 20) - 1;
// How often it reads the clock (a mask), and how long it then goes on before it looks
// for Esc: the window takes no input meanwhile, and looking costs a pass of its events.
constexpr long long kClockCheckSteps = (1 << 12) - 1;
constexpr long long kCancelPollNs = 20'000'000;
}  // namespace

// ---- node storage ----

NodePool::~NodePool() {
    for (void* head : free_)
        while (head) {
            void* b = head;
            head = next_free(b);
            ::operator delete(b);
        }
}

void* Node::operator new(std::size_t size) {
    void* b = ::operator new(size + NodePool::kHeader);
    *static_cast<NodePool**>(b) = nullptr;
    return static_cast<char*>(b) + NodePool::kHeader;
}

void Node::operator delete(void* p, NodePool& pool) {
    // A constructor threw: the size is not known here, so the block goes to the heap.
    (void)pool;
    ::operator delete(static_cast<char*>(p) - NodePool::kHeader);
}

// ---- globals ----

Variable* GlobalScope::find(const std::string& key) {
    for (GlobalScope* s = this; s; s = s->outer_) {
        auto it = s->by_key_.find(key);
        if (it != s->by_key_.end()) return it->second;
    }
    return nullptr;
}

Variable* GlobalScope::declare(std::string name, std::string key, int type, std::size_t count) {
    auto v = std::make_unique<Variable>();
    v->name = std::move(name);
    v->key = key;
    v->type = type;
    v->elems.assign(count, type);
    Variable* raw = v.get();
    vars_.push_back(std::move(v));
    by_key_[key] = raw;
    return raw;
}

// ---- the run ----

MacroClass::MacroClass(Reporter& reporter, MacroHost* host, const BuiltinTable* table, GlobalScope* shared_globals)
    : reporter_(reporter),
      host_(host ? host : &default_host_),
      table_(table ? table : &core_builtin_table()),
      tok_(&empty_token_),
      globals_(std::make_shared<GlobalScope>(shared_globals)) {
    empty_token_.type = kTokDelimiter;
    empty_token_.code = kCodeEnd;
    empty_token_.start = 0;
    host_->set_macro_running(true);
}

MacroClass::~MacroClass() {
    // What a drawing's own program queued would feed the user's next command.
    if (drawing_program_)
        if (MacroWorld* w = host_->world(); w && w->shell) {
            w->shell->input_queue.drop_from_drawing();
            w->shell->input_queue.pushing_from_drawing = false;
        }
    clear_stack();
    locals_.clear();
    if (guarded_world_ && guarded_world_->rollback == own_guard_.get()) guarded_world_->rollback = nullptr;
    own_guard_.reset();
    host_->set_macro_running(false);
    reporter_.request_repaint();
    memory_budget().release(reserved_);
}

void MacroClass::set_origin(RunOrigin origin) {
    origin_ = origin;
    drawing_program_ = is_received(origin);
    if (!shares_callers_globals(origin) && globals_->outer()) {
        globals_ = std::make_shared<GlobalScope>();
        global_by_sym_.clear();
    }
}

void MacroClass::guard_received() {
    if (!drawing_program_ || own_guard_) return;
    MacroWorld* w = host_->world();
    // A Merge or a library placement guards the drawing for the whole command.
    if (!w || !w->shell || w->rollback) return;
    own_guard_ = std::make_unique<RunRollback>(*w, w->shell->object_serials);
    own_guard_->protect_existing(keeps_users_settings(origin_));
    w->rollback = own_guard_.get();
    guarded_world_ = w;
}

void MacroClass::reserve_for_values(std::size_t bytes) {
    const std::size_t want = (memory_used_ / kReserveStep + 1) * kReserveStep;
    for (std::size_t to : {want, memory_used_}) {
        try {
            memory_budget().charge(to - reserved_);
            reserved_ = to;
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    memory_used_ -= bytes;
    error(kErrMemory);
}

void MacroClass::give_back_reserve() noexcept {
    const std::size_t keep = (memory_used_ / kReserveStep + 1) * kReserveStep;
    if (keep >= reserved_) return;
    memory_budget().release(reserved_ - keep);
    reserved_ = keep;
}

void MacroClass::clear_stack() {
    while (!stack_.empty()) stack_.pop_back();
    nesting_ = 0;
    builtin_depth_ = 0;
    call_depth_ = 0;
    waiting_ = false;
}

int MacroClass::begin(const std::filesystem::path& file, std::string_view entry) {
    file_name_ = file.string();
    int err = 0;
    std::optional<std::string> bytes = read_file(file, memory_budget().headroom(), &err);
    if (!bytes) {
        if (err == ENOENT) reporter_.refuse("Error - File not found");
        else if (err == EFBIG) out_of_memory(reporter_);
        else reporter_.refuse("Error:  Can't load file: " + read_failure_reason(err), Shown::message);
        return 0;
    }
    // The run keeps the text: it counts for as long (run_macro nests such runs).
    try {
        text_charge_.emplace(bytes->size());
    } catch (const std::bad_alloc&) {
        out_of_memory(reporter_);
        return 0;
    }
    return begin_text(std::move(*bytes), entry);
}

int MacroClass::load_text(std::string bytes, bool show_processing) {
    // Files from DOS and Windows editors: a byte-order mark before the text, and a Ctrl-Z
    // that ends it, as a DOS text file ends there. Only one that nothing but line ends and
    // more Ctrl-Z bytes follow is that end: anywhere else it is a byte of a text.
    if (without_bom(bytes).size() != bytes.size()) bytes.erase(0, 3);
    bytes.resize(without_dos_end(bytes).size());
    // Its strings become names and texts: a file of the Windows program is Windows-1252.
    bytes = utf8_or_cp1252(std::move(bytes));
    char c = bytes.empty() ? 'x' : bytes[0];
    if (c != '\t' && c != ' ' && c != '\r' && c != '\n') {
        reporter_.show_error("The file must start with a carriage return");
        return 0;
    }
    first_char_ = c;
    // The whole rest is the program, its last character included.
    bytes.erase(0, 1);
    text_ = std::move(bytes);
    lexer_ = std::make_unique<Lexer>(text_, table_);
    passed_over_.clear();
    empty_token_.next = nullptr;  // it may link into the lexer just replaced
    tok_ = &empty_token_;
    if (show_processing) reporter_.show_prompt("Processing...");
    pos_ = 0;
    try {
        if (!prescan()) {
            reporter_.refuse("Error:  Can't load file", Shown::message);
            return 0;
        }
    } catch (const MacroError& e) {
        stop(e.code);
        return 0;
    } catch (const std::bad_alloc&) {
        stop(kErrMemory);
        return 0;
    }
    return 1;
}

int MacroClass::begin_text(std::string bytes, std::string_view entry) {
    if (!load_text(std::move(bytes), macro_upper(entry) == "MAIN")) return 0;
    frame_ = 0;
    std::string key = macro_upper(entry);
    const FunctionRecord* f = find_function(key);
    if (!f) {
        reporter_.refuse(strprintf("Error: %s not found", std::string(entry).c_str()));
        return 0;
    }
    guard_received();
    host_->macro_started();
    pos_ = f->pos - 1;  // onto the '(' after the name
    push(make_call(*this, key, nullptr));
    loaded_ = true;
    return 1;
}

bool MacroClass::prescan() {
    pos_ = 0;
    for (;;) {
        next_token();
        const Token& t = tok();
        if (t.is_end()) break;
        if (t.is_type_keyword()) {
            putback();
            run_nested(make_declaration(*this, true));
            continue;
        }
        if (t.type == kTokIdentifier) {
            std::string name = t.text;
            std::string key = t.key;
            next_token();
            if (!tok().is('(')) {
                putback();
                continue;
            }
            std::size_t fpos = pos_;
            std::size_t p = pos_;
            while (char_at(p) != ')') {
                if (char_at(p) == '\0') return false;
                ++p;
            }
            ++p;
            int depth = 0;
            for (;;) {
                Token b = lexer_->skip_to_brace(p);
                if (b.is_end()) return false;
                p = b.end;
                depth += b.text[0] == '{' ? 1 : -1;
                if (depth <= 0) break;
            }
            pos_ = p;
            // The record, its index entry and the name twice: a file can hold millions.
            charge(name.size() + key.size() + 128);
            function_index_[key] = functions_.size();
            functions_.push_back({std::move(name), fpos, p});
            continue;
        }
        if (t.is_brace('{')) {
            std::size_t p = pos_;
            int depth = 1;
            while (depth > 0) {
                Token b = lexer_->skip_to_brace(p);
                if (b.is_end()) return false;
                p = b.end;
                depth += b.text[0] == '{' ? 1 : -1;
            }
            pos_ = p;
        }
    }
    pos_ = 0;
    return true;
}

void MacroClass::run_nested(std::unique_ptr<Node> node) {
    std::vector<std::unique_ptr<Node>> saved = std::move(stack_);
    stack_.clear();
    bool was_nested = nested_;
    nested_ = true;
    int nesting = nesting_;
    nesting_ = 0;
    push(std::move(node));
    long long steps = 0;
    long long budget = budget_;
    budget_ = 0;  // compiled code inside counts its steps as a built-in's
    while (!stack_.empty()) {
        if (stack_.back()->step(*this)) pop_node();
        ++steps;
        if (limits_.builtin_steps > 0 && steps > limits_.builtin_steps) error(kErrMemory);
        poll_stop(steps);
    }
    budget_ = budget;
    nesting_ = nesting;
    nested_ = was_nested;
    stack_ = std::move(saved);
}

int MacroClass::run_slice() {
    ++slice_count_;
    reporter_.cursor_busy();
    if (!loaded_) return second_input ? 0 : -1;
    if (failed_) return -2;
    if (stack_.empty()) {
        reporter_.cursor_normal();
        return 1;
    }
    waiting_ = false;
    budget_ = limits_.slice_steps;
    active_steps_ = 0;
    // Every box and dialog the slice raises lets the user stop the run.
    struct OfferStop {
        Reporter& r;
        bool was;
        ~OfferStop() { r.offer_macro_stop(was); }
    } offer{reporter_, reporter_.offer_macro_stop(true)};
    // A received program never takes the input the script queued for its own commands.
    struct HideScriptQueue {
        CommandInputQueue* q = nullptr;
        bool was = false;
        ~HideScriptQueue() {
            if (q) q->script_entries_hidden = was;
        }
    } hide;
    struct ForReceived {
        Reporter& r;
        bool was;
        ~ForReceived() { r.for_received = was; }
    } asking{reporter_, std::exchange(reporter_.for_received, reporter_.for_received || drawing_program_)};
    if (MacroWorld* w = host_->world(); drawing_program_ && w) {
        if (w->shell) {
            hide.q = &w->shell->input_queue;
            hide.was = std::exchange(hide.q->script_entries_hidden, true);
        }
        if (w->rollback) w->rollback->take_outside_changes();
    }
    // Compiled code takes its steps from the same budget as the nodes.
    auto count = [this] { last_slice_steps_ = limits_.slice_steps - budget_ + active_steps_; };
    try {
        for (;;) {
            if (stack_.back()->step(*this)) {
                pop_node();
                if (stack_.empty()) {
                    count();
                    reporter_.cursor_normal();
                    return 1;
                }
            }
            if (waiting_) break;
            if (budget_ > 0) --budget_;
            if (budget_ <= 0 && !overdrawn_step()) break;
        }
    } catch (const MacroError& e) {
        count();
        stop(e.code);
        return -2;
    } catch (const std::bad_alloc&) {
        count();
        stop(kErrMemory);
        return -2;
    } catch (const RunStopped&) {
        // told to stop inside a built-in's arguments: the run ends without a message
        count();
        host_->set_macro_running(false);
        clear_stack();
        nested_ = false;
        failed_ = true;
        throw;
    }
    count();
    return -1;
}

bool MacroClass::overdrawn_step() {
    // A fresh slice always makes its first step, however heavy.
    bool fresh = budget_ > 0 && budget_ == limits_.slice_steps;
    budget_ = 0;
    if (fresh) return true;
    if (builtin_depth_ == 0 && !nested_) return false;
    // A built-in is never cut: a user function inside its arguments runs on, as long as
    // it takes, until a time limit or a signal stops the session.
    ++active_steps_;
    if (limits_.builtin_steps > 0 && active_steps_ > limits_.builtin_steps) error(kErrMemory);
    poll_stop(active_steps_);
    return true;
}

void MacroClass::poll_stop(long long steps) {
    if ((steps & kClockCheckSteps) != 0) return;
    if ((steps & kStopCheckSteps) == 0) check_stop();
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch()).count();
    if (now < next_poll_ns_) return;
    next_poll_ns_ = now + kCancelPollNs;
    if (reporter_.cancel_requested()) error(kErrUserCancel);
}

const CompiledFunction* MacroClass::compile(std::size_t index) {
    if (!limits_.compile || index >= functions_.size()) return nullptr;
    if (compile_state_.size() < functions_.size()) {
        // a place for each of the file's functions, taken at the first call
        charge((functions_.size() - compile_state_.size()) * (sizeof(compiled_[0]) + sizeof(compile_state_[0])));
        compile_state_.resize(functions_.size(), 0);
        compiled_.resize(functions_.size());
    }
    if (compile_state_[index] == 0) {
        compile_state_[index] = 2;
        std::unique_ptr<CompiledFunction> fn = compile_function(*this, index);
        // The compiled form is kept for the rest of the run: a file of many functions
        // called once each holds far more in it than in its text.
        if (fn) charge(compiled_bytes(*fn));
        compiled_[index] = std::move(fn);
        if (compiled_[index]) compile_state_[index] = 1;
    }
    return compiled_[index].get();
}

InternFunc& MacroClass::inline_call(const BuiltinRow& row) {
    auto i = static_cast<std::size_t>(&row - &table_->row(0));
    if (inline_calls_.size() <= i) inline_calls_.resize(i + 1);
    if (!inline_calls_[i]) inline_calls_[i] = std::make_unique<InternFunc>(*this, row, InternFunc::InPlace{});
    return *inline_calls_[i];
}

void MacroClass::stop(int code) {
    try {
        report(code);
    } catch (const std::bad_alloc&) {
        // Out of memory even for the message's line: its nodes go first, then the bare message.
        clear_stack();
        try {
            reporter_.show_prompt(macro_error_message(code));
        } catch (const std::bad_alloc&) {
        }
    }
    clear_stack();
    nested_ = false;
    failed_ = true;
    error_code_ = code;
}

void MacroClass::report(int code) {
    host_->set_macro_running(false);
    if (code == kErrUserCancel) return;
    // Lines as an editor counts them: LF, CR LF and a lone CR each end one, and the
    // dropped first character is the file's first. (The file is read in place: it may be
    // as large as the budget allows.)
    const std::size_t size = text_.size() + 1;
    auto full = [&](std::size_t i) { return i == 0 ? first_char_ : text_[i - 1]; };
    std::size_t at = error_pos_ ? *error_pos_ : pos_;
    error_pos_.reset();
    std::size_t r = std::max<std::size_t>(at, 1);
    if (r >= size) r = size - 1;
    int line = 1;
    for (std::size_t i = 0; i < r; ++i) {
        if (full(i) == '\n' || (full(i) == '\r' && (i + 1 >= size || full(i + 1) != '\n'))) ++line;
    }
    std::size_t b = r;
    while (b > 1 && full(b - 1) != '\r' && full(b - 1) != '\n') --b;
    if (b < 1) b = 1;
    std::size_t e = r;
    while (e < size && full(e) != '\r' && full(e) != '\n' && full(e) != '\0') ++e;
    std::string src;
    constexpr std::size_t kShown = 4096;  // of a line that long, the prompt shows the start
    for (std::size_t i = b; i < e && src.size() < kShown; ++i)
        if (full(i) != '\t') src.push_back(full(i));
    std::string msg(macro_error_message(code));
    msg += " in line ";
    msg += std::to_string(line);
    error_text_ = msg;
    reporter_.show_prompt(msg);
    reporter_.show_prompt(src);
}

void MacroClass::error(int code) { throw MacroError{code}; }

void MacroClass::stop_for(std::string reason) {
    error_text_ = std::move(reason);
    throw MacroError{kErrUserCancel};
}

void MacroClass::next_token_slow() {
    try {
        const Token* before = tok_;
        tok_ = &lexer_->at(pos_, tok_);
        if (before->end == pos_) before->next = tok_;
    } catch (const LexError& e) {
        error_pos_ = e.pos;
        error(e.code);
    }
    pos_ = tok_->end;
}

const Token& MacroClass::peek() { return token_at(pos_); }

const Token& MacroClass::token_at(std::size_t p) {
    try {
        return lexer_->at(p, tok_);
    } catch (const LexError& e) {
        error_pos_ = e.pos;
        error(e.code);
    }
}

void MacroClass::push(std::unique_ptr<Node> node) {
    if (!node) error(kErrMemory);
    if (stack_.size() >= limits_.max_nodes) error(kErrMemory);
    if (node->nests) {
        if (nesting_ >= kFreeNesting) charge(kNestingBytes);
        ++nesting_;
    }
    stack_.push_back(std::move(node));
}

void MacroClass::wait() {
    // Inside a to-completion evaluation no input can ever arrive.
    if (nested_) error(kErrParameter);
    waiting_ = true;
}

// ---- variables ----

Variable* MacroClass::find_var(const std::string& key) {
    int sym = lexer_ ? lexer_->find_sym(key) : -1;
    if (sym >= 0 && static_cast<std::size_t>(sym) < local_by_sym_.size()) {
        const std::vector<std::size_t>& at = local_by_sym_[static_cast<std::size_t>(sym)];
        if (!at.empty() && at.back() >= frame_) return locals_[at.back()].get();
    }
    return globals_->find(key);
}

Variable* MacroClass::find_var(const Token& name) {
    int sym = name.sym;
    if (sym < 0) return find_var(name.key);
    auto k = static_cast<std::size_t>(sym);
    if (k < local_by_sym_.size()) {
        const std::vector<std::size_t>& at = local_by_sym_[k];
        // The newest record of the name; one below the frame belongs to a caller.
        if (!at.empty() && at.back() >= frame_) return locals_[at.back()].get();
    }
    if (k >= global_by_sym_.size()) global_by_sym_.resize(k + 1, nullptr);
    Variable*& g = global_by_sym_[k];
    if (!g) {
        g = globals_->find(name.key);
        if (!g) g = &no_global_;
    }
    return g == &no_global_ ? nullptr : g;
}

Variable* MacroClass::find_global(std::string_view name) { return globals_->find(macro_upper(name)); }

Value MacroClass::read_var(const std::string& key, long long index) { return read_var(find_var(key), index); }

void MacroClass::write_var(const std::string& key, long long index, const Value& value) {
    write_var(find_var(key), index, value);
}

Value MacroClass::read_var(const Variable* v, long long index) {
    if (!v) error(kErrNotVariable);
    if (index < 0 || index >= static_cast<long long>(v->elems.size())) error(kErrRange);
    Value r = v->elems[static_cast<std::size_t>(index)];
    r.type = v->type;
    return r;
}

void MacroClass::write_var(Variable* v, long long index, const Value& value) {
    if (!v) error(kErrNotVariable);
    if (index < 0 || index >= static_cast<long long>(v->elems.size())) error(kErrRange);
    store(v, static_cast<std::size_t>(index), value);
}

void MacroClass::store_widened(Variable* v, std::size_t i, const Value& value) {
    std::size_t more = v->elems.size() * sizeof(Value) - v->elems.bytes_held();
    charge(more);
    v->charged += more;
    v->elems.widen();
    v->elems.try_set(i, value);
}

char32_t macro_char_slow(double d) {
    if (!std::isfinite(d)) return '?';
    const double w = std::trunc(d);
    if (w >= 256.0 && w <= 0x10FFFF && !(w >= 0xD800 && w <= 0xDFFF)) return static_cast<char32_t>(w);
    double t = std::fmod(w, 256.0);
    if (t < 0) t += 256.0;
    return static_cast<unsigned char>(t);
}

void append_macro_char(std::string& out, char32_t code) {
    if (code < 0x80) out += static_cast<char>(code);
    else append_utf8(out, code < 256 ? cp1252_char(static_cast<unsigned char>(code)) : code);
}

std::string MacroClass::read_string(const std::string& key) { return read_string(find_var(key)); }

std::string MacroClass::read_string(const Variable* v) {
    std::string r;
    read_string(v, r);
    return r;
}

void MacroClass::read_string(const Variable* v, std::string& into) {
    std::size_t n = text_elements(v);
    const Elements& e = v->elems;
    into.clear();
    if (e.form() == Elements::kBytes) {
        const auto* b = e.bytes();
        for (std::size_t i = 0; i < n; ++i) append_macro_char(into, b[i]);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) append_macro_char(into, macro_code_of(e.num(i)));
}

void MacroClass::write_string(const std::string& key, std::string_view text) { write_string(find_var(key), text); }

void MacroClass::write_string(Variable* v, std::string_view text) {
    if (!v) error(kErrNotVariable);
    // One element per character, with room for the 0.
    auto char_at = [&text](std::size_t at, std::size_t& n) -> char32_t {
        n = 1;
        const auto b = static_cast<unsigned char>(text[at]);
        return b < 0x80 ? b : utf8_char_at(text, at, n);
    };
    std::size_t count = 0, n = 1;
    for (std::size_t at = 0; at < text.size(); at += n, ++count) char_at(at, n);
    if (count + 1 > v->elems.size()) error(kErrRange);
    std::size_t i = 0;
    for (std::size_t at = 0; at < text.size(); at += n) store_number(v, i++, macro_code_for(char_at(at, n)));
    store(v, i, Value{});
}

std::unique_ptr<Variable> MacroClass::fresh_local(std::size_t count, int type) {
    std::size_t cost = variable_cost(count, type);
    charge(cost);
    std::unique_ptr<Variable> v;
    if (spare_locals_.empty()) {
        v = std::make_unique<Variable>();
    } else {
        v = std::move(spare_locals_.back());
        spare_locals_.pop_back();
    }
    v->charged = cost;
    return v;
}

Variable* MacroClass::push_local(std::unique_ptr<Variable> v) {
    if (v->sym < 0 && lexer_) v->sym = lexer_->intern(v->key);
    if (v->sym >= 0) {
        auto k = static_cast<std::size_t>(v->sym);
        if (k >= local_by_sym_.size()) local_by_sym_.resize(k + 1);
        local_by_sym_[k].push_back(locals_.size());
    }
    locals_.push_back(std::move(v));
    return locals_.back().get();
}

Variable* MacroClass::declare_local(const std::string& name, const std::string& key, int type, std::size_t count) {
    return declare_local(name, key, -1, type, count);
}

Variable* MacroClass::declare_local(const std::string& name, const std::string& key, int sym, int type,
                                    std::size_t count) {
    std::unique_ptr<Variable> v = fresh_local(count, type);
    v->sym = sym >= 0 ? sym : (lexer_ ? lexer_->intern(key) : -1);
    v->name = name;
    v->key = key;
    v->type = type;
    v->elems.assign(count, type);
    return push_local(std::move(v));
}

Variable* MacroClass::declare_local(const Token& name, int type, std::size_t count) {
    return declare_local(name.text, name.key, name.sym, type, count);
}

void MacroClass::pop_locals_slow(std::size_t to) {
    // Calls come and go by the million: their records are kept for the next ones, but a
    // huge array is not.
    constexpr std::size_t kKeepElements = 64, kKeepRecords = 256;
    while (locals_.size() > to) {
        std::unique_ptr<Variable> v = std::move(locals_.back());
        locals_.pop_back();
        release(v->charged);
        if (v->sym >= 0 && static_cast<std::size_t>(v->sym) < local_by_sym_.size()) {
            std::vector<std::size_t>& at = local_by_sym_[static_cast<std::size_t>(v->sym)];
            if (!at.empty() && at.back() == locals_.size()) at.pop_back();
        }
        if (spare_locals_.size() < kKeepRecords && v->elems.capacity() <= kKeepElements) spare_locals_.push_back(std::move(v));
    }
}

Variable* MacroClass::declare_global(std::string name, std::string key, int type, std::size_t count) {
    global_by_sym_.clear();
    // Inside a nested run the outer run's globals serve; only missing ones are declared.
    if (globals_->outer())
        if (Variable* v = globals_->outer()->find(key)) return v;
    // With the name, its key, the scope's entry and the lexer's number for it.
    std::size_t cost = variable_cost(count, type) + 2 * key.size() + 128;
    charge(cost);
    Variable* v = globals_->declare(std::move(name), std::move(key), type, count);
    v->charged = cost;
    v->sym = lexer_ ? lexer_->intern(v->key) : -1;
    return v;
}

std::size_t MacroClass::check_size(double size, int type) {
    if (std::isnan(size)) error(kErrSyntax);
    double t = std::trunc(size);
    if (t < 0) error(kErrSyntax);
    // An array that could never fit stops here, before anything is allocated for it.
    double each = type == kTypeDouble ? sizeof(double) : type == kTypeChar ? 1.0 : static_cast<double>(sizeof(Value));
    if (t * each > static_cast<double>(limits_.memory_budget)) error(kErrMemory);
    std::size_t n = static_cast<std::size_t>(t);
    return n == 0 ? 1 : n;
}

const FunctionRecord* MacroClass::find_function(const std::string& key) const {
    auto it = function_index_.find(key);
    return it == function_index_.end() ? nullptr : &functions_[it->second];
}

void MacroClass::pass_over_statement() {
    next_token();
    const std::size_t first = tok_->begin;
    if (auto known = passed_over_.find(first); known != passed_over_.end()) {
        tok_ = &token_at(known->second);
        pos_ = tok_->end;
        return;
    }
    // Full, the cache keeps what it holds and learns no more.
    auto remember = [this](std::size_t from, std::size_t to) {
        if (passed_over_.size() < kPassedOverKept) passed_over_.try_emplace(from, to);
    };
    if (tok_->is_brace('{')) {
        // the '{' of each block still open, so that the blocks inside are known too (the
        // outermost kPassedOverKept of them: deeper ones are only counted)
        std::vector<std::size_t> open{first};
        std::size_t depth = 1;
        while (depth > 0) {
            next_token();
            if (tok_->is_end()) {
                for (std::size_t b : open) remember(b, tok_->start);
                return;
            }
            if (tok_->is_brace('{')) {
                if (++depth <= kPassedOverKept) open.push_back(tok_->begin);
            } else if (tok_->is_brace('}')) {
                if (depth-- <= kPassedOverKept) {
                    remember(open.back(), tok_->start);
                    open.pop_back();
                }
            }
        }
        return;
    }
    while (!tok_->is(';') && !tok_->is_end()) next_token();
    remember(first, tok_->start);
}

std::optional<std::vector<ListedFunction>> macro_list_function_texts(Reporter& reporter,
                                                                     const std::filesystem::path& file,
                                                                     std::string_view key, const BuiltinTable* table) {
    reporter.cursor_busy();
    std::optional<std::vector<ListedFunction>> result;
    std::optional<std::string> bytes = read_file(file, memory_budget().headroom());
    if (!bytes) {
        reporter.refuse("Error - File not found");
    } else {
        MacroHost quiet;
        MacroClass lister(reporter, &quiet, table);
        if (lister.load_text(std::move(*bytes), false)) {
            std::string k = macro_upper(key);
            std::vector<ListedFunction> names;
            const auto& fs = lister.functions();
            const std::string& text = lister.text();
            for (auto it = fs.rbegin(); it != fs.rend(); ++it) {
                if (macro_upper(it->name).find(k) == std::string::npos) continue;
                const std::size_t from = std::min(it->pos, text.size());
                const std::size_t to = std::clamp(it->end, from, text.size());
                names.push_back({it->name.substr(std::min(k.size(), it->name.size())), text.substr(from, to - from)});
            }
            result = std::move(names);
        }
    }
    reporter.cursor_normal();
    return result;
}

std::optional<std::vector<std::string>> macro_list_functions(Reporter& reporter, const std::filesystem::path& file,
                                                             std::string_view key, const BuiltinTable* table) {
    std::optional<std::vector<ListedFunction>> listed = macro_list_function_texts(reporter, file, key, table);
    if (!listed) return std::nullopt;
    std::vector<std::string> names;
    for (ListedFunction& f : *listed) names.push_back(std::move(f.name));
    return names;
}

}  // namespace kes
