/*
 * Prints a job on a QPrinter and shows its progress. QtPrinterDocument opens a QPainter on the
 * printer in begin(), clips it to the page, and stacks a PainterCanvas and a MyFormGraphics device
 * on top. end() takes them down in reverse order, and the destructor calls it. TPrintStatusForm
 * drives a PrintThread one step per event-loop turn through zero-delay timers, so Cancel and Esc
 * are handled between pages, and finish() gives the dialog's result.
 */
#include "output/print_status_form_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/painter_canvas.h"
#include "render/form_graphics.h"

namespace kes {

QtPrinterDocument::QtPrinterDocument(QPrinter& printer, const DrawView& view, StrokeFontTable* fonts)
    : printer_(printer), view_(view), fonts_(fonts) {}

// Calls this class's end() directly; it does nothing when no painter is held, so a failed begin()
// or an earlier end() is harmless.
QtPrinterDocument::~QtPrinterDocument() { QtPrinterDocument::end(); }

bool QtPrinterDocument::begin() {
    painter_ = std::make_unique<QPainter>();
    // On failure the painter is dropped, so end() finds nothing to close; device() must not be
    // used after a false return.
    if (!painter_->begin(&printer_)) {
        painter_.reset();
        return false;
    }
    clip_to_page();
    canvas_ = std::make_unique<PainterCanvas>(*painter_);
    // Built last and reset first in end(), since the device draws through the canvas and the
    // canvas through the painter.
    device_ = std::make_unique<MyFormGraphics>(view_, canvas_.get(), fonts_);
    return true;
}

// The margins are paper too: a shape cut at the canvas's guard band must not show its cut
// edges there, and what lies beyond this tile belongs to the next one.
void QtPrinterDocument::clip_to_page() {
    painter_->setClipRect(QRect(0, 0, printer_.width(), printer_.height()));
}

void QtPrinterDocument::new_page() {
    printer_.newPage();
    // While the painter is open, each new page gets the same page-sized clip.
    if (painter_) clip_to_page();
}

void QtPrinterDocument::end() {
    if (!painter_) return;
    device_.reset();
    canvas_.reset();
    // end(), not abort(): the pages printed so far still print.
    painter_->end();
    painter_.reset();
}

TPrintStatusForm::TPrintStatusForm(PrintThread& job, QWidget* parent) : QDialog(parent), job_(job) {
    setWindowTitle(kPrintStatusCaption);
    setObjectName("TPrintStatusForm");
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("Printing ");
    label->setObjectName("Label1");
    page_ = new QLabel("Page");
    page_->setObjectName("Page");
    row->addWidget(label);
    row->addWidget(page_);
    v->addLayout(row);
    bar_ = new QProgressBar;
    bar_->setObjectName("Bar");
    bar_->setMinimum(0);
    v->addWidget(bar_);
    cancel_ = new QPushButton("Cancel");
    cancel_->setObjectName("CancelButton");
    v->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] { job_.cancel(); });
}

void TPrintStatusForm::reject() { job_.cancel(); }  // Esc: the job ends after this page

int TPrintStatusForm::run() {
    // The first page shows before the job starts; if start() fails, run() returns 2 without
    // showing the dialog.
    bar_->setMaximum(job_.total());
    page_->setText(QString::fromStdString(job_.page_text()));
    bar_->setValue(1);
    if (!job_.start()) return 2;
    // The first step is queued so exec() starts its event loop first; each step then queues the
    // next, letting clicks in between.
    QTimer::singleShot(0, this, [this] { next_page(); });
    return exec();
}

void TPrintStatusForm::next_page() {
    const bool more = job_.step();
    page_->setText(QString::fromStdString(job_.page_text()));
    bar_->setValue(job_.position());
    if (more) {
        QTimer::singleShot(0, this, [this] { next_page(); });
        return;
    }
    // Once step() reports no more pages, finish() gives the result that exec() and run() return.
    done(job_.finish());
}

}  // namespace kes
