// Statement nodes. Statements are read straight from the text each time they run: loops
// move the position back, calls jump to the function's text.
#include <string>
#include <vector>

#include "macro/compiled.h"
#include "macro/nodes.h"

namespace kes {

namespace {

// A call takes at most 31 arguments, counted as each is added. A function's list holds at most 30
// parameters; a 31st is refused while the list is read.
constexpr std::size_t kMaxArguments = 31;
constexpr std::size_t kMaxParameters = 30;

// One statement, or a block in braces.
class InterpBlock : public Node {
public:
    explicit InterpBlock(bool token_read) : token_read_(token_read) { nests = true; }

    // Returns true once the statement, or the whole braced block, is done. After a false return,
    // step is called again once any node it pushed has finished, and it reads the next token
    // unless a declaration has already taken its ';'.
    bool step(MacroClass& m) override {
        if (declared_) {
            // a declaration has read its own ';'
            declared_ = false;
            if (!block_) return true;
        }
        // The caller may already hold the statement's first token; it is then used as it stands,
        // once.
        if (token_read_) token_read_ = false;
        else m.next_token();
        const Token& t = m.tok();
        switch (t.type) {
            case kTokIdentifier:
                // An identifier starts an expression statement; its result in value_ is never
                // used.
                m.push(make_expression(m, &value_, true));
                return false;
            case kTokBrace:
                // An opening brace turns the rest into a block, read statement by statement until
                // a closing brace. A closing brace met here ends the statement either way.
                if (t.text[0] == '{') {
                    block_ = true;
                    return false;
                }
                return true;
            case kTokKeyword:
                switch (t.code) {
                    case kKwIf: m.push(make_if(m)); return false;
                    case kKwWhile: m.push(make_while(m)); return false;
                    case kKwDo: m.push(make_do(m)); return false;
                    case kKwFor: m.push(make_for(m)); return false;
                    case kKwReturn: m.push(make_return(m)); return false;
                    case kKwElse:
                        // the branch of an if has run: the else part is passed over
                        m.pass_over_statement();
                        // Outside a block this ends the statement; inside one, reading goes on
                        // after the skipped part.
                        return !block_;
                    // Any other keyword is taken as a type name. It is put back so that
                    // Declaration reads it as the type, and declared_ stops the next step from
                    // reading past the ';' the declaration consumes.
                    default:
                        m.putback();
                        m.push(make_declaration(m, false));
                        declared_ = true;
                        return false;
                }
            // Other tokens, such as a ';', end a lone statement but are passed by inside a block.
            // The end of the text ends either.
            default:
                if (t.is_end()) return true;
                return !block_;
        }
    }

private:
    static std::unique_ptr<Node> make_if(MacroClass& m);
    static std::unique_ptr<Node> make_while(MacroClass& m);
    static std::unique_ptr<Node> make_do(MacroClass& m);
    static std::unique_ptr<Node> make_for(MacroClass& m);
    static std::unique_ptr<Node> make_return(MacroClass& m);

    Value value_;
    bool token_read_;
    bool block_ = false;
    bool declared_ = false;
};

class ExecIf : public Node {
public:
    // Stage 0 evaluates the condition, stage 1 picks a branch, and the step after that branch
    // returns true.
    bool step(MacroClass& m) override {
        switch (stage_++) {
            case 0:
                m.push(make_expression(m, &cond_, false));
                return false;
            case 1:
                if (cond_.truth()) {
                    m.push(make_statement(m, false));
                    return false;
                }
                // With a false condition the first branch is passed over and one token is read to
                // look for else. Any other token is put back for the enclosing statement.
                m.pass_over_statement();
                m.next_token();
                if (m.tok().type == kTokKeyword && m.tok().code == kKwElse) {
                    m.push(make_statement(m, false));
                    return false;
                }
                m.putback();
                return true;
            default:
                return true;
        }
    }

private:
    Value cond_;
    int stage_ = 0;
};

class ExecWhile : public Node {
public:
    // again_ is the position just after the while keyword, so the parenthesised condition is read
    // again from the text before every pass.
    explicit ExecWhile(std::size_t after_while) : again_(after_while) {}
    bool step(MacroClass& m) override {
        // A false condition passes over the body once and ends the loop. A true one runs the body,
        // after which step falls through to the re-test below.
        if (stage_ == 1) {
            if (!cond_.truth()) {
                m.pass_over_statement();
                return true;
            }
            stage_ = 2;
            m.push(make_statement(m, false));
            return false;
        }
        // first time, and after every pass of the body
        m.set_pos(again_);
        stage_ = 1;
        m.push(make_expression(m, &cond_, false));
        return false;
    }

private:
    std::size_t again_;
    Value cond_;
    int stage_ = 0;
};

class ExecDo : public Node {
public:
    explicit ExecDo(std::size_t at_do) : at_do_(at_do) {}
    // Each pass of a do loop is a fresh ExecDo. A true condition sends the position back to the do
    // keyword itself, so the enclosing statement reads it and builds a new node.
    bool step(MacroClass& m) override {
        switch (stage_++) {
            case 0:
                m.push(make_statement(m, false));
                return false;
            case 1:
                // After the body the next token must be while, whose condition goes into cond_.
                m.next_token();
                if (!(m.tok().type == kTokKeyword && m.tok().code == kKwWhile)) m.error(kErrWhileExpected);
                m.push(make_expression(m, &cond_, false));
                return false;
            default:
                // a true condition meets the 'do' again in the enclosing statement
                if (cond_.truth()) m.set_pos(at_do_);
                return true;
        }
    }

private:
    std::size_t at_do_;
    Value cond_;
    int stage_ = 0;
};

class ExecFor : public Node {
public:
    // Stages: 0 initialiser, 1 condition, 2 test and skip of the increment, 3 increment after the
    // body, 4 condition again, then back to 2. For example, for (i = 0; i < 2; i = i + 1) runs the
    // body for i 0 and 1. Each pass reads the increment text twice: once skipped in stage 2 and
    // once evaluated in stage 3.
    bool step(MacroClass& m) override {
        switch (stage_) {
            case 0:  // the '(' is taken as it comes
                m.next_token();
                m.push(make_expression(m, &scratch_, false));
                stage_ = 1;
                return false;
            case 1:
                m.next_token();
                if (!m.tok().is(';')) m.error(kErrSemicolon);
                // cond_pos_ stands just after the first ';', where every re-test starts.
                cond_pos_ = m.pos();
                m.push(make_expression(m, &cond_, false));
                stage_ = 2;
                return false;
            case 2: {
                m.next_token();
                if (!m.tok().is(';')) m.error(kErrSemicolon);
                // incr_pos_ stands just after the second ';'. The increment is skipped by counting
                // parentheses from 1 for the for's own '('. In i = f(a) the inner pair takes the
                // count to 2 and back to 1, and the for's ')' brings it to 0, which leaves the
                // position at the body.
                incr_pos_ = m.pos();
                int depth = 1;
                for (;;) {
                    m.next_token();
                    if (m.tok().is_end()) break;
                    if (m.tok().is('(')) ++depth;
                    else if (m.tok().is(')') && --depth == 0) break;
                }
                // The position is then after ')', so passing over the body ends the loop there.
                if (!cond_.truth()) {
                    m.pass_over_statement();
                    return true;
                }
                m.push(make_statement(m, false));
                stage_ = 3;
                return false;
            }
            case 3:
                m.set_pos(incr_pos_);
                m.push(make_expression(m, &scratch_, false));
                stage_ = 4;
                return false;
            default:
                // After the increment, the condition is re-read from cond_pos_; stage 2 then reads
                // its ';' again and skips the increment to reach the body.
                m.set_pos(cond_pos_);
                m.push(make_expression(m, &cond_, false));
                stage_ = 2;
                return false;
        }
    }

private:
    Value scratch_, cond_;
    std::size_t cond_pos_ = 0, incr_pos_ = 0;
    int stage_ = 0;
};

// 'return' stores the value; the function goes on to its closing brace.
class FuncRet : public Node {
public:
    bool step(MacroClass& m) override {
        if (stage_++ == 0) {
            m.push(make_expression(m, &value_, false));
            return false;
        }
        // The value is only stored here. The Call that entered the function copies it to its
        // target when the body ends.
        m.return_value = value_;
        return true;
    }

private:
    Value value_;
    int stage_ = 0;
};

// while keeps m.pos(), just after the while keyword. do keeps the start of the do token itself,
// since its loop comes round by reading do again.
std::unique_ptr<Node> InterpBlock::make_if(MacroClass& m) { return m.make<ExecIf>(); }
std::unique_ptr<Node> InterpBlock::make_while(MacroClass& m) { return m.make<ExecWhile>(m.pos()); }
std::unique_ptr<Node> InterpBlock::make_do(MacroClass& m) { return m.make<ExecDo>(m.tok().start); }
std::unique_ptr<Node> InterpBlock::make_for(MacroClass& m) { return m.make<ExecFor>(); }
std::unique_ptr<Node> InterpBlock::make_return(MacroClass& m) { return m.make<FuncRet>(); }

// A declaration: a type keyword, declarators with optional sizes, ';'.
class Declaration : public Node {
public:
    explicit Declaration(bool global) : global_(global) {}
    // Stage 0 reads the type keyword that InterpBlock put back and falls through to the first
    // name; stage 2 finishes a bracketed size. For example, double a, b[4]; declares a with count
    // 1, then b with the count check_size gives for 4 and the double code, and consumes the ';'.
    bool step(MacroClass& m) override {
        switch (stage_) {
            case 0:
                m.next_token();
                type_ = m.tok().code;
                stage_ = 1;
                [[fallthrough]];
            case 1:
                m.next_token();
                if (m.tok().type != kTokIdentifier) m.error(kErrSyntax);
                name_ = m.tok().text;
                key_ = m.tok().key;
                m.next_token();
                if (m.tok().is('[')) {
                    m.push(make_expression(m, &size_, false));
                    stage_ = 2;
                    return false;
                }
                count_ = 1;
                break;
            case 2:
                m.next_token();
                if (!m.tok().is(']')) m.error(kErrSyntax);
                // A size must be a number; a reference value is refused.
                if (size_.is_ref()) m.error(kErrParameter);
                count_ = m.check_size(size_.num, type_);
                m.next_token();
                break;
        }
        // Each name is declared as soon as it is read, before the name after a ',' is taken.
        if (global_) m.declare_global(name_, key_, type_, count_);
        else m.declare_local(name_, key_, type_, count_);
        if (m.tok().is(',')) {
            stage_ = 1;
            return false;
        }
        if (!m.tok().is(';')) m.error(kErrSemicolon);
        return true;
    }

private:
    bool global_;
    int stage_ = 0;
    int type_ = 0;
    std::string name_, key_;
    Value size_;
    std::size_t count_ = 1;
};

// A call of a user function.
class Call : public Node {
public:
    // Stage 0 looks up the function by key and starts the arguments, 1 gathers the rest, bind
    // enters the function, and 2 returns from it.
    Call(std::string key, Value* target) : key_(std::move(key)), target_(target) {}
    // Arguments worked out by compiled code; the position stands after the call's ')'.
    Call(MacroClass& m, std::size_t index, std::vector<Value> args, Value* target)
        : target_(target), fn_(&m.functions()[index]), args_(std::move(args)), stage_(3) {
        // The arguments are already worked out, so the caller's frame and local count are taken
        // now and stage 3 goes straight to bind.
        saved_frame_ = m.frame();
        saved_locals_ = m.local_count();
    }

    bool step(MacroClass& m) override {
        switch (stage_) {
            case 3:
                return bind(m);
            case 0: {
                fn_ = m.find_function(key_);
                if (!fn_) m.error(kErrFunctionUndefined);
                saved_frame_ = m.frame();
                saved_locals_ = m.local_count();
                m.next_token();
                if (!m.tok().is('(')) m.error(kErrParenExpected);
                m.next_token();
                if (m.tok().is(')')) return bind(m);
                stage_ = 1;
                // The first argument's token has already been read, hence true.
                m.push(make_expression(m, &arg_, true));
                return false;
            }
            case 1:
                // The limit is checked before each argument is kept, so a 32nd argument fails.
                if (args_.size() >= kMaxArguments) m.error(kErrParameter);
                args_.push_back(arg_);
                m.next_token();
                if (m.tok().is(',')) {
                    m.next_token();
                    m.push(make_expression(m, &arg_, true));
                    return false;
                }
                if (!m.tok().is(')')) m.error(kErrParenExpected);
                return bind(m);
            // The body has ended, and everything bind changed is undone in reverse. The position
            // returns to just after the call's ')', the callee's locals above saved_locals_ are
            // popped, and the result goes to target_ when there is one.
            default:
                m.leave_call();
                m.set_nesting(saved_nesting_);
                m.set_pos(caller_pos_);
                m.pop_locals(saved_locals_);
                m.set_frame(saved_frame_);
                if (target_) *target_ = m.return_value;
                return true;
        }
    }

private:
    bool bind(MacroClass& m) {
        caller_pos_ = m.pos();
        // The callee's frame begins where the caller's locals end. Its parameters and locals
        // therefore stack above them, and pop_locals(saved_locals_) later removes exactly those.
        m.set_frame(saved_locals_);
        // the function's text nests on its own
        saved_nesting_ = m.nesting();
        m.set_nesting(0);
        // The parameter list is read twice: first checked and counted against the
        // arguments, then declared (its tokens are cached by then).
        std::size_t count = parameters(m, false);
        if (count != args_.size()) {
            // The position goes back to the call before the argument-count error is raised, rather
            // than staying in the function's parameter list.
            m.set_pos(caller_pos_);
            m.error(kErrArgCount);
        }
        // After the second read the position stands after the parameter list's ')', where the body
        // starts.
        m.enter_call(caller_pos_);
        parameters(m, true);
        stage_ = 2;
        // The record's index in functions() selects a compiled form when there is one; otherwise
        // the body is interpreted from its text.
        auto index = static_cast<std::size_t>(fn_ - m.functions().data());
        if (const CompiledFunction* compiled = m.compiled(index)) m.push(make_compiled_call(m, *compiled, saved_locals_));
        else m.push(make_statement(m, false));
        return false;
    }

    // Reads from fn_->pos; a ')' as the first token there means no parameters. Each entry is a
    // type keyword and a name. With declare set, parameter n is declared with count 1 and element
    // 0 takes argument n.
    std::size_t parameters(MacroClass& m, bool declare) {
        m.set_pos(fn_->pos);
        std::size_t n = 0;
        m.next_token();
        if (m.tok().is(')')) return n;
        for (;;) {
            if (!m.tok().is_type_keyword()) m.error(kErrTypeExpected);
            int type = m.tok().code;
            m.next_token();
            if (m.tok().type != kTokIdentifier) m.error(kErrTypeExpected);
            if (n >= kMaxParameters) m.error(kErrParameter);
            if (declare) m.store(m.declare_local(m.tok(), type, 1), 0, args_[n]);
            ++n;
            m.next_token();
            if (m.tok().is(')')) return n;
            if (!m.tok().is(',')) m.error(kErrParenExpected);
            m.next_token();
        }
    }

    std::string key_;
    Value* target_;
    const FunctionRecord* fn_ = nullptr;
    std::size_t saved_frame_ = 0, saved_locals_ = 0, caller_pos_ = 0;
    int saved_nesting_ = 0;
    std::vector<Value> args_;
    Value arg_;
    int stage_ = 0;
};

}  // namespace

// These factories allocate with make_unique; the ones taking a MacroClass leave allocation to
// m.make.
std::unique_ptr<Node> make_statement(bool token_read) { return std::make_unique<InterpBlock>(token_read); }
std::unique_ptr<Node> make_declaration(bool global) { return std::make_unique<Declaration>(global); }
std::unique_ptr<Node> make_call(std::string key, Value* target) { return std::make_unique<Call>(std::move(key), target); }

std::unique_ptr<Node> make_statement(MacroClass& m, bool token_read) { return m.make<InterpBlock>(token_read); }
std::unique_ptr<Node> make_declaration(MacroClass& m, bool global) { return m.make<Declaration>(global); }
std::unique_ptr<Node> make_call(MacroClass& m, const std::string& key, Value* target) { return m.make<Call>(key, target); }
std::unique_ptr<Node> make_call_with_args(MacroClass& m, std::size_t index, std::vector<Value> args, Value* target) {
    return m.make<Call>(m, index, std::move(args), target);
}

}  // namespace kes
