/*
 * Shows the Seam Allowance dialog over a SeamAllowanceForm: a distance edit, three option radios
 * and three hand-painted pictures stacked in one 96-pixel place. A radio click goes through
 * choose(), which lets the form take the option and then shows only the picture the form names in
 * shown_picture(). Closing as accepted, by OK or by double-clicking the visible picture, copies
 * the edit's text back into form.distance in done(); Cancel leaves the form's distance as it was.
 * QtSeamDialog runs the view modally on the stack and answers whether it was accepted.
 */
#include "commands/seam_allowance_view.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/qt_dialogs.h"

namespace kes {

namespace {

// Indexed by SeamAllowanceForm::Picture in the constructor, so its order must match that enum's
// values as the picture loop casts 0 to 2.
constexpr const char* kPictureNames[] = {"DoneImage", "OpenImage", "ClosedImage"};

}  // namespace

SeamPicture::SeamPicture(SeamAllowanceForm::Picture kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setObjectName(kPictureNames[kind]);
    setFixedSize(96, 96);
}

// Paints in fixed 96-by-96 coordinates: the grey piece first, then the red allowance 8 pixels
// outside it (the piece's bottom at y 74, the allowance's at 82). Closed draws the whole allowance
// loop; the other two draw only its bottom and right-side run and mark the end of that run
// differently.
void SeamPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    // The piece: a bodice-like outline with a curved side.
    QPainterPath piece;
    piece.moveTo(26, 74);
    piece.lineTo(70, 74);
    piece.lineTo(70, 40);
    piece.quadTo(70, 22, 48, 22);
    piece.lineTo(26, 22);
    piece.closeSubpath();
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(220, 220, 220));
    p.drawPath(piece);
    // The allowance, 8 pixels outside.
    QPainterPath seam;
    seam.moveTo(18, 82);
    seam.lineTo(78, 82);
    seam.lineTo(78, 40);
    seam.quadTo(78, 14, 48, 14);
    seam.lineTo(18, 14);
    seam.lineTo(18, 82);
    QPen red(QColor(200, 0, 0), 2.0);
    p.setPen(red);
    p.setBrush(Qt::NoBrush);
    if (kind_ == SeamAllowanceForm::kClosedImage) {
        p.drawPath(seam);
        return;
    }
    // Continue: the first run along the bottom and up the side, going on; Done/Open: the
    // same run, ended.
    QPainterPath run;
    run.moveTo(18, 82);
    run.lineTo(78, 82);
    run.lineTo(78, 40);
    p.drawPath(run);
    // The dashed curve carries the run on past (78, 40), with an arrowhead whose two strokes go
    // down to (74, 48) and (82, 48); the other kind caps the run with a 10-pixel cross stroke
    // instead.
    if (kind_ == SeamAllowanceForm::kDoneImage) {
        p.setPen(QPen(QColor(200, 0, 0), 1.0, Qt::DashLine));
        QPainterPath rest;
        rest.moveTo(78, 40);
        rest.quadTo(78, 14, 48, 14);
        p.drawPath(rest);
        p.setPen(red);
        p.drawLine(QPointF(78, 40), QPointF(74, 48));
        p.drawLine(QPointF(78, 40), QPointF(82, 48));
    } else {
        p.drawLine(QPointF(73, 40), QPointF(83, 40));
    }
}

// Only the dialog sets double_clicked; when it is unset the double click is ignored.
void SeamPicture::mouseDoubleClickEvent(QMouseEvent*) {
    if (double_clicked) double_clicked();
}

SeamAllowanceDialogView::SeamAllowanceDialogView(SeamAllowanceForm& form, QWidget* parent)
    : QDialog(parent), form_(form) {
    setWindowTitle("Seam Allowance");
    setModal(true);
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Offset Distance", this));
    distance_ = new QLineEdit(QString::fromStdString(form.distance), this);
    distance_->setObjectName("Distance");
    row->addWidget(distance_);
    top->addLayout(row);

    auto* middle = new QHBoxLayout;
    auto* group = new QGroupBox("Option", this);
    group->setObjectName("RadioGroup1");
    auto* radios = new QVBoxLayout(group);
    // Index i is also the SeamAllowanceForm::Option value each button sends, so these arrays
    // follow that enum's order.
    const char* names[] = {"RadioClose", "RadioOpen", "RadioDoneClose"};
    const char* texts[] = {"Continue", "Done/Open", "Done/Closed"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(texts[i], group);
        r->setObjectName(names[i]);
        radios->addWidget(r);
        radios_[static_cast<std::size_t>(i)] = r;
        auto o = static_cast<SeamAllowanceForm::Option>(i);
        connect(r, &QRadioButton::clicked, this, [this, o] { choose(o); });
    }
    middle->addWidget(group);
    // The three pictures share one place; only the chosen option's shows.
    auto* place = new QWidget(this);
    place->setFixedSize(96, 96);
    for (int i = 0; i < 3; ++i) {
        auto* pic = new SeamPicture(static_cast<SeamAllowanceForm::Picture>(i), place);
        pic->move(0, 0);
        // The form reacts first, then the dialog accepts; accept() ends in done(Accepted), so the
        // typed distance is stored as well.
        pic->double_clicked = [this] {
            form_.double_click_picture();
            accept();
        };
        pictures_[static_cast<std::size_t>(i)] = pic;
    }
    middle->addWidget(place);
    top->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton("OK", this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    // Must come after the radios and pictures exist, since choose() dereferences both arrays; it
    // checks the form's current option and shows its picture.
    choose(form.option());
    open_on_first_field(distance_);
}

void SeamAllowanceDialogView::choose(SeamAllowanceForm::Option o) {
    form_.click_radio(o);
    // The button is checked in code too, because the option may be set here without a click, as
    // the constructor does.
    radios_[static_cast<std::size_t>(o)]->setChecked(true);
    // The visible picture is whatever the form reports after taking the option, not the option
    // index itself.
    for (int i = 0; i < 3; ++i) pictures_[static_cast<std::size_t>(i)]->setVisible(i == form_.shown_picture());
}

void SeamAllowanceDialogView::done(int r) {
    // A rejected close leaves form.distance untouched.
    if (r == QDialog::Accepted) form_.distance = distance_->text().toStdString();
    QDialog::done(r);
}

bool QtSeamDialog::run_seam_dialog(SeamAllowanceForm& form) {
    // The view lives only for this call and holds the form by reference for the whole of exec().
    SeamAllowanceDialogView v(form, parent_);
    return v.exec() == QDialog::Accepted;
}

}  // namespace kes
