#pragma once
// The main window's logic without the toolkit: start-up, the command registry and
// StartFunction, availability of menu items and tool buttons, the routing of every mouse
// move, click, key, tablet event, tool button and menu item, the idle replay of macros,
// repaint and closing. The Qt main window is its view and passes events straight in.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/geometry.h"
#include "platform/canvas.h"
#include "platform/reporting.h"
#include "shell/availability.h"
#include "shell/command_modules.h"
#include "shell/context.h"
#include "shell/digit_buttons.h"
#include "shell/help.h"
#include "shell/main_actions.h"
#include "shell/menus.h"
#include "shell/prompt_pane.h"
#include "shell/status_boxes.h"
#include "shell/tool_buttons.h"

namespace kes {

class Drawing;
class ProgramState;

// What the main window needs of the draw window, the view, the snap modes, the tablet,
// saving and the other subsystems. app/ fills it in from the libraries that have landed;
// the defaults behave as a window with an empty drawing and none of them.
class MainWindowHooks {
public:
    virtual ~MainWindowHooks() = default;

    // Direct handlers of buttons, hot keys and the polyline popup.
    virtual bool has_action(MainAction a) const {
        (void)a;
        return false;
    }
    virtual void run_action(MainAction a) { (void)a; }

    // The screen device's mapping of the drawing area (y up, origin at the bottom-left).
    virtual XY to_world(int px, int py) const;
    virtual PixelPoint to_device(XY world) const;
    virtual bool marker_mode() const { return false; }
    // The current snap mode's click hook: false when it consumed the click.
    virtual bool snap_click() { return true; }

    // The drawing area's canvas (on creation and every resize) and its repaint: frames,
    // objects, grid and snap marker.
    virtual void bind_canvas(Canvas* canvas, int width, int height) {
        (void)canvas;
        (void)width;
        (void)height;
    }
    virtual void paint_drawing(bool print_area_frame, bool marker_area_frame) {
        (void)print_area_frame;
        (void)marker_area_frame;
    }
    // What the screen device asks while it draws a picture: true ends the picture.
    virtual void set_paint_stop(std::function<bool()> stop) { (void)stop; }

    // The plotter line settings form, which lives for the whole run and owns the plot queue.
    virtual void create_plotter_form() {}

    // The tablet: present after it was opened, its mode, and the XOR cross of its cursor.
    virtual void open_tablet() {}
    virtual bool tablet_present() const { return false; }
    virtual bool tablet_relative() const { return false; }
    virtual void draw_tablet_cross(XY world) { (void)world; }

    // Saving the drawing under its name at close; false when it was not saved.
    virtual bool save_drawing() { return false; }
    // The rest of closing: fonts and whatever else the draw window holds.
    virtual void free_drawing() {}
    // A macro of the running command waits for a pick, a click or a dialog: no replay.
    virtual bool macro_waiting(const TFunction& f) const {
        (void)f;
        return false;
    }
};

// What the controller tells its view.
class MainViewSink {
public:
    virtual ~MainViewSink() = default;
    virtual void icon_set_shown() {}
    virtual void buttons_changed() {}
    virtual void menus_changed() {}
    virtual void status_changed(bool forced) { (void)forced; }
    virtual void repaint_drawing() {}
    // The drawing area shows at once what has been drawn into its picture so far.
    virtual void show_drawing_now() {}
    virtual void cursor_busy() {}
    virtual void cursor_normal() {}
    // Closing was asked for (the Quit command): close through the event loop.
    virtual void close_requested() {}
    // The polyline tool asks for its popup at the cursor; `on_hide` runs when it closes,
    // chosen or not.
    virtual void popup_poly_menu(std::function<void()> on_hide) {
        if (on_hide) on_hide();
    }
    // A macro can go on: start the idle replay.
    virtual void idle_wanted() {}
    // Whether the window shows its "Stop macro" button: only while a macro runs.
    virtual void macro_stop_shown(bool shown) { (void)shown; }
    // Calls MainController::stop_macro once the event being handled is done.
    virtual void macro_stop_wanted() {}
    // The window is busy inside one step: whether Esc has been pressed (Reporter).
    virtual bool cancel_requested() { return false; }
    virtual void show_about() {}
};

// Where the settings, the per-user files and the installed data are: found once at
// start, as full paths, and used for the whole run.
struct MainPaths {
    std::filesystem::path settings_file;
    std::filesystem::path config_folder;
    std::filesystem::path install_folder;
    std::string config_note = {};  // said at start when there is one (Warning: ...)
    // The paths of the platform layer, taken in the working folder now.
    static MainPaths current();
};

inline constexpr std::string_view kStartupBanner = "Kestrune - pattern drafting";
inline constexpr std::string_view kCommandLine = "Command:";
inline constexpr std::string_view kUnknownFunction = "Unknown Function";

// Who started a command; decides where its name comes from.
enum class StartSender {
    drawing_area,  // a repeat click: the last repeatable command
    status_pane,   // the command box: the same
    main_window,   // a typed name or a puck button: the typed line
    menu_item,     // the item's Name
    tool_button,   // the button's Command
    other,
};

// An item of the polyline menu clicked while a command runs: a notch for the next point,
// or an option or the ending of the polyline tool, whose actions `has` and `run` reach.
void click_poly_item(ShellContext& ctx, ProgramState& state, const MenuItem& m,
                     const std::function<bool(MainAction)>& has, const std::function<void(MainAction)>& run);

class MainController {
public:
    MainController(ShellContext& ctx, PromptPane& pane, ProgramState& state, Drawing& drawing,
                   StatusSource& status_source, MainWindowHooks& hooks, CommandModules& modules,
                   MainPaths paths = MainPaths::current());
    ~MainController();
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    void set_sink(MainViewSink* sink) { sink_ = sink ? sink : &null_sink_; }
    void set_help(HelpService* help) { help_ = help; }

    // First showing of the window (once): hot keys, tablet, status boxes, registry, tool
    // buttons, puck table, settings.
    void form_show();
    bool shown() const { return shown_; }
    void refresh_functions();
    void register_functions();

    // StartFunction. `name` is the menu item's Name or the button's Command.
    void start_function(StartSender sender, std::string_view name = {});
    // The drawing named when the program starts (a shell, a file manager's "Open with"):
    // opened once the window is shown, as File > Open opens the file chosen in its dialog,
    // with its save question, its errors and messages.
    void open_at_start(const std::filesystem::path& file);
    // The open dialog's answer while open_at_start runs; taken once.
    std::optional<std::filesystem::path> take_start_file() { return std::exchange(start_file_, std::nullopt); }
    void update_buttons();
    void show_icon_set(int set);
    bool command_is_available(std::string_view name);

    // Input. Keys are characters: 27 Esc, 13 Enter, 8 backspace.
    void mouse_move_pixel(int px, int py);
    void right_button(int px, int py);
    void click();
    void key_press(char key);
    // A macro runs in a command on the stack, whatever it waits for (a pick of its own, a
    // box, a command it started): the one place the window asks.
    bool macro_running() const;
    // The window's "Stop macro" (button or Shift+Esc): ends every running macro as the close
    // button does; false when none runs.
    bool stop_macro();
    // Stop macro was chosen in a box outside the macro's own steps: the macro ends once the
    // step that raised the box has returned.
    void stop_macro_later() { sink_->macro_stop_wanted(); }
    void page_up();
    void page_down();
    void tablet_move(double x, double y);
    void tablet_button(int button);
    void tool_button_click(ToolButton& button);
    void menu_click(MenuItem& item);
    void poly_menu_click(MenuItem& item);
    // The accelerator of a tool button, as a key press.
    void accel_click(char key) { key_press(key); }

    // One idle call: true when it wants to be called again at once.
    bool idle();
    bool wants_idle() const;

    // The drawing area: repaint and size.
    // `stop`, when set, is asked now and then while the picture is drawn; true ends it.
    void paint(std::function<bool()> stop = {});
    void bind_canvas(Canvas* canvas, int width, int height);

    // FormClose: true when the window may close. Once closed, input is ignored.
    bool close();
    bool closed() const { return closed_; }
    // Quit: the window closes through its event loop, after the command has finished.
    void request_close() { sink_->close_requested(); }
    void popup_poly_menu(std::function<void()> on_hide = {}) { sink_->popup_poly_menu(std::move(on_hide)); }
    // The About command's box.
    void show_about() { sink_->show_about(); }

    // Window effects the engine and the other parts ask for through the reporter.
    void on_update_status(bool forced);
    void on_repaint() {
        sync_macro_stop();
        sink_->repaint_drawing();
    }
    void show_drawing_now() { sink_->show_drawing_now(); }
    bool on_cancel_requested() { return sink_->cancel_requested(); }
    void on_help_contents();
    void on_help_context(std::uint32_t context);
    void on_menu_check(std::string_view item, bool checked);
    void on_cursor_busy() {
        sync_macro_stop();
        sink_->cursor_busy();
    }
    void on_cursor_normal() {
        sync_macro_stop();
        sink_->cursor_normal();
    }

    // "Kestrune:[NAME]".
    std::string caption() const;
    // The drawing area's background: white under a set "BackGroundColor", whose default
    // pen is black, else black.
    ColorRef background_colour() const;

    MainMenu& menu() { return menu_; }
    MenuItem& poly_menu() { return *poly_menu_; }
    ToolButtonSets& buttons() { return buttons_; }
    StatusPane& status_pane() { return status_pane_; }
    DigitButtons& digit_buttons() { return digit_buttons_; }
    ShellContext& context() { return ctx_; }
    PromptPane& prompt_pane() { return pane_; }
    const MainPaths& paths() const { return paths_; }
    PixelPoint last_pixel() const { return ctx_.last_pixel; }

    // Main-window fields the commands read and write.
    std::string pending_symbol;

private:
    class Source;
    void selection_or_dispatch(int mode);
    bool landed(const MenuItem& item) const;
    void run(MainAction a);
    AvailabilityFacts facts() const;
    void end_every_command();
    bool close_now();
    void end_running_macros();
    void sync_check_marks();
    // Every slice and the end of every command pass here.
    void sync_macro_stop();

    ShellContext& ctx_;
    PromptPane& pane_;
    ProgramState& state_;
    Drawing& drawing_;
    MainWindowHooks& hooks_;
    CommandModules& modules_;
    MainPaths paths_;
    std::unique_ptr<Source> source_;
    StatusPane status_pane_;
    MainMenu menu_;
    std::unique_ptr<MenuItem> poly_menu_;
    ToolButtonSets buttons_;
    DigitButtons digit_buttons_;
    MainViewSink null_sink_;
    MainViewSink* sink_ = &null_sink_;
    HelpService* help_ = nullptr;
    XY last_tablet_{};
    bool tablet_cross_shown_ = false;
    bool shown_ = false;
    std::optional<std::filesystem::path> start_file_;
    bool closed_ = false;
    // The number keys that acted on an empty input field since the last input: a typed
    // number goes on from them.
    std::string key_lead_;
    bool stop_shown_ = false;
    int area_width_ = 0;
    int area_height_ = 0;
};

// The reporter's backend in the running program: dialogs go to the modal backend, window
// effects to the main window.
class MainWindowReporter : public Reporter {
public:
    explicit MainWindowReporter(Reporter& modal) : modal_(modal) {}
    void attach(MainController* c) { controller_ = c; }

    void show_prompt(std::string_view text) override { modal_.show_prompt(text); }
    void append_prompt(std::string_view text) override { modal_.append_prompt(text); }
    void show_error(std::string_view text) override {
        boxed([&](Reporter& r) { r.show_error(text); });
    }
    void show_message(std::string_view text) override {
        boxed([&](Reporter& r) { r.show_message(text); });
    }
    bool show_macro_message(std::string_view text) override {
        return boxed([&](Reporter& r) { return r.show_macro_message(text); });
    }
    bool ask_yes_no(std::string_view text) override {
        return boxed([&](Reporter& r) { return r.ask_yes_no(text); });
    }
    YesNoCancel ask_yes_no_cancel(std::string_view text) override {
        return boxed([&](Reporter& r) { return r.ask_yes_no_cancel(text); });
    }
    int choose_from_list(std::string_view caption, const std::vector<std::string>& items, int current) override {
        return boxed([&](Reporter& r) { return r.choose_from_list(caption, items, current); });
    }
    bool edit_fields(FieldForm& form) override {
        return boxed([&](Reporter& r) { return r.edit_fields(form); });
    }
    std::optional<std::filesystem::path> choose_file(const FileRequest& request) override {
        if (controller_ && !request.save)
            if (std::optional<std::filesystem::path> f = controller_->take_start_file()) return f;
        return boxed([&](Reporter& r) { return r.choose_file(request); });
    }

    void cursor_busy() override;
    void cursor_normal() override;
    void request_repaint() override;
    bool cancel_requested() override;
    bool offer_macro_stop(bool on) override {
        in_slice_ = on;
        return modal_.offer_macro_stop(on);
    }
    // The run that raised the box stops on it; the macros it runs inside (one that started
    // its command with run_command) end too, once its step has returned.
    bool macro_stop_requested() override {
        const bool chosen = modal_.macro_stop_requested();
        if (chosen && controller_) controller_->stop_macro_later();
        return chosen;
    }
    void note_macro_stop() override { modal_.note_macro_stop(); }
    void show_icon_set(int set) override;
    void update_buttons() override;
    void update_status(bool forced) override;
    void show_help_contents() override;
    void show_help_context(std::uint32_t context) override;
    void set_menu_check(std::string_view item, bool checked) override;

private:
    // A box asks about what was just drawn (a picked run, a rubber band): the window shows
    // it before the box opens over it. A macro's own steps offer "Stop macro" themselves
    // and stop on it; a box outside them while a macro runs (a later step of a command the
    // macro started) offers it here, and the macro ends once that step has returned.
    template <class Ask>
    auto boxed(Ask ask) -> decltype(ask(std::declval<Reporter&>())) {
        if (!controller_) return ask(modal_);
        controller_->show_drawing_now();
        if (in_slice_ || !controller_->macro_running()) return ask(modal_);
        struct Offer {
            MainWindowReporter& r;
            bool was;
            ~Offer() {
                r.modal_.offer_macro_stop(was);
                if (r.modal_.macro_stop_requested()) r.controller_->stop_macro_later();
            }
        } offer{*this, modal_.offer_macro_stop(true)};
        return ask(modal_);
    }
    Reporter& modal_;
    MainController* controller_ = nullptr;
    bool in_slice_ = false;
};

}  // namespace kes
