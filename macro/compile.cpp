// Reading a function into its compact form. The reader walks the tokens exactly as the
// text interpreter does (the same look-ahead, put-backs and passes), so every position it
// records is the one the interpreter would stand at; whatever it cannot prove to behave
// the same compiled gives up the function, which then keeps running from its text.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "macro/builtins.h"
#include "macro/compiled.h"

namespace kes {

namespace {

struct GiveUp {};

constexpr std::size_t kMaxArguments = 31;
constexpr std::size_t kMaxParameters = 30;
// Functions longer than this (a drawing's main) run from their text: they run once.
constexpr long kMaxTokens = 40000;
constexpr std::size_t kMaxText = 256 * 1024;

bool is_addop(const Token& t) { return t.is('+') || t.is('-'); }
bool is_mulop(const Token& t) { return t.is('*') || t.is('/') || t.is('%'); }
bool is_relop(const Token& t) {
    return t.type == kTokDelimiter && !t.text.empty() && t.text[0] >= kOpLess && t.text[0] <= kOpOr;
}
bool is_keyword(const Token& t, int code) { return t.type == kTokKeyword && t.code == code; }
bool starts_expression(const Token& t) {
    return t.type == kTokNumber || t.type == kTokIdentifier || t.is('(') || t.is('-') || t.is('+');
}
// A character constant the passes over statements and for headers read alike.
bool plain_char(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) return false;
    switch (c) {
        case ';': case '{': case '}': case '(': case ')': case '[': case ']':
        case '"': case '\'': case '\\':
            return false;
        default:
            return true;
    }
}

class Compiler {
public:
    Compiler(MacroClass& m, std::size_t index, std::unordered_map<std::string, int>& slots, CompiledFunction& out)
        : m_(m), lexer_(*m.lexer()), index_(index), slot_of_(slots), f_(out) {}

    void run() {
        const FunctionRecord& rec = m_.functions()[index_];
        pos_ = rec.pos;
        parameters();
        next();
        if (!cur_.is_brace('{')) throw GiveUp{};
        Nest body(*this);
        block_items();
        emit(Ins::end);
    }

private:
    // One level of the text's nesting, counted as the interpreter counts it (an expression
    // or a statement body): text nested deeper runs from the text, which stops it.
    struct Nest {
        Compiler& c;
        explicit Nest(Compiler& owner) : c(owner) { need(++c.depth_ <= c.m_.limits().max_nesting); }
        ~Nest() { --c.depth_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
    };

    // ---- tokens, as the run reads them ----
    void next() {
        if (++tokens_ > kMaxTokens) throw GiveUp{};
        try {
            cur_ = lexer_.at(pos_, &m_.tok());
        } catch (const LexError&) {
            throw GiveUp{};
        }
        pos_ = cur_.end;
    }
    Token peek() {
        try {
            return lexer_.at(pos_, &m_.tok());
        } catch (const LexError&) {
            throw GiveUp{};
        }
    }
    void putback() { pos_ = cur_.start; }
    static void need(bool ok) {
        if (!ok) throw GiveUp{};
    }

    bool user_function(const Token& t) const { return m_.find_function(t.key) != nullptr; }
    bool callable(const Token& t) const { return t.builtin >= 0 || user_function(t); }
    bool could_be_variable(const Token& t) const {
        return slot_of_.count(t.key) || m_.globals().find(t.key) != nullptr;
    }
    int sym_of(const Token& t) { return t.sym >= 0 ? t.sym : lexer_.intern(t.key); }

    int slot(const Token& t) {
        auto it = slot_of_.find(t.key);
        if (it != slot_of_.end()) return it->second;
        int s = static_cast<int>(f_.locals.size());
        f_.locals.push_back({t.text, t.key, sym_of(t)});
        slot_of_[t.key] = s;
        return s;
    }
    VarRef ref(const Token& t) {
        VarRef r;
        auto it = slot_of_.find(t.key);
        if (it != slot_of_.end()) r.slot = it->second;
        r.global = m_.globals().find(t.key);
        return r;
    }

    int add(Expr e) {
        int n = 1, depth = 1;
        auto child = [&](int c) {
            if (c < 0) return;
            n += ex(c).nodes;
            depth = std::max(depth, ex(c).depth + 1);
        };
        if (e.operand_a()) child(e.a);
        if (e.operand_b()) child(e.b);
        if (e.op == ExprOp::builtin)
            for (const BuiltinArg& a : pending_args_) child(a.expr);
        // trees are evaluated by recursion: a deeper one runs from its text
        need(depth <= 200);
        e.nodes = std::min(n, 63);
        e.depth = depth;
        f_.exprs.push_back(std::move(e));
        return static_cast<int>(f_.exprs.size()) - 1;
    }
    Expr& ex(int i) { return f_.exprs[static_cast<std::size_t>(i)]; }
    int konst(double k) {
        Expr e;
        e.k = k;
        return add(e);
    }

    // ---- the function's head ----
    void parameters() {
        next();
        if (cur_.is(')')) return;
        for (;;) {
            need(cur_.is_type_keyword());
            int type = cur_.code;
            next();
            need(cur_.type == kTokIdentifier);
            need(f_.params.size() < kMaxParameters);
            f_.params.push_back({slot(cur_), type});
            next();
            if (cur_.is(')')) return;
            need(cur_.is(','));
            next();
        }
    }

    // ---- statements ----
    std::size_t here() const { return f_.code.size(); }
    std::size_t emit(Ins op, int a = -1, std::size_t pos = 0) {
        Instr i;
        i.op = op;
        i.a = a;
        i.pos = pos;
        f_.code.push_back(i);
        return f_.code.size() - 1;
    }
    void patch(std::size_t at) { f_.code[at].a = static_cast<int>(here()); }

    // A tree counts one step for each operand it evaluates.
    int nodes(int i) { return i < 0 ? 0 : ex(i).nodes; }
    void weigh(std::size_t at, int tree) { f_.code[at].weight = static_cast<std::uint16_t>(1 + nodes(tree)); }

    // After '{': the items up to and including the matching '}'.
    void block_items() {
        for (;;) {
            next();
            if (cur_.type == kTokIdentifier) {
                expression_statement();
                continue;
            }
            if (cur_.type == kTokBrace) {
                // a '{' inside a block does not open one of its own: the first '}' would end both
                need(cur_.text[0] == '}');
                return;
            }
            if (cur_.type == kTokKeyword) {
                if (keyword_statement(true)) continue;
                if (is_keyword(cur_, kKwElse)) {
                    pass_over();
                    continue;
                }
                putback();
                declaration();
                continue;
            }
            need(cur_.is(';'));
        }
    }

    // A body of if, else, while, for or do, read as the text runs one: its statements up to
    // the token that ends it, so that a control statement as a body runs on into what
    // follows it. A loop leaves its body where passing over it ends, as the text does on
    // the way out; the other bodies must end where passing over them ends too (so both ways
    // through the text meet again).
    void body(bool loop, bool in_block) {
        Nest nest(*this);
        std::size_t start = pos_;
        std::vector<std::size_t> ends;  // the branches whose else part ends the body
        bool nested = false;
        for (;;) {
            next();
            if (cur_.type == kTokKeyword && (cur_.code == kKwIf || cur_.code == kKwWhile || cur_.code == kKwDo ||
                                             cur_.code == kKwFor)) {
                // Outside a loop such a body ends with the statement only where the
                // statements after it run the same within the body as after it.
                need(loop || (!nested && in_block));
                int code = cur_.code;
                keyword_statement(!loop, loop ? &ends : nullptr);
                nested = true;
                if (code == kKwDo || !loop) break;  // a do has read the ';' that ends a body
                continue;
            }
            if (nested && cur_.is_brace('}')) {
                need(loop);
                break;
            }
            if (nested && is_keyword(cur_, kKwElse)) {
                pass_over();
                break;
            }
            need(!is_keyword(cur_, kKwElse));
            if (cur_.type == kTokIdentifier) {
                expression_statement();
            } else if (cur_.is_brace('{')) {
                block_items();
            } else if (is_keyword(cur_, kKwReturn)) {
                return_statement();
                next();
                need(cur_.is(';'));
            } else if (cur_.is_type_keyword()) {
                putback();
                declaration();
            } else {
                need(cur_.is(';'));
            }
            break;
        }
        for (std::size_t j : ends) patch(j);
        if (nested && !loop) {
            const Token& after = peek();
            bool ends_block = after.type == kTokIdentifier || after.is(';') || after.is_end() ||
                              is_keyword(after, kKwElse) || after.is_type_keyword();
            if (!ends_block && after.is_brace('}')) {
                // The text's run takes that brace as the end of this body and every
                // enclosing block reads one brace further; where nothing but closing braces
                // follow to the end of the text (the function's among them), each loop still
                // goes round and every other block still ends where it would.
                const std::size_t p = pos_;
                const Token was = cur_;
                next();
                while (cur_.is_brace('}')) next();
                ends_block = cur_.is_end();
                pos_ = p;
                cur_ = was;
            }
            need(ends_block);
        }
        std::size_t end = pos_;
        Token keep = cur_;
        pos_ = start;
        pass_over();
        if (loop) return;
        need(pos_ == end);
        cur_ = keep;
    }

    void pass_over() {
        next();
        if (cur_.is_brace('{')) {
            int depth = 1;
            while (depth > 0) {
                next();
                if (cur_.is_end()) return;
                if (cur_.is_brace('{')) ++depth;
                else if (cur_.is_brace('}')) --depth;
            }
            return;
        }
        while (!cur_.is(';') && !cur_.is_end()) next();
    }

    void expression_statement() {
        int e = whole(true);
        statement_value(e);
        next();
        need(cur_.is(';'));
    }

    // if, while, do, for, return; false for any other keyword. Inside a loop's body (not a
    // block) a branch that has run ends the body where an else part follows it: `ends`
    // gathers those jumps.
    bool keyword_statement(bool in_block, std::vector<std::size_t>* ends = nullptr) {
        switch (cur_.code) {
            case kKwIf: if_statement(in_block, ends); return true;
            case kKwWhile: while_statement(in_block); return true;
            case kKwDo: do_statement(in_block); return true;
            case kKwFor: for_statement(in_block); return true;
            case kKwReturn:
                return_statement();
                next();
                need(cur_.is(';') && in_block);
                return true;
            default:
                return false;
        }
    }

    void if_statement(bool in_block, std::vector<std::size_t>* ends) {
        int c = whole(false);
        std::size_t jf = jump_false(c);
        body(false, in_block);
        next();
        if (is_keyword(cur_, kKwElse)) {
            std::size_t jump = emit(Ins::jump);
            patch(jf);
            body(false, in_block);
            if (ends) ends->push_back(jump);
            else patch(jump);
        } else {
            putback();
            patch(jf);
        }
    }

    // Loops test at the bottom: one jump less on every pass.
    void while_statement(bool in_block) {
        int c = whole(false);
        std::size_t enter = emit(Ins::jump);
        std::size_t top = here();
        body(true, in_block);
        patch(enter);
        jump_true(c, top);
    }

    void do_statement(bool in_block) {
        std::size_t top = here();
        body(false, in_block);
        next();
        need(is_keyword(cur_, kKwWhile));
        int c = whole(false);
        jump_true(c, top);
        next();
        need(cur_.is(';'));
    }

    void for_statement(bool in_block) {
        next();
        need(cur_.is('('));
        int init = whole(false);
        if (!ex(init).empty) statement_value(init);
        next();
        need(cur_.is(';'));
        int c = whole(false);
        next();
        need(cur_.is(';'));
        std::size_t incr_pos = pos_;
        int depth = 1;
        for (;;) {
            next();
            need(!cur_.is_end());
            if (cur_.is('(')) ++depth;
            else if (cur_.is(')') && --depth == 0) break;
        }
        std::size_t close = cur_.begin;
        std::size_t enter = emit(Ins::jump);
        std::size_t top = here();
        body(true, in_block);
        std::size_t after = pos_;
        Token keep = cur_;
        pos_ = incr_pos;
        if (!peek().is(')')) {
            int incr = whole(false);
            statement_value(incr);
            next();
            need(cur_.is(')') && cur_.begin == close);
        } else {
            need(peek().begin == close);
        }
        patch(enter);
        jump_true(c, top);
        pos_ = after;
        cur_ = keep;
    }

    void return_statement() {
        int e = whole(false);
        if (ex(e).pure) {
            weigh(emit(Ins::ret_tree, e), e);
        } else {
            code_of(e);
            emit(Ins::ret);
        }
    }

    // After a put back: the type keyword, declarators, ';'.
    void declaration() {
        next();
        int type = cur_.code;
        for (;;) {
            next();
            need(cur_.type == kTokIdentifier);
            Token name = cur_;
            next();
            int size = -1;
            bool on_stack = false;
            std::size_t size_pos = 0;
            if (cur_.is('[')) {
                size = whole(false);
                next();
                need(cur_.is(']'));
                size_pos = pos_;
                if (!ex(size).pure) {
                    code_of(size);
                    on_stack = true;
                }
                next();
            }
            Instr d;
            d.op = Ins::declare;
            d.sub = static_cast<char>(type);
            d.a = on_stack ? -1 : size;
            d.b = on_stack ? 1 : 0;
            d.var.slot = first_pass_ ? slot(name) : slot_of_.at(name.key);
            d.pos = pos_;
            d.pos2 = size_pos;
            d.weight = static_cast<std::uint16_t>(1 + nodes(d.a));
            f_.code.push_back(d);
            if (cur_.is(',')) continue;
            need(cur_.is(';'));
            return;
        }
    }

    // ---- expressions ----

    // A whole expression (a lone ';' is the null value); as the interpreter leaves it: the
    // token that ended it put back.
    int whole(bool first_current) {
        if (!first_current) next();
        need(!cur_.is_end());
        int e;
        if (cur_.is(';')) {
            e = konst(0.0);
            ex(e).empty = true;
        } else {
            e = eval0();
        }
        putback();
        return e;
    }

    int eval0() {
        Nest nest(*this);
        // A plain name takes the assignment's way whether or not it is visible: an
        // invisible one stops the run at the name either way.
        if (cur_.type == kTokIdentifier && !callable(cur_)) {
            Token name = cur_;
            VarRef v = ref(name);
            std::size_t name_pos = pos_;
            int index = -1;
            std::size_t index_pos = 0;
            if (peek().is('[')) index = array_element(index_pos);
            if (peek().is('=')) {
                next();
                next();
                int value = eval0();
                return element(ExprOp::assign, v, index, value, false, name_pos, index_pos);
            }
            // the operand is the element just read: the name stays current
            int left = element(ExprOp::read, v, index, -1, false, name_pos, index_pos);
            next_after_operand();
            if (is_mulop(cur_) || is_addop(cur_)) left = arith(2, -1, left);
            return relational(left);
        }
        need(!(cur_.type == kTokIdentifier && could_be_variable(cur_)));
        return relational(sum_operand(-1, false));
    }

    int relational(int left) {
        if (!is_relop(cur_)) return left;
        char op = cur_.text[0];
        next();
        std::size_t ip = 0;
        int index = index_ahead(ip);
        int right = sum_operand(index, true, ip);
        return binary(ExprOp::rel, op, left, right);
    }

    // A read of a variable's element, or an assignment to it (`value`).
    int element(ExprOp op, const VarRef& v, int index, int value, bool late, std::size_t pos, std::size_t index_pos) {
        Expr e;
        e.op = op;
        e.var = v;
        e.a = index;
        e.b = value;
        e.late = late;
        e.pos = pos;
        e.index_pos = index_pos;
        e.pure = (index < 0 || ex(index).pure) && (value < 0 || ex(value).pure);
        return add(std::move(e));
    }

    int binary(ExprOp op, char sub, int a, int b) {
        Expr e;
        e.op = op;
        e.sub = sub;
        e.a = a;
        e.b = b;
        e.pos = pos_;
        e.pure = ex(a).pure && ex(b).pure;
        return add(std::move(e));
    }

    // '[' expression ']' after the current name; the name stays current.
    int array_element(std::size_t& index_pos) {
        Token name = cur_;
        next();
        next();
        int e = eval0();
        need(cur_.is(']'));
        index_pos = pos_;
        cur_ = name;
        return e;
    }

    // Before a right operand: a name with an index.
    int index_ahead(std::size_t& index_pos) {
        if (cur_.type == kTokIdentifier && peek().is('[')) {
            need(!callable(cur_));
            return array_element(index_pos);
        }
        return -1;
    }

    int sum_operand(int index, bool late, std::size_t index_pos = 0) {
        int x = unary_inline(index, late, index_pos);
        if (x >= 0) {
            if (!is_mulop(cur_) && !is_addop(cur_)) return x;
            return arith(2, -1, x);
        }
        return arith(2, index, -1, late, index_pos);
    }

    // The additive (2) or multiplicative (3) level; `left`: the first operand when done.
    int arith(int level, int index, int left, bool late = false, std::size_t index_pos = 0) {
        bool left_done = left >= 0;
        if (!left_done) left = operand(level, index, late, index_pos);
        else if (level == 2 && is_mulop(cur_)) left = arith(3, -1, left);
        for (;;) {
            if (!(level == 3 ? is_mulop(cur_) : is_addop(cur_))) return left;
            char op = cur_.text[0];
            next();
            std::size_t ip = 0;
            int ri = index_ahead(ip);
            int right = operand(level, ri, true, ip);
            left = binary(ExprOp::arith, op, left, right);
        }
    }

    int operand(int level, int index, bool late, std::size_t index_pos) {
        int x = unary_inline(index, late, index_pos);
        if (level == 3) return x >= 0 ? x : eval4(index, late, index_pos);
        if (x >= 0) return is_mulop(cur_) ? arith(3, -1, x) : x;
        return arith(3, index, -1, late, index_pos);
    }

    bool simple_start(const Token& t) const {
        if (t.type == kTokNumber) return true;
        if (t.type == kTokIdentifier) return !callable(t);
        return t.is('\'');
    }

    int unary_inline(int index, bool late, std::size_t index_pos) {
        if (simple_start(cur_)) return read_simple(index, late, index_pos);
        if (cur_.is('+') || cur_.is('-') || cur_.is('!')) {
            if (simple_start(peek())) {
                char op = cur_.text[0];
                next();
                int x = read_simple(-1, late, 0);
                return unary(op, x);
            }
        }
        return -1;
    }

    int unary(char op, int x) {
        if (op != '-' && op != '!') return x;
        Expr e;
        e.op = ExprOp::unary;
        e.sub = op;
        e.a = x;
        e.pos = pos_;
        e.pure = ex(x).pure;
        return add(std::move(e));
    }

    int read_simple(int index, bool late, std::size_t index_pos) {
        int x;
        if (cur_.type == kTokNumber) {
            x = konst(cur_.number);
        } else if (cur_.type == kTokIdentifier) {
            x = element(ExprOp::read, ref(cur_), index, -1, late, pos_, index_pos);
        } else {
            char c = m_.char_at(pos_);
            need(m_.char_at(pos_ + 1) == '\'' && plain_char(c));
            pos_ += 2;
            x = konst(static_cast<unsigned char>(c));
        }
        next_after_operand();
        return x;
    }

    void next_after_operand() {
        next();
        need(!cur_.is('['));
    }

    int eval4(int index, bool late, std::size_t index_pos) {
        int x = unary_inline(index, late, index_pos);
        if (x >= 0) return x;
        char op = 0;
        if (cur_.is('+') || cur_.is('-') || cur_.is('!')) {
            op = cur_.text[0];
            next();
        }
        if (cur_.is('(')) {
            next();
            x = eval0();
            need(cur_.is(')'));
            next_after_operand();
        } else {
            x = atom(index, late, index_pos);
        }
        return unary(op, x);
    }

    int atom(int index, bool late, std::size_t index_pos) {
        if (cur_.type == kTokIdentifier && cur_.builtin >= 0) {
            need(index < 0);
            int b = builtin_call();
            next_after_operand();
            return b;
        }
        if (cur_.type == kTokIdentifier && user_function(cur_)) {
            need(index < 0);
            int c = user_call();
            next_after_operand();
            return c;
        }
        need(simple_start(cur_));
        return read_simple(index, late, index_pos);
    }

    int user_call() {
        Expr e;
        e.op = ExprOp::call;
        auto it = m_.find_function(cur_.key);
        e.fn = static_cast<int>(it - m_.functions().data());
        e.pure = false;
        next();
        need(cur_.is('('));
        next();
        std::vector<int> args;
        if (!cur_.is(')')) {
            for (;;) {
                args.push_back(whole(true));
                need(args.size() <= kMaxArguments);
                next();
                if (cur_.is(',')) {
                    next();
                    continue;
                }
                need(cur_.is(')'));
                break;
            }
        }
        e.first = static_cast<int>(f_.call_args.size());
        e.count = static_cast<int>(args.size());
        f_.call_args.insert(f_.call_args.end(), args.begin(), args.end());
        e.close = pos_;
        return add(std::move(e));
    }

    int builtin_call() {
        const BuiltinRow& row = m_.builtins().row(cur_.builtin);
        switch (row.form) {
            case BuiltinForm::strcpy_: return strcpy_call(false);
            case BuiltinForm::get_string: return strcpy_call(true);
            case BuiltinForm::fixed:
            case BuiltinForm::strcmp_: return fixed_call(row);
            default: return escape_call(row);
        }
    }

    // strcpy(dest, source) and get_string(dest), read as their handlers read them.
    int strcpy_call(bool register_only) {
        Expr e;
        e.op = register_only ? ExprOp::get_string : ExprOp::strcpy_;
        next();
        need(cur_.is('('));
        next();
        need(cur_.type == kTokIdentifier);
        e.var = ref(cur_);
        next();
        if (!register_only) {
            need(cur_.is(','));
            next();
            if (cur_.type == kTokString) {
                e.text = cur_.text;
            } else {
                need(cur_.type == kTokIdentifier);
                e.src = ref(cur_);
                e.b = 1;
                e.index_pos = pos_;
            }
            next();
        }
        need(cur_.is(')'));
        e.pos = pos_;
        return add(std::move(e));
    }

    int fixed_call(const BuiltinRow& row) {
        Expr e;
        e.op = ExprOp::builtin;
        e.row = &row;
        bool pure = true, texts = false;
        std::vector<BuiltinArg> args;
        for (std::uint16_t flags : row.flags) {
            need((flags & kArgOptional) != kArgOptional && !(flags & kArgMayEnd));
            next();
            if (flags & kArgOpens) {
                need(cur_.is('('));
                next();
                if (flags == kArgNone) {
                    need(cur_.is(')'));
                    args.emplace_back();
                    args.back().pos = pos_;
                    continue;
                }
            }
            BuiltinArg a;
            if (cur_.type & flags & 0x03FF) {
                a.text = true;
                a.literal = cur_.text;
                texts = true;
                next();
            } else if ((flags & kArgNumber) && starts_expression(cur_)) {
                a.expr = whole(true);
                pure = pure && ex(a.expr).pure;
                next();
            } else {
                need((flags & kArgText) && cur_.type == kTokIdentifier && !callable(cur_));
                a.text = true;
                a.from_var = true;
                a.var = ref(cur_);
                a.pos = pos_;
                texts = true;
                next();
            }
            if (flags & kArgCloses) need(cur_.is(')'));
            else need(cur_.is(','));
            args.push_back(std::move(a));
        }
        // number arguments that can stop go on the stack; texts are then read in between
        need(pure || !texts);
        e.count = static_cast<int>(args.size());
        e.pure = pure;
        e.compares = pure && row.form == BuiltinForm::strcmp_;
        e.pos = pos_;
        pending_args_ = args;
        e.first = static_cast<int>(f_.args.size());  // after any inner call's arguments
        int r = add(std::move(e));
        pending_args_.clear();
        f_.args.insert(f_.args.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
        return r;
    }

    // Any other built-in runs from its text; its list ends at the matching ')'.
    int escape_call(const BuiltinRow& row) {
        Expr e;
        e.op = ExprOp::escape;
        e.row = &row;
        e.pure = false;
        e.name_start = cur_.start;
        next();
        need(cur_.is('('));
        int depth = 1;
        // The arguments nest as text, from here: each bracket and each assignment may
        // open a level of their own.
        int open = 0, assignments = 0;
        for (;;) {
            next();
            need(!cur_.is_end());
            if (cur_.is('(') || cur_.is('[')) ++open;
            else if (cur_.is(')') || cur_.is(']')) --open;
            else if (cur_.is('=')) ++assignments;
            need(depth_ + 1 + open + assignments <= m_.limits().max_nesting);
            if (cur_.is('\'')) {
                // a character constant is read raw by the built-in's expressions
                need(plain_char(m_.char_at(pos_)) && m_.char_at(pos_ + 1) == '\'');
            }
            if (cur_.is('(')) ++depth;
            else if (cur_.is(')') && --depth == 0) break;
        }
        e.close = cur_.begin;
        return add(std::move(e));
    }

    // ---- emitting ----
    std::size_t jump_false(int cond) {
        if (ex(cond).pure) {
            std::size_t at = emit(Ins::jump_false_tree);
            f_.code[at].b = cond;
            weigh(at, cond);
            return at;
        }
        code_of(cond);
        return emit(Ins::jump_false);
    }

    void jump_true(int cond, std::size_t to) {
        if (ex(cond).pure) {
            std::size_t at = emit(Ins::jump_true_tree, static_cast<int>(to));
            f_.code[at].b = cond;
            weigh(at, cond);
            return;
        }
        code_of(cond);
        emit(Ins::jump_true, static_cast<int>(to));
    }

    void statement_value(int e) {
        if (ex(e).pure) {
            weigh(emit(Ins::tree_pop, e), e);
            return;
        }
        code_of(e);
        if (f_.code.back().op == Ins::store) f_.code.back().op = Ins::store_pop;
        else emit(Ins::pop);
    }

    // Code that leaves the value of `e` on the stack.
    void code_of(int i) {
        Expr& e = ex(i);
        if (e.pure) {
            weigh(emit(Ins::tree, i), i);
            return;
        }
        Instr in;
        in.pos = e.pos;
        in.var = e.var;
        in.sub = e.sub;
        switch (e.op) {
            case ExprOp::read:
                if (!e.late && (e.var.slot >= 0 || !e.var.global)) {
                    in.op = Ins::check_var;
                    f_.code.push_back(in);
                }
                code_of(e.a);
                emit(Ins::to_index, -1, ex(i).index_pos);
                in.op = Ins::read_index;
                f_.code.push_back(in);
                return;
            case ExprOp::unary:
                code_of(e.a);
                in.op = Ins::unary;
                f_.code.push_back(in);
                return;
            case ExprOp::arith:
            case ExprOp::rel: {
                int a = e.a, b = e.b;
                code_of(a);
                code_of(b);
                in.op = ex(i).op == ExprOp::arith ? Ins::arith : Ins::rel;
                f_.code.push_back(in);
                return;
            }
            case ExprOp::assign: {
                if (e.var.slot >= 0 || !e.var.global) {
                    in.op = Ins::check_var;
                    f_.code.push_back(in);
                }
                int index = e.a, value = e.b;
                std::size_t index_pos = e.index_pos;
                if (index >= 0) {
                    code_of(index);
                    emit(Ins::to_index, -1, index_pos);
                }
                code_of(value);
                in.op = index >= 0 ? Ins::store_index : Ins::store;
                f_.code.push_back(in);
                return;
            }
            case ExprOp::call: {
                int first = e.first, count = e.count;
                for (int k = 0; k < count; ++k) code_of(f_.call_args[static_cast<std::size_t>(first + k)]);
                in.op = Ins::call;
                in.a = ex(i).fn;
                in.b = count;
                in.pos = ex(i).close;
                f_.code.push_back(in);
                return;
            }
            case ExprOp::builtin: {
                emit(Ins::enter_builtin);
                int first = e.first, count = e.count;
                for (int k = 0; k < count; ++k) {
                    int a = f_.args[static_cast<std::size_t>(first + k)].expr;
                    if (a >= 0) code_of(a);
                }
                emit(Ins::builtin, i);
                return;
            }
            case ExprOp::escape:
                emit(Ins::escape, i);
                return;
            default:
                throw GiveUp{};
        }
    }

public:
    bool first_pass_ = true;

private:
    MacroClass& m_;
    Lexer& lexer_;
    std::size_t index_;
    std::unordered_map<std::string, int>& slot_of_;
    CompiledFunction& f_;
    Token cur_;
    std::size_t pos_ = 0;
    long tokens_ = 0;
    int depth_ = 0;
    std::vector<BuiltinArg> pending_args_;
};

}  // namespace

std::unique_ptr<CompiledFunction> compile_function(MacroClass& m, std::size_t index) {
    if (!m.lexer() || index >= m.functions().size()) return nullptr;
    // A drawing's main runs once: reading it twice more would only cost time and memory.
    const FunctionRecord& rec = m.functions()[index];
    if (rec.end > rec.pos && rec.end - rec.pos > kMaxText) return nullptr;
    // Two passes: the first finds every name the function declares, so that a use before
    // the declaration (in a loop) already knows the name may be a local.
    std::unordered_map<std::string, int> slots;
    auto f = std::make_unique<CompiledFunction>();
    try {
        Compiler first(m, index, slots, *f);
        first.run();
        std::vector<LocalName> locals = std::move(f->locals);
        f = std::make_unique<CompiledFunction>();
        f->locals = std::move(locals);
        slots.clear();
        for (std::size_t i = 0; i < f->locals.size(); ++i) slots[f->locals[i].key] = static_cast<int>(i);
        Compiler second(m, index, slots, *f);
        second.first_pass_ = false;
        second.run();
        link_compiled(*f);
        f->own_locals = true;
        for (const Expr& e : f->exprs)
            if (e.op == ExprOp::escape) f->own_locals = false;
    } catch (const GiveUp&) {
        return nullptr;
    } catch (const MacroError&) {
        return nullptr;
    }
    return f;
}

namespace {

// What the allocator adds to each block it hands out.
constexpr std::size_t kBlockOverhead = 16;

template <class T>
std::size_t held(const std::vector<T>& v) {
    return v.capacity() == 0 ? 0 : v.capacity() * sizeof(T) + kBlockOverhead;
}
// A short text lives inside the string itself; only a longer one has a block of its own.
std::size_t held(const std::string& s) {
    const char* d = s.data();
    const char* self = reinterpret_cast<const char*>(&s);
    if (d >= self && d < self + sizeof(s)) return 0;
    return s.capacity() + 1 + kBlockOverhead;
}

}  // namespace

std::size_t compiled_bytes(const CompiledFunction& fn) {
    std::size_t n = sizeof(CompiledFunction) + kBlockOverhead;
    n += held(fn.code) + held(fn.exprs) + held(fn.args) + held(fn.call_args) + held(fn.runs) + held(fn.locals) +
         held(fn.params);
    for (const Expr& e : fn.exprs) n += held(e.text);
    for (const BuiltinArg& a : fn.args) n += held(a.literal);
    for (const LocalName& l : fn.locals) n += held(l.name) + held(l.key);
    return n;
}

}  // namespace kes
