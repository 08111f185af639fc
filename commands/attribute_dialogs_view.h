#pragma once
// The Qt forms of the attribute dialogs: custom-painted cells over the forms and the
// layer session of attribute_dialogs.h. A click chooses, a double click chooses and
// closes with OK.
#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

#include "commands/attribute_dialogs.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace kes {

// One painted cell; the name of the original control is its object name.
class AttributeCell : public QWidget {
public:
    AttributeCell(const QString& name, QSize size, QWidget* parent);
    std::function<void(QPainter&, const QRect&)> painter;
    std::function<void()> clicked;
    std::function<void()> double_clicked;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// "Color", "Fill Pattern" or "Line Type", by the form's kind.
class ChooserDialogView : public QDialog {
public:
    ChooserDialogView(ChooserForm& form, QWidget* parent = nullptr);
    // The cell of a colour index, pattern or style; null outside the form's range.
    AttributeCell* cell(int index) const;
    AttributeCell* user_cell() const { return user_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    void paint_cell(QPainter& p, const QRect& r, int index) const;
    ChooserForm& form_;
    std::vector<AttributeCell*> cells_;
    AttributeCell* user_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// "Set/Edit Layers": nine rows over the layers and a scroll bar.
class LayerDialogView : public QDialog {
public:
    LayerDialogView(LayerEditSession& session, QWidget* parent = nullptr);
    // Row 1..9.
    AttributeCell* current_cell(int row) const { return rows_.at(static_cast<size_t>(row - 1)).current; }
    AttributeCell* colour_cell(int row) const { return rows_.at(static_cast<size_t>(row - 1)).colour; }
    AttributeCell* on_cell(int row) const { return rows_.at(static_cast<size_t>(row - 1)).on; }
    AttributeCell* ratio_cell(int row) const { return rows_.at(static_cast<size_t>(row - 1)).ratio; }
    QLineEdit* name_edit(int row) const { return rows_.at(static_cast<size_t>(row - 1)).name; }
    QToolButton* up_button(int row) const { return rows_.at(static_cast<size_t>(row - 1)).up; }
    QToolButton* down_button(int row) const { return rows_.at(static_cast<size_t>(row - 1)).down; }
    QScrollBar* scroll_bar() const { return scroll_; }
    QPushButton* reset_button() const { return reset_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    struct Row {
        AttributeCell* current = nullptr;
        QLineEdit* name = nullptr;
        AttributeCell* colour = nullptr;
        AttributeCell* on = nullptr;
        AttributeCell* ratio = nullptr;
        QToolButton* up = nullptr;
        QToolButton* down = nullptr;
    };
    void refresh();
    void take_names();
    LayerEditSession& session_;
    std::vector<Row> rows_;
    QScrollBar* scroll_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// "Select a Symbol" or "Group": the edit has the focus; a click in the list copies the
// item into the edit.
class BlockDialogView : public QDialog {
public:
    BlockDialogView(BlockDialogForm& form, QWidget* parent = nullptr);
    QLineEdit* text_box() const { return edit_; }
    QListWidget* list_box() const { return list_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    BlockDialogForm& form_;
    QLineEdit* edit_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The program's attribute dialogs, modal over the main window.
class QtAttributeDialogs : public AttributeDialogs {
public:
    explicit QtAttributeDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }
    bool run_chooser(ChooserForm& form) override;
    bool run_layers(LayerEditSession& session) override;
    bool run_block_dialog(BlockDialogForm& form) override;

private:
    QWidget* parent_;
};

}  // namespace kes
