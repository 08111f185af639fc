#pragma once
// The status pane on screen: paints the boxes' pictures, shows the hovered box's hint and
// passes clicks on.
#include <QImage>
#include <QWidget>

#include "shell/status_boxes.h"

class QPainter;

namespace kes {

// Draws one box's picture.
void paint_status_box(QPainter& p, const BoxPaint& box, const QImage* digitizer_images[2]);

class StatusPaneView : public QWidget {
public:
    static constexpr int kPaneHeight = 17;

    explicit StatusPaneView(StatusPane& pane, QWidget* parent = nullptr);
    // Repaints the boxes whose content changed, or all when forced.
    void update_status(bool forced);
    void set_digitizer_images(QImage absolute, QImage relative);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    StatusPane& pane_;
    QImage images_[2];
    
};

}  // namespace kes
