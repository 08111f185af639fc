#include "shell/prompt_pane_view.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "shell/prompt_pane.h"

namespace kes {

PromptPaneView::PromptPaneView(PromptPane& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
    QFont f = font();
    f.setPixelSize(kLineHeight - 2);
    setFont(f);
    setFixedHeight(std::max(kPaneHeight, 3 * line_height()));
    pane_.on_repaint = [this] { update(); };
}

PromptPaneView::~PromptPaneView() { pane_.on_repaint = nullptr; }

int PromptPaneView::line_height() const { return std::max(kLineHeight, fontMetrics().lineSpacing()); }

void PromptPaneView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 255));
    p.setPen(Qt::white);
    // Each line has the font's whole line spacing, so no descender or underscore is cut
    // off by a row's box.
    const int step = line_height();
    const int ascent = fontMetrics().ascent();
    for (int row = 0; row < 3; ++row) {
        const std::string& line = pane_.shown(row);
        p.drawText(QPoint(0, row * step + ascent), QString::fromStdString(line));
    }
}

void PromptPaneView::wheelEvent(QWheelEvent* e) {
    // One line a notch (120 eighths of a degree); up reads back.
    wheel_ += e->angleDelta().y();
    const int lines = wheel_ / 120;
    wheel_ -= lines * 120;
    if (lines != 0) pane_.scroll_back(lines);
    e->accept();
}

}  // namespace kes
