#pragma once
// The status pane at the top of the main window: up to eight boxes that show the drawing
// mode, the current colour, fill pattern, line type and layer, the cursor, the command
// and the tablet mode. Clicking a box changes what it shows. The boxes describe their
// paint; the pane's view draws it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace kes {

class ShellContext;

// What the boxes show and what their clicks do; the draw window and the dialogs of the
// attribute commands fill it in. The defaults show an empty drawing and do nothing.
class StatusSource {
public:
    virtual ~StatusSource() = default;
    virtual bool marker_mode() const { return false; }
    virtual int current_colour() const { return 0; }
    virtual int current_pattern() const { return 0; }
    virtual int current_line() const { return 0; }
    virtual std::string layer_name() const { return {}; }
    virtual int layer_colour() const { return 0; }
    virtual ColorRef palette(int index) const {
        (void)index;
        return make_colorref(255, 255, 255);
    }
    virtual bool metric_units() const { return false; }
    virtual bool tablet_relative() const { return false; }

    virtual void toggle_marker_mode() {}
    virtual void pick_colour() {}
    virtual void choose_pattern() {}
    virtual void choose_line() {}
    virtual void show_layers() {}
    virtual void choose_units() {}
    virtual void restart_repeatable() {}
    virtual void toggle_digitizer() {}
};

// A source that answers as another one does; a wrapper overrides only what it changes.
class ForwardingStatusSource : public StatusSource {
public:
    explicit ForwardingStatusSource(StatusSource& base) : base_(base) {}
    bool marker_mode() const override { return base_.marker_mode(); }
    int current_colour() const override { return base_.current_colour(); }
    int current_pattern() const override { return base_.current_pattern(); }
    int current_line() const override { return base_.current_line(); }
    std::string layer_name() const override { return base_.layer_name(); }
    int layer_colour() const override { return base_.layer_colour(); }
    ColorRef palette(int index) const override { return base_.palette(index); }
    bool metric_units() const override { return base_.metric_units(); }
    bool tablet_relative() const override { return base_.tablet_relative(); }

    void toggle_marker_mode() override { base_.toggle_marker_mode(); }
    void pick_colour() override { base_.pick_colour(); }
    void choose_pattern() override { base_.choose_pattern(); }
    void choose_line() override { base_.choose_line(); }
    void show_layers() override { base_.show_layers(); }
    void choose_units() override { base_.choose_units(); }
    void restart_repeatable() override { base_.restart_repeatable(); }
    void toggle_digitizer() override { base_.toggle_digitizer(); }

protected:
    StatusSource& base_;
};

inline constexpr ColorRef kStatusGreen = make_colorref(0, 255, 0);
inline constexpr ColorRef kStatusMagenta = make_colorref(255, 0, 255);
inline constexpr ColorRef kStatusGray = make_colorref(128, 128, 128);
inline constexpr ColorRef kMainWindowColour = make_colorref(0, 0, 0);

struct BoxRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    bool operator==(const BoxRect&) const = default;
};

// One box's picture: a fill, then an optional inner swatch, line or image, the text
// centred at the top, and a gray frame.
struct BoxPaint {
    BoxRect rect;
    ColorRef fill = kMainWindowColour;
    BrushStyle brush = BrushStyle::solid;
    std::optional<Brush> swatch;  // over the whole box, on top of the fill
    struct Line {
        int y = 0;
        int from_x = 0, to_x = 0;  // drawn from right to left
        Pen pen;
    };
    std::optional<Line> line;
    int image = -1;  // image of the tablet image list, at the middle, one pixel down
    std::string text;
    ColorRef text_colour = kStatusGreen;
    bool frame = true;
};

class StatusBoxType {
public:
    StatusBoxType(ShellContext& ctx, StatusSource& source) : ctx_(ctx), source_(source) {}
    virtual ~StatusBoxType() = default;

    virtual ColorRef text_colour() const { return kStatusGreen; }
    virtual ColorRef back_colour() const { return 0; }
    virtual BrushStyle brush_style() const { return BrushStyle::solid; }
    virtual std::string text() const { return {}; }
    virtual int weight() const { return 10; }
    // Stores what it shows as the last paint.
    virtual BoxPaint paint();
    virtual void click() {}
    virtual std::string hint() const { return {}; }
    // Everything the box shows, so that a change of a shown value repaints it even when
    // its text stays the same.
    virtual std::string shown_key() const;

    std::string last_text;
    ColorRef last_text_colour = 0;
    std::string last_key;
    BoxRect rect;
    bool hover = false;

protected:
    BoxPaint common_paint();
    void remember();
    // The colour box's colour: the current colour, or the current layer's for 0.
    ColorRef box_colour() const;
    ShellContext& ctx_;
    StatusSource& source_;
};

class ModeBox : public StatusBoxType {
public:
    using StatusBoxType::StatusBoxType;
    std::string text() const override;
    void click() override;
    std::string hint() const override { return "Marker Mode"; }
};

class ColorBox : public StatusBoxType {
public:
    using StatusBoxType::StatusBoxType;
    BoxPaint paint() override;
    void click() override;
    std::string hint() const override { return "Color"; }
    std::string shown_key() const override;
};

class PatternBox : public StatusBoxType {
public:
    using StatusBoxType::StatusBoxType;
    BoxPaint paint() override;
    void click() override;
    std::string hint() const override { return "Pattern"; }
    std::string shown_key() const override;
};

class LineBox : public StatusBoxType {
public:
    using StatusBoxType::StatusBoxType;
    BoxPaint paint() override;
    void click() override;
    std::string hint() const override { return "Line"; }
    std::string shown_key() const override;
};

class LayerBox : public StatusBoxType {
public:
    using StatusBoxType::StatusBoxType;
    ColorRef text_colour() const override;
    std::string text() const override;
    void click() override;
    std::string hint() const override { return "Layer"; }
};

class MouseBox : public StatusBoxType {
public:
    using StatusBoxType::StatusBoxType;
    std::string text() const override;
    void click() override;
    std::string hint() const override { return "Mouse Cords (Units)"; }
};

class CommandBox : public StatusBoxType {
public:
    using StatusBoxType::StatusBoxType;
    ColorRef text_colour() const override;
    std::string text() const override;
    void click() override;
    std::string hint() const override { return "Command"; }
};

class DigitBox : public StatusBoxType {
public:
    using StatusBoxType::StatusBoxType;
    std::string text() const override;
    BoxPaint paint() override;
    void click() override;
    std::string hint() const override { return "Toggle Digitizer"; }
};

// The pen style number of a line type (0 solid to 4 dash-dot-dot); others draw solid.
PenStyle line_box_pen_style(int line_type);
// The hatch of a fill pattern number; 0 and unknown numbers are clear.
BrushStyle pattern_box_brush(int pattern);

class StatusPane {
public:
    StatusPane(ShellContext& ctx, StatusSource& source) : ctx_(ctx), source_(source) {}

    // The boxes in display order; the tablet box only with a tablet.
    void create_boxes(bool tablet_present);
    // Splits the width by the boxes' weights.
    void layout(int width, int height);
    // The pictures of the boxes that need repainting: all when forced, else those whose
    // shown content changed since their last paint.
    std::vector<BoxPaint> update(bool forced);
    // Every box's picture (a whole repaint of the pane).
    std::vector<BoxPaint> paint_all();
    // The hint of the box under the mouse, empty when none.
    std::string mouse_move(int x);
    void click();

    const std::vector<std::unique_ptr<StatusBoxType>>& boxes() const { return boxes_; }

private:
    ShellContext& ctx_;
    StatusSource& source_;
    std::vector<std::unique_ptr<StatusBoxType>> boxes_;
};

}  // namespace kes
