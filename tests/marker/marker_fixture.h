#pragma once
// A fresh drawing in marker mode for each test, builders for marker pieces and the
// arrange state over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "marker/marker_rect.h"
#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"

namespace kes {

struct V {
    double x, y;
    char kind = 'L';
};

class MarkerTest : public ::testing::Test {
protected:
    RecordingReporter reporter;
    ProgramState state{reporter};
    Drawing drawing{state};
    ArrangeState arrange{drawing};

    MarkerTest() {
        drawing.marker_mode = true;
        drawing.marker_area.width = 10.0;
    }

    object* piece(const std::vector<V>& pts, int layer = 0) {
        object* o = append_new_object(drawing, kClassMarker);
        o->data()->set_layer(layer);
        for (const V& p : pts) add_point(o, p.x, p.y, p.kind);
        return o;
    }
    object* rect_piece(double x, double y, double w, double h, int layer = 0) {
        return piece({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, layer);
    }
    // Gives the piece an active plaid point at (x, y).
    static void make_plaid(object* o, double x, double y) { add_plaid_point(o, x, y)->active = 1; }

    // One rect per marker piece (all placed), as the arrange commands build them.
    void build(bool placed = true) {
        build_arrange_list(arrange, false);
        for (auto& r : arrange.rects) r->placed = placed ? 1 : 0;
    }
    MarkerRect& rect(const object* o) {
        MarkerRect* r = arrange.find(o);
        EXPECT_NE(r, nullptr);
        return *r;
    }
    std::vector<const object*> pieces() const {
        std::vector<const object*> out;
        for (const object* o = drawing.first_object; o; o = o->next())
            if (o->class_letter() == kClassMarker) out.push_back(o);
        return out;
    }
    static double min_x(const object* o) {
        double m = o->first_point()->x();
        for (const point* p = o->first_point(); p; p = p->next) m = std::min(m, p->x());
        return m;
    }
    static double min_y(const object* o) {
        double m = o->first_point()->y();
        for (const point* p = o->first_point(); p; p = p->next) m = std::min(m, p->y());
        return m;
    }
};

}  // namespace kes
