/*
 * Tests path splitting, the current-folder guard, and the lookup of the install, config and
 * settings locations from XDG_CONFIG_HOME, HOME and KESTRUNE_INSTALL_DIR. EnvVar sets or unsets
 * one variable for a scope and puts the previous value back when it ends. Each case therefore
 * leaves the environment as it found it.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/profile.h"
#include "test_dir.h"

namespace kes {
namespace {

// Sets an environment variable for one scope.
struct EnvVar {
    std::string name;
    std::string old;
    bool had;
    // A null value unsets the variable. A nested EnvVar on the same name restores the outer one's
    // value when it ends.
    EnvVar(const char* n, const char* v) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        if (o) old = o;
        if (v) ::setenv(n, v, 1);
        else ::unsetenv(n);
    }
    ~EnvVar() {
        if (had) ::setenv(name.c_str(), old.c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

TEST(Paths, SplitAndExtensions) {
    auto p = split_path("/home/ann/Patterns/Skirt.Kes");
    EXPECT_EQ(p.folder, "/home/ann/Patterns");
    EXPECT_EQ(p.name, "Skirt");
    EXPECT_EQ(p.extension, ".Kes");
    EXPECT_TRUE(has_extension("Skirt.Kes", ".KES"));
    // Only the last extension counts, and the comparison ignores case; split_path keeps the
    // extension's own spelling.
    EXPECT_FALSE(has_extension("Skirt.kes.bak", ".kes"));
    EXPECT_FALSE(has_extension("Skirt", ".kes"));
    EXPECT_EQ(with_extension("/a/Skirt.Kes", ".bak"), "/a/Skirt.bak");
    EXPECT_EQ(split_path("NONAME.KES").folder, "");
}

TEST(Paths, CurrentFolderGuardRestores) {
    TestDir dir;
    auto before = std::filesystem::current_path();
    {
        CurrentFolderGuard g(dir.path);
        ASSERT_TRUE(g.ok());
        // The folder is compared in canonical form because the current folder comes back with
        // links resolved.
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path));
    }
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(Paths, InstallFolderOrder) {
    TestDir dir;
    EnvVar xdg("XDG_CONFIG_HOME", dir.path.c_str());
    {
        EnvVar env("KESTRUNE_INSTALL_DIR", "/opt/kes");
        EXPECT_EQ(install_folder(), "/opt/kes");
    }
    // From here on the variable is unset, so the folder beside the executable applies until the
    // registry file below exists. Looking the folder up must not create that file.
    EnvVar env("KESTRUNE_INSTALL_DIR", nullptr);
    EXPECT_EQ(install_folder(), (executable_folder() / ".." / "share" / "kestrune").lexically_normal());
    EXPECT_FALSE(std::filesystem::exists(dir.path / "kestrune" / "registry.ini"));  // never created

    ProfileFile reg;
    // The registry sits in XDG_CONFIG_HOME/kestrune, and its InstallDir entry then names the
    // install folder. The settings file lives in that same folder.
    reg.set(kRegistrySection, "InstallDir", "/srv/kestrune");
    ASSERT_TRUE(reg.save(dir.path / "kestrune" / "registry.ini"));
    EXPECT_EQ(install_folder(), "/srv/kestrune");
    EXPECT_EQ(settings_file_path(), dir.path / "kestrune" / "pattern.ini");
}

TEST(Paths, ConfigFolderDefaultsToHome) {
    EnvVar xdg("XDG_CONFIG_HOME", nullptr);
    EnvVar home("HOME", "/home/ann");
    EXPECT_EQ(config_folder(), "/home/ann/.config/kestrune");
}

// Found once at start, as a full path: a relative value is taken in the start-up folder,
// and with neither variable set the folder is there too, and the start says so.
TEST(Paths, TheConfigFolderIsAFullPathTakenInTheStartFolder) {
    const struct {
        const char* xdg;
        const char* home;
        const char* folder;
        bool noted;
    } cases[] = {
        {"myconf", "/home/ann", "/start/myconf/kestrune", false},
        {"./a/../myconf/", nullptr, "/start/myconf/kestrune", false},
        {"/etc/xdg", nullptr, "/etc/xdg/kestrune", false},
        {"", "ann", "/start/ann/.config/kestrune", false},
        {nullptr, nullptr, "/start/.config/kestrune", true},
        {"", "", "/start/.config/kestrune", true},
    };
    // For example, "./a/../myconf/" is taken under /start and normalised to
    // /start/myconf/kestrune. An empty XDG_CONFIG_HOME counts as unset, and a relative HOME is
    // also taken under /start. The note is non-empty only when neither variable gives a folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        // Both guards end with each pass, so one case's values never reach the next.
        EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        const ConfigFolder found = find_config_folder("/start");
        EXPECT_EQ(found.folder, c.folder);
        EXPECT_EQ(config_folder_note(found),
                  c.noted ? "HOME is not set: the settings are kept in /start/.config/kestrune" : "");
    }
}

}  // namespace
}  // namespace kes
