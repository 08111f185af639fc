#include "files/dxf_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "files/dxf_text.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/names.h"
#include "model/object.h"
#include "model/point.h"
#include "model/quarter_arc.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/long_work.h"
#include "platform/memory_budget.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "platform/text_file.h"

namespace kes {

namespace {

int read_group(DXF& x, Reporter& r);
int quick_group(DXF& x, std::string_view& v);

// How the file's texts are encoded, from its header (the first section, when there is
// one): every text and name of the file is decoded by it as its group is read.
DxfEncoding header_encoding(std::string_view text) {
    auto t = std::make_unique<DXF>();
    t->data = text;
    t->eol = text.find('\n') != std::string_view::npos ? '\n' : '\r';
    SilentReporter quiet;
    std::string variable, codepage, acadver;
    bool section = false;
    while (read_group(*t, quiet) == 1) {
        if (t->code == 0) {
            if (section || !iequals(t->value, "SECTION")) break;
            section = true;
        } else if (t->code == 2 && !iequals(t->value, "HEADER") && variable.empty()) {
            break;
        } else if (t->code == 9) {
            variable = t->value;
        } else if (iequals(variable, "$DWGCODEPAGE") && t->code == 3) {
            codepage = t->value;
        } else if (iequals(variable, "$ACADVER") && t->code == 1) {
            acadver = t->value;
        }
    }
    return dxf_encoding(codepage, acadver);
}

// The name a block or insert name (group 2) is kept under: itself when it needs no
// cleaning, else the cleaned name, which takes no name the file gives as it is nor one
// another cleaned name took: two blocks of the file stay two.
std::string kept_block_name(DXF& x, std::string_view v) {
    std::string n = clean_name(v);
    if (!begins_with_letter(n)) n = "a" + n;
    if (n == v) return n;
    std::string raw = to_upper(v);
    if (auto it = x.kept_names.find(raw); it != x.kept_names.end()) return it->second;
    n = free_suffixed_name(n, x.next_suffix[to_upper(n)], [&](const std::string& w) {
        return x.plain_names.count(to_upper(w)) || x.kept_taken.count(to_upper(w));
    });
    x.kept_taken.insert(to_upper(n));
    x.kept_names.emplace(std::move(raw), n);
    return n;
}

// The names of the text's groups 2 that need no cleaning, upper-cased.
void note_plain_names(DXF& x, std::string_view text);

constexpr std::size_t kValueMax = 80;
// Span counts come from ceil of a sweep; a sweep a rounding error past a quarter turn
// must not add an almost empty span.
constexpr double kSpanTolerance = 1e-9;

int span_count(double quarter_turns) {
    const int n = static_cast<int>(std::ceil(quarter_turns - kSpanTolerance));
    return n < 1 ? 1 : n;
}

// A quarter arc is a true circle only over a right angle; any other sweep is cut into
// spans short enough that the quarter ellipse through each span's midpoint stays within
// a small part of the radius of the circle.
constexpr double kShortSpan = kPi / 8.0;

int arc_span_count(double sweep) {
    const double quarters = std::fabs(sweep) / (kPi / 2.0);
    const double whole = std::round(quarters);
    if (whole >= 1.0 && std::fabs(quarters - whole) < kSpanTolerance) return static_cast<int>(whole);
    return span_count(std::fabs(sweep) / kShortSpan);
}

// A DXF arc never sweeps more than a full turn, whatever its angles say.
double reduce_sweep(double sweep) {
    if (sweep <= kTwoPi) return sweep;
    const double r = std::fmod(sweep, kTwoPi);
    return r <= kSpanTolerance * kTwoPi ? kTwoPi : r;
}

// The corner of the span of the circle from angle a to angle b: the tangents' crossing
// for a right angle (exact), else the corner through the span's midpoint.
bool span_corner(double a, double b, double cx, double cy, double rad, XY& k) {
    const XY p0{cx + rad * std::cos(a), cy + rad * std::sin(a)};
    const XY p2{cx + rad * std::cos(b), cy + rad * std::sin(b)};
    const double quarters = std::fabs(b - a) / (kPi / 2.0);
    if (std::fabs(quarters - 1.0) < kSpanTolerance)
        return line_intersection(p0.x, p0.y, p0.x - std::sin(a), p0.y + std::cos(a), p2.x, p2.y,
                                 p2.x - std::sin(b), p2.y + std::cos(b), false, k.x, k.y);
    if (!(std::fabs(b - a) < kPi)) return false;
    const double m = (a + b) / 2.0;
    k = corner_from_through_point(p0, p2, {cx + rad * std::cos(m), cy + rad * std::sin(m)});
    return std::isfinite(k.x) && std::isfinite(k.y);
}

// The line of `t` at `pos`, without its line end, and `pos` past it. A file with any LF
// ends its lines with LF (a CR before it is trimmed with the value's blanks, however many
// there are); one without, an old Mac file, with CR.
char line_end_of(std::string_view t) { return t.find('\n') != std::string_view::npos ? '\n' : '\r'; }

std::string_view line_at(std::string_view t, std::size_t& pos, bool& had_end, char eol) {
    const std::size_t nl = t.find(eol, pos);
    had_end = nl != std::string_view::npos;
    const std::size_t end = had_end ? nl : t.size();
    const std::string_view out = t.substr(pos, end - pos);
    pos = had_end ? nl + 1 : end;
    return out;
}

// The next line of the input without its line end, in place; a line carried over from a
// code line's comma is moved to `hold` first. False at the end.
bool next_line(DXF& x, std::string_view& out, std::string& hold, bool& had_end) {
    if (x.has_carry) {
        hold = std::move(x.carry);
        x.carry.clear();
        x.has_carry = false;
        had_end = true;
        out = hold;
        return true;
    }
    if (x.pos >= x.data.size()) return false;
    out = line_at(x.data, x.pos, had_end, x.eol);
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Texts (1), names (2) and layer names (8) are taken whole: our own writer puts no bound
// on a text, names that differ only past the bound are two names, and an entity finds its
// layer by the name the table gives whole.
std::size_t value_bound(int code) {
    return code == 1 || code == 2 || code == 8 ? std::string_view::npos : kValueMax;
}

// A group's value: up to its first NUL (as a C line buffer holds it), without the blanks
// around it or a line end, and at most `max` long (`cut` when it was longer).
std::string_view trimmed_value(std::string_view v, bool* cut = nullptr, std::size_t max = kValueMax) {
    v = v.substr(0, v.find('\0'));
    std::size_t e = v.size();
    while (e > 0 && (v[e - 1] == '\n' || v[e - 1] == '\r' || is_blank(v[e - 1]))) --e;
    std::size_t b = 0;
    while (b < e && is_blank(v[b])) ++b;
    if (cut) *cut = e - b > max;
    return v.substr(b, std::min(e - b, max));
}

// "%lf": blanks, an optional sign, then the longest number. Values that are not finite
// would poison every geometric step after them, so they do not read.
bool scan_double(std::string_view s, double& out) {
    std::size_t i = 0;
    while (i < s.size() && (is_blank(s[i]) || s[i] == '\r' || s[i] == '\n')) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    double v = 0.0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool scan_int(std::string_view s, int& out) {
    std::size_t i = 0;
    while (i < s.size() && is_blank(s[i])) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    int v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
    if (r.ec != std::errc()) return false;
    out = v;
    return true;
}

// The code of a code line; `ok` false when the line holds no number.
double code_number(std::string_view s, bool* ok = nullptr) {
    if (ok) *ok = true;
    // the usual code line: a few digits, maybe blanks around them
    std::size_t i = 0;
    while (i < s.size() && is_blank(s[i])) ++i;
    std::size_t digits = 0;
    int whole = 0;
    while (i + digits < s.size() && digits < 9 && s[i + digits] >= '0' && s[i + digits] <= '9')
        whole = whole * 10 + (s[i + digits++] - '0');
    const std::size_t after = i + digits;
    if (digits > 0 && (after == s.size() || is_blank(s[after]) || s[after] == '\r')) return whole;
    double v = 0.0;
    if (!scan_double(s, v)) {
        if (ok) *ok = false;
        return 0.0;
    }
    if (v > 1e9 || v < -1e9) return -1.0;  // no such code: read and ignored
    return v;
}

void clear_flags(DXF& x) {
    for (DxfSlot* s : {&x.s10, &x.s11, &x.s20, &x.s21, &x.s30, &x.s31, &x.s40, &x.s49, &x.s50, &x.s51, &x.s42,
                      &x.s41, &x.s44, &x.s45, &x.s210, &x.s220, &x.s230})
        s->present = false;
    x.has_text1 = x.has_name2 = x.has_layer = x.has_colour = false;
    for (DXF::IntSlot& f : x.s7x) f.present = false;
}

// "*Model_Space" and "*Paper_Space" (with a number after them for more paper spaces),
// and the same with "$" as R12 writers name them.
bool is_layout_block(std::string_view raw) {
    if (raw.size() < 12 || (raw[0] != '*' && raw[0] != '$')) return false;
    const std::string_view rest = raw.substr(1, 11);
    return iequals(rest, "Model_Space") || iequals(rest, "Paper_Space");
}

// Scales whose sizes are equal (a mirror keeps its size); a rotation short of this is none.
bool same_magnitude(double a, double b) { return near_equal(std::fabs(a), std::fabs(b)); }
constexpr double kTurnTolerance = 1e-12;

// Negative colours (layers switched off in DXF terms) keep their number.
int dxf_colour(int v) { return v < 0 ? static_cast<int>((-static_cast<long long>(v)) % 16) : v % 16; }

// Thrown where an allocation failed and the model has already said "Out of memory".
struct ReadOutOfMemory {};

// Thrown out of a read whose definitions have grown past the bound.
struct TooManyObjects {};

// An entity's kind, found once from its name: the reader and the count pass every entity
// of a file, and comparing the name with each kind in turn was most of the count's time.
enum class EntityKind {
    kOther, kSection, kEndsec, kBlock, kEndblk, kSeqend, kLine, kPoint, kText, kCircle, kArc, kVertex, kPolyline,
    kInsert
};

EntityKind entity_kind(std::string_view name) {
    static constexpr std::pair<std::string_view, EntityKind> kinds[] = {
        {"SECTION", EntityKind::kSection}, {"ENDSEC", EntityKind::kEndsec},     {"BLOCK", EntityKind::kBlock},
        {"ENDBLK", EntityKind::kEndblk},   {"SEQEND", EntityKind::kSeqend},     {"LINE", EntityKind::kLine},
        {"POINT", EntityKind::kPoint},     {"TEXT", EntityKind::kText},         {"CIRCLE", EntityKind::kCircle},
        {"ARC", EntityKind::kArc},         {"VERTEX", EntityKind::kVertex},     {"POLYLINE", EntityKind::kPolyline},
        {"INSERT", EntityKind::kInsert}};
    for (const auto& [k, kind] : kinds)
        if (iequals(k, name)) return kind;
    return EntityKind::kOther;
}

constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
std::size_t scaled_entry(DXF& x, Drawing& d, block* source, double sx, double sy);
void fill_scaled(DXF& x, Drawing& d, std::size_t only);

class EntityReader {
public:
    EntityReader(DXF& x, Drawing& d) : x_(x), d_(d), r_(d.reporter) {}

    int section_loop();
    int read_entities();
    // The block once more from where its entities begin.
    void reread_block(const DxfBlockRead& b);

private:
    void build(std::string_view name);
    void pass_over(std::string_view kind);
    void dxf_read_line_entity();
    void dxf_read_point();
    void dxf_read_circle();
    void dxf_read_arc();
    void dxf_read_text();
    void dxf_read_insert();
    void dxf_read_vertex();
    int dxf_read_polyline();
    int dxf_read_block();
    bool dxf_add_arc_span(double a, double b, double cx, double cy, double rad, object* obj);
    void add_bulge_segment(object* obj, double x, double y, double bulge);
    // Every entity goes to the layer it names: one of the drawing's, else the one that name
    // is to name, whether the LAYER table lists it or not (a file need have no table); a
    // name past the 24 layers puts it on layer 0.
    void take_layer(object* o) {
        if (!x_.has_layer) return;
        int l = -1;
        for (const auto& [index, name] : x_.layer_plan)
            if (iequals(name, x_.layer)) l = index;
        // A layer found by its name is no other name's; one that is to take another name is
        // not found by the name it has now.
        if (const int k = l < 0 ? find_kept_layer(x_.layer) : -1; k >= 0 && !x_.layer_renamed[static_cast<std::size_t>(k)]) {
            l = k;
            x_.layer_free[static_cast<std::size_t>(k)] = false;
        }
        if (l < 0 && !x_.layer.empty()) {
            const std::string upper = to_upper(x_.layer);
            const bool unplaced = x_.unplaced.count(upper) != 0;
            if (!unplaced) l = plan_layer(x_.layer);
            if (l < 0) {
                if (!unplaced) x_.unplaced.insert(upper);
                if (!x_.rereading) ++x_.on_layer_0;
            }
        }
        o->data()->set_layer(l < 0 ? 0 : l);
    }
    // The lowest free layer for the name, or -1.
    int plan_layer(const std::string& name) {
        std::size_t to = 0;
        while (to < x_.layer_free.size() && !x_.layer_free[to]) ++to;
        if (to >= x_.layer_free.size()) return -1;
        x_.layer_free[to] = false;
        x_.layer_renamed[to] = true;
        x_.layer_plan.push_back({static_cast<int>(to), name});
        return static_cast<int>(to);
    }
    // A layer keeps the start of a long name: the drawing's layers are looked up by that.
    int find_kept_layer(std::string_view name) const {
        layer_record kept;
        kept.set_name(name);
        return find_layer(d_.state, kept.name);
    }
    // The entity's own coordinate system as the drawing's plane sees it: 1 the drawing's own,
    // -1 mirrored in x (an extrusion along -z, as mirrored arcs are written), 0 tilted out
    // of the plane, which is not read.
    int plane_sense() const {
        const double nx = x_.s210.present ? x_.s210.value : 0.0, ny = x_.s220.present ? x_.s220.value : 0.0;
        const double nz = x_.s230.present ? x_.s230.value : 1.0;
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (!(len > 0.0)) return 1;
        if (std::fabs(nx) > 1e-9 * len || std::fabs(ny) > 1e-9 * len) return 0;
        return nz < 0.0 ? -1 : 1;
    }
    // Brings the entity's point into the drawing's plane; false when it does not lie in it.
    bool into_plane(std::string_view kind, bool& mirrored) {
        const int sense = plane_sense();
        mirrored = sense < 0;
        if (sense == 0) {
            if (!x_.rereading) pass_over(kind);
            return false;
        }
        if (mirrored) x_.s10.value = -x_.s10.value;
        return true;
    }
    void invalid_arc() { print_prompt(r_, "Error on or near line %ld: invalid arc", x_.line); }
    // A read stops at the first allocation that fails.
    object* new_object(char letter) {
        object* o = append_new_object(d_, letter);
        if (!o) throw ReadOutOfMemory{};
        return o;
    }
    // The definitions by name, from the reader's own index: a file of many blocks must not
    // look each name up along the whole chain.
    block* find_def(const std::string& name) const {
        auto it = x_.defs.find(to_upper(name));
        return it == x_.defs.end() ? nullptr : it->second;
    }
    block* define(const std::vector<object*>& members, const std::string& name, double base_x, double base_y) {
        block* existing = find_def(name);
        if (make_symbol_def(d_, members, name, base_x, base_y, existing) != 1) throw ReadOutOfMemory{};
        if (existing) return existing;
        block* made = d_.last_symbol;
        if (made && iequals(made->get_name(), name)) x_.defs.emplace(to_upper(name), made);
        return find_def(name);
    }
    block* placeholder(const std::string& name, double base_x, double base_y) {
        object* ph = new_object(kClassOutline);
        add_point(ph, 0.0, 0.0, kPointVertex);
        std::vector<object*> sel{ph};
        block* def = define(sel, name, base_x, base_y);
        destroy_object(d_, ph);
        return def;
    }
    // The symbol of the block scaled by (sx, sy), as the block holds now.
    block* scaled_symbol(block* source, double sx, double sy) {
        const std::size_t i = scaled_entry(x_, d_, source, sx, sy);
        if (x_.scaled[i].state != 2) fill_scaled(x_, d_, i);
        return x_.scaled[i].def;
    }
    int group() { return dxf_read_group(x_, d_); }
    int skip_to(std::string_view name0);
    int read_header();
    int read_tables();
    void plan_layers();

    DXF& x_;
    Drawing& d_;
    Reporter& r_;
    int pending_ = 1;  // the result of the group read inside a builder
    object* polyline_ = nullptr;  // vertices never reach an object this file did not make
};

int EntityReader::skip_to(std::string_view name0) {
    for (;;) {
        const int g = group();
        if (g != 1) return g;
        if (x_.code == 0 && iequals(x_.value, name0)) return 1;
    }
}

// The header was read for its encoding before the read began.
int EntityReader::read_header() { return skip_to("ENDSEC"); }

// Of the tables, the names of the LAYER table's entries and which of them are off.
int EntityReader::read_tables() {
    bool table_type_next = false, layers = false, entry = false, named = false;
    std::string name;
    bool off = false;
    auto finish_entry = [&] {
        if (named) {
            x_.layer_table.push_back(std::move(name));
            x_.layer_table_off.push_back(off ? 1 : 0);
        }
        entry = named = off = false;
        name.clear();
    };
    for (;;) {
        const int g = group();
        if (g != 1) return g;
        if (x_.code == 0) {
            finish_entry();
            if (iequals(x_.value, "ENDSEC")) break;
            table_type_next = iequals(x_.value, "TABLE");
            if (table_type_next || iequals(x_.value, "ENDTAB")) layers = false;
            entry = layers && iequals(x_.value, "LAYER");
        } else if (x_.code == 2 && table_type_next) {
            layers = iequals(x_.raw_name2, "LAYER");
            table_type_next = false;
        } else if (x_.code == 2 && entry && !named) {
            name = x_.raw_name2;
            named = true;
        } else if (x_.code == 62 && entry) {
            off = x_.colour < 0;
        }
    }
    plan_layers();
    return 1;
}

// Which layer each table name that no layer has yet is to name: one still called by its
// default name that no entry names and (on Merge) no object is on; the n-th entry's own
// layer n when it can, else the lowest that can. The drawing's names change only once the
// read has succeeded.
void EntityReader::plan_layers() {
    x_.layer_plan.clear();
    const auto& layers = d_.state.global.layers;
    auto& free = x_.layer_free;
    for (int i = 0; i < kLayerCount; ++i) {
        const std::string& own = layers[static_cast<std::size_t>(i)].name;
        for (const std::string& t : x_.layer_table)
            if (iequals(t, own) || find_kept_layer(t) == i) free[static_cast<std::size_t>(i)] = false;
    }
    const std::size_t entries = std::min<std::size_t>(x_.layer_table.size(), kLayerCount);
    x_.layers_off.clear();
    for (std::size_t n = 0; n < entries; ++n) {
        const std::string& name = x_.layer_table[n];
        if (name.empty()) continue;
        // On an Open a layer found by its name is the entry's own; a Merge leaves the
        // drawing's layers as they are.
        if (const int kept = find_kept_layer(name); kept >= 0) {
            if (!x_.merging && x_.layer_table_off[n]) x_.layers_off.push_back(kept);
            continue;
        }
        bool planned = false;
        for (const auto& p : x_.layer_plan) planned = planned || iequals(p.second, name);
        if (planned) continue;
        std::size_t to = n;
        if (!free[to]) {
            to = 0;
            while (to < free.size() && !free[to]) ++to;
        }
        if (to >= free.size()) continue;
        free[to] = false;
        x_.layer_renamed[to] = true;
        x_.layer_plan.push_back({static_cast<int>(to), name});
        if (x_.layer_table_off[n]) x_.layers_off.push_back(static_cast<int>(to));
    }
    // The table's layers that no layer of the drawing can take (past the 24th, or on a Merge
    // past the free ones): what they hold goes to layer 0, and the read says so.
    x_.unplaced.clear();
    for (const std::string& name : x_.layer_table) {
        if (name.empty() || find_kept_layer(name) >= 0) continue;
        bool planned = false;
        for (const auto& p : x_.layer_plan) planned = planned || iequals(p.second, name);
        if (!planned) x_.unplaced.insert(to_upper(name));
    }
}

// The layers a name of the file may take: those still called by their default name that
// (on Merge) no object is on.
void initial_free_layers(DXF& x, const Drawing& d) {
    x.layer_renamed.fill(false);
    for (int i = 0; i < kLayerCount; ++i)
        x.layer_free[static_cast<std::size_t>(i)] = d.state.global.layers[static_cast<std::size_t>(i)].name == "Layer" + std::to_string(i);
    for (const object* o = d.first_object; o; o = o->next()) {
        const int l = o->data()->layer();
        if (l >= 0 && l < kLayerCount) x.layer_free[static_cast<std::size_t>(l)] = false;
    }
}

void EntityReader::build(std::string_view n) {
    switch (entity_kind(n)) {
        case EntityKind::kLine: dxf_read_line_entity(); break;
        case EntityKind::kPoint: dxf_read_point(); break;
        case EntityKind::kCircle: dxf_read_circle(); break;
        case EntityKind::kArc: dxf_read_arc(); break;
        case EntityKind::kText: dxf_read_text(); break;
        case EntityKind::kInsert: dxf_read_insert(); break;
        case EntityKind::kVertex: dxf_read_vertex(); break;
        case EntityKind::kPolyline: pending_ = dxf_read_polyline(); break;
        // A block inside a block is not valid DXF; reading it would recurse without bound.
        case EntityKind::kBlock:
            if (!x_.in_block) pending_ = dxf_read_block();
            break;
        case EntityKind::kSection:
        case EntityKind::kEndblk:
        case EntityKind::kSeqend: break;
        case EntityKind::kEndsec:
        case EntityKind::kOther:
            if (!x_.rereading && !n.empty()) pass_over(n);
            break;
    }
}

// A file may name millions of kinds: the first few are named, the rest only counted.
void EntityReader::pass_over(std::string_view kind) {
    constexpr std::size_t kKindsNamed = 32;
    std::string k = to_upper(kind);
    if (auto it = x_.passed_over.find(k); it != x_.passed_over.end()) ++it->second;
    else if (x_.passed_over.size() < kKindsNamed) x_.passed_over.emplace(std::move(k), 1);
    else ++x_.passed_over_others;
}

// Groups up to the end of the section (or of the block): each entity is built when the
// group 0 after it arrives. 1 at the end, else the failed read's result.
int EntityReader::read_entities() {
    clear_flags(x_);
    for (;;) {
        const int g = group();
        if (g != 1) return g;
        if (x_.code != 0) continue;
        const std::string name = x_.prev_name0;
        pending_ = 1;
        build(name);
        clear_flags(x_);
        if (pending_ != 1) return pending_;
        if (iequals(x_.name0, "ENDSEC")) return 1;
    }
}

int EntityReader::section_loop() {
    for (;;) {
        int g = skip_to("SECTION");
        if (g == -1) return -1;
        if (g == 0) {
            print_prompt(r_, "Can't read line %ld", x_.line);
            return 0;
        }
        // The section name, or an empty section.
        std::string kind;
        for (;;) {
            g = group();
            if (g != 1) break;
            if (x_.code == 0 && iequals(x_.value, "ENDSEC")) break;
            if (x_.code == 2 && (iequals(x_.raw_name2, "HEADER") || iequals(x_.raw_name2, "TABLES") ||
                                 iequals(x_.raw_name2, "BLOCKS") || iequals(x_.raw_name2, "ENTITIES"))) {
                kind = to_upper(x_.raw_name2);
                break;
            }
        }
        if (g == -1) return -1;
        if (g == 0) {
            print_prompt(r_, "Can't read line %ld", x_.line);
            return 0;
        }
        if (kind.empty()) continue;  // ENDSEC already read
        if (kind == "BLOCKS" || kind == "ENTITIES") {
            g = read_entities();
        } else if (kind == "HEADER") {
            g = read_header();
        } else if (kind == "TABLES") {
            g = read_tables();
        } else {
            g = skip_to("ENDSEC");
        }
        if (g == -1) return -1;
        if (g == 0) {
            print_prompt(r_, "Can't read line %ld", x_.line);
            return 0;
        }
    }
}

void EntityReader::dxf_read_line_entity() {
    if (!x_.s10.present || !x_.s11.present || !x_.s20.present || !x_.s21.present) return;
    object* o = new_object(kClassOutline);
    take_layer(o);
    if (x_.has_colour) o->data()->set_colour(dxf_colour(x_.colour));
    add_point(o, x_.s10.value, x_.s20.value, kPointVertex);
    add_point(o, x_.s11.value, x_.s21.value, kPointOpen);
}

void EntityReader::dxf_read_point() {
    if (!x_.s10.present || !x_.s20.present) return;
    object* o = new_object(kClassOutline);
    take_layer(o);
    add_point(o, x_.s10.value, x_.s20.value, kPointVertex);
}

void EntityReader::dxf_read_circle() {
    if (!x_.s10.present || !x_.s20.present || !x_.s40.present) return;
    bool mirrored;
    if (!into_plane("CIRCLE", mirrored)) return;
    const double x = x_.s10.value, y = x_.s20.value, r = x_.s40.value;
    object* o = new_object(kClassOutline);
    take_layer(o);
    const double pts[8][2] = {{x - r, y}, {x - r, y + r}, {x, y + r}, {x + r, y + r},
                              {x + r, y}, {x + r, y - r}, {x, y - r}, {x - r, y - r}};
    for (int i = 0; i < 8; ++i) add_point(o, pts[i][0], pts[i][1], i % 2 == 0 ? kPointArcStart : kPointCorner);
}

bool EntityReader::dxf_add_arc_span(double a, double b, double cx, double cy, double rad, object* obj) {
    const double x0 = cx + rad * std::cos(a), y0 = cy + rad * std::sin(a);
    const double x2 = cx + rad * std::cos(b), y2 = cy + rad * std::sin(b);
    XY k;
    if (!span_corner(a, b, cx, cy, rad, k)) return false;
    point* last = obj->last_point();
    if (last && same_xy(last->x(), last->y(), x0, y0)) last->data->set_kind(kPointArcStart);
    else add_point(obj, x0, y0, kPointArcStart);
    add_point(obj, k.x, k.y, kPointCorner);
    add_point(obj, x2, y2, kPointOpen);
    return true;
}

void EntityReader::dxf_read_arc() {
    if (!x_.s10.present || !x_.s20.present || !x_.s40.present || !x_.s50.present || !x_.s51.present) return;
    bool mirrored;
    if (!into_plane("ARC", mirrored)) return;
    // Mirrored, the arc still runs counterclockwise: from the image of its end to that of its start.
    const double s = mirrored ? kPi - x_.s51.value : x_.s50.value, e = mirrored ? kPi - x_.s50.value : x_.s51.value;
    const double sweep = reduce_sweep(e > s ? e - s : e + kTwoPi - s);
    if (!(sweep > 0.0)) {
        invalid_arc();
        return;
    }
    object* o = new_object(kClassOutline);
    take_layer(o);
    if (x_.has_colour) o->data()->set_colour(dxf_colour(x_.colour));
    const int n = arc_span_count(sweep);
    for (int i = 0; i < n; ++i) {
        if (!dxf_add_arc_span(s + i * sweep / n, s + (i + 1) * sweep / n, x_.s10.value, x_.s20.value, x_.s40.value, o)) {
            invalid_arc();
            destroy_object(d_, o);
            return;
        }
    }
}

void EntityReader::dxf_read_text() {
    if (!x_.s10.present || !x_.s20.present || !x_.has_text1) return;
    bool mirrored;
    if (!into_plane("TEXT", mirrored)) return;
    // A text seen from behind is read from the front: its baseline mirrored, its letters upright.
    const double rotation = (x_.s50.present ? x_.s50.value : 0.0) * (mirrored ? -1.0 : 1.0);
    const double height = x_.s40.present ? x_.s40.value : 1.0;
    object* o = new_object(kClassText);
    take_layer(o);
    generic_object* g = o->data();
    if (!add_point(o, x_.s10.value, x_.s20.value, kPointVertex)) {
        destroy_object(d_, o);
        return;
    }
    g->set_text(x_.text1);
    g->set_height(height);
    g->set_size2(height);
    g->set_angle(rotation);
    g->set_font(d_.current_font);
}

void EntityReader::dxf_read_insert() {
    if (!x_.s10.present || !x_.s20.present || !x_.has_name2) return;
    bool mirrored;
    if (!into_plane("INSERT", mirrored)) return;
    if (x_.in_block && !x_.rereading && !x_.blocks.empty()) x_.blocks.back().inserts.push_back(to_upper(x_.name2));
    // Mirrored in x, the rotation turns the other way and the x scale changes sign.
    const double rotation = (x_.s50.present ? x_.s50.value : 0.0) * (mirrored ? -1.0 : 1.0);
    // 43 (the z scale) is no scale of the drawing's.
    const double scale_x = (x_.s41.present ? x_.s41.value : 1.0) * (mirrored ? -1.0 : 1.0);
    const double scale_y = x_.s42.present ? x_.s42.value : 1.0;
    block* def = find_def(x_.name2);
    if (!def) {
        // A placeholder until the block is read, which then fills it.
        def = placeholder(x_.name2, x_.base_x, x_.base_y);
        if (!def) return;
    }
    // DXF scales the block, then rotates it; the drawing's insertion rotates, then scales in
    // the drawing's axes. Unequal scales with a rotation take a symbol of the scaled block;
    // inside a block too, as that block may be inserted rotated.
    double sx = scale_x, sy = scale_y;
    // (A block inserting itself is refused as it is defined.)
    if (!same_magnitude(sx, sy) && (x_.in_block || std::fabs(std::sin(rotation)) > kTurnTolerance) &&
        !(x_.in_block && iequals(x_.name2, x_.block_name))) {
        def = scaled_symbol(def, sx, sy);
        sx = sy = 1.0;
    }
    // A grid of copies (70 columns, 71 rows, 44 and 45 their spacing) along the insert's
    // own rotated axes: one insertion per copy.
    // Copies of no spacing would stand on one another: one stands for them all.
    const double column_step = x_.s44.present ? x_.s44.value : 0.0, row_step = x_.s45.present ? x_.s45.value : 0.0;
    const int columns = x_.s7x[0].present && column_step != 0.0 ? std::max(1, x_.s7x[0].value) : 1;
    const int rows = x_.s7x[1].present && row_step != 0.0 ? std::max(1, x_.s7x[1].value) : 1;
    const double file_rotation = x_.s50.present ? x_.s50.value : 0.0;
    const double c = std::cos(file_rotation), s = std::sin(file_rotation);
    long long made = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if ((++made & 4095) == 0) check_stop(x_.pos, x_.data.size());
            const double ox = column * column_step * c - row * row_step * s;
            const double oy = column * column_step * s + row * row_step * c;
            object* o = new_object(kClassOutline);
            take_layer(o);
            auto rec = std::make_unique<instance_data>();
            // The record's second scale multiplies the members' x offsets, its first their y.
            rec->scale_x = sy;
            rec->scale_y = sx;
            rec->rotation = rotation;
            rec->definition = def;
            o->data()->set_kind(kKindInsert);
            o->data()->set_insertion(std::move(rec));
            add_point(o, x_.s10.value + (mirrored ? -ox : ox), x_.s20.value + oy, kPointInsert);
        }
    }
}

void EntityReader::add_bulge_segment(object* obj, double x, double y, double bulge) {
    point* last = obj->last_point();
    const double px = last->x(), py = last->y();
    const double h = 2.0 * std::atan(bulge);
    const double c = distance_xy(px, py, x, y);
    const double sh = std::sin(h);
    // Coincident vertices have no arc between them.
    if (c == 0.0 || sh == 0.0) {
        last->data->set_kind(kPointVertex);
        add_point(obj, x, y, kPointOpen);
        return;
    }
    const double rad = std::fabs(c / (2.0 * sh));
    double ax, ay, bx, by;
    if (circle_intersection(px, py, rad, x, y, rad, ax, ay, bx, by) < 2) {
        r_.show_prompt("Warning:  illegal arc--continuing");
        return;
    }
    // The first centre lies left of the chord. A counterclockwise arc of less than half a
    // turn has its centre there, one of more than half a turn on the other side.
    const bool left = (h > 0.0) == (std::fabs(h) <= kPi / 2.0);
    const double cx = left ? ax : bx, cy = left ? ay : by;
    const double s = std::atan2(py - cy, px - cx);
    const int n = arc_span_count(2.0 * h);
    for (int i = 0; i < n; ++i) {
        if (i > 0) print_prompt(r_, "LoadEntityVertex %f %f %d %ld", x, y, i, x_.line);
        const double a = s + 2.0 * i * h / n, b = s + 2.0 * (i + 1) * h / n;
        const double x2 = cx + rad * std::cos(b), y2 = cy + rad * std::sin(b);
        XY k;
        if (!span_corner(a, b, cx, cy, rad, k)) {
            invalid_arc();
            return;
        }
        obj->last_point()->data->set_kind(kPointArcStart);
        add_point(obj, k.x, k.y, kPointCorner);
        // The last span ends on the vertex itself, not on its rounded image.
        if (i == n - 1) add_point(obj, x, y, kPointOpen);
        else add_point(obj, x2, y2, kPointOpen);
    }
}

void EntityReader::dxf_read_vertex() {
    object* o = d_.last_object;
    if (!x_.s10.present || !x_.s20.present || !o || o != polyline_) return;
    const double x = x_.polyline_mirrored ? -x_.s10.value : x_.s10.value, y = x_.s20.value;
    if (!o->first_point()) {
        if (!add_point(o, x, y, kPointOpen)) {
            destroy_object(d_, o);
            polyline_ = nullptr;
            return;
        }
    } else if (near_equal(x_.bulge, 0.0)) {
        o->last_point()->data->set_kind(kPointVertex);
        add_point(o, x, y, kPointOpen);
    } else {
        add_bulge_segment(o, x, y, x_.bulge);
    }
    // Mirrored, an arc turns the other way.
    x_.bulge = (x_.s42.present ? x_.s42.value : 0.0) * (x_.polyline_mirrored ? -1.0 : 1.0);
}

int EntityReader::dxf_read_polyline() {
    const int flags = x_.s7x[0].present ? x_.s7x[0].value : 0;
    const bool closed = (flags & 1) != 0;
    // A 3-D polyline or mesh is in the drawing's coordinates; a 2-D one in its own.
    const int sense = (flags & (8 | 16 | 64)) ? 1 : plane_sense();
    if (sense == 0) {
        if (!x_.rereading) pass_over("POLYLINE");
        polyline_ = nullptr;
        return 1;
    }
    x_.polyline_mirrored = sense < 0;
    object* o = new_object(kClassOutline);
    take_layer(o);
    polyline_ = o;
    x_.bulge = 0.0;
    clear_flags(x_);
    if (iequals(x_.name0, "VERTEX")) {
        for (;;) {
            const int g = group();
            if (g != 1) return g;
            if (x_.code != 0) continue;
            if (iequals(x_.prev_name0, "VERTEX")) dxf_read_vertex();
            clear_flags(x_);
            if (!iequals(x_.name0, "VERTEX")) break;
        }
    }
    if (d_.last_object != o) return 1;
    if (!o->first_point()) {
        polyline_ = nullptr;
        destroy_object(d_, o);
        return 1;
    }
    point* first = o->first_point();
    if (closed && first->next) {
        point* last = o->last_point();
        if (!same_xy(last->x(), last->y(), first->x(), first->y())) {
            if (near_equal(x_.bulge, 0.0)) last->data->set_kind(kPointVertex);
            else add_bulge_segment(o, first->x(), first->y(), x_.bulge);
        }
        last = o->last_point();
        if (last != first && same_xy(last->x(), last->y(), first->x(), first->y())) delete_point(o, last);
        if (o->last_point()->kind() == kPointOpen) o->last_point()->data->set_kind(kPointVertex);
    }
    return 1;
}

// What reading the text would make, without making it: the objects and points of the
// entities, and of every definition with the insertions it holds flattened into it (as
// make_symbol_def flattens them), counted for the definitions as they stand once every
// name is resolved.
struct DxfCount {
    double objects = 0.0;
    double points = 0.0;
    void add(const DxfCount& o) {
        objects += o.objects;
        points += o.points;
    }
};

DxfCount symbol_def_count(const block* def) {
    DxfCount c;
    for (const object* o = def->first_object; o; o = o->next()) {
        c.objects += 1.0;
        for (const point* p = o->first_point(); p; p = p->next) c.points += 1.0;
    }
    return c;
}

int EntityReader::dxf_read_block() {
    if (!x_.s10.present || !x_.s20.present || !x_.has_name2) return skip_to("ENDBLK");
    const bool layout = is_layout_block(x_.raw_name2);
    if (!layout && x_.declined.count(to_upper(x_.name2))) return skip_to("ENDBLK");
    x_.base_x = x_.s10.value;
    x_.base_y = x_.s20.value;
    x_.block_name = x_.name2;
    if (!x_.rereading) {
        DxfBlockRead b;
        b.name = to_upper(x_.name2);
        b.pos = x_.pos;
        b.line = x_.line;
        b.name0 = x_.name0;
        b.prev_name0 = x_.prev_name0;
        b.name2 = x_.name2;
        b.raw_name2 = x_.raw_name2;
        b.base_x = x_.base_x;
        b.base_y = x_.base_y;
        const std::size_t bytes = sizeof b + b.name.size() + b.name0.size() + b.name2.size() + b.raw_name2.size();
        memory_budget().charge(bytes);
        x_.charged += bytes;
        x_.blocks.push_back(std::move(b));
    }
    object* before = d_.last_object;
    clear_flags(x_);
    int g = 1;
    x_.in_block = true;
    if (!iequals(x_.name0, "ENDBLK")) {
        for (;;) {
            g = group();
            if (g != 1) break;
            if (x_.code == 0) {
                const std::string name = x_.prev_name0;
                pending_ = 1;
                if (!layout) build(name);
                clear_flags(x_);
                if (pending_ != 1) {
                    g = pending_;
                    break;
                }
                if (iequals(x_.name0, "ENDBLK")) break;
            } else if (iequals(x_.value, "ENDBLK")) {
                break;
            }
        }
    }
    x_.in_block = false;
    pending_ = 1;
    std::vector<object*> members;
    for (object* o = before ? before->next() : d_.first_object; o; o = o->next()) members.push_back(o);
    if (g == 1 && !layout) {
        if (!x_.rereading) x_.blocks.back().defined = true;
        // A definition the drawing had keeps its objects aside until the read has succeeded.
        if (block* old = find_def(x_.block_name); old && x_.earlier.erase(old)) {
            x_.kept.push_back({old, old->first_object, old->last_object});
            old->first_object = old->last_object = nullptr;
        }
        // The objects of an earlier block of this name wait aside: a block read again may
        // insert that one.
        const std::size_t index = x_.rereading ? x_.rereading_index : x_.blocks.size() - 1;
        const std::string upper = to_upper(x_.block_name);
        if (auto h = x_.holder.find(upper); h != x_.holder.end() && h->second != index) {
            if (block* def = find_def(x_.block_name)) {
                auto aside = std::make_unique<block>();
                std::swap(aside->first_object, def->first_object);
                std::swap(aside->last_object, def->last_object);
                x_.parked[h->second] = std::move(aside);
            }
        }
        x_.parked.erase(index);
        x_.holder[upper] = index;
        if (const block* def = define(members, x_.block_name, x_.base_x, x_.base_y)) {
            const DxfCount c = symbol_def_count(def);
            x_.defined += c.objects + c.points;
            // A symbol of this block scaled is filled again from what it holds now.
            if (auto it = x_.scaled_by_source.find(def); it != x_.scaled_by_source.end())
                for (std::size_t i : it->second)
                    if (x_.scaled[i].state == 2) x_.scaled[i].state = 0;
        }
        if (x_.defined > x_.most_defined) throw TooManyObjects{};
    }
    for (object* o : members) destroy_object(d_, o);
    polyline_ = nullptr;
    return g;
}

void EntityReader::reread_block(const DxfBlockRead& b) {
    x_.pos = b.pos;
    x_.carry.clear();
    x_.has_carry = false;
    x_.line = b.line;
    x_.name0 = b.name0;
    x_.prev_name0 = b.prev_name0;
    clear_flags(x_);
    x_.s10.set(b.base_x);
    x_.s20.set(b.base_y);
    x_.name2 = b.name2;
    x_.raw_name2 = b.raw_name2;
    x_.has_name2 = true;
    dxf_read_block();
}

}  // namespace

int dxf_read_group(DXF& x, Drawing& d) { return read_group(x, d.reporter); }

namespace {

int read_group(DXF& x, Reporter& r) {
    std::string code_hold, value_hold;
    std::string_view code_line;
    bool had_end = false;
    if (!next_line(x, code_line, code_hold, had_end)) {
        r.show_prompt("Error - Group code not read");
        return 0;
    }
    if (std::size_t comma = code_line.find(','); comma != std::string_view::npos) {
        x.carry.assign(code_line.substr(comma + 1));
        x.has_carry = true;
        code_line = code_line.substr(0, comma);
    }
    bool code_read = true;
    x.code = static_cast<int>(code_number(code_line, &code_read));
    std::string_view line;
    // (A last "EOF" without its line end still ends the file: the file is whole.)
    if (!next_line(x, line, value_hold, had_end)) {
        r.show_prompt("Error - input string not read");
        return 0;
    }
    x.line += 2;
    if ((x.line & 4095) == 0) check_stop(x.pos, x.data.size());
    // A code or a number that does not read ends the read there, as a file cut short does:
    // what follows would be read out of step or without its value.
    auto not_a_number = [&](const char* what, std::string_view text) {
        print_prompt(r, "Error - %s not read: \"%s\"", what, keep_chars(trimmed_value(text), 40).c_str());
        return 0;
    };
    if (!code_read) {
        --x.line;  // the code line is the one that did not read
        return not_a_number("group code", code_line);
    }
    x.value.assign(trimmed_value(line, &x.value_cut, value_bound(x.code)));
    const std::string_view v = x.value;
    const int c = x.code;
    // Only the end group ends the file: a text or a layer may well begin with "EOF".
    if (c == 0 && iequals(v, "EOF")) return -1;
    auto number = [&](DxfSlot& s, double factor) {
        double n;
        if (!scan_double(v, n)) return not_a_number("number", v);
        s.set(n * factor);
        return 1;
    };
    constexpr double kDeg = kPi / 180.0;
    if (c == 0) {
        x.prev_name0 = std::move(x.name0);
        x.name0 = v;
    } else if (c == 1) {
        x.text1 = dxf_decode_text(v, x.encoding, x.value_cut);
        x.has_text1 = true;
    } else if (c == 2) {
        x.raw_name2 = dxf_decode_text(v, x.encoding, x.value_cut);
        x.name2 = kept_block_name(x, x.raw_name2);
        x.has_name2 = true;
    } else if (c == 6) {
        x.line_type = v;
    } else if (c == 7) {
        x.text_style = v;
    } else if (c == 8) {
        x.layer = dxf_decode_text(v, x.encoding, x.value_cut);
        x.has_layer = true;
    } else if (c == 10) {
        return number(x.s10, 1.0);
    } else if (c >= 11 && c <= 18) {
        return number(x.s11, 1.0);
    } else if (c == 20) {
        return number(x.s20, 1.0);
    } else if (c >= 21 && c <= 28) {
        return number(x.s21, 1.0);
    } else if (c == 30) {
        return number(x.s30, 1.0);
    } else if (c >= 31 && c <= 37) {
        return number(x.s31, 1.0);
    } else if (c == 40) {
        return number(x.s40, 1.0);
    } else if (c == 41) {
        return number(x.s41, 1.0);
    } else if (c == 42) {
        return number(x.s42, 1.0);
    } else if (c == 44) {
        return number(x.s44, 1.0);
    } else if (c == 45) {
        return number(x.s45, 1.0);
    } else if (c == 43 || (c >= 46 && c <= 48)) {
        DxfSlot unused;  // no entity the reader builds takes these
        return number(unused, 1.0);
    } else if (c == 49) {
        return number(x.s49, 1.0);
    } else if (c == 50) {
        return number(x.s50, kDeg);
    } else if (c >= 51 && c <= 58) {
        return number(x.s51, kDeg);
    } else if (c == 62) {
        if (!scan_int(v, x.colour)) return not_a_number("number", v);
        x.has_colour = true;
    } else if (c == 210) {
        return number(x.s210, 1.0);
    } else if (c == 220) {
        return number(x.s220, 1.0);
    } else if (c == 230) {
        return number(x.s230, 1.0);
    } else if (c >= 70 && c <= 78) {
        DXF::IntSlot& f = x.s7x[static_cast<std::size_t>(c - 70)];
        if (!scan_int(v, f.value)) return not_a_number("number", v);
        f.present = true;
    }
    return 1;
}

}  // namespace

int dxf_read_file(DXF& x, Drawing& d, const std::filesystem::path& path) {
    int err = 0;
    std::optional<std::string> text = read_file(path, memory_budget().headroom(), &err);
    x.open = false;
    if (!text && err == EFBIG) throw std::bad_alloc();
    std::error_code ec;
    if (!text || !std::filesystem::is_regular_file(path, ec)) return 0;
    MemoryCharge held(text->size());
    x.owned = std::move(*text);
    return dxf_read_text(x, d, x.owned);
}

int dxf_read_text(DXF& x, Drawing& d, std::string_view text) {
    x.defs.clear();
    for (block* b = d.first_symbol; b; b = b->next) x.defs.emplace(to_upper(b->get_name()), b);
    x.passed_over.clear();
    x.passed_over_others = 0;
    x.layer_table.clear();
    x.layer_table_off.clear();
    x.layer_plan.clear();
    x.layers_off.clear();
    x.unplaced.clear();
    x.on_layer_0 = 0;
    x.merging = d.first_object != nullptr;
    initial_free_layers(x, d);
    x.data = without_bom(text);
    x.eol = line_end_of(x.data);
    x.encoding = header_encoding(x.data);
    note_plain_names(x, x.data);
    x.pos = 0;
    x.open = true;
    x.carry.clear();
    x.has_carry = false;
    x.line = 0;
    EntityReader reader(x, d);
    return reader.section_loop();
}

DXF::~DXF() { memory_budget().release(charged); }

void dxf_close(DXF& x) {
    x.data = {};
    x.owned.clear();
    x.owned.shrink_to_fit();
    x.pos = 0;
    x.open = false;
}

namespace {


// What the count keeps grows with the file: it counts against the budget as the read does.
struct CountedBlock {
    std::string name;  // upper-cased
    DxfCount own;
    BudgetVector<std::string> inserts;  // names, upper-cased
};

// One group for the count, read in place: the code, and the value trimmed as a group's
// value is. 1 a group, 0 the end (or a broken pair), -1 the end group, 2 a code line with a
// comma (the count then reads group by group as the reader does).
int quick_group(DXF& x, std::string_view& v) {
    const std::string_view t = x.data;
    if (x.pos >= t.size()) return 0;
    std::size_t at = x.pos;
    bool had_end = false;
    const std::string_view code_line = line_at(t, at, had_end, x.eol);
    if (!had_end) return 0;
    if (code_line.find(',') != std::string_view::npos) return 2;
    x.pos = at;
    x.code = static_cast<int>(code_number(code_line));
    if (x.pos >= t.size()) return 0;
    v = line_at(t, x.pos, had_end, x.eol);
    x.line += 2;
    if ((x.line & 4095) == 0) check_stop(x.pos, t.size());
    v = trimmed_value(v, nullptr, value_bound(x.code));
    if (x.code == 0 && iequals(v, "EOF")) return -1;
    return 1;
}

bool dxf_count_pass(const std::string& text, const Drawing& d, bool quick, const std::unordered_set<std::string>& declined,
                    std::vector<std::string>* names, DxfCount& result);

void note_plain_names(DXF& x, std::string_view text) {
    x.plain_names.clear();
    x.kept_names.clear();
    x.kept_taken.clear();
    x.next_suffix.clear();
    // In place where it can; a code line holding a comma is read group by group.
    for (bool quick : {true, false}) {
        auto t = std::make_unique<DXF>();
        t->data = text;
        t->eol = x.eol;
        t->encoding = x.encoding;
        SilentReporter quiet;
        bool again = false;
        for (;;) {
            std::string_view v;
            const int g = quick ? quick_group(*t, v) : read_group(*t, quiet);
            if (g == 2) {
                again = true;
                break;
            }
            if (g != 1) break;
            if (t->code != 2) continue;
            const std::string name = quick ? dxf_decode_text(v, x.encoding) : t->raw_name2;
            std::string n = clean_name(name);
            if (n == name && begins_with_letter(n)) x.plain_names.insert(to_upper(n));
        }
        if (!again) return;
        x.plain_names.clear();
    }
}


// With `names`, also the names of the file's blocks (not layouts), in the file's order.
DxfCount dxf_count(const std::string& text, const Drawing& d, const std::unordered_set<std::string>& declined,
                   std::vector<std::string>* names) {
    // First in place, reading only the groups the count needs; a value that would not read
    // is passed over there, so that count is never below the reader's. A file with a code
    // line holding a comma is counted again group by group.
    for (bool quick : {true, false}) {
        DxfCount c;
        if (names) names->clear();
        if (dxf_count_pass(text, d, quick, declined, names, c)) return c;
    }
    return {};
}

double count_points(EntityKind e, bool bulge, double arc_points) {
    switch (e) {
        case EntityKind::kLine: return 2.0;
        case EntityKind::kPoint:
        case EntityKind::kText:
        case EntityKind::kInsert: return 1.0;
        case EntityKind::kCircle: return 8.0;
        case EntityKind::kArc: return arc_points;
        case EntityKind::kVertex: return bulge ? arc_points : 1.0;
        default: return 0.0;
    }
}

bool count_makes(EntityKind e) {
    return e == EntityKind::kLine || e == EntityKind::kPoint || e == EntityKind::kText || e == EntityKind::kCircle ||
           e == EntityKind::kArc || e == EntityKind::kPolyline || e == EntityKind::kInsert;
}

bool dxf_count_pass(const std::string& text, const Drawing& d, bool quick, const std::unordered_set<std::string>& declined,
                    std::vector<std::string>* names, DxfCount& result) {
    auto x = std::make_unique<DXF>();
    x->data = without_bom(text);
    x->eol = line_end_of(x->data);
    x->encoding = header_encoding(x->data);
    note_plain_names(*x, x->data);
    SilentReporter quiet;
    BudgetVector<CountedBlock> blocks;
    BudgetMap<std::string, BudgetVector<std::size_t>> by_name;  // the blocks of each name, in the file's order
    DxfCount top;
    std::string entity, name2;
    enum class Section { kOther, kBlocks, kEntities } section = Section::kOther;
    bool raw_layout = false, bulge = false, in_block = false;
    CountedBlock* target = nullptr;
    // The most an arc or a bulge makes: spans of at most a turn's sixteenth.
    constexpr double kArcPoints = 2.0 * (kTwoPi / kShortSpan) + 1.0;
    auto finish = [&] {
        const EntityKind e = entity_kind(entity);
        if (e == EntityKind::kSection) {
            const std::string name = to_upper(x->raw_name2);
            section = name == "BLOCKS" ? Section::kBlocks : name == "ENTITIES" ? Section::kEntities : Section::kOther;
        } else if (e == EntityKind::kEndsec) {
            section = Section::kOther;
            in_block = false;
        } else if (section == Section::kBlocks && e == EntityKind::kBlock && !in_block) {
            in_block = true;
            if (!raw_layout && names) names->push_back(name2);
            if (!raw_layout && declined.count(to_upper(name2))) {
                // Not read: its inserts take the drawing's definition.
                target = nullptr;
                entity.clear();
                name2.clear();
                raw_layout = bulge = false;
                return;
            }
            blocks.emplace_back();
            blocks.back().name = to_upper(name2);
            by_name[blocks.back().name].push_back(blocks.size() - 1);
            target = raw_layout ? nullptr : &blocks.back();
        } else if (e == EntityKind::kEndblk) {
            in_block = false;
        } else if ((section == Section::kEntities && !in_block) || (section == Section::kBlocks && in_block && target)) {
            DxfCount& c = in_block ? target->own : top;
            if (e == EntityKind::kInsert && in_block) {
                target->inserts.push_back(to_upper(name2));
            } else {
                c.points += count_points(e, bulge, kArcPoints);
                if (count_makes(e)) c.objects += 1.0;
            }
        }
        entity.clear();
        name2.clear();
        raw_layout = bulge = false;
    };
    for (;;) {
        if (quick) {
            std::string_view v;
            const int g = quick_group(*x, v);
            if (g == 2) return false;
            if (g != 1) break;
            if (x->code == 0) {
                finish();
                entity.assign(v);
            } else if (x->code == 2) {
                x->raw_name2 = dxf_decode_text(v, x->encoding);
                name2 = kept_block_name(*x, x->raw_name2);
                raw_layout = is_layout_block(x->raw_name2);
            } else if (x->code == 42) {
                double n = 0.0;
                if (scan_double(v, n) && n != 0.0) bulge = true;
            }
            continue;
        }
        const int g = read_group(*x, quiet);
        if (g != 1) break;
        if (x->code == 0) {
            finish();
            entity = x->value;
        } else if (x->code == 2) {
            name2 = x->name2;
            raw_layout = is_layout_block(x->raw_name2);
        } else if (x->code == 42 && x->s42.value != 0.0) {
            bulge = true;
        }
    }
    finish();
    // The block an insert of block i names, as the reader resolves it: the last of that name
    // before it, else the file's last of that name; none when the file defines no such name.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    auto named = [&](std::size_t i, const std::string& name) {
        auto it = by_name.find(name);
        if (it == by_name.end()) return kNone;
        const BudgetVector<std::size_t>& v = it->second;
        auto at = std::lower_bound(v.begin(), v.end(), i);
        return at == v.begin() ? v.back() : *(at - 1);
    };
    auto outside = [&](const std::string& name) {
        const block* def = find_symbol_def(d, name);
        return def ? symbol_def_count(def) : DxfCount{1.0, 1.0};  // else the placeholder
    };
    // As first read, in the file's order: an insert takes what its name holds then, the
    // placeholder for a block further on. A block's own name is refused.
    BudgetVector<DxfCount> first(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        DxfCount c = blocks[i].own;
        for (const std::string& name : blocks[i].inserts) {
            if (name == blocks[i].name) continue;
            const std::size_t j = named(i, name);
            if (j != kNone && j < i) c.add(first[j]);
            else c.add(outside(name));
        }
        first[i] = c;
    }
    // Then as read again, each after the blocks it inserts, deepest first. A block met again
    // on its own path (blocks that insert each other) gives what it held as first read: the
    // reader reads it again only once the blocks below it are done, so the cycle is cut
    // there and nowhere else.
    BudgetVector<DxfCount> flat(blocks.size());
    BudgetVector<char> state(blocks.size(), 0);  // 0 new, 1 on the path, 2 done
    DxfCount total = top;
    std::vector<std::pair<std::size_t, std::size_t>> path;  // block, next insert
    for (std::size_t root = 0; root < blocks.size(); ++root) {
        if (state[root] == 0) {
            state[root] = 1;
            path.push_back({root, 0});
        }
        while (!path.empty()) {
            auto& [b, next] = path.back();
            if (next < blocks[b].inserts.size()) {
                const std::string& name = blocks[b].inserts[next++];
                const std::size_t j = name == blocks[b].name ? kNone : named(b, name);
                if (j != kNone && state[j] == 0) {
                    state[j] = 1;
                    path.push_back({j, 0});
                }
                continue;
            }
            DxfCount c = blocks[b].own;
            for (const std::string& name : blocks[b].inserts) {
                if (name == blocks[b].name) continue;
                const std::size_t j = named(b, name);
                if (j == kNone) c.add(outside(name));
                else c.add(state[j] == 2 ? flat[j] : first[j]);
            }
            flat[b] = c;
            state[b] = 2;
            path.pop_back();
        }
        // Both states of a block are held at some time.
        total.objects += std::max(first[root].objects, flat[root].objects);
        total.points += std::max(first[root].points, flat[root].points);
    }
    result = total;
    return true;
}

void report_passed_over(Reporter& r, const DXF& x) {
    if (x.passed_over.empty()) return;
    std::vector<std::pair<std::string, int>> kinds(x.passed_over.begin(), x.passed_over.end());
    std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // The kinds that fit on the line, and a count of the rest.
    long long rest = x.passed_over_others;
    for (const auto& k : kinds) rest += k.second;
    std::string line = "Not read:";
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string piece = strprintf("%s %d %s", i ? "," : "", kinds[i].second, kinds[i].first.c_str());
        const long long after = rest - kinds[i].second;
        const std::size_t room = after > 0 ? 16 : 0;  // for ", <count> more"
        if (i > 0 && line.size() + piece.size() + room > kPromptWidth) break;
        line += piece;
        rest = after;
    }
    if (rest > 0) line += strprintf(", %lld more", rest);
    print_prompt(r, "%s", line.c_str());
}

// The blocks that were read while a block they insert still held a placeholder, or an
// earlier state, read again so that each ends as the file defines it. An insert names the
// last block of that name before it in the file, else the file's last of that name (what
// reading the whole file again until nothing changes gives), and each block is read again
// once, after the blocks it inserts: the time is linear in the file and what it makes. A
// block met again on its own path (blocks that insert each other) keeps what the block
// below it held when it was read.
void reread_blocks(DXF& x, Drawing& d) {
    const std::vector<DxfBlockRead>& bl = x.blocks;
    const std::size_t n = bl.size();
    std::unordered_map<std::string, std::vector<std::size_t>> by_name;
    for (std::size_t i = 0; i < n; ++i)
        if (bl[i].defined) by_name[bl[i].name].push_back(i);
    std::vector<std::vector<std::size_t>> deps(n);
    std::vector<char> stale(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!bl[i].defined) continue;
        for (const std::string& name : bl[i].inserts) {
            // Its own name is refused as it is defined, whatever that holds.
            if (name == bl[i].name) continue;
            auto it = by_name.find(name);
            if (it == by_name.end()) continue;
            const std::vector<std::size_t>& v = it->second;
            auto at = std::lower_bound(v.begin(), v.end(), i);
            const std::size_t j = at == v.begin() ? v.back() : *(at - 1);
            deps[i].push_back(j);
            if (j > i || stale[j]) stale[i] = 1;
        }
    }
    EntityReader reader(x, d);
    x.rereading = true;
    auto reread = [&](std::size_t i) {
        x.rereading_index = i;
        reader.reread_block(bl[i]);
    };
    // The name's definition made to hold the objects of block j, from where they wait aside.
    auto hold = [&](std::size_t j) {
        auto h = x.holder.find(bl[j].name);
        if (h != x.holder.end() && h->second == j) return;
        auto p = x.parked.find(j);
        auto def = x.defs.find(bl[j].name);
        if (p == x.parked.end() || def == x.defs.end() || h == x.holder.end()) {
            reread(j);
            return;
        }
        std::unique_ptr<block> back = std::move(p->second);
        x.parked.erase(p);
        block* named = def->second;
        std::swap(back->first_object, named->first_object);
        std::swap(back->last_object, named->last_object);
        x.parked[h->second] = std::move(back);
        h->second = j;
    };
    std::vector<char> state(n, 0);  // 0 not yet, 1 on the path, 2 read again
    std::vector<std::pair<std::size_t, std::size_t>> path;  // block, next of its inserts
    for (std::size_t root = 0; root < n; ++root) {
        if (!stale[root] || state[root] != 0) continue;
        state[root] = 1;
        path.push_back({root, 0});
        while (!path.empty()) {
            const std::size_t b = path.back().first;
            if (path.back().second < deps[b].size()) {
                const std::size_t j = deps[b][path.back().second++];
                if (stale[j] && state[j] == 0) {
                    state[j] = 1;
                    path.push_back({j, 0});
                }
                continue;
            }
            // A name defined twice may hold the other block of that name now.
            for (std::size_t j : deps[b]) hold(j);
            reread(b);
            state[b] = 2;
            path.pop_back();
        }
    }
    // The file's last block of each name is what the name holds at the end.
    for (const auto& [name, v] : by_name) hold(v.back());
    x.parked.clear();
    x.rereading = false;
}

// The symbol of the block scaled by (sx, sy), one per block and scales, under a name that
// no block of the file and no symbol has; filled when it is first wanted.
std::size_t scaled_entry(DXF& x, Drawing& d, block* source, double sx, double sy) {
    const auto key = std::make_tuple(static_cast<const block*>(source), sx, sy);
    if (auto it = x.scaled_by_key.find(key); it != x.scaled_by_key.end()) return it->second;
    const std::string base = source->get_name();
    const std::string name = free_suffixed_name(base, x.next_suffix[to_upper(base)], [&](const std::string& w) {
        const std::string up = to_upper(w);
        return x.defs.count(up) || find_symbol_def(d, w) || x.plain_names.count(up) || x.kept_taken.count(up);
    });
    x.kept_taken.insert(to_upper(name));
    block* def = new_symbol_def(d);
    if (!def) throw ReadOutOfMemory{};
    def->set_name(name, d.reporter);
    x.defs.emplace(to_upper(name), def);
    const std::size_t i = x.scaled.size();
    x.scaled_by_key.emplace(key, i);
    x.scaled_index.emplace(def, i);
    x.scaled_by_source[source].push_back(i);
    x.scaled.push_back({def, source, sx, sy, 0});
    return i;
}

// Fills the symbol of a scaled block from its block as it holds now: the block's members
// scaled. A member insertion that the scaling leaves with unequal scales takes a symbol of
// its own block scaled, or, rotated as well, is flattened into its members. Without `only`,
// every symbol not yet filled, or whose block has changed since.
void fill_scaled(DXF& x, Drawing& d, std::size_t only) {
    // Flattening stops at this many members: past it the insertion stays as it is.
    constexpr std::size_t kMostFlattened = 1'000'000;
    std::size_t made = 0;
    std::function<void(std::size_t)> fill = [&](std::size_t i) {
        x.scaled[i].state = 1;
        block* source = x.scaled[i].source;
        if (auto s = x.scaled_index.find(source); s != x.scaled_index.end() && x.scaled[s->second].state == 0)
            fill(s->second);
        object* tmp = append_new_object(d, kClassOutline);
        if (!tmp) throw ReadOutOfMemory{};
        auto rec = std::make_unique<instance_data>();
        rec->scale_x = x.scaled[i].sy;
        rec->scale_y = x.scaled[i].sx;
        rec->definition = source;
        tmp->data()->set_kind(kKindInsert);
        tmp->data()->set_insertion(std::move(rec));
        add_point(tmp, 0.0, 0.0, kPointInsert);
        block* def = x.scaled[i].def;
        const std::string name = def->get_name();
        const bool ok = make_symbol_def(d, {tmp}, name, 0.0, 0.0, def) == 1;
        destroy_object(d, tmp);
        if (!ok) throw ReadOutOfMemory{};
        // Scaled symbols count toward what the read may make, as the blocks do.
        const DxfCount c = symbol_def_count(def);
        x.defined += c.objects + c.points;
        if (x.defined > x.most_defined) throw TooManyObjects{};
        // The members as the drawing draws them: each insertion's scales equal, or unturned.
        std::vector<object*> todo;
        for (object* o = def->first_object; o; o = o->next()) todo.push_back(o);
        def->first_object = def->last_object = nullptr;
        bool renamed = false;
        for (std::size_t k = 0; k < todo.size(); ++k) {
            object* o = todo[k];
            instance_data* r = o->kind() == kKindInsert ? o->data()->insertion() : nullptr;
            if (!r || !r->definition || same_magnitude(r->scale_x, r->scale_y)) {
                def->append(o);
                continue;
            }
            if (std::fabs(std::sin(r->rotation)) <= kTurnTolerance) {
                // Half a turn is both scales negated.
                const double turn = std::cos(r->rotation) < 0.0 ? -1.0 : 1.0;
                const std::size_t j = scaled_entry(x, d, r->definition, turn * r->scale_y, turn * r->scale_x);
                r->definition = x.scaled[j].def;
                r->scale_x = r->scale_y = 1.0;
                r->rotation = 0.0;
                if (x.scaled[j].state == 0) fill(j);
                def->append(o);
                continue;
            }
            if (made > kMostFlattened) {
                def->append(o);
                continue;
            }
            if (auto s = x.scaled_index.find(r->definition); s != x.scaled_index.end() && x.scaled[s->second].state == 0)
                fill(s->second);
            ++x.flattened;
            renamed = true;
            for (const object* m = insert_first_member(o); m; m = m->next()) {
                object* t = alloc_object(d, m->class_letter() == kClassText ? kClassText : kClassOutline);
                if (!t) throw ReadOutOfMemory{};
                if (instantiate_insert_member(o, t, m) != 1) {
                    destroy_object(d, t);
                    throw ReadOutOfMemory{};
                }
                todo.push_back(t);
                ++made;
            }
            destroy_object(d, o);
        }
        if (renamed) name_symbol_members(d, def, name);
        x.scaled[i].state = 2;
    };
    if (only != kNoEntry) {
        fill(only);
        return;
    }
    for (std::size_t i = 0; i < x.scaled.size(); ++i)
        if (x.scaled[i].state == 0) fill(i);
}

// What the drawing was before a read, put back unless the read succeeds.
class ReadUndo {
public:
    ReadUndo(Drawing& d, DXF& x) : d_(d), x_(x), before_(d.last_object), symbols_before_(d.last_symbol) {
        for (const block* b = d.first_symbol; b; b = b->next) x.earlier.insert(b);
    }
    ReadUndo(const ReadUndo&) = delete;
    ReadUndo& operator=(const ReadUndo&) = delete;
    ~ReadUndo() {
        if (!done_) {
            while (object* o = before_ ? before_->next() : d_.first_object) destroy_object(d_, o);
            while (block* b = symbols_before_ ? symbols_before_->next : d_.first_symbol) free_symbol_def(d_, b);
        }
        for (DxfKept& k : x_.kept) {
            // Failed, the definition gets its own objects back; done, the old ones go.
            if (done_) {
                std::swap(k.def->first_object, k.first);
                std::swap(k.def->last_object, k.last);
            }
            clear_symbol_def(k.def);
            k.def->first_object = k.first;
            k.def->last_object = k.last;
        }
        x_.kept.clear();
    }
    void done() { done_ = true; }
    bool made_anything() const {
        return (before_ ? before_->next() != nullptr : d_.first_object != nullptr) ||
               (symbols_before_ ? symbols_before_->next != nullptr : d_.first_symbol != nullptr);
    }

private:
    Drawing& d_;
    DXF& x_;
    object* before_;
    block* symbols_before_;
    bool done_ = false;
};

// The text read into the drawing, the objects and definitions that were in it before
// staying. False (the drawing as it was) when the file would make more than the bound.
bool read_dxf_whole(Drawing& d, const std::string& text, const std::string& file, double max_points,
                    bool* partial, DxfCut cut) {
    Reporter& r = d.reporter;
    // A block of a name the drawing has replaces that definition only when the user says
    // so, asked once per name before anything is read.
    std::vector<std::string> names;
    DxfCount c = dxf_count(text, d, {}, &names);
    std::unordered_set<std::string> asked, declined;
    for (const std::string& name : names) {
        const std::string upper = to_upper(name);
        if (!find_symbol_def(d, name) || !asked.insert(upper).second) continue;
        if (!r.ask_yes_no(strprintf("Redefine symbol %s?", name.c_str()))) {
            // Nobody answered a received file's question (the reason has been shown).
            if (r.question_unanswered()) return false;
            declined.insert(upper);
        }
    }
    if (!declined.empty()) c = dxf_count(text, d, declined, nullptr);
    if (c.points + c.objects > max_points) {
        refuse_prompt(r, "Error -- can't read file %s: too many objects", file.c_str());
        return false;
    }
    auto x = std::make_unique<DXF>();
    x->declined = std::move(declined);
    try {
        ReadUndo undo(d, *x);
        // Reading blocks again defines them once more: together that may take about what the
        // count gives (the count can misjudge a broken file).
        x->most_defined = 4.0 * max_points;
        const bool whole = dxf_read_text(*x, d, text) == -1;
        // The line that says where it broke off has been shown; what was read goes again.
        if (!whole && cut == DxfCut::take_back) {
            refuse_prompt(r, "Not merged: %s breaks off before its end", file.c_str());
            return false;
        }
        x->most_defined = std::min(x->most_defined, x->defined + 3.0 * std::max(c.points + c.objects, 10000.0));
        reread_blocks(*x, d);
        fill_scaled(*x, d, kNoEntry);
        // A block that inserts a symbol of the drawing keeps that symbol's own nested
        // insertions: what its insertion draws is counted through every level.
        if (!symbols_within_bound(d)) throw TooManyObjects{};
        dxf_close(*x);
        for (const auto& [index, name] : x->layer_plan) d.state.global.layers[static_cast<std::size_t>(index)].set_name(name);
        for (int index : x->layers_off) d.state.global.layers[static_cast<std::size_t>(index)].on = 0;
        report_passed_over(r, *x);
        if (x->flattened > 0)
            print_prompt(r, "%lld rotated insertions with unequal scales drawn as their members", x->flattened);
        if (x->on_layer_0 > 0)
            print_prompt(r, "%lld entities of layers past the 24th put on layer 0", x->on_layer_0);
        if (!undo.made_anything()) print_prompt(r, "Nothing read from %s", file.c_str());
        undo.done();
        // A file that broke off before its end group keeps what was read before the break,
        // but the read has failed: whoever asked must not take it for the whole file.
        if (!whole) {
            r.refuse("Warning: file only partially loaded.");
            if (partial) *partial = true;
            return false;
        }
    } catch (const TooManyObjects&) {
        refuse_prompt(r, "Error -- can't read file %s: too many objects", file.c_str());
        return false;
    }
    return true;
}

// Past the memory budget, or told to stop, the drawing goes back to what it was.
// (The read itself puts the drawing back; this says why, once.)
template <typename Read>
bool read_within_budget(Drawing& d, Read read) {
    try {
        return read();
    } catch (const ReadOutOfMemory&) {
        return false;
    } catch (const std::bad_alloc&) {
        out_of_memory(d.reporter);
        return false;
    }
}

}  // namespace

bool read_dxf_data(Drawing& d, const std::string& text, double max_points, bool* partial, DxfCut cut) {
    if (partial) *partial = false;
    return read_within_budget(d, [&] { return read_dxf_whole(d, text, "", max_points, partial, cut); });
}

bool read_dxf_drawing(Drawing& d, const std::filesystem::path& path, double max_points, bool* partial, DxfCut cut) {
    if (partial) *partial = false;
    return read_within_budget(d, [&] {
        int err = 0;
        std::optional<std::string> text = read_file(path, memory_budget().headroom(), &err);
        if (!text && err == EFBIG) throw std::bad_alloc();
        std::error_code ec;
        if (!text || !std::filesystem::is_regular_file(path, ec)) {
            refuse_prompt(d.reporter, "Error -- can't open file %s", path.string().c_str());
            return false;
        }
        MemoryCharge held(text->size());
        return read_dxf_whole(d, *text, path.string(), max_points, partial, cut);
    });
}

}  // namespace kes
