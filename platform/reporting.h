#pragma once
// The one channel through which any library tells the user something: prompt lines,
// message boxes, the busy cursor and repaint requests. The shell fills it in with the
// prompt pane and real message boxes; tests use RecordingReporter.
#include <string>
#include <string_view>
#include <vector>

namespace kes {

enum class YesNoCancel { yes, no, cancel };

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

    // Hourglass while long work runs; a whole repaint of the drawing area.
    virtual void cursor_busy() {}
    virtual void cursor_normal() {}
    virtual void request_repaint() {}
};

// printf-style formatting into a std::string. The format must be a literal of ours:
// text a user typed or a file held goes in as an argument ("%s"), never as the format.
std::string strprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "System error: file=%s line=%d" in an error box; the caller carries on with a failure result.
void system_error(Reporter& r, const char* unit, int line);
// "Out of memory" in an error box.
void out_of_memory(Reporter& r);

// Records everything it is told; answers from queues (default yes) so tests can script dialogs.
class RecordingReporter : public Reporter {
public:
    struct Event {
        std::string kind;  // "prompt", "append", "error", "message", "ask", "ask3", "busy", "normal", "repaint"
        std::string text;
    };
    std::vector<Event> events;
    std::vector<bool> yes_no_answers;           // taken front first; empty: yes
    std::vector<YesNoCancel> yes_no_cancel_answers;  // taken front first; empty: yes

    void show_prompt(std::string_view text) override;
    void append_prompt(std::string_view text) override;
    void show_error(std::string_view text) override;
    void show_message(std::string_view text) override;
    bool ask_yes_no(std::string_view text) override;
    YesNoCancel ask_yes_no_cancel(std::string_view text) override;
    void cursor_busy() override;
    void cursor_normal() override;
    void request_repaint() override;

    // Texts of the events of one kind, in order.
    std::vector<std::string> texts(std::string_view kind) const;
    bool has(std::string_view kind, std::string_view text) const;
    void clear() { events.clear(); }
};

}  // namespace kes
