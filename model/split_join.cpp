/*
 * Cuts an outline into open pieces, one per segment, and joins an open piece onto a target where
 * their open ends coincide. Both operations work on copies: fill_piece walks the source
 * cyclically, while insert_copies and splice_at add point copies to the target. Neither the split
 * outline nor the joined piece is changed. Pieces, and the reversed copy used for joining, are
 * objects allocated in the drawing, and the failure paths destroy them.
 */
#include "model/split_join.h"

#include <vector>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"

namespace kes {

namespace {

// Copies of `count` points from `from` on (cyclic), the last one an open end.
bool fill_piece(object* piece, const object* src, const point* from, int count) {
    const point* p = from;
    for (int i = 0; i < count; ++i) {
        point* q = add_point(piece, 0.0, 0.0, kPointVertex);
        // copy_from returns 1 on success; any other result abandons the piece.
        if (!q || q->copy_from(*p) != 1) return false;
        if (i + 1 < count) {
            // The walk is cyclic, so the last segment of a closed outline ends at its first point.
            p = cyclic_next_point(src, p);
            if (!p) return false;
        }
    }
    // The piece's end is marked open, whatever kind the copied point had.
    piece->last_point()->data->set_kind(kPointOpen);
    return true;
}

// Copies of the points (all but the last when `skip_last`) inserted after `after`, or at
// the front of the target when `after` is null.
bool insert_copies(object* target, point* after, const object* src, bool skip_last) {
    for (const point* p = src->first_point(); p; p = p->next) {
        if (skip_last && !p->next) break;
        point* q = insert_point_after(target, after);
        if (!q || q->copy_from(*p) != 1) return false;
        // Each copy goes after the previous one, which keeps the source order.
        after = q;
    }
    return true;
}

// e takes the data of the source's first point; the source's other points follow it.
bool splice_at(object* target, point* e, const object* src) {
    const point* first = src->first_point();
    // e is overwritten rather than duplicated, since it coincides with the source's first point.
    if (e->copy_from(*first) != 1) return false;
    point* after = e;
    for (const point* p = first->next; p; p = p->next) {
        point* q = insert_point_after(target, after);
        if (!q || q->copy_from(*p) != 1) return false;
        after = q;
    }
    return true;
}

}  // namespace

int split_object_at_corners(object* obj, CreatedObjectSink* sink) {
    if (!obj || !obj->first_point()) return 0;
    Drawing& d = obj->drawing();
    std::vector<object*> made;
    // Each piece goes before the outline's original successor, so the pieces follow the outline in
    // point order.
    object* before = obj->next();
    auto fail = [&] {
        for (object* o : made) destroy_object(d, o);
        return 0;
    };
    for (const point* p = obj->first_point(); p; p = p->next) {
        // A vertex starts a two-point line segment and an arc start a three-point arc; other kinds
        // begin no segment.
        int count = p->kind() == kPointVertex ? 2 : p->kind() == kPointArcStart ? 3 : 0;
        if (count == 0) continue;
        object* piece = alloc_object(d, kClassOutline);
        if (!piece) return fail();
        move_object_before(d, piece, before);
        made.push_back(piece);
        piece->copy_attributes(*obj);
        if (!fill_piece(piece, obj, p, count)) return fail();
    }
    // The sink hears of the pieces only once all of them exist, so a failure never reports pieces
    // that are then destroyed.
    if (sink)
        for (object* o : made) sink->add_created(o);
    return 1;
}

int join_objects(object* piece, object* target) {
    if (!piece || !target || !piece->first_point() || !target->first_point()) return 0;
    point* pf = piece->first_point();
    point* pl = piece->last_point();
    // A piece whose last point is not open is closed and has no end to match.
    if (pl->kind() != kPointOpen) return insert_copies(target, nullptr, piece, false) ? 1 : 0;

    Drawing& d = piece->drawing();
    object* reversed = nullptr;
    // The reversed copy is made at most once, and only when an end of the piece matches the other
    // way round; finish destroys it.
    auto reversed_copy = [&]() -> object* {
        if (reversed) return reversed;
        reversed = alloc_object(d, kClassOutline);
        if (!reversed) return nullptr;
        if (reversed->copy_from(*piece) != 1) {
            destroy_object(d, reversed);
            reversed = nullptr;
            return nullptr;
        }
        reverse_object(reversed);
        return reversed;
    };
    auto finish = [&](bool ok) {
        if (reversed) destroy_object(d, reversed);
        return ok ? 1 : 0;
    };

    for (point* e = target->first_point(); e; e = e->next) {
        if (e->kind() != kPointOpen) continue;
        point* f = e->next ? e->next : target->first_point();
        // Copies go after e's list successor, which is the front of the target when e is last.
        point* at = e->next;
        if (is_same_point(pf, e)) return finish(splice_at(target, e, piece));
        if (is_same_point(pl, e)) {
            // The reversed copy starts at pl, so it is spliced like a forward match.
            object* r = reversed_copy();
            return finish(r && splice_at(target, e, r));
        }
        // A one-point target has no distinct following point.
        if (f == e) continue;
        if (is_same_point(pf, f)) {
            object* r = reversed_copy();
            // The reversed copy ends at pf, which coincides with f, so its last point is skipped.
            return finish(r && insert_copies(target, at, r, true));
        }
        if (is_same_point(pl, f)) return finish(insert_copies(target, at, piece, true));
    }
    return finish(false);
}

}  // namespace kes
