/*
 * Prints the preview's tiles as one printer page each, advancing one page per step. start saves
 * the preview's current tile and begins the document; step maps a running index to a row and
 * column; finish ends the document and restores the tile. They must be called in that order.
 */
#include "output/print_job.h"

#include "output/print_preview.h"
#include "platform/long_work.h"
#include "platform/reporting.h"

namespace kes {

PrintThread::PrintThread(TPrintForm& preview, PrinterDocument& document)
    : preview_(preview), document_(document), total_(preview.rows * preview.columns) {}

std::string PrintThread::page_text() const { return strprintf("%d of %d pages.", position_, total_); }

bool PrintThread::start() {
    saved_row_ = preview_.current_row;
    saved_column_ = preview_.current_column;
    position_ = 1;
    next_ = 0;
    preview_.begin_page_job();
    started_ = document_.begin();
    return started_;
}

bool PrintThread::step() {
    if (!started_ || cancelled_ || next_ >= total_) return false;
    const int k = next_++;
    position_ = k + 1;
    // Every page but the first opens a new printer page first.
    if (k > 0) document_.new_page();
    try {
        // Index k maps to row k / columns and column k % columns: with 3 columns, k = 4 is row 1,
        // column 1.
        preview_.print_page(document_.device(), k / preview_.columns, k % preview_.columns);
    } catch (const RunStopped&) {
        // Esc inside a long page ends the job as its Cancel does
        cancelled_ = true;
    }
    return next_ < total_ && !cancelled_;
}

int PrintThread::finish() {
    if (started_) document_.end();
    started_ = false;
    preview_.end_page_job();
    preview_.current_row = saved_row_;
    preview_.current_column = saved_column_;
    if (preview_.shown()) preview_.refresh_print_overlays();
    // Pages left unprinted also count as cancelled, so a document that failed to begin returns 2
    // when there are pages.
    return cancelled_ || next_ < total_ ? 2 : 1;
}

}  // namespace kes
