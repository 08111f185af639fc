/*
 * Tests the attribute choosers, the layer edit session and the commands and status boxes that open
 * them. The cell tables map colour, pattern and line indexes to form cell names. ChooserForm is
 * checked for its clicks and bounds. LayerEditSession is driven row by row: it buffers the typed
 * names, scrolls, wraps cut ratios, resets and restores. The command tests script the dialogs
 * through ScriptedAttributeDialogs and check the drawing's current attributes, the modified flag
 * and that mouse events are stopped while a dialog is shown.
 */
#include "commands/attribute_dialogs.h"

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "render/form_graphics.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

// Colour i sits at row i/4+1 and column i%4+1, and the name puts the column first: 9 is row 3,
// column 2, so "Panel23". Patterns 0 and 1 swap cells, and line i is Line(i+1).
TEST(AttributeCells, PanelPatternAndLineMappings) {
    struct Case {
        ChooserKind kind;
        int index;
        std::string cell;
    };
    const Case cases[] = {
        {ChooserKind::colour, 0, "Panel11"},    {ChooserKind::colour, 3, "Panel41"},
        {ChooserKind::colour, 4, "Panel12"},    {ChooserKind::colour, 9, "Panel23"},
        {ChooserKind::colour, 15, "Panel44"},   {ChooserKind::pattern, 0, "PaintBox2"},
        {ChooserKind::pattern, 1, "PaintBox1"}, {ChooserKind::pattern, 2, "PaintBox3"},
        {ChooserKind::pattern, 5, "PaintBox6"}, {ChooserKind::pattern, 7, "PaintBox8"},
        {ChooserKind::line, 0, "Line1"},        {ChooserKind::line, 4, "Line5"},
    };
    for (const Case& c : cases) {
        std::string cell;
        if (c.kind == ChooserKind::colour) {
            cell = colour_panel_name(c.index);
            const ColourPanel& p = colour_panels()[static_cast<size_t>(c.index)];
            EXPECT_EQ((p.row - 1) * 4 + (p.column - 1), c.index);
        } else if (c.kind == ChooserKind::pattern) {
            cell = pattern_cells()[static_cast<size_t>(c.index)].cell;
            EXPECT_EQ(pattern_cells()[static_cast<size_t>(c.index)].pattern, c.index);
        } else {
            cell = line_cells()[static_cast<size_t>(c.index)].cell;
        }
        EXPECT_EQ(cell, c.cell) << c.index;
    }
    // The hatches match the status box's, so the dialog shows what the box will.
    for (const PatternCell& p : pattern_cells()) EXPECT_EQ(p.brush, pattern_box_brush(p.pattern)) << p.name;
    for (const LineCell& l : line_cells()) EXPECT_EQ(l.pen, line_box_pen_style(l.style)) << l.name;
    // Index 16 is past the sixteen panels and gets an empty name.
    EXPECT_EQ(colour_panel_name(16), "");
}

TEST(AttributeCells, ChooserFormClicksAndBounds) {
    ChooserForm f(ChooserKind::pattern, 11, 0, 0);
    // A click on cell 8 changes nothing, while cell 3 is taken; only a double click also asks to
    // accept.
    EXPECT_EQ(f.chosen(), 11) << "a pattern past the cells is kept until a click";
    f.click(8);
    EXPECT_EQ(f.chosen(), 11);
    f.click(3);
    EXPECT_EQ(f.chosen(), 3);
    EXPECT_FALSE(f.accept_requested());
    f.double_click(5);
    EXPECT_EQ(f.chosen(), 5);
    EXPECT_TRUE(f.accept_requested());

    // Panel 0 shows the layer colour passed in, and every other panel shows the palette colour.
    ChooserForm c(ChooserKind::colour, 2, 0, make_colorref(1, 2, 3));
    EXPECT_EQ(c.panel_colour(0), make_colorref(1, 2, 3)) << "panel 0 is the layer's colour";
    EXPECT_EQ(c.panel_colour(9), palette_colour(9));
    EXPECT_STREQ(c.caption(), "Color");
    EXPECT_EQ(c.cell_count(), 16);
}

struct LayerSession : ::testing::Test {
    RecordingReporter reporter;
    ProgramState state{reporter};
    // Every test starts from the default layers.
    LayerSession() { reset_layers(state); }
    layer_record& layer(int i) { return state.global.layers[static_cast<size_t>(i)]; }
};

TEST_F(LayerSession, ScrollRowsAndCellTexts) {
    struct Case {
        int scroll_to, position, first, last;
    };
    // Nine rows are shown, and the position is clamped to 0..15, so 20 gives 15 and -3 gives 0.
    // Row 1 shows layer position and row 9 shows position + 8.
    const Case cases[] = {{0, 0, 0, 8}, {7, 7, 7, 15}, {15, 15, 15, 23}, {20, 15, 15, 23}, {-3, 0, 0, 8}};
    LayerEditSession s(state, reporter);
    for (const Case& c : cases) {
        s.scroll(c.scroll_to);
        EXPECT_EQ(s.position(), c.position);
        EXPECT_EQ(s.row_layer(1), c.first);
        EXPECT_EQ(s.row_layer(9), c.last);
        EXPECT_EQ(s.name_cell(1), "Layer" + std::to_string(c.first));
    }
    s.scroll(0);
    state.current_layer = 2;
    layer(1).on = 0;
    layer(4).cut_ratio = 7;
    // Rows are 1-based. Row 3 is layer 2, the current one; row 2 is layer 1, turned off; row 5 is
    // layer 4, with ratio 7.
    EXPECT_EQ(s.current_text(3), " * ");
    EXPECT_EQ(s.current_text(1), "   ");
    EXPECT_EQ(s.on_text(1), " On ");
    EXPECT_EQ(s.on_text(2), " Off ");
    EXPECT_EQ(s.ratio_text(5), " 7 ");
    EXPECT_EQ(s.colour(1), palette_colour(layer(0).colour));
}

TEST_F(LayerSession, RatioWrapsBothWays) {
    struct Case {
        int from;
        bool up;
        int to;
    };
    // The ratio cycles through 1..9: 9 up gives 1 and 1 down gives 9. Row 3 at position 10 is
    // layer 12.
    const Case cases[] = {{9, true, 1}, {1, false, 9}, {4, true, 5}, {4, false, 3}};
    LayerEditSession s(state, reporter);
    s.scroll(10);
    for (const Case& c : cases) {
        layer(12).cut_ratio = c.from;
        if (c.up) s.ratio_up(3);
        else s.ratio_down(3);
        EXPECT_EQ(layer(12).cut_ratio, c.to) << c.from << (c.up ? " up" : " down");
    }
}

TEST_F(LayerSession, NamesAreStoredOnScrollAndOnOk) {
    LayerEditSession s(state, reporter);
    // Typed names stay in the cells until a scroll or OK stores them.
    s.set_name_cell(2, "Sleeve");
    EXPECT_EQ(layer(1).name, "Layer1") << "not before a scroll or OK";
    s.scroll(10);
    EXPECT_EQ(layer(1).name, "Sleeve");
    EXPECT_EQ(s.name_cell(1), "Layer10");
    // Row 3 at position 10 is layer 12, and its stored name is cut to 15 characters.
    s.set_name_cell(3, "A name longer than fifteen");
    s.ok();
    EXPECT_EQ(layer(12).name, "A name longer t");
    s.scroll(0);
    EXPECT_EQ(s.name_cell(2), "Sleeve");
}

TEST_F(LayerSession, ResetAsksAndRestoresTheDefaults) {
    LayerEditSession s(state, reporter);
    s.set_name_cell(1, "Front");
    s.click_on(1);
    s.click_current(4);
    // The answers are used in order. The first reset gets No and changes nothing, so layer 0 stays
    // off; the second gets Yes.
    reporter.yes_no_answers = {false, true};
    EXPECT_FALSE(s.reset());
    EXPECT_EQ(layer(0).on, 0);
    EXPECT_TRUE(s.reset());
    EXPECT_EQ(reporter.texts("ask"), (Strings{"Reset Layers to Defaults?", "Reset Layers to Defaults?"}));
    EXPECT_EQ(layer(0).on, 1);
    EXPECT_EQ(state.current_layer, 0);
    EXPECT_EQ(s.name_cell(1), "Layer0") << "the cells show the reset names";
    s.ok();
    EXPECT_EQ(layer(0).name, "Layer0");
}

TEST_F(LayerSession, RestoreUndoesEverythingIncludingRowsScrolledAway) {
    layer(20).set_name("Cuff");
    LayerEditSession s(state, reporter);
    const auto before = state.global.layers;
    int picks = 0;
    // The stub counts its calls and answers colour 12, not cancelled.
    s.pick_colour = [&picks](int) {
        ++picks;
        return AttributeChoice{12, false};
    };
    s.click_colour(2);
    s.click_on(3);
    s.ratio_up(4);
    s.set_name_cell(5, "Yoke");
    s.click_current(6);
    s.scroll(15);
    // Row 6 at position 15 is layer 20, no longer shown once the view scrolls back to 8.
    s.set_name_cell(6, "Pocket");  // layer 20
    s.click_on(6);
    s.scroll(8);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(layer(1).colour, 12);
    EXPECT_EQ(layer(4).name, "Yoke");
    EXPECT_EQ(layer(20).name, "Pocket");
    // click_current(6) at position 0 made layer 5 current.
    EXPECT_EQ(state.current_layer, 5);
    EXPECT_TRUE(s.changed());
    // Restore brings back every layer, including rows scrolled away, and the current layer. The
    // cells follow the position, which is still 8.
    s.restore();
    for (int i = 0; i < kLayerCount; ++i) {
        const layer_record &a = before[static_cast<size_t>(i)], &b = layer(i);
        EXPECT_EQ(std::tie(a.number, a.name, a.colour, a.on, a.cut_ratio),
                  std::tie(b.number, b.name, b.colour, b.on, b.cut_ratio))
            << i;
    }
    EXPECT_EQ(state.current_layer, 0);
    EXPECT_FALSE(s.changed());
    EXPECT_EQ(s.name_cell(1), "Layer8") << "the shown rows follow";
}

TEST_F(LayerSession, ACancelledColourPickKeepsTheColour) {
    LayerEditSession s(state, reporter);
    int before = layer(0).colour;
    // The picker answers a different colour but marks it cancelled, so the colour must stay.
    s.pick_colour = [](int start) { return AttributeChoice{start + 1, true}; };
    s.click_colour(1);
    EXPECT_EQ(layer(0).colour, before);
}

// ---- The commands and the status boxes ----

struct AttributeCommands : CommandFixture, ::testing::Test {
    ScriptedAttributeDialogs dialogs;
    // Sends the environment's dialogs to the scripts and lets them see the stop counter, so each
    // can record whether mouse events were stopped while it was shown.
    AttributeCommands() {
        env.attribute_dialogs = &dialogs;
        dialogs.stop_flag = &drv.ctx.mouse_events_stopped;
    }
};

TEST_F(AttributeCommands, ChoosersSetTheCurrentAttributesAndCancelKeepsThem) {
    struct Case {
        const char* command;
        ScriptedAttributeDialogs::ChooserScript script;
        int colour, pattern, line;
    };
    const Case cases[] = {
        {"SetColor", ScriptedAttributeDialogs::choose(9), 9, 0, 0},
        {"Pattern", ScriptedAttributeDialogs::choose(5), 9, 5, 0},
        {"SetLine", ScriptedAttributeDialogs::choose(3), 9, 5, 3},
        {"SetColor", ScriptedAttributeDialogs::cancel(), 9, 5, 3},
        {"SetLine", [](ChooserForm&) { return true; }, 9, 5, 3},  // OK without a click
        {"Pattern", [](ChooserForm& f) {
             f.double_click(7);
             return false;  // the double click closed it with OK
         }, 9, 7, 3},
    };
    for (const Case& c : cases) {
        dialogs.choosers.push_back(c.script);
        drv.reporter.clear();
        start(c.command);
        EXPECT_EQ(drawing.current_colour, c.colour) << c.command;
        EXPECT_EQ(drawing.current_fill_pattern, c.pattern) << c.command;
        EXPECT_EQ(drawing.current_line_type, c.line) << c.command;
        EXPECT_TRUE(drv.reporter.has("status", "forced")) << c.command;
        EXPECT_EQ(drv.depth(), 0u);
    }
    // Each shown dialog records its caption, in the order the commands opened them.
    EXPECT_EQ(dialogs.shown, (Strings{"Color", "Fill Pattern", "Line Type", "Color", "Line Type", "Fill Pattern"}));
    for (bool stopped : dialogs.mouse_stopped) EXPECT_TRUE(stopped);
    EXPECT_EQ(drv.ctx.mouse_events_stopped, 0);
}

TEST_F(AttributeCommands, PickersDrawInTheLayerColourForColourZero) {
    state.global.layers[0].colour = 4;
    drawing.current_colour = 0;
    ColorRef seen = 0;
    dialogs.choosers.push_back([&seen](ChooserForm& f) {
        seen = f.draw_colour();
        return false;
    });
    // Colour 0 draws in layer 0's colour, 4. Cancel answers the starting pattern 2 with cancelled
    // set.
    AttributeChoice c = choose_fill_pattern(env, 0, 2);
    EXPECT_EQ(seen, palette_colour(4));
    EXPECT_TRUE(c.cancelled);
    EXPECT_EQ(c.value, 2);
    dialogs.choosers.push_back([&seen](ChooserForm& f) {
        seen = f.draw_colour();
        return true;
    });
    // Colour 6 is used as it is, and OK without a click answers the starting style 1.
    c = choose_line_style(env, 6, 1);
    EXPECT_EQ(seen, palette_colour(6));
    EXPECT_EQ(c.value, 1);
    EXPECT_FALSE(c.cancelled);
    // With no dialogs, the pick answers cancelled with its starting value.
    env.attribute_dialogs = nullptr;
    c = pick_color(env, 3);
    EXPECT_TRUE(c.cancelled) << "no dialogs answer as cancelled";
    EXPECT_EQ(c.value, 3);
}

TEST_F(AttributeCommands, LayerCommandEditsAndOnlyOkKeepsTheChanges) {
    dialogs.layers.push_back([](LayerEditSession& s) {
        s.set_name_cell(2, "Front");
        s.click_on(2);
        // The nested colour picker takes the next chooser script, which answers 7.
        s.click_colour(2);  // the nested picker answers 7
        return true;
    });
    dialogs.choosers.push_back(ScriptedAttributeDialogs::choose(7));
    start("Layer");
    const layer_record& l1 = state.global.layers[1];
    EXPECT_EQ(l1.name, "Front");
    EXPECT_EQ(l1.on, 0);
    EXPECT_EQ(l1.colour, 7);
    EXPECT_EQ(dialogs.shown, (Strings{"Set/Edit Layers", "Color"}));
    EXPECT_TRUE(drv.ctx.modified);

    // Answering false restores every change, including the current layer.
    dialogs.layers.push_back([](LayerEditSession& s) {
        s.set_name_cell(2, "Back");
        s.click_on(2);
        s.click_current(5);
        return false;  // Cancel or the close box
    });
    start("Layer");
    EXPECT_EQ(l1.name, "Front");
    EXPECT_EQ(l1.on, 0);
    EXPECT_EQ(state.current_layer, 0);
}

TEST_F(AttributeCommands, StatusBoxesOpenTheDialogs) {
    StatusSource base;
    // The status boxes reach the same dialogs through the attached environment.
    AttributeStatus status(base);
    status.attach(&env);
    dialogs.choosers = {ScriptedAttributeDialogs::choose(9), ScriptedAttributeDialogs::choose(4),
                        ScriptedAttributeDialogs::choose(2)};
    status.pick_colour();
    status.choose_pattern();
    status.choose_line();
    EXPECT_EQ(drawing.current_colour, 9);
    EXPECT_EQ(drawing.current_fill_pattern, 4);
    EXPECT_EQ(drawing.current_line_type, 2);

    // OK without a change leaves the drawing unmodified; OK with one marks it.
    dialogs.layers = {[](LayerEditSession&) { return true; },
                      [](LayerEditSession& s) {
                          s.click_current(3);
                          return false;
                      },
                      [](LayerEditSession& s) {
                          s.ratio_up(1);
                          return true;
                      }};
    status.show_layers();
    status.show_layers();
    EXPECT_FALSE(drv.ctx.modified);
    status.show_layers();
    EXPECT_TRUE(drv.ctx.modified);
    EXPECT_EQ(state.global.layers[0].cut_ratio, 2);
}

}  // namespace
}  // namespace kes::testing
