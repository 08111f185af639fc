#include "shell/help_browser_view.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace kes {

namespace {
void open_page(const std::filesystem::path& page) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}
}  // namespace

void BrowserHelp::open_contents() { open_page(help_contents_page(folder_)); }
void BrowserHelp::open_context(std::uint32_t context) { open_page(help_context_page(folder_, context)); }

}  // namespace kes
