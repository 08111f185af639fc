/*
 * Checks the two halves of command availability: command_hidden, which hides a command when any of
 * its requirement options lacks its matching fact, and gather_availability, which derives those
 * facts from a drawing. The first test pairs each hide option with a pointer to its
 * AvailabilityFacts field and sets just that field. The second builds a dot and an arrowed,
 * notched line, then turns their layer off to see which facts drop.
 */
#include "shell/availability.h"

#include <gtest/gtest.h>

#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"

namespace kes {
namespace {

TEST(Availability, EachRequirementAgainstItsFact) {
    struct Case {
        EFuncOptions option;
        // A pointer to member lets one loop set exactly the fact that should satisfy the option
        // under test.
        bool AvailabilityFacts::*fact;
    };
    const Case cases[] = {
        {fHideNoObj, &AvailabilityFacts::visible_object},
        {fHideNoSymbol, &AvailabilityFacts::symbol_definition},
        {fHideNoSymbolLib, &AvailabilityFacts::symbol_library},
        {fHideNoUndo, &AvailabilityFacts::undo_record},
        {fHideNoArrow, &AvailabilityFacts::visible_arrow},
        {fHideNoText, &AvailabilityFacts::visible_text},
        {fHideNoPoly, &AvailabilityFacts::visible_outline},
        {fHideNoDot, &AvailabilityFacts::visible_dot},
        {fHideNoMarker, &AvailabilityFacts::marker_piece},
        {fHideNoGroup, &AvailabilityFacts::visible_grouped},
        {fHideNoAutoArrow, &AvailabilityFacts::visible_auto_arrow},
        {fHideNoPolyOrSymbol, &AvailabilityFacts::visible_outline_or_insert},
        {fHideNoPlaid, &AvailabilityFacts::visible_plaid},
        {fHideNoNotch, &AvailabilityFacts::visible_notch},
        {fHideNoDigitizer, &AvailabilityFacts::tablet_present},
    };
    for (const Case& c : cases) {
        AvailabilityFacts f;
        // A default-constructed AvailabilityFacts satisfies none of the listed options, so each
        // starts hidden.
        EXPECT_TRUE(command_hidden(f, {c.option})) << c.option;
        f.*c.fact = true;
        EXPECT_FALSE(command_hidden(f, {c.option})) << c.option;
        // visible_objects is still zero here, so adding fHideNoTwoObj hides the command again even
        // though the first option is met.
        EXPECT_TRUE(command_hidden(f, {c.option, fHideNoTwoObj})) << "every requirement must hold";
    }
    AvailabilityFacts f;
    for (EFuncOptions o : {fNoFlags, fHideNoPrinter, fHideArrow, fSelNoXarcCorner, fSelNoDot})
        EXPECT_FALSE(command_hidden(f, {o})) << "never hides: " << o;
    EXPECT_FALSE(command_hidden(f, {}));
    // The count options need two: one object or outline still hides, two shows.
    f.outlines = 1;
    f.visible_objects = 1;
    EXPECT_TRUE(command_hidden(f, {fHideNoTwoPoly}));
    EXPECT_TRUE(command_hidden(f, {fHideNoTwoObj}));
    f.outlines = 2;
    f.visible_objects = 2;
    EXPECT_FALSE(command_hidden(f, {fHideNoTwoPoly}));
    EXPECT_FALSE(command_hidden(f, {fHideNoTwoObj}));
}

TEST(Availability, GatheredFromTheDrawing) {
    RecordingReporter r;
    ProgramState state(r);
    Drawing d(state);
    EXPECT_FALSE(gather_availability(d).visible_object);

    // A 'P' object with a single point is the shape the test expects to set visible_dot.
    object* dot = append_new_object(d, 'P');
    add_point(dot, 1, 1, 'L');
    object* line = append_new_object(d, 'P');
    point* a = add_point(line, 0, 0, 'L');
    add_point(line, 1, 0, 'L');
    add_point(line, 2, 0, 'O');
    // Two of the line's four points carry arrows, the mix the test expects to set
    // visible_auto_arrow.
    a->data->new_arrow(0.1, 0.1, "A1", r);
    add_point(line, 3, 0, 'L')->data->new_arrow(0.1, 0, "A2", r);
    line->first_point()->next->data->set_notch(1);

    AvailabilityFacts f = gather_availability(d);
    EXPECT_TRUE(f.visible_object);
    EXPECT_EQ(f.visible_objects, 2);
    EXPECT_EQ(f.outlines, 2);
    EXPECT_TRUE(f.visible_dot);
    EXPECT_TRUE(f.visible_outline);
    EXPECT_TRUE(f.visible_arrow);
    EXPECT_TRUE(f.visible_auto_arrow) << "two arrowed points and some without";
    EXPECT_TRUE(f.visible_notch);
    EXPECT_FALSE(f.visible_text);
    EXPECT_FALSE(f.marker_piece);

    // Objects of a layer that is off are not visible, but still count as outlines.
    dot->data()->set_layer(3);
    line->data()->set_layer(3);
    state.global.layers[3].on = 0;
    f = gather_availability(d);
    EXPECT_FALSE(f.visible_object);
    EXPECT_FALSE(f.visible_arrow);
    EXPECT_EQ(f.outlines, 2);
}

}  // namespace
}  // namespace kes
