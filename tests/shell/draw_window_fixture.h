#pragma once
// A draw window over a recording canvas of 800 x 600 pixels, with helpers that build
// outlines in code. Each test makes its own.
#include <initializer_list>
#include <memory>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/recording_canvas.h"
#include "platform/reporting.h"
#include "shell/context.h"
#include "shell/draw_window.h"
#include "render/form_graphics.h"

namespace kes::testing {

struct DrawFixture {
    struct Pt {
        double x, y;
        char kind = kPointVertex;
    };

    RecordingReporter reporter;
    ShellContext ctx{reporter};
    ProgramState state{reporter};
    Drawing drawing{state};
    DrawView view{drawing};
    RecordingCanvas canvas{800, 600};
    std::unique_ptr<MyDrawWindow> window;

    explicit DrawFixture(int width = 800, int height = 600) {
        view.right = width;
        view.bottom = height;
        window = std::make_unique<MyDrawWindow>(ctx, drawing, view);
        window->set_screen(std::make_unique<MyFormGraphics>(view, &canvas));
    }
    MyDrawWindow& w() { return *window; }

    object* outline(std::initializer_list<Pt> pts) {
        object* o = append_new_object(drawing, kClassOutline);
        for (const Pt& p : pts) add_point(o, p.x, p.y, p.kind);
        return o;
    }
    // The world point at the centre pixel of the drawing area.
    XY centre() const {
        XY c;
        window->screen()->to_world((view.left + view.right) / 2, (view.top + view.bottom) / 2, c.x, c.y);
        return c;
    }
};

}  // namespace kes::testing
