#pragma once
// Drawing objects: the node, its typed data and the drawing's object list.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/lists.h"
#include "model/names.h"
#include "model/node_pool.h"

namespace kes {

class Drawing;
class block;
class object;
struct point;
struct PointList;
struct GroupListType;

// An object's groups, the innermost first. The list and its nodes come from the pools: a
// macro can group the same objects without end.
struct ObjectGroups : TIDoubleListImp<GroupListType, PooledNodes>, PooledNode {};
// An object's plaid entries, whose nodes come from the pools for the same reason.
using PlaidList = TIDoubleListImp<PointList, PooledNodes>;

// Counts every change to a point chain, a plaid list or the drawing's object list, on any
// thread: an index of which object holds which point is right while the count stays.
inline std::atomic<std::uint64_t> chain_change_count{0};
inline void chains_changed() { chain_change_count.fetch_add(1, std::memory_order_relaxed); }
inline std::uint64_t chain_changes() { return chain_change_count.load(std::memory_order_relaxed); }

// Object kinds (a text answers 'T' through its own operation).
enum : char {
    kKindOutline = 'P',
    kKindInsert = 'I',
    kKindDimension = 'D',
    kKindText = 'T',
};
// Class letters.
enum : char {
    kClassOutline = 'P',
    kClassText = 'T',
    kClassMarker = 'm',
};
// State bits.
enum : int {
    kStateTemporary = 0x2,
    kStateOffScreen = 0x8,
};

// The insertion record of a symbol insertion. While a file is read, a definition that
// is defined later in the file is held by its name until `fix_symbol_refs` resolves it.
struct instance_data {
    double scale_x = 1.0;
    double scale_y = 1.0;
    double rotation = 0.0;  // radians
    block* definition = nullptr;
    std::string pending_name;
    // From the pools, as the objects that hold them.
    static void* operator new(std::size_t size) { return allocate_node(size); }
    static void operator delete(void* p, std::size_t size) noexcept { free_node(p, size); }
};

// An integer box in 1/200 inch, each bound truncated toward zero.
struct IntBox {
    int max_y = 0;
    int min_y = 0;
    int max_x = 0;
    int min_x = 0;
};
// Inches to box units, truncated toward zero (clamped to the int range).
int to_box_units(double inches);

class generic_object : public NameType, public DrawFlags, public PooledNode {
public:
    // Takes colour, fill pattern, line type and layer from the drawing's current defaults.
    explicit generic_object(Drawing& drawing);
    generic_object(const generic_object&) = delete;
    generic_object& operator=(const generic_object&) = delete;
    // Frees the points, plaid entries, insertion record and name.
    virtual ~generic_object();

    // Whoever takes the list to change it changes what holds its points.
    virtual PlaidList& plaid_list() {
        chains_changed();
        return plaid_;
    }
    virtual point* current_plaid() const { return current_plaid_; }
    // The current plaid point becomes the given one when an entry holds it, else none.
    virtual bool set_current_plaid(point* p);
    virtual char kind() const { return kind_; }
    virtual std::string_view text() const { return {}; }
    virtual double angle() const { return 0.0; }
    virtual double height() const { return 0.0; }
    virtual double height2() const { return 0.0; }
    virtual std::string_view font() const { return {}; }
    virtual void set_text(std::string_view) {}
    virtual double set_angle(double) { return 0.0; }
    virtual double set_height(double) { return 0.0; }
    virtual double set_size2(double) { return 0.0; }
    virtual void set_font(std::string_view) {}
    virtual int class_value() const { return 1; }
    virtual void set_class_value(int) {}
    virtual char class_letter() const { return kClassOutline; }
    virtual int copy_class_data(const generic_object&) { return 1; }

    Drawing& drawing() const { return *drawing_; }
    // The stored kind (a text's record keeps 'P' here while it answers 'T').
    char kind_field() const { return kind_; }
    void set_kind(char k) { kind_ = k; }

    point* first_point() const { return first_point_; }
    point* last_point() const { return last_point_; }
    // Only the chain primitives relink; the chain owns its nodes.
    void set_chain(point* first, point* last) {
        chains_changed();
        first_point_ = first;
        last_point_ = last;
    }
    const PlaidList& plaid_entries() const { return plaid_; }
    void mark_active_plaid(const point* p);
    point* active_plaid() const;

    object* link() const { return link_; }
    void set_link_field(object* o) { link_ = o; }
    ObjectGroups* groups() const { return groups_.get(); }
    std::unique_ptr<ObjectGroups>& group_list_slot() { return groups_; }

    instance_data* insertion() const { return insertion_.get(); }
    void set_insertion(std::unique_ptr<instance_data> rec) { insertion_ = std::move(rec); }

    int colour() const { return colour_; }
    void set_colour(int c) { colour_ = c; }
    int fill_pattern() const { return fill_pattern_; }
    void set_fill_pattern(int f) { fill_pattern_ = f; }
    int layer() const { return layer_; }
    void set_layer(int l) { layer_ = l; }
    int line_type() const { return line_type_; }
    void set_line_type(int t) { line_type_ = t; }
    int state() const { return state_; }
    void set_state(int s) { state_ = s; }
    int dimension_type() const { return dimension_type_; }
    void set_dimension_type(int t) { dimension_type_ = t; }
    // The box as last computed (see object::box).
    const IntBox& stored_box() const { return box_; }
    void store_box(const IntBox& b) { box_ = b; }

    // Hands every owned part (points, plaid entries, groups, link, insertion) to `to`,
    // leaving this record empty; used when an object changes class in place.
    void move_parts_to(generic_object& to);
    // Frees the point chain.
    void free_points();
    void free_plaid_entries();

private:
    Drawing* drawing_;
    char kind_ = kKindOutline;
    point* first_point_ = nullptr;
    point* last_point_ = nullptr;
    PlaidList plaid_;
    point* current_plaid_ = nullptr;
    object* link_ = nullptr;
    std::unique_ptr<ObjectGroups> groups_;
    std::unique_ptr<instance_data> insertion_;
    int colour_ = 0;
    int fill_pattern_ = 0;
    int layer_ = 0;
    int line_type_ = 0;
    int state_ = 0;
    int dimension_type_ = 0;
    IntBox box_;
};

class TextObject : public generic_object {
public:
    explicit TextObject(Drawing& drawing);

    char kind() const override { return kKindText; }
    std::string_view text() const override { return text_.str(); }
    double angle() const override { return angle_; }
    double height() const override { return height_; }
    double height2() const override { return height_; }
    std::string_view font() const override { return font_.str(); }
    void set_text(std::string_view t) override { text_.assign(t); }
    double set_angle(double a) override;
    double set_height(double h) override { return height_ = h; }
    double set_size2(double v) override { return v; }
    void set_font(std::string_view f) override { font_.assign(f); }
    char class_letter() const override { return kClassText; }
    int copy_class_data(const generic_object& other) override;

private:
    ChargedText text_;
    double angle_ = 0.0;
    double height_ = 1.0;
    ChargedText font_;
};

class MarkerType : public generic_object {
public:
    explicit MarkerType(Drawing& drawing) : generic_object(drawing) {}
    int class_value() const override { return bundle_; }
    void set_class_value(int v) override { bundle_ = v; }
    char class_letter() const override { return kClassMarker; }

private:
    int bundle_ = 1;
};

// A new number for every node made, never 0: what tells a node from a later one that the
// pool handed out at the same address.
std::uint64_t next_object_stamp();

// A node of the drawing's object list or of a symbol definition's list.
class object : public PooledNode {
public:
    explicit object(std::unique_ptr<generic_object> data) : data_(std::move(data)), stamp_(next_object_stamp()) {}
    object(const object&) = delete;
    object& operator=(const object&) = delete;
    // Clears the bias pair, leaves the drawing's list and every group, frees the data.
    ~object();

    char class_letter() const { return data_->class_letter(); }
    generic_object* data() const { return data_.get(); }
    generic_object* operator->() const { return data_.get(); }
    Drawing& drawing() const { return data_->drawing(); }
    object* next() const { return next_; }
    // Whether the node is in its drawing's object list.
    bool listed() const { return listed_; }
    std::uint64_t stamp() const { return stamp_; }

    point* first_point() const { return data_->first_point(); }
    point* last_point() const { return data_->last_point(); }
    char kind() const { return data_->kind(); }

    // Kind, colour, fill pattern, line type, layer, state, dimension type, class value
    // and name; never the partner, groups or plaid points.
    void copy_attributes(const object& other);
    // A deep copy into this node (its next link stays): attributes, plaid entries, points
    // with their attributes, the insertion record and the class data. The old points and
    // plaid entries of this node are freed first.
    int copy_from(const object& other);
    // Gives the node data of another class, keeping the node, its points, groups, plaid
    // entries and partner.
    int change_class(char letter);

    void set_temporary() { data_->set_state(data_->state() | kStateTemporary); }
    void clear_temporary() { data_->set_state(data_->state() & ~kStateTemporary); }
    bool is_not_temporary() const { return (data_->state() & kStateTemporary) == 0; }
    void set_off_screen() { data_->set_state(data_->state() | kStateOffScreen); }
    void set_on_screen() { data_->set_state(data_->state() & ~kStateOffScreen); }
    bool is_on_screen() const { return (data_->state() & kStateOffScreen) == 0; }
    void clear_state() { data_->set_state(0); }
    bool is_visible() const;

    // Bias partner. Links are kept in pairs: linking A to B also links B to A, and the
    // old partners of both are released.
    object* link() const { return data_->link(); }
    void set_link(object* partner);

    // Recomputes the whole box and returns it.
    IntBox box() const;
    int box_max_y() const { return box().max_y; }
    int box_min_y() const { return box().min_y; }
    int box_max_x() const { return box().max_x; }
    int box_min_x() const { return box().min_x; }

private:
    friend class block;
    friend class Drawing;
    friend object* append_new_object(Drawing&, char);
    friend void unlink_object(Drawing&, object*);
    friend void move_object_before(Drawing&, object*, object*);
    friend void link_object_node(Drawing&, object*, object*);
    friend void link_chain(Drawing&, object*, object*);
    friend void unlink_chain(Drawing&, object*);

    std::unique_ptr<generic_object> data_;
    object* next_ = nullptr;
    // In the drawing's list only: the node in front (null at the head) and the 1-based
    // place as last numbered.
    object* prev_ = nullptr;
    mutable int place_ = 0;
    bool listed_ = false;
    std::uint64_t stamp_;
};

inline bool is_on_screen(const object* o) { return o && o->is_on_screen(); }

// A new node of the class the letter names ('T' text, 'm' marker piece, else outline),
// linked nowhere; null with "Out of memory" when it cannot be made.
object* alloc_object(Drawing& drawing, char letter);
// alloc_object, then linked at the tail of the drawing's list.
object* append_new_object(Drawing& drawing, char letter);
// Destroys the node; 0 with a system error for null.
int destroy_object(Drawing& drawing, object* obj);
// Takes the node out of the drawing's list (its own next link is not changed).
void unlink_object(Drawing& drawing, object* obj);
// Moves the node in front of `before`, or to the tail when `before` is null or not listed.
void move_object_before(Drawing& drawing, object* obj, object* before);
bool in_object_list(const Drawing& drawing, const object* obj);

}  // namespace kes
