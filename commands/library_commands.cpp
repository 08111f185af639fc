#include "commands/library_commands.h"

#include <cctype>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>

#include "commands/file_commands.h"
#include "macro/run.h"
#include "macro/run_rollback.h"
#include "macro/world.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/symbols.h"
#include "platform/paths.h"
#include "shell/dialogs.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/object_transforms.h"

namespace kes {

namespace {

enum class LibraryKind { symbol, object, group };

struct KindTexts {
    const char* key;
    const char* call;
    const char* list;
    const char* none;
    const char* names;  // the built-in whose text argument names the item
};

KindTexts texts(LibraryKind k) {
    switch (k) {
    case LibraryKind::symbol:
        return {"loadsymbol", "LoadSymbol", "Symbol Library", "There aren't any Symbols in this library", "symbol"};
    case LibraryKind::object:
        return {"loadobject", "LoadObject", "Object Library", "There aren't any named Objects in this library", "name_object"};
    case LibraryKind::group:
        return {"loadgroup", "LoadGroup", "Group Library", "There aren't any named Groups in this library", "name_group"};
    }
    return {"", "", "", "", ""};
}

bool starts_with_key(std::string_view name, std::string_view key) {
    if (name.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(key[i])))
            return false;
    return true;
}

// What a library placement keeps between its steps.
struct Placement {
    LibraryKind kind = LibraryKind::object;
    // What the run changed, to be given back when the command fails; it also knows the
    // objects there were before the run, so what the run adds is what is placed.
    std::unique_ptr<RunRollback> rollback;
    MacroWorld* world = nullptr;
    std::unique_ptr<BackupType> record;
    XY corner{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    bool placing = false;
};

class LibraryCommand {
public:
    LibraryCommand(CommandEnv& env, FileCommands& files, LibraryKind kind) : env_(env), files_(files) {
        p_.kind = kind;
    }

    void start(TFunction& f, bool& error) {
        MacroClass& run = files_.begin_run(f);
        run.set_origin(RunOrigin::library);
        const bool places = p_.kind != LibraryKind::symbol;
        p_.record.reset();
        p_.placing = false;
        p_.corner = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        drop_rollback();
        p_.world = run.host().world();
        if (p_.world) {
            // A library is a received file: its function only adds, as a merged drawing does.
            p_.rollback = std::make_unique<RunRollback>(*p_.world, env_.shell.object_serials);
            p_.rollback->protect_existing();
            p_.world->rollback = p_.rollback.get();
        }

        Reporter& r = env_.reporter();
        const std::string library = get_symbol_library(env_.state);
        if (library.empty()) {
            r.refuse("No library has been chosen.", Shown::message);
            error = true;
            return;
        }
        print_prompt(r, "Library=%s", library.c_str());
        const KindTexts t = texts(p_.kind);
        auto listed = macro_list_function_texts(r, library, "", &run.builtins());
        std::vector<LibraryEntry> entries;
        if (listed) entries = library_entries(*listed, t.key, t.call, places, t.names);
        if (entries.empty()) {
            r.refuse(t.none, Shown::message);
            error = true;
            return;
        }
        list_dialog_open(env_.shell, t.list);
        for (const LibraryEntry& e : entries) list_dialog_add(env_.shell, e.shown);
        int chosen = list_dialog_choose(env_.shell);
        if (chosen < 1 || chosen > static_cast<int>(entries.size())) {
            error = true;
            return;
        }
        // A run that cannot start would leave the command waiting for nothing.
        if (!run.begin(library, entries[static_cast<std::size_t>(chosen - 1)].call)) error = true;
    }

    void moving_two(TFunction& f, double& x, double& y, bool& error) {
        if (p_.placing) {
            follow(x, y);
            return;
        }
        files_.MacroMovingTwo(f, x, y, error);
        if (error || p_.kind == LibraryKind::symbol || f.step_state != step::kDone) return;
        // The run has built its objects: placing them is point three.
        f.step_state = step::kPointThree;
        begin_placement(f, x, y, error);
    }

    void input_one(TFunction& f, double& x, double& y, bool& error) {
        files_.MacroInputOne(f, x, y, error);
        after_input(f, x, y, error);
    }

    void input_two(TFunction& f, double& x, double& y, bool& error) {
        if (p_.placing) {
            input_three(f, x, y);
            return;
        }
        files_.MacroInputTwo(f, x, y, error);
        after_input(f, x, y, error);
    }

    void input_three(TFunction& f, double x, double y) {
        place(x, y, false);
        f.step_index = 3;
    }

    void follow(double x, double y) { place(x, y, true); }

    // A run that stopped (a macro error, Esc, the memory budget) or Esc while placing:
    // the drawing goes back to what it was before the run.
    void error(TFunction& f, SelBackup& one, SelBackup& two, SelBackup& three) {
        // Stopped from outside (Esc, also while placing), what differs from what the run left
        // is the user's, as between slices.
        if (MacroClass* m = FileCommands::head_run(f); p_.rollback && (!m || !m->failed()))
            p_.rollback->take_outside_changes();
        // What the run put into the command's records is given back below.
        drop_run_records(env_.shell, f, one, two, three);
        p_.record.reset();
        p_.placing = false;
        if (p_.rollback) p_.rollback->restore();
        drop_rollback();
    }

    void clean_up(TFunction& f) {
        if (p_.record) {
            // The placement is not undoable: no record remains after it.
            make_current(env_.shell, std::move(p_.record));
            discard_undo_record(env_.shell);
        }
        p_.placing = false;
        f.macro_runs.clear();
        drop_rollback();
    }

private:
    void drop_rollback() {
        if (p_.world && p_.world->rollback == p_.rollback.get()) p_.world->rollback = nullptr;
        p_.rollback.reset();
        p_.world = nullptr;
    }

    bool made_by_run(object* o) const { return p_.rollback && !p_.rollback->existed(o); }

    // A click that ended the run also starts the placement; point two then places.
    void after_input(TFunction& f, double& x, double& y, bool& error) {
        if (error || p_.kind == LibraryKind::symbol || f.step_index != 3) return;
        f.step_index = 0;
        begin_placement(f, x, y, error);
    }

    // LoadObjectInputFour.
    void begin_placement(TFunction& f, double x, double y, bool& error) {
        f.macro_running = 0;
        ShellContext& ctx = env_.shell;
        std::unique_ptr<SelectType> sel = ctx.hooks().make_selection(fSelectObj, f.Option);
        if (!sel) {
            error = true;
            return;
        }
        std::vector<object*> made;
        for (object* o = env_.drawing.first_object; o; o = o->next())
            if (made_by_run(o)) made.push_back(o);
        for (object* o : made) sel->add(o, nullptr, false, -2, {});
        p_.record = sel->make_backup(true);
        if (!p_.record) {
            error = true;
            return;
        }
        SelBackup& one = f.SelOne;
        if (one.selection && ctx.active_selection == one.selection.get()) ctx.active_selection = nullptr;
        one.selection = std::move(sel);
        one.backup.reset();
        constexpr double kBig = std::numeric_limits<double>::max();
        p_.corner = {kBig, kBig};
        for (object* o : made) {
            if (o->kind() == kKindInsert && o->first_point()) {
                p_.corner.x = std::min(p_.corner.x, o->first_point()->x());
                p_.corner.y = std::min(p_.corner.y, o->first_point()->y());
                continue;
            }
            Extents e;
            if (object_extents(o, e)) {
                p_.corner.x = std::min(p_.corner.x, e.min_x);
                p_.corner.y = std::min(p_.corner.y, e.min_y);
            }
        }
        // Nothing measurable was built: it stays where the library put it.
        if (p_.corner.x == kBig) p_.corner = {x, y};
        p_.placing = true;
        shift_all(x, y);
        for (object* o : made) env_.screen.xor_object(*o);
        env_.reporter().show_prompt("Input point:");
    }

    void shift_all(double x, double y) {
        if (!p_.record) return;
        object *saved = nullptr, *live = nullptr;
        int index = 0;
        while (p_.record->next_object_item(saved, live, index, 2))
            if (live && saved) translate_copy(live, saved, x - p_.corner.x, y - p_.corner.y);
    }

    void place(double x, double y, bool xor_draw) {
        if (!p_.record) return;
        object *saved = nullptr, *live = nullptr;
        int index = 0;
        while (p_.record->next_object_item(saved, live, index, 2)) {
            if (!live || !saved) continue;
            if (xor_draw) env_.screen.xor_object(*live);
            translate_copy(live, saved, x - p_.corner.x, y - p_.corner.y);
            if (xor_draw) env_.screen.xor_object(*live);
        }
    }

    CommandEnv& env_;
    FileCommands& files_;
    Placement p_;
};

}  // namespace

std::vector<LibraryEntry> library_entries(const std::vector<std::string>& names_last_first, std::string_view key,
                                          std::string_view call_prefix, bool hide_digits) {
    std::vector<LibraryEntry> out;
    for (const std::string& name : names_last_first) {
        if (!starts_with_key(name, key)) continue;
        std::string rest = name.substr(key.size());
        std::string shown = rest;
        if (hide_digits) {
            std::size_t i = 0;
            while (i < shown.size() && std::isdigit(static_cast<unsigned char>(shown[i]))) ++i;
            shown.erase(0, i);
        }
        out.push_back({std::string(call_prefix) + rest, shown});
    }
    return out;
}

namespace {

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// The text argument of the last call of `call` in a function's text (outside string
// literals), as the lexer reads a literal; nullopt when there is none.
std::optional<std::string> last_named_call(std::string_view text, std::string_view call) {
    std::optional<std::string> found;
    auto literal_at = [&text](std::size_t& i) {
        std::string out;
        for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            out.push_back(text[i]);
        }
        if (i < text.size()) ++i;
        return out;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '"') {
            literal_at(i);
            continue;
        }
        if (!name_char(text[i])) {
            ++i;
            continue;
        }
        const std::size_t b = i;
        while (i < text.size() && name_char(text[i])) ++i;
        if (!iequals(text.substr(b, i - b), call)) continue;
        std::size_t p = text.find_first_not_of(" \t\r\n", i);
        if (p == std::string_view::npos || text[p] != '(') continue;
        // The name is the first literal among the arguments.
        for (++p; p < text.size() && text[p] != '"' && text[p] != ')' && text[p] != ';'; ++p) {}
        if (p < text.size() && text[p] == '"') found = literal_at(p);
        i = p;
    }
    return found;
}

}  // namespace

std::vector<LibraryEntry> library_entries(const std::vector<ListedFunction>& functions_last_first,
                                          std::string_view key, std::string_view call_prefix, bool hide_digits,
                                          std::string_view naming_call) {
    std::vector<LibraryEntry> out;
    std::unordered_set<std::string> shown;
    for (const ListedFunction& f : functions_last_first) {
        std::vector<LibraryEntry> one = library_entries({f.name}, key, call_prefix, hide_digits);
        if (one.empty()) continue;
        // The name the definition holds; a function that names nothing (a hand-written
        // library) shows the rest of its function name.
        if (std::optional<std::string> name = last_named_call(f.text, naming_call); name && !name->empty())
            one[0].shown = *name;
        // Items that would show alike are told apart as the writer tells its names apart.
        int next = 2;
        one[0].shown = free_suffixed_name(one[0].shown, next, [&](const std::string& n) { return shown.count(to_upper(n)) > 0; });
        shown.insert(to_upper(one[0].shown));
        out.push_back(std::move(one[0]));
    }
    return out;
}

void bind_library_commands(CommandEnv& env, FileCommands& files, CommandModule& module) {
    const std::pair<const char*, LibraryKind> kinds[] = {
        {"LoadSymbol", LibraryKind::symbol}, {"LoadObject", LibraryKind::object}, {"LoadGroup", LibraryKind::group}};
    for (const auto& [name, kind] : kinds) {
        TFunction* f = module.find(name);
        if (!f) continue;
        auto c = std::make_shared<LibraryCommand>(env, files, kind);
        f->OnStart = [c](TFunction& t, bool& e) { c->start(t, e); };
        f->OnMovingTwo = [c](TFunction& t, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            c->moving_two(t, x, y, e);
        };
        f->OnInputOne = [c](TFunction& t, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            c->input_one(t, x, y, e);
        };
        f->OnInputTwo = [c](TFunction& t, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            c->input_two(t, x, y, e);
        };
        f->OnCleanUp = [c](TFunction& t, bool&) { c->clean_up(t); };
        // Only a run that commits drops the Undo of the command before it.
        f->OnDone = [e = &env](TFunction&, SelBackup&, SelBackup&, SelBackup&, bool&) { discard_undo_record(e->shell); };
        f->OnError = [c](TFunction& t, SelBackup& one, SelBackup& two, SelBackup& three, bool&) {
            c->error(t, one, two, three);
        };
        if (kind == LibraryKind::symbol) continue;
        f->OnMovingThree = [c](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            c->follow(x, y);
        };
        f->OnInputThree = [c](TFunction& t, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
            c->input_three(t, x, y);
        };
    }
}

}  // namespace kes
