/*
 * Builds a modal dialog whose rows mirror EditArrowModel. Each row's widgets are created once, and
 * refill copies the model's row texts, colours and base highlight into them. Every user action (a
 * layer or break click, a nudge, scrolling, a mode or unit choice, OK) first calls commit_pending
 * so typed but unfinished cells reach the model, then changes the model and calls refill. The
 * filling_ flag is raised during refill, and editingFinished signals that arrive then are ignored.
 * run_edit_arrow_form reports whether the dialog was accepted.
 */
#include "commands/edit_arrow_form_qt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/canvas_qt_style.h"
#include "render/form_graphics.h"

namespace kes {

namespace {

// Background of the base size's cells, which the model marks only in Scaled and Relative modes;
// applied in refill.
const QColor kAqua(0, 255, 255);

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The layer's colour as a rounded swatch inset by a tenth, with a black frame.
class Swatch : public QWidget {
public:
    // With this fixed size, the tenth inset in paintEvent is 2.8 by 2 pixels on each side.
    explicit Swatch(QWidget* parent) : QWidget(parent) { setFixedSize(28, 20); }
    // Palette index of the layer, turned into a colour by palette_colour on every paint.
    int colour = 0;
    // Cell background behind the rounded swatch, set to the row's background so the base highlight
    // covers the swatch too.
    QColor back = Qt::white;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), back);
        QRectF r = QRectF(rect()).adjusted(width() / 10.0, height() / 10.0, -width() / 10.0, -height() / 10.0);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(to_qcolor(palette_colour(colour)));
        p.drawRoundedRect(r, 3, 3);
    }
};

// A read-only cell or label that reports a click.
class ClickEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> clicked;

protected:
    // The base handler runs first so the cursor and selection still behave as in a plain line
    // edit; the callback then fires on every press.
    void mousePressEvent(QMouseEvent* e) override {
        QLineEdit::mousePressEvent(e);
        if (clicked) clicked();
    }
};

// Same click report for a label; QLabel's own press handling is not called.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> clicked;

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (clicked) clicked();
    }
};

// Auto-repeat makes a held arrow keep emitting clicked, and each click is a separate nudge of the
// model.
QToolButton* nudge_button(QWidget* parent, Qt::ArrowType arrow, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setObjectName(name);
    b->setFixedSize(16, 11);
    b->setAutoRepeat(true);
    return b;
}

// Base is the palette role a line edit fills its text area with, so this tints the cell and not
// the window.
void set_back(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
}

}  // namespace

TEditArrowForm::TEditArrowForm(EditArrowModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle("Edit Grading Arrows");
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    x_label_ = new QLabel(this);
    y_label_ = new QLabel(this);
    grid->addWidget(x_label_, 0, 2);
    grid->addWidget(y_label_, 0, 4);
    // Object names carry the row number, e.g. XEdit3 and XUpDown3Up, so each widget can be found
    // by name.
    for (int i = 0; i < EditArrowModel::kRows; ++i) {
        RowWidgets& r = rows_[static_cast<std::size_t>(i)];
        const QString n = QString::number(i);
        auto* layer = new ClickEdit(this);
        layer->setReadOnly(true);
        layer->setObjectName("Layer" + n);
        layer->setFixedWidth(90);
        // Clicking the layer cell makes that row's size the base; pending typing is committed
        // first so it is read against the old base.
        layer->clicked = [this, i] {
            commit_pending();
            model_.make_base(i);
            refill();
        };
        r.layer = layer;
        r.colour = new Swatch(this);
        r.colour->setObjectName("Color" + n);
        r.x = new QLineEdit(this);
        r.x->setObjectName("XEdit" + n);
        r.y = new QLineEdit(this);
        r.y->setObjectName("YEdit" + n);
        for (QLineEdit* e : {r.x, r.y}) e->setFixedWidth(110);
        r.x_up = nudge_button(this, Qt::UpArrow, "XUpDown" + n + "Up");
        r.x_down = nudge_button(this, Qt::DownArrow, "XUpDown" + n + "Down");
        r.y_up = nudge_button(this, Qt::UpArrow, "YUpDown" + n + "Up");
        r.y_down = nudge_button(this, Qt::DownArrow, "YUpDown" + n + "Down");
        auto* brk = new ClickLabel(this);
        brk->setObjectName("Break" + n);
        brk->setFrameStyle(QFrame::Panel | QFrame::Raised);
        brk->setAlignment(Qt::AlignCenter);
        brk->setFixedSize(20, 20);
        brk->clicked = [this, i] {
            commit_pending();
            model_.toggle_break(i);
            refill();
        };
        r.brk = brk;

        // Stacks an up and a down button with no margin or spacing into one grid cell.
        auto nudges = [this](QToolButton* up, QToolButton* down) {
            auto* w = new QWidget(this);
            auto* v = new QVBoxLayout(w);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(0);
            v->addWidget(up);
            v->addWidget(down);
            return w;
        };
        grid->addWidget(r.layer, i + 1, 0);
        grid->addWidget(r.colour, i + 1, 1);
        grid->addWidget(r.x, i + 1, 2);
        grid->addWidget(nudges(r.x_up, r.x_down), i + 1, 3);
        grid->addWidget(r.y, i + 1, 4);
        grid->addWidget(nudges(r.y_up, r.y_down), i + 1, 5);
        grid->addWidget(r.brk, i + 1, 6);

        // EditExit.
        connect(r.x, &QLineEdit::editingFinished, this, [this] { if (!filling_) commit_pending(); });
        connect(r.y, &QLineEdit::editingFinished, this, [this] { if (!filling_) commit_pending(); });
        // Shared by the row's four buttons: y picks the column and up picks the direction of the
        // step.
        auto nudge = [this, i](bool y, bool up) {
            commit_pending();
            model_.nudge(i, y, up);
            refill();
        };
        connect(r.x_up, &QToolButton::clicked, this, [nudge] { nudge(false, true); });
        connect(r.x_down, &QToolButton::clicked, this, [nudge] { nudge(false, false); });
        connect(r.y_up, &QToolButton::clicked, this, [nudge] { nudge(true, true); });
        connect(r.y_down, &QToolButton::clicked, this, [nudge] { nudge(true, false); });
    }
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName("ScrollBar");
    // A page step of the visible row count makes a page click move by a whole screen of sizes.
    scroll_->setRange(0, EditArrowModel::kScrollMax);
    scroll_->setPageStep(EditArrowModel::kRows);
    grid->addWidget(scroll_, 1, 7, EditArrowModel::kRows, 1);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
        commit_pending();
        model_.set_scroll(v);
        refill();
    });

    modes_ = new QComboBox(this);
    modes_->setObjectName("ModeList");
    for (const std::string& m : EditArrowModel::mode_items()) modes_->addItem(qs(m));
    modes_->setCurrentIndex(model_.mode_list_index());
    connect(modes_, &QComboBox::activated, this, [this](int i) {
        commit_pending();
        model_.set_mode(i);
        refill();
    });
    units_ = new QComboBox(this);
    units_->setObjectName("UnitList");
    for (const std::string& u : model_.unit_items()) units_->addItem(qs(u));
    // The saved unit index can exceed this list, since the metric list has two entries and the
    // inch list six; in that case no item is selected.
    units_->setCurrentIndex(model_.unit_index() < units_->count() ? model_.unit_index() : -1);
    connect(units_, &QComboBox::activated, this, [this](int i) {
        commit_pending();
        model_.set_unit_index(i);
        refill();
    });
    name_ = new QLineEdit(qs(model_.name), this);
    name_->setObjectName("Name");
    ok_ = new QPushButton("Ok", this);
    ok_->setObjectName("OkButton");
    // Being the default button, OK is pressed by Enter in any cell, which is why ok_clicked
    // commits pending text itself.
    ok_->setDefault(true);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("CancelButton");
    connect(ok_, &QPushButton::clicked, this, [this] { ok_clicked(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Name", this));
    bottom->addWidget(name_);
    bottom->addWidget(modes_);
    bottom->addWidget(units_);
    bottom->addStretch();
    bottom->addWidget(ok_);
    bottom->addWidget(cancel_);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(bottom);
    // Fills the cells once the whole layout exists.
    refill();
}

void TEditArrowForm::refill() {
    // While this is raised, the editingFinished handlers above do nothing, so setText here cannot
    // feed the model its own text.
    filling_ = true;
    x_label_->setText(qs(model_.x_label()));
    y_label_->setText(qs(model_.y_label()));
    const QColor window = palette().color(QPalette::Base);
    for (int i = 0; i < EditArrowModel::kRows; ++i) {
        RowWidgets& w = rows_[static_cast<std::size_t>(i)];
        EditArrowModel::Row r = model_.row(i);
        // Only base rows differ from the normal cell background.
        QColor back = r.base ? kAqua : window;
        w.layer->setText(qs(r.layer));
        w.x->setText(qs(r.x));
        w.y->setText(qs(r.y));
        for (QLineEdit* e : {w.layer, w.x, w.y}) set_back(e, back);
        auto* swatch = static_cast<Swatch*>(w.colour);
        swatch->colour = r.colour;
        swatch->back = back;
        swatch->update();
        w.brk->setText(r.is_break ? "B" : " ");
    }
    filling_ = false;
}

void TEditArrowForm::commit_pending() {
    // Every typed cell is read before the first edit shows the rows again.
    struct Pending {
        int row;
        bool y;
        std::string text;
    };
    // Every cell is read before anything is applied, because the refill at the end overwrites each
    // cell with setText, which also clears its modified flag.
    std::vector<Pending> pending;
    for (int i = 0; i < EditArrowModel::kRows; ++i)
        for (bool y : {false, true}) {
            QLineEdit* e = y ? rows_[static_cast<std::size_t>(i)].y : rows_[static_cast<std::size_t>(i)].x;
            if (!e->isModified()) continue;
            // Cleared now so a later commit, such as the editingFinished that follows a button
            // press, does not apply the same text twice.
            e->setModified(false);
            pending.push_back({i, y, e->text().toStdString()});
        }
    for (const Pending& p : pending) model_.edit(p.row, p.y, p.text);
    // Refilled only when something was applied; the calling handler does its own refill
    // afterwards.
    if (!pending.empty()) refill();
}

void TEditArrowForm::ok_clicked() {
    // Enter on the default button does not move the focus: take what is being typed.
    commit_pending();
    // The name is copied only here, so Cancel leaves model_.name as it was.
    model_.name = name_->text().toStdString();
    // ok may round the stored values, so it runs after the last typed value has been committed.
    model_.ok();
    accept();
}

bool run_edit_arrow_form(EditArrowModel& model, QWidget* parent) {
    // exec blocks in a local event loop until accept or reject.
    TEditArrowForm form(model, parent);
    return form.exec() == QDialog::Accepted;
}

}  // namespace kes
