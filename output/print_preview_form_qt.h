#pragma once
// The Qt view of the print preview: a dialog with its menu, a scrolled white picture of
// every tile, and the printer host that prints the pages, plots, and runs the printer
// set-up dialog.
#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>

#include "output/print_preview.h"

class QAction;
class QActionGroup;
class QPrinter;
class QScrollArea;
class QStatusBar;

namespace kes {

class StrokeFontTable;

class PrintPreviewPicture : public QWidget {
public:
    PrintPreviewPicture(TPrintForm& form, StrokeFontTable* fonts, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TPrintForm& form_;
    StrokeFontTable* fonts_;
    bool out_of_memory_shown_ = false;
};

class PrintPreviewDialog : public QDialog {
public:
    PrintPreviewDialog(TPrintForm& form, StrokeFontTable* fonts, QWidget* parent = nullptr);
    // Sizes the picture after a rebuild, repaints it, and closes when a handler ended the form.
    void rebuilt();
    PrintPreviewPicture* picture() const { return picture_; }
    QAction* action(const char* name) const;

    void reject() override;

private:
    QAction* add(QMenu* menu, const char* name, const char* text, std::function<void()> fn, bool checkable = false);

    TPrintForm& form_;
    PrintPreviewPicture* picture_;
    QScrollArea* scroll_;
    QStatusBar* status_;
};

class QtPrintHost : public PrintHost {
public:
    QtPrintHost(QPrinter& printer, StrokeFontTable* fonts, QWidget* parent = nullptr)
        : printer_(printer), fonts_(fonts), parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }
    void show_preview(TPrintForm& form) override;
    int print_pages(TPrintForm& form) override;
    void printer_setup() override;
    // Asks where a PDF printer without a file writes this job (empty: cancelled); a file
    // dialog when not set.
    std::function<QString(const QString& proposed)> choose_pdf_file;

private:
    QPrinter& printer_;
    StrokeFontTable* fonts_;
    QWidget* parent_;
};

}  // namespace kes
