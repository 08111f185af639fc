// Sets of points: any number, one point, one segment start, plaid points.
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/groups.h"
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

// Adds the set's highlight bits, its chain position and 4 for an attached item. For example, an
// attached segment pick of an arrow set at position 0 gives 0x10 + 0x20 + 0 + 4 = 0x34.
unsigned select_mode(int bits, int position, int mark) {
    return static_cast<unsigned>(bits + position + (mark == -3 ? 4 : 0));
}

// The points of the outlines a deletion pass edits, each with its predecessor, so that
// deleting many points of one outline never walks its chain.
class PointLinks {
public:
    // The first query about an object records its whole chain. After that only erase changes it,
    // so a point taken by an earlier erase reads as absent.
    bool has(const object* o, const point* p) { return chain(o).count(p) != 0; }
    // As cyclic_prev_point, for a point of the chain.
    point* prev(const object* o, const point* p) {
        auto& c = chain(o);
        auto it = c.find(p);
        if (it == c.end()) return cyclic_prev_point(o, p);
        return it->second ? it->second : o->last_point();
    }
    // As delete_point.
    void erase(object* o, point* p) {
        auto& c = chain(o);
        auto it = c.find(p);
        if (it == c.end()) {
            delete_point(o, p);
            return;
        }
        const char k = o->kind();
        if (k != kKindDimension && k != kKindInsert && k != kKindOutline && k != kKindText) {
            delete_point(o, p);  // says what is wrong
            return;
        }
        point* before = it->second;
        if (p->next) c[p->next] = before;
        c.erase(p);
        unlink_point_after(o, before, p);
        p->data->set_kind(0);
        free_point(p);
    }

private:
    // The object's chain is walked once, on its first use, pairing each point with its
    // predecessor.
    std::unordered_map<const point*, point*>& chain(const object* o) {
        auto [it, fresh] = chains_.try_emplace(o);
        if (fresh) {
            point* before = nullptr;
            for (point* q = o->first_point(); q; before = q, q = q->next) it->second.emplace(q, before);
        }
        return it->second;
    }
    std::unordered_map<const object*, std::unordered_map<const point*, point*>> chains_;
};

// Deletes a picked point, first mending the kinds of its neighbours so that every arc
// keeps its start, corner and end.
void delete_with_repair(PointLinks& links, object* o, point* p) {
    // A point of kind 0 is left in place. In a one-point outline the cyclic predecessor is the
    // point itself, so it counts as none.
    const char k = p->kind();
    if (k == 0) return;
    point* prev = links.prev(o, p);
    if (prev == p) prev = nullptr;
    switch (k) {
    case kPointCorner:
        // Without its corner the arc is gone, so its start becomes a plain vertex.
        if (prev) prev->data->set_kind(kPointVertex);
        break;
    case kPointArcStart:
        // A vertex before a removed arc start takes the role of arc start. After a kPointCorner or
        // kPointOpen nothing can take it, so the arc's corner goes too, unless it is p or prev
        // itself.
        if (prev && prev->kind() == kPointVertex) {
            prev->data->set_kind(kPointArcStart);
        } else if (prev && (prev->kind() == kPointCorner || prev->kind() == kPointOpen)) {
            point* corner = cyclic_next_point(o, p);
            if (corner && corner != p && corner != prev) links.erase(o, corner);
        }
        break;
    case kPointOpen:
        if (prev && prev->kind() == kPointCorner) {
            // X C O: without O the arc has no end, so the arc goes and X ends the outline.
            point* arc_start = links.prev(o, prev);
            links.erase(o, prev);
            if (arc_start && arc_start != p) arc_start->data->set_kind(kPointOpen);
        } else if (prev) {
            prev->data->set_kind(kPointOpen);
        }
        break;
    default:
        break;
    }
    links.erase(o, p);
}

}  // namespace

SelectPoint::SelectPoint(ShellContext& ctx, Drawing& drawing, FuncOptions opts) : SelectType(ctx, drawing, opts) {}

// Answers from positions_ when there is one; otherwise walks the outline.
point* SelectPoint::prev_point(const object* o, const point* p) const {
    return positions_ ? positions_->of(o).prev(p) : cyclic_prev_point(o, p);
}

// Arrow-only point sets carry 0x10 in their select flags; segment sets add 0x20 on top.
int SelectPoint::highlight_bits() const { return options.has(fHideNoArrow) ? 0x10 : 0; }

std::unique_ptr<BackupPoint> SelectPoint::new_backup() {
    return backup_point_new(drawing(), context().object_serials);
}

// The point's 1-based position. A point not in the outline answers one past the last; with 3
// points that is 4.
int SelectPoint::point_index(const object* o, const point* p) const {
    if (positions_) return positions_->of(o).position(p);
    int i = 1;
    for (const point* q = o->first_point(); q; q = q->next, ++i)
        if (q == p) return i;
    return i;
}

// An item for a whole object stays alive as long as its object does. A point item also needs the
// point still in the outline and carrying the stamp taken in with it.
bool SelectPoint::point_alive(const Select& s) const {
    if (!item_alive(s)) return false;
    if (!s.item_point) return true;
    const bool held = positions_ ? positions_->of(s.item_object).has(s.item_point)
                                 : chain_has_point(s.item_object, s.item_point);
    // a point made later at the address of one that went is not the item's
    return held && still_the_point(s.item_point, s.point_stamp);
}

// Plain points have no active flag; the plaid set answers its entry's flag instead.
int SelectPoint::saved_active(const object*, const point*) const { return 0; }

// The plain image of a pick: its segment with the vertex marks, or the marks alone. A
// picked segment trades this for its highlight and back.
void SelectPoint::draw_pick(object* o, point* p) {
    // Segment sets (bit 0x20) draw the object's part at p, and other sets draw only the vertex
    // mark.
    if (highlight_bits() & 0x20) {
        clear_pass_marks(o, p);
        context().hooks().draw_object(o, -2, p);
    } else {
        context().hooks().draw_vertex(o, p);
    }
}

void SelectPoint::draw_highlight(object* o, point* p) {
    if (!(highlight_bits() & 0x20)) return;
    clear_pass_marks(o, p);
    context().hooks().draw_highlight(o, p);
}

// Each XOR draw of a segment must meet the same notch marks as its twin.
void SelectPoint::clear_pass_marks(object* o, point* p) {
    p->data->clear(kFlagRender2);
    if (point* q = prev_point(o, p)) q->data->clear(kFlagRender2);
    if (point* n = next_vertex(o, p)) n->data->clear(kFlagRender2);
}

bool SelectPoint::add(object* o, point* p, bool redraw, int mark, SelectExtra extra) {
    if (!o || !p) return false;
    // A pick with a positive mark shows no message. The draws come in the order plain image,
    // vertex, highlight, with the select flags set between them; remove runs the same draws in
    // reverse.
    push_item(o, p, mark, extra);
    if (redraw && verbose && mark <= 0) selected_message();
    if (redraw) draw_pick(o, p);
    for (int pos = 0; pos < 3; ++pos)
        if (chain[pos] == this) p->data->select(select_mode(highlight_bits(), pos, mark));
    if (redraw) {
        context().hooks().draw_vertex(o, p);
        draw_highlight(o, p);
    }
    return true;
}

bool SelectPoint::remove(object* o, point* p, bool redraw, int mark) {
    Select* s = find_item(o, p);
    // A null point finds no point item and so answers false.
    if (!s || !p) return false;
    if (redraw && verbose && mark < 1) unselected_message();
    if (redraw) {
        draw_highlight(o, p);
        context().hooks().draw_vertex(o, p);
    }
    p->data->unselect();
    if (redraw) draw_pick(o, p);
    // A positive mark counts extra picks, so each remove only lowers it until it reaches 0. For
    // example, mark 2 goes to 1, then 0, and the next remove frees the item. The point is
    // unselected and redrawn each time.
    if (s->mark > 0) --s->mark;
    else free_item(s);
    return true;
}

bool SelectPoint::toggle(object* o, point* p, bool redraw, int mark, SelectExtra extra, bool ignore_others) {
    if (!o || !p) return false;
    if (Select* s = find_item(o, p)) {
        // A held point is removed by a mark of 0 or less. Under a positive mark, an item that
        // already counts extra picks gets another item of mark -2, and its own count rises to at
        // most 127, the int8 limit. A held item of mark 0 or less is left as it is.
        if (mark <= 0) return remove(o, p, redraw, mark);
        if (s->mark > 0) {
            if (!accepts(o, p)) return false;
            add(o, p, redraw, -2, extra);
            if (s->mark < 127) ++s->mark;
        }
        return true;
    }
    if (!ignore_others)
        for (SelectType* other : chain)
            if (other && other != this && other->find_item(o, p)) return false;
    if (!accepts(o, p)) return false;
    return add(o, p, redraw, mark, extra);
}

void SelectPoint::clear(bool redraw) {
    // Each live item's object loses its temporary data first. Items are then taken from the head;
    // one whose point has gone or whose remove fails is simply freed, so every turn shrinks the
    // set or lowers a count and the loop ends.
    PositionsScope scope(*this);
    for (Select* s : items)
        if (item_alive(*s)) s->item_object->clear_temporary();
    while (!items.empty()) {
        Select* s = items.head()->item;
        if (!point_alive(*s) || !remove(s->item_object, s->item_point, redraw, -2)) free_item(s);
    }
}

// Cheap point checks run before the object check, which is answered from held_answer_ when it was
// made for this object.
bool SelectPoint::accepts(object* o, point* p) {
    if (!o || !p) return false;
    if (limit_object && o != limit_object) return false;
    if (excluded_point && p == excluded_point) return false;
    if (options.has(fHideNoArrow) && !p->arrow()) return false;
    if (options.has(fHideNoNotch) && p->data->get_notch() == 0) return false;
    if (options.has(fSelNoXarcCorner) && p->kind() == kPointCorner) return false;
    if (options.has(fHideArrow) && p->arrow()) return false;
    // Counted in full: point_count answers 0 for long outlines (999 points and more).
    if (needs_two_points && !(o->first_point() && o->first_point()->next)) return false;
    if (held_answer_ && held_answer_->obj == o) return answer_matches(*held_answer_, &context().reporter);
    return object_matches_options(o, options, &context().reporter);
}

// Measures the Manhattan distance to every point of each visible object, or only limit_object when
// that is set. Ties go to the later point. A point counts only under 100 / view_scale; at scale 4
// that means under 25 world units. A zero or NaN scale gives nothing.
Pick SelectPoint::find_nearest(XY at) {
    Drawing& d = drawing();
    if (!d.first_object) {
        context().reporter.show_message("No objects defined");
        return {};
    }
    if (!(d.view_scale > 0)) return {};
    Pick best;
    double best_d = kLargestReal;
    for (object* o = d.first_object; o; o = o->next()) {
        if (!o->is_visible() || (limit_object && o != limit_object)) continue;
        for (point* p = o->first_point(); p; p = p->next) {
            double m = manhattan_distance(at.x, at.y, p->x(), p->y());
            if (m <= best_d) {
                best_d = m;
                best = {o, p};
            }
        }
    }
    if (!best || !(best_d < 100.0 / d.view_scale)) return {};
    return best;
}

void SelectPoint::pick_at(XY at) {
    if (Pick n = find_nearest(at)) toggle(n.obj, n.pt, true, 0, {}, false);
}

// kFlagRender1 marks the parts already drawn in this pass, so a part shared by two items is drawn
// once. An arc start marks its corner, and a corner marks its predecessor. The part ending at p is
// drawn from its predecessor q, except in dimensions and at corners.
void SelectPoint::redraw() {
    PositionsScope scope(*this);
    ShellHooks& h = context().hooks();
    std::vector<Select*> live;
    for (Select* s : items)
        if (point_alive(*s)) live.push_back(s);
    for (Select* s : live) {
        object* o = s->item_object;
        point* p = s->item_point;
        if (!p->data->test(kFlagRender1)) {
            if (p->kind() == kPointOpen) h.draw_vertex(o, p);
            else h.draw_object(o, -2, p);
        }
        p->data->set(kFlagRender1);
        if (p->kind() == kPointArcStart) {
            if (point* n = cyclic_next_point(o, p)) n->data->set(kFlagRender1);
        } else if (p->kind() == kPointCorner) {
            if (point* q = prev_point(o, p)) q->data->set(kFlagRender1);
        }
        if (o->kind() == kKindDimension || p->kind() == kPointCorner) continue;
        point* q = prev_point(o, p);
        if (!q) continue;
        if (!q->data->test(kFlagRender1) && q->kind() != kPointOpen) {
            h.draw_object(o, -2, q);
            q->data->set(kFlagRender1);
        }
        if (q->kind() == kPointCorner)
            if (point* qq = prev_point(o, q)) qq->data->set(kFlagRender1);
    }
    // The second loop clears both render flags from each item's point, its predecessor and its
    // next vertex.
    for (Select* s : live) {
        object* o = s->item_object;
        point* p = s->item_point;
        p->data->clear(kFlagRender1 | kFlagRender2);
        if (point* q = prev_point(o, p)) q->data->clear(kFlagRender1 | kFlagRender2);
        if (point* n = next_vertex(o, p)) n->data->clear(kFlagRender1 | kFlagRender2);
    }
}

// Returning false offers every point of the object. An unheld point is taken in, and a point of
// mark 0 stays. For a mark of -2 the toggle changes nothing and the remove frees the item. For a
// positive mark, the toggle adds a -2 item and raises the count, and the remove frees that newest
// item, so the count ends one higher.
bool SelectPoint::window_hit(object* o, point* p) {
    Select* s = find_item(o, p);
    if (!s) {
        toggle(o, p, true, 0, {}, false);
    } else if (s->mark != 0) {
        toggle(o, p, true, 1, {}, false);
        remove(o, p, true, 0);
    }
    return false;
}

void SelectPoint::delete_items(bool delete_points, int mode) {
    struct Doomed {
        object* o;
        std::uint64_t serial;
        point* p;
        std::uint64_t point_stamp;
    };
    // Every item is unselected and freed first; points are deleted only once the set is empty.
    std::vector<Doomed> doomed;
    {
        PositionsScope scope(*this);
        while (!items.empty()) {
            Select* s = items.head()->item;
            if (point_alive(*s)) {
                s->item_point->data->unselect();
                if (deletes(*s, mode)) doomed.push_back({s->item_object, s->serial, s->item_point, s->point_stamp});
            }
            free_item(s);
        }
    }
    if (!delete_points) return;
    ObjectSerials& serials = context().object_serials;
    PointLinks links;
    for (const Doomed& d : doomed) {
        // An earlier deletion may have taken the point (an arc's corner) or the object.
        if (!serials.alive(drawing(), d.o, d.serial) || !links.has(d.o, d.p)) continue;
        if (!still_the_point(d.p, d.point_stamp)) continue;
        if (d.o->kind() == kKindDimension) continue;
        delete_with_repair(links, d.o, d.p);
        if (!d.o->first_point()) destroy_object(drawing(), d.o);
    }
}

bool SelectPoint::preload(SelectType& source) {
    if (!source.has_items() || has_items()) return false;
    struct Entry {
        object* o;
        point* p;
    };
    // A whole-object item brings in every point of its object. Point items are checked against the
    // chain, which is walked once per object and kept in live, and against the point's stamp.
    // Points already held are not toggled again.
    std::vector<Entry> entries;
    // A command may have deleted a point of a live object since the set was made.
    std::unordered_map<const object*, std::unordered_set<const point*>> live;
    auto still_there = [&live](object* o, const point* p) {
        auto [it, fresh] = live.try_emplace(o);
        if (fresh)
            for (const point* q = o->first_point(); q; q = q->next) it->second.insert(q);
        return it->second.contains(p);
    };
    for (Select* s : source.items) {
        if (s->serial != 0 && !context().object_serials.alive(drawing(), s->item_object, s->serial)) continue;
        if (s->item_point) {
            if (still_there(s->item_object, s->item_point) && still_the_point(s->item_point, s->point_stamp))
                entries.push_back({s->item_object, s->item_point});
        } else {
            for (point* p = s->item_object->first_point(); p; p = p->next) entries.push_back({s->item_object, p});
        }
    }
    for (const Entry& e : entries)
        if (!find_item(e.o, e.p)) toggle(e.o, e.p, false, 0, {}, false);
    // Points this pick does not take give nothing either.
    return has_items();
}

// Each live item becomes one SavedPoint with its 1-based position, its mark as a byte and its
// active flag. All are added in one call, and this record is never null.
std::unique_ptr<BackupType> SelectPoint::make_backup(bool) {
    std::unique_ptr<BackupPoint> rec = new_backup();
    rec->owner = this;
    PositionsScope scope(*this);
    std::vector<BackupPoint::SavedPoint> saved;
    for (Select* s : items) {
        if (!point_alive(*s)) continue;
        saved.push_back({s->item_object, s->item_point, point_index(s->item_object, s->item_point),
                         static_cast<std::uint8_t>(s->mark), saved_active(s->item_object, s->item_point)});
    }
    rec->add_saved_points(saved);
    return rec;
}

void SelectPoint::unselected_message() { context().reporter.append_prompt(" Point un-selected."); }
void SelectPoint::selected_message() { context().reporter.append_prompt(" Point selected."); }
void SelectPoint::prompt() {
    context().reporter.show_prompt("Select point(s): ");
    context().reporter.show_prompt("Select point, ? for help, <esc>=done: ");
}
void SelectPoint::set_ui_mode() { context().reporter.show_icon_set(fSelectPointIcon); }

// ---- one point ----

void SelectOnePoint::pick_at(XY at) {
    // Every held point is removed with mark -2, so picking the held point empties the set and
    // picking another replaces it; the new one also comes in with -2.
    Pick n = find_nearest(at);
    if (!n) return;
    bool was_held = find_item(n.obj, n.pt) != nullptr;
    std::vector<Pick> current;
    for (Select* s : items)
        if (point_alive(*s)) current.push_back({s->item_object, s->item_point});
    for (const Pick& c : current) toggle(c.obj, c.pt, true, -2, {}, false);
    if (!was_held) toggle(n.obj, n.pt, true, -2, {}, false);
}

void SelectOnePoint::prompt() { context().reporter.show_prompt("Select a point, ? for help, <esc>=done: "); }
void SelectOnePoint::set_ui_mode() { context().reporter.show_icon_set(fRunIcon); }

// ---- one segment ----

SelectOneSegment::SelectOneSegment(ShellContext& ctx, Drawing& drawing, FuncOptions opts)
    : SelectOnePoint(ctx, drawing, opts) {
    // A one-point object cannot give a segment, so accepts refuses it.
    needs_two_points = true;
}

// Picks the nearest segment. A corner hit moves back to the arc start before it, so the item
// always names the segment's start.
Pick SelectOneSegment::find_nearest(XY at) {
    Pick n = find_nearest_object(drawing(), context().reporter, at);
    if (!n || !n.pt) return {};
    if (n.pt->kind() == kPointCorner) n.pt = cyclic_prev_point(n.obj, n.pt);
    return n.pt ? n : Pick{};
}

// Bit 0x20 makes draw_pick and draw_highlight draw the whole segment.
int SelectOneSegment::highlight_bits() const { return SelectOnePoint::highlight_bits() + 0x20; }

// The corner of each picked arc start is saved as well, unless a set of the chain holds it or it
// has been gathered already. It is gathered with ignore_others and no options, so nothing refuses
// it, and joins the end of the record.
std::unique_ptr<BackupType> SelectOneSegment::make_backup(bool with_attached) {
    // The walk below leaves the outlines as they are: their positions serve every item.
    PositionsScope scope(*this);
    std::unique_ptr<BackupType> rec = SelectPoint::make_backup(with_attached);
    SelectPoint corners(context(), drawing(), FuncOptions{});
    for (Select* s : items) {
        if (!point_alive(*s) || s->item_point->kind() != kPointArcStart) continue;
        point* c = cyclic_next_point(s->item_object, s->item_point);
        if (!c || corners.find_item(s->item_object, c)) continue;
        bool held = false;
        for (SelectType* set : chain)
            if (set && set->find_item(s->item_object, c)) held = true;
        if (!held) corners.toggle(s->item_object, c, false, 0, {}, true);
    }
    if (corners.has_items()) rec->merge(corners.make_backup(false));
    corners.clear(false);
    return rec;
}

void SelectOneSegment::unselected_message() { context().reporter.append_prompt(" Segment un-selected."); }
void SelectOneSegment::selected_message() { context().reporter.append_prompt(" Segment selected."); }
void SelectOneSegment::prompt() { context().reporter.show_prompt("Select start of segment: "); }

// ---- plaid points ----

namespace {

// A linear search of the object's plaid entries; null when p is not among them.
const PointList* plaid_entry(const object* o, const point* p) {
    for (const PointList* e : o->data()->plaid_entries())
        if (e->pt == p) return e;
    return nullptr;
}

}  // namespace

// Only the points of plaid entries are measured, under the same 100 / view_scale limit as point
// sets. An empty drawing gives nothing, with no message.
Pick SelectOnePlaid::find_nearest(XY at) {
    Drawing& d = drawing();
    if (!(d.view_scale > 0)) return {};
    Pick best;
    double best_d = kLargestReal;
    for (object* o = d.first_object; o; o = o->next()) {
        if (!o->is_visible()) continue;
        for (const PointList* e : o->data()->plaid_entries()) {
            double m = manhattan_distance(at.x, at.y, e->pt->x(), e->pt->y());
            if (m <= best_d) {
                best_d = m;
                best = {o, e->pt};
            }
        }
    }
    if (!best || !(best_d < 100.0 / d.view_scale)) return {};
    return best;
}

bool SelectOnePlaid::preload(SelectType& source) {
    if (!source.has_items() || has_items()) return false;
    std::vector<std::pair<object*, point*>> entries;
    // A whole-object item takes every plaid point of its object, and a point item takes only a
    // matching entry.
    for (Select* s : source.items) {
        if (s->serial != 0 && !context().object_serials.alive(drawing(), s->item_object, s->serial)) continue;
        for (const PointList* e : s->item_object->data()->plaid_entries())
            if (!s->item_point || s->item_point == e->pt) entries.emplace_back(s->item_object, e->pt);
    }
    for (const auto& [o, p] : entries)
        if (!find_item(o, p)) toggle(o, p, false, 0, {}, false);
    return has_items();
}

std::unique_ptr<BackupPoint> SelectOnePlaid::new_backup() {
    return backup_plaid_new(drawing(), context().object_serials);
}

// Every plaid point answers 1.
int SelectOnePlaid::point_index(const object*, const point*) const { return 1; }

// The point must still be an entry of the object's plaid list and carry its stamp.
bool SelectOnePlaid::point_alive(const Select& s) const {
    return item_alive(s) && plaid_entry(s.item_object, s.item_point) != nullptr && still_the_point(s.item_point, s.point_stamp);
}

int SelectOnePlaid::saved_active(const object* o, const point* p) const {
    const PointList* e = plaid_entry(o, p);
    return e ? e->active : 0;
}

void SelectOnePlaid::clear(bool redraw) { SelectPoint::clear(redraw); }

void SelectOnePlaid::delete_items(bool, int mode) {
    struct Doomed {
        object* o;
        std::uint64_t serial;
        const point* p;
        std::uint64_t point_stamp;
    };
    std::vector<Doomed> doomed;
    // The record may have taken the live plaid points already, so the points are only
    // compared, never read.
    while (!items.empty()) {
        Select* s = items.head()->item;
        // Items are freed without unselecting their points.
        if (deletes(*s, mode)) doomed.push_back({s->item_object, s->serial, s->item_point, s->point_stamp});
        free_item(s);
    }
    ObjectSerials& serials = context().object_serials;
    for (const Doomed& d : doomed) {
        if (!serials.alive(drawing(), d.o, d.serial)) continue;
        // a plaid point in the list is live: its stamp may be read
        if (plaid_entry(d.o, d.p) && !still_the_point(d.p, d.point_stamp)) continue;
        drop_plaid_point(d.o, d.p);
    }
}

void SelectPlaid::prompt() { SelectPoint::prompt(); }
// Plaid sets show the point-selection tool buttons and the point sets' prompts.
void SelectPlaid::set_ui_mode() { context().reporter.show_icon_set(fSelectPointIcon); }

}  // namespace kes
