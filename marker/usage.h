#pragma once
// Measures of a marker: the share of the fabric its pieces use, how many marker pieces
// the drawing holds and how many complete bundles they make.
namespace kes {

class Drawing;

// Walks the visible marker pieces (arcs by their 12 samples): a point is inside when
// x >= origin x and origin y <= y <= origin y + width, outside when more than 0.001
// beyond an edge. Rewrites the marker's end x with the rightmost inside point. Returns 1
// when no piece is partly out, else 0. Each output may be null. With `print`, the result
// goes to the prompt line.
int marker_usage(Drawing& drawing, bool print, double* percent = nullptr, int* inside = nullptr,
                 int* outside = nullptr, double* length = nullptr);

// Every marker piece, visible or not.
int count_marker_pieces(const Drawing& drawing);

// The total of bundles over the layers that are on, or 0 when the bundles are uneven:
// every bundle must hold the same number of pieces, each layer with bundles must hold
// exactly its cut ratio of them, and a negative bundle number makes the marker uneven.
int count_bundles(const Drawing& drawing);

}  // namespace kes
