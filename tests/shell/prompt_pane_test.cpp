/*
 * Tests PromptPane, a three-line prompt display whose lines[0] is the newest line. It keeps a
 * bounded history of lines that scrolled out, which scroll_back can view, and a progress suffix
 * shown after the newest line. The tests also cover the formatted helpers print_prompt and
 * append_prompt_text, key handling through prompt_key, and ShellReporter. ShellReporter keeps
 * prompts on the pane and forwards modal calls to a backend reporter, holding a mouse stop flag
 * while each one runs.
 */
#include "shell/prompt_pane.h"

#include <gtest/gtest.h>

#include "platform/reporting.h"
#include "shell/context.h"
#include "shell/stop_mouse_event.h"

namespace kes {
namespace {

using Lines = std::array<std::string, 3>;

TEST(PromptPane, LinesScrollNewestAtTheBottom) {
    PromptPane pane;
    // After four shows the oldest, A, has left the three; lines reads newest first: D, C, B.
    for (const char* s : {"A", "B", "C", "D"}) pane.show(s);
    EXPECT_EQ(pane.lines, (Lines{"D", "C", "B"}));
    int before = pane.repaints;
    // Showing an empty string is a no-op: neither lines nor the repaint count change.
    pane.show("");
    EXPECT_EQ(pane.lines, (Lines{"D", "C", "B"}));
    EXPECT_EQ(pane.repaints, before);
    pane.append("");
    EXPECT_EQ(pane.repaints, before + 1) << "an empty append still repaints";
    pane.append(" *OK* ");
    EXPECT_EQ(pane.lines[0], "D *OK* ");
    // Scroll pushes a single space in as the newest line, and the oldest, B, drops off.
    pane.scroll();
    EXPECT_EQ(pane.lines, (Lines{" ", "D *OK* ", "C"}));
}

// Lines that scroll out of the three stay to be read back; a new line shows the newest.
TEST(PromptPane, KeepsWhatItShowedToScrollBack) {
    PromptPane pane;
    for (int i = 1; i <= 6; ++i) pane.show("line " + std::to_string(i));
    // shown(0) is the top of the view and shown(2) the bottom, so the view reads oldest first, the
    // reverse of lines.
    auto view = [&] { return Lines{pane.shown(0), pane.shown(1), pane.shown(2)}; };
    EXPECT_EQ(view(), (Lines{"line 4", "line 5", "line 6"}));
    int before = pane.repaints;
    pane.scroll_back(2);
    EXPECT_EQ(view(), (Lines{"line 2", "line 3", "line 4"}));
    EXPECT_EQ(pane.repaints, before + 1);
    pane.scroll_back(1);
    EXPECT_EQ(view(), (Lines{"line 1", "line 2", "line 3"}));
    // Large steps are clamped at back == older.size().
    pane.scroll_back(100);
    EXPECT_EQ(pane.back, pane.older.size()) << "as far back as it kept";
    // From back == older.size(), a step of 3 - size leaves back at 3, the same view as after the
    // steps of 2 and 1.
    pane.scroll_back(3 - static_cast<long>(pane.older.size()));
    EXPECT_EQ(view(), (Lines{"line 1", "line 2", "line 3"}));
    // Any new line resets the offset to zero, so the newest three are in view again.
    pane.show("line 7");
    EXPECT_EQ(view(), (Lines{"line 5", "line 6", "line 7"})) << "a new line brings the view back";
    EXPECT_EQ(pane.lines, (Lines{"line 7", "line 6", "line 5"}));
    // A negative step past zero is clamped at zero and the view stays on the newest lines.
    pane.scroll_back(-5);
    EXPECT_EQ(view(), (Lines{"line 5", "line 6", "line 7"}));

    // Well over kKeptLines new lines leave older at exactly kKeptLines, so the oldest are dropped.
    for (std::size_t i = 0; i < PromptPane::kKeptLines + 50; ++i) pane.show("x");
    EXPECT_EQ(pane.older.size(), PromptPane::kKeptLines) << "bounded";
}

// How far long work is shows after the newest line, not in it, and goes with the next
// change of that line; a view scrolled back does not show it on an older one.
TEST(PromptPane, ProgressAfterTheNewestLineUntilItChanges) {
    PromptPane pane;
    for (const char* s : {"A", "B", "Arranging"}) pane.show(s);
    auto view = [&] { return Lines{pane.shown(0), pane.shown(1), pane.shown(2)}; };
    int before = pane.repaints;
    // The same suffix twice repaints once: progress repaints only on a change.
    pane.show_progress(" 40%");
    pane.show_progress(" 40%");
    EXPECT_EQ(pane.repaints, before + 1) << "repainted only when it changed";
    EXPECT_EQ(view(), (Lines{"A", "B", "Arranging 40%"}));
    // The suffix is added only where the newest line is displayed; lines[0] itself keeps the text
    // without it.
    EXPECT_EQ(pane.lines[0], "Arranging");
    pane.show("C");
    pane.scroll_back(1);
    // The show of C already cleared the progress, so the scrolled-back view shows the plain older
    // line.
    EXPECT_EQ(view(), (Lines{"A", "B", "Arranging"}));
    // The unary plus turns each captureless lambda into a plain function pointer, so the braced
    // list has a single element type. Each of the four changes must clear a progress suffix set
    // just before it.
    for (auto change : {+[](PromptPane& p) { p.show("D"); }, +[](PromptPane& p) { p.append("x"); },
                        +[](PromptPane& p) { p.backspace(); }, +[](PromptPane& p) { p.scroll(); }}) {
        pane.show_progress(" 7%");
        change(pane);
        EXPECT_EQ(pane.shown(2), pane.lines[0]);
    }
}

TEST(PromptPane, FormattedPrompts) {
    PromptPane pane;
    RecordingReporter backend;
    ShellReporter r(pane, backend);
    print_prompt(r, "%s", std::string(100, 'x').c_str());
    // A 100-character argument is cut to 78 characters.
    EXPECT_EQ(pane.lines[0], std::string(78, 'x'));
    print_prompt(r, "%s", "");
    // An empty formatted prompt leaves the line as it was, like show("").
    EXPECT_EQ(pane.lines[0], std::string(78, 'x'));
    append_prompt_text(r, "%s", "");
    append_prompt_text(r, " *Snap to %s* ", "End");
    // Appended text is not cut to 78: the line grows to 78 plus the 15 appended characters.
    EXPECT_EQ(pane.lines[0], std::string(78, 'x') + " *Snap to End* ");
    // Text from outside goes in as an argument; its '%' is shown as typed.
    print_prompt(r, "Creating backup %s", "50%s.bak");
    EXPECT_EQ(pane.lines[0], "Creating backup 50%s.bak");
}

TEST(PromptPane, TypedCharacters) {
    PromptPane pane;
    RecordingReporter backend;
    ShellReporter r(pane, backend);
    ShellContext ctx(r);
    pane.show("Command: ");
    // The control characters \x01 and \t are dropped, while the space and printable characters
    // reach both typed_line and the pane.
    for (char c : std::string("ab\x01 1\t")) prompt_key(ctx, c);
    EXPECT_EQ(ctx.typed_line, "ab 1");
    EXPECT_EQ(pane.lines[0], "Command: ab 1");
    // Backspace removes one character from the typed text and from the shown line together.
    prompt_key(ctx, '\b');
    EXPECT_EQ(ctx.typed_line, "ab ");
    EXPECT_EQ(pane.lines[0], "Command: ab ");
    ctx.typed_line.clear();
    // With typed_line emptied directly, the pane still shows "ab ". Backspace then leaves the pane
    // alone rather than cutting into the prompt text.
    prompt_key(ctx, '\b');
    EXPECT_EQ(pane.lines[0], "Command: ab ") << "backspace with nothing typed changes nothing";
    // The typed line stops growing at 127 characters; the keys after that are ignored.
    for (int i = 0; i < 200; ++i) prompt_key(ctx, '7');
    EXPECT_EQ(ctx.typed_line.size(), 127u);
}

TEST(ShellReporter, ModalCallsHoldTheMouseGuard) {
    PromptPane pane;
    // Records the value of the stop flag at the moment each modal backend call runs, then passes
    // the call on to RecordingReporter.
    struct Probe : RecordingReporter {
        int* flag = nullptr;
        std::vector<int> seen;
        void show_error(std::string_view t) override {
            seen.push_back(*flag);
            RecordingReporter::show_error(t);
        }
        YesNoCancel ask_yes_no_cancel(std::string_view t) override {
            seen.push_back(*flag);
            return RecordingReporter::ask_yes_no_cancel(t);
        }
        int choose_from_list(std::string_view c, const std::vector<std::string>& i, int current) override {
            seen.push_back(*flag);
            return RecordingReporter::choose_from_list(c, i, current);
        }
    } backend;
    ShellReporter r(pane, backend);
    ShellContext ctx(r);
    // The probe reads the same int that set_stop_flag hands to the reporter, so it sees what the
    // reporter writes there.
    backend.flag = &ctx.mouse_events_stopped;
    r.set_stop_flag(ctx.mouse_events_stopped);
    backend.yes_no_cancel_answers = {YesNoCancel::cancel};
    r.show_error("Out of memory");
    EXPECT_EQ(r.ask_yes_no_cancel("Save file a?"), YesNoCancel::cancel);
    r.choose_from_list("Units", {"Inches"}, 0);
    // Each modal call ran with the flag at 1, and the flag is 0 again once each returns.
    EXPECT_EQ(backend.seen, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ctx.mouse_events_stopped, 0);
    {
        // The guard already holds the flag at 1, so the modal call must not reset it to 0 on
        // return. The flag goes back to 0 only when the guard ends.
        StopMouseEvent outer(ctx);
        r.show_error("x");
        EXPECT_EQ(ctx.mouse_events_stopped, 1) << "a modal call inside a guard leaves it set";
    }
    EXPECT_EQ(ctx.mouse_events_stopped, 0);
    // Prompt calls stay on the pane.
    r.show_prompt("Done");
    EXPECT_EQ(pane.lines[0], "Done");
    // The prompt reached the pane, and nothing of it was forwarded to the backend reporter.
    EXPECT_TRUE(backend.texts("prompt").empty());
}

}  // namespace
// The window's file dialogs take no name whose stem is empty or blank, as the batch tool's
// and --save do: written, it would be a hidden or blank-named file.
TEST(ShellReporter, AFileDialogRefusesANameWithNoStem) {
    PromptPane pane;
    RecordingReporter backend;
    ShellReporter r(pane, backend);
    int stopped = 0;
    r.set_stop_flag(stopped);
    FileRequest req;
    req.title = "Save As";
    // Each choose_file call consumes the next queued answer, in order.
    backend.file_answers = {std::filesystem::path("/home/u/.kes"), std::filesystem::path("/home/u/ .dxf"),
                            std::filesystem::path("/home/u/..kes"), std::filesystem::path("/home/u/shirt.kes"),
                            std::filesystem::path("/home/u/.hidden.kes")};
    EXPECT_EQ(r.choose_file(req), std::nullopt);
    EXPECT_EQ(r.choose_file(req), std::nullopt);
    EXPECT_EQ(r.choose_file(req), std::nullopt);
    // Each refused name gives one error that names the dialog title and the file name as returned.
    EXPECT_EQ(backend.texts("error"), (std::vector<std::string>{"Not a file name for Save As: .kes",
                                                                 "Not a file name for Save As:  .dxf",
                                                                 "Not a file name for Save As: ..kes"}));
    EXPECT_EQ(r.choose_file(req), std::filesystem::path("/home/u/shirt.kes"));
    EXPECT_EQ(r.choose_file(req), std::filesystem::path("/home/u/.hidden.kes")) << "a stem that begins with a point";
    // The two accepted names added no error; the count is still the three from the refusals.
    EXPECT_EQ(backend.texts("error").size(), 3u);
}

}  // namespace kes
