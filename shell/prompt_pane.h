#pragma once
// The three-line prompt pane at the bottom of the main window, and the reporter that
// puts the shell's messages on it and holds the mouse guard around every modal dialog.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/reporting.h"

namespace kes {

class ShellContext;

class PromptPane {
public:
    // How many lines that scrolled out of the three the pane keeps for reading back.
    static constexpr std::size_t kKeptLines = 1000;

    // Index 0 is the newest line, shown at the bottom.
    std::array<std::string, 3> lines;
    // The lines that scrolled out, newest first: the user scrolls back to them.
    std::deque<std::string> older;
    // How many lines the view is scrolled back from the newest; a new line brings it back.
    std::size_t back = 0;
    // How far long work is (" 42%"), shown after the newest line until that line changes.
    std::string progress;
    // Called whenever the pane wants repainting (the view connects it).
    std::function<void()> on_repaint;
    int repaints = 0;

    // A new newest line; an empty text changes nothing.
    void show(std::string_view text);
    // Shows how far long work is, after the newest line; repaints only when it changed.
    void show_progress(std::string_view text);
    // Appends to the newest line; repaints also for an empty text.
    void append(std::string_view text);
    // Oldest takes the middle, middle takes the newest, and the newest becomes " ".
    void scroll();
    void backspace();
    void repaint();
    // Scrolls the view by `by` lines (positive: back to older lines), within what is kept.
    void scroll_back(long by);
    // The text of a row of the view, 0 the top one of the three, with the progress after
    // the newest.
    std::string shown(int row) const;
};

// A typed character: printable ASCII goes to the typed line and the newest prompt line,
// backspace takes the last one off both; anything else is ignored. The typed line keeps
// at most 127 characters.
void prompt_key(ShellContext& ctx, char ch);

// The reporter of the running program: prompt calls go to the pane, modal calls to the
// dialog backend while the mouse guard is held, and window effects to the backend.
class ShellReporter : public Reporter {
public:
    ShellReporter(PromptPane& pane, Reporter& backend) : pane_(pane), backend_(backend) {}
    // The flag the modal calls set while they are open (the context's
    // mouse_events_stopped).
    void set_stop_flag(int& flag) { stop_flag_ = &flag; }
    // The count of command starts (the context's command_starts): "Out of memory" is
    // shown once for each, as an allocation that fails on every mouse move or repaint
    // would otherwise bring box after box and never let Esc through.
    void set_command_starts(const std::uint64_t& starts) { starts_ = &starts; }
    // The context whose command-input queue a macro answers the file dialog from.
    void set_queue_context(ShellContext& ctx) { ctx_ = &ctx; }

    void show_prompt(std::string_view text) override { pane_.show(text); }
    void append_prompt(std::string_view text) override { pane_.append(text); }
    void prompt_backspace() override { pane_.backspace(); }

    void show_error(std::string_view text) override;
    void show_message(std::string_view text) override;
    // Shown as always; the newest command is marked as refused.
    void refuse(std::string_view reason, Shown how) override;
    bool show_macro_message(std::string_view text) override;
    bool ask_yes_no(std::string_view text) override;
    YesNoCancel ask_yes_no_cancel(std::string_view text) override;
    int choose_from_list(std::string_view caption, const std::vector<std::string>& items, int current) override;
    bool edit_fields(FieldForm& form) override;
    std::optional<std::filesystem::path> choose_file(const FileRequest& request) override;

    void cursor_busy() override { backend_.cursor_busy(); }
    void cursor_normal() override { backend_.cursor_normal(); }
    void request_repaint() override { backend_.request_repaint(); }
    bool cancel_requested() override { return backend_.cancel_requested(); }
    bool offer_macro_stop(bool on) override { return backend_.offer_macro_stop(on); }
    bool macro_stop_requested() override { return backend_.macro_stop_requested(); }
    void note_macro_stop() override { backend_.note_macro_stop(); }
    void show_icon_set(int set) override { backend_.show_icon_set(set); }
    void update_buttons() override { backend_.update_buttons(); }
    void update_status(bool forced) override { backend_.update_status(forced); }
    void show_help_contents() override { backend_.show_help_contents(); }
    void show_help_context(std::uint32_t context) override { backend_.show_help_context(context); }
    void set_menu_check(std::string_view item, bool checked) override { backend_.set_menu_check(item, checked); }

private:
    PromptPane& pane_;
    Reporter& backend_;
    ShellContext* ctx_ = nullptr;
    int own_flag_ = 0;
    int* stop_flag_ = &own_flag_;
    std::uint64_t own_starts_ = 0;
    const std::uint64_t* starts_ = &own_starts_;
    bool out_of_memory_shown_ = false;
    std::uint64_t out_of_memory_at_ = 0;
};

}  // namespace kes
