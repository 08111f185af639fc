/*
 * Tests the HPGL plot writer and the naming of plot files. A writer opens with a header and frame
 * sized to the plotter page: 1016 device units per page unit in HPGL/2 and 1000 otherwise. It
 * gathers segments that meet end to start into one pen-down list and drops segments wholly off the
 * page. Each new page is separated by "FR;", and the writer ends with a pen-up trailer. A two-tile
 * job is compared with a stored golden file and is then checked frame by frame against the
 * coordinate ranges hp2xx reports.
 */
#include "output/hpgl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "output_fixture.h"
#include "platform/text_file.h"

namespace kes::testing {
namespace {

// The HPGL/2 header for a 46 by 60 page: 46 × 1016 = 46736 and 60 × 1016 = 60960.
constexpr const char* kHeader2 = "IN;SP1IW0,0,46736,60960;\r\n";

struct HpglTest : ::testing::Test, OutputRoot {
    TestDir dir;
    std::filesystem::path file = dir.path / "t.plt";
    // The text written after the header.
    static std::string body(const HPGL& h) { return h.plot_text().substr(std::string(kHeader2).size()); }
};

// One line on the page and one wholly off it show the scale per mode and that the off-page line
// leaves no trace. The trailer lifts the pen at the page width on the x axis.
TEST_F(HpglTest, HeaderFrameAndTrailerFollowTheMode) {
    for (bool hpgl2 : {false, true}) {
        plotter(46, 60, hpgl2);
        const std::string frame = hpgl2 ? "IW0,0,46736,60960;\r\n" : "IW0,0,46000,60000;\r\n";
        HPGL h(ctx, file);
        EXPECT_EQ(h.plot_text(), "IN;SP1" + frame);
        h.line(0, 0, 1, 0);
        h.line(-2, 0, -1, 0);
        h.next_plot_page();
        ASSERT_TRUE(h.finish());
        const std::string one = hpgl2 ? "1016" : "1000";
        EXPECT_EQ(read_file(file, kSettingsFileBytes).value_or(""),
                  "IN;SP1" + frame + ";PU0,0;PD0,0," + one + ",0;FR;" + frame + "PU" + (hpgl2 ? "46736" : "46000") +
                      ",0;\r\n");
    }
}

TEST_F(HpglTest, SegmentsJoinIntoPenLists) {
    struct Seg {
        double x1, y1, x2, y2;
    };
    struct Case {
        const char* what;
        std::vector<Seg> segs;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"join", {{0, 0, 1, 0}, {1, 0, 1, 1}}, ";PU0,0;PD0,0,1016,0,1016,1016"},
        {"reversed join", {{0, 0, 1, 0}, {1, 1, 1, 0}}, ";PU0,0;PD0,0,1016,0,1016,1016"},
        {"reversed then forward", {{0, 0, 1, 0}, {1, 1, 1, 0}, {1, 1, 2, 1}}, ";PU0,0;PD0,0,1016,0,1016,1016,2032,1016"},
        {"no join", {{0, 0, 1, 0}, {2, 2, 3, 3}}, ";PU0,0;PD0,0,1016,0;PU2032,2032;PD2032,2032,3048,3048"},
        {"off page", {{-2, -2, -1, -1}}, ""},
        {"off page, then a new list", {{0, 0, 1, 0}, {-2, -2, -1, -1}, {2, 2, 3, 3}},
         ";PU0,0;PD0,0,1016,0;PU2032,2032;PD2032,2032,3048,3048"},
        {"off page, then no join", {{0, 0, 1, 0}, {-2, -2, -1, -1}, {1, 0, 2, 0}},
         ";PU0,0;PD0,0,1016,0;PU1016,0;PD1016,0,2032,0"},
        {"on the left edge", {{0, 0, 0, 1}}, ";PU0,0;PD0,0,0,1016"},
        {"on the top right corner", {{46, 60, 47, 61}}, ";PU46736,60960;PD46736,60960,47752,61976"},
        {"beyond the right edge", {{46.01, 0, 47, 0}}, ""},
        {"truncated toward zero", {{-0.0005, 0.0005, 1.0005, -0.0005}}, ";PU0,0;PD0,0,1016,0"},
    };
    plotter(46, 60, true);
    for (const Case& c : cases) {
        HPGL h(ctx, file);
        for (const Seg& s : c.segs) h.line(s.x1, s.y1, s.x2, s.y2);
        EXPECT_EQ(body(h), c.want) << c.what;
    }
}

// A polygon closes back to its first point and ends the list with ";\r\n". A polygon wholly off
// the page writes nothing.
TEST_F(HpglTest, PolygonAfterAnOpenListAndOffPage) {
    plotter(46, 60, true);
    HPGL h(ctx, file);
    h.line(0, 0, 1, 0);
    h.line(-2, -2, -1, -1);  // dropped: the list still ends before the polygon
    const std::vector<XY> square = {{2, 2}, {3, 2}, {3, 3}};
    h.polygon(square);
    const std::vector<XY> away = {{100, 100}, {101, 100}, {101, 101}};
    h.polygon(away);
    EXPECT_EQ(body(h), ";PU0,0;PD0,0,1016,0;PU2032,2032;PD2032,2032,3048,2032,3048,3048,2032,2032;\r\n");
    // Only the closing edge on the page still plots the polygon.
    HPGL g(ctx, file);
    const std::vector<XY> closing = {{0, -1}, {-1, -1}, {-1, 1}, {0, 1}};
    g.polygon(closing);
    // Here no list came before the polygon, so the body starts with "PU" and no leading ";". The
    // whole polygon is written, off-page corners included.
    EXPECT_EQ(body(g), "PU0,-1016;PD0,-1016,-1016,-1016,-1016,1016,0,1016,0,-1016;\r\n");
}

// The name is the document's base name in the given directory. Each taken name moves the count to
// (2), (3), and so on. An empty name or a bare directory gives NoName.
TEST(PlotFileName, CountsUpWhileTaken) {
    TestDir dir;
    EXPECT_EQ(make_plot_file_name(dir.path, "shirt.kes"), dir.path / "shirt.plt");
    write_file_atomic(dir.path / "shirt.plt", "x");
    EXPECT_EQ(make_plot_file_name(dir.path, "/work/shirt.kes"), dir.path / "shirt(2).plt");
    write_file_atomic(dir.path / "shirt(2).plt", "x");
    EXPECT_EQ(make_plot_file_name(dir.path, "shirt.kes"), dir.path / "shirt(3).plt");
    EXPECT_EQ(make_plot_file_name(dir.path, ""), dir.path / "NoName.plt");
    EXPECT_EQ(make_plot_file_name(dir.path, "/work/"), dir.path / "NoName.plt");
}

// Only the last extension is removed, and a name that is nothing but an extension counts as empty.
TEST(PlotFileName, TheNamePartBeforeTheExtension) {
    TestDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {".kes", "NoName.plt"}, {"/work/.kes", "NoName.plt"}, {"a.b.kes", "a.b.plt"}, {"shirt", "shirt.plt"},
        {".hidden.kes", ".hidden.plt"},
    };
    for (const auto& [name, plot] : cases) EXPECT_EQ(make_plot_file_name(dir.path, name), dir.path / plot) << name;
}

// A link whose target is missing still counts as a taken name. Writing to it fails with an error
// text, creates nothing at the target and leaves the link in place.
TEST_F(HpglTest, ADanglingLinkIsATakenNameAndIsNeverWrittenThrough) {
    const auto away = dir.path / "away";
    std::filesystem::create_directory(away);
    std::filesystem::create_symlink(away / "planted.plt", dir.path / "shirt.plt");
    EXPECT_EQ(make_plot_file_name(dir.path, "shirt.kes"), dir.path / "shirt(2).plt");
    // Planted after the name was chosen: the plot is refused.
    HPGL h(ctx, dir.path / "shirt.plt");
    std::string error;
    EXPECT_FALSE(h.finish(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(away / "planted.plt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "shirt.plt"));
}

// --- the two-tile job --------------------------------------------------------------------

struct TwoTileJob : HpglTest {
    // The page is 10 by 8, so the tiles start at x 0 and x 10.
    static constexpr double kW = 10, kH = 8;
    std::vector<std::pair<object*, bool>> objects;  // with "closed"

    void build() {
        plotter(kW, kH, true);
        root.output.preview_zoom = 1.0;
        // Each object is kept with its closed flag so that the hp2xx check can rebuild its edges.
        auto add = [this](std::vector<XY> pts, bool closed) { objects.push_back({outline(pts, closed), closed}); };
        add({{1, 1}, {5, 1}}, false);
        add({{9, 4}, {5, 1}}, false);  // ends where the last list ended: joins reversed
        add({{2, 5}, {4, 5}, {4, 7}, {2, 7}}, true);
        add({{8, 6}, {12, 6}, {12, 7}}, false);  // over both tiles
        add({{10, 2}, {10, 4}}, false);  // on the edge between the tiles
        add({{30, 30}, {31, 30}}, false);  // on neither
    }
    // Renders the whole drawing once per tile with that tile's x offset, turning the page after
    // each. The file therefore holds two "FR;" separators and then the trailer.
    std::string plot() {
        HPGL h(ctx, file);
        for (double x0 : {0.0, kW}) {
            render_page(ctx, h, nullptr, x0, 0.0, 1.0);
            h.next_plot_page();
        }
        EXPECT_TRUE(h.finish());
        return read_file(file, kSettingsFileBytes).value_or("");
    }
};

TEST_F(TwoTileJob, MatchesTheGoldenFile) {
    build();
    const std::string got = plot();
    const std::filesystem::path golden = std::filesystem::path(KES_TEST_DATA) / "plot_two_tiles.plt";
    // Setting this variable rewrites the golden file from the current output before the
    // comparison.
    if (std::getenv("KES_UPDATE_GOLDEN")) write_file_atomic(golden, got);
    EXPECT_EQ(got, read_file(golden, kSettingsFileBytes).value_or("(missing golden)"));
}

// hp2xx reads each frame and reports the range of its pen-down coordinates.
TEST_F(TwoTileJob, EveryFrameRendersWithTheExtentsOfItsSegments) {
    build();
    const std::string text = read_file(std::filesystem::path(KES_TEST_DATA) / "plot_two_tiles.plt", kSettingsFileBytes).value_or("");
    ASSERT_FALSE(text.empty());
    std::vector<std::string> frames;
    for (size_t from = 0;;) {
        size_t at = text.find("FR;", from);
        frames.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 3;
    }
    // The first piece still carries the header, and the third holds only the trailer.
    ASSERT_EQ(frames.size(), 3u);  // two tiles, then the trailer
    // HPGL/2 units: 10 × 1016 = 10160 and 8 × 1016 = 8128 bound each tile.
    const double u = 1016;
    const long long W = 10160, H = 8128;
    for (int page = 0; page < 2; ++page) {
        const double x0 = page * kW;
        // On the second tile x0 is 10, so the segment from 8 to 12 at y 6 maps to -2032 and 2032
        // and is then clamped to 0 and 2032.
        auto px = [&](double x) { return static_cast<long long>(std::trunc(u * (x - x0))); };
        auto py = [&](double y) { return static_cast<long long>(std::trunc(u * y)); };
        long long lo_x = LLONG_MAX, lo_y = LLONG_MAX, hi_x = LLONG_MIN, hi_y = LLONG_MIN;
        // hp2xx clips to the input window; the segments that cross it are axis-parallel,
        // so clamping their ends is clipping them.
        auto take = [&](XY p) {
            const long long x = std::clamp(px(p.x), 0LL, W), y = std::clamp(py(p.y), 0LL, H);
            lo_x = std::min(lo_x, x);
            hi_x = std::max(hi_x, x);
            lo_y = std::min(lo_y, y);
            hi_y = std::max(hi_y, y);
        };
        for (auto [o, closed] : objects) {
            std::vector<XY> pts;
            for (point* p = o->first_point(); p; p = p->next) pts.push_back(p->xy());
            if (closed) pts.push_back(pts.front());
            bool any = false;
            for (size_t i = 1; i < pts.size(); ++i) {
                // Same on-page test as the writer, done in device units: a segment counts if its
                // box overlaps the tile's box.
                const bool on = std::max(px(pts[i - 1].x), px(pts[i].x)) >= 0 &&
                                std::min(px(pts[i - 1].x), px(pts[i].x)) <= W &&
                                std::max(py(pts[i - 1].y), py(pts[i].y)) >= 0 &&
                                std::min(py(pts[i - 1].y), py(pts[i].y)) <= H;
                any = any || on;
                // An open path plots only its on-page segments, so only their ends count. A closed
                // path with any edge on the page is written whole, so all its points count.
                if (on && !closed) {
                    take(pts[i - 1]);
                    take(pts[i]);
                }
            }
            if (any && closed)
                for (const XY& p : pts) take(p);
        }
        TestDir d;
        const std::filesystem::path in = d.path / "page.plt", log = d.path / "log.txt";
        // Only the first frame already has "IN;SP1" from the header. The others get it added, and
        // "PU;" ends each one.
        write_file_atomic(in, (page == 0 ? "" : "IN;SP1") + frames[static_cast<size_t>(page)] + "PU;\r\n");
        // Needs hp2xx on the path. Its report is redirected into the log, which the regex then
        // reads.
        const std::string cmd = "hp2xx -m png -f " + (d.path / "page.png").string() + " " + in.string() + " > " +
                                log.string() + " 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::string out = read_file(log, kSettingsFileBytes).value_or("");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(Coordinate range: \((-?\d+), (-?\d+)\) \.\.\. \((-?\d+), (-?\d+)\))")))
            << out;
        EXPECT_EQ(std::stoll(m[1]), lo_x) << "page " << page;
        EXPECT_EQ(std::stoll(m[2]), lo_y) << "page " << page;
        EXPECT_EQ(std::stoll(m[3]), hi_x) << "page " << page;
        EXPECT_EQ(std::stoll(m[4]), hi_y) << "page " << page;
        EXPECT_TRUE(std::filesystem::exists(d.path / "page.png"));
    }
}

}  // namespace
}  // namespace kes::testing
