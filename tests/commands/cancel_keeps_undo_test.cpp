// Every command of the registry that picks something, cancelled at each step after its
// first pick: the drawing is what it was before the command started, byte for byte as
// saved, and Undo still takes back the command before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/attribute_dialogs.h"
#include "commands/file_commands.h"
#include "commands/seam_allowance.h"
#include "files/native_writer.h"
#include "macro/builtins.h"
#include "macro/query_builtins.h"
#include "macro/world.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/memory_budget.h"
#include "model/groups.h"
#include "shell/backup.h"
#include "test_dir.h"
#include "tests/commands/command_fixture.h"

namespace kes {
namespace {

using testing::CommandFixture;

// What a command may ask for: a pick or a point of its steps, or a dialog.
enum class Ask { pick, point, list, fields, file, yes_no, yes_no_cancel, chooser, layers, block, seam, edit_arrow };

const char* ask_name(Ask a) {
    static const char* names[] = {"pick", "point", "list", "fields", "file", "yes/no", "yes/no/cancel",
                                  "chooser", "layers", "name dialog", "seam dialog", "edit arrows"};
    return names[static_cast<int>(a)];
}

// No allocation counted against the memory budget succeeds until it is fed again.
class Starvation {
public:
    void start() {
        if (on_) return;
        on_ = true;
        limit_ = memory_budget().limit();
        memory_budget().set_limit(memory_budget().used());
    }
    void end() {
        if (!on_) return;
        on_ = false;
        memory_budget().set_limit(limit_);
    }
    ~Starvation() { end(); }

private:
    bool on_ = false;
    std::size_t limit_ = 0;
};

// The answers: every ask goes forward but the one to cancel at, the n-th of its kind,
// which is refused, or answered with no memory left to do it with.
struct Script {
    Ask cancel_kind = Ask::pick;
    int cancel_at = -1;  // none
    bool right_button = false;  // a point step is cancelled by the right button, not Esc
    bool starve = false;
    // The file the first file dialog answers, when not the default.
    std::filesystem::path file;
    std::map<Ask, int> seen;
    Starvation* starvation = nullptr;
    // False for the ask to cancel.
    bool take(Ask a) {
        int n = seen[a]++;
        if (a != cancel_kind || n != cancel_at) return true;
        if (!starve) return false;
        if (starvation) starvation->start();
        return true;
    }
    int total() const {
        int n = 0;
        for (auto& [a, c] : seen) n += c;
        return n;
    }
};

class ScriptedDialogs : public AttributeDialogs, public SeamDialogHost {
public:
    Script* script = nullptr;
    bool run_chooser(ChooserForm&) override { return script->take(Ask::chooser); }
    bool run_layers(LayerEditSession&) override { return script->take(Ask::layers); }
    bool run_block_dialog(BlockDialogForm& form) override {
        if (!script->take(Ask::block)) return false;
        form.text = "Named";
        return true;
    }
    bool run_seam_dialog(SeamAllowanceForm& form) override {
        if (!script->take(Ask::seam)) return false;
        form.distance = "0.5";
        form.click_radio(SeamAllowanceForm::kDoneClosed);
        return true;
    }
};

// A pick: the points clicked, each ended by Esc or all by one.
struct Pick {
    std::vector<XY> at;
    bool esc_each = false;
};

// What the drawing offers each kind of selection, most useful first.
std::vector<Pick> candidates(FuncSelEnum kind) {
    const std::vector<Pick> objects = {{{{2, 4}}},   {{{14, 4}}},  {{{11, 9}}},  {{{20, 4}}},
                                       {{{31, 2}}},  {{{26, 3}}},  {{{40.2, 2.2}}}};
    const std::vector<Pick> points = {{{{2, 2}}},  {{{8, 2}}},   {{{8, 8}}},  {{{2, 8}}},
                                      {{{16, 6}}}, {{{12, 2}}},  {{{11, 11}}}};
    switch (kind) {
    case fSelectObj:
    case fSelectOneObj:
        return objects;
    case fSelectOneGroup:
        return {{{{31, 2}}}, {{{2, 4}}}};
    case fSelectOneMarkerPiece:
        return {{{{20, 4}}}, {{{26, 3}}}};
    case fSelectPoint:
    case fSelectOnePoint:
        return points;
    case fSelectOneSegment:
        return {{{{5, 2}}}, {{{14, 4}}}, {{{8, 5}}}};
    case fSelectSegment:
        return {{{{2, 2}, {8, 2}}, true}, {{{12, 2}, {16, 6}}, true}, {{{2, 2}}}, {{{8, 8}}}, {{{5, 2}}}};
    case fSelectOnePlaid:
    case fSelectPlaid:
        return {{{{22, 4}}}};
    default:
        return {};
    }
}

struct Outcome {
    std::string before;  // saved after the first command
    std::string after;   // saved when the second ended
    std::string undone;  // saved after an Undo then
    bool ended = false;
    bool record_kept = false;      // the drawing's record is the first command's still
    bool record_replaced = false;  // the second committed
    bool done = false;             // the second ended by its done step
    Script script;
    std::vector<std::string> transcript;
};

// The file commands and the library placements come with the services they run on.
struct CancelFixture : CommandFixture, FileCommandServices, DrawingDocument {
    TestDir dir;  // where a file dialog's answer points
    ScriptedDialogs dialogs;
    Script script;
    Starvation starvation;
    BuiltinTable table = full_builtin_table();
    MacroWorld world{CommandFixture::drawing, &drv.ctx};
    FileCommands files{env, *this};

    DrawingDocument& document() override { return *this; }
    MacroWorld* macro_world() override { return &world; }
    const BuiltinTable& builtins() override { return table; }
    void request_close() override {}
    Drawing& drawing() override { return CommandFixture::drawing; }
    Reporter& reporter() override { return drv.reporter; }
    bool modified() const override { return drv.ctx.modified || CommandFixture::drawing.modified; }
    void set_modified(bool on) override { drv.ctx.modified = CommandFixture::drawing.modified = on; }

    ~CancelFixture() override {
        for (const auto& f : modules.general().components()) f->macro_runs.clear();
        for (const auto& f : modules.draft().components()) f->macro_runs.clear();
    }

    CancelFixture() {
        files.install(modules);
        state.global.file_name = "NONAME.KES";
        state.global.drawing_folder = dir.path;
        dialogs.script = &script;
        env.attribute_dialogs = &dialogs;
        env.seam_dialog = &dialogs;
        advanced.edit_arrow_dialog = [this](EditArrowModel&) { return script.take(Ask::edit_arrow); };
        // A square with a notch and two arrows, an open line, a square over the first, a
        // marker piece with a plaid point, a second marker piece, a group of two
        // triangles and a text.
        object* s = add_outline({{2, 2}, {8, 2}, {8, 8}, {2, 8}});
        point* p = s->first_point();
        p->data->new_arrow(0.5, 0.5, "A", drv.reporter);
        p->next->data->set_notch(kNotchSingle);
        p->next->next->data->new_arrow(1, 1, "B", drv.reporter);
        object* l = add_outline({{12, 2}, {16, 6}});
        l->last_point()->data->set_kind(kPointOpen);
        add_outline({{5, 5}, {11, 5}, {11, 11}, {5, 11}});
        object* m = add_outline({{20, 2}, {24, 2}, {24, 6}, {20, 6}});
        m->change_class(kClassMarker);
        add_plaid_point(m, 22, 4)->active = 1;
        add_outline({{26, 2}, {28, 2}, {28, 4}, {26, 4}})->change_class(kClassMarker);
        object* g1 = add_outline({{30, 2}, {32, 2}, {32, 4}});
        object* g2 = add_outline({{34, 2}, {36, 2}, {36, 4}});
        GroupListType* g = new_group();
        g->set_name("G", drv.reporter);
        add_to_group(g1, g, false);
        add_to_group(g2, g, false);
        object* t = append_new_object(CommandFixture::drawing, kClassText);
        add_point(t, 40, 2, kPointVertex);
        t->data()->set_text("Hi");
        t->data()->set_height(1);
    }

    std::string saved() { return native_drawing_text(CommandFixture::drawing, NativeView{}).value_or("(not saved)"); }

    // The answers of the reporter's own dialogs, forward but the one to cancel at.
    void script_reporter() {
        RecordingReporter& r = drv.reporter;
        r.list_answers.assign(16, 1);
        r.field_answers.assign(16, std::vector<std::string>{});
        r.yes_no_answers.assign(16, true);
        r.yes_no_cancel_answers.assign(16, YesNoCancel::yes);
        r.file_answers.assign(16, dir.path / "table.grd");
        if (!script.file.empty()) r.file_answers.front() = script.file;
        const int n = script.cancel_at;
        if (n < 0 || n >= 16) return;
        switch (script.cancel_kind) {
        case Ask::list: r.list_answers[static_cast<size_t>(n)] = 0; break;
        case Ask::fields: r.field_answers[static_cast<size_t>(n)] = std::nullopt; break;
        case Ask::yes_no: r.yes_no_answers[static_cast<size_t>(n)] = false; break;
        case Ask::yes_no_cancel: r.yes_no_cancel_answers[static_cast<size_t>(n)] = YesNoCancel::cancel; break;
        case Ask::file: r.file_answers[static_cast<size_t>(n)] = std::nullopt; break;
        default: break;
        }
    }
    // The reporter's dialogs of the run, counted into the script.
    void count_reporter_dialogs(std::size_t from) {
        const std::map<std::string, Ask> kinds = {{"list", Ask::list}, {"fields", Ask::fields}, {"file", Ask::file},
                                                  {"ask", Ask::yes_no}, {"ask3", Ask::yes_no_cancel}};
        for (std::size_t i = from; i < drv.reporter.events.size(); ++i)
            if (auto k = kinds.find(drv.reporter.events[i].kind); k != kinds.end()) ++script.seen[k->second];
    }

    void do_pick(const Pick& p) {
        for (XY at : p.at) {
            click(at.x, at.y);
            if (p.esc_each) drv.esc();
        }
        if (!p.esc_each) drv.esc();
        drv.move(p.at.front().x, p.at.front().y);
    }

    // Commits the first command: a rectangle, or a vertex moved.
    void first_command(bool vertex) {
        if (vertex) {
            start("movevertex");
            do_pick({{{2, 8}}});
            click(2, 8);
            click(2.5, 8.5);
        } else {
            start("rect");
            click(44, 20);
            click(48, 24);
        }
    }

    // The second command, its picks taken from `picks` in order, everything else forward,
    // but the script's cancel.
    Outcome run(const std::string& name, bool vertex_first, const std::vector<Pick>& picks, Script s) {
        Outcome out;
        first_command(vertex_first);
        EXPECT_EQ(current_command(drv.ctx), nullptr);
        EXPECT_NE(drv.ctx.undo_record, nullptr);
        const BackupType* first_record = drv.ctx.undo_record.get();
        out.before = saved();
        script = s;
        script.seen.clear();
        script.starvation = &starvation;
        script_reporter();
        const std::size_t events_from = drv.reporter.events.size();
        TFunction* second = drv.ctx.registry.find(upper_case(name));
        SelAllEvent on_done = second->OnDone;
        second->OnDone = [&out, on_done](TFunction& f, SelBackup& a, SelBackup& b, SelBackup& c, bool& e) {
            out.done = true;
            if (on_done) on_done(f, a, b, c, e);
        };
        start(name);
        for (int input = 0; input < 14 && current_command(drv.ctx); ++input) {
            if (drv.ctx.active_selection) {
                const int i = script.seen[Ask::pick];
                if (!script.take(Ask::pick)) {
                    drv.esc();
                    drv.move(46, 30);
                } else {
                    do_pick(static_cast<size_t>(i) < picks.size() ? picks[static_cast<size_t>(i)] : Pick{{{46, 30}}});
                }
                starvation.end();
                continue;
            }
            TFunction* f = current_command(drv.ctx);
            if (!step::is_waiting_point(f->step_state)) break;
            const double at = 44 + script.seen[Ask::point];
            if (!script.take(Ask::point)) {
                if (script.right_button) drv.right_at(at, 30);
                else drv.esc();
            } else {
                click(at, 30 + 0.5 * script.seen[Ask::point]);
            }
            starvation.end();
        }
        starvation.end();
        out.ended = current_command(drv.ctx) == nullptr;
        second->OnDone = on_done;
        count_reporter_dialogs(events_from);
        out.script = script;
        out.record_kept = drv.ctx.undo_record.get() == first_record;
        out.record_replaced = drv.ctx.undo_record && !out.record_kept;
        out.after = saved();
        if (out.ended && drv.ctx.undo_record) {
            undo_last_command(drv.ctx);
            out.undone = saved();
        }
        out.transcript = transcript();
        return out;
    }
};

// A fresh drawing for each run; `files` are written into its folder first.
Outcome run_once(const std::string& name, bool vertex_first, const std::vector<Pick>& picks, Script s = {},
                 const std::map<std::string, std::string>& files = {}) {
    CancelFixture f;
    for (const auto& [file, text] : files) std::ofstream(f.dir.path / file, std::ios::binary) << text;
    if (files.count("lib.kes")) set_symbol_library(f.state, f.dir.path / "lib.kes");
    if (!s.file.empty()) s.file = f.dir.path / s.file;
    return f.run(name, vertex_first, picks, s);
}

// The drawing as the fixture makes it, before either command.
std::string fresh_drawing() {
    CancelFixture f;
    return f.saved();
}

// The first line where two saved drawings differ, with its neighbours.
std::string difference(const std::string& a, const std::string& b) {
    std::vector<std::string> la, lb;
    for (const std::string* t : {&a, &b}) {
        std::vector<std::string>& out = t == &a ? la : lb;
        std::size_t from = 0;
        while (from <= t->size()) {
            std::size_t to = t->find('\n', from);
            if (to == std::string::npos) to = t->size();
            out.push_back(t->substr(from, to - from));
            from = to + 1;
        }
    }
    std::size_t i = 0;
    while (i < la.size() && i < lb.size() && la[i] == lb[i]) ++i;
    std::string out = "line " + std::to_string(i + 1) + ":\n";
    for (std::size_t j = i > 2 ? i - 2 : 0; j < i + 3; ++j)
        out += "  " + (j < la.size() ? la[j] : "(end)") + "  |  " + (j < lb.size() ? lb[j] : "(end)") + "\n";
    return out;
}

std::string shown(const Outcome& r) {
    std::string out;
    for (const std::string& l : r.transcript) out += l + "\n";
    return out;
}

// The picks that take the command furthest, found one pick after the other.
std::vector<Pick> best_picks(const TFunction& f) {
    std::vector<FuncSelEnum> kinds;
    for (std::int8_t code : step_table_for(f.Flow)) {
        if (code == step::kPickOne) kinds.push_back(f.SelOneType);
        else if (code == step::kPickTwo) kinds.push_back(f.SelTwoType);
        else if (code == step::kPickThree) kinds.push_back(f.SelThreeType);
    }
    std::vector<Pick> chosen;
    for (FuncSelEnum kind : kinds) {
        std::vector<Pick> options = candidates(kind);
        if (options.empty()) break;
        int best = -1;
        Pick best_pick = options.front();
        for (const Pick& p : options) {
            std::vector<Pick> trial = chosen;
            trial.push_back(p);
            Outcome r = run_once(f.Name, false, trial);
            int depth = r.script.total() + (r.record_replaced ? 1 : 0);
            if (depth > best) {
                best = depth;
                best_pick = p;
            }
        }
        chosen.push_back(best_pick);
    }
    return chosen;
}

bool has_pick_step(const TFunction& f) {
    for (std::int8_t code : step_table_for(f.Flow))
        if (step::is_pick(code)) return true;
    return false;
}

TEST(CancelKeepsUndo, EveryCommandWithAPickCancelledAtEveryLaterStep) {
    // Commands that make their own record the drawing's at the pick, so that a cancel has
    // nothing of theirs to take back: Erase, and the vertex, segment and plaid-point
    // deletions that save whole objects first; ActivePlaid makes its plaid pick's record
    // the drawing's. (Open, Merge, New and the library placements pick nothing.)
    const std::set<std::string> exceptions = {"Erase", "DelVertex", "DeleteSegment", "ErasePlaid", "ActivePlaid"};
    std::vector<std::string> names;
    {
        CancelFixture f;
        for (const TFunction* c : f.drv.ctx.registry.commands())
            if (has_bound_handlers(*c) && has_pick_step(*c) && !exceptions.count(c->Name)) names.push_back(c->Name);
        for (const std::string& e : exceptions) {
            const TFunction* c = f.drv.ctx.registry.find(upper_case(e));
            ASSERT_TRUE(c && has_pick_step(*c)) << e << " is no longer a command with a pick";
        }
    }
    ASSERT_GT(names.size(), 40u);
    // Steps whose cancel finishes the command, which then commits its work as done: Esc or
    // the right button at Arrange's destination ends the arrangement with the pieces where
    // they are; a No to "Close the object?" finishes the seam allowance open; a No to
    // "Pre-place pieces?" makes the copies without pre-placing them.
    const std::set<std::string> finishing = {
        "Arrange at point 2",
        "Arrange at point 2 by the right button",
        "SeamAllowance at yes/no 0",
        "CutRatio at yes/no 0",
    };
    std::set<std::string> finishing_seen;
    const std::string at_start = fresh_drawing();
    int cases = 0, starved = 0;
    for (const std::string& name : names) {
        CancelFixture probe_fixture;
        const TFunction& f = *probe_fixture.drv.ctx.registry.find(upper_case(name));
        const std::vector<Pick> picks = best_picks(f);
        for (bool vertex_first : {false, true}) {
            Outcome probe = run_once(name, vertex_first, picks);
            std::vector<Script> scripts;
            const std::set<Ask> reporters = {Ask::list, Ask::fields, Ask::file, Ask::yes_no, Ask::yes_no_cancel};
            for (auto [kind, count] : probe.script.seen) {
                for (int n = 0; n < count; ++n) {
                    Script at;
                    at.cancel_kind = kind;
                    at.cancel_at = n;
                    if (kind != Ask::pick || n > 0) scripts.push_back(at);
                    if (kind == Ask::point) {
                        scripts.push_back(at);
                        scripts.back().right_button = true;
                    }
                    if (!reporters.count(kind)) {
                        scripts.push_back(at);
                        scripts.back().starve = true;
                    }
                }
            }
            for (const Script& s : scripts) {
                Outcome r = run_once(name, vertex_first, picks, s);
                SCOPED_TRACE(::testing::Message() << name << " after " << (vertex_first ? "MoveVertex" : "Rect")
                                                << ", cancelled at " << ask_name(s.cancel_kind) << " " << s.cancel_at
                                                << (s.right_button ? " by the right button" : "")
                                                << (s.starve ? " for want of memory" : ""));
                const bool failed = std::any_of(r.transcript.begin(), r.transcript.end(), [](const std::string& l) {
                    return l == "Out of memory" || l == "error: Out of memory";
                });
                if (s.starve && !failed) continue;  // the step had what it needed already
                ++(s.starve ? starved : cases);
                EXPECT_TRUE(r.ended) << shown(r);
                if (r.record_replaced) {
                    // Only a step whose cancel finishes the command may replace the record.
                    const std::string step = name + " at " + ask_name(s.cancel_kind) + " " + std::to_string(s.cancel_at) +
                                             (s.right_button ? " by the right button" : "");
                    finishing_seen.insert(step);
                    EXPECT_TRUE(finishing.count(step)) << step << " replaced the undo record\n" << shown(r);
                    continue;
                }
                EXPECT_TRUE(r.record_kept) << "Undo was lost\n" << shown(r);
                EXPECT_TRUE(r.after == r.before) << difference(r.after, r.before) << shown(r);
                EXPECT_TRUE(r.undone == at_start) << "Undo took back the first command: " << difference(r.undone, at_start);
            }
        }
    }
    EXPECT_GT(cases, 60);
    EXPECT_GT(starved, 40);
    for (const std::string& step : finishing) EXPECT_TRUE(finishing_seen.count(step)) << step << " no longer finishes its command";
}

// The scripts that end a command at each of its asks, as the probe run met them: Esc or the
// right button at a point, No or Cancel in a box, Cancel in a dialog, no memory left.
std::vector<Script> endings_of(const Outcome& probe, Script base = {}) {
    std::vector<Script> scripts;
    const std::set<Ask> reporters = {Ask::list, Ask::fields, Ask::file, Ask::yes_no, Ask::yes_no_cancel};
    for (auto [kind, count] : probe.script.seen) {
        for (int n = 0; n < count; ++n) {
            Script at = base;
            at.cancel_kind = kind;
            at.cancel_at = n;
            scripts.push_back(at);
            if (kind == Ask::point) {
                scripts.push_back(at);
                scripts.back().right_button = true;
            }
            if (!reporters.count(kind)) {
                scripts.push_back(at);
                scripts.back().starve = true;
            }
        }
    }
    return scripts;
}

// Every command of the registry without a pick, ended at each of its asks, and the commands
// that read a file, ended by what the file holds: an ending that leaves the drawing as it
// was, short of the command's done step, leaves the Undo of the command before it.
TEST(CancelKeepsUndo, EveryEndingThatLeavesTheDrawingAsItWasKeepsUndo) {
    struct Route {
        std::string what;
        std::string command;
        std::map<std::string, std::string> files;
        Script script;
    };
    const std::string line = "newobject(\"POLY\"); addpoint(50, 50, \"LINE\"); addpoint(51, 50, \"OPEN\");\n";
    const std::string wrong = line + "addpoint(1, 2, \"CURVE\");\n";
    const std::string tables = line + "while (1) {\nr = read_table();\n}\n";
    const auto drawing_file = [](const std::string& body) { return "\ndouble r;\nmain()\n{\n" + body + "}\n"; };
    const auto library = [](const std::string& body) {
        std::string out = "\ndouble r;\nselection s;\nobject o;\n";
        for (const char* kind : {"loadobjectA", "loadgroupA"}) out += std::string(kind) + "()\n{\n" + body + "}\n";
        return out + "loadsymbolA()\n{\n" + body +
               "o = current_object;\ns = newselection(\"OBJECT\");\nselect(s, o);\nsymbol(s, \"A\", 0, 0);\n}\n";
    };
    const std::string dxf_line = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n";
    Script esc_at_first_point;
    esc_at_first_point.cancel_kind = Ask::point;
    esc_at_first_point.cancel_at = 0;
    std::vector<Route> routes;
    for (const char* command : {"Merge", "LoadObject", "LoadGroup", "LoadSymbol"}) {
        const bool merge = std::string_view(command) == "Merge";
        const auto files = [&](const std::string& body) {
            return std::map<std::string, std::string>{{merge ? "m.kes" : "lib.kes", merge ? drawing_file(body) : library(body)}};
        };
        Script base;
        if (merge) base.file = "m.kes";
        Script esc = esc_at_first_point;
        esc.file = base.file;
        routes.push_back({"a program that stops on an error", command, files(wrong), base});
        routes.push_back({"a loop of read_table stopped by Esc", command, files(tables), esc});
    }
    Script empty_radius, no_seqend;
    empty_radius.file = no_seqend.file = "cut.dxf";
    routes.push_back({"a DXF radius that is an empty line", "Merge",
                      {{"cut.dxf", dxf_line + "0\nCIRCLE\n10\n1\n20\n1\n40\n\n0\nENDSEC\n0\nEOF\n"}}, empty_radius});
    routes.push_back({"a DXF polyline cut short before its SEQEND", "Merge",
                      {{"cut.dxf", dxf_line + "0\nPOLYLINE\n0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n10\n2\n20\n2\n"}},
                      no_seqend});
    {
        CancelFixture f;
        for (const TFunction* c : f.drv.ctx.registry.commands())
            if (has_bound_handlers(*c) && !has_pick_step(*c)) routes.push_back({"its asks", c->Name, {}, {}});
    }
    const std::string at_start = fresh_drawing();
    int kept = 0;
    std::set<std::string> rolled_back;
    for (const Route& route : routes) {
        std::vector<Script> scripts{route.script};
        // Its asks: each ended in turn, and all answered (a refusal of the answers ends it too).
        if (route.what == "its asks") {
            scripts = endings_of(run_once(route.command, false, {}));
            scripts.push_back(Script{});
        }
        for (const Script& s : scripts) {
            Outcome r = run_once(route.command, false, {}, s, route.files);
            SCOPED_TRACE(::testing::Message() << route.command << ", " << route.what << ", ended at " << ask_name(s.cancel_kind)
                                              << " " << s.cancel_at << (s.right_button ? " by the right button" : "")
                                              << (s.starve ? " for want of memory" : ""));
            if (!r.ended || r.done || r.after != r.before) continue;
            ++kept;
            if (!route.files.empty()) rolled_back.insert(route.command + ": " + route.what);
            EXPECT_TRUE(r.record_kept) << "Undo was lost\n" << shown(r);
            EXPECT_TRUE(r.undone == at_start) << "Undo took back the first command: " << difference(r.undone, at_start);
        }
    }
    // Every received program's ending left the drawing as it was, and was checked.
    for (const Route& route : routes) {
        if (route.files.empty()) continue;
        EXPECT_TRUE(rolled_back.count(route.command + ": " + route.what)) << route.command << ", " << route.what;
    }
    EXPECT_GT(kept, 60);
}

}  // namespace
}  // namespace kes
