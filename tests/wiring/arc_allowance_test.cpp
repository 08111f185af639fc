// Allowances of quarter arcs that are not circles: the curves of real garments (a shirt
// tail, an armhole, a crotch curve) and a table of legs, corners, sides and widths, made
// by a batch run's SeamAllowance and Offset and measured against the piece's curve as the
// quarter arc's parametrisation gives it, computed here and not by the offset code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "macro/batch.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/numbers.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

constexpr double kTolerance = 0.005;

struct Pt {
    char kind;
    XY at;
};

XY sub(XY a, XY b) { return {a.x - b.x, a.y - b.y}; }
double len(XY a) { return std::hypot(a.x, a.y); }
double cross(XY a, XY b) { return a.x * b.y - a.y * b.x; }

// P(t) = O + (S - C) cos t + (E - C) sin t, O = S + E - C, t from -pi/2 (S) to -pi (E).
XY arc_at(XY s, XY c, XY e, double t) {
    return {s.x + e.x - c.x + (s.x - c.x) * std::cos(t) + (e.x - c.x) * std::sin(t),
            s.y + e.y - c.y + (s.y - c.y) * std::cos(t) + (e.y - c.y) * std::sin(t)};
}

// The piece's segments: edges, and arcs by their three points.
struct Segment {
    bool arc;
    XY s, c, e;
};

std::vector<Segment> segments_of(const std::vector<Pt>& v, bool closed) {
    std::vector<Segment> out;
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (v[i].kind == kPointCorner || v[i].kind == kPointOpen || (!closed && i + 1 == n)) continue;
        if (v[i].kind == kPointArcStart)
            out.push_back({true, v[i].at, v[(i + 1) % n].at, v[(i + 2) % n].at});
        else
            out.push_back({false, v[i].at, {}, v[(i + 1) % n].at});
    }
    return out;
}

// The distance from p to the piece, and whether its nearest point is one of the piece's
// vertices (an end of an edge or of an arc), or as near within the tolerance (beside a
// vertex where a curve bends tighter than the width).
double distance_to_piece(const std::vector<Segment>& piece, XY p, bool& at_vertex) {
    double best = 1e300, vertex_best = 1e300;
    for (const Segment& g : piece) vertex_best = std::min({vertex_best, len(sub(p, g.s)), len(sub(p, g.e))});
    at_vertex = false;
    auto take = [&](double d, bool vertex) {
        if (d < best) best = d, at_vertex = vertex || vertex_best - d <= kTolerance;
    };
    for (const Segment& g : piece) {
        if (!g.arc) {
            XY d = sub(g.e, g.s);
            double l2 = d.x * d.x + d.y * d.y;
            double t = l2 > 0 ? ((p.x - g.s.x) * d.x + (p.y - g.s.y) * d.y) / l2 : 0.0;
            if (t <= 0) take(len(sub(p, g.s)), true);
            else if (t >= 1) take(len(sub(p, g.e)), true);
            else take(len(sub(p, {g.s.x + t * d.x, g.s.y + t * d.y})), false);
            continue;
        }
        // Coarse samples of the curve, then the best one narrowed by golden sections.
        constexpr int kCoarse = 48;
        const double step = (kPi / 2) / kCoarse;
        int bi = 0;
        double bd = 1e300;
        for (int i = 0; i <= kCoarse; ++i) {
            double d = len(sub(p, arc_at(g.s, g.c, g.e, -kPi / 2 - i * step)));
            if (d < bd) bd = d, bi = i;
        }
        double lo = -kPi / 2 - std::min(bi + 1, kCoarse) * step, hi = -kPi / 2 - std::max(bi - 1, 0) * step;
        const double r = (std::sqrt(5.0) - 1) / 2;
        for (int k = 0; k < 40; ++k) {
            double a = hi - r * (hi - lo), b = lo + r * (hi - lo);
            if (len(sub(p, arc_at(g.s, g.c, g.e, a))) < len(sub(p, arc_at(g.s, g.c, g.e, b))))
                hi = b;
            else
                lo = a;
        }
        double t = (lo + hi) / 2;
        bool vertex = t > -kPi / 2 - 1e-7 || t < -kPi + 1e-7;
        take(len(sub(p, arc_at(g.s, g.c, g.e, t))), vertex);
    }
    return best;
}

// Samples of an outline: `edge_samples` an edge, `arc_samples` an arc.
std::vector<XY> samples_of(const std::vector<Segment>& outline, int arc_samples, int edge_samples) {
    std::vector<XY> out;
    for (const Segment& g : outline) {
        int n = g.arc ? arc_samples : edge_samples;
        for (int i = 0; i <= n; ++i)
            out.push_back(g.arc ? arc_at(g.s, g.c, g.e, -kPi / 2 - i * (kPi / 2) / n)
                                : XY{g.s.x + (g.e.x - g.s.x) * i / n, g.s.y + (g.e.y - g.s.y) * i / n});
    }
    return out;
}

struct Measure {
    double least = 1e300, most = -1e300;  // over the samples nearest to no vertex
    double nearest = 1e300;               // over all samples
    XY at{}, at_most{};                   // where the least and the most are
    int loops = 0;                        // places where the outline comes back over itself
    XY loop_at{};
};

std::string text_of(const std::vector<Pt>& v) {
    std::string s;
    for (const Pt& p : v) s += std::string(1, p.kind) + format_general(p.at.x, 6) + "," + format_general(p.at.y, 6) + " ";
    return s;
}

Measure measure(const std::vector<Pt>& piece, const std::vector<Pt>& allowance, bool check_loops) {
    Measure m;
    const std::vector<Segment> src = segments_of(piece, true);
    const bool closed = !allowance.empty() && allowance.back().kind != kPointOpen;
    const std::vector<Segment> out = segments_of(allowance, closed);
    for (XY p : samples_of(out, 32, 60)) {  // 32 an arc of the allowance, of which a curve may have many
        bool vertex = false;
        double d = distance_to_piece(src, p, vertex);
        m.nearest = std::min(m.nearest, d);
        if (vertex) continue;
        if (d < m.least) m.least = d, m.at = p;
        if (d > m.most) m.most = d, m.at_most = p;
    }
    if (check_loops) {
        // Edges whole: pieces of one line cross by their rounding.
        std::vector<XY> line = samples_of(out, 24, 1);
        line.erase(std::unique(line.begin(), line.end(), [](XY a, XY b) { return len(sub(a, b)) < 1e-9; }),
                   line.end());
        if (closed && line.size() > 1 && len(sub(line.front(), line.back())) < 1e-9) line.pop_back();
        const std::size_t n = line.size(), k = closed ? n : n - 1;
        for (std::size_t i = 0; i < k; ++i)
            for (std::size_t j = i + 2; j < k; ++j) {
                if (closed && i == 0 && j == n - 1) continue;
                XY a = line[i], b = line[(i + 1) % n], c = line[j], d = line[(j + 1) % n];
                if (cross(sub(b, a), sub(c, a)) * cross(sub(b, a), sub(d, a)) < 0 &&
                    cross(sub(d, c), sub(a, c)) * cross(sub(d, c), sub(b, c)) < 0)
                    ++m.loops, m.loop_at = a;
            }
    }
    return m;
}

enum class Command { kSeam, kOffset };

// The piece drawn by a batch run and its allowance at the width: SeamAllowance from the
// first edge, Done/Closed, or Offset of the whole piece.
std::vector<Pt> allowance_of(const std::vector<Pt>& piece, double width, Command command) {
    std::string text = "\nobject a;\npoint p0, p1;\nselection s;\nmain()\n{\n  a = newobject(\"POLY\");\n";
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const Pt& p = piece[i];
        const char* word = p.kind == kPointArcStart ? "XARC_START" : p.kind == kPointCorner ? "XARC_CORNER" : "LINE";
        // The language has no exponents: what rounding leaves of a zero is written as one.
        auto number = [](double v) { return format_general(std::fabs(v) < 1e-9 ? 0.0 : v, 17); };
        text += std::string("  ") + (i < 2 ? "p" + std::to_string(i) + " = " : "") + "addpoint(" + number(p.at.x) +
                ", " + number(p.at.y) + ", \"" + word + "\");\n";
    }
    if (command == Command::kSeam)
        text += "  s = newselection(\"SEGMENT\"); select(s, a, p0); select(s, a, p1);\n  sel_push(s); var_push(" +
                format_general(width, 17) + "); var_push(2);\n  run_command(\"SeamAllowance\");\n}\n";
    else
        text += "  s = newselection(\"OBJECT\"); select(s, a);\n  sel_push(s); var_push(" + format_general(width, 17) +
                ");\n  run_command(\"Offset\");\n}\n";
    struct Quiet : BatchReporter {
        void say(const char*, std::string_view) override {}
    } reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
    EXPECT_EQ(session.run_text(text), 1) << text;
    std::vector<Pt> out;
    const object* o = session.drawing.last_object;
    if (o == session.drawing.first_object) o = nullptr;  // nothing made
    for (const point* p = o ? o->first_point() : nullptr; p; p = p->next) out.push_back({p->kind(), p->xy()});
    return out;
}

int arcs_in(const std::vector<Pt>& v) {
    return static_cast<int>(std::count_if(v.begin(), v.end(), [](const Pt& p) { return p.kind == kPointArcStart; }));
}

// A 12 x 10 piece whose top-right corner is a quarter arc, `across` along the top and
// `down` the right side. Convex: the corner rounded off, the edges running on along the
// curve's tangents. Concave: the curve scooped into the piece, the edges meeting it square.
std::vector<Pt> corner_piece(double across, double down, bool convex) {
    if (convex)
        return {{'L', {0, 0}}, {'L', {12, 0}}, {'X', {12, 10 - down}}, {'C', {12, 10}}, {'L', {12 - across, 10}}, {'L', {0, 10}}};
    return {{'L', {0, 0}},
            {'L', {12, 0}},
            {'X', {12, 10 - down}},
            {'C', {12 - across, 10 - down}},
            {'L', {12 - across, 10}},
            {'L', {0, 10}}};
}

// The arc S = C + l1 u1, E = C + l2 u2 with u1 = (1, 0) and u2 at `angle` degrees from it,
// in a piece whose edges run on along both tangents, 3 past each end. Convex: the piece
// lies on the far side of the curve from its corner; concave: it holds the corner, and
// goes round it square off the tangents and behind it. No corner of it is sharp.
std::vector<Pt> angle_piece(double l1, double l2, double angle, bool convex) {
    const double a = angle * kPi / 180;
    const XY u1{1, 0}, u2{std::cos(a), std::sin(a)};
    const XY c{0, 0}, s{l1, 0}, e{l2 * u2.x, l2 * u2.y};
    const XY o{s.x + e.x, s.y + e.y};
    const XY ol{o.x / len(o), o.y / len(o)};
    const XY before{s.x + 3 * u1.x, s.y + 3 * u1.y}, after{e.x + 3 * u2.x, e.y + 3 * u2.y};
    if (convex) {
        const double far = l1 + l2 + 3;
        return {{'L', before}, {'X', s}, {'C', c}, {'L', e}, {'L', after}, {'L', {far * ol.x, far * ol.y}}};
    }
    // Away from the curve: square off both tangents, and behind the corner between them.
    const XY m1{0, -1}, m2{-u2.y, u2.x};
    XY behind{m1.x + m2.x, m1.y + m2.y};
    behind = {5 * behind.x / len(behind), 5 * behind.y / len(behind)};
    (void)ol;
    return {{'L', before},
            {'X', s},
            {'C', c},
            {'L', e},
            {'L', after},
            {'L', {after.x + 4 * m2.x, after.y + 4 * m2.y}},
            {'L', behind},
            {'L', {before.x + 4 * m1.x, before.y + 4 * m1.y}}};
}

// `beyond` is how far past the width the allowance may lie where its nearest point is not
// a vertex: the tolerance, or more at a mitred corner beside a curve tighter than the width.
void expect_at_width(const std::vector<Pt>& piece, double width, Command command, const std::string& what,
                     double beyond = kTolerance) {
    SCOPED_TRACE(what + (command == Command::kSeam ? " (SeamAllowance)" : " (Offset)"));
    std::vector<Pt> out = allowance_of(piece, width, command);
    ASSERT_FALSE(out.empty());
    SCOPED_TRACE(text_of(out));
    Measure m = measure(piece, out, true);
    EXPECT_NEAR(m.least, width, kTolerance) << "at (" << m.at.x << ", " << m.at.y << ")";
    EXPECT_GE(m.most, width - kTolerance);
    EXPECT_LE(m.most, width + beyond) << "at (" << m.at_most.x << ", " << m.at_most.y << ")";
    EXPECT_GE(m.nearest, width - kTolerance) << "nothing nearer the piece than the width";
    EXPECT_EQ(m.loops, 0) << "the allowance comes back over itself near (" << m.loop_at.x << ", " << m.loop_at.y << ")";
}

// Unequal legs: the allowance of the 6 x 2 corner was one arc through
// the offset ends, 0.553 from the piece at (11.537, 9.441) under 5/8, 0.894 under 1.
TEST(ArcAllowance, UnequalLegsLieAtTheirWidthAlongTheCurve) {
    const std::vector<Pt> piece = corner_piece(6, 2, true);
    for (double width : {0.625, 1.0})
        for (Command c : {Command::kSeam, Command::kOffset})
            expect_at_width(piece, width, c, "6 x 2 at " + format_general(width, 6));
}

// The curves of garments, convex and concave, at the widths they are sewn with.
TEST(ArcAllowance, GarmentCurvesLieAtTheirWidth) {
    struct Curve {
        const char* what;
        double across, down, width;
        bool convex;
    };
    const Curve curves[] = {
        {"pocket corner", 1.5, 1, 0.625, true},  {"pocket corner", 1.5, 1, 0.625, false},
        {"armhole", 3.5, 2, 0.625, true},        {"armhole", 3.5, 2, 0.625, false},
        {"crotch curve", 3, 1.5, 0.625, true},   {"crotch curve", 3, 1.5, 0.625, false},
        {"crotch curve", 3, 1.5, 1.0, true},     {"crotch curve", 3, 1.5, 1.0, false},
        {"shirt tail", 6, 2, 0.375, true},       {"shirt tail", 6, 2, 0.375, false},
        {"shirt tail", 6, 2, 0.625, false},      {"scoop", 6, 1, 0.625, false},
        {"rounded corner", 7, 1, 0.625, true},   {"rounded corner", 7, 1, 1.0, true},
    };
    for (const Curve& k : curves) {
        // The scoop's end bends tighter than the width (a radius of 1/6): its swallowtail
        // taken off, the allowance runs on to the mitre of the corner after it along the
        // end's tangent, nearer the curve than the vertex but not nearer than the width.
        const bool tight = k.down * k.down / k.across < k.width && !k.convex;
        for (Command c : {Command::kSeam, Command::kOffset})
            expect_at_width(corner_piece(k.across, k.down, k.convex), k.width, c,
                            std::string(k.what) + " " + format_general(k.across, 6) + " x " + format_general(k.down, 6) +
                                (k.convex ? " convex" : " concave") + " at " + format_general(k.width, 6),
                            tight ? (std::sqrt(2.0) - 1) * k.width : kTolerance);
    }
}

// Equal legs of 6 at corners other than a right angle, under 0.5: the one arc lay 0.561
// from the curve at 60 degrees, 0.876 at 30, 2.389 at 10, and 0.493 at 120.
TEST(ArcAllowance, CornersOtherThanARightAngleLieAtTheirWidth) {
    for (double angle : {10.0, 30.0, 60.0, 120.0})
        for (Command c : {Command::kSeam, Command::kOffset})
            expect_at_width(angle_piece(6, 6, angle, true), 0.5, c, "corner of " + format_general(angle, 6) + " degrees");
}

// The table: leg ratios 1:1 to 6:1, corners of 30 to 150 degrees, convex and concave,
// widths 3/8 to 1, each with straight edges on both sides.
TEST(ArcAllowance, TableOfQuarterArcsLiesAtItsWidthInSeamAllowanceAndOffset) {
    for (double ratio : {1.0, 2.0, 3.5, 6.0})
        for (double angle : {30.0, 60.0, 90.0, 120.0, 150.0})
            for (bool convex : {true, false})
                for (double width : {0.375, 0.625, 1.0})
                    for (Command c : {Command::kSeam, Command::kOffset})
                        expect_at_width(angle_piece(6, 6 / ratio, angle, convex), width, c,
                                        "legs 6 and " + format_general(6 / ratio, 6) + " at " + format_general(angle, 6) +
                                            " degrees, " + (convex ? "convex" : "concave") + ", width " +
                                            format_general(width, 6));
}

// A circular quarter stays one arc, and as it was: about the curve's centre, at its width.
TEST(ArcAllowance, ACircularQuarterStaysOneArc) {
    for (bool convex : {true, false})
        for (Command c : {Command::kSeam, Command::kOffset}) {
            const std::vector<Pt> piece = corner_piece(3, 3, convex);
            std::vector<Pt> out = allowance_of(piece, 0.625, c);
            EXPECT_EQ(arcs_in(out), 1) << text_of(out);
            for (std::size_t i = 0; i + 2 < out.size(); ++i)
                if (out[i].kind == kPointArcStart) {
                    XY centre = convex ? XY{9, 7} : XY{12 - 3 + 3, 10 - 3 + 3};
                    EXPECT_NEAR(len(sub(out[i + 1].at, centre)), (3 + (convex ? 0.625 : -0.625)) * std::sqrt(2.0), 1e-9)
                        << text_of(out);
                }
        }
}

// A negative width (the allowance inside the piece) offsets each arc as one, as before.
TEST(ArcAllowance, ANegativeWidthKeepsOneArc) {
    for (Command c : {Command::kSeam, Command::kOffset})
        EXPECT_EQ(arcs_in(allowance_of(corner_piece(6, 2, true), -0.625, c)), 1);
}

// A run of 1/2 up to the curve and one of 1 over it: the step in width at the curve's start
// tapers along the one arc, as it does along an edge, and as before.
TEST(ArcAllowance, ATaperIntoACurveStaysOneArc) {
    const std::string text =
        "\nobject a;\npoint p0, p1, p2, p3, p4;\nselection s0, s1;\nmain()\n{\n  a = newobject(\"POLY\");\n"
        "  p0 = addpoint(0, 0, \"LINE\"); p1 = addpoint(12, 0, \"LINE\"); p2 = addpoint(12, 8, \"XARC_START\");\n"
        "  p3 = addpoint(12, 10, \"XARC_CORNER\"); p4 = addpoint(6, 10, \"LINE\"); addpoint(0, 10, \"LINE\");\n"
        "  s0 = newselection(\"SEGMENT\"); select(s0, a, p0); select(s0, a, p2);\n"
        "  s1 = newselection(\"SEGMENT\"); select(s1, a, p2); select(s1, a, p4);\n"
        "  sel_push(s0); var_push(0.5); var_push(1); sel_push(s1); var_push(1); var_push(2); var_push(0.75);\n"
        "  run_command(\"SeamAllowance\");\n}\n";
    struct Quiet : BatchReporter {
        void say(const char*, std::string_view) override {}
    } reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
    ASSERT_EQ(session.run_text(text), 1) << text;
    const object* o = session.drawing.last_object;
    ASSERT_NE(o, session.drawing.first_object);
    std::vector<Pt> out;
    for (const point* p = o->first_point(); p; p = p->next) out.push_back({p->kind(), p->xy()});
    EXPECT_EQ(text_of(out), "L12.5,-0.5 X12.5,8 C12.5,11 L6,11 L-0.75,10.75 L-0.75,-0.5 ");
}

// The points the split adds carry no arrow, notch or name; the arc's ends keep theirs.
TEST(ArcAllowance, AddedPointsCarryNoArrowNotchOrName) {
    const std::string text =
        "\nobject a;\npoint p0, p1, x, c, e;\nselection s;\nmain()\n{\n  a = newobject(\"POLY\");\n"
        "  p0 = addpoint(0, 0, \"LINE\"); p1 = addpoint(12, 0, \"LINE\");\n"
        "  x = addpoint(12, 8, \"XARC_START\"); c = addpoint(12, 10, \"XARC_CORNER\"); e = addpoint(6, 10, \"LINE\");\n"
        "  addpoint(0, 10, \"LINE\");\n"
        "  name_point(x, \"TAIL\"); name_point(e, \"HEM\"); notch_type(e, \"TAB\", 0);\n"
        "  addarrow(x, a, 0.25, 0, \"AX\"); addarrow(c, a, 0.25, 0.25, \"AC\"); addarrow(e, a, 0, 0.25, \"AE\");\n"
        "  s = newselection(\"SEGMENT\"); select(s, a, p0); select(s, a, p1);\n"
        "  sel_push(s); var_push(0.625); var_push(2);\n  run_command(\"SeamAllowance\");\n}\n";
    struct Quiet : BatchReporter {
        void say(const char*, std::string_view) override {}
    } reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
    ASSERT_EQ(session.run_text(text), 1) << text;
    const object* o = session.drawing.last_object;
    ASSERT_NE(o, session.drawing.first_object);
    std::vector<const point*> pts;
    for (const point* p = o->first_point(); p; p = p->next) pts.push_back(p);
    // The edges run on along the curve's tangents: the arc starts at the start's image and
    // ends at the end's.
    std::size_t from = pts.size(), to = pts.size();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (pts[i]->data->name() == "TAIL") from = i;
        if (pts[i]->data->name() == "HEM") to = i;
    }
    ASSERT_LT(from + 3, to) << "the curve is more than one arc";
    EXPECT_EQ(pts[from]->kind(), kPointArcStart);
    EXPECT_NE(pts[from]->arrow(), nullptr);
    EXPECT_EQ(pts[from + 1]->kind(), kPointCorner);
    EXPECT_NE(pts[from + 1]->arrow(), nullptr) << "the first corner is the source's";
    EXPECT_NE(pts[to]->arrow(), nullptr);
    EXPECT_NE(pts[to]->data->get_notch(), 0);
    for (std::size_t i = from + 2; i < to; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pts[i]->kind(), (i - from) % 2 ? kPointCorner : kPointArcStart);
        EXPECT_EQ(pts[i]->arrow(), nullptr);
        EXPECT_EQ(pts[i]->data->get_notch(), 0);
        EXPECT_FALSE(pts[i]->data->has_name());
    }
}

}  // namespace
}  // namespace kes
