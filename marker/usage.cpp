/*
 * Measures how much of the marker's fabric its pieces use. Each visible marker piece's vertices
 * and arc samples are tested against the marker area, which marks the piece as wholly inside,
 * wholly outside or partly out. The areas of the pieces wholly inside are compared with the strip
 * from the origin to the rightmost inside point. The two counters walk the same object list
 * without measuring anything.
 */
#include "marker/usage.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "model/state.h"
#include "platform/reporting.h"

namespace kes {

namespace {

// A point no more than this beyond an edge is neither inside nor outside, so it sets no flag.
constexpr double kEdgeBand = 0.001;

struct PieceTally {
    bool in = false;
    bool out = false;
};

// The inside test has no right-hand limit; the furthest inside x found so far is kept in end_x.
void tally_point(const MarkerArea& a, double x, double y, double& end_x, PieceTally& t) {
    const double top = a.origin_y + a.width;
    if (x >= a.origin_x && a.origin_y <= y && y <= top) {
        end_x = std::max(end_x, x);
        t.in = true;
    } else if (a.origin_x - x > kEdgeBand || a.origin_y - y > kEdgeBand || y - top > kEdgeBand) {
        t.out = true;
    }
}

}  // namespace

int marker_usage(Drawing& drawing, bool print, double* percent, int* inside, int* outside, double* length) {
    MarkerArea& a = drawing.marker_area;
    double end_x = a.origin_x;
    double used = 0.0;
    int n_in = 0, n_out = 0;
    bool partly_out = false;
    for (const object* o = drawing.first_object; o; o = o->next()) {
        if (o->class_letter() != kClassMarker || !o->is_visible()) continue;
        PieceTally t;
        for (const point* p = o->first_point(); p; p = p->next) {
            // An arc start takes the next two points cyclically as its corner and end, and each
            // sample is tested like a vertex.
            if (p->kind() == kPointArcStart) {
                const point* c = cyclic_next_point(o, p);
                const point* e = c ? cyclic_next_point(o, c) : nullptr;
                if (!e) continue;
                ArcFrame arc(p->xy(), c->xy(), e->xy());
                for (int i = 0; i < kArcSamples; ++i) {
                    XY s = arc.sample(i);
                    tally_point(a, s.x, s.y, end_x, t);
                }
            } else if (p->kind() == kPointVertex || p->kind() == kPointOpen) {
                tally_point(a, p->x(), p->y(), end_x, t);
            }
        }
        // A partly out piece is neither counted nor added to the used area.
        if (t.in && t.out) {
            partly_out = true;
        } else if (t.in) {
            ++n_in;
            used += std::fabs(signed_area(o));
        } else if (t.out) {
            ++n_out;
        } else {
            system_error(drawing.reporter, "marker", 1461);
        }
    }
    a.end_x = end_x;
    double pct = 0.0, len = 0.0;
    // Zero width, or nothing inside, leaves both results at 0 instead of dividing by zero. For
    // example, 500 square inches used on a 60-inch-wide marker ending 50 inches from the origin
    // gives 500 * 100 / 3000 = 16.7%.
    if (!near_equal(a.width, 0.0) && !near_equal(end_x, a.origin_x)) {
        pct = used * 100.0 / ((end_x - a.origin_x) * a.width);
        len = end_x - a.origin_x;
    }
    if (percent) *percent = pct;
    if (length) *length = len;
    if (inside) *inside = n_in;
    if (outside) *outside = n_out;
    if (print) {
        if (!partly_out) print_prompt(drawing.reporter, "%.1f%% of material is used", pct);
        else drawing.reporter.show_prompt("Piece partially out of marker area");
    }
    return partly_out ? 0 : 1;
}

int count_marker_pieces(const Drawing& drawing) {
    int n = 0;
    for (const object* o = drawing.first_object; o; o = o->next())
        if (o->class_letter() == kClassMarker) ++n;
    return n;
}

int count_bundles(const Drawing& drawing) {
    // Pieces per bundle number, for each layer.
    std::map<int, std::map<int, int>> layers;
    for (const object* o = drawing.first_object; o; o = o->next()) {
        if (o->class_letter() != kClassMarker) continue;
        int layer = o->data()->layer();
        if (layer < 0 || layer >= kLayerCount || !layer_is_on(drawing.state, layer)) continue;
        int bundle = o->data()->class_value();
        // A negative bundle number on any counted piece makes the whole count 0 at once.
        if (bundle < 0) return 0;
        ++layers[layer][bundle];
    }
    int per_bundle = 0;  // 0: not yet known
    int total = 0;
    // per_bundle is shared by all layers, so the first bundle met fixes the size for every layer.
    // For example, two layers, each with bundles of 4 and 4 pieces and a cut ratio of 2, give 4.
    for (const auto& [layer, bundles] : layers) {
        for (const auto& [number, pieces] : bundles) {
            if (per_bundle == 0) per_bundle = pieces;
            else if (pieces != per_bundle) return 0;
        }
        int n = static_cast<int>(bundles.size());
        if (n != layer_cut_ratio(drawing.state, layer)) return 0;
        total += n;
    }
    return total;
}

}  // namespace kes
