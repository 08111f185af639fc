/*
 * Computes transformed copies of a source object into a target of the same shape, and reorders
 * objects in a drawing. Translation, rotation and scaling walk the point chain and the plaid
 * entries in step. Rotation and scaling pass grading steps through map_steps, which reads every
 * source step before writing, so source and target may be one object. The offset copy duplicates
 * an object, rebuilds the duplicate's outline from an OffsetWalk of the original and removes its
 * loops. Reordering unlinks every qualifying object before relinking any.
 */
#include "shell/object_transforms.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "shell/select.h"
#include "model/outline_loops.h"
#include "model/outline_offset.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/state.h"

namespace kes {

void translate_copy(object* target, const object* source, double dx, double dy) {
    if (!target || !source) return;
    point* t = target->first_point();
    const point* s = source->first_point();
    for (; t && s; t = t->next, s = s->next) t->data->set_xy(s->x() + dx, s->y() + dy);

    // Plaid points get a second walk of their own; an entry with no point on either side is
    // skipped.
    auto* tn = target->data()->plaid_entries().head();
    auto* sn = source->data()->plaid_entries().head();
    for (; tn && sn; tn = tn->next, sn = sn->next) {
        point* tp = tn->item->pt;
        const point* sp = sn->item->pt;
        if (tp && sp) tp->data->set_xy(sp->x() + dx, sp->y() + dy);
    }
}

namespace {

// The grading steps of the target's own sizes, computed from the source's steps before
// any is written (the two arrows may be one).
template <typename F>
void map_steps(point* t, const point* s, F&& f) {
    // A point without an arrow on either side keeps its steps. Each step is looked up by the size
    // of the target's entry, read from the source with get_dx and get_dy of that size.
    arrow_point* ta = t->arrow();
    const arrow_point* sa = s->arrow();
    if (!ta || !sa) return;
    // The results are gathered before any is written, because ta and sa may be the same arrow.
    std::vector<std::pair<ArrowDataType*, XY>> out;
    for (ArrowDataType* e : ta->entries()) out.emplace_back(e, f(XY{sa->get_dx(e->size), sa->get_dy(e->size)}));
    for (auto& [e, v] : out) {
        e->dx = v.x;
        e->dy = v.y;
    }
}

// A text's angle, or an insertion's rotation, becomes the source's value plus angle. Any other
// object is left unchanged.
void turn_text_or_insertion(object* target, const object* source, double angle) {
    if (target->class_letter() == kClassText) {
        target->data()->set_angle(source->data()->angle() + angle);
    } else if (target->kind() == kKindInsert) {
        instance_data* t = target->data()->insertion();
        const instance_data* s = source->data()->insertion();
        if (t && s) t->rotation = s->rotation + angle;
    }
}

// Rotates the vector from the centre to p, then adds the centre back.
XY rotated(XY p, XY c, double angle) {
    XY v = rotate_vector(p.x - c.x, p.y - c.y, angle);
    return {c.x + v.x, c.y + v.y};
}

}  // namespace

void rotate_point_copy(object* target_obj, point* target, const object* source_obj, const point* source,
                       double angle, XY centre) {
    if (!target || !source) return;
    // The new position is read from the source before the target is written, so one point can be
    // both.
    const XY q = rotated(source->xy(), centre, angle);
    map_steps(target, source, [&](XY d) { return rotate_vector(d.x, d.y, angle); });
    target->data->set_xy(q.x, q.y);
    if (target_obj && source_obj) turn_text_or_insertion(target_obj, source_obj, angle);
}

void rotate_copy(object* target, const object* source, double angle, XY centre) {
    if (!target || !source) return;
    point* t = target->first_point();
    const point* s = source->first_point();
    // Null objects are passed so the per-point call never turns a text or an insertion.
    for (; t && s; t = t->next, s = s->next) rotate_point_copy(nullptr, t, nullptr, s, angle, centre);
    auto* tn = target->data()->plaid_entries().head();
    auto* sn = source->data()->plaid_entries().head();
    for (; tn && sn; tn = tn->next, sn = sn->next)
        if (tn->item->pt && sn->item->pt) rotate_point_copy(nullptr, tn->item->pt, nullptr, sn->item->pt, angle, centre);
    // Once per object: with source == target a per-point turn would add up.
    turn_text_or_insertion(target, source, angle);
}

void scale_copy(object* target, const object* source, XY centre, double sx, double sy, int mode) {
    // Modes other than 0 and 1 return before anything is written.
    if (!target || !source || (mode != 0 && mode != 1)) return;
    // Mode 0 forces a uniform scale unless it is an exact mirror: sx 2, sy 3 gives sy 2; sx 2, sy
    // -2 is kept.
    if (mode == 0 && sx != sy && sy != -sx) sy = sx;
    // Mirrored when exactly one factor is negative: sx -1, sy 1 gives a product of -1.
    const bool mirrored = sx * sy < 0.0;
    auto scaled = [&](XY p) { return XY{centre.x + sx * (p.x - centre.x), centre.y + sy * (p.y - centre.y)}; };

    auto* tn = target->data()->plaid_entries().head();
    auto* sn = source->data()->plaid_entries().head();
    for (; tn && sn; tn = tn->next, sn = sn->next) {
        if (!tn->item->pt || !sn->item->pt) continue;
        const XY q = scaled(sn->item->pt->xy());
        tn->item->pt->data->set_xy(q.x, q.y);
    }
    point* t = target->first_point();
    const point* s = source->first_point();
    for (; t && s; t = t->next, s = s->next) {
        const XY q = scaled(s->xy());
        // Notch and direction are read from the source before the target point changes. Directions
        // other than 0 and 1 are kept under a mirror.
        const int notch = s->data->get_notch();
        int dir = s->data->notch_direction();
        if (mirrored && (dir == 0 || dir == 1)) dir = 1 - dir;
        map_steps(t, s, [&](XY d) { return XY{sx < 0.0 ? -d.x : d.x, sy < 0.0 ? -d.y : d.y}; });
        t->data->set_xy(q.x, q.y);
        // The direction is written back only for a point that has a notch.
        if (notch != 0) t->data->set_notch_direction(dir);
    }

    if (target->kind() == kKindInsert) {
        instance_data* ti = target->data()->insertion();
        const instance_data* si = source->data()->insertion();
        if (ti && si) {
            // Copies the source's scales and rotation first, since ti and si may be the same
            // record.
            const instance_data src = {si->scale_x, si->scale_y, si->rotation, nullptr, {}};
            if (mode == 0) {
                // The first scale multiplies the members' y offsets, so the factors cross.
                ti->scale_x = sy * src.scale_x;
                ti->scale_y = sx * src.scale_y;
            } else {
                // Stretching keeps the magnitudes of the insertion's scales and only flips their
                // signs: sx -1 negates scale_y.
                ti->scale_x = sy < 0.0 ? -src.scale_x : src.scale_x;
                ti->scale_y = sx < 0.0 ? -src.scale_y : src.scale_y;
            }
            ti->rotation = mirrored ? -src.rotation : src.rotation;
        }
    }
    if (target->class_letter() == kClassText && source->class_letter() == kClassText) {
        // Height and angle are read before g, which may be the source's own data, is written.
        const double h = source->data()->height();
        const double a = source->data()->angle();
        generic_object& g = *target->data();
        if (mode == 0) {
            // Height follows sy and the second size follows sx: h 0.5 with sx = sy = 2 gives 1 and
            // 1.
            g.set_height(sy * h);
            g.set_size2(sx * h);
        } else {
            g.set_height(sy < 0.0 ? -h : h);
            g.set_size2(sx < 0.0 ? -h : h);
        }
        g.set_angle(mirrored ? -a : a);
    }
}

object* make_offset_copy(object* obj) {
    if (!obj) return nullptr;
    Drawing& d = obj->drawing();
    object* copy = append_new_object(d, obj->class_letter());
    if (!copy) return nullptr;
    // A copy that fails is removed again, so the drawing never keeps a half-made object.
    if (copy->copy_from(*obj) != 1) {
        destroy_object(d, copy);
        return nullptr;
    }
    // Every point but the arcs' corners is an image at the one width, walked in the
    // outline's own order, by the rules the seam allowance follows.
    OffsetWalk walk;
    walk.take_source(obj);
    // The flag follows the sign of the outline's orientation, and picks both the offset side and
    // the direction of loop removal.
    walk.flag = outline_orientation(obj) < 0.0 ? 1 : 0;
    const double dist = d.state.offset_distance.inches;
    std::vector<OffsetImage> images;
    images.reserve(walk.pts.size());
    // Arc corners get no image; every other point is imaged at the same distance on both sides.
    for (point* p : walk.pts)
        if (p->kind() != kPointCorner) images.push_back({p, dist, dist});
    const point* last = obj->last_point();
    // An object with no last point counts as closed.
    const bool closed = !last || last->kind() != kPointOpen;
    bool inner_open = false;
    // Open ends anywhere but the last point mark the outline as broken inside.
    for (const point* p : walk.pts) inner_open = inner_open || (p != last && p->kind() == kPointOpen);
    std::vector<point*> made;
    // If building fails, or loop removal returns a negative value, the copy is destroyed and null
    // is returned.
    if (!build_offset_outline(walk, images, closed, copy, made, true) ||
        // Runs of an outline broken at inner open ends are offset apart, and left as they are.
        (!inner_open && remove_outline_loops(copy, walk.flag ? -1 : 1) < 0)) {
        destroy_object(d, copy);
        return nullptr;
    }
    return copy;
}

void move_objects_front_or_back(Drawing& drawing, const std::vector<object*>& objects, int flag) {
    std::vector<object*> chain;
    for (object* o : objects)
        if (o && o->listed() && &o->drawing() == &drawing) {
            unlink_object(drawing, o);
            chain.push_back(o);
        }
    if (chain.empty()) return;
    // Flag 1 inserts each object before the list's current first object, so the chain keeps its
    // given order at the start. Any other flag appends at the end.
    object* before = flag == 1 ? drawing.first_object : nullptr;
    for (object* o : chain) move_object_before(drawing, o, before);
}

void move_selection_front_or_back(Drawing& drawing, const SelectType& selection, int flag) {
    // Delegates with the selection's objects in the set's order.
    move_objects_front_or_back(drawing, selection.item_objects(), flag);
}

}  // namespace kes
