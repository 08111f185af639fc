// The root of the selection sets: items, walks, input, the selection window and the end
// of picking.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/memory_budget.h"
#include "shell/context.h"
#include "shell/engine.h"
#include "shell/icon_list.h"
#include "shell/rubber_rect.h"
#include "shell/select.h"
#include "shell/typed_coordinates.h"

namespace kes {

namespace {

// What a set and each of its items take, with their index entries and the allocator's
// share: a macro can make sets and fill them without end, so both count against the
// memory budget.
constexpr std::size_t kSetBytes = 640;
// Each push_item charges this once and each free_item hands it back, so charged_ stays kSetBytes
// plus one kItemBytes per item still held.
constexpr std::size_t kItemBytes = sizeof(Select) + 128;

}  // namespace

// Leaves ctx_ null and charges nothing: input_step, done and end_selection then return at once,
// item_alive only checks the object pointer, and find_item falls back to scanning items.
SelectType::SelectType() = default;

SelectType::SelectType(ShellContext& ctx, Drawing& drawing, FuncOptions opts)
    : options(opts), ctx_(&ctx), drawing_(&drawing) {
    memory_budget().charge(kSetBytes);
    charged_ = kSetBytes;
}

// The rubber band goes before the items, and active_selection is cleared so the context never
// keeps pointing at a freed set; the whole running charge is released in one call.
SelectType::~SelectType() {
    rubber_.reset();
    items.clear_and_delete();
    if (ctx_ && ctx_->active_selection == this) ctx_->active_selection = nullptr;
    memory_budget().release(charged_);
}

// Mode 0 hands out every item not marked -3, mode 1 only the -3 items, and any other mode
// everything.
bool SelectType::yields(const Select& s, int mode) {
    if (mode == 0) return s.mark != -3;
    if (mode == 1) return s.mark == -3;
    return true;
}

// Unlike yields, mode 1 takes every nonzero mark: an item marked 5 is deleted in mode 1 though
// yields would skip it.
bool SelectType::deletes(const Select& s, int mode) {
    if (mode == 0) return s.mark != -3;
    if (mode == 1) return s.mark != 0;
    return true;
}

bool SelectType::item_alive(const Select& s) const {
    if (!ctx_) return s.item_object != nullptr;
    return ctx_->object_serials.alive(*drawing_, s.item_object, s.serial);
}

// The object's serial and the point's stamp are recorded here so that later walks and preloads can
// tell an object deleted since, or a new point at the old address; the item is also indexed by
// point and by object, at the end of each entry.
Select* SelectType::push_item(object* o, point* p, int mark, SelectExtra extra) {
    memory_budget().charge(kItemBytes);
    charged_ += kItemBytes;
    Select* s = new_chain_node<Select>();
    s->item_object = o;
    s->item_point = p;
    s->mark = static_cast<std::int8_t>(mark);
    s->extra = extra;
    s->serial = ctx_ ? ctx_->object_serials.serial_of(o) : 0;
    s->point_stamp = p ? p->data->stamp() : 0;
    items.add(s);
    if (p) point_items_[p].push_back(s);
    object_items_[o].push_back(s);
    return s;
}

namespace {

// Drops the item from its entry of an item index; the newest items go first as a rule,
// so the entry is searched from its end.
template <class Key>
void drop_indexed(std::unordered_map<const Key*, std::vector<Select*>>& index, const Key* key, const Select* s) {
    auto it = index.find(key);
    if (it == index.end()) return;
    std::vector<Select*>& v = it->second;
    for (auto i = v.size(); i-- > 0;)
        if (v[i] == s) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // An emptied entry is erased, so find_item can take back() of any entry it finds without
    // checking for empty.
    if (v.empty()) index.erase(it);
}

}  // namespace

void SelectType::free_item(Select* s) {
    whole_groups_.clear();
    // Advancing the cursor past the node first lets a walk in next_item go on with the following
    // item instead of a freed one.
    if (cursor_ && cursor_->item == s) cursor_ = cursor_->next;
    if (s->item_point) drop_indexed(point_items_, s->item_point, s);
    drop_indexed(object_items_, s->item_object, s);
    items.remove(s, false);
    delete_chain_node(s);
    if (charged_ >= kItemBytes) {  // stand-ins of tests fill `items` without a charge
        memory_budget().release(kItemBytes);
        charged_ -= kItemBytes;
    }
}

// Gives this set's slot in chain, or 0 when it is in no slot, so a set outside the chain reads as
// the first.
int SelectType::chain_position() const {
    for (int i = 0; i < 3; ++i)
        if (chain[i] == this) return i;
    return 0;
}

// The first call starts at the head; the call that runs out resets walking_, so the next call
// starts a fresh walk. Any output pointer may be null.
bool SelectType::next_item(int mode, object** o, point** p, int* mark, SelectExtra* extra, std::uint64_t* point_stamp) {
    if (!walking_) {
        cursor_ = items.head();
        walking_ = true;
    }
    // An item whose object went since it was taken in is passed over, never handed out.
    while (cursor_ && (!yields(*cursor_->item, mode) || !item_alive(*cursor_->item))) cursor_ = cursor_->next;
    if (!cursor_) {
        walking_ = false;
        return false;
    }
    const Select* s = cursor_->item;
    cursor_ = cursor_->next;
    if (o) *o = s->item_object;
    if (p) *p = s->item_point;
    if (mark) *mark = s->mark;
    if (extra) *extra = s->extra;
    if (point_stamp) *point_stamp = s->point_stamp;
    return true;
}

// With a point, the point's entry is searched newest first for the same object; with no point, the
// object's newest item is returned; a set with no context scans items and returns the first match
// in their order.
Select* SelectType::find_item(const object* o, const point* p) const {
    // Stand-ins of tests fill `items` themselves; real sets go through push_item.
    if (p && ctx_) {
        auto it = point_items_.find(p);
        if (it == point_items_.end()) return nullptr;
        for (auto i = it->second.size(); i-- > 0;)
            if (it->second[i]->item_object == o) return it->second[i];
        return nullptr;
    }
    if (!p && ctx_) {
        auto it = object_items_.find(o);
        return it == object_items_.end() ? nullptr : it->second.back();
    }
    for (Select* s : items)
        if (s->item_object == o && (!p || s->item_point == p)) return s;
    return nullptr;
}

// Distinct objects in item order, first occurrence kept and null objects skipped: items on A, B, A
// give A, B.
std::vector<object*> SelectType::item_objects() const {
    std::vector<object*> out;
    std::unordered_set<const object*> seen;
    for (const Select* s : items)
        if (s->item_object && seen.insert(s->item_object).second) out.push_back(s->item_object);
    return out;
}

// Flag 1 clears the temporary mark; every other flag sets it. Only live items that mode 0 would
// yield are touched.
void SelectType::mark_objects(int flag) {
    for (Select* s : items) {
        if (!yields(*s, 0) || !item_alive(*s)) continue;
        if (flag == 1) s->item_object->clear_temporary();
        else s->item_object->set_temporary();
    }
}

// The loop ends only once items is empty, so each pass must take the head out: a dead item, or one
// remove declines, is freed directly.
void SelectType::clear(bool redraw) {
    for (Select* s : items)
        if (item_alive(*s)) s->item_object->clear_temporary();
    while (Select* s = items.empty() ? nullptr : items.head()->item) {
        if (!item_alive(*s) || !remove(s->item_object, s->item_point, redraw, -2)) {
            free_item(s);
            continue;
        }
    }
}

// Clears the active selection only when it is this set, so a set that has since taken over stays
// active.
void SelectType::end_picking() {
    if (ctx_ && ctx_->active_selection == this) ctx_->active_selection = nullptr;
}

void SelectType::done() {
    if (!ctx_) return;
    end_picking();
    ctx_->reporter.append_prompt(" *OK* ");
    resend_mouse(*ctx_);
}

// While a window is being drawn, window_state 1 routes input_step to window_input, which cancels
// the window and leaves picking going.
void SelectType::end_selection() {
    if (!ctx_) return;
    if (window_state != 0) {
        window_state = 1;
        input_step();
        return;
    }
    end_picking();
    ctx_->reporter.show_icon_set(fRunIcon);
}

namespace {

// Every space is dropped, not only the ends: " w " gives "W" and "a b" gives "AB".
std::string upper_trimmed(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// What windows and select-all offer: the user's visible objects, not a command's
// rubber bands and previews.
bool offered(const object* o) { return o->is_visible() && o->is_not_temporary(); }

}  // namespace

// In state 2 a typed "W" starts a window and "A" adds every offered object; any other typed line
// must parse to exactly two coordinates, or it is refused.
void SelectType::input_step() {
    if (!ctx_) return;
    ShellContext& c = *ctx_;
    if (state == 2) {
        std::string typed = upper_trimmed(c.typed_line);
        if (typed == "W") {
            state = 3;
            window_state = 3;
            c.reporter.show_icon_set(fRunIcon);
            return;
        }
        if (typed == "A") {
            c.reporter.cursor_busy();
            state = 3;
            std::vector<object*> all;
            for (object* o = drawing_->first_object; o; o = o->next())
                if (offered(o)) all.push_back(o);
            for (object* o : all) add_if_absent(o, true);
            c.reporter.cursor_normal();
            return;
        }
    }
    // The snapped cursor is the pick position unless typed coordinates replace it.
    XY at = c.snapped_cursor;
    if (state == 2 && !c.typed_line.empty()) {
        TypedCoordinates t = parse_coordinates(c, c.typed_line);
        if (t.count != 2) {
            state = 3;
            c.reporter.refuse(kNotUnderstood);
            return;
        }
        at = {t.x, t.y};
    }
    c.active_selection = this;
    if (window_state != 0) {
        window_input(at);
        return;
    }
    // States 0 and 1 start, 2 picks, 3 idles and 4 finishes; every path but idle and done leaves
    // state at 3.
    switch (state) {
    case 0:
    case 1:
        start();
        state = 3;
        break;
    case 2:
        pick_at(at);
        state = 3;
        // With ends_at_first, the first pick that yields an item ends the selection.
        if (ends_at_first && has_items()) done();
        break;
    case 3:
        idle();
        break;
    case 4:
        done();
        break;
    default:
        break;
    }
}

void SelectType::drop_rubber() { rubber_.reset(); }

// The window runs 3 (ask for the first corner) to 4 (a pick sets the corner and rubber band) to 6
// (each input tracks, a pick closes it); 1 cancels from any point.
void SelectType::window_input(XY at) {
    ShellContext& c = *ctx_;
    switch (window_state) {
    case 1:
        drop_rubber();
        window_state = 0;
        set_ui_mode();
        state = 3;
        c.reporter.append_prompt("Selection window cancelled ");
        break;
    case 3:
        // The window draws on layer -1, so the drawing commands' refusals (hidden
        // current layer, marker mode) do not apply to it.
        c.reporter.show_prompt("First point of selection window: ");
        window_state = 4;
        break;
    case 4:
        // Only a pick (state 2) sets the first corner; other input leaves the window waiting.
        if (state != 2) break;
        state = 3;
        rubber_ = std::make_unique<RubberRect>(c.hooks(), *drawing_, at, default_pen_colour(drawing_->state));
        corner_ = at;
        window_state = 6;
        c.reporter.show_prompt("Second point of selection window: ");
        break;
    case 6:
        if (rubber_) rubber_->track(at);
        if (state == 2) finish_window(at);
        break;
    default:
        break;
    }
}

void SelectType::finish_window(XY at) {
    drop_rubber();
    window_state = 0;
    set_ui_mode();
    state = 3;
    // Corners are ordered whichever way they were picked: (5,8) then (2,3) give left 2, right 5,
    // bottom 3, top 8.
    window.left = std::min(corner_.x, at.x);
    window.right = std::max(corner_.x, at.x);
    window.bottom = std::min(corner_.y, at.y);
    window.top = std::max(corner_.y, at.y);
    apply_window();
}

// Bounds are inclusive; each offered object's points, or its plaid entry points, are tried in
// order, and the first inside point that window_hit accepts ends that object, so each object gets
// at most one accepted hit.
void SelectType::apply_window() {
    auto inside = [&](const point* p) {
        return p->x() >= window.left && p->x() <= window.right && p->y() >= window.bottom && p->y() <= window.top;
    };
    std::vector<object*> all;
    for (object* o = drawing_->first_object; o; o = o->next())
        if (offered(o)) all.push_back(o);
    for (object* o : all) {
        std::vector<point*> pts;
        if (window_uses_plaid_points()) {
            for (const PointList* e : o->data()->plaid_entries()) pts.push_back(e->pt);
        } else {
            for (point* p = o->first_point(); p; p = p->next) pts.push_back(p);
        }
        for (point* p : pts)
            if (inside(p) && window_hit(o, p)) break;
    }
}

}  // namespace kes
