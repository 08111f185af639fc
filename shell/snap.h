#pragma once
// Snap modes: every cursor position that reaches a command first passes through the
// current mode, which may replace it by a nearby grid point, vertex, nearest outline
// point, ortho alignment with the last input point, midpoint, intersection, offset corner
// or a point at a measured distance along an outline. The mode draws its own XOR marker.
#include <memory>
#include <optional>
#include <string_view>

#include "model/geometry.h"

namespace kes {

class MyDrawWindow;
class ShellContext;
struct SnapDistances;
class object;
struct point;

// Picker order.
enum class SnapKind : int { off, grid, end, nearest, ortho, midpoint, intersection, offset, measured };

// The name the prompt line gives a mode ("None" for off).
std::string_view snap_display_name(SnapKind kind);

inline constexpr int kSnapTolerancePixels = 50;
inline constexpr int kSnapMarkerHalfSize = 5;

class SnapType {
public:
    explicit SnapType(MyDrawWindow& window) : window_(window) {}
    virtual ~SnapType() = default;
    SnapType(const SnapType&) = delete;
    SnapType& operator=(const SnapType&) = delete;

    virtual std::string_view display_name() const { return snap_display_name(SnapKind::off); }
    // 0 when the click was used up by the mode.
    virtual int click_hook() { return 1; }
    virtual int marker_colour() const;
    virtual bool within_tolerance(XY p, XY q) const;
    // The candidate for the cursor p in q; false when there is none.
    virtual bool compute(XY p, XY& q);
    virtual bool is_active() const { return true; }

    // q := the snapped point of p; 1 when a candidate within the tolerance was found,
    // else 0 with q = p.
    int snap_point(XY p, XY& q);
    double tolerance() const { return tolerance_; }

    // The marker at the snapped cursor's pixel. hide erases a shown marker; redraw draws
    // it again after a repaint and keeps it shown; forget drops it without drawing (after
    // the picture was cleared).
    void show_marker();
    void hide_marker();
    void redraw_marker();
    // After a repaint of the whole picture (the view may have zoomed or panned): a shown
    // marker is drawn where the snapped cursor point now lies.
    void redraw_marker_at_cursor();
    void forget_marker() { marker_shown_ = false; }
    bool marker_shown() const { return marker_shown_; }
    int marker_x() const { return marker_x_; }
    int marker_y() const { return marker_y_; }

    int dialog_accepted = 0;  // the distance dialog's answer (offset and measured distance)

protected:
    MyDrawWindow& window_;
    // 50 pixels in inches on the screen device.
    double compute_tolerance() const;

private:
    void draw_snap_marker();

    int marker_colour_ = 14;
    int marker_x_ = 0;
    int marker_y_ = 0;
    bool marker_shown_ = false;
    double tolerance_ = 0.0;
};

class SnapTypeOff : public SnapType {
public:
    using SnapType::SnapType;
    bool compute(XY p, XY& q) override;
    bool is_active() const override { return false; }
};

class SnapTypeGrid : public SnapType {
public:
    using SnapType::SnapType;
    std::string_view display_name() const override { return snap_display_name(SnapKind::grid); }
    bool compute(XY p, XY& q) override;
};

class SnapTypeOrtho : public SnapType {
public:
    using SnapType::SnapType;
    std::string_view display_name() const override { return snap_display_name(SnapKind::ortho); }
    bool within_tolerance(XY p, XY q) const override;
    bool compute(XY p, XY& q) override;
};

// The nearest snappable vertex; base of the intersection and measured-distance modes.
class SnapTypeEnd : public SnapType {
public:
    using SnapType::SnapType;
    std::string_view display_name() const override { return snap_display_name(SnapKind::end); }
    bool compute(XY p, XY& q) override;

    // The vertex search itself: false when no candidate object has one.
    bool nearest_vertex(XY p, XY& q, char& kind);
    double best_distance = 0.0;
    object* best_object = nullptr;
};

class SnapTypeNearest : public SnapType {
public:
    using SnapType::SnapType;
    std::string_view display_name() const override { return snap_display_name(SnapKind::nearest); }
    bool compute(XY p, XY& q) override;
};

class SnapTypeMidPoint : public SnapType {
public:
    using SnapType::SnapType;
    std::string_view display_name() const override { return snap_display_name(SnapKind::midpoint); }
    bool compute(XY p, XY& q) override;
};

class SnapTypeInter : public SnapTypeEnd {
public:
    using SnapTypeEnd::SnapTypeEnd;
    std::string_view display_name() const override { return snap_display_name(SnapKind::intersection); }
    bool compute(XY p, XY& q) override;
};

class SnapTypeOffset : public SnapType {
public:
    using SnapType::SnapType;
    std::string_view display_name() const override { return snap_display_name(SnapKind::offset); }
    bool compute(XY p, XY& q) override;
    // Asks for the two distances; dialog_accepted tells the answer.
    void ask_distances();
};

class SnapTypeMeasuredDist : public SnapTypeEnd {
public:
    using SnapTypeEnd::SnapTypeEnd;
    std::string_view display_name() const override { return snap_display_name(SnapKind::measured); }
    int click_hook() override;
    int marker_colour() const override;
    bool compute(XY p, XY& q) override;
    // Asks for the distance; dialog_accepted tells the answer.
    void ask_distance();

    bool has_reference() const { return reference_state_ == 1; }
    XY reference() const { return reference_; }

private:
    bool walk(const object* obj, const point* from, double distance, bool forward, XY& q) const;

    XY reference_;
    const object* reference_object_ = nullptr;
    int reference_state_ = 0;
};

// A new mode of the kind, with what its making asks for: the grid mode switches the grid
// on, the offset and measured-distance modes ask for their distances.
std::unique_ptr<SnapType> make_snap_mode(MyDrawWindow& window, SnapKind kind);

// Setters of the menus, buttons and hot keys; each appends its prompt text.
int set_snap_off(MyDrawWindow& w);  // 12
int set_snap_grid(MyDrawWindow& w);
int set_snap_ortho(MyDrawWindow& w);
int set_snap_end(MyDrawWindow& w);
int set_snap_midpoint(MyDrawWindow& w);
int set_snap_nearest(MyDrawWindow& w);
int set_snap_intersection(MyDrawWindow& w);
// Installs the mode only when its dialog was accepted: 12, else 1.
int set_snap_measured(MyDrawWindow& w);
// Installs the mode whatever its dialog answered: 12.
int set_snap_offset(MyDrawWindow& w);

// The "SNAP" list alone: the chosen kind, nullopt when nothing was chosen.
std::optional<SnapKind> pick_snap_kind(ShellContext& ctx, SnapKind in_force);
// The distance dialogs of the offset and measured-distance modes: the distances are
// shown in the display unit `units` and stored back in inches; true when answered.
bool ask_offset_distances(ShellContext& ctx, int units, SnapDistances& d);
bool ask_measured_distance(ShellContext& ctx, int units, SnapDistances& d);

// The "SNAP" list: 12 with the chosen mode installed, 1 when nothing was chosen.
int choose_snap_mode(MyDrawWindow& w);
// The picker with its prompt text.
int snap_mode_command(MyDrawWindow& w);

}  // namespace kes
