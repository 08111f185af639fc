/*
 * Ties the main window's input (mouse, keys, tablet puck, tool buttons, menus and the polyline
 * popup) to the command engine through the shared ShellContext. start_function picks a command
 * name by who asked and starts it; clicks and Enter go to the active selection or to
 * dispatch_input. update_buttons recomputes menu and button enabling from the registry,
 * availability facts and the window's hooks, and results reach the view through sink_
 * notifications. form_show must run once before input, and after close the closed_ flag makes the
 * handlers do nothing. MainWindowReporter sends each report to a modal reporter and then to the
 * controller, if one is set.
 */
#include "shell/main_controller.h"

#include <cctype>
#include <new>
#include <system_error>

#include "model/drawing.h"
#include "model/state.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "shell/engine.h"
#include "shell/startup_paths.h"
#include "shell/typed_coordinates.h"

namespace kes {

// A stand-in mapping until the draw window gives its own: the start-up view.
XY MainWindowHooks::to_world(int px, int py) const { return {px / 14.3, -py / 14.3}; }
// Inverse of to_world, with y negated and truncation toward zero: world (1, 1) gives pixel (14,
// -14).
PixelPoint MainWindowHooks::to_device(XY w) const {
    return {static_cast<int>(w.x * 14.3), static_cast<int>(-w.y * 14.3)};
}

// The config folder is searched from the current folder; the settings file is pattern.ini inside
// it, and any note is shown as a warning by form_show.
MainPaths MainPaths::current() {
    MainPaths p;
    const std::filesystem::path start = current_folder_text();
    const ConfigFolder config = find_config_folder(start);
    p.config_folder = config.folder;
    p.settings_file = config.folder / "pattern.ini";
    p.config_note = config_folder_note(config);
    p.install_folder = startup_install_folder(start);
    return p;
}

// The status boxes ask the drawing's source, except for what the main window answers.
class MainController::Source : public ForwardingStatusSource {
public:
    // Forwards every status query to the drawing's source except these two, which the window and
    // the controller answer.
    Source(MainController& c, StatusSource& base) : ForwardingStatusSource(base), c_(c) {}
    bool tablet_relative() const override { return c_.hooks_.tablet_relative(); }
    void restart_repeatable() override { c_.start_function(StartSender::status_pane); }

private:
    MainController& c_;
};

// The status pane is given *source_, so source_ must already be built when it is.
MainController::MainController(ShellContext& ctx, PromptPane& pane, ProgramState& state, Drawing& drawing,
                               StatusSource& status_source, MainWindowHooks& hooks, CommandModules& modules,
                               MainPaths paths)
    : ctx_(ctx),
      pane_(pane),
      state_(state),
      drawing_(drawing),
      hooks_(hooks),
      modules_(modules),
      paths_(std::move(paths)),
      source_(std::make_unique<Source>(*this, status_source)),
      status_pane_(ctx, *source_),
      poly_menu_(make_poly_menu()) {
    // Clearing these means nothing can be repeated or replayed before the user has started a
    // command.
    ctx_.last_repeatable.clear();
    ctx_.typed_line.clear();
    pending_symbol.clear();
    hooks_.create_plotter_form();
    // Three empty prompt lines first, so the banner and the command line scroll in from a blank
    // pane.
    pane_.lines = {"", "", ""};
    pane_.show(kStartupBanner);
    pane_.show(kCommandLine);
    // Stored check marks; the grid starts off.
    if (MenuItem* g = menu_.find("ToggleGrid")) g->Checked = false;
    sync_check_marks();
}

MainController::~MainController() = default;

// Arrow modes 0, 1 and 2 each check one item; any other value leaves those marks as they are.
void MainController::sync_check_marks() {
    menu_.set_checked("ShowPointName", get_show_point_names(state_));
    menu_.set_checked("TogglePlaidPoint", plaid_points_shown(state_));
    menu_.set_checked("ToggleMarkerArea", drawing_.marker_area.is_shown());
    switch (get_arrows_mode(state_)) {
    case 0: menu_.set_checked("ShowArrowName", true); break;
    case 1: menu_.set_checked("ArrowOn", true); break;
    case 2: menu_.set_checked("ArrowOff", true); break;
    default: break;
    }
}

// Order matters here: the tablet is opened before the status boxes are made for it, functions are
// registered before the buttons are built and enabled, and the check marks are synced again after
// the settings are loaded.
void MainController::form_show() {
    if (shown_) return;  // a restore from minimised shows the window again
    shown_ = true;
    const std::pair<const char*, const char*> keys[] = {{"Panup1", "Up"},       {"PanRight1", "Right"},
                                                        {"PanDown1", "Down"},   {"PanLeft1", "Left"},
                                                        {"ZoomCenter1", "Home"}, {"ZoomAll1", "End"}};
    for (const auto& [name, key] : keys)
        if (MenuItem* m = menu_.find(name)) m->ShortCut = key;
    hooks_.open_tablet();
    status_pane_.create_boxes(hooks_.tablet_present());
    refresh_functions();
    buttons_.build();
    show_icon_set(fMainIcon);
    // Digit-button entries are only loaded when a tablet is present; without them tablet_button
    // has nothing to look up.
    if (hooks_.tablet_present()) digit_buttons_.load(paths_.config_folder, paths_.install_folder);
    if (!paths_.config_note.empty()) ctx_.reporter.show_message("Warning: " + paths_.config_note);
    load_settings(state_, paths_.settings_file);
    sync_check_marks();
    sink_->menus_changed();
    ctx_.reporter.update_status(false);
}

void MainController::register_functions() { modules_.register_all(ctx_.registry); }

// All items are shown before registering so that tidy works on the full menu; enabling is then
// recomputed from the new registry.
void MainController::refresh_functions() {
    menu_.show_all_items();
    register_functions();
    menu_.tidy();
    update_buttons();
}

// Drawing facts, plus the two that only the shell knows: an undo record and a tablet.
AvailabilityFacts MainController::facts() const {
    AvailabilityFacts f = gather_availability(drawing_);
    f.undo_record = ctx_.undo_record != nullptr;
    f.tablet_present = hooks_.tablet_present();
    return f;
}

// The lookup is upper-cased; an unknown name is reported as not available.
bool MainController::command_is_available(std::string_view name) {
    TFunction* f = ctx_.registry.find(upper_case(name));
    return f && !command_hidden(facts(), f->Option);
}

// A command item has landed when its function is registered, and a direct or polyline item when it
// has no action or the window offers that action.
bool MainController::landed(const MenuItem& m) const {
    switch (m.role) {
    case MenuRole::start_command: return ctx_.registry.find(upper_case(m.Name)) != nullptr;
    case MenuRole::direct:
    case MenuRole::poly_option: return m.action == MainAction::none || hooks_.has_action(m.action);
    case MenuRole::run_command: return ctx_.registry.find(upper_case(m.target)) != nullptr;
    case MenuRole::nothing: return false;  // an item without a handler never pretends
    default: return true;
    }
}

// An item whose function is not registered still counts as available unless its role needs one. A
// button is enabled when its action is none or offered, and, if it names a command, that command
// is registered and not hidden: a zoom_in button with no command follows has_action alone.
void MainController::update_buttons() {
    bool running = current_command(ctx_) != nullptr;
    AvailabilityFacts f = facts();
    auto available = [&](const MenuItem& m) {
        TFunction* fn = ctx_.registry.find(upper_case(m.role == MenuRole::run_command ? m.target : m.Name));
        if (!fn) return m.role != MenuRole::start_command && m.role != MenuRole::run_command;
        return !command_hidden(f, fn->Option);
    };
    auto is_landed = [&](const MenuItem& m) { return landed(m); };
    for (auto& t : menu_.top) enable_menu_items(*t, running, is_landed, available);
    for (ToolButton& b : buttons_.buttons()) {
        bool handler = b.action == MainAction::none || hooks_.has_action(b.action);
        if (b.Command.empty()) {
            b.enabled = handler;
        } else {
            TFunction* fn = ctx_.registry.find(upper_case(b.Command));
            b.enabled = handler && fn && !command_hidden(f, fn->Option);
        }
    }
    // The frame's flag may have changed without the menu (a new or opened drawing).
    menu_.set_checked("ToggleMarkerArea", drawing_.marker_area.is_shown());
    sync_macro_stop();
    sink_->buttons_changed();
    sink_->menus_changed();
}

void MainController::show_icon_set(int set) {
    // Enabling first: the layout hides what is disabled.
    update_buttons();
    // Marker buttons are laid out when either the window or the drawing is in marker mode.
    buttons_.show(set, hooks_.marker_mode() || drawing_.marker_mode);
    sink_->icon_set_shown();
}

// The name comes from the sender: repeats from the drawing area or status pane use the last
// repeatable command, the main window uses the typed line, and menus and buttons pass their own
// name.
void MainController::start_function(StartSender sender, std::string_view name) {
    if (closed_) return;
    std::string n;
    switch (sender) {
    case StartSender::drawing_area:
    case StartSender::status_pane: n = ctx_.last_repeatable; break;
    case StartSender::main_window: n = ctx_.typed_line; break;
    case StartSender::menu_item:
    case StartSender::tool_button: n = std::string(name); break;
    case StartSender::other: break;
    }
    // A pending symbol survives only a repeat start; after any successful start it is cleared
    // below.
    if (sender != StartSender::drawing_area && sender != StartSender::status_pane) pending_symbol.clear();
    TFunction* f = ctx_.registry.find(upper_case(n));
    // An empty or unregistered name starts nothing, and pending_symbol is then left as it was.
    if (!f) return;
    bool was_idle = current_command(ctx_) == nullptr;
    start_command(ctx_, *f);
    // The engine enables the menus before it pushes the command; once it runs, only the
    // tagged items may stay enabled.
    if (was_idle && current_command(ctx_)) update_buttons();
    pending_symbol.clear();
    if (wants_idle()) sink_->idle_wanted();
}

// start_file_ is set only while Open is starting and is reset after, so later opens go back to the
// dialog. If absolute fails, the path as given is normalised instead: "a/../b.kes" becomes
// "b.kes".
void MainController::open_at_start(const std::filesystem::path& file) {
    form_show();
    if (file.empty()) return;
    // The dialog would have given a full name; one typed in a shell is from where it was typed.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(file, ec);
    start_file_ = (ec ? file : full).lexically_normal();
    start_function(StartSender::menu_item, "Open");
    start_file_.reset();
}

// With an active selection the mode is not used.
void MainController::selection_or_dispatch(int mode) {
    if (ctx_.active_selection) selection_input(ctx_);
    else dispatch_input(ctx_, mode);
}

// last_pixel is kept so that idle can replay the move while a macro runs.
void MainController::mouse_move_pixel(int px, int py) {
    if (closed_) return;
    ctx_.last_pixel = {px, py};
    XY w = hooks_.to_world(px, py);
    mouse_move(ctx_, w.x, w.y);
    if (wants_idle()) sink_->idle_wanted();
}

// The step is cancelled first, then the move is replayed so the prompt and the cursor follow the
// pointer.
void MainController::right_button(int px, int py) {
    if (closed_ || ctx_.mouse_events_stopped) return;
    cancel_step(ctx_);
    mouse_move_pixel(px, py);
}

void MainController::click() {
    if (closed_ || ctx_.mouse_events_stopped) return;
    if (!hooks_.snap_click()) return;
    // A click with no command running restarts the last repeatable one, then delivers the click to
    // it.
    if (!current_command(ctx_)) start_function(StartSender::drawing_area);
    key_lead_.clear();
    mouse_click(ctx_);
    if (ctx_.active_selection) {
        selection_or_dispatch(0);
    } else {
        parse_coordinates(ctx_, ctx_.typed_line);
        dispatch_input(ctx_, 0);
    }
    if (wants_idle()) sink_->idle_wanted();
}

// Key order: 27 cancels a step, '?' opens help, accelerators go to the running command, other keys
// are typed, and 13 or '\n' submits the line.
void MainController::key_press(char key) {
    if (closed_) return;
    // Converted through unsigned char, because toupper on a negative char is undefined.
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    TFunction* f = current_command(ctx_);
    if (key == 27) {
        key_lead_.clear();
        cancel_step(ctx_);
        return;
    }
    // Context help only when a command runs and no selection is active; otherwise the contents
    // page.
    if (up == '?') {
        if (ctx_.active_selection || !f) ctx_.reporter.show_help_contents();
        else ctx_.reporter.show_help_context(f->Help);
        return;
    }
    // What a number is made of: a key while the field is empty, then part of what is typed.
    const bool number_char = std::string_view("0123456789.+-").find(key) != std::string_view::npos;
    // A number character that is also an accelerator acts as the accelerator only while the field
    // is empty: with "2" typed, '1' joins the field and makes "21".
    if (f && buttons_.is_accelerator(up) && !(number_char && !ctx_.typed_line.empty())) {
        mouse_click(ctx_);
        // The key is handed over as a one-character line and cleared afterwards, so the typed
        // field stays empty.
        ctx_.typed_line = std::string(1, up);
        selection_or_dispatch(0);
        ctx_.typed_line.clear();
        // A number may start with it: it leads the field when the typing goes on.
        if (number_char && current_command(ctx_) == f) key_lead_ += key;
        else key_lead_.clear();
        if (wants_idle()) sink_->idle_wanted();
        return;
    }
    if (key != 13 && key != '\n') {
        // Held lead keys are replayed before the first printable key. A '-' taken as an
        // accelerator and then '5' gives the field "-5".
        if (ctx_.typed_line.empty() && key >= ' ' && key < 127)
            for (char c : std::exchange(key_lead_, {})) prompt_key(ctx_, c);
        prompt_key(ctx_, key);
        return;
    }
    // Enter with a command running dispatches in mode 2; with none, the line starts a registered
    // command or shows the unknown-function prompt.
    key_lead_.clear();
    pane_.scroll();
    pane_.repaint();
    if (f) {
        mouse_click(ctx_);
        selection_or_dispatch(2);
    } else if (ctx_.registry.exists(upper_case(ctx_.typed_line))) {
        start_function(StartSender::main_window);
    } else {
        ctx_.reporter.show_prompt(kUnknownFunction);
        ctx_.reporter.show_prompt(kCommandLine);
    }
    ctx_.typed_line.clear();
    if (wants_idle()) sink_->idle_wanted();
}

// An action the window does not offer is ignored without a word.
void MainController::run(MainAction a) {
    if (a != MainAction::none && hooks_.has_action(a)) hooks_.run_action(a);
}

void MainController::page_up() {
    if (!closed_) run(MainAction::zoom_out);
}

void MainController::page_down() {
    if (!closed_) run(MainAction::zoom_in);
}

// The old cross is drawn once more at its last place before the new one; tablet_cross_shown_
// tracks whether one is on screen.
void MainController::tablet_move(double x, double y) {
    if (closed_ || ctx_.mouse_events_stopped) return;
    if (tablet_cross_shown_) {
        hooks_.draw_tablet_cross(last_tablet_);
        tablet_cross_shown_ = false;
    }
    // The pixel is derived from the puck, so idle replays happen at the puck's place.
    ctx_.last_pixel = hooks_.to_device({x, y});
    mouse_move(ctx_, x, y);
    last_tablet_ = {x, y};
    hooks_.draw_tablet_cross(last_tablet_);
    tablet_cross_shown_ = true;
    ctx_.reporter.update_status(false);
}

void MainController::tablet_button(int button) {
    if (closed_ || ctx_.mouse_events_stopped) return;
    // Button numbers outside the table are ignored.
    if (button < 0 || button >= kDigitButtonCount) return;
    const DigitButtonStruct e = digit_buttons_.entries[static_cast<std::size_t>(button)];
    switch (e.group) {
    case kDigitPoly:
        // Polyline entries act only while the command box holds POLY and a popup item has the
        // entry's name.
        if (ctx_.command_box.active && ctx_.command_box.command_text == "POLY")
            if (MenuItem* m = [&]() -> MenuItem* {
                    for (auto& c : poly_menu_->items)
                        if (c->Name == e.name) return c.get();
                    return nullptr;
                }())
                poly_menu_click(*m);
        break;
    case kDigitFunction:
        if (current_command(ctx_)) break;
        // The typed line is borrowed to name the command and cleared after; this is skipped while
        // a command runs.
        ctx_.typed_line = e.name;
        start_function(StartSender::main_window);
        ctx_.typed_line.clear();
        break;
    case kDigitMouse:
        if (e.name == "Left Button") {
            click();
        } else if (e.name == "Right Button") {
            cancel_step(ctx_);
            // The puck's own position, not the corner of the drawing area.
            mouse_move(ctx_, last_tablet_.x, last_tablet_.y);
        }
        break;
    case kDigitShortCut:
        if (MenuItem* m = menu_.hot_key_by_caption(e.name)) menu_click(*m);
        break;
    default:
        break;
    }
}

// An action wins over an accelerator key, which wins over a command name; a button with none of
// them does nothing.
void MainController::tool_button_click(ToolButton& b) {
    if (closed_) return;
    if (b.action != MainAction::none) {
        run(b.action);
    } else if (b.AccelKey != 0) {
        accel_click(b.AccelKey);
    } else if (!b.Command.empty()) {
        start_function(StartSender::tool_button, b.Command);
    }
}

void MainController::menu_click(MenuItem& m) {
    if (closed_) return;
    switch (m.role) {
    case MenuRole::start_command: start_function(StartSender::menu_item, m.Name); break;
    case MenuRole::direct: run(m.action); break;
    case MenuRole::run_command: start_function(StartSender::menu_item, m.target); break;
    case MenuRole::poly_option: poly_menu_click(m); break;
    default: break;
    }
}

// With no command running nothing happens. A notch item only sets the notch and appends its text.
// Line and done items set recovery 1 and cancel sets 0, and these deliver input only if the same
// command is still current after the action ran.
void click_poly_item(ShellContext& ctx, ProgramState& state, const MenuItem& m,
                     const std::function<bool(MainAction)>& has, const std::function<void(MainAction)>& run) {
    TFunction* f = current_command(ctx);
    if (!f) return;
    if (m.poly_notch >= 0) {
        state.poly.notch = m.poly_notch;
        ctx.reporter.append_prompt(m.poly_text);
        return;
    }
    if (!has(m.action)) return;
    bool deliver = false;
    switch (m.action) {
    case MainAction::poly_line:
    case MainAction::poly_done_closed:
    case MainAction::poly_done_open:
        f->recovery = 1;
        deliver = true;
        break;
    case MainAction::poly_cancel:
        f->recovery = 0;
        deliver = true;
        break;
    default:
        break;
    }
    run(m.action);
    if (deliver && current_command(ctx) == f) dispatch_input(ctx, 0);
}

void MainController::poly_menu_click(MenuItem& m) {
    if (closed_) return;
    click_poly_item(
        ctx_, state_, m, [this](MainAction a) { return hooks_.has_action(a); },
        [this](MainAction a) { hooks_.run_action(a); });
}

// Idle work is wanted only while a macro runs in the current command and nothing waits on the
// user: no stopped mouse events, no selection, no macro wait.
bool MainController::wants_idle() const {
    if (closed_) return false;
    TFunction* f = current_command(ctx_);
    return f && f->macro_running && !ctx_.mouse_events_stopped && !ctx_.active_selection && !hooks_.macro_waiting(*f);
}

// Replaying a move at the last pixel lets a running macro advance. The return value says whether
// another idle pass is wanted, and the cursor is reset once none is.
bool MainController::idle() {
    if (!wants_idle()) {
        sink_->cursor_normal();
        return false;
    }
    XY w = hooks_.to_world(ctx_.last_pixel.x, ctx_.last_pixel.y);
    mouse_move(ctx_, w.x, w.y);
    return wants_idle();
}

void MainController::paint(std::function<bool()> stop) {
    if (closed_) return;
    const MenuItem* pa = menu_.find("TogglePrintArea");
    // The stop callback is set for this paint only and cleared after, so a later paint cannot be
    // cut short by a stale one.
    hooks_.set_paint_stop(std::move(stop));
    hooks_.paint_drawing(pa && pa->Checked, drawing_.marker_area.is_shown());
    hooks_.set_paint_stop({});
    // Only a relative tablet with a cross on screen needs the cross redrawn.
    if (hooks_.tablet_present() && hooks_.tablet_relative() && tablet_cross_shown_) {
        // The repaint wiped the cross; the replayed move draws it again.
        tablet_cross_shown_ = false;
        tablet_move(last_tablet_.x, last_tablet_.y);
    }
}

void MainController::bind_canvas(Canvas* canvas, int width, int height) {
    area_width_ = width;
    area_height_ = height;
    hooks_.bind_canvas(canvas, width, height);
}

// QUIT is left to end itself. A polyline is ended through its own cancel action and one dispatch;
// other commands get two cancel steps.
void MainController::end_every_command() {
    if (TFunction* f = current_command(ctx_); f && upper_case(f->Name) != "QUIT") {
        if (upper_case(f->Name) == "POLY" && hooks_.has_action(MainAction::poly_cancel)) {
            hooks_.run_action(MainAction::poly_cancel);
            dispatch_input(ctx_, 0);
        } else {
            cancel_step(ctx_);
            cancel_step(ctx_);
        }
    }
    // Whatever is still on the stack (a command that went on after Esc, or one below a
    // quiet one) must not outlive the drawing it points into.
    while (TFunction* f = current_command(ctx_)) {
        // end_command must take f off the stack, or this loop would not end.
        cancel_command(ctx_, *f);
        f->CleanUp();
        end_command(ctx_, *f);
    }
    ctx_.active_selection = nullptr;
}

// Closing twice returns true the second time. Only bad_alloc is caught; any other exception
// propagates.
bool MainController::close() {
    if (closed_) return true;
    try {
        return close_now();
    } catch (const std::bad_alloc&) {
        // Whatever was not done yet (the save above all) is not done: the window stays, so
        // that nothing is lost without a word.
        out_of_memory(ctx_.reporter);
        return false;
    }
}

// True when any command on the stack, not only the top one, has macro runs.
bool MainController::macro_running() const {
    for (TFunction* f : ctx_.command_stack)
        if (!f->macro_runs.empty()) return true;
    return false;
}

// A running macro ends by its command's own cancel path (a merge or a library placement
// is taken back, an open keeps what it read under no name), whatever it waits for: a pick
// of its own, or a command it started.
void MainController::end_running_macros() {
    // At most count + 1 passes, so a command that stays on the stack after its cancel cannot loop
    // here forever.
    for (std::size_t i = 0, n = ctx_.command_stack.count(); i <= n && macro_running(); ++i) {
        TFunction* f = current_command(ctx_);
        if (!f) break;
        ctx_.active_selection = nullptr;
        f->step_state = step::kCancel;
        f->step_entry_pending = false;
        dispatch_input(ctx_, 0);
    }
}

bool MainController::stop_macro() {
    // A stop chosen in a box of the run is this stop: it must not end the next run.
    ctx_.reporter.macro_stop_requested();
    // The stop request is reported even when nothing runs; false then, so no buttons change.
    if (closed_ || !macro_running()) return false;
    end_running_macros();
    // Recomputing the buttons also hides the stop control through sync_macro_stop.
    update_buttons();
    return true;
}

void MainController::sync_macro_stop() {
    const bool running = !closed_ && macro_running();
    // The sink hears only of changes, not of every update.
    if (running == stop_shown_) return;
    stop_shown_ = running;
    sink_->macro_stop_shown(running);
}

bool MainController::close_now() {
    // The question is about what stays once the macro has gone.
    end_running_macros();
    bool save = false;
    // The question is asked only when the context or the drawing is modified; cancel leaves the
    // window open.
    if (ctx_.modified || drawing_.modified) {
        YesNoCancel a = ctx_.reporter.ask_yes_no_cancel(strprintf("Save file %s?", state_.global.file_name.c_str()));
        if (a == YesNoCancel::cancel) return false;
        save = a == YesNoCancel::yes;
    }
    end_every_command();
    // Saved only once the commands are gone, so no half-done work lands in the file.
    if (save && !hooks_.save_drawing()) return false;
    save_settings(state_, paths_.settings_file, true);
    std::error_code ec;
    // The start-up folder is restored only if it still exists; errors are swallowed through ec.
    if (!state_.global.startup_folder.empty() && std::filesystem::is_directory(state_.global.startup_folder, ec))
        std::filesystem::current_path(state_.global.startup_folder, ec);
    discard_undo_record(ctx_);
    hooks_.free_drawing();
    drawing_.clear();
    digit_buttons_.save(paths_.config_folder, ctx_.reporter);
    // Set last, so an exception before here leaves the controller usable and close can be tried
    // again.
    closed_ = true;
    return true;
}

void MainController::on_update_status(bool forced) {
    if (!closed_) sink_->status_changed(forced);
}

void MainController::on_help_contents() {
    if (help_) help_->open_contents();
}

void MainController::on_help_context(std::uint32_t context) {
    // Without a help service, help requests do nothing.
    if (!help_) return;
    // Many commands have no topic of their own.
    if (context == 0) help_->open_contents();
    else help_->open_context(context);
}

void MainController::on_menu_check(std::string_view item, bool checked) {
    menu_.set_checked(item, checked);
    sink_->menus_changed();
}

// Any non-zero background setting selects the first colour, and zero selects the second.
ColorRef MainController::background_colour() const {
    return state_.settings.background_color != 0 ? ColorRef{0xFFFFFF} : ColorRef{0};
}

// The file name goes between the brackets, and an empty name gives empty brackets.
std::string MainController::caption() const { return "Kestrune:[" + state_.global.file_name + "]"; }

// Each report goes to the modal reporter first, then to the controller when one is attached.
void MainWindowReporter::cursor_busy() {
    modal_.cursor_busy();
    if (controller_) controller_->on_cursor_busy();
}
void MainWindowReporter::cursor_normal() {
    modal_.cursor_normal();
    if (controller_) controller_->on_cursor_normal();
}
void MainWindowReporter::request_repaint() {
    modal_.request_repaint();
    if (controller_) controller_->on_repaint();
}
// Only the controller can ask for a cancel; with none attached, the answer is false.
bool MainWindowReporter::cancel_requested() { return controller_ && controller_->on_cancel_requested(); }
void MainWindowReporter::show_icon_set(int set) {
    modal_.show_icon_set(set);
    if (controller_) controller_->show_icon_set(set);
}
void MainWindowReporter::update_buttons() {
    modal_.update_buttons();
    if (controller_) controller_->update_buttons();
}
void MainWindowReporter::update_status(bool forced) {
    modal_.update_status(forced);
    if (controller_) controller_->on_update_status(forced);
}
void MainWindowReporter::show_help_contents() {
    modal_.show_help_contents();
    if (controller_) controller_->on_help_contents();
}
void MainWindowReporter::show_help_context(std::uint32_t context) {
    modal_.show_help_context(context);
    if (controller_) controller_->on_help_context(context);
}
void MainWindowReporter::set_menu_check(std::string_view item, bool checked) {
    modal_.set_menu_check(item, checked);
    if (controller_) controller_->on_menu_check(item, checked);
}

}  // namespace kes
