/*
 * The Qt face of the print preview: a dialog whose menus drive a TPrintForm, a scrolled picture
 * widget that paints only its exposed part through the form, and a host that runs the dialog
 * modally, prints through a status form and opens the printer set-up dialog. Each menu action runs
 * one form handler and then `rebuilt`. That call ends the dialog once the form has set
 * `modal_result`; otherwise it resizes the picture to the form's pixel size and repaints it.
 * Painting goes to an image the size of the exposed part, and a canvas subclass shifts the
 * picture's coordinates into that image.
 */
#include "output/print_preview_form_qt.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <vector>

#include "output/print_job.h"
#include "output/print_status_form_qt.h"
#include "platform/qt/image_canvas.h"
#include "platform/reporting.h"
#include "render/draw_root.h"
#include "render/form_graphics.h"

namespace kes {

PrintPreviewPicture::PrintPreviewPicture(TPrintForm& form, StrokeFontTable* fonts, QWidget* parent)
    : QWidget(parent), form_(form), fonts_(fonts) {
    setObjectName("PaintBox1");
    // No background fill is needed: `paintEvent` covers the whole exposed area itself, with the
    // image or with a grey fill.
    setAutoFillBackground(false);
}

namespace {

// An image of one part of the picture: drawing arrives in the picture's pixels and lands
// translated by the part's corner.
class PictureWindowCanvas : public ImageCanvas {
public:
    // The image is only as large as the part, and `at_` is the part's top-left corner in picture
    // pixels.
    PictureWindowCanvas(QRect part, int dpi) : ImageCanvas(part.width(), part.height(), dpi), at_(part.topLeft()) {}

    // Picture coordinates become image coordinates by subtracting the corner. With the part at
    // (64, 32), picture pixel (70, 40) is image pixel (6, 8).
    ColorRef pixel(int x, int y) const override { return ImageCanvas::pixel(x - at_.x(), y - at_.y()); }
    void set_pixel(int x, int y, ColorRef c) override { ImageCanvas::set_pixel(x - at_.x(), y - at_.y(), c); }

protected:
    void draw_line(PixelPoint from, PixelPoint to, long long dash_offset) override {
        if (in_polygon_) ImageCanvas::draw_line(from, to, dash_offset);  // its points are moved already
        else ImageCanvas::draw_line(moved(from), moved(to), dash_offset);
    }
    void draw_polygon(std::span<const PixelPoint> points) override {
        std::vector<PixelPoint> m(points.begin(), points.end());
        for (PixelPoint& p : m) p = moved(p);
        // The flag is set only for the length of the base polygon call, so that any lines drawn
        // from within it are not shifted a second time.
        in_polygon_ = true;
        ImageCanvas::draw_polygon(m);
        in_polygon_ = false;
    }
    void draw_ellipse(int left, int top, int right, int bottom) override {
        const PixelPoint a = moved({left, top}), b = moved({right, bottom});
        ImageCanvas::draw_ellipse(a.x, a.y, b.x, b.y);
    }

private:
    // Far-away coordinates stay far away rather than wrap.
    static int shift(int v, int by) {
        // Subtracting in long long cannot overflow. The clamp then pins the result, so v = INT_MIN
        // + 5 with by = 64 gives INT_MIN instead of wrapping to a large positive value.
        const long long r = static_cast<long long>(v) - by;
        return static_cast<int>(std::clamp<long long>(r, INT_MIN, INT_MAX));
    }
    PixelPoint moved(PixelPoint p) const { return {shift(p.x, at_.x()), shift(p.y, at_.y())}; }
    QPoint at_;
    bool in_polygon_ = false;
};

}  // namespace

void PrintPreviewPicture::paintEvent(QPaintEvent* e) {
    // Only the exposed part, on an image of its size: the memory a repaint takes is the
    // window's, whatever the zoom. Hatch brushes repeat every 8 pixels, so the part
    // starts on a multiple of 8 to keep them where the whole picture has them.
    const QRect exposed = e->rect() & rect();
    if (exposed.isEmpty()) return;
    // Only the top-left corner is rounded down. An exposed corner at (13, 21) gives a part
    // starting at (8, 16) that ends at the exposed bottom-right, so the part always contains the
    // exposed area.
    const QRect part(QPoint(exposed.left() & ~7, exposed.top() & ~7), exposed.bottomRight());
    PictureWindowCanvas canvas(part, logicalDpiX());
    QPainter p(this);
    // A null image means the part's pixels could not be had. The exposed area is greyed, and the
    // out-of-memory report is queued only once until a paint succeeds again, which resets the
    // flag.
    if (canvas.image().isNull()) {
        p.fillRect(exposed, Qt::lightGray);
        if (!out_of_memory_shown_) {
            // Not from inside a paint event: a message box runs an event loop.
            out_of_memory_shown_ = true;
            QTimer::singleShot(0, this, [this] { out_of_memory(form_.context().root.reporter); });
        }
        return;
    }
    out_of_memory_shown_ = false;
    // The last argument is the own-resolution flag that `PaintBox1Paint` expects for the picture.
    MyFormGraphics device(form_.context().root.view, &canvas, fonts_, true);
    // QRect's right() and bottom() are inclusive, which matches the clip area's edges-included
    // rule.
    form_.PaintBox1Paint(device, ClipRect{static_cast<double>(part.left()), static_cast<double>(part.top()),
                                          static_cast<double>(part.right()), static_cast<double>(part.bottom())});
    // The image goes back at the part's corner, which undoes the canvas shift.
    p.drawImage(part.topLeft(), canvas.image());
}

PrintPreviewDialog::PrintPreviewDialog(TPrintForm& form, StrokeFontTable* fonts, QWidget* parent)
    : QDialog(parent), form_(form) {
    setWindowTitle(kPreviewCaption);
    setObjectName("TPrintForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);

    // Wrapping every handler this way makes the dialog re-read the form after each click, whether
    // the click ended the preview, resized it or changed the page count.
    auto then_rebuild = [this](std::function<void()> fn) {
        return [this, fn] {
            fn();
            rebuilt();
        };
    };
    QMenu* print = bar->addMenu("Print");
    add(print, "PrintPages", "Print &Pages", then_rebuild([this] { form_.OnPrint(); }));
    add(print, "Settings", "Print &Setup", then_rebuild([this] { form_.SettingsClick(); }));
    add(print, "Exit", "E&xit Printing", then_rebuild([this] { form_.ExitClick(); }));

    QMenu* settings = bar->addMenu("Settings");
    using T = TPrintForm::Toggle;
    add(settings, "AlignmentMarks", "&Alignment Marks", then_rebuild([this] { form_.ToggleMenuClick(T::alignment_marks); }),
        true)
        ->setChecked(form_.AlignmentMarks);
    add(settings, "LabelPage", "&Label Pages", then_rebuild([this] { form_.ToggleMenuClick(T::label_pages); }), true)
        ->setChecked(form_.LabelPage);
    QAction* marker = add(settings, "MarkerLabels", "&Marker Labels",
                          then_rebuild([this] { form_.ToggleMenuClick(T::marker_labels); }), true);
    marker->setChecked(form_.MarkerLabels);
    // The Marker Labels item is visible only when the extents functions have set
    // `MarkerLabelsVisible`.
    marker->setVisible(form_.MarkerLabelsVisible);

    QMenu* align = bar->addMenu("Alignment");
    auto* vertical = new QActionGroup(this);
    auto* horizontal = new QActionGroup(this);
    struct V {
        const char *name, *text;
        VerticalAlign v;
    };
    for (const V& v : {V{"TopAlignMenu", "&Top", VerticalAlign::top}, V{"VCenterAlignMenu", "&Middle", VerticalAlign::middle},
                       V{"BottomAlignMenu", "&Bottom", VerticalAlign::bottom},
                       V{"PrintAreaAlignMenu", "-", VerticalAlign::print_area}}) {
        // The enum is captured by value because the loop variable does not outlive the loop.
        QAction* a = add(align, v.name, v.text, then_rebuild([this, v = v.v] { form_.AlignMenuClick(v); }), true);
        a->setActionGroup(vertical);
        a->setChecked(form_.valign == v.v);
    }
    align->addSeparator();
    struct H {
        const char *name, *text;
        HorizontalAlign h;
    };
    for (const H& h : {H{"LeftAlignMenu", "&Left", HorizontalAlign::left}, H{"HCenterAlignMenu", "&Center", HorizontalAlign::center},
                       H{"RightAlignMenu", "&Right", HorizontalAlign::right}}) {
        QAction* a = add(align, h.name, h.text, then_rebuild([this, h = h.h] { form_.AlignMenuClick(h); }), true);
        a->setActionGroup(horizontal);
        a->setChecked(form_.halign == h.h);
    }

    QMenu* zoom = bar->addMenu("Zoom");
    add(zoom, "ZoomIn", "Zoom &In", then_rebuild([this] { form_.ZoomInClick(); }))->setShortcut(Qt::Key_F2);
    add(zoom, "ZoomOut", "Zoom &Out", then_rebuild([this] { form_.ZoomOutClick(); }))->setShortcut(Qt::Key_F1);

    // The scroll area takes ownership of the picture, and the layout takes ownership of the scroll
    // area and the status bar.
    scroll_ = new QScrollArea;
    scroll_->setBackgroundRole(QPalette::Dark);
    picture_ = new PrintPreviewPicture(form_, fonts);
    scroll_->setWidget(picture_);
    layout->addWidget(scroll_);
    status_ = new QStatusBar;
    status_->setObjectName("StatusBar1");
    layout->addWidget(status_);
    resize(800, 600);
    // The first call sizes the picture and the status text before the dialog is shown.
    rebuilt();
}

QAction* PrintPreviewDialog::add(QMenu* menu, const char* name, const char* text, std::function<void()> fn,
                                 bool checkable) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    a->setCheckable(checkable);
    connect(a, &QAction::triggered, this, [fn] { fn(); });
    return a;
}

QAction* PrintPreviewDialog::action(const char* name) const { return findChild<QAction*>(name); }

void PrintPreviewDialog::rebuilt() {
    // Exit sets 2 and other handlers may set a result; any nonzero value ends `exec` with that
    // code.
    if (form_.modal_result != 0) {
        done(form_.modal_result);
        return;
    }
    // The pixel size depends on the picture's logical resolution, so the same layout is larger on
    // a denser screen.
    const PixelPoint size = form_.size_print_preview(picture_->logicalDpiX(), picture_->logicalDpiY());
    picture_->resize(size.x, size.y);
    status_->showMessage(QString("%1 x %2 pages").arg(form_.columns).arg(form_.rows));
    picture_->update();
}

void PrintPreviewDialog::reject() {
    form_.ExitClick();
    // Closing the window or pressing Escape arrives here. `ExitClick` runs first so that the form
    // holds the same result as Exit Printing.
    QDialog::reject();
}

void QtPrintHost::show_preview(TPrintForm& form) {
    PrintPreviewDialog dialog(form, fonts_, parent_);
    // The dialog exists only while `exec` runs; its handlers act on the form.
    dialog.exec();
}

int QtPrintHost::print_pages(TPrintForm& form) {
    // Without an installed printer the printer is a PDF file: it needs a name for this job.
    const bool unnamed_pdf = printer_.outputFormat() == QPrinter::PdfFormat && printer_.outputFileName().isEmpty();
    if (unnamed_pdf) {
        const ProgramState& state = form.context().root.state;
        std::string base = std::filesystem::path(state.global.file_name).stem().string();
        // A drawing with no file name still gets a proposed name.
        if (base.empty()) base = "NoName";
        const std::filesystem::path proposed = std::filesystem::path(state.global.drawing_folder) / (base + ".pdf");
        // When `choose_pdf_file` is set, it replaces the save dialog.
        const QString file = choose_pdf_file ? choose_pdf_file(QString::fromStdString(proposed.string()))
                                             : QFileDialog::getSaveFileName(parent_, "Print to PDF file",
                                                                            QString::fromStdString(proposed.string()),
                                                                            "PDF files (*.pdf)");
        // A cancelled file choice returns 0, which is neither the printed code (1) nor the
        // cancelled code (2).
        if (file.isEmpty()) return 0;
        printer_.setOutputFileName(file);
    }
    int r = 0;
    {
        QtPrinterDocument document(printer_, form.context().root.view, fonts_);
        PrintThread job(form, document);
        TPrintStatusForm status(job, parent_);
        r = status.run();
        // The warning is shown only when the job did not print, got no further than position 1 and
        // was not cancelled by the user.
        if (r != 1 && job.position() <= 1 && !job.cancelled())
            QMessageBox::warning(parent_, "Error", "The printer could not start the job.");
    }
    // The name was set for this job alone, so the next unnamed PDF job asks for a name again.
    if (unnamed_pdf) printer_.setOutputFileName(QString());
    return r;
}

void QtPrintHost::printer_setup() {
    // The printer (or a PDF file), its paper and orientation.
    QPrintDialog dialog(&printer_, parent_);
    dialog.setWindowTitle("Print Setup");
    dialog.exec();
}

}  // namespace kes
