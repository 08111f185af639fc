#pragma once
// The shell's program-wide state in one record: the command stack, the command-input
// queue, the cursor state, the mouse-events-stopped flag and the one Reporter. The
// application makes one; every test makes its own. The draw window and the main window
// add their parts to it.
#include <memory>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "model/lists.h"
#include "platform/reporting.h"
#include "shell/command_input.h"
#include "shell/function.h"
#include "shell/select.h"

namespace kes {

// What the engine needs of the drawing and of the selection family. The draw window and
// the selection sets fill it in; the defaults behave as an empty drawing without sets.
class ShellHooks {
public:
    virtual ~ShellHooks() = default;
    virtual std::unique_ptr<SelectType> make_selection(FuncSelEnum kind, FuncOptions options) {
        (void)kind;
        (void)options;
        return nullptr;
    }
    // An empty whole-object undo record.
    virtual std::unique_ptr<BackupType> new_object_backup() { return nullptr; }
    // Unlinks the object from the drawing and frees it.
    virtual void destroy_object(object* o) { (void)o; }
    virtual void clear_temporary(object* o) { (void)o; }
    // The current snap mode; `found` tells whether a snap target was hit.
    virtual XY snap(XY raw, bool& found) {
        found = false;
        return raw;
    }
    // The display unit is metres or centimetres.
    virtual bool metric_units() const { return false; }
};

// The pick-one list that list_dialog_open fills and list_dialog_choose shows.
struct ListDialog {
    std::string caption;
    std::vector<std::string> items;
};

struct CommandBoxState {
    std::string command_text;
    bool active = false;
};

class ShellContext {
public:
    explicit ShellContext(Reporter& r) : reporter(r), hooks_(&default_hooks_) {}
    ShellContext(const ShellContext&) = delete;
    ShellContext& operator=(const ShellContext&) = delete;

    Reporter& reporter;
    ShellHooks& hooks() { return *hooks_; }
    void set_hooks(ShellHooks& h) { hooks_ = &h; }

    // Commands, newest on top; the modules own the components.
    TIStackAsList<TFunction> command_stack;
    CommandInputQueue input_queue;
    SelectionHandles selection_handles;
    CommandRegistry registry;

    // Cursor state shared by every input path.
    XY raw_cursor;
    XY snapped_cursor;
    XY last_input;  // where "@" input is measured from
    int mouse_events_stopped = 0;

    bool modified = false;
    SelectType* active_selection = nullptr;
    std::unique_ptr<BackupType> undo_record;

    // Main-window fields the engine reads and writes.
    std::string typed_line;
    std::string last_repeatable;
    CommandBoxState command_box;

    std::unique_ptr<ListDialog> list_dialog;

private:
    ShellHooks default_hooks_;
    ShellHooks* hooks_;
};

}  // namespace kes
