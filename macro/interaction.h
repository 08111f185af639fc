#pragma once
// What the interaction built-ins need of the program around a run: the shell, the command
// that drives the run, starting commands by name, and the requests that run_macro and
// read_table leave. A MacroHost that also derives from MacroCommandHost gives them these;
// without one, the built-ins that need a command answer error 193.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "macro/run.h"
#include "model/geometry.h"

namespace kes {

class SelectType;
class ShellContext;
class TFunction;

// Lives as long as the program; shared by every run.
struct MacroSession {
    // The globals a run started by run_command sees, while the starting run waits. A
    // handle, not a pointer: a run that ends while it waits (Esc, the close button) takes
    // its globals with it, and the next run must not find them.
    std::weak_ptr<GlobalScope> shared_globals;
    // The last request of run_macro or read_table: "<file> <function>". Kept apart from the
    // drawing's file name so a request never renames the drawing.
    std::string macro_call;
    // The request is read_table's: a person function of a received table.
    bool macro_call_is_table = false;
    // The requests being carried out inside one another.
    int nested_macro_runs = 0;
};

class MacroCommandHost {
public:
    virtual ~MacroCommandHost() = default;
    virtual ShellContext* shell() = 0;
    // The command the run belongs to; null for a run outside any command.
    virtual TFunction* command() = 0;
    virtual MacroSession& session() = 0;
    // Starts the command of that (case-insensitive) name as if typed; false when there is
    // no such command. A command already running is refused before this is called.
    virtual bool start_command(std::string_view name);
    // run_command of a command that is running already: true when the host runs it inside
    // the run that asked (the Macro command's file, as a run on top of it); false refuses it.
    virtual bool start_inside(MacroClass& m, TFunction& target) {
        (void)m, (void)target;
        return false;
    }
    // A point for prompt_point when no command delivers clicks (scripted runs).
    virtual std::optional<XY> scripted_point(std::string_view prompt) {
        (void)prompt;
        return std::nullopt;
    }
    // get_user_selection's pick when nobody picks (scripted runs): true when the script
    // answered it; false leaves the pick to the user.
    virtual bool scripted_selection(MacroClass& m, SelectType& s) {
        (void)m, (void)s;
        return false;
    }
};

// The run's command host, or null.
inline MacroCommandHost* command_host(MacroClass& m) { return dynamic_cast<MacroCommandHost*>(&m.host()); }

// The pick-list text of a measurement-table function as read_table shows it: first
// character upper case, the first "_" a blank and the character after it upper case.
std::string person_display_name(std::string_view name);

}  // namespace kes
