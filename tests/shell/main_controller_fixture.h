/*
 * Builds a main controller over a real prompt pane, program state and drawing, with recording
 * fakes for the window hooks, the help service and the view sink. Tests drive it with keys, clicks
 * and moves, then read the pane lines, the logs and the controller's menus and buttons. Members
 * are built in declaration order, and the constructor makes the controller last, after the hooks,
 * the stop flag and the settings folders are in place. record_points gives a command's point
 * events a text trace that tests compare against.
 */
#pragma once
// A main window without the toolkit: the controller wired as the program wires it, with
// stand-in selections, recorded dialogs, help and direct handlers, and settings in a
// temporary folder.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "shell/command_modules.h"
#include "shell/main_controller.h"
#include "shell/prompt_pane.h"
#include "test_dir.h"
#include "tests/shell/shell_driver.h"

namespace kes::testing {

using Strings = std::vector<std::string>;

// Direct actions count as present only when put in landed. run_action and the painting, tablet and
// file calls append to log, which tests search with logged or compare whole.
class FakeMainHooks : public MainWindowHooks {
public:
    std::set<MainAction> landed;
    Strings log;
    bool accept_click = true;
    bool save_ok = true;
    bool tablet = false;
    bool relative = false;
    bool waiting = false;
    bool marker = false;

    bool has_action(MainAction a) const override { return landed.count(a) != 0; }
    void run_action(MainAction a) override { log.push_back(std::string(main_action_name(a))); }
    // One pixel is one inch: tests read positions straight off.
    XY to_world(int px, int py) const override { return {double(px), double(py)}; }
    PixelPoint to_device(XY w) const override { return {int(w.x), int(w.y)}; }
    bool marker_mode() const override { return marker; }
    // Returning false makes the controller leave the click to the snap mode, so the running step
    // does not advance.
    bool snap_click() override { return accept_click; }
    void paint_drawing(bool print_area, bool marker_area) override {
        log.push_back(strprintf("paint %d %d", print_area, marker_area));
    }
    void open_tablet() override { log.push_back("open tablet"); }
    bool tablet_present() const override { return tablet; }
    bool tablet_relative() const override { return relative; }
    void draw_tablet_cross(XY w) override { log.push_back(strprintf("cross %g,%g", w.x, w.y)); }
    bool save_drawing() override {
        log.push_back("save");
        return save_ok;
    }
    void free_drawing() override { log.push_back("free"); }
    // While waiting is true the controller treats any running macro as paused for the user and
    // does not replay on idle.
    bool macro_waiting(const TFunction&) const override { return waiting; }

    bool logged(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
};

class RecordingHelp : public HelpService {
public:
    Strings asked;
    void open_contents() override { asked.push_back("contents"); }
    void open_context(std::uint32_t c) override { asked.push_back(std::to_string(c)); }
};

class RecordingSink : public MainViewSink {
public:
    Strings log;
    void close_requested() override { log.push_back("close"); }
    // Calls on_hide at once, so whatever the menu does on closing happens inside this call.
    void popup_poly_menu(std::function<void()> on_hide) override {
        log.push_back("popup");
        if (on_hide) on_hide();
    }
    void idle_wanted() override { log.push_back("idle"); }
    void icon_set_shown() override { log.push_back("icons"); }
};

// Declaration order matters: backend wraps modal, reporter writes to pane and backend, and ctx,
// stub, state and drawing each use earlier members. Reordering them would pass members to
// constructors before they exist.
struct MainFixture : ::testing::Test {
    TestDir dir;
    RecordingReporter modal;
    PromptPane pane;
    MainWindowReporter backend{modal};
    ShellReporter reporter{pane, backend};
    StubLog log;
    ShellContext ctx{reporter};
    StubHooks stub{ctx, log};
    ProgramState state{reporter};
    Drawing drawing{state};
    StatusSource source;
    FakeMainHooks hooks;
    CommandModules modules;
    RecordingHelp help;
    RecordingSink sink;
    std::unique_ptr<MainController> c;

    MainPaths paths() const {
        MainPaths p;
        p.config_folder = dir.path / "config";
        p.settings_file = p.config_folder / "pattern.ini";
        p.install_folder = dir.path / "install";
        return p;
    }

    // The folders must exist before the controller is built, because it reads the settings file
    // and the button table from them. backend.attach lets reported messages reach the controller;
    // the destructor detaches it before c is destroyed.
    MainFixture() {
        ctx.set_hooks(stub);
        reporter.set_stop_flag(ctx.mouse_events_stopped);
        state.global.file_name = "NONAME.KES";
        std::filesystem::create_directories(paths().config_folder);
        std::filesystem::create_directories(paths().install_folder);
        c = std::make_unique<MainController>(ctx, pane, state, drawing, source, hooks, modules, paths());
        backend.attach(c.get());
        c->set_help(&help);
        c->set_sink(&sink);
    }
    ~MainFixture() override { backend.attach(nullptr); }

    // A stand-in handler makes the command live; tests bind the events they watch.
    TFunction& add(CommandModule& m, const CommandDef& def) {
        TFunction& f = m.add(def);
        f.OnCreate = [](TFunction&) {};
        return f;
    }
    // Commands go to the draft module unless a test names another.
    TFunction& add(const CommandDef& def) { return add(modules.draft(), def); }

    void show() { c->form_show(); }
    void type(std::string_view s) {
        for (char ch : s) c->key_press(ch);
    }
    // Character 13 is Enter, which submits the typed line.
    void enter() { c->key_press(13); }
    void line(std::string_view s) {
        type(s);
        enter();
    }
    void move(int x, int y) { c->mouse_move_pixel(x, y); }
    // Moves first, so the click lands at the given pixel, which the hooks map one-to-one onto
    // world units.
    void click_at(int x, int y) {
        move(x, y);
        c->click();
    }
    TFunction* top() const { return current_command(ctx); }
    // Oldest first, as on screen.
    Strings lines() const { return {pane.lines[2], pane.lines[1], pane.lines[0]}; }
    MenuItem& item(std::string_view name) {
        MenuItem* m = c->menu().find(name);
        EXPECT_NE(m, nullptr) << name;
        return *m;
    }
    ToolButton& button(std::string_view name) {
        ToolButton* b = c->buttons().find(name);
        EXPECT_NE(b, nullptr) << name;
        return *b;
    }
};

// Binds the point events of a command to a recorder of "Name x,y" lines.
inline void record_points(TFunction& f, Strings& out) {
    // Index n binds OnMoving[n] and OnInput[n] under the name names[n]. s is captured by value so
    // each lambda keeps its own name. out is captured by reference and must outlive the command's
    // handlers.
    static const char* names[4] = {"One", "Two", "Three", "Four"};
    for (int n = 0; n < 4; ++n) {
        std::string s = names[n];
        f.OnMoving[static_cast<std::size_t>(n)] = [&out, s](TFunction&, double& x, double& y, SelBackup&, SelBackup&,
                                                            SelBackup&, bool&) {
            out.push_back(strprintf("Moving%s %g,%g", s.c_str(), x, y));
        };
        f.OnInput[static_cast<std::size_t>(n)] = [&out, s](TFunction&, double& x, double& y, SelBackup&, SelBackup&,
                                                           SelBackup&, bool&) {
            out.push_back(strprintf("Input%s %g,%g", s.c_str(), x, y));
        };
    }
    f.OnCleanUp = [&out](TFunction&, bool&) { out.push_back("CleanUp"); };
}

}  // namespace kes::testing
