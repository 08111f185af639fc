/*
 * Checks how start-up folders are found and how the working directory is changed. EnvGuard sets
 * KESTRUNE_INSTALL_DIR for one block and restores it, so each block sees only its own value.
 * init_startup_paths sets the startup and drawing folders to the current directory and takes the
 * install folder from the variable, resolving a relative one against the current directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "model/state.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "shell/startup_paths.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
public:
    // The old value is copied before setenv, because the pointer getenv returns may not stay valid
    // after the environment changes. A null value unsets the variable.
    EnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvGuard() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(StartupPaths, FoldersFromTheStartUpDirectory) {
    RecordingReporter r;
    {
        EnvGuard env("KESTRUNE_INSTALL_DIR", "share/../kes-data");
        ProgramState s(r);
        init_startup_paths(s.global);
        EXPECT_EQ(s.global.startup_folder, fs::current_path());
        EXPECT_EQ(s.global.drawing_folder, fs::current_path());
        // "share/../kes-data" normalises to kes-data under the current directory.
        EXPECT_EQ(s.global.install_folder, (fs::current_path() / "kes-data").lexically_normal())
            << "a relative install folder is read from the start-up directory";
    }
    {
        EnvGuard env("KESTRUNE_INSTALL_DIR", "/opt/kes");
        ProgramState s(r);
        init_startup_paths(s.global);
        EXPECT_EQ(s.global.install_folder, fs::path("/opt/kes"));
    }
}

TEST(StartupPaths, ChangeToPathDir) {
    const fs::path start = fs::current_path();
    // The process id keeps concurrent test runs from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("kes-paths-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // An empty path and a missing folder both return 0, and neither moves the directory.
    EXPECT_EQ(change_to_path_dir(""), 0);
    EXPECT_EQ(change_to_path_dir(dir / "missing"), 0);
    EXPECT_EQ(fs::current_path(), start) << "a failed change leaves the directory alone";
    EXPECT_EQ(change_to_path_dir(dir), 1);
    EXPECT_EQ(fs::canonical(current_folder_text()), fs::canonical(dir));
    EXPECT_EQ(change_to_path_dir("/"), 1);
    EXPECT_EQ(current_folder_text(), fs::path("/"));
    // The start directory is restored before the folder is removed so that later tests run where
    // they began.
    EXPECT_EQ(change_to_path_dir(start), 1);
    fs::remove_all(dir);

    // A relative name is joined to the folder, an absolute name is kept as it is, and an empty
    // folder leaves the name alone.
    EXPECT_EQ(resolve_in_folder("/work/d", "shirt.kes"), fs::path("/work/d/shirt.kes"));
    EXPECT_EQ(resolve_in_folder("/work/d", "/tmp/a.kes"), fs::path("/tmp/a.kes"));
    EXPECT_EQ(resolve_in_folder("", "a.kes"), fs::path("a.kes"));
}

}  // namespace
}  // namespace kes
