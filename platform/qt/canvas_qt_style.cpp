/*
 * Converts the canvas's pen and brush descriptions into Qt pens and brushes, scaling pen widths
 * and dash lengths by the caller's device factor.
 */
#include "platform/qt/canvas_qt_style.h"

#include <QList>
#include <algorithm>

namespace kes {

Qt::BrushStyle to_qt_brush_style(BrushStyle s) {
    switch (s) {
    case BrushStyle::clear: return Qt::NoBrush;
    case BrushStyle::solid: return Qt::SolidPattern;
    case BrushStyle::bdiagonal: return Qt::BDiagPattern;
    case BrushStyle::fdiagonal: return Qt::FDiagPattern;
    case BrushStyle::cross: return Qt::CrossPattern;
    case BrushStyle::diag_cross: return Qt::DiagCrossPattern;
    case BrushStyle::horizontal: return Qt::HorPattern;
    case BrushStyle::vertical: return Qt::VerPattern;
    }
    // Reached only for a value outside the listed enumerators; such a brush paints nothing.
    return Qt::NoBrush;
}

QPen to_qpen(const Pen& pen, double scale) {
    // A width below 1 counts as 1 before scaling, so width 3 at scale 2 gives 6 device pixels.
    double width = std::max(1, pen.width) * scale;
    // Width 1 at scale 1 is Qt's cosmetic one-pixel pen.
    QPen p(to_qcolor(pen.color), width <= 1.0 ? 0.0 : width);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    auto pattern = dash_pattern(pen.style);
    if (!pattern.empty()) {
        // Qt measures dashes in pen widths; ours are in canvas pixels.
        double unit = std::max(1.0, width);
        QList<qreal> dashes;
        // Each length is scaled, then divided by the pen width, e.g. a 6-pixel dash at scale 2
        // with width 4 becomes 3 pen widths, which Qt draws as 12 device pixels.
        for (int len : pattern) dashes.push_back(len * scale / unit);
        p.setDashPattern(dashes);
    }
    return p;
}

QBrush to_qbrush(const Brush& brush) { return QBrush(to_qcolor(brush.color), to_qt_brush_style(brush.style)); }

}  // namespace kes
