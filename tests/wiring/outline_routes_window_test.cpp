// Every command that builds an outline point by point, ended by every route a user has in
// the window: the next run of it starts empty, and nothing half built stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "model/object.h"
#include "model/point.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/menus.h"
#include "shell/status_boxes.h"
#include "tests/wiring/program_window.h"

namespace kes {
namespace {

struct OutlineRoutesWindow : ProgramWindow {
    XY origin;
    OutlineRoutesWindow() {
        open();
        program->draw_window.screen()->to_world(450, 300, origin.x, origin.y);
    }
    XY at(double x, double y) const { return {origin.x + x, origin.y + y}; }

    void type(const std::string& s) {
        for (char ch : s) {
            if (ch == '\n') key(Qt::Key_Return, "\r");
            else if (std::isalpha(static_cast<unsigned char>(ch)))
                key(Qt::Key_A + (std::toupper(static_cast<unsigned char>(ch)) - 'A'), QString(QChar(ch)));
            else if (std::isdigit(static_cast<unsigned char>(ch))) key(Qt::Key_0 + (ch - '0'), QString(QChar(ch)));
            else key(Qt::Key_Space, " ");
        }
    }
    void poly_menu(const char* name) {
        for (auto& m : program->controller.poly_menu().items)
            if (m->Name == name) program->controller.poly_menu_click(*m);
    }
    void click_box(const char* hint) {
        StatusPane& pane = program->controller.status_pane();
        for (const auto& b : pane.boxes())
            if (b->hint() == hint) b->click();
    }
    // Whatever still runs is ended as a user would: Esc, then the Poly menu's Cancel.
    void end_all() {
        for (int i = 0; i < 4 && current_command(ctx()); ++i) {
            key(Qt::Key_Escape);
            if (current_command(ctx())) poly_menu("PolyCancel");
        }
    }
    // Started and given its first point: the command with the outline it builds.
    TFunction* begin(TFunction& f, XY p) {
        start_command(ctx(), f);
        if (current_command(ctx()) != &f) return nullptr;
        click(p);
        move_to({p.x + 2, p.y + 1});
        return current_command(ctx()) == &f ? &f : nullptr;
    }
    std::vector<object*> temporary_objects() {
        std::vector<object*> out;
        for (object* o : objects())
            if (!o->is_not_temporary()) out.push_back(o);
        return out;
    }
};

TEST_F(OutlineRoutesWindow, AnOutlineEndedByAnyRouteLeavesNothingForTheNext) {
    // The commands that build an outline point by point (their work object becomes part of
    // the drawing), found by running each one that starts with a point step.
    std::vector<TFunction*> builders;
    for (TFunction* f : ctx().registry.commands()) {
        if (f->Flow < fMove || f->Flow > fMoveMoveMoveMove || upper_case(f->Name) == "QUIT") continue;
        if (TFunction* g = begin(*f, at(1, 1)); g && g->work_object) builders.push_back(g);
        end_all();
    }
    // A view command among them (Pan) may have moved the view: the middle again.
    program->draw_window.screen()->to_world(450, 300, origin.x, origin.y);
    std::vector<std::string> names;
    for (TFunction* f : builders) names.push_back(upper_case(f->Name));
    for (const char* must : {"POLY", "LINE", "RECT", "DIM", "CIRCLE"})
        EXPECT_NE(std::find(names.begin(), names.end(), must), names.end()) << must;

    struct Route {
        const char* what;
        std::function<void()> end;
    };
    const Route routes[] = {
        {"Esc", [&] { end_all(); }},
        {"right button", [&] { mouse(QEvent::MouseButtonPress, pixel(at(3, 3)), Qt::RightButton); end_all(); }},
        {"marker mode from its box, then Esc",
         [&] {
             click_box("Marker Mode");
             key(Qt::Key_Escape);
             end_all();
             if (drawing().marker_mode) click_box("Marker Mode");
         }},
        {"a typed command name", [&] { type("poly\n"); end_all(); }},
        {"a typed point then Esc", [&] { type("9 14\n"); end_all(); }},
        {"the current layer hidden, then Esc",
         [&] {
             state().global.layers[static_cast<std::size_t>(state().current_layer)].on = 0;
             key(Qt::Key_Escape);
             end_all();
             state().global.layers[static_cast<std::size_t>(state().current_layer)].on = 1;
         }},
        {"Poly menu Done", [&] { poly_menu("PolyDone"); end_all(); }},
        {"Poly menu Undo", [&] { poly_menu("PolyUndo"); poly_menu("PolyUndo"); end_all(); }},
        {"ended from outside its steps (a script's end)",
         [&] {
             while (TFunction* f = current_command(ctx())) end_command(ctx(), *f);
         }},
    };
    for (TFunction* f : builders) {
        for (const Route& r : routes) {
            SCOPED_TRACE(f->Name + ": " + r.what);
            const std::size_t kept = objects().size();
            if (!begin(*f, at(0, 0))) continue;
            click(at(9, 0));
            r.end();
            ASSERT_EQ(current_command(ctx()), nullptr);
            EXPECT_TRUE(temporary_objects().empty()) << "half-built work left in the drawing";
            ASSERT_GE(objects().size(), kept);

            // The next run starts from nothing: its outline holds only its own points.
            TFunction* again = begin(*f, at(20, 20));
            ASSERT_EQ(again, f);
            object* o = f->work_object;
            ASSERT_NE(o, nullptr) << ::testing::PrintToString(std::vector<std::string>(prompt_log.end() - 6, prompt_log.end()));
            for (point* p = o->first_point(); p; p = p->next)
                EXPECT_FALSE(near_equal(p->y(), origin.y) && p->x() <= origin.x + 9.5)
                    << "a point of the earlier run came back";
            end_all();
            while (objects().size() > kept) destroy_object(drawing(), objects().back());
        }
    }
}

}  // namespace
}  // namespace kes
