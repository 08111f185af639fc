/*
 * Builds and keeps the drawing's objects. An object holds its data in data_, a generic_object or a
 * class-specific subclass that owns the points, plaid entries, groups, partner link and insertion
 * record. change_class swaps that data for a new one while moving those parts over unchanged. The
 * drawing keeps listed objects both in a doubly linked chain and in the listed_nodes_ index, and
 * link_object_node, unlink_object and move_object_before keep the two in step. Place numbers stay
 * valid when a node is appended at the tail; any other change to the chain marks them stale.
 */
#include "model/object.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <new>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/groups.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"

namespace kes {

std::uint64_t next_object_stamp() {
    // Safe on any thread for the price of one locked add.
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough because only distinct values are needed, not an order against other
    // memory; the first stamp is 1.
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Box units are 1/200 inch, truncated toward zero: 1.2345 in gives 246.9 and so 246. NaN gives 0,
// and values beyond int are clamped to INT_MAX or INT_MIN.
int to_box_units(double inches) {
    double v = std::trunc(inches * 200.0);
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// ---- generic_object ----

generic_object::generic_object(Drawing& drawing)
    : drawing_(&drawing),
      colour_(drawing.current_colour),
      fill_pattern_(drawing.current_fill_pattern),
      layer_(drawing.state.current_layer),
      line_type_(drawing.current_line_type) {}

generic_object::~generic_object() {
    free_points();
    free_plaid_entries();
}

// Only a point that belongs to one of the plaid entries becomes current; a null or unknown point
// clears current_plaid_ and gives false.
bool generic_object::set_current_plaid(point* p) {
    for (PointList* e : plaid_)
        if (e->pt == p && p) {
            current_plaid_ = p;
            return true;
        }
    current_plaid_ = nullptr;
    return false;
}

// Marks only entries holding p, so a point not among them clears every mark.
void generic_object::mark_active_plaid(const point* p) {
    for (PointList* e : plaid_) e->active = (e->pt == p) ? 1 : 0;
}

// When several entries are marked, the last one in the list is returned; null when none is marked.
point* generic_object::active_plaid() const {
    point* found = nullptr;
    for (PointList* e : plaid_)
        if (e->active == 1) found = e->pt;
    return found;
}

// The target's own points and plaid entries are freed first so that nothing leaks. The source is
// left with no points, no current plaid and no partner.
void generic_object::move_parts_to(generic_object& to) {
    chains_changed();
    to.free_points();
    to.free_plaid_entries();
    to.first_point_ = first_point_;
    to.last_point_ = last_point_;
    first_point_ = last_point_ = nullptr;
    to.plaid_ = std::move(plaid_);
    to.current_plaid_ = current_plaid_;
    current_plaid_ = nullptr;
    to.link_ = link_;
    link_ = nullptr;
    to.groups_ = std::move(groups_);
    to.insertion_ = std::move(insertion_);
}

// The list is detached before the points are freed, so the object never refers to a freed point;
// chains_changed runs only if there were points.
void generic_object::free_points() {
    if (first_point_) chains_changed();
    point* p = first_point_;
    first_point_ = last_point_ = nullptr;
    while (p) {
        point* n = p->next;
        free_point(p);
        p = n;
    }
}

void generic_object::free_plaid_entries() {
    if (!plaid_.empty()) chains_changed();
    plaid_.clear_and_delete();
    current_plaid_ = nullptr;
}

// ---- TextObject ----

TextObject::TextObject(Drawing& drawing) : generic_object(drawing) { font_.assign(drawing.current_font); }

double TextObject::set_angle(double a) { return angle_ = normalize_angle(a); }

// Copying onto itself returns at once; 1 is the success value that object::copy_from passes on.
int TextObject::copy_class_data(const generic_object& other) {
    if (&other == this) return 1;
    text_.assign(other.text());
    font_.assign(other.font());
    angle_ = other.angle();
    height_ = other.height();
    return 1;
}

// ---- object ----

namespace {

// Text and marker letters get their own data types; any other letter gets plain generic_object
// data.
std::unique_ptr<generic_object> make_data(Drawing& d, char letter) {
    if (letter == kClassText) return std::make_unique<TextObject>(d);
    if (letter == kClassMarker) return std::make_unique<MarkerType>(d);
    return std::make_unique<generic_object>(d);
}

// Copies the plain attributes and the name only; points, flags, box and class data are left to the
// callers.
void copy_data_attributes(generic_object& to, const generic_object& from) {
    to.set_kind(from.kind_field());
    to.set_colour(from.colour());
    to.set_fill_pattern(from.fill_pattern());
    to.set_line_type(from.line_type());
    to.set_layer(from.layer());
    to.set_state(from.state());
    to.set_dimension_type(from.dimension_type());
    to.set_class_value(from.class_value());
    to.copy_name(from);
}

}  // namespace

object::~object() {
    // The partner's link is cleared only when it points back here, so a partner that has moved on
    // to another object keeps its link.
    if (object* partner = data_->link()) {
        if (partner->link() == this) partner->data_->set_link_field(nullptr);
        data_->set_link_field(nullptr);
    }
    unlink_object(drawing(), this);
    data_->free_points();
    while (data_->groups() && !data_->groups()->empty()) leave_group(this);
}

void object::copy_attributes(const object& other) {
    if (&other == this) return;
    copy_data_attributes(*data_, *other.data_);
}

// Plaid entries and points are rebuilt from coordinates, then their marks, scales and attributes
// are copied. If add_point gives null, 0 is returned with the points copied so far kept. The
// insertion record is copied deep, not shared.
int object::copy_from(const object& other) {
    if (&other == this) return 1;
    copy_attributes(other);
    generic_object& d = *data_;
    d.free_plaid_entries();
    for (const PointList* e : other.data_->plaid_entries()) {
        PointList* c = add_plaid_point(this, e->pt->x(), e->pt->y());
        c->active = e->active;
        c->scale_x = e->scale_x;
        c->scale_y = e->scale_y;
    }
    d.free_points();
    for (const point* p = other.first_point(); p; p = p->next) {
        point* q = add_point(this, p->x(), p->y(), p->kind());
        if (!q) return 0;
        q->copy_attributes(*p);
    }
    if (const instance_data* rec = other.data_->insertion())
        d.set_insertion(std::make_unique<instance_data>(*rec));
    else
        d.set_insertion(nullptr);
    return d.copy_class_data(*other.data_);
}

// The new data is built first, so on bad_alloc the object is untouched and 0 is returned. The old
// data is destroyed when data_ is replaced, after copy_class_data has read it.
int object::change_class(char letter) {
    std::unique_ptr<generic_object> nd;
    try {
        nd = make_data(drawing(), letter);
    } catch (const std::bad_alloc&) {
        out_of_memory(drawing().reporter);
        return 0;
    }
    copy_data_attributes(*nd, *data_);
    nd->set_flags(data_->flags());
    nd->store_box(data_->stored_box());
    // The points, plaid entries, groups and partner move over as they are, so every
    // reference to them stays valid.
    data_->move_parts_to(*nd);
    nd->copy_class_data(*data_);
    data_ = std::move(nd);
    return 1;
}

bool object::is_visible() const {
    const Drawing& d = drawing();
    // In marker mode, only markers and objects on layer -1 pass, and they still face the layer
    // check.
    if (d.marker_mode && class_letter() != kClassMarker && data_->layer() != -1) return false;
    return layer_is_on(d.state, data_->layer());
}

// Keeps links pairwise. If A and B are linked and C and D are linked, A.set_link(C) clears B's
// link and D's link, then points A and C at each other. Linking an object to itself means
// unlinking it.
void object::set_link(object* partner) {
    if (partner == this) partner = nullptr;
    if (object* old = data_->link(); old && old->link() == this) old->data_->set_link_field(nullptr);
    data_->set_link_field(partner);
    if (!partner) return;
    if (object* po = partner->link(); po && po != this && po->link() == partner) po->data_->set_link_field(nullptr);
    partner->data_->set_link_field(this);
}

IntBox object::box() const {
    char k = kind();
    // Only these kinds are measured; any other reports an error and returns the box last stored.
    if (k != kKindOutline && k != kKindDimension && k != kKindInsert && k != kKindText) {
        drawing().reporter.show_message("Bounds error:  what type?");
        return data_->stored_box();
    }
    IntBox b;  // an object without points gets an empty box at the origin
    Extents e;
    if (object_extents(this, e)) {
        b.max_y = to_box_units(e.max_y);
        b.min_y = to_box_units(e.min_y);
        b.max_x = to_box_units(e.max_x);
        b.min_x = to_box_units(e.min_x);
    }
    data_->store_box(b);
    return b;
}

// ---- the drawing's list ----

object* alloc_object(Drawing& drawing, char letter) {
    try {
        return new_chain_node<object>(make_data(drawing, letter));
    } catch (const std::bad_alloc&) {
        out_of_memory(drawing.reporter);
        return nullptr;
    }
}

// The chain's links alone; the drawing's index of listed nodes is left as it is.
void link_chain(Drawing& drawing, object* obj, object* before) {
    chains_changed();
    // Inserts in front of `before`, or at the tail when it is null. Appending numbers the node one
    // past the old tail (place 7 gives 8); an insert elsewhere marks every place stale.
    object* after = before ? before->prev_ : drawing.last_object;
    obj->prev_ = after;
    obj->next_ = before;
    if (after) after->next_ = obj;
    else drawing.first_object = obj;
    if (before) before->prev_ = obj;
    else drawing.last_object = obj;
    obj->listed_ = true;
    if (before) drawing.places_stale_ = true;
    else obj->place_ = after ? after->place_ + 1 : 1;
}

void unlink_chain(Drawing& drawing, object* obj) {
    chains_changed();
    object* before = obj->prev_;
    object* after = obj->next_;
    if (before) before->next_ = after;
    else drawing.first_object = after;
    if (after) after->prev_ = before;
    else drawing.last_object = before;
    // The node's own next link stays as it was.
    obj->prev_ = nullptr;
    obj->listed_ = false;
    // Removing the tail leaves the remaining places right; removing any other node makes them
    // stale.
    if (after) drawing.places_stale_ = true;
}

// Links a node that is in no list in front of `before` (a listed node), or at the tail.
// The index entry comes first: past the memory budget it throws and nothing has changed.
void link_object_node(Drawing& drawing, object* obj, object* before) {
    drawing.listed_nodes_.insert(obj);
    link_chain(drawing, obj, before);
}

object* append_new_object(Drawing& drawing, char letter) {
    object* o = alloc_object(drawing, letter);
    if (!o) return nullptr;
    try {
        link_object_node(drawing, o, nullptr);
    } catch (const std::bad_alloc&) {
        // The node was never linked, so deleting it leaves the chain and the index as they were.
        delete_chain_node(o);
        out_of_memory(drawing.reporter);
        return nullptr;
    }
    return o;
}

// A null object reports a system error and gives 0; any unlinking is left to the object's
// destructor, which takes it out of the list.
int destroy_object(Drawing& drawing, object* obj) {
    if (!obj) {
        system_error(drawing.reporter, "allocate", 120);
        return 0;
    }
    delete_chain_node(obj);
    return 1;
}

void unlink_object(Drawing& drawing, object* obj) {
    // Does nothing for an unlisted node, so a second call, such as the one in the destructor,
    // changes nothing.
    if (!obj || !obj->listed_) return;
    unlink_chain(drawing, obj);
    drawing.listed_nodes_.erase(obj);
}

void move_object_before(Drawing& drawing, object* obj, object* before) {
    if (!obj) return;
    // A null, unlisted or identical `before` sends the object to the tail; an unlisted object is
    // linked fresh, which can throw.
    if (!before || before == obj || !before->listed_) before = nullptr;
    if (!obj->listed_) {
        link_object_node(drawing, obj, before);
        return;
    }
    if (drawing.first_object == obj && drawing.last_object == obj) return;
    // A move keeps the node in the index: it can never fail half-way.
    unlink_chain(drawing, obj);
    link_chain(drawing, obj, before);
}

// Reads the node's listed_ flag rather than searching the chain or the index.
bool in_object_list(const Drawing&, const object* obj) { return obj && obj->listed(); }

}  // namespace kes
