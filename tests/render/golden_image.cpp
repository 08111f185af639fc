/*
 * Compares a picture on the image canvas with a PNG under KES_TEST_DATA, pixel by pixel on the
 * colour bytes only. On a mismatch it reports the count and the first differing pixel. Environment
 * variables can make it rewrite the golden file instead, or save every picture as well.
 */
#include "golden_image.h"

#include <QImage>
#include <cstdlib>

namespace kes::testing {

namespace {
std::filesystem::path golden_path(const std::string& name) {
    return std::filesystem::path(KES_TEST_DATA) / (name + ".png");
}
// Unset, empty and "0" all count as off.
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string(v) != "0";
}
}  // namespace

// RGB888 drops the alpha byte before saving; the result is whether the save succeeded.
bool save_png(const ImageCanvas& canvas, const std::filesystem::path& file) {
    return canvas.image().convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(file.string()), "PNG");
}

::testing::AssertionResult matches_golden(const ImageCanvas& canvas, const std::string& name) {
    // Any non-empty value turns this on, even "0", and a failed save here is ignored.
    if (const char* dir = std::getenv("KES_RENDER_DIR"); dir && *dir)
        save_png(canvas, std::filesystem::path(dir) / (name + ".png"));
    const std::filesystem::path file = golden_path(name);
    // Updating writes the file and passes without any comparison.
    if (env_set("KES_UPDATE_GOLDEN")) {
        if (!save_png(canvas, file)) return ::testing::AssertionFailure() << "cannot write " << file;
        return ::testing::AssertionSuccess();
    }
    QImage golden(QString::fromStdString(file.string()));
    if (golden.isNull()) return ::testing::AssertionFailure() << "no golden image " << file;
    golden = golden.convertToFormat(QImage::Format_RGB32);
    const QImage& got = canvas.image();
    if (golden.size() != got.size())
        return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height() << ", golden "
                                             << golden.width() << "x" << golden.height();
    int differing = 0, first_x = -1, first_y = -1;
    // differing++ == 0 holds only for the first mismatch, so its position is kept while the count
    // goes on; the 0xFFFFFF masks leave alpha out.
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if ((got.pixel(x, y) & 0xFFFFFF) != (golden.pixel(x, y) & 0xFFFFFF) && differing++ == 0) {
                first_x = x;
                first_y = y;
            }
    if (differing == 0) return ::testing::AssertionSuccess();
    // A failing picture is saved to the temporary directory for inspection.
    const std::filesystem::path actual = std::filesystem::temp_directory_path() / (name + ".actual.png");
    save_png(canvas, actual);
    return ::testing::AssertionFailure() << differing << " pixels differ from " << file << ", first at (" << first_x
                                         << ", " << first_y << "); this picture is in " << actual;
}

}  // namespace kes::testing
