/*
 * Implements Canvas's drawing calls and the double-precision geometry helpers. The drawing calls
 * normalise their input and pass it to the backend's draw_* hooks, and line_to carries a running
 * dash offset so a chain's pattern continues across joints. clip_segment, clip_polygon and
 * ellipse_outline let a backend cut or flatten coordinates before a limited rasteriser sees them.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace kes {

namespace {
// Distinct at width 1: long dashes, short dots, and the two mixed rhythms.
constexpr int kDash[] = {12, 6};
constexpr int kDot[] = {2, 3};
// Dash, gap, dot, gap; the dash-dot-dot pattern adds one more dot and gap.
constexpr int kDashDot[] = {10, 4, 2, 4};
constexpr int kDashDotDot[] = {10, 4, 2, 4, 2, 4};

// The longer axis is the pixel count a line rasteriser steps. long long keeps differences of
// extreme ints from overflowing; (0,0) to (5,-12) gives 12.
long long major_length(PixelPoint a, PixelPoint b) {
    long long dx = std::llabs(static_cast<long long>(b.x) - a.x);
    long long dy = std::llabs(static_cast<long long>(b.y) - a.y);
    return std::max(dx, dy);
}
}  // namespace

std::span<const int> dash_pattern(PenStyle style) {
    switch (style) {
    case PenStyle::dash: return kDash;
    case PenStyle::dot: return kDot;
    case PenStyle::dash_dot: return kDashDot;
    case PenStyle::dash_dot_dot: return kDashDotDot;
    case PenStyle::solid: break;
    }
    return {};
}

void Canvas::move_to(int x, int y) {
    current_ = {x, y};
    // A move starts a new chain, so its first line begins at the start of the pattern.
    dash_offset_ = 0;
}

void Canvas::line_to(int x, int y) {
    PixelPoint to{x, y};
    draw_line(current_, to, dash_offset_);
    // Example: after lines of major length 7 and 5, the third starts 12 pixels in, at the gap of
    // kDash.
    dash_offset_ += major_length(current_, to);
    current_ = to;
}

void Canvas::polyline(std::span<const PixelPoint> points) {
    if (points.empty()) return;
    // A single point only sets the current point and draws nothing.
    move_to(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) line_to(points[i].x, points[i].y);
}

void Canvas::polygon(std::span<const PixelPoint> points) {
    if (points.empty()) return;
    draw_polygon(points);
}

void Canvas::ellipse(int left, int top, int right, int bottom) {
    // Backends always get left <= right and top <= bottom.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    draw_ellipse(left, top, right, bottom);
}

bool clip_segment(DoublePoint& a, DoublePoint& b, const ClipRect& r) {
    // Liang-Barsky on the parameter t of a + t (b - a).
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double t0 = 0.0;
    double t1 = 1.0;
    auto edge = [&](double p, double q) {
        // Zero p: the segment is parallel to this edge and survives only on its inner side.
        if (p == 0.0) return q >= 0.0;
        double t = q / p;
        // Negative p enters through this edge and raises t0; positive p leaves and lowers t1;
        // nothing is left once t0 would pass t1.
        if (p < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
        return true;
    };
    // Example with r = [0,10]x[0,10], a=(-5,5), b=(5,5): the left edge gives p=-10, q=-5, t=0.5,
    // so a becomes (0,5).
    if (!edge(-dx, a.x - r.left) || !edge(dx, r.right - a.x) || !edge(-dy, a.y - r.top) ||
        !edge(dy, r.bottom - a.y))
        return false;
    DoublePoint na = a;
    DoublePoint nb = b;
    if (t0 > 0.0) na = {a.x + t0 * dx, a.y + t0 * dy};
    if (t1 < 1.0) nb = {a.x + t1 * dx, a.y + t1 * dy};
    // Rounding can push a cut end a hair outside; keep it on the edge.
    auto pin = [&](DoublePoint& p) {
        p.x = std::clamp(p.x, r.left, r.right);
        p.y = std::clamp(p.y, r.top, r.bottom);
    };
    // Only cut ends are pinned; an end already inside keeps its exact value.
    if (t0 > 0.0) pin(na);
    if (t1 < 1.0) pin(nb);
    a = na;
    b = nb;
    return true;
}

std::vector<DoublePoint> clip_polygon(std::span<const DoublePoint> points, const ClipRect& r) {
    // Sutherland-Hodgman, one rectangle edge at a time.
    std::vector<DoublePoint> in(points.begin(), points.end());
    std::vector<DoublePoint> out;
    enum Side { left, right, top, bottom };
    auto inside = [&](const DoublePoint& p, Side s) {
        switch (s) {
        case left: return p.x >= r.left;
        case right: return p.x <= r.right;
        case top: return p.y >= r.top;
        case bottom: return p.y <= r.bottom;
        }
        return false;
    };
    // Called only for points on opposite sides of the edge, so the divisor is never zero.
    auto cross = [&](const DoublePoint& p, const DoublePoint& q, Side s) {
        double t = 0.0;
        switch (s) {
        case left: t = (r.left - p.x) / (q.x - p.x); return DoublePoint{r.left, p.y + t * (q.y - p.y)};
        case right: t = (r.right - p.x) / (q.x - p.x); return DoublePoint{r.right, p.y + t * (q.y - p.y)};
        case top: t = (r.top - p.y) / (q.y - p.y); return DoublePoint{p.x + t * (q.x - p.x), r.top};
        case bottom: t = (r.bottom - p.y) / (q.y - p.y); return DoublePoint{p.x + t * (q.x - p.x), r.bottom};
        }
        return p;
    };
    for (Side s : {left, right, top, bottom}) {
        out.clear();
        // A pass that leaves no points ends the loop with an empty result.
        if (in.empty()) break;
        // Starting from the last vertex also cuts the closing edge from last to first.
        DoublePoint prev = in.back();
        bool prev_in = inside(prev, s);
        for (const DoublePoint& cur : in) {
            bool cur_in = inside(cur, s);
            if (cur_in != prev_in) out.push_back(cross(prev, cur, s));
            if (cur_in) out.push_back(cur);
            prev = cur;
            prev_in = cur_in;
        }
        in.swap(out);
    }
    return in;
}

std::vector<DoublePoint> ellipse_outline(double left, double top, double right, double bottom, double tolerance) {
    double cx = (left + right) / 2.0;
    double cy = (top + bottom) / 2.0;
    double rx = std::fabs(right - left) / 2.0;
    double ry = std::fabs(bottom - top) / 2.0;
    double rmax = std::max(rx, ry);
    // The floor keeps the step finite for zero or negative tolerance.
    tolerance = std::max(tolerance, 1e-3);
    int n = 8;
    if (rmax > tolerance) {
        // A chord of angle 2*pi/n strays r * (1 - cos(pi/n)) from the arc.
        double step = 2.0 * std::acos(std::max(-1.0, 1.0 - tolerance / rmax));
        double count = std::ceil(2.0 * std::numbers::pi / step);
        // From 8 to 2^21 points, so a huge ellipse cannot ask for unbounded memory.
        n = static_cast<int>(std::clamp(count, 8.0, 1.0 * (1 << 21)));
    }
    std::vector<DoublePoint> pts;
    pts.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double a = 2.0 * std::numbers::pi * i / n;
        // The first point is the rightmost; the last is not repeated, since the polygon is closed
        // implicitly.
        pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return pts;
}

}  // namespace kes
