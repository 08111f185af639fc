#include "platform/reporting.h"

#include <gtest/gtest.h>

#include "platform/main_thread.h"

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
    EXPECT_EQ(r.ask_yes_no_cancel("Save file a?"), YesNoCancel::yes);
    r.yes_no_answers = {false};
    EXPECT_FALSE(r.ask_yes_no("Sure?"));
    EXPECT_EQ(r.texts("ask3").size(), 2u);
}

TEST(MainThread, QueuesUntilDrained) {
    int n = 0;
    post_to_main([&] { ++n; });
    post_to_main([&] { n += 10; });
    EXPECT_EQ(n, 0);
    EXPECT_EQ(run_posted(), 2);
    EXPECT_EQ(n, 11);
}

}  // namespace
}  // namespace kes
