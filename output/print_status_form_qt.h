#pragma once
// "Print Status": the progress of a print job, with Cancel; and the printer document on
// a QPrinter (a CUPS printer or a PDF file).
#include <QDialog>

#include <memory>

#include "output/print_job.h"

class QLabel;
class QPainter;
class QPrinter;
class QProgressBar;
class QPushButton;

namespace kes {

class DrawView;
class MyFormGraphics;
class PainterCanvas;
class StrokeFontTable;

class QtPrinterDocument : public PrinterDocument {
public:
    QtPrinterDocument(QPrinter& printer, const DrawView& view, StrokeFontTable* fonts);
    ~QtPrinterDocument() override;
    bool begin() override;
    void new_page() override;
    void end() override;
    MyFormGraphics& device() override { return *device_; }

private:
    void clip_to_page();
    QPrinter& printer_;
    const DrawView& view_;
    StrokeFontTable* fonts_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<PainterCanvas> canvas_;
    std::unique_ptr<MyFormGraphics> device_;
};

// Runs the job page by page from the event loop; the result is the dialog's: 1 printed,
// 2 cancelled.
class TPrintStatusForm : public QDialog {
public:
    TPrintStatusForm(PrintThread& job, QWidget* parent = nullptr);
    int run();

    QLabel* page_label() const { return page_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancel_button() const { return cancel_; }

protected:
    void reject() override;

private:
    void next_page();

    PrintThread& job_;
    QLabel* page_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

}  // namespace kes
