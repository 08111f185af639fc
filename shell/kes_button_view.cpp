/*
 * Qt tool button bound by reference to a ToolButton model, so the model must outlive it. The
 * constructor copies the name, hint and size from the model and starts hidden. sync pushes
 * enabled, position and visibility from the model. SetGlyphFile loads the picture and writes the
 * bare file name back into the model.
 */
#include "shell/kes_button_view.h"

#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QPixmap>

namespace kes {

TKesButton::TKesButton(ToolButton& model, QWidget* parent) : QToolButton(parent), model_(model) {
    setObjectName(QString::fromStdString(model.Name));
    setToolTip(QString::fromStdString(model.Hint));
    setFocusPolicy(Qt::NoFocus);  // keys belong to the form
    setAutoRaise(false);
    setFixedSize(model.width, model.height);
    // The picture is 3 pixels smaller each way than the button, so a 25x25 button shows a 22x22
    // icon.
    setIconSize(QSize(model.width - 3, model.height - 3));
    hide();
}

bool TKesButton::SetGlyphFile(const std::string& path) {
    QPixmap p;
    if (path.empty() || !p.load(QString::fromStdString(path))) {
        QApplication::beep();
        return false;
    }
    // The colour of the bottom-left pixel shows the button's face, as tool-button bitmaps do.
    QImage img = p.toImage();
    if (!img.isNull()) p.setMask(p.createMaskFromColor(img.pixelColor(0, img.height() - 1), Qt::MaskInColor));
    setIcon(QIcon(p));
    std::string name = path;
    // Only the text after the last '/' is kept, so "glyphs/run.bmp" is stored as "run.bmp".
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    model_.GlyphFile = name;
    return true;
}

void TKesButton::sync() {
    setEnabled(model_.enabled);
    move(model_.x, model_.y);
    setVisible(model_.visible);
}

}  // namespace kes
