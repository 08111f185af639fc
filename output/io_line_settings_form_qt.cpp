/*
 * Builds the Qt dialog for the plotter settings form and mirrors its state both ways. The dialog
 * reads the form's fields in load(), copies the list's selection into the form before each handler
 * runs, and writes the edited fields back only in accept, where the form's OkButtonClick decides
 * whether the dialog closes. IoLineSettingsQtView makes a fresh dialog for each show_modal and
 * keeps a pointer to it while exec runs, so the form's refresh calls reach the live dialog's
 * refresh_queue.
 */
#include "output/io_line_settings_form_qt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kes {

IoLineSettingsDialog::IoLineSettingsDialog(TIoLineSettingsForm& form, QWidget* parent)
    : QDialog(parent), form_(form) {
    setWindowTitle(kIoLineCaption);
    setObjectName("TIoLineSettingsForm");
    auto* grid = new QGridLayout(this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Print Queue"));
    list_ = new QListWidget;
    list_->setObjectName("QueList");
    // Extended selection lets several plots be chosen for one Delete.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Mouse tracking makes the viewport report moves with no button held; the event filter passes
    // them on to the form.
    list_->setMouseTracking(true);
    list_->viewport()->installEventFilter(this);
    left->addWidget(list_);
    delete_ = new QPushButton("Delete");
    delete_->setObjectName("DeleteButton");
    left->addWidget(delete_);
    grid->addLayout(left, 0, 0, 3, 1);

    // Buttons get ids 0, 1, ... in list order, so a checked id is directly the form's group index.
    auto radio_group = [this](const char* title, const char* name, std::initializer_list<const char*> items,
                              QButtonGroup*& group) {
        auto* box = new QGroupBox(title);
        box->setObjectName(name);
        auto* v = new QVBoxLayout(box);
        // The group has the dialog as its parent, not the box, because QButtonGroup is not a
        // widget.
        group = new QButtonGroup(this);
        int id = 0;
        for (const char* t : items) {
            auto* r = new QRadioButton(t);
            v->addWidget(r);
            group->addButton(r, id++);
        }
        return box;
    };
    grid->addWidget(radio_group("Com Port", "ComPortGroup", {"Com 1", "Com 2", "Com 3", "Com 4"}, com_), 0, 1);
    grid->addWidget(radio_group("Mode", "ModeGroup", {"HPGL", "HPGL 2"}, mode_), 0, 2);

    auto* frames = new QGridLayout;
    frames->addWidget(new QLabel("Frame X"), 0, 0);
    frames->addWidget(new QLabel("FrameY"), 0, 1);
    frame_x_ = new QLineEdit;
    frame_x_->setObjectName("FrameX");
    frame_y_ = new QLineEdit;
    frame_y_->setObjectName("FrameY");
    frames->addWidget(frame_x_, 1, 0);
    frames->addWidget(frame_y_, 1, 1);
    grid->addLayout(frames, 1, 1, 1, 2);

    current_ = new QCheckBox("CurrentPrinter");
    current_->setObjectName("CurrentPrinter");
    grid->addWidget(current_, 2, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName("OkButton");
    grid->addWidget(buttons, 3, 0, 1, 3);
    // OK reaches the overridden accept, which may refuse to close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The selection is copied first because DeleteButtonClick reads form_.selected.
    connect(delete_, &QPushButton::clicked, this, [this] {
        store_selection();
        form_.DeleteButtonClick();
    });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        store_selection();
        form_.QueListSelectionChange();
        // Delete follows the form's rule here even when no view is set on the form.
        delete_->setEnabled(form_.DeleteButtonEnabled);
    });
    load();
}

void IoLineSettingsDialog::refresh_queue() {
    // The blocker stops the selection changes made below from firing itemSelectionChanged and
    // calling back into the form.
    const QSignalBlocker block(list_);
    // The rows are made again only when the queue changed: a refresh from the list's own
    // signals must leave its items, and the click being handled, alone.
    const auto& entries = form_.QueList.entries();
    bool same = list_->count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < list_->count(); ++i)
        same = list_->item(i)->text() == QString::fromStdString(entries[static_cast<size_t>(i)].string());
    if (!same) {
        list_->clear();
        for (const auto& e : entries) list_->addItem(QString::fromStdString(e.string()));
    }
    // Selections are applied again row by row; rows beyond form_.selected keep their state.
    for (int i = 0; i < list_->count() && i < static_cast<int>(form_.selected.size()); ++i)
        list_->item(i)->setSelected(form_.selected[static_cast<size_t>(i)]);
    delete_->setEnabled(form_.DeleteButtonEnabled);
    ok_->setEnabled(form_.OkButtonEnabled);
}

void IoLineSettingsDialog::load() {
    refresh_queue();
    // An id with no button, such as a ModeGroup outside 0..1, leaves the group unchecked.
    if (auto* b = com_->button(form_.ComPortGroup)) b->setChecked(true);
    if (auto* b = mode_->button(form_.ModeGroup)) b->setChecked(true);
    frame_x_->setText(QString::fromStdString(form_.FrameX));
    frame_y_->setText(QString::fromStdString(form_.FrameY));
    current_->setChecked(form_.CurrentPrinter);
}

void IoLineSettingsDialog::store_selection() {
    form_.selected.assign(static_cast<size_t>(list_->count()), false);
    for (int i = 0; i < list_->count(); ++i) form_.selected[static_cast<size_t>(i)] = list_->item(i)->isSelected();
}

bool IoLineSettingsDialog::eventFilter(QObject* o, QEvent* e) {
    // Moves arrive on the list's viewport rather than on the list itself. The event always goes on
    // to the base filter, so the list still handles it.
    if (o == list_->viewport() && e->type() == QEvent::MouseMove) {
        store_selection();
        form_.QueListMouseMove();
        delete_->setEnabled(form_.DeleteButtonEnabled);
    }
    return QDialog::eventFilter(o, e);
}

void IoLineSettingsDialog::accept() {
    // checkedId is -1 when nothing is checked; max turns that into 0.
    form_.ComPortGroup = std::max(0, com_->checkedId());
    form_.ModeGroup = std::max(0, mode_->checkedId());
    form_.FrameX = frame_x_->text().toStdString();
    form_.FrameY = frame_y_->text().toStdString();
    form_.CurrentPrinter = current_->isChecked();
    // On refusal the dialog stays open with the typed text, after the form has shown its error.
    if (form_.OkButtonClick()) QDialog::accept();
}

void IoLineSettingsQtView::show_modal(TIoLineSettingsForm& form) {
    // The dialog lives on the stack for one exec, so dialog_ is cleared straight after it, and
    // refresh never reaches a destroyed dialog.
    IoLineSettingsDialog dialog(form, parent_);
    dialog_ = &dialog;
    dialog.exec();
    dialog_ = nullptr;
}

void IoLineSettingsQtView::refresh(TIoLineSettingsForm& /*form*/) {
    // Between shows there is no dialog, and refresh does nothing.
    if (dialog_) dialog_->refresh_queue();
}

}  // namespace kes
