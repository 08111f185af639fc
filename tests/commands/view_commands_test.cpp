/*
 * Drives the view and print commands through ShellDriver with typed command lines, key presses,
 * clicks and moves. It then checks the view's scale and centre, what the reporter recorded and
 * what ScriptedPreview was handed. The ViewCommands fixture builds one DrawRoot whose drawing,
 * state, view and output every command shares. It wires a MyDrawWindow, a LedgerScreen and
 * PrintServices into the CommandEnv and registers the general commands before any test runs.
 * Effects land in those shared objects, so each step of a test sees what the earlier steps left.
 */
#include "commands/view_commands.h"

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "output/print_preview.h"
#include "render/draw_root.h"
#include "shell/draw_window.h"

namespace kes::testing {
namespace {

// The preview as a modal window that notes what it was given and ends as told.
struct ScriptedPreview : PrintHost {
    int answer = 1;  // 1 prints, 2 leaves
    int shown = 0;
    bool tiled = false, area_mode = false;
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    // Copies the form's extents and modes for the test to check, then sets modal_result from
    // answer, which the print commands take as the user's choice. Any layout of more than one page
    // counts as tiled, for example 1 row by 2 columns.
    void show_preview(TPrintForm& f) override {
        ++shown;
        tiled = f.rows * f.columns > 1;
        area_mode = f.print_area_mode;
        min_x = f.min_x;
        min_y = f.min_y;
        max_x = f.max_x;
        max_y = f.max_y;
        f.modal_result = answer;
    }
    int print_pages(TPrintForm&) override { return 1; }
    // Only counts calls; the PrintSetup command is checked by this count alone.
    void printer_setup() override { ++setups; }
    int setups = 0;
};

// Members are built in declaration order, and that order is needed: hooks, window, services and
// env take references into drv and root, and services also points at printer and preview, so each
// of those must already exist.
struct ViewCommands : ::testing::Test {
    ShellDriver drv;
    DrawRoot root{drv.reporter};
    FixtureHooks hooks{drv.ctx, root.drawing};
    MyDrawWindow window{drv.ctx, root};
    LedgerScreen screen;
    FixedPrinterMetrics printer{100, 100, 800, 1000};  // 8 x 10 inch pages
    ScriptedPreview preview;
    PrintServices services{{root, printer}, &preview, nullptr, nullptr};
    CommandEnv env{drv.ctx, root.drawing, root.state, screen};
    CommandModules modules;
    TGeneralFunctions general{env};
    int abouts = 0;

    // Hooks go in before anything else uses the context. Units are decimal inches and the view is
    // 400 by 300 pixels, which centre() relies on. Commands exist only after install and
    // register_all, so drv.line finds them only from here on.
    ViewCommands() {
        drv.ctx.set_hooks(hooks);
        root.state.settings.units = kUnitsDecimalInches;
        env.draw_window = &window;
        env.print = &services;
        env.show_about = [this] { ++abouts; };
        root.view.right = 400;
        root.view.bottom = 300;
        general.install(modules);
        modules.register_all(drv.ctx.registry);
        drv.accel_keys = "AFNPW";
    }
    // Matches the whole text of a prompt or append event, so trailing blanks count: "Zooming " and
    // "Zooming to scale=2.000000 " must match exactly.
    bool said(const std::string& text) const {
        for (const auto& e : drv.reporter.events)
            if ((e.kind == "prompt" || e.kind == "append") && e.text == text) return true;
        return false;
    }
    // An empty text matches any event of that kind, as the "repaint" and "help" checks use it.
    bool has_event(const std::string& kind, const std::string& text = "") const {
        for (const auto& e : drv.reporter.events)
            if (e.kind == kind && (text.empty() || e.text == text)) return true;
        return false;
    }
    // Pixel (200, 150) is the middle of the 400 by 300 view, turned into world coordinates: the
    // point a zoom or pan is expected to centre on.
    XY centre() const {
        XY c;
        window.screen()->to_world(200, 150, c.x, c.y);
        return c;
    }
    // Appends an outline with vertices at the four corners in order, (x0,y0), (x1,y0), (x1,y1),
    // (x0,y1), so its extents are exactly the box.
    object* box(double x0, double y0, double x1, double y1) {
        object* o = append_new_object(root.drawing, kClassOutline);
        for (XY p : {XY{x0, y0}, XY{x1, y0}, XY{x1, y1}, XY{x0, y1}}) add_point(o, p.x, p.y, kPointVertex);
        return o;
    }
    // A command still waiting for input leaves current_command set; a finished or cancelled one
    // does not.
    bool running() const { return current_command(drv.ctx) != nullptr; }
};

TEST_F(ViewCommands, ZoomByScaleFactorOffersTheFactorOfTheStartView) {
    // A nullopt answer cancels the Scale Factor form; the command then stays running, as the check
    // below expects.
    drv.reporter.field_answers = {std::nullopt};
    drv.line("Zoom");
    drv.key('F');
    EXPECT_EQ(drv.reporter.last_form.caption, "Scale Factor");
    ASSERT_EQ(drv.reporter.last_form.fields.size(), 1u);
    EXPECT_EQ(drv.reporter.last_form.fields[0].text, "1");
    EXPECT_TRUE(running()) << "Cancel goes back to the first corner";
    drv.esc();

    // ZoomIn doubles the scale, so the form now offers 2: the factor is measured against
    // kStartScale, not against the current view.
    drv.line("ZoomIn");
    // The first nullopt cancels the form the first F opens. The second F answers "2", which leaves
    // the scale at 2 × kStartScale because the view is already there.
    drv.reporter.field_answers = {std::nullopt, std::vector<std::string>{"2"}};
    drv.line("Zoom");
    drv.key('F');
    EXPECT_EQ(drv.reporter.last_form.fields[0].text, "2");
    drv.key('F');
    EXPECT_TRUE(said("Zooming to scale=2.000000 "));
    EXPECT_DOUBLE_EQ(root.view.scale(), 2 * kStartScale);
    EXPECT_FALSE(running());

    // Answering "0" ends the command without touching the view.
    drv.reporter.field_answers = {std::vector<std::string>{"0"}};
    drv.line("Zoom");
    drv.key('F');
    EXPECT_FALSE(running()) << "a factor of 0 cancels";
    EXPECT_DOUBLE_EQ(root.view.scale(), 2 * kStartScale);

    // Refused factors leave the view as it was, with one reason and no error box.
    const double ox = root.view.origin_x, oy = root.view.origin_y;
    const struct {
        const char* factor;
        const char* said;
    } refused[] = {{"0", "Error: Can't zoom to scale zero! "},  {"-3", "Error: Can't zoom to scale zero! "},
                   {"abc", "Error: Can't zoom to scale zero! "}, {"1e-300", "Error: Can't zoom to scale zero! "},
                   {"1e300", "Error: Can't zoom to that scale!"}, {"1e8", "Error: Can't zoom to that scale!"}};
    // The reporter is cleared each round, so said() and texts() see only this factor's events.
    // "abc" and 1e-300 get the same zero message as 0 and -3, while 1e300 and 1e8 get the other
    // one.
    for (const auto& c : refused) {
        drv.reporter.clear();
        drv.reporter.field_answers = {std::vector<std::string>{c.factor}};
        drv.line("Zoom");
        drv.key('F');
        EXPECT_FALSE(running()) << c.factor;
        EXPECT_TRUE(said(c.said)) << c.factor;
        // A refusal is reported as prompt text only, never as an error event.
        EXPECT_TRUE(drv.reporter.texts("error").empty()) << c.factor << ": " << drv.reporter.texts("error").front();
        EXPECT_FALSE(has_event("prompt", "Done")) << c.factor;
        for (const auto& p : drv.reporter.texts("prompt")) EXPECT_EQ(p.find("Zooming"), std::string::npos) << p;
        EXPECT_DOUBLE_EQ(root.view.scale(), 2 * kStartScale) << c.factor;
        EXPECT_DOUBLE_EQ(root.view.origin_x, ox) << c.factor;
        EXPECT_DOUBLE_EQ(root.view.origin_y, oy) << c.factor;
    }
}

// Corners (0.5, 0.5) and (3.9, 2.2) make a window 3.4 by 1.7 world units. Fitting it into 400 by
// 300 pixels takes min(400/3.4, 300/1.7) = min(117.6, 176.5) = 117.6, and the window's centre
// (2.2, 1.35) becomes the view's centre.
TEST_F(ViewCommands, ZoomWindowUsesRealCoordinates) {
    drv.line("Zoom");
    drv.click_at(0.5, 0.5);
    drv.move(3.9, 2.2);
    drv.click_at(3.9, 2.2);
    EXPECT_FALSE(running());
    EXPECT_NEAR(root.view.scale(), std::min(400 / 3.4, 300 / 1.7), 1e-9);
    EXPECT_NEAR(centre().x, 2.2, 0.02);
    EXPECT_NEAR(centre().y, 1.35, 0.02);
    EXPECT_TRUE(screen.shown().empty()) << "no rubber rectangle left";
    // Zooming adds nothing to the drawing; no rubber rectangle is left behind as an object.
    EXPECT_EQ(root.drawing.first_object, nullptr);

    // Under two pixels: nothing changes.
    const double s = root.view.scale();
    drv.line("Zoom");
    drv.click_at(1, 1);
    // The second corner lies 1/s world units right of the first, one pixel at scale s. The window
    // is therefore too narrow, even though it is about 0.5 × 117.6 ≈ 59 pixels tall.
    drv.click_at(1 + 1 / s, 1.5);
    EXPECT_DOUBLE_EQ(root.view.scale(), s);

    // "N" recentres at the same scale.
    drv.line("Zoom");
    // Option N takes one click and moves the centre there while the scale stays as it was.
    drv.key('N');
    drv.click_at(10, 20);
    EXPECT_TRUE(said("Zooming "));
    EXPECT_DOUBLE_EQ(root.view.scale(), s);
    EXPECT_NEAR(centre().x, 10, 0.02);
    EXPECT_NEAR(centre().y, 20, 0.02);
}

// Print and PrintAll tile pages over the drawing's extents, the box's (1,2)-(30,25), and PrintAll
// also sets area mode. PrintPrintArea is untiled and uses the print area.
TEST_F(ViewCommands, PrintCommandsGiveThePreviewTheirFlagsAndExtents) {
    box(1, 2, 30, 25);
    root.output.print_origin_x = 4;
    root.output.print_origin_y = 5;
    struct Case {
        const char* command;
        bool tiled, area;
        double x0, y0, x1, y1;
    };
    // PrintPrintArea's extents come from the print origin (4, 5) plus one page of the 8 by 10 inch
    // printer: (4+8, 5+10) = (12, 15).
    for (const Case& c : {Case{"Print", true, false, 1, 2, 30, 25}, Case{"PrintAll", true, true, 1, 2, 30, 25},
                          Case{"PrintPrintArea", false, true, 4, 5, 12, 15}}) {
        // Answer 1 prints and adds no "*Cancel*"; answer 2 leaves the preview, and the command
        // then reports "*Cancel*".
        preview.answer = 1;
        drv.line(c.command);
        EXPECT_EQ(preview.tiled, c.tiled) << c.command;
        EXPECT_EQ(preview.area_mode, c.area) << c.command;
        EXPECT_DOUBLE_EQ(preview.min_x, c.x0) << c.command;
        EXPECT_DOUBLE_EQ(preview.min_y, c.y0) << c.command;
        EXPECT_DOUBLE_EQ(preview.max_x, c.x1) << c.command;
        EXPECT_DOUBLE_EQ(preview.max_y, c.y1) << c.command;
        EXPECT_FALSE(said("*Cancel*")) << c.command;
        preview.answer = 2;
        drv.line(c.command);
        EXPECT_TRUE(said("*Cancel*")) << c.command << " left without printing";
        // Cleared so that the next command's first run starts without the previous "*Cancel*".
        drv.reporter.events.clear();
    }
    // Printing never moves the print origin.
    EXPECT_DOUBLE_EQ(root.output.print_origin_x, 4);
    // Only the box remains: nothing drawn for the preview stays in the drawing.
    EXPECT_EQ(root.drawing.first_object->next(), nullptr) << "no overlay left";
}

// PrintAll on an empty drawing stops before the preview and reports kNothingToPrint, then
// "*Cancel*".
TEST_F(ViewCommands, NothingVisibleIsNothingToPrint) {
    drv.line("PrintAll");
    EXPECT_TRUE(said(kNothingToPrint));
    EXPECT_TRUE(said("*Cancel*"));
    EXPECT_EQ(preview.shown, 0);
}

TEST_F(ViewCommands, SelPrintFreesItsPickAndKeepsTheUndoRecord) {
    box(0, 0, 2, 2);
    object* other = box(10, 10, 12, 13);
    drv.line("SelPrint");
    // (12, 11) lies on the right edge of the second box, so only that box is picked. Esc ends the
    // picking, and the preview then gets the picked box's extents, (10,10)-(12,13).
    drv.click_at(12, 11);
    drv.esc();
    drv.move(12, 11);
    EXPECT_EQ(preview.shown, 1);
    EXPECT_DOUBLE_EQ(preview.min_x, 10);
    EXPECT_DOUBLE_EQ(preview.max_y, 13);
    EXPECT_FALSE(running());
    // Afterwards no selection, no undo record and no temporary mark on the picked object remain.
    EXPECT_EQ(drv.ctx.active_selection, nullptr);
    EXPECT_EQ(drv.ctx.undo_record, nullptr) << "the pick made no undo record";
    EXPECT_EQ(other->data()->state() & kStateTemporary, 0);
}

TEST_F(ViewCommands, PrintRegionTakesTheRubberRectangle) {
    drv.line("PrintRegion");
    drv.click_at(1, 2);
    drv.move(5, 7);
    // While dragging, the rubber rectangle is the drawing's first object, and exactly its elements
    // are on screen.
    EXPECT_EQ(LedgerScreen::as_set(LedgerScreen::elements(*root.drawing.first_object)), screen.shown());
    drv.click_at(5, 7);
    EXPECT_EQ(preview.shown, 1);
    EXPECT_DOUBLE_EQ(preview.min_x, 1);
    EXPECT_DOUBLE_EQ(preview.min_y, 2);
    EXPECT_DOUBLE_EQ(preview.max_x, 5);
    EXPECT_DOUBLE_EQ(preview.max_y, 7);
    EXPECT_EQ(root.drawing.first_object, nullptr) << "the rectangle is gone";
    EXPECT_TRUE(screen.shown().empty());
}

TEST_F(ViewCommands, PrintAreaToggleAndSet) {
    drv.line("TogglePrintArea");
    EXPECT_TRUE(services.print_area_shown);
    // The toggle reports its new check state and asks for a repaint.
    EXPECT_TRUE(has_event("check", "TogglePrintArea=1"));
    EXPECT_TRUE(has_event("repaint"));
    drv.line("TogglePrintArea");
    EXPECT_FALSE(services.print_area_shown);
    drv.line("SetPrintArea");
    // Moving to (3, 4) only tracks the pointer; the click at (6, 7) sets the print origin and ends
    // the command.
    drv.move(3, 4);
    drv.click_at(6, 7);
    EXPECT_DOUBLE_EQ(root.output.print_origin_x, 6);
    EXPECT_DOUBLE_EQ(root.output.print_origin_y, 7);
    EXPECT_FALSE(running());

    drv.line("PrintSetup");
    EXPECT_EQ(preview.setups, 1);
    // About calls env.show_about, which the fixture counts in abouts.
    drv.line("About");
    EXPECT_EQ(abouts, 1);
    drv.line("Help");
    EXPECT_TRUE(has_event("help"));
}

TEST_F(ViewCommands, SimpleViewCommands) {
    drv.line("ZoomIn");
    EXPECT_DOUBLE_EQ(root.view.scale(), 2 * kStartScale);
    drv.line("ZoomOut");
    EXPECT_DOUBLE_EQ(root.view.scale(), kStartScale);
    drv.line("ToggleGrid");
    EXPECT_TRUE(window.grid_shown());
    // ShowPointName flips the current setting, so the check compares with whatever it was before.
    const bool names = get_show_point_names(root.state);
    drv.line("ShowPointName");
    EXPECT_NE(get_show_point_names(root.state), names);
    drv.line("ShowVertex");
    EXPECT_TRUE(get_show_vertices(root.state));
    // Pan centres the view on the clicked point.
    drv.line("Pan");
    drv.click_at(30, 40);
    EXPECT_NEAR(centre().x, 30, 0.1);
    EXPECT_NEAR(centre().y, 40, 0.1);
    // ZoomCenter is checked only by its prompt text.
    drv.line("ZoomCenter");
    EXPECT_TRUE(said("Zooming in on mouse "));
}

}  // namespace
}  // namespace kes::testing
