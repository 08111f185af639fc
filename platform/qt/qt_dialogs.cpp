/*
 * Implements the program's dialogs with Qt widgets: message boxes, yes/no questions, a list
 * chooser, a form of text fields placed at fixed positions, and a file dialog, all modal over
 * parent_. While offer_macro_stop is on, each dialog gains a "Stop macro" button; clicking it sets
 * stop_chosen_, which macro_stop_requested reads and clears. qt_file_filters turns the program's
 * filter string into Qt name filters, and the cursor helpers push and pop Qt's override cursor.
 */
#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDialogButtonBox>

#include "platform/file_dialog.h"

namespace kes {

namespace {
// Uses the explicit length, as a string_view need not end in a NUL.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Selects the whole text with the cursor at its start, so typing replaces it and a text
// wider than the box shows its beginning.
void select_from_start(QLineEdit* e) {
    const int n = static_cast<int>(e->text().size());
    // Anchored at the end and extended back to 0, so the cursor lands at the start; e.g. "abc"
    // gives anchor 3, length -3.
    e->setSelection(n, -n);
}

// A field entered by Tab offers its whole text from its beginning.
class FieldEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        // Only keyboard focus selects; a mouse click keeps Qt's own cursor placement.
        if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) select_from_start(this);
    }
};
}  // namespace

QtListDialog::QtListDialog(const QString& caption, const std::vector<std::string>& items, int current,
                           QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
    setWindowTitle(caption);
    // Rows follow items; `current` counts from 1, so 3 makes row index 2 current, while 0 or a
    // value past the end makes the first row current.
    for (const auto& i : items) list_->addItem(qs(i));
    list_->setMinimumHeight(196);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // The row shown as current is the one chosen, so Enter and OK take it as they see it:
    // the value in force, so Enter alone changes nothing.
    if (list_->count() > 0) list_->setCurrentRow(current >= 1 && current <= list_->count() ? current - 1 : 0);
    list_->setFocus(Qt::OtherFocusReason);
}

int QtListDialog::chosen() const {
    // Returns the 1-based index of the first selected row, or 0 when nothing is selected.
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected()) return i + 1;
    return 0;
}

QtFieldsDialog::QtFieldsDialog(const FieldForm& form, QWidget* parent) : QDialog(parent) {
    setWindowTitle(qs(form.caption));
    constexpr int kEditWidth = 137;
    constexpr int kEditHeight = 21;
    for (const auto& f : form.fields) {
        auto* label = new QLabel(qs(f.label), this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // Positions come from the form; each label is as wide as its edit box.
        label->setGeometry(f.x, f.label_top, kEditWidth, 16);
        auto* edit = new FieldEdit(qs(f.text), this);
        edit->setGeometry(f.x, f.edit_top, kEditWidth, kEditHeight);
        // A text wider than the box shows its beginning.
        edit->setCursorPosition(0);
        labels_.push_back(label);
        edits_.push_back(edit);
    }
    ok_ = new QPushButton(tr("OK"), this);
    cancel_ = new QPushButton(tr("Cancel"), this);
    ok_->setDefault(true);
    ok_->setGeometry(16, form.button_top, 137, 25);
    cancel_->setGeometry(169, form.button_top, 137, 25);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Fixed width 322: the buttons at 16 and 169, each 137 wide, end at 306, leaving equal
    // margins.
    setFixedSize(322, form.height);
    // The first field gets focus with its whole text selected, as Tab would give it.
    if (!edits_.empty()) open_on_first_field(edits_.front());
}

void open_on_first_field(QLineEdit* e) {
    e->setFocus(Qt::OtherFocusReason);
    select_from_start(e);
}

// Fields pair with edits by index; extras on either side are left alone.
void QtFieldsDialog::store(FieldForm& form) const {
    for (size_t i = 0; i < edits_.size() && i < form.fields.size(); ++i)
        form.fields[i].text = edits_[i]->text().toStdString();
}

QStringList qt_file_filters(const std::string& filter) {
    QStringList out;
    for (const auto& f : parse_file_filter(filter)) {
        QStringList patterns;
        for (const auto& p : f.patterns) {
            QString q = qs(p);
            if (!patterns.contains(q)) patterns << q;
            // Each pattern is also added in lower and upper case unless already there, e.g.
            // "*.Bmp" gives "*.Bmp *.bmp *.BMP"; "*.*" gets no variants.
            if (q != "*.*" && !patterns.contains(q.toLower())) patterns << q.toLower();
            if (q != "*.*" && !patterns.contains(q.toUpper())) patterns << q.toUpper();
        }
        // Any "*.*" collapses the list to "*", e.g. "All files (*)".
        if (patterns.contains("*.*")) patterns = QStringList{"*"};
        out << qs(f.description) + " (" + patterns.join(' ') + ")";
    }
    return out;
}

bool QtDialogs::offer_macro_stop(bool on) {
    // Returns the previous setting so the caller can restore it.
    const bool was = offer_stop_;
    offer_stop_ = on;
    return was;
}

bool QtDialogs::macro_stop_requested() {
    // Read and clear, so one stop is reported once.
    const bool chosen = stop_chosen_;
    stop_chosen_ = false;
    return chosen;
}

// Esc keeps the meaning the box gives it; the stop is a button of its own.
QPushButton* QtDialogs::add_stop(QMessageBox& box) {
    if (!offer_stop_) return nullptr;
    // The escape button is fixed before the stop is added, so an added reject-role button is not
    // chosen for Esc; a one-button box keeps that button for Esc.
    QAbstractButton* escape = box.escapeButton();
    if (!escape && box.buttons().size() == 1) escape = box.buttons().front();
    QPushButton* stop = box.addButton(QStringLiteral("Stop macro"), QMessageBox::RejectRole);
    stop->setObjectName(QStringLiteral("StopMacro"));
    if (escape) box.setEscapeButton(escape);
    return stop;
}

void QtDialogs::add_stop(QDialog& dialog) {
    if (!offer_stop_) return;
    // Dialogs with a button box take the stop there; the fields dialog has none.
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QPushButton* stop = nullptr;
    if (buttons) {
        // A reject-role button makes the box emit rejected, which the dialog already connects to
        // reject.
        stop = buttons->addButton(QStringLiteral("Stop macro"), QDialogButtonBox::RejectRole);
    } else {
        // The value dialog places its buttons itself: the stop goes below them.
        stop = new QPushButton(QStringLiteral("Stop macro"), &dialog);
        // Placed at the old bottom and the dialog grown by the 25-pixel button plus 6 pixels of
        // spacing.
        const int top = dialog.height();
        stop->setGeometry(16, top, 290, 25);
        dialog.setFixedSize(dialog.width(), top + 31);
        QObject::connect(stop, &QPushButton::clicked, &dialog, &QDialog::reject);
    }
    stop->setObjectName(QStringLiteral("StopMacro"));
    stop->setAutoDefault(false);
    // An extra slot on clicked: the dialog closes as rejected, and the stop is recorded before
    // exec returns.
    QObject::connect(stop, &QPushButton::clicked, &dialog, [this] { stop_chosen(); });
}

namespace {

// A box of its icon, text and buttons; the answer is the button that closed it.
QAbstractButton* run_box(QMessageBox& box, QPushButton* stop, bool& stop_chosen) {
    box.exec();
    // For message boxes the stop is found by comparing the clicked button, not through a
    // connection.
    if (stop && box.clickedButton() == stop) stop_chosen = true;
    return box.clickedButton();
}

}  // namespace

void QtDialogs::show_error(std::string_view text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), qs(text), QMessageBox::Ok, parent_);
    run_box(box, add_stop(box), stop_chosen_);
}

void QtDialogs::show_message(std::string_view text) {
    QMessageBox box(QMessageBox::Information, QString(), qs(text), QMessageBox::Ok, parent_);
    run_box(box, add_stop(box), stop_chosen_);
}

namespace {

// A box of one OK button that remembers whether Esc closed it.
class EscapableMessageBox : public QMessageBox {
public:
    EscapableMessageBox(QWidget* parent, const QString& text)
        : QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::Ok, parent) {}
    bool escaped = false;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Only unmodified Esc counts; the base handler still runs, so the box closes as usual.
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) escaped = true;
        QMessageBox::keyPressEvent(e);
    }
};

}  // namespace

bool QtDialogs::show_macro_message(std::string_view text) {
    EscapableMessageBox box(parent_, qs(text));
    run_box(box, add_stop(box), stop_chosen_);
    // False only when Esc closed the box; OK and the stop button both give true.
    return !box.escaped;
}

bool QtDialogs::ask_yes_no(std::string_view text) {
    QMessageBox box(QMessageBox::Question, QString(), qs(text), QMessageBox::Yes | QMessageBox::No, parent_);
    // Esc answers No.
    box.setEscapeButton(QMessageBox::No);
    // Only the Yes button gives true; the stop button counts as No.
    return run_box(box, add_stop(box), stop_chosen_) == box.button(QMessageBox::Yes);
}

YesNoCancel QtDialogs::ask_yes_no_cancel(std::string_view text) {
    QMessageBox box(QMessageBox::Question, QString(), qs(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    box.setEscapeButton(QMessageBox::Cancel);
    QAbstractButton* b = run_box(box, add_stop(box), stop_chosen_);
    if (b == box.button(QMessageBox::Yes)) return YesNoCancel::yes;
    if (b == box.button(QMessageBox::No)) return YesNoCancel::no;
    return YesNoCancel::cancel;  // Cancel and the close box alike
}

int QtDialogs::choose_from_list(std::string_view caption, const std::vector<std::string>& items, int current) {
    QtListDialog d(qs(caption), items, current, parent_);
    add_stop(d);
    // Cancel, Esc and the stop all give 0, the same as no choice.
    if (d.exec() != QDialog::Accepted) return 0;
    return d.chosen();
}

bool QtDialogs::edit_fields(FieldForm& form) {
    QtFieldsDialog d(form, parent_);
    add_stop(d);
    if (d.exec() != QDialog::Accepted) return false;
    // The form is written only on acceptance, so a cancelled edit leaves it unchanged.
    d.store(form);
    return true;
}

std::optional<std::filesystem::path> QtDialogs::choose_file(const FileRequest& request) {
    QFileDialog d(parent_, qs(request.title), QString::fromStdString(request.folder.string()));
    // A dialog of the desktop's own takes no button of ours.
    if (offer_stop_) d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.confirm_overwrite) d.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters = qt_file_filters(request.filter);
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        // filter_index counts from 1; out of range keeps Qt's default of the first filter.
        int i = request.filter_index - 1;
        if (i >= 0 && i < filters.size()) d.selectNameFilter(filters[i]);
    }
    if (!request.default_ext.empty()) d.setDefaultSuffix(qs(request.default_ext));
    if (!request.file_name.empty()) d.selectFile(qs(request.file_name));
    add_stop(d);
    // Cancelled or with no file selected, the answer is nullopt.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    std::filesystem::path p = d.selectedFiles().front().toStdString();
    return with_default_extension(p, request.default_ext);
}

// Each call pushes another cursor onto Qt's override stack.
void QtDialogs::cursor_busy() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

// Pops until the stack is empty, so one call undoes any number of cursor_busy calls.
void QtDialogs::cursor_normal() {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace kes
