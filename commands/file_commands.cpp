#include "commands/file_commands.h"

#include <utility>

#include "files/dxf_reader.h"

#include "commands/library_commands.h"

#include "macro/builtins.h"
#include "macro/run_rollback.h"
#include "macro/run_stack.h"
#include "macro/world.h"
#include "model/symbols.h"
#include "platform/paths.h"
#include "shell/command_modules.h"
#include "shell/engine.h"
#include "shell/startup_paths.h"

namespace kes {

namespace fs = std::filesystem;

namespace {

// A command's macro run together with the host it reports to.
class CommandRun : public MacroRun, public MacroHost, public MacroCommandHost {
public:
    CommandRun(FileCommands& owner, CommandEnv& env, FileCommandServices& services, TFunction& f, bool keeps_undo)
        : keeps_undo(keeps_undo),
          stack(owner.session(),
                [this](GlobalScope* shared) {
                    return std::make_unique<MacroClass>(env_.reporter(), this, &services_.builtins(), shared);
                }),
          owner_(owner),
          env_(env),
          services_(services),
          f_(f) {
        run = std::make_unique<MacroClass>(env.reporter(), this, &services.builtins(), owner.session().shared_globals.lock().get());
        stack.reset(run.get());
    }
    ~CommandRun() override {
        stack.reset(nullptr);
        run.reset();
    }

    void set_macro_running(bool on) override { f_.macro_running = on ? 1 : 0; }
    void macro_started() override {
        services_.document().set_modified(true);
        // A run that is taken back when it stops (a Merge, a library placement) leaves the
        // Undo of the command before it until it commits.
        if (!keeps_undo) discard_undo_record(env_.shell);
    }
    MacroWorld* world() override { return services_.macro_world(); }
    ShellContext* shell() override { return &env_.shell; }
    TFunction* command() override { return &f_; }
    MacroSession& session() override { return owner_.session(); }
    // run_command("Macro") from a run of the Macro command: the file runs on top of it.
    bool start_inside(MacroClass& m, TFunction& target) override {
        return &target == &f_ && upper_case(f_.Name) == "MACRO" && owner_.run_inside(stack, m);
    }

    const bool keeps_undo;
    std::unique_ptr<MacroClass> run;
    // `run` and the runs inside it.
    MacroRunStack stack;
    // The drawing's own program of an Open, named after its file until it has run to its end.
    bool opening = false;

private:
    FileCommands& owner_;
    CommandEnv& env_;
    FileCommandServices& services_;
    TFunction& f_;
};

bool is_open_command(const TFunction& f) { return upper_case(f.Name) == "OPEN"; }

CommandRun* command_run(TFunction& f) {
    return f.macro_runs.empty() ? nullptr : dynamic_cast<CommandRun*>(f.macro_runs.front().get());
}

}  // namespace

FileCommands::FileCommands(CommandEnv& env, FileCommandServices& services) : env_(env), services_(services) {}

FileCommands::~FileCommands() { end_merge_guard(); }

MacroClass* FileCommands::head_run(TFunction& f) {
    CommandRun* r = command_run(f);
    return r ? r->stack.top() : nullptr;
}

MacroClass& FileCommands::new_run(TFunction& f, bool keeps_undo) {
    // One fresh run per start; the old one goes first, so its end does not clear the
    // flag the new one sets.
    f.macro_runs.clear();
    auto r = std::make_unique<CommandRun>(*this, env_, services_, f, keeps_undo);
    MacroClass& m = *r->run;
    f.macro_runs.push_back(std::move(r));
    return m;
}

int FileCommands::slice(TFunction& f, MacroClass& run) {
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{in_slice_};
    in_slice_ = true;
    int r = run.run_slice();
    CommandRun* c = command_run(f);
    if (c && c->stack.top() == &run) {
        const unsigned changes = c->stack.changes();
        r = c->stack.after_slice(r);
        // A run that went (or could not start) took the command's macro flag with it: the
        // caller waits in run_macro or run_command, which idle time drives on.
        if (c->stack.changes() != changes) f.macro_running = 1;
    }
    // A run whose command has failed (a question nobody answered, an error shown) stops
    // there: a Merge or a library placement then takes back what it made.
    if (f.failed) return -2;
    if (r == 1 && c) {
        if (c->run.get() == &run) c->opening = false;
        // A run_macro that failed let its caller go on; the command fails at the end.
        if (c->stack.nested_failed()) return -2;
    }
    return r;
}

void FileCommands::clean_up(TFunction& f) {
    // A drawing whose program stopped short (Esc, an error, the memory budget) keeps what
    // was read so far, but never under its file's name: a Save would write the part over
    // the whole.
    if (CommandRun* c = command_run(f); c && c->opening) {
        DrawingDocument& doc = services_.document();
        drawing_file_name(doc) = std::string(kNoNameFile);
        doc.set_window_title();
        doc.set_modified(false);
        env_.reporter().refuse("Warning: file only partially loaded.");
    }
    // What follows the error's report pushes it up: the reason goes last again, so the
    // three lines still show why the run stopped.
    if (MacroClass* run = head_run(f); run && run->failed() && !run->error_text().empty())
        env_.reporter().show_prompt(run->error_text());
    else if (!merge_.reason.empty())
        env_.reporter().show_prompt(merge_.reason);
    merge_.reason.clear();
    f.macro_runs.clear();
}

void FileCommands::begin_merge_guard(bool modified) {
    end_merge_guard();
    MacroWorld* world = services_.macro_world();
    if (!world) return;
    merge_.rollback = std::make_unique<RunRollback>(*world, env_.shell.object_serials);
    merge_.rollback->protect_existing();
    merge_.world = world;
    merge_.modified = modified;
    world->rollback = merge_.rollback.get();
}

void FileCommands::end_merge_guard() {
    if (merge_.world && merge_.world->rollback == merge_.rollback.get()) merge_.world->rollback = nullptr;
    merge_.rollback.reset();
    merge_.world = nullptr;
}

void drop_run_records(ShellContext& shell, TFunction& f, SelBackup& one, SelBackup& two, SelBackup& three) {
    f.macro_runs.clear();
    for (SelBackup* sb : {&one, &two, &three}) {
        sb->backup.reset();
        if (sb->selection) {
            if (shell.active_selection == sb->selection.get()) shell.active_selection = nullptr;
            sb->selection->clear(false);
            sb->selection.reset();
        }
        sb->handled = true;
    }
}

// A merge that does not run to its end (an error, Esc, the memory budget, a refused
// built-in) leaves the drawing and its modified flag as they were before it.
void FileCommands::merge_failed(TFunction& f, SelBackup& one, SelBackup& two, SelBackup& three) {
    if (!merge_.rollback) return;
    // Stopped from outside (Esc, the close button), every setting that differs from what the
    // run left is the user's; a run that failed in a call may have left that call's writes.
    MacroClass* m = head_run(f);
    if (!m || !m->failed()) merge_.rollback->take_outside_changes();
    // The records go now; the reason is shown again when the command ends, as after Open.
    if (m && m->failed()) merge_.reason = m->error_text();
    drop_run_records(env_.shell, f, one, two, three);
    merge_.rollback->restore();
    services_.document().set_modified(merge_.modified);
    end_merge_guard();
}

// The save a command asked for before it clears the drawing was cancelled or failed: the
// command stops, and a failed save's reason stays the last line.
static void save_stopped(TFunction& f, bool& error, bool save_failed) {
    error = true;
    if (save_failed) f.quiet = true;
}

void FileCommands::NewStart(TFunction& f, bool& error) {
    DrawingDocument& doc = services_.document();
    Reporter& r = env_.reporter();
    r.cursor_busy();
    bool save_failed = false;
    if (!start_new_drawing(doc, &save_failed)) {
        r.cursor_normal();
        save_stopped(f, error, save_failed);
        return;
    }
    delete_all_objects(env_.drawing);
    discard_undo_record(env_.shell);
    delete_all_symbols(env_.drawing);
    reset_layers(env_.state);
    doc.unload_all_fonts();
    drawing_file_name(doc) = std::string(kNoNameFile);
    doc.set_window_title();
    doc.set_modified(true);
    r.request_repaint();
    r.cursor_normal();
}

void FileCommands::OpenStart(TFunction& f, bool& error) {
    DrawingDocument& doc = services_.document();
    Reporter& r = env_.reporter();
    const bool open = is_open_command(f);
    // A macro queues the file to open: the save asked first must not take that name and
    // write the drawing over the file it is about to read.
    auto name_for_the_save = [this] {
        const CommandInputQueue& queue = env_.shell.input_queue;
        // Something must be left for Open's own dialog once the save has taken its name.
        const PassToFuncType* next = queue.second();
        if (queue.empty() || (next && (next->kind == PassToFuncType::kText || next->kind == PassToFuncType::kAsk)))
            return true;
        env_.reporter().refuse("No file name queued for saving the drawing before Open", Shown::error);
        return false;
    };
    bool save_failed = false;
    if (open && doc.modified() && save_if_changed(doc, true, name_for_the_save, &save_failed) == -1) {
        save_stopped(f, error, save_failed);
        return;
    }
    r.show_prompt(open ? "File to open: " : "File to merge: ");
    fs::path& folder = env_.state.global.drawing_folder;
    change_to_path_dir(folder);
    fs::path chosen;
    if (!choose_file_name(r, chosen, kOpenFilter, folder, true, kDrawingExtension)) {
        error = true;
        return;
    }
    const std::string name = chosen.string();
    const std::string old_name = drawing_file_name(doc);
    const bool old_modified = doc.modified();
    r.cursor_busy();
    if (open) {
        delete_all_objects(env_.drawing);
        delete_all_symbols(env_.drawing);
        reset_layers(env_.state);
        drawing_file_name(doc) = name;
        discard_undo_record(env_.shell);
    }
    // A merge drops the Undo only when it commits (its done step): one that stops is taken
    // back, and the drawing is the one the Undo was made for.

    // A failed open leaves an unnamed drawing; a failed merge leaves the drawing as it was.
    auto failed = [&] {
        if (open) {
            drawing_file_name(doc) = std::string(kNoNameFile);
            doc.set_window_title();
            doc.set_modified(false);
        } else {
            drawing_file_name(doc) = old_name;
            doc.set_modified(old_modified);
        }
        r.cursor_normal();
        error = true;
    };

    if (extension_is(name, ".dxf")) {
        // A merge keeps what the drawing held, through every pass of the reader. An open of
        // a file that broke off keeps what was read before the break, as the reader has
        // told; a merge of one leaves the drawing as it was.
        bool partial = false;
        // The file's questions are not the user's.
        struct ForReceived {
            Reporter& r;
            bool was;
            ~ForReceived() { r.for_received = was; }
        } asking{r, std::exchange(r.for_received, true)};
        if (!read_dxf_drawing(env_.drawing, chosen, kDxfMaxPoints, &partial, open ? DxfCut::keep : DxfCut::take_back) &&
            !partial) {
            failed();
            return;
        }
        if (open) {
            doc.set_modified(false);
            doc.set_window_title();
        } else {
            doc.set_modified(true);
        }
        r.cursor_normal();
        f.step_index = 3;
        return;
    }
    if (extension_is(name, ".mac") || extension_is(name, ".kes") || extension_is(name, ".bak")) {
        MacroClass& m = new_run(f, !open);
        m.set_origin(open ? RunOrigin::open : RunOrigin::merge);
        if (!open) begin_merge_guard(old_modified);
        if (!m.begin(chosen, "main")) {
            failed();
            return;
        }
        if (open) {
            command_run(f)->opening = true;
            // Saving must never write over the macro file itself.
            if (extension_is(name, ".mac")) drawing_file_name(doc) = name + ".kes";
            doc.set_window_title();
            doc.set_modified(false);
        } else {
            // Only a merge that runs to its end changes the drawing.
            doc.set_modified(old_modified);
        }
        return;
    }
    r.refuse("Unknown file type: " + name);
    failed();
}

void FileCommands::SaveStart(TFunction& f, bool& error) {
    DrawingDocument& doc = services_.document();
    const std::string& name = drawing_file_name(doc);
    // An unnamed drawing, or one named after an exchange file, is saved under a name the
    // user picks; a cancelled dialog cancels Save, since nothing was saved.
    if (iequals(name, kNoNameFile) || !is_native_name(name)) {
        SaveAsStart(f, error);
        return;
    }
    if (!save_current_drawing(doc)) {
        env_.reporter().show_prompt("The drawing was not saved.");
        error = true;
    }
}

void FileCommands::SaveAsStart(TFunction&, bool& error) {
    DrawingDocument& doc = services_.document();
    fs::path& folder = env_.state.global.drawing_folder;
    change_to_path_dir(folder);
    fs::path chosen;
    if (!choose_file_name(env_.reporter(), chosen, kSaveAsFilter, folder, false, kDrawingExtension)) {
        error = true;
        return;
    }
    drawing_file_name(doc) = chosen.string();
    if (!save_drawing_file(doc)) error = true;
}

void FileCommands::MacroStart(TFunction& f, bool& error) {
    fs::path chosen;
    if (!choose_file_name(env_.reporter(), chosen, kMacroFilter, env_.state.global.drawing_folder, true, "mac")) {
        error = true;
        return;
    }
    if (services_.runs_macros()) {
        // The macro runs once the command has ended: a "Done" now would stand before its work.
        if (services_.hand_over_macro(chosen)) {
            f.step_index = 3;
            f.quiet = true;
        } else {
            error = true;
        }
        return;
    }
    MacroClass& m = new_run(f);
    m.set_origin(RunOrigin::macro_command);
    if (!m.begin(chosen, "main")) error = true;
}

bool FileCommands::run_inside(MacroRunStack& stack, MacroClass& m) {
    fs::path chosen;
    // A choice cancelled runs nothing: the caller goes on.
    if (!choose_file_name(env_.reporter(), chosen, kMacroFilter, env_.state.global.drawing_folder, true, "mac"))
        return true;
    // Refused, the run that asked stops as one whose command failed does.
    // Not loaded, the reason is shown and the caller goes on, as after any failed nested run.
    if (stack.hand_over(chosen, m.limits().max_macro_runs) == MacroRunStack::HandOver::too_deep) {
        env_.reporter().refuse("Too many macros running inside one another: " + chosen.string(), Shown::error);
        stack.refuse_top();
    }
    return true;
}

void FileCommands::QuitStart(TFunction&, bool&) { services_.request_close(); }

void FileCommands::MacroMovingTwo(TFunction& f, double&, double&, bool& error) {
    if (in_slice_) return;
    MacroClass* m = head_run(f);
    if (!m) {
        error = true;
        return;
    }
    int r = slice(f, *m);
    if (r == -1) return;
    if (r == -2) {
        error = true;
        return;
    }
    if (f.step_state == step::kPointOne) f.step_index = 2;
    if (r == 1) f.step_state = step::kDone;
}

void FileCommands::MacroInputOne(TFunction& f, double& x, double& y, bool& error) {
    MacroClass* m = head_run(f);
    if (!m) {
        error = true;
        return;
    }
    if (in_slice_) {
        f.step_index = 1;
        return;
    }
    m->result_x = x;
    m->result_y = y;
    int r = slice(f, *m);
    if (r == -2) {
        error = true;
        return;
    }
    f.step_index = r == 1 ? 3 : 1;
}

void FileCommands::MacroInputTwo(TFunction& f, double&, double&, bool& error) {
    MacroClass* m = head_run(f);
    if (!m) {
        error = true;
        return;
    }
    if (in_slice_) {
        f.step_index = 1;
        return;
    }
    m->second_input = true;
    int r = slice(f, *m);
    m->second_input = false;
    if (r == -2) {
        error = true;
        return;
    }
    f.step_index = r == 1 ? 3 : 1;
}

void FileCommands::install(CommandModule& general) {
    auto bind_start = [&](const char* name, void (FileCommands::*h)(TFunction&, bool&)) {
        if (TFunction* f = general.find(name)) f->OnStart = [this, h](TFunction& c, bool& e) { (this->*h)(c, e); };
    };
    bind_start("New", &FileCommands::NewStart);
    bind_start("Open", &FileCommands::OpenStart);
    bind_start("Merge", &FileCommands::OpenStart);
    bind_start("Save", &FileCommands::SaveStart);
    bind_start("SaveAs", &FileCommands::SaveAsStart);
    bind_start("Macro", &FileCommands::MacroStart);
    bind_start("Quit", &FileCommands::QuitStart);
    for (const char* name : {"Open", "Merge", "Macro"}) {
        TFunction* f = general.find(name);
        if (!f) continue;
        f->OnMovingTwo = [this](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            MacroMovingTwo(c, x, y, e);
        };
        f->OnInputOne = [this](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            MacroInputOne(c, x, y, e);
        };
        f->OnInputTwo = [this](TFunction& c, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool& e) {
            MacroInputTwo(c, x, y, e);
        };
        // The run ends with its command: its selections and detached points go with it.
        f->OnCleanUp = [this](TFunction& c, bool&) {
            clean_up(c);
            if (upper_case(c.Name) == "MERGE") end_merge_guard();
        };
    }
    if (TFunction* merge = general.find("Merge")) {
        merge->OnError = [this](TFunction& c, SelBackup& one, SelBackup& two, SelBackup& three, bool&) {
            merge_failed(c, one, two, three);
        };
        merge->OnDone = [this](TFunction&, SelBackup&, SelBackup&, SelBackup&, bool&) {
            services_.document().set_modified(true);
            discard_undo_record(env_.shell);
        };
    }
}

void FileCommands::install(CommandModules& modules) {
    install(modules.general());
    bind_library_commands(env_, *this, modules.draft());
}

}  // namespace kes
