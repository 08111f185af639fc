// Running compiled functions: one node holds the calls between compiled functions as
// frames, their slots and an explicit stack of values, so it can stop after any
// instruction (the slice is used up) and go on in the next slice. What runs from the text
// (other built-ins, functions that were not compiled) is pushed as the text's own node
// above it, and the result picked up when that node has finished.
#include <array>
#include <cmath>

#include "macro/builtins.h"
#include "macro/compiled.h"
#include "macro/nodes.h"
#include "macro/world.h"

namespace kes {

class CompiledRun : public Node {
public:
    CompiledRun(MacroClass& m, const CompiledFunction& fn, std::size_t first_local) {
        Frame f;
        f.fn = &fn;
        frames_.push_back(f);
        slots_.assign(fn.locals.size() + kSlotRoom, nullptr);
        scalars_.resize(fn.locals.size());
        slot_top_ = fn.locals.size();
        for (std::size_t i = 0; i < fn.params.size(); ++i)
            slots_[static_cast<std::size_t>(fn.params[i].slot)] = m.local_at(first_local + i);
    }

    bool step(MacroClass& m) override;

private:
    struct Frame {
        const CompiledFunction* fn = nullptr;
        std::size_t pc = 0;
        std::size_t slot_base = 0;
        std::size_t saved_frame = 0, saved_locals = 0;
        std::size_t owned_base = 0, scalar_base = 0;
        const Instr* resume = nullptr;  // what follows its running call
    };
    enum Pending : std::uint8_t { kNone, kEscape, kTextCall };

    // Where the text stands while an instruction's statement runs (0: not known).
    static std::size_t statement_pos(const CompiledFunction& fn, const Instr& in) {
        const Instr* i = in.op == Ins::trees ? fn.runs.data() + in.a : &in;
        return i->tree ? i->tree->pos : i->pos;
    }
    [[noreturn]] static void fail(MacroClass& m, int code, std::size_t pos) {
        m.set_pos(pos);
        m.error(code);
    }
    static long long index_of(MacroClass& m, double num, const void* ref, std::size_t pos) {
        // the usual index: a number no array could reach past, truncated as it converts
        if (!ref && num >= 0.0 && num < 1e15) return static_cast<long long>(num);
        m.set_pos(pos);
        return macro_index(m, num, ref);
    }
    Variable* resolve(const VarRef& r) const {
        if (r.slot >= 0)
            if (Variable* v = slots_[base_ + static_cast<std::size_t>(r.slot)]) return v;
        return r.global;
    }
    Variable* visible(MacroClass& m, const VarRef& r, std::size_t pos) const {
        Variable* v = resolve(r);
        if (!v) fail(m, kErrNotVariable, pos);
        return v;
    }
    static Value element(MacroClass& m, Variable* v, long long index, std::size_t pos) {
        if (index < 0 || index >= static_cast<long long>(v->elems.size())) fail(m, kErrRange, pos);
        // (the type word is left as stored: nothing reads it but the text's own reads)
        return v->elems[static_cast<std::size_t>(index)];
    }
    static void store(MacroClass& m, Variable* v, long long index, const Value& value, std::size_t pos) {
        if (index < 0 || index >= static_cast<long long>(v->elems.size())) fail(m, kErrRange, pos);
        m.store(v, static_cast<std::size_t>(index), value);
    }
    // Element `i` (in range) without its kind.
    static QuickValue quick_at(const Elements& el, std::size_t i) {
        if (el.form() == Elements::kValues) [[likely]] {
            const Value& x = el.values()[i];
            return {x.num, x.ref};
        }
        if (el.form() == Elements::kDoubles) return {el.doubles()[i], nullptr};
        return {static_cast<double>(el.bytes()[i]), nullptr};
    }


public:
    using Quick = QuickValue;


    // The handlers of tree nodes, one for each shape (see link_compiled).
    static Quick h_konst(CompiledRun&, MacroClass&, const Expr& e) { return {e.k, nullptr}; }
    static Quick h_global(CompiledRun&, MacroClass&, const Expr& e) { return quick_at(e.var.global->elems, 0); }
    static Quick cell_of(const Expr& e) { return {e.cell->num, e.cell->ref}; }
    static Quick h_cell(CompiledRun&, MacroClass&, const Expr& e) { return cell_of(e); }
    // Numbers and one-value globals in place; every other shape through its handler.
    static Quick q(CompiledRun& r, MacroClass& m, const Expr& e) {
        if (e.op == ExprOp::konst) return {e.k, nullptr};
        if (e.q == &h_cell) return cell_of(e);
        return e.q(r, m, e);
    }
    // A local without an index (the global of that name until its declaration has run).
    static Quick h_local(CompiledRun& r, MacroClass& m, const Expr& e) {
        if (Variable* v = r.slots_[r.base_ + static_cast<std::size_t>(e.var.slot)]) [[likely]]
            return quick_at(v->elems, 0);
        return h_read(r, m, e);
    }
    static Quick h_read_global(CompiledRun& r, MacroClass& m, const Expr& e) {
        Quick i = q(r, m, *e.ca);
        long long index = index_of(m, i.num, i.ref, e.index_pos);
        Variable* v = e.var.global;
        if (index < 0 || index >= static_cast<long long>(v->elems.size())) fail(m, kErrRange, e.pos);
        return quick_at(v->elems, static_cast<std::size_t>(index));
    }
    static Quick h_read(CompiledRun& r, MacroClass& m, const Expr& e) {
        if (!e.ca)
            if (Variable* v = r.resolve(e.var)) return quick_at(v->elems, 0);
        std::size_t i = 0;
        Variable* v = r.locate(m, e, i);
        return quick_at(v->elems, i);
    }
    static Quick h_neg(CompiledRun& r, MacroClass& m, const Expr& e) {
        Quick x = q(r, m, *e.ca);
        if (x.ref) fail(m, kErrParameter, e.pos);
        return {-x.num, nullptr};
    }
    static Quick h_not(CompiledRun& r, MacroClass& m, const Expr& e) {
        return {q(r, m, *e.ca).truth() ? 0.0 : 1.0, nullptr};
    }
    // (LeftLocal: the left operand is a plain local, read in place)
    template <char Op, bool RightKonst, bool LeftLocal = false>
    static Quick h_arith(CompiledRun& r, MacroClass& m, const Expr& e) {
        Quick a = LeftLocal ? h_local(r, m, *e.ca) : q(r, m, *e.ca);
        Quick b = RightKonst ? Quick{e.cb->k, nullptr} : q(r, m, *e.cb);
        // arithmetic on a reference: checked once both sides have run
        if (a.ref || b.ref) fail(m, kErrParameter, e.pos);
        switch (Op) {
            case '+': return {a.num + b.num, nullptr};
            case '-': return {a.num - b.num, nullptr};
            case '*': return {a.num * b.num, nullptr};
            case '/':
                if (b.num == 0.0) fail(m, kErrRange, e.pos);
                return {a.num / b.num, nullptr};
            default: {
                if (b.num == 0.0) fail(m, kErrRange, e.pos);
                // whole numbers below 2^31: the integer remainder is the formula's, exactly
                if (a.num >= 0.0 && a.num < 2147483648.0 && b.num >= 1.0 && b.num < 2147483648.0) {
                    auto ia = static_cast<std::uint32_t>(a.num), ib = static_cast<std::uint32_t>(b.num);
                    if (static_cast<double>(ia) == a.num && static_cast<double>(ib) == b.num)
                        return {static_cast<double>(ia % ib), nullptr};
                }
                return {a.num - b.num * std::trunc(a.num / b.num), nullptr};
            }
        }
    }
    // (LeftLocal: the left operand is a plain local, read in place)
    template <char Op, bool RightKonst, bool LeftLocal = false>
    static Quick h_rel(CompiledRun& r, MacroClass& m, const Expr& e) {
        Quick a = LeftLocal ? h_local(r, m, *e.ca) : q(r, m, *e.ca);
        Quick b = RightKonst ? Quick{e.cb->k, nullptr} : q(r, m, *e.cb);
        bool t;
        switch (Op) {
            case kOpEq:
            case kOpNotEq: {
                bool eq = (a.ref || b.ref) ? a.ref == b.ref && a.num == b.num : a.num == b.num;
                t = Op == kOpEq ? eq : !eq;
                break;
            }
            case kOpAnd: t = a.truth() && b.truth(); break;
            case kOpOr: t = a.truth() || b.truth(); break;
            default:
                if (a.ref || b.ref) fail(m, kErrParameter, e.pos);
                if (Op == kOpLess) t = a.num < b.num;
                else if (Op == kOpLessEq) t = a.num <= b.num;
                else if (Op == kOpGreater) t = a.num > b.num;
                else t = a.num >= b.num;
        }
        return {t ? 1.0 : 0.0, nullptr};
    }
    // The index of an element: none, a plain global read in place, or any tree.
    enum IndexForm { kNoIndex, kGlobalIndex, kTreeIndex };
    template <int Form>
    static long long index_in(CompiledRun& r, MacroClass& m, const Expr& e) {
        if (Form == kNoIndex) return 0;
        Quick i = Form == kGlobalIndex ? cell_of(*e.ca) : q(r, m, *e.ca);
        return index_of(m, i.num, i.ref, e.index_pos);
    }
    // A read of a one-value global, no local of that name in the way.
    static bool plain_global(const Expr* e) { return e && e->op == ExprOp::read && e->cell; }
    static int index_form(const Expr& e) {
        if (!e.ca) return kNoIndex;
        return plain_global(e.ca) ? kGlobalIndex : kTreeIndex;
    }
    // A number into a global, with or without an index.
    template <int Form, bool Konst>
    static Quick h_assign_global(CompiledRun& r, MacroClass& m, const Expr& e) {
        Variable* v = e.var.global;
        long long index = index_in<Form>(r, m, e);
        double x = Konst ? e.cb->k : q(r, m, *e.cb).num;
        if (index < 0 || index >= static_cast<long long>(v->elems.size())) fail(m, kErrRange, e.pos);
        m.store_number(v, static_cast<std::size_t>(index), x);
        return {x, nullptr};
    }
    // A number into a one-value global.
    template <bool Konst>
    static Quick h_assign_cell(CompiledRun& r, MacroClass& m, const Expr& e) {
        double x = Konst ? e.cb->k : q(r, m, *e.cb).num;
        *e.cell = Value::number(x);
        return {x, nullptr};
    }
    // An element or variable copied into a global: the value moves as it is held.
    // (SourceForm: the source's own index, when the source is a global)
    template <int Form, int SourceForm = -1>
    static Quick h_assign_global_read(CompiledRun& r, MacroClass& m, const Expr& e) {
        Variable* v = e.var.global;
        long long index = index_in<Form>(r, m, e);
        std::size_t at = 0;
        Variable* src;
        if constexpr (SourceForm < 0) {
            src = r.locate(m, *e.cb, at);
        } else {
            src = e.cb->var.global;
            long long j = index_in<SourceForm>(r, m, *e.cb);
            if (j < 0 || j >= static_cast<long long>(src->elems.size())) fail(m, kErrRange, e.cb->pos);
            at = static_cast<std::size_t>(j);
        }
        if (index < 0 || index >= static_cast<long long>(v->elems.size())) fail(m, kErrRange, e.pos);
        if (src->elems.form() != Elements::kValues) {
            // a character between char arrays moves as the byte it is
            if (src->elems.form() == Elements::kBytes && v->elems.form() == Elements::kBytes) {
                unsigned char c = src->elems.bytes()[at];
                v->elems.bytes()[index] = c;
                return {static_cast<double>(c), nullptr};
            }
            double x = src->elems.num(at);
            m.store_number(v, static_cast<std::size_t>(index), x);
            return {x, nullptr};
        }
        Value x = src->elems.values()[at];
        m.store(v, static_cast<std::size_t>(index), x);
        return {x.num, x.ref};
    }
    // The remainder by a whole constant below 2^31: a whole dividend below 2^32 takes it
    // by multiplying with the divisor's reciprocal, exactly.
    // (Global: the dividend is a plain global, read in place)
    template <bool Global>
    static Quick h_mod_konst(CompiledRun& r, MacroClass& m, const Expr& e) {
        Quick a = Global ? cell_of(*e.ca) : q(r, m, *e.ca);
        if (a.ref) fail(m, kErrParameter, e.pos);
        double b = e.cb->k;
        if (a.num >= 0.0 && a.num < 4294967296.0) {
            auto ia = static_cast<std::uint32_t>(a.num);
            if (static_cast<double>(ia) == a.num) {
                __extension__ using Wide = unsigned __int128;
                std::uint64_t low = e.mod_magic * ia;
                auto rem = static_cast<std::uint32_t>((static_cast<Wide>(low) * static_cast<std::uint32_t>(b)) >> 64);
                return {static_cast<double>(rem), nullptr};
            }
        }
        return {a.num - b * std::trunc(a.num / b), nullptr};
    }
    // (x - x % k) / k, the way a macro divides whole numbers: for a whole x below 2^32 it
    // is x's quotient, exactly, taken from the reciprocal the remainder uses.
    template <bool Global>
    static Quick h_quotient(CompiledRun& r, MacroClass& m, const Expr& e) {
        const Expr& rem = *e.ca->cb;
        Quick a = Global ? cell_of(*rem.ca) : q(r, m, *rem.ca);
        if (!a.ref && a.num >= 0.0 && a.num < 4294967296.0) {
            auto ia = static_cast<std::uint32_t>(a.num);
            if (static_cast<double>(ia) == a.num) {
                __extension__ using Wide = unsigned __int128;
                auto quotient = static_cast<std::uint64_t>((static_cast<Wide>(rem.mod_magic) * ia) >> 64);
                return {static_cast<double>(quotient), nullptr};
            }
        }
        return h_arith<'/', true>(r, m, e);
    }
    // sqrt, sin, cos: straight from the number.
    static Quick h_one_number(CompiledRun& r, MacroClass& m, const Expr& e) {
        Quick x = q(r, m, *e.argv[0].arg);
        m.set_pos(e.pos);
        if (x.ref) m.error(kErrParameter);
        return {e.row->number(m, x.num), nullptr};
    }
    // A number into a local without an index (found before the value runs).
    static Quick h_assign_local(CompiledRun& r, MacroClass& m, const Expr& e) {
        Variable* v = r.visible(m, e.var, e.pos);
        double x = q(r, m, *e.cb).num;
        m.store_number(v, 0, x);
        return {x, nullptr};
    }
    static Quick h_assign(CompiledRun& r, MacroClass& m, const Expr& e) {
        Value x = r.assign(m, e);
        return {x.num, x.ref};
    }
    // strcmp and strcmpi on the texts where they are: no copies.
    template <bool Fold>
    static Quick h_strcmp(CompiledRun& r, MacroClass& m, const Expr& e) {
        const BuiltinArg& x = e.argv[0];
        const BuiltinArg& y = e.argv[1];
        std::string_view tx = r.text_of(m, x, 0);
        std::string_view ty = r.text_of(m, y, 1);
        return {static_cast<double>(compare_macro_texts(tx, ty, Fold)), nullptr};
    }
    static Quick h_other(CompiledRun& r, MacroClass& m, const Expr& e) {
        Value x = r.eval(m, e);
        return {x.num, x.ref};
    }

private:
    // A text argument's characters: the literal, or those of its char array, in place
    // when they are bytes (else converted into scratch `side`).
    std::string_view text_of(MacroClass& m, const BuiltinArg& a, int side) {
        if (!a.from_var) return a.literal;
        m.set_pos(a.pos);
        Variable* v = visible(m, a.var, a.pos);
        std::size_t n = m.text_elements(v);
        // Codes of ASCII are its bytes; any other is converted.
        if (v->elems.form() == Elements::kBytes) {
            const auto* b = v->elems.bytes();
            bool ascii = true;
            for (std::size_t i = 0; i < n && ascii; ++i) ascii = b[i] < 0x80;
            if (ascii) return {reinterpret_cast<const char*>(b), n};
        }
        std::string& t = scratch_[side];
        m.read_string(v, t);
        return t;
    }
    // A loop's test of a global against a constant.
    static bool loop_test(MacroClass& m, const Instr& in) {
        const Expr& c = *in.tree;
        const Value& x = *c.cell;
        if (x.ref) fail(m, kErrParameter, c.pos);
        double k = c.cb->k;
        switch (c.sub) {
            case kOpLess: return x.num < k;
            case kOpLessEq: return x.num <= k;
            case kOpGreater: return x.num > k;
            default: return x.num >= k;
        }
    }
    // A loop counter's step: global = global +/- k.
    static void step_global(MacroClass& m, const Instr& in) {
        const Expr& add = *in.tree->cb;
        Value& x = *in.tree->cell;
        if (x.ref) fail(m, kErrParameter, add.pos);
        double to = add.sub == '+' ? x.num + add.cb->k : x.num - add.cb->k;
        x = Value::number(to);
    }
    Value eval(MacroClass& m, const Expr& e);
    // The variable an element read names and the element's index (in range).
    Variable* locate(MacroClass& m, const Expr& e, std::size_t& index);
    Value read_ref(MacroClass& m, const Expr& e) {
        std::size_t i = 0;
        Variable* v = locate(m, e, i);
        return v->elems[i];
    }
    Value assign(MacroClass& m, const Expr& e);
    Value builtin(MacroClass& m, const Expr& e, const Value* stacked);
    Value strcpy_(MacroClass& m, const Expr& e);
    void call(MacroClass& m, const Instr& in);
    [[gnu::always_inline]] bool enter(MacroClass& m, const Instr& in);
    void escape(MacroClass& m, const Expr& e);
    [[gnu::always_inline]] bool end_frame(MacroClass& m);

    // A local of a function with its own locals, counted against the budget as any. One
    // element lives in the record of its slot's position in `scalars_`, which stays one
    // element for good (so it is neither shaped nor looked over again); an array in one of
    // `pool_`, the first `owned_` of which are in use. `scalars_used_` counts the one-element
    // locals charged so far (a declaration run again in a loop takes its record again).
    static std::size_t scalar_cost() { return variable_cost(1, kTypeDouble); }  // any type
    [[gnu::always_inline]] Variable* own_local(MacroClass& m, int slot, int type, std::size_t count) {
        if (count == 1) {
            m.charge(scalar_cost());
            ++scalars_used_;
            std::unique_ptr<Variable>& r = scalars_[base_ + static_cast<std::size_t>(slot)];
            if (!r) [[unlikely]] r = make_scalar();  // (the first frame's are made as needed)
            r->type = type;
            r->elems.values()[0] = Value{};
            return r.get();
        }
        std::size_t cost = variable_cost(count, type);
        m.charge(cost);
        if (owned_ == pool_.size()) pool_.push_back(std::make_unique<Variable>());
        Variable* v = pool_[owned_++].get();
        v->type = type;
        v->charged = cost;
        v->elems.assign(count, type);
        return v;
    }
    // Parameters of one element take their records and their arguments.
    void bind_scalars(const CompiledFunction::Param* params, std::size_t count, const Value* args, std::size_t base) {
        scalars_used_ += count;
        Variable** slots = slots_.data() + base;
        const std::unique_ptr<Variable>* records = scalars_.data() + base;
        for (std::size_t i = 0; i < count; ++i) {
            auto slot = static_cast<std::size_t>(params[i].slot);
            Variable* v = records[slot].get();
            v->type = params[i].type;
            v->elems.values()[0] = args[i];
            slots[slot] = v;
        }
    }
    static std::unique_ptr<Variable> make_scalar() {
        auto v = std::make_unique<Variable>();
        v->elems.assign(1, kTypeDouble);
        v->charged = scalar_cost();
        return v;
    }
    // Records for the slot positions below `top`, and slots for them and the room above.
    void grow_scalars(std::size_t top) {
        if (top <= scalars_.size()) return;
        top = std::max(top, 2 * scalars_.size());
        if (slots_.size() < top + kSlotRoom) slots_.resize(top + kSlotRoom, nullptr);
        while (scalars_.size() < top) scalars_.push_back(make_scalar());
    }
    // Gives back the records a frame took.
    void release_owned(MacroClass& m, const Frame& f) {
        // (giving back the sum at once leaves the same count as one record at a time)
        std::size_t freed = (scalars_used_ - f.scalar_base) * scalar_cost();
        scalars_used_ = f.scalar_base;
        if (owned_ > f.owned_base) [[unlikely]] freed += release_arrays(f.owned_base);
        m.release(freed);
    }
    std::size_t release_arrays(std::size_t to) {
        constexpr std::size_t kKeepElements = 64;
        std::size_t freed = 0;
        while (owned_ > to) {
            Variable& v = *pool_[--owned_];
            freed += v.charged;
            v.charged = 0;
            v.elems.drop_if_large(kKeepElements);  // a huge array is not kept
        }
        return freed;
    }
    // Nulls the slots of a new frame. Most frames have a few: those are written at once,
    // past the frame's end too (the room above the last frame holds nothing of value).
    static constexpr std::size_t kSlotRoom = 4;
    static void clear_slots(Variable** s, std::size_t n) {
        if (n > kSlotRoom) [[unlikely]] {
            std::fill_n(s, n, nullptr);
            return;
        }
        for (std::size_t i = 0; i < kSlotRoom; ++i) s[i] = nullptr;
    }
    [[gnu::always_inline]] Variable* declare(MacroClass& m, const CompiledFunction& fn, int slot, int type,
                                             std::size_t count) {
        if (fn.own_locals) return own_local(m, slot, type, count);
        const LocalName& n = fn.locals[static_cast<std::size_t>(slot)];
        return m.declare_local(n.name, n.key, n.sym, type, count);
    }

    std::vector<std::unique_ptr<Variable>> scalars_;
    std::size_t scalars_used_ = 0;
    // What a call needs of a compiled function with its own locals, by the function's
    // index (filled in at its first call).
    struct Callee {
        const CompiledFunction* fn = nullptr;
        const CompiledFunction::Param* params = nullptr;
        std::size_t cost = 0;  // of its parameters
        std::uint32_t count = ~0u, locals = 0;  // (a count no call has: not filled in yet)
    };
    BudgetVector<Callee> callees_;  // as long as the run's list of functions
    std::vector<std::unique_ptr<Variable>> pool_;
    std::size_t owned_ = 0;
    std::vector<Frame> frames_;
    std::vector<Variable*> slots_;  // the frames' slots below slot_top_; above it, room
    std::vector<Value> stack_;
    std::size_t base_ = 0;  // the running frame's first slot
    std::size_t slot_top_ = 0;
    Value result_;          // what a node run from the text gives back
    Pending pending_ = kNone;
    std::size_t close_ = 0;
    std::string scratch_[2];

    friend std::unique_ptr<Node> kes::make_compiled_call(MacroClass&, const CompiledFunction&, std::size_t);
};

Variable* CompiledRun::locate(MacroClass& m, const Expr& e, std::size_t& at) {
    if (!e.ca) {
        at = 0;  // every variable has one
        return visible(m, e.var, e.pos);
    }
    Variable* v = e.late ? nullptr : visible(m, e.var, e.pos);
    Quick i = q(*this, m, *e.ca);
    long long index = index_of(m, i.num, i.ref, e.index_pos);
    if (!v) v = visible(m, e.var, e.pos);
    if (index < 0 || index >= static_cast<long long>(v->elems.size())) fail(m, kErrRange, e.pos);
    at = static_cast<std::size_t>(index);
    return v;
}

Value CompiledRun::assign(MacroClass& m, const Expr& e) {
    Variable* v = visible(m, e.var, e.pos);
    long long index = 0;
    if (e.ca) {
        Quick i = q(*this, m, *e.ca);
        index = index_of(m, i.num, i.ref, e.index_pos);
    }
    Value x = e.cb->numeric() ? Value::number(q(*this, m, *e.cb).num) : eval(m, *e.cb);
    if (index < 0 || index >= static_cast<long long>(v->elems.size())) fail(m, kErrRange, e.pos);
    m.store(v, static_cast<std::size_t>(index), x);
    return x;
}

Value CompiledRun::eval(MacroClass& m, const Expr& e) {
    switch (e.op) {
        case ExprOp::read:
            return read_ref(m, e);
        case ExprOp::assign:
            return assign(m, e);
        case ExprOp::builtin:
            if (e.compares || e.one_number) return Value::number(q(*this, m, e).num);
            return builtin(m, e, nullptr);
        case ExprOp::strcpy_:
        case ExprOp::get_string:
            return strcpy_(m, e);
        case ExprOp::call:
        case ExprOp::escape:
            fail(m, kErrSyntax, e.pos);  // never trees
        default:
            return Value::number(q(*this, m, e).num);
    }
}

Value CompiledRun::builtin(MacroClass& m, const Expr& e, const Value* stacked) {
    // The arguments first: one of them may call the same built-in, whose node is shared.
    Value few[4];
    std::vector<Value> many;
    Value* values = few;
    if (e.count > 4) {
        many.resize(static_cast<std::size_t>(e.count));
        values = many.data();
    }
    for (int k = 0; k < e.count; ++k) {
        const BuiltinArg& a = e.argv[k];
        if (a.arg) values[k] = stacked ? *stacked++ : eval(m, *a.arg);
    }
    InternFunc& f = m.inline_call(*e.row);
    f.done = true;
    f.end_of_list = false;
    f.count = e.count;
    f.counter = e.count + 1;
    for (int k = 0; k < e.count; ++k) {
        const BuiltinArg& a = e.argv[k];
        auto s = static_cast<std::size_t>(k);
        f.is_text[s] = a.text;
        f.args[s] = values[k];
        if (a.text) {
            if (a.from_var) {
                m.set_pos(a.pos);
                m.read_string(visible(m, a.var, a.pos), f.texts[s]);
            } else {
                f.texts[s] = a.literal;
            }
        } else {
            f.texts[s].clear();
        }
    }
    m.set_pos(e.pos);
    Value r = e.row->finish(m, f);
    keep_protected_settings(m);
    r.type = 0;
    return r;
}

Value CompiledRun::strcpy_(MacroClass& m, const Expr& e) {
    if (e.op == ExprOp::get_string) {
        m.set_pos(e.pos);
        m.write_string(visible(m, e.var, e.pos), m.string_result());
        return Value{};
    }
    if (e.b < 0) {
        m.set_pos(e.pos);
        m.write_string(visible(m, e.var, e.pos), e.text);
        return Value{};
    }
    m.set_pos(e.index_pos);
    std::string text = m.read_string(visible(m, e.src, e.index_pos));
    m.set_pos(e.pos);
    m.write_string(visible(m, e.var, e.pos), text);
    return Value{};
}

void CompiledRun::escape(MacroClass& m, const Expr& e) {
    m.set_tok(m.token_at(e.name_start));
    m.set_pos(m.tok().end);
    if (!e.row->bound()) m.error(kErrNotAvailable);
    result_ = Value{};
    pending_ = kEscape;
    close_ = e.close;
    m.push(m.make<InternFunc>(m, *e.row, &result_));
}

void CompiledRun::call(MacroClass& m, const Instr& in) {
    auto count = static_cast<std::size_t>(in.b);
    const CompiledFunction* callee = m.compiled(static_cast<std::size_t>(in.a));
    std::size_t first = stack_.size() - count;
    if (!callee) {
        // the function runs from its text, with the arguments already worked out
        m.set_pos(in.pos);
        std::vector<Value> args(stack_.begin() + static_cast<std::ptrdiff_t>(first), stack_.end());
        stack_.resize(first);
        result_ = Value{};
        pending_ = kTextCall;
        m.push(make_call_with_args(m, static_cast<std::size_t>(in.a), std::move(args), &result_));
        return;
    }
    if (callee->own_locals) {
        // the next calls of it go in place
        auto index = static_cast<std::size_t>(in.a);
        if (callees_.size() <= index) callees_.resize(index + 1);
        callees_[index] = Callee{callee, callee->params.data(), scalar_cost() * callee->params.size(),
                                 static_cast<std::uint32_t>(callee->params.size()),
                                 static_cast<std::uint32_t>(callee->locals.size())};
    }
    if (count != callee->params.size()) fail(m, kErrArgCount, in.pos);
    m.enter_call(in.pos);
    std::size_t base = slot_top_, n = callee->locals.size();
    if (callee->own_locals) grow_scalars(base + n);
    else if (slots_.size() < base + n + kSlotRoom) slots_.resize(2 * (base + n + kSlotRoom), nullptr);
    Variable** slots = slots_.data() + base;
    clear_slots(slots, n);
    std::size_t saved_locals = m.local_count();
    frames_.push_back(Frame{callee, 0, base, m.frame(), saved_locals, owned_, scalars_used_});
    m.set_frame(saved_locals);
    m.set_pos(in.pos);
    const Value* args = std::to_address(stack_.end()) - count;
    const CompiledFunction::Param* params = callee->params.data();
    if (callee->own_locals) {
        // one element of any type costs the same: the parameters are charged at once
        m.charge(scalar_cost() * count);
        bind_scalars(params, count, args, base);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            Variable* v = declare(m, *callee, params[i].slot, params[i].type, 1);
            m.store(v, 0, args[i]);
            slots[params[i].slot] = v;
        }
    }
    stack_.erase(stack_.end() - static_cast<std::ptrdiff_t>(count), stack_.end());
    base_ = base;
    slot_top_ = base + n;
}

// The usual call, of a function with its own locals whose arguments fit, without asking
// again what call() worked out the first time. False (nothing done) where it does not
// apply or something fails: call() takes those.
inline bool CompiledRun::enter(MacroClass& m, const Instr& in) {
    auto index = static_cast<std::size_t>(in.a);
    auto count = static_cast<std::size_t>(in.b);
    if (index >= callees_.size()) return false;
    const Callee& c = callees_[index];
    std::size_t base = slot_top_;
    // (the slots reach past the records by the room clear_slots writes)
    if (c.count != count || base + c.locals > scalars_.size() || !m.can_call()) [[unlikely]]
        return false;
    clear_slots(slots_.data() + base, c.locals);
    std::size_t saved_locals = m.local_count();
    frames_.push_back(Frame{c.fn, 0, base, m.frame(), saved_locals, owned_, scalars_used_});
    m.enter_call(in.pos);
    m.set_frame(saved_locals);
    m.set_pos(in.pos);
    m.charge(c.cost);
    bind_scalars(c.params, count, std::to_address(stack_.end()) - count, base);
    stack_.erase(stack_.end() - static_cast<std::ptrdiff_t>(count), stack_.end());
    base_ = base;
    slot_top_ = base + c.locals;
    return true;
}

// The running function has reached its end; true when it was the first.
inline bool CompiledRun::end_frame(MacroClass& m) {
    const Frame& f = frames_.back();
    release_owned(m, f);
    if (&f == frames_.data()) return true;
    m.leave_call();
    m.pop_locals(f.saved_locals);
    m.set_frame(f.saved_frame);
    slot_top_ = f.slot_base;
    frames_.pop_back();
    base_ = frames_.back().slot_base;
    stack_.push_back(m.return_value);
    return false;
}

bool CompiledRun::step(MacroClass& m) {
    if (pending_ != kNone) {
        if (pending_ == kEscape && !(m.tok().is(')') && m.tok().begin == close_)) m.error(kErrSyntax);
        pending_ = kNone;
        stack_.push_back(result_);
    }
    const CompiledFunction* fn = frames_.back().fn;
    // The running instruction's index, kept as its address: the next one is read straight.
    struct Pc {
        const Instr* code;
        const Instr* at;
        void start(const CompiledFunction& f, std::size_t i) {
            code = f.code.data();
            at = code + i;
        }
        Pc& operator=(std::size_t i) {
            at = code + i;
            return *this;
        }
        operator std::size_t() const { return static_cast<std::size_t>(at - code); }
    } pc{};
    pc.start(*fn, frames_.back().pc);
    // The budget is kept here while instructions run and handed back at every way out but
    // an error (which ends the slice anyway).
    struct Budget {
        MacroClass& m;
        long long left;
        ~Budget() { m.set_budget(left); }
    } budget{m, m.budget()};
    for (;;) {
        long long w = pc.at->weight;
        if (budget.left >= w) [[likely]] {
            budget.left -= w;
        } else {
            m.set_budget(budget.left);
            bool go;
            try {
                go = m.take_step(w);
            } catch (const MacroError&) {
                // a bound on the steps: the line is that of the statement about to run
                if (std::size_t p = statement_pos(*fn, *pc.at)) m.set_pos(p);
                throw;
            }
            budget.left = m.budget();
            if (!go) {
                frames_.back().pc = pc;
                return false;
            }
        }
        const Instr& in = *pc.at++;
        static_assert(static_cast<int>(Ins::end) == 27, "a new instruction needs its case here");
        switch (in.op) {
            case Ins::tree: {
                // numbers and elements go straight onto the stack, not through a copy
                const Expr& e = *in.tree;
                if (e.numeric()) stack_.push_back(Value::number(q(*this, m, e).num));
                else if (e.op == ExprOp::read) stack_.push_back(read_ref(m, e));
                else stack_.push_back(eval(m, e));
                break;
            }
            case Ins::tree_pop:
                q(*this, m, *in.tree);
                break;
            case Ins::jump:
                pc = static_cast<std::size_t>(in.a);
                break;
            case Ins::jump_false_tree:
                if (!q(*this, m, *in.tree).truth()) pc = static_cast<std::size_t>(in.a);
                break;
            case Ins::jump_true_tree:
                if (q(*this, m, *in.tree).truth()) pc = static_cast<std::size_t>(in.a);
                break;
            case Ins::step_global:
                step_global(m, in);
                break;
            case Ins::loop_global:
                if (loop_test(m, in)) pc = static_cast<std::size_t>(in.a);
                break;
            case Ins::trees: {
                const Instr* t = fn->runs.data() + in.a;
                const Instr* end = t + in.b;
                for (; t != end; ++t) {
                    // (a statement's tree is never a bare constant or global: its own handler)
                    if (t->op == Ins::step_global) step_global(m, *t);
                    else t->tree->q(*this, m, *t->tree);
                }
                pc = static_cast<std::size_t>(in.next);
                if (in.sub) {
                    // the jump that ends the run
                    const Instr& j = *end;
                    bool to;
                    if (j.op == Ins::loop_global) to = loop_test(m, j);
                    else if (j.op == Ins::jump) to = true;
                    else to = j.tree->q(*this, m, *j.tree).truth() == (j.op == Ins::jump_true_tree);
                    if (to) pc = static_cast<std::size_t>(j.a);
                }
                break;
            }
            case Ins::jump_false: {
                bool t = stack_.back().truth();
                stack_.pop_back();
                if (!t) pc = static_cast<std::size_t>(in.a);
                break;
            }
            case Ins::jump_true: {
                bool t = stack_.back().truth();
                stack_.pop_back();
                if (t) pc = static_cast<std::size_t>(in.a);
                break;
            }
            case Ins::pop:
                stack_.pop_back();
                break;
            case Ins::unary:
                m.set_pos(in.pos);
                apply_unary(m, in.sub, &stack_.back());
                break;
            case Ins::arith: {
                Value* top = std::to_address(stack_.end());
                const Value& b = top[-1];
                Value& a = top[-2];
                m.set_pos(in.pos);
                // two numbers added, taken or multiplied in place: nothing can fail
                if (!a.ref && !b.ref && (in.sub == '+' || in.sub == '-' || in.sub == '*')) {
                    a.num = in.sub == '+' ? a.num + b.num : in.sub == '-' ? a.num - b.num : a.num * b.num;
                    a.kind = RefKind::none;
                } else {
                    combine_arith(m, in.sub, &a, b);
                }
                stack_.pop_back();
                break;
            }
            case Ins::rel: {
                Value* top = std::to_address(stack_.end());
                m.set_pos(in.pos);
                combine_rel(m, in.sub, &top[-2], top[-1]);
                stack_.pop_back();
                break;
            }
            case Ins::check_var:
                visible(m, in.var, in.pos);
                break;
            case Ins::to_index:
            {
                // an index beyond any array stays beyond it as a double
                long long index = index_of(m, stack_.back().num, stack_.back().ref, in.pos);
                stack_.back() = Value::number(index > (1LL << 52) ? 4503599627370496.0 : static_cast<double>(index));
                break;
            }
            case Ins::read_index: {
                auto index = static_cast<long long>(stack_.back().num);
                stack_.back() = element(m, visible(m, in.var, in.pos), index, in.pos);
                break;
            }
            case Ins::store:
                store(m, visible(m, in.var, in.pos), 0, stack_.back(), in.pos);
                break;
            case Ins::store_pop:
                store(m, visible(m, in.var, in.pos), 0, stack_.back(), in.pos);
                stack_.pop_back();
                break;
            case Ins::store_index: {
                Value v = stack_.back();
                stack_.pop_back();
                auto index = static_cast<long long>(stack_.back().num);
                store(m, visible(m, in.var, in.pos), index, v, in.pos);
                stack_.back() = v;
                break;
            }
            case Ins::call:
                frames_.back().resume = pc.at;
                if (!enter(m, in)) {
                    frames_.back().pc = pc;
                    call(m, in);
                    if (pending_ != kNone) return false;
                }
                fn = frames_.back().fn;
                pc.start(*fn, 0);
                break;
            case Ins::enter_builtin:
                m.builtin_enter();
                break;
            case Ins::builtin: {
                const Expr& e = *in.tree;
                int numbers = 0;
                for (int k = 0; k < e.count; ++k)
                    if (e.argv[k].arg) ++numbers;
                std::size_t first = stack_.size() - static_cast<std::size_t>(numbers);
                Value r = builtin(m, e, stack_.data() + first);
                stack_.resize(first);
                stack_.push_back(r);
                m.builtin_leave();
                break;
            }
            case Ins::escape:
                frames_.back().pc = pc;
                escape(m, *in.tree);
                return false;
            case Ins::ret:
                m.return_value = stack_.back();
                stack_.pop_back();
                break;
            case Ins::ret_tree: {
                const Expr& e = *in.tree;
                if (e.q == &h_local)
                    if (Variable* v = slots_[base_ + static_cast<std::size_t>(e.var.slot)]) {
                        m.return_value = v->elems[0];
                        break;
                    }
                if (e.numeric()) m.return_value = Value::number(q(*this, m, e).num);
                else if (e.op == ExprOp::read) m.return_value = read_ref(m, e);
                else m.return_value = eval(m, e);
                break;
            }
            case Ins::declare: {
                if (in.a < 0 && in.b != 1 && fn->own_locals) [[likely]] {
                    // one element of a function's own: no size to work out, no name to enter
                    m.set_pos(in.pos);
                    slots_[base_ + static_cast<std::size_t>(in.var.slot)] =
                        own_local(m, in.var.slot, static_cast<unsigned char>(in.sub), 1);
                    break;
                }
                std::size_t count = 1;
                if (in.a >= 0 || in.b == 1) {
                    Value size;
                    if (in.b == 1) {
                        size = stack_.back();
                        stack_.pop_back();
                    } else {
                        size = eval(m, *in.tree);
                    }
                    m.set_pos(in.pos2);
                    if (size.is_ref()) m.error(kErrParameter);
                    count = m.check_size(size.num, static_cast<unsigned char>(in.sub));
                }
                m.set_pos(in.pos);
                slots_[base_ + static_cast<std::size_t>(in.var.slot)] =
                    declare(m, *fn, in.var.slot, static_cast<unsigned char>(in.sub), count);
                break;
            }
            case Ins::end:
                if (end_frame(m)) return true;
                fn = frames_.back().fn;
                pc.code = fn->code.data();
                pc.at = frames_.back().resume;
                break;
            default:
                // every instruction is one of the above (a new one fails the assertion below)
                __builtin_unreachable();
        }
    }
}

namespace {

template <char Op>
QuickFn arith_of(bool konst, bool local) {
    if (konst && local) return &CompiledRun::h_arith<Op, true, true>;
    return konst ? &CompiledRun::h_arith<Op, true> : &CompiledRun::h_arith<Op, false>;
}

QuickFn arith_handler(char op, bool konst, bool local) {
    switch (op) {
        case '+': return arith_of<'+'>(konst, local);
        case '-': return arith_of<'-'>(konst, local);
        case '*': return arith_of<'*'>(konst, local);
        case '/': return arith_of<'/'>(konst, local);
        default: return arith_of<'%'>(konst, local);
    }
}

template <char Op>
QuickFn rel_of(bool konst, bool local) {
    if (konst && local) return &CompiledRun::h_rel<Op, true, true>;
    return konst ? &CompiledRun::h_rel<Op, true> : &CompiledRun::h_rel<Op, false>;
}

QuickFn rel_handler(char op, bool konst, bool local) {
    switch (op) {
        case kOpLess: return rel_of<kOpLess>(konst, local);
        case kOpLessEq: return rel_of<kOpLessEq>(konst, local);
        case kOpGreater: return rel_of<kOpGreater>(konst, local);
        case kOpGreaterEq: return rel_of<kOpGreaterEq>(konst, local);
        case kOpEq: return rel_of<kOpEq>(konst, local);
        case kOpNotEq: return rel_of<kOpNotEq>(konst, local);
        case kOpAnd: return rel_of<kOpAnd>(konst, local);
        default: return rel_of<kOpOr>(konst, local);
    }
}

QuickFn assign_number_handler(const Expr& e) {
    bool konst = e.cb->op == ExprOp::konst;
    if (e.cell) return konst ? &CompiledRun::h_assign_cell<true> : &CompiledRun::h_assign_cell<false>;
    switch (CompiledRun::index_form(e)) {
        case CompiledRun::kNoIndex:
            return konst ? &CompiledRun::h_assign_global<CompiledRun::kNoIndex, true>
                         : &CompiledRun::h_assign_global<CompiledRun::kNoIndex, false>;
        case CompiledRun::kGlobalIndex:
            return konst ? &CompiledRun::h_assign_global<CompiledRun::kGlobalIndex, true>
                         : &CompiledRun::h_assign_global<CompiledRun::kGlobalIndex, false>;
        default:
            return konst ? &CompiledRun::h_assign_global<CompiledRun::kTreeIndex, true>
                         : &CompiledRun::h_assign_global<CompiledRun::kTreeIndex, false>;
    }
}

template <int Form>
QuickFn assign_read_of(const Expr& e) {
    const Expr& src = *e.cb;
    // a global source is found in place (its lookup cannot fail)
    if (src.var.slot >= 0 || !src.var.global) return &CompiledRun::h_assign_global_read<Form>;
    switch (CompiledRun::index_form(src)) {
        case CompiledRun::kNoIndex: return &CompiledRun::h_assign_global_read<Form, CompiledRun::kNoIndex>;
        case CompiledRun::kGlobalIndex: return &CompiledRun::h_assign_global_read<Form, CompiledRun::kGlobalIndex>;
        default: return &CompiledRun::h_assign_global_read<Form, CompiledRun::kTreeIndex>;
    }
}

QuickFn assign_read_handler(const Expr& e) {
    switch (CompiledRun::index_form(e)) {
        case CompiledRun::kNoIndex: return assign_read_of<CompiledRun::kNoIndex>(e);
        case CompiledRun::kGlobalIndex: return assign_read_of<CompiledRun::kGlobalIndex>(e);
        default: return assign_read_of<CompiledRun::kTreeIndex>(e);
    }
}

}  // namespace

namespace {

// Statements that only work a tree out, one after another with no jump into their midst,
// run as one instruction of their summed weight: one dispatch for the lot.
void join_runs(CompiledFunction& fn) {
    constexpr int kMostWeight = 255;  // slices stay about as fine as before
    std::vector<bool> target(fn.code.size() + 1, false);
    for (const Instr& in : fn.code) {
        switch (in.op) {
            case Ins::jump: case Ins::jump_false: case Ins::jump_true: case Ins::jump_false_tree:
            case Ins::jump_true_tree: case Ins::loop_global:
                if (in.a >= 0 && static_cast<std::size_t>(in.a) < target.size()) target[static_cast<std::size_t>(in.a)] = true;
                break;
            default:
                break;
        }
    }
    auto joins = [](const Instr& in) { return in.op == Ins::tree_pop || in.op == Ins::step_global; };
    // A jump may end the run: it stays in its place too, for the jumps to it.
    auto ends = [](const Instr& in) {
        return in.op == Ins::jump || in.op == Ins::loop_global || in.op == Ins::jump_false_tree ||
               in.op == Ins::jump_true_tree;
    };
    for (std::size_t i = 0; i < fn.code.size(); ++i) {
        if (!joins(fn.code[i])) continue;
        std::size_t j = i + 1;
        int weight = fn.code[i].weight;
        while (j < fn.code.size() && joins(fn.code[j]) && !target[j] && weight + fn.code[j].weight <= kMostWeight)
            weight += fn.code[j++].weight;
        bool jumps = j < fn.code.size() && ends(fn.code[j]) && weight + fn.code[j].weight <= kMostWeight;
        if (jumps) weight += fn.code[j++].weight;
        if (j - i < 2) continue;
        Instr& head = fn.code[i];
        std::size_t first = fn.runs.size();
        for (std::size_t k = i; k < j; ++k) fn.runs.push_back(fn.code[k]);
        head.op = Ins::trees;
        head.weight = static_cast<std::uint16_t>(weight);
        head.a = static_cast<int>(first);
        head.b = static_cast<int>(j - i) - (jumps ? 1 : 0);  // the jump comes after the statements
        head.sub = jumps ? 1 : 0;
        head.next = static_cast<int>(j);
        i = j - 1;
    }
}

}  // namespace

void link_compiled(CompiledFunction& fn) {
    auto at = [&](int i) -> const Expr* { return i < 0 ? nullptr : &fn.exprs[static_cast<std::size_t>(i)]; };
    // (first the shapes that decide which handlers the others take)
    for (Expr& e : fn.exprs) {
        // a global of one value keeps that value in one place: a global is declared
        // once, and a record of one value never grows into another form
        if ((e.op == ExprOp::read || e.op == ExprOp::assign) && e.a < 0 && e.var.slot < 0 && e.var.global &&
            e.var.global->elems.form() == Elements::kValues && e.var.global->elems.size() == 1)
            e.cell = e.var.global->elems.values();
        if (e.op == ExprOp::builtin && e.pure && e.row->number && e.count == 1) {
            const BuiltinArg& a = fn.args[static_cast<std::size_t>(e.first)];
            e.one_number = a.expr >= 0 && !a.text;
        }
        if (e.op == ExprOp::arith && e.sub == '%' && e.b >= 0) {
            double k = fn.exprs[static_cast<std::size_t>(e.b)].k;
            if (fn.exprs[static_cast<std::size_t>(e.b)].op == ExprOp::konst && k >= 1.0 && k < 2147483648.0 &&
                k == std::trunc(k))
                e.mod_magic = ~std::uint64_t{0} / static_cast<std::uint32_t>(k) + 1;
        }
    }
    for (Expr& e : fn.exprs) {
        // a constant on the left of a sum, a product or a comparison for equality goes to
        // the right, where the handlers take it in place (a constant reads nothing, so the
        // order is the same)
        bool commutes = (e.op == ExprOp::arith && (e.sub == '+' || e.sub == '*')) ||
                        (e.op == ExprOp::rel && (e.sub == kOpEq || e.sub == kOpNotEq));
        if (commutes && e.a >= 0 && e.b >= 0) {
            const Expr& x = fn.exprs[static_cast<std::size_t>(e.a)];
            const Expr& y = fn.exprs[static_cast<std::size_t>(e.b)];
            if (x.op == ExprOp::konst && !x.empty && y.op != ExprOp::konst) std::swap(e.a, e.b);
        }
        e.ca = e.operand_a() ? at(e.a) : nullptr;
        e.cb = e.operand_b() ? at(e.b) : nullptr;
        e.argv = e.op == ExprOp::builtin ? fn.args.data() + e.first : nullptr;
        bool konst_right = e.cb && e.cb->op == ExprOp::konst;
        bool local_left = e.ca && e.ca->op == ExprOp::read && e.ca->a < 0 && e.ca->var.slot >= 0;
        bool global = e.var.slot < 0 && e.var.global;
        switch (e.op) {
            case ExprOp::konst: e.q = &CompiledRun::h_konst; break;
            case ExprOp::read:
                e.q = !global ? (e.var.slot >= 0 && !e.ca ? &CompiledRun::h_local : &CompiledRun::h_read)
                      : e.ca ? &CompiledRun::h_read_global : e.cell ? &CompiledRun::h_cell : &CompiledRun::h_global;
                break;
            case ExprOp::unary: e.q = e.sub == '-' ? &CompiledRun::h_neg : &CompiledRun::h_not; break;
            case ExprOp::arith:
                e.q = !e.mod_magic ? arith_handler(e.sub, konst_right, local_left)
                      : CompiledRun::plain_global(e.ca) ? &CompiledRun::h_mod_konst<true>
                          : &CompiledRun::h_mod_konst<false>;
                break;
            case ExprOp::rel: e.q = rel_handler(e.sub, konst_right, local_left); break;
            case ExprOp::assign:
                e.q = !global && e.var.slot >= 0 && !e.ca && e.cb->numeric() ? &CompiledRun::h_assign_local
                      : !global                         ? &CompiledRun::h_assign
                      : e.cb->op == ExprOp::read        ? assign_read_handler(e)
                      : e.cb->numeric()                 ? assign_number_handler(e)
                                                        : &CompiledRun::h_assign;
                break;
            case ExprOp::builtin:
                if (e.one_number)
                    e.q = &CompiledRun::h_one_number;
                else if (e.compares)
                    e.q = e.row->name == "strcmpi" ? &CompiledRun::h_strcmp<true> : &CompiledRun::h_strcmp<false>;
                else
                    e.q = &CompiledRun::h_other;
                break;
            default: e.q = &CompiledRun::h_other; break;
        }
    }
    for (Expr& e : fn.exprs) {
        // (x - x % k) / k with x a plain variable, read twice in the tree
        if (e.op != ExprOp::arith || e.sub != '/' || !e.cb || e.cb->op != ExprOp::konst) continue;
        const Expr* diff = e.ca;
        if (!diff || diff->op != ExprOp::arith || diff->sub != '-') continue;
        const Expr* x = diff->ca;
        const Expr* rem = diff->cb;
        auto plain = [](const Expr* v) { return v && v->op == ExprOp::read && !v->ca; };
        if (!plain(x) || !rem || !rem->mod_magic || rem->cb->k != e.cb->k || !plain(rem->ca)) continue;
        if (rem->ca->var.slot != x->var.slot || rem->ca->var.global != x->var.global) continue;
        e.q = CompiledRun::plain_global(x) ? &CompiledRun::h_quotient<true> : &CompiledRun::h_quotient<false>;
    }
    for (BuiltinArg& a : fn.args) a.arg = at(a.expr);
    for (Instr& in : fn.code) {
        switch (in.op) {
            case Ins::tree: case Ins::tree_pop: case Ins::builtin: case Ins::escape: case Ins::ret_tree:
                in.tree = at(in.a);
                break;
            case Ins::jump_false_tree: case Ins::jump_true_tree:
                in.tree = at(in.b);
                break;
            case Ins::declare:
                in.tree = in.b == 1 ? nullptr : at(in.a);
                break;
            default:
                break;
        }
        // loop counters: i = i + 1 and i < n on a global
        Expr* t = in.op == Ins::jump_true_tree ? &fn.exprs[static_cast<std::size_t>(in.b)] : nullptr;
        if (in.op == Ins::tree_pop) t = &fn.exprs[static_cast<std::size_t>(in.a)];
        if (!t) continue;
        auto konst = [](const Expr* e) { return e && e->op == ExprOp::konst; };
        if (in.op == Ins::tree_pop && t->op == ExprOp::assign && t->cell && t->cb->op == ExprOp::arith &&
            (t->cb->sub == '+' || t->cb->sub == '-') && CompiledRun::plain_global(t->cb->ca) &&
            t->cb->ca->cell == t->cell && konst(t->cb->cb))
            in.op = Ins::step_global;
        if (in.op == Ins::jump_true_tree && t->op == ExprOp::rel && t->sub >= kOpLess && t->sub <= kOpGreaterEq &&
            CompiledRun::plain_global(t->ca) && konst(t->cb)) {
            // the same test with the operand in place of the tree
            in.op = Ins::loop_global;
            t->cell = t->ca->cell;
        }
    }
    join_runs(fn);
}

std::unique_ptr<Node> make_compiled_call(MacroClass& m, const CompiledFunction& fn, std::size_t first_local) {
    return m.make<CompiledRun>(m, fn, first_local);
}

}  // namespace kes
