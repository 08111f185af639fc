/*
 * Tests reading and writing text files. The writer puts out CR LF line ends, and the reader splits
 * on any line end. Reads are bounded and accept only regular files. Atomic writes go to a
 * temporary beside the target and rename it over the target at commit. Injected faults and a step
 * hook show that a failed or interrupted save leaves the old file, and any backup, whole, with no
 * temporary left behind. The fault and the hook are set by free functions and cleared again after
 * each use.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "test_dir.h"

namespace kes {
namespace {

TEST(TextFile, WritesCrLf) {
    TestDir dir;
    auto file = dir.path / "a.kes";
    TextFileWriter w(file);
    // Each "\n" written becomes CR LF, and line adds its text followed by a CR LF.
    w.write("main()\n{\n");
    w.line("}");
    ASSERT_TRUE(w.commit());
    EXPECT_EQ(read_file(file, kSettingsFileBytes), "main()\r\n{\r\n}\r\n");
}

TEST(TextFile, ReadsAnyLineEnd) {
    struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},
        {"no end", {"no end"}},
    };
    // A CR LF pair counts as one line end, so "a\r\n\r\nb" holds a single empty line. Empty text
    // has no lines, and a last line without an end still counts.
    for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
    LineReader r(std::string("x\r\ny"));
    std::string l;
    ASSERT_TRUE(r.next(l));
    // line_number is 1 after the first line has been read.
    EXPECT_EQ(r.line_number(), 1);
    ASSERT_TRUE(r.next(l));
    EXPECT_EQ(l, "y");
    EXPECT_FALSE(r.next(l));
}

TEST(TextFile, FailedWriteKeepsThePreviousFile) {
    TestDir dir;
    auto file = dir.path / "keep.kes";
    ASSERT_TRUE(write_file_atomic(file, "good"));
    if (::geteuid() == 0) {
        // root writes through permissions: aim at a folder that does not exist instead
        std::string err;
        EXPECT_FALSE(write_file_atomic(dir.path / "missing" / "x.kes", "bad", &err));
        EXPECT_FALSE(err.empty());
    } else {
        // With the folder set to read and search only, no temporary can be made beside the file,
        // so the write must fail and the old file must stay. Permissions are put back before the
        // checks, so the file can be read and the test folder removed.
        std::filesystem::permissions(dir.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        std::string err;
        EXPECT_FALSE(write_file_atomic(file, "bad", &err));
        EXPECT_FALSE(err.empty());
        std::filesystem::permissions(dir.path, std::filesystem::perms::owner_all);
    }
    EXPECT_EQ(read_file(file, kSettingsFileBytes), "good");
    // no temporary left behind
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path)) {
        (void)e;
        ++entries;
    }
    // The only entry is keep.kes, so the failed write left no temporary.
    EXPECT_EQ(entries, 1);
}

TEST(TextFile, APieceByPieceWriteLandsWholeOrNotAtAll) {
    TestDir dir;
    auto file = dir.path / "pieces.kes";
    ASSERT_TRUE(write_file_atomic(file, "old"));
    auto entries = [&] {
        int n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path)) ++n;
        return n;
    };
    {
        AtomicFileWriter w(file);
        ASSERT_TRUE(w.write("new "));
        EXPECT_EQ(read_file(file, kSettingsFileBytes), "old");  // nothing shows before the commit
        // Dropped without a commit: the temporary goes.
    }
    EXPECT_EQ(read_file(file, kSettingsFileBytes), "old");
    // The writer that ended without a commit removed its temporary, so the folder holds only the
    // target.
    EXPECT_EQ(entries(), 1);
    {
        AtomicFileWriter w(file);
        EXPECT_TRUE(w.write("new ") && w.write("") && w.write("text"));
        ASSERT_TRUE(w.commit());
    }
    EXPECT_EQ(read_file(file, kSettingsFileBytes), "new text");
    EXPECT_EQ(entries(), 1);
    // A failed piece ends the write: later ones and the commit answer false with the reason.
    inject_write_fault({WriteStep::write, ENOSPC, 1});
    {
        // The fault's third field lets one write through: "a" lands, "b" fails with ENOSPC, and
        // the later calls answer false. failure keeps the step and the error of that first
        // failure.
        AtomicFileWriter w(file);
        EXPECT_TRUE(w.write("a"));
        EXPECT_FALSE(w.write("b"));
        EXPECT_FALSE(w.write("c"));
        EXPECT_FALSE(w.commit());
        EXPECT_EQ(w.failure().step, WriteStep::write);
        EXPECT_EQ(w.failure().err, ENOSPC);
    }
    // The fault is cleared so that later writes succeed.
    clear_write_fault();
    EXPECT_EQ(read_file(file, kSettingsFileBytes), "new text");
    EXPECT_EQ(entries(), 1);
}

TEST(TextFile, ReplacesAnExistingFile) {
    TestDir dir;
    auto file = dir.path / "r.ini";
    ASSERT_TRUE(write_file_atomic(file, "one"));
    ASSERT_TRUE(write_file_atomic(file, "two"));
    EXPECT_EQ(read_file(file, kSettingsFileBytes), "two");
}

TEST(TextFile, ReadsOnlyARegularFileWithinTheBound) {
    TestDir dir;
    const auto small = dir.path / "small.txt", fifo = dir.path / "pipe", zero = dir.path / "zero";
    ASSERT_TRUE(write_file_atomic(small, "12345"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    struct Case {
        std::filesystem::path file;
        std::size_t bound;
        int err;  // 0: read
    } cases[] = {
        {small, 5, 0}, {small, 4, EFBIG}, {small, 0, EFBIG}, {fifo, 1 << 20, EINVAL},
        {zero, 1 << 20, EINVAL}, {dir.path, 1 << 20, EISDIR}, {dir.path / "none", 1 << 20, ENOENT},
    };
    // The bound is inclusive: five bytes are read with bound 5 and fail with EFBIG at 4 or 0. A
    // FIFO and a link to /dev/zero both give EINVAL, so links are followed and only a regular file
    // is read; a pipe or an endless device is never read from.
    for (const Case& c : cases) {
        int err = 0;
        std::optional<std::string> got = read_file(c.file, c.bound, &err);
        EXPECT_EQ(got.has_value(), c.err == 0) << c.file << " " << c.bound;
        if (got) {
            EXPECT_EQ(*got, "12345");
        } else {
            EXPECT_EQ(err, c.err) << c.file << " " << c.bound;
        }
    }
}

// A save over a drawing with a backup, looked at before every step it takes: at each instant
// a kill could come, the drawing's name holds the old or the new drawing whole and the
// backup's name the old backup or the old drawing whole, with links and without them (a FAT
// stick). Each step made to fail leaves both as they were and no temporary behind.
TEST(TextFile, EveryStepOfASaveLeavesBothNamesWhole) {
    namespace fs = std::filesystem;
    auto read = [](const fs::path& p) -> std::string {
        std::ifstream in(p, std::ios::binary);
        if (!in) return "(none)";
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto put = [](const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; };
    auto names = [](const fs::path& dir) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    };
    for (bool had_backup : {true, false}) {
        for (bool links : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (had_backup ? "an older backup" : "no backup yet")
                                              << (links ? ", links" : ", no links"));
            TestDir dir;
            const fs::path file = dir.path / "T.kes", backup = dir.path / "T.bak";
            auto setup = [&] {
                put(file, "old drawing");
                if (had_backup) put(backup, "old backup");
            };
            setup();
            const std::set<std::string> before = names(dir.path);
            const std::string backup_before = had_backup ? "old backup" : "(none)";
            std::vector<WriteStep> steps;
            // The hook runs before each step and checks both names as they are at that instant.
            // The drawing must be old or new, the backup its earlier content or the old drawing,
            // and the new drawing may only appear once the old one is the backup.
            set_write_step_hook([&](WriteStep s) {
                steps.push_back(s);
                const std::string now = read(file), kept = read(backup);
                EXPECT_TRUE(now == "old drawing" || now == "new drawing") << now;
                EXPECT_TRUE(kept == backup_before || kept == "old drawing") << kept;
                if (now == "new drawing") {
                    EXPECT_EQ(kept, "old drawing");
                }
            });
            // An EPERM on the link step stands for a file system without links, and the save must
            // still succeed.
            if (!links) inject_write_fault({WriteStep::link, EPERM, 0, true});
            WriteFailure why;
            EXPECT_TRUE(write_file_atomic(file, "new drawing", &why, backup)) << why.reason;
            clear_write_fault();
            set_write_step_hook({});
            EXPECT_EQ(read(file), "new drawing");
            EXPECT_EQ(read(backup), "old drawing");
            EXPECT_EQ(names(dir.path), (std::set<std::string>{"T.bak", "T.kes"}));
            const auto seen = [&](WriteStep s) { return std::count(steps.begin(), steps.end(), s); };
            EXPECT_EQ(seen(WriteStep::rename), 2);
            // Both renames happen either way. Copies appear only without links: two when an older
            // backup exists, one when there is none yet.
            EXPECT_EQ(seen(WriteStep::copy), links ? 0 : (had_backup ? 2 : 1));

            // Each step in turn fails, as a full disk or an I/O error would.
            if (!links) continue;
            std::map<WriteStep, int> occurrence;
            for (WriteStep s : steps) {
                // skip counts the earlier occurrences of the same step, so each occurrence fails
                // once in turn; the second rename, for example, is hit with skip 1.
                const int skip = occurrence[s]++;
                SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(s) << " #" << skip);
                // The backup is removed and both files written afresh, so each failing save starts
                // from the same state as the first one.
                fs::remove(backup);
                setup();
                inject_write_fault({s, ENOSPC, skip});
                EXPECT_FALSE(write_file_atomic(file, "new drawing", &why, backup));
                clear_write_fault();
                EXPECT_EQ(read(file), "old drawing");
                EXPECT_EQ(read(backup), backup_before);
                EXPECT_EQ(names(dir.path), before);
            }
        }
    }
    // A linked drawing writes its target, and the backup is made beside the target.
    TestDir dir;
    fs::create_directories(dir.path / "real");
    put(dir.path / "real" / "R.kes", "old drawing");
    fs::create_symlink(dir.path / "real" / "R.kes", dir.path / "L.kes");
    // The cast picks the WriteFailure overload, since a bare nullptr would fit the string overload
    // as well.
    ASSERT_TRUE(write_file_atomic(dir.path / "L.kes", "new drawing", static_cast<WriteFailure*>(nullptr),
                                  dir.path / "real" / "R.bak"));
    // The link stays a link, the target gets the new text, and the backup is made beside the
    // target.
    EXPECT_TRUE(fs::is_symlink(dir.path / "L.kes"));
    EXPECT_EQ(read(dir.path / "real" / "R.kes"), "new drawing");
    EXPECT_EQ(read(dir.path / "real" / "R.bak"), "old drawing");
}

}  // namespace
}  // namespace kes
