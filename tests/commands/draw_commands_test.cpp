/*
 * Exercises the drawing commands Rect, Line, Dot, Circle, Dim and Text through the command
 * fixture. Commands are started by name and fed clicks, moves and typed lines, and each result is
 * checked as point strings from points_of, as transcript lines, as what the ledger screen shows,
 * and as context flags. Most cases build a fresh fixture per iteration so objects, screen and
 * transcript from one case cannot leak into another. The Text tests load stroke fonts from the
 * data directory and script the text dialog's answers.
 */
#include "commands/draw_commands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "command_fixture.h"
#include "model/outline_tools.h"
#include "render/stroke_font.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

struct DrawCommands : CommandFixture, ::testing::Test {
    // After a command has committed, the screen holds exactly the object's drawing.
    void expect_screen_matches(const object* o) {
        // Both sides are multisets, so the order in which elements were drawn does not matter.
        EXPECT_EQ(screen.shown(), LedgerScreen::as_set(LedgerScreen::elements(*o)));
    }
};

// Start (1,2) and corner (4,6) give (4,2),(4,6),(1,6),(1,2). The second case's corner below-left
// keeps the same order, x-corner first. Moves before each click check that the click position, not
// the last move, fixes the point.
TEST_F(DrawCommands, RectTranscriptAndCornersInBothDirections) {
    struct Case {
        double x0, y0, cx, cy;
        Strings points;
    };
    const Case cases[] = {
        {1, 2, 4, 6, {"L(4,2)", "L(4,6)", "L(1,6)", "L(1,2)"}},
        {1, 2, -3, -5, {"L(-3,2)", "L(-3,-5)", "L(1,-5)", "L(1,2)"}},
    };
    for (const auto& c : cases) {
        CommandFixture f;
        f.start("rect");
        f.drv.move(c.x0 + 0.5, c.y0);
        f.click(c.x0, c.y0);
        f.drv.move(7, 7);
        f.drv.move(c.cx + 1, c.cy - 1);
        f.click(c.cx, c.cy);
        object* o = f.only_object();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(CommandFixture::points_of(o), c.points);
        EXPECT_TRUE(o->is_not_temporary());
        EXPECT_EQ(f.screen.shown(), LedgerScreen::as_set(LedgerScreen::elements(*o)));
        // The whole transcript is pinned, so any extra or reworded prompt fails here.
        EXPECT_EQ(f.transcript(), (Strings{"Rect", "Enter a point, <ESC> to cancel: ", "Second point, <ESC> to cancel: ",
                                           "Done", "Command: "}));
        EXPECT_TRUE(f.drv.ctx.modified);
        // The repeatable name is upper case even though the command was started as "rect".
        EXPECT_EQ(f.drv.ctx.last_repeatable, "RECT");
    }
}

TEST_F(DrawCommands, LineDotAndTypedCoordinatesInInchesAndCentimetres) {
    start("line");
    // Typed "1 2" is absolute, and "@3 4" is relative to the last point (1,2), giving (4,6). The
    // move to (9,9) does not change that base.
    drv.line("1 2");
    drv.move(9, 9);
    drv.line("@3 4");
    object* o = only_object();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(points_of(o), (Strings{"L(1,2)", "O(4,6)"}));
    expect_screen_matches(o);

    CommandFixture m;
    m.state.settings.units = kUnitsCentimeters;
    m.start("Dot");
    // In centimetre units 2.54 and 5.08 become 1 and 2 inches.
    m.drv.line("2.54 5.08");
    EXPECT_EQ(points_of(m.only_object()), (Strings{"L(1,2)"}));
    EXPECT_EQ(m.only_object()->kind(), kKindOutline);
}

TEST_F(DrawCommands, EscDiscardsTheWorkObject) {
    start("Line");
    click(0, 0);
    drv.move(3, 3);
    drv.esc();
    EXPECT_TRUE(objects().empty());
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_EQ(transcript().back(), "Command: ");
    // The line before the final prompt is the cancel notice.
    EXPECT_EQ(transcript()[transcript().size() - 2], "*Cancel*");
}

// Each refused command reports exactly one error and leaves nothing running, and a later click
// creates no object.
TEST_F(DrawCommands, EveryDrawingCommandRefusesAHiddenLayerAndMarkerMode) {
    for (const char* name : {"Rect", "Line", "Dot", "Circle", "Text", "Dim", "Poly"}) {
        CommandFixture f;
        f.state.global.layers[0].on = 0;
        f.drv.reporter.clear();
        f.start(name);
        EXPECT_EQ(f.drv.reporter.texts("error"), Strings{"Turn the current layer on"}) << name;
        EXPECT_EQ(f.drv.depth(), 0u) << name;

        CommandFixture g;
        g.drawing.marker_mode = true;
        g.start(name);
        EXPECT_EQ(g.drv.reporter.texts("error"), Strings{"Use draw mode to draw new objects"}) << name;
        EXPECT_EQ(g.drv.depth(), 0u) << name;
        g.click(1, 1);
        EXPECT_TRUE(g.objects().empty()) << name;
    }
    // Both at once: one box, not two.
    CommandFixture f;
    f.state.global.layers[0].on = 0;
    f.drawing.marker_mode = true;
    f.start("Rect");
    EXPECT_EQ(f.drv.reporter.texts("error").size(), 1u);
}

// Centre (2,3) and perimeter (2,8) give radius 5: the axis extremes (7,3),(2,8),(-3,3),(2,-2)
// alternate with the corners of the bounding square. The points run in the orientation signed_area
// reports as negative.
TEST_F(DrawCommands, CirclePointsKindsAndOrientation) {
    start("Circle");
    click(2, 3);
    EXPECT_EQ(transcript().back(), "Radius or point on perimeter of circle:");
    drv.move(4, 3);
    click(2, 8);
    object* o = only_object();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(points_of(o), (Strings{"X(7,3)", "C(7,8)", "X(2,8)", "C(-3,8)", "X(-3,3)", "C(-3,-2)", "X(2,-2)",
                                     "C(7,-2)"}));
    expect_screen_matches(o);
    EXPECT_LT(signed_area(o), 0);
    EXPECT_NEAR(-signed_area(o), 78.2732, 1e-3);
}

TEST_F(DrawCommands, TypedRadiusIsConvertedOnce) {
    struct Case {
        int units;
        const char* typed;
        double radius;
    };
    // Inches keep 5, centimetres scale 5 by 0.3937007874, and metre units turn a typed 2.54 into
    // 1.0. With centre (0,0), the first point's x and the second point's y equal the radius.
    const Case cases[] = {
        {kUnitsDecimalInches, "5", 5.0},
        {kUnitsCentimeters, "5", 5 * 0.3937007874},
        {kUnitsMeters, "2.54", 1.0},
    };
    for (const auto& c : cases) {
        CommandFixture f;
        f.state.settings.units = c.units;
        f.start("Circle");
        f.click(0, 0);
        f.drv.line(c.typed);
        object* o = f.only_object();
        ASSERT_NE(o, nullptr) << c.typed;
        EXPECT_NEAR(o->first_point()->x(), c.radius, 1e-9) << c.units;
        EXPECT_NEAR(o->first_point()->next->y(), c.radius, 1e-9) << c.units;
        EXPECT_EQ(f.drv.depth(), 0u);
    }
}

TEST_F(DrawCommands, DimPointsAndMeasuringLine) {
    start("Dim");
    click(1, 1);
    drv.move(3, 1);
    // While dragging only the measuring line shows; its heads are DimSize x DimArrowSize.
    EXPECT_EQ(screen.shown(), (std::multiset<std::string>{"arrow (3.0000,1.0000) (1.0000,1.0000) head 0.3500"}));
    click(5, 1);
    EXPECT_EQ(transcript().back(), "Location for label:");
    drv.move(3, 2);
    click(3, 4);
    object* o = only_object();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kind(), kKindDimension);
    EXPECT_EQ(o->data()->dimension_type(), 'A');
    // Points are stored as second end, first end, then the label location.
    EXPECT_EQ(points_of(o), (Strings{"D(5,1)", "D(1,1)", "D(3,4)"}));
    expect_screen_matches(o);
}

// The table is owned here so it outlives the commands that use env.fonts. Without with_fonts,
// env.fonts stays unset.
struct TextCommand : DrawCommands {
    std::unique_ptr<StrokeFontTable> fonts;
    void with_fonts() {
        fonts = std::make_unique<StrokeFontTable>(drv.reporter);
        ASSERT_GT(fonts->list_stroke_fonts(KES_DATA_DIR), 0);
        env.fonts = fonts.get();
    }
};

TEST_F(TextCommand, NoFontsRefuses) {
    start("Text");
    EXPECT_EQ(drv.reporter.texts("message"), Strings{"Can't draw text.  No font files (*.CHR) available."});
    EXPECT_EQ(drv.depth(), 0u);
}

TEST_F(TextCommand, DialogDefaultsStoredValuesAndNewDefaults) {
    with_fonts();
    state.settings.units = kUnitsCentimeters;
    state.settings.text_size = 1.0;
    // In centimetres the 1-inch size is offered as 2.54, and -30 degrees held in radians is
    // offered as -30.
    state.settings.text_angle = -30 * 0.017453292519943295;
    // A cancelled dialog shows the defaults it offered.
    drv.reporter.field_answers.push_back(std::nullopt);
    start("Text");
    click(1, 2);
    // The form is copied now because the second run overwrites last_form.
    const FieldForm form = drv.reporter.last_form;
    EXPECT_TRUE(objects().empty());
    // 5.08 cm becomes a 2-inch height, and 45 degrees is stored in radians.
    drv.reporter.field_answers.push_back(Strings{"Hello", "5.08", "45"});
    start("Text");
    click(1, 2);
    EXPECT_EQ(form.caption, "Enter Text Info");
    ASSERT_EQ(form.fields.size(), 3u);
    EXPECT_EQ(form.fields[0].label, "Text:");
    EXPECT_EQ(form.fields[0].text, "Temp");
    EXPECT_DOUBLE_EQ(std::stod(form.fields[1].text), 2.54);
    EXPECT_DOUBLE_EQ(std::stod(form.fields[2].text), -30);  // half away from zero, not -29
    object* o = only_object();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kind(), kKindText);
    EXPECT_EQ(o->data()->text(), "Hello");
    EXPECT_NEAR(o->data()->height(), 2.0, 1e-9);
    EXPECT_NEAR(o->data()->angle(), 45 * 0.017453292519943295, 1e-15);
    EXPECT_EQ(o->data()->font(), "LITTLE.CHR");
    EXPECT_NEAR(state.settings.text_size, 2.0, 1e-9);
    // The saved angle is rounded to six decimal places.
    EXPECT_EQ(state.settings.text_angle, 0.785398) << "as the settings file keeps it";
}

TEST_F(TextCommand, ZeroSizeAndCancelDiscardTheText) {
    with_fonts();
    // A zero size is refused with a message and no object, and a cancelled dialog also discards
    // the text. The text size setting stays 1.0 after both.
    drv.reporter.field_answers.push_back(Strings{"Hi", "0", "0"});
    start("Text");
    click(0, 0);
    EXPECT_EQ(drv.reporter.texts("message"), Strings{"Text object must have a size greater than zero"});
    EXPECT_TRUE(objects().empty());
    drv.reporter.field_answers.push_back(std::nullopt);
    start("Text");
    click(0, 0);
    EXPECT_TRUE(objects().empty());
    EXPECT_EQ(state.settings.text_size, 1.0);
    EXPECT_TRUE(screen.shown().empty());
}

}  // namespace
}  // namespace kes::testing
