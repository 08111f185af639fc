#pragma once
// The one channel through which any library tells the user something or asks a simple
// question: prompt lines, message boxes, list and value dialogs, file choosers, the busy
// cursor, repaint and status requests, tool-button sets, help and menu check marks. The
// shell fills it in with the prompt pane and real dialogs; tests use RecordingReporter.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

enum class YesNoCancel { yes, no, cancel };

// Where a refusal's reason shows in the window: a prompt line, a message box, an error box.
enum class Shown { prompt, message, error };

// A dialog of labelled edit fields as the view shows it. The view puts what the user
// typed into `text`; positions are in dialog pixels.
struct FieldForm {
    struct Field {
        std::string label;
        std::string text;
        int x = 0;
        int label_top = 0;
        int edit_top = 0;
    };
    std::string caption;
    std::vector<Field> fields;
    int button_top = 0;
    int height = 0;  // client height
};

// An open or save file dialog. `filter` is a list of "description|patterns" pairs
// joined by "|", patterns separated by ";" ("Font File (*.chr)|*.CHR").
struct FileRequest {
    bool save = false;
    std::string title;
    std::string filter;
    int filter_index = 1;      // 1-based pair shown first
    std::string default_ext;   // without the point; added to a typed name that has none
    std::filesystem::path folder;
    std::string file_name;
    bool must_exist = true;       // open dialogs
    bool confirm_overwrite = true;  // save dialogs
};

// Every text shown on the prompt line or in a box is of one of three kinds, and the call
// that shows it says which: refuse (and show_error, a refusal in an error box) for what was
// not done, warn for what was done otherwise than asked, and show_prompt, append_prompt,
// show_message and show_macro_message for information. A run without a window fails on a
// refusal, whatever the box or line it went to.
class Reporter {
public:
    virtual ~Reporter() = default;

    // Prompt pane: a new newest line (empty text is ignored) and appending to it.
    virtual void show_prompt(std::string_view text) = 0;
    virtual void append_prompt(std::string_view text) = 0;

    // Message boxes. show_error carries the caption "Error".
    virtual void show_error(std::string_view text) = 0;
    virtual void show_message(std::string_view text) = 0;
    virtual bool ask_yes_no(std::string_view text) = 0;
    virtual YesNoCancel ask_yes_no_cancel(std::string_view text) = 0;
    // A message box a running macro shows: false when the user dismissed it with Esc,
    // which ends the macro. Only a window tells Esc from OK.
    virtual bool show_macro_message(std::string_view text) {
        show_message(text);
        return true;
    }
    // The one way a command refuses a value, a pick or a point it was given: the reason
    // shows as `how` says, and a run without a window fails the command that asked, its
    // reason the last line. Nothing else tells a run that a command has refused.
    virtual void refuse(std::string_view reason, Shown how = Shown::prompt);
    // Something was done, but not all of it or not as asked: shown as information is, and
    // no failure.
    virtual void warn(std::string_view text, Shown how = Shown::prompt);

    // While a macro runs (on), each box and dialog also offers "Stop macro"; answers the
    // state before. macro_stop_requested is true once after the user chose it, and the
    // macro then stops as cancelled; what the dialog answers the caller is its Cancel.
    virtual bool offer_macro_stop(bool on) {
        (void)on;
        return false;
    }
    virtual bool macro_stop_requested() { return false; }
    // Stop macro was chosen in a window of the program's own forms: macro_stop_requested
    // answers true once.
    virtual void note_macro_stop() {}

    // Hourglass while long work runs; a whole repaint of the drawing area.
    virtual void cursor_busy() {}
    virtual void cursor_normal() {}
    virtual void request_repaint() {}
    // Asked by work that keeps the window busy inside one step (a macro's pause): true once
    // the user has pressed Esc since the last call. Any other input meanwhile is dropped.
    virtual bool cancel_requested() { return false; }

    // Whether someone is there to click, pick and answer; false where the input is only what
    // was scripted (a run without a window).
    virtual bool user_present() const { return true; }
    // Set while a received file's program or reader runs: its questions are not the user's,
    // and where nobody is there to answer, no default answer stands for them.
    bool for_received = false;
    // The last yes/no question found no answer (a received file's, nobody there): the one
    // who asked stops rather than take the No.
    virtual bool question_unanswered() const { return false; }

    // Removes the last character of the newest prompt line (backspace while typing).
    virtual void prompt_backspace() {}

    // Modal choosers; the defaults answer as a cancelled dialog.
    // The 1-based position of the chosen item, 0 for none or a cancelled dialog. The list
    // opens with item `current` (1-based) selected, the first for 0.
    virtual int choose_from_list(std::string_view caption, const std::vector<std::string>& items, int current) {
        (void)caption;
        (void)items;
        (void)current;
        return 0;
    }
    // True for OK, with the typed texts in the fields; false for Cancel.
    virtual bool edit_fields(FieldForm& form) {
        (void)form;
        return false;
    }
    virtual std::optional<std::filesystem::path> choose_file(const FileRequest& request) {
        (void)request;
        return std::nullopt;
    }

    // Main-window effects.
    virtual void show_icon_set(int set) { (void)set; }
    virtual void update_buttons() {}
    virtual void update_status(bool forced) { (void)forced; }
    virtual void show_help_contents() {}
    virtual void show_help_context(std::uint32_t context) { (void)context; }
    virtual void set_menu_check(std::string_view item, bool checked) {
        (void)item;
        (void)checked;
    }
};

// printf-style formatting into a std::string. The format must be a literal of ours:
// text a user typed or a file held goes in as an argument ("%s"), never as the format.
std::string strprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// printf-style prompt lines: print_prompt keeps the first 78 characters and shows a
// non-empty result as a new line; append_prompt_text appends a non-empty result.
void print_prompt(Reporter& r, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void append_prompt_text(Reporter& r, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A refusal on the prompt line, printf-style and cut as print_prompt cuts.
void refuse_prompt(Reporter& r, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
inline constexpr std::size_t kPromptWidth = 78;

// "System error: file=%s line=%d" in an error box; the caller carries on with a failure result.
void system_error(Reporter& r, const char* unit, int line);
// "Out of memory" in an error box.
inline constexpr std::string_view kOutOfMemoryText = "Out of memory";
void out_of_memory(Reporter& r);

// Tells nobody anything and answers every question as a cancelled dialog would.
class SilentReporter : public Reporter {
public:
    void show_prompt(std::string_view) override {}
    void append_prompt(std::string_view) override {}
    void show_error(std::string_view) override {}
    void show_message(std::string_view) override {}
    bool ask_yes_no(std::string_view) override { return false; }
    YesNoCancel ask_yes_no_cancel(std::string_view) override { return YesNoCancel::cancel; }
};

// Records everything it is told; answers from queues (default yes) so tests can script dialogs.
class RecordingReporter : public Reporter {
public:
    struct Event {
        // "prompt", "append", "error", "message", "ask", "ask3", "busy", "normal", "repaint",
        // "backspace", "list", "fields", "file", "icons", "buttons", "status", "help", "check"
        std::string kind;
        std::string text;
    };
    std::vector<Event> events;
    // Scripted answers, taken front first.
    std::vector<bool> yes_no_answers;                // empty: yes
    std::vector<YesNoCancel> yes_no_cancel_answers;  // empty: yes
    std::vector<int> list_answers;                   // empty: 0
    // nullopt cancels; otherwise the texts typed into the first fields (the rest unchanged).
    std::vector<std::optional<std::vector<std::string>>> field_answers;  // empty: cancel
    std::vector<std::optional<std::filesystem::path>> file_answers;     // empty: cancel
    // What the last dialogs showed.
    std::vector<std::string> last_list_items;
    int last_list_current = 0;
    FieldForm last_form;
    FileRequest last_file_request;

    void show_prompt(std::string_view text) override;
    void append_prompt(std::string_view text) override;
    void show_error(std::string_view text) override;
    void show_message(std::string_view text) override;
    bool ask_yes_no(std::string_view text) override;
    YesNoCancel ask_yes_no_cancel(std::string_view text) override;
    void cursor_busy() override;
    void cursor_normal() override;
    void request_repaint() override;
    void prompt_backspace() override;
    int choose_from_list(std::string_view caption, const std::vector<std::string>& items, int current) override;
    bool edit_fields(FieldForm& form) override;
    std::optional<std::filesystem::path> choose_file(const FileRequest& request) override;
    void show_icon_set(int set) override;
    void update_buttons() override;
    void update_status(bool forced) override;
    void show_help_contents() override;
    void show_help_context(std::uint32_t context) override;
    void set_menu_check(std::string_view item, bool checked) override;

    // Texts of the events of one kind, in order.
    std::vector<std::string> texts(std::string_view kind) const;
    bool has(std::string_view kind, std::string_view text) const;
    void clear() { events.clear(); }
};

}  // namespace kes
