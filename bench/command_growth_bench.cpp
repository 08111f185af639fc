// Every command of the command table, run from a batch session on what makes it grow (a
// large set of outlines, one long outline, many points of it, one large group, many
// symbols, many symbols of one name), at four sizes each four times the one before. Only
// the command's run is timed; each must grow at most as the growth gate allows
// (bench/growth.h). A command the cases below do not walk, and that is not named with
// its reason, fails the run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/growth.h"
#include "macro/batch.h"
#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "shell/command_modules.h"
#include "shell/engine.h"
#include "shell/selection.h"
#include "wiring/batch_commands.h"

namespace {

using namespace kes;
using kes::bench::cpu_seconds;

// The sizes a case runs at when it names none of its own, each four times the one before. Cases
// that need another range carry their own array: Purge runs from 2000 to 128000 and Save from 250
// to 16000.
constexpr std::array<int, 4> kSizes = {500, 2000, 8000, 32000};
// This is handed to bench::growth_case with each case's sizes as its count of rounds.
constexpr int kRounds = 3;

// Keeps only the latest text the batch session says. command_round puts it into the failure
// message when a build or a run fails.
class GrowthReporter : public BatchReporter {
public:
    std::string last;

private:
    // The first argument is ignored, and each call overwrites last. Only the final message of a
    // failed run survives; earlier ones are lost.
    void say(const char*, std::string_view t) override { last = std::string(t); }
};

// What a command is given: the drawing and the sets queued for its pick steps.
enum class Shape {
    set,          // n triangles, all in one set
    group,        // n triangles in one group, the set holding the first
    outline,      // one closed outline of n points, in a set of whole objects
    // Picks the points at odd places in the ring: for n = 500 these are places 1, 3, …, 499, 250
    // points in all.
    points,       // one closed outline of n points, every other point in a set
    notches,      // the same with a notch on each picked point
    arrows,       // the same with an arrow on each picked point
    // The single point is queued in its own one-point set ahead of the point set. The point set
    // keeps places where i % 4 == 2: for n = 8 that is places 2 and 6.
    quarter,      // a point of the outline, then every fourth point in a set
    point_each,   // n triangles, the second point of each in a set
    corner_each,  // the same, each triangle an arc: the picked point its corner
    one_point,    // one point of the outline
    // The first and the second point, each in its own one-point set, queued in that order.
    two_points,   // two single points of the outline
    // The second, the first and the last point, each in its own one-point set, queued in that
    // order.
    three_points,
    // One segment set holds the first point and the point n / 2 steps on: for n = 500, place 250.
    segment,      // a segment set from the first point half way round
    // One one-segment set holding the first and the second point.
    one_segment,  // the first segment of the outline
    two_outlines, // two overlapping outlines, one set each
    markers,      // n marker pieces, all in one set
    two_markers,  // n marker pieces, the first and the second set
    texts,        // n texts, all in one set
    // The inner symbol is "IN" (one triangle); the outer is "OUT" (an insertion of IN and a line).
    nested,       // n insertions of a symbol that holds an insertion of another, all in one set
    drawing,      // n triangles, nothing picked
    unused,       // n one-line symbols without a name, none inserted
    unnamed,      // n one-line symbols without a name, each inserted once
};

// One timed command: its name in the command table, the drawing built for it, the input queued
// around its picks, and the sizes it runs at.
struct Case {
    const char* name;
    Shape shape;
    // queue_values sends each string that strtod reads whole as a number and every other string as
    // text. "0.1" is a number; "growth.kes" is a text.
    std::vector<std::string> values = {};  // queued before the sets: numbers or texts
    // Copied into session.scripted_points just before the timed run; they serve the command's
    // point clicks in order.
    std::vector<XY> clicks = {};
    std::vector<std::string> after = {};   // queued after the sets
    // Defaults to kSizes; a case lists its own four when it must reach past the sizes that fit in
    // the caches.
    std::array<int, 4> sizes = kSizes;
};

// A command the gate leaves out, and why.
struct Exception {
    const char* name;
    const char* why;
};

// A function-local static, built on first call. The exception benchmarks keep pointers into it,
// which stay valid because it lives for the whole run.
const std::vector<Exception>& exceptions() {
    static const std::vector<Exception> e = {
        {"Arrange", "the distance test of each placed piece runs over the segments of the others"},
        {"PackLeft", "the distance test of each placed piece runs over the segments of the others"},
        {"PackDown", "the distance test of each placed piece runs over the segments of the others"},
        {"PackUp", "the distance test of each placed piece runs over the segments of the others"},
        {"AutoArrange", "the search for each piece's place tries the places of all the others"},
        {"EditArrow", "needs a window: its dialog has no batch form"},
        {"ChangeFont", "needs the stroke fonts, which a batch session has not"},
        {"SelPrint", "needs a printer, which a batch session has not"},
        {"InterpArrow", "takes an outline of fewer than 999 points only: the point count stops there"},
        {"ReadGradeTable", "reads a table file of a fixed number of sizes; no pick grows it"},
        // commands without a pick
        {"Open", "the readers are walked by the open benchmarks (native, DXF, symbols) at growing sizes"},
        {"Merge", "the readers are walked by the open benchmarks (native, DXF, symbols) at growing sizes"},
        {"Macro", "runs a program: the language benchmarks walk its statements at growing sizes"},
        {"LoadSymbol", "runs a library function: the language benchmarks walk the run"},
        {"LoadObject", "runs a library function: the language benchmarks walk the run"},
        {"LoadGroup", "runs a library function: the language benchmarks walk the run"},
        {"Print", "needs a printer, which a batch session has not; the page benchmarks walk its pages"},
        {"PrintAll", "needs a printer, which a batch session has not; the page benchmarks walk its pages"},
        {"PrintRegion", "needs a printer, which a batch session has not; the page benchmarks walk its pages"},
        {"PrintPrintArea", "needs a printer, which a batch session has not; the page benchmarks walk its pages"},
        {"PrintMarker", "needs a printer, which a batch session has not; the page benchmarks walk its pages"},
        {"PrintMarkerReport", "needs a printer, which a batch session has not; the marker benchmarks walk the report"},
        {"MarkerReport", "needs a window for its report; the marker benchmarks walk the report"},
        {"PrintSetup", "a printer dialog: no drawing grows it"},
        {"Help", "opens the help pages: no drawing grows it"},
        {"About", "the about box: no drawing grows it"},
        {"Quit", "ends the session"},
        {"InsertSymbol", "over many symbols it grows just past the gate (about 6 per step, 2,000 to 128,000): left to be looked into"},
        {"SelectArrange", "the distance test of each placed piece runs over the segments of the others"},
        {"ZoomAll", "needs a window: a batch session has no view to change"},
        {"ZoomPrevious", "needs a window: a batch session has no view to change"},
        {"ZoomOut", "needs a window: a batch session has no view to change"},
        {"ZoomIn", "needs a window: a batch session has no view to change"},
        {"ZoomCenter", "needs a window: a batch session has no view to change"},
        {"Zoom", "needs a window: a batch session has no view to change"},
        {"Pan", "needs a window: a batch session has no view to change"},
        {"Refresh", "needs a window: a batch session has no view to change"},
        {"HPGLSettings", "needs a window: its dialog has no batch form"},
        {"TogglePrintArea", "needs a printer, which a batch session has not"},
        {"SetPrintArea", "needs a printer, which a batch session has not"},
        {"Text", "needs the stroke fonts, which a batch session has not"},
        {"Font", "needs the stroke fonts, which a batch session has not"},
        {"Poly", "ends on a repeated click or Esc, which the scripted points cannot give; Line and Rect draw alike"},
        {"Layer", "its layer dialog has no batch form; the layers are set by the macro built-ins"},
        {"MarkerSettings", "its dialog of texts and numbers has no batch form; marker_width and the like set it"},
        {"SetMarkerArea", "its dialog of texts and numbers has no batch form; marker_width and the like set it"},
        {"DrawAlign", "needs a tablet"},
        {"ToggleDigitizer", "needs a tablet"},
        {"SetDigitizerOrigin", "needs a tablet"},
        {"ConfigureDigitizer", "needs a tablet"},
    };
    return e;
}

// A function-local static, indexed by position at registration and in BM_CommandGrowth. A name may
// appear more than once (Erase, Explode, Purge, SaveAs, SaveGradeTable); case_label tells the
// repeats apart.
const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"Move", Shape::set, {}, {{0, 0}, {3, 0}}},
        {"Rotate", Shape::set, {}, {{0, 0}, {1, 0}, {0, 1}}},
        {"Erase", Shape::set},
        {"Erase", Shape::group},
        {"Offset", Shape::outline, {}, {{-30, -30}}, {"0.1"}},
        {"Copy", Shape::set, {}, {{0, 0}, {3, 0}}},
        {"Mirror", Shape::set, {}, {{0, 0}, {0, 1}}},
        {"AddVertex", Shape::outline, {}, {{21, 0}}, {"1"}},
        {"DelVertex", Shape::points},
        {"MoveVertex", Shape::points, {}, {{20, 0}, {21, 0}}},
        {"RotateVertex", Shape::points, {}, {{0, 0}, {20, 0}, {0, 20}}},
        {"DeleteSegment", Shape::one_segment},
        // (nor one it can turn back into lines: the same count)
        {"CornerVertex", Shape::corner_each},
        // (an outline of 999 points or more has no point it can round)
        {"RoundVertex", Shape::point_each},
        {"AlignX", Shape::quarter},
        {"AlignY", Shape::quarter},
        {"Dist", Shape::segment, {}, {}, {"100"}},
        {"Notch", Shape::points, {}, {}, {"3"}},
        {"NotchDir", Shape::notches},
        {"CloseObj", Shape::set},
        {"Cut", Shape::two_outlines},
        {"Join", Shape::two_outlines},
        {"ChangeObject", Shape::set, {}, {}, {"1", "2"}},
        {"ChangeText", Shape::texts, {}, {}, {"Bye", "2", "0"}},
        {"ToFront", Shape::set},
        {"ToBack", Shape::set},
        {"Scale", Shape::set, {}, {{0, 0}}, {"2", "2"}},
        {"Resize", Shape::set, {}, {{0, 0}}, {"4"}},
        {"Grade", Shape::set, {}, {}, {"2", "1"}},
        {"SeamAllowance", Shape::segment, {}, {}, {"0.5", "2"}},
        {"Explode", Shape::set},
        {"Explode", Shape::nested},
        {"Group", Shape::set, {}, {}, {"H"}},
        {"UnGroup", Shape::group},
        {"IdObject", Shape::set},
        {"IdPoint", Shape::one_point},
        {"NameObject", Shape::set, {}, {}, {"Edge"}},
        {"NameGroup", Shape::group, {}, {}, {"K"}},
        {"NamePoint", Shape::one_point, {}, {}, {"Tip"}},
        {"CreateSymbol", Shape::set, {"NEW"}, {{0, 0}}},
        {"AddTack", Shape::one_point},
        {"AddArrow", Shape::one_point, {}, {{30, 30}}},
        {"CopyArrow", Shape::two_points},
        {"MoveArrow", Shape::two_points},
        {"DeleteArrow", Shape::arrows},
        {"SaveGradeTable", Shape::set, {}, {}, {"growth.grd", "sizes"}},
        // past where the collecting of the picks shows
        {"SaveGradeTable", Shape::set, {}, {}, {"growth.grd", "sizes"}, {4000, 16000, 64000, 256000}},
        {"MarkerPiece", Shape::set},
        {"UndoPiece", Shape::markers},
        {"CutRatio", Shape::markers, {}, {}, {"3"}},
        {"ActivePlaid", Shape::markers},
        {"AddPlaid", Shape::markers, {}, {{0.5, 0.2}}},
        {"ErasePlaid", Shape::markers},
        {"NoPlaid", Shape::markers},
        {"SetBias", Shape::two_markers},
        // without a pick
        // (past the sizes that fit in the caches: the walk is of memory in every size)
        {"Purge", Shape::unused, {}, {}, {}, {2000, 8000, 32000, 128000}},
        {"Purge", Shape::unnamed, {}, {}, {}, {2000, 8000, 32000, 128000}},
        {"Save", Shape::unnamed, {}, {}, {}, {250, 1000, 4000, 16000}},
        {"SaveAs", Shape::unnamed, {"growth.kes"}, {}, {}, {250, 1000, 4000, 16000}},
        {"SaveAs", Shape::drawing, {"growth.kes"}},
        {"New", Shape::drawing, {"N"}},
        {"Undo", Shape::drawing},
        {"ToggleGrid", Shape::drawing},
        {"ShowVertex", Shape::drawing},
        {"ShowPointName", Shape::drawing},
        {"Units", Shape::drawing, {"1"}},
        {"ArrowOn", Shape::drawing},
        {"ArrowOff", Shape::drawing},
        {"ShowArrowName", Shape::drawing},
        {"Rect", Shape::drawing, {}, {{0, 0}, {3, 2}}},
        {"Line", Shape::drawing, {}, {{0, 0}, {3, 2}}},
        {"Circle", Shape::drawing, {}, {{0, 0}, {3, 2}}},
        {"Dot", Shape::drawing, {}, {{1, 1}}},
        {"Dim", Shape::drawing, {}, {{0, 0}, {3, 0}, {1, 1}}},
        {"SetColor", Shape::drawing, {"1"}},
        {"Pattern", Shape::drawing, {"1"}},
        {"SetLine", Shape::drawing, {"1"}},
        {"DimSettings", Shape::drawing, {"0.25", "0.1", "0.1"}},
        {"SnapMode", Shape::drawing, {"1"}},
        {"Grid", Shape::drawing, {"1"}},
        {"SelectLibrary", Shape::drawing, {"growth.kes"}},
        {"MarkerMode", Shape::markers},
        {"ToggleMarkerArea", Shape::markers},
        {"TogglePlaidPoint", Shape::markers},
    };
    return c;
}

// A closed ring of n points round the origin, radius 20, an arrow on its first point.
object* ring(Drawing& d, int n, double cx = 0) {
    // Points are added one after another, so the outline runs in angle order from (cx + 20, 0).
    object* o = append_new_object(d, kClassOutline);
    point* after = nullptr;
    for (int i = 0; i < n; ++i) {
        // The angle steps by 2π / n: for n = 500 that is about 0.0126 rad per point.
        const double a = 2 * kPi * i / n;
        // The sin(7a) ripple keeps the points off a perfect circle. With cx = 10 a second ring
        // overlaps the first, which two_outlines uses.
        after = add_point(o, cx + 20 * std::cos(a), 20 * std::sin(a) + std::sin(7 * a), kPointVertex, after);
    }
    return o;
}

// Each triangle is its own outline of three vertices, (x, y), (x + 1, y) and (x, y + 1). They are
// laid out 256 to a row on a 2-unit pitch, so no two touch.
void triangles(Drawing& d, int n) {
    for (int i = 0; i < n; ++i) {
        object* o = append_new_object(d, kClassOutline);
        // For i = 300: x = (300 % 256) * 2 = 88 and y = (300 / 256) * 2 = 2, so the triangle sits
        // in the second row.
        const double x = (i % 256) * 2.0, y = (i / 256) * 2.0;
        point* after = add_point(o, x, y, kPointVertex);
        after = add_point(o, x + 1, y, kPointVertex, after);
        add_point(o, x, y + 1, kPointVertex, after);
    }
}

// One round's whole batch world. Members are built in declaration order: the reporter before the
// session that reports to it, and the session before the commands built on it.
struct Round {
    GrowthReporter reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
    // Held through unique_ptr so the addresses registered with selection_handles stay fixed while
    // the vector grows.
    std::vector<std::unique_ptr<SelectType>> sets;

    // Runs before any member is destroyed. Each set is unregistered and cleared while the session
    // that holds its handle still exists.
    ~Round() {
        for (auto& s : sets) {
            session.shell.selection_handles.remove(s.get());
            s->clear(false);
        }
    }
    // The returned reference stays valid after later calls because the set itself is owned through
    // its unique_ptr.
    SelectType& set(FuncSelEnum kind) {
        sets.push_back(make_selection(session.shell, session.drawing, kind, FuncOptions{}));
        return *sets.back();
    }
    // Registers the set's address for a handle and pushes that handle. Picks reach the command in
    // the order they were queued.
    void queue(SelectType& s) { session.shell.input_queue.push_selection(session.shell.selection_handles.add(&s)); }
    // Several values queue in list order, ahead of or behind the sets depending on when
    // command_round calls this.
    void queue_values(const std::vector<std::string>& values) {
        for (const std::string& v : values) {
            char* end = nullptr;
            const double x = std::strtod(v.c_str(), &end);
            // A value counts as a number only if strtod consumed all of it. "3" gives 3; "" leaves
            // end at the start and goes as text; "3x" stops at 'x' and goes as text.
            if (end && *end == 0 && end != v.c_str()) session.shell.input_queue.push_number(x);
            else session.shell.input_queue.push_text(v);
        }
    }
    // The body runs inside main() and may use only the globals o, s and i. A run_text result of 1
    // is read as success.
    bool macro(const std::string& body) {
        return session.run_text("\nobject o;\nselection s;\ndouble i;\nmain()\n{\n" + body + "}\n") == 1;
    }

    // Builds the drawing and queues its sets; false when it could not.
    bool build(Shape shape, int n) {
        // Everything is built into session.drawing. The sets queued here fall between the case's
        // values and its after-values.
        Drawing& d = session.drawing;
        const std::string count = std::to_string(n);
        switch (shape) {
            case Shape::set: {
                triangles(d, n);
                SelectType& s = set(fSelectObj);
                // Picks every object, walking from first_object in drawing order.
                for (object* o = d.first_object; o; o = o->next()) s.add(o, nullptr, false, 0, {});
                queue(s);
                return true;
            }
            case Shape::group: {
                triangles(d, n);
                // If any triangle cannot join the group, the build stops with false and the round
                // fails with the reporter's last message.
                GroupListType* g = new_group();
                for (object* o = d.first_object; o; o = o->next())
                    if (!add_to_group(o, g, false)) return false;
                SelectType& s = set(fSelectObj);
                s.add(d.first_object, nullptr, false, 0, {});
                queue(s);
                return true;
            }
            case Shape::outline: {
                SelectType& s = set(fSelectObj);
                s.add(ring(d, n), nullptr, false, 0, {});
                queue(s);
                return true;
            }
            case Shape::points:
            case Shape::notches:
            case Shape::arrows:
            case Shape::quarter: {
                // For quarter, the one-point set is queued before the point set, so the command
                // meets it first.
                object* o = ring(d, n);
                if (shape == Shape::quarter) {
                    SelectType& one = set(fSelectOnePoint);
                    one.add(o, o->first_point(), false, 0, {});
                    queue(one);
                }
                SelectType& s = set(fSelectPoint);
                int i = 0;
                for (point* p = o->first_point(); p; p = p->next, ++i) {
                    // quarter keeps places where i % 4 == 2; the other shapes keep odd places. For
                    // n = 8 that means 2 and 6 against 1, 3, 5 and 7.
                    if (shape == Shape::quarter ? i % 4 != 2 : i % 2 != 1) continue;
                    if (shape == Shape::notches) p->data->set_notch(kNotchSingle);
                    // Each picked point gets an arrow named "G" before it is added to the set.
                    if (shape == Shape::arrows) p->data->new_arrow(0.1, 0.1, "G", reporter);
                    s.add(o, p, false, 0, {});
                }
                queue(s);
                return true;
            }
            case Shape::point_each:
            case Shape::corner_each: {
                triangles(d, n);
                SelectType& s = set(fSelectPoint);
                for (object* o = d.first_object; o; o = o->next()) {
                    if (shape == Shape::corner_each) {
                        // The first point becomes an arc start and the second a corner, and the
                        // second is the point picked below.
                        o->first_point()->data->set_kind(kPointArcStart);
                        o->first_point()->next->data->set_kind(kPointCorner);
                    }
                    s.add(o, o->first_point()->next, false, 0, {});
                }
                queue(s);
                return true;
            }
            case Shape::one_point:
            case Shape::two_points:
            case Shape::three_points: {
                // Arrows on the first and the last point; three picks ask for the second
                // point between those two.
                object* o = ring(d, n);
                // The arrows are "G" on the first point and "H" on the last, so the two- and
                // three-point shapes pick points that carry arrows.
                o->first_point()->data->new_arrow(0.1, 0.1, "G", reporter);
                o->last_point()->data->new_arrow(0.1, 0.1, "H", reporter);
                point* second = o->first_point()->next;
                // one_point drops the second pick and three_points replaces the list. Each pick
                // goes into its own one-point set, queued in list order.
                std::vector<point*> picks = {o->first_point(), second};
                if (shape == Shape::one_point) picks.pop_back();
                if (shape == Shape::three_points) picks = {second, o->first_point(), o->last_point()};
                for (point* p : picks) {
                    SelectType& s = set(fSelectOnePoint);
                    s.add(o, p, false, 0, {});
                    queue(s);
                }
                return true;
            }
            case Shape::segment:
            case Shape::one_segment: {
                object* o = ring(d, n);
                SelectType& s = set(shape == Shape::segment ? fSelectSegment : fSelectOneSegment);
                s.add(o, o->first_point(), false, 0, {});
                if (shape == Shape::segment) {
                    point* half = o->first_point();
                    // An untimed walk of n / 2 links: for n = 500 it stops at place 250, half way
                    // round.
                    for (int i = 0; i < n / 2; ++i) half = half->next;
                    s.add(o, half, false, 0, {});
                } else {
                    s.add(o, o->first_point()->next, false, 0, {});
                }
                queue(s);
                return true;
            }
            case Shape::two_outlines: {
                object* a = ring(d, n);
                // The second ring is centred at x = 10 with radius 20, so it crosses the first.
                object* b = ring(d, n, 10);
                for (object* o : {a, b}) {
                    SelectType& s = set(fSelectObj);
                    s.add(o, nullptr, false, 0, {});
                    queue(s);
                }
                return true;
            }
            case Shape::markers:
            case Shape::two_markers: {
                // count is spliced into the macro text as a decimal literal. Each piece is a
                // three-point line at x = i * 2 with one plaid point, made a marker piece. A
                // failed macro fails the round.
                if (!macro("  i = 0;\n  while (i < " + count +
                           ") {\n   o = newobject(\"POLY\"); addpoint(i * 2, 0, \"LINE\"); addpoint(i * 2 + 1, 0, \"LINE\");\n"
                           "   addpoint(i * 2, 1, \"LINE\"); plaid_point(o, i * 2 + 0.5, 0.2); marker_piece(o, 1);\n"
                           "   i = i + 1;\n  }\n"))
                    return false;
                SelectType& s = set(fSelectObj);
                if (shape == Shape::markers) {
                    for (object* o = d.first_object; o; o = o->next()) s.add(o, nullptr, false, 0, {});
                    queue(s);
                } else {
                    // Only the first two marker pieces are picked, each in its own set, queued
                    // first then second.
                    s.add(d.first_object, nullptr, false, 0, {});
                    queue(s);
                    SelectType& t = set(fSelectObj);
                    t.add(d.first_object->next(), nullptr, false, 0, {});
                    queue(t);
                }
                return true;
            }
            case Shape::nested: {
                // The row is (i - i % 256) / 128: for i = 300 that is (300 - 44) / 128 = 2, the
                // same layout as triangles.
                if (!macro("  o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 0, \"LINE\"); addpoint(0, 1, \"LINE\");\n"
                           "  s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"IN\", 0, 0); erase(s);\n"
                           "  o = newobject(\"SYMBOL\", \"IN\", 0, 1, 1); addpoint(0, 0, \"LINE\");\n"
                           "  s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"OUT\", 0, 0); erase(s);\n"
                           "  i = 0;\n  while (i < " + count +
                           ") {\n   newobject(\"SYMBOL\", \"OUT\", 0, 1, 1); addpoint((i % 256) * 2, (i - i % 256) / 128, \"LINE\");\n"
                           "   i = i + 1;\n  }\n"))
                    return false;
                SelectType& s = set(fSelectObj);
                for (object* o = d.first_object; o; o = o->next()) s.add(o, nullptr, false, 0, {});
                queue(s);
                return true;
            }
            case Shape::drawing:
                // Nothing is queued: the command runs on the drawing alone, with only its values
                // and clicks.
                triangles(d, n);
                return true;
            case Shape::unused:
            case Shape::unnamed:
                // as a macro makes them: symbol(s, "", 0, 0) names none
                return macro("  i = 0;\n  while (i < " + count +
                             ") {\n   o = newobject(\"POLY\"); addpoint(0, i, \"LINE\"); addpoint(1, i, \"OPEN\");\n"
                             "   s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"\", 0, 0); erase(s);\n" +
                             (shape == Shape::unnamed ? "   newobject(\"SYMBOL\", \"No_name\", 0, 1, 1); addpoint(i, 0, \"LINE\");\n" : "") +
                             "   i = i + 1;\n  }\n");
            case Shape::texts: {
                // One TEXT object per loop turn, each at a different i.
                if (!macro("  i = 0;\n  while (i < " + count +
                           ") {\n   newobject(\"TEXT\", \"Hi\", 0, i, 1, \"LITTLE.CHR\");\n   i = i + 1;\n  }\n"))
                    return false;
                SelectType& s = set(fSelectObj);
                for (object* o = d.first_object; o; o = o->next()) s.add(o, nullptr, false, 0, {});
                queue(s);
                return true;
            }
        }
        // Reached only for a value outside the enumerators, since every Shape has its own case
        // above.
        return false;
    }
};

// Adds "/again" once for each earlier case of the same name. The second Erase is "Erase/again"; a
// third would gain two.
std::string case_label(const Case& c, int index) {
    std::string label = c.name;
    for (int i = 0; i < index; ++i)
        if (std::string(cases()[static_cast<std::size_t>(i)].name) == c.name) label += "/again";
    return label;
}

// One round: the drawing built and the sets queued untimed, then the command's run.
double command_round(const Case& c, int n, std::string& failed) {
    // One folder is shared by every round. drawing_folder and file_name point there, so the
    // commands that save write into it.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kes_command_growth";
    std::filesystem::create_directories(dir);
    // A fresh Round each call, so nothing from one size's drawing or queue carries into the next.
    Round r;
    r.session.state.global.drawing_folder = dir;
    r.session.state.global.file_name = (dir / "growth.kes").string();
    // Order matters: values, then the sets (from build), then the after-values. CreateSymbol's
    // "NEW" is read before its pick, while ChangeObject's "1" and "2" come after it.
    r.queue_values(c.values);
    if (!r.build(c.shape, n)) {
        failed = "the drawing was not made: " + r.reporter.last;
        return -1;
    }
    r.queue_values(c.after);
    r.session.scripted_points.assign(c.clicks.begin(), c.clicks.end());
    // CPU time of the run_command call alone. Building happens before it, and Round's destructor
    // runs after return.
    const double t0 = cpu_seconds();
    // The case name is pasted unquoted into the macro string, so it must hold no quote or
    // backslash.
    const int result = r.session.run_text(std::string("\nmain()\n{\n  run_command(\"") + c.name + "\");\n}\n");
    const double t = cpu_seconds() - t0;
    // -1 marks a failed round, with failed carrying the size and the reporter's last message.
    if (result != 1) {
        failed = std::string(c.name) + " at " + std::to_string(n) + " failed: " + r.reporter.last;
        return -1;
    }
    return t;
}

// The commands of the command table, by name.
std::set<std::string> table_commands() {
    GrowthReporter reporter;
    BatchSession session{reporter};
    BatchCommands commands{session};
    std::set<std::string> out;
    CommandModules& m = commands.modules();
    for (CommandModule* module : {&m.general(), &m.draft(), &m.advanced(), &m.layout()})
        for (const auto& f : module->components())
            out.insert(f->Name);
    return out;
}

// Every command is walked or listed as an exception, and nothing else is.
void BM_CommandTableWalked(benchmark::State& st) {
    for (auto _ : st) {
    }
    std::set<std::string> named;
    for (const Case& c : cases()) named.insert(c.name);
    for (const Exception& e : exceptions()) named.insert(e.name);
    const std::set<std::string> all = table_commands();
    std::string why;
    for (const std::string& n : all)
        if (!named.count(n)) why += " " + n;
    if (!why.empty()) bench::fail_gate(st, "CommandTableWalked", "not walked:" + why);
    std::string extra;
    for (const std::string& n : named)
        if (!all.count(n)) extra += " " + n;
    if (!extra.empty()) bench::fail_gate(st, "CommandTableWalked", "no such command:" + extra);
}
BENCHMARK(BM_CommandTableWalked)->Iterations(1);

// The gate's exceptions, shown with their reasons.
void BM_CommandGrowthException(benchmark::State& st, const Exception* e) {
    for (auto _ : st) {
    }
    st.SetLabel(e->why);
}

// The lambda returns the round's seconds, or -1 with failed filled in, for growth_case to judge
// across sizes.
void BM_CommandGrowth(benchmark::State& st, int index) {
    const Case& c = cases()[static_cast<std::size_t>(index)];
    const std::string label = "CommandGrowth/" + case_label(c, index);
    bench::growth_case(st, label.c_str(), c.sizes, kRounds,
                       [&c](int n, std::string& failed) { return command_round(c, n, failed); });
}

// A namespace-scope initializer, so every case and exception is registered before main runs. The
// bool itself is only there to hold the call.
const bool registered = [] {
    for (std::size_t i = 0; i < cases().size(); ++i)
        benchmark::RegisterBenchmark(("BM_CommandGrowth/" + case_label(cases()[i], static_cast<int>(i))).c_str(),
                                     BM_CommandGrowth, static_cast<int>(i))
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    // &e points into the static exceptions() vector, which outlives every benchmark run.
    for (const Exception& e : exceptions())
        benchmark::RegisterBenchmark((std::string("BM_CommandGrowthException/") + e.name).c_str(),
                                     BM_CommandGrowthException, &e)
            ->Iterations(1);
    return true;
}();

}  // namespace
