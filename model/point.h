#pragma once
// Points of an outline, their notches and their grading arrows.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/geometry.h"
#include "model/lists.h"
#include "model/names.h"
#include "model/node_pool.h"

namespace kes {

class Reporter;
class object;
class PickListChooser;

inline constexpr int kSizeCount = 24;  // sizes 0 to 23, also the layers

// Point kinds.
enum : char {
    kPointVertex = 'L',
    kPointArcStart = 'X',
    kPointCorner = 'C',
    kPointOpen = 'O',
    kPointInsert = 'I',
};

// Notch types.
enum : int {
    kNotchNone = 0,
    kNotchSingle = 1,
    kNotchDouble = 2,
    kNotchTab = 3,
    kNotchWideTab = 4,
    kNotchButtonhole = 5,
};

// One break of a grading arrow: the step that holds from this size on.
struct ArrowDataType {
    int size = 0;
    double dx = 0.0;
    double dy = 0.0;
    // Arrows and their breaks come from the pools, as the points that hold them.
    static void* operator new(std::size_t bytes) { return allocate_node(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { free_node(p, bytes); }
};

class arrow_point : public NameType, public PooledNode {
public:
    arrow_point() = default;
    arrow_point(const arrow_point&) = delete;
    arrow_point& operator=(const arrow_point&) = delete;
    ~arrow_point();

    // The entries in the order they were added.
    const TISDoubleListImp<ArrowDataType, PooledNodes>& entries() const { return entries_; }

    // The step in effect at a size (-1 means 0): the break with the largest size not above
    // it, the one added last among equal sizes; 0.0 when there is none.
    double get_dx(int size) const;
    double get_dy(int size) const;
    const ArrowDataType* lookup(int size) const;
    // The entry of exactly this size (the one the lookup reads), or null.
    ArrowDataType* entry_of(int size) const;

    void set(int size, double dx, double dy);
    void set_size_if_valid(double dx, double dy, int size);
    // One component; a new entry takes the other component from the lookup.
    double set_dx(double value, int size);
    double set_dy(double value, int size);
    void remove_size(int size);
    bool is_break(int size) const;
    void clear_entries();
    // Name and every entry in order.
    void copy_from(const arrow_point& other);

private:
    TISDoubleListImp<ArrowDataType, PooledNodes> entries_;
};

// As the object stamps, for points: 48 bits, never 0, and never the same twice in any
// session.
std::uint64_t next_point_stamp();

class static_point : public NameType, public DrawFlags, public PooledNode {
public:
    static_point() {
        const std::uint64_t s = next_point_stamp();
        stamp_high_ = static_cast<std::uint16_t>(s >> 32);
        stamp_low_ = static_cast<std::uint32_t>(s);
    }
    std::uint64_t stamp() const { return std::uint64_t{stamp_high_} << 32 | stamp_low_; }
    double get_x() const { return x_; }
    double get_y() const { return y_; }
    double set_x(double v) { return x_ = v; }
    double set_y(double v) { return y_ = v; }
    void set_xy(double x, double y) {
        x_ = x;
        y_ = y;
    }
    char kind() const { return kind_; }
    void set_kind(char k) { kind_ = k; }

    // A corner never carries a notch.
    int get_notch() const { return kind_ == kPointCorner ? 0 : notch_; }
    void set_notch(int type) {
        if (kind_ != kPointCorner) notch_ = static_cast<std::uint8_t>(type);
    }
    int notch_direction() const { return notch_direction_; }
    void set_notch_direction(int d) { notch_direction_ = d; }

    void set_no_snap() { set(kFlagNoSnap); }
    void clear_no_snap() { clear(kFlagNoSnap); }
    bool snappable() const { return test(kFlagNoSnap) == 0; }

    arrow_point* arrow() const { return arrow_.get(); }
    // Replaces the arrow by a new one with this name and size-0 step.
    int new_arrow(double dx, double dy, std::string_view name, Reporter& reporter);
    int copy_arrow(const arrow_point& arrow);
    void remove_arrow() { arrow_.reset(); }

private:
    // In two, to fill the gap the layout leaves in front of x_.
    std::uint16_t stamp_high_;
    std::uint32_t stamp_low_;
    double x_ = 0.0;
    double y_ = 0.0;
    std::unique_ptr<arrow_point> arrow_;
    char kind_ = 0;
    std::uint8_t notch_ = 0;
    int notch_direction_ = 0;
};

// A node of an object's point chain; the chain owns its nodes.
struct point : PooledNode {
    std::unique_ptr<static_point> data = std::make_unique<static_point>();
    point* next = nullptr;

    double x() const { return data->get_x(); }
    double y() const { return data->get_y(); }
    XY xy() const { return {data->get_x(), data->get_y()}; }
    char kind() const { return data->kind(); }
    arrow_point* arrow() const { return data->arrow(); }

    // Position and kind, then the attributes.
    int copy_from(const point& other);
    // Notch, notch direction, name and (when the other has one) its arrow.
    int copy_attributes(const point& other);
    // Steps of the size so that the graded point lands on (x, y); needs an arrow.
    void set_arrow_target(double x, double y, int size);
};

inline double point_x(const point* p) { return p->x(); }

// The point is the one that had this stamp when a set or record took it (0: not known).
// Only for a point known to be live: one found in a chain or a list.
inline bool still_the_point(const point* p, std::uint64_t stamp) { return stamp == 0 || p->data->stamp() == stamp; }
inline double point_y(const point* p) { return p->y(); }

// Chain primitives; each keeps the object's first and last point right.
point* new_point();
void free_point(point* p);
point* insert_point_after(object* obj, point* after);
point* add_point(object* obj, double x, double y, char kind, point* after = nullptr);
void insert_point_before(object* obj, point* p, point* before);
void unlink_point(object* obj, point* p);
// The same without a walk of the chain, for a caller that knows the point in front (null:
// the first place). The node goes behind `prev`; or leaves from behind it, its next link
// cleared.
void link_point_after(object* obj, point* prev, point* p);
void unlink_point_after(object* obj, point* prev, point* p);
void delete_point(object* obj, point* p);
// The number of points; 0 at 999 points or more and for null.
int point_count(const object* obj);
// Every point of this object at a position of the other's takes that point's attributes.
int copy_point_attributes(object* obj, const object* other);
int arrow_count(const object* obj);

// Notches: direction from the orientation, then choice 1-5 a type, 6 none.
void set_notch(object* obj, point* p, int choice);
// The same with the direction found once for many notches of one outline.
void set_notch(point* p, int choice, int direction);
int notch_direction_of(const object* obj);
void fix_notch_directions(object* obj);
// "Notch Type" pick list; 1-based choice (6 "None"), 0 when cancelled. It opens on the
// notch of `in_force`, or on its first entry for a point that has none yet (null).
int choose_notch_type(PickListChooser& chooser, const point* in_force);

// Step of P for the size that keeps it in place between the graded points A and B.
XY grade_between_points(const point* p, const point* a, const point* b, int size);
void offset_by_grading(point* p, const point* a, const point* b, int size);
// Gives P an arrow that follows A and B; 0 with a prompt line for bad input.
int make_arrow_between(Reporter& reporter, const point* a, const point* b, point* p, const object* obj);

}  // namespace kes
