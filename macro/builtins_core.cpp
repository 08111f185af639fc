// Built-ins that need no drawing: texts, numbers, constructions and the result point
// (pointx and pointy read a point of the drawing, which must still be there).
#include <cmath>

#include "macro/builtins.h"
#include "macro/world.h"
#include "model/geometry.h"
#include "model/point.h"
#include "model/quarter_arc.h"

namespace kes {

namespace {

// Flag words for the argument slots, as the bind calls below use them. kOnly is kFirst and kLast
// together, bit for bit, and marks a call with a single argument.
constexpr std::uint16_t kFirst = 0x2800, kMiddle = 0x2000, kLast = 0x3000, kOnly = 0x3800;

// Builds the flags for n number arguments in a row: n = 3 gives {kFirst, kMiddle, kLast}, and n =
// 2 gives {kFirst, kLast}. Every caller here passes at least 2.
std::vector<std::uint16_t> numbers(int n) {
    if (n == 1) return {kOnly};
    std::vector<std::uint16_t> f(static_cast<std::size_t>(n), kMiddle);
    f.front() = kFirst;
    f.back() = kLast;
    return f;
}

// Stores the constructed point where getresultx and getresulty read it. The call's value is
// answer: polar, intersect and circlesintersect pass 1.0 when the construction worked and 0.0 when
// it did not.
Value result_point(MacroClass& m, double x, double y, double answer) {
    m.result_x = x;
    m.result_y = y;
    return Value::number(answer);
}

// ---- texts ----

Value b_strcmp(MacroClass&, InternFunc& f) { return Value::number(compare_macro_texts(f.texts[0], f.texts[1], false)); }

Value b_strcmpi(MacroClass&, InternFunc& f) { return Value::number(compare_macro_texts(f.texts[0], f.texts[1], true)); }

// strcpy(dest, source) reads its own tokens.
Value b_strcpy(MacroClass& m, InternFunc& f) {
    // strcpy is bound with no flag list, so it reads the whole call itself: '(', a destination
    // identifier, ',', the source, then ')'.
    m.next_token();
    if (!m.tok().is('(')) m.error(kErrParenExpected);
    m.next_token();
    if (m.tok().type != kTokIdentifier) m.error(kErrParameter);
    std::string dest = m.tok().key;
    m.next_token();
    if (!m.tok().is(',')) m.error(kErrParameter);
    m.next_token();
    std::string text;
    // The source is either a string literal or the name of a char array read through read_string.
    // Any other token is a parameter error.
    if (m.tok().type == kTokString) text = m.tok().text;
    else if (m.tok().type == kTokIdentifier) text = m.read_string(m.tok().key);
    else m.error(kErrParameter);
    m.next_token();
    if (!m.tok().is(')')) m.error(kErrParenExpected);
    m.write_string(dest, text);
    // Setting done tells the caller that this built-in has finished its own reading. The call
    // gives no value.
    f.done = true;
    return Value{};
}

// get_string(dest): the string register into a char array.
Value b_get_string(MacroClass& m, InternFunc& f) {
    m.next_token();
    if (!m.tok().is('(')) m.error(kErrParenExpected);
    m.next_token();
    if (m.tok().type != kTokIdentifier) m.error(kErrParameter);
    std::string dest = m.tok().key;
    m.next_token();
    if (!m.tok().is(')')) m.error(kErrParenExpected);
    // Copies whatever string_result holds at this moment into the array named by the identifier
    // read above.
    m.write_string(dest, m.string_result());
    f.done = true;
    return Value{};
}

// ---- numbers ----

double n_sqrt(MacroClass& m, double x) {
    // A negative argument is a range error. Zero passes and gives 0.
    if (x < 0) m.error(kErrRange);
    return std::sqrt(x);
}
double n_sin(MacroClass&, double x) { return std::sin(x); }
double n_cos(MacroClass&, double x) { return std::cos(x); }
// Because b_sqrt goes through n_sqrt, the range check is the same here as through the number
// function that add_core_builtins sets for sqrt.
Value b_sqrt(MacroClass& m, InternFunc& f) { return Value::number(n_sqrt(m, f.number(m, 0))); }
Value b_sin(MacroClass& m, InternFunc& f) { return Value::number(n_sin(m, f.number(m, 0))); }
Value b_cos(MacroClass& m, InternFunc& f) { return Value::number(n_cos(m, f.number(m, 0))); }

Value b_atan(MacroClass& m, InternFunc& f) {
    double y = f.number(m, 0), x = f.number(m, 1);
    // The arguments come y first, as std::atan2 takes them. When near_equal counts both as zero,
    // the answer is 0, so leftovers such as y = 1e-12, x = -1e-12 do not become 3π/4.
    if (near_equal(x, 0.0) && near_equal(y, 0.0)) return Value::number(0.0);
    return Value::number(std::atan2(y, x));
}

Value b_pointx(MacroClass& m, InternFunc& f) { return Value::number(point_arg_alive(m, f, 0)->x()); }
Value b_pointy(MacroClass& m, InternFunc& f) { return Value::number(point_arg_alive(m, f, 0)->y()); }

Value b_distance(MacroClass& m, InternFunc& f) {
    return Value::number(distance_xy(f.number(m, 0), f.number(m, 1), f.number(m, 2), f.number(m, 3)));
}

Value b_angle(MacroClass& m, InternFunc& f) {
    double x1 = f.number(m, 0), y1 = f.number(m, 1), x2 = f.number(m, 2), y2 = f.number(m, 3);
    // Two exactly equal points are a range error. Points that differ only by what near_equal
    // counts as zero pass this check and give 0 on the next one.
    if (x1 == x2 && y1 == y2) m.error(kErrRange);
    double dx = x2 - x1, dy = y2 - y1;
    if (near_equal(dx, 0.0) && near_equal(dy, 0.0)) return Value::number(0.0);
    return Value::number(std::atan2(dy, dx));
}

Value b_interceptline(MacroClass& m, InternFunc& f) {
    double a = f.number(m, 0), b = f.number(m, 1), c = f.number(m, 2);
    // Computes √|c² − (b − a)²|. For a = 1, b = 4, c = 5 this is √(25 − 9) = 4. For a = 0, b = 5,
    // c = 3 the absolute value turns 9 − 25 into 16, so the answer is again 4, not a NaN.
    return Value::number(std::sqrt(std::fabs(c * c - (b - a) * (b - a))));
}

// Returns whatever the last construction stored. The arc intersections reset it to 0, 0 when the
// chosen hit is missing.
Value b_getresultx(MacroClass& m, InternFunc&) { return Value::number(m.result_x); }
Value b_getresulty(MacroClass& m, InternFunc&) { return Value::number(m.result_y); }

// ---- constructions: the point goes to the result point ----

Value b_polar(MacroClass& m, InternFunc& f) {
    double x = 0, y = 0;
    // The macro's third and fourth arguments reach polar_offset in swapped order. This call always
    // answers 1.0.
    polar_offset(f.number(m, 0), f.number(m, 1), f.number(m, 3), f.number(m, 2), x, y);
    return result_point(m, x, y, 1.0);
}

Value b_intersect(MacroClass& m, InternFunc& f) {
    double a[9];
    // Reads eight coordinates and a flag; the ninth argument counts as true when it is nonzero.
    // When there is no intersection, the result point becomes 0, 0 and the call answers 0.0.
    for (int i = 0; i < 9; ++i) a[i] = f.number(m, i);
    double x = 0, y = 0;
    if (!line_intersection(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8] != 0.0, x, y))
        return result_point(m, 0, 0, 0.0);
    return result_point(m, x, y, 1.0);
}

Value b_circlesintersect(MacroClass& m, InternFunc& f) {
    double a[7];
    for (int i = 0; i < 7; ++i) a[i] = f.number(m, i);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!circle_intersection(a[0], a[1], a[2], a[3], a[4], a[5], x1, y1, x2, y2)) return result_point(m, 0, 0, 0.0);
    // The seventh argument picks the hit: nonzero takes the first point, zero takes the second.
    return a[6] != 0.0 ? result_point(m, x1, y1, 1.0) : result_point(m, x2, y2, 1.0);
}

Value b_arc_line_intersect(MacroClass& m, InternFunc& f) {
    double a[11];
    for (int i = 0; i < 11; ++i) a[i] = f.number(m, i);
    XY p1, p2;
    // hits at the line's ends count
    int n = line_arc_intersections_xy({a[0], a[1]}, {a[2], a[3]}, {a[4], a[5]}, {a[6], a[7]}, {a[8], a[9]}, p1, p2, 1);
    // The result point is reset first, so an unselected or missing hit leaves 0, 0. For example,
    // which = 2 with n = 1 stores nothing more, and the call answers 1.
    m.result_x = m.result_y = 0;
    double which = a[10];
    // The value result_point returns is dropped here; this call's value is the hit count n.
    if (which == 1.0 && n >= 1) result_point(m, p1.x, p1.y, 0);
    else if (which == 2.0 && n >= 2) result_point(m, p2.x, p2.y, 0);
    return Value::number(n);
}

Value b_arc_arc_intersect(MacroClass& m, InternFunc& f) {
    double a[13];
    for (int i = 0; i < 13; ++i) a[i] = f.number(m, i);
    XY out[4];
    int n = arc_arc_intersections_xy({a[0], a[1]}, {a[2], a[3]}, {a[4], a[5]}, {a[6], a[7]}, {a[8], a[9]},
                                     {a[10], a[11]}, out, 1);
    m.result_x = m.result_y = 0;
    double which = a[12];
    // When which is 1 to 4 and at least that many hits exist, out[which − 1] becomes the result
    // point. Any other which keeps 0, 0.
    for (int k = 1; k <= 4; ++k)
        if (which == k && n >= k) result_point(m, out[k - 1].x, out[k - 1].y, 0);
    return Value::number(n);
}

}  // namespace

// Each built-in is bound with its argument flags and then given its run form. strcpy and
// get_string get no flag list because they read their own tokens. sqrt, sin and cos also get a
// direct number function.
void add_core_builtins(BuiltinTable& t) {
    t.bind("pointx", {kOnly}, b_pointx);
    t.bind("pointy", {kOnly}, b_pointy);
    t.bind("sqrt", {kOnly}, b_sqrt);
    t.bind("sin", {kOnly}, b_sin);
    t.bind("cos", {kOnly}, b_cos);
    t.bind("atan", numbers(2), b_atan);
    t.bind("intersect", numbers(9), b_intersect);
    t.bind("arc_line_intersect", numbers(11), b_arc_line_intersect);
    t.bind("arc_arc_intersect", numbers(13), b_arc_arc_intersect);
    t.bind("interceptline", numbers(3), b_interceptline);
    t.bind("circlesintersect", numbers(7), b_circlesintersect);
    t.bind("polar", numbers(4), b_polar);
    t.bind("getresultx", {kArgNone}, b_getresultx);
    t.bind("getresulty", {kArgNone}, b_getresulty);
    t.bind("distance", numbers(4), b_distance);
    t.bind("angle", numbers(4), b_angle);
    t.bind("get_string", b_get_string);
    t.bind("strcpy", b_strcpy);
    t.bind("strcmp", {0x0820, 0x1020}, b_strcmp);
    t.bind("strcmpi", {0x0820, 0x1020}, b_strcmpi);
    // None of these waits or reads its own tokens: compiled code runs them in place.
    for (const char* name : {"pointx", "pointy", "sqrt", "sin", "cos", "atan", "intersect", "arc_line_intersect",
                             "arc_arc_intersect", "interceptline", "circlesintersect", "polar", "getresultx",
                             "getresulty", "distance", "angle"})
        t.set_form(name, BuiltinForm::fixed);
    t.set_number("sqrt", n_sqrt);
    t.set_number("sin", n_sin);
    t.set_number("cos", n_cos);
    t.set_form("strcmp", BuiltinForm::strcmp_);
    t.set_form("strcmpi", BuiltinForm::strcmp_);
    t.set_form("strcpy", BuiltinForm::strcpy_);
    t.set_form("get_string", BuiltinForm::get_string);
}

}  // namespace kes
