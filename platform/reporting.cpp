#include "platform/reporting.h"

#include <cstdarg>
#include <cstdio>

namespace kes {

std::string strprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}

void system_error(Reporter& r, const char* unit, int line) {
    r.show_error(strprintf("System error: file=%s line=%d", unit, line));
}

void out_of_memory(Reporter& r) { r.show_error("Out of memory"); }

void RecordingReporter::show_prompt(std::string_view text) {
    if (!text.empty()) events.push_back({"prompt", std::string(text)});
}
void RecordingReporter::append_prompt(std::string_view text) { events.push_back({"append", std::string(text)}); }
void RecordingReporter::show_error(std::string_view text) { events.push_back({"error", std::string(text)}); }
void RecordingReporter::show_message(std::string_view text) { events.push_back({"message", std::string(text)}); }
bool RecordingReporter::ask_yes_no(std::string_view text) {
    events.push_back({"ask", std::string(text)});
    if (yes_no_answers.empty()) return true;
    bool a = yes_no_answers.front();
    yes_no_answers.erase(yes_no_answers.begin());
    return a;
}
YesNoCancel RecordingReporter::ask_yes_no_cancel(std::string_view text) {
    events.push_back({"ask3", std::string(text)});
    if (yes_no_cancel_answers.empty()) return YesNoCancel::yes;
    YesNoCancel a = yes_no_cancel_answers.front();
    yes_no_cancel_answers.erase(yes_no_cancel_answers.begin());
    return a;
}
void RecordingReporter::cursor_busy() { events.push_back({"busy", {}}); }
void RecordingReporter::cursor_normal() { events.push_back({"normal", {}}); }
void RecordingReporter::request_repaint() { events.push_back({"repaint", {}}); }

std::vector<std::string> RecordingReporter::texts(std::string_view kind) const {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.kind == kind) out.push_back(e.text);
    return out;
}
bool RecordingReporter::has(std::string_view kind, std::string_view text) const {
    for (const auto& e : events)
        if (e.kind == kind && e.text == text) return true;
    return false;
}

}  // namespace kes
