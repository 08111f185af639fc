#pragma once
// The Qt view of the plotter settings form.
#include <QDialog>

#include "output/io_line_settings.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kes {

class IoLineSettingsDialog : public QDialog {
public:
    IoLineSettingsDialog(TIoLineSettingsForm& form, QWidget* parent = nullptr);
    // Shows the form's fields and queue.
    void load();
    // Only the queue and the buttons; edited fields stay as typed.
    void refresh_queue();

    QListWidget* queue_list() const { return list_; }
    QPushButton* delete_button() const { return delete_; }
    QPushButton* ok_button() const { return ok_; }
    QButtonGroup* com_group() const { return com_; }
    QButtonGroup* mode_group() const { return mode_; }
    QLineEdit* frame_x() const { return frame_x_; }
    QLineEdit* frame_y() const { return frame_y_; }
    QCheckBox* current_printer() const { return current_; }

    void accept() override;

private:
    void store_selection();
    bool eventFilter(QObject* o, QEvent* e) override;

    TIoLineSettingsForm& form_;
    QListWidget* list_;
    QPushButton* delete_;
    QPushButton* ok_;
    QButtonGroup* com_;
    QButtonGroup* mode_;
    QLineEdit* frame_x_;
    QLineEdit* frame_y_;
    QCheckBox* current_;
};

// Shows the form as a modal QDialog under `parent`.
class IoLineSettingsQtView : public IoLineSettingsView {
public:
    explicit IoLineSettingsQtView(QWidget* parent = nullptr) : parent_(parent) {}
    void show_modal(TIoLineSettingsForm& form) override;
    void refresh(TIoLineSettingsForm& form) override;
    void set_parent(QWidget* parent) { parent_ = parent; }
    // The dialog while it is shown.
    IoLineSettingsDialog* dialog() const { return dialog_; }

private:
    QWidget* parent_;
    IoLineSettingsDialog* dialog_ = nullptr;
};

}  // namespace kes
