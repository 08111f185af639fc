/*
 * Implements the printf-style helpers that feed a Reporter, and the routing of refuse and warn in
 * the base class. It also implements RecordingReporter, which logs each call as a kind-and-text
 * event. The recorder answers questions from scripted queues and falls back to fixed defaults when
 * a queue is empty.
 */
#include "platform/reporting.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "platform/text_encoding.h"

namespace kes {

namespace {
// Measures first with a null buffer, then formats into a string with room for the terminator and
// trims that terminator off. The second pass needs its own va_list copy because the first
// vsnprintf consumes ap. A negative count from a format error, or an empty result, gives an empty
// string.
std::string vformat(const char* fmt, va_list ap) {
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}

// Pops the first scripted answer, or returns the fallback when the queue is empty; erasing from
// the front keeps the order the test wrote.
template <class T>
T take_front(std::vector<T>& v, T fallback) {
    if (v.empty()) return fallback;
    T a = std::move(v.front());
    v.erase(v.begin());
    return a;
}
}  // namespace

std::string strprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string out = vformat(fmt, ap);
    va_end(ap);
    return out;
}

void print_prompt(Reporter& r, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    s = keep_chars(s, kPromptWidth);  // characters, never half of one
    // An empty result shows nothing, so no blank prompt line appears.
    if (!s.empty()) r.show_prompt(s);
}

void refuse_prompt(Reporter& r, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    s = keep_chars(s, kPromptWidth);  // characters, never half of one
    // Unlike print_prompt, an empty refusal is still passed on.
    r.refuse(s, Shown::prompt);
}

// refuse and warn route their text the same way here; they differ only in what an overriding
// reporter does with them.
void Reporter::refuse(std::string_view reason, Shown how) {
    if (how == Shown::error) show_error(reason);
    else if (how == Shown::message) show_message(reason);
    else show_prompt(reason);
}

void Reporter::warn(std::string_view text, Shown how) {
    if (how == Shown::error) show_error(text);
    else if (how == Shown::message) show_message(text);
    else show_prompt(text);
}

void append_prompt_text(Reporter& r, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    if (!s.empty()) r.append_prompt(s);
}

void system_error(Reporter& r, const char* unit, int line) {
    r.show_error(strprintf("System error: file=%s line=%d", unit, line));
}

void out_of_memory(Reporter& r) { r.show_error(kOutOfMemoryText); }

// Empty prompt text is not recorded, following the Reporter rule for show_prompt; append_prompt
// records even empty text.
void RecordingReporter::show_prompt(std::string_view text) {
    if (!text.empty()) events.push_back({"prompt", std::string(text)});
}
void RecordingReporter::append_prompt(std::string_view text) { events.push_back({"append", std::string(text)}); }
void RecordingReporter::show_error(std::string_view text) { events.push_back({"error", std::string(text)}); }
void RecordingReporter::show_message(std::string_view text) { events.push_back({"message", std::string(text)}); }
bool RecordingReporter::ask_yes_no(std::string_view text) {
    events.push_back({"ask", std::string(text)});
    // Unscripted yes/no questions answer yes.
    return take_front(yes_no_answers, true);
}
YesNoCancel RecordingReporter::ask_yes_no_cancel(std::string_view text) {
    events.push_back({"ask3", std::string(text)});
    return take_front(yes_no_cancel_answers, YesNoCancel::yes);
}
void RecordingReporter::cursor_busy() { events.push_back({"busy", {}}); }
void RecordingReporter::cursor_normal() { events.push_back({"normal", {}}); }
void RecordingReporter::request_repaint() { events.push_back({"repaint", {}}); }

void RecordingReporter::prompt_backspace() { events.push_back({"backspace", {}}); }

int RecordingReporter::choose_from_list(std::string_view caption, const std::vector<std::string>& items,
                                        int current) {
    events.push_back({"list", std::string(caption)});
    last_list_items = items;
    last_list_current = current;
    // An unscripted list answers 0, as a cancelled dialog does.
    return take_front(list_answers, 0);
}

// A front entry of nullopt cancels and leaves the fields unchanged. A list of texts fills only as
// many fields as both have; for example, two texts on a three-field form change the first two. The
// entry is consumed either way, and last_form keeps the form after any filling.
bool RecordingReporter::edit_fields(FieldForm& form) {
    events.push_back({"fields", form.caption});
    bool ok = false;
    if (!field_answers.empty()) {
        if (const auto& answer = field_answers.front()) {
            for (size_t i = 0; i < answer->size() && i < form.fields.size(); ++i) form.fields[i].text = (*answer)[i];
            ok = true;
        }
        field_answers.erase(field_answers.begin());
    }
    last_form = form;
    return ok;
}

std::optional<std::filesystem::path> RecordingReporter::choose_file(const FileRequest& request) {
    events.push_back({"file", request.title});
    last_file_request = request;
    // An empty queue gives nullopt, as a cancelled file dialog does.
    return take_front(file_answers, std::optional<std::filesystem::path>{});
}

void RecordingReporter::show_icon_set(int set) { events.push_back({"icons", std::to_string(set)}); }
void RecordingReporter::update_buttons() { events.push_back({"buttons", {}}); }
// An unforced update records an empty text.
void RecordingReporter::update_status(bool forced) { events.push_back({"status", forced ? "forced" : ""}); }
void RecordingReporter::show_help_contents() { events.push_back({"help", "contents"}); }
void RecordingReporter::show_help_context(std::uint32_t context) {
    events.push_back({"help", std::to_string(context)});
}
void RecordingReporter::set_menu_check(std::string_view item, bool checked) {
    events.push_back({"check", std::string(item) + (checked ? "=1" : "=0")});
}

std::vector<std::string> RecordingReporter::texts(std::string_view kind) const {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.kind == kind) out.push_back(e.text);
    return out;
}
// Both the kind and the text must match exactly.
bool RecordingReporter::has(std::string_view kind, std::string_view text) const {
    for (const auto& e : events)
        if (e.kind == kind && e.text == text) return true;
    return false;
}

}  // namespace kes
