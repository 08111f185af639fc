/*
 * Tests of the marker commands, driven through CommandFixture. Each test lays 2 x 2 squares into
 * the drawing, starts a command by name and answers its picks, clicks, yes/no questions and field
 * dialogs from scripted lists. It then checks the objects, the prompt transcript and the text of
 * the native file. square and piece build the outlines, with piece turning them into marker class.
 * prompted searches the transcript, and file_lines renders the drawing and keeps the lines that
 * begin with a given word. Most tests then start Undo to show that the change is reversed,
 * including links and saved copies.
 */
#include "commands/marker_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "files/native_writer.h"
#include "marker/report.h"
#include "model/groups.h"

namespace kes::testing {
namespace {

using Strings = std::vector<std::string>;

struct Marker : CommandFixture, ::testing::Test {
    // A 2 x 2 square with its lower left corner at (x, y).
    object* square(double x, double y, int layer = 0) {
        // Corners run counterclockwise from the lower left, on the given layer with value 0.
        return add_outline({{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}}, 0, layer);
    }
    object* piece(double x, double y, int layer = 0) {
        object* o = square(x, y, layer);
        // Marker class shows as class letter 'm'; the plain squares here show 'P'.
        o->change_class(kClassMarker);
        return o;
    }
    bool prompted(const std::string& text) const {
        const Strings t = transcript();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // The lines of the native file that start with `word` (blanks stripped).
    Strings file_lines(const std::string& word) const {
        Strings out;
        // If the writer fails, the text is empty and no lines come back.
        std::string text = native_drawing_text(drawing, NativeView{}).value_or("");
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            // Strips leading blanks. A line of blanks only has no non-blank, so erase(0, npos)
            // empties it.
            line.erase(0, line.find_first_not_of(' '));
            // Drops the carriage return of CRLF endings.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // rfind at position 0 is a starts-with test.
            if (line.rfind(word, 0) == 0) out.push_back(line);
            // The last line may have no newline; end is then size, and the loop stops.
            pos = end + 1;
        }
        return out;
    }
};

// One object is declared, so the pick ends at the first: no pick is taken to be dropped.
TEST_F(Marker, MarkerPieceDeclaresTheOneObjectPickedAndEndsItsPick) {
    object* a = square(0, 0);
    object* b = square(10, 0);
    object* c = square(20, 0);
    start("MarkerPiece");
    EXPECT_TRUE(prompted("Select marker piece(s):"));
    // The click lands on a's corner, and the move completes the pick with no Esc.
    click(0, 0);
    drv.move(0, 0);
    EXPECT_EQ(current_command(drv.ctx), nullptr) << "the pick ended at the first object";
    EXPECT_EQ(a->class_letter(), 'm');
    EXPECT_TRUE(prompted("Object declared as marker piece."));
    EXPECT_EQ(b->class_letter(), 'P');
    EXPECT_EQ(c->class_letter(), 'P');

    start("UndoPiece");
    // UndoPiece turns the picked marker piece back into an ordinary object.
    pick({{0, 0}});
    EXPECT_EQ(a->class_letter(), 'P');
    EXPECT_TRUE(prompted("Marker pieces changed to ordinary objects."));
}

TEST_F(Marker, MarkerPieceRefusesAnObjectGroupedWithAPiece) {
    object* p = piece(0, 0);
    object* o = square(10, 0);
    GroupListType* g = new_group();
    add_to_group(p, g, false);
    add_to_group(o, g, false);
    // o and the marker piece p share group g, and the lookup finds p from o.
    EXPECT_EQ(grouped_marker_piece(o), p);
    start("MarkerPiece");
    pick({{10, 0}});
    // The failed command put the picked object back from its saved copy.
    ASSERT_EQ(objects().size(), 2u);
    // objects()[1] is o, still ordinary.
    EXPECT_EQ(objects()[1]->class_letter(), 'P');
    EXPECT_EQ(drv.reporter.texts("message"), Strings{"Object already grouped with a marker piece"});
}

TEST_F(Marker, CutRatioSideBySideAndUndo) {
    state.global.layers[0].cut_ratio = 3;
    object* p = piece(1, 1);
    // Answering no lays the copies side by side.
    drv.reporter.yes_no_answers = {false};
    start("CutRatio");
    pick({{1, 1}});
    const std::vector<object*> all = objects();
    ASSERT_EQ(all.size(), 3u);
    // The original is replaced by its three copies.
    EXPECT_EQ(std::find(all.begin(), all.end(), p), all.end());
    for (int i = 0; i < 3; ++i) {
        object* c = objects()[static_cast<std::size_t>(i)];
        EXPECT_EQ(c->class_letter(), 'm');
        // The copies are numbered 1 to 3 in list order.
        EXPECT_EQ(c->data()->class_value(), i + 1);
        // Each copy is 2 wide, plus a gap of 0.001; copy 2 starts at 1 + 2 * 2.001 = 5.002.
        const double x = 1 + i * 2.001;
        EXPECT_NEAR(c->first_point()->x(), x, 1e-9) << i;
        EXPECT_NEAR(c->first_point()->y(), 1, 1e-9) << i;
    }
    EXPECT_TRUE(prompted("Duplicate marker pieces created."));
    start("Undo");
    ASSERT_EQ(objects().size(), 1u);
    // Undo restores the single original at its old points, still a marker piece.
    EXPECT_EQ(points_of(objects()[0]), (Strings{"L(1,1)", "L(3,1)", "L(3,3)", "L(1,3)"}));
    EXPECT_EQ(objects()[0]->class_letter(), 'm');
}

TEST_F(Marker, CutRatioPrePlacesRowsAndColumnsAboveTheMarker) {
    drawing.marker_area.origin_x = 0;
    drawing.marker_area.origin_y = 0;
    drawing.marker_area.width = 10;
    state.global.layers[0].cut_ratio = 2;
    state.global.layers[1].cut_ratio = 1;
    piece(5, 5, 0);
    piece(1, 1, 1);
    // Answering yes places the copies in rows and columns above the marker area.
    drv.reporter.yes_no_answers = {true};
    start("CutRatio");
    pick({{5, 5}, {1, 1}});
    // The piece picked last comes first: layer 1, one copy at (0, 10.002); the staging
    // block is then 2.001 wide and 2.001 tall, so the next piece opens a column.
    ASSERT_EQ(objects().size(), 3u);
    std::vector<XY> corners;
    for (object* o : objects()) corners.push_back(o->first_point()->xy());
    // Sorted by x, because only the placement is asserted, not the list order.
    std::sort(corners.begin(), corners.end(), [](XY a, XY b) { return a.x < b.x; });
    EXPECT_NEAR(corners[0].x, 0.0, 1e-9);
    EXPECT_NEAR(corners[0].y, 10.002, 1e-9);
    // 2.002 is the 2.001-wide first column plus a 0.001 gap, and 4.003 adds the 2.001 width of the
    // next copy.
    EXPECT_NEAR(corners[1].x, 2.002, 1e-9);
    EXPECT_NEAR(corners[1].y, 10.001, 1e-9);
    EXPECT_NEAR(corners[2].x, 4.003, 1e-9);
    EXPECT_NEAR(corners[2].y, 10.001, 1e-9);
}

TEST_F(Marker, CutRatioRelinksBiasPairsCopyByCopy) {
    state.global.layers[0].cut_ratio = 2;
    object* a = piece(0, 0);
    object* b = piece(10, 0);
    a->set_link(b);
    // With no, both bundles are laid side by side.
    drv.reporter.yes_no_answers = {false};
    start("CutRatio");
    pick({{0, 0}, {10, 0}});
    ASSERT_EQ(objects().size(), 4u);
    std::vector<object*> o = objects();
    // Copies of a, then copies of b, each in bundle order.
    std::sort(o.begin(), o.end(), [](object* x, object* y) {
        // The key is (copy of b, copy number): b's copies start at x = 10, while a's lie at 0 and
        // 2.001.
        return std::make_pair(x->first_point()->x() > 9, x->data()->class_value()) <
               std::make_pair(y->first_point()->x() > 9, y->data()->class_value());
    });
    // Copy n of a links to copy n of b.
    EXPECT_EQ(o[0]->link(), o[2]);
    EXPECT_EQ(o[1]->link(), o[3]);
    start("Undo");
    ASSERT_EQ(objects().size(), 2u);
    // Undo brings back a still linked to b.
    EXPECT_EQ(objects()[0]->link(), objects()[1]);
}

TEST_F(Marker, CutRatioWithoutThePartnerKeepsTheFirstCopyPaired) {
    struct Case {
        int ratio;
        bool said;
    };
    // With ratio 3 the extra copies trigger the message; with ratio 1 there are none, so nothing
    // is said.
    for (Case c : {Case{3, true}, Case{1, false}}) {
        SCOPED_TRACE(c.ratio);
        while (!objects().empty()) destroy_object(drawing, objects().front());
        drv.reporter.clear();
        state.global.layers[0].cut_ratio = c.ratio;
        piece(0, 0, 0);
        object* b = piece(10, 0, 1);
        objects()[0]->set_link(b);
        drv.reporter.yes_no_answers = {false};
        start("CutRatio");
        pick({{0, 0}});
        std::vector<object*> copies = objects();
        // The unpicked partner b stays last, so dropping it leaves only the copies.
        copies.pop_back();
        ASSERT_EQ(copies.size(), static_cast<std::size_t>(c.ratio));
        // Only the first copy keeps the link both ways.
        EXPECT_EQ(b->link(), copies[0]);
        EXPECT_EQ(copies[0]->link(), b);
        for (std::size_t i = 1; i < copies.size(); ++i) EXPECT_EQ(copies[i]->link(), nullptr) << i;
        EXPECT_EQ(prompted("The other copies have no bias partner"), c.said);
        EXPECT_EQ(file_lines("setbias").size(), 2u) << "one line each way";
        start("Undo");
        // The partner comes back from its saved copy too.
        ASSERT_EQ(objects().size(), 2u);
        EXPECT_EQ(objects()[0]->link(), objects()[1]);
        EXPECT_EQ(objects()[1]->link(), objects()[0]);
    }
}

TEST_F(Marker, CutRatioRefusesARatioOutsideOneToNine) {
    // A ratio of 0 is refused, and the piece is left as it was.
    state.global.layers[0].cut_ratio = 0;
    piece(0, 0);
    start("CutRatio");
    pick({{0, 0}});
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(points_of(objects()[0]), (Strings{"L(0,0)", "L(2,0)", "L(2,2)", "L(0,2)"}));
    EXPECT_TRUE(prompted("Cut ratio 0 of layer 0 is not from 1 to 9"));
}

TEST_F(Marker, SetMarkerAreaValidatesAndConvertsTheDisplayUnit) {
    MarkerArea& a = drawing.marker_area;
    a.width = 36;
    piece(0, 0);
    // 0 is refused for the first field and -1 for step x, but 0 for step y passes without a
    // message. The bases take 0.5 and 0.25 as typed, in inches.
    drv.reporter.field_answers = {Strings{"0", "-1", "0", "0.5", "0.25"}};
    start("SetMarkerArea");
    EXPECT_DOUBLE_EQ(a.width, 36.0);
    EXPECT_TRUE(prompted("Marker height must be greater than 0"));
    EXPECT_TRUE(prompted("Marker step x value must be greater than 0"));
    EXPECT_FALSE(prompted("Marker step y value must be greater than 0"));
    EXPECT_DOUBLE_EQ(a.plaid_step_y, 0.0);
    EXPECT_DOUBLE_EQ(a.plaid_base_x, 0.5);
    EXPECT_DOUBLE_EQ(a.plaid_base_y, 0.25);
    EXPECT_TRUE(a.is_shown());

    state.settings.units = kUnitsCentimeters;
    // Centimetre input is divided by 2.54: 91.44 gives 36, 2.54 gives 1 and 5.08 gives 2.
    drv.reporter.field_answers = {Strings{"91.44", "2.54", "5.08", "0", "0"}};
    start("SetMarkerArea");
    EXPECT_NEAR(a.width, 36.0, 1e-9);
    EXPECT_NEAR(a.plaid_step_x, 1.0, 1e-9);
    EXPECT_NEAR(a.plaid_step_y, 2.0, 1e-9);
    // The stripes are saved with the drawing.
    EXPECT_EQ(file_lines("marker_plaid"), Strings{"marker_plaid(0.000000,0.000000,1.000000,2.000000);"});
}

TEST_F(Marker, MarkerSettingsCutTextsTo49) {
    // The fields are style, fabric and three notes. Style is cut from 60 characters to 49, and
    // note(2) is the third note.
    drv.reporter.field_answers = {Strings{std::string(60, 's'), "Denim", "a", "b", "c"}};
    start("MarkerSettings");
    EXPECT_EQ(drawing.marker_area.style(), std::string(49, 's'));
    EXPECT_EQ(drawing.marker_area.fabric(), "Denim");
    EXPECT_EQ(drawing.marker_area.note(2), "c");
}

TEST_F(Marker, TogglesAndMarkerMode) {
    drawing.marker_area.set_shown(true);
    start("ToggleMarkerArea");
    EXPECT_TRUE(prompted("Marker Area OFF"));
    EXPECT_FALSE(drawing.marker_area.is_shown());
    start("ToggleMarkerArea");
    EXPECT_TRUE(prompted("Marker Area ON"));
    // TogglePlaidPoint flips whatever state it finds, so the test compares against the state
    // before.
    const bool shown = plaid_points_shown(state);
    piece(0, 0);
    add_plaid_point(objects()[0], 1, 1);
    start("TogglePlaidPoint");
    EXPECT_NE(plaid_points_shown(state), shown);
    start("MarkerMode");
    EXPECT_TRUE(drawing.marker_mode);
    start("MarkerMode");
    EXPECT_FALSE(drawing.marker_mode);
}

TEST_F(Marker, PlaidPointsAndBiasReachTheFile) {
    object* a = piece(0, 0);
    object* b = piece(10, 0);
    start("AddPlaid");
    pick({{0, 0}});
    // AddPlaid takes the piece, then the click places the point at (1, 1).
    click(1, 1);
    EXPECT_TRUE(prompted("Plaid point added"));
    ASSERT_FALSE(a->data()->plaid_entries().empty());
    EXPECT_EQ(file_lines("plaid_point"), Strings{"plaid_point(current_object,1.000000,1.000000);"});

    start("ActivePlaid");
    pick({{1, 1}});
    EXPECT_TRUE(prompted("Active plaid point selected"));
    // An active plaid point is written with a trailing 1; NoPlaid drops it again.
    EXPECT_EQ(file_lines("plaid_point"), Strings{"plaid_point(current_object,1.000000,1.000000,1);"});

    start("NoPlaid");
    EXPECT_TRUE(prompted("Select Object to clear active plaid points"));
    pick({{0, 0}});
    EXPECT_EQ(file_lines("plaid_point"), Strings{"plaid_point(current_object,1.000000,1.000000);"});

    start("SetBias");
    pick({{0, 0}});
    // SetBias links the first pick to the second, and the file gets one line each way.
    pick({{10, 0}});
    EXPECT_EQ(a->link(), b);
    EXPECT_EQ(file_lines("setbias").size(), 2u);
}

TEST_F(Marker, ErasePlaidDeletesThePickedPlaidPointAndUndoBringsItBack) {
    object* a = piece(0, 0);
    add_plaid_point(a, 1, 1);
    start("ErasePlaid");
    pick({{1, 1}});
    EXPECT_TRUE(objects()[0]->data()->plaid_entries().empty());
    start("Undo");
    EXPECT_FALSE(objects()[0]->data()->plaid_entries().empty());
}

// Logs every call with the style and whether mouse input was stopped at that moment; print returns
// answer.
struct FakeReportHost : MarkerReportHost {
    ShellContext* ctx = nullptr;
    std::vector<std::string> shown;
    bool answer = true;
    void preview(const MarkerReportModel& m) override { shown.push_back("preview " + m.style + " " + stopped()); }
    bool print(const MarkerReportModel& m) override {
        shown.push_back("print " + m.style + " " + stopped());
        return answer;
    }
    // Reads through ctx, which the test must set first.
    std::string stopped() const { return ctx->mouse_events_stopped ? "stopped" : "live"; }
};

TEST_F(Marker, ReportPreviewAndPrintStopMouseInput) {
    FakeReportHost host;
    host.ctx = &drv.ctx;
    env.marker_report = &host;
    piece(0, 0);
    drawing.marker_area.set_style("Coat");
    start("MarkerReport");
    start("PrintMarkerReport");
    host.answer = false;
    start("PrintMarkerReport");
    // All three calls, including the print answered false, ran with mouse input stopped.
    EXPECT_EQ(host.shown, (Strings{"preview Coat stopped", "print Coat stopped", "print Coat stopped"}));
    // Afterwards the stop counter is back to 0 and no command is left on the stack.
    EXPECT_EQ(drv.ctx.mouse_events_stopped, 0);
    EXPECT_EQ(drv.depth(), 0u);
}

}  // namespace
}  // namespace kes::testing
