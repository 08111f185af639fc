// A run of edges of one outline between two picked points; the factory of the sets.
#include <algorithm>
#include <vector>

#include "model/drawing.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "shell/backup.h"
#include "shell/context.h"
#include "shell/icon_list.h"
#include "shell/select_positions.h"
#include "shell/selection.h"

namespace kes {

namespace {

// The number of points, uncapped (point_count answers 0 from 999 points on, and a run of a
// long digitized outline must still be walked to its end).
int chain_length(const object* o) {
    int n = 0;
    for (const point* p = o ? o->first_point() : nullptr; p; p = p->next) ++n;
    return n;
}

}  // namespace

SelectSegment::SelectSegment(ShellContext& ctx, Drawing& drawing, FuncOptions opts)
    : SelectOneSegment(ctx, drawing, opts),
      start_selector(std::make_unique<SelectOnePoint>(ctx, drawing, opts)),
      end_selector(std::make_unique<SelectOnePoint>(ctx, drawing, opts)) {}

SelectSegment::~SelectSegment() {
    if (start_selector) start_selector->clear(false);
    if (end_selector) end_selector->clear(false);
}

void SelectSegment::set_ui_mode() { context().reporter.show_icon_set(fRunIcon); }
void SelectSegment::prompt() { context().reporter.show_prompt("Select start of segment: "); }

bool SelectSegment::confirm() { return context().reporter.ask_yes_no("Is this the right segment"); }

point* SelectSegment::step(point* p) const {
    if (!backward) return cyclic_next_point(segment_object, p);
    return walk_index_ ? walk_index_->prev(p) : cyclic_prev_point(segment_object, p);
}

void SelectSegment::feed(SelectOnePoint& selector) {
    for (int i = 0; i < 3; ++i) selector.chain[i] = chain[i] == this ? &selector : chain[i];
    selector.state = state;
    selector.input_step();
    state = selector.state;
    context().active_selection = this;
}

void SelectSegment::input_step() {
    SelectOnePoint* selector = picking_start ? start_selector.get() : end_selector.get();
    if (!selector) {
        SelectType::input_step();
        return;
    }
    feed(*selector);
}

void SelectSegment::continue_from(object* obj, point* from, bool walk_backward) {
    segment_object = obj;
    start = first_start = from;
    if (end_selector) {
        end_selector->excluded_point = from;
        end_selector->limit_object = obj;
    }
    picking_start = false;
    backward = walk_backward;
    continued = true;
}

bool SelectSegment::preload(SelectType& source) {
    if (has_items()) return false;
    std::vector<Select*> given;
    for (Select* s : source.items)
        if (s->item_point && (s->serial == 0 || context().object_serials.alive(drawing(), s->item_object, s->serial)))
            given.push_back(s);
    if (given.empty()) return false;
    std::reverse(given.begin(), given.end());  // the set holds its newest item first
    object* o = given.back()->item_object;
    point* e = given.back()->item_point;
    if (!continued) {
        if (given.size() < 2 || given.front()->item_object != o) return false;
        // deleted since, or a new point at the address of one that was
        if (!chain_has_point(o, given.front()->item_point) || !still_the_point(given.front()->item_point, given.front()->point_stamp))
            return false;
        segment_object = o;
        start = first_start = given.front()->item_point;
        // Walked backward when the second point is the one before the start, an edge away
        // (arc corners, which no set holds, stepped over; an open end's gap is no edge): for
        // a set of two, the one edge back to it.
        point* before = cyclic_prev_point(o, start);
        for (int n = chain_length(o); before && before != start && before->kind() == kPointCorner && n > 0; --n)
            before = cyclic_prev_point(o, before);
        backward = before && given[1]->item_point == before && before->kind() != kPointOpen;
    }
    if (o != segment_object || e == start || !chain_has_point(o, start) || !chain_has_point(o, e) ||
        !still_the_point(e, given.back()->point_stamp))
        return false;
    end = e;
    verbose = 0;  // the script's run, not the user's picks
    const OutlineIndex index(segment_object);
    walk_index_ = &index;
    take_run(end->kind() == kPointCorner ? step(end) : end);
    if (end->kind() == kPointCorner) {
        end = step(end);
        first_time = false;
    }
    walk_index_ = nullptr;
    start = first_start;
    return has_items();
}

void SelectSegment::take_run(point* e) {
    const int limit = chain_length(segment_object) + 1;
    const SelectExtra extra{extra_value(), 0};
    // The points of one run are distinct: into an empty set each is added without the
    // search a toggle makes, which would make a long run quadratic.
    const bool fresh = items.empty();
    // The outline does not change while its points are taken; each highlight looks up a
    // neighbour, which would otherwise walk the outline.
    PositionsScope positions(*this);
    // The outline's own answers are the same for every point of the run.
    const ObjectAnswer answer = object_answer(segment_object, options);
    held_answer_ = &answer;
    struct Release {
        SelectSegment& set;
        ~Release() { set.held_answer_ = nullptr; }
    } release{*this};
    auto take = [&](point* q) {
        if (!fresh) toggle(segment_object, q, true, 0, extra, true);
        else if (accepts(segment_object, q)) add(segment_object, q, true, 0, extra);
    };
    int n = 0;
    for (point* q = step(start); q && q != e && n < limit; q = step(q), ++n)
        if (q->kind() != kPointCorner) take(q);
    take(backward ? e : start);
}

void SelectSegment::end_selection() {
    SelectOnePoint* picking = picking_start ? start_selector.get() : end_selector.get();
    if (picking && picking->window_state != 0) {
        // A selection window being drawn is cancelled first; picking goes on.
        picking->window_state = 1;
        feed(*picking);
        return;
    }
    if (picking_start) {
        picking_start = false;
        Select* s = start_selector && start_selector->has_items() ? start_selector->items.head()->item : nullptr;
        if (!s) {
            end_picking();
            return;
        }
        end_selector->limit_object = s->item_object;
        // The same point as the end would make the run the whole outline or nothing.
        end_selector->excluded_point = s->item_point;
        context().reporter.show_prompt("Select end of segment:");
        return;
    }
    if (!end_selector || !end_selector->has_items()) {
        if (start_selector) {
            start_selector->clear(true);
            start_selector.reset();
        }
        end_picking();
        return;
    }
    if (first_time) {
        if (start_selector && start_selector->has_items()) {
            Select* s = start_selector->items.head()->item;
            start = s->item_point;
            segment_object = s->item_object;
        }
        first_start = start;
        verbose = 0;
        end_selector->verbose = 0;
        if (start_selector) {
            start_selector->verbose = 0;
            start_selector->clear(true);
            start_selector.reset();
        }
    }
    Select* e = end_selector->items.head()->item;
    end = e->item_point;
    segment_object = e->item_object;
    end_selector->clear(true);
    end_selector.reset();
    if (!start || !end || !segment_object) {
        end_picking();
        return;
    }

    const OutlineIndex index(segment_object);
    walk_index_ = &index;
    struct Unlend {
        SelectSegment& set;
        ~Unlend() { set.walk_index_ = nullptr; }
    } unlend{*this};
    if (first_time && !continued) {
        // An edge crosses the gap of an open outline when its first point is an open end:
        // forward from start those are the points from start up to end, backward the
        // points after start up to and including end.
        forward_crosses_open = backward_crosses_open = false;
        const int limit = chain_length(segment_object) + 1;
        int n = 0;
        for (point* q = start; q && q != end && n < limit; q = cyclic_next_point(segment_object, q), ++n)
            if (q->kind() == kPointOpen) forward_crosses_open = true;
        n = 0;
        for (point* q = start; q && n < limit; ++n) {
            q = index.prev(q);
            if (!q) break;
            if (q->kind() == kPointOpen) backward_crosses_open = true;
            if (q == end) break;
        }
        backward = forward_crosses_open;
    }
    for (;;) {
        point* e_point = end->kind() == kPointCorner ? step(end) : end;
        take_run(e_point);
        bool accepted = forward_crosses_open || backward_crosses_open || continued || confirm();
        if (accepted) {
            continue_after = continues();
            break;
        }
        {
            PositionsScope positions(*this);
            while (!items.empty()) {
                Select* s = items.head()->item;
                if (!remove(s->item_object, s->item_point, true, -2)) free_item(s);
            }
        }
        backward = !backward;
    }
    if (end->kind() == kPointCorner) {
        end = step(end);
        first_time = false;
    }
    start = first_start;
    end_picking();
}

// ---- the factory ----

std::unique_ptr<SelectType> make_selection(ShellContext& ctx, Drawing& drawing, FuncSelEnum kind, FuncOptions options) {
    switch (kind) {
    case fSelectObj:
        return std::make_unique<SelectObj>(ctx, drawing, options);
    case fSelectOneObj:
        return std::make_unique<SelectOneObj>(ctx, drawing, options);
    case fSelectOneGroup:
        return std::make_unique<SelectOneGroup>(ctx, drawing, options);
    case fSelectOneMarkerPiece:
        return std::make_unique<SelectOneMarkerPiece>(ctx, drawing, options);
    case fSelectPoint:
        return std::make_unique<SelectPoint>(ctx, drawing, options);
    case fSelectOnePoint:
        return std::make_unique<SelectOnePoint>(ctx, drawing, options);
    case fSelectOneSegment:
        return std::make_unique<SelectOneSegment>(ctx, drawing, options);
    case fSelectOnePlaid:
        return std::make_unique<SelectOnePlaid>(ctx, drawing, options);
    case fSelectPlaid:
        return std::make_unique<SelectPlaid>(ctx, drawing, options);
    case fSelectSegment:
        return std::make_unique<SelectSegment>(ctx, drawing, options);
    default:
        return nullptr;
    }
}

std::unique_ptr<SelectObj> objects_of_selection(ShellContext& ctx, Drawing& drawing, SelectType& selection, int mode) {
    auto out = std::make_unique<SelectObj>(ctx, drawing, FuncOptions{});
    std::vector<object*> objects;
    for (Select* s : selection.items) {
        if (s->mark == -3 ? mode == 0 : mode == 1) continue;
        if (s->serial != 0 && !ctx.object_serials.alive(drawing, s->item_object, s->serial)) continue;
        objects.push_back(s->item_object);
    }
    for (object* x : objects)
        if (!out->find_item(x)) out->toggle(x, nullptr, false, 0, {}, false);
    return out;
}

}  // namespace kes
