#pragma once
// Runs macro programs to their end without a window and shows what the user would see.
#include <memory>
#include <string>

#include "macro/builtins.h"
#include "macro/run.h"
#include "platform/reporting.h"

namespace kes::test {

class MacroFixture {
public:
    // Watches what the run asks of the command that drives it.
    struct Host : MacroHost {
        bool running = false;
        int started = 0;
        void set_macro_running(bool on) override { running = on; }
        void macro_started() override { ++started; }
    };
    RecordingReporter reporter;
    Host host;
    MacroLimits limits;
    std::unique_ptr<MacroClass> run;

    // Starts `main` of a program (a line end is put before it, as files start) and drives
    // slices until it ends. Answers the last slice's result, or 0 when it did not start.
    int run_program(const std::string& source, const BuiltinTable* table = nullptr, int max_slices = 100000) {
        return run_file_bytes("\n" + source, table, max_slices);
    }
    int run_file_bytes(const std::string& bytes, const BuiltinTable* table = nullptr, int max_slices = 100000) {
        run = std::make_unique<MacroClass>(reporter, &host, table);
        run->limits() = limits;
        if (!run->begin_text(bytes, "main")) return 0;
        int r = -1;
        for (slices = 0; slices < max_slices && r == -1; ++slices) r = run->run_slice();
        return r;
    }

    double global(const std::string& name, int index = 0) {
        Variable* v = run->find_global(name);
        if (!v || index >= static_cast<int>(v->elems.size())) return -12345.678;
        return v->elems[static_cast<std::size_t>(index)].num;
    }
    std::string text_of(const std::string& name) {
        Variable* v = run->find_global(name);
        std::string s;
        if (!v) return "<none>";
        for (const Value& e : v->elems) {
            if (e.num == 0) break;
            s.push_back(static_cast<char>(e.num));
        }
        return s;
    }
    // The prompt lines, joined by '|'.
    std::string prompts() const {
        std::string s;
        for (const std::string& t : reporter.texts("prompt")) {
            if (!s.empty()) s += "|";
            s += t;
        }
        return s;
    }
    // The message of the error that stopped the run ("" when none).
    std::string error_message() const {
        if (!run || !run->failed()) return "";
        return std::string(macro_error_message(run->error_code()));
    }

    int slices = 0;
};

}  // namespace kes::test
