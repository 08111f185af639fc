// Expression nodes, one per precedence level. Operands that need no node of their own
// (numbers, character constants, plain variables) are evaluated in place, so a node is
// pushed only where an expression can stop in the middle: parentheses, indexes,
// built-in and user-function calls.
#include <cmath>
#include <limits>

#include "macro/builtins.h"
#include "macro/nodes.h"

namespace kes {

namespace {

bool is_addop(const Token& t) { return t.is('+') || t.is('-'); }
bool is_mulop(const Token& t) { return t.is('*') || t.is('/') || t.is('%'); }
bool is_relop(const Token& t) {
    return t.type == kTokDelimiter && !t.text.empty() && t.text[0] >= kOpLess && t.text[0] <= kOpOr;
}

double num(MacroClass& m, const Value& v) {
    if (v.is_ref()) m.error(kErrParameter);  // arithmetic on a reference
    return v.num;
}

void set_number(Value* target, double v) {
    target->num = v;
    target->kind = RefKind::none;
    target->ref = nullptr;
}

// A number, a character constant or a plain variable.
bool simple_start(MacroClass& m, const Token& t) {
    if (t.type == kTokNumber) return true;
    if (t.type == kTokIdentifier) return t.builtin < 0 && !m.is_user_function(t);
    return t.is('\'');
}

// An operand complete in itself is never followed by an index.
void next_after_operand(MacroClass& m) {
    m.next_token();
    if (m.tok().is('[')) m.error(kErrSyntax);
}

void read_simple(MacroClass& m, Value* target, long long index) {
    const Token& t = m.tok();
    if (t.type == kTokNumber) {
        set_number(target, t.number);
    } else if (t.type == kTokIdentifier) {
        *target = m.read_var(m.find_var(t), index);
    } else {
        // a character constant: the character after the quote, then a quote; its value is
        // the code a char element holds for it (ä is 228)
        std::size_t p = m.pos();
        char c = m.char_at(p);
        std::size_t n = 1;
        const char32_t code = static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c)
                                                                   : utf8_char_at(m.text(), p, n);
        if (c == '\0' || m.char_at(p + n) != '\'') m.error(kErrClosingQuote);
        m.set_pos(p + n + 1);
        set_number(target, macro_code_for(code));
    }
    next_after_operand(m);
}


// The unary level in place, when its operand is simple.
bool unary_inline(MacroClass& m, Value* target, long long index) {
    const Token& t = m.tok();
    if (simple_start(m, t)) {
        read_simple(m, target, index);
        return true;
    }
    if (t.is('+') || t.is('-') || t.is('!')) {
        if (simple_start(m, m.peek())) {
            char op = t.text[0];
            m.next_token();
            read_simple(m, target, 0);
            apply_unary(m, op, target);
            return true;
        }
    }
    return false;
}

}  // namespace

void apply_unary(MacroClass& m, char op, Value* target) {
    if (op == '-') set_number(target, -num(m, *target));
    else if (op == '!') set_number(target, target->truth() ? 0.0 : 1.0);
}

long long macro_index(MacroClass& m, double value, const void* ref) {
    if (ref || std::isnan(value)) m.error(kErrSyntax);
    double t = std::trunc(value);
    if (t < 0) m.error(kErrSyntax);
    return t > 1e15 ? std::numeric_limits<long long>::max() : static_cast<long long>(t);
}

void combine_arith(MacroClass& m, char op, Value* target, const Value& right) {
    double a = num(m, *target), b = num(m, right);
    double r = 0;
    switch (op) {
        case '+': r = a + b; break;
        case '-': r = a - b; break;
        case '*': r = a * b; break;
        case '/':
            if (b == 0.0) m.error(kErrRange);
            r = a / b;
            break;
        default:  // '%', the sign follows a
            if (b == 0.0) m.error(kErrRange);
            r = a - b * std::trunc(a / b);
            break;
    }
    set_number(target, r);
}

void combine_rel(MacroClass& m, char op, Value* target, const Value& right) {
    const Value& a = *target;
    bool r = false;
    switch (op) {
        case kOpLess: r = num(m, a) < num(m, right); break;
        case kOpLessEq: r = num(m, a) <= num(m, right); break;
        case kOpGreater: r = num(m, a) > num(m, right); break;
        case kOpGreaterEq: r = num(m, a) >= num(m, right); break;
        case kOpEq:
        case kOpNotEq: {
            // references compare by identity, address and stamp; a number 0 stands for no
            // reference
            bool eq = (a.is_ref() || right.is_ref()) ? a.ref == right.ref && a.num == right.num : a.num == right.num;
            r = op == kOpEq ? eq : !eq;
            break;
        }
        case kOpAnd: r = a.truth() && right.truth(); break;
        default: r = a.truth() || right.truth(); break;
    }
    set_number(target, r ? 1.0 : 0.0);
}

namespace {

std::unique_ptr<Node> make_eval0(MacroClass& m, Value* target, bool whole, bool read_first);
std::unique_ptr<Node> make_eval2(MacroClass& m, Value* target, long long index, bool left_done);
std::unique_ptr<Node> make_eval3(MacroClass& m, Value* target, long long index, bool left_done);

// An optional index after the current identifier: '[' expression ']'. Leaves the
// identifier current and the position after the ']'.
class ArrayElement : public Node {
public:
    explicit ArrayElement(long long* out) : out_(out) {}
    bool step(MacroClass& m) override {
        if (counter++ == 0) {
            kept_ = m.tok().start;
            m.next_token();  // '['
            m.next_token();
            m.push(make_eval0(m, &value_, false, false));
            return false;
        }
        if (!m.tok().is(']')) m.error(kErrSyntax);
        *out_ = macro_index(m, value_.num, value_.ref);
        m.set_tok(m.token_at(kept_));
        return true;
    }

private:
    long long* out_;
    std::size_t kept_ = 0;  // the name's position: tokens are not kept while the index runs
    Value value_;
};

// Pushes the index reader when the current token is a name with '[' after it.
bool index_ahead(MacroClass& m, long long* index) {
    *index = 0;
    if (m.tok().type == kTokIdentifier && m.peek().is('[')) {
        m.push(m.make<ArrayElement>(index));
        return true;
    }
    return false;
}

// A built-in call, a user-function call, or an operand that is no value.
class Atom : public Node {
public:
    Atom(Value* target, long long index) : target_(target), index_(index) {}
    bool step(MacroClass& m) override {
        if (counter++ == 1) {
            next_after_operand(m);
            return true;
        }
        const Token& t = m.tok();
        if (t.type == kTokIdentifier) {
            if (t.builtin >= 0) {
                const BuiltinRow& row = m.builtins().row(t.builtin);
                if (!row.bound()) m.error(kErrNotAvailable);
                m.push(m.make<InternFunc>(m, row, target_));
                return false;
            }
            if (m.is_user_function(t)) {
                m.push(make_call(m, t.key, target_));
                return false;
            }
        }
        if (simple_start(m, t)) {
            read_simple(m, target_, index_);
            return true;
        }
        if (t.type == kTokDelimiter) {
            // an empty operand before ')' (an empty increment of a for) has no value
            if (t.is(')')) return true;
            m.error(kErrNoExpression);
        }
        m.error(kErrSyntax);
    }

private:
    Value* target_;
    long long index_;
};

// The unary and parenthesis levels.
class Eval4 : public Node {
public:
    Eval4(Value* target, long long index) : target_(target), index_(index) {}
    bool step(MacroClass& m) override {
        switch (stage_) {
            case 0: {
                if (unary_inline(m, target_, index_)) return true;
                const Token& t = m.tok();
                if (t.is('+') || t.is('-') || t.is('!')) {
                    op_ = t.text[0];
                    m.next_token();
                }
                if (m.tok().is('(')) {
                    m.next_token();
                    m.push(make_eval0(m, target_, false, false));
                    stage_ = 1;
                    return false;
                }
                m.push(m.make<Atom>(target_, index_));
                stage_ = 2;
                return false;
            }
            case 1:
                if (!m.tok().is(')')) m.error(kErrParenExpected);
                next_after_operand(m);
                [[fallthrough]];
            default:
                apply_unary(m, op_, target_);
                return true;
        }
    }

private:
    Value* target_;
    long long index_;
    char op_ = 0;
    int stage_ = 0;
};

// The multiplicative (level 3) and additive (level 2) levels: left to right.
class EvalArith : public Node {
public:
    EvalArith(int level, Value* target, long long index, bool left_done)
        : level_(level), target_(target), index_(index), stage_(left_done ? kLeftDone : kStart) {}

    bool step(MacroClass& m) override {
        for (;;) {
            switch (stage_) {
                case kStart:
                    stage_ = kLeftDone;
                    if (operand(m, target_, index_, false)) return false;
                    break;
                case kLeftDone:
                    if (level_ == 2 && is_mulop(m.tok())) {
                        // the first factor is done; its product comes first
                        stage_ = kLoop;
                        m.push(make_eval3(m, target_, 0, true));
                        return false;
                    }
                    stage_ = kLoop;
                    break;
                case kLoop: {
                    const Token& t = m.tok();
                    if (!(level_ == 3 ? is_mulop(t) : is_addop(t))) return true;
                    op_ = t.text[0];
                    m.next_token();
                    stage_ = kRight;
                    if (index_ahead(m, &right_index_)) return false;
                    break;
                }
                case kRight:
                    stage_ = kCombine;
                    right_ = Value{};
                    if (operand(m, &right_, right_index_, true)) return false;
                    break;
                default:
                    combine_arith(m, op_, target_, right_);
                    stage_ = kLoop;
                    break;
            }
        }
    }

private:
    enum { kStart, kLeftDone, kLoop, kRight, kCombine };

    // Evaluates one operand of the next tighter level; true when it pushed a node.
    bool operand(MacroClass& m, Value* target, long long index, bool right) {
        if (level_ == 3) {
            if (unary_inline(m, target, index)) return false;
            m.push(m.make<Eval4>(target, index));
            return true;
        }
        if (unary_inline(m, target, index)) {
            if (!is_mulop(m.tok())) return false;
            m.push(make_eval3(m, target, 0, true));
            return true;
        }
        m.push(make_eval3(m, target, index, false));
        (void)right;
        return true;
    }

    int level_;
    Value* target_;
    long long index_;
    int stage_;
    char op_ = 0;
    Value right_;
    long long right_index_ = 0;
};

// The assignment level, with the relational level folded in. As a whole expression it
// gives the null value for a lone ';' and puts back the token that ended it.
class Eval0 : public Node {
public:
    Eval0(Value* target, bool whole, bool read_first) : target_(target), whole_(whole), read_first_(read_first) {
        nests = true;
    }

    bool step(MacroClass& m) override {
        for (;;) {
            switch (stage_) {
                case kStart: {
                    if (read_first_) {
                        read_first_ = false;
                        m.next_token();
                    }
                    const Token& t = m.tok();
                    if (whole_) {
                        if (t.is_end()) m.error(kErrNoExpression);
                        if (t.is(';')) {
                            *target_ = Value{};
                            return finish(m);
                        }
                    }
                    if (t.type == kTokIdentifier && (var_ = m.find_var(t))) {
                        stage_ = kAfterName;
                        if (index_ahead(m, &index_)) return false;
                        break;
                    }
                    stage_ = kLeft;
                    break;
                }
                case kAfterName:
                    if (m.peek().is('=')) {
                        m.next_token();
                        m.next_token();
                        stage_ = kStore;
                        m.push(make_eval0(m, target_, false, false));
                        return false;
                    }
                    stage_ = kLeft;
                    break;
                case kStore:
                    m.write_var(var_, index_, *target_);
                    return finish(m);
                case kLeft:
                    stage_ = kRel;
                    if (sum_operand(m, target_, index_)) return false;
                    break;
                case kRel: {
                    if (!is_relop(m.tok())) return finish(m);
                    op_ = m.tok().text[0];
                    m.next_token();
                    stage_ = kRight;
                    if (index_ahead(m, &right_index_)) return false;
                    break;
                }
                case kRight:
                    stage_ = kCombine;
                    if (sum_operand(m, &right_, right_index_)) return false;
                    break;
                default:
                    // one operator only: (a < b) && (c < d) needs its parentheses
                    combine_rel(m, op_, target_, right_);
                    return finish(m);
            }
        }
    }

private:
    enum { kStart, kAfterName, kStore, kLeft, kRel, kRight, kCombine };

    bool finish(MacroClass& m) {
        if (whole_) m.putback();
        return true;
    }

    // One operand of the additive level; true when it pushed a node.
    static bool sum_operand(MacroClass& m, Value* target, long long index) {
        if (unary_inline(m, target, index)) {
            if (!is_mulop(m.tok()) && !is_addop(m.tok())) return false;
            m.push(make_eval2(m, target, 0, true));
            return true;
        }
        m.push(make_eval2(m, target, index, false));
        return true;
    }

    Value* target_;
    bool whole_;
    bool read_first_;
    int stage_ = kStart;
    Variable* var_ = nullptr;  // the variable assigned to (found before its value runs)
    long long index_ = 0;
    char op_ = 0;
    Value right_;
    long long right_index_ = 0;
};

std::unique_ptr<Node> make_eval0(MacroClass& m, Value* target, bool whole, bool read_first) {
    return m.make<Eval0>(target, whole, read_first);
}
std::unique_ptr<Node> make_eval2(MacroClass& m, Value* target, long long index, bool left_done) {
    return m.make<EvalArith>(2, target, index, left_done);
}
std::unique_ptr<Node> make_eval3(MacroClass& m, Value* target, long long index, bool left_done) {
    return m.make<EvalArith>(3, target, index, left_done);
}

}  // namespace

std::unique_ptr<Node> make_expression(Value* target, bool first_token_current) {
    return std::make_unique<Eval0>(target, true, !first_token_current);
}

std::unique_ptr<Node> make_expression(MacroClass& m, Value* target, bool first_token_current) {
    return make_eval0(m, target, true, !first_token_current);
}

}  // namespace kes
