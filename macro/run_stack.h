#pragma once
// The runs of a macro run on purpose, inside one another: a run_macro's or read_table's
// request, or a file the Macro command hands over, runs on top of the run that asked for it,
// which waits until it has ended. The batch tool's runs and the window's Macro command step
// their runs through it, so a macro does the same in either.
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "macro/interaction.h"
#include "macro/run.h"

namespace kes {

class MacroRunStack {
public:
    // A run over `shared` globals (null: globals of its own), set up as the bottom run was
    // (reporter, host, table, limits); not begun yet.
    using MakeRun = std::function<std::unique_ptr<MacroClass>(GlobalScope* shared)>;
    MacroRunStack(MacroSession& session, MakeRun make);
    ~MacroRunStack();
    MacroRunStack(const MacroRunStack&) = delete;
    MacroRunStack& operator=(const MacroRunStack&) = delete;

    // Starts over with `bottom` (not owned; null for none) as the only run.
    void reset(MacroClass* bottom);
    // The run the next slice is for: the innermost one.
    MacroClass* top() const { return runs_.empty() ? bottom_ : runs_.back().get(); }
    bool nested() const { return !runs_.empty(); }
    // Off, run_macro's and read_table's requests are dropped rather than run.
    bool carry_out_requests = true;

    // A file to run with globals of its own once the top run waits (the Macro command's). It
    // is read now, so that a file that does not load is the asker's failure, not one after
    // its "Done" (the loader has shown why); too deep for one more, the caller shows why.
    enum class HandOver { ok, too_deep, not_loaded };
    HandOver hand_over(const std::filesystem::path& file, int max_depth);
    // What follows a slice of top() that answered `r`: a nested run that has ended goes and
    // its caller goes on (-1), unless it was cancelled, which stops them all (-2); a request
    // the top left starts a run on top of it (-1). Anything else is the bottom run's own answer.
    int after_slice(int r);
    // The innermost nested run stops as failed for a reason outside it (a command it
    // started failed); its caller goes on.
    void drop_top();
    // The top run stops as failed once its slice ends (it is running now): a nested one goes
    // and its caller goes on, the bottom one fails (-2).
    void refuse_top() { refuse_top_ = true; }
    // Every nested run goes, as when the whole run is stopped.
    void drop_nested();
    // Counts the runs started, refused and ended: a driver whose count moved knows its top
    // run has changed, even when a run that could not start left nothing on the stack.
    unsigned changes() const { return changes_; }
    // A nested run did not run to its end or could not start (the reason has been shown).
    bool nested_failed() const { return failed_; }

private:
    void push(const std::filesystem::path& file, const std::string& function, GlobalScope* shared, RunOrigin origin);

    MacroSession& session_;
    MakeRun make_;
    MacroClass* bottom_ = nullptr;
    std::vector<std::unique_ptr<MacroClass>> runs_;
    std::unique_ptr<MacroClass> handed_over_;  // begun, not yet on the stack
    std::weak_ptr<GlobalScope> outer_globals_;  // the shared globals before the bottom began
    bool failed_ = false;
    bool refuse_top_ = false;
    unsigned changes_ = 0;
};

}  // namespace kes
