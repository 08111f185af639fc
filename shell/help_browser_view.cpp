#include "shell/help_browser_view.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/reporting.h"

namespace kes {

BrowserHelp::BrowserHelp(std::filesystem::path install_folder, Reporter* told, Opener open)
    : folder_(std::move(install_folder)), told_(told), open_(std::move(open)) {
    if (!open_)
        open_ = [](const std::filesystem::path& page) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
        };
}

void BrowserHelp::show(const std::filesystem::path& page) {
    // A browser shown a page that is not there says little of why.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(page, ec)) {
        const std::filesystem::path pages = page.parent_path();
        if (told_)
            told_->refuse("Can't show the help: " +
                          (std::filesystem::is_directory(pages, ec) ? page.string() : "the folder " + pages.string()) +
                          " does not exist");
        return;
    }
    // Without a browser nothing would appear at all; the user is told where the pages are.
    if (!open_(page) && told_)
        told_->refuse("Can't show the help: no web browser found. The help pages are in " +
                      page.parent_path().string());
}

void BrowserHelp::open_contents() { show(help_contents_page(folder_)); }
void BrowserHelp::open_context(std::uint32_t context) { show(help_context_page(folder_, context)); }

}  // namespace kes
