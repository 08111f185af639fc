/*
 * Builds a modal about dialog with a clickable picture, an enlarged bold title, the version line,
 * a hidden build label, a clickable link and a default OK button. The guard member is built from
 * the caller's counter before any widget, so it lasts as long as the dialog. The picture and the
 * link both call StaticText1Click, which opens the stored url only when it is not empty.
 */
#include "shell/about_form_qt.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/about_box.h"

namespace kes {

namespace {
// A label that reacts to a click.
class ClickLabel : public QLabel {
public:
    std::function<void()> on_click;
    using QLabel::QLabel;

protected:
    // Any mouse release on the label runs the callback, and an unset on_click does nothing.
    void mouseReleaseEvent(QMouseEvent*) override {
        if (on_click) on_click();
    }
};
}  // namespace

TABOUT::TABOUT(int& mouse_events_stopped, const std::string& picture, const std::string& url, QWidget* parent)
    : QDialog(parent), guard_(mouse_events_stopped), url_(url) {
    setWindowTitle(QString::fromUtf8(kAboutCaption.data(), static_cast<int>(kAboutCaption.size())));
    auto* image = new ClickLabel(this);
    image_ = image;
    QPixmap pix;
    // A picture that fails to load leaves the label blank but still clickable. The scaling fits it
    // within 48x48 and keeps its shape, so 96x64 becomes 48x32.
    if (pix.load(QString::fromStdString(picture))) image_->setPixmap(pix.scaled(48, 48, Qt::KeepAspectRatio));
    auto* title = new QLabel("Kestrune", this);
    QFont f = title->font();
    // Four points above the label's default size.
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    version_ = new QLabel(QString::fromStdString(about_version_text(program_version())), this);
    version_->setObjectName("Version");
    build_ = new QLabel(this);
    build_->setObjectName("Build");
    // Hidden here, so it shows only if code reaching it through Build() fills and shows it.
    build_->hide();
    auto* link = new ClickLabel(QString::fromStdString(url), this);
    link_ = link;
    link_->setObjectName("StaticText1");
    link_->setCursor(Qt::PointingHandCursor);
    link_->setVisible(!url.empty());
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("BitBtn1");
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // The picture stays clickable even when the link is hidden for an empty url, and the click
    // then does nothing.
    image->on_click = [this] { StaticText1Click(); };
    link->on_click = [this] { StaticText1Click(); };

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(version_);
    text->addWidget(build_);
    text->addWidget(link_);
    auto* top = new QHBoxLayout;
    top->addWidget(image_);
    top->addLayout(text);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(ok_, 0, Qt::AlignRight);
}

void TABOUT::StaticText1Click() {
    if (!url_.empty()) QDesktopServices::openUrl(QUrl(QString::fromStdString(url_)));
}

}  // namespace kes
