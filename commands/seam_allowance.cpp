#include "commands/seam_allowance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "commands/command_helpers.h"
#include "model/object.h"
#include "model/outline_loops.h"
#include "model/outline_tools.h"
#include "model/quarter_arc.h"
#include "model/point.h"
#include "shell/backup.h"
#include "platform/numbers.h"
#include "shell/dialogs.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/selection.h"
#include "shell/stop_mouse_event.h"

namespace kes {

bool ScriptedSeamDialog::run_seam_dialog(SeamAllowanceForm& form) {
    shown_distances.push_back(form.distance);
    if (answers.empty()) return false;
    auto a = std::move(answers.front());
    answers.pop_front();
    return a(form);
}

std::function<bool(SeamAllowanceForm&)> ScriptedSeamDialog::answer(std::string width,
                                                                   SeamAllowanceForm::Option option) {
    return [width = std::move(width), option](SeamAllowanceForm& f) {
        f.distance = width;
        f.click_radio(option);
        return true;
    };
}

int seam_allowance_dialog(CommandEnv& env, DualLength& width) {
    StopMouseEvent guard(env.shell);
    const int units = env.units();
    SeamAllowanceForm form;
    form.distance = format_decimal(dual_length_value(width, units));
    if (!env.seam_dialog || !env.seam_dialog->run_seam_dialog(form)) return 0;
    set_dual_length(width, std::string_view(form.distance), units);
    switch (form.option()) {
    case SeamAllowanceForm::kDoneClosed: return 2;
    case SeamAllowanceForm::kDoneOpen: return 3;
    default: return 1;
    }
}

namespace {

constexpr int kContinue = 1, kClosed = 2, kOpen = 3;

// The running command's record: the source outline indexed for its cyclic walk, the
// offset images in order (each a source point with its arriving and leaving widths), the
// output's points they give, the widths and the walk direction.
struct SeamImage {
    point* src;
    double d1, d2;
};

struct SeamState {
    object* source = nullptr;
    std::vector<point*> pts;
    std::unordered_map<const point*, std::size_t> index;
    int flag = 0;  // 1 when the source turns counter-clockwise
    DualLength current{1.0, 2.54};
    DualLength first_width{1.0, 2.54};
    bool backward = false;
    point* first = nullptr;
    std::vector<SeamImage> images;
    bool closed = false;
    std::vector<point*> out;  // the output's points, first to last

    void take_source(object* o) {
        source = o;
        pts.clear();
        index.clear();
        for (point* p = o->first_point(); p; p = p->next) {
            index.emplace(p, pts.size());
            pts.push_back(p);
        }
    }
    point* step(const point* p, bool forward) const {
        auto it = index.find(p);
        if (it == index.end() || pts.empty()) return nullptr;
        std::size_t n = pts.size(), i = it->second;
        return pts[forward ? (i + 1) % n : (i + n - 1) % n];
    }
    point* walk(const point* p) const { return step(p, !backward); }
    point* back(const point* p) const { return step(p, backward); }
    // The neighbour in a direction, past points that lie on p.
    point* distinct(const point* p, bool forward) const {
        point* q = step(p, forward);
        for (std::size_t i = 0; q && q != p && is_same_point(q, p) && i < pts.size(); ++i) q = step(q, forward);
        return q;
    }
    // The point after e in the walk (past an arc corner) is the first point.
    bool reaches_first(const point* e) const {
        point* n = walk(e);
        if (n && n->kind() == kPointCorner) n = walk(n);
        return n && n == first;
    }
    // The side of offset_corner that is the piece's outside in this walk.
    int side() const { return backward ? (flag ? 0 : 1) : flag; }
};

double inches(const DualLength& d) { return d.inches; }

XY minus(XY a, XY b) { return {a.x - b.x, a.y - b.y}; }
XY plus(XY a, XY b) { return {a.x + b.x, a.y + b.y}; }
XY mirror(XY p, XY about) { return {2.0 * about.x - p.x, 2.0 * about.y - p.y}; }
double dot(XY a, XY b) { return a.x * b.x + a.y * b.y; }
double dist(XY a, XY b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Both ways round the image list of one source point: what follows is rebuilt from it.
void remove_last(SeamState& st) {
    if (!st.images.empty()) st.images.pop_back();
}
void remove_first(SeamState& st) {
    if (!st.images.empty()) st.images.erase(st.images.begin());
}

// The corner of the offset outline at a source point: the arriving side at d1, the leaving
// side at d2, on the piece's outside whichever way the run is walked.
XY offset_at(const SeamState& st, const point* p, double d1, double d2) {
    const point* a = st.distinct(p, st.backward);
    const point* b = st.distinct(p, !st.backward);
    if (!a) a = p;
    if (!b) b = p;
    XY q = p->xy();
    offset_corner(a->xy(), p->xy(), b->xy(), d1, d2, st.side(), q);
    return q;
}

// Notes the offset image of source point P, arriving at d1 and leaving at d2.
void offset_point_run(SeamState& st, point* p, double d1, double d2) { st.images.push_back({p, d1, d2}); }

// The point at distance w from P square off the line from P to `other`, on the side of
// `toward` (which offset_corner put there by way of angles, a few units in the last place off).
XY square_off(XY p, XY other, XY toward, double w) {
    XY d = minus(other, p);
    double l = std::hypot(d.x, d.y);
    if (l <= 0.0) return toward;
    XY n{-d.y / l, d.x / l};
    if (dot(n, minus(toward, p)) < 0.0) n = {-n.x, -n.y};
    return {p.x + w * n.x, p.y + w * n.y};
}

// How an image meets the offset arcs on either side of it.
enum class Joint { kPlain, kStraight, kConvex, kConcave };

struct ImageGeometry {
    XY q{};            // the corner between the arriving and leaving sides
    XY s{}, e{};       // the leaving arc's own start, the arriving arc's own end
    bool arc_out = false, arc_in = false;
    Joint joint = Joint::kPlain;
    bool cut = false;  // the offset arcs were cut at x
    XY x{};
};

struct OffsetArc {
    XY s, c, e;
};

// One arc between images k and k + 1 from where its ends stand.
OffsetArc arc_between(const SeamState& st, const SeamImage& from, const SeamImage& to, XY s, XY e) {
    point* n = st.walk(from.src);
    OffsetArc a{s, offset_at(st, n, from.d1, from.d2), e};
    corner_lines(from.src->xy(), n->xy(), to.src->xy(), s, a.c, e);
    return a;
}

// The crossing of an offset arc with the line through q along dir nearest `near`.
bool arc_line_crossing(const OffsetArc& a, XY q, XY dir, XY near, XY& x) {
    XY p1{}, p2{};
    int n = line_arc_intersections_xy(a.s, a.c, a.e, q, plus(q, dir), p1, p2, 2);
    if (n <= 0) return false;
    x = n == 1 || dist(p1, near) <= dist(p2, near) ? p1 : p2;
    return true;
}

bool arcs_crossing(const OffsetArc& a, const OffsetArc& b, XY near, XY& x) {
    XY at[4];
    int n = std::min(arc_arc_intersections_xy(a.s, a.c, a.e, b.s, b.c, b.e, at, 2), 4);
    if (n <= 0) return false;
    x = at[0];
    for (int i = 1; i < n; ++i)
        if (dist(at[i], near) < dist(x, near)) x = at[i];
    // The crossing found lies on a chord of the second arc: bring it onto both.
    refine_arc_arc_intersection(a.s, a.c, a.e, b.s, b.c, b.e, x);
    return true;
}

// Rebuilds the output's points from the image list. Where an edge meets an arc at a
// corner, the arc keeps its own width: on the outside of the corner the mitre point and the
// arc's own end both stand; on the inside the arc is cut where it crosses the edge's offset.
bool render_output(SeamState& st, object* out) {
    while (point* f = out->first_point()) {
        unlink_point_after(out, nullptr, f);
        free_point(f);
    }
    st.out.clear();
    const std::size_t n = st.images.size();
    if (n == 0) return true;
    const bool wrap = st.closed && n >= 2;
    auto next_of = [&](std::size_t k) -> const SeamImage* {
        if (k + 1 < n) return &st.images[k + 1];
        return wrap ? &st.images[0] : nullptr;
    };
    std::vector<ImageGeometry> g(n);
    for (std::size_t k = 0; k < n; ++k) {
        const SeamImage& im = st.images[k];
        point* nx = st.walk(im.src);
        const SeamImage* to = next_of(k);
        g[k].q = offset_at(st, im.src, im.d1, im.d2);
        g[k].arc_out = nx && nx != im.src && nx->kind() == kPointCorner && to && to->src == st.walk(nx);
    }
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t prev = k > 0 ? k - 1 : n - 1;
        g[k].arc_in = (k > 0 || wrap) && g[prev].arc_out;
        if (!g[k].arc_in && !g[k].arc_out) continue;
        const SeamImage& im = st.images[k];
        const XY p = im.src->xy();
        const int side = st.side();
        if (g[k].arc_out) {
            XY nx = st.walk(im.src)->xy();
            offset_corner(mirror(nx, p), p, nx, im.d2, im.d2, side, g[k].s);
            g[k].s = square_off(p, nx, g[k].s, im.d2);
        }
        if (g[k].arc_in) {
            XY c = st.back(im.src)->xy();
            offset_corner(c, p, mirror(c, p), im.d1, im.d1, side, g[k].e);
            g[k].e = square_off(p, c, g[k].e, im.d1);
        }
        // The turn at P, as offset_corner sees it: under 5.74 degrees it makes no width
        // correction and the image stays the one corner point.
        const point* a = st.distinct(im.src, st.backward);
        const point* b = st.distinct(im.src, !st.backward);
        double r = a ? point_angle(im.src, a) : 0.0, t = b ? point_angle(im.src, b) : 0.0;
        if (std::fabs(std::sin(t - r)) < 0.1 && std::cos(t - r) < 0.0) {
            g[k].joint = Joint::kStraight;
            continue;
        }
        bool convex = g[k].arc_out ? dot(minus(g[k].q, g[k].s), minus(st.walk(im.src)->xy(), p)) < 0.0
                                   : dot(minus(g[k].q, g[k].e), minus(p, st.back(im.src)->xy())) > 0.0;
        g[k].joint = convex ? Joint::kConvex : Joint::kConcave;
    }
    // Each arc's own ends: the corner point at a straight joint, else its offset ends.
    auto own_start = [&](std::size_t k) { return g[k].joint == Joint::kStraight ? g[k].q : g[k].s; };
    auto own_end = [&](std::size_t k) { return g[k].joint == Joint::kStraight ? g[k].q : g[k].e; };
    std::vector<OffsetArc> arcs(n);
    auto build_arc = [&](std::size_t k) {
        std::size_t j = k + 1 < n ? k + 1 : 0;
        arcs[k] = arc_between(st, st.images[k], st.images[j], own_start(k), own_end(j));
    };
    for (std::size_t k = 0; k < n; ++k)
        if (g[k].arc_out) build_arc(k);
    for (std::size_t k = 0; k < n; ++k) {
        if (g[k].joint != Joint::kConcave) continue;
        const SeamImage& im = st.images[k];
        const XY p = im.src->xy();
        std::size_t prev = k > 0 ? k - 1 : n - 1;
        if (g[k].arc_in && g[k].arc_out) {
            XY mid{(g[k].e.x + g[k].s.x) / 2.0, (g[k].e.y + g[k].s.y) / 2.0};
            g[k].cut = arcs_crossing(arcs[prev], arcs[k], mid, g[k].x);
        } else if (g[k].arc_out) {
            const point* a = st.distinct(im.src, st.backward);
            g[k].cut = a && arc_line_crossing(arcs[k], g[k].q, minus(p, a->xy()), g[k].s, g[k].x);
        } else {
            const point* b = st.distinct(im.src, !st.backward);
            g[k].cut = b && arc_line_crossing(arcs[prev], g[k].q, minus(b->xy(), p), g[k].e, g[k].x);
        }
        // No crossing: the arcs run to the corner point.
        if (!g[k].cut) g[k].joint = Joint::kStraight;
    }
    for (std::size_t k = 0; k < n; ++k)
        if (g[k].arc_out) build_arc(k);

    auto append = [&](const point* of, char kind, XY at, bool own) {
        point* q = add_point(out, 0.0, 0.0, kPointVertex);
        if (!q) return false;
        q->copy_from(*of);
        q->data->set_kind(kind);
        q->data->set_xy(at.x, at.y);
        if (!own) {
            // A second point of one image: the notch and the name stay on the corner point.
            q->data->set_notch(0);
            q->data->copy_name(NameType{});
        }
        st.out.push_back(q);
        return true;
    };
    for (std::size_t k = 0; k < n; ++k) {
        const SeamImage& im = st.images[k];
        const ImageGeometry& gk = g[k];
        const char last_kind = gk.arc_out ? char{kPointArcStart} : char{kPointVertex};
        bool ok = true;
        if (gk.cut) {
            ok = append(im.src, last_kind, gk.x, true);
        } else if (gk.joint == Joint::kConvex) {
            if (gk.arc_in) ok = append(im.src, kPointVertex, gk.e, false);
            ok = ok && append(im.src, gk.arc_out ? char{kPointVertex} : last_kind, gk.q, true);
            if (ok && gk.arc_out) ok = append(im.src, kPointArcStart, gk.s, false);
        } else {
            ok = append(im.src, last_kind, gk.q, true);
        }
        if (ok && gk.arc_out) {
            std::size_t j = k + 1 < n ? k + 1 : 0;
            OffsetArc a = arcs[k];
            XY s = gk.cut ? gk.x : a.s;
            XY e = g[j].cut ? g[j].x : a.e;
            XY c = gk.cut || g[j].cut ? fix_arc_corner_xy(a.s, a.c, a.e, s, a.c, e) : a.c;
            ok = append(st.walk(im.src), kPointCorner, c, true);
        }
        if (!ok) return false;
    }
    if (!st.closed) st.out.back()->data->set_kind(kPointOpen);
    return true;
}

// Closes the output from the run's end e back to the first point: the points after e are
// offset at `close_width` (the first of them arriving at `width`), and the first point is
// rebuilt between the closing width and the first run's.
void close_output(SeamState& st, point* e, double width, double close_width) {
    remove_last(st);
    double d1 = width;
    point* q = e;
    for (std::size_t i = 0; q && i <= st.pts.size(); ++i) {
        if (q->kind() != kPointCorner) {
            offset_point_run(st, q, d1, close_width);
            d1 = close_width;
        }
        point* nx = st.walk(q);
        if (!nx || nx == st.first) break;
        q = nx;
    }
    remove_first(st);
    offset_point_run(st, st.first, close_width, inches(st.first_width));
    st.closed = true;
}

// A run picked by a segment set; null when the set has no start and end (a set a macro
// queued) or they are gone.
SelectSegment* picked_run(SelBackup& sel, const object* source) {
    auto* seg = dynamic_cast<SelectSegment*>(sel.selection.get());
    if (!seg || !seg->start || !seg->end || !seg->segment_object) return nullptr;
    if (source && seg->segment_object != source) return nullptr;
    if (!chain_has_point(seg->segment_object, seg->start) || !chain_has_point(seg->segment_object, seg->end))
        return nullptr;
    return seg;
}

std::unordered_set<const point*> items_of(const SelectType& sel) {
    std::unordered_set<const point*> s;
    for (Select* it : sel.items)
        if (it->item_point) s.insert(it->item_point);
    return s;
}

// Offsets one run from s to e: every selected point of the walk from s to e, s first
// even when it is not selected (the backward walk selects the edges' other ends), e last
// when s was selected. The first point arrives at `d1`; the rest lie at `d2`.
void offset_run(SeamState& st, const std::unordered_set<const point*>& items, point* s, point* e, double d1,
                double d2) {
    bool s_item = items.count(s) != 0;
    double in = d1;
    if (!s_item) {
        offset_point_run(st, s, in, d2);
        in = d2;
    }
    point* q = s;
    for (std::size_t i = 0; q && i <= st.pts.size(); ++i) {
        if (items.count(q)) {
            offset_point_run(st, q, in, d2);
            in = d2;
        }
        if (q == e) break;
        q = st.walk(q);
    }
    if (s_item) offset_point_run(st, e, in, in);
}

// Pick two's next run starts at p on the same outline and walks the same way.
void continue_seam_selection(const SeamState& st, SelBackup& two, point* p) {
    if (auto* seg = dynamic_cast<SelectSegment*>(two.selection.get())) seg->continue_from(st.source, p, st.backward);
}

void seam_start(CommandEnv& env, TFunction& f, SeamState& st) {
    st = SeamState{};
    st.current = env.state.offset_distance;
    f.work_object = nullptr;
}

void seam_sel_one(CommandEnv& env, TFunction& f, SeamState& st, SelBackup& one, bool& error) {
    SelectSegment* seg = picked_run(one, nullptr);
    if (!seg) {
        error = true;
        return;
    }
    point* s = seg->start;
    point* e = seg->end;
    st.backward = seg->backward;
    int choice = seam_allowance_dialog(env, st.current);
    if (choice == 0) {
        error = true;
        return;
    }
    st.first_width = st.current;
    st.first = s;
    st.take_source(seg->segment_object);
    continue_seam_selection(st, f.SelTwo, e);

    object* out = append_new_object(env.drawing, st.source->class_letter());
    if (!out) {
        error = true;
        return;
    }
    out->copy_attributes(*st.source);
    f.work_object = out;
    // The source does not change; the engine records the output when the command is done.
    one.backup.reset();
    st.flag = outline_orientation(st.source) < 0.0 ? 1 : 0;

    const double w = inches(st.current);
    offset_run(st, items_of(*seg), s, e, w, w);
    // A first run that reaches back to the first point closes the outline.
    if (choice == kContinue && st.reaches_first(e)) choice = kClosed;
    if (choice == kClosed) close_output(st, e, w, w);
    if (!render_output(st, out)) {
        out_of_memory(env.reporter());
        error = true;
        return;
    }
    if (choice != kContinue) ++f.step_index;  // past pick two, to done
    env.screen.xor_object(*out);
}

void seam_sel_two(CommandEnv& env, TFunction& f, SeamState& st, SelBackup& one, SelBackup& two, bool& error) {
    object* out = f.work_object;
    SelectSegment* seg = out ? picked_run(two, st.source) : nullptr;
    if (!seg || st.out.empty()) {
        error = true;
        return;
    }
    point* s = seg->start;
    point* e = seg->end;
    st.backward = seg->backward;
    const double w0 = inches(st.current);
    DualLength w1 = st.current;
    int choice = seam_allowance_dialog(env, w1);
    if (choice == 0) {
        error = true;
        return;
    }
    if (choice == kContinue && st.reaches_first(e))
        choice = env.reporter().ask_yes_no("Close the object?") ? kClosed : kOpen;

    env.screen.xor_object(*out);
    // The previous run's end is rebuilt with the corner between the two widths.
    remove_last(st);
    std::unordered_set<const point*> items = items_of(*seg);
    offset_run(st, items, s, e, w0, inches(w1));
    st.current = w1;
    // This run's points cannot be picked again.
    if (one.selection)
        for (Select* it : seg->items)
            if (it->item_point && it->item_point->kind() != kPointCorner &&
                !one.selection->find_item(it->item_object, it->item_point))
                one.selection->add(it->item_object, it->item_point, false, 0, {});
    two.backup.reset();
    two.selection->clear(false);
    if (env.shell.active_selection == two.selection.get()) env.shell.active_selection = nullptr;
    two.selection.reset();

    if (choice == kClosed) {
        DualLength w2 = st.current;
        if (!win_type_dialog(env.shell, "Offset", "%fOffset Distance:", {DialogLength{&w2, env.units()}})) {
            error = true;
            return;
        }
        close_output(st, e, inches(st.current), inches(w2));
        st.current = w2;
    }
    if (!render_output(st, out)) {
        out_of_memory(env.reporter());
        error = true;
        return;
    }
    if (choice == kContinue) {
        two.selection = env.shell.hooks().make_selection(fSelectSegment, f.Option);
        if (!two.selection) {
            error = true;
            return;
        }
        two.selection->chain[0] = one.selection.get();
        two.selection->chain[1] = two.selection.get();
        two.selection->chain[2] = nullptr;
        continue_seam_selection(st, two, e);
        --f.step_index;  // pick two again
    }
    env.screen.xor_object(*out);
}

}  // namespace

void bind_seam_allowance(CommandEnv& env, CommandModule& module) {
    TFunction* f = module.find("SeamAllowance");
    if (!f) return;
    auto st = std::make_shared<SeamState>();
    f->OnStart = [&env, st](TFunction& c, bool&) { seam_start(env, c, *st); };
    f->OnSelOne = [&env, st](TFunction& c, SelBackup& one, bool& e) { seam_sel_one(env, c, *st, one, e); };
    f->OnSelTwo = [&env, st](TFunction& c, SelBackup& one, SelBackup& two, bool& e) {
        seam_sel_two(env, c, *st, one, two, e);
    };
    f->OnDone = [&env, st](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool& error) {
        env.state.offset_distance = st->current;
        // Once on the whole allowance, however its runs were made: it never comes back to a
        // place it has passed. Forwards it turns as the piece does, backwards the other way.
        if (c.work_object && st->source) {
            int sign = (st->flag == 1) != st->backward ? -1 : 1;
            if (remove_outline_loops(c.work_object, sign) < 0) {
                out_of_memory(env.reporter());
                error = true;
            }
        }
    };
    f->OnCleanUp = [st](TFunction&, bool&) { st->out.clear(); };
}

}  // namespace kes
