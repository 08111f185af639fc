// Printing to a PDF file and the preview's picture, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>

#include "output/print_job.h"
#include "output/print_preview.h"
#include "output/print_preview_form_qt.h"
#include "output/print_status_form_qt.h"
#include "platform/qt/qt_printer_metrics.h"
#include "render/stroke_font.h"
#include "output_fixture.h"
#include "platform/text_file.h"

namespace kes::testing {
namespace {

// argc is declared before app, so it is built first and stays alive as long as app; QApplication
// keeps a reference to the count it is given. The argv passed with it is null and the count is
// zero.
struct QtApp {
    int argc = 0;
    QApplication app{argc, nullptr};
};

struct PrintQtTest : ::testing::Test, OutputRoot {
    // One application object serves the whole suite. It is made before the first test and deleted
    // after the last, so every test's printer, widgets and images are created while it exists.
    static inline QtApp* qt = nullptr;
    static void SetUpTestSuite() { qt = new QtApp; }
    static void TearDownTestSuite() {
        delete qt;
        qt = nullptr;
    }
    // These members are built in the order they are declared, and each one after pdf is built from
    // the one before it: metrics from pdf, qctx from metrics, services from qctx and host.
    // Reordering them would hand a member an object that is not yet built.
    TestDir dir;
    QPrinter pdf{QPrinter::ScreenResolution};
    QtPrinterMetrics metrics{pdf};
    OutputContext qctx{root, metrics};
    // Its preview and setup do nothing, and print_pages reports 2 without printing. The tests run
    // their jobs themselves through PrintThread.
    struct NoHost : PrintHost {
        void show_preview(TPrintForm&) override {}
        int print_pages(TPrintForm&) override { return 2; }
        void printer_setup() override {}
    } host;
    PrintServices services{qctx, &host, nullptr, nullptr};

    // The constructor body runs after all members exist. It points the printer at out.pdf in this
    // test's own directory, on portrait Letter paper, so each test writes and reads its own file.
    PrintQtTest() {
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(QString::fromStdString((dir.path / "out.pdf").string()));
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        pdf.setPageOrientation(QPageLayout::Portrait);
    }
    // A filled blue square of side s with its lower-left corner at (x, y).
    object* square(double x, double y, double s) {
        object* o = outline({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}, true);
        o->data()->set_colour(1);
        o->data()->set_fill_pattern(1);
        return o;
    }
    // Every page of the form into out.pdf.
    void print_all(TPrintForm& form) {
        // Runs the job the same way the other tests do: start, then step until it returns false,
        // then finish. A finish of 1 marks a completed job; the cancel test below gets 2 instead.
        QtPrinterDocument doc(pdf, root.view, &root.fonts);
        PrintThread job(form, doc);
        ASSERT_TRUE(job.start());
        while (job.step()) {
        }
        EXPECT_EQ(job.finish(), 1);
    }
    // Page `page` (from 1) of out.pdf as pdftoppm draws it at `dpi`; null when it can't.
    QImage page_image(int page, int dpi) {
        // -f and -l pick the single page, and -singlefile makes pdftoppm write stem.png with no
        // page suffix. If the tool exits with nonzero status, the result is a null image, which
        // each caller checks before reading pixels.
        const std::string n = std::to_string(page), stem = (dir.path / ("page" + n)).string();
        const std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -f " + n + " -l " + n + " -singlefile -png " +
                                (dir.path / "out.pdf").string() + " " + stem;
        if (std::system(cmd.c_str()) != 0) return {};
        return QImage(QString::fromStdString(stem + ".png"));
    }
    int pdf_pages() {
        // Reads the page count from pdfinfo's output after the "Pages:" label, which is 6
        // characters long. stoi skips the spaces that follow it. Returns -1 if the tool fails or
        // the label is missing.
        const std::string cmd = "pdfinfo " + (dir.path / "out.pdf").string() + " > " + (dir.path / "info").string();
        if (std::system(cmd.c_str()) != 0) return -1;
        std::string info = read_file(dir.path / "info", kSettingsFileBytes).value_or("");
        size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
};

// Three channels sum to at most 765. White (765) is not dark, mid grey (128 each, 384) is dark,
// and pale yellow (255, 255, 120), summing to 630, is not.
bool dark(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) < 600; }

TEST_F(PrintQtTest, SixPagesRowByRowAndCancelAfterThree) {
    const double pw = page_width_inches(qctx), ph = page_height_inches(qctx);
    ASSERT_GT(pw, 5);
    TPrintForm form(services);
    // A region 2.5 pages wide and 1.5 pages high needs 3 columns and 2 rows of tiles, which the
    // asserts below check.
    form.print_extents_of_region(0, 0, 2.5 * pw, 1.5 * ph);
    form.tiled = true;
    form.valign = VerticalAlign::top;
    form.halign = HorizontalAlign::left;
    // With top alignment, the top row spans from y = 1.5 ph down to 0.5 ph, so the first tile's
    // lower edge is at 0.5 ph.
    const XY o = {0, 1.5 * ph - ph};  // top-left tile's corner with Top and Left
    square(o.x + 1, o.y + 1, 1);
    // This square is one page height lower than the first and one inch to its right. Pages are
    // numbered across each row in turn, so row 2, column 1 is page 4.
    square(o.x + 2, o.y - ph + 1, 1);  // in the second row, first column: page 4
    form.FormShow();
    ASSERT_EQ(form.rows, 2);
    ASSERT_EQ(form.columns, 3);
    root.output.preview_zoom = 1.0;
    {
        QtPrinterDocument doc(pdf, root.view, &root.fonts);
        PrintThread job(form, doc);
        ASSERT_TRUE(job.start());
        std::vector<std::string> texts;
        while (job.step()) texts.push_back(job.page_text());
        texts.push_back(job.page_text());
        EXPECT_EQ(job.finish(), 1);
        EXPECT_EQ(texts.front(), "1 of 6 pages.");
        EXPECT_EQ(texts.back(), "6 of 6 pages.");
    }
    EXPECT_EQ(pdf_pages(), 6);
    // After the job has run, the form's current_row is expected back at 0.
    EXPECT_EQ(form.current_row, 0);

    // Page 1 holds the square where the tiling puts it.
    QImage page = page_image(1, 50);
    ASSERT_FALSE(page.isNull());
    const QRectF margins = pdf.pageLayout().paintRect(QPageLayout::Inch);
    // Turns drawing inches into page-image pixels at 50 dpi. x is measured from the tile's left
    // edge plus the left margin. y is flipped, because the drawing's y grows upward and the
    // image's grows downward. For example, (o.x + 1.5, o.y + 1.5) maps to column (left + 1.5) * 50
    // and row (top + ph − 1.5) * 50.
    auto pixel = [&](double x, double y) {
        return page.pixel(static_cast<int>((margins.left() + x - o.x) * 50),
                          static_cast<int>((margins.top() + o.y + ph - y) * 50));
    };
    EXPECT_TRUE(dark(pixel(o.x + 1.5, o.y + 1.5))) << "inside the square";
    EXPECT_FALSE(dark(pixel(o.x + 3.0, o.y + 1.5))) << "beside it";
    // The second square spans x from o.x + 2 to o.x + 3 but lies a page lower, so its column on
    // page 1 must stay blank.
    EXPECT_FALSE(dark(pixel(o.x + 2.5, o.y + 1.5))) << "the square of page 4 is not on page 1";
    QImage page4 = page_image(4, 50);
    ASSERT_FALSE(page4.isNull());
    // Page 4's tile has its corner at (o.x, o.y − ph), so its top edge is at o.y rather than o.y +
    // ph.
    auto pixel4 = [&](double x, double y) {
        return page4.pixel(static_cast<int>((margins.left() + x - o.x) * 50),
                           static_cast<int>((margins.top() + o.y - y) * 50));
    };
    EXPECT_TRUE(dark(pixel4(o.x + 2.5, o.y - ph + 1.5))) << "rows run downward: page 4 is row 2, column 1";

    // Cancel while page 3 prints: three pages, result 2.
    {
        QtPrinterDocument doc(pdf, root.view, &root.fonts);
        PrintThread job(form, doc);
        ASSERT_TRUE(job.start());
        // Three steps print pages 1 to 3. After cancel, the next step returns false, finish
        // reports 2, and the file keeps only the three pages already printed.
        job.step();
        job.step();
        job.step();
        job.cancel();
        EXPECT_FALSE(job.step());
        EXPECT_EQ(job.finish(), 2);
    }
    EXPECT_EQ(pdf_pages(), 3);
    form.FormHide();
}

TEST_F(PrintQtTest, NothingIsPrintedInThePageMargins) {
    // Half-inch margins make the paint rectangle narrower than the paper. The assert guarantees a
    // strip at least 0.2 inch wide to scan on the right.
    pdf.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    const double pw = page_width_inches(qctx), ph = page_height_inches(qctx);
    const QRectF paper = pdf.pageLayout().fullRect(QPageLayout::Inch);
    const QRectF margins = pdf.pageLayout().paintRect(QPageLayout::Inch);
    ASSERT_GT(paper.right() - margins.right(), 0.2);
    TPrintForm form(services);
    form.print_extents_of_region(0, 0, 1.5 * pw, 0.5 * ph);
    form.tiled = true;
    form.valign = VerticalAlign::top;
    form.halign = HorizontalAlign::left;
    const XY o = {0, 0.5 * ph - ph};
    // The square runs from pw − 0.5 to pw + 0.5, while tile 1 ends at x = pw. Its right half
    // belongs to page 2 and must be clipped off page 1.
    square(pw - 0.5, o.y + ph - 2, 1);  // across the seam of pages 1 and 2
    form.FormShow();
    ASSERT_EQ(form.columns, 2);
    root.output.preview_zoom = 1.0;
    print_all(form);
    QImage page = page_image(1, 50);
    ASSERT_FALSE(page.isNull());
    // Drawing y = o.y + ph − 1.5 lies 1.5 inches below the tile's top, so the row is (top + 1.5) *
    // 50.
    const int row = static_cast<int>((margins.top() + o.y + ph - (o.y + ph - 1.5)) * 50);
    EXPECT_TRUE(dark(page.pixel(static_cast<int>((margins.left() + pw - 0.25) * 50), row))) << "the square's part";
    // The scan runs from just right of the paint area to just inside the paper edge, in 0.02-inch
    // steps. Any dark pixel found there means the square spilled past the clip.
    for (double x = margins.right() + 0.05; x < paper.right() - 0.05; x += 0.02)
        EXPECT_FALSE(dark(page.pixel(static_cast<int>(x * 50), row))) << "right margin at " << x;
    form.FormHide();
}

TEST_F(PrintQtTest, AFarSymbolIsPrintedOnItsPage) {
    const double pw = page_width_inches(qctx), ph = page_height_inches(qctx);
    const QRectF margins = pdf.pageLayout().paintRect(QPageLayout::Inch);
    square(0, 0, 10);
    // The symbol is 4 inches square and centred at (70, 5), so it spans x from 68 to 72, far
    // beyond the 10-inch square. The drawing's extents must stretch to reach it.
    insert(symbol("Sq", {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, 1), {70, 5});
    TPrintForm form(services);
    form.print_extents_of_drawing();
    form.tiled = true;
    form.FormShow();
    EXPECT_GE(form.tile_corner(0, form.columns - 1).x + pw, 72.0) << "the pages reach the symbol's right edge";
    int page = 0;
    XY corner;
    // The search goes through tiles row by row and stops at the first one that holds the symbol's
    // centre. Its number r * columns + c + 1 matches the print order, and corner keeps that tile's
    // corner for the pixel mapping.
    for (int r = 0; r < form.rows && !page; ++r)
        for (int c = 0; c < form.columns && !page; ++c) {
            corner = form.tile_corner(r, c);
            if (corner.x <= 70 && 70 < corner.x + pw && corner.y <= 5 && 5 < corner.y + ph) page = r * form.columns + c + 1;
        }
    ASSERT_GT(page, 0) << "no page holds the symbol";
    root.output.preview_zoom = 1.0;
    print_all(form);
    form.FormHide();
    EXPECT_EQ(pdf_pages(), form.rows * form.columns);
    QImage img = page_image(page, 50);
    ASSERT_FALSE(img.isNull()) << "page " << page;
    auto pixel = [&](double x, double y) {
        return img.pixel(static_cast<int>((margins.left() + x - corner.x) * 50),
                         static_cast<int>((margins.top() + corner.y + ph - y) * 50));
    };
    EXPECT_TRUE(dark(pixel(70, 5))) << "inside the symbol";
    // 72.5 is half an inch beyond the symbol's right edge.
    EXPECT_FALSE(dark(pixel(72.5, 5))) << "beside it";
}

TEST_F(PrintQtTest, EveryLetterOfATextIsOnThePage) {
    root.fonts.list_stroke_fonts(KES_DATA_DIR);
    const StrokeFont* font = root.fonts.ready_font(-1);
    ASSERT_TRUE(font);
    const double ph = page_height_inches(qctx);
    const QRectF margins = pdf.pageLayout().paintRect(QPageLayout::Inch);
    constexpr double kX = 0.5, kY = 5, kHeight = 0.4;
    // The text mixes ASCII letters with non-ASCII characters. Each character must come out as a
    // glyph.
    const std::string text = "Gr\u00f6\u00dfe 38 \u00b7 \u00c4rmel \u2013 \u00bd \u20ac";
    object* t = append_new_object(root.drawing, kClassText);
    add_point(t, kX, kY, kPointVertex);
    t->data()->set_text(text);
    t->data()->set_height(kHeight);
    t->data()->set_colour(15);
    TPrintForm form(services);
    form.print_extents_of_region(0, 0, 7, 6);
    form.valign = VerticalAlign::top;
    form.halign = HorizontalAlign::left;
    form.FormShow();
    ASSERT_EQ(form.rows * form.columns, 1);
    const XY o = form.tile_corner(0, 0);
    root.output.preview_zoom = 1.0;
    print_all(form);
    form.FormHide();
    constexpr int kDpi = 150;
    QImage img = page_image(1, kDpi);
    ASSERT_FALSE(img.isNull());
    // The band scanned runs from 1.5 text heights above the baseline kY down to 0.5 below it, so
    // that parts of glyphs reaching above or below the letter height are still counted.
    const int top = static_cast<int>((margins.top() + o.y + ph - kY - 1.5 * kHeight) * kDpi);
    const int bottom = static_cast<int>((margins.top() + o.y + ph - kY + 0.5 * kHeight) * kDpi);
    auto inked = [&](double from, double to) {
        // Both ends of each glyph's span are pulled in by one pixel, so ink from a neighbouring
        // glyph at the shared edge is not counted for this one.
        for (int x = static_cast<int>((margins.left() + kX + from - o.x) * kDpi) + 1;
             x < static_cast<int>((margins.left() + kX + to - o.x) * kDpi) - 1; ++x)
            for (int y = top; y < bottom; ++y)
                if (dark(img.pixel(x, y))) return true;
        return false;
    };
    // Each glyph code the text yields is looked up in these bytes. Only those codes are checked
    // for ink, and the test expects 7 matches.
    const std::string wanted = "\xF6\xDF\xB7\xC4\x96\xBD\x80";
    double d = 0.0;
    int seen = 0;
    for (size_t at = 0; at < text.size();) {
        // The loop has no increment of its own. It ends only because next_glyph_code moves at past
        // the bytes it reads.
        const unsigned char code = next_glyph_code(text, at);
        // Advances are in font units. Dividing by cap_height and multiplying by the text height
        // gives inches; an advance equal to cap_height gives 0.4 inch. d adds up these widths, so
        // each glyph's span starts where the previous one ended.
        const double w = kHeight * font->advance(code) / font->cap_height;
        if (wanted.find(static_cast<char>(code)) != std::string::npos) {
            EXPECT_TRUE(inked(d, d + w)) << "code " << int(code) << " at " << d;
            ++seen;
        }
        d += w;
    }
    EXPECT_EQ(seen, 7);
}

// Yellow grading arrows count as ink.
bool inked(QRgb c) { return dark(c) || qBlue(c) < 160; }

TEST_F(PrintQtTest, AGradingArrowAcrossASeamShowsOnBothPages) {
    const double pw = page_width_inches(qctx), ph = page_height_inches(qctx);
    const QRectF margins = pdf.pageLayout().paintRect(QPageLayout::Inch);
    TPrintForm form(services);
    form.print_extents_of_region(0, 0, 1.5 * pw, 0.5 * ph);
    form.tiled = true;
    form.valign = VerticalAlign::top;
    form.halign = HorizontalAlign::left;
    const XY o = {0, 0.5 * ph - ph};
    // A small square well inside page 1; the arrow of its corner runs 3 inches right,
    // over the seam into page 2.
    const double y = o.y + ph - 2;
    object* sq = square(pw - 2, y, 0.5);
    // The second point of the outline is the square's lower-right corner at x = pw − 1.5. A 3-inch
    // arrow from there ends at pw + 1.5, past the seam at x = pw.
    sq->first_point()->next->data->new_arrow(3, 0, "A", reporter);
    form.FormShow();
    ASSERT_EQ(form.columns, 2);
    root.output.preview_zoom = 1.0;
    print_all(form);
    form.FormHide();
    constexpr int kDpi = 100;
    for (int page : {1, 2}) {
        QImage img = page_image(page, kDpi);
        ASSERT_FALSE(img.isNull()) << page;
        // Page 2's tile starts one page width to the right of page 1's.
        const double corner_x = o.x + pw * (page - 1);
        const int row = static_cast<int>((margins.top() + o.y + ph - y) * kDpi);
        // Along the arrow, half an inch either side of the seam.
        for (double x : {pw - 0.5, pw + 0.5}) {
            // Samples left of the seam are checked only on page 1, and samples right of it only on
            // page 2.
            if ((x < pw) != (page == 1)) continue;
            const int col = static_cast<int>((margins.left() + x - corner_x) * kDpi);
            bool found = false;
            // Pixel rows up to 3 above and below the arrow's row are searched, so a thin arrow
            // that rounds onto a neighbouring row is still found.
            for (int dy = -3; dy <= 3 && !found; ++dy) found = inked(img.pixel(col, row + dy));
            EXPECT_TRUE(found) << "the arrow at x " << x << " on page " << page;
        }
    }
}

TEST_F(PrintQtTest, APartOfThePreviewIsPaintedAsTheWholePictureHasIt) {
    // 400 by 300 pixels at 100 dpi give 4 by 3 inch pages, which keeps the preview independent of
    // the real printer.
    FixedPrinterMetrics small(100, 100, 400, 300);  // 4 x 3 inch pages
    OutputContext c{root, small};
    PrintServices s{c, &host, nullptr, nullptr};
    root.state.global.file_name = "t.kes";
    root.fonts.list_stroke_fonts(KES_DATA_DIR);
    TPrintForm form(s);
    form.print_extents_of_region(0, 0, 8, 6);
    form.tiled = true;
    object* hatched = square(4.6, 3.4, 1.2);
    hatched->data()->set_fill_pattern(5);
    // Points in the first tile, an arrow reaching far into the second.
    object* sq = square(0.5, 4, 0.4);
    sq->first_point()->next->data->new_arrow(4, -0.5, "long", reporter);
    // Only its point's name reaches the second tile.
    object* named = outline({{0.3, 5}, {0.4, 5}});
    named->first_point()->data->set_name("Centerfront", reporter);
    object* t = append_new_object(root.drawing, kClassText);
    add_point(t, 1, 1, kPointVertex);
    t->data()->set_text("Front 12");
    t->data()->set_height(0.4);
    form.FormShow();
    PrintPreviewDialog dialog(form, &root.fonts);
    dialog.action("ZoomIn")->trigger();
    dialog.action("ZoomIn")->trigger();
    PrintPreviewPicture* picture = dialog.picture();
    const QImage whole = picture->grab().toImage();
    ASSERT_GT(whole.width(), 300);
    // The parts include the top-left corner, a rectangle touching the bottom-right edges, a strip
    // nearly the full width, and the block holding the point's name. Each is grabbed on its own
    // and must match the whole picture pixel for pixel.
    const QRect parts[] = {{0, 0, 64, 64}, {37, 23, 101, 77}, {whole.width() / 2 - 5, whole.height() / 3, 90, 70},
                           {whole.width() - 50, whole.height() - 40, 50, 40}, {3, whole.height() / 2, whole.width() - 9, 11},
                           {232, 20, 50, 40}};
    int name_ink = 0;
    // The same 50 by 40 block as the last part. It must hold ink, so the pixel-exact comparison of
    // that part is made over the name's strokes and not over blank paper.
    for (int y = 20; y < 60; ++y)
        for (int x = 232; x < 282; ++x) name_ink += dark(whole.pixel(x, y));
    EXPECT_GT(name_ink, 10) << "the point's name in the second tile";
    for (const QRect& r : parts) {
        const QImage part = picture->grab(r).toImage();
        ASSERT_EQ(part.size(), r.size());
        int differ = 0;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                if (part.pixel(x, y) != whole.pixel(r.x() + x, r.y() + y)) ++differ;
        EXPECT_EQ(differ, 0) << r.x() << "," << r.y() << " " << r.width() << " x " << r.height();
    }
    form.FormHide();
}

// The printer document of the job, with a hook when page 3 starts.
struct WatchedDocument : PrinterDocument {
    QtPrinterDocument& inner;
    std::function<void()> on_page_three;
    // Counting starts at 1 because the first page needs no new_page call. The second call
    // therefore starts page 3 and fires the hook.
    int pages = 1;
    explicit WatchedDocument(QtPrinterDocument& d) : inner(d) {}
    bool begin() override { return inner.begin(); }
    void new_page() override {
        inner.new_page();
        if (++pages == 3 && on_page_three) on_page_three();
    }
    void end() override { inner.end(); }
    MyFormGraphics& device() override { return inner.device(); }
};

TEST_F(PrintQtTest, CancelDuringPageThreeOfTheStatusForm) {
    TPrintForm form(services);
    const double pw = page_width_inches(qctx), ph = page_height_inches(qctx);
    form.print_extents_of_region(0, 0, 2.5 * pw, 1.5 * ph);
    form.tiled = true;
    form.FormShow();
    ASSERT_EQ(form.rows * form.columns, 6);
    QtPrinterDocument doc(pdf, root.view, &root.fonts);
    WatchedDocument watched(doc);
    PrintThread job(form, watched);
    TPrintStatusForm status(job);
    // The click happens inside new_page, while the job is still running. status.run then returns
    // 2, the label still reads page 3, and the file holds 3 pages.
    watched.on_page_three = [&] { status.cancel_button()->click(); };
    EXPECT_EQ(status.run(), 2);
    EXPECT_EQ(status.page_label()->text(), "3 of 6 pages.");
    form.FormHide();
    EXPECT_EQ(pdf_pages(), 3);
}

TEST_F(PrintQtTest, StatusFormRunsTheJobToTheEnd) {
    TPrintForm form(services);
    form.print_extents_of_region(0, 0, 1, 1);
    form.FormShow();
    QtPrinterDocument doc(pdf, root.view, &root.fonts);
    PrintThread job(form, doc);
    TPrintStatusForm status(job);
    EXPECT_EQ(status.windowTitle(), "Print Status");
    EXPECT_EQ(status.run(), 1);
    EXPECT_EQ(status.page_label()->text(), "1 of 1 pages.");
    // The bar's maximum equals the number of pages, here 1.
    EXPECT_EQ(status.bar()->maximum(), 1);
    form.FormHide();
    EXPECT_EQ(pdf_pages(), 1);
}

TEST_F(PrintQtTest, APdfPrinterWithoutAFileAsksForOneEachJob) {
    // With no output file name, the host asks for one through choose_pdf_file. The lambda records
    // each proposed name and returns whatever answer currently holds.
    pdf.setOutputFileName(QString());
    root.state.global.file_name = "shirt.kes";
    root.state.global.drawing_folder = dir.path.string();
    QtPrintHost printer_host(pdf, &root.fonts);
    std::vector<QString> proposed;
    QString answer;
    printer_host.choose_pdf_file = [&](const QString& p) {
        proposed.push_back(p);
        return answer;
    };
    TPrintForm form(services);
    form.print_extents_of_region(0, 0, 1, 1);
    form.FormShow();
    // Cancelled: nothing printed, and no complaint about the printer.
    EXPECT_EQ(printer_host.print_pages(form), 0);
    answer = QString::fromStdString((dir.path / "out.pdf").string());
    EXPECT_EQ(printer_host.print_pages(form), 1);
    EXPECT_EQ(pdf_pages(), 1);
    EXPECT_TRUE(pdf.outputFileName().isEmpty()) << "the next job asks again";
    ASSERT_EQ(proposed.size(), 2u);
    // The proposal is named after the drawing, with shirt.kes becoming shirt.pdf, and placed in
    // the drawing folder.
    EXPECT_EQ(proposed[1].toStdString(), (dir.path / "shirt.pdf").string());
    form.FormHide();
}

TEST_F(PrintQtTest, PreviewPictureShowsTilesAndLabels) {
    FixedPrinterMetrics small(100, 100, 400, 300);  // 4 x 3 inch pages
    OutputContext c{root, small};
    PrintServices s{c, &host, nullptr, nullptr};
    root.state.global.file_name = "t.kes";
    root.fonts.list_stroke_fonts(KES_DATA_DIR);
    TPrintForm form(s);
    form.print_extents_of_region(0, 0, 8, 3);
    form.tiled = true;
    form.valign = VerticalAlign::top;
    form.halign = HorizontalAlign::left;
    square(5, 1, 1);  // in the second tile
    form.FormShow();
    ASSERT_EQ(form.columns, 2);
    PrintPreviewDialog dialog(form, &root.fonts);
    dialog.action("ZoomIn")->trigger();
    // Assume a logical dpi of 96. Then at zoom 0.5625 a preview inch is 54 pixels, and a
    // 3-inch-high tile is 162 pixels.
    dialog.action("ZoomIn")->trigger();  // zoom 0.5625
    dialog.show();
    QImage img = dialog.picture()->grab().toImage();
    const double s_px = dialog.picture()->logicalDpiX() * root.output.preview_zoom;
    const int bottom = static_cast<int>(dialog.picture()->logicalDpiY() * 3 * root.output.preview_zoom);
    // Continuing that example: x = 5.5 maps to column int(297.5) = 297, and y = 1.5 maps to row
    // int(162 − 81 − 0.5) = 80. The 0.5 terms round each coordinate to the nearest pixel.
    auto px = [&](double x, double y) { return QPoint(static_cast<int>(x * s_px + 0.5), static_cast<int>(bottom - y * s_px - 0.5)); };
    // The two 4-inch tiles sit side by side, so the picture is 8 inches wide at the preview scale.
    EXPECT_EQ(img.width(), static_cast<int>(dialog.picture()->logicalDpiX() * 4 * root.output.preview_zoom * 2));
    EXPECT_TRUE(dark(img.pixel(px(5.5, 1.5)))) << "the square in tile 2";
    EXPECT_FALSE(dark(img.pixel(px(1.5, 1.5))));
    // Label text right of and above (x + 0.5, y + 0.5) in both tiles.
    for (double x0 : {0.0, 4.0}) {
        const QPoint at = px(x0 + 0.5, 0.5);
        int found = 0;
        // Searches a 40 by 8 pixel box to the right of and above the point for each tile's label.
        for (int dx = 0; dx < 40; ++dx)
            for (int dy = 0; dy < 8; ++dy)
                if (dark(img.pixel(at.x() + dx, at.y() - dy))) ++found;
        EXPECT_GT(found, 5) << "label of the tile at x " << x0;
    }
    dialog.close();
    form.FormHide();
}

}  // namespace
}  // namespace kes::testing
