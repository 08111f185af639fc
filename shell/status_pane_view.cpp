/*
 * Draws the status pane as a fixed-height Qt widget over a StatusPane model, which owns the boxes
 * and their layout. A paint lays the pane out for the current size and paints every box the model
 * returns. A resize lays it out again, a mouse move turns the hovered x into a tooltip hint, and a
 * left release becomes a click. The two digitizer pictures are held here and handed to each box by
 * index.
 */
#include "shell/status_pane_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "platform/qt/canvas_qt_style.h"

namespace kes {

void paint_status_box(QPainter& p, const BoxPaint& box, const QImage* images[2]) {
    // Qt's rect takes a height, which is worked out here as bottom minus top.
    QRect r(box.rect.left, box.rect.top, box.rect.width(), box.rect.bottom - box.rect.top);
    p.save();
    p.setClipRect(r);
    p.fillRect(r, QBrush(to_qcolor(box.fill), to_qt_brush_style(box.brush)));
    // A swatch is filled over the base fill, so its brush pattern shows on top of it.
    if (box.swatch) p.fillRect(r, QBrush(to_qcolor(box.swatch->color), to_qt_brush_style(box.swatch->style)));
    if (box.line) {
        p.setPen(to_qpen(box.line->pen));
        p.drawLine(box.line->from_x, box.line->y, box.line->to_x, box.line->y);
    }
    // Index 0 is the absolute picture and 1 the relative one, as set_digitizer_images stores them;
    // any other index, or a null picture, draws nothing.
    if (box.image >= 0 && box.image < 2 && images && images[box.image] && !images[box.image]->isNull()) {
        const QImage& img = *images[box.image];
        p.drawImage(r.left() + (r.width() - img.width()) / 2, r.top() + 1, img);
    }
    if (!box.text.empty()) {
        QString t = QString::fromStdString(box.text);
        int w = p.fontMetrics().horizontalAdvance(t);
        p.setPen(to_qcolor(box.text_colour));
        p.drawText(r.left() + (r.width() - w) / 2, r.top() + p.fontMetrics().ascent(), t);
    }
    if (box.frame) {
        p.setPen(to_qcolor(kStatusGray));
        p.setBrush(Qt::NoBrush);
        // The rect is shrunk by one so that the frame's right and bottom lines fall inside the
        // clip.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.restore();
}

StatusPaneView::StatusPaneView(StatusPane& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
    setFixedHeight(kPaneHeight);
    // With tracking on, moves arrive with no button held, so hints follow the hover.
    setMouseTracking(true);
    QFont f = font();
    f.setPixelSize(15);
    setFont(f);
    setToolTip("Think");
}

void StatusPaneView::set_digitizer_images(QImage absolute, QImage relative) {
    images_[0] = std::move(absolute);
    images_[1] = std::move(relative);
}

void StatusPaneView::update_status(bool forced) {
    // Qt repaints whole widgets cheaply; the change test only decides whether to ask.
    if (!pane_.update(forced).empty()) update();
}

void StatusPaneView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QImage* images[2] = {&images_[0], &images_[1]};
    // Qt may ask for any part again, so a paint event draws every box.
    pane_.layout(width(), height());
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (const auto& b : pane_.paint_all()) paint_status_box(p, b, images);
}

void StatusPaneView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    pane_.layout(width(), height());
}

void StatusPaneView::mouseMoveEvent(QMouseEvent* e) {
    std::string hint = pane_.mouse_move(static_cast<int>(e->position().x()));
    setToolTip(QString::fromStdString(hint));
}

void StatusPaneView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pane_.click();
}

}  // namespace kes
