// kes-batch: opens, runs and saves drawings without a window, printing every prompt line
// and message box as the user would see them.
//
//   kes-batch [--yes | --no]... [--click X,Y]... [--points FILE]... [--open FILE]
//             [--run FILE[:FUNCTION]] [--save FILE] [--timeout SECONDS]
//             [--memory-limit BYTES[K|M|G]] ...
//
// The steps run in the order given, on one drawing; --timeout and --memory-limit hold for
// the whole session wherever they stand. --yes and --no queue the answers to
// the yes/no questions that follow (default yes). --click and --points queue the points
// that prompt_point takes, in order, as if clicked; --points reads one "x,y" a line.
// --open reads a native drawing, or a DXF file by its extension. --save saves as the
// program's Save As does (by extension, with a backup). --timeout
// bounds the whole session's runs and reads, --memory-limit the memory of everything the
// session makes (macro values, the drawing, what a reader holds; unless given, half the
// memory the process may have: the machine's, its address-space, data or cgroup limit);
// SIGINT and SIGTERM stop a run or a read as the time limit does. The exit
// status is 0 when every step succeeded.
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "files/dxf_reader.h"
#include "files/saving.h"
#include "macro/batch.h"
#include "wiring/batch_commands.h"
#include "platform/memory_budget.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "shell/startup_paths.h"

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_signal(int sig) { g_signal = sig; }

// Prints as it goes and keeps nothing, so a run that prompts forever stays small.
class PrintingReporter : public kes::BatchReporter {
private:
    void say(const char* kind, std::string_view t) override {
        std::printf("%s: %.*s\n", kind, static_cast<int>(t.size()), t.data());
    }
};

int usage() {
    std::fprintf(stderr,
                 "usage: kes-batch [--yes|--no]... [--click X,Y]... [--points FILE]... [--open FILE] "
                 "[--run FILE[:FUNCTION]] [--save FILE] [--timeout SECONDS] [--memory-limit BYTES[K|M|G]]...\n");
    return 2;
}

// "64M", "1G", "65536": bytes; nullopt for anything else.
std::optional<std::size_t> parse_bytes(std::string text) {
    double unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K': case 'k': unit = 1024.0; break;
            case 'M': case 'm': unit = 1024.0 * 1024.0; break;
            case 'G': case 'g': unit = 1024.0 * 1024.0 * 1024.0; break;
            default: break;
        }
        if (unit != 1) text.pop_back();
    }
    std::optional<double> v = kes::parse_double(text);
    if (!v || !(*v > 0) || *v * unit > 1e18) return std::nullopt;
    return static_cast<std::size_t>(*v * unit);
}

// Opens a DXF file as the Open command does: a cleared drawing named after the file.
int open_dxf(kes::BatchSession& session, const std::string& file) {
    session.world.clear_drawing();
    session.state.global.file_name = file;
    bool ok = kes::read_dxf_drawing(session.drawing, file);
    // A file that gives nothing is no drawing: a save after it would put an empty one
    // in place of whatever the name holds.
    if (!session.drawing.first_object && !session.drawing.first_symbol) ok = false;
    session.drawing.modified = false;
    session.shell.modified = false;
    return ok ? 1 : 0;
}

int run(int argc, char** argv, PrintingReporter& reporter) {
    kes::BatchSession session(reporter);
    // Every command of the program, for run_command.
    kes::BatchCommands commands(session);
    kes::DrawingDocument& document = commands.document();
    std::optional<std::chrono::steady_clock::time_point> deadline;
    double timeout_seconds = 0;
    session.should_stop = [&] {
        return g_signal != 0 || (deadline && std::chrono::steady_clock::now() >= *deadline);
    };
    kes::set_stop_check(session.should_stop);
    kes::memory_budget().set_limit(kes::default_memory_budget());
    // A stopped run ends the session with a message and its own exit status, at once: what
    // a stopped save or read had begun is gone already, and what the program made is only
    // memory, which freeing piece by piece could take seconds more. (Only a stop skips it,
    // so the leak check of the sanitizer build still sees every other run.)
    auto stopped = [&]() -> int {
        std::fflush(stdout);
        int status = 124;
        if (g_signal != 0) {
            std::fprintf(stderr, "kes-batch: stopped by signal %d\n", static_cast<int>(g_signal));
            status = 128 + static_cast<int>(g_signal);
        } else {
            std::fprintf(stderr, "kes-batch: stopped after the time limit of %g s\n", timeout_seconds);
        }
        std::fflush(stderr);
        std::_Exit(status);
    };
    if (argc < 2) return usage();
    // The limits bound the whole session wherever they stand among the steps.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--yes" || arg == "--no") continue;
        if (i + 1 >= argc) return usage();
        std::string value = argv[++i];
        if (arg == "--timeout") {
            std::optional<double> s = kes::parse_double(value);
            if (!s || !(*s > 0) || *s > 1e9) {
                std::fprintf(stderr, "kes-batch: --timeout wants a number of seconds, not \"%s\"\n",
                             kes::shown_in_terminal(value).c_str());
                return 2;
            }
            timeout_seconds = *s;
            deadline = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(*s));
        } else if (arg == "--memory-limit") {
            std::optional<std::size_t> bytes = parse_bytes(value);
            if (!bytes) {
                std::fprintf(stderr, "kes-batch: --memory-limit wants a size in bytes, not \"%s\"\n",
                             kes::shown_in_terminal(value).c_str());
                return 2;
            }
            session.limits.memory_budget = *bytes;
            kes::memory_budget().set_limit(*bytes);
        }
    }
    // The whole program starts here: what the window warns of at start comes first.
    for (const std::string& w : kes::startup_warnings(kes::current_folder_text())) reporter.warn(w);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--yes" || arg == "--no") {
            reporter.yes_no_answers.push_back(arg == "--yes");
            continue;
        }
        if (i + 1 >= argc) return usage();
        std::string value = argv[++i];
        int r = 1;
        // A read or a run told to stop ends the session as a stopped run does.
        try {
            if (arg == "--click") {
                std::optional<kes::XY> p = kes::BatchSession::parse_point(value);
                if (!p) {
                    std::fprintf(stderr, "kes-batch: --click wants X,Y, not \"%s\"\n",
                                 kes::shown_in_terminal(value).c_str());
                    return 2;
                }
                session.scripted_points.push_back(*p);
            } else if (arg == "--points") {
                if (!session.add_points_file(value)) return 1;
            } else if (arg == "--timeout" || arg == "--memory-limit") {
                // set before the first step
            } else if (arg == "--open") {
                r = kes::extension_is(value, ".dxf") ? open_dxf(session, value) : session.open_native(value);
            } else if (arg == "--run") {
                std::string entry = "main";
                if (auto colon = value.rfind(':'); colon != std::string::npos && colon > 1) {
                    entry = value.substr(colon + 1);
                    value.resize(colon);
                }
                r = session.run_file(value, entry);
            } else if (arg == "--save") {
                if (kes::is_no_file_name(value)) {
                    reporter.refuse("Not a file name for --save: " + value, kes::Shown::error);
                    return 1;
                }
                kes::drawing_file_name(document) = value;
                if (!kes::save_drawing_file(document)) return 1;
            } else {
                return usage();
            }
        } catch (const kes::RunStopped&) {
            r = -3;
        }
        if (r == -3) return stopped();
        if (r != 1) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Each line goes out as it is printed, also into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    PrintingReporter reporter;
    try {
        return run(argc, argv, reporter);
    } catch (const std::bad_alloc&) {
        kes::out_of_memory(reporter);
        return 1;
    }
}
