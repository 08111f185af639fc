#include "shell/prompt_pane_view.h"

#include <QPainter>

#include "shell/prompt_pane.h"

namespace kes {

PromptPaneView::PromptPaneView(PromptPane& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
    setFixedHeight(kPaneHeight);
    QFont f = font();
    f.setPixelSize(kLineHeight - 2);
    setFont(f);
    pane_.on_repaint = [this] { update(); };
}

PromptPaneView::~PromptPaneView() { pane_.on_repaint = nullptr; }

void PromptPaneView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 255));
    p.setPen(Qt::white);
    for (int row = 0; row < 3; ++row) {
        const std::string& line = pane_.lines[static_cast<size_t>(2 - row)];
        p.drawText(QRect(0, row * kLineHeight, width(), kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(line));
    }
}

}  // namespace kes
