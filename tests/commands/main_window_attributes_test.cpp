// The real main window offscreen, wired as the program wires it, with scripted attribute
// dialogs: the status boxes set the current colour, fill and line type, the layer box
// renames and hides a layer, and the identify commands report on the prompt pane.
#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "commands/attribute_dialogs.h"
#include "commands/command_library.h"
#include "commands/file_commands.h"
#include "macro/query_builtins.h"
#include "macro/world.h"
#include "model/groups.h"
#include "model/symbols.h"
#include "files/saving.h"
#include "macro/query_builtins.h"
#include "macro/world.h"
#include "macro/builtins.h"
#include "commands/file_commands.h"
#include "model/object.h"
#include "model/point.h"
#include "render/draw_root.h"
#include "shell/draw_window.h"
#include "shell/engine.h"
#include "shell/main_controller.h"
#include "shell/main_hooks.h"
#include "shell/main_window_view.h"
#include "shell/prompt_pane.h"
#include "shell/selection_hooks.h"
#include "shell/status_pane_view.h"
#include "test_dir.h"

#include <fstream>

namespace kes {
namespace {

using Strings = std::vector<std::string>;

// The prompt pane keeps three lines; the test reads every line shown.
class LoggingReporter : public ShellReporter {
public:
    using ShellReporter::ShellReporter;
    // Every non-empty prompt, in order. append_prompt extends the last entry, so a prompt built in
    // pieces is stored as one line.
    Strings lines;
    void show_prompt(std::string_view t) override {
        if (!t.empty()) lines.emplace_back(t);
        ShellReporter::show_prompt(t);
    }
    void append_prompt(std::string_view t) override {
        if (!lines.empty()) lines.back() += t;
        ShellReporter::append_prompt(t);
    }
};

// The macro world and the drawing document the file commands need.
struct TestFileServices : FileCommandServices, DrawingDocument {
    // ctx_ and d_ are declared before world, so world is built over them, and table is ready
    // before any builtins() call.
    TestFileServices(ShellContext& ctx, Drawing& d) : ctx_(ctx), d_(d), world(d, &ctx) {}
    DrawingDocument& document() override { return *this; }
    MacroWorld* macro_world() override { return &world; }
    const BuiltinTable& builtins() override { return table; }
    void request_close() override {}
    Drawing& drawing() override { return d_; }
    Reporter& reporter() override { return ctx_.reporter; }
    bool modified() const override { return ctx_.modified || d_.modified; }
    void set_modified(bool on) override { ctx_.modified = d_.modified = on; }
    ShellContext& ctx_;
    Drawing& d_;
    BuiltinTable table = full_builtin_table();
    MacroWorld world;
};

// Wired like the program, with an AttributeStatus over the status, scripted attribute dialogs and
// the file commands, so status boxes, layer edits and macros can all be driven.
struct RealWindow : ::testing::Test {
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
    TestDir dir;
    RecordingReporter modal;
    MainWindowReporter backend{modal};
    PromptPane pane;
    LoggingReporter reporter{pane, backend};
    ShellContext ctx{reporter};
    CommandModules modules;
    DrawRoot root{reporter};
    SelectionHooks selections{ctx, root.drawing};
    std::unique_ptr<MyDrawWindow> draw_window;
    std::unique_ptr<DrawWindowHooks> hooks;
    std::unique_ptr<DrawWindowStatus> status;
    std::unique_ptr<AttributeStatus> attribute_status;
    std::unique_ptr<MainController> controller;
    // Each test loads the answers these dialogs give, in the order they are asked; shown records
    // each dialog's title.
    ScriptedAttributeDialogs dialogs;
    std::unique_ptr<CommandLibrary> commands;
    std::unique_ptr<TestFileServices> file_services;
    std::unique_ptr<FileCommands> files;
    std::unique_ptr<MainWindowView> window;

    // Rebuilt on each call from dir, so every caller sees the same folders.
    MainPaths paths() const {
        MainPaths p;
        p.config_folder = dir.path / "config";
        p.settings_file = p.config_folder / "pattern.ini";
        p.install_folder = dir.path / "install";
        return p;
    }

    RealWindow() {
        reporter.set_stop_flag(ctx.mouse_events_stopped);
        ctx.set_hooks(selections);
        std::filesystem::create_directories(paths().config_folder);
        std::filesystem::create_directories(paths().install_folder);
        draw_window = std::make_unique<MyDrawWindow>(ctx, root);
        hooks = std::make_unique<DrawWindowHooks>(*draw_window, &root.fonts);
        status = std::make_unique<DrawWindowStatus>(*draw_window);
        attribute_status = std::make_unique<AttributeStatus>(*status);
        // The controller gets attribute_status rather than status, which is how status-box clicks
        // reach the attribute dialogs.
        controller = std::make_unique<MainController>(ctx, pane, root.state, root.drawing, *attribute_status, *hooks,
                                                      modules, paths());
        backend.attach(controller.get());
        // The dialogs share the shell's stop flag with the reporter.
        dialogs.stop_flag = &ctx.mouse_events_stopped;
        MyDrawWindow* w = draw_window.get();
        commands = std::make_unique<CommandLibrary>(CommandLibrary::Parts{.shell = ctx,
                                                                          .drawing = root.drawing,
                                                                          .state = root.state,
                                                                          .fonts = &root.fonts,
                                                                          .screen_device = [w] { return w->screen(); },
                                                                          .poly_menu = nullptr,
                                                                          .digitizer = nullptr,
                                                                          .marker_usage = {},
                                                                          .attribute_dialogs = &dialogs,
                                                                          .draw_window = w,
                                                                          .pending_symbol = &controller->pending_symbol});
        commands->installer()(modules);
        file_services = std::make_unique<TestFileServices>(ctx, root.drawing);
        files = std::make_unique<FileCommands>(commands->env(), *file_services);
        files->install(modules);
        // Attached only once the command environment exists.
        attribute_status->attach(&commands->env());
        window = std::make_unique<MainWindowView>(*controller, std::filesystem::path(KES_DATA_DIR) / "glyphs");
        window->resize(900, 640);
        window->show();
        QApplication::processEvents();
    }
    ~RealWindow() override {
        // Macro runs are dropped first, before the window is reset and the members are destroyed.
        for (CommandModule* m : {&modules.general(), &modules.draft()})
            for (const auto& f : m->components()) f->macro_runs.clear();
        window.reset();
        QApplication::processEvents();
        backend.attach(nullptr);
    }

    // Finds the status box by its hint and sends a move and then a release at its centre, with no
    // press. A missing hint fails the test.
    void click_box(const std::string& hint) {
        for (const auto& b : controller->status_pane().boxes()) {
            if (b->hint() != hint) continue;
            QPointF at((b->rect.left + b->rect.right) / 2.0, (b->rect.top + b->rect.bottom) / 2.0);
            QWidget* v = window->status_view();
            QMouseEvent move(QEvent::MouseMove, at, v->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(v, &move);
            QMouseEvent up(QEvent::MouseButtonRelease, at, v->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
            QApplication::sendEvent(v, &up);
            return;
        }
        ADD_FAILURE() << "no box " << hint;
    }
    void key(int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(window->drawing_area(), &press);
    }
    // Characters other than letters are skipped, so only the letters of s are typed before Return.
    void type_line(const std::string& s) {
        for (char ch : s) {
            if (std::isalpha(static_cast<unsigned char>(ch)))
                key(Qt::Key_A + (std::toupper(ch) - 'A'), QString(QChar(ch)));
        }
        key(Qt::Key_Return, "\r");
    }
    void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b) {
        QWidget* area = window->drawing_area();
        QMouseEvent e(t, QPointF(p), area->mapToGlobal(QPointF(p)), b, t == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                      Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    }
    QPoint pixel(XY world) {
        int x = 0, y = 0;
        draw_window->screen()->to_device(world.x, world.y, x, y);
        return {x, y};
    }
    // Picks at the world point, ends picking with Esc and moves, so the pick completes.
    void pick(XY at) {
        QPoint p = pixel(at);
        mouse(QEvent::MouseMove, p, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
        key(Qt::Key_Escape);
        mouse(QEvent::MouseMove, p + QPoint(1, 0), Qt::NoButton);
    }
    void click_world(XY at) {
        QPoint p = pixel(at);
        mouse(QEvent::MouseMove, p, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    // The world point at a pixel, so that picks land exactly.
    XY world(int px, int py) {
        XY a;
        draw_window->screen()->to_world(px, py, a.x, a.y);
        return a;
    }
    // A square of side size whose corners run from at anticlockwise: right along x, then up, then
    // back.
    object* square(XY at, double size) {
        object* o = append_new_object(root.drawing, kClassOutline);
        for (XY c : {at, XY{at.x + size, at.y}, XY{at.x + size, at.y + size}, XY{at.x, at.y + size}})
            add_point(o, c.x, c.y, kPointVertex);
        return o;
    }
    // A whole-line match against every recorded prompt, not only the three the pane keeps.
    bool shown(const std::string& line) const {
        return std::find(reporter.lines.begin(), reporter.lines.end(), line) != reporter.lines.end();
    }
};

// Three choosers answer the three boxes in click order: colour 9, fill 3, line type 2.
TEST_F(RealWindow, StatusBoxesLayersAndIdentify) {
    Drawing& d = root.drawing;
    ProgramState& s = root.state;
    dialogs.choosers = {ScriptedAttributeDialogs::choose(9), ScriptedAttributeDialogs::choose(3),
                        ScriptedAttributeDialogs::choose(2)};
    click_box("Color");
    click_box("Pattern");
    click_box("Line");
    EXPECT_EQ(d.current_colour, 9);
    EXPECT_EQ(d.current_fill_pattern, 3);
    EXPECT_EQ(d.current_line_type, 2);
    EXPECT_EQ(dialogs.shown, (Strings{"Color", "Fill Pattern", "Line Type"}));

    // Name cell 1 is layer index 0 and click_on(2) turns layers[1] off: cells count from 1.
    dialogs.layers.push_back([](LayerEditSession& session) {
        session.set_name_cell(1, "Front");
        session.click_on(2);
        return true;
    });
    click_box("Layer");
    EXPECT_EQ(s.global.layers[0].name, "Front");
    EXPECT_EQ(s.global.layers[1].on, 0);
    EXPECT_TRUE(draw_window->modified()) << "a change through the layer box is offered for saving";
    // Status box 4 shows the current layer's name.
    EXPECT_EQ(controller->status_pane().boxes()[4]->text(), "Front");

    // A square around the origin of the drawing area, picked on its right edge.
    object* o = append_new_object(d, kClassOutline);
    XY a{0, 0};
    // Corner a is the world point under pixel (450,300); the square is 10 units wide and is picked
    // at the middle of its right edge.
    draw_window->screen()->to_world(450, 300, a.x, a.y);
    for (XY c : {XY{a.x, a.y}, XY{a.x + 10, a.y}, XY{a.x + 10, a.y + 10}, XY{a.x, a.y + 10}})
        add_point(o, c.x, c.y, kPointVertex);
    o->data()->set_colour(9);
    type_line("IdObject");
    pick({a.x + 10, a.y + 5});
    // The expected text uses %lf, so the coordinates are formatted exactly as the command prints
    // them.
    EXPECT_TRUE(shown(strprintf("Type Polygon starts at (%lf,%lf), 4 points ", a.x, a.y))) << reporter.lines.back();
    // Colour 9 was set on the object, fill 3 is the pattern chosen through the box, and layer 0
    // now reads Front.
    EXPECT_TRUE(shown("Layer: Front (0) Color: LIGHTBLUE (9) Name: No_name Fill: LTSLASH (3) "))
        << ::testing::PrintToString(reporter.lines);
    EXPECT_EQ(current_command(ctx), nullptr);

    type_line("IdPoint");
    // Picks the corner at (a.x+10, a.y+10), the third of the four points.
    pick({a.x + 10, a.y + 10});
    EXPECT_TRUE(shown(strprintf("Point=\"No_name\", Polygon, point type 76 (L), 3 of 4 at (%lf, %lf)", a.x + 10,
                                a.y + 10)))
        << reporter.lines.back();
    EXPECT_EQ(current_command(ctx), nullptr);
}

// The file commands over the fixture's drawing, as the program wires them.
struct WindowFiles : FileCommandServices, DrawingDocument {
    RealWindow& w;
    BuiltinTable table = full_builtin_table();
    MacroWorld world;
    FileCommands files;
    explicit WindowFiles(RealWindow& rw) : w(rw), world(rw.root.drawing, &rw.ctx), files(rw.commands->env(), *this) {
        files.install(w.modules);
    }
    DrawingDocument& document() override { return *this; }
    MacroWorld* macro_world() override { return &world; }
    const BuiltinTable& builtins() override { return table; }
    void request_close() override {}
    Drawing& drawing() override { return w.root.drawing; }
    Reporter& reporter() override { return w.reporter; }
    bool modified() const override { return w.ctx.modified; }
    void set_modified(bool on) override { w.ctx.modified = on; }
};

// The loop macro never ends by itself; only Esc stops it, between idle slices.
TEST_F(RealWindow, EscStopsAMacroThatLoopsForever) {
    WindowFiles files(*this);
    std::filesystem::path loop = dir.path / "loop.mac";
    // Written with \r\n line breaks, which binary mode keeps as written.
    std::ofstream(loop, std::ios::binary) << "\r\ndouble i;\r\nmain()\r\n{\r\n while (1) i = i + 1;\r\n}\r\n";
    modal.file_answers = {loop};
    type_line("Macro");
    ASSERT_NE(current_command(ctx), nullptr);
    EXPECT_TRUE(modal.file_answers.empty()) << "the macro file was asked for";
    // The idle ticks run slice after slice; events still come through between them.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    ASSERT_NE(current_command(ctx), nullptr) << ::testing::PrintToString(reporter.lines);
    EXPECT_TRUE(current_command(ctx)->macro_running) << "the loop is still running";
    key(Qt::Key_Escape);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(current_command(ctx), nullptr) << ::testing::PrintToString(reporter.lines);
    // After Esc, no command or macro is left for the idle ticks.
    EXPECT_FALSE(controller->idle()) << "nothing left to run";
}

// Inserts a symbol, groups and ungroups two squares, loads a library object and scales a square,
// all through typed commands.
TEST_F(RealWindow, SymbolsGroupsLibraryAndScale) {
    Drawing& d = root.drawing;
    // The definition is built directly: member is allocated and appended to the symbol, not to the
    // drawing's object list.
    block* def = new_symbol_def(d);
    def->set_name("Button", reporter);
    object* member = alloc_object(d, kClassOutline);
    add_point(member, 0, 0, kPointVertex);
    add_point(member, 1, 0, kPointOpen);
    def->append(member);

    // InsertSymbol from its typed name asks; a click in the drawing repeats it without asking.
    dialogs.blocks.push_back(ScriptedAttributeDialogs::type("Button"));
    type_line("InsertSymbol");
    XY p1 = world(300, 300), p2 = world(320, 320);
    click_world(p1);
    EXPECT_EQ(current_command(ctx), nullptr);
    click_world(p2);
    // Both clicks insert but the dialog appears only once. The two inserts are the drawing's only
    // objects, and the last is at p2.
    EXPECT_EQ(current_command(ctx), nullptr);
    EXPECT_EQ(dialogs.shown, (Strings{"Select a Symbol"}));
    ASSERT_EQ(d.object_count(), 2);
    EXPECT_EQ(d.last_object->kind(), kKindInsert);
    EXPECT_EQ(d.last_object->first_point()->x(), p2.x);
    EXPECT_TRUE(shown("Symbol Button inserted. "));

    // Two pieces grouped, then ungrouped.
    XY a = world(500, 200), b = world(600, 200);
    object* first = square(a, 3);
    object* second = square(b, 3);
    // The name given to the new group.
    dialogs.blocks.push_back(ScriptedAttributeDialogs::type("Pair"));
    type_line("Group");
    // The click at a adds the first square; the pick at b adds the second and finishes.
    click_world(a);
    pick(b);
    ASSERT_NE(group_at(first, 1), nullptr);
    EXPECT_EQ(group_at(first, 1)->name(), "Pair");
    EXPECT_EQ(group_at(first, 1), group_at(second, 1));
    type_line("UnGroup");
    pick(a);
    EXPECT_EQ(current_command(ctx), nullptr);
    EXPECT_EQ(group_at(first, 1), nullptr);
    EXPECT_EQ(group_at(second, 1), nullptr);

    // An object from a library file, placed by its lower-left corner.
    std::filesystem::path lib = dir.path / "lib.kes";
    // loadobject3Cuff is listed as Cuff, since leading digits are dropped from object names.
    std::ofstream(lib, std::ios::binary) << "\nobject o;\nloadobject3Cuff()\n{\no = newobject(\"POLY\");\n"
                                            "addpoint(1, 1, \"LINE\");\naddpoint(2, 1, \"OPEN\");\n}\n";
    ASSERT_TRUE(set_symbol_library(root.state, lib));
    modal.list_answers = {1};
    type_line("LoadObject");
    EXPECT_EQ(modal.last_list_items, (Strings{"Cuff"}));
    // Mouse moves alternate between pixel 100 and 101 so each one is a real move. They drive the
    // run until the command reaches its placement step, with at most 50 sent.
    for (int i = 0; i < 50 && current_command(ctx) && current_command(ctx)->step_state != step::kPointThree; ++i)
        mouse(QEvent::MouseMove, {100 + i % 2, 100}, Qt::NoButton);
    ASSERT_NE(current_command(ctx), nullptr);
    XY at = world(200, 400);
    click_world(at);
    EXPECT_EQ(current_command(ctx), nullptr);
    object* cuff = d.last_object;
    // The lower-left corner (1,1) lands on the snapped cursor, not the raw world point.
    EXPECT_EQ(cuff->first_point()->x(), ctx.snapped_cursor.x) << "its lower-left corner is where the click was";
    EXPECT_EQ(cuff->first_point()->y(), ctx.snapped_cursor.y);
    EXPECT_EQ(ctx.undo_record, nullptr);

    // Scale a piece by typed factors: the F key of the resize buttons.
    modal.field_answers.push_back(Strings{"2", "2"});
    type_line("Scale");
    pick(a);
    key(Qt::Key_F, "F");
    EXPECT_EQ(current_command(ctx), nullptr);
    // Scaling by 2 keeps a fixed: the corner at a.x+3 moves to a.x+6, and the top corner at a.y+3
    // moves to a.y+6.
    EXPECT_NEAR(first->first_point()->next->x(), a.x + 6, 1e-9);
    EXPECT_NEAR(first->first_point()->next->next->y(), a.y + 6, 1e-9);
}

}  // namespace
}  // namespace kes
