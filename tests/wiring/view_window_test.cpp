// What the real main window shows and where its keys go, offscreen: the marker frame, a
// picked segment and the run a seam allowance takes, Zoom by a factor, and typing after a
// menu was closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "commands/seam_allowance.h"

#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/qt/qt_dialogs.h"
#include "render/form_graphics.h"
#include "shell/draw_window.h"
#include "shell/help_browser_view.h"
#include "tests/support/placed_symbol.h"
#include "platform/text_file.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

// The modal boxes, scripted; a yes-or-no question first lets the test look at the window.
struct AskingDialogs : RecordingReporter {
    std::function<void()> on_ask;
    bool ask_yes_no(std::string_view t) override {
        if (on_ask) on_ask();
        return RecordingReporter::ask_yes_no(t);
    }
};

struct ViewWindow : ProgramWindow {
    AskingDialogs asking;
    ScriptedSeamDialog seam;
    XY middle;  // the world point at the middle of the drawing area

    ViewWindow() {
        open({.dialogs = asking, .seam_dialog = &seam});
        middle = world(450, 300);
    }
    XY at(double x, double y) const { return {middle.x + x, middle.y + y}; }
    // Dist's pick of the run from `from` to `to`, each point ended with Esc.
    void pick_run_with_dist(XY from, XY to) {
        type_line("Dist");
        click(at(from.x, from.y));
        key(Qt::Key_Escape);
        click(at(to.x, to.y));
        key(Qt::Key_Escape);
    }

    // The drawing area as painted now.
    const ImageCanvas& area() {
        window->drawing_area()->render_if_dirty();
        return window->drawing_area()->canvas();
    }
    int pixels_in(ColorRef c, int x0, int y0, int x1, int y1) {
        const ImageCanvas& img = area();
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += img.pixel(x, y) == c;
        return n;
    }
    object* outline(std::initializer_list<XY> pts) {
        object* o = append_new_object(drawing(), kClassOutline);
        for (XY p : pts) add_point(o, middle.x + p.x, middle.y + p.y, kPointVertex);
        window->drawing_area()->mark_dirty();
        return o;
    }
    // Pixels of the colour within two pixels of a point relative to the middle.
    int near(XY rel, ColorRef c) {
        const QPoint p = pixel(at(rel.x, rel.y));
        return pixels_in(c, p.x() - 2, p.y() - 2, p.x() + 2, p.y() + 2);
    }
    // The same on the window as the screen shows it: what was painted and put on screen,
    // not what the area's picture holds.
    int near_on_screen(XY rel, ColorRef c) {
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
        const QPoint p = window->drawing_area()->mapTo(window.get(), pixel(at(rel.x, rel.y)));
        int n = 0;
        for (int y = p.y() - 2; y <= p.y() + 2; ++y)
            for (int x = p.x() - 2; x <= p.x() + 2; ++x) n += argb_to_colorref(shown.pixel(x, y)) == c;
        return n;
    }
};

// Without a browser, Help > Contents and "?" (in a command or not) say so on the prompt
// line and where the pages are, instead of doing nothing.
TEST_F(ViewWindow, HelpWithoutABrowserSaysWhereThePagesAre) {
    std::filesystem::create_directories(dir.path / "install" / "help");
    ASSERT_TRUE(write_file_atomic(dir.path / "install" / "help" / "index.html", "<html></html>"));
    std::vector<std::filesystem::path> tried;
    BrowserHelp help(dir.path / "install", &program->reporter, [&](const std::filesystem::path& page) {
        tried.push_back(page);
        return false;
    });
    program->controller.set_help(&help);
    const std::string told = "Can't show the help: no web browser found. The help pages are in " +
                             (dir.path / "install" / "help").string();
    window->action("Help")->trigger();
    EXPECT_EQ(tried.size(), 1u);
    EXPECT_TRUE(shown(told));
    prompt_log.clear();
    key(Qt::Key_Question, "?");
    EXPECT_TRUE(shown(told));
    prompt_log.clear();
    type_line("Move");
    key(Qt::Key_Question, "?");
    EXPECT_TRUE(shown(told));
    EXPECT_EQ(tried.size(), 3u);
    EXPECT_TRUE(asking.texts("message").empty());
    program->controller.set_help(nullptr);
}

QMessageBox* open_box() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w)) return box;
    return nullptr;
}

// A box raised while the window holds input back (a hand-over run while a busy step looks
// for Esc, or while a picture is drawn) takes the keyboard at once.
TEST_F(ViewWindow, ABoxRaisedWhileTheWindowIsBusyTakesTheKeyboard) {
    QtDialogs boxes(window.get());
    // A symbol of many members, so the picture looks for Esc while it is drawn.
    object* ins = testing::place_button(drawing(), dialogs, middle);
    block* def = ins->data()->insertion()->definition;
    for (int i = 0; i < 600; ++i) {
        object* m = alloc_object(drawing(), kClassOutline);
        add_point(m, 0, i * 0.01, kPointVertex);
        add_point(m, 1, i * 0.01, kPointOpen);
        def->append(m);
    }
    for (const char* busy : {"looking for Esc", "drawing the picture"}) {
        SCOPED_TRACE(busy);
        int answer = -1;
        QTimer::singleShot(0, window.get(), [&] {
            QTimer::singleShot(50, [] {
                if (QMessageBox* box = open_box()) {
                    QKeyEvent y(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
                    QApplication::sendEvent(box, &y);
                }
            });
            // Never hang: what the user could not answer is refused.
            QTimer::singleShot(3000, [] {
                if (QMessageBox* box = open_box()) box->hide();
            });
            answer = boxes.ask_yes_no("Redefine symbol SQ?") ? 1 : 0;
        });
        if (std::string_view(busy) == "looking for Esc") {
            EXPECT_FALSE(window->cancel_requested());
        } else {
            window->drawing_area()->mark_dirty();
            window->drawing_area()->render_if_dirty();
        }
        for (int i = 0; i < 100 && answer < 0; ++i) QApplication::processEvents();
        EXPECT_EQ(answer, 1) << "the box heard the key";
    }
}

// Two pieces on a fabric 20 inches wide, one 3 x 25: the arrangement cannot place it, and
// the prompt says so instead of a percentage.
TEST_F(ViewWindow, SelectArrangeSaysWhenAPieceIsLeftOff) {
    drawing().marker_area.origin_x = 0;
    drawing().marker_area.origin_y = 0;
    drawing().marker_area.width = 20;
    for (XY size : {XY{4, 4}, XY{3, 25}}) {
        object* o = append_new_object(drawing(), kClassMarker);
        for (XY c : {XY{40, 0}, XY{40 + size.x, 0}, XY{40 + size.x, size.y}, XY{40, size.y}})
            add_point(o, c.x, c.y, kPointVertex);
    }
    type_line("SelectArrange");
    EXPECT_EQ(current_command(ctx()), nullptr);
    EXPECT_TRUE(shown("Piece partially out of marker area")) << ::testing::PrintToString(prompt_log);
    EXPECT_FALSE(shown("20.0% of material is used"));
}

TEST_F(ViewWindow, SetMarkerAreaShowsTheFrameAndChecksTheMenuItem) {
    QAction* item = window->action("ToggleMarkerArea");
    ASSERT_NE(item, nullptr);
    const int bottom = pixel({0, 0}).y();
    auto frame_pixels = [&] { return pixels_in(palette_colour(12), 0, bottom, area().width() - 1, bottom); };
    EXPECT_EQ(frame_pixels(), 0);

    asking.field_answers = {std::vector<std::string>{"20"}};
    window->action("SetMarkerArea")->trigger();
    EXPECT_TRUE(drawing().marker_area.is_shown());
    EXPECT_TRUE(item->isChecked());
    EXPECT_GT(frame_pixels(), 100) << "the frame's bottom edge is painted";

    // View > Marker Area takes it away and brings it back, check mark and all.
    for (bool shown : {false, true}) {
        item->trigger();
        EXPECT_EQ(drawing().marker_area.is_shown(), shown);
        EXPECT_EQ(item->isChecked(), shown);
        EXPECT_EQ(frame_pixels() > 100, shown);
    }
}

TEST_F(ViewWindow, APickedSegmentIsDrawnHighlightedAndPutBackWhenRefused) {
    outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const ColorRef highlight = palette_colour(12);
    const ColorRef plain = area().pixel(pixel(at(5, 0)).x(), pixel(at(5, 0)).y());
    ASSERT_NE(plain, highlight);
    ASSERT_NE(plain, area().pixel(0, 0)) << "the outline is painted";
    // The run from (0,0) to (10,10) forward, then, refused, the other way round.
    const XY forward[] = {{5, 0}, {10, 5}}, backward[] = {{5, 10}, {0, 5}};
    struct Seen {
        int forward = 0, backward = 0, forward_plain = 0;  // pixels near the runs' middles
    };
    std::vector<Seen> seen;  // at each question
    asking.on_ask = [&] {
        Seen s;
        for (XY m : forward) s.forward += near(m, highlight), s.forward_plain += near(m, plain);
        for (XY m : backward) s.backward += near(m, highlight);
        seen.push_back(s);
    };
    asking.yes_no_answers = {false, true};
    pick_run_with_dist({0, 0}, {10, 10});
    ASSERT_EQ(seen.size(), 2u);
    // Two pixels wide over five: ten or more of each segment's.
    EXPECT_GE(seen[0].forward, 20) << "the picked run is highlighted";
    EXPECT_EQ(seen[0].backward, 0);
    EXPECT_EQ(seen[1].forward, 0) << "the refused run loses its highlight";
    EXPECT_EQ(seen[1].forward_plain, 10) << "and is drawn as before";
    EXPECT_GE(seen[1].backward, 20);
}

TEST_F(ViewWindow, ASeamAllowanceShowsEachRunItAsksAboutAndTakesTheOneShown) {
    // A front: centre-front waist and hem, side hem, side waist.
    object* front = outline({{0, 10}, {0, -10}, {8, -10}, {7, 10}});
    QApplication::processEvents();
    const ColorRef highlight = palette_colour(12);
    struct Seen {
        int centre_front = 0, round_the_side = 0;  // highlighted pixels near the runs' middles
    };
    std::vector<Seen> seen;  // at each question, on the screen
    asking.on_ask = [&] {
        QApplication::processEvents();  // as the box's own loop would, before it shows
        seen.push_back({near_on_screen({0, 0}, highlight),
                        near_on_screen({4, -10}, highlight) + near_on_screen({3.5, 10}, highlight)});
    };
    asking.yes_no_answers = {false, true};
    seam.answers.push_back(ScriptedSeamDialog::answer("1", SeamAllowanceForm::kDoneOpen));
    type_line("SeamAllowance");
    click(at(0, 10));
    key(Qt::Key_Escape);
    click(at(0, -10));
    key(Qt::Key_Escape);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GE(seen[0].centre_front, 10) << "the centre front is shown picked";
    EXPECT_EQ(seen[0].round_the_side, 0);
    EXPECT_EQ(seen[1].centre_front, 0) << "the refused run is no longer shown";
    EXPECT_GE(seen[1].round_the_side, 20) << "the reversed run is shown before the question comes back";
    // Yes: the allowance runs round waist, side and hem, as shown.
    const std::vector<object*> all = objects();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], front);
    int points = 0;
    for (const point* p = all[1]->first_point(); p; p = p->next) ++points;
    EXPECT_EQ(points, 4);
}

TEST_F(ViewWindow, APickedSegmentOfARedPieceIsHighlightedInYellow) {
    outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}})->data()->set_colour(4);
    ASSERT_EQ(near({5, 0}, palette_colour(4)), 5) << "the piece is painted red";
    int red = -1, yellow = -1;
    asking.on_ask = [&] {
        red = near({5, 0}, palette_colour(12));
        yellow = near({5, 0}, palette_colour(14));
    };
    asking.yes_no_answers = {true};
    pick_run_with_dist({0, 0}, {10, 0});
    EXPECT_GE(yellow, 10) << "two pixels wide over five";
    EXPECT_EQ(red, 0);
}

// On the white background the red highlight shows, in XOR, as light cyan.
TEST_F(ViewWindow, APickedSegmentOfALightCyanPieceOnTheWhiteBackgroundStandsOut) {
    state().settings.background_color = 1;
    window->drawing_area()->mark_dirty();
    const ColorRef piece = palette_colour(11);
    outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}})->data()->set_colour(11);
    ASSERT_EQ(near({5, 0}, piece), 5) << "the piece is painted light cyan";
    int same = -1;
    asking.on_ask = [&] { same = near({5, 0}, piece); };
    asking.yes_no_answers = {true};
    pick_run_with_dist({0, 0}, {10, 0});
    EXPECT_EQ(same, 0) << "no pixel of the highlight in the piece's own colour";
}

std::vector<std::string> qt_warnings;

TEST_F(ViewWindow, AnErrorBoxRaisedByTheDrawingsOwnPaintLeavesThePaintAlone) {
    object* damaged = append_new_object(drawing(), kClassText);  // a text of two points
    add_point(damaged, middle.x, middle.y, kPointVertex);
    add_point(damaged, middle.x + 1, middle.y, kPointVertex);
    damaged->data()->set_text("ab");
    damaged->data()->set_height(1);
    window->drawing_area()->mark_dirty();
    qt_warnings.clear();
    QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { qt_warnings.push_back(m.toStdString()); });
    window->drawing_area()->repaint();
    qInstallMessageHandler(before);
    EXPECT_EQ(asking.texts("error"), std::vector<std::string>{"System error: file=draw line=223"});
    EXPECT_EQ(qt_warnings, std::vector<std::string>{}) << "no second paint inside the first";
}

TEST_F(ViewWindow, ZoomByARefusedFactorLeavesTheViewWithoutAnErrorBox) {
    const DrawView& v = program->draw_window.view();
    const double scale = v.scale(), ox = v.origin_x, oy = v.origin_y;
    for (const char* factor : {"0", "-3", "1e300"}) {
        asking.field_answers = {std::vector<std::string>{factor}};
        type_line("Zoom");
        key(Qt::Key_F, "F");
        EXPECT_EQ(asking.last_form.caption, "Scale Factor");
        EXPECT_EQ(current_command(ctx()), nullptr) << factor;
        EXPECT_TRUE(asking.texts("error").empty()) << factor;
        EXPECT_EQ(v.scale(), scale) << factor;
        EXPECT_EQ(v.origin_x, ox) << factor;
        EXPECT_EQ(v.origin_y, oy) << factor;
    }
    EXPECT_TRUE(shown("Error: Can't zoom to scale zero! "));
    EXPECT_TRUE(shown("Error: Can't zoom to that scale!"));
}

TEST_F(ViewWindow, ATypedCommandAfterAMenuClosedWithEscRunsAndOpensNoMenu) {
    window->activateWindow();
    QApplication::processEvents();
    // Keys go where the keyboard focus is, as a user's do.
    auto type = [](const std::string& s) {
        for (char ch : s) {
            QWidget* to = QApplication::focusWidget();
            ASSERT_NE(to, nullptr);
            const int k = ch == '\r' ? Qt::Key_Return : Qt::Key_A + (std::toupper(static_cast<unsigned char>(ch)) - 'A');
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(QChar(ch)));
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString(QChar(ch)));
            QApplication::sendEvent(to, &press);
            QApplication::sendEvent(to, &release);
            QApplication::processEvents();
        }
    };
    // The menu the keys went astray in: its mnemonics hit Explode.
    QMenu* symbol = window->findChild<QMenu*>("Symbol");
    ASSERT_NE(symbol, nullptr);
    window->menuBar()->setActiveAction(symbol->menuAction());
    QApplication::processEvents();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_EQ(popup, symbol);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popup, &esc);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    const double scale = program->draw_window.view().scale();
    type("zoomin\r");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";
    EXPECT_DOUBLE_EQ(program->draw_window.view().scale(), 2 * scale) << "the command ran";
}

}  // namespace
}  // namespace kes
