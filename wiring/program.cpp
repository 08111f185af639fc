/*
 * Builds the windowed program in one constructor. The initializer list makes each part from the
 * ones before it: reporter, shell context, drawing root, selections, draw window, controller,
 * tablet, plotter and print services, then the commands and file services. The body wires the
 * reporter to the shell context, installs the command modules and then the file commands, and sets
 * the hooks for saving, the print-area frame, polyline actions and the tablet. The destructor
 * clears the commands' macro runs and detaches the controller from the backend.
 */
#include "wiring/program.h"

#include "files/saving.h"
#include "shell/tablet_routing.h"

namespace kes {

namespace {

// The selections are the shell's hooks before the draw window is made on it.
ShellContext& with_hooks(ShellContext& ctx, ShellHooks& hooks) {
    // Returned by reference so it can be used inside the draw window's initializer.
    ctx.set_hooks(hooks);
    return ctx;
}

std::unique_ptr<TIoLineSettingsForm> plotter_form_for(DrawRoot& root, Reporter& reporter, PlotLine* line,
                                                     ShellContext& ctx) {
    // With no plot line there is no plotter form, and null is returned.
    if (!line) return nullptr;
    return std::make_unique<TIoLineSettingsForm>(root.state, root.output, reporter, *line, &ctx.mouse_events_stopped);
}

std::unique_ptr<PrintServices> print_services_for(DrawRoot& root, const ProgramBackends& b,
                                                 TIoLineSettingsForm* plotter, ShellContext& ctx) {
    // Without printer metrics there are no print services; the commands then get a null print
    // pointer.
    if (!b.printer_metrics) return nullptr;
    return std::make_unique<PrintServices>(
        PrintServices{OutputContext{root, *b.printer_metrics}, b.print_host, plotter, &ctx.mouse_events_stopped});
}

}  // namespace

Program::Program(ProgramBackends b)
    : backend(b.dialogs),
      reporter(pane, backend),
      ctx(reporter),
      root(reporter),
      selections(ctx, root.drawing),
      draw_window(with_hooks(ctx, selections), root),
      hooks(draw_window, &root.fonts),
      status(draw_window),
      attribute_status(status),
      controller(ctx, pane, root.state, root.drawing, attribute_status, hooks, modules, b.paths),
      poly_popup_(controller),
      tablet(b.tablet ? *b.tablet : no_tablet_),
      tablet_control(tablet),
      plotter_form(plotter_form_for(root, reporter, b.plot_line, ctx)),
      print_services(print_services_for(root, b, plotter_form.get(), ctx)),
      commands({.shell = ctx,
                .drawing = root.drawing,
                .state = root.state,
                .fonts = &root.fonts,
                .screen_device = [this] { return draw_window.screen(); },
                .poly_menu = &poly_popup_,
                .digitizer = &tablet_control,
                .marker_usage = {},
                .attribute_dialogs = b.attribute_dialogs,
                .draw_window = &draw_window,
                .plotter_form = plotter_form.get(),
                .print = print_services.get(),
                .pending_symbol = &controller.pending_symbol,
                .show_about = [this] { controller.show_about(); },
                .seam_dialog = b.seam_dialog}),
      file_services(draw_window, &root.fonts, [this] { controller.request_close(); }, &root.output),
      files(commands.env(), file_services) {
    reporter.set_stop_flag(ctx.mouse_events_stopped);
    reporter.set_command_starts(ctx.command_starts);
    reporter.set_queue_context(ctx);
    backend.attach(&controller);
    commands.installer()(modules);
    attribute_status.attach(&commands.env());
    // The file commands replace the general module's stand-ins, so they come after it.
    files.install(modules);
    // The saver reports success only when save_current_drawing returns 1.
    hooks.saver = [this] { return save_current_drawing(file_services.document()) == 1; };
    if (print_services)
        hooks.print_area_painter = [this] { draw_print_area_frame(print_services->ctx, *draw_window.screen()); };
    // Walks every MainAction value from poly_line through poly_undo, inclusive, and provides only
    // those the commands implement.
    for (int a = static_cast<int>(MainAction::poly_line); a <= static_cast<int>(MainAction::poly_undo); ++a) {
        auto action = static_cast<MainAction>(a);
        if (commands.has_action(action)) hooks.provide(action, [this, action] { commands.run_action(action); });
    }
    hooks.provide(MainAction::cycle_arrow_mode, [this] { commands.run_action(MainAction::cycle_arrow_mode); });
    status.units_chooser = [this] { commands.choose_units(); };

    hooks.tablet = &tablet;
    route_tablet(tablet, controller);
    // Each call reads the shell's current snapped cursor, not a copy made here.
    tablet_control.cursor_ = [this] { return ctx.snapped_cursor; };
    tablet_control.cross_ = [this](XY at) { hooks.draw_tablet_cross(at); };
    tablet_control.status_ = [this] { reporter.update_status(true); };
    DigitizerCommands& digitizer = commands.advanced().digitizer;
    digitizer.tablet = &tablet;
    digitizer.buttons = &controller.digit_buttons();
    // Built anew on each call: poly menu items without the "-" separators, every registered
    // command's name, and the hot-key captions.
    digitizer.lists = [this] {
        ConfigDigitizerLists lists;
        for (const auto& item : controller.poly_menu().items)
            if (item->Caption != "-") lists.poly.push_back(item->Name);
        for (const TFunction* f : ctx.registry.commands()) lists.functions.push_back(f->Name);
        for (const auto& item : controller.menu().hot_keys().items) lists.shortcuts.push_back(item->Caption);
        return lists;
    };
}

Program::~Program() {
    // A command's macro run reports to the file services, which go before the commands.
    for (TFunction* f : ctx.registry.commands()) f->macro_runs.clear();
    // The controller is detached so the backend keeps no pointer to it.
    backend.attach(nullptr);
}

}  // namespace kes
