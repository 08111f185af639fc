/*
 * Builds the Qt dialogs that show the attribute forms and the layer session, and turns clicks and
 * edits into calls on them. AttributeCell is a fixed-size widget whose painting and left clicks
 * are callbacks, so each cell draws from and reports to the form it was wired to.
 * ChooserDialogView places one cell per choice in a grid, plus a preview cell that repaints the
 * chosen value after each click. LayerDialogView binds nine rows and a scroll bar to the session,
 * copying the line edits back into the session before scrolling, resetting or OK.
 * QtAttributeDialogs shows each view modally on the stack and reports whether it was accepted.
 */
#include "commands/attribute_dialogs_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/canvas_qt_style.h"
#include "shell/status_boxes.h"

namespace kes {

namespace {

// Text cells of the layer rows: white, the text centred in black, a black frame.
void paint_text_cell(QPainter& p, const QRect& r, const std::string& text) {
    // The fill comes first so the text and frame are drawn over it.
    p.fillRect(r, Qt::white);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, QString::fromStdString(text));
    p.setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the frame's right and bottom edges inside the cell.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void paint_colour_cell(QPainter& p, const QRect& r, ColorRef c) {
    p.fillRect(r, to_qcolor(c));
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// OK is the default button, so Enter accepts. Callers that need work done before accepting must
// rewire OK's clicked signal.
QPushButton* add_buttons(QDialog* d, QBoxLayout* row, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton("OK", d);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    cancel = new QPushButton("Cancel", d);
    cancel->setObjectName("CancelButton");
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return ok;
}

}  // namespace

// ---- AttributeCell ----

AttributeCell::AttributeCell(const QString& name, QSize size, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setFixedSize(size);
}

void AttributeCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Without a painter callback the cell draws nothing.
    if (painter) painter(p, rect());
}

void AttributeCell::mousePressEvent(QMouseEvent* e) {
    // Only the left button reacts. Qt delivers a press before a double click, so a double click
    // also runs clicked first.
    if (e->button() == Qt::LeftButton && clicked) clicked();
}

void AttributeCell::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && double_clicked) double_clicked();
}

// ---- ChooserDialogView ----

ChooserDialogView::ChooserDialogView(ChooserForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setWindowTitle(form.caption());
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    const int n = form.cell_count();
    // One slot per choice, filled in index order by the loop below.
    cells_.resize(static_cast<size_t>(n), nullptr);
    QSize user_size;
    for (int i = 0; i < n; ++i) {
        QString name;
        QSize size;
        int grid_row = 0, grid_col = 0;
        switch (form.kind()) {
        case ChooserKind::colour: {
            // The grid position comes from the panel table. Index 9 (column 2, row 3) goes to grid
            // row 2, column 1.
            const ColourPanel& cp = colour_panels()[static_cast<size_t>(i)];
            name = QString::fromStdString(colour_panel_name(i));
            size = QSize(32, 32);
            grid_row = cp.row - 1;
            grid_col = cp.column - 1;
            // The preview is as wide as four cells plus the three 4-pixel gaps: 4 × 32 + 3 × 4 =
            // 140.
            user_size = QSize(4 * 32 + 3 * 4, 24);
            break;
        }
        case ChooserKind::pattern:
            name = pattern_cells()[static_cast<size_t>(i)].cell;
            size = QSize(48, 40);
            // Four patterns per row, so pattern 5 sits at row 1, column 1.
            grid_row = i / 4;
            grid_col = i % 4;
            user_size = QSize(4 * 48 + 3 * 4, 32);
            break;
        case ChooserKind::line:
            name = line_cells()[static_cast<size_t>(i)].cell;
            size = QSize(160, 20);
            // Line styles stack one per row in column 0.
            grid_row = i;
            user_size = QSize(160, 20);
            break;
        }
        auto* c = new AttributeCell(name, size, this);
        c->painter = [this, i](QPainter& p, const QRect& r) { paint_cell(p, r, i); };
        // Only the preview is repainted, because the cells themselves do not show the selection.
        c->clicked = [this, i] {
            form_.click(i);
            user_->update();
        };
        c->double_clicked = [this, i] {
            form_.double_click(i);
            user_->update();
            // The flag is set only by an in-range double click, so an ignored one never closes the
            // dialog.
            if (form_.accept_requested()) accept();
        };
        grid->addWidget(c, grid_row, grid_col);
        cells_[static_cast<size_t>(i)] = c;
    }
    outer->addLayout(grid);
    // The cell lambdas read user_ only on later clicks, after it has been set here. The line
    // picker also uses the "UserPattern" name.
    user_ = new AttributeCell(form.kind() == ChooserKind::colour ? "UserColor" : "UserPattern", user_size, this);
    // The preview paints whatever index the form currently holds as chosen.
    user_->painter = [this](QPainter& p, const QRect& r) { paint_cell(p, r, form_.chosen()); };
    outer->addWidget(user_, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    add_buttons(this, buttons, ok_, cancel_);
    outer->addLayout(buttons);
}

AttributeCell* ChooserDialogView::cell(int index) const {
    // Returns null outside the cells built by the constructor.
    if (index < 0 || index >= static_cast<int>(cells_.size())) return nullptr;
    return cells_[static_cast<size_t>(index)];
}

void ChooserDialogView::paint_cell(QPainter& p, const QRect& r, int index) const {
    switch (form_.kind()) {
    case ChooserKind::colour:
        // An index outside the palette paints ColorRef 0.
        p.fillRect(r, to_qcolor(index >= 0 && index < form_.cell_count() ? form_.panel_colour(index) : 0));
        break;
    case ChooserKind::pattern: {
        // Patterns past the eight cells show just the window background.
        p.fillRect(r, to_qcolor(kMainWindowColour));
        // Patterns past the eight cells have no brush to show.
        if (index < 0 || index >= form_.cell_count()) break;
        QColor c = to_qcolor(form_.draw_colour());
        p.setPen(c);
        // The brush uses the form's draw colour and the cell's brush style, and the pen frames it
        // in the same colour.
        p.setBrush(QBrush(c, to_qt_brush_style(pattern_cells()[static_cast<size_t>(index)].brush)));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    }
    case ChooserKind::line: {
        // On black, a 1-pixel pen in the cell's style crosses the vertical middle.
        p.fillRect(r, Qt::black);
        if (index < 0 || index >= form_.cell_count()) break;
        p.setPen(to_qpen(Pen{form_.draw_colour(), line_cells()[static_cast<size_t>(index)].pen, 1}));
        int y = r.center().y();
        p.drawLine(r.left(), y, r.right(), y);
        break;
    }
    }
}

// ---- LayerDialogView ----

LayerDialogView::LayerDialogView(LayerEditSession& session, QWidget* parent) : QDialog(parent), session_(session) {
    setWindowTitle("Set/Edit Layers");
    setModal(true);
    auto* outer = new QHBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    const char* headings[] = {"Current", "Name", "Color", "On", "Ratio"};
    // Headings take grid row 0, so session rows 1..9 map to grid rows 1..9.
    for (int c = 0; c < 5; ++c) grid->addWidget(new QLabel(headings[c], this), 0, c);
    rows_.resize(LayerEditSession::kRows);
    for (int row = 1; row <= LayerEditSession::kRows; ++row) {
        Row& r = rows_[static_cast<size_t>(row - 1)];
        const QString n = QString::number(row);
        r.current = new AttributeCell("Current" + n, QSize(32, 20), this);
        r.current->painter = [this, row](QPainter& p, const QRect& rc) {
            paint_text_cell(p, rc, session_.current_text(row));
        };
        r.current->clicked = [this, row] {
            session_.click_current(row);
            // Every row's current cell is repainted, since the star moves away from the old row.
            for (Row& each : rows_) each.current->update();
        };
        r.name = new QLineEdit(this);
        r.name->setObjectName("Name" + n);
        r.name->setMaxLength(static_cast<int>(kLayerNameMax));
        // textEdited fires only for user typing, not for setText in refresh, so refreshing does
        // not write back into the session.
        QObject::connect(r.name, &QLineEdit::textEdited, this,
                         [this, row](const QString& t) { session_.set_name_cell(row, t.toStdString()); });
        r.colour = new AttributeCell("Color" + n, QSize(32, 20), this);
        r.colour->painter = [this, row](QPainter& p, const QRect& rc) { paint_colour_cell(p, rc, session_.colour(row)); };
        r.colour->clicked = [this, row] {
            // May open the nested colour picker modally before the row repaints.
            session_.click_colour(row);
            rows_[static_cast<size_t>(row - 1)].colour->update();
        };
        r.on = new AttributeCell("On" + n, QSize(40, 20), this);
        r.on->painter = [this, row](QPainter& p, const QRect& rc) { paint_text_cell(p, rc, session_.on_text(row)); };
        r.on->clicked = [this, row] {
            session_.click_on(row);
            rows_[static_cast<size_t>(row - 1)].on->update();
        };
        r.ratio = new AttributeCell("Ratio" + n, QSize(32, 20), this);
        r.ratio->painter = [this, row](QPainter& p, const QRect& rc) {
            paint_text_cell(p, rc, session_.ratio_text(row));
        };
        auto* updown = new QVBoxLayout;
        updown->setSpacing(0);
        r.up = new QToolButton(this);
        r.up->setObjectName("UpDown" + n + "Up");
        r.up->setArrowType(Qt::UpArrow);
        r.up->setFixedSize(16, 10);
        r.down = new QToolButton(this);
        r.down->setObjectName("UpDown" + n + "Down");
        r.down->setArrowType(Qt::DownArrow);
        r.down->setFixedSize(16, 10);
        // Only the affected row's ratio cell is repainted after the session wraps the value.
        QObject::connect(r.up, &QToolButton::clicked, this, [this, row] {
            session_.ratio_up(row);
            rows_[static_cast<size_t>(row - 1)].ratio->update();
        });
        QObject::connect(r.down, &QToolButton::clicked, this, [this, row] {
            session_.ratio_down(row);
            rows_[static_cast<size_t>(row - 1)].ratio->update();
        });
        updown->addWidget(r.up);
        updown->addWidget(r.down);
        grid->addWidget(r.current, row, 0);
        grid->addWidget(r.name, row, 1);
        grid->addWidget(r.colour, row, 2);
        grid->addWidget(r.on, row, 3);
        grid->addWidget(r.ratio, row, 4);
        grid->addLayout(updown, row, 5);
    }
    outer->addLayout(grid);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName("ScrollBar1");
    // One step per layer, so the scroll bar positions match the session's 0..kMaxPosition.
    scroll_->setRange(0, LayerEditSession::kMaxPosition);
    scroll_->setPageStep(1);
    // Set before the connection below, so this does not scroll the session.
    scroll_->setValue(session.position());
    QObject::connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
        // The edits are copied first so the session's scroll stores them into the layers they were
        // typed for. The refresh then shows the new rows.
        take_names();
        session_.scroll(v);
        refresh();
    });
    outer->addWidget(scroll_);
    auto* buttons = new QVBoxLayout;
    reset_ = new QPushButton("Reset", this);
    reset_->setObjectName("Reset");
    QObject::connect(reset_, &QPushButton::clicked, this, [this] {
        take_names();
        // Repaints only when the user confirmed, since the session reloads its name cells only
        // then.
        if (session_.reset()) refresh();
    });
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("OkButton");
    ok_->setDefault(true);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("CancelButton");
    QObject::connect(ok_, &QPushButton::clicked, this, [this] {
        // The edits are copied and stored before accept, so the session holds them before exec
        // returns.
        take_names();
        session_.ok();
        accept();
    });
    // Cancel, Escape and closing all reject; putting the snapshot back is left to the caller.
    QObject::connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(reset_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    outer->addLayout(buttons);
    // Fills the name edits and cells from the session's initial rows.
    refresh();
}

void LayerDialogView::take_names() {
    // Every edit's text is copied, not only rows changed since the last copy.
    for (int row = 1; row <= LayerEditSession::kRows; ++row)
        session_.set_name_cell(row, rows_[static_cast<size_t>(row - 1)].name->text().toStdString());
}

void LayerDialogView::refresh() {
    for (int row = 1; row <= LayerEditSession::kRows; ++row) {
        Row& r = rows_[static_cast<size_t>(row - 1)];
        // setText does not emit textEdited, so this does not loop back into the session.
        r.name->setText(QString::fromStdString(session_.name_cell(row)));
        r.current->update();
        r.colour->update();
        r.on->update();
        r.ratio->update();
    }
}

// ---- BlockDialogView ----

BlockDialogView::BlockDialogView(BlockDialogForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setWindowTitle(form.caption());
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* new_label = new QLabel(form.new_label(), this);
    new_label->setObjectName("New");
    // The edit starts with the form's text, which symbol_dialog_run sets before showing.
    edit_ = new QLineEdit(QString::fromStdString(form.text), this);
    edit_->setObjectName("TextBox");
    auto* list_label = new QLabel(form.list_label(), this);
    list_label->setObjectName("List");
    list_ = new QListWidget(this);
    list_->setObjectName("ListBox");
    for (const std::string& item : form.items) list_->addItem(QString::fromStdString(item));
    QObject::connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The list holds the items in form order, so a widget row is the same 0-based index
        // click_item expects.
        form_.click_item(list_->row(item));
        edit_->setText(QString::fromStdString(form_.text));
    });
    outer->addWidget(new_label);
    outer->addWidget(edit_);
    outer->addWidget(list_label);
    outer->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    add_buttons(this, buttons, ok_, cancel_);
    // The plain accept is replaced so the edit's text reaches the form before the dialog closes;
    // Enter takes the same path through the default button.
    QObject::disconnect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(ok_, &QPushButton::clicked, this, [this] {
        form_.text = edit_->text().toStdString();
        accept();
    });
    outer->addLayout(buttons);
    // Focus goes to the edit so typing starts there.
    edit_->setFocus();
}

// ---- QtAttributeDialogs ----

bool QtAttributeDialogs::run_chooser(ChooserForm& form) {
    ChooserDialogView v(form, parent_);
    // Each view lives only for this call, and only Accepted counts as OK.
    return v.exec() == QDialog::Accepted;
}

bool QtAttributeDialogs::run_layers(LayerEditSession& session) {
    LayerDialogView v(session, parent_);
    return v.exec() == QDialog::Accepted;
}

bool QtAttributeDialogs::run_block_dialog(BlockDialogForm& form) {
    BlockDialogView v(form, parent_);
    return v.exec() == QDialog::Accepted;
}

}  // namespace kes
