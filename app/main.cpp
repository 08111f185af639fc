// The program: builds the program-wide state, wires the libraries into the main window
// and runs the event loop. A drawing named as the one argument is opened once the window
// is up.
#include <QApplication>
#include <QMessageBox>
#include <QPrinter>
#include <QFile>
#include <QTimer>

#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <functional>
#include <new>

#include "commands/attribute_dialogs_view.h"
#include "commands/config_digitizer_form_qt.h"
#include "commands/edit_arrow_form_qt.h"
#include "commands/marker_report_form_qt.h"
#include "commands/seam_allowance_view.h"
#include "output/io_line_settings.h"
#include "output/io_line_settings_form_qt.h"
#include "output/print_preview.h"
#include "output/print_preview_form_qt.h"
#include "platform/qt/qt_printer_metrics.h"
#include "platform/qt/serial_plot_line.h"
#include "platform/memory_budget.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/qt/evdev_tablet.h"
#include "platform/reporting.h"
#include "platform/qt/main_thread_qt.h"
#include "platform/qt/qt_dialogs.h"
#include "shell/help_browser_view.h"
#include "shell/main_window_view.h"
#include "shell/startup_paths.h"
#include "wiring/program.h"

namespace {

// Shows what escaped a handler and carries on, as the program's message loop always has.
class KestruneApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Where a failed allocation is told once the program is up: once for each command.
    std::function<void()> out_of_memory;
    bool notify(QObject* receiver, QEvent* e) override {
        try {
            return QApplication::notify(receiver, e);
        } catch (const std::bad_alloc&) {
            if (out_of_memory) out_of_memory();
            else QMessageBox::critical(nullptr, "Error", "Out of memory");
        } catch (const std::exception& ex) {
            QMessageBox::critical(nullptr, "Kestrune", QString::fromUtf8(ex.what()));
        } catch (...) {
            QMessageBox::critical(nullptr, "Kestrune", "An unexpected error occurred.");
        }
        return false;
    }
};

int run(int argc, char** argv) {
    // Qt keeps the file dialog's own settings under XDG_CONFIG_HOME: a relative value would
    // put them wherever a Save As has made current, so it is pinned to the start folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_relative()) {
        const std::filesystem::path start = kes::current_folder_text();
        if (!start.empty()) ::setenv("XDG_CONFIG_HOME", (start / xdg).lexically_normal().c_str(), 1);
    }
    KestruneApplication app(argc, argv);
    // Qt adopts the user's locale; numbers in our files must not.
    std::setlocale(LC_NUMERIC, "C");
    // A hostile file runs out of this, not out of the machine.
    kes::memory_budget().set_limit(kes::default_memory_budget());
    QApplication::setApplicationName("Kestrune");
    kes::install_qt_main_dispatcher();

    kes::QtDialogs dialogs;
    kes::QtAttributeDialogs attribute_dialogs;
    kes::QtSeamDialog seam_dialog;
    // Found once, here: a later Save As moves the working folder.
    const kes::MainPaths paths = kes::MainPaths::current();
    kes::SerialPlotLine plot_line(kes::load_serial_line_settings(paths.settings_file));
    kes::IoLineSettingsQtView plotter_view;
    // Printing: a QPrinter always exists (a PDF file when no printer is installed).
    QPrinter printer(QPrinter::HighResolution);
    kes::QtPrinterMetrics printer_metrics(printer);
    // The tablet: the device "DigitizerDevice" names, else the first digitizer found.
    kes::ProfileFile profile;
    profile.load(paths.settings_file);
    std::string tablet_device = profile.get(kes::kSettingsSection, "DigitizerDevice", "");
    if (tablet_device == ",,,") tablet_device.clear();
    kes::EvdevTablet tablet_backend(tablet_device);
    if (!tablet_backend.present())
        std::fprintf(stderr, "kestrune: no tablet: %s\n", tablet_backend.error_string().c_str());
    kes::Program program({.dialogs = dialogs,
                          .attribute_dialogs = &attribute_dialogs,
                          .plot_line = &plot_line,
                          .printer_metrics = &printer_metrics,
                          .print_host = nullptr,
                          .tablet = &tablet_backend,
                          .seam_dialog = &seam_dialog,
                          .paths = paths});
    kes::QtPrintHost print_host(printer, &program.root.fonts);
    program.print_services->host = &print_host;
    kes::QtMarkerReportHost marker_report(printer, &program.root.fonts);
    program.commands.env().marker_report = &marker_report;
    program.plotter_form->set_view(&plotter_view);
    app.out_of_memory = [&program] { kes::out_of_memory(program.reporter); };
    struct Unhook {
        std::function<void()>& f;
        ~Unhook() { f = nullptr; }
    } unhook{app.out_of_memory};
    kes::ProgramState& state = program.root.state;
    kes::MainController& controller = program.controller;

    kes::BrowserHelp help(state.global.install_folder.empty() ? paths.install_folder : state.global.install_folder,
                          &program.reporter);
    controller.set_help(&help);

    kes::MainWindowView window(controller, paths.install_folder / "glyphs");
    dialogs.set_parent(&window);
    plotter_view.set_parent(&window);
    print_host.set_parent(&window);
    marker_report.set_parent(&window);
    attribute_dialogs.set_parent(&window);
    seam_dialog.set_parent(&window);
    program.commands.advanced().edit_arrow_dialog = [&window](kes::EditArrowModel& m) {
        return kes::run_edit_arrow_form(m, &window);
    };
    program.commands.advanced().digitizer.config_dialog = [&window, &program](kes::TConfigDigitizer& form) {
        return kes::run_config_digitizer_form(form, program.reporter, &window);
    };
    program.draw_window.on_caption = [&window](const std::string& caption) {
        window.setWindowTitle(QString::fromStdString(caption));
    };
    window.show_full_size();
    // A drawing named on the command line opens as File > Open would open it.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2) {
        const std::filesystem::path start_file = QFile::encodeName(args[1]).toStdString();
        QTimer::singleShot(0, &window, [&controller, start_file] { controller.open_at_start(start_file); });
    } else if (args.size() > 2) {
        std::fprintf(stderr, "kestrune: one drawing can be opened at start; the names given are left alone\n");
    }
    return app.exec();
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
