#pragma once
// The DXF writer: an output device that turns what the renderer draws into DXF entities
// (polygons as closed POLYLINEs, lines as LINEs, texts as TEXTs, vertex marks as
// POINTs), and the file around them: HEADER with the version and the texts' code page, TABLES with the
// line type and the 24 layers, ENTITIES, EOF. A file gets the text in pieces as it is made.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "render/form_graphics.h"

namespace kes {

class Drawing;

// The device keeps its own copy of the view: it is never the screen and never prints.
struct DxfViewHolder {
    explicit DxfViewHolder(const DrawView& v) : dxf_view(v) {
        dxf_view.screen = nullptr;
        dxf_view.printing = false;
    }
    DrawView dxf_view;
};

class DXFOut : private DxfViewHolder, public MyFormGraphics {
public:
    // The device never paints: it has no canvas.
    explicit DXFOut(const DrawView& view, StrokeFontTable* fonts = nullptr);

    void begin() override {}
    void end() override {}
    std::string name() const override { return "DXFOut"; }
    void polygon(std::span<const XY> points) override;
    void line(double x1, double y1, double x2, double y2) override;
    void text(double x, double y, double angle, double height, double width, int mode, int slot,
              std::string_view text) override;
    void vertex_dot(const point* p) override;
    void point_mark(double x, double y, double size);

    // The layer of the object being drawn; -1 (and anything outside the table) is layer 0.
    void set_current_layer(int layer) { current_layer_ = layer; }
    int current_layer() const { return current_layer_; }
    // The layer names the entities and the LAYER table carry, from the drawing's layer
    // table, each made a name every reader takes and unique ignoring case.
    void set_layer_names(const Drawing& d);
    std::string_view layer_name(int layer) const;

    void dxf_write_group_double(int code, double value);
    void dxf_write_group_string(int code, std::string_view text);
    const std::string& text_out() const { return out_; }
    // With a sink, the text made so far goes to it whenever it has grown past a quarter
    // megabyte, and text_out() holds only the rest; spill_rest() hands over what is left.
    // False when the sink refused a piece.
    void spill_to(std::function<bool(std::string_view)> sink) { sink_ = std::move(sink); }
    bool spill();
    bool spill_rest();

private:
    std::string_view layer_name() const;

    std::string out_;
    std::function<bool(std::string_view)> sink_;
    std::string layer_names_[24];
    int current_layer_ = 0;
};

// The version (R12) and the code page of the texts, the only header variables written.
void dxf_write_header(DXFOut& dev);
void dxf_write_tables(DXFOut& dev, const Drawing& d);
void dxf_write_entities(DXFOut& dev, Drawing& d);

// The drawing as DXF text, "0 EOF" included.
std::string dxf_drawing_text(Drawing& d, const DrawView& view, StrokeFontTable* fonts = nullptr);
// Writes the file through the atomic writer, the old one becoming `backup` when given;
// false with the reason on the prompt line.
bool write_dxf_file(Drawing& d, const DrawView& view, const std::filesystem::path& file,
                    const std::filesystem::path& backup = {}, StrokeFontTable* fonts = nullptr);

}  // namespace kes
