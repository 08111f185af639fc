// The real main window of the program, wired as app/ wires it, under the offscreen
// platform with scripted dialogs: the chrome is readable, the caption exact, and every
// menu item, tool button and hot key is either disabled or does something.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

#include <map>
#include <set>
#include <sstream>

#include "commands/marker_commands.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "shell/engine.h"
#include "shell/kes_button_view.h"
#include "shell/main_window_view.h"
#include "shell/snap.h"
#include "shell/view.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

// Every dialog answers as a user who cancels; each one reached is counted.
class CancellingDialogs : public RecordingReporter {
public:
    int reached = 0;
    bool ask_yes_no(std::string_view t) override {
        ++reached;
        RecordingReporter::ask_yes_no(t);
        return false;
    }
    YesNoCancel ask_yes_no_cancel(std::string_view t) override {
        ++reached;
        events.push_back({"ask3", std::string(t)});
        return YesNoCancel::cancel;
    }
    void show_error(std::string_view t) override {
        ++reached;
        RecordingReporter::show_error(t);
    }
    void show_message(std::string_view t) override {
        ++reached;
        RecordingReporter::show_message(t);
    }
    int choose_from_list(std::string_view c, const std::vector<std::string>& items, int current) override {
        ++reached;
        return RecordingReporter::choose_from_list(c, items, current);
    }
    bool edit_fields(FieldForm& form) override {
        ++reached;
        return RecordingReporter::edit_fields(form);
    }
    std::optional<std::filesystem::path> choose_file(const FileRequest& r) override {
        ++reached;
        return RecordingReporter::choose_file(r);
    }
};

class CancellingAttributeDialogs : public AttributeDialogs {
public:
    int reached = 0;
    bool run_chooser(ChooserForm&) override {
        ++reached;
        return false;
    }
    bool run_layers(LayerEditSession&) override {
        ++reached;
        return false;
    }
};

// The plotter's serial line never sends here; its settings form is a scripted dialog.
class IdlePlotLine : public PlotLine {
public:
    void start(Body) override {}
    void wait() override {}
};

class CountingPlotterView : public IoLineSettingsView {
public:
    int reached = 0;
    void show_modal(TIoLineSettingsForm&) override { ++reached; }
    void refresh(TIoLineSettingsForm&) override {}
};

// The print preview and printing, scripted: each one reached is counted.
class CountingPrintHost : public PrintHost {
public:
    int reached = 0;
    void show_preview(TPrintForm&) override { ++reached; }
    int print_pages(TPrintForm&) override {
        ++reached;
        return 2;
    }
    void printer_setup() override { ++reached; }
};

class CountingReportHost : public MarkerReportHost {
public:
    int reached = 0;
    void preview(const MarkerReportModel&) override { ++reached; }
    bool print(const MarkerReportModel&) override {
        ++reached;
        return false;
    }
};

class CountingHelp : public HelpService {
public:
    int reached = 0;
    void open_contents() override { ++reached; }
    void open_context(std::uint32_t) override { ++reached; }
};

// The window's own sink, counting the repaints of the drawing area it is asked for.
class CountingSink : public MainViewSink {
public:
    explicit CountingSink(MainViewSink& to) : to_(to) {}
    int repaints = 0;
    void icon_set_shown() override { to_.icon_set_shown(); }
    void buttons_changed() override { to_.buttons_changed(); }
    void menus_changed() override { to_.menus_changed(); }
    void status_changed(bool forced) override { to_.status_changed(forced); }
    void repaint_drawing() override {
        ++repaints;
        to_.repaint_drawing();
    }
    void cursor_busy() override { to_.cursor_busy(); }
    void cursor_normal() override { to_.cursor_normal(); }
    void close_requested() override { to_.close_requested(); }
    void popup_poly_menu(std::function<void()> on_hide) override { to_.popup_poly_menu(std::move(on_hide)); }
    void idle_wanted() override { to_.idle_wanted(); }
    void show_about() override { to_.show_about(); }

private:
    MainViewSink& to_;
};

struct RealWindow : ProgramWindow {
    CancellingDialogs cancelling;
    CancellingAttributeDialogs attribute_dialogs;
    CountingHelp help;
    IdlePlotLine plot_line;
    CountingPlotterView plotter_view;
    FixedPrinterMetrics printer{600, 600, 4800, 6600};
    CountingPrintHost print_host;
    CountingReportHost report_host;
    int modal_closed = 0;

    RealWindow() {
        QApplication::setApplicationName("Kestrune");
        make_program({.dialogs = cancelling, .attribute_dialogs = &attribute_dialogs, .plot_line = &plot_line,
                      .printer_metrics = &printer, .print_host = &print_host});
        program->plotter_form->set_view(&plotter_view);
        program->commands.env().marker_report = &report_host;
        program->root.state.global.file_name = "NONAME.KES";
        program->controller.set_help(&help);
        open_window({1000, 700});
        sink = std::make_unique<CountingSink>(*window);
        program->controller.set_sink(sink.get());
    }
    std::unique_ptr<CountingSink> sink;

    object* outline(std::initializer_list<XY> pts) {
        object* o = append_new_object(drawing(), kClassOutline);
        for (XY p : pts) add_point(o, p.x, p.y, kPointVertex);
        return o;
    }

    // Everything a user could tell apart after an action, but the prompt line.
    std::string drawing_state() {
        std::ostringstream s;
        s.precision(12);
        for (object* o = drawing().first_object; o; o = o->next()) {
            s << o->class_letter() << o->data()->colour() << '/' << o->data()->layer() << ':';
            for (point* p = o->first_point(); p; p = p->next) s << p->kind() << p->x() << ',' << p->y() << ' ';
            s << '|';
        }
        const Drawing& d = drawing();
        const ProgramState& st = program->root.state;
        s << (d.first_symbol != nullptr) << d.marker_mode << d.marker_area.is_shown() << ' ' << d.current_colour
          << ' ' << d.current_fill_pattern << ' ' << d.current_line_type << ' ' << d.current_font << ' '
          << st.current_layer << ' ' << st.settings.units << ' ' << (ctx().undo_record != nullptr);
        // What the drawing shows of it, and how picking goes on.
        s << get_show_vertices(st) << get_show_point_names(st) << get_arrows_mode(st) << plaid_points_shown(st);
        if (const SelectType* sel = ctx().active_selection)
            s << " picking " << sel->items.count() << '/' << sel->window_state;
        return s.str();
    }
    std::string view_state() {
        const DrawView& v = program->draw_window.view();
        std::ostringstream s;
        s.precision(12);
        s << v.scale() << ' ' << v.origin_x << ' ' << v.origin_y << ' ' << program->draw_window.grid_shown();
        if (const SnapType* snap = program->draw_window.snap_mode()) s << ' ' << snap->display_name();
        s << ' ' << sink->repaints;
        for (QAction* a : window->findChildren<QAction*>()) s << a->isChecked();
        return s.str();
    }
    int backends_reached() const {
        return cancelling.reached + attribute_dialogs.reached + help.reached + plotter_view.reached +
               print_host.reached + report_host.reached + modal_closed;
    }

    // Ends whatever the action left running, and any modal box it opened.
    void settle() {
        for (int i = 0; i < 6 && current_command(ctx()); ++i) {
            // The polyline tool ends through its Cancel option, as closing ends it.
            if (upper_case(current_command(ctx())->Name) == "POLY" && program->hooks.has_action(MainAction::poly_cancel)) {
                program->hooks.run_action(MainAction::poly_cancel);
                dispatch_input(ctx(), 0);
            } else {
                program->controller.key_press(27);
            }
            QApplication::processEvents();
        }
        if (QMenu* popup = window->poly_popup(); popup && popup->isVisible()) popup->close();
        QApplication::processEvents();
    }
};

TEST_F(RealWindow, ReadableMenuBarAndExactCaption) {
    EXPECT_EQ(window->windowTitle(), "Kestrune:[NONAME.KES]");
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->title(), "Kestrune:[NONAME.KES]");
    // Nothing appends the application's name to what the window manager shows.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());

    QImage bar = window->menuBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(bar.isNull());
    std::map<QRgb, int> counts;
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < bar.width(); ++x) ++counts[bar.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [c, n] : counts)
        if (n > most) most = n, background = c;
    auto grey = [](QRgb c) { return qGray(c); };
    int contrasting = 0;
    for (const auto& [c, n] : counts)
        if (std::abs(grey(c) - grey(background)) > 100) contrasting += n;
    EXPECT_GT(contrasting, 50) << "menu texts are not readable on the bar";

    // Save As keeps the full path in the caption.
    program->root.state.global.file_name = (dir.path / "Shirt.kes").string();
    set_window_title(program->draw_window, program->root.state.global.file_name);
    EXPECT_EQ(window->windowTitle().toStdString(), "Kestrune:[" + (dir.path / "Shirt.kes").string() + "]");
}

TEST_F(RealWindow, EveryMenuItemButtonAndHotKeyIsDisabledOrDoesSomething) {
    // Modal boxes of the window itself (the about box) count as reached and are closed.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [this] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            ++modal_closed;
            m->close();
        }
    });
    closer.start();

    struct Entry {
        std::string what;
        std::function<bool()> enabled;
        std::function<void()> run;
    };
    std::vector<Entry> entries;
    for (QAction* a : window->findChildren<QAction*>()) {
        if (a->isSeparator() || a->menu() || a->objectName().isEmpty()) continue;
        if (a->parent() == window->poly_popup()) continue;  // options of a running Poly only
        entries.push_back({"menu " + a->objectName().toStdString(), [a] { return a->isEnabled() && a->isVisible(); },
                           [a] { a->trigger(); }});
    }
    for (ToolButton& m : program->controller.buttons().buttons()) {
        TKesButton* b = window->button(m.Name);
        if (!b) continue;
        entries.push_back({"button " + m.Name, [b] { return b->isVisible() && b->isEnabled(); }, [b] { b->click(); }});
    }

    int checked = 0, live = 0;
    std::vector<std::string> idle, disabled;
    for (Entry& e : entries) {
        settle();
        // Something to work on, so commands that need objects are offered too.
        if (!drawing().first_object) {
            outline({{1, 1}, {4, 1}, {4, 3}, {1, 3}});
            outline({{6, 1}, {8, 1}, {7, 4}});
            program->controller.update_buttons();
        }
        // The start-up view, so a view command that the last one already satisfied shows.
        DrawView& view = program->draw_window.view();
        view.set_scale(kStartScale);
        view.origin_x = view.origin_y = 0.0;
        // ...kept as the previous view, and a little off it, so Zoom Previous has somewhere to go.
        save_view(program->draw_window);
        view.origin_x = 2.0;
        view.origin_y = 1.0;
        // Out of marker mode, which an earlier item may have left on; closing asks first,
        // and the Cancel answer keeps the window.
        if (drawing().marker_mode) {
            drawing().marker_mode = false;
            program->controller.update_buttons();
        }
        ctx().modified = true;
        const std::string& what = e.what;
        ++checked;
        if (!e.enabled()) {
            disabled.push_back(what);
            continue;
        }
        ++live;
        const std::string d0 = drawing_state(), v0 = view_state();
        const int b0 = backends_reached();
        const std::array<std::string, 3> p0 = program->pane.lines;
        e.run();
        QApplication::processEvents();
        TFunction* running = current_command(ctx());
        // A running command that prompted, or a direct action that told the user something
        // (a command that ran to its end leaves "Command: " as the newest line).
        const std::string& newest = program->pane.lines[0];
        bool prompted = program->pane.lines != p0 && (running || (newest != "Command: " && newest != "Command:"));
        bool did = prompted || backends_reached() != b0 || drawing_state() != d0 || view_state() != v0;
        if (!did) idle.push_back(what);
        EXPECT_TRUE(window->isVisible()) << what << " closed the window";
    }

    // The sets shown while a command runs or picks: every button of them that the idle
    // window hid, inside a command that shows it.
    std::set<std::string> walked;
    for (ToolButton& m : program->controller.buttons().buttons())
        if (TKesButton* b = window->button(m.Name); b && b->isVisible()) walked.insert(m.Name);
    int in_commands = 0;
    for (const char* context : {"Line", "Erase", "DelVertex"}) {
        auto start = [&] {
            settle();
            if (!drawing().first_object) {
                outline({{1, 1}, {4, 1}, {4, 3}, {1, 3}});
                outline({{6, 1}, {8, 1}, {7, 4}});
            }
            drawing().marker_mode = false;  // the outlines show, and picking finds them
            ctx().modified = true;
            for (const char* c = context; *c; ++c) program->controller.key_press(*c);
            program->controller.key_press(13);
            QApplication::processEvents();
            return current_command(ctx()) != nullptr;
        };
        if (!start()) continue;  // not bound yet
        for (ToolButton& m : program->controller.buttons().buttons()) {
            TKesButton* b = window->button(m.Name);
            if (!b || !b->isVisible() || !b->isEnabled() || !walked.insert(m.Name).second) continue;
            ++in_commands;
            const std::string d0 = drawing_state(), v0 = view_state();
            const int b0 = backends_reached();
            const std::array<std::string, 3> p0 = program->pane.lines;
            TFunction* before = current_command(ctx());
            b->click();
            QApplication::processEvents();
            bool did = program->pane.lines != p0 || current_command(ctx()) != before || backends_reached() != b0 ||
                       drawing_state() != d0 || view_state() != v0;
            if (!did) idle.push_back("button " + m.Name + " in " + context);
            if (!start()) break;
        }
    }
    EXPECT_GT(in_commands, 5);

    closer.stop();
    settle();
    EXPECT_GT(checked, 100);
    EXPECT_GT(live, 30) << "of " << checked;
    std::string list;
    for (const std::string& s : idle) list += "\n  " + s;
    EXPECT_TRUE(idle.empty()) << "enabled but did nothing:" << list;
}

}  // namespace
}  // namespace kes
