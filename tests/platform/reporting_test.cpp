/*
 * Tests RecordingReporter, which records each dialog call under a kind such as "error", "ask3",
 * "check", "help" or "file" instead of showing it. Its scripted answer lists are used up in order,
 * and after that a default answer comes back. The last test checks that work posted to the main
 * thread waits until run_posted drains it.
 */
#include "platform/reporting.h"

#include <gtest/gtest.h>

#include "platform/main_thread.h"

#include <filesystem>

namespace kes {
namespace {

TEST(Reporting, StandardReports) {
    RecordingReporter r;
    system_error(r, "tools", 42);
    out_of_memory(r);
    EXPECT_EQ(r.texts("error"), (std::vector<std::string>{"System error: file=tools line=42", "Out of memory"}));
    // user text goes through as an argument, so a '%' in it is harmless
    EXPECT_EQ(strprintf("Save file %s?", "100%d.kes"), "Save file 100%d.kes?");
}

TEST(Reporting, ScriptedAnswers) {
    RecordingReporter r;
    r.yes_no_cancel_answers = {YesNoCancel::cancel};
    EXPECT_EQ(r.ask_yes_no_cancel("Save file a?"), YesNoCancel::cancel);
    // The one scripted answer is used up, so the second question gets yes.
    EXPECT_EQ(r.ask_yes_no_cancel("Save file a?"), YesNoCancel::yes);
    r.yes_no_answers = {false};
    EXPECT_FALSE(r.ask_yes_no("Sure?"));
    // Both questions were recorded, the one with a scripted answer and the one without.
    EXPECT_EQ(r.texts("ask3").size(), 2u);
}

TEST(RecordingReporter, ScriptsEveryDialog) {
    RecordingReporter r;
    r.list_answers = {3};
    EXPECT_EQ(r.choose_from_list("Units", {"a", "b", "c"}, 0), 3);
    // The scripted 3 came back as it was; with no answer left, the given default index 0 comes
    // back.
    EXPECT_EQ(r.choose_from_list("Units", {"a"}, 0), 0);
    FieldForm form;
    form.fields.resize(2);
    form.fields[1].text = "keep";
    r.field_answers = {std::vector<std::string>{"1"}};
    EXPECT_TRUE(r.edit_fields(form));
    EXPECT_EQ(form.fields[0].text, "1");
    // Only the first field takes scripted text, because the answer holds one entry; the second
    // keeps its own.
    EXPECT_EQ(form.fields[1].text, "keep");
    EXPECT_FALSE(r.edit_fields(form));
    r.file_answers = {std::filesystem::path("/x/a.kes")};
    FileRequest req;
    req.title = "Open";
    EXPECT_EQ(r.choose_file(req), std::filesystem::path("/x/a.kes"));
    // With no file answer left there is no path, but the request title is still recorded, so
    // "Open" appears twice.
    EXPECT_FALSE(r.choose_file(req));
    r.set_menu_check("ToggleGrid", true);
    r.show_help_context(12);
    EXPECT_TRUE(r.has("check", "ToggleGrid=1"));
    EXPECT_TRUE(r.has("help", "12"));
    EXPECT_EQ(r.texts("file"), (std::vector<std::string>{"Open", "Open"}));
}

TEST(MainThread, QueuesUntilDrained) {
    int n = 0;
    post_to_main([&] { ++n; });
    post_to_main([&] { n += 10; });
    EXPECT_EQ(n, 0);
    // run_posted returns how many closures it ran, here 2, which makes n 0 + 1 + 10.
    EXPECT_EQ(run_posted(), 2);
    EXPECT_EQ(n, 11);
}

}  // namespace
}  // namespace kes
