/*
 * Binds handlers onto the marker commands a command module holds. The commands cover the marker
 * mode and display toggles, the marker area and its texts, declaring marker pieces, cut-ratio
 * copies, plaid points, bias links, printing and the marker report. Start handlers act on the
 * drawing's MarkerArea and the shell. Pick handlers act on the SelBackup the engine hands them,
 * which holds a selection and its record, and they report failure by setting the shared `error`
 * flag. CutRatio and ActivePlaid swap that record for one they build: they pass the old record to
 * make_current and leave the new one in the pick's slot.
 */
#include "commands/marker_commands.h"

#include <algorithm>
#include <map>
#include <new>
#include <unordered_set>
#include <vector>

#include <ctime>

#include "marker/report.h"
#include "model/groups.h"
#include "output/print_preview.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "shell/dialogs.h"
#include "shell/draw_window.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/icon_list.h"
#include "shell/object_transforms.h"
#include "shell/select.h"

namespace kes {

namespace {

// Spacing CutRatio leaves between neighbouring copies, between staged blocks, and above the
// marker's top edge.
constexpr double kGap = 0.001;
// The cut ratios CutRatio accepts; every piece is checked against them before anything is copied.
constexpr int kMinRatio = 1;
constexpr int kMaxRatio = 9;

// The picked objects, newest first, each once.
std::vector<object*> picked(const SelBackup& sel) {
    // A pick with no selection yields an empty list, so every caller's loop does nothing.
    return sel.selection ? sel.selection->item_objects() : std::vector<object*>{};
}

void marker_mode_start(CommandEnv& env) {
    // The new state is the flip of the drawing's. A draw window applies it itself; otherwise the
    // flag and the icon set are switched here.
    const bool on = !env.drawing.marker_mode;
    if (env.draw_window) {
        env.draw_window->set_marker_mode(on, true);
    } else {
        env.drawing.marker_mode = on;
        env.reporter().show_icon_set(on ? fArrangeMarkerIcon : fMainIcon);
    }
}

// The menu's check mark shows the frame's state; the screen draws the frame by it.
void show_marker_area(CommandEnv& env, bool on) {
    env.drawing.marker_area.set_shown(on);
    env.reporter().set_menu_check(kMenuToggleMarkerArea, on);
}

void toggle_marker_area_start(CommandEnv& env) {
    MarkerArea& a = env.drawing.marker_area;
    // The prompt is chosen from the state before the flip: a shown frame reports OFF because it is
    // about to be hidden.
    env.reporter().show_prompt(a.is_shown() ? "Marker Area OFF" : "Marker Area ON");
    show_marker_area(env, !a.is_shown());
}

void toggle_plaid_point_start(CommandEnv& env) {
    // The plaid point display is flipped, and its menu check goes through the draw window when
    // there is one, else through the reporter.
    const bool on = !plaid_points_shown(env.state);
    set_plaid_points_shown(env.state, on);
    if (env.draw_window) env.draw_window->check_plaid_menu(on);
    else env.reporter().set_menu_check(kMenuTogglePlaidPoint, on);
}

void set_marker_area_start(CommandEnv& env, bool& error) {
    MarkerArea& a = env.drawing.marker_area;
    const int units = env.state.units();
    DualLength v[5];
    const double start[5] = {a.width, a.plaid_step_x, a.plaid_step_y, a.plaid_base_x, a.plaid_base_y};
    // Each field opens on the current value passed through inch_to_cm for the drawing's units; the
    // dialog hands the result back in inches in v[i].inches.
    for (int i = 0; i < 5; ++i) set_dual_length(v[i], inch_to_cm(start[i], units), units);
    if (!win_type_dialog(env.shell, "Marker Area", "%fwidth:%fhoriz. stripe:%fvert. stripe:%fhoriz base:%fvert. base:",
                         {DialogLength{&v[0], units}, DialogLength{&v[1], units}, DialogLength{&v[2], units},
                          DialogLength{&v[3], units}, DialogLength{&v[4], units}})) {
        // Cancel leaves the area untouched and fails the command.
        error = true;
        return;
    }
    const double w = v[0].inches, sx = v[1].inches, sy = v[2].inches;
    Reporter& r = env.reporter();
    // A refused value keeps the old one while the other fields are still applied. The frame is
    // shown and repainted even when something was refused.
    if (w > 0.0) a.width = w;
    else r.refuse("Marker height must be greater than 0");
    // A step of 0 turns that axis's stripes off.
    if (sx >= 0.0) a.plaid_step_x = sx;
    else r.refuse("Marker step x value must be greater than 0");
    if (sy >= 0.0) a.plaid_step_y = sy;
    else r.refuse("Marker step y value must be greater than 0");
    // The stripe bases take any value, negative included.
    a.plaid_base_x = v[3].inches;
    a.plaid_base_y = v[4].inches;
    show_marker_area(env, true);
    r.request_repaint();
}

void marker_settings_start(CommandEnv& env, bool& error) {
    MarkerArea& a = env.drawing.marker_area;
    std::string style = a.style(), fabric = a.fabric(), n0 = a.note(0), n1 = a.note(1), n2 = a.note(2);
    if (!win_type_dialog(env.shell, "Marker Settings", "%sStyle:%sMaterial:%sNote:%sNote:%sNote:",
                         {&style, &fabric, &n0, &n1, &n2})) {
        error = true;
        return;
    }
    // Each text keeps at most 49 characters.
    a.set_style(style);
    a.set_fabric(fabric);
    a.set_note(0, n0);
    a.set_note(1, n1);
    a.set_note(2, n2);
}

void marker_piece_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    std::vector<object*> objs = picked(one);
    if (objs.empty()) return;
    // Items are pushed at the head: the first is the one picked last.
    object* o = objs.front();
    // Only the newest picked object is declared. If its first group already holds another marker
    // piece, nothing changes and the command fails.
    if (grouped_marker_piece(o)) {
        env.reporter().refuse("Object already grouped with a marker piece", Shown::message);
        error = true;
        return;
    }
    // An object already of the marker class is left alone; a failed class change fails the
    // command.
    if (o->class_letter() != kClassMarker && !o->change_class(kClassMarker)) error = true;
}

// Each picked marker piece goes back to the outline class and other objects are skipped; one
// failed change fails the command, but the rest are still changed.
void undo_piece_sel_one(SelBackup& one, bool& error) {
    for (object* o : picked(one))
        if (o->class_letter() == kClassMarker && !o->change_class(kClassOutline)) error = true;
}

// The click (x, y) becomes a plaid point of every picked object; a failure on one fails the
// command but the loop goes on.
void add_plaid_input_one(SelBackup& one, double x, double y, bool& error) {
    for (object* o : picked(one))
        if (!add_plaid_point(o, x, y)) error = true;
}

void active_plaid_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    if (!one.selection || one.selection->items.empty()) {
        error = true;
        return;
    }
    // Only the first item of the pick is used. It must have been picked at a point, so that both
    // its object and its point are set.
    const Select* s = *one.selection->items.begin();
    object* o = s->item_object;
    point* p = s->item_point;
    if (!o || !p) {
        error = true;
        return;
    }
    // The command's record becomes one of the whole object.
    std::unique_ptr<SelectType> whole = env.shell.hooks().make_selection(fSelectObj, FuncOptions{});
    // Every failure up to here leaves `one` as it was, so the cancel sees the original pick.
    if (!whole || !whole->add(o, nullptr, false, 0, {})) {
        error = true;
        return;
    }
    // The record is taken before mark_active_plaid changes the object.
    std::unique_ptr<BackupType> record = whole->make_backup(false);
    if (!record) {
        error = true;
        return;
    }
    // The point pick's record goes to make_current before its slot takes the whole-object record.
    make_current(env.shell, std::move(one.backup));
    // The old selection is destroyed when `one.selection` is replaced, so a shell pointer to it is
    // cleared first.
    if (env.shell.active_selection == one.selection.get()) env.shell.active_selection = nullptr;
    one.selection->clear(false);
    one.selection = std::move(whole);
    one.backup = std::move(record);
    o->data()->mark_active_plaid(p);
}

// Clears the active flag of every plaid point of each picked marker piece; other objects are
// skipped, and nothing fails.
void no_plaid_sel_one(SelBackup& one) {
    for (object* o : picked(one)) {
        if (o->class_letter() != kClassMarker) continue;
        for (PointList* e : o->data()->plaid_list()) e->active = 0;
    }
}

void set_bias_sel_two(SelBackup& one, SelBackup& two, bool& error) {
    std::vector<object*> a = picked(one), b = picked(two);
    // Uses the newest object of each pick; linking an object to itself is refused.
    if (a.empty() || b.empty() || a.front() == b.front()) {
        error = true;
        return;
    }
    // Only the first object's link is set; the partner's own link is left as it was.
    a.front()->set_link(b.front());
}

// CutRatio: n copies of every picked marker piece, bundles 1 to n, side by side or
// staged above the marker; the pieces go. One Undo brings the pieces back.
void cut_ratio_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    Drawing& d = env.drawing;
    Reporter& r = env.reporter();
    std::vector<object*> pieces;
    // Objects that are not marker pieces are left out and stay in the drawing.
    for (object* o : picked(one))
        if (o->class_letter() == kClassMarker) pieces.push_back(o);
    // A ratio outside 1 to 9 would delete a piece without copies or flood the drawing.
    for (object* p : pieces) {
        const int n = object_cut_ratio(env.state, p);
        if (n < kMinRatio || n > kMaxRatio) {
            refuse_prompt(r, "Cut ratio %d of layer %d is not from 1 to 9", n, p->data()->layer());
            error = true;
            return;
        }
    }
    // This record gathers the copies as they are created and becomes the pick's record at the end.
    std::unique_ptr<BackupType> second = one.selection ? one.selection->make_backup(true) : nullptr;
    if (!second) {
        error = true;
        return;
    }
    const bool pre = r.ask_yes_no("Pre-place pieces?");
    const MarkerArea& a = d.marker_area;
    const double top = a.origin_y + a.width;
    // X and Y are the right and top edges of the staging block, whose lower-left is (X0, Y0) just
    // above the marker. Xrow is the next x of the row being laid on top of the block, and Ymax is
    // that row's top.
    double X = a.origin_x, Xrow = a.origin_x, X0 = a.origin_x;
    double Y = top + kGap, Ymax = top + kGap, Y0 = top + kGap;
    bool first = true;
    // Bias pairs are read before any piece goes; a partner left out of the pick stays
    // with the piece's first copy.
    std::map<object*, object*> partner, outside;
    const std::unordered_set<const object*> in_pick(pieces.begin(), pieces.end());
    for (object* p : pieces)
        if (object* q = p->link()) (in_pick.count(q) ? partner : outside)[p] = q;
    std::map<object*, std::vector<object*>> copies;
    // A failure takes the copies made so far with it: the cancel restores only the pieces.
    auto fail = [&] {
        for (auto& [piece, made] : copies)
            for (object* c : made) env.shell.hooks().destroy_object(c);
        error = true;
    };
    for (object* piece : pieces) {
        Extents e;
        // A piece whose extents cannot be had gets no copies and takes no place in the staging
        // block.
        if (!object_extents(piece, e)) continue;
        const double w = e.max_x - e.min_x, h = e.max_y - e.min_y;
        const int n = object_cut_ratio(env.state, piece);
        XY at{};
        if (pre) {
            // A block at least 1.5 times as wide as it is tall grows upward, otherwise rightward.
            // Example: a first piece with n=2, w=1, h=1 lands at (X0, Y0+0.001) and leaves
            // X-X0=2.002 and Y-Y0=1.001. Since 2.002 is at least 1.5015, the next piece starts a
            // row at X0 on top of the block.
            if (X - X0 >= (Y - Y0) * 3 * 0.5) {
                // A row on top of the staging block.
                at = {Xrow, Y + kGap};
                if (first) X += n * (w + kGap);
                Xrow += n * (w + kGap);
                Ymax = std::max(Ymax, Y + h + kGap);
                // When the row reaches the block's right edge, the row becomes part of the block
                // and the next row starts again at X0.
                if (Xrow >= X) {
                    Y = Ymax;
                    X = Xrow;
                    Xrow = X0;
                }
            } else {
                // A new column at the right of the block, on its bottom.
                at = {X + kGap, Y0};
                X += n * (w + kGap);
                Y = std::max(Y, Y0 + h + kGap);
            }
            first = false;
        }
        // Copy i is bundle i, stored as its class value, and is shifted i-1 widths (each plus the
        // gap) right of the first copy. When pre-placing, the first copy's lower-left lands on
        // `at`; otherwise it lands on the piece's own place.
        for (int i = 1; i <= n; ++i) {
            object* c = append_new_object(d, kClassMarker);
            bool copied = false;
            try {
                copied = c && c->copy_from(*piece);
            } catch (const std::bad_alloc&) {
                if (c) destroy_object(d, c);
                fail();
                // On running out of memory, the half-made copy and every earlier copy are removed
                // before the exception goes on.
                throw;
            }
            if (!copied) {
                if (c) destroy_object(d, c);
                fail();
                return;
            }
            c->data()->set_class_value(i);
            const double dx = (w + kGap) * (i - 1) + (pre ? at.x - e.min_x : 0.0);
            const double dy = pre ? at.y - e.min_y : 0.0;
            translate_copy(c, piece, dx, dy);
            // Each copy goes into the drawing order just before its piece.
            move_object_before(d, c, piece);
            bool recorded = false;
            try {
                recorded = second->add_created(c);
            } catch (const std::bad_alloc&) {
                env.shell.hooks().destroy_object(c);
                fail();
                throw;
            }
            if (!recorded) {
                env.shell.hooks().destroy_object(c);
                fail();
                return;
            }
            copies[piece].push_back(c);
        }
    }
    // Copy i of a piece keeps company with copy i of its partner.
    bool unpaired = false;
    for (auto [p, q] : partner) {
        // Only entries whose piece sorts before its partner are walked, so a pair listed both ways
        // is linked once. Copy i of p links to copy i of q for every i below the smaller count.
        if (p > q) continue;
        const std::vector<object*>& cp = copies[p];
        const std::vector<object*>& cq = copies[q];
        for (std::size_t i = 0; i < std::min(cp.size(), cq.size()); ++i) cp[i]->set_link(cq[i]);
        if (cp.size() != cq.size()) unpaired = true;
    }
    for (auto [p, q] : outside) {
        const std::vector<object*>& cp = copies[p];
        if (cp.empty()) continue;
        // A partner outside the pick is linked only from the first copy; any further copy is
        // reported as unpaired.
        cp.front()->set_link(q);
        if (cp.size() > 1) unpaired = true;
    }
    if (unpaired) r.show_prompt("The other copies have no bias partner");
    for (object* piece : pieces) {
        // Each piece leaves the selection before it is destroyed, so the selection holds no
        // dangling item.
        one.selection->remove(piece, nullptr, false, 0);
        env.shell.hooks().destroy_object(piece);
    }
    // The original pick record goes to make_current, and the copies' record takes its slot.
    make_current(env.shell, std::move(one.backup));
    one.backup = std::move(second);
    r.request_repaint();
}

// The print preview over the marker; anything but a print is a failure.
void print_marker_start(CommandEnv& env, bool& error) {
    if (!env.print) {
        env.reporter().refuse("Printing is not available.");
        error = true;
        return;
    }
    TPrintForm form(*env.print);
    form.print_extents_of_marker();
    // Only a result of 1 from the form counts as printed.
    if (form.ShowModal() != 1) error = true;
}

// The report form stops mouse and tablet input while it exists.
void marker_report_start(CommandEnv& env, bool print, bool& error) {
    if (!env.marker_report) {
        env.reporter().refuse("Printing is not available.");
        error = true;
        return;
    }
    // The report is built from the drawing and the current time.
    const MarkerReportModel report = build_report(env.drawing, std::time(nullptr));
    // The counter is raised and lowered rather than set, so nested stops add up. A failed or
    // cancelled print fails the command; the preview never does.
    ++env.shell.mouse_events_stopped;
    if (print) error = !env.marker_report->print(report);
    else env.marker_report->preview(report);
    --env.shell.mouse_events_stopped;
}

}  // namespace

object* grouped_marker_piece(const object* obj) {
    // Returns null when the object is ungrouped, has no first group, or no other member of that
    // group is a marker piece; empty member entries are skipped.
    if (!is_grouped(obj)) return nullptr;
    const GroupListType* g = group_at(obj, 1);
    if (!g) return nullptr;
    for (const AbstractObject* m : g->members)
        if (m->member && m->member != obj && m->member->class_letter() == kClassMarker) return m->member;
    return nullptr;
}

void bind_marker_commands(CommandEnv& env, CommandModule& module, CommandModule* draft) {
    // Commands the module lacks are skipped without notice.
    auto start = [&module](const char* name, auto fn) {
        if (TFunction* f = module.find(name)) f->OnStart = fn;
    };
    start("MarkerMode", [&env](TFunction&, bool&) { marker_mode_start(env); });
    start("ToggleMarkerArea", [&env](TFunction&, bool&) { toggle_marker_area_start(env); });
    start("TogglePlaidPoint", [&env](TFunction&, bool&) { toggle_plaid_point_start(env); });
    start("SetMarkerArea", [&env](TFunction&, bool& e) { set_marker_area_start(env, e); });
    start("MarkerSettings", [&env](TFunction&, bool& e) { marker_settings_start(env, e); });
    start("PrintMarker", [&env](TFunction&, bool& e) { print_marker_start(env, e); });
    start("MarkerReport", [&env](TFunction&, bool& e) { marker_report_start(env, false, e); });
    start("PrintMarkerReport", [&env](TFunction&, bool& e) { marker_report_start(env, true, e); });
    if (TFunction* f = module.find("MarkerPiece")) {
        // One object is declared, so the pick ends at the first: none is taken only to be
        // dropped.
        f->OnStart = [](TFunction& c, bool&) {
            // The pick ends at its first object.
            if (c.SelOne.selection) c.SelOne.selection->ends_at_first = true;
        };
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { marker_piece_sel_one(env, one, e); };
    }
    if (TFunction* f = module.find("UndoPiece")) {
        f->OnSelOne = [](TFunction&, SelBackup& one, bool& e) { undo_piece_sel_one(one, e); };
        f->OnCreate = [](TFunction&) {};
    }
    if (TFunction* f = module.find("CutRatio"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { cut_ratio_sel_one(env, one, e); };
    if (TFunction* f = module.find("AddPlaid"))
        f->OnInputOne = [](TFunction&, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool& e) {
            add_plaid_input_one(one, x, y, e);
        };
    if (TFunction* f = module.find("ActivePlaid"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { active_plaid_sel_one(env, one, e); };
    if (TFunction* f = module.find("NoPlaid"))
        f->OnSelOne = [](TFunction&, SelBackup& one, bool&) { no_plaid_sel_one(one); };
    if (TFunction* f = module.find("SetBias"))
        f->OnSelTwo = [](TFunction&, SelBackup& one, SelBackup& two, bool& e) { set_bias_sel_two(one, two, e); };
    // Without a draft module, or when DelVertex has no pick handler, ErasePlaid keeps whatever
    // handlers the module gave it.
    TFunction* del = draft ? draft->find("DelVertex") : nullptr;
    if (TFunction* f = module.find("ErasePlaid"); f && del && del->OnSelOne) {
        f->OnSelOne = del->OnSelOne;
        // DelVertex made the drawing's record itself: the engine's commit is skipped.
        f->OnDone = [](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) { c.recovery = 3; };
    }
}

}  // namespace kes
