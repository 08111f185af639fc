// kes-batch: opens, runs and saves drawings without a window, printing every prompt line
// and message box as the user would see them.
//
//   kes-batch [--yes | --no]... [--click X,Y]... [--points FILE]... [--open FILE]
//             [--run FILE[:FUNCTION]] [--save FILE] ...
//
// The steps run in the order given, on one drawing. --yes and --no queue the answers to
// the yes/no questions that follow (default yes). --click and --points queue the points
// that prompt_point takes, in order, as if clicked; --points reads one "x,y" a line. The
// exit status is 0 when every step succeeded.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "platform/reporting.h"

namespace {

class PrintingReporter : public kes::RecordingReporter {
public:
    void show_prompt(std::string_view t) override { say("prompt", t), RecordingReporter::show_prompt(t); }
    void append_prompt(std::string_view t) override { say("append", t), RecordingReporter::append_prompt(t); }
    void show_error(std::string_view t) override { say("error", t), RecordingReporter::show_error(t); }
    void show_message(std::string_view t) override { say("message", t), RecordingReporter::show_message(t); }
    bool ask_yes_no(std::string_view t) override {
        bool yes = RecordingReporter::ask_yes_no(t);
        say(yes ? "ask (yes)" : "ask (no)", t);
        return yes;
    }

private:
    static void say(const char* kind, std::string_view t) {
        std::printf("%s: %.*s\n", kind, static_cast<int>(t.size()), t.data());
    }
};

int usage() {
    std::fprintf(stderr,
                 "usage: kes-batch [--yes|--no]... [--click X,Y]... [--points FILE]... [--open FILE] "
                 "[--run FILE[:FUNCTION]] [--save FILE]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    PrintingReporter reporter;
    kes::BatchSession session(reporter);
    if (argc < 2) return usage();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--yes" || arg == "--no") {
            reporter.yes_no_answers.push_back(arg == "--yes");
            continue;
        }
        if (i + 1 >= argc) return usage();
        std::string value = argv[++i];
        if (arg == "--click") {
            std::optional<kes::XY> p = kes::BatchSession::parse_point(value);
            if (!p) {
                std::fprintf(stderr, "kes-batch: --click wants X,Y, not \"%s\"\n", value.c_str());
                return 2;
            }
            session.scripted_points.push_back(*p);
        } else if (arg == "--points") {
            if (!session.add_points_file(value)) return 1;
        } else if (arg == "--open") {
            if (session.open_native(value) != 1) return 1;
        } else if (arg == "--run") {
            std::string entry = "main";
            if (auto colon = value.rfind(':'); colon != std::string::npos && colon > 1) {
                entry = value.substr(colon + 1);
                value.resize(colon);
            }
            if (session.run_file(value, entry) != 1) return 1;
        } else if (arg == "--save") {
            kes::NativeView view{session.world.grid_shown(), session.world.origin().x, session.world.origin().y};
            if (kes::save_native_drawing(session.drawing, view, value) != kes::kWriteDone) return 1;
        } else {
            return usage();
        }
    }
    return 0;
}
