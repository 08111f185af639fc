// Seam allowances on a table of pieces, each made twice: by hand in the main window and by
// a batch run's queued picks and values. Both must give the same outline, and it is
// checked against the piece by plain geometry: its straight stretches at their widths,
// no point nearer the piece than the allowance, circular curves at their width, and no
// place passed twice.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "commands/seam_allowance.h"
#include "macro/batch.h"
#include "model/point.h"
#include "platform/numbers.h"
#include "program_window.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

struct SeamRun {
    int from, to;
    bool back;
    double width;
    int option;  // 1 Continue, 2 Done/Closed, 3 Done/Open
};

struct Piece {
    const char* what;
    std::vector<std::tuple<char, double, double>> points;
    std::vector<SeamRun> runs;
    double closing = 0;  // the closing run's width, when a later run closes
};

struct Made {
    char kind;
    XY at;
};

std::vector<Made> points_of(const object* o) {
    std::vector<Made> out;
    for (const point* p = o ? o->first_point() : nullptr; p; p = p->next) out.push_back({p->kind(), p->xy()});
    return out;
}

std::string text_of(const std::vector<Made>& v) {
    auto clean = [](double x) { return std::fabs(x) < 1e-9 ? 0.0 : x; };
    std::string s;
    for (const Made& m : v)
        s += std::string(1, m.kind) + format_general(clean(m.at.x), 6) + "," + format_general(clean(m.at.y), 6) + " ";
    return s;
}

XY sub(XY a, XY b) { return {a.x - b.x, a.y - b.y}; }
double len(XY a) { return std::hypot(a.x, a.y); }
double cross(XY a, XY b) { return a.x * b.y - a.y * b.x; }

// The quarter arc s, c, e at unit-frame angle t (from -pi/2 at s to -pi at e).
XY arc_at(XY s, XY c, XY e, double t) {
    XY o{s.x + e.x - c.x, s.y + e.y - c.y};
    return {o.x + (s.x - c.x) * std::cos(t) + (e.x - c.x) * std::sin(t),
            o.y + (s.y - c.y) * std::cos(t) + (e.y - c.y) * std::sin(t)};
}

double segment_distance(XY p, XY a, XY b) {
    XY d = sub(b, a);
    double l2 = d.x * d.x + d.y * d.y;
    double t = l2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2, 0.0, 1.0) : 0.0;
    return len(sub(p, {a.x + t * d.x, a.y + t * d.y}));
}

double segments_distance(XY a, XY b, XY c, XY d) {
    if (cross(sub(b, a), sub(c, a)) * cross(sub(b, a), sub(d, a)) < 0 &&
        cross(sub(d, c), sub(a, c)) * cross(sub(d, c), sub(b, c)) < 0)
        return 0.0;
    return std::min({segment_distance(a, c, d), segment_distance(b, c, d), segment_distance(c, a, b),
                     segment_distance(d, a, b)});
}

// A closed chain of points (kind, position) as a polyline, arcs by `chords` chords.
std::vector<XY> polyline(const std::vector<Made>& v, bool closed, int chords) {
    std::vector<XY> out;
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (v[i].kind == kPointCorner) continue;
        out.push_back(v[i].at);
        if (v[i].kind == kPointArcStart && (i + 2 < n || closed)) {
            XY c = v[(i + 1) % n].at, e = v[(i + 2) % n].at;
            for (int k = 1; k < chords; ++k) out.push_back(arc_at(v[i].at, c, e, -kPi / 2 - k * (kPi / 2) / chords));
        }
    }
    return out;
}

void check_against_piece(const Piece& pc, const std::vector<Made>& out) {
    SCOPED_TRACE(text_of(out));
    std::vector<Made> src;
    for (auto [k, x, y] : pc.points) src.push_back({k, {x, y}});
    std::set<double> widths;
    for (const SeamRun& r : pc.runs) widths.insert(r.width);
    if (pc.closing > 0) widths.insert(pc.closing);
    const double least = *widths.begin();
    const bool closed = !out.empty() && out.back().kind != kPointOpen;
    const std::size_t n = src.size();

    // The lines an allowance runs along: the edges, and at each curve the tangents at its
    // ends (its start to its corner, its corner to its end).
    std::vector<std::pair<XY, XY>> lines;
    for (std::size_t i = 0; i < n; ++i) lines.push_back({src[i].at, src[(i + 1) % n].at});
    // Where the outline nearly folds back on itself, offset_corner puts the corner at the
    // width along the bisector: the two segments there lie on no line at a width.
    std::vector<XY> clipped;
    for (std::size_t i = 0; i < n; ++i) {
        XY p = src[i].at, a = src[(i + n - 1) % n].at, b = src[(i + 1) % n].at;
        XY u = sub(a, p), v = sub(b, p);
        if (len(u) <= 0 || len(v) <= 0) continue;
        u = {u.x / len(u), u.y / len(u)};
        v = {v.x / len(v), v.y / len(v)};
        XY bis{u.x + v.x, u.y + v.y};
        if (len(bis) <= 0 || std::fabs(cross(u, bis)) / len(bis) >= 0.1) continue;
        for (double w : widths)
            for (double side : {-1.0, 1.0})
                clipped.push_back({p.x + side * w * bis.x / len(bis), p.y + side * w * bis.y / len(bis)});
    }
    auto through_clipped = [&](XY a, XY b) {
        for (XY k : clipped)
            if (std::fabs(cross(sub(b, a), sub(k, a))) / len(sub(b, a)) <= 1e-4) return true;
        return false;
    };
    auto on_a_line = [&](XY a, XY b) {
        if (through_clipped(a, b)) return true;
        for (auto [p, q] : lines) {
            double l = len(sub(q, p));
            if (l <= 0) continue;
            for (double w : widths)
                if (std::fabs(std::fabs(cross(sub(q, p), sub(a, p))) / l - w) <= 1e-4 &&
                    std::fabs(std::fabs(cross(sub(q, p), sub(b, p))) / l - w) <= 1e-4)
                    return true;
        }
        return false;
    };
    for (std::size_t i = 0; i + 1 < out.size() || (closed && i < out.size()); ++i) {
        if (out[i].kind == kPointArcStart || out[i].kind == kPointCorner || out[i].kind == kPointOpen) continue;
        XY a = out[i].at, b = out[(i + 1) % out.size()].at;
        if (len(sub(a, b)) > 1e-9) {
            EXPECT_TRUE(on_a_line(a, b)) << "segment " << i << " off its line";
        }
    }

    // No point nearer the piece than the narrowest allowance.
    const std::vector<XY> piece = polyline(src, true, 400);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].kind == kPointCorner) continue;
        double d = 1e300;
        for (std::size_t k = 0; k < piece.size(); ++k)
            d = std::min(d, segment_distance(out[i].at, piece[k], piece[(k + 1) % piece.size()]));
        EXPECT_GE(d, least - 1e-4) << "point " << i;
    }

    // A curve offset from a circular one lies on the circle of its width: within 0.001 where
    // it is whole, within 0.05 where a corner cut it.
    for (std::size_t i = 0; i + 2 <= out.size(); ++i) {
        if (out[i].kind != kPointArcStart) continue;
        XY s = out[i].at, c = out[i + 1].at, e = out[(i + 2) % out.size()].at;
        // Its source: the curve of the piece nearest its middle.
        XY mid = arc_at(s, c, e, -3 * kPi / 4);
        std::size_t from = n;
        double nearest = 1e300;
        for (std::size_t j = 0; j < n; ++j) {
            if (src[j].kind != kPointArcStart) continue;
            for (int k = 0; k <= 48; ++k) {
                double d = len(sub(mid, arc_at(src[j].at, src[(j + 1) % n].at, src[(j + 2) % n].at, -kPi / 2 - k * kPi / 96)));
                if (d < nearest) nearest = d, from = j;
            }
        }
        bool matched = false, circular_source = false;
        for (std::size_t j = from; j < n && j == from; ++j) {
            XY ss = src[j].at, cc = src[(j + 1) % n].at, ee = src[(j + 2) % n].at;
            XY a = sub(ss, cc), b = sub(ee, cc);
            if (std::fabs(len(a) - len(b)) > 1e-9 || std::fabs(a.x * b.x + a.y * b.y) > 1e-9) continue;
            circular_source = true;
            XY o{ss.x + ee.x - cc.x, ss.y + ee.y - cc.y};
            for (double w : widths) {
                double r = len(a) + w, worst = 0;
                for (int k = 0; k <= 24; ++k) worst = std::max(worst, std::fabs(len(sub(arc_at(s, c, e, -kPi / 2 - k * kPi / 48), o)) - r));
                if (worst > 0.05) continue;
                matched = true;
                auto on_ray = [&](XY p, XY end) { return std::fabs(cross(sub(end, o), sub(p, o))) <= 1e-6 * len(sub(p, o)) * len(sub(end, o)); };
                if (on_ray(s, ss) && on_ray(e, ee)) {
                    EXPECT_LE(worst, 0.001) << "whole arc at " << i;
                }
            }
        }
        if (circular_source) {
            EXPECT_TRUE(matched) << "arc " << i << " off every circle of its widths";
        }
    }

    // Never back to a place passed: no two pieces of the outline meet but at their joint.
    const std::vector<XY> line = polyline(out, closed, 32);
    const std::size_t m = closed ? line.size() : line.size() - 1;
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = i + 2; j < m; ++j) {
            if (closed && i == 0 && j == m - 1) continue;
            XY a = line[i], b = line[(i + 1) % line.size()], c = line[j], d = line[(j + 1) % line.size()];
            if (len(sub(a, b)) < 1e-9 || len(sub(c, d)) < 1e-9) continue;
            EXPECT_GT(segments_distance(a, b, c, d), 1e-6) << "comes back: pieces " << i << " and " << j;
        }
}

const std::vector<Piece>& pieces() {
    static const std::vector<Piece> table = {
        {"godet", {{'L', 0, 0}, {'X', 10, 0}, {'C', 10, 10}, {'L', 0, 10}}, {{0, 1, false, 0.5, 2}}},
        {"godet walked back over its curve, open", {{'L', 0, 0}, {'X', 10, 0}, {'C', 10, 10}, {'L', 0, 10}},
         {{3, 1, true, 0.5, 3}}},
        {"notch",
         {{'L', 0, 0}, {'L', 6, 0}, {'L', 6, 4}, {'L', 3.2, 4}, {'L', 3.2, 3.8}, {'L', 2.8, 3.8}, {'L', 2.8, 4}, {'L', 0, 4}},
         {{0, 7, true, 0.5, 2}}},
        {"notch, open over the top",
         {{'L', 0, 0}, {'L', 6, 0}, {'L', 6, 4}, {'L', 3.2, 4}, {'L', 3.2, 3.8}, {'L', 2.8, 3.8}, {'L', 2.8, 4}, {'L', 0, 4}},
         {{1, 7, false, 0.5, 3}}},
        {"V-notch", {{'L', 0, 0}, {'L', 6, 0}, {'L', 6, 4}, {'L', 3.2, 4}, {'L', 3, 3.7}, {'L', 2.8, 4}, {'L', 0, 4}},
         {{0, 1, false, 0.5, 2}}},
        {"dart, two widths", {{'L', 0, 0}, {'L', 6, 0}, {'L', 6, 4}, {'L', 3.2, 4}, {'L', 3, 2}, {'L', 2.8, 4}, {'L', 0, 4}},
         {{0, 2, false, 0.5, 1}, {2, 5, false, 0.625, 2}},
         0.75},
        {"edge into a curve on the inside",
         {{'L', 0, 0}, {'X', 10, 0}, {'C', 10, -10}, {'L', 20, -10}, {'L', 20, 5}, {'L', 0, 5}},
         {{0, 1, false, 0.5, 2}}},
        {"the same clockwise",
         {{'L', 0, 5}, {'L', 20, 5}, {'X', 20, -10}, {'C', 10, -10}, {'L', 10, 0}, {'L', 0, 0}},
         {{0, 1, false, 0.5, 2}}},
        {"arch: curves meeting at a corner, clockwise, widths changing",
         {{'X', 0, 0}, {'C', 0, 10}, {'X', 10, 10}, {'C', 15, 5}, {'L', 20, 5}, {'L', 20, 0}},
         {{4, 5, false, 0.5, 1}, {5, 0, false, 0.75, 1}, {0, 2, false, 0.5, 2}},
         0.25},
        {"curves meeting on the inside",
         {{'L', 0, 0}, {'L', 20, 0}, {'X', 20, 10}, {'C', 20, 20}, {'X', 10, 20}, {'C', 10, 30}, {'L', 0, 30}},
         {{0, 1, false, 0.5, 2}}},
        {"circle: tangent curves",
         {{'X', 5, 0}, {'C', 5, 5}, {'X', 0, 5}, {'C', -5, 5}, {'X', -5, 0}, {'C', -5, -5}, {'X', 0, -5}, {'C', 5, -5}},
         {{0, 2, false, 0.5, 2}}},
        {"square walked back at two widths, open", {{'L', 0, 0}, {'L', 10, 0}, {'L', 10, 10}, {'L', 0, 10}},
         {{0, 3, true, 0.5, 1}, {3, 2, true, 1.0, 3}}},
        {"shirt tail: a curve of unequal legs, split into arcs",
         {{'L', 0, 0}, {'L', 12, 0}, {'X', 12, 8}, {'C', 12, 10}, {'L', 6, 10}, {'L', 0, 10}},
         {{0, 1, false, 0.625, 2}}},
    };
    return table;
}

// The run's picks as a queued segment set: the start, then the point before it when the
// walk goes back (or after it when the end is the point before), then the end.
std::string queued_set(const Piece& pc, const SeamRun& r, bool first, int k) {
    const int n = static_cast<int>(pc.points.size());
    auto step = [&](int i, int d) {
        do i = (i + d + n) % n;
        while (std::get<0>(pc.points[static_cast<std::size_t>(i)]) == kPointCorner);
        return i;
    };
    std::string s = "  s" + std::to_string(k) + " = newselection(\"SEGMENT\"); select(s" + std::to_string(k) + ", a, p" +
                    std::to_string(r.from) + ");";
    std::vector<int> rest;
    if (first && r.back && step(r.from, -1) != r.to) rest.push_back(step(r.from, -1));
    if (first && !r.back && step(r.from, -1) == r.to) rest.push_back(step(r.from, 1));
    rest.push_back(r.to);
    for (int i : rest) s += " select(s" + std::to_string(k) + ", a, p" + std::to_string(i) + ");";
    return s + "\n";
}

std::vector<Made> by_queue(const Piece& pc) {
    std::string text = "\nobject a;\npoint";
    for (std::size_t i = 0; i < pc.points.size(); ++i) text += (i ? ", p" : " p") + std::to_string(i);
    text += ";\nselection";
    for (std::size_t k = 0; k < pc.runs.size(); ++k) text += (k ? ", s" : " s") + std::to_string(k);
    text += ";\nmain()\n{\n  a = newobject(\"POLY\");\n";
    for (std::size_t i = 0; i < pc.points.size(); ++i) {
        auto [kind, x, y] = pc.points[i];
        const char* word = kind == kPointArcStart ? "XARC_START" : kind == kPointCorner ? "XARC_CORNER" : "LINE";
        text += "  p" + std::to_string(i) + " = addpoint(" + format_general(x, 10) + ", " + format_general(y, 10) +
                ", \"" + word + "\");\n";
    }
    std::string queue;
    for (std::size_t k = 0; k < pc.runs.size(); ++k) {
        const SeamRun& r = pc.runs[k];
        text += queued_set(pc, r, k == 0, static_cast<int>(k));
        queue += "  sel_push(s" + std::to_string(k) + "); var_push(" + format_general(r.width, 10) + "); var_push(" +
                 std::to_string(r.option) + ");\n";
    }
    if (pc.closing > 0) queue += "  var_push(" + format_general(pc.closing, 10) + ");\n";
    text += queue + "  run_command(\"SeamAllowance\");\n}\n";
    struct Quiet : BatchReporter {
        void say(const char*, std::string_view) override {}
    } reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
    EXPECT_EQ(session.run_text(text), 1) << text;
    return points_of(session.drawing.last_object);
}

struct SeamWindow : ProgramWindow {
    ScriptedSeamDialog seam;

    std::vector<Made> by_hand(const Piece& pc) {
        window.reset();
        program.reset();
        seam.answers.clear();
        dialogs.yes_no_answers = {!pc.runs.front().back};  // the walk it offers goes forwards
        if (pc.closing > 0) dialogs.field_answers = {std::vector<std::string>{format_general(pc.closing, 10)}};
        open({.dialogs = dialogs, .seam_dialog = &seam});
        object* o = append_new_object(drawing(), kClassOutline);
        for (auto [k, x, y] : pc.points) add_point(o, x, y, k);
        auto at = [&](int i) {
            auto [k, x, y] = pc.points[static_cast<std::size_t>(i)];
            return XY{x, y};
        };
        for (const SeamRun& r : pc.runs) {
            seam.answers.push_back(ScriptedSeamDialog::answer(
                format_general(r.width, 10), r.option == 1   ? SeamAllowanceForm::kContinue
                                             : r.option == 2 ? SeamAllowanceForm::kDoneClosed
                                                             : SeamAllowanceForm::kDoneOpen));
        }
        type_line("SeamAllowance");
        bool first = true;
        for (const SeamRun& r : pc.runs) {
            if (first) pick_at(at(r.from));
            pick_at(at(r.to));
            first = false;
        }
        EXPECT_EQ(current_command(ctx()), nullptr);
        return points_of(drawing().last_object);
    }
    // A click on the point, then Esc to end the pick.
    void pick_at(XY w) {
        program->draw_window.mouse_move(w.x, w.y);
        program->controller.click();
        program->controller.key_press(27);
        program->draw_window.mouse_move(w.x, w.y);
    }
};

TEST_F(SeamWindow, EveryPieceByHandAndByQueueLiesAtItsWidthAndNeverComesBack) {
    for (const Piece& pc : pieces()) {
        SCOPED_TRACE(pc.what);
        std::vector<Made> queued = by_queue(pc);
        std::vector<Made> hand = by_hand(pc);
        EXPECT_EQ(text_of(hand), text_of(queued)) << "the two ways give one outline";
        check_against_piece(pc, queued);
    }
}

// The godet and the notched piece made by a macro as a user writes it: the godet's six
// points, and the notched piece's top one straight line.
TEST(SeamQueue, GodetAndNotchAsAMacroMakesThem) {
    std::vector<Made> godet = by_queue(pieces()[0]);
    EXPECT_EQ(text_of(godet), "L10.5,-0.5 X10.5,0 C10.5,10.5 L0,10.5 L-0.5,10.5 L-0.5,-0.5 ");
    std::vector<Made> notch = by_queue(pieces()[2]);
    ASSERT_EQ(notch.size(), 4u) << text_of(notch);
    for (const Made& m : notch) {
        if (m.at.y > 4) {
            EXPECT_NEAR(m.at.y, 4.5, 1e-12);
        }
    }
}

}  // namespace
}  // namespace kes
