#pragma once
// Canvas pens and brushes as Qt objects, shared by the image and painter canvases.
#include <QBrush>
#include <QColor>
#include <QPen>

#include "platform/canvas.h"

namespace kes {

inline QColor to_qcolor(ColorRef c) { return QColor::fromRgb(colorref_to_argb(c)); }

Qt::BrushStyle to_qt_brush_style(BrushStyle s);
// `scale` multiplies the width and the dash lengths (device pixels per canvas pixel).
QPen to_qpen(const Pen& pen, double scale = 1.0);
QBrush to_qbrush(const Brush& brush);

}  // namespace kes
