#pragma once
// A drawing, a program state and the engine's test driver with the draft and general
// modules installed; an XOR ledger stands in for the drawing area, so a test can check
// that what remains on screen is exactly the rubber band of the work object.
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "commands/advanced_functions.h"
#include "commands/command_env.h"
#include "commands/draft_functions.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "commands/general_functions.h"
#include "commands/layout_functions.h"
#include "commands/poly_tool.h"
#include "shell/command_modules.h"
#include "shell/rubber_rect.h"
#include "shell/selection_hooks.h"
#include "tests/shell/shell_driver.h"

namespace kes::testing {

// Keeps what XOR drawing leaves on the screen: every segment, arc or glyph drawn an odd
// number of times.
class LedgerScreen : public CommandScreen {
public:
    void xor_object(object& o) override {
        if (o.first_point()) xor_object_from(o, *o.first_point());
    }
    void xor_object_from(object& o, point& from) override {
        for (const std::string& e : elements(o, &from)) toggle(e);
    }
    void xor_arrow_line(XY a, XY b, double head, int, int) override {
        toggle("arrow " + xy(a) + " " + xy(b) + " head " + num(head));
    }
    void xor_arrow_glyph(XY p, double dx, double dy, int colour) override {
        toggle("glyph " + xy(p) + " " + xy({dx, dy}) + " colour " + std::to_string(colour));
    }

    // What drawing the whole object once would show.
    static std::vector<std::string> elements(const object& o, const point* from = nullptr) {
        std::vector<std::string> out;
        std::vector<const point*> pts;
        for (const point* p = o.first_point(); p; p = p->next) pts.push_back(p);
        if (pts.empty()) return out;
        if (o.kind() == kKindDimension || o.kind() == kKindText) {
            std::string k = std::string(1, o.kind());
            for (const point* p : pts) k += " " + xy(p->xy());
            out.push_back(k);
            return out;
        }
        std::size_t n = pts.size(), start = 0;
        while (start < n && pts[start] != from) ++start;
        if (start == n) start = 0;
        if (n == 1) {
            out.push_back("dot " + xy(pts[0]->xy()));
            return out;
        }
        for (std::size_t i = start; i < n; ++i) {
            char k = pts[i]->kind();
            if (k == kPointOpen || k == kPointCorner) continue;
            const point* b = pts[(i + 1) % n];
            if (k == kPointArcStart && b->kind() == kPointCorner) {
                out.push_back("arc " + xy(pts[i]->xy()) + " " + xy(b->xy()) + " " + xy(pts[(i + 2) % n]->xy()));
                continue;
            }
            // Zero-length edges leave no trace worth keeping.
            if (pts[i]->x() == b->x() && pts[i]->y() == b->y()) continue;
            std::string a = xy(pts[i]->xy()), c = xy(b->xy());
            out.push_back("line " + (a < c ? a + " " + c : c + " " + a));
        }
        return out;
    }

    std::multiset<std::string> shown() const {
        std::multiset<std::string> s;
        for (const auto& [k, n] : count_)
            if (n % 2) s.insert(k);
        return s;
    }
    static std::multiset<std::string> as_set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }
    void clear() { count_.clear(); }

private:
    static std::string num(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.4f", v + 0.0);
        std::string s = b;
        return s == "-0.0000" ? "0.0000" : s;
    }
    static std::string xy(XY p) { return "(" + num(p.x) + "," + num(p.y) + ")"; }
    void toggle(const std::string& e) { ++count_[e]; }
    std::map<std::string, int> count_;
};

// A popup that records that it was shown; the test then picks an item the way the main
// window's queued delivery does, after the handler has returned.
class ScriptedPolyMenu : public PolyMenuHost {
public:
    void popup_poly_menu(std::function<void()> on_hide) override {
        ++shown;
        hide = std::move(on_hide);
    }
    int shown = 0;
    std::function<void()> hide;
};

// A tablet whose cursor cross goes to the XOR ledger as "cross (x,y)".
class ScriptedTablet : public DigitizerControl {
public:
    bool present() const override { return is_present; }
    bool relative_mode() const override { return relative; }
    void set_relative_mode(bool r) override {
        relative = r;
        ++toggles;
    }
    XY cursor() const override { return at; }
    void xor_cross(XY p) override {
        char b[64];
        std::snprintf(b, sizeof b, "cross (%.4f,%.4f)", p.x, p.y);
        ++crosses[b];
    }
    void repaint_status() override { ++status_repaints; }
    // The crosses left on the screen.
    std::set<std::string> shown() const {
        std::set<std::string> s;
        for (const auto& [k, n] : crosses)
            if (n % 2) s.insert(k);
        return s;
    }
    bool is_present = false;
    bool relative = false;
    int toggles = 0;
    int status_repaints = 0;
    XY at{};
    std::map<std::string, int> crosses;
};

// The real selections and undo records on the fixture's drawing; the display unit is
// the program state's.
class FixtureHooks : public SelectionHooks {
public:
    FixtureHooks(ShellContext& ctx, Drawing& d) : SelectionHooks(ctx, d) {}
    bool metric_units() const override { return is_metric_units(drawing().state.units()); }
};

struct CommandFixture {
    ShellDriver drv;
    ProgramState state{drv.reporter};
    Drawing drawing{state};
    FixtureHooks hooks{drv.ctx, drawing};
    LedgerScreen screen;
    ScriptedPolyMenu menu;
    ScriptedTablet tablet;
    CommandEnv env{drv.ctx, drawing, state, screen, nullptr, &menu, &tablet};
    CommandModules modules;
    TGeneralFunctions general{env, [this] { ++usage_reports; }};
    TDraftFunctions draft{env};
    TAdvancedFunctions advanced{env};
    TLayoutFunctions layout{env};
    int usage_reports = 0;

    CommandFixture() {
        drv.ctx.set_hooks(hooks);
        state.settings.units = kUnitsDecimalInches;
        general.install(modules);
        draft.install(modules);
        advanced.install(modules);
        layout.install(modules);
        modules.register_all(drv.ctx.registry);
    }

    // Starts a command by its typed name.
    void start(const std::string& name) { drv.line(name); }
    void click(double x, double y) { drv.click_at(x, y); }

    std::vector<object*> objects() const {
        std::vector<object*> out;
        for (object* o = drawing.first_object; o; o = o->next()) out.push_back(o);
        return out;
    }
    object* only_object() const {
        auto all = objects();
        return all.size() == 1 ? all[0] : nullptr;
    }
    // "kind(x,y)" per point, coordinates rounded to 1e-6.
    static std::vector<std::string> points_of(const object* o) {
        std::vector<std::string> out;
        for (const point* p = o ? o->first_point() : nullptr; p; p = p->next) {
            char b[96];
            std::snprintf(b, sizeof b, "%c(%.6g,%.6g)", p->kind(), clean(p->x()), clean(p->y()));
            out.emplace_back(b);
        }
        return out;
    }
    static double clean(double v) {
        double r = static_cast<double>(static_cast<long long>(v * 1e6 + (v < 0 ? -0.5 : 0.5))) / 1e6;
        return r == 0 ? 0.0 : r;
    }
    // A closed outline of the given corners, listed at the tail of the drawing.
    object* add_outline(std::initializer_list<XY> corners, int colour = 0, int layer = 0) {
        object* o = append_new_object(drawing, kClassOutline);
        for (XY c : corners) add_point(o, c.x, c.y, kPointVertex);
        o->data()->set_colour(colour);
        o->data()->set_layer(layer);
        return o;
    }
    // Picks the objects at the points, ends picking with Esc and lets the next input
    // complete the pick step.
    void pick(std::initializer_list<XY> at) {
        for (XY p : at) click(p.x, p.y);
        drv.esc();
        drv.move(at.begin()->x, at.begin()->y);
    }
    // A polyline popup item as the main window delivers it: after the handler that
    // opened the menu has returned.
    void menu_pick(MainAction a) {
        TFunction* f = current_command(drv.ctx);
        if (!f) return;
        bool deliver = false;
        if (a == MainAction::poly_line || a == MainAction::poly_done_closed || a == MainAction::poly_done_open) {
            f->recovery = 1;
            deliver = true;
        } else if (a == MainAction::poly_cancel) {
            f->recovery = 0;
            deliver = true;
        }
        run_poly_action(env, a);
        if (deliver && current_command(drv.ctx) == f) dispatch_input(drv.ctx, 0);
    }
    void menu_notch(int n, const char* echo) {
        state.poly.notch = n;
        drv.reporter.append_prompt(echo);
    }

    // The prompt lines and appended echoes in order, as one transcript.
    std::vector<std::string> transcript() const {
        std::vector<std::string> out;
        for (const auto& e : drv.reporter.events) {
            if (e.kind == "prompt" && e.text != " ") out.push_back(e.text);
            else if (e.kind == "append" && !out.empty()) out.back() += e.text;
            else if (e.kind == "error" || e.kind == "message") out.push_back(e.kind + ": " + e.text);
        }
        return out;
    }
};

}  // namespace kes::testing
