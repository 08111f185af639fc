/*
 * Binds the vertex-level editing commands: deleting, adding, rounding and straightening vertices,
 * deleting a segment, aligning points, setting a section's length and setting notches. Most
 * handlers work on the live points of pick one as point_items lists them, and keep undo in step by
 * one of three means: adding created points to the pick's record, saving predecessor points into
 * SelTwo's record with record_of_points before changing them, or replacing the pick's record with
 * a record of whole objects made current before any change. AddVertex shares one AddVertexState
 * between its selection, moving and input handlers and draws its preview by XOR.
 * split_arc_at_point and straighten_arc_corner are exported for this arc work.
 */
#include "commands/vertex_commands.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commands/command_helpers.h"
#include "commands/edit_commands.h"
#include "model/drawing.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "shell/backup.h"
#include "shell/dialogs.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/selection.h"

namespace kes {

namespace {


// The notch list through the program's list dialog.
class ListChooser : public PickListChooser {
public:
    explicit ListChooser(ShellContext& ctx) : ctx_(ctx) {}
    // Fills the list dialog, preselects current and returns list_dialog_choose's answer; the
    // callers here treat 0 as cancel.
    int choose(std::string_view title, const std::vector<std::string>& entries, int current) override {
        list_dialog_open(ctx_, title);
        for (const std::string& e : entries) list_dialog_add(ctx_, e);
        list_dialog_select(ctx_, current);
        return list_dialog_choose(ctx_);
    }

private:
    ShellContext& ctx_;
};

int ask_notch_type(CommandEnv& env, const point* in_force) {
    ListChooser chooser(env.shell);
    return choose_notch_type(chooser, in_force);
}

// The live point items of a pick, newest first.
struct PointItem {
    object* obj;
    point* pt;
};
// Items without a point, or whose point is no longer in its object's chain, are skipped; e.g. 40
// points picked on one 300-point outline walk that chain once, not 40 times.
std::vector<PointItem> point_items(const SelBackup& sel) {
    std::vector<PointItem> out;
    if (!sel.selection) return out;
    // Each outline's points gathered once: many points of one outline are picked at a time.
    std::unordered_map<const object*, std::unordered_set<const point*>> chains;
    for (Select* s : sel.selection->items) {
        if (!s->item_object || !s->item_point) continue;
        auto [at, added] = chains.try_emplace(s->item_object);
        if (added)
            for (const point* q = s->item_object->first_point(); q; q = q->next) at->second.insert(q);
        if (at->second.count(s->item_point)) out.push_back({s->item_object, s->item_point});
    }
    return out;
}

// The points before picked points, each outline indexed once, and their point counts.
class PickedOutlines {
public:
    // Each object's index is built on first use and kept, so prev answers hold only while that
    // chain does not change.
    point* prev(const object* o, const point* p) {
        auto [at, added] = index_.try_emplace(o);
        if (added) at->second = std::make_unique<OutlineIndex>(o);
        return at->second->prev(p);
    }
    int count(const object* o) {
        auto [at, added] = counts_.try_emplace(o, 0);
        // point_count is likewise asked once per object and cached.
        if (added) at->second = point_count(o);
        return at->second;
    }

private:
    std::unordered_map<const object*, std::unique_ptr<OutlineIndex>> index_;
    std::unordered_map<const object*, int> counts_;
};

// The pick is cleared with clear(false) and freed; the shell's active pointer is reset first when
// it names this pick.
void drop_pick(CommandEnv& env, SelBackup& sel) {
    if (!sel.selection) return;
    sel.selection->clear(false);
    if (env.shell.active_selection == sel.selection.get()) env.shell.active_selection = nullptr;
    sel.selection.reset();
}

// The undo record of the given points of pick one's objects, leaving out points pick one
// saved already (a point saved twice would come back twice).
std::unique_ptr<BackupType> record_of_points(CommandEnv& env, const SelBackup& one, const std::vector<PointItem>& pts) {
    // A scratch point set used only to build the record.
    SelectPoint set(env.shell, env.drawing, FuncOptions{});
    for (const PointItem& p : pts) {
        if (one.selection && one.selection->find_item(p.obj, p.pt)) continue;
        // The find_item check keeps a point named twice in pts from being toggled twice.
        if (!set.find_item(p.obj, p.pt)) set.toggle(p.obj, p.pt, false, 0, {}, true);
    }
    std::unique_ptr<BackupType> rec = set.make_backup(false);
    set.clear(false);
    // The set is cleared here and destroyed on return, so the record is detached from it.
    if (rec) rec->owner = nullptr;
    return rec;
}

// Sets position and kind together, as the preview and arc code need both.
void set_point(point* p, XY at, char kind) {
    p->data->set_xy(at.x, at.y);
    p->data->set_kind(kind);
}

// ---- DelVertex ----

void del_vertex_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    if (!one.selection) {
        error = true;
        return;
    }
    // Deleting points can change an object's segments and even delete it, so the whole
    // objects are saved.
    std::unique_ptr<SelectObj> objects = objects_of_selection(env.shell, env.drawing, *one.selection, 0);
    // The object set only carries the record and is freed at once.
    std::unique_ptr<BackupType> whole = objects->make_backup(false);
    objects->clear(false);
    objects.reset();
    if (!whole) {
        error = true;
        return;
    }
    // The pick's point record is dropped and the whole-object record made current before the
    // points are deleted, so undo brings the objects back whole.
    one.backup.reset();
    make_current(env.shell, std::move(whole));
    // The pick's delete_items does the deletion of the picked points.
    one.selection->delete_items(true, 0);
    if (env.shell.active_selection == one.selection.get()) env.shell.active_selection = nullptr;
    one.selection.reset();
    env.reporter().request_repaint();
}

// ---- AddVertex ----

struct AddVertexState {
    object* obj = nullptr;
    point* start = nullptr;  // P, the start of the picked segment
    bool curved = false;
    // Recomputed on each move and again at input from the click position.
    ArcSplit arc;
};

// The five preview points draw the arc as two arcs through V: S with corner C1 up to V, then V
// with corner C2 up to E, which stays open.
void show_arc_preview(object* o, const ArcSplit& a) {
    set_point(nth_point(o, 0), a.s, kPointArcStart);
    set_point(nth_point(o, 1), a.c1, kPointCorner);
    set_point(nth_point(o, 2), a.v, kPointArcStart);
    set_point(nth_point(o, 3), a.c2, kPointCorner);
    set_point(nth_point(o, 4), a.e, kPointOpen);
}

void add_vertex_sel_one(CommandEnv& env, TFunction& f, AddVertexState& st, SelBackup& one, bool& error) {
    st = {};
    std::vector<PointItem> items = point_items(one);
    // Only the newest picked point is used, and only on an outline.
    if (items.empty() || items.front().obj->kind() != kKindOutline) {
        error = true;
        return;
    }
    st.obj = items.front().obj;
    st.start = items.front().pt;
    XY cursor = env.shell.snapped_cursor;
    char k = st.start->kind();
    // Any other kind (a macro may supply one) would corrupt the outline.
    if (k != kPointVertex && k != kPointArcStart) {
        env.reporter().refuse(k == kPointOpen ? "Can't add a vertex after the end of an open line"
                                              : "Can't add a vertex after this point: no segment starts there");
        error = true;
        return;
    }
    // For a straight segment n is its end; for an arc n must be the corner and e the arc's end.
    point* n = cyclic_next_point(st.obj, st.start);
    point* e = k == kPointArcStart && n ? cyclic_next_point(st.obj, n) : nullptr;
    if (!n || (k == kPointArcStart && (!e || n->kind() != kPointCorner))) {
        env.reporter().refuse("Can't add a vertex after this point: no segment starts there");
        error = true;
        return;
    }
    // Three preview points for a line, five for an arc; the kinds given here are overwritten
    // below.
    object* o = make_preview(env, f, "AddLine", std::vector<char>(k == kPointVertex ? 3 : 5, kPointVertex));
    if (!o) {
        error = true;
        return;
    }
    if (k == kPointVertex) {
        set_point(nth_point(o, 0), st.start->xy(), kPointVertex);
        set_point(nth_point(o, 1), cursor, kPointVertex);
        nth_point(o, 1)->data->set_no_snap();
        set_point(nth_point(o, 2), n->xy(), kPointOpen);
    } else {
        st.curved = true;
        st.arc.s = st.start->xy();
        st.arc.c = n->xy();
        st.arc.e = e->xy();
        split_arc_at_point(st.arc, cursor.x, cursor.y);
        show_arc_preview(o, st.arc);
    }
    env.screen.xor_object(*o);
}

void add_vertex_moving_one(CommandEnv& env, TFunction& f, AddVertexState& st, double x, double y) {
    object* o = f.preview_object;
    // Without a chosen segment the moves are ignored.
    if (!o || !st.obj) return;
    env.screen.xor_object(*o);
    if (st.curved) {
        split_arc_at_point(st.arc, x, y);
        show_arc_preview(o, st.arc);
    } else {
        // For a straight segment only the middle preview point moves.
        nth_point(o, 1)->data->set_xy(x, y);
    }
    env.screen.xor_object(*o);
}

void add_vertex_input_one(CommandEnv& env, TFunction& f, AddVertexState& st, double x, double y, SelBackup& one,
                          bool& error) {
    // The start point must still be in the outline, as the chain may have changed since the pick.
    if (!st.obj || !one.backup || !chain_has_point(st.obj, st.start)) {
        error = true;
        return;
    }
    // Erases the preview before the outline changes; it is not drawn again here.
    if (f.preview_object) env.screen.xor_object(*f.preview_object);
    point* vertex = nullptr;
    if (!st.curved) {
        vertex = insert_point_after(st.obj, st.start);
        if (!vertex) {
            error = true;
            return;
        }
        set_point(vertex, {x, y}, kPointVertex);
        one.backup->add_created_point(st.obj, vertex);
    } else {
        split_arc_at_point(st.arc, x, y);
        // The arc S-C-E becomes S-C1-V-C2-E: the old corner moves to C2, then V and C1 are each
        // inserted right after S, C1 last so it lands between S and V; every new point is added to
        // the pick's record as created.
        point* corner = cyclic_next_point(st.obj, st.start);
        if (!corner) {
            error = true;
            return;
        }
        corner->data->set_xy(st.arc.c2.x, st.arc.c2.y);
        vertex = insert_point_after(st.obj, st.start);
        if (!vertex) {
            error = true;
            return;
        }
        set_point(vertex, st.arc.v, kPointArcStart);
        one.backup->add_created_point(st.obj, vertex);
        point* c1 = insert_point_after(st.obj, st.start);
        if (!c1) {
            error = true;
            return;
        }
        set_point(c1, st.arc.c1, kPointCorner);
        one.backup->add_created_point(st.obj, c1);
    }
    // The new vertex's notch is asked with no current notch; 0 from the list dialog fails the
    // command.
    int choice = ask_notch_type(env, nullptr);
    if (choice == 0) {
        error = true;
        return;
    }
    set_notch(st.obj, vertex, choice);
}

// ---- RoundVertex and CornerVertex ----

void round_vertex_sel_one(CommandEnv& env, TFunction& f, SelBackup& one, bool& error) {
    std::vector<PointItem> items = point_items(one);
    std::vector<PointItem> preds;
    // Only kinds change below: the outlines' chains stay as indexed.
    PickedOutlines outlines;
    // Objects with no points give no predecessor and are skipped here.
    for (const PointItem& it : items)
        if (point* q = outlines.count(it.obj) > 0 ? outlines.prev(it.obj, it.pt) : nullptr)
            preds.push_back({it.obj, q});
    // The predecessors are saved before any of them changes, so a refusal restores them.
    f.SelTwo.backup = record_of_points(env, one, preds);
    if (!f.SelTwo.backup) {
        error = true;
        return;
    }
    for (const PointItem& it : items) {
        // prev can equal the point itself; that case, like outlines of two points or fewer, is
        // refused below.
        point* prev = outlines.prev(it.obj, it.pt);
        // Both must be plain vertices as they are now: an open end or an arc point turned
        // into an arc would close the outline or break a neighbouring arc.
        bool ok = it.obj->kind() == kKindOutline && outlines.count(it.obj) > 2 && prev && prev != it.pt &&
                  it.pt->kind() == kPointVertex && prev->kind() == kPointVertex;
        if (!ok) {
            env.reporter().refuse("This point can't be turned into a curve!");
            error = true;
            return;
        }
        // E.g. picking B on A-B-C makes A an arc start and B its corner, so A to C becomes one arc
        // bending toward B.
        prev->data->set_kind(kPointArcStart);
        it.pt->data->set_kind(kPointCorner);
        env.reporter().show_prompt("Line converted to arc ");
    }
}

void corner_vertex_sel_one(CommandEnv& env, TFunction& f, SelBackup& one, bool& error) {
    if (!one.selection) {
        error = true;
        return;
    }
    std::vector<PointItem> items = point_items(one);
    std::vector<object*> whole;
    // Whole objects in the pick have each of their points tried; points that are not an arc's
    // corner are refused by straighten_arc_corner and left unchanged.
    for (Select* s : one.selection->items)
        if (s->item_object && !s->item_point) whole.push_back(s->item_object);
    // Predecessors of picked points are saved before any change, as in RoundVertex.
    if (!items.empty()) {
        std::vector<PointItem> preds;
        PickedOutlines outlines;
        for (const PointItem& it : items)
            if (point* q = outlines.prev(it.obj, it.pt)) preds.push_back({it.obj, q});
        f.SelTwo.backup = record_of_points(env, one, preds);
        if (!f.SelTwo.backup) {
            error = true;
            return;
        }
    }
    for (const PointItem& it : items) straighten_arc_corner(env.reporter(), it.obj, it.pt);
    for (object* o : whole) {
        std::vector<point*> pts;
        for (point* p = o->first_point(); p; p = p->next) pts.push_back(p);
        for (point* p : pts) straighten_arc_corner(env.reporter(), o, p);
    }
}

// ---- DeleteSegment ----

namespace delete_scratch {
// Slot in f.scratch.reals that carries the committed flag from OnSelOne to OnDone.
inline constexpr int kCommitted = 0;
}

// Collects the pieces split_at_open_points makes, so each can be kept or destroyed afterwards.
class RecordSink : public CreatedObjectSink {
public:
    void add_created(object* o) override { made.push_back(o); }
    std::vector<object*> made;
};

void delete_segment_sel_one(CommandEnv& env, TFunction& f, SelBackup& one, bool& error) {
    double& committed = f.scratch.reals[delete_scratch::kCommitted];
    committed = 0.0;
    std::vector<PointItem> items = point_items(one);
    if (items.empty()) {
        error = true;
        return;
    }
    object* o = items.front().obj;
    point* p = items.front().pt;
    // The record of the whole object replaces the pick's: the object may split or go.
    auto whole = backup_obj_new(env.drawing, env.shell.object_serials);
    if (!whole->add_object(o)) {
        error = true;
        return;
    }
    // Made current before any change, so undo_last_command below can roll back a failed split.
    one.backup.reset();
    drop_pick(env, one);
    make_current(env.shell, std::move(whole));

    // Each case turns the start of the picked segment into an open end: a picked arc corner opens
    // its arc start and is deleted, a picked arc start loses its corner, and a plain vertex just
    // opens; the split below then cuts the outline at the open point.
    if (p->kind() == kPointCorner) {
        if (point* prev = cyclic_prev_point(o, p)) prev->data->set_kind(kPointOpen);
        delete_point(o, p);
    } else if (p->kind() == kPointArcStart) {
        if (point* c = cyclic_next_point(o, p); c && c != p) delete_point(o, c);
        p->data->set_kind(kPointOpen);
    } else {
        p->data->set_kind(kPointOpen);
    }

    RecordSink sink;
    // An object left with no points counts as split successfully.
    int r = o->first_point() ? split_at_open_points(o, &sink) : 1;
    if (r != 1) {
        // Whatever was done goes back at once.
        undo_last_command(env.shell);
        error = true;
        return;
    }
    // With no split the object itself is the only piece.
    std::vector<object*> left = sink.made.empty() ? std::vector<object*>{o} : sink.made;
    BackupType* rec = env.shell.undo_record.get();
    int kept = 0;
    for (object* piece : left) {
        // Pieces of fewer than two points are destroyed; kept pieces other than the original are
        // added to the current record as created, the original being in it already.
        if (point_count(piece) >= 2) {
            ++kept;
            if (piece != o && rec) rec->add_created(piece);
            continue;
        }
        env.shell.hooks().destroy_object(piece);
    }
    // When no piece survives, committed is set so that OnDone sets recovery to 3.
    if (kept == 0) committed = 1.0;
    env.reporter().request_repaint();
}

// ---- Dist ----

double section_length(const SelectType& sel) {
    // Sums segment_length from every picked point, so the total covers the picked run's segments.
    double total = 0.0;
    for (Select* s : sel.items)
        if (s->item_object && s->item_point) total += segment_length(s->item_object, s->item_point);
    return total;
}

void dist_sel_one(CommandEnv& env, TFunction& f, SelBackup& one, bool& error) {
    auto* seg = dynamic_cast<SelectSegment*>(one.selection.get());
    // A set a macro queued has no start and end to measure between.
    if (!seg || !seg->start || !seg->end || !seg->segment_object || !one.backup ||
        !chain_has_point(seg->segment_object, seg->start) || !chain_has_point(seg->segment_object, seg->end)) {
        error = true;
        return;
    }
    const point* s = seg->start;
    const point* e = seg->end;
    // count is the number of picked points; a single straight segment has nothing to stretch
    // along, so it only reports its length.
    int count = 0;
    bool arc = false;
    for (Select* it : seg->items) {
        if (!it->item_point) continue;
        ++count;
        if (it->item_point->kind() == kPointArcStart) arc = true;
    }
    const int units = env.units();
    const double l0 = section_length(*seg);
    // The shown length is in display units, rounded by fixed_4_2_value, and the dialog starts from
    // this rounded figure.
    const double shown = fixed_4_2_value(inch_to_cm(l0, units));
    if (count == 1 && !arc) {
        env.reporter().show_message(strprintf("Section Length=%f", shown));
        f.nothing_to_do = true;
        error = true;
        return;
    }
    DualLength asked;
    set_dual_length(asked, shown, units);
    if (!win_type_dialog(env.shell, "Section Length", "%flength:", {DialogLength{&asked, units}})) {
        error = true;
        return;
    }
    // A dialog answered unchanged changes nothing, rounding or not.
    if (dual_length_value(asked, units) == shown) {
        f.nothing_to_do = true;
        error = true;
        return;
    }
    // want is taken in inches, like l0.
    const double want = asked.inches;
    if (std::fabs(l0 - want) <= 0.0001) {
        f.nothing_to_do = true;
        error = true;
        return;
    }
    // No path between S and E is shorter than the straight chord, so a length below it is refused.
    if (point_distance(s, e) > want) {
        env.reporter().refuse("Can't make the section\n   that short!", Shown::message);
        error = true;
        return;
    }
    // The inner points (arc corners included) scale about the chord's midpoint: the
    // similarity that keeps M and moves R = M + u(E->S) to M + (1 + t)u.
    struct Moving {
        point* live;
        XY saved;
    };
    std::vector<Moving> moving;
    {
        point *saved = nullptr, *live = nullptr;
        object* obj = nullptr;
        int index = 0;
        // The run's points are all of the picked outline: one index answers for each.
        const OutlineIndex outline(seg->segment_object);
        // Each point in the record except S and E, and only those still in their chains, is moved;
        // the saved positions are the fixed base for every trial.
        while (one.backup->next_point_item(saved, live, index, &obj, 2)) {
            if (!saved || live == s || live == e) continue;
            if (obj == seg->segment_object ? !outline.has(live) : !chain_has_point(obj, live)) continue;
            moving.push_back({live, saved->xy()});
        }
    }
    // M, the chord's midpoint, stays put; scaling by k moves each inner point to M plus k times
    // its saved offset.
    const XY m{(s->x() + e->x()) / 2.0, (s->y() + e->y()) / 2.0};
    auto place = [&](double k) {
        for (const Moving& mv : moving)
            mv.live->data->set_xy(m.x + k * (mv.saved.x - m.x), m.y + k * (mv.saved.y - m.y));
    };
    // Bisects on t with k = 1 + t between 0, all inner points collapsed onto M, and 1 + want,
    // taking longer sections for larger k. E.g. l0 = 10, want = 12: t starts at 5.5, k = 6.5 is
    // too long so high becomes 5.5, and so on until the length is within 1e-8.
    double low = -1.0, high = want, l1 = l0;
    for (int i = 0; i < 1000; ++i) {
        double t = (low + high) / 2.0;
        place(1.0 + t);
        l1 = section_length(*seg);
        if (std::fabs(l1 - want) <= 1e-8) break;
        if (l1 > want) high = t;
        else low = t;
    }
    // If no factor came within 1e-6, the inner points go back to their saved places and the
    // request is refused.
    if (std::fabs(l1 - want) > 1e-6) {
        place(1.0);
        env.reporter().refuse("Can't make the section\n   that long!", Shown::message);
        error = true;
    }
}

}  // namespace

// Splits the arc S, C, E at the cursor into two arcs through V with corners C1 and C2, working in
// ArcFrame's coordinates and mapping the results back.
void split_arc_at_point(ArcSplit& a, double x, double y) {
    const XY cursor{x, y};
    ArcFrame frame(a.s, a.c, a.e);
    XY uv;
    bool mapped = !frame.degenerate() && frame.unmap(cursor, uv);
    // Degenerate frames and cursors on the chord line take the flat branch.
    if (!mapped || near_equal(uv.y, 0.0)) {
        // Flat: both corners at the cursor's distance from the chord, on its side.
        a.v = cursor;
        double nx = 0.0, ny = 0.0;
        double d = point_segment_distance(x, y, a.s.x, a.s.y, a.e.x, a.e.y, nx, ny);
        double ang = vector_angle(nx, ny, x, y);
        // The distance d and the angle toward the cursor give one offset, applied to both S and E.
        a.c1 = {a.s.x + d * std::cos(ang), a.s.y + d * std::sin(ang)};
        a.c2 = {a.e.x + d * std::cos(ang), a.e.y + d * std::sin(ang)};
        return;
    }
    const double u = uv.x, v = uv.y;
    // (1, -u/v) is perpendicular to (u, v), so T is one step along the line through V square to
    // V's direction from the frame origin.
    const XY t{u + 1.0, v - u / v};  // on the tangent at V
    // phi is V's angle from the origin, 3π/2 when u is 0 and otherwise atan(v/u) + π; e.g. u = -1,
    // v = -1 gives 5π/4, so the corners are sought along 11π/8 and 9π/8.
    const double phi = std::fabs(u) <= 1e-10 ? 3.0 * kPi / 2.0 : std::atan(v / u) + kPi;
    auto corner = [&](double f) {
        XY dir{1.0, std::tan(f)};
        if (std::fabs(f - kPi / 2.0) <= 1e-10 || std::fabs(f - 3.0 * kPi / 2.0) <= 1e-10) dir = {0.0, 1.0};
        double cx = 0.0, cy = 0.0;
        bool meet = line_intersection_xy(u, v, t.x, t.y, 0.0, 0.0, dir.x, dir.y, cx, cy) == 1;
        // A miss, or a meeting point more than 3 times V's Manhattan distance from the origin,
        // falls back to one step from V along the ray's direction.
        if (!meet || manhattan_distance(0.0, 0.0, cx, cy) > 3.0 * manhattan_distance(0.0, 0.0, u, v))
            return XY{u + dir.x, v + dir.y};
        return XY{cx, cy};
    };
    XY c1 = corner((phi + 3.0 * kPi / 2.0) / 2.0);
    XY c2 = corner((phi + kPi) / 2.0);
    // When u > 0 and v > 0 the two results change roles.
    if (u > 0 && v > 0) std::swap(c1, c2);
    a.c1 = frame.map(c1.x, c1.y);
    a.c2 = frame.map(c2.x, c2.y);
    a.v = frame.map(u, v);
}

bool straighten_arc_corner(Reporter& reporter, object* obj, point* p) {
    // Needs an outline of more than two points whose given point is a corner after an arc start;
    // anything else is refused with a message.
    point* prev = obj && p && point_count(obj) > 2 ? cyclic_prev_point(obj, p) : nullptr;
    if (!prev || obj->kind() != kKindOutline || p->kind() != kPointCorner || prev->kind() != kPointArcStart) {
        reporter.refuse("Can't alter vertex ");
        return false;
    }
    prev->data->set_kind(kPointVertex);
    p->data->set_kind(kPointVertex);
    reporter.show_prompt("Xarc curve converted to line ");
    return true;
}

void bind_vertex_commands(CommandEnv& env, CommandModule& module) {
    // Shared OnDone for DelVertex, setting recovery to 3.
    auto recovery_three = [](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) { c.recovery = 3; };
    if (TFunction* f = module.find("DelVertex")) {
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { del_vertex_sel_one(env, one, e); };
        // The handler made the drawing's record itself.
        f->OnDone = recovery_three;
    }
    if (TFunction* f = module.find("AddVertex")) {
        auto st = std::make_shared<AddVertexState>();
        f->OnSelOne = [&env, st](TFunction& c, SelBackup& one, bool& e) { add_vertex_sel_one(env, c, *st, one, e); };
        f->OnMovingOne = [&env, st](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            add_vertex_moving_one(env, c, *st, x, y);
        };
        f->OnInputOne = [&env, st](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&,
                                   bool& e) { add_vertex_input_one(env, c, *st, x, y, one, e); };
        // Resets the state on Done and on Error, so the next run starts from an empty state.
        auto end = [st](TFunction&, SelBackup&, SelBackup&, SelBackup&, bool&) { *st = {}; };
        f->OnDone = end;
        f->OnError = end;
    }
    if (TFunction* f = module.find("MoveVertex")) bind_move(env, *f, true);
    if (TFunction* f = module.find("RotateVertex")) bind_rotate(env, *f);
    if (TFunction* f = module.find("DeleteSegment")) {
        f->OnSelOne = [&env](TFunction& c, SelBackup& one, bool& e) { delete_segment_sel_one(env, c, one, e); };
        f->OnDone = [](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) {
            // Recovery changes only when the handler found no piece left.
            if (c.scratch.reals[delete_scratch::kCommitted] != 0.0) c.recovery = 3;
        };
    }
    if (TFunction* f = module.find("CornerVertex"))
        f->OnSelOne = [&env](TFunction& c, SelBackup& one, bool& e) { corner_vertex_sel_one(env, c, one, e); };
    if (TFunction* f = module.find("RoundVertex"))
        f->OnSelOne = [&env](TFunction& c, SelBackup& one, bool& e) { round_vertex_sel_one(env, c, one, e); };
    auto align = [](bool x_axis) {
        // The newest point of pick one sets the coordinate, and every point of pick two takes its
        // x or its y.
        return [x_axis](TFunction&, SelBackup& one, SelBackup& two, bool& e) {
            std::vector<PointItem> base = point_items(one);
            if (base.empty()) {
                e = true;
                return;
            }
            XY to = base.front().pt->xy();
            for (const PointItem& it : point_items(two)) {
                if (x_axis) it.pt->data->set_x(to.x);
                else it.pt->data->set_y(to.y);
            }
        };
    };
    if (TFunction* f = module.find("AlignX")) f->OnSelTwo = align(true);
    if (TFunction* f = module.find("AlignY")) f->OnSelTwo = align(false);
    if (TFunction* f = module.find("Dist"))
        f->OnSelOne = [&env](TFunction& c, SelBackup& one, bool& e) { dist_sel_one(env, c, one, e); };
    if (TFunction* f = module.find("Notch"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) {
            std::vector<PointItem> items = point_items(one);
            // The dialog preselects the first picked point's notch, or none for an empty pick.
            int choice = ask_notch_type(env, items.empty() ? nullptr : items.front().pt);
            if (choice == 0) {
                e = true;
                return;
            }
            // Notches turn no outline: each one's direction is found once.
            std::unordered_map<const object*, int> direction;
            for (const PointItem& it : items) {
                if (!it.obj || !it.pt) continue;
                auto [at, added] = direction.try_emplace(it.obj, 0);
                if (added) at->second = notch_direction_of(it.obj);
                set_notch(it.pt, choice, at->second);
            }
        };
    if (TFunction* f = module.find("NotchDir"))
        f->OnSelOne = [](TFunction&, SelBackup& one, bool&) {
            // Any nonzero direction becomes 0, and 0 becomes 1.
            for (const PointItem& it : point_items(one))
                it.pt->data->set_notch_direction(it.pt->data->notch_direction() ? 0 : 1);
        };
}

}  // namespace kes
