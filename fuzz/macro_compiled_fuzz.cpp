// Compiled functions against the text: any bytes, run once with functions compiled and
// once straight from the text, must end alike (result, what the user is told, the
// drawing and the globals). A difference aborts.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "macro/run.h"

namespace {

struct Outcome {
    int result = 0;
    bool out_of_memory = false;
    std::string told;
};

Outcome run(const std::string& bytes, bool compile) {
    kes::RecordingReporter reporter;
    kes::BatchSession session(reporter);
    session.limits.slice_steps = 5000;
    session.limits.max_nodes = 20000;
    session.limits.max_call_depth = 2000;
    session.limits.builtin_steps = 200000;
    session.limits.memory_budget = std::size_t{16} << 20;
    session.limits.compile = compile;
    Outcome o;
    o.result = session.run_text(bytes, "main", 20);
    for (const auto& e : reporter.events)
        if (e.kind == "prompt" || e.kind == "append" || e.kind == "error" || e.kind == "message")
            o.told += e.kind + ":" + e.text + "\n";
    o.told += "objects:" + std::to_string(session.drawing.object_count()) + "\n";
    if (kes::MacroClass* r = session.last_run()) {
        o.out_of_memory = r->failed() && r->error_code() == kes::kErrMemory;
        // the globals' elements, in declaration order of the first names
        for (const char* name : {"r", "i", "j", "n", "a", "s", "t", "x", "y", "o", "p"})
            if (kes::Variable* v = r->find_global(name)) {
                o.told += name;
                // a reference's number is its node's stamp, new in every run
                for (const kes::Value& e : v->elems) o.told += " " + (e.ref ? std::string("*") : std::to_string(e.num));
                o.told += "\n";
            }
    }
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes = kes::fuzz::bytes_of(data, size);
    Outcome text = run(bytes, false);
    if (text.result == -1) return 0;  // not ended: the two stand at different places
    Outcome compiled = run(bytes, true);
    // deep recursion runs out of nodes at a depth of its own in each form
    if (text.out_of_memory || compiled.out_of_memory) return 0;
    if (compiled.result != text.result || compiled.told != text.told) {
        std::fprintf(stderr, "compiled and text runs differ\n--- text (%d)\n%s--- compiled (%d)\n%s", text.result,
                     text.told.c_str(), compiled.result, compiled.told.c_str());
        std::abort();
    }
    return 0;
}
