#pragma once
// "Edit Grading Arrows": the Qt form over EditArrowModel. Nine rows (layer, colour
// swatch, X and Y values with nudge buttons, the "B" break mark), a scroll bar over the
// 24 sizes, the mode and unit lists, the arrow's name, OK and Cancel.
#include <QDialog>

#include <array>

#include "commands/edit_arrow_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace kes {

class TEditArrowForm : public QDialog {
public:
    explicit TEditArrowForm(EditArrowModel& model, QWidget* parent = nullptr);

    struct RowWidgets {
        QLineEdit* layer = nullptr;
        QWidget* colour = nullptr;
        QLineEdit* x = nullptr;
        QLineEdit* y = nullptr;
        QToolButton* x_up = nullptr;
        QToolButton* x_down = nullptr;
        QToolButton* y_up = nullptr;
        QToolButton* y_down = nullptr;
        QLabel* brk = nullptr;
    };
    const RowWidgets& row(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    QScrollBar* scroll_bar() const { return scroll_; }
    QComboBox* mode_list() const { return modes_; }
    QComboBox* unit_list() const { return units_; }
    QLineEdit* name_edit() const { return name_; }
    QLabel* x_label() const { return x_label_; }
    QLabel* y_label() const { return y_label_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }

    // Shows the model's rows again.
    void refill();
    // OkButtonClick: a cell still being edited is taken first.
    void ok_clicked();

private:
    // Buttons and lists keep the focus where it was: a cell being typed is taken first,
    // before the rows are shown again.
    void commit_pending();

    EditArrowModel& model_;
    std::array<RowWidgets, EditArrowModel::kRows> rows_{};
    QScrollBar* scroll_ = nullptr;
    QComboBox* modes_ = nullptr;
    QComboBox* units_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* x_label_ = nullptr;
    QLabel* y_label_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool filling_ = false;
};

// Shows the form modally; true for OK.
bool run_edit_arrow_form(EditArrowModel& model, QWidget* parent);

}  // namespace kes
