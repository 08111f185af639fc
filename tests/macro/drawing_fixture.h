/*
 * A test fixture that owns a BatchSession reporting into a RecordingReporter and exposes the
 * session's drawing and program state by reference. run() wraps a test's statements as the body of
 * main, after a fixed set of global declarations, and runs the text in the session. The other
 * helpers read back the session's last run and the drawing: the error text, a global's first
 * number, the object or point at a list position, and the prompts that were reported.
 */
#pragma once
// Runs macro programs on a drawing of their own, without a window.
#include <string>

#include "macro/batch.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/reporting.h"

namespace kes::test {

class DrawingFixture {
public:
    // Declared before session, and members are built in declaration order, so the session is
    // handed a reporter that already exists; the two references below must likewise follow
    // session.
    RecordingReporter reporter;
    BatchSession session{reporter};
    Drawing& drawing = session.drawing;
    ProgramState& state = session.state;

    // Runs `body` as main, after globals every test may use.
    int run(const std::string& body, const std::string& more_globals = "") {
        // The text opens with a line end, which is the rule the load tests enforce for program
        // files; more_globals goes after the fixed declarations and before main.
        return session.run_text("\nobject o, o2, o3;\npoint p, p2, p3;\nselection s, s2;\ndouble r, n;\nchar t[80];\n" +
                                more_globals + "main()\n{\n" + body + "\n}\n");
    }
    std::string error() const {
        MacroClass* r = session.last_run();
        // An empty string means either that nothing has run yet or that the last run ended without
        // failing.
        if (!r || !r->failed()) return "";
        return std::string(macro_error_message(r->error_code()));
    }
    double global(const std::string& name) {
        Variable* v = session.last_run()->find_global(name);
        // Only elems[0] is read; -12345 marks a name that the last run does not know as a global.
        return v ? v->elems[0].num : -12345.0;
    }
    object* object_at(int i) const {
        object* o = drawing.first_object;
        while (o && i-- > 0) o = o->next();
        return o;
    }
    point* point_at(const object* o, int i) const {
        point* p = o ? o->first_point() : nullptr;
        while (p && i-- > 0) p = p->next;
        return p;
    }
    std::string prompts() const {
        std::string s;
        // Each prompt is followed by '|': the prompts "a" and "b" give "a|b|".
        for (const std::string& t : reporter.texts("prompt")) s += t + "|";
        return s;
    }
};

}  // namespace kes::test
