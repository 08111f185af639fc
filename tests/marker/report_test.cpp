/*
 * Tests build_report, which fills MarkerReportModel with formatted texts for a drawing's marker.
 * These cover title, style and file, length and width in yards or centimetres, the placed count,
 * length per bundle, fabric, notes and a row per layer. Pieces come from bundle_piece, and each
 * test sets units, cut ratios and layer switches in the fixture's state before building. The last
 * two tests cover report_columns, which places the value columns from a text-width function, and
 * report_time_text, run under a UTC zone.
 */
#include "marker/report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ctime>

#include "marker_fixture.h"
#include "model/lengths.h"

namespace kes {
namespace {

class ReportTest : public MarkerTest {
protected:
    // Adds a w by 4 rectangle at (x, y) on the given layer, with the bundle number stored as its
    // class value.
    object* bundle_piece(double x, double y, double w, int bundle, int layer = 0) {
        object* o = rect_piece(x, y, w, 4, layer);
        o->data()->set_class_value(bundle);
        return o;
    }
};

TEST_F(ReportTest, ImperialTextsAndBundles) {
    state.global.layers[0].cut_ratio = 2;
    state.global.file_name = "/w/shirt.kes";
    drawing.marker_area.set_style("Shirt");
    drawing.marker_area.set_fabric("Oxford");
    drawing.marker_area.set_note(1, "Nap one way");
    bundle_piece(0, 0, 72, 1);
    bundle_piece(0, 5, 36, 2);
    const MarkerReportModel m = build_report(drawing, 0);
    EXPECT_EQ(m.title, "Kestrune Marker Report");
    EXPECT_EQ(m.style, "Shirt");
    EXPECT_EQ(m.file, "/w/shirt.kes");
    // The 72-long piece gives 72 in, which is 2.00 yds; the marker width of 10 in shows as 0.28
    // yds.
    EXPECT_EQ(m.length, "2.00 yds (72.00in)");
    EXPECT_EQ(m.width, "0.28 yds (10.00 in)");
    EXPECT_EQ(m.placed, "2 / 2");
    EXPECT_EQ(m.bundle_name, "Yds/bundle:");
    // Bundles 1 and 2 match layer 0's cut ratio of 2, so the 2 yds split into 1.000 per bundle.
    EXPECT_EQ(m.bundle, "1.000");
    EXPECT_EQ(m.fabric, "Oxford");
    EXPECT_EQ(m.notes[1], "Nap one way");
    EXPECT_TRUE(m.rows[0].enabled);
    EXPECT_EQ(m.rows[0].layer, "Layer0");
    EXPECT_EQ(m.rows[0].ratio, "2");
    // Layer 1 holds no piece, so its row stays off.
    EXPECT_FALSE(m.rows[1].enabled);
}

TEST_F(ReportTest, LongMarkersStayInFixedNotation) {
    bundle_piece(0, 0, 144, 1);
    const MarkerReportModel m = build_report(drawing, 0);
    // 144 in is 4.00 yds. The single bundle matches the layer's ratio, so it takes the whole
    // length.
    EXPECT_EQ(m.length, "4.00 yds (144.00in)");
    EXPECT_EQ(m.bundle, "4.000");
}

TEST_F(ReportTest, MetricTexts) {
    state.settings.units = kUnitsCentimeters;
    drawing.marker_area.width = 36;
    bundle_piece(0, 0, 50, 1);
    const MarkerReportModel m = build_report(drawing, 0);
    // Drawing lengths are in inches. The width 36 becomes 91.44 cm, the 50-long piece 127.00 cm,
    // and its one bundle 1.27 m.
    EXPECT_EQ(m.width, "91.44 cm");
    EXPECT_EQ(m.length, "127.00cm");
    EXPECT_EQ(m.bundle_name, "meters/bundle:");
    EXPECT_EQ(m.bundle, "1.27");
}

TEST_F(ReportTest, NoLengthPerBundleWhenAPieceIsOutOrBundlesAreUneven) {
    bundle_piece(0, 8, 10, 1);  // partly above the marker
    // Once a piece is out of the marker, no length per bundle is given, only ***.
    EXPECT_EQ(build_report(drawing, 0).bundle, "***");
    drawing.clear();
    state.global.layers[0].cut_ratio = 2;  // one bundle of a ratio-2 layer
    bundle_piece(0, 0, 10, 1);
    EXPECT_EQ(build_report(drawing, 0).bundle, "***");
}

TEST_F(ReportTest, RowsOnlyForLayersThatAreOnAndHoldPieces) {
    bundle_piece(0, 0, 10, 1, 2);
    bundle_piece(20, 0, 10, 1, 3);
    state.global.layers[3].on = 0;
    const MarkerReportModel m = build_report(drawing, 0);
    // Of the 24 rows only layer 2's is enabled: layer 3 holds a piece but is off, and the others
    // hold none.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(m.rows[static_cast<std::size_t>(i)].enabled, i == 2) << i;
}

TEST(ReportColumns, NoTextRunsIntoTheNextColumn) {
    // Fake text width: 0.125 per character.
    auto width = [](const std::string& t) { return 0.125 * static_cast<double>(t.size()); };
    MarkerReportModel m;
    m.length = "0.28 yds (10.00in)";
    m.efficiency = "22.2%";
    m.bundle_name = "meters/bundle:";
    m.rows[3] = {true, "Front yoke, size 12", "1"};
    const ReportColumns c = report_columns(m, width);
    // Each first-column label must end before the value column begins.
    for (const char* label : {"Peices Placed:", "Efficiency:", "Front yoke, size 12"})
        EXPECT_LT(kReportMargin + width(label), c.value) << label;
    EXPECT_LT(c.value + width(m.length), c.second);
    EXPECT_LT(c.second + width(m.bundle_name), c.second_value);
    // Short texts keep the usual places.
    const ReportColumns usual = report_columns(MarkerReportModel{}, [](const std::string&) { return 0.5; });
    // With every text 0.5 wide nothing pushes the columns outward, so they stay at the margin plus
    // 1.6, 4.0 and 5.2.
    EXPECT_DOUBLE_EQ(usual.value, kReportMargin + 1.6);
    EXPECT_DOUBLE_EQ(usual.second, kReportMargin + 4.0);
    EXPECT_DOUBLE_EQ(usual.second_value, kReportMargin + 5.2);
}

TEST(ReportTime, ShortDateAndTime) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    // Pins the zone to UTC so that the local-time text is fixed.
    tzset();
    // 86400 + 3600 + 61 seconds is one day, one hour, one minute and one second past the epoch.
    EXPECT_EQ(report_time_text(86400 + 3600 + 61), "01/02/70 01:01:01");
    // Restores TZ as it was, unsetting it if it was absent, then calls tzset again so later tests
    // see the old zone.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace kes
