// The default memory budget: half of the smallest of the machine's memory, the process's
// address-space and data limits and its cgroup's memory limit.
#include "platform/memory_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "test_dir.h"

namespace kes {
namespace {

// One GiB; the budget falls back to it when no limit is known.
constexpr std::size_t kG = std::size_t{1} << 30;

// 0 means a limit is unset; the smallest set one is halved, so {2 G, 8 G, 8 G, 4 G} gives 1 G and
// all-zero gives the 1 GiB fallback.
TEST(MemoryBudget, HalfOfTheSmallestLimitThatIsSet) {
    const struct {
        MemoryLimits limits;
        std::size_t budget;
    } cases[] = {
        {{24 * kG, 0, 0, 0}, 12 * kG},
        {{24 * kG, 4 * kG, 0, 0}, 2 * kG},
        {{24 * kG, 8 * kG, 3 * kG, 0}, 3 * kG / 2},
        {{24 * kG, 0, 0, 4 * kG}, 2 * kG},
        {{2 * kG, 8 * kG, 8 * kG, 4 * kG}, kG},
        {{0, 0, 0, 0}, kG},
    };
    for (const auto& c : cases) EXPECT_EQ(budget_for(c.limits), c.budget);
}

// Builds a fake cgroup mount under `root` and a fake per-process cgroup file at `self`.
struct CgroupFiles : ::testing::Test {
    TestDir dir;
    std::filesystem::path root = dir.path / "cgroup";
    std::filesystem::path self = dir.path / "self-cgroup";

    // Binary mode so "\r\n" line endings reach the parser unchanged.
    void file(const std::filesystem::path& p, const std::string& text) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Rewrites `self` on each call, so one tree can be read as seen from several groups.
    std::size_t limit(const std::string& proc_text) {
        std::ofstream(self, std::ios::binary) << proc_text;
        return cgroup_memory_limit(self, root);
    }
};

TEST_F(CgroupFiles, TheSmallestLimitOfTheGroupAndTheGroupsAboveIt) {
    file(root / "user.slice/app.scope/memory.max", "max\n");
    file(root / "user.slice/memory.max", "4294967296\n");
    file(root / "memory.max", "8589934592\n");
    // app.scope says "max" (no limit), user.slice 4 G and the root 8 G: the walk up keeps the
    // smallest.
    EXPECT_EQ(limit("0::/user.slice/app.scope\n"), 4 * kG) << "v2, the limit a level up";
    EXPECT_EQ(limit("0::/\n"), 8 * kG) << "v2 in a container: its group is the mount";
    EXPECT_EQ(limit("0::/elsewhere/x\n"), 8 * kG) << "a path from another namespace";

    file(root / "memory/docker/memory.limit_in_bytes", "2147483648\n");
    file(root / "memory/memory.limit_in_bytes", "9223372036854771712\n");
    // The v1 line is found through its "memory" controller; docker/a has no folder, so docker's 2
    // G is used, which beats the root's near-2⁶³ value.
    EXPECT_EQ(limit("12:cpu,cpuacct:/docker/a\n11:memory:/docker/a\n"), 2 * kG) << "v1, the group's folder missing";
    // The v1 /docker 2 G beats the v2 user.slice 4 G, and "\r\n" endings are read too.
    EXPECT_EQ(limit("11:pids,memory:/docker\r\n0::/user.slice\r\n"), 2 * kG) << "both hierarchies: the smaller";
}

TEST_F(CgroupFiles, NothingSetOrNothingReadable) {
    file(root / "memory.max", "max\n");
    file(root / "a/memory.max", "lots\n");
    file(root / "b/memory.max", "");
    file(dir.path / "memory.max", "1024\n");
    // Non-numeric, empty and "max" files, lines that do not parse, a v1 line without memory, and
    // "../.." (which must not climb out of root to the 1024 above it) all give 0.
    for (const char* text : {"0::/\n", "0::/a\n", "0::/b\n", "0::/../..\n", "garbage\n", "3:cpu:/\n", ""})
        EXPECT_EQ(limit(text), 0u) << text;
    // A missing process file gives 0 as well.
    EXPECT_EQ(cgroup_memory_limit(dir.path / "missing", root), 0u);
}

// A sanitizer build reserves far more address space than such a limit allows, so the
// child that lives under it is only made without one.
#if defined(__SANITIZE_ADDRESS__)
#define KES_OWN_ADDRESS_SPACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KES_OWN_ADDRESS_SPACE 1
#endif
#endif

TEST(MemoryBudget, UnderAnAddressSpaceLimitTheBudgetIsHalfOfIt) {
#ifdef KES_OWN_ADDRESS_SPACE
    GTEST_SKIP() << "the sanitizer's own reservation exceeds the limit: run in a release build (make test does)";
#else
    // Four billion bytes, set on the child only.
    constexpr rlim_t kLimit = 4000000000;
    // With less physical memory than the limit, physical would be the smallest limit and the
    // address-space case would not be tested.
    if (current_memory_limits().physical <= kLimit) GTEST_SKIP() << "the machine has less memory than the limit";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // Forked so that lowering RLIMIT_AS cannot constrain the test process itself.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        ::rlimit r{};
        ::getrlimit(RLIMIT_AS, &r);
        // Only the soft limit is lowered; the hard one stays as getrlimit read it.
        r.rlim_cur = kLimit;
        // A failed setrlimit sends 0, which cannot match the expected budget.
        std::size_t budget = ::setrlimit(RLIMIT_AS, &r) == 0 ? default_memory_budget() : 0;
        // The raw size_t goes through the pipe; _exit skips the destructors and atexit handlers
        // the forked child inherited from the test process.
        ssize_t n = ::write(out[1], &budget, sizeof budget);
        ::_exit(n == sizeof budget ? 0 : 1);
    }
    ::close(out[1]);
    std::size_t budget = 0;
    EXPECT_EQ(::read(out[0], &budget, sizeof budget), static_cast<ssize_t>(sizeof budget));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The expectation is built from this process's real limits with only the address space swapped
    // in, so a smaller cgroup or machine limit still wins.
    MemoryLimits l = current_memory_limits();
    l.address_space = kLimit;
    EXPECT_EQ(budget, budget_for(l));
    EXPECT_LE(budget, kLimit / 2);
#endif
}

}  // namespace
}  // namespace kes
