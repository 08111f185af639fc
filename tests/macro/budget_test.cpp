// What a run keeps outside its variables (selection sets, their items, queued command
// input) counts against the memory budget, stops the run with error 188 when it does not
// fit, and is given back when it goes.
#include <gtest/gtest.h>

#include <limits>

#include "macro/batch.h"
#include "platform/memory_budget.h"

namespace kes {
namespace {

const std::string kStart = "\nobject o;\nselection s;\nmain()\n{\n o = newobject(\"POLY\"); addpoint(1, 2, \"LINE\");\n"
                           " s = newselection(\"POINT\");\n";

struct BudgetTest : ::testing::Test {
    ~BudgetTest() override { memory_budget().set_limit(std::numeric_limits<std::size_t>::max()); }
};

TEST_F(BudgetTest, WhatARunKeepsStopsItAtTheBudgetAndIsGivenBack) {
    const char* const loops[] = {
        "while (1) { s = newselection(\"OBJECT\"); }",
        "while (1) { select(s, o, first_point(o)); }",
        "while (1) { var_push(1, 2); }",
        "while (1) { var_push(\"a text that a dialog would take\"); }",
        "while (1) { sel_push(s); user_input(); }",
    };
    {
        // The drawing's first nodes take blocks that stay with the program.
        RecordingReporter reporter;
        BatchSession warm(reporter);
        ASSERT_EQ(warm.run_text(kStart + "}\n"), 1);
    }
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        const std::size_t start = memory_budget().used();
        {
            RecordingReporter reporter;
            BatchSession session(reporter);
            memory_budget().set_limit(start + (std::size_t{2} << 20));
            EXPECT_EQ(session.run_text(kStart + " " + loop + "\n}\n"), -2);
            EXPECT_EQ(session.last_run()->error_code(), kErrMemory);
            EXPECT_GT(memory_budget().used(), start + (std::size_t{1} << 20)) << "what it kept was counted";
            memory_budget().set_limit(std::numeric_limits<std::size_t>::max());
        }
        EXPECT_EQ(memory_budget().used(), start);
    }
}

}  // namespace
}  // namespace kes
