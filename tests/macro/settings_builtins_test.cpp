// Drawing-wide settings, layers, the marker area and clearing the drawing from a macro.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "model/symbols.h"

namespace kes {
namespace {

using test::DrawingFixture;

// One table row: the macro text to run and the exact message the run must stop with.
struct ErrorCase {
    const char* statements;
    const char* error;
};

class SettingsErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Every row runs on one 'P' object in a fresh fixture and then checks that no setting moved: a
// failing built-in must leave the object count, colour, fill pattern, scale and layer 3 as they
// were.
TEST_P(SettingsErrorTest, StopsTheRunAndChangesNothing) {
    const ErrorCase& c = GetParam();
    DrawingFixture f;
    // Because this object is present, the failing new_drawing and open_drawing rows are shown not
    // to clear the drawing.
    append_new_object(f.drawing, 'P');
    EXPECT_EQ(f.run(c.statements), -2) << c.statements;
    EXPECT_EQ(f.error(), c.error) << c.statements;
    EXPECT_EQ(f.drawing.object_count(), 1) << c.statements;
    EXPECT_EQ(f.drawing.current_colour, 0) << c.statements;
    EXPECT_EQ(f.drawing.current_fill_pattern, 0) << c.statements;
    EXPECT_DOUBLE_EQ(f.drawing.view_scale, 14.3) << c.statements;
    const layer_record& l3 = f.state.global.layers[3];
    EXPECT_EQ(l3.on, 1) << c.statements;
    EXPECT_EQ(l3.name, "Layer3") << c.statements;
    EXPECT_EQ(l3.cut_ratio, 1) << c.statements;
}

// The out-of-range bounds here: pattern 13 and -1, scale 0 and negatives, layers 24 and -1, cut
// ratios 0 and 10. 1e308 * 10 overflows to infinity, which origin and marker_width refuse.
INSTANTIATE_TEST_SUITE_P(Table, SettingsErrorTest, ::testing::Values(
    ErrorCase{"color(\"PURPLE\");", "color not found"},
    ErrorCase{"color(\"\");", "color not found"},
    ErrorCase{"pattern(13);", "value out of range"},
    ErrorCase{"pattern(0 - 1);", "value out of range"},
    ErrorCase{"scale(0);", "value out of range"},
    ErrorCase{"scale(0 - 2);", "value out of range"},
    ErrorCase{"origin(1e308 * 10, 0);", "value out of range"},
    ErrorCase{"marker_width(0 - 1e308 * 10);", "value out of range"},
    ErrorCase{"name_layer(24, \"x\");", "layer name not found"},
    ErrorCase{"name_layer(0 - 1, \"x\");", "layer name not found"},
    ErrorCase{"color_layer(3, \"nosuch\");", "color not found"},
    ErrorCase{"set_layer(3, \"OFF\", \"Back\");", "parameter error"},  // the colour must follow the name
    ErrorCase{"set_layer(3, \"OFF\", \"Back\", \"nosuch\");", "color not found"},
    ErrorCase{"set_layer(24, \"OFF\");", "layer name not found"},
    ErrorCase{"set_layer_cutratio(3, 0);", "value out of range"},
    ErrorCase{"set_layer_cutratio(3, 10);", "value out of range"},
    ErrorCase{"set_layer_cutratio(24, 2);", "layer name not found"},
    ErrorCase{"new_drawing(1);", "parentheses expected"},
    // nothing reads the legacy format yet, so nothing is cleared for it
    ErrorCase{"open_drawing(\"old.txt\");", "function not available in this version"}));

// A later call replaces an earlier one: LIGHTRED then UseLayerColor ends at 0. An unknown pattern
// name after HATCH keeps 7 and the run still succeeds, unlike an unknown colour name. Names match
// without case, and 12.9 is cut to pattern 12.
TEST(SettingsTest, CurrentAttributes) {
    struct Case {
        const char* statements;
        int colour, pattern, line;
    } cases[] = {
        {"color(\"red\");", 4, 0, 0},
        {"color(\"LIGHTRED\"); color(\"UseLayerColor\");", 0, 0, 0},
        {"color(\"WHITE\");", 15, 0, 0},
        {"pattern(\"HATCH\");", 0, 7, 0},
        {"pattern(3);", 0, 3, 0},
        {"pattern(12.9);", 0, 12, 0},
        {"pattern(\"HATCH\"); pattern(\"BOGUS\");", 0, 7, 0},
        {"line(\"dashed_line\");", 0, 0, 3},
        {"line(\"CENTER_LINE\"); line(\"THICK\");", 0, 0, 2},
    };
    for (const Case& c : cases) {
        DrawingFixture f;
        ASSERT_EQ(f.run(c.statements), 1) << c.statements << f.prompts();
        EXPECT_EQ(f.drawing.current_colour, c.colour) << c.statements;
        EXPECT_EQ(f.drawing.current_fill_pattern, c.pattern) << c.statements;
        EXPECT_EQ(f.drawing.current_line_type, c.line) << c.statements;
    }
}

// grid("on") shows the grid and reports ToggleGrid=1; any other word, such as "yes" in the second
// run on the same fixture, hides it again. printer_area accepts any text.
TEST(SettingsTest, ViewAndPrinter) {
    DrawingFixture f;
    ASSERT_EQ(f.run("grid(\"on\"); scale(20.5); origin(1, 0 - 2); printer_origin(3, 4); printer_area(\"whatever\");"), 1)
        << f.prompts();
    EXPECT_TRUE(f.session.world.grid_shown());
    EXPECT_TRUE(f.reporter.has("check", "ToggleGrid=1"));
    EXPECT_DOUBLE_EQ(f.drawing.view_scale, 20.5);
    EXPECT_EQ(f.session.world.origin().x, 1);
    EXPECT_EQ(f.session.world.origin().y, -2);
    EXPECT_EQ(f.session.world.printer_origin().x, 3);
    EXPECT_EQ(f.session.world.printer_origin().y, 4);
    ASSERT_EQ(f.run("grid(\"yes\");"), 1);
    EXPECT_FALSE(f.session.world.grid_shown());
}

// On/off, names and colours match without case, and the name and colour after the on/off word are
// optional. Cut ratio 3.9 is cut to 3.
TEST(SettingsTest, Layers) {
    DrawingFixture f;
    ASSERT_EQ(f.run("set_layer(3, \"off\");\n"
                    "set_layer(4, \"On\", \"Front\", \"brown\");\n"
                    "set_layer(5, \"OFF\", \"FifteenCharName\", \"BLUE\");\n"
                    "name_layer(6, \"TwentyCharacterName1\");\n"
                    "color_layer(7, \"YELLOW\");\n"
                    "set_layer_cutratio(8, 3.9);\n"
                    "set_layer(1, \"ON\", \"Vorderteil Gr\xC3\xB6\xC3\x9F" "e 38\", \"RED\");\n"),
              1)
        << f.prompts();
    const auto& layers = f.state.global.layers;
    EXPECT_EQ(layers[3].on, 0);
    EXPECT_EQ(layers[3].name, "Layer3");  // hiding keeps name and colour
    EXPECT_EQ(layers[3].colour, 4);
    EXPECT_EQ(layers[4].on, 1);
    EXPECT_EQ(layers[4].name, "Front");
    EXPECT_EQ(layers[4].colour, 6);
    EXPECT_EQ(layers[5].on, 0);
    EXPECT_EQ(layers[5].name, "FifteenCharName");  // all 15 characters stay
    EXPECT_EQ(layers[6].name, "TwentyCharacter");
    EXPECT_EQ(layers[7].colour, 14);
    EXPECT_EQ(layers[8].cut_ratio, 3);
    // "Vorderteil Größe 38" has 19 characters; the first 15 stop at ß and take 17 bytes, because ö
    // and ß take two each.
    EXPECT_EQ(layers[1].name, "Vorderteil Gr\xC3\xB6\xC3\x9F");  // 15 characters, not 15 bytes
    // A program in Windows-1252, as the Windows program wrote them, names in UTF-8.
    // A line in UTF-8 beside it keeps its letters.
    ASSERT_EQ(f.run("name_layer(2, \"Gr\xF6\xDF" "e\");\nname_layer(9, \"Gr\xC3\xB6\xC3\x9F" "e\");\n"), 1)
        << f.prompts();
    // Both spellings end as the same five letters in 7 bytes, so the encoding is chosen line by
    // line, not once for the whole program.
    EXPECT_EQ(layers[2].name, "Gr\xC3\xB6\xC3\x9F" "e");
    EXPECT_EQ(layers[9].name, "Gr\xC3\xB6\xC3\x9F" "e");
}

// The 60-character style keeps 49. Note numbers are cut, so 2.8 fills note 2. Notes 3 and -1 still
// let the run succeed, and note 0, never set, reads as a single space.
TEST(SettingsTest, MarkerArea) {
    DrawingFixture f;
    const std::string sixty(60, 'x');
    ASSERT_EQ(f.run("marker_area(\"ON\"); marker_origin(1.5, 2.5); marker_width(58);\n"
                    "marker_style(\"" + sixty + "\"); marker_fabric(\"Denim\");\n"
                    "marker_notes(1, \"Cut on fold\"); marker_notes(2.8, \"Last\"); marker_notes(3, \"x\"); marker_notes(0 - 1, \"y\");\n"),
              1)
        << f.prompts();
    const MarkerArea& a = f.drawing.marker_area;
    EXPECT_TRUE(a.is_shown());
    EXPECT_TRUE(f.reporter.has("check", "ToggleMarkerArea=1"));
    EXPECT_EQ(a.origin_x, 1.5);
    EXPECT_EQ(a.origin_y, 2.5);
    EXPECT_EQ(a.width, 58);
    EXPECT_EQ(a.style(), std::string(49, 'x'));
    EXPECT_EQ(a.fabric(), "Denim");
    EXPECT_EQ(a.note(0), " ");
    EXPECT_EQ(a.note(1), "Cut on fold");
    EXPECT_EQ(a.note(2), "Last");
    // Lower-case "off" hides the area too.
    ASSERT_EQ(f.run("marker_area(\"off\");"), 1);
    EXPECT_FALSE(a.is_shown());
    // The stripe grid; a negative step keeps the one before.
    ASSERT_EQ(f.run("marker_plaid(0.5, 0.25, 2, 3); marker_plaid(1, 2, 0 - 1, 0);"), 1) << f.prompts();
    EXPECT_EQ(a.plaid_base_x, 1);
    EXPECT_EQ(a.plaid_base_y, 2);
    EXPECT_EQ(a.plaid_step_x, 2);
    EXPECT_EQ(a.plaid_step_y, 0);
}

// new_drawing removes the objects and symbol definitions, resets layer 3 to Layer3 and on, and
// renames the file NONAME.KES. modified stays false even though the run adds an object afterwards.
TEST(SettingsTest, NewDrawingEmptiesAndRenames) {
    DrawingFixture f;
    f.state.global.file_name = "/tmp/coat.kes";
    new_symbol_def(f.drawing)->set_name("Button", f.reporter);
    ASSERT_EQ(f.run("o = newobject(\"POLY\"); p = addpoint(0, 0, \"LINE\");\n"
                    "set_layer(3, \"OFF\", \"Back\", \"RED\");\n"
                    "new_drawing();\n"
                    "o = newobject(\"POLY\");\n"),
              1)
        << f.prompts();
    // the drawing is empty again before the last object
    EXPECT_EQ(f.drawing.object_count(), 1);
    // No points means the only object left is the new POLY, not the first one with its point.
    EXPECT_EQ(point_count(f.drawing.first_object), 0);
    EXPECT_EQ(f.drawing.first_symbol, nullptr);
    EXPECT_EQ(f.state.global.layers[3].name, "Layer3");
    EXPECT_EQ(f.state.global.layers[3].on, 1);
    EXPECT_EQ(f.state.global.file_name, "NONAME.KES");
    EXPECT_FALSE(f.drawing.modified);
}

}  // namespace
}  // namespace kes
