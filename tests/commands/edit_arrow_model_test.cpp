#include "commands/edit_arrow_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/lengths.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"

namespace kes {
namespace {

struct ArrowFixture : ::testing::Test {
    RecordingReporter reporter;
    ProgramState state{reporter};
    arrow_point arrow;
    ArrowFixture() {
        state.settings.units = kUnitsDecimalInches;
        state.settings.arrow_about_layer = 0;
        arrow.set_name("Waist", reporter);
        arrow.set(0, 1.0, 2.0);
        arrow.set(3, 0.5, 0.0);
        arrow.set(10, -0.25, 0.125);
    }
    EditArrowModel model(int mode, int unit = 0) {
        state.settings.edit_arrow_mode = mode;
        state.settings.edit_arrow_unit = unit;
        return EditArrowModel(arrow, state, reporter);
    }
};

TEST_F(ArrowFixture, PresentationPerModeAndUnit) {
    struct Case {
        int mode, unit, units, base, size;
        const char* x;
        const char* y;
    };
    const Case cases[] = {
        // X-Y: sizes without their own entry are blank.
        {1, 0, kUnitsDecimalInches, 0, 0, "1.00", "2.00"},
        {1, 0, kUnitsDecimalInches, 0, 1, " ", " "},
        {1, 0, kUnitsDecimalInches, 0, 3, "0.50", "0.00"},
        {1, 0, kUnitsDecimalInches, 0, 10, "-0.25", "0.12"},
        // Polar: length and direction; four significant digits, two decimals.
        {0, 0, kUnitsDecimalInches, 0, 0, "2.24", "63.434948823"},
        {0, 0, kUnitsDecimalInches, 0, 2, " ", " "},
        {0, 0, kUnitsDecimalInches, 0, 3, "0.50", "0"},
        {0, 0, kUnitsDecimalInches, 0, 10, "0.28", "153.434948823"},
        // Relative: the sum of the steps from the base; below it, of the steps up to it.
        {3, 0, kUnitsDecimalInches, 0, 0, "0.00", "0.00"},
        {3, 0, kUnitsDecimalInches, 0, 2, "2.00", "4.00"},
        {3, 0, kUnitsDecimalInches, 0, 4, "3.00", "4.00"},
        {3, 0, kUnitsDecimalInches, 3, 1, "2.00", "4.00"},
        {3, 0, kUnitsDecimalInches, 3, 3, "0.00", "0.00"},
        // Scaled: the step; blank where it equals the neighbour's toward the base.
        {2, 0, kUnitsDecimalInches, 0, 0, "0.00", "0.00"},
        {2, 0, kUnitsDecimalInches, 0, 1, "1.00", "2.00"},
        {2, 0, kUnitsDecimalInches, 0, 2, " ", " "},
        {2, 0, kUnitsDecimalInches, 0, 3, "0.50", "0.00"},
        {2, 0, kUnitsDecimalInches, 0, 4, " ", " "},
        {2, 0, kUnitsDecimalInches, 5, 4, "0.50", "0.00"},
        {2, 0, kUnitsDecimalInches, 5, 3, " ", " "},
        // Inch fractions.
        {1, 3, kUnitsInches, 0, 3, "1/2\"", "0'"},
        {1, 4, kUnitsInches, 0, 10, "-1/4\"", "1/8\""},
        {3, 5, kUnitsFeetInches, 0, 14, "4-1/4\"", "4-5/8\""},
        // Millimetres and centimetres.
        {1, 0, kUnitsCentimeters, 0, 0, "25.40", "50.80"},
        {1, 1, kUnitsMeters, 0, 0, "2.54", "5.08"},
        {1, 5, kUnitsCentimeters, 0, 0, "2.54", "5.08"},  // no such entry: decimal
    };
    for (const Case& c : cases) {
        state.settings.units = c.units;
        state.settings.arrow_about_layer = c.base;
        EditArrowModel m = model(c.mode, c.unit);
        m.set_scroll(c.size > 8 ? c.size - 8 : 0);
        EditArrowModel::Row r = m.row(c.size - m.scroll());
        EXPECT_EQ(r.size, c.size);
        EXPECT_EQ(r.x, c.x) << "mode " << c.mode << " unit " << c.unit << " size " << c.size;
        EXPECT_EQ(r.y, c.y) << "mode " << c.mode << " unit " << c.unit << " size " << c.size;
        EXPECT_EQ(r.base, (c.mode == 2 || c.mode == 3) && c.size == c.base);
    }
    // 14.5 inches at 1/32.
    arrow.set(0, 14.5, 0);
    state.settings.units = kUnitsFeetInches;
    EXPECT_EQ(model(1, 5).x_text(0), "1'2-1/2\"");
    arrow.set(0, 0.125, 0);
    EXPECT_EQ(model(1, 3).x_text(0), "1/8\"");
    arrow.set(0, 0, -1);
    EXPECT_EQ(model(0, 0).y_text(0), "270");
}

TEST_F(ArrowFixture, LabelsListsAndSettingsOutOfRange) {
    struct Case {
        int mode;
        const char* x;
        const char* y;
        int list_index;
    };
    for (const Case& c : {Case{0, "Distance", "Angle", 0}, Case{1, "dX", "dY", 1}, Case{2, "dX", "dY", 2},
                          Case{3, "dX", "dY", 3}, Case{4, "Distance", "Angle", -1}, Case{9, "dX", "dY", 1},
                          Case{-2, "dX", "dY", 1}}) {
        EditArrowModel m = model(c.mode);
        EXPECT_EQ(m.x_label(), c.x) << c.mode;
        EXPECT_EQ(m.y_label(), c.y) << c.mode;
        EXPECT_EQ(m.mode_list_index(), c.list_index) << c.mode;
    }
    EXPECT_EQ(model(1, 42).unit_code(), 0);
    state.settings.arrow_about_layer = 40;
    EXPECT_EQ(model(1).base_size(), 1);
    EXPECT_EQ(model(1).unit_items().size(), 6u);
    state.settings.units = kUnitsCentimeters;
    EditArrowModel metric = model(1, 1);
    EXPECT_EQ(metric.unit_items(), (std::vector<std::string>{"mm", "cm"}));
    EXPECT_EQ(metric.unit_code(), 7);
    EXPECT_EQ(model(1, 0).denominator(), 10);
    EXPECT_EQ(model(1).name, "Waist");
}

TEST_F(ArrowFixture, BreaksAndScrolling) {
    EditArrowModel m = model(1);
    EXPECT_TRUE(m.row(0).is_break);
    EXPECT_FALSE(m.row(1).is_break);
    m.toggle_break(1);  // a break holding what the size showed
    EXPECT_TRUE(m.row(1).is_break);
    EXPECT_EQ(m.row(1).x, "1.00");
    m.toggle_break(3);
    EXPECT_FALSE(arrow.is_break(3));
    EXPECT_EQ(arrow.get_dx(3), 1.0);
    m.toggle_break(0);  // size 0 keeps its entry
    ASSERT_NE(arrow.entry_of(0), nullptr);
    EXPECT_EQ(arrow.get_dx(0), 1.0);

    m.set_scroll(15);
    EXPECT_EQ(m.row(8).size, 23);
    m.set_scroll(99);
    EXPECT_EQ(m.scroll(), 15);
    m.make_base(2);
    EXPECT_EQ(state.settings.arrow_about_layer, 17);
}

TEST_F(ArrowFixture, Nudges) {
    {  // X-Y: only the size's own entry, by 1/8 inch.
        EditArrowModel m = model(1, 3);
        m.nudge(2, false, true);
        EXPECT_DOUBLE_EQ(arrow.get_dx(2), 1.125);
        EXPECT_DOUBLE_EQ(arrow.get_dy(2), 2.0);
        m.nudge(2, true, false);
        EXPECT_DOUBLE_EQ(arrow.get_dy(2), 1.875);
        EXPECT_DOUBLE_EQ(arrow.get_dx(3), 0.5);
    }
    {  // Relative, base 0: size 5 moves, sizes 6 and up stay where they were.
        arrow.clear_entries();
        arrow.set(0, 0, 0);
        arrow.set(1, 0.25, 0);
        EditArrowModel m = model(3, 3);
        std::vector<std::string> before;
        for (int s = 0; s < kSizeCount; ++s) before.push_back(m.x_text(s));
        m.nudge(5, false, true);
        EXPECT_EQ(m.x_text(5), "1-3/8\"");
        for (int s = 0; s < kSizeCount; ++s)
            if (s != 5) {
                EXPECT_EQ(m.x_text(s), before[static_cast<std::size_t>(s)]) << s;
            }
        // Below the base the same holds.
        state.settings.arrow_about_layer = 10;
        EditArrowModel below = model(3, 3);
        before.clear();
        for (int s = 0; s < kSizeCount; ++s) before.push_back(below.x_text(s));
        below.nudge(4, false, false);
        for (int s = 0; s < kSizeCount; ++s)
            if (s != 4) {
                EXPECT_EQ(below.x_text(s), before[static_cast<std::size_t>(s)]) << s;
            }
        EXPECT_NE(below.x_text(4), before[4]);
        state.settings.arrow_about_layer = 0;
    }
    {  // Scaled: the step of size 5 grows; size 6 keeps its step.
        arrow.clear_entries();
        arrow.set(0, 0, 0);
        arrow.set(1, 0.25, 0);
        EditArrowModel m = model(2, 2);
        m.nudge(5, false, true);
        EXPECT_DOUBLE_EQ(arrow.get_dx(5), 0.5);
        EXPECT_DOUBLE_EQ(arrow.get_dx(6), 0.25);
        EXPECT_DOUBLE_EQ(arrow.get_dx(4), 0.25);
        m.nudge(0, false, true);  // the base: nothing
        EXPECT_DOUBLE_EQ(arrow.get_dx(0), 0.0);
    }
    {  // Scaled in millimetres: one millimetre, not a tenth of an inch.
        state.settings.units = kUnitsCentimeters;
        arrow.clear_entries();
        arrow.set(0, 0, 0);
        EditArrowModel m = model(2, 0);
        m.nudge(3, true, true);
        EXPECT_NEAR(arrow.get_dy(3), 0.1 / 2.54, 1e-12);
        state.settings.units = kUnitsDecimalInches;
    }
    {  // Polar: the Y button turns by a degree, the X button lengthens.
        arrow.clear_entries();
        arrow.set(0, 1, 0);
        EditArrowModel m = model(0, 1);
        m.nudge(0, true, true);
        EXPECT_EQ(m.y_text(0), "1");
        m.nudge(0, false, false);
        EXPECT_NEAR(std::hypot(arrow.get_dx(0), arrow.get_dy(0)), 0.5, 1e-12);
    }
}

TEST_F(ArrowFixture, TypedEdits) {
    {  // X-Y: typing into a blank cell makes a break there.
        EditArrowModel m = model(1);
        m.edit(1, false, "0.75");
        EXPECT_TRUE(arrow.is_break(1));
        EXPECT_DOUBLE_EQ(arrow.get_dx(1), 0.75);
        EXPECT_DOUBLE_EQ(arrow.get_dy(1), 2.0);
        m.edit(3, true, "0.00");  // unchanged text: nothing
        EXPECT_DOUBLE_EQ(arrow.get_dy(3), 0.0);
        m.edit(3, true, "1-1/2");
        EXPECT_DOUBLE_EQ(arrow.get_dy(3), 1.5);
    }
    {  // Scaled: a blank cell takes the typed step.
        EditArrowModel m = model(2);
        ASSERT_EQ(m.x_text(2), " ");
        m.edit(2, false, "3");
        EXPECT_DOUBLE_EQ(arrow.get_dx(2), 3.0);
        EXPECT_DOUBLE_EQ(arrow.get_dx(3), 0.5);
        // Below the base, the base keeps its offsets first.
        state.settings.arrow_about_layer = 12;
        EditArrowModel low = model(2);
        low.edit(11, false, "2");
        ASSERT_NE(arrow.entry_of(12), nullptr);
        EXPECT_DOUBLE_EQ(arrow.get_dx(12), -0.25);
        EXPECT_DOUBLE_EQ(arrow.get_dx(11), 2.0);
        state.settings.arrow_about_layer = 0;
    }
    {  // Relative: the typed value becomes the size's cumulative value.
        EditArrowModel m = model(3);
        m.edit(5, true, "7");
        EXPECT_EQ(m.y_text(5), "7.00");
        EXPECT_EQ(m.y_text(6), "10.00");  // as before: the sizes above stay
    }
    {  // Polar: length and degrees; millimetres a tenth.
        state.settings.units = kUnitsCentimeters;
        EditArrowModel m = model(0, 0);
        m.edit(0, true, "90");
        m.edit(0, false, "25.4");
        EXPECT_NEAR(arrow.get_dx(0), 0.0, 1e-12);
        EXPECT_NEAR(arrow.get_dy(0), 1.0, 1e-12);
        m.edit(0, false, "1'");  // a foot whatever the unit
        EXPECT_NEAR(arrow.get_dy(0), 12.0, 1e-12);
    }
    {  // Feet and inches in a metric unit; a plain number stays in the display unit.
        struct Case {
            int unit;  // 0 mm, 1 cm
            const char* typed;
            double inches;
        };
        const Case cases[] = {{1, "5'6", 66}, {0, "5'6", 66}, {0, "2\"", 2}, {1, "1/2", 0.5 / 2.54}, {0, "25.4", 1}};
        for (const Case& c : cases) {
            EditArrowModel m = model(1, c.unit);
            m.edit(2, false, c.typed);
            EXPECT_NEAR(arrow.get_dx(2), c.inches, 1e-12) << c.typed << " in unit " << c.unit;
        }
        state.settings.units = kUnitsDecimalInches;
    }
}

TEST_F(ArrowFixture, OkRoundsOnlyWhenTheSettingAsks) {
    arrow.set(5, 1.06, 0.3);
    {
        EditArrowModel m = model(1, 0);
        m.name = "Hip";
        m.ok();
        EXPECT_EQ(arrow.name(), "Hip");
        EXPECT_DOUBLE_EQ(arrow.get_dx(5), 1.06);
    }
    {
        EditArrowModel m = model(1, 3);  // eighths
        m.name = "9bad";
        m.ok();
        EXPECT_EQ(arrow.name(), "Hip");  // refused
        EXPECT_DOUBLE_EQ(arrow.get_dx(5), 1.0);
        EXPECT_DOUBLE_EQ(arrow.get_dy(5), 0.25);
        EXPECT_DOUBLE_EQ(arrow.get_dx(3), 0.5);
    }
    {  // Polar rounds the length and keeps the direction.
        arrow.set(5, 0.3, 0.4);
        EditArrowModel m = model(0, 2);  // quarters
        m.ok();
        EXPECT_NEAR(arrow.get_dx(5), 0.3, 1e-12);
        EXPECT_NEAR(arrow.get_dy(5), 0.4, 1e-12);
        arrow.set(5, 0.36, 0.48);  // length 0.6
        m.ok();
        EXPECT_NEAR(std::hypot(arrow.get_dx(5), arrow.get_dy(5)), 0.5, 1e-12);
    }
    {  // 6 truncates to tenths of the display unit.
        state.settings.units = kUnitsCentimeters;
        arrow.set(5, 1.0, 0.0);  // 2.54 cm
        EditArrowModel m = model(1, 6);
        m.ok();
        EXPECT_NEAR(arrow.get_dx(5), 2.5 / 2.54, 1e-12);
    }
}

}  // namespace
}  // namespace kes
