// The settings as the window finds them at start and writes them at close: one config
// folder, found once, however the working folder moves in between.
#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/text_file.h"
#include "program_window.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (nullptr: unsets it) for one scope.
struct EnvVar {
    std::string name, old;
    bool had;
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

struct WorkingFolder {
    fs::path old;
    // An earlier test may have left a folder that is gone.
    explicit WorkingFolder(const fs::path& to) {
        std::error_code ec;
        old = fs::current_path(ec);
        if (ec) old = fs::temp_directory_path();
        fs::current_path(to);
    }
    ~WorkingFolder() {
        std::error_code ec;
        fs::current_path(old, ec);
    }
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SettingsWindow : public ProgramWindow {};

// `cd start; XDG_CONFIG_HOME=myconf kestrune ../dr/small.kes`, then Save As cancelled (it
// makes the drawing folder current) and Quit: the close writes the file the start read.
TEST_F(SettingsWindow, TheSettingsReadAtStartAreTheOnesWrittenAtClose) {
    fs::create_directories(dir.path / "start");
    fs::create_directories(dir.path / "dr");
    const fs::path start = fs::canonical(dir.path / "start"), dr = fs::canonical(dir.path / "dr");
    fs::create_directories(dir.path / "install");
    std::ofstream(dr / "small.kes", std::ios::binary) << "\r\nmain()\r\n{\r\n}\r\n";
    EnvVar install("KESTRUNE_INSTALL_DIR", (dir.path / "install").c_str());
    const struct {
        const char* what;
        const char* xdg;
        bool home;
        fs::path folder;  // under start
        std::string note;
    } cases[] = {
        {"a relative XDG_CONFIG_HOME", "myconf", true, "myconf/kestrune", ""},
        {"neither XDG_CONFIG_HOME nor HOME", nullptr, false, ".config/kestrune",
         "Warning: HOME is not set: the settings are kept in " + (start / ".config/kestrune").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path ini = start / c.folder / "pattern.ini";
        fs::create_directories(ini.parent_path());
        ASSERT_TRUE(write_file_atomic(ini, "[Kes Trune]\r\nUnits=4\r\n"));
        EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
        std::optional<EnvVar> home;
        if (!c.home) home.emplace("HOME", nullptr);
        {
            WorkingFolder in(start);
            dialogs.events.clear();
            ProgramBackends b{.dialogs = dialogs};
            b.paths = MainPaths::current();
            program = std::make_unique<Program>(b);
            open_window();
            EXPECT_EQ(state().settings.units, 4) << "centimetres, from start's file";
            const auto messages = dialogs.texts("message");
            EXPECT_EQ(std::count(messages.begin(), messages.end(), c.note), c.note.empty() ? 0 : 1)
                << ::testing::PrintToString(messages);

            program->controller.open_at_start("../dr/small.kes");
            for (int i = 0; i < 2000 && current_command(program->ctx); ++i) QApplication::processEvents();
            ASSERT_EQ(current_command(program->ctx), nullptr);
            type_line("saveas");  // no file chosen: Esc in the dialog
            QApplication::processEvents();
            EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(dr)) << "Save As made the drawing folder current";
            type_line("quit");
            for (int i = 0; i < 200 && !program->controller.closed(); ++i) QApplication::processEvents();
            ASSERT_TRUE(program->controller.closed());
            TearDown();
        }
        const std::string text = slurp(ini);
        EXPECT_NE(text.find("Units=4\r\n"), std::string::npos) << text;
        EXPECT_EQ(split_lines(text).size(), 20u) << "the section and its 19 keys: " << text;
        EXPECT_FALSE(fs::exists(dr / c.folder)) << "nothing written where the drawing is";
    }
}

}  // namespace
}  // namespace kes
