// The marker benchmark: arranges generated piece sets and the classic strip-packing
// instances, and prints for each the marker length, the efficiency as marker_usage
// reports it, the ratio to a lower bound, the pieces left over, the overlaps an
// independent checker finds and the time of the arrangement.
#include "bench/marker_bench.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/json.h"
#include "marker/arrange.h"
#include "marker/layout.h"
#include "marker/marker_rect.h"
#include "marker/usage.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "tests/marker/overlap_checker.h"

namespace kes::bench {

namespace {

// One outline point as handed to add_point: the kind stays kPointVertex except where rounded()
// marks arc starts and corners.
struct Vertex {
    double x, y;
    char kind = kPointVertex;
};
using Shape = std::vector<Vertex>;

// A named piece list and the strip width it is arranged across; cut_strip and read_instance set
// the width, while the other generators keep 36.
struct PieceSet {
    std::string name;
    double width = 36.0;
    std::vector<Shape> pieces;
};

// The readings of one measure() call, all taken from its last repeat except ms, which is the
// median time over every repeat.
struct Outcome {
    double length = 0.0;
    double efficiency = 0.0;
    double bound = 0.0;
    int left_over = 0;
    std::size_t overlaps = 0;
    // Set when marker_usage returns 0; row then appends "(partly out)".
    bool partly_out = false;
    double packed_length = 0.0;
    // Overlapping pairs after packing plus those after the moves, so a pair that overlaps at both
    // checks counts twice.
    std::size_t packed_overlaps = 0;
    double ms = 0.0;
};

// One drawing of the set's pieces, arranged.
struct Run {
    // The members are built in this order, each from the one above it by reference, so reordering
    // them would hand a member one not yet constructed.
    RecordingReporter reporter;
    ProgramState state{reporter};
    Drawing drawing{state};
    ArrangeState arrange{drawing};

    // Every piece becomes one new kClassMarker object whose points follow the shape's order, on a
    // drawing in marker mode with the set's strip width.
    explicit Run(const PieceSet& set, ContactRule rule) {
        drawing.marker_mode = true;
        drawing.marker_area.width = set.width;
        arrange.contact_rule = rule;
        for (const Shape& s : set.pieces) {
            object* o = append_new_object(drawing, kClassMarker);
            for (const Vertex& v : s) add_point(o, v.x, v.y, v.kind);
        }
    }
    // Only pieces whose arrange rectangle is placed, in rectangle order, so the checker never
    // compares a left-over piece.
    std::vector<const object*> placed() const {
        std::vector<const object*> out;
        for (const auto& r : arrange.rects)
            if (r->placed) out.push_back(r->piece);
        return out;
    }
};

// steady_clock has an unspecified epoch; only the difference of two readings means anything.
double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// No arrangement can be shorter than the total area spread over the width, or than the widest
// piece's x extent: 864 square units on width 36 give 24, and a piece 30 wide raises that to 30.
// Areas are taken as absolute so winding direction does not matter; a piece whose exact extents
// fail adds to the area only.
double lower_bound(const PieceSet& set, Drawing& d) {
    double area = 0.0, widest = 0.0;
    for (const object* o = d.first_object; o; o = o->next()) {
        area += std::fabs(signed_area(o));
        Extents e;
        if (object_extents_exact(o, e)) widest = std::max(widest, e.max_x - e.min_x);
    }
    return std::max(area / set.width, widest);
}

// Each repeat arranges a fresh Run, so every timing starts from the same unarranged drawing and
// covers only build_arrange_list and auto_arrange.
Outcome measure(const PieceSet& set, ContactRule rule, int repeats) {
    Outcome out;
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        Run run(set, rule);
        double t0 = now_ms();
        build_arrange_list(run.arrange, true);
        auto_arrange(run.arrange);
        times.push_back(now_ms() - t0);
        // Earlier repeats add only a time; the checks below run on the last drawing alone.
        if (i + 1 < repeats) continue;

        out.bound = lower_bound(set, run.drawing);
        // The efficiency and length pointers receive marker_usage's readings; the null pointers
        // ask for nothing more.
        out.partly_out = marker_usage(run.drawing, false, &out.efficiency, nullptr, nullptr, &out.length) == 0;
        // Counts the rectangles auto_arrange could not place.
        for (const auto& r : run.arrange.rects) out.left_over += r->placed ? 0 : 1;
        out.overlaps = check::overlapping_pairs(run.placed()).size();
        // Then every placed piece packed down and left once more.
        for (const auto& r : run.arrange.rects) {
            if (!r->placed) continue;
            // Pieces move one at a time in rectangle order, so each later piece is moved with the
            // earlier ones already in their new places.
            pack_down(run.arrange, *r, 0);
            pack_left(run.arrange, *r, 0);
        }
        // Only the length is read again after packing.
        marker_usage(run.drawing, false, nullptr, nullptr, nullptr, &out.packed_length);
        out.packed_overlaps = check::overlapping_pairs(run.placed()).size();
        // Moves of every placed piece toward the origin, which must not overlap either.
        for (const auto& r : run.arrange.rects) {
            // Each placed piece is moved one unit left and half a unit down.
            if (r->placed) move_piece(run.arrange, *r, -1.0, -0.5);
        }
        out.packed_overlaps += check::overlapping_pairs(run.placed()).size();
    }
    std::sort(times.begin(), times.end());
    // Median of the sorted times: index 3 of 7 repeats, index 1 of 3, and index 0 of a single run.
    out.ms = times[times.size() / 2];
    return out;
}

// ---- generated sets ----

Shape rectangle(double x, double y, double w, double h) {
    // Eight points: the corners and the middle of every edge.
    return {{x, y},         {x + w / 2, y},     {x + w, y}, {x + w, y + h / 2},
            {x + w, y + h}, {x + w / 2, y + h}, {x, y + h}, {x, y + h / 2}};
}

// Guillotine cuts of a width x length strip: the best length is known exactly.
PieceSet cut_strip(int count, double width, double length, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> f(0.3, 0.7);
    struct R {
        double x, y, w, h;
    };
    // The first part is the whole strip, with x along its length and y across its width, so the
    // parts tile a length by width rectangle and the best marker length is exactly length.
    std::vector<R> parts{{0, 0, length, width}};
    // Each pass replaces the largest part by two parts, adding one, so the loop stops at exactly
    // count parts; a count of 1 or less leaves the whole strip.
    while (static_cast<int>(parts.size()) < count) {
        auto it = std::max_element(parts.begin(), parts.end(), [](const R& a, const R& b) { return a.w * a.h < b.w * b.h; });
        R r = *it;
        parts.erase(it);
        // The cut falls between 30 and 70 percent of the side: a 48 by 36 part with t 0.5 becomes
        // two 24 by 36 parts.
        double t = f(rng);
        // The longer side is cut; a square part is cut along x.
        if (r.w >= r.h) {
            parts.push_back({r.x, r.y, r.w * t, r.h});
            parts.push_back({r.x + r.w * t, r.y, r.w * (1 - t), r.h});
        } else {
            parts.push_back({r.x, r.y, r.w, r.h * t});
            parts.push_back({r.x, r.y + r.h * t, r.w, r.h * (1 - t)});
        }
    }
    PieceSet set;
    set.name = "strip cut " + std::to_string(count);
    set.width = width;
    for (const R& r : parts) set.pieces.push_back(rectangle(r.x, r.y, r.w, r.h));
    return set;
}

PieceSet l_shapes(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> size(3.0, 10.0), frac(0.25, 0.5);
    PieceSet set;
    set.name = "L-shapes " + std::to_string(count);
    for (int i = 0; i < count; ++i) {
        // The L is a w by h box with its top-right corner cut away: the foot is b high and the
        // upright a wide, with a and b each a quarter to half of w and h.
        double w = size(rng), h = size(rng), a = w * frac(rng), b = h * frac(rng);
        set.pieces.push_back({{0, 0}, {w, 0}, {w, b}, {a, b}, {a, h}, {0, h}});
    }
    return set;
}

// Rectangles with four rounded corners, each a quarter arc.
PieceSet rounded(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> size(3.0, 9.0), radius(0.3, 1.2);
    PieceSet set;
    set.name = "arcs " + std::to_string(count);
    for (int i = 0; i < count; ++i) {
        // The radius is capped at a third of each side so the two arcs on a side leave a straight
        // part between them: w 3 with a drawn radius of 1.2 gives r 1.
        double w = size(rng), h = size(rng), r = std::min({radius(rng), w / 3, h / 3});
        // Each side ends at a kPointArcStart point, followed by the rectangle's corner as
        // kPointCorner, and the next side starts r past that corner, going counter-clockwise from
        // (r, 0).
        set.pieces.push_back({{r, 0},     {w - r, 0, kPointArcStart}, {w, 0, kPointCorner},
                              {w, r},     {w, h - r, kPointArcStart}, {w, h, kPointCorner},
                              {w - r, h}, {r, h, kPointArcStart},     {0, h, kPointCorner},
                              {0, h - r}, {0, r, kPointArcStart},     {0, 0, kPointCorner}});
    }
    return set;
}

// Star-shaped outlines with `points` vertices, every other one pulled in.
PieceSet stars(int count, int points, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> radius(1.5, 4.0), jitter(0.85, 1.15);
    PieceSet set;
    set.name = "outlines " + std::to_string(count) + "x" + std::to_string(points);
    for (int i = 0; i < count; ++i) {
        double r0 = radius(rng);
        Shape s;
        for (int k = 0; k < points; ++k) {
            // Vertices lie at equal angles round the origin, so eight points sit 45 degrees apart;
            // odd ones sit at 0.7 of the radius, and each radius varies by up to 15 percent either
            // way.
            double a = 2 * kPi * k / points;
            double r = r0 * (k % 2 ? 0.7 : 1.0) * jitter(rng);
            s.push_back({r * std::cos(a), r * std::sin(a)});
        }
        set.pieces.push_back(std::move(s));
    }
    return set;
}

// ---- instance files ----

bool read_instance(const std::filesystem::path& file, PieceSet& set, std::string& error) {
    // The whole file is read into one string and parsed at once; a parse failure leaves
    // parse_json's message in error.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto doc = parse_json(ss.str(), error);
    if (!doc) return false;
    const Json* name = doc->get("name");
    // strip_height becomes the set width, the fixed side of the strip across which pieces are
    // arranged.
    const Json* width = doc->get("strip_height");
    const Json* items = doc->get("items");
    if (!width || width->kind != Json::Kind::number || !items || items->kind != Json::Kind::array) {
        error = "no strip_height or items";
        return false;
    }
    // A missing or non-string name falls back to the file's stem.
    set.name = name && name->kind == Json::Kind::string ? name->text : file.stem().string();
    set.width = width->number;
    for (const Json& item : items->items) {
        const Json* demand = item.get("demand");
        const Json* shape = item.get("shape");
        const Json* data = shape ? shape->get("data") : nullptr;
        if (!data || data->kind != Json::Kind::array) {
            error = "an item without shape data";
            return false;
        }
        Shape s;
        for (const Json& p : data->items) {
            // Each point must be an array whose first two entries are numbers; entries past the
            // second are ignored.
            if (p.kind != Json::Kind::array || p.items.size() < 2 || p.items[0].kind != Json::Kind::number ||
                p.items[1].kind != Json::Kind::number) {
                error = "a point that is not two numbers";
                return false;
            }
            s.push_back({p.items[0].number, p.items[1].number});
        }
        // A missing or non-number demand means one copy. A fractional demand is truncated, so 2.9
        // gives 2, and a zero or negative demand adds no copy.
        int copies = demand && demand->kind == Json::Kind::number ? static_cast<int>(demand->number) : 1;
        for (int c = 0; c < copies; ++c) set.pieces.push_back(s);
    }
    return true;
}

void header() {
    // The columns follow row's order; the final eff% is the crossing rule's efficiency, beside its
    // length.
    std::printf("%-18s %6s %6s %7s %9s %7s %6s %5s %5s %9s %9s %9s %7s\n", "set", "pieces", "points", "width",
                "length", "eff%", "L/L*", "left", "ovl", "ms", "packed L", "crossing", "eff%");
}

void row(const PieceSet& set) {
    std::size_t points = 0;
    for (const Shape& s : set.pieces) points += s.size();
    // Sets of more than 5000 points repeat three times and others seven; the crossing rule below
    // runs once and contributes no time.
    int repeats = points > 5000 ? 3 : 7;
    Outcome box = measure(set, ContactRule::box, repeats);
    Outcome cross = measure(set, ContactRule::crossing, 1);
    // points is the mean per piece by integer division, with max guarding an empty set. L/L* shows
    // 0 when the bound is not positive, and ovl sums the four overlap counts of both rules.
    std::printf("%-18s %6zu %6zu %7.1f %9.3f %7.2f %6.3f %5d %5zu %9.2f %9.3f %9.3f %7.2f%s\n", set.name.c_str(),
                set.pieces.size(), points / std::max<std::size_t>(1, set.pieces.size()), set.width, box.length,
                box.efficiency, box.bound > 0 ? box.length / box.bound : 0.0, box.left_over,
                box.overlaps + box.packed_overlaps + cross.overlaps + cross.packed_overlaps, box.ms, box.packed_length,
                cross.length, cross.efficiency, box.partly_out ? "  (partly out)" : "");
    // Flushing prints each row as soon as its set is measured.
    std::fflush(stdout);
}

}  // namespace

void run_marker_table(const std::filesystem::path& data_folder) {
    std::printf("Marker arrangement (auto_arrange, then pack down and left, then moves)\n");
    std::printf("  L* = max(total piece area / width, widest piece); ovl = overlapping pairs found by the\n"
                "  independent checker after arranging, packing and moving; ms = median time of the\n"
                "  arrangement; crossing = length and efficiency with a real segment-crossing contact test\n"
                "  in place of the box rule\n\n");
    header();
    // Seeds derive from the sizes, so every run regenerates the same sets: 7 + n for strip cuts
    // and 17 × (n + s) for outlines, which gives 306 for 10 stars of 8 points.
    for (int n : {10, 50, 100, 200}) row(cut_strip(n, 36.0, 48.0, 7u + static_cast<unsigned>(n)));
    row(l_shapes(50, 11));
    row(rounded(50, 13));
    for (int n : {10, 50, 100, 200})
        for (int s : {8, 50, 200}) row(stars(n, s, 17u * static_cast<unsigned>(n + s)));

    if (data_folder.empty()) {
        std::printf("\nStrip-packing instances: no instance folder was given (kes_bench FOLDER reads its *.json)\n");
        return;
    }
    std::printf("\nStrip-packing instances in %s (units read as inches)\n", data_folder.string().c_str());
    // The error_code overloads keep these calls from throwing: an unreadable folder is reported as
    // absent, and one that cannot be listed yields no files.
    std::error_code ec;
    if (!std::filesystem::is_directory(data_folder, ec)) {
        std::printf("  skipped: the folder is absent\n");
        return;
    }
    // Every instance file of the folder, in name order.
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(data_folder, ec)) {
        std::string ext = e.path().extension().string();
        // The extension is lowercased so .JSON and .Json files count too.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".json" && e.is_regular_file(ec)) files.push_back(e.path());
    }
    // All the files share one folder, so sorting the paths sorts them by name.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::printf("  skipped: no *.json instance in the folder\n");
        return;
    }
    header();
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        PieceSet set;
        std::string error;
        // A file that fails to read prints its reason and is skipped; the remaining files still
        // run.
        if (!read_instance(file, set, error)) {
            std::printf("%-18s skipped: %s\n", name.c_str(), error.c_str());
            continue;
        }
        // The file's own name: copies of one instance under other names stay apart.
        set.name = file.stem().string();
        row(set);
    }
}

}  // namespace kes::bench
