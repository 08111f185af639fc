#pragma once
// The file commands of TGeneralFunctions (New, Open, Merge, Save, SaveAs, Macro, Quit) and
// the macro steps that drive a command's macro run in slices. The macro interpreter and
// the writers come in through FileCommandServices, which app/ (or a test) provides.
#include <filesystem>
#include <memory>
#include <optional>

#include "commands/command_env.h"
#include "files/saving.h"
#include "macro/interaction.h"

namespace kes {

class BuiltinTable;
class CommandModule;
class CommandModules;
class MacroRunStack;
class MacroWorld;
class RunRollback;

// A drawing's or library's run that stopped: the run goes first, so that its selections do
// not outlive what they hold, then what it put into the command's records.
void drop_run_records(ShellContext& shell, TFunction& f, SelBackup& one, SelBackup& two, SelBackup& three);

class FileCommandServices {
public:
    virtual ~FileCommandServices() = default;
    virtual DrawingDocument& document() = 0;
    // The world the drawing built-ins of a command's run work on.
    virtual MacroWorld* macro_world() = 0;
    virtual const BuiltinTable& builtins() = 0;
    // Where a program around the commands runs macros itself (a scripted run), the Macro
    // command hands it the file rather than run it under the command: the file then runs
    // with the same built-ins, host and limits as any run of that program.
    virtual bool runs_macros() { return false; }
    // Hands the file over; false when it cannot take one more (the reason has been shown).
    virtual bool hand_over_macro(const std::filesystem::path& /*file*/) { return false; }
    // Quit: close the main window through its event loop, after the command has ended.
    virtual void request_close() = 0;
};

class FileCommands {
public:
    FileCommands(CommandEnv& env, FileCommandServices& services);
    ~FileCommands();
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    // Binds the handlers to the module's components of those names.
    void install(CommandModule& general);
    void install(CommandModules& modules);

    // Start handlers.
    void NewStart(TFunction& f, bool& error);
    void OpenStart(TFunction& f, bool& error);
    void SaveStart(TFunction& f, bool& error);
    void SaveAsStart(TFunction& f, bool& error);
    void MacroStart(TFunction& f, bool& error);
    void QuitStart(TFunction& f, bool& error);
    // The macro steps (also used by the library commands).
    void MacroMovingTwo(TFunction& f, double& x, double& y, bool& error);
    void MacroInputOne(TFunction& f, double& x, double& y, bool& error);
    void MacroInputTwo(TFunction& f, double& x, double& y, bool& error);

    // What the interaction built-ins share across runs.
    MacroSession& session() { return session_; }
    // A fresh run for the command, set up as Macro sets up its runs (the library commands),
    // which leaves the Undo until the command commits.
    MacroClass& begin_run(TFunction& f) { return new_run(f, true); }
    // The command's run (the innermost of its runs), or null.
    static MacroClass* head_run(TFunction& f);
    // run_command("Macro") inside a run of the Macro command: the chosen file goes on top of
    // the command's runs. Refused too deep, the asking run stops after its slice.
    bool run_inside(MacroRunStack& stack, MacroClass& m);

private:
    // `keeps_undo`: the run is taken back when it stops, so it leaves the Undo until it commits.
    MacroClass& new_run(TFunction& f, bool keeps_undo = false);
    int slice(TFunction& f, MacroClass& run);
    void clean_up(TFunction& f);
    // A merged file's program only adds: what it made goes again when it stops.
    void begin_merge_guard(bool modified);
    void merge_failed(TFunction& f, SelBackup& one, SelBackup& two, SelBackup& three);
    void end_merge_guard();

    CommandEnv& env_;
    FileCommandServices& services_;
    MacroSession session_;
    // A modal dialog inside a slice runs an event loop whose idle replay must not step the
    // run that is showing the dialog.
    bool in_slice_ = false;
    struct MergeGuard {
        std::unique_ptr<RunRollback> rollback;
        MacroWorld* world = nullptr;
        bool modified = false;  // the drawing's flag before the merge
        std::string reason;     // why its run stopped, shown again as the command ends
    };
    MergeGuard merge_;
};

}  // namespace kes
