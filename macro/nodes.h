#pragma once
// Factories of the interpreter's nodes; the classes live in statements.cpp and expressions.cpp.
#include <memory>
#include <string>
#include <vector>

#include "macro/run.h"

namespace kes {

// One statement or a block in braces; `token_read`: the current token is its first.
std::unique_ptr<Node> make_statement(bool token_read);
// A local or global declaration; the current token has been put back before the type keyword.
std::unique_ptr<Node> make_declaration(bool global);
// A call of the user function `key`; the current position stands before its '('.
// The return value goes to `target` when given.
std::unique_ptr<Node> make_call(std::string key, Value* target);
// A whole expression into `target`; `first_token_current`: the current token is its first.
// When it finishes, the token that ended it is put back for its consumer.
std::unique_ptr<Node> make_expression(Value* target, bool first_token_current);

// The same, made in the run's node pool.
std::unique_ptr<Node> make_statement(MacroClass& m, bool token_read);
std::unique_ptr<Node> make_declaration(MacroClass& m, bool global);
std::unique_ptr<Node> make_call(MacroClass& m, const std::string& key, Value* target);
std::unique_ptr<Node> make_expression(MacroClass& m, Value* target, bool first_token_current);
// The unary operators - and ! on `target`.
void apply_unary(MacroClass& m, char op, Value* target);
// An index value as an integer: truncated; a reference, NaN or a negative is error 170.
long long macro_index(MacroClass& m, double value, const void* ref);
// The two-operand levels' arithmetic and comparisons, into `target` (its left operand).
void combine_arith(MacroClass& m, char op, Value* target, const Value& right);
void combine_rel(MacroClass& m, char op, Value* target, const Value& right);

// A call of function `index` of the run whose arguments are worked out already; the
// position stands just after the call's ')'.
std::unique_ptr<Node> make_call_with_args(MacroClass& m, std::size_t index, std::vector<Value> args, Value* target);

}  // namespace kes
