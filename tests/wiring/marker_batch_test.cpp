// A marker of pieces cut from a strip, built by a macro and arranged with SelectArrange in a
// batch session (the batch tool's engine): saved, reopened with the same layout, and no two
// pieces overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/drawing.h"
#include "model/object.h"
#include "platform/long_work.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "tests/marker/overlap_checker.h"
#include "test_dir.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// A strip-packing instance of our own: a 40 x 60 strip cut by guillotine cuts into
// rectangles, some of them cut again along a diagonal into two triangles or into two
// trapezoids, so the pieces are irregular and their total area is the strip's.
struct Piece {
    std::vector<std::pair<double, double>> points;
};

std::vector<Piece> cut_strip_pieces(double width, double length, int rectangles, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> frac(0.3, 0.7);
    struct R {
        double x, y, w, h;
    };
    std::vector<R> parts{{0, 0, length, width}};
    while (static_cast<int>(parts.size()) < rectangles) {
        auto it = std::max_element(parts.begin(), parts.end(), [](const R& a, const R& b) { return a.w * a.h < b.w * b.h; });
        R r = *it;
        parts.erase(it);
        const double t = frac(rng);
        if (r.w >= r.h) {
            parts.push_back({r.x, r.y, r.w * t, r.h});
            parts.push_back({r.x + r.w * t, r.y, r.w * (1 - t), r.h});
        } else {
            parts.push_back({r.x, r.y, r.w, r.h * t});
            parts.push_back({r.x, r.y + r.h * t, r.w, r.h * (1 - t)});
        }
    }
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const R& r = parts[i];
        const double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
        switch (i % 3) {
        case 0:  // kept whole
            pieces.push_back({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}});
            break;
        case 1:  // two triangles
            pieces.push_back({{{x0, y0}, {x1, y0}, {x1, y1}}});
            pieces.push_back({{{x0, y0}, {x1, y1}, {x0, y1}}});
            break;
        default: {  // two trapezoids
            const double a = x0 + r.w * frac(rng), b = x0 + r.w * frac(rng);
            pieces.push_back({{{x0, y0}, {a, y0}, {b, y1}, {x0, y1}}});
            pieces.push_back({{{a, y0}, {x1, y0}, {x1, y1}, {b, y1}}});
            break;
        }
        }
    }
    return pieces;
}

// The macro that lays every piece out, staged to the right of the marker and moved to the
// origin, and then arranges them.
std::string marker_macro(const std::vector<Piece>& pieces, double width) {
    std::ostringstream m;
    m.precision(17);
    m << "\nobject o;\n\nmain()\n{\n  marker_width(" << width << ");\n  marker_origin(0, 0);\n";
    double x = 200.0;
    for (const Piece& p : pieces) {
        const double px = p.points.front().first, py = p.points.front().second;
        m << "  o = newobject(\"POLY\");\n";
        for (const auto& [u, v] : p.points) m << "  addpoint(" << u - px + x << ", " << v - py << ", \"LINE\");\n";
        m << "  o = marker_piece(o, 1);\n";
        x += 30.0;
    }
    m << "  run_command(\"SelectArrange\");\n}\n";
    return m.str();
}

TEST(MarkerBatch, CutStripArrangeSaveReopenWithoutOverlaps) {
    const double width = 40;
    const std::vector<Piece> cut = cut_strip_pieces(width, 60, 60, 7);
    TestDir dir;
    const std::string text = marker_macro(cut, width);
    RecordingReporter r;
    BatchSession session(r);
    BatchCommands commands(session);
    ASSERT_EQ(session.run_text(text), 1) << r.texts("prompt").back();
    int pieces = 0, inside = 0;
    std::vector<const object*> all;
    for (const object* o = session.drawing.first_object; o; o = o->next()) {
        if (o->class_letter() != kClassMarker) continue;
        ++pieces;
        all.push_back(o);
        if (o->box_min_x() >= 0 && o->box_min_y() >= 0 && o->box_max_y() <= width * 200  /* boxes are in 1/200 inch */) ++inside;
    }
    EXPECT_EQ(pieces, static_cast<int>(cut.size()));
    EXPECT_EQ(inside, pieces) << "every piece of the instance fits on the strip";
    EXPECT_TRUE(check::overlapping_pairs(all).empty());

    const fs::path saved = dir.path / "marker.kes";
    ASSERT_EQ(save_native_drawing(session.drawing, NativeView{}, saved), kWriteDone);
    RecordingReporter r2;
    BatchSession again(r2);
    BatchCommands again_commands(again);
    ASSERT_EQ(again.open_native(saved), 1);
    EXPECT_EQ(native_drawing_text(again.drawing, NativeView{}), read_file(saved, kSettingsFileBytes));
}

// Told to stop while it arranges (Esc, the time limit, a signal), SelectArrange ends as a
// cancel does: every piece is back where the macro staged it, and the stop goes on to end
// the session.
TEST(MarkerBatch, ArrangeToldToStopPutsEveryPieceBack) {
    const std::vector<Piece> cut = cut_strip_pieces(40, 60, 30, 3);
    std::string text = marker_macro(cut, 40);
    // where the pieces stand before the arrangement
    std::vector<int> staged;
    {
        std::string before = text;
        before.replace(before.find("  run_command"), std::string("  run_command(\"SelectArrange\");\n").size(), "");
        RecordingReporter r;
        BatchSession session(r);
        BatchCommands commands(session);
        ASSERT_EQ(session.run_text(before), 1);
        for (const object* o = session.drawing.first_object; o; o = o->next())
            if (o->class_letter() == kClassMarker) staged.push_back(o->box_min_x());
    }
    RecordingReporter r;
    BatchSession session(r);
    BatchCommands commands(session);
    int checks = 0;
    set_stop_check([&] { return ++checks > 3; });
    bool stopped = false;
    try {
        session.run_text(text);
    } catch (const RunStopped&) {
        stopped = true;
    }
    set_stop_check({});
    EXPECT_TRUE(stopped);
    std::vector<int> now;
    for (const object* o = session.drawing.first_object; o; o = o->next())
        if (o->class_letter() == kClassMarker) now.push_back(o->box_min_x());
    EXPECT_EQ(now, staged);
}

// Undo of an Arrange in marker mode puts the piece back and tells the usage again, the
// marker's end back where the piece ends, as the Arrange itself told it.
TEST(MarkerBatch, UndoOfAnArrangeTellsTheUsageAgain) {
    RecordingReporter r;
    BatchSession session(r);
    BatchCommands commands(session);
    ASSERT_EQ(session.run_text("\nobject o;\nselection s;\nmain()\n{\n  marker_width(40);\n  marker_origin(0, 0);\n"
                               "  o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(10, 0, \"LINE\");\n"
                               "  addpoint(10, 10, \"LINE\"); addpoint(0, 10, \"LINE\"); o = marker_piece(o, 1);\n"
                               "  run_command(\"MarkerMode\");\n}\n"),
              1);
    ASSERT_TRUE(session.drawing.marker_mode);
    session.scripted_points = {{0, 0}, {20, 0}, {20, 0}};
    r.clear();
    ASSERT_EQ(session.run_text("\nselection s;\nmain()\n{\n  s = newselection(\"OBJECT\"); select(s, first_obj()); sel_push(s);\n"
                               "  run_command(\"Arrange\");\n  run_command(\"Undo\");\n}\n"),
              1)
        << ::testing::PrintToString(r.texts("prompt"));
    EXPECT_EQ(session.drawing.first_object->box_min_x(), 0);
    const std::vector<std::string> said = r.texts("prompt");
    const auto arranged = std::find(said.begin(), said.end(), "8.3% of material is used");
    ASSERT_NE(arranged, said.end()) << ::testing::PrintToString(said);
    EXPECT_NE(std::find(arranged, said.end(), "25.0% of material is used"), said.end()) << ::testing::PrintToString(said);
}

}  // namespace
}  // namespace kes
