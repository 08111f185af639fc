#pragma once
// The main window's hooks and status source filled from the draw window: its screen
// device, view and snap operations, repaint and marker mode. Handlers of higher libraries
// (the polyline options, the arrow display, saving) are provided through `provide`.
#include <functional>
#include <map>

#include "shell/main_controller.h"
#include "shell/win_tab.h"

namespace kes {

class MyDrawWindow;
class StrokeFontTable;

class DrawWindowHooks : public MainWindowHooks {
public:
    DrawWindowHooks(MyDrawWindow& w, StrokeFontTable* fonts = nullptr);

    // A handler of another library; replaces the draw window's own for that action.
    void provide(MainAction a, std::function<void()> fn) { extra_[a] = std::move(fn); }
    std::function<bool()> saver;  // writes the drawing under its name
    std::function<void()> print_area_painter;  // the print-area frame, in XOR

    bool has_action(MainAction a) const override;
    void run_action(MainAction a) override;
    XY to_world(int px, int py) const override;
    PixelPoint to_device(XY world) const override;
    bool marker_mode() const override;
    bool snap_click() override;
    void bind_canvas(Canvas* canvas, int width, int height) override;
    void paint_drawing(bool print_area_frame, bool marker_area_frame) override;
    void set_paint_stop(std::function<bool()> stop) override;
    void draw_tablet_cross(XY world) override;
    // The tablet component, when app/ made one.
    TWinTab* tablet = nullptr;
    void open_tablet() override {
        if (tablet) tablet->OpenDigitizer();
    }
    bool tablet_present() const override { return tablet && tablet->Present(); }
    bool tablet_relative() const override { return tablet && tablet->RelativeMode(); }
    bool save_drawing() override { return saver && saver(); }
    void free_drawing() override;

private:
    MyDrawWindow& w_;
    StrokeFontTable* fonts_;
    std::map<MainAction, std::function<void()>> extra_;
};

// What the status boxes show of the draw window.
class DrawWindowStatus : public StatusSource {
public:
    explicit DrawWindowStatus(MyDrawWindow& w) : w_(w) {}
    bool marker_mode() const override;
    int current_colour() const override;
    int current_pattern() const override;
    int current_line() const override;
    std::string layer_name() const override;
    int layer_colour() const override;
    ColorRef palette(int index) const override;
    bool metric_units() const override;
    void toggle_marker_mode() override;
    void choose_units() override {
        if (units_chooser) units_chooser();
    }

    // The units box's action, from the command library.
    std::function<void()> units_chooser;

private:
    MyDrawWindow& w_;
};

}  // namespace kes
