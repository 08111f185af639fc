#include "commands/arrange_commands.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

#include "files/legacy_reader.h"
#include "marker/arrange.h"
#include "marker/layout.h"
#include "platform/long_work.h"
#include "marker/marker_rect.h"
#include "platform/memory_budget.h"
#include "marker/usage.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/state.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/icon_list.h"
#include "shell/object_transforms.h"
#include "shell/select.h"
#include "shell/typed_coordinates.h"

namespace kes {

namespace {

constexpr double kOneDegree = 0.017453292519943295;
constexpr double kEighthTurn = 0.7853981633974483;

constexpr const char* kTurnUndone = "The turned piece does not fit there: turn undone";
constexpr const char* kPiecesOverlap = "Warning: marker pieces overlap";

// The two pieces' outlines overlap where they are now (touching is no overlap).
bool rects_overlap(const MarkerRect& a, const MarkerRect& b, double ax = 0.0, double ay = 0.0) {
    if (!a.has_outline() || !b.has_outline()) return false;
    const double al = a.left - a.pending_dx + ax, ar = a.right - a.pending_dx + ax;
    const double ab = a.bottom - a.pending_dy + ay, at = a.top - a.pending_dy + ay;
    const double bl = b.left - b.pending_dx, br = b.right - b.pending_dx;
    const double bb = b.bottom - b.pending_dy, bt = b.top - b.pending_dy;
    if (al >= br || bl >= ar || at <= bb || bt <= ab) return false;
    return outlines_overlap(a.outline, b.outline, ax, ay);
}

struct Arrange {
    explicit Arrange(CommandEnv& e) : env(e), state(e.drawing) {}
    CommandEnv& env;
    ArrangeState state;
    XY base{};
    // The turn and flip keys pressed on an empty input field since the last point: a
    // typed point may start with them, and then they were no keys.
    std::string keyed;
    // Every marker piece as it was before an automatic arrangement: the command's undo
    // record once it ends.
    std::unique_ptr<BackupType> whole;

    Reporter& reporter() { return env.reporter(); }

    // Everything the pick moves: its items, their group members and the bias partners its
    // record saved along with them.
    std::vector<object*> picked_objects(const SelBackup& one) const {
        std::vector<object*> out;
        std::unordered_set<const object*> seen;
        auto add = [&](object* o) {
            if (o && seen.insert(o).second) out.push_back(o);
        };
        if (one.selection)
            for (const Select* s : one.selection->items) add(s->item_object);
        if (one.backup) {
            object *saved = nullptr, *live = nullptr;
            for (int index = 0; one.backup->next_object_item(saved, live, index, 2);) add(live);
        }
        return out;
    }
    // The rects of the picked marker pieces.
    std::vector<MarkerRect*> picked_rects(const SelBackup& one) const {
        std::vector<MarkerRect*> out;
        for (object* o : picked_objects(one))
            if (MarkerRect* r = state.find(o)) out.push_back(r);
        return out;
    }
    // Whether any object of the pick overlaps a marker piece outside it (boxes, strictly).
    bool pick_collides(const std::vector<object*>& pick) const {
        const std::unordered_set<const object*> picked(pick.begin(), pick.end());
        for (object* o : pick) {
            Extents e;
            if (!object_extents(o, e)) continue;
            for (const auto& r : state.rects) {
                if (picked.count(r->piece)) continue;
                if (e.max_x > r->left && r->right > e.min_x && e.max_y > r->bottom && r->top > e.min_y) return true;
            }
        }
        return false;
    }
    // After the drop: objects that are not marker pieces follow the first piece's move. When
    // one of them would then overlap another piece, the whole pick goes to the largest part
    // of that move at which it is clear.
    void follow_and_clear(const std::vector<object*>& pick, const std::vector<XY>& before, XY lead_move) {
        std::vector<object*> others;
        for (object* o : pick)
            if (!state.find(o)) others.push_back(o);
        if (others.empty()) return;
        for (object* o : others) translate_copy(o, o, lead_move.x, lead_move.y);
        if (!pick_collides(others)) return;
        // Put everything back to where the drop started, then search the part of the move.
        auto place = [&](double t) {
            for (std::size_t i = 0; i < pick.size(); ++i) {
                Extents e;
                if (!object_extents(pick[i], e)) continue;
                translate_copy(pick[i], pick[i], before[i].x + t * lead_move.x - e.min_x,
                               before[i].y + t * lead_move.y - e.min_y);
            }
        };
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 30; ++i) {
            const double mid = (lo + hi) / 2.0;
            place(mid);
            if (pick_collides(pick)) hi = mid;
            else lo = mid;
        }
        place(lo);
        for (object* o : pick)
            if (MarkerRect* r = state.find(o)) r->compute_bounds();
    }
    bool overlaps_another(const MarkerRect& r, double ox = 0.0, double oy = 0.0) const {
        for (const auto& o : state.rects)
            if (o.get() != &r && rects_overlap(r, *o, ox, oy)) return true;
        return false;
    }
    // Whether the piece, moved by (ox, oy), lies inside the marker's left, bottom and top
    // edges and clear of every other piece.
    bool fits_at(const MarkerRect& r, double ox, double oy) const {
        const MarkerArea& a = state.area();
        const double tol = kContactTolerance;
        if (r.left + ox < a.origin_x - tol || r.bottom + oy < a.origin_y - tol || r.top + oy > a.origin_y + a.width + tol)
            return false;
        return !overlaps_another(r, ox, oy);
    }
    // A turned piece may start inside a neighbour it was turned into: it goes to the place
    // when it fits there (brought inside the marker's edges, unless it is a plaid piece
    // held to its stripes), else it moves with collision against what it runs into on the
    // way, the pieces it starts in left out. False when it ends overlapping a piece.
    bool place_turned(MarkerRect& r, double ox, double oy) {
        double fx = ox, fy = oy;
        if (!r.is_plaid()) {
            const MarkerArea& a = state.area();
            if (r.left + fx < a.origin_x) fx = a.origin_x - r.left;
            if (r.top + fy > a.origin_y + a.width) fy = a.origin_y + a.width - r.top;
            if (r.bottom + fy < a.origin_y) fy = a.origin_y - r.bottom;
        }
        if (fits_at(r, fx, fy) || (fx == ox && fy == oy && !overlaps_another(r, ox, oy))) {
            r.shift(fx, fy);
            r.apply();
            return true;
        }
        if (fits_at(r, ox, oy)) {
            r.shift(ox, oy);
            r.apply();
            return true;
        }
        // Those it starts in leave the list for the move and come back where they were.
        std::vector<std::pair<std::size_t, std::unique_ptr<MarkerRect>>> started_in;
        std::vector<std::unique_ptr<MarkerRect>> rest;
        for (std::size_t i = 0; i < state.rects.size(); ++i) {
            if (state.rects[i].get() != &r && rects_overlap(r, *state.rects[i]))
                started_in.emplace_back(i, std::move(state.rects[i]));
            else
                rest.push_back(std::move(state.rects[i]));
        }
        state.rects = std::move(rest);
        move_piece(state, r, ox, oy);
        for (auto& [i, o] : started_in) state.rects.insert(state.rects.begin() + static_cast<std::ptrdiff_t>(i), std::move(o));
        return !overlaps_another(r);
    }
    void xor_picked(const SelBackup& one) {
        for (object* o : picked_objects(one)) env.screen.xor_object(*o);
    }
    bool any_plaid(const SelBackup& one) const {
        for (MarkerRect* r : picked_rects(one))
            if (r->is_plaid()) return true;
        return false;
    }

    void common_start(TFunction& f, std::uint8_t mode) {
        keyed.clear();
        state.clear();
        state.mode = mode;
        state.dx = state.dy = state.angle = 0.0;
        state.horizontal_flip = state.vertical_flip = 0;
        state.running = &f;
        state.moved = false;
        whole.reset();
        if (mode == kArrangeAuto) record_every_piece();
        build_arrange_list(state, mode == kArrangeAuto);
        if (mode == kArrangeAuto) {
            try {
                auto_arrange(state);
            } catch (const RunStopped&) {
                // Stopped part way: every piece goes back to where it was, and no undo
                // record comes of it.
                state.clear();
                if (whole) whole->undo();
                whole.reset();
                throw;
            }
            state.moved = true;
            reporter().request_repaint();
        }
    }

    void record_every_piece() {
        std::unique_ptr<SelectType> all = env.shell.hooks().make_selection(fSelectObj, FuncOptions{});
        if (!all) return;
        for (object* o = env.drawing.first_object; o; o = o->next())
            if (o->class_letter() == kClassMarker) all->add(o, nullptr, false, 0, {});
        whole = all->make_backup(false);
        all->clear(false);
    }

    // The live pieces rebuilt from their saved copies: moved, turned about their own box
    // centre and mirrored.
    void show_selection(SelBackup& one, bool redraw) {
        if (!one.backup) return;
        if (redraw) xor_picked(one);
        object *saved = nullptr, *live = nullptr;
        for (int index = 0; one.backup->next_object_item(saved, live, index, 2);) {
            if (!saved || !live) continue;
            translate_copy(live, saved, state.dx, state.dy);
            Extents e;
            if (!object_extents(live, e)) continue;
            const XY c{(e.min_x + e.max_x) / 2.0, (e.min_y + e.max_y) / 2.0};
            if (state.angle != 0.0) rotate_copy(live, live, state.angle, c);
            if (state.vertical_flip) scale_copy(live, live, c, -1.0, 1.0, 0);
            if (state.horizontal_flip) scale_copy(live, live, c, 1.0, -1.0, 0);
        }
        if (redraw) xor_picked(one);
    }

    // A typed line is a point of the step, not a key: the keys it began with are taken
    // back, each by its opposite, without a word.
    bool typed_point(SelBackup& one) {
        const std::string& line = env.shell.typed_line;
        if (line.size() < 2) return false;
        XY scratch = env.shell.last_input;
        if (parse_coordinates(line, env.shell.snapped_cursor, scratch, env.shell.hooks().metric_units()).count != 2)
            return false;
        if (!keyed.empty() && line.starts_with(keyed))
            for (auto k = keyed.rbegin(); k != keyed.rend(); ++k) {
                const char back = *k == '1' ? '2' : *k == '2' ? '1' : *k;
                turn_key(one, back, false);
            }
        keyed.clear();
        return true;
    }

    // Only what a number may start with can lead a typed point.
    void note_key(char key) {
        if (std::string_view("0123456789.+-").find(key) != std::string_view::npos) keyed += key;
        else keyed.clear();
    }

    bool turn_key(SelBackup& one, char key, bool said = true) {
        const char* prompt = nullptr;
        switch (key) {
        case '1':
            state.angle += kOneDegree;
            prompt = "Rotating 1 degree to the left (counterclockwise)";
            break;
        case '2':
            state.angle -= kOneDegree;
            prompt = "Rotating 1 degree to the right (clockwise)";
            break;
        case 'X':
        case 'x':
            state.angle += kEighthTurn;
            prompt = "Rotating to the left (counterclockwise)";
            break;
        case 'C':
        case 'c':
            state.angle -= kEighthTurn;
            prompt = "Rotating to the right (clockwise)";
            break;
        case '+':
            state.vertical_flip = !state.vertical_flip;
            prompt = "Flipping Vertically";
            break;
        case '-':
            state.horizontal_flip = !state.horizontal_flip;
            prompt = "Flipping Horizontally";
            break;
        default:
            return pack_key(one, key);
        }
        if (said) reporter().show_prompt(prompt);
        show_selection(one, true);
        for (MarkerRect* r : picked_rects(one)) r->compute_bounds();
        return true;
    }

    bool pack_key(SelBackup& one, char key) {
        double (*pack)(ArrangeState&, MarkerRect&, int) = nullptr;
        switch (key) {
        case 'D':
        case 'd': pack = pack_down; break;
        case 'L':
        case 'l': pack = pack_left; break;
        case 'U':
        case 'u': pack = pack_up; break;
        default: return false;
        }
        xor_picked(one);
        pack_each(picked_rects(one), pack);
        state.moved = true;
        xor_picked(one);
        return true;
    }

    // Each picked piece in turn, telling how far the pack is.
    void pack_each(const std::vector<MarkerRect*>& picked, double (*pack)(ArrangeState&, MarkerRect&, int)) {
        for (std::size_t i = 0; i < picked.size(); ++i) {
            check_stop(i, picked.size());
            pack(state, *picked[i], 0);
        }
    }

    static bool is_pack(char key) {
        return key == 'D' || key == 'L' || key == 'U' || key == 'd' || key == 'l' || key == 'u';
    }

    void sel_one(TFunction&, SelBackup& one) {
        for (auto& r : state.rects) r->placed = 1;
        std::vector<MarkerRect*> picked = picked_rects(one);
        switch (state.mode) {
        case kArrangePackUp:
            pack_each(picked, pack_up);
            state.moved = true;
            break;
        case kArrangePackDown:
            pack_each(picked, pack_down);
            state.moved = true;
            break;
        case kArrangePackLeft:
            pack_each(picked, pack_left);
            state.moved = true;
            break;
        default:
            reporter().show_icon_set(fMarkerMoveIcon);
            break;
        }
    }

    void input_one(TFunction& f, double x, double y, SelBackup& one, bool& error) {
        keyed.clear();
        base = {x, y};
        for (MarkerRect* r : picked_rects(one))
            if (point* p = r->piece->data()->active_plaid()) base = p->xy();
        object* band = create_object(env.drawing, "MoveLine", kKindOutline, 3, -1, 0, 0, 0, kClassOutline);
        if (!band || !add_point(band, base.x, base.y, kPointVertex) || !add_point(band, base.x, base.y, kPointOpen)) {
            if (band) env.shell.hooks().destroy_object(band);
            error = true;
            return;
        }
        band->set_temporary();
        // The band is the command's passing picture: the commit never keeps it.
        f.preview_object = band;
        if (one.selection) one.selection->mark_objects(0);
        env.screen.xor_object(*band);
    }

    void moving_two(TFunction& f, double x, double y, SelBackup& one) {
        if (any_plaid(one)) plaid_snap(state.area(), x, y);
        if (object* band = f.preview_object) {
            env.screen.xor_object(*band);
            band->last_point()->data->set_xy(x, y);
            env.screen.xor_object(*band);
        }
        state.dx = x - base.x;
        state.dy = y - base.y;
        show_selection(one, true);
    }

    void input_two(TFunction& f, double x, double y, SelBackup& one) {
        keyed.clear();
        reporter().show_icon_set(fLastMarkerMoveIcon);
        xor_picked(one);
        plaid_snap(state.area(), x, y);
        state.moved = true;
        const double ox = x - base.x, oy = y - base.y;
        state.dx = state.dy = 0.0;
        show_selection(one, false);
        for (auto& r : state.rects) {
            r->placed = 1;
            r->compute_bounds();
        }
        const std::vector<object*> pick = picked_objects(one);
        std::vector<XY> before;
        auto take_before = [&] {
            before.clear();
            for (object* o : pick) {
                Extents e;
                before.push_back(object_extents(o, e) ? XY{e.min_x, e.min_y} : XY{});
            }
        };
        take_before();
        const std::vector<MarkerRect*> rects = picked_rects(one);
        const bool turned = state.angle != 0.0 || state.horizontal_flip || state.vertical_flip;
        bool placed = false;
        if (turned) {
            placed = true;
            for (MarkerRect* r : rects) placed = place_turned(*r, ox, oy) && placed;
            if (!placed) {
                // Back as picked, unturned, and moved as any piece is.
                state.angle = 0.0;
                state.horizontal_flip = state.vertical_flip = 0;
                show_selection(one, false);
                for (auto& r : state.rects) r->compute_bounds();
                take_before();
                reporter().show_prompt(kTurnUndone);
            }
        }
        if (!placed)
            for (MarkerRect* r : rects) move_piece(state, *r, ox, oy);
        if (!rects.empty()) {
            const std::size_t lead = static_cast<std::size_t>(
                std::find(pick.begin(), pick.end(), rects.front()->piece) - pick.begin());
            Extents e;
            if (lead < pick.size() && object_extents(rects.front()->piece, e))
                follow_and_clear(pick, before, {e.min_x - before[lead].x, e.min_y - before[lead].y});
        }
        xor_picked(one);
        if (object* band = f.preview_object) {
            env.screen.xor_object(*band);
            f.preview_object = nullptr;
            env.shell.hooks().destroy_object(band);
        }
    }

    // Overlapping pieces cannot be cut: no arrange command ends on them unsaid. Judged on
    // the pieces as the drawing holds them now (a cancel put back copies of the picked ones).
    bool any_overlap() const {
        ArrangeState now(env.drawing);
        build_arrange_list(now, false);
        std::vector<const MarkerRect*> by_left;
        for (const auto& r : now.rects)
            if (r->has_outline()) by_left.push_back(r.get());
        std::sort(by_left.begin(), by_left.end(), [](const MarkerRect* a, const MarkerRect* b) { return a->left < b->left; });
        for (std::size_t i = 0; i < by_left.size(); ++i)
            for (std::size_t j = i + 1; j < by_left.size() && by_left[j]->left < by_left[i]->right; ++j)
                if (rects_overlap(*by_left[i], *by_left[j])) return true;
        return false;
    }

    void clean_up() {
        state.clear();
        state.running = nullptr;
        if (whole) make_current(env.shell, std::move(whole));
        marker_usage(env.drawing, true);
        if (any_overlap()) reporter().show_prompt(kPiecesOverlap);
    }
};

}  // namespace

void bind_arrange_commands(CommandEnv& env, CommandModule& module) {
    auto a = std::make_shared<Arrange>(env);
    struct Entry {
        const char* name;
        std::uint8_t mode;
    };
    for (Entry e : {Entry{"Arrange", kArrangeMove}, {"AutoArrange", kArrangeAuto}, {"SelectArrange", kArrangeAuto},
                    {"PackUp", kArrangePackUp}, {"PackDown", kArrangePackDown}, {"PackLeft", kArrangePackLeft}}) {
        TFunction* f = module.find(e.name);
        if (!f) continue;
        const std::uint8_t mode = e.mode;
        f->OnCreate = [](TFunction&) {};
        f->OnStart = [a, mode](TFunction& c, bool&) { a->common_start(c, mode); };
        f->OnSingleInputFour = [a, mode](TFunction& c, double&, SelBackup&, SelBackup&, SelBackup&, bool&) {
            a->common_start(c, mode);
        };
        f->OnSelOne = [a](TFunction& c, SelBackup& one, bool&) { a->sel_one(c, one); };
        f->OnCleanUp = [a](TFunction&, bool&) { a->clean_up(); };
        // Esc keeps what was moved or packed; before that it puts the pick back.
        f->OnError = [a](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) {
            if (a->state.moved) c.recovery = 1;
        };
        f->OnInputOne = [a](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool& err) {
            a->input_one(c, x, y, one, err);
        };
        f->OnMovingTwo = [a](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool&) {
            a->moving_two(c, x, y, one);
        };
        f->OnInputTwo = [a](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool&) {
            a->input_two(c, x, y, one);
        };
        auto accel_three = [a](TFunction& c, char& key, bool& processed, bool&) {
            if (key && a->pack_key(c.SelOne, key)) {
                c.step_index = 3;
                processed = true;
            }
        };
        f->OnAccel[2] = accel_three;
        f->OnAccel[0] = [a, accel_three](TFunction& c, char& key, bool& processed, bool& err) {
            if (!key || a->typed_point(c.SelOne)) return;
            if (Arrange::is_pack(key)) {
                accel_three(c, key, processed, err);
            } else if (a->turn_key(c.SelOne, key)) {
                a->note_key(key);
                c.step_index = 1;
                processed = true;
            }
        };
        f->OnAccel[1] = [a, accel_three, &env](TFunction& c, char& key, bool& processed, bool& err) {
            if (!key || a->typed_point(c.SelOne)) return;
            if (Arrange::is_pack(key)) {
                // The pieces drop at the cursor first, then pack.
                XY at = env.shell.snapped_cursor;
                double x = at.x, y = at.y;
                a->input_two(c, x, y, c.SelOne);
                accel_three(c, key, processed, err);
            } else if (a->turn_key(c.SelOne, key)) {
                a->note_key(key);
                c.step_index = 2;
                processed = true;
            }
        };
    }
}

}  // namespace kes
