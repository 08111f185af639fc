#include "files/dxf_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/dxf_text.h"
#include "files/file_output.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/names.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/long_work.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "render/renderer.h"

namespace kes {

DXFOut::DXFOut(const DrawView& view, StrokeFontTable* fonts)
    : DxfViewHolder(view), MyFormGraphics(dxf_view, nullptr, fonts) {
    for (int i = 0; i < kLayerCount; ++i) layer_names_[i] = "Layer" + std::to_string(i);
}

void DXFOut::set_layer_names(const Drawing& d) {
    auto default_name = [](int i) { return "Layer" + std::to_string(i); };
    // Layer i's default name is its own: a reader whose layers keep their default names
    // puts what a file's "Layer<i>" holds on layer i.
    std::unordered_map<std::string, int> reserved;
    for (int i = 0; i < kLayerCount; ++i) reserved.emplace(dxf_name_key(default_name(i)), i);
    std::unordered_set<std::string> written;  // the keys of the names given so far
    for (int i = 0; i < kLayerCount; ++i) {
        // What DXF readers refuse in a name becomes "_"; no name, the default one.
        std::string n = d.state.global.layers[static_cast<size_t>(i)].name;
        constexpr std::string_view kRefused = "<>/\\\":;?*|=,`";
        for (char& c : n)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || kRefused.find(c) != std::string_view::npos) c = '_';
        // Readers trim the blanks around a name: the rules below hold for what they read.
        const std::size_t b = n.find_first_not_of(' ');
        n = b == std::string::npos ? std::string() : n.substr(b, n.find_last_not_of(' ') - b + 1);
        if (n.empty()) n = default_name(i);
        // Readers compare names ignoring case: each written name is one layer's only.
        auto taken = [&](const std::string& w) {
            const std::string key = dxf_name_key(w);
            auto r = reserved.find(key);
            return written.count(key) != 0 || (r != reserved.end() && r->second != i);
        };
        int next = 2;
        const std::string w = free_suffixed_name(n, next, taken, kLayerNameMax);
        written.insert(dxf_name_key(w));
        layer_names_[i] = w;
    }
}

std::string_view DXFOut::layer_name() const { return layer_name(current_layer_); }

std::string_view DXFOut::layer_name(int n) const { return layer_names_[n >= 0 && n < kLayerCount ? n : 0]; }

namespace {

// The code line: the number without blanks.
void code_line(std::string& out, int code) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, code);
    out.append(buf, r.ptr);
    out += "\r\n";
}

}  // namespace

void DXFOut::dxf_write_group_double(int code, double value) {
    spill();  // a refused piece shows at spill_rest
    code_line(out_, code);
    if (std::isfinite(value)) {
        // "%g": six significant digits, the shorter of fixed and exponent form.
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
        out_.append(buf, r.ptr);
    } else {
        out_ += format_general(value);
    }
    out_ += "\r\n";
}

void DXFOut::dxf_write_group_string(int code, std::string_view text) {
    spill();
    code_line(out_, code);
    // A line end inside a value would shift every later code and value out of step.
    const std::size_t at = out_.size();
    out_ += dxf_encode_text(text);
    std::replace_if(out_.begin() + static_cast<std::ptrdiff_t>(at), out_.end(),
                    [](char c) { return c == '\r' || c == '\n'; }, ' ');
    out_ += "\r\n";
}

namespace {

// A coordinate as the file holds it: two points that read back the same are one.
std::string as_written(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

bool same_when_written(const XY& a, const XY& b) {
    return as_written(a.x) == as_written(b.x) && as_written(a.y) == as_written(b.y);
}

}  // namespace

bool DXFOut::spill() {
    // Pieces of about a quarter megabyte: few writes, and the text stays in the cache.
    constexpr std::size_t kPiece = std::size_t{1} << 18;
    return !sink_ || out_.size() < kPiece || spill_rest();
}

bool DXFOut::spill_rest() {
    if (!sink_) return true;
    const bool ok = sink_(out_);
    out_.clear();
    return ok;
}

void DXFOut::polygon(std::span<const XY> points) {
    // No vertex repeats the one before it; the first comes again only to close.
    std::vector<XY> kept;
    for (const XY& p : points)
        if (kept.empty() || !same_when_written(kept.back(), p)) kept.push_back(p);
    while (kept.size() > 1 && same_when_written(kept.back(), kept.front())) kept.pop_back();
    if (kept.size() < 2) return;
    const std::string_view l = layer_name();
    dxf_write_group_string(0, "POLYLINE");
    dxf_write_group_string(8, l);
    dxf_write_group_double(66, 1);
    // Closed, for readers that do not look at the repeated first vertex.
    dxf_write_group_double(70, 1);
    dxf_write_group_double(10, 0);
    dxf_write_group_double(20, 0);
    dxf_write_group_double(30, 0);
    auto vertex = [&](const XY& p) {
        dxf_write_group_string(0, "VERTEX");
        dxf_write_group_string(8, l);
        dxf_write_group_double(10, p.x);
        dxf_write_group_double(20, p.y);
        dxf_write_group_double(30, 0);
    };
    for (const XY& p : kept) vertex(p);
    vertex(kept.front());
    dxf_write_group_string(0, "SEQEND");
}

void DXFOut::line(double x1, double y1, double x2, double y2) {
    if (same_when_written({x1, y1}, {x2, y2})) return;
    // The standard group order, which strict readers insist on.
    dxf_write_group_string(0, "LINE");
    dxf_write_group_string(8, layer_name());
    dxf_write_group_double(10, x1);
    dxf_write_group_double(20, y1);
    dxf_write_group_double(30, 0);
    dxf_write_group_double(11, x2);
    dxf_write_group_double(21, y2);
    dxf_write_group_double(31, 0);
}

void DXFOut::text(double x, double y, double angle, double height, double, int, int, std::string_view text) {
    dxf_write_group_string(0, "TEXT");
    dxf_write_group_string(1, text);
    dxf_write_group_string(8, layer_name());
    dxf_write_group_double(10, x);
    dxf_write_group_double(20, y);
    dxf_write_group_double(30, 0);
    dxf_write_group_double(40, height);
    dxf_write_group_double(50, angle * 180.0 / kPi);
}

void DXFOut::vertex_dot(const point* p) {
    if (p) point_mark(p->x(), p->y(), 0.1);
}

void DXFOut::point_mark(double x, double y, double size) {
    dxf_write_group_string(0, "POINT");
    dxf_write_group_string(8, layer_name());
    dxf_write_group_double(10, x);
    dxf_write_group_double(20, y);
    dxf_write_group_double(30, size);
}

void dxf_write_header(DXFOut& dev) {
    dev.dxf_write_group_string(0, "SECTION");
    dev.dxf_write_group_string(2, "HEADER");
    // The version first: some readers take the code page only from a file that has one.
    dev.dxf_write_group_string(9, "$ACADVER");
    dev.dxf_write_group_string(1, "AC1009");
    dev.dxf_write_group_string(9, "$DWGCODEPAGE");
    dev.dxf_write_group_string(3, kDxfCodePage);
    dev.dxf_write_group_string(0, "ENDSEC");
}

void dxf_write_tables(DXFOut& dev, const Drawing& d) {
    dev.set_layer_names(d);
    dev.dxf_write_group_string(0, "SECTION");
    dev.dxf_write_group_string(2, "TABLES");
    dev.dxf_write_group_string(0, "TABLE");
    dev.dxf_write_group_string(2, "LTYPE");
    dev.dxf_write_group_double(70, 1);
    dev.dxf_write_group_string(0, "LTYPE");
    dev.dxf_write_group_string(2, "CONTINUOUS");
    dev.dxf_write_group_double(70, 64);
    dev.dxf_write_group_string(3, "Solid line");
    dev.dxf_write_group_double(72, 65);
    dev.dxf_write_group_double(73, 0);
    dev.dxf_write_group_double(40, 0);
    dev.dxf_write_group_string(0, "ENDTAB");
    dev.dxf_write_group_string(0, "TABLE");
    dev.dxf_write_group_string(2, "LAYER");
    dev.dxf_write_group_double(70, kLayerCount);
    for (int n = 0; n < kLayerCount; ++n) {
        dev.dxf_write_group_string(0, "LAYER");
        dev.dxf_write_group_string(2, dev.layer_name(n));
        dev.dxf_write_group_double(70, 0);
        // A negative colour is DXF's layer switched off: the receiver hides what we hid.
        dev.dxf_write_group_double(62, layer_is_on(d.state, n) ? 7 : -7);
        dev.dxf_write_group_string(6, "CONTINUOUS");
    }
    dev.dxf_write_group_string(0, "ENDTAB");
    dev.dxf_write_group_string(0, "ENDSEC");
}

void dxf_write_entities(DXFOut& dev, Drawing& d) {
    dev.dxf_write_group_string(0, "SECTION");
    dev.dxf_write_group_string(2, "ENTITIES");
    const auto total = static_cast<std::size_t>(d.object_count());
    std::size_t done = 0;
    for (object* o = d.first_object; o; o = o->next()) {
        if ((++done & 255) == 0) check_stop(done, total);
        dev.set_current_layer(o->data()->layer());
        // Objects of layers switched off go out too, on their layer that is off; only marker
        // mode's hiding of the pattern pieces holds.
        const bool hidden_by_mode = d.marker_mode && o->class_letter() != kClassMarker && o->data()->layer() != -1;
        draw_object(dev, o, -2, false, nullptr, false, !hidden_by_mode);
    }
    dev.dxf_write_group_string(0, "ENDSEC");
}

namespace {

// The whole file, the same for the text and for the file written in pieces.
void dxf_write_all(DXFOut& dev, Drawing& d) {
    dxf_write_header(dev);
    dxf_write_tables(dev, d);
    dxf_write_entities(dev, d);
    dev.dxf_write_group_string(0, "EOF");
}

}  // namespace

std::string dxf_drawing_text(Drawing& d, const DrawView& view, StrokeFontTable* fonts) {
    DXFOut dev(view, fonts);
    dxf_write_all(dev, d);
    return dev.text_out();
}

bool write_dxf_file(Drawing& d, const DrawView& view, const std::filesystem::path& file,
                    const std::filesystem::path& backup, StrokeFontTable* fonts) {
    Reporter& r = d.reporter;
    r.cursor_busy();
    const bool ok = write_output_file_in_pieces(
        r, file,
        [&](const PieceSink& sink) {
            DXFOut dev(view, fonts);
            dev.spill_to(sink);
            dxf_write_all(dev, d);
            return dev.spill_rest();
        },
        backup);
    r.cursor_normal();
    return ok;
}

}  // namespace kes
