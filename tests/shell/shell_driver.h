#pragma once
// Test driver for the command engine: feeds moves, clicks, keys, typed lines, Enter, Esc
// and idle ticks the way the main window routes them, and reads back the prompt
// transcript, the command stack and what the stand-in selections and records saw.
// ShellDriver runs with stand-in sets and records that log what the engine asks of them;
// DrawingDriver runs the real selection family and undo records on a drawing of its own.
// Any test folder may include this header.
#include <cctype>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "shell/context.h"
#include "shell/engine.h"
#include "shell/icon_list.h"
#include "shell/prompt_pane.h"
#include "shell/selection_hooks.h"
#include "shell/typed_coordinates.h"

namespace kes::testing {

// A shared log of what the stand-ins were asked to do.
struct StubLog {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
    bool has(const std::string& s) const {
        for (const auto& l : lines)
            if (l == s) return true;
        return false;
    }
};

class StubBackup : public BackupType {
public:
    StubBackup(StubLog& log, std::string name) : log_(log), name(std::move(name)) {}
    ~StubBackup() override { log_.add("discard " + name); }
    void merge(std::unique_ptr<BackupType> other) override {
        if (!other) return;
        auto* o = static_cast<StubBackup*>(other.get());
        log_.add("merge " + o->name + " into " + name);
        for (auto& c : o->created) created.push_back(c);
        o->name += "(merged)";
    }
    void undo_filtered(int mode, bool flag) override {
        log_.add("undo " + name + " mode " + std::to_string(mode) + (flag ? " flag" : ""));
    }
    bool add_created(object* o) override {
        if (refuse_created) return false;
        created.push_back(o);
        log_.add("created in " + name);
        return true;
    }

    std::vector<object*> created;
    bool refuse_created = false;

private:
    StubLog& log_;

public:
    std::string name;
};

// Picks a counter's worth of items on each click; Esc ends picking.
class StubSelection : public SelectType {
public:
    StubSelection(ShellContext& ctx, StubLog& log, std::string name, bool points = false)
        : ctx_(ctx), log_(log), name(std::move(name)), points_(points) {}
    ~StubSelection() override { log_.add("destroy " + name); }

    bool has_items() const override { return items > 0; }
    std::unique_ptr<BackupType> make_backup(bool with_attached) override {
        log_.add("backup " + name + (with_attached ? " attached" : ""));
        if (fail_backup) return nullptr;
        return std::make_unique<StubBackup>(log_, "record of " + name);
    }
    bool preload(SelectType& source) override {
        auto* s = dynamic_cast<StubSelection*>(&source);
        if (!s || s->items == 0 || items > 0) return false;
        items = s->items;
        log_.add("preload " + name + " from " + s->name);
        return true;
    }
    void set_ui_mode() override { ctx_.reporter.show_icon_set(points_ ? fSelectPointIcon : fSelectObjectIcon); }
    void input_step() override {
        ctx_.active_selection = this;
        if (state == 2) {
            if (fail_pick) throw std::bad_alloc();
            ++items;
            log_.add("pick " + name);
        }
        state = 3;
    }
    void end_selection() override {
        if (fail_end) throw std::bad_alloc();
        ctx_.active_selection = nullptr;
        ctx_.reporter.show_icon_set(fRunIcon);
    }
    void mark_objects(int flag) override { log_.add("mark " + name + " " + std::to_string(flag)); }
    void clear(bool redraw) override {
        log_.add("clear " + name + (redraw ? " redraw" : ""));
        items = 0;
    }
    void delete_items(bool delete_contents, int mode) override {
        log_.add("delete items " + name + " mode " + std::to_string(mode) + (delete_contents ? " contents" : ""));
        items = 0;
    }
    bool is_point_selection() const override { return points_; }

    int items = 0;
    bool fail_backup = false;
    // Picking or ending it runs out of memory.
    bool fail_pick = false;
    bool fail_end = false;

private:
    ShellContext& ctx_;
    StubLog& log_;

public:
    std::string name;

private:
    bool points_;
};

class StubHooks : public ShellHooks {
public:
    StubHooks(ShellContext& ctx, StubLog& log) : ctx_(ctx), log_(log) {}
    std::unique_ptr<SelectType> make_selection(FuncSelEnum kind, FuncOptions) override {
        if (kind == fNone) return nullptr;
        bool points = kind >= fSelectPoint && kind <= fSelectSegment;
        auto s = std::make_unique<StubSelection>(ctx_, log_, "set" + std::to_string(++made_), points);
        last_made = s.get();
        if (fail_backup_of == made_) s->fail_backup = true;
        return s;
    }
    std::unique_ptr<BackupType> new_object_backup() override {
        if (refuse_backup) return nullptr;
        return std::make_unique<StubBackup>(log_, "work record");
    }
    void destroy_object(object* o) override { destroyed.push_back(o); }
    void clear_temporary(object* o) override { cleared.push_back(o); }
    XY snap(XY raw, bool& found) override {
        found = snap_grid > 0;
        if (!found) return raw;
        auto r = [&](double v) { return snap_grid * static_cast<double>(static_cast<long long>(v / snap_grid + (v < 0 ? -0.5 : 0.5))); };
        return {r(raw.x), r(raw.y)};
    }
    bool metric_units() const override { return metric; }

    std::vector<object*> destroyed;
    std::vector<object*> cleared;
    StubSelection* last_made = nullptr;
    int fail_backup_of = 0;  // the n-th set made fails its record
    bool refuse_backup = false;
    bool metric = false;
    double snap_grid = 0;

private:
    ShellContext& ctx_;
    StubLog& log_;
    int made_ = 0;
};

// Routes input as the main window does.
class ShellDriver {
public:
    RecordingReporter reporter;
    StubLog log;  // before the context: the context's record reports to it when it goes
    ShellContext ctx{reporter};
    StubHooks hooks{ctx, log};
    CommandModule module{"TTestFunctions"};
    std::string accel_keys;  // keys of the shown tool-button set that act as accelerators

    ShellDriver() { ctx.set_hooks(hooks); }

    // A stand-in handler makes the command live; tests bind the events they watch.
    TFunction& add(const CommandDef& def) {
        TFunction& f = module.add(def);
        f.OnCreate = [](TFunction&) {};
        ctx.registry.add(f);
        return f;
    }

    void move(double x, double y) { mouse_move(ctx, x, y); }
    void click() {
        if (ctx.mouse_events_stopped) return;
        if (!current_command(ctx)) {
            if (TFunction* f = ctx.registry.find(upper_case(ctx.last_repeatable))) start_command(ctx, *f);
        }
        mouse_click(ctx);
        if (ctx.active_selection) {
            selection_input(ctx);
        } else {
            parse_coordinates(ctx, ctx.typed_line);
            dispatch_input(ctx, 0);
        }
    }
    void click_at(double x, double y) {
        move(x, y);
        click();
    }
    void right_at(double x, double y) {
        if (ctx.mouse_events_stopped) return;
        cancel_step(ctx);
        move(x, y);
    }
    void esc() { cancel_step(ctx); }
    void key(char c) {
        char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (up == '?') {
            TFunction* f = current_command(ctx);
            if (ctx.active_selection || !f) reporter.show_help_contents();
            else reporter.show_help_context(f->Help);
            return;
        }
        if (current_command(ctx) && up != '\0' && accel_keys.find(up) != std::string::npos) {
            mouse_click(ctx);
            ctx.typed_line = std::string(1, up);
            if (ctx.active_selection) {
                selection_input(ctx);
            } else {
                dispatch_input(ctx, 0);
            }
            ctx.typed_line.clear();
            return;
        }
        prompt_key(ctx, c);
    }
    void type(std::string_view s) {
        for (char c : s) key(c);
    }
    void enter() {
        reporter.show_prompt(" ");
        if (current_command(ctx)) {
            mouse_click(ctx);
            if (ctx.active_selection) {
                selection_input(ctx);
            } else {
                dispatch_input(ctx, 2);
            }
        } else if (TFunction* f = ctx.registry.find(upper_case(ctx.typed_line))) {
            start_command(ctx, *f);
        } else {
            reporter.show_prompt("Unknown Function");
            reporter.show_prompt("Command:");
        }
        ctx.typed_line.clear();
    }
    void line(std::string_view s) {
        type(s);
        enter();
    }
    // One idle tick; true when the idle handler wants to run again at once.
    bool idle() {
        TFunction* f = current_command(ctx);
        if (f && f->macro_running) {
            resend_mouse(ctx);
            return true;
        }
        return false;
    }

    TFunction* top() const { return current_command(ctx); }
    std::size_t depth() const { return ctx.command_stack.count(); }
    // The prompt lines shown, without the blank line Enter scrolls in.
    std::vector<std::string> prompts() const {
        std::vector<std::string> out;
        for (const auto& t : reporter.texts("prompt"))
            if (t != " ") out.push_back(t);
        return out;
    }
    void clear_transcript() {
        reporter.clear();
        log.lines.clear();
    }
};

// Real selections on a drawing. The XOR drawing of highlights is kept as a parity count
// of each distinct image (object, vertex, colour, flags at the time), so a test can check
// that every highlight drawn was erased again by an identical draw.
class RecordingSelectionHooks : public SelectionHooks {
public:
    using SelectionHooks::SelectionHooks;
    void draw_object(object* o, int colour, point* from) override {
        toggle(image(o, from, colour, from ? from->data->flags() : o->data()->flags(), "seg"));
    }
    void draw_vertex(object* o, point* p) override { toggle(image(o, p, 0, p->data->flags(), "mark")); }
    void draw_highlight(object* o, point* from) override {
        toggle(image(o, from, 0, from->data->flags(), "highlight"));
    }

    // Images drawn an odd number of times.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& [k, n] : parity)
            if (n % 2) out.push_back(k);
        return out;
    }
    int draws = 0;
    std::map<std::string, int> parity;

private:
    static std::string image(const object* o, const point* p, int colour, unsigned flags, const char* what) {
        int index = 0;
        if (p) {
            int i = 1;
            for (const point* q = o->first_point(); q; q = q->next, ++i)
                if (q == p) index = i;
        }
        return strprintf("%s %s@%d c%d f%02x", what, o->data()->get_name().c_str(), index, colour, flags & 0x7Fu);
    }
    void toggle(const std::string& key) {
        ++draws;
        ++parity[key];
    }
};

class DrawingDriver : public ShellDriver {
public:
    struct Pt {
        double x, y;
        char kind = kPointVertex;
    };

    ProgramState state{reporter};
    Drawing drawing{state};
    RecordingSelectionHooks sel_hooks{ctx, drawing};

    DrawingDriver() { ctx.set_hooks(sel_hooks); }
    ~DrawingDriver() {
        // Sets and records go before the drawing they point into.
        ctx.active_selection = nullptr;
        for (const auto& f : module.components())
            for (auto& sb : f->sel) {
                sb.selection.reset();
                sb.backup.reset();
            }
        ctx.undo_record.reset();
    }

    object* outline(const char* name, std::initializer_list<Pt> pts, char letter = kClassOutline) {
        object* o = append_new_object(drawing, letter);
        for (const Pt& p : pts) add_point(o, p.x, p.y, p.kind);
        o->data()->set_name(name, reporter);
        return o;
    }
    // A closed square of side `size` with its lower left corner at (x, y).
    object* square(const char* name, double x, double y, double size = 1.0) {
        return outline(name, {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
    }
    object* find(std::string_view name) const {
        for (object* o = drawing.first_object; o; o = o->next())
            if (o->data()->get_name() == name) return o;
        return nullptr;
    }
    // Object names in drawing order.
    std::string order() const {
        std::string out;
        for (const object* o = drawing.first_object; o; o = o->next()) {
            if (!out.empty()) out += ' ';
            out += o->data()->get_name();
        }
        return out;
    }
    // Every attribute of every object, in drawing order, as one text.
    std::string snapshot() const {
        std::string out;
        for (const object* o = drawing.first_object; o; o = o->next()) {
            const generic_object& d = *o->data();
            out += strprintf("%s %c%c c%d f%d t%d l%d s%d d%d v%d flags%x", d.get_name().c_str(), o->class_letter(),
                             o->kind(), d.colour(), d.fill_pattern(), d.line_type(), d.layer(), d.state(),
                             d.dimension_type(), d.class_value(), d.flags());
            for (const point* p = o->first_point(); p; p = p->next) {
                out += strprintf(" (%g,%g %c n%d/%d %s f%x", p->x(), p->y(), p->kind() ? p->kind() : '0',
                                 p->data->get_notch(), p->data->notch_direction(), p->data->name().c_str(),
                                 p->data->flags());
                if (const arrow_point* a = p->arrow())
                    for (const ArrowDataType* e : a->entries()) out += strprintf(" a%d:%g,%g", e->size, e->dx, e->dy);
                out += ")";
            }
            for (const PointList* e : d.plaid_entries())
                out += strprintf(" plaid(%g,%g a%d %g %g)", e->pt->x(), e->pt->y(), e->active, e->scale_x, e->scale_y);
            for (int i = 1; i <= group_count(o); ++i) {
                out += " group:" + group_at(o, i)->get_name();
                for (const AbstractObject* m : group_at(o, i)->members) out += "," + m->member->data()->get_name();
            }
            if (o->link()) out += " bias:" + o->link()->data()->get_name();
            out += "\n";
        }
        return out;
    }
};

}  // namespace kes::testing
