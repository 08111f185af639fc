#pragma once
// The shell's program-wide state in one record: the command stack, the command-input
// queue, the cursor state, the mouse-events-stopped flag and the one Reporter. The
// application makes one; every test makes its own. The draw window and the main window
// add their parts to it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "model/lists.h"
#include "platform/canvas.h"
#include "platform/reporting.h"
#include "shell/command_input.h"
#include "shell/function.h"
#include "shell/object_serials.h"
#include "shell/select.h"

namespace kes {

class ShellContext;
class object;
struct point;

// The draw window's side of the input paths: the current snap mode, the display unit
// and the drawing's objects. The hooks' defaults reach it once a draw window is attached.
class DrawingHooks {
public:
    virtual ~DrawingHooks() = default;
    virtual XY snap_cursor(XY raw, bool& found) = 0;
    // A click at the cursor that the snap mode uses up itself (a measured distance's
    // reference vertex), so that no command or prompt sees it.
    virtual bool snap_takes_click() { return false; }
    virtual bool metric_units() const = 0;
    virtual void destroy_object(object* o) = 0;
    virtual void clear_temporary(object* o) = 0;
    // XOR on the screen, as ShellHooks::draw_object and draw_vertex.
    virtual void draw_object(object* o, int colour, point* from) = 0;
    virtual void draw_vertex(object* o, point* p) = 0;
    virtual void draw_highlight(object* o, point* from) = 0;
};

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
    virtual void destroy_object(object* o);
    virtual void clear_temporary(object* o);
    // The current snap mode; `found` tells whether a snap target was hit.
    virtual XY snap(XY raw, bool& found);
    // The display unit is metres or centimetres.
    virtual bool metric_units() const;
    // Whether every number of the drawing's objects is finite.
    virtual bool objects_finite() const { return true; }
    // XOR drawing of highlights and rubber bands (the renderer's draw_object): the whole
    // object when `from` is null, else the part from that vertex; colour -2 is the
    // object's own. Drawing the same twice erases it.
    virtual void draw_object(object* o, int colour, point* from);
    // The marks of one vertex (the renderer's draw_vertex of a single-vertex redraw).
    virtual void draw_vertex(object* o, point* p);
    // The highlight of the picked segment from that vertex to the next (XOR, so drawing it
    // twice erases it).
    virtual void draw_highlight(object* o, point* from);

private:
    friend class ShellContext;
    DrawingHooks* drawing_hooks() const;
    const ShellContext* ctx_ = nullptr;
};

// The pick-one list that list_dialog_open fills and list_dialog_choose shows.
struct ListDialog {
    std::string caption;
    std::vector<std::string> items;
    int current = 0;  // 1-based item selected at the start; 0: the first
};

struct CommandBoxState {
    std::string command_text;
    bool active = false;
};

class ShellContext {
public:
    explicit ShellContext(Reporter& r) : reporter(r), hooks_(&default_hooks_) { default_hooks_.ctx_ = this; }
    ShellContext(const ShellContext&) = delete;
    ShellContext& operator=(const ShellContext&) = delete;

    Reporter& reporter;
    ShellHooks& hooks() { return *hooks_; }
    void set_hooks(ShellHooks& h) {
        hooks_ = &h;
        h.ctx_ = this;
    }
    // The draw window while one exists; not owned.
    DrawingHooks* drawing_hooks = nullptr;

    // Commands, newest on top; the modules own the components.
    TIStackAsList<TFunction> command_stack;
    CommandInputQueue input_queue;
    SelectionHandles selection_handles;
    CommandRegistry registry;

    // Cursor state shared by every input path.
    XY raw_cursor;
    XY snapped_cursor;
    XY last_input;  // where "@" input is measured from
    PixelPoint snapped_pixel;  // device position of snapped_cursor
    PixelPoint last_pixel;     // last position the drawing area reported
    int mouse_events_stopped = 0;
    // Every command started so far, counted.
    std::uint64_t command_starts = 0;
    // The reason of the last refusal shown: a command a macro started that refused stops
    // the macro with it.
    std::string last_refusal;

    bool modified = false;
    SelectType* active_selection = nullptr;
    // Serials of the objects that records and selections refer to.
    ObjectSerials object_serials;
    std::unique_ptr<BackupType> undo_record;

    // Main-window fields the engine reads and writes.
    std::string typed_line;
    std::string last_repeatable;
    CommandBoxState command_box;

    std::unique_ptr<ListDialog> list_dialog;
    // Without a window, told when a selection queued for a pick step gives it nothing (the
    // step then takes its error path, as always).
    std::function<void(TFunction&)> queued_selection_empty;
    // Without a window, told when the engine cancels a running command for a reason of its
    // own (a refusal with its reason goes through Reporter::refuse). Told before the
    // cancel prompt, so the listener can keep the command's reason the last line.
    std::function<void(TFunction&)> command_failed;

private:
    ShellHooks default_hooks_;
    ShellHooks* hooks_;
};

inline DrawingHooks* ShellHooks::drawing_hooks() const { return ctx_ ? ctx_->drawing_hooks : nullptr; }
inline void ShellHooks::destroy_object(object* o) {
    if (DrawingHooks* d = drawing_hooks()) d->destroy_object(o);
}
inline void ShellHooks::clear_temporary(object* o) {
    if (DrawingHooks* d = drawing_hooks()) d->clear_temporary(o);
}
inline XY ShellHooks::snap(XY raw, bool& found) {
    if (DrawingHooks* d = drawing_hooks()) return d->snap_cursor(raw, found);
    found = false;
    return raw;
}
inline void ShellHooks::draw_object(object* o, int colour, point* from) {
    if (DrawingHooks* d = drawing_hooks()) d->draw_object(o, colour, from);
}
inline void ShellHooks::draw_vertex(object* o, point* p) {
    if (DrawingHooks* d = drawing_hooks()) d->draw_vertex(o, p);
}
inline void ShellHooks::draw_highlight(object* o, point* from) {
    if (DrawingHooks* d = drawing_hooks()) d->draw_highlight(o, from);
}
inline bool ShellHooks::metric_units() const {
    DrawingHooks* d = drawing_hooks();
    return d && d->metric_units();
}

}  // namespace kes
