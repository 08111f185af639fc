/*
 * Gives each model test its own reporter, program state and drawing. The builders add outlines
 * with points, and the readers return the drawing's object list, an outline's points and their
 * kinds, and the recorded errors.
 */
#pragma once
// A fresh program state and drawing for each test, with a few builders.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"

namespace kes {

struct Pt {
    double x, y;
    // Points written as {x, y} take kind 'L'.
    char kind = 'L';
};

class ModelTest : public ::testing::Test {
protected:
    RecordingReporter reporter;
    // Members start in declaration order, so the reporter exists before the state that takes it,
    // and the state before the drawing.
    ProgramState state{reporter};
    Drawing drawing{state};

    // An outline in the drawing's list with these points.
    object* outline(std::initializer_list<Pt> pts, char letter = 'P') {
        object* o = append_new_object(drawing, letter);
        for (const Pt& p : pts) add_point(o, p.x, p.y, p.kind);
        return o;
    }
    // The same, not linked anywhere.
    object* loose_outline(std::initializer_list<Pt> pts) {
        // Not linked into the drawing's list, so listed() never returns it.
        object* o = alloc_object(drawing, 'P');
        for (const Pt& p : pts) add_point(o, p.x, p.y, p.kind);
        return o;
    }
    std::vector<object*> listed() const {
        std::vector<object*> out;
        for (object* o = drawing.first_object; o; o = o->next()) out.push_back(o);
        return out;
    }
    static std::vector<point*> points(const object* o) {
        std::vector<point*> out;
        for (point* p = o->first_point(); p; p = p->next) out.push_back(p);
        return out;
    }
    static std::string kinds(const object* o) {
        std::string s;
        for (point* p = o->first_point(); p; p = p->next) s += p->kind();
        return s;
    }
    std::vector<std::string> errors() const { return reporter.texts("error"); }
};

}  // namespace kes
