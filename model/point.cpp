/*
 * Gives each point a stamp and implements grading arrows, chain editing, notch helpers and grading
 * between two points. An arrow holds a list of breaks, and the step in effect at a size is read
 * from the break with the largest size not above it. Chain edits that touch the first or last
 * point go through set_chain on the object's data; edits in the middle call chains_changed
 * instead. Notch directions come from the sign of signed_area, and grade_between_points is the
 * basis for offset_by_grading and make_arrow_between.
 */
#include "model/point.h"

#include <atomic>
#include <cmath>

#include "model/drawing.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "platform/reporting.h"

namespace kes {

std::uint64_t next_point_stamp() {
    // Safe on any thread for the price of one locked add; 2^48 points take years to make.
    static std::atomic<std::uint64_t> next{1};
    // The counter is masked to 48 bits, so a counter value of 2^48 masks to 0 and is returned as
    // 1. Relaxed ordering is enough because only the value taken from the counter matters, not its
    // order against other memory.
    const std::uint64_t n = next.fetch_add(1, std::memory_order_relaxed) & ((std::uint64_t{1} << 48) - 1);
    return n != 0 ? n : 1;
}

namespace {

// Negative sizes, including -1, read and write size 0.
int norm_size(int size) { return size < 0 ? 0 : size; }

Reporter& reporter_of(const object* obj) { return obj->drawing().reporter; }

// A point without an arrow gives a zero step, so an unarrowed end of a grading span stays where it
// is.
XY step_of(const point* p, int size) {
    const arrow_point* a = p->arrow();
    if (!a) return {0.0, 0.0};
    return {a->get_dx(size), a->get_dy(size)};
}

}  // namespace

// ---- arrow_point ----

arrow_point::~arrow_point() { entries_.clear_and_delete(); }

// Scans every entry, because the list is in the order entries were added, not sorted. Example:
// breaks of size 0, 5, 5 (added later) and 10 at size 7 give the later size-5 break; at size 3
// they give the size-0 break.
const ArrowDataType* arrow_point::lookup(int size) const {
    int s = norm_size(size);
    const ArrowDataType* best = nullptr;
    for (const ArrowDataType* e : entries_)
        if (e->size <= s && (!best || e->size >= best->size)) best = e;
    return best;
}

// The last match wins, the same entry lookup picks among equal sizes.
ArrowDataType* arrow_point::entry_of(int size) const {
    int s = norm_size(size);
    ArrowDataType* found = nullptr;
    for (ArrowDataType* e : entries_)
        if (e->size == s) found = e;
    return found;
}

double arrow_point::get_dx(int size) const {
    const ArrowDataType* e = lookup(size);
    return e ? e->dx : 0.0;
}

double arrow_point::get_dy(int size) const {
    const ArrowDataType* e = lookup(size);
    return e ? e->dy : 0.0;
}

// An existing break of that exact size is updated in place; otherwise a new break is appended at
// the end.
void arrow_point::set(int size, double dx, double dy) {
    int s = norm_size(size);
    if (ArrowDataType* e = entry_of(s)) {
        e->dx = dx;
        e->dy = dy;
        return;
    }
    entries_.add(new_chain_node<ArrowDataType>(ArrowDataType{s, dx, dy}));
}

// Here -1 is the marker to skip, unlike the other setters where it means size 0.
void arrow_point::set_size_if_valid(double dx, double dy, int size) {
    if (size != -1) set(size, dx, dy);
}

double arrow_point::set_dx(double value, int size) {
    int s = norm_size(size);
    if (ArrowDataType* e = entry_of(s)) e->dx = value;
    else entries_.add(new_chain_node<ArrowDataType>(ArrowDataType{s, value, get_dy(s)}));
    return value;
}

double arrow_point::set_dy(double value, int size) {
    int s = norm_size(size);
    if (ArrowDataType* e = entry_of(s)) e->dy = value;
    else entries_.add(new_chain_node<ArrowDataType>(ArrowDataType{s, get_dx(s), value}));
    return value;
}

void arrow_point::remove_size(int size) {
    int s = norm_size(size);
    // Removes only the first entry of that size and stops.
    for (ArrowDataType* e : entries_)
        if (e->size == s) {
            entries_.remove(e, true);
            return;
        }
}

bool arrow_point::is_break(int size) const {
    int s = norm_size(size);
    // Size 0 and negative sizes always count as a break, even with no entry.
    return s == 0 || entry_of(s) != nullptr;
}

void arrow_point::clear_entries() { entries_.clear_and_delete(); }

void arrow_point::copy_from(const arrow_point& other) {
    // Without this check, clear_entries would empty the source before it is read.
    if (&other == this) return;
    clear_entries();
    copy_name(other);
    for (const ArrowDataType* e : other.entries_) entries_.add(new_chain_node<ArrowDataType>(*e));
}

// ---- static_point ----

int static_point::new_arrow(double dx, double dy, std::string_view name, Reporter& reporter) {
    arrow_.reset();
    auto a = std::make_unique<arrow_point>();
    a->set_name(name, reporter);
    a->set(0, dx, dy);
    arrow_ = std::move(a);
    return 1;
}

int static_point::copy_arrow(const arrow_point& arrow) {
    // Copying the arrow already held leaves it as it is.
    if (&arrow == arrow_.get()) return 1;
    auto a = std::make_unique<arrow_point>();
    a->copy_from(arrow);
    arrow_ = std::move(a);
    return 1;
}

// ---- point ----

int point::copy_from(const point& other) {
    if (&other == this) return 1;
    // Kind is set before the attributes because set_notch ignores notches on a corner point, so
    // the new kind must already be in place.
    data->set_xy(other.x(), other.y());
    data->set_kind(other.kind());
    return copy_attributes(other);
}

int point::copy_attributes(const point& other) {
    if (&other == this) return 1;
    const static_point& o = *other.data;
    data->set_notch(o.get_notch());
    data->set_notch_direction(o.notch_direction());
    data->copy_name(o);
    // When the other point has no arrow, this point keeps its own.
    if (const arrow_point* src = o.arrow()) {
        // The breaks in size order, each with the step in effect there.
        auto a = std::make_unique<arrow_point>();
        a->copy_name(*src);
        // The size-0 break takes the step in effect at 0, which is (0, 0) when the source has no
        // break there. Rebuilding by size drops duplicate breaks, breaks of size 24 or more, and
        // the added order.
        a->set(0, src->get_dx(0), src->get_dy(0));
        for (int s = 1; s < kSizeCount; ++s)
            if (const ArrowDataType* e = src->entry_of(s)) a->set(s, e->dx, e->dy);
        // The old arrow goes first, so copy_arrow never sees its argument as the arrow already
        // held.
        data->remove_arrow();
        data->copy_arrow(*a);
    }
    return 1;
}

void point::set_arrow_target(double x, double y, int size) {
    // The step stored is the target minus the point's current position. A point without an arrow
    // is left unchanged.
    if (arrow_point* a = arrow()) a->set(size, x - this->x(), y - this->y());
}

// ---- chain primitives ----

point* new_point() { return new_chain_node<point>(); }

void free_point(point* p) { delete_chain_node(p); }

static bool chain_holds(const object* obj, const point* p) {
    for (const point* q = obj->first_point(); q; q = q->next)
        if (q == p) return true;
    return false;
}

point* insert_point_after(object* obj, point* after) {
    if (!obj) return nullptr;
    generic_object* d = obj->data();
    // Appending is the common case (a file of a million points): the last point is in the chain.
    if (after && d->first_point() && after != d->last_point() && !chain_holds(obj, after)) {
        system_error(reporter_of(obj), "allocate", 200);
        return nullptr;
    }
    point* p = new_point();
    // A null `after` or an empty chain puts the node at the front. On an empty chain last_point is
    // null, so the node becomes both first and last.
    if (!after || !d->first_point()) {
        p->next = d->first_point();
        d->set_chain(p, d->last_point() ? d->last_point() : p);
        return p;
    }
    p->next = after->next;
    after->next = p;
    if (after == d->last_point()) d->set_chain(d->first_point(), p);
    else chains_changed();
    return p;
}

point* add_point(object* obj, double x, double y, char kind, point* after) {
    if (!obj) return nullptr;
    // Without `after`, the point is appended; on an empty object it becomes the only point.
    point* p = insert_point_after(obj, after ? after : obj->last_point());
    if (!p) return nullptr;
    p->data->set_xy(x, y);
    p->data->set_kind(kind);
    return p;
}

void insert_point_before(object* obj, point* p, point* before) {
    if (!obj || !p) return;
    generic_object* d = obj->data();
    point* first = d->first_point();
    if (before && before == first) {
        p->next = first;
        d->set_chain(p, d->last_point() ? d->last_point() : p);
        return;
    }
    // A `before` that is null or not in the chain falls through to the append below.
    if (before) {
        for (point* q = first; q; q = q->next)
            if (q->next == before) {
                chains_changed();
                p->next = before;
                q->next = p;
                return;
            }
    }
    p->next = nullptr;
    if (!first) {
        d->set_chain(p, p);
        return;
    }
    d->last_point()->next = p;
    d->set_chain(first, p);
}

// Reports error 300 and returns false for a null point or one not in the chain. The removed node
// keeps its next link. Removing the only point empties the chain, and removing the last point
// makes its predecessor the last.
static bool unlink_point_checked(object* obj, point* p) {
    generic_object* d = obj->data();
    point* first = d->first_point();
    if (p && p == first) {
        if (p == d->last_point()) d->set_chain(nullptr, nullptr);
        else d->set_chain(p->next, d->last_point());
        return true;
    }
    for (point* q = first; q && p; q = q->next)
        if (q->next == p) {
            chains_changed();
            q->next = p->next;
            if (p == d->last_point()) d->set_chain(first, q);
            return true;
        }
    system_error(reporter_of(obj), "allocate", 300);
    return false;
}

void unlink_point(object* obj, point* p) {
    if (obj) unlink_point_checked(obj, p);
}

void link_point_after(object* obj, point* prev, point* p) {
    generic_object* d = obj->data();
    if (!prev) {
        p->next = d->first_point();
        d->set_chain(p, d->last_point() ? d->last_point() : p);
        return;
    }
    p->next = prev->next;
    prev->next = p;
    if (prev == d->last_point()) d->set_chain(d->first_point(), p);
    else chains_changed();
}

void unlink_point_after(object* obj, point* prev, point* p) {
    generic_object* d = obj->data();
    if (!prev) {
        // With no `prev`, p is taken to be the first point; if it was the only one, the chain
        // becomes empty.
        d->set_chain(p->next, p->next ? d->last_point() : nullptr);
    } else {
        prev->next = p->next;
        if (p == d->last_point()) d->set_chain(d->first_point(), prev);
        else chains_changed();
    }
    p->next = nullptr;
}

void delete_point(object* obj, point* p) {
    if (!obj) return;
    // Error 241 covers an empty chain or a null point; error 263 covers an object kind that has no
    // editable points.
    if (!obj->first_point() || !p) {
        system_error(reporter_of(obj), "allocate", 241);
        return;
    }
    char k = obj->kind();
    if (k != kKindDimension && k != kKindInsert && k != kKindOutline && k != kKindText) {
        system_error(reporter_of(obj), "allocate", 263);
        return;
    }
    // A point that is not in this chain is reported and left alone, never freed.
    if (!unlink_point_checked(obj, p)) return;
    p->data->set_kind(0);
    free_point(p);
}

int point_count(const object* obj) {
    if (!obj) return 0;
    int n = 0;
    // The walk stops at 1000 nodes, and any count of 999 or more gives 0. Example: 998 points give
    // 998, but 999 give 0.
    for (const point* p = obj->first_point(); p && n < 1000; p = p->next) ++n;
    return n >= 999 ? 0 : n;
}

int copy_point_attributes(object* obj, const object* other) {
    if (!obj || !other || obj == other) return 1;
    // Every point of obj matching a point of other is updated. When several points of other match
    // the same one, the last in other's chain wins.
    for (const point* q = other->first_point(); q; q = q->next)
        for (point* p = obj->first_point(); p; p = p->next)
            if (is_same_point(p, q)) p->copy_attributes(*q);
    return 1;
}

int arrow_count(const object* obj) {
    int n = 0;
    if (obj)
        for (const point* p = obj->first_point(); p; p = p->next)
            if (p->arrow()) ++n;
    return n;
}

// ---- notches ----

int notch_direction_of(const object* obj) { return signed_area(obj) < 0.0 ? 1 : 0; }

void set_notch(point* p, int choice, int direction) {
    p->data->set_notch_direction(direction);
    // The direction is always set; choice 1-5 sets a notch type, 6 clears it, and any other value
    // leaves the type as it is.
    if (choice >= 1 && choice <= 5) p->data->set_notch(choice);
    else if (choice == 6) p->data->set_notch(kNotchNone);
}

void set_notch(object* obj, point* p, int choice) {
    if (!obj || !p) return;
    set_notch(p, choice, notch_direction_of(obj));
}

void fix_notch_directions(object* obj) {
    // Empty and open outlines are skipped. A negative area, meaning counter-clockwise, gives
    // direction 1.
    if (!obj || !obj->last_point() || obj->last_point()->kind() == kPointOpen) return;
    int dir = signed_area(obj) < 0.0 ? 1 : 0;
    for (point* p = obj->first_point(); p; p = p->next) p->data->set_notch_direction(dir);
}

int choose_notch_type(PickListChooser& chooser, const point* in_force) {
    static const std::vector<std::string> entries = {"Notch", "Double Notch", "Tab", "Wide Tab", "Buttonhole", "None"};
    int current = 0;
    if (in_force) {
        int n = in_force->data->get_notch();
        // The entries are in the order of notch types 1-5, then "None". A point with no notch
        // opens on "None"; a null point leaves current at 0.
        current = n >= 1 && n <= 5 ? n : 6;
    }
    int c = chooser.choose("Notch Type", entries, current);
    // Any value outside 1-6 is treated as cancelled.
    return c >= 1 && c <= 6 ? c : 0;
}

// ---- grading between two points ----

XY grade_between_points(const point* p, const point* a, const point* b, int size) {
    XY sa = step_of(a, size);
    double len = point_distance(a, b);
    // Coinciding ends give no direction to keep P's place by; P follows them rigidly.
    if (len == 0.0) return sa;
    XY sb = step_of(b, size);
    double d = point_distance(a, p);
    // P is written as distances along and across A->B, scaled by graded length over plain length,
    // and rebuilt from graded A along graded A->B. Example: A (0, 0), B (10, 0), P (5, 2), with
    // A's step (0, 0) and B's step (10, 0), gives a length of 20, along 10 and across 4, so Q =
    // (10, 4) and the step is (5, 2).
    double alpha = point_angle(a, p) - point_angle(a, b);
    double along = d * std::cos(alpha), across = d * std::sin(alpha);
    XY a2{a->x() + sa.x, a->y() + sa.y};
    XY b2{b->x() + sb.x, b->y() + sb.y};
    double len2 = distance_xy(a2.x, a2.y, b2.x, b2.y);
    double along2 = 0.0, across2 = 0.0, theta = 0.0;
    // When the graded ends coincide, everything collapses onto graded A.
    if (len2 != 0.0) {
        along2 = len2 * along / len;
        across2 = len2 * across / len;
        theta = vector_angle(a2.x, a2.y, b2.x, b2.y);
    }
    double qx = a2.x + along2 * std::cos(theta) + across2 * std::cos(theta + kPi / 2.0);
    double qy = a2.y + along2 * std::sin(theta) + across2 * std::sin(theta + kPi / 2.0);
    return {qx - p->x(), qy - p->y()};
}

void offset_by_grading(point* p, const point* a, const point* b, int size) {
    XY s = grade_between_points(p, a, b, size);
    // Moves the point itself by its step, rather than storing the step in an arrow.
    p->data->set_xy(p->x() + s.x, p->y() + s.y);
}

int make_arrow_between(Reporter& reporter, const point* a, const point* b, point* p, const object* obj) {
    if (!a || !b || !p || !obj || !a->arrow() || !b->arrow()) {
        reporter.show_prompt("Attempt to create arrow with bad input.");
        return 0;
    }
    // An end point is left as it is and still counts as success.
    if (p == a || p == b) return 1;
    XY last = grade_between_points(p, a, b, 0);
    p->data->new_arrow(last.x, last.y, p->data->name(), reporter);
    arrow_point* arrow = p->arrow();
    for (int s = 1; s < kSizeCount; ++s) {
        XY step = grade_between_points(p, a, b, s);
        // A break is added only where the step differs from the last break, so a lookup at each
        // size gives back that size's step.
        if (near_equal(step.x, last.x) && near_equal(step.y, last.y)) continue;
        arrow->set(s, step.x, step.y);
        last = step;
    }
    return 1;
}

}  // namespace kes
