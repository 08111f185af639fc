// The real main window under the offscreen platform: start-up, a tool button, a menu
// item, typed keys, clicks in the drawing area, closing, and a picture of the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include <set>

#include "platform/text_file.h"
#include "shell/about_box.h"
#include "shell/about_form_qt.h"
#include "shell/kes_button_view.h"
#include "shell/main_window_view.h"
#include "shell/prompt_pane_view.h"
#include "shell/status_pane_view.h"
#include "model/object.h"
#include "model/point.h"
#include "render/draw_root.h"
#include "shell/draw_window.h"
#include "shell/main_hooks.h"
#include "tests/shell/main_controller_fixture.h"

namespace kes {
namespace {

using testing::MainFixture;
using Strings = std::vector<std::string>;

// Button pictures are loaded from this folder, and single glyph files are resolved against it
// below.
const std::filesystem::path kGlyphs = std::filesystem::path(KES_DATA_DIR) / "glyphs";

struct WindowFixture : MainFixture {
    // Qt keeps references to argc and argv for the life of the application object, so they are
    // members declared before app and outlive it.
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
    std::unique_ptr<MainWindowView> w;

    WindowFixture() {
        add({.name = "Line", .flow = fMoveMove, .changed_when_done = true, .repeat = true});
        add({.name = "UnGroup", .flow = fMove});
        add({.name = "Move", .flow = fMove});
        hooks.landed = {MainAction::zoom_in, MainAction::zoom_out, MainAction::pan_up, MainAction::pan_down,
                        MainAction::pan_left, MainAction::pan_right, MainAction::snap_off};
        w = std::make_unique<MainWindowView>(*c, kGlyphs);
        w->resize(900, 640);
        w->show();
        // Letting pending events run makes show and layout take effect before a test inspects
        // visibility.
        QApplication::processEvents();
    }
    ~WindowFixture() override {
        // The window is destroyed explicitly and pending events are flushed while the QApplication
        // member still exists.
        w.reset();
        QApplication::processEvents();
    }
    void key(int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(w->drawing_area(), &press);
    }
    void type(const std::string& s) {
        // Works for letters only: each is upper-cased and offset from Key_A, so 'l' sends Key_L
        // with the text "l".
        for (char ch : s) key(Qt::Key_A + (std::toupper(ch) - 'A'), QString(QChar(ch)));
    }
    void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b) {
        // A release reports no buttons still held, while press and move report the given button;
        // the global position is mapped from the drawing area.
        QMouseEvent e(t, QPointF(p), w->drawing_area()->mapToGlobal(QPointF(p)), b,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : b, Qt::NoModifier);
        QApplication::sendEvent(w->drawing_area(), &e);
    }
};

TEST_F(WindowFixture, StartsUpShown) {
    EXPECT_TRUE(c->shown());
    EXPECT_EQ(c->status_pane().boxes().size(), 7u);
    EXPECT_EQ(w->windowTitle(), "Kestrune:[NONAME.KES]");
    ASSERT_NE(w->button("LineButton"), nullptr);
    EXPECT_TRUE(w->button("LineButton")->isVisible());
    EXPECT_FALSE(w->button("PolyButton")->isVisible()) << "its command has not landed";
    EXPECT_FALSE(w->button("ZoomInButton")->isVisible()) << "not in the main set";
    EXPECT_EQ(w->button("LineButton")->focusPolicy(), Qt::NoFocus);
    ASSERT_NE(w->action("Line"), nullptr);
    EXPECT_TRUE(w->action("Line")->isEnabled());
    EXPECT_FALSE(w->action("Dot")->isEnabled());
    EXPECT_EQ(w->action("New")->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(w->action("Panup1")->shortcut(), QKeySequence(Qt::Key_Up));
    EXPECT_EQ(w->action("Panup1")->parent(), w.get()) << "hot keys live on the window";
    EXPECT_FALSE(w->action("Arrange")->isVisible());
}

TEST_F(WindowFixture, AToolButtonAndAMenuItem) {
    w->button("LineButton")->click();
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->Name, "Line");
    EXPECT_TRUE(w->button("ZoomInButton")->isVisible()) << "the run set shows";
    // While Line runs the run icon set shows and ordinary menu items are disabled; Escape below
    // cancels the command and re-enables them.
    EXPECT_FALSE(w->action("Ungroup")->isEnabled()) << "menus are off while a command runs";
    w->button("ZoomInButton")->click();
    EXPECT_EQ(hooks.log.back(), "zoom_in");
    key(Qt::Key_Escape);
    EXPECT_EQ(top(), nullptr);
    EXPECT_TRUE(w->action("Ungroup")->isEnabled());
    w->action("Ungroup")->trigger();
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->Name, "UnGroup");
}

TEST_F(WindowFixture, KeysAndClicksReachTheCommands) {
    // Typed letters go to the drawing area and end up on the prompt pane's command line; Return
    // then starts the command.
    type("line");
    EXPECT_EQ(pane.lines[0], "Command:line");
    key(Qt::Key_Return);
    ASSERT_NE(top(), nullptr);
    mouse(QEvent::MouseMove, {10, 20}, Qt::NoButton);
    EXPECT_EQ(ctx.raw_cursor.x, 10);
    mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {10, 20}, Qt::LeftButton);
    // One left click fixes the first point, leaving Line waiting for its second.
    EXPECT_EQ(top()->step_state, step::kPointTwo);
    mouse(QEvent::MouseButtonPress, {30, 30}, Qt::RightButton);
    EXPECT_EQ(top(), nullptr) << "the right button cancels";
    // With no command running, PageDown still reaches the zoom_in hook, as the log shows.
    key(Qt::Key_PageDown);
    EXPECT_EQ(hooks.log.back(), "zoom_in");
}

TEST_F(WindowFixture, ClosingAsksAndCancelKeepsTheWindow) {
    ctx.modified = true;
    // The answers are used in order: the first close gets cancel and fails with the window kept,
    // and the second gets no and closes.
    modal.yes_no_cancel_answers = {YesNoCancel::cancel, YesNoCancel::no};
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(c->closed());
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(c->closed());
    // The same save question is asked once for each close attempt.
    EXPECT_EQ(modal.texts("ask3"), (Strings{"Save file NONAME.KES?", "Save file NONAME.KES?"}));
}

TEST_F(WindowFixture, QuitClosesThroughTheEventLoop) {
    // The request only takes effect on a later pass of the event loop, so the window is still up
    // until events are processed.
    c->request_close();
    EXPECT_TRUE(w->isVisible()) << "not inside the command";
    QApplication::processEvents();
    EXPECT_TRUE(c->closed());
}

TEST_F(WindowFixture, PictureOfTheWindow) {
    // Every command of the main set landed, so every button of the set shows.
    for (ToolButton* b : c->buttons().set(fMainIcon))
        if (!ctx.registry.find(upper_case(b->Command))) add({.name = b->Command.c_str(), .flow = fMove});
    c->refresh_functions();
    c->show_icon_set(fMainIcon);
    ctx.reporter.show_prompt("Enter a point, <ESC> to cancel: ");
    QApplication::processEvents();
    // Pending drawing is rendered before the grab, so the picture holds the current state.
    w->drawing_area()->render_if_dirty();
    QPixmap shot = w->grab();
    // The picture goes to test-output two folders above the data folder, created if needed.
    std::filesystem::path out = std::filesystem::path(KES_DATA_DIR).parent_path().parent_path() / "test-output";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(shot.save(QString::fromStdString((out / "main_window.png").string())));

    // Three prompt lines, white on blue, in the prompt pane.
    QImage prompt = w->prompt_view()->grab().toImage();
    // Each prompt line is a 17-pixel band (rows start at y 0, 17 and 34); some pixel in its first
    // 200 columns must have lightness above 200.
    for (int row = 0; row < 3; ++row) {
        bool white = false;
        for (int x = 0; x < 200 && !white; ++x)
            for (int y = row * 17; y < row * 17 + 17 && !white; ++y) white = prompt.pixelColor(x, y).lightness() > 200;
        EXPECT_TRUE(white) << "row " << row;
    }
    // Every shown tool button carries a picture that is not a blank.
    int shown = 0;
    for (const auto& b : c->buttons().buttons()) {
        TKesButton* v = w->button(b.Name);
        if (!v->isVisible()) continue;
        ++shown;
        ASSERT_FALSE(v->icon().isNull()) << b.Name;
        QImage img = v->icon().pixmap(22, 22).toImage();
        // A picture with at least two distinct colours is not a single flat fill.
        std::set<QRgb> colours;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) colours.insert(img.pixel(x, y));
        EXPECT_GE(colours.size(), 2u) << b.Name;
    }
    // With the main set shown and every command registered, 32 buttons are visible.
    EXPECT_EQ(shown, 32);
    // The sixth status box shows the cursor position with two decimals and the inch unit.
    EXPECT_EQ(c->status_pane().boxes()[5]->text(), " 0.00,0.00in ");
}

TEST_F(WindowFixture, EveryButtonHasItsPicture) {
    for (const auto& b : c->buttons().buttons()) {
        std::filesystem::path f = kGlyphs / b.GlyphFile;
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
        EXPECT_FALSE(w->button(b.Name)->icon().isNull()) << b.Name;
    }
}

TEST_F(WindowFixture, AGlyphThatFailsToLoadKeepsThePicture) {
    TKesButton* b = w->button("LineButton");
    qint64 before = b->icon().cacheKey();
    // Neither a missing file nor a file that is not a bitmap is accepted; both return false and
    // leave the icon and the recorded glyph name unchanged.
    EXPECT_FALSE(b->SetGlyphFile((kGlyphs / "missing.bmp").string()));
    EXPECT_FALSE(b->SetGlyphFile((std::filesystem::path(KES_DATA_DIR) / "HERSHEY-NOTICE.txt").string()))
        << "not a bitmap";
    EXPECT_EQ(b->icon().cacheKey(), before);
    // The recorded name is the bare file name, even when a full path is passed, as the Circle case
    // shows.
    EXPECT_EQ(b->GlyphFile(), "Line.bmp");
    EXPECT_TRUE(b->SetGlyphFile((kGlyphs / "Circle.bmp").string()));
    EXPECT_EQ(b->GlyphFile(), "Circle.bmp");
}

TEST_F(WindowFixture, TheAboutBox) {
    EXPECT_EQ(about_version_text("1.2.3"), " Version 1.2.3");
    EXPECT_EQ(about_version_text(""), " Version Not Found");
    {
        // While the box lives the mouse-stop counter is raised to 1; leaving the block destroys it
        // and brings the counter back to 0.
        TABOUT box(ctx.mouse_events_stopped, (kGlyphs / "About.bmp").string(), "");
        EXPECT_EQ(box.windowTitle(), "About Kestrune");
        EXPECT_EQ(box.Version()->text().toStdString(), about_version_text(program_version()));
        EXPECT_FALSE(box.Build()->isVisibleTo(&box));
        EXPECT_FALSE(box.StaticText1()->isVisibleTo(&box)) << "no address set";
        EXPECT_EQ(ctx.mouse_events_stopped, 1) << "the drawing ignores the mouse meanwhile";
        // With the counter raised, a mouse move does not update the drawing's cursor.
        move(5, 5);
        EXPECT_NE(ctx.raw_cursor.x, 5);
    }
    EXPECT_EQ(ctx.mouse_events_stopped, 0);
    // A non-empty link makes the link label visible, unlike the empty one above.
    TABOUT linked(ctx.mouse_events_stopped, "", "https://example.org/kestrune");
    EXPECT_TRUE(linked.StaticText1()->isVisibleTo(&linked));
    // The settings file uses CRLF line ends and a section header; maker_web_page reads
    // MakerWebPage from it and gives an empty string for a missing file.
    ASSERT_TRUE(write_file_atomic(paths().settings_file, "[Kes Trune]\r\nMakerWebPage=https://example.org/\r\n"));
    EXPECT_EQ(maker_web_page(paths().settings_file), "https://example.org/");
    EXPECT_EQ(maker_web_page(dir.path / "none.ini"), "");
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

// The window over the real draw window: what the drawing holds shows in the area.
TEST(MainWindowOverTheDrawWindow, PaintsTheDrawing) {
    // As in the fixture, argc and argv must outlive the application object.
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
    TestDir dir;
    RecordingReporter modal;
    PromptPane pane;
    MainWindowReporter backend(modal);
    ShellReporter reporter(pane, backend);
    ShellContext ctx(reporter);
    DrawRoot root(reporter);
    MyDrawWindow draw(ctx, root);
    DrawWindowHooks hooks(draw, &root.fonts);
    DrawWindowStatus status(draw);
    CommandModules modules;
    MainPaths paths{dir.path / "pattern.ini", dir.path, KES_DATA_DIR};
    MainController c(ctx, pane, root.state, root.drawing, status, hooks, modules, paths);
    // The backend refers to the controller while the window exists and is detached after the
    // window's block ends.
    backend.attach(&c);
    object* o = append_new_object(root.drawing, kClassOutline);
    // Four vertices from (2, 2) to (20, 15) make a rectangular outline.
    for (XY p : {XY{2, 2}, XY{20, 2}, XY{20, 15}, XY{2, 15}}) add_point(o, p.x, p.y, kPointVertex);
    {
        MainWindowView w(c, kGlyphs);
        w.resize(700, 500);
        w.show();
        QApplication::processEvents();
        w.drawing_area()->render_if_dirty();
        const QImage& img = w.drawing_area()->canvas().image();
        int lit = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) lit += qGray(img.pixel(x, y)) > 128;
        EXPECT_GT(lit, 100) << "the outline is drawn in white on black";
        EXPECT_EQ(w.windowTitle(), "Kestrune:[NONAME.KES]");
        std::filesystem::path out = std::filesystem::path(KES_DATA_DIR).parent_path().parent_path() / "test-output";
        std::filesystem::create_directories(out);
        w.grab().save(QString::fromStdString((out / "main_window_drawing.png").string()));
        // The controller must agree to close before the window leaves scope.
        ASSERT_TRUE(c.close());
    }
    backend.attach(nullptr);
}

}  // namespace
}  // namespace kes
