#pragma once
// The main window on screen: the status pane at the top, the tool-button panel at the
// left, the drawing area, the prompt pane at the bottom, the main menu, the hidden hot
// keys and the polyline popup. Every event goes straight to the MainController; the view
// mirrors what the controller's models say.
#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/qt/image_canvas.h"
#include "shell/main_controller.h"

class QAction;
class QMenu;
class QPushButton;

namespace kes {

class FormStopOffer;
class PromptPaneView;
class StatusPaneView;
class TKesButton;

// The drawing area: shows the persistent image the screen device draws into, so rubber
// bands drawn in XOR between repaints stay until drawn again.
class DrawingAreaView : public QWidget {
public:
    explicit DrawingAreaView(MainController& c, QWidget* parent = nullptr);
    ImageCanvas& canvas() { return canvas_; }
    // The next paint renders the drawing again.
    void mark_dirty();
    // Renders now when dirty (tests grab the window without an event loop turn). A long
    // picture lets the event loop turn now and then, and ends on Esc.
    void render_if_dirty();
    // True while a picture is drawn: nothing else may touch the drawing then.
    bool drawing_picture() const { return drawing_picture_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    MainController& c_;
    ImageCanvas canvas_;
    bool dirty_ = true;
    void render(bool watched);
    bool drawing_picture_ = false;
    bool render_posted_ = false;
    bool resize_waiting_ = false;  // the area changed size while a picture was drawn
};

class MainWindowView : public QMainWindow, public MainViewSink {
public:
    // Button pictures come from `glyph_folder`.
    MainWindowView(MainController& c, std::filesystem::path glyph_folder, QWidget* parent = nullptr);
    ~MainWindowView() override;

    MainController& controller() { return c_; }
    DrawingAreaView* drawing_area() const { return area_; }
    QWidget* icon_pane() const { return icon_pane_; }
    StatusPaneView* status_view() const { return status_; }
    PromptPaneView* prompt_view() const { return prompt_; }
    TKesButton* button(const std::string& name) const;
    QAction* action(const std::string& name) const;
    QMenu* poly_popup() const { return poly_popup_; }
    bool idle_running() const { return idle_.isActive(); }
    // Shown only while a macro runs.
    QPushButton* stop_button() const { return stop_button_; }

    // Shows the window maximised, already at the size of the screen's free area (without a
    // window manager a maximise alone leaves the first frame tiny), with the keyboard
    // focus on the drawing area so typed command names arrive.
    void show_full_size();

    // MainViewSink.
    void icon_set_shown() override;
    void buttons_changed() override;
    void menus_changed() override;
    void status_changed(bool forced) override;
    void repaint_drawing() override;
    void show_drawing_now() override;
    void cursor_busy() override;
    void cursor_normal() override;
    void close_requested() override;
    void popup_poly_menu(std::function<void()> on_hide) override;
    void idle_wanted() override;
    void macro_stop_shown(bool shown) override;
    void macro_stop_wanted() override;
    void show_about() override;
    bool cancel_requested() override;

    // A key as the form's key preview sees it; true when it was used.
    bool key(int qt_key, Qt::KeyboardModifiers mods, const QString& text);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build_menus();
    QAction* make_action(MenuItem& item, QWidget* owner);
    void sync_action(QAction* a, const MenuItem& item);
    void sync_menu(QMenu* menu, const MenuItem& item);
    void idle_tick();
    // Ends the running macro, once no box or picture is in the way.
    void stop_macro();
    // Long work asks this as it goes: Esc stops it, and the title shows how far it is.
    bool long_work_stop();

    MainController& c_;
    std::chrono::steady_clock::time_point next_work_check_{};
    std::filesystem::path glyph_folder_;
    StatusPaneView* status_ = nullptr;
    PromptPaneView* prompt_ = nullptr;
    QWidget* icon_pane_ = nullptr;
    DrawingAreaView* area_ = nullptr;
    QMenu* poly_popup_ = nullptr;
    std::vector<TKesButton*> buttons_;
    std::map<const MenuItem*, QAction*> actions_;
    std::map<const MenuItem*, QMenu*> menus_;
    QTimer idle_;
    QTimer stop_timer_;
    std::unique_ptr<FormStopOffer> form_stop_;
    QPushButton* stop_button_ = nullptr;
    std::function<void()> poly_hidden_;
    bool busy_ = false;
};

}  // namespace kes
