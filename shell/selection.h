#pragma once
// The selection sets: whole objects (any number, one, one group, one marker piece) and
// points (any number, one, one segment start, plaid points, a run of segments). Each
// picks by click, by window ("W") and, for objects, all at once ("A"), filters by the
// command's options, highlights in XOR and turns its items into an undo record.
#include <memory>

#include "model/outline_tools.h"
#include "shell/select.h"

namespace kes {

class BackupPoint;
class Reporter;

// The kind filters of a command's options, in their fixed order. A grouped object that
// fHideNoTwoPoly refuses is reported through `reporter` when one is given.
bool object_matches_options(const object* o, FuncOptions options, Reporter* reporter);
// The same in two halves, so that many points of one object share one answer: what the
// filters answer (and whether they refuse a grouped object), then that answer with the
// refusal reported.
struct ObjectAnswer {
    const object* obj = nullptr;
    bool matches = false;
    bool refused = false;
};
ObjectAnswer object_answer(const object* o, FuncOptions options);
bool answer_matches(const ObjectAnswer& answer, Reporter* reporter);

// The visible object nearest to the cursor within 100 pixels, a later one winning a tie,
// with the start of its nearest segment. "No objects defined" for an empty drawing.
Pick find_nearest_object(Drawing& drawing, Reporter& reporter, XY at);

class SelectObj : public SelectType {
public:
    SelectObj(ShellContext& ctx, Drawing& drawing, FuncOptions options);

    bool add(object* o, point* p, bool redraw, int mark, SelectExtra extra) override;
    bool add_if_absent(object* o, bool redraw) override;
    bool remove(object* o, point* p, bool redraw, int mark) override;
    bool toggle(object* o, point* p, bool redraw, int mark, SelectExtra extra, bool ignore_others) override;
    void delete_items(bool delete_set, int mode) override;
    std::unique_ptr<BackupType> make_backup(bool with_attached) override;
    void redraw() override;
    bool accepts(object* o, point* p) override;
    void pick_at(XY at) override;
    Pick find_nearest(XY at) override;
    void unselected_message() override;
    void selected_message() override;
    void prompt() override;
    void set_ui_mode() override;
    bool window_hit(object* o, point* p) override;
    bool preload(SelectType& source) override;

    // Toggles by the mark that keeps a one-object set's contents.
    bool toggle_object(object* o, bool redraw) { return toggle(o, nullptr, redraw, keep_mark(), {}, false); }

protected:
    // -2 for a one-object set (the object alone); 0 brings in the object's first group.
    virtual int keep_mark() const { return 0; }
    // True when the object holds an item of this set.
    bool holds(const object* o) const { return find_item(o) != nullptr; }
};

class SelectOneObj : public SelectObj {
public:
    using SelectObj::SelectObj;
    void pick_at(XY at) override;
    // The record of the first accepted item, with its whole first group.
    std::unique_ptr<BackupType> make_backup(bool with_attached) override;
    void set_ui_mode() override;

protected:
    int keep_mark() const override { return -2; }
};

class SelectOneGroup : public SelectOneObj {
public:
    using SelectOneObj::SelectOneObj;
    void prompt() override;

protected:
    int keep_mark() const override { return 0; }
};

class SelectOneMarkerPiece : public SelectOneGroup {
public:
    using SelectOneGroup::SelectOneGroup;
    void prompt() override;
};

class SelectPoint : public SelectType {
public:
    SelectPoint(ShellContext& ctx, Drawing& drawing, FuncOptions options);

    // Only points of this object are taken; this point never is.
    object* limit_object = nullptr;
    point* excluded_point = nullptr;

    bool add(object* o, point* p, bool redraw, int mark, SelectExtra extra) override;
    bool remove(object* o, point* p, bool redraw, int mark) override;
    bool toggle(object* o, point* p, bool redraw, int mark, SelectExtra extra, bool ignore_others) override;
    void clear(bool redraw) override;
    void delete_items(bool delete_points, int mode) override;
    std::unique_ptr<BackupType> make_backup(bool with_attached) override;
    bool is_point_selection() const override { return true; }
    void redraw() override;
    bool accepts(object* o, point* p) override;
    void pick_at(XY at) override;
    Pick find_nearest(XY at) override;
    void unselected_message() override;
    void selected_message() override;
    void prompt() override;
    void set_ui_mode() override;
    bool window_hit(object* o, point* p) override;
    bool preload(SelectType& source) override;

    // 0x10 keeps the marker colour of grading arrows; 0x20 highlights the segment.
    virtual int highlight_bits() const;
    virtual std::unique_ptr<BackupPoint> new_backup();
    virtual int point_index(const object* o, const point* p) const;

protected:
    // The item's point is still where it was taken from (compared by address).
    virtual bool point_alive(const Select& s) const;
    virtual int saved_active(const object* o, const point* p) const;
    // Points of objects with fewer than two points are refused (segment sets).
    bool needs_two_points = false;
    // While a walk over the items leaves the outlines unchanged: their point positions,
    // built once per outline, so that no item look-up walks its outline.
    struct Positions;
    class PositionsScope;
    Positions* positions_ = nullptr;
    // As cyclic_prev_point, through the positions when there are any.
    point* prev_point(const object* o, const point* p) const;
    // While many points of one object are offered in a row: the object's filter answer.
    const ObjectAnswer* held_answer_ = nullptr;

private:
    void draw_pick(object* o, point* p);
    void draw_highlight(object* o, point* p);
    void clear_pass_marks(object* o, point* p);
};

class SelectOnePoint : public SelectPoint {
public:
    using SelectPoint::SelectPoint;
    void pick_at(XY at) override;
    void prompt() override;
    void set_ui_mode() override;
};

class SelectOneSegment : public SelectOnePoint {
public:
    SelectOneSegment(ShellContext& ctx, Drawing& drawing, FuncOptions options);
    // The nearest object's nearest segment, by its start point.
    Pick find_nearest(XY at) override;
    int highlight_bits() const override;
    // With the corner of every picked arc start.
    std::unique_ptr<BackupType> make_backup(bool with_attached) override;
    void unselected_message() override;
    void selected_message() override;
    void prompt() override;
};

class SelectOnePlaid : public SelectOnePoint {
public:
    using SelectOnePoint::SelectOnePoint;
    // An object of a set a macro queued stands for its plaid points.
    bool preload(SelectType& source) override;
    Pick find_nearest(XY at) override;
    std::unique_ptr<BackupPoint> new_backup() override;
    int point_index(const object* o, const point* p) const override;
    bool is_point_selection() const override { return false; }
    // Deletes the picked plaid points of the mode, whatever the first argument.
    void delete_items(bool delete_points, int mode) override;
    void clear(bool redraw) override;

protected:
    bool point_alive(const Select& s) const override;
    int saved_active(const object* o, const point* p) const override;

private:
    bool window_uses_plaid_points() const override { return true; }
};

class SelectPlaid : public SelectOnePlaid {
public:
    using SelectOnePlaid::SelectOnePlaid;
    void pick_at(XY at) override { SelectPoint::pick_at(at); }
    void prompt() override;
    void set_ui_mode() override;
};

// A run of edges of one outline, from a start point to an end point, picked through two
// one-point selectors; the set holds the first point of each edge of the run.
class SelectSegment : public SelectOneSegment {
public:
    SelectSegment(ShellContext& ctx, Drawing& drawing, FuncOptions options);
    ~SelectSegment() override;

    std::unique_ptr<SelectOnePoint> start_selector;
    std::unique_ptr<SelectOnePoint> end_selector;
    bool picking_start = true;
    point* first_start = nullptr;
    point* start = nullptr;
    point* end = nullptr;
    object* segment_object = nullptr;
    bool forward_crosses_open = false;
    bool backward_crosses_open = false;
    bool backward = false;  // the walk: cyclic_prev_point instead of cyclic_next_point
    bool continued = false;
    bool first_time = true;
    bool continue_after = false;

    void input_step() override;
    void end_selection() override;
    void set_ui_mode() override;
    void prompt() override;

    virtual bool continues() const { return false; }
    // "Is this the right segment"
    virtual bool confirm();
    virtual std::int32_t extra_value() const { return 0; }

    // Goes on from a given point of an outline in the given walk direction, without
    // asking: only the end is picked.
    void continue_from(object* obj, point* from, bool walk_backward);
    // A set a macro queued names the run by its first point (its start, unless the run
    // goes on from one) and its last (its end); the walk goes backward when its second
    // point is the start's previous one. The run is taken without asking.
    bool preload(SelectType& source) override;

private:
    void feed(SelectOnePoint& selector);
    point* step(point* p) const;
    // The outline's positions while a run is walked (a backward step would walk the chain).
    const OutlineIndex* walk_index_ = nullptr;
    void take_run(point* e);
};

// A new set of the kind, or null for fNone and unknown kinds.
std::unique_ptr<SelectType> make_selection(ShellContext& ctx, Drawing& drawing, FuncSelEnum kind, FuncOptions options);
// The objects of the set's items of the mode, in a new object set without filters; a
// grouped object brings in every member of its first group.
std::unique_ptr<SelectObj> objects_of_selection(ShellContext& ctx, Drawing& drawing, SelectType& selection, int mode);

}  // namespace kes
