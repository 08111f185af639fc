/*
 * Checks the tool button table. build() makes the buttons and gives each one to numbered icon
 * sets, and show() makes one set visible and lays it out in rows. relayout() places the visible
 * buttons again after a change to enabling or to the panel width, and is_accelerator answers for
 * the keys of the shown set. The helpers turn a set, or the visible buttons, into name lists so
 * that whole sequences compare at once.
 */
#include "shell/tool_buttons.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kes {
namespace {

using Strings = std::vector<std::string>;

// Keeps the set's own order, which the tests compare element by element.
Strings names_of(const std::vector<ToolButton*>& set) {
    Strings out;
    for (const ToolButton* b : set) out.push_back(b->Name);
    return out;
}

// Lists the visible buttons in table order, whichever set made them visible.
Strings shown(const ToolButtonSets& s) {
    Strings out;
    for (const ToolButton& b : s.buttons())
        if (b.visible) out.push_back(b.Name);
    return out;
}

// The fifteen view and snap buttons that each of the six sets checked below begins with, in this
// order.
const Strings kViewAndSnap = {"NoSnapButton",     "SnapGridButton",    "SnapOrtho",          "SnapEndButton",
                              "SnapCenterButton", "SnapNearestButton", "SnapIntersectButton", "SnapOffsetButton",
                              "SnapMeasureButton", "PanUpButton",      "PanDownButton",      "SnapLeftButton",
                              "SnapRightButton",  "ZoomInButton",      "ZoomOutButton"};

TEST(ToolButtons, SeventyFourButtonsInTheirSets) {
    ToolButtonSets s;
    s.build();
    EXPECT_EQ(s.buttons().size(), 74u);
    std::set<std::string> unique;
    for (const auto& b : s.buttons()) unique.insert(b.Name);
    EXPECT_EQ(unique.size(), 74u) << "names are unique";

    for (int set : {fRunIcon, fSelectObjectIcon, fSelectPointIcon, fResizeIcon, fZoomIcon, fMarkerMoveIcon}) {
        Strings got = names_of(s.set(set));
        Strings head(got.begin(), got.begin() + 15);
        EXPECT_EQ(head, kViewAndSnap) << "set " << set;
    }
    // The last marker-move set drops the grid button: 14 of those fifteen, then Zoom All and the
    // three pack buttons, 18 in all.
    Strings last = names_of(s.set(fLastMarkerMoveIcon));
    EXPECT_EQ(std::count(last.begin(), last.end(), "SnapGridButton"), 0);
    EXPECT_EQ(last.size(), 14u + 1 + 3) << "view and snap but the grid, Zoom All, the three packs";

    Strings main = names_of(s.set(fMainIcon));
    ASSERT_EQ(main.size(), 32u);
    EXPECT_EQ(main.front(), "PolyButton");
    EXPECT_EQ(main[2], "RectButton");
    EXPECT_EQ(main.back(), "UndoButton");
    EXPECT_EQ(names_of(s.set(fArrangeMarkerIcon)),
              (Strings{"ArrangeButton", "PackDownButton", "PackUpButton", "PackLeftButton", "SaveButton",
                       "PrintButton", "ZoomButton", "HelpButton", "UndoButton"}));
    EXPECT_EQ(names_of(s.set(fRunIcon)).size(), 17u);
    EXPECT_EQ(names_of(s.set(fResizeIcon)).size(), 20u);
    EXPECT_EQ(names_of(s.set(fZoomIcon)).size(), 20u);

    // These two buttons are in the table but belong to no set: their List is empty and no set from
    // 0 to kIconSetCount - 1 holds them.
    for (const char* hidden : {"KesButton41", "KesButton52"}) {
        const ToolButton* b = s.find(hidden);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->List.empty());
        for (int n = 0; n < kIconSetCount; ++n)
            for (const ToolButton* m : s.set(n)) EXPECT_NE(m, b);
    }
}

TEST(ToolButtons, WhatAClickDoes) {
    ToolButtonSets s;
    struct Case {
        const char* name;
        char accel;
        const char* command;
        MainAction action;
    };
    // ZoomWindow and SelectWindow share 'W', and the accelerator-only buttons carry no command and
    // no action.
    const Case cases[] = {
        {"LineButton", 0, "Line", MainAction::none},
        {"RectButton", 0, "RECT", MainAction::none},
        {"KesButton25", 0, "DelVertex", MainAction::none},
        {"ZoomAllButton", 'A', "ZoomAll", MainAction::zoom_extents},
        {"ZoomWindow", 'W', "", MainAction::none},
        {"SelectWindow", 'W', "", MainAction::none},
        {"KesButton38", '-', "", MainAction::none},
        {"KesButton10", 'U', "", MainAction::none},
        {"SnapLeftButton", 0, "", MainAction::pan_left},
        {"SnapMeasureButton", 0, "", MainAction::snap_measured},
    };
    for (const Case& c : cases) {
        const ToolButton* b = s.find(c.name);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->AccelKey, c.accel) << c.name;
        EXPECT_EQ(b->Command, c.command) << c.name;
        EXPECT_EQ(b->action, c.action) << c.name;
        // Every case has a glyph file, the accelerator-only buttons included.
        EXPECT_FALSE(b->GlyphFile.empty()) << c.name;
    }
    EXPECT_EQ(s.find("KesButton10")->GlyphFile, "PackUp.bmp");
    EXPECT_EQ(s.find("KesButton7")->GlyphFile, "PackDown.bmp");
    EXPECT_EQ(s.find("KesButton8")->GlyphFile, "PackLeft.bmp");
}

TEST(ToolButtons, LayoutInRowsWithoutGaps) {
    ToolButtonSets s;
    s.build();
    // Two 25-pixel buttons, each with one more pixel, give 52.
    EXPECT_EQ(s.panel_width, 2 * (25 + 1 + 0)) << "two buttons wide";
    // The arrange set's nine buttons fill rows of two. Button i goes to x = 25 × (i mod 2) and y =
    // 25 × (i / 2), so the fifth button, Save, lands at (0, 50).
    s.show(fArrangeMarkerIcon, false);
    struct Pos {
        const char* name;
        int x, y;
    };
    auto check = [&](std::initializer_list<Pos> want) {
        for (const Pos& p : want) {
            const ToolButton* b = s.find(p.name);
            EXPECT_TRUE(b->visible) << p.name;
            EXPECT_EQ(b->x, p.x) << p.name;
            EXPECT_EQ(b->y, p.y) << p.name;
        }
    };
    check({{"ArrangeButton", 0, 0}, {"PackDownButton", 25, 0}, {"PackUpButton", 0, 25}, {"PackLeftButton", 25, 25},
           {"SaveButton", 0, 50}});
    // A disabled button takes no place: the next one moves up into its slot.
    s.find("PackDownButton")->enabled = false;
    s.relayout();
    EXPECT_FALSE(s.find("PackDownButton")->visible);
    // With PackDown dropped, PackUp takes slot 1 at (25, 0) and Save moves to slot 3 at (25, 25).
    check({{"ArrangeButton", 0, 0}, {"PackUpButton", 25, 0}, {"PackLeftButton", 0, 25}, {"SaveButton", 25, 25}});
    // A narrow panel puts one button per row.
    s.set_panel_width(30);
    s.relayout();
    check({{"ArrangeButton", 0, 0}, {"PackUpButton", 0, 25}, {"PackLeftButton", 0, 50}});
}

TEST(ToolButtons, SwitchingSetsAndMarkerMode) {
    ToolButtonSets s;
    s.build();
    // show returns the set it actually made visible.
    EXPECT_EQ(s.show(fMainIcon, false), fMainIcon);
    EXPECT_EQ(shown(s).size(), 32u);
    EXPECT_TRUE(s.find("SaveButton")->visible);
    EXPECT_EQ(s.show(fRunIcon, false), fRunIcon);
    EXPECT_FALSE(s.find("LineButton")->visible) << "the old set is hidden";
    EXPECT_EQ(shown(s).size(), 17u);
    // In marker mode, asking for the main set shows the nine arrange buttons instead.
    EXPECT_EQ(s.show(fMainIcon, true), fArrangeMarkerIcon) << "marker mode idles in the arrange set";
    EXPECT_EQ(shown(s).size(), 9u);
    EXPECT_EQ(s.show(fZoomIcon, true), fZoomIcon) << "only the main set gives way";
    // 99 is not a set, so the zoom set stays and is returned.
    EXPECT_EQ(s.show(99, false), fZoomIcon) << "an unknown set changes nothing";
}

TEST(ToolButtons, AcceleratorsOfTheShownSetEnabledOrNot) {
    ToolButtonSets s;
    s.build();
    s.show(fSelectObjectIcon, false);
    // A disabled button still answers for its key: SelectWindow's 'W' counts after the relayout.
    s.find("SelectWindow")->enabled = false;
    s.relayout();
    EXPECT_TRUE(s.is_accelerator('W'));
    EXPECT_TRUE(s.is_accelerator('A'));
    EXPECT_FALSE(s.is_accelerator('U'));
    EXPECT_FALSE(s.is_accelerator(0));
    s.show(fMarkerMoveIcon, false);
    // Each of these ten keys belongs to a button of the marker-move set; 'W' does not.
    for (char k : std::string("-+12XCUDLA")) EXPECT_TRUE(s.is_accelerator(k)) << k;
    EXPECT_FALSE(s.is_accelerator('W'));
    s.show(fMainIcon, false);
    EXPECT_FALSE(s.is_accelerator('A')) << "the main set has no accelerators";
}

// Bit n stands for set n: fRunIcon and fArrangeMarkerIcon give bits 0 and 8, which is 0x101. Only
// sets 0 to 8 exist, so a mask of 0xFFFF keeps 0x1FF, and has(9) and has(-1) are false.
TEST(IconListSet, BitsZeroToEight) {
    IconListSet s{fRunIcon, fArrangeMarkerIcon};
    EXPECT_EQ(s.bits(), 0x101);
    EXPECT_TRUE(s.has(8));
    EXPECT_FALSE(s.has(9));
    EXPECT_FALSE(s.has(-1));
    EXPECT_EQ(IconListSet(0xFFFF).bits(), 0x1FF);
    EXPECT_TRUE(IconListSet().empty());
}

}  // namespace
}  // namespace kes
