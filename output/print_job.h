#pragma once
// The printing of the preview's tiles, one printer page each ("Print Status"). Every
// page's tile, overlays and rendering run as one step on the main thread; the status
// form calls step() until it answers false, and Cancel takes effect between pages.
#include <string>

namespace kes {

class MyFormGraphics;
class TPrintForm;

inline constexpr const char* kPrintStatusCaption = "Print Status";

// A printer document: begun once, a new page before every page but the first, ended
// once (the pages printed so far still print after a cancel).
class PrinterDocument {
public:
    virtual ~PrinterDocument() = default;
    virtual bool begin() = 0;
    virtual void new_page() = 0;
    virtual void end() = 0;
    // The device on the printer's canvas; valid between begin and end.
    virtual MyFormGraphics& device() = 0;
};

class PrintThread {
public:
    PrintThread(TPrintForm& preview, PrinterDocument& document);

    // Begins the document; false when the printer cannot start.
    bool start();
    // Prints the next page; false when there is none left or the job was cancelled.
    bool step();
    void cancel() { cancelled_ = true; }
    // Ends the document and puts the preview's tile back: 1 printed, 2 cancelled.
    int finish();

    int total() const { return total_; }
    int position() const { return position_; }
    // "<k> of <N> pages."
    std::string page_text() const;
    bool cancelled() const { return cancelled_; }

private:
    TPrintForm& preview_;
    PrinterDocument& document_;
    int total_ = 0;
    int position_ = 1;
    int next_ = 0;
    int saved_row_ = 0, saved_column_ = 0;
    bool started_ = false;
    bool cancelled_ = false;
};

}  // namespace kes
