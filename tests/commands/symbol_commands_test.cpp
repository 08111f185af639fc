/*
 * Tests the symbol insertion, explode, group and ungroup commands through the command fixture,
 * driven by clicks, picks and scripted dialog answers. SymbolRig points the environment at its
 * scripted attribute dialogs and at a pending-symbol string, builds symbol definitions and
 * insertions, and reads an object's group names. Dialog answers come from a queue of scripted
 * blocks, and a dialog with no queued block is cancelled. The pending string keeps the name of the
 * last symbol inserted, so a later click in the drawing can repeat the insertion without asking
 * again.
 */
#include "commands/symbol_commands.h"

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "commands/attribute_dialogs.h"
#include "model/groups.h"
#include "model/symbols.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

// Fixture that adds scripted dialogs and the pending symbol name to the command environment; each
// test owns a fresh drawing.
struct SymbolRig : CommandFixture {
    ScriptedAttributeDialogs dialogs;
    std::string pending;
    SymbolRig() {
        env.attribute_dialogs = &dialogs;
        env.pending_symbol = &pending;
        // The dialogs record this flag each time one is shown, so a test can check that mouse
        // events were stopped while a dialog was open.
        dialogs.stop_flag = &drv.ctx.mouse_events_stopped;
    }
    // A definition of two open lines, the first of colour 0.
    block* define(const char* name) {
        // Each line runs from (0,i) to (1,i), so an insertion at (10,0) explodes into lines from
        // (10,0) to (11,0) and from (10,1) to (11,1).
        block* def = new_symbol_def(drawing);
        def->set_name(name, drv.reporter);
        for (int i = 0; i < 2; ++i) {
            object* m = alloc_object(drawing, kClassOutline);
            add_point(m, 0, i, kPointVertex);
            add_point(m, 1, i, kPointOpen);
            // Colour 0 on the first line checks that exploding gives it the insertion's colour,
            // while colour 4 is kept.
            m->data()->set_colour(i == 0 ? 0 : 4);
            def->append(m);
        }
        return def;
    }
    // Appends an insertion object whose instance data refers to def, at scale 1, with a single
    // insert point at the given spot.
    object* insertion(block* def, XY at, int colour) {
        object* o = append_new_object(drawing, kClassOutline);
        o->data()->set_kind(kKindInsert);
        auto rec = std::make_unique<instance_data>();
        rec->definition = def;
        o->data()->set_insertion(std::move(rec));
        o->data()->set_colour(colour);
        add_point(o, at.x, at.y, kPointInsert);
        return o;
    }
    Strings group_names(const object* o) const {
        Strings out;
        // Index 1 is the innermost group, and the loop stops at the first index with no group, so
        // the list runs from inner to outer.
        for (int i = 1; GroupListType* g = group_at(o, i); ++i) out.push_back(g->get_name());
        return out;
    }
};

struct SymbolCommands : SymbolRig, ::testing::Test {};

TEST_F(SymbolCommands, InsertSymbolAsksPlacesAndARepeatClickReusesTheSymbol) {
    define("Button");
    define("Zip");
    drawing.current_line_type = 2;
    dialogs.blocks.push_back(ScriptedAttributeDialogs::type("button"));
    start("InsertSymbol");
    EXPECT_EQ(dialogs.shown, (Strings{"Select a Symbol"}));
    // The list shows the definitions in the order they were defined.
    EXPECT_EQ(dialogs.last_block_items, (Strings{"Button", "Zip"}));
    ASSERT_NE(drv.ctx.command_stack.top(), nullptr);
    object* o = drv.ctx.command_stack.top()->work_object;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->data()->line_type(), 5) << "drawn in the selection style while placed";
    drv.move(2, 2);
    EXPECT_EQ(points_of(o), (Strings{"I(2,2)"}));
    click(3, 4);
    EXPECT_EQ(points_of(o), (Strings{"I(3,4)"}));
    EXPECT_EQ(o->data()->line_type(), 2);
    EXPECT_TRUE(o->is_not_temporary());
    EXPECT_EQ(o->data()->insertion()->definition, find_symbol_def(drawing, "Button"));
    EXPECT_DOUBLE_EQ(o->data()->insertion()->scale_x, 1.0);
    EXPECT_TRUE(drv.reporter.has("prompt", "Symbol button inserted. "));
    EXPECT_EQ(pending, "button");
    // Depth 0 means the command has finished and nothing is left on the command stack.
    EXPECT_EQ(drv.depth(), 0u);

    // A click in the drawing restarts the command and places it there: no dialog.
    click(6, 7);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(points_of(objects()[1]), (Strings{"I(6,7)"}));

    // Once the definition is gone, the next repeat asks again.
    for (object* each : objects()) destroy_object(drawing, each);
    // Purge removes the definition only after every object, including the insertion, has been
    // destroyed.
    start("Purge");
    EXPECT_EQ(find_symbol_def(drawing, "Button"), nullptr);
    // The pending name no longer resolves, so the dialog is shown again; no answer is queued, so
    // it is cancelled.
    click(1, 1);
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(drv.depth(), 0u) << "cancelled";
    EXPECT_TRUE(objects().empty());
}

TEST_F(SymbolCommands, InsertSymbolRefusesAnUnknownNameOrAnEmptyAnswer) {
    define("Button");
    dialogs.blocks.push_back(ScriptedAttributeDialogs::type("Nope"));
    start("InsertSymbol");
    EXPECT_TRUE(drv.reporter.has("prompt", "Couldn't find symbol Nope "));
    EXPECT_TRUE(drv.reporter.has("prompt", "*Cancel*"));
    // The queue is empty now, so this second dialog is cancelled and nothing is placed.
    start("InsertSymbol");  // the dialog is cancelled
    EXPECT_EQ(drv.depth(), 0u);
    EXPECT_TRUE(objects().empty());
    for (bool stopped : dialogs.mouse_stopped) EXPECT_TRUE(stopped);
}

TEST_F(SymbolCommands, ExplodeKeepsTheDrawingOrderAndUndoBringsTheInsertionBack) {
    block* def = define("Button");
    object* a = add_outline({{-5, -5}, {-4, -5}, {-4, -4}});
    insertion(def, {10, 0}, 6);
    object* b = add_outline({{20, 20}, {21, 20}, {21, 21}});
    // The insertion at (10,0) lies between a and b, so its two pieces must take its place in the
    // list, at indices 1 and 2.
    start("Explode");
    pick({{10, 0}});
    auto all = objects();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], a);
    EXPECT_EQ(all[3], b);
    EXPECT_EQ(points_of(all[1]), (Strings{"L(10,0)", "O(11,0)"}));
    EXPECT_EQ(points_of(all[2]), (Strings{"L(10,1)", "O(11,1)"}));
    EXPECT_EQ(all[1]->data()->colour(), 6) << "colour 0 takes the insertion's";
    EXPECT_EQ(all[2]->data()->colour(), 4);
    // One undo replaces both pieces with the single insertion, back at index 1.
    start("Undo");
    all = objects();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]->kind(), kKindInsert);
}

// A closed four-corner outline becomes four open two-point lines, each running from a corner to
// the next, the last one back to (0,0).
TEST_F(SymbolCommands, ExplodeSplitsAnOutlineAtItsCorners) {
    add_outline({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    start("Explode");
    pick({{2, 0}});
    auto all = objects();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(points_of(all[0]), (Strings{"L(0,0)", "O(4,0)"}));
    EXPECT_EQ(points_of(all[1]), (Strings{"L(4,0)", "O(4,3)"}));
    EXPECT_EQ(points_of(all[2]), (Strings{"L(4,3)", "O(0,3)"}));
    EXPECT_EQ(points_of(all[3]), (Strings{"L(0,3)", "O(0,0)"}));
}

TEST_F(SymbolCommands, GroupNamesAndMovesObjectsAndUnGroupLeaves) {
    object* a = add_outline({{0, 0}, {1, 0}, {1, 1}});
    object* b = add_outline({{5, 0}, {6, 0}, {6, 1}});
    std::string start_text;
    // Captures the name the dialog starts with, then answers with "Front".
    dialogs.blocks.push_back([&start_text](BlockDialogForm& f) {
        start_text = f.text;
        f.text = "Front";
        return true;
    });
    start("Group");
    pick({{0.5, 0}, {5.5, 0}});
    EXPECT_EQ(start_text, "No_name");
    EXPECT_EQ(dialogs.shown.back(), "Group");
    EXPECT_EQ(group_names(a), (Strings{"Front"}));
    EXPECT_EQ(group_names(b), (Strings{"Front"}));
    EXPECT_TRUE(drv.reporter.has("prompt", "Group created."));

    // Grouping them again as "Front" moves them out of the old Front into the new one,
    // rather than nesting a Front in a Front.
    GroupListType* old_front = group_at(a, 1);
    dialogs.blocks.push_back(ScriptedAttributeDialogs::type("Front"));
    start("Group");
    pick({{0.5, 0}});  // picks the whole group
    EXPECT_EQ(dialogs.last_block_items, (Strings{"Front", "Front"}));
    EXPECT_EQ(group_names(a), (Strings{"Front"}));
    EXPECT_EQ(group_names(b), (Strings{"Front"}));
    // Both objects now share one group record, not two separate groups with the same name.
    EXPECT_EQ(group_at(a, 1), group_at(b, 1));
    (void)old_front;

    // A name not starting with a letter leaves the group unnamed; the new group is innermost.
    dialogs.blocks.push_back(ScriptedAttributeDialogs::type("9lives"));
    start("Group");
    pick({{5.5, 0}});
    EXPECT_EQ(group_names(b), (Strings{"No_name", "Front"}));

    // UnGroup removes only the innermost group and leaves the outer Front in place.
    start("UnGroup");
    pick({{5.5, 0}});
    EXPECT_TRUE(drv.reporter.has("prompt", "Objects ungrouped."));
    EXPECT_EQ(group_names(b), (Strings{"Front"}));
}

TEST_F(SymbolCommands, GroupRefusalsAndTheDepthLimit) {
    add_outline({{0, 0}, {1, 0}, {1, 1}});
    start("Group");  // no answer: the dialog is cancelled
    pick({{0.5, 0}});
    ASSERT_EQ(objects().size(), 1u);
    // The object is fetched again because the cancel put a saved copy in its place, and the
    // earlier pointer is not used.
    object* a = objects()[0];  // the cancel put the saved copy back
    EXPECT_TRUE(group_names(a).empty());
    EXPECT_TRUE(drv.reporter.has("prompt", "*Cancel*"));

    // Six nested groups on one object, each picked as the whole group; the depth stops at 5, and
    // G5, the last one made, is the innermost.
    for (int i = 0; i < 6; ++i) {
        dialogs.blocks.push_back(ScriptedAttributeDialogs::type("G" + std::to_string(i)));
        start("Group");
        pick({{0.5, 0}});
    }
    ASSERT_EQ(group_names(a).size(), 5u);
    EXPECT_EQ(group_names(a).front(), "G5");
    EXPECT_TRUE(drv.reporter.has("prompt", "Limiting group depth to 5"));
}

// In marker mode, picking two marker pieces refuses the group before any dialog opens, while a
// single piece can be grouped.
TEST_F(SymbolCommands, GroupRefusesTwoMarkerPiecesButTakesOne) {
    drawing.marker_mode = true;
    auto piece = [this](double x) {
        object* m = append_new_object(drawing, kClassMarker);
        for (XY c : {XY{x, 0}, XY{x + 1, 0}, XY{x + 1, 1}}) add_point(m, c.x, c.y, kPointVertex);
        return m;
    };
    object* m1 = piece(0);
    piece(5);
    start("Group");
    pick({{0.5, 0}, {5.5, 0}});
    EXPECT_EQ(drv.reporter.texts("message"), (Strings{"You can't group marker pieces together."}));
    EXPECT_EQ(dialogs.shown.size(), 0u);

    dialogs.blocks.push_back(ScriptedAttributeDialogs::type("Solo"));
    start("Group");
    pick({{0.5, 0}});
    ASSERT_FALSE(objects().empty());
    EXPECT_EQ(group_names(objects()[0]), (Strings{"Solo"}));
    (void)m1;
}

}  // namespace
}  // namespace kes::testing
