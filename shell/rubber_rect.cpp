/*
 * Provides a temporary four-point outline used as a rubber-band rectangle. It is built at the
 * fixed corner, reshaped by track between two draw_object calls, and drawn once more before the
 * destructor frees it.
 */
#include "shell/rubber_rect.h"

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "shell/context.h"

namespace kes {

RubberRect::RubberRect(ShellHooks& hooks, Drawing& drawing, XY corner, int colour)
    : hooks_(hooks), drawing_(drawing), corner_(corner) {
    rect_ = alloc_object(drawing, kClassOutline);
    // If allocation fails, track and the destructor do nothing.
    if (!rect_) return;
    for (int i = 0; i < 4; ++i) add_point(rect_, corner.x, corner.y, kPointVertex);
    rect_->data()->set_layer(-1);
    rect_->data()->set_colour(colour);
    rect_->set_temporary();
    hooks_.draw_object(rect_, -2, nullptr);
}

RubberRect::~RubberRect() {
    if (!rect_) return;
    hooks_.draw_object(rect_, -2, nullptr);
    destroy_object(drawing_, rect_);
}

void RubberRect::track(XY far) {
    if (!rect_) return;
    hooks_.draw_object(rect_, -2, nullptr);
    // The fourth point stays at the corner: corner (0,0) and far (3,2) give (3,0), (3,2), (0,2),
    // (0,0).
    point* p = rect_->first_point();
    p->data->set_xy(far.x, corner_.y);
    p = p->next;
    p->data->set_xy(far.x, far.y);
    p = p->next;
    p->data->set_xy(corner_.x, far.y);
    hooks_.draw_object(rect_, -2, nullptr);
}

}  // namespace kes
