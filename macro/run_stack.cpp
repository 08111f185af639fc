/*
 * Keeps a stack of nested macro runs above a bottom run it does not own, and after each slice of
 * the innermost run decides in after_slice whether that run ends, is dropped, or gets a new run
 * pushed above it. Each run pushed onto or popped from the stack moves the session's
 * nested_macro_runs by one. When the run lending its globals goes, the session's shared-globals
 * pointer moves back to the caller's globals, or to those held before the bottom began. reset
 * records those outer globals, so it comes before the first slice.
 */
#include "macro/run_stack.h"

#include <utility>

namespace kes {

MacroRunStack::MacroRunStack(MacroSession& session, MakeRun make) : session_(session), make_(std::move(make)) {}

MacroRunStack::~MacroRunStack() { drop_nested(); }

void MacroRunStack::reset(MacroClass* bottom) {
    drop_nested();
    bottom_ = bottom;
    handed_over_.reset();
    refuse_top_ = false;
    session_.macro_call.clear();
    outer_globals_ = session_.shared_globals;
    failed_ = false;
}

MacroRunStack::HandOver MacroRunStack::hand_over(const std::filesystem::path& file, int max_depth) {
    // The depth check comes before anything is read, so a refused hand-over leaves no trace. A
    // file that fails to begin still counts as a change.
    if (session_.nested_macro_runs >= max_depth) return HandOver::too_deep;
    std::unique_ptr<MacroClass> run = make_(nullptr);
    run->set_origin(RunOrigin::macro_command);
    if (!run->begin(file, "main")) {
        failed_ = true;
        ++changes_;
        return HandOver::not_loaded;
    }
    handed_over_ = std::move(run);
    return HandOver::ok;
}

void MacroRunStack::push(const std::filesystem::path& file, const std::string& function, GlobalScope* shared,
                         RunOrigin origin) {
    // Counted before begin, so a request whose file fails to start still moves changes() although
    // the stack stays as it was.
    ++changes_;
    std::unique_ptr<MacroClass> run = make_(shared);
    run->set_origin(origin);
    if (!run->begin(file, function)) {
        failed_ = true;
        return;
    }
    runs_.push_back(std::move(run));
    ++session_.nested_macro_runs;
}

void MacroRunStack::drop_top() {
    if (runs_.empty()) return;
    failed_ = true;
    ++changes_;
    // A run stopped while waiting in run_macro or run_command leaves its globals shared.
    const bool lent = session_.shared_globals.lock().get() == &runs_.back()->globals();
    runs_.pop_back();
    --session_.nested_macro_runs;
    if (lent) session_.shared_globals = top() ? top()->globals_handle() : outer_globals_;
}

void MacroRunStack::drop_nested() {
    while (!runs_.empty()) {
        runs_.pop_back();
        --session_.nested_macro_runs;
    }
    if (bottom_) session_.shared_globals = outer_globals_;
    handed_over_.reset();
}

int MacroRunStack::after_slice(int r) {
    MacroClass* t = top();
    if (!t) return r;
    if (std::exchange(refuse_top_, false)) {
        failed_ = true;
        if (!nested()) return -2;
        drop_top();
        return -1;
    }
    // A nested run that answered anything but -1 has ended. An answer of 1 is a normal end; any
    // other answer is a failure.
    if (nested() && r != -1) {
        // A cancel (Esc, "Stop macro", a point nobody gives) is the whole run's.
        if (r != 1 && t->error_code() == kErrUserCancel) {
            failed_ = true;
            drop_nested();
            return -2;
        }
        if (r != 1) drop_top();
        else {
            runs_.pop_back();
            --session_.nested_macro_runs;
            ++changes_;
        }
        return -1;
    }
    if (r != -1) return r;
    if (handed_over_) {
        ++changes_;
        runs_.push_back(std::move(handed_over_));
        ++session_.nested_macro_runs;
        return -1;
    }
    std::string call = std::exchange(session_.macro_call, {});
    const bool table = std::exchange(session_.macro_call_is_table, false);
    if (call.empty() || !carry_out_requests) return r;
    // "<file> <function>": the function name holds no blank, the file name may.
    std::size_t blank = call.rfind(' ');
    if (blank == std::string::npos || blank == 0) {
        failed_ = true;
        return r;
    }
    // While the caller waits, the shared-globals pointer names its globals.
    // What it runs comes from where the asker came from.
    push(call.substr(0, blank), call.substr(blank + 1), session_.shared_globals.lock().get(),
         requested_origin(t->origin(), table));
    return -1;
}

}  // namespace kes
