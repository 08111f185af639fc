#pragma once
// Runs macro programs to their end without a window, on a drawing of its own: the way to
// open a native drawing file (run its main into an empty drawing) and to drive macros
// from tests and from the kes-batch tool. The whole language is there; prompt_point takes
// its points from a script, since nobody clicks.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "macro/drawing_builtins.h"
#include "macro/interaction.h"
#include "macro/run.h"
#include "macro/run_stack.h"
#include "macro/world.h"
#include "model/drawing.h"
#include "model/state.h"
#include "shell/context.h"
#include "shell/selection_hooks.h"

namespace kes {

class BatchSession {
public:
    explicit BatchSession(Reporter& reporter);
    ~BatchSession();
    BatchSession(const BatchSession&) = delete;
    BatchSession& operator=(const BatchSession&) = delete;

    Reporter& reporter;
    ProgramState state;
    Drawing drawing;
    ShellContext shell;
    SelectionHooks hooks;  // the selection sets and undo records on this drawing
    MacroWorld world;
    BuiltinTable table;
    MacroLimits limits;
    MacroSession macro_session;
    // The clicks nobody makes: the answers to prompt_point and to the point steps of the
    // commands a macro starts, first first. A point asked for with none left stops the run.
    std::deque<XY, BudgetAllocator<XY>> scripted_points;

    // run_macro's request (file and function) is carried out as a nested run that sees
    // the caller's globals, while the caller waits. Off, nothing reads the request.
    bool carry_out_macro_calls = false;

    // A queued text that a command waiting for a point takes, once no scripted point is
    // left, as an item of its menu (the polyline menu's "Done (Closed)", "Open (Done)", ...);
    // false when it names none.
    std::function<bool(std::string_view)> menu_item;

    // Asked between two slices; true stops the run there (a time limit, a signal).
    std::function<bool()> should_stop;

    // The running command has refused (Reporter::refuse has shown why): it shows nothing
    // more, and the run that started it stops as failed. Without a running command (a
    // macro's own dialogs and built-ins) the macro hears a cancel and goes on, and the run
    // fails when it ends.
    void command_refused();
    // The engine cancelled a command for a reason of its own: a failure too, unless the
    // cancel answers a No the script gave or ends a command with nothing to do.
    void command_failed(TFunction& f);
    // A command of the run has failed; the run stops at the next slice.
    bool command_has_failed() const { return refused_; }
    // The last line a command showed was a question the script answered No: the cancel that
    // follows is that answer. The reporter keeps it up to date.
    bool answered_no = false;

    // Runs the function `entry` of a program (the file's bytes, first character included)
    // to its end on the current drawing: 1 finished, -2 stopped by a macro error or by a
    // command it could not carry out, or finished after a run_macro that failed or a refusal
    // of its own dialogs or built-ins, 0 not started (the reason has been shown), -1 still
    // waiting after `max_slices`, -3 stopped because should_stop said so.
    int run_text(std::string bytes, std::string_view entry = "main", long long max_slices = 100000000);
    // The same for a run of that origin (run_text's is the batch tool's --run).
    int run_text_from(RunOrigin origin, std::string bytes, std::string_view entry = "main",
                      long long max_slices = 100000000);
    int run_file(const std::filesystem::path& file, std::string_view entry = "main");
    // Opens a native drawing file: clears the drawing and runs the file's main into it.
    // The drawing then carries the file's name and counts as unmodified. Anything but a
    // regular file (a FIFO, a device, a folder) is refused at once.
    int open_native(const std::filesystem::path& file);

    // "x,y" (blanks allowed around either number); nullopt for anything else.
    static std::optional<XY> parse_point(std::string_view text);
    // Queues the points of a file, one "x,y" a line; blank lines and lines starting with
    // "#" are skipped. False, queueing nothing, when the file cannot be read or a line is
    // not a point (the reason has been shown).
    bool add_points_file(const std::filesystem::path& file);

    // A macro file the Macro command hands over: run by the run that started the command,
    // once the command has ended, as a run of its own (own globals) through the same setup
    // as every other run of the session. False when runs nest too deeply for one more.
    bool hand_over_macro(const std::filesystem::path& file);

    // The run that ran last (kept until the next run, for inspection).
    MacroClass* last_run() const { return run_.get(); }

private:
    // One input for the command on top of the command stack; false when it waits for
    // something no script gives (the reason has been shown).
    bool drive_command();
    // The snap mode uses up the click at the cursor (the drawing area's click hook).
    bool snap_takes_click();
    // Cancels and ends the commands above `base` on the command stack.
    void unwind_commands(std::size_t base);
    int run_to_end(long long max_slices);
    // The innermost run stops as failed: a nested one lets its caller go on (true).
    bool drop_failed_run(std::size_t base);

    struct Host : MacroHost, MacroCommandHost {
        explicit Host(BatchSession& s) : owner(s) {}
        BatchSession& owner;
        MacroWorld* world() override { return &owner.world; }
        bool stop_requested() override { return owner.should_stop && owner.should_stop(); }
        void macro_started() override;
        ShellContext* shell() override { return &owner.shell; }
        TFunction* command() override { return nullptr; }
        MacroSession& session() override { return owner.macro_session; }
        bool start_command(std::string_view name) override;
        std::optional<XY> scripted_point(std::string_view prompt) override;
        bool scripted_selection(MacroClass& m, SelectType& s) override;
    };
    Host host_;
    std::unique_ptr<MacroClass> run_;
    // run_ and the runs inside it: run_macro's, read_table's and the Macro command's.
    MacroRunStack runs_;
    bool refused_ = false;
    bool own_refusal_ = false;  // a dialog or built-in of the macro itself refused
    bool silent_failure_ = false;  // the engine cancelled a command that gave no reason
};

}  // namespace kes
