#pragma once
// The compact form of a user function: read once from the text, names resolved to slots
// and globals, literals converted. Operands that cannot wait or run user code are trees
// evaluated at once; statements, calls and everything that can stop are a short code of
// instructions on an explicit value stack, so a run can still stop after any step.
//
// A function whose text leaves the ordinary shape of the language (a statement that runs
// on into the next, a missing ';', a name that is both a variable and a function, and so
// on) is not compiled: it keeps running straight from its text, which defines what such
// text does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "macro/run.h"

namespace kes {

struct BuiltinRow;
class InternFunc;
class CompiledRun;
struct Expr;

// A value without its kind, as trees compute it: returned in registers.
struct QuickValue {
    double num;
    void* ref;
    bool truth() const { return num != 0.0 || ref != nullptr; }
};
using QuickFn = QuickValue (*)(CompiledRun&, MacroClass&, const Expr&);

// A variable as a name of the function sees it: its own local (a slot, set once the
// declaration has run) or else the global of that name.
struct VarRef {
    int slot = -1;
    Variable* global = nullptr;
};

enum class ExprOp : std::uint8_t {
    konst,       // k
    read,        // var, optional index a; late: the index runs before the name is looked up
    unary,       // sub, a
    arith,       // sub, a, b
    rel,         // sub, a, b
    assign,      // var, optional index a, value b
    call,        // fn, args [first, first + count)
    builtin,     // a fixed-list built-in run in place: row, args [first, first + count)
    escape,      // any other built-in: run from its text by its own node
    strcpy_,     // var dest; source: the literal text, or the char array src (b = 1)
    get_string,  // var dest
};

struct Expr {
    ExprOp op = ExprOp::konst;
    char sub = 0;
    bool late = false;
    bool pure = true;  // no user call and no built-in that runs from its text
    bool empty = false;  // the null value of an empty expression (a lone ';')
    int nodes = 1, depth = 1;
    // Linked once the function is read: the handler of its shape and its operands.
    QuickFn q = nullptr;
    const Expr* ca = nullptr;
    const Expr* cb = nullptr;
    const struct BuiltinArg* argv = nullptr;
    // The shapes whose a and b name operand trees (elsewhere they are other fields).
    bool operand_a() const {
        return op == ExprOp::read || op == ExprOp::unary || op == ExprOp::arith || op == ExprOp::rel ||
               op == ExprOp::assign;
    }
    bool operand_b() const { return op == ExprOp::arith || op == ExprOp::rel || op == ExprOp::assign; }
    // Always a plain number (no reference): computed without its kind.
    bool numeric() const {
        return op == ExprOp::konst || op == ExprOp::unary || op == ExprOp::arith || op == ExprOp::rel || compares ||
               one_number;
    }
    bool compares = false;  // strcmp, strcmpi: a number from two texts
    bool one_number = false;  // a built-in of one number run from that number (linked)
    std::uint64_t mod_magic = 0;  // remainder by a whole constant: its reciprocal (linked)
    int a = -1, b = -1;
    int first = 0, count = 0;  // into CompiledFunction::args
    int fn = -1;               // user function: index in the run's function list
    double k = 0.0;
    VarRef var, src;
    // A global of one value named with no index, no local in the way: that value, which
    // stays where it is for the variable's life (linked)
    Value* cell = nullptr;
    const BuiltinRow* row = nullptr;
    std::string text;          // strcpy literal
    std::size_t pos = 0;       // where the text reader stands when this fails
    std::size_t index_pos = 0; // the same for a bad index
    std::size_t name_start = 0;  // escape: the name's token
    std::size_t close = 0;       // escape: where its ')' begins; call: just after it
};

// One argument of a built-in run in place.
struct BuiltinArg {
    int expr = -1;      // an expression, or
    const Expr* arg = nullptr;  // (linked)
    bool text = false;  // a text: a literal or a char array
    std::string literal;
    bool from_var = false;
    VarRef var;
    std::size_t pos = 0;
};

enum class Ins : std::uint8_t {
    tree,        // push tree a
    tree_pop,    // evaluate tree a, drop it
    jump,        // to a
    jump_false,  // pop; to a when false
    jump_true,   // pop; to a when true
    jump_false_tree,  // tree b false: to a
    jump_true_tree,   // tree b true: to a
    // the shapes of loop counters, run without trees (linked from the ones above)
    step_global,      // tree_pop of: global = global +/- k
    loop_global,      // jump_true_tree of: global < <= > >= k
    trees,            // b statements from CompiledFunction::runs[a]; then on at next (linked)
    pop,
    unary, arith, rel,  // sub, on the stack
    check_var,   // var must be visible (174)
    to_index,    // top: index value to index
    read_index,  // pop index; push var[index]
    store,       // top stays: var[0] = top
    store_pop,   // var[0] = top, dropped
    store_index, // pop value, pop index; var[index] = value; push value
    call,        // fn, count args on the stack
    enter_builtin,
    builtin,     // expr a: a fixed-list built-in whose number arguments are on the stack
    escape,      // expr a
    ret,         // pop into the return value
    ret_tree,    // tree a into the return value
    declare,     // slot, type sub, size from tree a (-1: one element), name
    end,
};

struct Instr {
    Ins op = Ins::end;
    char sub = 0;
    std::uint16_t weight = 1;  // steps: one, and one for each operand of its tree
    int a = -1, b = -1;
    VarRef var;
    std::size_t pos = 0;
    std::size_t pos2 = 0;
    int next = -1;
    const Expr* tree = nullptr;  // (linked)
};

struct LocalName {
    std::string name, key;
    int sym = -1;
};

struct CompiledFunction {
    std::vector<Instr> code;
    std::vector<Expr> exprs;
    std::vector<BuiltinArg> args;
    std::vector<int> call_args;       // expression indices of user-call arguments
    std::vector<struct Instr> runs;   // runs of statements joined into one instruction (linked)
    std::vector<LocalName> locals;    // by slot
    struct Param {
        int slot;
        int type;
    };
    std::vector<Param> params;
    // Nothing in it runs from the text, so nothing looks its locals up by name: they live
    // in the compiled run alone.
    bool own_locals = false;
};

// Reads function `index` of the run; null when its text is not of the ordinary shape.
std::unique_ptr<CompiledFunction> compile_function(MacroClass& m, std::size_t index);

// The bytes a compiled function holds (its record, its tables, the texts it keeps), as the
// run counts them against its memory budget for as long as it keeps the function.
std::size_t compiled_bytes(const CompiledFunction& fn);

// Links the trees of a function just read (their handlers and operands).
void link_compiled(CompiledFunction& fn);

// Runs a compiled function whose parameters the caller has declared as the locals from
// `first_local` on; finishes when the function has run to its end.
std::unique_ptr<Node> make_compiled_call(MacroClass& m, const CompiledFunction& fn, std::size_t first_local);

}  // namespace kes
