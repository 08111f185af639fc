#pragma once
// The Qt forms of the message boxes, the list dialog, the value dialog and the file
// dialogs. QtDialogs answers the modal calls of the Reporter; the prompt and window
// calls belong to the shell's reporter and are ignored here.
#include <QDialog>
#include <QString>

#include "platform/reporting.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMessageBox;
class QPushButton;
class QWidget;

namespace kes {

// A pick-one list that opens on its first row; a double click is OK.
class QtListDialog : public QDialog {
public:
    QtListDialog(const QString& caption, const std::vector<std::string>& items, int current = 0,
                 QWidget* parent = nullptr);
    // 1-based position of the selected item, 0 for none.
    int chosen() const;
    QListWidget* list() const { return list_; }

private:
    QListWidget* list_;
};

// Labelled edit fields placed as the form says.
class QtFieldsDialog : public QDialog {
public:
    explicit QtFieldsDialog(const FieldForm& form, QWidget* parent = nullptr);
    // Copies the typed texts into the form's fields.
    void store(FieldForm& form) const;
    QLabel* label(int i) const { return labels_.at(static_cast<size_t>(i)); }
    QLineEdit* edit(int i) const { return edits_.at(static_cast<size_t>(i)); }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    std::vector<QLabel*> labels_;
    std::vector<QLineEdit*> edits_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// A dialog opens on its first field: focused, its whole text selected with the cursor at
// its start, so typing replaces the proposal and a text wider than the box shows its
// beginning. Called while the dialog is built.
void open_on_first_field(QLineEdit* e);

// The filter list for QFileDialog: "Font File (*.chr) (*.CHR *.chr)", the patterns in
// both cases, since names on Linux keep theirs.
QStringList qt_file_filters(const std::string& filter);

class QtDialogs : public Reporter {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }

    void show_prompt(std::string_view) override {}
    void append_prompt(std::string_view) override {}
    void show_error(std::string_view text) override;
    void show_message(std::string_view text) override;
    bool show_macro_message(std::string_view text) override;
    bool ask_yes_no(std::string_view text) override;
    YesNoCancel ask_yes_no_cancel(std::string_view text) override;
    int choose_from_list(std::string_view caption, const std::vector<std::string>& items, int current) override;
    bool edit_fields(FieldForm& form) override;
    std::optional<std::filesystem::path> choose_file(const FileRequest& request) override;
    void cursor_busy() override;
    void cursor_normal() override;
    bool offer_macro_stop(bool on) override;
    bool macro_stop_requested() override;
    void note_macro_stop() override { stop_chosen_ = true; }

private:
    // The "Stop macro" button of a box or dialog, while a macro runs: null otherwise.
    QPushButton* add_stop(QMessageBox& box);
    void add_stop(QDialog& dialog);
    void stop_chosen() { stop_chosen_ = true; }

    QWidget* parent_;
    bool offer_stop_ = false;
    bool stop_chosen_ = false;
};

}  // namespace kes
