/*
 * Declares the Qt dialog that edits a TConfigDigitizer, the accessors that hand out its widgets,
 * and the function that runs the dialog modally.
 */
#pragma once
// The digitizer button set-up form over TConfigDigitizer.
#include <QDialog>

#include <array>

#include "commands/config_digitizer.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kes {

class ConfigDigitizerForm : public QDialog {
public:
    ConfigDigitizerForm(TConfigDigitizer& form, Reporter& reporter, QWidget* parent = nullptr);
    // at() throws std::out_of_range for a group outside 0..3 instead of reading past the array.
    QComboBox* combo(int group) const { return combos_.at(static_cast<std::size_t>(group)); }
    QComboBox* digit_button() const { return button_; }
    QButtonGroup* active_group() const { return groups_; }
    QLineEdit* command() const { return command_; }
    QLineEdit* scale() const { return scale_; }
    QLineEdit* rotation() const { return rotation_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* ok_button() const { return ok_; }

private:
    void show_form();
    TConfigDigitizer& form_;
    // All of these are null until the constructor creates the widgets. After that they point to
    // children of the dialog, which Qt deletes along with it.
    std::array<QComboBox*, 4> combos_{};
    QComboBox* button_ = nullptr;
    QButtonGroup* groups_ = nullptr;
    QLineEdit* command_ = nullptr;
    QLineEdit* scale_ = nullptr;
    QLineEdit* rotation_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* ok_ = nullptr;
};

bool run_config_digitizer_form(TConfigDigitizer& form, Reporter& reporter, QWidget* parent);

}  // namespace kes
