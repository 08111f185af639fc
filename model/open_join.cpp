// Joining two open outlines end to end.
#include <vector>

#include "model/cut_join.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"

namespace kes {

namespace {

// True for a non-null outline with more than one point whose last point is an open end.
bool open_outline(const object* o) {
    return o && o->kind() == kKindOutline && o->first_point() && o->first_point() != o->last_point() &&
           o->last_point()->kind() == kPointOpen;
}

// A's tail arrow survives the deletion of A's tail on B's head.
void merge_arrow_at_tail(object* a, object* b) {
    const arrow_point* arrow = a->last_point()->arrow();
    if (!arrow) return;
    point* head = b->first_point();
    head->data->remove_arrow();
    head->data->copy_arrow(*arrow);
}

// Moves B's points, in order, behind A's last point.
void append_points(object* a, object* b) {
    // B's points are gathered first, since relinking rewrites the next pointers the walk follows.
    std::vector<point*> pts;
    for (point* p = b->first_point(); p; p = p->next) pts.push_back(p);
    point* first = a->first_point();
    point* last = a->last_point();
    // B gives up its chain before its nodes join A's.
    b->data()->set_chain(nullptr, nullptr);
    for (point* p : pts) {
        // Cleared so that the last node moved ends A's chain.
        p->next = nullptr;
        if (last) last->next = p;
        else first = p;
        last = p;
    }
    a->data()->set_chain(first, last);
}

}  // namespace

int join_open_polylines(Drawing& drawing, object* a, object* b) {
    (void)drawing;
    // Returns 0 with both unchanged unless these are two different open outlines.
    if (!open_outline(a) || !open_outline(b) || a == b) return 0;
    auto tail_head = [&] { return is_same_point(a->last_point(), b->first_point()); };
    auto head_tail = [&] { return is_same_point(a->first_point(), b->last_point()); };
    if (tail_head() || head_tail()) {
        // Only A's head meets B's tail, and reversing both turns that into A's tail meeting B's
        // head.
        if (!tail_head()) {
            reverse_object(a);
            reverse_object(b);
        }
    } else if (is_same_point(a->first_point(), b->first_point())) {
        reverse_object(a);
    } else if (is_same_point(a->last_point(), b->last_point())) {
        reverse_object(b);
    } else {
        // With no shared end, A's open end becomes a vertex and B's points follow it.
        a->last_point()->data->set_kind(kPointVertex);
        append_points(a, b);
        return 1;
    }
    // When both ends are shared, the joined outline comes back to A's first point.
    const bool closes = head_tail();
    merge_arrow_at_tail(a, b);
    if (closes && !a->first_point()->arrow() && b->last_point()->arrow())
        a->first_point()->data->copy_arrow(*b->last_point()->arrow());
    // A's tail duplicates B's head and goes; when closing, B's tail duplicates A's head and goes
    // as well.
    delete_point(a, a->last_point());
    if (closes) delete_point(b, b->last_point());
    append_points(a, b);
    return 1;
}

}  // namespace kes
