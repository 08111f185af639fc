#pragma once
// The Qt form of the "Seam Allowance" dialog: the distance edit, the three options and
// the picture of the chosen one, painted by our own code; a double click on the picture
// closes the dialog as OK.
#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>

#include "commands/seam_allowance.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kes {

// One of DoneImage, OpenImage and ClosedImage: a piece with its allowance drawn running
// on, ended open, or closed around it.
class SeamPicture : public QWidget {
public:
    SeamPicture(SeamAllowanceForm::Picture kind, QWidget* parent);
    std::function<void()> double_clicked;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    SeamAllowanceForm::Picture kind_;
};

class SeamAllowanceDialogView : public QDialog {
public:
    SeamAllowanceDialogView(SeamAllowanceForm& form, QWidget* parent = nullptr);
    QLineEdit* distance() const { return distance_; }
    QRadioButton* radio(SeamAllowanceForm::Option o) const { return radios_[static_cast<std::size_t>(o)]; }
    SeamPicture* picture(SeamAllowanceForm::Picture p) const { return pictures_[static_cast<std::size_t>(p)]; }
    QPushButton* ok_button() const { return ok_; }

    void done(int r) override;

private:
    void choose(SeamAllowanceForm::Option o);
    SeamAllowanceForm& form_;
    QLineEdit* distance_ = nullptr;
    std::array<QRadioButton*, 3> radios_{};
    std::array<SeamPicture*, 3> pictures_{};
    QPushButton* ok_ = nullptr;
};

class QtSeamDialog : public SeamDialogHost {
public:
    explicit QtSeamDialog(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }
    bool run_seam_dialog(SeamAllowanceForm& form) override;

private:
    QWidget* parent_;
};

}  // namespace kes
