#pragma once
// The whole program without its window: the program-wide state, the draw window, the
// main window's controller, the command modules with every command library installed and
// registered, and the file commands. app/ shows it in the Qt main window; tests drive the
// same object with scripted dialogs.
#include <functional>
#include <memory>

#include "commands/attribute_dialogs.h"
#include "commands/command_library.h"
#include "commands/digitizer_commands.h"
#include "commands/file_commands.h"
#include "output/io_line_settings.h"
#include "output/print_preview.h"
#include "render/draw_root.h"
#include "shell/command_modules.h"
#include "shell/context.h"
#include "shell/draw_window.h"
#include "shell/main_controller.h"
#include "shell/main_hooks.h"
#include "platform/tablet.h"
#include "shell/prompt_pane.h"
#include "shell/selection_hooks.h"
#include "shell/win_tab.h"
#include "wiring/file_wiring.h"

namespace kes {

// What the program asks of the desktop.
struct ProgramBackends {
    Reporter& dialogs;  // message boxes, choosers, field forms and file dialogs
    AttributeDialogs* attribute_dialogs = nullptr;
    PlotLine* plot_line = nullptr;  // the serial line of the plotter; none: no plotter form
    PrinterMetrics* printer_metrics = nullptr;  // the printer; none: no printing
    PrintHost* print_host = nullptr;            // the preview and the printing dialogs
    TabletBackend* tablet = nullptr;            // the digitizer; none: no tablet
    SeamDialogHost* seam_dialog = nullptr;      // the seam-allowance dialog; none: cancelled
    MainPaths paths = MainPaths::current();
};

class Program {
public:
    explicit Program(ProgramBackends backends);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

private:
    // The polyline popup of the commands, shown by the main window.
    class PolyPopup : public PolyMenuHost {
    public:
        explicit PolyPopup(MainController& c) : c_(c) {}
        void popup_poly_menu(std::function<void()> on_hide) override { c_.popup_poly_menu(std::move(on_hide)); }

    private:
        MainController& c_;
    };

public:
    // In the order they are made.
    MainWindowReporter backend;
    PromptPane pane;
    ShellReporter reporter;
    ShellContext ctx;
    CommandModules modules;  // first, in module order; then the drawing and the window
    DrawRoot root;
    SelectionHooks selections;
    MyDrawWindow draw_window;
    DrawWindowHooks hooks;
    DrawWindowStatus status;
    AttributeStatus attribute_status;  // the colour, pattern, line and layer boxes open dialogs
    MainController controller;

private:
    PolyPopup poly_popup_;
    NullTablet no_tablet_;

public:
    TWinTab tablet;
    WinTabControl tablet_control;
    // The plotter settings form owns the plot queue for the whole run.
    std::unique_ptr<TIoLineSettingsForm> plotter_form;
    std::unique_ptr<PrintServices> print_services;
    CommandLibrary commands;
    WindowFileServices file_services;
    FileCommands files;
};

}  // namespace kes
