// pause keeps the program busy for its time, yet a stop or an Esc ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "macro/batch.h"

namespace kes {
namespace {

const char* const kLongPause = "\ndouble r;\nmain()\n{\n pause(600);\n r = 1;\n}\n";

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Pause, LastsItsTime) {
    RecordingReporter reporter;
    BatchSession session(reporter);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(session.run_text("\nmain()\n{\n pause(0.3);\n pause(0);\n pause(0 - 1);\n}\n"), 1);
    EXPECT_GE(seconds_since(start), 0.3);
}

// The driver stops the run between two slices; the pause ends its slice for it.
TEST(Pause, EndsItsSliceWhenTheRunIsToStop) {
    RecordingReporter reporter;
    BatchSession session(reporter);
    int asked = 0;
    session.should_stop = [&] { return ++asked > 2; };
    EXPECT_EQ(session.run_text(kLongPause), -3);
    EXPECT_EQ(session.last_run()->find_global("r")->elems[0].num, 0);
}

// Not stopped after all: the next slice goes on with the same pause, to its end, however
// long the program took between the two slices. After a stall longer than the pause, the
// pause has nothing left and looks for a stop no more; one that began again would look
// every 20 ms for another second.
TEST(Pause, GoesOnToItsEndInTheNextSlice) {
    for (int stall_ms : {500, 1100}) {
        SCOPED_TRACE(stall_ms);
        RecordingReporter reporter;
        BatchSession session(reporter);
        int asked = 0;
        session.should_stop = [&] {
            // before the first slice, by the pause (which ends its slice), before the second
            if (++asked == 3) std::this_thread::sleep_for(std::chrono::milliseconds(stall_ms));
            return asked == 2;
        };
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(session.run_text("\ndouble r;\nmain()\n{\n pause(1);\n r = 1;\n}\n"), 1);
        EXPECT_EQ(session.last_run()->find_global("r")->elems[0].num, 1);
        EXPECT_GE(seconds_since(start), 1);
        if (stall_ms > 1000) {
            EXPECT_EQ(asked, 3) << "the pause began again";
        }
    }
}

// Esc: the run stops as a cancelled dialog stops it, without a message.
TEST(Pause, EscStopsTheRun) {
    struct EscAfterAWhile : RecordingReporter {
        int asked = 0;
        bool cancel_requested() override { return ++asked > 3; }
    } reporter;
    BatchSession session(reporter);
    EXPECT_EQ(session.run_text(kLongPause), -2);
    EXPECT_EQ(session.last_run()->error_code(), kErrUserCancel);
    EXPECT_TRUE(reporter.texts("error").empty());
    EXPECT_EQ(reporter.asked, 4);
}

}  // namespace
}  // namespace kes
