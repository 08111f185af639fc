/*
 * Builds a modal Qt dialog over a TConfigDigitizer and keeps the two in step. Each widget signal
 * either writes into the model or calls one of its click methods, and show_form then copies the
 * model's digit button, command, active group and combo choices back into the widgets. Scale and
 * rotation are the exception: they are copied into their edits once at construction and read back
 * only when OK is pressed, so a redraw never overwrites what the user typed. The dialog accepts
 * only when OkClick succeeds, and Cancel rejects without calling OkClick.
 */
#include "commands/config_digitizer_form_qt.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kes {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The reporter is captured by reference in the OK handler, so it must outlive the dialog. Every
// widget is created with this dialog as its Qt parent, so the dialog deletes them along with
// itself.
ConfigDigitizerForm::ConfigDigitizerForm(TConfigDigitizer& form, Reporter& reporter, QWidget* parent)
    : QDialog(parent), form_(form) {
    setWindowTitle("Digitizer");
    auto* grid = new QGridLayout;
    // Both arrays are indexed by the same group number g that items(g), selected[g] and the radio
    // ids use, so the rows line up with the model's groups.
    const char* labels[4] = {"Poly", "Function", "Mouse Button", "ShortCut"};
    const char* names[4] = {"Poly", "Func", "Mouse", "ShortCut"};
    for (int g = 0; g < 4; ++g) {
        auto* c = new QComboBox(this);
        c->setObjectName(names[g]);
        for (const std::string& item : form_.items(g)) c->addItem(qs(item));
        // activated is emitted only when the user makes a choice, not when show_form calls
        // setCurrentIndex, so syncing the view never writes back into selected.
        connect(c, &QComboBox::activated, this, [this, g](int i) { form_.selected[static_cast<std::size_t>(g)] = i; });
        combos_[static_cast<std::size_t>(g)] = c;
        grid->addWidget(new QLabel(labels[g], this), g, 0);
        grid->addWidget(c, g, 1);
    }
    button_ = new QComboBox(this);
    button_->setObjectName("DigitButton");
    for (const std::string& b : TConfigDigitizer::button_items()) button_->addItem(qs(b));
    // DigitButtonChange swaps the model to another button's entry, and show_form then reloads the
    // command, the active group and all four combo choices from it.
    connect(button_, &QComboBox::activated, this, [this](int i) {
        form_.DigitButtonChange(i);
        show_form();
    });
    command_ = new QLineEdit(this);
    command_->setObjectName("Command");
    // The command is only ever shown from the model through show_form, so the user cannot edit it
    // here.
    command_->setReadOnly(true);
    scale_ = new QLineEdit(this);
    scale_->setObjectName("Scale");
    rotation_ = new QLineEdit(this);
    rotation_->setObjectName("Rotation");
    grid->addWidget(new QLabel("Digitizer Button", this), 4, 0);
    grid->addWidget(button_, 4, 1);
    grid->addWidget(new QLabel("Command", this), 5, 0);
    grid->addWidget(command_, 5, 1);
    grid->addWidget(new QLabel("Scale", this), 6, 0);
    grid->addWidget(scale_, 6, 1);
    grid->addWidget(new QLabel("Rotation", this), 7, 0);
    grid->addWidget(rotation_, 7, 1);

    auto* box = new QGroupBox("Active", this);
    box->setObjectName("ActiveGroup");
    auto* radios = new QVBoxLayout(box);
    // Each radio's id is its group index, so idClicked passes the group number straight to
    // ActiveGroupClick.
    groups_ = new QButtonGroup(this);
    for (int g = 0; g < 4; ++g) {
        auto* r = new QRadioButton(qs(TConfigDigitizer::group_items()[static_cast<std::size_t>(g)]), box);
        groups_->addButton(r, g);
        radios->addWidget(r);
    }
    connect(groups_, &QButtonGroup::idClicked, this, [this](int g) {
        form_.ActiveGroupClick(g);
        show_form();
    });

    add_ = new QPushButton("Add", this);
    add_->setObjectName("Add");
    connect(add_, &QPushButton::clicked, this, [this] {
        form_.AddClick();
        show_form();
    });
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("Ok");
    ok_->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Cancel");
    // The edits are copied into the model first because OkClick reads form_.scale and
    // form_.rotation. When OkClick returns false, accept is skipped and the dialog stays open so
    // the user can correct the values.
    connect(ok_, &QPushButton::clicked, this, [this, &reporter] {
        form_.scale = scale_->text().toStdString();
        form_.rotation = rotation_->text().toStdString();
        if (form_.OkClick(reporter)) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(box);
    side->addWidget(add_);
    side->addStretch();
    side->addWidget(ok_);
    side->addWidget(cancel);
    auto* top = new QHBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(side);
    // Set once here rather than in show_form, so later redraws caused by other widgets leave the
    // user's typing in place.
    scale_->setText(qs(form_.scale));
    rotation_->setText(qs(form_.rotation));
    // The first sync shows whatever button and group state the model was built with.
    show_form();
}

void ConfigDigitizerForm::show_form() {
    button_->setCurrentIndex(form_.digit_button);
    command_->setText(qs(form_.command));
    // button() returns null for an id with no radio, so an active_group outside 0..3 checks
    // nothing instead of crashing.
    if (QAbstractButton* b = groups_->button(form_.active_group)) b->setChecked(true);
    for (int g = 0; g < 4; ++g) {
        QComboBox* c = combos_[static_cast<std::size_t>(g)];
        // Only the active group's combo is enabled, following TConfigDigitizer::enabled.
        c->setEnabled(form_.enabled(g));
        // A stored choice beyond the combo's item count is shown as no selection. For example,
        // selected 5 in a three-item combo gives index -1, which leaves the combo blank.
        c->setCurrentIndex(form_.selected[static_cast<std::size_t>(g)] < c->count() ? form_.selected[static_cast<std::size_t>(g)]
                                                                                    : -1);
    }
}

// The view lives on the stack for the length of exec, so the call returns only after the dialog
// closes. The result is true only when OkClick succeeded.
bool run_config_digitizer_form(TConfigDigitizer& form, Reporter& reporter, QWidget* parent) {
    ConfigDigitizerForm view(form, reporter, parent);
    return view.exec() == QDialog::Accepted;
}

}  // namespace kes
