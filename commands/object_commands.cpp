/*
 * Binds the handlers of Copy, Mirror, CloseObj, Cut, Join, ChangeObject, ChangeFont, ChangeText,
 * ToFront and ToBack, and provides the view rectangle and line clipping that Mirror's axis preview
 * uses. A pick handler takes the picked objects, and click and drag handlers then work through the
 * command's scratch reals, its preview object and the extra records in SelTwo and SelThree. Done
 * and error handlers settle those records. Cut and Join build one record covering both picks, make
 * it current themselves, and delete the consumed objects through their selections. Failures are
 * reported through the shared `error` flag, which makes the engine cancel and restore the picks.
 */
#include "commands/object_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <limits>
#include <string>
#include <vector>

#include "commands/attribute_dialogs.h"
#include "commands/command_helpers.h"
#include "commands/edit_commands.h"
#include "commands/settings_commands.h"
#include "model/cut_join.h"
#include "model/lengths.h"
#include "model/object.h"
#include "model/point.h"
#include "render/attribute_names.h"
#include "render/draw_root.h"
#include "render/form_graphics.h"
#include "render/stroke_font.h"
#include "shell/backup.h"
#include "shell/dialogs.h"
#include "shell/draw_window.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/object_transforms.h"

namespace kes {

namespace {

// ChangeText's dialog works in degrees while text objects hold radians; this converts between
// them.
constexpr double kDegree = kPi / 180.0;
// Scratch slots of Mirror: the first click.
constexpr int kMirrorX = 0, kMirrorY = 1;

// Returns a reference into the command's scratch reals; the index is not checked.
double& real(TFunction& f, int i) { return f.scratch.reals[static_cast<std::size_t>(i)]; }

// The objects a pick's record holds, as (live, saved copy) pairs.
template <class Fn>
void for_each_pair(BackupType* record, Fn fn) {
    if (!record) return;
    // The record's own iterator advances `index`. The callback gets the live object first and its
    // saved copy second, and a null record does nothing.
    object *saved = nullptr, *live = nullptr;
    int index = 0;
    while (record->next_object_item(saved, live, index, 0)) fn(live, saved);
}

// The picked objects in the order they were picked, each once.
std::vector<object*> picked(const SelBackup& sb) {
    if (!sb.selection) return {};
    // The set keeps its newest item first.
    std::vector<object*> out = sb.selection->item_objects();
    // Reversing the newest-first list gives pick order, so the first element is the object picked
    // first.
    std::reverse(out.begin(), out.end());
    return out;
}

object* first_picked(const SelBackup& sb) {
    std::vector<object*> all = picked(sb);
    return all.empty() ? nullptr : all.front();
}

// The pick's objects go out of the drawing through their selection (Erase does the same).
void delete_through_selection(CommandEnv& env, SelBackup& sb) {
    if (!sb.selection) return;
    sb.selection->delete_items(true, 0);
    // The shell's pointer is cleared before the selection is destroyed, so it never dangles.
    if (env.shell.active_selection == sb.selection.get()) env.shell.active_selection = nullptr;
    sb.selection.reset();
}

// Unlike delete_through_selection, this leaves the objects in the drawing: the selection is only
// marked, emptied and released.
void drop_through_selection(CommandEnv& env, SelBackup& sb) {
    if (!sb.selection) return;
    sb.selection->mark_objects(1);
    sb.selection->clear(false);
    if (env.shell.active_selection == sb.selection.get()) env.shell.active_selection = nullptr;
    sb.selection.reset();
}

// The objects cut and join make go to the pick's undo record as created.
class RecordSink : public CreatedObjectSink {
public:
    // The sink keeps only a reference, so the record must outlive it; the result of add_created is
    // not looked at.
    explicit RecordSink(BackupType& r) : record_(r) {}
    void add_created(object* o) override { record_.add_created(o); }

private:
    BackupType& record_;
};

class BusyCursor {
public:
    // The busy cursor lasts exactly as long as the object, so every return from the scope, the
    // early ones included, restores the normal cursor.
    explicit BusyCursor(Reporter& r) : r_(r) { r_.cursor_busy(); }
    ~BusyCursor() { r_.cursor_normal(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    Reporter& r_;
};

// ---- Copy ----

void copy_sel_one(CommandEnv& env, TFunction& f, SelBackup& one, bool& error) {
    // The record's saved copies become the copies; SelTwo keeps them until the second click.
    std::unique_ptr<BackupType> copies = one.selection ? one.selection->make_backup(false) : nullptr;
    if (!copies) {
        error = true;
        return;
    }
    // The copies stand where the picked objects were while those follow the cursor.
    for_each_pair(copies.get(), [&](object*, object* saved) { move_object_before(env.drawing, saved, nullptr); });
    f.SelTwo.backup = std::move(copies);
}

void copy_input_one(CommandEnv& env, TFunction& f, double x, double y, SelBackup& one, bool& error) {
    // The first click becomes the move's base point, which move_input_one stores in the scratch
    // reals. On success, each saved copy in the pick's own record is drawn in XOR.
    move_start(f);
    move_input_one(env, f, x, y, one, error);
    if (error) return;
    for_each_pair(one.backup.get(), [&](object*, object* saved) { env.screen.xor_object(*saved); });
}

void copy_input_two(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    // The offset runs from the base to the second click. Example: a base of (2, 3) and a click at
    // (5, 3) give dx = 3, dy = 0, so each copy lands 3 to the right of its source.
    const double dx = x - real(f, move_scratch::kBaseX), dy = y - real(f, move_scratch::kBaseY);
    if (object* line = f.preview_object) line->last_point()->data->set_xy(x, y);
    BackupType* copies = f.SelTwo.backup.get();
    std::unique_ptr<BackupType> made = env.shell.hooks().new_object_backup();
    if (!copies || !made) {
        error = true;
        return;
    }
    for_each_pair(copies, [&](object* live, object* saved) {
        unlink_object(env.drawing, saved);
        // The dragged object is reset from its saved state, and the saved copy takes that state
        // shifted by the offset.
        translate_copy(live, saved, 0.0, 0.0);
        translate_copy(saved, live, dx, dy);
        made->add_created(saved);
    });
    // Each copy goes in just before its source; the record's items go, the copies stay.
    dissolve_record(std::move(f.SelTwo.backup));
    // SelThree keeps the record of the copies as created.
    f.SelThree.backup = std::move(made);
}

void copy_error(CommandEnv& env, TFunction& f) {
    // On cancel the saved copies leave the drawing and their record is dropped, so only the
    // restored originals remain.
    for_each_pair(f.SelTwo.backup.get(), [&](object*, object* saved) { unlink_object(env.drawing, saved); });
    f.SelTwo.backup.reset();
}

// ---- Mirror ----

void stretch_preview(CommandEnv& env, object* o, XY a, XY b) {
    // The clip extends the line through a and b across the whole view, so the preview shows the
    // full mirror axis and not just the dragged segment.
    clip_line_to_view(a, b, visible_world_rect(env), env.drawing.view_scale);
    o->first_point()->data->set_xy(a.x, a.y);
    o->last_point()->data->set_xy(b.x, b.y);
}

void mirror_sel_one(TFunction& f, SelBackup& one, bool& error) {
    std::unique_ptr<BackupType> copies = one.selection ? one.selection->make_backup(false) : nullptr;
    if (!copies) {
        error = true;
        return;
    }
    f.SelTwo.backup = std::move(copies);
}

void mirror_input_one(CommandEnv& env, TFunction& f, double x, double y, bool& error) {
    // The preview starts as a one-unit vertical line down from the click, and it is used until the
    // mouse moves.
    object* o = make_preview(env, f, "DEMO-ANGLE", {kPointVertex, kPointOpen}, {x, y});
    if (!o) {
        out_of_memory(env.reporter());
        error = true;
        return;
    }
    o->last_point()->data->set_xy(x, y - 1.0);
    // The first click P is kept for the drag and the final click.
    real(f, kMirrorX) = x;
    real(f, kMirrorY) = y;
    stretch_preview(env, o, {x, y}, {x, y - 1.0});
    env.screen.xor_object(*o);
}

void mirror_moving_two(CommandEnv& env, TFunction& f, double x, double y) {
    object* o = f.preview_object;
    if (!o) return;
    // Drawing in XOR once erases the old line and the second time shows the new one.
    env.screen.xor_object(*o);
    stretch_preview(env, o, {real(f, kMirrorX), real(f, kMirrorY)}, {x, y});
    env.screen.xor_object(*o);
}

void mirror_input_two(CommandEnv& env, TFunction& f, double x, double y, SelBackup& one, bool& error) {
    if (f.preview_object) env.screen.xor_object(*f.preview_object);
    const XY p{real(f, kMirrorX), real(f, kMirrorY)};
    const double a = vector_angle(p.x, p.y, x, y);
    // Mirroring in the vertical through P and then turning by 2a - pi gives the reflection across
    // the line at angle a. Example: Q directly right of P gives a = 0 and r = -pi, a half turn
    // after the vertical mirror, which is a reflection in the horizontal through P.
    const double r = 2.0 * a - kPi;
    BackupType* images = f.SelTwo.backup.get();
    if (!images || !one.backup) {
        error = true;
        return;
    }
    // The images are made of the second record's copies, so that the pick's own copies
    // stay as they were: whatever fails part way (memory above all), the cancel still has
    // the picked objects to restore.
    for_each_pair(one.backup.get(), [&](object* live, object* saved) { translate_copy(live, saved, 0.0, 0.0); });
    // Mirrored in the vertical through P, then turned by 2a - pi: the reflection across P-Q.
    for_each_pair(images, [&](object* live, object* image) { scale_copy(image, live, p, -1.0, 1.0, 0); });
    for_each_pair(images, [&](object*, object* image) {
        rotate_copy(image, image, r, p);
        if (image->kind() == kKindText && image->first_point()) {
            // The text keeps reading forwards over its mirrored place.
            generic_object& t = *image->data();
            const double w = env.drawing.text_width(t.text(), t.font(), t.height());
            point* anchor = image->first_point();
            anchor->data->set_xy(anchor->x() - w * std::cos(t.angle()), anchor->y() - w * std::sin(t.angle()));
        }
    });
    bool recorded = true;
    // Once one add fails, the && stops further adds and the command fails.
    for_each_pair(images, [&](object*, object* image) { recorded = recorded && one.backup->add_created(image); });
    if (!recorded) {
        error = true;
        return;
    }
    dissolve_record(std::move(f.SelTwo.backup));
}

// ---- Cut and Join ----

// The pieces go to pick one's record, and pick two's record joins it only when they
// were made: after a failure each pick restores its own object, so B returns once.
void cut_sel_two(SelBackup& one, SelBackup& two, bool& error) {
    // Each pick contributes its first-picked object: A is the object being cut and B the cutter.
    object* a = first_picked(one);
    object* b = first_picked(two);
    if (!one.backup || !a || !b) {
        error = true;
        return;
    }
    RecordSink sink(*one.backup);
    // An A whose last point is open goes to cut_with_polyline, whose success code is 12. A closed
    // A goes to cut_join, whose success code is 1.
    const bool open = a->last_point() && a->last_point()->kind() == kPointOpen;
    if (open) error = cut_with_polyline('C', a, b, &sink) != 12;
    else error = cut_join(a, b, 'C', &sink) != 1;
    if (error) return;
    // Pick two's record joins pick one's only on success, leaving one record that covers both
    // picks.
    one.backup->merge(std::move(two.backup));
    two.backup.reset();
}

void cut_done(CommandEnv& env, TFunction& f, SelBackup& one, SelBackup& two) {
    // The combined record is made current here, A is deleted through its selection, and B only
    // leaves its selection. recovery 3 matches the ErasePlaid handler, whose record is likewise
    // made outside the engine's commit.
    make_current(env.shell, std::move(one.backup));
    delete_through_selection(env, one);
    drop_through_selection(env, two);
    f.recovery = 3;
}

void join_sel_two(CommandEnv& env, SelBackup& one, SelBackup& two, bool& error) {
    object* a = first_picked(one);
    object* b = first_picked(two);
    if (!one.backup || !a || !b || a == b) {
        error = true;
        return;
    }
    auto open = [](const object* o) { return o->last_point() && o->last_point()->kind() == kPointOpen; };
    if (open(a) && open(b)) {
        BusyCursor busy(env.reporter());
        // When this succeeds, the joined line is held in A.
        if (join_open_polylines(env.drawing, a, b) != 1) {
            error = true;
            return;
        }
        // The joined line as a new object; the two picked ones go when the command ends.
        object* joined = alloc_object(env.drawing, a->class_letter());
        if (!joined || joined->copy_from(*a) != 1) {
            if (joined) destroy_object(env.drawing, joined);
            error = true;
            return;
        }
        move_object_before(env.drawing, joined, a);
        one.backup->add_created(joined);
    } else {
        RecordSink sink(*one.backup);
        // Two closed outlines, or a mix, are joined by cut_join, whose success code is 1.
        error = cut_join(a, b, 'J', &sink) != 1;
    }
    if (error) return;
    one.backup->merge(std::move(two.backup));
    two.backup.reset();
}

void join_done(CommandEnv& env, TFunction& f, SelBackup& one, SelBackup& two) {
    // Both picked objects are deleted, since the joined result was recorded as created.
    make_current(env.shell, std::move(one.backup));
    delete_through_selection(env, one);
    delete_through_selection(env, two);
    f.recovery = 3;
}

// ---- Attributes, font and text ----

// Applies the chosen attribute to the picked objects; false when nothing was chosen. Each
// chooser opens on the value the (first) picked object has, so OK alone changes nothing.
bool change_objects(CommandEnv& env, const std::vector<object*>& objs, int choice) {
    Drawing& d = env.drawing;
    const generic_object* first = objs.empty() ? nullptr : objs.front()->data();
    // The choosers take the first object's colour, or the drawing's current colour when nothing is
    // picked.
    const int colour = first ? first->colour() : d.current_colour;
    switch (choice) {
    case 1: {
        AttributeChoice c = pick_color(env, colour);
        if (c.cancelled) return false;
        print_prompt(env.reporter(), "%s selected ", color_display_name(c.value).c_str());
        for (object* o : objs) o->data()->set_colour(c.value);
        return true;
    }
    case 2: {
        AttributeChoice c = choose_fill_pattern(env, colour, first ? first->fill_pattern() : d.current_fill_pattern);
        if (c.cancelled) return false;
        print_prompt(env.reporter(), "%s selected ", fill_pattern_name(c.value).c_str());
        // Dimension objects keep their fill pattern.
        for (object* o : objs)
            if (o->kind() != kKindDimension) o->data()->set_fill_pattern(c.value);
        return true;
    }
    case 3: {
        list_dialog_open(env.shell, "Layer");
        for (const layer_record& l : env.state.global.layers) list_dialog_add(env.shell, l.name);
        // The list counts from 1, so layer L is entry L+1, and a returned entry E is layer E-1. A
        // result below 1 means nothing was chosen.
        if (first && first->layer() >= 0) list_dialog_select(env.shell, first->layer() + 1);
        const int layer = list_dialog_choose(env.shell);
        if (layer < 1) return false;
        for (object* o : objs) o->data()->set_layer(layer - 1);
        return true;
    }
    case 4: {
        AttributeChoice c = choose_line_style(env, colour, first ? first->line_type() : d.current_line_type);
        if (c.cancelled) return false;
        print_prompt(env.reporter(), "%s selected ", std::string(line_style_name(c.value)).c_str());
        for (object* o : objs) o->data()->set_line_type(c.value);
        return true;
    }
    default:
        return false;
    }
}

void change_object_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    list_dialog_open(env.shell, "Change");
    for (const char* item : {"Color", "Pattern", "Layer", "Line Type"}) list_dialog_add(env.shell, item);
    const int choice = list_dialog_choose(env.shell);
    Drawing& d = env.drawing;
    // The drawing's current colour, pattern and line type are saved and restored afterwards, so a
    // chooser that changes them leaves the defaults as they were.
    const int colour = d.current_colour, pattern = d.current_fill_pattern, line = d.current_line_type;
    // A cancelled dialog changes nothing: the error puts the picked objects back.
    if (!change_objects(env, picked(one), choice)) error = true;
    d.current_colour = colour;
    d.current_fill_pattern = pattern;
    d.current_line_type = line;
}

void change_font_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    StrokeFontTable* fonts = env.fonts;
    if (!fonts) {
        error = true;
        return;
    }
    // The file the user chose names the font; it must be one of the listed fonts.
    class Remembering : public FileChooser {
    public:
        explicit Remembering(Reporter& r) : inner(r) {}
        std::optional<std::filesystem::path> choose_open_file(std::string_view filter, std::string_view ext,
                                                              const std::filesystem::path& folder) override {
            chosen = inner.choose_open_file(filter, ext, folder);
            return chosen;
        }
        ReporterFileChooser inner;
        std::optional<std::filesystem::path> chosen;
    } chooser(env.reporter());
    // choose_font can change the slot used for new text, so the slot is saved and put back.
    const int slot = fonts->text_font_slot;
    const int result = fonts->choose_font(chooser);
    // The chosen font is for the picked texts only.
    fonts->text_font_slot = slot;
    // The chosen file's name, uppercased, is the font name. For example, a file roman.fnt gives
    // ROMAN.FNT.
    std::string name = chooser.chosen ? chooser.chosen->filename().string() : std::string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The command fails unless choose_font returned 12, a file was chosen, and its name is among
    // the listed fonts.
    if (result != 12 || name.empty() || fonts->font_index(name) < 0) {
        error = true;
        return;
    }
    print_prompt(env.reporter(), "Assigning new font %s ", name.c_str());
    // Only text objects take the new font.
    for (object* o : picked(one))
        if (o->kind() == kKindText) o->data()->set_font(name);
}

void change_text_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    object* o = nullptr;
    // Only the first text object in pick order is edited; any other picked objects are ignored.
    for (object* p : picked(one))
        if (!o && p->kind() == kKindText) o = p;
    if (!o) {
        error = true;
        return;
    }
    generic_object& t = *o->data();
    std::string text(t.text());
    double size = t.height();
    double angle = t.angle() / kDegree;
    // Cancel leaves the text as it was.
    if (!enter_text_info(env, text, size, angle)) {
        error = true;
        return;
    }
    t.set_text(text);
    t.set_height(size);
    // The entered size sets both the height and size2.
    t.set_size2(size);
    t.set_angle(angle * kDegree);
}

void close_obj_sel_one(SelBackup& one) {
    // Every open point of each picked object becomes a vertex, which closes the outline.
    for (object* o : picked(one))
        for (point* p = o->first_point(); p; p = p->next)
            if (p->kind() == kPointOpen) p->data->set_kind(kPointVertex);
}

}  // namespace

WorldRect visible_world_rect(const CommandEnv& env) {
    WorldRect r;
    if (env.draw_window) {
        const DrawView& v = env.draw_window->view();
        MyFormGraphics* screen = env.draw_window->screen();
        screen->to_world(v.left, v.bottom, r.left, r.bottom);
        screen->to_world(v.right, v.top, r.right, r.top);
    } else {
        // Without a draw window, the view is taken as 640 by 480 pixels at the drawing's scale, or
        // at kStartScale when that scale is not positive, with its corner at the origin.
        const double s = env.drawing.view_scale > 0.0 ? env.drawing.view_scale : kStartScale;
        r.right = 640.0 / s;
        r.top = 480.0 / s;
    }
    // The corners are ordered so that left is at most right and bottom at most top, whichever way
    // the screen's axes run.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.bottom > r.top) std::swap(r.bottom, r.top);
    return r;
}

void clip_line_to_view(XY& a, XY& b, const WorldRect& view, double scale) {
    // Each side of the view is inset by one pixel's worth of world units.
    const double inset = scale > 0.0 ? 1.0 / scale : 0.0;
    const double x0 = view.left + inset, x1 = view.right - inset;
    const double y0 = view.bottom + inset, y1 = view.top - inset;
    const XY d{b.x - a.x, b.y - a.y};
    // lo and hi start unbounded, so it is the whole line through a and b that is clipped, not the
    // segment between them.
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    bool crosses = (d.x != 0.0 || d.y != 0.0) && x0 < x1 && y0 < y1;
    auto clip = [&](double from, double delta, double min, double max) {
        if (delta == 0.0) {
            if (from < min || from > max) crosses = false;
            return;
        }
        double t0 = (min - from) / delta, t1 = (max - from) / delta;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    };
    if (crosses) {
        clip(a.x, d.x, x0, x1);
        clip(a.y, d.y, y0, y1);
    }
    // If the points coincide, the inset view is empty, or the line misses it, the view's diagonal
    // is returned instead.
    if (!crosses || !(lo < hi)) {
        a = {x0, y0};
        b = {x1, y1};
        return;
    }
    const XY s = a;
    // Example: on a view from 0 to 10 at scale 1, the inset gives 1 to 9. With a = (5, 5) and b =
    // (5, 4), lo = -4 and hi = 4, so the line becomes (5, 9) to (5, 1).
    a = {s.x + lo * d.x, s.y + lo * d.y};
    b = {s.x + hi * d.x, s.y + hi * d.y};
}

void bind_object_commands(CommandEnv& env, CommandModule& module) {
    // Commands the module lacks are skipped without notice.
    if (TFunction* f = module.find("Copy")) {
        f->OnSelOne = [&env](TFunction& c, SelBackup& one, bool& e) { copy_sel_one(env, c, one, e); };
        f->OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool& e) {
            copy_input_one(env, c, x, y, one, e);
        };
        f->OnMovingTwo = [&env](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool&) {
            // Copy drags its objects with the same handler that the Move command uses.
            move_moving_two(env, c, x, y, one);
        };
        f->OnInputTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            copy_input_two(env, c, x, y, e);
        };
        f->OnError = [&env](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) { copy_error(env, c); };
    }
    if (TFunction* f = module.find("Mirror")) {
        f->OnSelOne = [](TFunction& c, SelBackup& one, bool& e) { mirror_sel_one(c, one, e); };
        f->OnInputOne = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            mirror_input_one(env, c, x, y, e);
        };
        f->OnMovingTwo = [&env](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            mirror_moving_two(env, c, x, y);
        };
        f->OnInputTwo = [&env](TFunction& c, double& x, double& y, SelBackup& one, SelBackup&, SelBackup&, bool& e) {
            mirror_input_two(env, c, x, y, one, e);
        };
        // The saved copies go with the cancel; kept as an undo record they would come back
        // beside the restored objects.
        f->OnError = [](TFunction& c, SelBackup&, SelBackup&, SelBackup&, bool&) { c.SelTwo.backup.reset(); };
    }
    if (TFunction* f = module.find("CloseObj"))
        f->OnSelOne = [](TFunction&, SelBackup& one, bool&) { close_obj_sel_one(one); };
    if (TFunction* f = module.find("Cut")) {
        f->OnSelTwo = [](TFunction&, SelBackup& one, SelBackup& two, bool& e) { cut_sel_two(one, two, e); };
        f->OnDone = [&env](TFunction& c, SelBackup& one, SelBackup& two, SelBackup&, bool&) {
            cut_done(env, c, one, two);
        };
    }
    if (TFunction* f = module.find("Join")) {
        f->OnSelTwo = [&env](TFunction&, SelBackup& one, SelBackup& two, bool& e) { join_sel_two(env, one, two, e); };
        f->OnDone = [&env](TFunction& c, SelBackup& one, SelBackup& two, SelBackup&, bool&) {
            join_done(env, c, one, two);
        };
    }
    if (TFunction* f = module.find("ChangeObject"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { change_object_sel_one(env, one, e); };
    if (TFunction* f = module.find("ChangeFont"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { change_font_sel_one(env, one, e); };
    if (TFunction* f = module.find("ChangeText"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { change_text_sel_one(env, one, e); };
    if (TFunction* f = module.find("ToFront"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool&) {
            if (one.selection) move_selection_front_or_back(env.drawing, *one.selection, 0);
        };
    if (TFunction* f = module.find("ToBack"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool&) {
            if (one.selection) move_selection_front_or_back(env.drawing, *one.selection, 1);
        };
}

}  // namespace kes
