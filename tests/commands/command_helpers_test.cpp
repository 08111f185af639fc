// The command helpers: segment pieces and joins, corner lines, explode, the tablet mode,
// the arrow display, units, purge and the dimension settings.
#include "commands/command_helpers.h"

#include <gtest/gtest.h>

#include "commands/command_library.h"
#include "model/symbols.h"
#include "shell/backup.h"
#include "tests/commands/command_fixture.h"

namespace kes {
namespace {

using testing::CommandFixture;
using Strings = std::vector<std::string>;

// Extends the command fixture with two builders. One is an outline whose point kinds are given one
// by one, unlike add_outline, which makes every point a vertex. The other is an undo record bound
// to this drawing and the shell's object serials.
struct HelperFixture : CommandFixture {
    // An outline from "kind x y" triples.
    object* outline(std::initializer_list<std::tuple<char, double, double>> pts) {
        object* o = append_new_object(drawing, kClassOutline);
        // The tuple is read as kind, x, y, but add_point takes x, y and then the kind, so the
        // binding order must not be copied straight into the call.
        for (auto [k, x, y] : pts) add_point(o, x, y, k);
        return o;
    }
    // Each call gives a fresh, empty record. Tests either pass it to a helper that records into it
    // or move it into the shell context as the pending undo record.
    std::unique_ptr<BackupObj> record() { return backup_obj_new(drawing, drv.ctx.object_serials); }
};

// Keeps the objects a helper reports as created, in the order reported, so a test can compare them
// with the pieces found in the drawing.
struct Sink : CreatedObjectSink {
    std::vector<object*> got;
    void add_created(object* o) override { got.push_back(o); }
};

// The square's four vertices print as 'L'. Each edge becomes one two-point open piece, and the
// last one wraps from (0,10) back to (0,0). Each piece keeps the source's colour 5 and layer 2,
// and the source is left as it was.
TEST(CommandHelpers, SplitAClosedSquareAnArcAndAnOpenOutline) {
    HelperFixture f;
    object* square = f.add_outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 5, 2);
    // An open line placed after the square, so the test can tell that the pieces are spliced in
    // right after the source rather than appended at the tail.
    object* after = f.outline({{'L', 50, 50}, {'O', 60, 50}});
    Sink sink;
    ASSERT_EQ(split_object_at_corners(square, &sink), 1);
    auto all = f.objects();
    // 6 = the square, its four pieces and the trailing line.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], square);
    EXPECT_EQ(all[5], after) << "the pieces come right after the source";
    const Strings expected[] = {{"L(0,0)", "O(10,0)"}, {"L(10,0)", "O(10,10)"}, {"L(10,10)", "O(0,10)"}, {"L(0,10)", "O(0,0)"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CommandFixture::points_of(all[static_cast<std::size_t>(i) + 1]), expected[i]) << i;
        EXPECT_EQ(all[static_cast<std::size_t>(i) + 1]->data()->colour(), 5);
        EXPECT_EQ(all[static_cast<std::size_t>(i) + 1]->data()->layer(), 2);
    }
    EXPECT_EQ(sink.got, (std::vector<object*>{all[1], all[2], all[3], all[4]}));
    EXPECT_EQ(CommandFixture::points_of(square), (Strings{"L(0,0)", "L(10,0)", "L(10,10)", "L(0,10)"}));

    // An open outline: an arc start X at (1,0) with its corner C at (1,1), then a line point at
    // (0,1) and the open end at (-1,1). The arc becomes one three-point piece, and the line from
    // (0,1) becomes another.
    object* arc = f.outline({{'X', 1, 0}, {'C', 1, 1}, {'L', 0, 1}, {'O', -1, 1}});
    // A null sink is accepted; the pieces are still added to the drawing.
    ASSERT_EQ(split_object_at_corners(arc, nullptr), 1);
    all = f.objects();
    // 9 = the 6 objects from before, the arc outline and its two pieces.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(CommandFixture::points_of(all[7]), (Strings{"X(1,0)", "C(1,1)", "O(0,1)"}));
    EXPECT_EQ(CommandFixture::points_of(all[8]), (Strings{"L(0,1)", "O(-1,1)"})) << "an open end starts no piece";
}

// P = piece, T = target (0,0) (10,0) (10,10)O: its open end e = (10,10), the point
// after e = (0,0).
TEST(CommandHelpers, JoinObjectsSpliceCases) {
    // One splice scenario: the piece's points, the expected return value, and the target's points
    // afterwards.
    struct Case {
        const char* name;
        std::initializer_list<std::tuple<char, double, double>> piece;
        int result;
        Strings target;
    };
    // Worked case "first after e": the piece starts at (0,0), the point after e, so it is reversed
    // and prepended, giving (0,10) (-5,5) (0,0) and then the rest of the target. The "arc
    // relabelled" case shows that when a piece is reversed onto e, its arc point takes e's place
    // as X(10,10).
    const Case cases[] = {
        {"first at e", {{'L', 10, 10}, {'L', 5, 15}, {'O', 0, 10}}, 1,
         {"L(0,0)", "L(10,0)", "L(10,10)", "L(5,15)", "O(0,10)"}},
        {"last at e", {{'L', 0, 10}, {'L', 5, 15}, {'O', 10, 10}}, 1,
         {"L(0,0)", "L(10,0)", "L(10,10)", "L(5,15)", "O(0,10)"}},
        {"last at e, an arc relabelled", {{'X', 0, 10}, {'C', 10, 15}, {'O', 10, 10}}, 1,
         {"L(0,0)", "L(10,0)", "X(10,10)", "C(10,15)", "O(0,10)"}},
        {"first after e", {{'L', 0, 0}, {'L', -5, 5}, {'O', 0, 10}}, 1,
         {"L(0,10)", "L(-5,5)", "L(0,0)", "L(10,0)", "O(10,10)"}},
        {"last after e", {{'L', 0, 10}, {'L', -5, 5}, {'O', 0, 0}}, 1,
         {"L(0,10)", "L(-5,5)", "L(0,0)", "L(10,0)", "O(10,10)"}},
        {"closed piece", {{'L', 20, 20}, {'L', 30, 20}, {'L', 30, 30}}, 1,
         {"L(20,20)", "L(30,20)", "L(30,30)", "L(0,0)", "L(10,0)", "O(10,10)"}},
        {"no match", {{'L', 20, 20}, {'O', 30, 20}}, 0, {"L(0,0)", "L(10,0)", "O(10,10)"}},
    };
    // A new fixture for each case, so the drawing holds only this target and this piece, and the
    // object count check at the end is exact.
    for (const Case& c : cases) {
        HelperFixture f;
        object* t = f.outline({{'L', 0, 0}, {'L', 10, 0}, {'O', 10, 10}});
        object* p = f.outline(c.piece);
        Strings piece_before = CommandFixture::points_of(p);
        // 1 when an end of the piece meets e or the point after it, or when the piece is closed; 0
        // when no end matches, and then the target is untouched.
        EXPECT_EQ(join_objects(p, t), c.result) << c.name;
        EXPECT_EQ(CommandFixture::points_of(t), c.target) << c.name;
        EXPECT_EQ(CommandFixture::points_of(p), piece_before) << c.name << ": the piece is not changed";
        // Two objects remain, the target and the untouched piece, so any copy made while joining
        // must have been removed.
        EXPECT_EQ(f.objects().size(), 2u) << c.name << ": the reversed copy is gone";
    }
}

TEST(CommandHelpers, CornerLines) {
    // Offset lines of p0-p1 and p1-p2 at a right angle: one through q, one through b.
    XY c{99, 99};
    // Worked case: the line parallel to p0-p1 through q (5,-1) is y = -1. The line parallel to
    // p1-p2 through b (12,5) is x = 12. They cross at (12,-1), and that is written into c.
    corner_lines({0, 0}, {10, 0}, {10, 10}, {5, -1}, c, {12, 5});
    EXPECT_NEAR(c.x, 12, 1e-12);
    EXPECT_NEAR(c.y, -1, 1e-12);
    XY unchanged{7, 7};
    // p0, p1 and p2 are collinear, so the two offset lines never meet, and the output argument
    // keeps its previous value.
    corner_lines({0, 0}, {10, 0}, {20, 0}, {5, -1}, unchanged, {12, -2});
    EXPECT_EQ(unchanged.x, 7) << "parallel lines";
    EXPECT_EQ(unchanged.y, 7);
}

// Definition B holds an open line from (1,0) to (2,0) in colour 0 and a single point (0,1) in
// colour 4. It is placed at (10,10), so the line's copy lands at (11,10)-(12,10).
TEST(CommandHelpers, ExplodeAnInsertion) {
    HelperFixture f;
    block* def = new_symbol_def(f.drawing);
    def->set_name("B", f.drv.reporter);
    object* m1 = alloc_object(f.drawing, kClassOutline);
    add_point(m1, 1, 0, kPointVertex);
    add_point(m1, 2, 0, kPointOpen);
    m1->data()->set_colour(0);
    def->append(m1);
    object* m2 = alloc_object(f.drawing, kClassOutline);
    add_point(m2, 0, 1, kPointVertex);
    m2->data()->set_colour(4);
    def->append(m2);
    object* ins = append_new_object(f.drawing, kClassOutline);
    ins->data()->set_kind(kKindInsert);
    add_point(ins, 10, 10, kPointInsert);
    ins->data()->set_colour(7);
    ins->data()->set_insertion(std::make_unique<instance_data>(instance_data{1, 1, 0, def, {}}));

    auto r = f.record();
    // The pieces are recorded in the passed record as created, which lets the undo at the end
    // remove them.
    ASSERT_EQ(explode_insert(f.drawing, ins, *r), 1);
    auto all = f.objects();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], ins) << "the insertion stays";
    EXPECT_EQ(CommandFixture::points_of(all[1]), (Strings{"L(11,10)", "O(12,10)"}));
    EXPECT_EQ(all[1]->data()->colour(), 7) << "colour 0 takes the insertion's";
    EXPECT_EQ(all[2]->data()->colour(), 4);
    // Undo removes both exploded pieces and leaves only the insertion.
    r->undo();
    EXPECT_EQ(f.objects(), (std::vector<object*>{ins})) << "both were recorded as created";
}

// Without a tablet, the call returns 1 and never touches the mode. With a tablet, each call flips
// relative mode, draws or erases the cross and repaints the status.
TEST(CommandHelpers, TabletModeDrawsAndErasesTheCross) {
    HelperFixture f;
    EXPECT_EQ(toggle_digitizer_mode(f.env), 1) << "no tablet";
    EXPECT_EQ(f.tablet.toggles, 0);
    f.tablet.is_present = true;
    f.tablet.at = {2, 3};
    EXPECT_EQ(toggle_digitizer_mode(f.env), 12);
    EXPECT_TRUE(f.tablet.relative);
    EXPECT_EQ(f.tablet.shown(), (std::set<std::string>{"cross (2.0000,3.0000)"}));
    // The second toggle must erase the cross at (2,3), where it was drawn, not at the new cursor
    // (5,5). Otherwise the ledger would keep two crosses, each drawn an odd number of times.
    f.tablet.at = {5, 5};  // the cursor moved since
    EXPECT_EQ(toggle_digitizer_mode(f.env), 12);
    EXPECT_FALSE(f.tablet.relative);
    EXPECT_TRUE(f.tablet.shown().empty()) << "the cross is erased where it was drawn";
    EXPECT_EQ(f.tablet.status_repaints, 2);
}

TEST(CommandHelpers, ArrowDisplayModes) {
    HelperFixture f;
    // Traced: 0 goes to 1 ("Arrows On"), 1 goes to 2 ("Arrows Off"), and 2 wraps back to 0
    // ("Arrows and Arrow Text On"). Each step asks for a repaint.
    f.state.settings.arrows_on = 0;
    Strings seen;
    for (int i = 0; i < 3; ++i) {
        f.drv.reporter.clear();
        EXPECT_EQ(cycle_arrow_mode(f.env), 1);
        seen.push_back(std::to_string(f.state.settings.arrows_on) + f.drv.reporter.texts("append").at(0));
        EXPECT_TRUE(f.drv.reporter.has("repaint", ""));
    }
    EXPECT_EQ(seen, (Strings{"1 *Arrows On*", "2 *Arrows Off*", "0 *Arrows and Arrow Text On*"}));

    // arrows_on changes only mode 2, setting it to 1 and announcing it. Mode 0 is left alone, and
    // no prompt is shown.
    f.state.settings.arrows_on = 2;
    f.drv.reporter.clear();
    arrows_on(f.env);
    EXPECT_EQ(f.state.settings.arrows_on, 1);
    EXPECT_EQ(f.drv.reporter.texts("prompt"), Strings{"Turning arrows on..."});
    f.state.settings.arrows_on = 0;
    f.drv.reporter.clear();
    arrows_on(f.env);
    EXPECT_EQ(f.state.settings.arrows_on, 0);
    EXPECT_TRUE(f.drv.reporter.texts("prompt").empty());
}

TEST(CommandHelpers, ChooseUnitsAndCancel) {
    HelperFixture f;
    // List answers are 1-based, so 5 picks the fifth item, Centimeters, and 0 cancels.
    f.drv.reporter.list_answers = {5};
    EXPECT_EQ(choose_units(f.env), 1);
    EXPECT_EQ(f.drv.reporter.last_list_items,
              (Strings{"Inches, no fractions", "Inches", "Feet & Inches", "Meters", "Centimeters"}));
    EXPECT_EQ(f.state.settings.units, kUnitsCentimeters);
    EXPECT_TRUE(f.drv.reporter.has("prompt", "Selected units = Centimeters "));
    EXPECT_TRUE(f.drv.ctx.modified);

    f.drv.ctx.modified = false;
    f.drv.reporter.list_answers = {0};
    // A cancel returns 0 and neither changes the units nor marks the drawing modified.
    EXPECT_EQ(choose_units(f.env), 0);
    EXPECT_EQ(f.state.settings.units, kUnitsCentimeters);
    EXPECT_FALSE(f.drv.ctx.modified);

    // The list opens on the unit in force, whichever it is.
    for (int u = kUnitsDecimalInches; u <= kUnitsCentimeters; ++u) {
        f.state.settings.units = u;
        f.drv.reporter.list_answers = {0};
        choose_units(f.env);
        // The current item is the unit value plus one, the same 1-based position an answer uses.
        EXPECT_EQ(f.drv.reporter.last_list_current, u + 1) << units_name(u);
    }
}

// Purge repeats until nothing more is unused. Top goes first, then Middle becomes unused, then
// Leaf. Self counts only itself and is removed too, while Ping and Pong keep each other alive.
TEST(CommandHelpers, PurgeFreesChainsOfUnusedDefinitions) {
    HelperFixture f;
    auto def = [&](const char* name) {
        block* b = new_symbol_def(f.drawing);
        b->set_name(name, f.drv.reporter);
        return b;
    };
    auto insertion_of = [&](block* d) {
        object* o = alloc_object(f.drawing, kClassOutline);
        o->data()->set_kind(kKindInsert);
        add_point(o, 0, 0, kPointInsert);
        o->data()->set_insertion(std::make_unique<instance_data>(instance_data{1, 1, 0, d, {}}));
        return o;
    };
    block* leaf = def("Leaf");     // used only by Middle
    block* middle = def("Middle");  // used only by Top
    block* top = def("Top");        // unused
    block* kept = def("Kept");      // used in the drawing
    block* self = def("Self");      // used only by itself
    block* ping = def("Ping");      // Ping and Pong use each other: neither is ever unused
    block* pong = def("Pong");
    middle->append(insertion_of(leaf));
    top->append(insertion_of(middle));
    self->append(insertion_of(self));
    ping->append(insertion_of(pong));
    pong->append(insertion_of(ping));
    object* placed = insertion_of(kept);
    // Links the insertion into the drawing's own object list, so Kept is referenced from the
    // drawing rather than from another definition.
    move_object_before(f.drawing, placed, nullptr);
    // A pending undo record, which the purge drops, as checked below.
    f.drv.ctx.undo_record = f.record();

    EXPECT_EQ(purge_symbols(f.env), 1);
    EXPECT_EQ(f.drawing.first_symbol, kept);
    ASSERT_EQ(kept->next, ping);
    ASSERT_EQ(ping->next, pong);
    EXPECT_EQ(pong->next, nullptr);
    EXPECT_EQ(f.drawing.last_symbol, pong);
    EXPECT_EQ(find_symbol_def(f.drawing, "Leaf"), nullptr);
    EXPECT_EQ(find_symbol_def(f.drawing, "Self"), nullptr);
    EXPECT_EQ(f.drv.ctx.undo_record, nullptr);
    EXPECT_TRUE(f.drv.reporter.has("prompt", "All unused symbol definitions deleted. "));
}

TEST(CommandHelpers, DimensionSettings) {
    HelperFixture f;
    // In decimal inches the three fields are taken as typed: text size, line offset, arrow size.
    f.drv.reporter.field_answers = {std::vector<std::string>{"0.25", "0.6", "0.8"}};
    EXPECT_EQ(dimension_settings(f.env), 1);
    EXPECT_EQ(f.drv.reporter.last_form.caption, "DIMENSION LINE SETTINGS");
    EXPECT_EQ(f.state.settings.dim_size, 0.25);
    EXPECT_EQ(f.state.settings.dim_away, 0.6);
    EXPECT_EQ(f.state.settings.dim_arrow_size, 0.8);
    EXPECT_TRUE(f.drv.reporter.has("prompt", "Text size 0.25 Line Offset 0.6 Arrow Size 0.8"));

    // In centimetres all three are lengths: shown and read in centimetres.
    f.state.settings.units = kUnitsCentimeters;
    // Worked case: 2.54 cm is 1 inch and 5.08 cm is 2 inches. The settings are kept in inches
    // whatever the display unit.
    f.drv.reporter.field_answers = {std::vector<std::string>{"2.54", "2.54", "5.08"}};
    EXPECT_EQ(dimension_settings(f.env), 1);
    EXPECT_NEAR(f.state.settings.dim_size, 1.0, 1e-9);
    EXPECT_NEAR(f.state.settings.dim_away, 1.0, 1e-9);
    EXPECT_NEAR(f.state.settings.dim_arrow_size, 2.0, 1e-9);
    f.drv.reporter.field_answers = {std::vector<std::string>{"1/2\"", "1/4\"", "1/8\""}};
    EXPECT_EQ(dimension_settings(f.env), 1);
    EXPECT_EQ(f.state.settings.dim_size, 0.5) << "an inch mark means inches in any unit";
    EXPECT_EQ(f.state.settings.dim_away, 0.25);
    EXPECT_EQ(f.state.settings.dim_arrow_size, 0.125);

    // A value the settings file would not keep is refused with the range, and none is stored:
    // 0, a negative size, past 1000 inches (2540.1 cm is just past it).
    const std::vector<std::vector<std::string>> refused = {
        {"0.3", "0.3", "0"}, {"-1", "0.3", "0.3"}, {"0.3", "2540.1", "0.3"}};
    // Each row is checked alone: the form is refused as a whole, so the values from the inch-mark
    // step (0.5, 0.25, 0.125) stay.
    for (const auto& answers : refused) {
        f.drv.reporter.clear();
        f.drv.reporter.field_answers = {answers};
        EXPECT_EQ(dimension_settings(f.env), 0);
        EXPECT_EQ(f.state.settings.dim_size, 0.5);
        EXPECT_EQ(f.state.settings.dim_away, 0.25);
        EXPECT_EQ(f.state.settings.dim_arrow_size, 0.125);
        EXPECT_EQ(f.drv.reporter.texts("message"),
                  std::vector<std::string>{
                      "Text size, line offset and arrow size must be lengths of more than 0 and at most 1000 inches."});
    }
    // shown in centimetres too
    f.drv.reporter.field_answers = {std::nullopt};
    EXPECT_EQ(dimension_settings(f.env), 0);
    ASSERT_EQ(f.drv.reporter.last_form.fields.size(), 3u);
    EXPECT_EQ(f.drv.reporter.last_form.fields[0].text, "1.27");
    EXPECT_EQ(f.drv.reporter.last_form.fields[1].text, "0.635");
    EXPECT_EQ(f.drv.reporter.last_form.fields[2].text, "0.3175");

    f.state.settings.units = kUnitsDecimalInches;
    // The upper bound is inclusive: exactly 1000 inches is accepted.
    f.drv.reporter.field_answers = {std::vector<std::string>{"1000", "0.5", "1"}};
    EXPECT_EQ(dimension_settings(f.env), 1) << "1000 inches is the largest kept";
    EXPECT_EQ(f.state.settings.dim_size, 1000);

    f.drv.reporter.field_answers = {std::nullopt};
    EXPECT_EQ(dimension_settings(f.env), 0);
    EXPECT_EQ(f.state.settings.dim_away, 0.5);
}

TEST(CommandHelpers, UndoLastSharedWithTheUndoCommand) {
    HelperFixture f;
    object* o = f.add_outline({{0, 0}, {1, 0}});
    auto r = f.record();
    r->add_created(o);
    f.drv.ctx.undo_record = std::move(r);
    // With marker mode on, a successful undo calls the usage callback once. The second call finds
    // no record, returns 1 and does not call it.
    f.drawing.marker_mode = true;
    int reports = 0;
    EXPECT_EQ(undo_last(f.env, [&] { ++reports; }), 1);
    EXPECT_TRUE(f.objects().empty());
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(undo_last(f.env, [&] { ++reports; }), 1);
    EXPECT_EQ(reports, 1) << "nothing to undo";
}

TEST(CommandHelpers, TheLibraryOffersTheArrowKeyAndTheUnitsBox) {
    HelperFixture f;
    // A library built from the fixture's own state, with no fonts, popup menu or tablet, to check
    // that its entry points reach the same helpers.
    CommandLibrary lib({.shell = f.drv.ctx,
                        .drawing = f.drawing,
                        .state = f.state,
                        .fonts = nullptr,
                        .screen_device = {},
                        .poly_menu = nullptr,
                        .digitizer = nullptr,
                        .marker_usage = {}});
    ASSERT_TRUE(lib.has_action(MainAction::cycle_arrow_mode));
    f.state.settings.arrows_on = 1;
    lib.run_action(MainAction::cycle_arrow_mode);
    EXPECT_EQ(f.state.settings.arrows_on, 2);
    // Answer 2 is the second item, "Inches", which sets kUnitsInches.
    f.drv.reporter.list_answers = {2};
    lib.choose_units();
    EXPECT_EQ(f.state.settings.units, kUnitsInches);
}

}  // namespace
}  // namespace kes
