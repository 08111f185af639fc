/*
 * Walks every number an object stores and stops at the first infinity or NaN. For each object it
 * checks the points, each grading arrow's size-0 offset and any entries for other sizes, the plaid
 * points, a text's angle and heights, and the insertion record. The drawing walk applies this to
 * the listed objects and to each symbol definition's objects. It then checks the view scale and
 * the marker area's origin, width and plaid grid.
 */
#include "model/finite_numbers.h"

#include <cmath>

#include "model/groups.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"

namespace kes {

namespace {

bool finite(double v) { return std::isfinite(v); }

}  // namespace

bool object_numbers_finite(const object* o) {
    const generic_object* d = o->data();
    for (const point* p = o->first_point(); p; p = p->next) {
        if (!finite(p->x()) || !finite(p->y())) return false;
        if (const arrow_point* a = p->arrow()) {
            // Size 0 is read through get_dx and get_dy. Other sizes are checked only where
            // entry_of finds an entry.
            if (!finite(a->get_dx(0)) || !finite(a->get_dy(0))) return false;
            for (int s = 1; s < kSizeCount; ++s)
                if (const ArrowDataType* e = a->entry_of(s); e && (!finite(e->dx) || !finite(e->dy))) return false;
        }
    }
    for (const PointList* pl : d->plaid_entries())
        if (!finite(pl->pt->x()) || !finite(pl->pt->y())) return false;
    // Angle and heights count only for text objects.
    if (o->kind() == kKindText && (!finite(d->angle()) || !finite(d->height()) || !finite(d->height2())))
        return false;
    if (const instance_data* rec = d->insertion())
        if (!finite(rec->rotation) || !finite(rec->scale_x) || !finite(rec->scale_y)) return false;
    return true;
}

bool drawing_numbers_finite(const Drawing& drawing) {
    for (const object* o = drawing.first_object; o; o = o->next())
        if (!object_numbers_finite(o)) return false;
    for (const block* b = drawing.first_symbol; b; b = b->next)
        for (const object* o = b->first_object; o; o = o->next())
            if (!object_numbers_finite(o)) return false;
    const MarkerArea& ma = drawing.marker_area;
    return finite(drawing.view_scale) && finite(ma.origin_x) && finite(ma.origin_y) && finite(ma.width) &&
           finite(ma.plaid_base_x) && finite(ma.plaid_base_y) && finite(ma.plaid_step_x) && finite(ma.plaid_step_y);
}

}  // namespace kes
