// The program: builds the program-wide state, wires the libraries into the main window
// and runs the event loop. The command line is not read; the program always starts with
// an empty drawing.
#include <QApplication>
#include <QMessageBox>

#include <clocale>
#include <exception>
#include <new>

#include "app/file_wiring.h"
#include "commands/attribute_dialogs_view.h"
#include "commands/command_library.h"
#include "commands/edit_arrow_form_qt.h"
#include "commands/file_commands.h"
#include "commands/seam_allowance_view.h"
#include "output/io_line_settings.h"
#include "output/io_line_settings_form_qt.h"
#include "output/qt/serial_plot_line.h"
#include "platform/paths.h"
#include "platform/qt/main_thread_qt.h"
#include "platform/qt/qt_dialogs.h"
#include "shell/command_modules.h"
#include "render/draw_root.h"
#include "shell/draw_window.h"
#include "shell/help_browser_view.h"
#include "shell/main_controller.h"
#include "shell/main_hooks.h"
#include "shell/main_window_view.h"
#include "shell/prompt_pane.h"
#include "render/renderer.h"
#include "shell/selection_hooks.h"

namespace {

// Shows what escaped a handler and carries on, as the program's message loop always has.
class KestruneApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override {
        try {
            return QApplication::notify(receiver, e);
        } catch (const std::bad_alloc&) {
            QMessageBox::critical(nullptr, "Error", "Out of memory");
        } catch (const std::exception& ex) {
            QMessageBox::critical(nullptr, "Kestrune", QString::fromUtf8(ex.what()));
        } catch (...) {
            QMessageBox::critical(nullptr, "Kestrune", "An unexpected error occurred.");
        }
        return false;
    }
};

// The polyline popup of the commands, shown by the main window.
class PolyPopup : public kes::PolyMenuHost {
public:
    explicit PolyPopup(kes::MainController& c) : c_(c) {}
    void popup_poly_menu(std::function<void()> on_hide) override { c_.popup_poly_menu(std::move(on_hide)); }

private:
    kes::MainController& c_;
};

int run(int argc, char** argv) {
    KestruneApplication app(argc, argv);
    // Qt adopts the user's locale; numbers in our files must not.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Kestrune");
    kes::install_qt_main_dispatcher();

    kes::QtDialogs dialogs;
    kes::MainWindowReporter backend(dialogs);
    kes::PromptPane pane;
    kes::ShellReporter reporter(pane, backend);
    kes::ShellContext ctx(reporter);
    reporter.set_stop_flag(ctx.mouse_events_stopped);

    // The command modules first, in module order; then the drawing and the main window.
    kes::CommandModules modules;
    kes::DrawRoot root(reporter);
    kes::SelectionHooks selections(ctx, root.drawing);
    ctx.set_hooks(selections);
    kes::MyDrawWindow draw_window(ctx, root);
    kes::DrawWindowHooks hooks(draw_window, &root.fonts);
    kes::DrawWindowStatus status(draw_window);
    // The colour, pattern, line and layer boxes open the commands' dialogs.
    kes::AttributeStatus attribute_status(status);
    kes::MainController controller(ctx, pane, root.state, root.drawing, attribute_status, hooks, modules);
    backend.attach(&controller);

    PolyPopup poly_popup(controller);
    // The plotter settings form owns the plot queue for the whole run.
    kes::SerialPlotLine plot_line(kes::load_serial_line_settings(kes::settings_file_path()));
    kes::TIoLineSettingsForm plotter_form(root.state, root.output, reporter, plot_line, &ctx.mouse_events_stopped);
    kes::IoLineSettingsQtView plotter_view;
    plotter_form.set_view(&plotter_view);
    kes::QtAttributeDialogs attribute_dialogs;
    kes::QtSeamDialog seam_dialog;
    kes::CommandLibrary commands({.shell = ctx,
                                  .drawing = root.drawing,
                                  .state = root.state,
                                  .fonts = &root.fonts,
                                  .screen_device = [&draw_window] { return draw_window.screen(); },
                                  .poly_menu = &poly_popup,
                                  .digitizer = nullptr,
                                  .marker_usage = {},
                                  .attribute_dialogs = &attribute_dialogs,
                                  .draw_window = &draw_window,
                                  .plotter_form = &plotter_form,
                                  .seam_dialog = &seam_dialog});
    commands.installer()(modules);
    attribute_status.attach(&commands.env());
    // The file commands replace the general module's stand-ins, so they come after it.
    kes::WindowFileServices file_services(draw_window, &root.fonts, [&controller] { controller.request_close(); },
                                         &root.output);
    kes::FileCommands files(commands.env(), file_services);
    files.install(modules);
    hooks.saver = [&file_services] { return kes::save_current_drawing(file_services.document()) == 1; };
    for (int a = static_cast<int>(kes::MainAction::poly_line); a <= static_cast<int>(kes::MainAction::poly_undo); ++a) {
        auto action = static_cast<kes::MainAction>(a);
        if (commands.has_action(action)) hooks.provide(action, [&commands, action] { commands.run_action(action); });
    }
    hooks.provide(kes::MainAction::cycle_arrow_mode, [&commands] { commands.run_action(kes::MainAction::cycle_arrow_mode); });
    status.units_chooser = [&commands] { commands.choose_units(); };

    kes::BrowserHelp help(root.state.global.install_folder.empty() ? kes::install_folder()
                                                                   : root.state.global.install_folder);
    controller.set_help(&help);

    kes::MainWindowView window(controller, kes::install_folder() / "glyphs");
    dialogs.set_parent(&window);
    plotter_view.set_parent(&window);
    attribute_dialogs.set_parent(&window);
    seam_dialog.set_parent(&window);
    commands.advanced().edit_arrow_dialog = [&window](kes::EditArrowModel& m) {
        return kes::run_edit_arrow_form(m, &window);
    };
    draw_window.on_caption = [&window](const std::string& caption) {
        window.setWindowTitle(QString::fromStdString(caption));
    };
    window.setWindowTitle(QString::fromStdString(controller.caption()));
    window.show_full_size();
    int rc = app.exec();
    backend.attach(nullptr);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& ex) {
        int n = 0;
        QApplication fallback(n, nullptr);
        QMessageBox::critical(nullptr, "Kestrune", QString::fromUtf8(ex.what()));
    }
    return 1;
}
