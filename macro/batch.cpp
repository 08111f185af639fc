#include "macro/batch.h"

#include "platform/text_file.h"
#include "shell/engine.h"

namespace kes {

BatchSession::BatchSession(Reporter& r)
    : reporter(r),
      state(r),
      drawing(state),
      shell(r),
      hooks(shell, drawing),
      world(drawing, &shell),
      table(drawing_builtin_table()),
      host_(*this) {
    shell.set_hooks(hooks);
}

// The run goes before the world it refers to.
BatchSession::~BatchSession() { run_.reset(); }

void BatchSession::Host::macro_started() {
    session.drawing.modified = true;
    session.shell.modified = true;
    discard_undo_record(session.shell);
}

int BatchSession::run_text(std::string bytes, std::string_view entry, long long max_slices) {
    run_.reset();
    run_ = std::make_unique<MacroClass>(reporter, &host_, &table);
    run_->limits() = limits;
    if (!run_->begin_text(std::move(bytes), entry)) return 0;
    int r = -1;
    for (long long i = 0; i < max_slices && r == -1; ++i) {
        r = run_->run_slice();
        // Nobody is there to pick: a set that waits for the user ends with what it holds.
        if (r == -1 && shell.active_selection) shell.active_selection->end_selection();
    }
    return r;
}

int BatchSession::run_file(const std::filesystem::path& file, std::string_view entry) {
    std::optional<std::string> bytes = read_file(file);
    if (!bytes) {
        reporter.show_prompt("Error - File not found");
        return 0;
    }
    return run_text(std::move(*bytes), entry);
}

int BatchSession::open_native(const std::filesystem::path& file) {
    std::optional<std::string> bytes = read_file(file);
    if (!bytes) {
        reporter.show_prompt("Error - File not found");
        return 0;
    }
    run_.reset();
    world.clear_drawing();
    state.global.file_name = file.string();
    int r = run_text(std::move(*bytes), "main");
    drawing.modified = false;
    shell.modified = false;
    world.drawing_renamed();
    return r;
}

}  // namespace kes
