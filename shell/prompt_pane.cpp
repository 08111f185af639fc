/*
 * Keeps the prompt pane's three lines, a capped history and a progress suffix, and counts every
 * repaint before calling the view's hook. show scrolls before writing; append and backspace edit
 * only the newest line and clear the progress. The reporter wraps every modal backend call in a
 * StopMouseEvent guard on the stop flag. It shows "Out of memory" once per command start, records
 * refusals in the context, and lets queued macro input answer the file dialog before any dialog
 * opens.
 */
#include "shell/prompt_pane.h"

#include <algorithm>

#include "platform/text_encoding.h"
#include "platform/paths.h"
#include "shell/context.h"
#include "shell/dialogs.h"
#include "shell/engine.h"
#include "shell/stop_mouse_event.h"
#include "shell/typed_coordinates.h"

namespace kes {

void PromptPane::repaint() {
    ++repaints;
    if (on_repaint) on_repaint();
}

void PromptPane::scroll() {
    progress.clear();
    // The oldest of the three lines goes to the front of the history, and the history drops its
    // oldest beyond kKeptLines.
    older.push_front(std::move(lines[2]));
    if (older.size() > kKeptLines) older.pop_back();
    back = 0;
    lines[2] = std::move(lines[1]);
    lines[1] = std::move(lines[0]);
    lines[0] = " ";
}

void PromptPane::show(std::string_view text) {
    if (text.empty()) return;
    scroll();
    lines[0] = std::string(text);
    repaint();
}

void PromptPane::show_progress(std::string_view text) {
    if (progress == text) return;
    progress = std::string(text);
    repaint();
}

void PromptPane::append(std::string_view text) {
    progress.clear();
    back = 0;
    lines[0] += text;
    repaint();
}

void PromptPane::scroll_back(long by) {
    const long now = static_cast<long>(back) + by;
    // Clamped to what is kept: back 2 with by -5 gives 0, and a large by stops at older.size().
    const std::size_t to = now < 0 ? 0 : std::min(static_cast<std::size_t>(now), older.size());
    if (to == back) return;
    back = to;
    repaint();
}

std::string PromptPane::shown(int row) const {
    // Row 2 at back 0 gives k 0, the newest line plus progress. Row 0 at back 1 gives k 3, which
    // is older[0].
    const std::size_t k = back + static_cast<std::size_t>(2 - row);  // from the newest
    if (k == 0) return lines[0] + progress;
    return k < lines.size() ? lines[k] : older[k - lines.size()];
}

void PromptPane::backspace() {
    progress.clear();
    if (!lines[0].empty()) lines[0].pop_back();
    repaint();
}

void prompt_key(ShellContext& ctx, char ch) {
    if (ch == '\0') return;
    if (ch >= 32 && ch <= 126) {
        // Characters past the typed-line limit are dropped without echo.
        if (char_count(ctx.typed_line) >= kTypedLineMax) return;
        ctx.typed_line += ch;
        ctx.reporter.append_prompt(std::string_view(&ch, 1));
    } else if (ch == '\b') {
        if (ctx.typed_line.empty()) return;
        ctx.typed_line.pop_back();
        ctx.reporter.prompt_backspace();
    }
}

void ShellReporter::show_error(std::string_view text) {
    if (text == kOutOfMemoryText) {
        // A repeat within the same command-start count is suppressed.
        if (out_of_memory_shown_ && out_of_memory_at_ == *starts_) return;
        out_of_memory_shown_ = true;
        out_of_memory_at_ = *starts_;
    }
    StopMouseEvent guard(*stop_flag_);
    backend_.show_error(text);
}

void ShellReporter::show_message(std::string_view text) {
    StopMouseEvent guard(*stop_flag_);
    backend_.show_message(text);
}

bool ShellReporter::show_macro_message(std::string_view text) {
    StopMouseEvent guard(*stop_flag_);
    return backend_.show_macro_message(text);
}

bool ShellReporter::ask_yes_no(std::string_view text) {
    StopMouseEvent guard(*stop_flag_);
    return backend_.ask_yes_no(text);
}

YesNoCancel ShellReporter::ask_yes_no_cancel(std::string_view text) {
    StopMouseEvent guard(*stop_flag_);
    return backend_.ask_yes_no_cancel(text);
}

int ShellReporter::choose_from_list(std::string_view caption, const std::vector<std::string>& items, int current) {
    StopMouseEvent guard(*stop_flag_);
    return backend_.choose_from_list(caption, items, current);
}

bool ShellReporter::edit_fields(FieldForm& form) {
    StopMouseEvent guard(*stop_flag_);
    return backend_.edit_fields(form);
}

void ShellReporter::refuse(std::string_view reason, Shown how) {
    Reporter::refuse(reason, how);
    if (ctx_) {
        // Besides showing the reason, marks the running command as refused and keeps the reason in
        // the context.
        if (TFunction* f = current_command(*ctx_)) f->refused = true;
        ctx_->last_refusal = std::string(reason);
    }
}

std::optional<std::filesystem::path> ShellReporter::choose_file(const FileRequest& request) {
    if (ctx_) {
        std::filesystem::path queued;
        // A queued answer returns without opening a dialog: the queued path when taken, otherwise
        // no file.
        if (Queued q = queued_file(*ctx_, request, queued); q != Queued::ask)
            return q == Queued::taken ? std::optional(queued) : std::nullopt;
    }
    StopMouseEvent guard(*stop_flag_);
    std::optional<std::filesystem::path> chosen = backend_.choose_file(request);
    // A name typed with no stem would be written as a hidden or blank-named file.
    if (chosen && is_no_file_name(chosen->filename().string())) {
        refuse("Not a file name for " + (request.title.empty() ? std::string("file dialog") : request.title) + ": " +
                   chosen->filename().string(),
               Shown::error);
        return std::nullopt;
    }
    return chosen;
}

}  // namespace kes
