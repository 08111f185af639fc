#pragma once
// The command modules over a batch session: the same command library and file commands
// the window has, registered in the session's shell, so a macro without a window can
// run_command any command. The session feeds their point steps from its scripted points.
#include <deque>

#include "commands/attribute_dialogs.h"
#include "commands/command_library.h"
#include "commands/file_commands.h"
#include "commands/seam_allowance.h"
#include "files/saving.h"
#include "macro/batch.h"
#include "shell/command_modules.h"
#include "shell/draw_window.h"
#include "shell/menus.h"

namespace kes {

// The batch session's drawing as the program's saving sees it.
class BatchDocument : public DrawingDocument {
public:
    explicit BatchDocument(BatchSession& s) : s_(s) {}
    Drawing& drawing() override { return s_.drawing; }
    Reporter& reporter() override { return s_.reporter; }
    bool modified() const override { return s_.drawing.modified; }
    void set_modified(bool on) override {
        s_.drawing.modified = on;
        s_.shell.modified = on;
    }
    NativeView native_view() const override { return {s_.world.grid_shown(), s_.world.origin().x, s_.world.origin().y}; }
    void discard_undo_record() override;

private:
    BatchSession& s_;
};

// A line as a terminal shows it and never obeys it: each control character but the tab
// (C0, DEL, and C1, U+0080 to U+009F, also as a stray byte) becomes \xHH.
std::string shown_in_terminal(std::string_view text);

// The user of a batch run: every line goes to `say`, shown as in a terminal; a yes/no question takes the next
// queued answer (yes when none is queued); a list, a field dialog or a file dialog that
// nothing answers says so and is cancelled, and fails the run of the command that asked.
class BatchReporter : public Reporter {
public:
    std::deque<bool> yes_no_answers;
    // The session whose commands ask (set while its commands exist).
    BatchSession* session = nullptr;

    void show_prompt(std::string_view t) override {
        if (!t.empty()) put("prompt", t);
    }
    void append_prompt(std::string_view t) override { put("append", t); }
    // An error a command shows is its refusal.
    void show_error(std::string_view t) override { refuse(t, Shown::error); }
    // Said as the window says it; while a command runs, it fails the run that started it.
    void refuse(std::string_view reason, Shown how) override;
    // Said as the window says it, and no failure.
    void warn(std::string_view t, Shown how) override {
        put(how == Shown::error ? "error" : how == Shown::message ? "message" : "prompt", t);
    }
    void show_message(std::string_view t) override { put("message", t); }
    // What the window warns of at start.
    void warn(std::string_view t) { put("warning", t); }
    // A received file's question with no answer queued is refused, naming it: no default
    // answer consents for the user.
    bool ask_yes_no(std::string_view t) override;
    bool question_unanswered() const override { return unanswered_question_; }
    bool user_present() const override { return false; }
    YesNoCancel ask_yes_no_cancel(std::string_view t) override {
        return ask_yes_no(t) ? YesNoCancel::yes : YesNoCancel::no;
    }
    int choose_from_list(std::string_view caption, const std::vector<std::string>&, int) override;
    bool edit_fields(FieldForm& form) override;
    std::optional<std::filesystem::path> choose_file(const FileRequest& request) override;

protected:
    virtual void say(const char* kind, std::string_view text) = 0;

private:
    // Every line goes out through here, so the session knows whether the last was a No.
    void put(const char* kind, std::string_view text, bool answered_no = false);
    void unanswered(std::string_view what);
    bool unanswered_question_ = false;
};

// The grid and the snap mode of a batch run; the grid is the world's, which saving reads.
class BatchView : public HeadlessView {
public:
    explicit BatchView(BatchSession& s) : s_(s) {}
    bool grid_shown() const override { return s_.world.grid_shown(); }
    void set_grid(bool on) override { s_.world.set_grid(on); }

private:
    BatchSession& s_;
};

// A scripted click snaps as a click in the drawing area does: through the window's snap
// modes on the session's drawing at the window's start-up view, with the mode, the grid
// spacing and the distances the headless view keeps.
class BatchSnap : public DrawingHooks {
public:
    BatchSnap(BatchSession& s, HeadlessView& v);
    ~BatchSnap() override;
    XY snap_cursor(XY raw, bool& found) override;
    bool snap_takes_click() override;
    bool metric_units() const override;
    void destroy_object(object* o) override;
    void clear_temporary(object* o) override;
    void draw_object(object*, int, point*) override {}
    void draw_vertex(object*, point*) override {}
    void draw_highlight(object*, point*) override {}

private:
    // The window's mode for the headless view's; made without asking its distances again.
    SnapType& mode();

    BatchSession& s_;
    HeadlessView& v_;
    DrawView view_;
    std::unique_ptr<MyDrawWindow> window_;
    SnapKind installed_ = SnapKind::off;
};

class BatchAttributeDialogs : public AttributeDialogs {
public:
    explicit BatchAttributeDialogs(BatchSession& s) : session_(s) {}
    bool run_chooser(ChooserForm& form) override;
    bool run_layers(LayerEditSession& session) override;
    bool run_block_dialog(BlockDialogForm& form) override;

private:
    bool unanswered(std::string_view caption);
    BatchSession& session_;
};

// The Seam Allowance dialog of a batch run, answered from the command-input queue: first
// the width (a number in the display unit, or a text), then the option as the dialog's
// result number (1 Continue, 2 Done/Closed, 3 Done/Open).
class BatchSeamDialog : public SeamDialogHost {
public:
    explicit BatchSeamDialog(BatchSession& s) : session_(s) {}
    bool run_seam_dialog(SeamAllowanceForm& form) override;

private:
    BatchSession& session_;
};

class BatchCommands : public FileCommandServices {
public:
    explicit BatchCommands(BatchSession& session);
    BatchCommands(const BatchCommands&) = delete;
    BatchCommands& operator=(const BatchCommands&) = delete;
    ~BatchCommands() override;

    DrawingDocument& document() override { return document_; }
    MacroWorld* macro_world() override { return &session_.world; }
    const BuiltinTable& builtins() override { return session_.table; }
    // The Macro command's file runs as a --run of the session runs.
    bool runs_macros() override { return true; }
    bool hand_over_macro(const std::filesystem::path& file) override { return session_.hand_over_macro(file); }
    // Nothing to close: Quit is refused as the other commands of the window are.
    void request_close() override {}

    CommandModules& modules() { return modules_; }

private:
    // Zoom, pan and redraw: there is no screen to change; nor a printer, a tablet, the
    // forms of the window or the stroke fonts.
    void refuse_what_is_missing();
    void refuse(const char* name, std::string reason, Shown how);

    // The polyline menu, whose items a macro names by their captions.
    std::unique_ptr<MenuItem> poly_menu_;
    BatchSession& session_;
    BatchDocument document_;
    BatchAttributeDialogs dialogs_;
    BatchSeamDialog seam_dialog_;
    BatchView view_;
    BatchSnap snap_;
    CommandModules modules_;
    CommandLibrary commands_;
    FileCommands files_;
};

}  // namespace kes
